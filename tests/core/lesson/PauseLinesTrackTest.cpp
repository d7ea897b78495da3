// A track without subtitles: the search for lines from its pauses, the lines
// arriving while it plays, kept for the run, and saved as its subtitle file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "SubtitleTestFiles.h"
#include "core/player/Player.h"
#include "core/subtitles/PauseLines.h"
#include "core/text/FileIO.h"
#include "support/PlayerRig.h"

namespace vorlan {
namespace {

using test::TempDir;
using test::WriteBytes;
using Call = VirtualMediaPlayer::Call;

// Three lines as the search finds them; their rows start at 450, 3600 and
// 6870 ms.
const std::vector<PauseLine> kLines = {{450, 600, 2800}, {3600, 3750, 6700}, {6875, 7025, 9650}};
constexpr std::int64_t kLengthMs = 12000;

class PauseLinesTrackTest : public ::testing::Test, public test::PlayerRig {
  protected:
    PauseLinesTrackTest() { media.SetMediaLengthMs(kLengthMs); }

    // Loads "<dir>/<name>", as a track change does.
    void Load(const std::string& name) { LoadTrack(dir.File(name)); }

    // The search the host was asked for last.
    std::uint64_t LastSearch() const { return host.pauseSearches.back().search; }

    // Loads "<dir>/talk.mp3", which has no subtitles, and hands it its lines
    // with the media at `positionMs`.
    void LoadWithLines(std::int64_t positionMs = 0) {
        Load("talk.mp3");
        media.Advance(positionMs);
        player.TakePauseLines(LastSearch(), kLines);
    }

