// The marked lines: ← puts each into the notebook and the review list, and
// 复习错句 plays the list's lines across lessons, newest first.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/player/Player.h"
#include "core/study/ReviewList.h"
#include "support/PlayerRig.h"
#include "support/StateFieldsAccess.h"

namespace vorlan {
namespace {

// Rows count from 0 and a line ends where the next begins, so row 1 of lesson A runs from 3000 to
// 5000.
constexpr char kLessonA[] = "[00:01.00]a one\r\n[00:03.00]a two\r\n[00:05.00]a three\r\n";
constexpr char kLessonB[] = "[00:02.00]b one|乙一\r\n[00:04.50]b two\r\n";

// A line heard: the lesson's file and the row that played.
using Heard = std::pair<std::string, int>;

// PlayerRig supplies the player together with the media, host and data folder it runs on, so time
// moves only when a test advances the media.
class ReviewSessionTest : public testing::Test, public test::PlayerRig {
  protected:
    ReviewSessionTest() {
        // The last line of a lesson has no next line to end it; this length gives it its end, so
        // row 2 of lesson A runs from 5000 to 8000.
        media.SetMediaLengthMs(8000);
        lessonA = WriteSubtitles("a", kLessonA);
        lessonB = WriteSubtitles("b", kLessonB);
        // The order fixes the numbers that Mark takes: entry 0 is lesson A, entry 1 is lesson B.
        player.AddPlaylistEntry(lessonA);
        player.AddPlaylistEntry(lessonB);
    }

    // Plays entry `entry` and marks its row `row` with ←, then goes on.
    void Mark(int entry, int row) {
        // The entry has to be opened first, since the row refers to the table of the lesson that
        // is open.
        player.PlaylistRowDoubleClicked(entry);
        player.JumpToRow(row);
        player.RunStudyAction(StudyAction::Record);
        player.ResumePlayback();
    }

    // Reads the file with a list of its own, so the tests see what the player saved and not what
    // it holds in memory.
    std::vector<ReviewEntry> KeptList() const {
        ReviewList list(dataDir + "/" + std::string(kReviewListFileName));
        EXPECT_TRUE(list.Load());
        return list.Entries();
    }

    // Ticks in steps of 10 ms until the review is over (or `limit` ms),
    // noting each line that begins to play and how often its start was
    // played.
    std::vector<Heard> PlayReview(std::vector<int>* startsPlayed = nullptr,
                                  std::int64_t limit = 120000) {
        std::vector<Heard> heard;
        // Adds to the result only when the file or row changes, so the many ticks within a line,
        // and its repeats, count as one. Each new line gets a counter of its own, which keeps
        // startsPlayed in step with heard. The same line twice in a row would appear once.
        const auto note = [&] {
            const Heard now{media.OpenPath(), player.Table().CurrentRow()};
            if (heard.empty() || heard.back() != now) {
                heard.push_back(now);
                if (startsPlayed != nullptr) {
                    startsPlayed->push_back(0);
                }
            }
        };
        // Notes the line that StartReview has already begun, before any tick can move on from it.
        note();
        for (std::int64_t ms = 0; ms < limit && player.Reviewing(); ms += 10) {
            media.Advance(10);
            player.PlaybackTick();
            // Leaves before noting, so that whatever is open once the review has ended is not
            // taken for a line heard.
            if (!player.Reviewing()) {
                break;
            }
            note();
            // Runs after note, so when a tick moves to the next line, its first Play is counted
            // for that line and not for the one before. Play calls from StartReview are picked up
            // on the first tick.
            if (startsPlayed != nullptr) {
                for (const VirtualMediaPlayer::Event& event : media.TakeEvents()) {
                    if (event.call == VirtualMediaPlayer::Call::Play &&
                        event.argument == static_cast<std::int64_t>(
                                              player.Table().StartMs(heard.back().second))) {
                        ++startsPlayed->back();
                    }
                }
            }
        }
        return heard;
    }

