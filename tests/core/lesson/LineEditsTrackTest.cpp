// Lines mended by hand on the track that plays: a subtitle file is written
// back at once, changed in the moved tags alone and given back byte for byte
// by 撤销; found lines keep their steps until they are saved; the engine
// plays the mended line at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "SubtitleTestFiles.h"
#include "core/player/Player.h"
#include "core/subtitles/LrcReader.h"
#include "core/subtitles/PauseLines.h"
#include "core/subtitles/SubtitleFile.h"
#include "core/text/FileIO.h"
#include "core/text/Text.h"
#include "core/text/TextCodec.h"
#include "support/PlayerRig.h"

namespace vorlan {
namespace {

using test::ReadBytes;
using test::WriteBytes;

constexpr std::int64_t kLengthMs = 10000;

// Notes the media's last notice of a jump back (the bounds of the pass it
// expects to repeat).
class NoticedMedia : public VirtualMediaPlayer {
  public:
    void ExpectJumpBack(std::int64_t endMs, std::int64_t startMs) override {
        noticedEndMs = endMs;
        noticedStartMs = startMs;
    }
    std::int64_t noticedEndMs = -1;
    std::int64_t noticedStartMs = -1;
};

class LineEditsTrackTest : public ::testing::Test, public test::PlayerRigWith<NoticedMedia> {
  protected:
    LineEditsTrackTest() { media.SetMediaLengthMs(kLengthMs); }

    std::string LrcPath() const { return dir.File("lesson.lrc"); }

    // Loads "lesson.mp3" with `bytes` as its subtitle file, plays row `row`
    // from its start and goes on `intoLineMs` into it.
    void PlayLine(std::string_view bytes, int row, std::int64_t intoLineMs = 0) {
        LoadTrack(WriteSubtitles("lesson", bytes));
        player.JumpToRow(row);
        media.Advance(intoLineMs);
        host.tips.clear();
    }