    std::vector<SubtitleRow> Rows() const { return player.Table().Rows(); }
};

TEST_F(PauseLinesTrackTest, TrackWithoutSubtitlesPlaysWhileItsLinesAreSearched) {
    Load("talk.mp3");
    ASSERT_EQ(host.pauseSearches.size(), 1u);
    EXPECT_EQ(host.pauseSearches[0].path, dir.File("talk.mp3"));
    EXPECT_EQ(player.Table().RowCount(), 0);
    EXPECT_TRUE(media.IsPlaying());
    EXPECT_EQ(player.PauseLinesNote(), "正在按停顿分句…");
    EXPECT_FALSE(player.ShowsPauseLines());
}

TEST_F(PauseLinesTrackTest, HostThatCannotSearchLeavesTheTrackWithoutLines) {
    host.canSearch = false;
    Load("talk.mp3");
    EXPECT_EQ(host.pauseSearches.size(), 1u);
    EXPECT_EQ(player.PauseLinesNote(), "");
    player.TakePauseLines(LastSearch(), kLines);
    EXPECT_EQ(player.Table().RowCount(), 0);
}

struct SearchCase {
    const char* name;
    const char* track;        // in the rig's folder
    const char* lrc;          // written as "lesson.lrc" when not null
    const char* searchedFor;  // nothing when null
};

void PrintTo(const SearchCase& c, std::ostream* os) {
    *os << c.name;
}

class PauseSearchTest : public PauseLinesTrackTest,
                        public ::testing::WithParamInterface<SearchCase> {};

// Only a track whose subtitle file, the one its lines could be saved as,
// gives no rows is searched.
TEST_P(PauseSearchTest, SearchesOnlyTracksWithoutLines) {
    const SearchCase& c = GetParam();
    if (c.lrc != nullptr) {
        WriteBytes(dir.File("lesson.lrc"), c.lrc);
    }
    Load(c.track);
    if (c.searchedFor == nullptr) {
        EXPECT_TRUE(host.pauseSearches.empty());
        EXPECT_EQ(player.PauseLinesNote(), "");
    } else {
        ASSERT_EQ(host.pauseSearches.size(), 1u);
        EXPECT_EQ(host.pauseSearches[0].path, dir.File(c.searchedFor));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tracks, PauseSearchTest,
    ::testing::Values(SearchCase{"NoSubtitleFile", "lesson.mp3", nullptr, "lesson.mp3"},
                      SearchCase{"SubtitleFileWithoutLines", "lesson.mp3", "words only\r\n",
                                 "lesson.mp3"},
                      SearchCase{"SubtitleFileWithLines", "lesson.mp3", "[00:01.00]Hi", nullptr},
                      SearchCase{"WavReadAsItsOwnSubtitles", "talk.wav", nullptr, nullptr},
                      SearchCase{"NameThatPairsWithNoSubtitleFile", "talk.ogg", nullptr, nullptr}));

// The lines become the rows; the line that holds the position is current,
// with its bounds armed, and the track plays on where it was.
TEST_F(PauseLinesTrackTest, LinesArriveWhileTheTrackPlays) {
    Load("talk.mp3");
    media.Advance(5000);
    media.ClearEvents();
    player.TakeChanges();
    player.TakePauseLines(LastSearch(), kLines);

    EXPECT_EQ(Rows(), PauseLineRows(kLines));
    EXPECT_EQ(player.Table().CurrentRow(), 1);
    const StateFields& s = player.GetStateFields();
    EXPECT_TRUE(s.lineLoopArmed);
    EXPECT_EQ(s.lineStartText, "3600");
    EXPECT_EQ(s.lineEndText, "6870");
    EXPECT_EQ(s.subtitleBoxText, "第2句\r\n");
    EXPECT_EQ(lyrics.lines.back(), "第2句\r\n");
    EXPECT_TRUE(player.ShowsPauseLines());
    EXPECT_EQ(player.PauseLinesNote(), "已按停顿分句");
    const std::uint32_t changes = player.TakeChanges();
    EXPECT_NE(changes & kTableChanged, 0u);
    EXPECT_NE(changes & kRowChanged, 0u);
    EXPECT_TRUE(media.TakeEvents().empty());
    EXPECT_EQ(media.PositionMs(), 5000);
}

TEST_F(PauseLinesTrackTest, BeforeTheFirstLineTheFirstIsCurrent) {
    LoadWithLines(200);
    EXPECT_EQ(player.Table().CurrentRow(), 0);
    EXPECT_EQ(player.GetStateFields().lineStartText, "450");
    EXPECT_EQ(player.GetStateFields().lineEndText, "3600");
}

TEST_F(PauseLinesTrackTest, LinesOfAnEarlierTrackAreDropped) {
    Load("first.mp3");
    const std::uint64_t first = LastSearch();
    Load("second.mp3");
    player.TakePauseLines(first, kLines);
    EXPECT_EQ(player.Table().RowCount(), 0);
    EXPECT_EQ(player.PauseLinesNote(), "正在按停顿分句…");

    player.TakePauseLines(LastSearch(), {kLines[0]});
    EXPECT_EQ(Rows(), PauseLineRows({kLines[0]}));
    // Only once: the same search's lines again change nothing.
    player.TakePauseLines(LastSearch(), kLines);
    EXPECT_EQ(player.Table().RowCount(), 1);
}

TEST_F(PauseLinesTrackTest, SoundWithoutLinesPlaysWithoutRows) {
    Load("music.mp3");
    player.TakePauseLines(LastSearch(), {});
    EXPECT_EQ(player.Table().RowCount(), 0);
    EXPECT_FALSE(player.ShowsPauseLines());
    EXPECT_EQ(player.PauseLinesNote(), "");
}

// Found once, the lines of a track come back at once for the rest of the
// run, none found included.
TEST_F(PauseLinesTrackTest, LinesFoundAreKeptForTheRun) {
    LoadWithLines();
    Load("music.mp3");
    player.TakePauseLines(LastSearch(), {});
    host.pauseSearches.clear();

    Load("talk.mp3");
    EXPECT_EQ(Rows(), PauseLineRows(kLines));
    EXPECT_EQ(player.Table().CurrentRow(), 0);
    EXPECT_EQ(player.GetStateFields().lineStartText, "450");
    EXPECT_TRUE(player.ShowsPauseLines());
    Load("music.mp3");
    EXPECT_EQ(player.Table().RowCount(), 0);
    EXPECT_TRUE(host.pauseSearches.empty());
}

struct ModeCase {
    const char* mode;
    bool secondPassMuted;
};

class PauseLinesModeTest : public PauseLinesTrackTest,
                           public ::testing::WithParamInterface<ModeCase> {};

// The repeat modes work on the lines found: a line played twice goes back to
// its found start, muted when the mode has the learner speak it.
TEST_P(PauseLinesModeTest, RepeatsTheFoundLines) {
    SetRepeat("2", GetParam().mode);
    player.AddPlaylistEntry(dir.File("talk.mp3"));
    player.PlaylistRowDoubleClicked(0);
    media.Advance(5000);
    player.TakePauseLines(LastSearch(), kLines);
    media.ClearEvents();
    // Past the line's end, the engine counts its passes (the first one of
    // the track from 0) and goes back for the second.
    media.Play(6871);
    for (int tick = 0; tick < 4; ++tick) {
        player.PlaybackTick();
    }
    EXPECT_EQ(player.Table().CurrentRow(), 1);
    EXPECT_EQ(media.PositionMs(), 3600);
    EXPECT_EQ(media.IsMuted(), GetParam().secondPassMuted);
}

INSTANTIATE_TEST_SUITE_P(Modes, PauseLinesModeTest,
                         ::testing::Values(ModeCase{"默认", false},
                                           ModeCase{"静音跟读(全部)", true}));

TEST_F(PauseLinesTrackTest, SavedLinesAreTheSubtitleFileOfTheNextLoad) {
    LoadWithLines();
    player.SavePauseLines();

    EXPECT_EQ(ReadFileBytes(dir.File("talk.lrc")),
              "[00:00.45]第1句\r\n[00:03.60]第2句\r\n[00:06.87]第3句\r\n");
    EXPECT_TRUE(host.questions.empty());
    ASSERT_EQ(host.tips.size(), 1u);
    EXPECT_EQ(host.tips[0].text, "已保存为talk.lrc");
    EXPECT_EQ(host.tips[0].tip, Tip::SubtitleTableNote);
    EXPECT_FALSE(player.ShowsPauseLines());
    EXPECT_EQ(player.PauseLinesNote(), "");

    host.pauseSearches.clear();
    Load("talk.mp3");
    EXPECT_TRUE(host.pauseSearches.empty());
    EXPECT_EQ(Rows(), PauseLineRows(kLines));
}

// Past 100 minutes the saved tags have three-digit minutes; read back, the
// lines of a two-hour lesson are still in time order.
TEST_F(PauseLinesTrackTest, SavedLinesOfALongLessonComeBackInTimeOrder) {
    constexpr std::int64_t kTwoHoursMs = 2 * 3600 * 1000;
    media.SetMediaLengthMs(kTwoHoursMs);
    std::vector<PauseLine> lines;
    for (std::int64_t start = 3840; start < kTwoHoursMs; start += 9000) {
        lines.push_back({start, start + 150, start + 6000});
    }
    Load("talk.mp3");
    player.TakePauseLines(LastSearch(), lines);
    player.SavePauseLines();
    const std::optional<std::string> saved = ReadFileBytes(dir.File("talk.lrc"));
    ASSERT_TRUE(saved.has_value());
    EXPECT_NE(saved->find("[99:57.84]第667句\r\n[100:06.84]第668句\r\n"), std::string::npos);

    Load("talk.mp3");
    EXPECT_EQ(Rows(), PauseLineRows(lines));
}

TEST_F(PauseLinesTrackTest, AsksBeforeReplacingAFile) {
    WriteBytes(dir.File("talk.lrc"), "my own notes\r\n");
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        LoadWithLines();
        host.answer = yes;
        host.questions.clear();
        player.SavePauseLines();
        ASSERT_EQ(host.questions.size(), 1u);
        EXPECT_EQ(host.questions[0], "“talk.lrc”已经存在。\r\n要用按停顿分出的句子替换它吗？");
        EXPECT_EQ(ReadFileBytes(dir.File("talk.lrc")) == "my own notes\r\n", !yes);
    }
}

// What stands at the subtitle file's name decides what saving found lines
// may do: a link is named in the question with the file it leads to, a file
// that cannot be read is said to be lost, and anything but a regular file
// (or a link that leads nowhere) is refused without a question.
TEST_F(PauseLinesTrackTest, SavingNamesWhatItReplacesAndReplacesOnlyARegularFile) {
    const std::string kAsk = "要用按停顿分出的句子替换它吗？";
    const struct {
        const char* name;
        std::function<void(const TempDir& d)> make;
        const char* question;  // nothing asked when null
        const char* refusal;   // the tip's text when refused; saved when null
    } cases[] = {
        {"a link to a file of the learner's",
         [](const TempDir& d) {
             WriteBytes(d.File("notes.txt"), "mine\r\n");
             std::filesystem::create_symlink("notes.txt", d.File("talk.lrc"));
         },
         "“talk.lrc”已经存在（它链接到“DIR/notes.txt”）。\r\n", nullptr},
        {"a file too large to read",
         [](const TempDir& d) {
             std::ofstream{d.File("talk.lrc")};
             std::filesystem::resize_file(d.File("talk.lrc"), 40u << 20);
         },
         "“talk.lrc”已经存在。\r\n这个文件无法读取（文件太大（超过32 "
         "MB）），替换后它原来的内容就没有了。"
         "\r\n",
         nullptr},
        {"a FIFO",
         [](const TempDir& d) { ASSERT_EQ(::mkfifo(d.File("talk.lrc").c_str(), 0600), 0); },
         nullptr, "保存失败：“talk.lrc”不是普通文件，不能替换"},
        {"a link to a device",
         [](const TempDir& d) { std::filesystem::create_symlink("/dev/null", d.File("talk.lrc")); },
         nullptr, "保存失败：“null”不是普通文件，不能替换"},
        {"a link that leads nowhere",
         [](const TempDir& d) {
             std::filesystem::create_symlink("autostart/x.desktop", d.File("talk.lrc"));
             std::filesystem::create_directory(d.File("autostart"));
         },
         nullptr, "保存失败：“talk.lrc”是指向不存在的文件的符号链接"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir.File("talk.lrc"));
        c.make(dir);
        LoadWithLines();
        host.questions.clear();
        host.tips.clear();
        host.answer = true;
        player.SavePauseLines();

        if (c.question != nullptr) {
            std::string question = c.question;
            const std::size_t at = question.find("DIR");
            if (at != std::string::npos) {
                question.replace(at, 3, dir.Path());
            }
            ASSERT_EQ(host.questions.size(), 1u);
            EXPECT_EQ(host.questions[0], question + kAsk);
        } else {
            EXPECT_TRUE(host.questions.empty());
        }
        ASSERT_EQ(host.tips.size(), 1u);
        if (c.refusal != nullptr) {
            EXPECT_EQ(host.tips[0].text, c.refusal);
            EXPECT_TRUE(player.ShowsPauseLines());
            EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
            EXPECT_FALSE(std::filesystem::exists(dir.File("autostart/x.desktop")));
        } else {
            EXPECT_EQ(host.tips[0].text, "已保存为talk.lrc");
            EXPECT_EQ(ReadFileBytes(dir.File("talk.lrc")),
                      "[00:00.45]第1句\r\n[00:03.60]第2句\r\n[00:06.87]第3句\r\n");
        }
    }
}

TEST_F(PauseLinesTrackTest, FailedSaveIsToldAndTheLinesStay) {
    ASSERT_EQ(::mkdir(dir.File("talk.lrc").c_str(), 0700), 0);
    LoadWithLines();
    host.tips.clear();
    player.SavePauseLines();
    ASSERT_EQ(host.tips.size(), 1u);
    EXPECT_TRUE(host.tips[0].text.starts_with("保存失败：")) << host.tips[0].text;
    EXPECT_TRUE(player.ShowsPauseLines());
}

TEST_F(PauseLinesTrackTest, SavingIsOfferedOnlyForFoundLines) {
    const std::string lrc = "[00:01.00]Hi\r\n";
    WriteBytes(dir.File("lesson.lrc"), lrc);
    Load("lesson.mp3");
    EXPECT_FALSE(player.ShowsPauseLines());
    player.SavePauseLines();
    EXPECT_EQ(ReadFileBytes(dir.File("lesson.lrc")), lrc);
    EXPECT_TRUE(host.tips.empty());
}

// A time correction moves the found lines in the table only: there is no
// file to write, and none is made.
// With the speed-changed copy playing, the entry's own audio is searched and
// its lines are rescaled as a subtitle file's would be; they are saved as
// found, for the entry.
TEST_F(PauseLinesTrackTest, SpeedCopyPlaysTheEntrysLinesRescaled) {
    WriteBytes(dir.File("lesson1.wav"), "RIFF");
    StateFields& s = test::EditFields(player);
    s.speedChecked = true;
    s.speedText = "+10";
    s.entryPathText = dir.File("lesson.mp3");
    s.songPathText = dir.File("lesson1.wav");
    s.convertedWavText = dir.File("lesson1.wav");
    player.LoadTrack();
    ASSERT_EQ(host.pauseSearches.size(), 1u);
    EXPECT_EQ(host.pauseSearches[0].path, dir.File("lesson.mp3"));

    player.TakePauseLines(LastSearch(), kLines);
    std::vector<std::string> starts;
    for (const SubtitleRow& row : Rows()) {
        starts.push_back(row.startMs);
    }
    EXPECT_EQ(starts, (std::vector<std::string>{"409", "3272", "6245"}));
    player.SavePauseLines();
    EXPECT_EQ(ReadFileBytes(dir.File("lesson.lrc")),
              "[00:00.45]第1句\r\n[00:03.60]第2句\r\n[00:06.87]第3句\r\n");
}

TEST_F(PauseLinesTrackTest, TimeCorrectionMovesTheLinesAndWritesNothing) {
    LoadWithLines();
    player.ChooseTimeOffset("-100");
    player.ApplyTimeCorrection();
    EXPECT_EQ(player.Table().Start(1), "3500");
    EXPECT_FALSE(FileExists(dir.File("talk.lrc")));
}

}  // namespace
}  // namespace vorlan