    std::string lessonA;
    std::string lessonB;
};

TEST_F(ReviewSessionTest, LeftRecordsTheEntryAndKeepsTheLineForReview) {
    // The mark date comes from the host's clock, which makes the minute checked below predictable.
    host.now = {2027, 1, 3, 4, 39};
    Mark(1, 0);
    Mark(0, 1);
    // The notebook grows in the order of marking, while the review list below puts the latest
    // first.
    EXPECT_EQ(player.GetStateFields().notebookText,
              "b one|乙一 〔b.mp3 00:02.00〕\r\na two 〔a.mp3 00:03.00〕\r\n");
    const std::vector<ReviewEntry> kept = KeptList();
    ASSERT_EQ(kept.size(), 2u);
    // Newest first, each with its lesson's own file and its bounds.
    const struct {
        std::string path;
        std::int64_t start, end;
        std::string text;
    } expected[] = {{lessonA, 3000, 5000, "a two"}, {lessonB, 2000, 4500, "b one|乙一"}};
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].lessonPath, expected[i].path) << i;
        EXPECT_EQ(kept[i].startMs, expected[i].start) << i;
        EXPECT_EQ(kept[i].endMs, expected[i].end) << i;
        EXPECT_EQ(kept[i].text, expected[i].text) << i;
        EXPECT_EQ(kept[i].marked.minute, 39) << i;
        EXPECT_EQ(kept[i].timesReviewed, 0) << i;
    }
    // The last line ends at the media's end; marked again, it moves up once.
    Mark(0, 2);
    Mark(1, 0);
    const std::vector<ReviewEntry> again = KeptList();
    // Three and not four: lesson B's line was in the list already and only moved to the front,
    // ahead of row 2 and row 1 of lesson A.
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[0].lessonPath, lessonB);
    EXPECT_EQ(again[1].endMs, 8000);
}

// While the speed copy plays, the table holds the copy's times: the line is
// kept with the lesson's own file and time.
TEST_F(ReviewSessionTest, OnTheSpeedCopyTheLessonsOwnFileAndTimeAreKept) {
    const std::string lesson = WriteSubtitles("c", "[00:01.00]one\r\n[00:05.00]two\r\n");
    // The temporary stream closes the file at the end of the statement, so it is on disk before
    // LoadTrack runs.
    std::ofstream(dir.File("c1.wav"), std::ios::binary) << "RIFF";
    // Sets the fields directly instead of running a conversion. The entry path names the lesson,
    // while the song and converted paths both name the copy, so the two can be told apart.
    StateFields& s = test::EditFields(player);
    s.speedChecked = true;
    s.speedText = "+10";  // factor 0.9091
    s.entryPathText = lesson;
    s.songPathText = dir.File("c1.wav");
    s.convertedWavText = dir.File("c1.wav");
    player.LoadTrack();
    // Makes sure the table really holds the copy's times, 1000 * 0.9091 = 909; otherwise the
    // checks below would prove nothing.
    ASSERT_EQ(player.Table().Start(0), "909");
    player.RunStudyAction(StudyAction::Record);
    EXPECT_EQ(player.GetStateFields().notebookText, "one 〔c.mp3 00:01.00〕\r\n");
    const std::vector<ReviewEntry> kept = KeptList();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].lessonPath, lesson);
    // Going back from the rounded 909 gives about 999.9, so cutting off the fraction would yield
    // 999 and miss the lesson's own time.
    EXPECT_EQ(kept[0].startMs, 1000);
    EXPECT_EQ(kept[0].endMs, 5000);
}

struct RoundCase {
    const char* name;
    const char* count;
    const char* mode;
    int passes;  // how often each line's start is played
};

class ReviewRoundTest : public ReviewSessionTest, public testing::WithParamInterface<RoundCase> {};