    const StateFields& Fields() const { return player.GetStateFields(); }
    std::vector<SubtitleRow> Rows() const { return player.Table().Rows(); }
};

// A bilingual lesson with a title and four rows: 第一课 (0), 你好世界 (1 s),
// Excuse me (3 s) and Good morning (6 s).
const std::string kLesson =
    "[ti:课文]\r\n[00:00.00]第一课\r\n[00:01.00]你好世界\r\n[00:03.00]Excuse "
    "me!|打扰一下！\r\n[00:06.00]Good "
    "morning, teacher.\r\n";

struct StepCase {
    const char* name;
    std::function<void(Player&)> step;
    int row;
    std::int64_t intoLineMs;
    std::string mended;  // kLesson after the step
};

struct FormCase {
    const char* name;
    TextForm form;
};

// Every step in every form a file comes in: the file changes in the moved
// tags alone, the table shows the file as it now reads, and 撤销 gives the
// file's bytes and the rows back.
TEST_F(LineEditsTrackTest, StepsChangeOnlyTheirTagsAndAreTakenBack) {
    const StepCase steps[] = {
        {"Split", &Player::SplitLineHere, 1, 1000,
         ReplaceAll(kLesson, "[00:01.00]你好世界", "[00:01.00]你好\r\n[00:02.00]世界")},
        {"Join", &Player::JoinWithNextLine, 2, 0, ReplaceAll(kLesson, "[00:06.00]Good", "Good")},
        {"Earlier", &Player::MoveLineStartEarlier, 3, 0,
         ReplaceAll(kLesson, "[00:06.00]", "[00:05.90]")},
        {"Later", &Player::MoveLineStartLater, 1, 0,
         ReplaceAll(kLesson, "[00:01.00]", "[00:01.10]")},
    };
    const FormCase forms[] = {
        {"Utf8CrLf", {TextEncoding::Utf8, false, LineBreakStyle::CrLf}},
        {"Utf8BomLf", {TextEncoding::Utf8, true, LineBreakStyle::Lf}},
        {"Gb18030Cr", {TextEncoding::Gb18030, false, LineBreakStyle::Cr}},
        {"Utf16LE", {TextEncoding::Utf16LE, true, LineBreakStyle::CrLf}},
        {"Utf16BENoMark", {TextEncoding::Utf16BE, false, LineBreakStyle::CrLf}},
    };
    for (const FormCase& form : forms) {
        const std::string original = EncodeTextFile(kLesson, form.form);
        for (const StepCase& c : steps) {
            SCOPED_TRACE(std::string(form.name) + " " + c.name);
            PlayLine(original, c.row, c.intoLineMs);
            const std::vector<SubtitleRow> rowsBefore = Rows();
            ASSERT_EQ(rowsBefore.size(), 4u);

            c.step(player);
            EXPECT_TRUE(host.tips.empty()) << host.tips.front().text;
            EXPECT_EQ(ReadBytes(LrcPath()), EncodeTextFile(c.mended, form.form));
            EXPECT_EQ(Rows(), ReadLrcRows(LyricTextOf(c.mended)));
            EXPECT_EQ(player.Table().CurrentRow(), c.row);
            EXPECT_EQ(Fields().lyricText, LyricTextOf(c.mended));

            player.UndoLineEdit();
            EXPECT_TRUE(host.tips.empty()) << host.tips.front().text;
            EXPECT_EQ(ReadBytes(LrcPath()), original);
            EXPECT_EQ(Rows(), rowsBefore);
            EXPECT_EQ(player.Table().CurrentRow(), c.row);

            // One step only.
            player.UndoLineEdit();
            ASSERT_EQ(host.tips.size(), 1u);
            EXPECT_EQ(host.tips[0].text, "没有可以撤销的修改");
            EXPECT_EQ(ReadBytes(LrcPath()), original);
        }
    }
}

// Steps follow one another on the file as it was last written, each taken
// back by its own 撤销 only.
TEST_F(LineEditsTrackTest, StepsBuildOnEachOther) {
    PlayLine("[00:01.00]one two three four\n[00:05.00]five\n", 0, 2000);
    player.SplitLineHere();  // at 3 s: half of the line
    EXPECT_EQ(ReadBytes(LrcPath()), "[00:01.00]one two \n[00:03.00]three four\n[00:05.00]five\n");
    player.MoveLineStartEarlier();  // the first part is current
    EXPECT_EQ(ReadBytes(LrcPath()), "[00:00.90]one two \n[00:03.00]three four\n[00:05.00]five\n");
    player.UndoLineEdit();
    EXPECT_EQ(ReadBytes(LrcPath()), "[00:01.00]one two \n[00:03.00]three four\n[00:05.00]five\n");
    player.JoinWithNextLine();
    EXPECT_EQ(ReadBytes(LrcPath()), "[00:01.00]one two \nthree four\n[00:05.00]five\n");
    EXPECT_EQ(test::TableColumn(player.Table(), &SubtitleTable::Text),
              (std::vector<std::string>{"one two \r\nthree four\r\n", "five"}));
    EXPECT_TRUE(host.tips.empty());
}

// The current line stays current with its new bounds, and the media is told
// the pass it may repeat by itself; a moved start is heard at once while the
// engine runs.
TEST_F(LineEditsTrackTest, TheEnginePlaysTheMendedLineAtOnce) {
    SetRepeat("3");
    PlayLine("[00:01.00]one two\r\n[00:05.00]three\r\n", 0, 2000);
    player.PlaybackTick();  // the count of 3 in force
    player.SplitLineHere();
    EXPECT_EQ(Fields().lineStartText, "1000");
    EXPECT_EQ(Fields().lineEndText, "3000");
    EXPECT_EQ(media.noticedEndMs, 3000);
    EXPECT_EQ(media.noticedStartMs, 1000);
    // Past the new end the first part is repeated from its start.
    media.Advance(1);
    player.PlaybackTick();
    player.PlaybackTick();
    EXPECT_EQ(player.Table().CurrentRow(), 0);
    EXPECT_EQ(media.PositionMs(), 1000);
    EXPECT_EQ(Fields().repeatCounter, "2");

    player.MoveLineStartLater();
    EXPECT_EQ(Fields().lineStartText, "1100");
    EXPECT_EQ(media.PositionMs(), 1100);
    EXPECT_EQ(media.noticedStartMs, 1100);

    player.JoinWithNextLine();
    EXPECT_EQ(Fields().lineEndText, "5000");
    EXPECT_EQ(media.noticedEndMs, 5000);

    // Paused, a moved start waits for the learner to go on.
    media.Advance(700);
    player.PausePlayback();
    player.MoveLineStartEarlier();
    EXPECT_EQ(Fields().lineStartText, "1000");
    EXPECT_EQ(media.PositionMs(), 1800);
    EXPECT_TRUE(media.IsPaused());
}

// While the speed-changed copy plays, the table's times are the copy's: a
// split at 1 s into the copy's line is 1.1 s into the lesson's.
TEST_F(LineEditsTrackTest, OnTheSpeedCopyTheFileGetsTheLessonsTime) {
    WriteBytes(dir.File("lesson1.wav"), "RIFF");
    WriteBytes(LrcPath(), "[00:01.00]one two\r\n[00:05.00]three\r\n");
    StateFields& s = test::EditFields(player);
    s.speedChecked = true;
    s.speedText = "+10";  // factor 0.9091
    s.entryPathText = dir.File("lesson.mp3");
    s.songPathText = dir.File("lesson1.wav");
    s.convertedWavText = dir.File("lesson1.wav");
    player.LoadTrack();
    ASSERT_EQ(test::TableColumn(player.Table(), &SubtitleTable::Start),
              (std::vector<std::string>{"909", "4545"}));
    player.JumpToRow(0);
    media.Advance(1000);
    player.SplitLineHere();
    EXPECT_EQ(ReadBytes(LrcPath()), "[00:01.00]one \r\n[00:02.10]two\r\n[00:05.00]three\r\n");
    EXPECT_EQ(test::TableColumn(player.Table(), &SubtitleTable::Start),
              (std::vector<std::string>{"909", "1909", "4545"}));
    EXPECT_EQ(Fields().lineEndText, "1909");
}

struct RefusalCase {
    const char* name;
    std::function<void(Player&)> step;
    int row;
    std::int64_t intoLineMs;
    const char* tip;
};

// A step that cannot be made changes nothing and says why at the table.
TEST_F(LineEditsTrackTest, AStepThatCannotBeMadeSaysWhy) {
    const std::string lrc = "[00:01.00]one two\r\n[00:03.00]three\r\n";
    const RefusalCase cases[] = {
        {"SplitAtTheStart", &Player::SplitLineHere, 0, 0, "播放位置不在当前句中间，无法在此处分句"},
        {"JoinOfTheLast", &Player::JoinWithNextLine, 1, 0,
         "当前句已是最后一句，没有下一句可以合并"},
        {"LaterPastTheNext", &Player::MoveLineStartLater, 0, 1950, nullptr},
        {"NothingToTakeBack", &Player::UndoLineEdit, 0, 0, "没有可以撤销的修改"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlayLine(lrc, c.row, c.intoLineMs);
        if (c.tip == nullptr) {
            // Nineteen moves bring the start to 2.9 s; the twentieth would
            // leave the line too short.
            for (int move = 0; move < 19; ++move) {
                player.MoveLineStartLater();
            }
            ASSERT_TRUE(host.tips.empty());
            c.step(player);
            ASSERT_EQ(host.tips.size(), 1u);
            EXPECT_EQ(host.tips[0].text, "开始时间不能再推后了");
            EXPECT_EQ(ReadBytes(LrcPath()), "[00:02.90]one two\r\n[00:03.00]three\r\n");
            continue;
        }
        const std::vector<SubtitleRow> rows = Rows();
        c.step(player);
        ASSERT_EQ(host.tips.size(), 1u);
        EXPECT_EQ(host.tips[0].text, c.tip);
        EXPECT_EQ(host.tips[0].tip, Tip::SubtitleTableNote);
        EXPECT_EQ(ReadBytes(LrcPath()), lrc);
        EXPECT_EQ(Rows(), rows);
    }
}

// The file is written only while it is the one read, and only when its
// bytes can be given back; otherwise "保存失败：" says why and the table
// stays as it was before the step, as does a step to be taken back.
TEST_F(LineEditsTrackTest, AFailedWriteKeepsTheTableAsItWas) {
    const std::string lrc = "[00:01.00]one\r\n[00:02.00]two\r\n";
    const struct {
        const char* name;
        std::string bytes;
        std::function<void(const std::string& path)> change;  // after loading
        const char* tip;
    } cases[] = {
        {"changed by another program", lrc,
         [](const std::string& path) { WriteBytes(path, "[00:05.00]mine\r\n"); },
         "保存失败：字幕文件已被其他程序改动，请重新打开"},
        {"removed", lrc, [](const std::string& path) { std::filesystem::remove(path); },
         "保存失败：字幕文件已被其他程序改动，请重新打开"},
        {"not written back exactly",
         "\xFF\xFE" + test::Utf16Bytes(u"[00:01.00]one\r\n", false) + "x",
         [](const std::string&) {}, "保存失败：文件中有按原来的编码无法原样写回的内容，文件未改动"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayLine(c.bytes, 0);
        const std::vector<SubtitleRow> rows = Rows();
        ASSERT_FALSE(rows.empty());
        c.change(LrcPath());
        const std::optional<std::string> left = ReadFileBytes(LrcPath());
        player.MoveLineStartLater();
        ASSERT_EQ(host.tips.size(), 1u);
        EXPECT_EQ(host.tips[0].text, c.tip);
        EXPECT_EQ(Rows(), rows);
        EXPECT_EQ(Fields().lineStartText, "1000");
        EXPECT_EQ(ReadFileBytes(LrcPath()), left);
        player.UndoLineEdit();
        EXPECT_EQ(host.tips.back().text, "没有可以撤销的修改");
    }

    // A step taken back onto a file changed since stays to be taken back.
    PlayLine(lrc, 0);
    player.MoveLineStartLater();
    WriteBytes(LrcPath(), "[00:05.00]mine\r\n");
    player.UndoLineEdit();
    EXPECT_EQ(host.tips.back().text, "保存失败：字幕文件已被其他程序改动，请重新打开");
    EXPECT_EQ(Fields().lineStartText, "1100");
    EXPECT_EQ(ReadBytes(LrcPath()), "[00:05.00]mine\r\n");
}

// Loading a track, a time correction and saving found lines leave nothing to
// take back: the step would take them back too.
TEST_F(LineEditsTrackTest, NothingToTakeBackAfterTheLinesChangedOtherwise) {
    const std::string lrc = "[00:01.00]one\r\n[00:02.00]two\r\n";
    const std::function<void(LineEditsTrackTest&)> changes[] = {
        [](LineEditsTrackTest& t) { t.LoadTrack(t.dir.File("lesson.mp3")); },
        [](LineEditsTrackTest& t) {
            t.player.ChooseTimeOffset("+100");
            t.player.ApplyTimeCorrection();
        },
    };
    for (const auto& change : changes) {
        PlayLine(lrc, 0);
        player.MoveLineStartLater();
        change(*this);
        const std::optional<std::string> written = ReadFileBytes(LrcPath());
        host.tips.clear();
        player.UndoLineEdit();
        ASSERT_EQ(host.tips.size(), 1u);
        EXPECT_EQ(host.tips[0].text, "没有可以撤销的修改");
        EXPECT_EQ(ReadFileBytes(LrcPath()), written);
    }
}

// ---- Lines found from the pauses: rows at 450, 3600 and 6870 ms.
const std::vector<PauseLine> kFound = {{450, 600, 2800}, {3600, 3750, 6700}, {6875, 7025, 9650}};

class FoundLineEditsTest : public LineEditsTrackTest {
  protected:
    // Loads "talk.mp3", which has no subtitles, hands it its lines and plays
    // row `row` from its start.
    void PlayFoundLine(int row) {
        LoadTrack(dir.File("talk.mp3"));
        player.TakePauseLines(host.pauseSearches.back().search, kFound);
        player.JumpToRow(row);
        host.tips.clear();
    }
};

// Found lines are mended without a file; 保存为LRC字幕 writes them as
// mended, and from then on the steps go to the file.
TEST_F(FoundLineEditsTest, SavingWritesTheMendedLines) {
    PlayFoundLine(1);
    media.Advance(1400);
    player.SplitLineHere();  // at 5 s
    player.JumpToRow(0);
    player.JoinWithNextLine();
    player.JumpToRow(2);
    player.MoveLineStartEarlier();
    EXPECT_TRUE(host.tips.empty());
    EXPECT_FALSE(FileExists(dir.File("talk.lrc")));
    EXPECT_EQ(test::TableColumn(player.Table(), &SubtitleTable::Start),
              (std::vector<std::string>{"450", "5000", "6770"}));
    EXPECT_EQ(test::TableColumn(player.Table(), &SubtitleTable::Text),
              (std::vector<std::string>{"第1句\r\n", "第2句\r\n", "第3句"}));
    EXPECT_TRUE(player.ShowsPauseLines());

    player.SavePauseLines();
    const std::string saved = "[00:00.45]第1句\r\n[00:05.00]第2句\r\n[00:06.77]第3句\r\n";
    EXPECT_EQ(ReadBytes(dir.File("talk.lrc")), saved);
    host.tips.clear();
    player.UndoLineEdit();
    EXPECT_EQ(host.tips.back().text, "没有可以撤销的修改");

    player.MoveLineStartLater();
    EXPECT_EQ(ReadBytes(dir.File("talk.lrc")), ReplaceAll(saved, "[00:06.77]", "[00:06.87]"));
    player.UndoLineEdit();
    EXPECT_EQ(ReadBytes(dir.File("talk.lrc")), saved);
}

// The mended lines are the track's lines for the run: loaded again, it shows
// them; 撤销 gives the found lines back.
TEST_F(FoundLineEditsTest, MendedLinesAreKeptForTheRun) {
    PlayFoundLine(0);
    player.JoinWithNextLine();
    const std::vector<SubtitleRow> mended = Rows();
    ASSERT_EQ(mended.size(), 2u);
    LoadTrack(dir.File("other.mp3"));
    LoadTrack(dir.File("talk.mp3"));
    EXPECT_EQ(Rows(), mended);
    EXPECT_TRUE(player.ShowsPauseLines());

    player.JoinWithNextLine();
    player.UndoLineEdit();
    EXPECT_EQ(Rows(), mended);
    player.JumpToRow(1);
    player.MoveLineStartLater();
    player.UndoLineEdit();
    EXPECT_EQ(Rows(), mended);
    LoadTrack(dir.File("talk.mp3"));
    EXPECT_EQ(Rows(), mended);
}

}  // namespace
}  // namespace vorlan