TEST_P(ReviewRoundTest, PlaysTheMarkedLinesNewestFirstAcrossLessons) {
    // Marked as row 1 of A, row 0 of B, row 2 of A; the review is expected in the reverse order.
    Mark(0, 1);
    Mark(1, 0);
    Mark(0, 2);
    SetRepeat(GetParam().count, GetParam().mode);
    // Marking has itself played lines and may have shown tips. Both records are emptied so that
    // only the review is counted.
    host.tips.clear();
    media.TakeEvents();

    player.StartReview();
    ASSERT_TRUE(player.Reviewing());
    // Compares the beginning only, as more text may follow. The size is in bytes, which matches
    // how substr counts in UTF-8 text.
    EXPECT_EQ(player.StatusLineTexts()[3].substr(0, std::string("复习：第1条/共3条").size()),
              "复习：第1条/共3条");
    std::vector<int> starts;
    const std::vector<Heard> heard = PlayReview(&starts);

    EXPECT_EQ(heard, (std::vector<Heard>{{lessonA, 2}, {lessonB, 0}, {lessonA, 1}}));
    for (std::size_t i = 0; i < starts.size(); ++i) {
        EXPECT_EQ(starts[i], GetParam().passes) << i;
    }
    EXPECT_FALSE(player.Reviewing());
    EXPECT_EQ(player.StatusLineTexts()[3].find("复习"), std::string::npos);
    ASSERT_FALSE(host.tips.empty());
    EXPECT_EQ(host.tips.back().text, "复习完毕：共3条。");
    EXPECT_EQ(host.tips.back().tip, Tip::Review);
    EXPECT_TRUE(player.GetStateFields().resumeEnabled) << "stopped at the end";
    // The count goes up once for a round, not once for each pass: it is 1 even where each line was
    // played three times.
    for (const ReviewEntry& entry : KeptList()) {
        EXPECT_EQ(entry.timesReviewed, 1) << entry.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReviewRoundTest,
                         testing::Values(RoundCase{"Once", "1", "默认", 1},
                                         RoundCase{"ThreeTimes", "3", "默认", 3},
                                         RoundCase{"Shadowing", "2", "静音跟读(全部)", 2}),
                         [](const testing::TestParamInfo<RoundCase>& info) {
                             return info.param.name;
                         });

TEST_F(ReviewSessionTest, DeleteTakesTheLineOutAndPlaysTheNextKeptAcrossARestart) {
    Mark(0, 1);
    Mark(1, 0);
    Mark(0, 2);
    SetRepeat("1");
    player.StartReview();
    // The current line is row 2 of lesson A, the newest. Lesson B's line takes its place, so the
    // position stays at 1 while the total falls to 2.
    player.DeleteReviewEntry();
    EXPECT_EQ(media.OpenPath(), lessonB);
    EXPECT_EQ(player.Table().CurrentRow(), 0);
    EXPECT_EQ(player.StatusLineTexts()[3].substr(0, std::string("复习：第1条/共2条").size()),
              "复习：第1条/共2条");
    ASSERT_EQ(KeptList().size(), 2u);

    // The next start reads the list as it was left.
    test::PlayerRig restarted(dataDir);
    // The second rig uses the same data folder but has media and settings of its own, so length
    // and repeat are set again.
    restarted.media.SetMediaLengthMs(8000);
    restarted.SetRepeat("1");
    restarted.player.StartReview();
    ASSERT_TRUE(restarted.player.Reviewing());
    EXPECT_EQ(restarted.media.OpenPath(), lessonB);
    EXPECT_EQ(restarted.player.Table().CurrentRow(), 0);
    restarted.player.DeleteReviewEntry();
    EXPECT_EQ(restarted.media.OpenPath(), lessonA);
    EXPECT_EQ(restarted.player.Table().CurrentRow(), 1);
    // With no line left to play, deleting ends the review, and the saved list is empty too.
    restarted.player.DeleteReviewEntry();
    EXPECT_FALSE(restarted.player.Reviewing());
    EXPECT_TRUE(KeptList().empty());
}

TEST_F(ReviewSessionTest, PlayingSomethingElseEndsTheReview) {
    Mark(0, 1);
    Mark(1, 0);
    SetRepeat("1");
    player.StartReview();
    ASSERT_EQ(media.OpenPath(), lessonB);
    // Opening a playlist entry by hand leaves the review, even though lesson A also has a line
    // waiting in it.
    player.PlaylistRowDoubleClicked(0);
    EXPECT_FALSE(player.Reviewing());
    // Lesson A plays on by the play order, line by line.
    for (int ms = 0; ms < 4000; ms += 10) {
        media.Advance(10);
        player.PlaybackTick();
    }
    EXPECT_EQ(media.OpenPath(), lessonA);
    EXPECT_EQ(player.Table().CurrentRow(), 1);
    // Index 0 is lesson B's line, which was playing when the review was broken off; an unfinished
    // line does not count as reviewed.
    EXPECT_EQ(KeptList()[0].timesReviewed, 0);
}

// A line whose lesson cannot be played, or has no lines now, is passed over
// and named.
TEST_F(ReviewSessionTest, ALineThatCannotBePlayedIsPassedOver) {
    const std::string silent = WriteSubtitles("d", "");
    // Written straight to the file although the player already exists, so the player has to read
    // the list after that, when the review starts.
    ReviewList list(dataDir + "/" + std::string(kReviewListFileName));
    ASSERT_TRUE(list.Add({lessonA, 3000, 5000, "a two", {2027, 1, 3, 4, 39}, 0}));
    ASSERT_TRUE(list.Add({silent, 1000, 2000, "d one", {2027, 1, 3, 4, 39}, 0}));
    ASSERT_TRUE(list.Add({"http://example.com/x.mp3", 0, 1000, "x", {2027, 1, 3, 4, 39}, 0}));
    // Without this, the lesson with no subtitles would have its lines searched for, as in the next
    // test, and would not be passed over.
    host.canSearch = false;  // no lines from the pauses either
    SetRepeat("1");
    player.StartReview();
    ASSERT_FALSE(host.tips.empty());
    // One tip names both lines, newest first, each with its own reason.
    EXPECT_EQ(host.tips.back().text, "无法复习：\r\nx.mp3（不是本地文件）\r\nd.mp3（没有字幕）");
    EXPECT_EQ(PlayReview(), (std::vector<Heard>{{lessonA, 1}}));
    // The total still includes the two lines that were passed over.
    EXPECT_EQ(host.tips.back().text, "复习完毕：共3条。");
}

// A lesson whose lines are found from its pauses: its line plays once they
// are there.
TEST_F(ReviewSessionTest, ALessonWithoutSubtitlesWaitsForItsLines) {
    const std::string silent = WriteSubtitles("d", "");
    ReviewList list(dataDir + "/" + std::string(kReviewListFileName));
    // Start 2000 matches none of the rows that arrive later exactly, so the player has to settle
    // on the nearest.
    ASSERT_TRUE(list.Add({silent, 2000, 3000, "", {2027, 1, 3, 4, 39}, 0}));
    SetRepeat("1");
    player.StartReview();
    ASSERT_TRUE(player.Reviewing());
    // The lesson has no lines yet, so starting the review asks the host for one search. Its number
    // is needed to hand in the result.
    ASSERT_EQ(host.pauseSearches.size(), 1u);
    for (int ms = 0; ms < 500; ms += 10) {
        media.Advance(10);
        player.PlaybackTick();
    }
    EXPECT_TRUE(player.Reviewing()) << "it waits";
    // Handing in the lines sets the waiting review going. The third, from 2050 on, is nearest to
    // the kept 2000, so row 2 is chosen and the position moves to its start.
    player.TakePauseLines(host.pauseSearches[0].search,
                          {{0, 100, 900}, {1000, 1100, 1900}, {2050, 2100, 2900}});
    EXPECT_EQ(player.Table().CurrentRow(), 2);
    EXPECT_EQ(media.PositionMs(), player.Table().StartMs(2));
    EXPECT_EQ(PlayReview(), (std::vector<Heard>{{silent, 2}}));
    EXPECT_EQ(host.tips.back().text, "复习完毕：共1条。");
}

TEST_F(ReviewSessionTest, AnEmptyListSaysHowLinesGetThere) {
    player.StartReview();
    EXPECT_FALSE(player.Reviewing());
    // Exactly one tip, and no review begun: the empty list is noticed before anything is played.
    ASSERT_EQ(host.tips.size(), 1u);
    EXPECT_EQ(host.tips[0].text, "复习列表是空的。\r\n\r\n按←键记下的句子会加入复习列表。");
}

// One way of exporting: the kind of file, the name picked in the dialog, the name really written
// and the name the dialog offers.
struct ExportCase {
    const char* name;
    CardFile form;
    const char* chosen;
    const char* written;  // the path the export writes
    const char* suggested;
};

class CardExportTest : public ReviewSessionTest, public testing::WithParamInterface<ExportCase> {};

TEST_P(CardExportTest, ChoosesTheFileThenExportsAndTellsHowItWent) {
    const ExportCase& c = GetParam();
    // Lets the same steps run for both forms, which differ only in the call that starts them.
    const auto exportCards = [&] {
        if (c.form == CardFile::AnkiPackage) {
            player.ExportAnkiCards();
        } else {
            player.ExportCsvCards();
        }
    };
    // The suggested file name carries this date.
    host.now = {2027, 1, 3, 4, 39};
    exportCards();
    ASSERT_EQ(host.tips.size(), 1u);
    EXPECT_EQ(host.tips[0].text, kEmptyReviewListTip);
    EXPECT_TRUE(host.suggestedCardFiles.empty()) << "nothing to choose a file for";

    Mark(0, 1);
    Mark(1, 0);
    host.tips.clear();
    // No file has been chosen yet, which the player takes as calling off: a name was suggested,
    // but no export starts and no tip appears.
    exportCards();  // called off in the dialog
    EXPECT_EQ(host.suggestedCardFiles, std::vector<std::string>{c.suggested});
    EXPECT_TRUE(host.cardExports.empty());
    EXPECT_TRUE(host.tips.empty());

    host.chosenCardFile = dir.File(c.chosen);
    exportCards();
    ASSERT_EQ(host.cardExports.size(), 1u);
    const test::FakeHost::CardExport started = host.cardExports[0];
    EXPECT_EQ(started.form, c.form);
    EXPECT_EQ(started.entries, 2u);
    EXPECT_EQ(started.path, dir.File(c.written));
    EXPECT_EQ(host.tips.back().text, "正在导出2条句子……");
    // The first export has not been answered yet, so this call starts no second job and only shows
    // the tip to wait.
    exportCards();
    EXPECT_EQ(host.cardExports.size(), 1u) << "one at a time";
    EXPECT_EQ(host.tips.back().text, "正在导出，请稍候。");

    // Answers are matched by job number. One with a different number must neither end the running
    // export nor show its message.
    player.TakeCardExport(started.job + 1, false, "stale");
    EXPECT_EQ(host.tips.back().text, "正在导出，请稍候。") << "another job's answer is no answer";
    player.TakeCardExport(started.job, true, "");
    EXPECT_EQ(host.tips.back().text, "已导出2条句子到：\r\n" + dir.File(c.written));
    EXPECT_EQ(host.tips.back().tip, Tip::Review);

    // The answer has freed the player for a new export, so a second job starts, and this one is
    // made to fail with a message that must reach the tip.
    exportCards();
    ASSERT_EQ(host.cardExports.size(), 2u);
    player.TakeCardExport(host.cardExports[1].job, false, "磁盘已满");
    EXPECT_EQ(host.tips.back().text, "导出失败：磁盘已满");
}

// A name without an extension gets the one that belongs to the form, so "cards" becomes
// "cards.apkg" or "cards.csv". A name that already has it stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Forms, CardExportTest,
    testing::Values(ExportCase{"Anki", CardFile::AnkiPackage, "cards.apkg", "cards.apkg",
                               "Vorlan复习2027年1月3日.apkg"},
                    ExportCase{"AnkiWithoutExtension", CardFile::AnkiPackage, "cards", "cards.apkg",
                               "Vorlan复习2027年1月3日.apkg"},
                    ExportCase{"Csv", CardFile::Csv, "cards.csv", "cards.csv",
                               "Vorlan复习2027年1月3日.csv"},
                    ExportCase{"CsvWithoutExtension", CardFile::Csv, "cards", "cards.csv",
                               "Vorlan复习2027年1月3日.csv"}),
    [](const testing::TestParamInfo<ExportCase>& info) { return info.param.name; });

}  // namespace
}  // namespace vorlan
