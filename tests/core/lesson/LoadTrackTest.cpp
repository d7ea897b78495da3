/*
 * Checks what loading a track does to the player: which subtitle file is chosen, which rows it
 * gives, what is displayed and how playback starts. A test writes files into the rig's folder or
 * sets state fields through EditFields, then loads the track, and reads the outcome from the
 * table, the state fields and the recording media, lyrics and host objects. Loading takes its
 * paths and options from those state fields, so they must be set before the load. Several tests
 * load repeatedly on one player, so they also show that a load replaces what the one before it
 * left behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "SubtitleTestFiles.h"
#include "core/media/Volume.h"
#include "core/player/Player.h"
#include "support/PlayerRig.h"
#include "support/StateFieldsAccess.h"

namespace vorlan {
namespace {

using test::WriteBytes;
using Call = VirtualMediaPlayer::Call;

// googletest builds a new fixture object for each test, so the player and the files in its folder
// are shared between the loads of one test but not between tests.
class LoadTrackTest : public ::testing::Test, public test::PlayerRig {
  protected:
    // Loads `lrc` as the subtitles of "<dir>/lesson 01.mp3".
    void Load(const std::string& lrc) { LoadTrack(WriteSubtitles("lesson 01", lrc)); }
};

TEST_F(LoadTrackTest, LoadsRowsShowsFirstLineAndStartsPlayback) {
    // 125'400 ms is 125.4 s; the position bar maximum expected below is 125, so the bar counts in
    // seconds.
    media.SetMediaLengthMs(125'400);
    // Takes the changes pending from setup, so that the mask taken after the load speaks for the
    // load alone.
    player.TakeChanges();
    Load("[ti:Lesson]\r\n\r\n[00:01.00]Hello\r\n[00:03.50]World\r\n");

    const StateFields& s = player.GetStateFields();
    EXPECT_EQ(s.lyricPathText, dir.File("lesson 01.lrc"));
    EXPECT_EQ(s.wavFlagText, "假");
    EXPECT_EQ(s.mp3FlagText, "真");
    // The blank line and the final line break are dropped from the text. That is why the last row
    // below holds "World" with no break, while "Hello" keeps its "\r\n".
    EXPECT_EQ(s.lyricText, "[ti:Lesson]\r\n[00:01.00]Hello\r\n[00:03.50]World");
    // The information tag gives no row: the lines count from the first timed one.
    ASSERT_EQ(player.Table().RowCount(), 2);
    EXPECT_EQ(player.Table().Rows()[0], (SubtitleRow{"1000", "00:01.00", "1", "Hello\r\n"}));
    // The fraction in a tag is hundredths of a second: 00:03.50 becomes 3500 ms. The third field
    // is the line number as text, counted from 1, whereas CurrentRow counts from 0.
    EXPECT_EQ(player.Table().Rows()[1], (SubtitleRow{"3500", "00:03.50", "2", "World"}));
    EXPECT_EQ(player.Table().CurrentRow(), 0);
    EXPECT_EQ(s.subtitleBoxText, "Hello\r\n");
    EXPECT_EQ(lyrics.lines, std::vector<std::string>{"Hello\r\n"});
    EXPECT_TRUE(s.lineLoopArmed);
    EXPECT_EQ(s.lineStartText, "1000");
    // A line has no end time of its own; it ends where the next row starts, here 3500.
    EXPECT_EQ(s.lineEndText, "3500");
    EXPECT_EQ(s.playbackTimerPeriod, 1);
    EXPECT_EQ(s.positionBarMaximum, 125);

    const std::uint32_t changes = player.TakeChanges();
    for (const std::uint32_t change :
         {kTableChanged, kRowChanged, kTableFocusRequested, kSubtitleBoxChanged, kTimerChanged}) {
        EXPECT_NE(changes & change, 0u) << change;
    }

    const std::vector<VirtualMediaPlayer::Event> events = media.Events();
    // Must be an ASSERT: the indexing below would run past the end of a shorter list.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0].call, Call::Open);
    EXPECT_EQ(events[0].path, dir.File("lesson 01.mp3"));
    EXPECT_EQ(events[1].call, Call::Play);
    EXPECT_EQ(events[1].argument, 0);
    // The volume comes last, after Open and Play. The events in between are left open so that the
    // test does not depend on them.
    EXPECT_EQ(events.back().call, Call::SetWaveVolume);
    EXPECT_FALSE(media.IsMuted());
    EXPECT_TRUE(media.IsPlaying());
}

TEST_F(LoadTrackTest, OddLinesMutedModeStartsMutedEveryOtherModeAudible) {
    // The same player goes through the modes in turn, so the load following the muted mode must
    // also make the sound audible again.
    for (const RepeatMode& repeatMode : kRepeatModes) {
        const std::string mode(repeatMode.name);
        test::EditFields(player).repeatModeText = mode;
        Load("[00:01.00]a\r\n[00:02.00]b");
        // The first line has number 1, which is odd, so the mode that mutes odd lines has to be
        // silent from the very start.
        const bool muted = mode == "静音(奇数行)1";
        EXPECT_EQ(media.IsMuted(), muted) << mode;
        if (!muted) {
            EXPECT_EQ(media.DeviceValue(), DeviceVolumeValue(50, 50)) << mode;
        }
    }
}

TEST_F(LoadTrackTest, MissingFileGivesNoRowsAndPlaysWithoutSubtitles) {
    test::EditFields(player).songPathText = dir.File("silent.mp3");
    // Stale text put there on purpose: an empty box afterwards proves that the load cleared it.
    test::EditFields(player).subtitleBoxText = "old";
    player.LoadTrack();
    EXPECT_EQ(player.Table().RowCount(), 0);
    // With no rows there is no current row, which the table reports as -1.
    EXPECT_EQ(player.Table().CurrentRow(), -1);
    EXPECT_EQ(player.GetStateFields().lyricText, "");
    EXPECT_EQ(player.GetStateFields().subtitleBoxText, "");
    EXPECT_EQ(player.GetStateFields().lineStartText, "");
    EXPECT_EQ(player.GetStateFields().lineEndText, "");
    EXPECT_TRUE(media.IsPlaying());
    // A missing subtitle file is an ordinary case and gives no tip, unlike one that exists but
    // cannot be read.
    EXPECT_TRUE(host.tips.empty());
}

// Something at the subtitle path that is no readable file: the lesson plays
// without subtitles, a tip names the file and the reason, nothing blocks.
TEST_F(LoadTrackTest, UnreadableSubtitleFileIsNamedInATipAndTheLessonPlays) {
    // The same path that Load writes to, so each maker puts its obstacle exactly where the player
    // will look.
    const std::string lrc = dir.File("lesson 01.lrc");
    // Each maker is a different trap for a plain read: a folder has no bytes to read, opening a
    // FIFO for reading waits for a writer, and /dev/zero never ends. The lambdas capture `lrc` by
    // reference and run only while it is in scope.
    const std::vector<std::pair<const char*, std::function<void()>>> makers = {
        {"folder", [&] { std::filesystem::create_directory(lrc); }},
        {"fifo", [&] { ASSERT_EQ(::mkfifo(lrc.c_str(), 0600), 0); }},
        {"link to a device", [&] { std::filesystem::create_symlink("/dev/zero", lrc); }},
        {"100 MB file",
         [&] {
             // The file begins with a valid line and is then extended with zero bytes to
             // 104,857,600. A reader that took just the beginning would produce a row, and the row
             // count of 0 below would fail.
             WriteBytes(lrc, "[00:01.00]a\r\n");
             std::filesystem::resize_file(lrc, 100u << 20);
         }},
    };
    for (const auto& [what, make] : makers) {
        // Clears away the obstacle of the previous round before Load writes a regular file here.
        // For a symbolic link, remove_all deletes the link and not its target, so the device is
        // untouched.
        std::filesystem::remove_all(lrc);
        Load("[00:01.00]previous");  // a readable file first, to see the rows go
        ASSERT_EQ(player.Table().RowCount(), 1) << what;
        std::filesystem::remove_all(lrc);
        make();
        host.tips.clear();
        // Calls the player directly because Load would write a subtitle file at this path again.
        // The song path is still the one set by the Load above.
        player.LoadTrack();
        EXPECT_EQ(player.Table().RowCount(), 0) << what;
        EXPECT_EQ(player.GetStateFields().lyricText, "") << what;
        EXPECT_EQ(player.GetStateFields().subtitleBoxText, "") << what;
        EXPECT_TRUE(media.IsPlaying()) << what;
        ASSERT_EQ(host.tips.size(), 1u) << what;
        const std::string& tip = host.tips[0].text;
        EXPECT_TRUE(tip.starts_with("无法读取字幕文件：lesson 01.lrc（")) << what << ": " << tip;
        EXPECT_TRUE(tip.ends_with("）")) << tip;
        // The comparison string has empty brackets, so a longer tip proves that a reason stands
        // between them.
        EXPECT_GT(tip.size(), std::string("无法读取字幕文件：lesson 01.lrc（）").size()) << tip;
        EXPECT_EQ(host.tips[0].tip, Tip::PlaylistNote);
        // A time correction has nothing to write.
        player.ChooseTimeOffset("+100");
        // Drops the tip from the load, so that the check below sees only what the correction
        // itself reports.
        host.tips.clear();
        player.ApplyTimeCorrection();
        EXPECT_TRUE(host.tips.empty()) << what;
    }
}

TEST_F(LoadTrackTest, Utf8WithADamagedByteShowsItsChineseText) {
    // 0xFF cannot occur in valid UTF-8. It is expected back as ED B3 BF, the three-byte form of
    // U+DCFF (0xDC00 + 0xFF), so the damaged byte stays recognisable and the characters around it
    // are still read as UTF-8.
    Load("[00:01.00]你好\xFF世界\r\n[00:02.00]再见");
    EXPECT_EQ(test::TableColumn(player.Table(), &SubtitleTable::Text),
              (std::vector<std::string>{"你好\xED\xB3\xBF世界\r\n", "再见"}));
}

TEST_F(LoadTrackTest, SingleRowGivesEmptyLineEnd) {
    // The only row is also the last, so no following start exists to serve as its end.
    Load("[00:04.00]only");
    EXPECT_EQ(player.GetStateFields().lineStartText, "4000");
    EXPECT_EQ(player.GetStateFields().lineEndText, "");
}

TEST_F(LoadTrackTest, NewTrackReplacesRowsOfThePreviousOne) {
    Load("[00:01.00]a\r\n[00:02.00]b\r\n[00:03.00]c");
    Load("[00:09.00]z");
    EXPECT_EQ(test::TableColumn(player.Table(), &SubtitleTable::Text),
              std::vector<std::string>{"z"});
}

TEST_F(LoadTrackTest, LineBreakStylesAndTextAfterNulDoNotChangeRows) {
    Load("[00:01.00]a\r\n[00:02.00]b\r\n");
    // A copy, since the loads below replace the table's rows.
    const std::vector<SubtitleRow> crlf = player.Table().Rows();
    using namespace std::string_literals;
    // The `s` suffix keeps the full length of the literal; built from a plain char pointer, the
    // last string would stop at the NUL and its third line would never reach the player. Equal
    // rows also mean that "\n" and "\r" end up as "\r\n" in the row text.
    for (const std::string& lrc : {"[00:01.00]a\n[00:02.00]b\n"s, "[00:01.00]a\r[00:02.00]b\r"s,
                                   "[00:01.00]a\r\n[00:02.00]b\0[00:03.00]c"s}) {
        Load(lrc);
        EXPECT_EQ(player.Table().Rows(), crlf);
    }
}

// Line pairs: with single-line display off, an odd row shows with the row
// after it and an even row with the row before it.
TEST_F(LoadTrackTest, LinePairsFollowTheParityOfTheLineNumber) {
    struct Case {
        const char* lrc;
        // Expected box text once the first row is current. A break at the end of it means that the
        // last row shown is not the last in the file.
        const char* box;
    };
    const Case cases[] = {
        {"[00:01.00]one\r\n[00:02.00]two\r\n[00:03.00]three", "one\r\ntwo\r\n"},
        {"[00:01.00]one", "one"},
        // Three information tags give no rows and use up no numbers: the
        // first timed line is line 1, odd, and pairs with the one after it.
        {"[ti:Lesson]\r\n[ar:Teacher]\r\n[al:Course]\r\n[00:01.00]A\r\n[00:02.00]B\r\n"
         "[00:03.00]C",
         "A\r\nB\r\n"},
        // A tag that is no time ("[]") uses up no number either.
        {"[]]0123456789\r\n[00:01.00]A\r\n[00:02.00]B", "A\r\nB"},
        {"", ""},
    };
    test::EditFields(player).singleLineChecked = false;
    for (const Case& c : cases) {
        Load(c.lrc);
        EXPECT_EQ(player.GetStateFields().subtitleBoxText, c.box) << c.lrc;
    }
    // Pairs go to the subtitle box only; the lyrics display receives nothing while single-line
    // display is off.
    EXPECT_TRUE(lyrics.lines.empty());
}

TEST_F(LoadTrackTest, SingleLineGoesToTheLyricsDisplayWithTheHighlightPercent) {
    test::EditFields(player).highlightPercentText = "37.9";
    Load("[00:01.00]one\r\n[00:02.00]two");
    EXPECT_EQ(player.GetStateFields().subtitleBoxText, "one\r\n");
    ASSERT_EQ(lyrics.lines.size(), 1u);
    EXPECT_EQ(lyrics.lines[0], "one\r\n");
    // The fraction is cut off, not rounded: 37.9 gives 37.
    EXPECT_EQ(lyrics.percents[0], 37);
}

// One track and the pairing expected for it. With speedChecked the subtitles are named after
// entryPath, otherwise after songPath, and the two flags describe that same path. A flag is "真"
// when ".wav" or ".mp3" in lower case occurs anywhere in the path, folders included, so both can
// be set at once.
struct PairingCase {
    bool speedChecked;
    const char* songPath;
    const char* entryPath;
    const char* lyricPath;  // after LoadTrack; "/prev.lrc" is the one before
    const char* wavFlag;
    const char* mp3Flag;
};

class SubtitlePairingTest : public LoadTrackTest,
                            public ::testing::WithParamInterface<PairingCase> {};

TEST_P(SubtitlePairingTest, FindsTheSubtitleFileOfTheTrack) {
    const PairingCase& c = GetParam();
    // A marker value: finding it unchanged after the load shows that the track's name paired with
    // no subtitle file.
    test::EditFields(player).lyricPathText = "/prev.lrc";
    test::EditFields(player).speedChecked = c.speedChecked;
    test::EditFields(player).songPathText = c.songPath;
    test::EditFields(player).entryPathText = c.entryPath;
    player.LoadTrack();
    EXPECT_EQ(player.GetStateFields().lyricPathText, c.lyricPath);
    EXPECT_EQ(player.GetStateFields().wavFlagText, c.wavFlag);
    EXPECT_EQ(player.GetStateFields().mp3FlagText, c.mp3Flag);
}

// Two endings are replaced by ".lrc": ".mp3", and "1.wav" with its digit. So "/m/lesson1.wav"
// gives "/m/lesson.lrc", and "/m/11.wav" loses only its last 1 and gives "/m/1.lrc".
INSTANTIATE_TEST_SUITE_P(
    Paths, SubtitlePairingTest,
    ::testing::Values(
        PairingCase{false, "/英语/lesson 01.mp3", "", "/英语/lesson 01.lrc", "假", "真"},
        // With speed on the entry's own file names the subtitles, not the copy.
        PairingCase{true, "/英语/lesson 011.wav", "/英语/lesson 01.mp3", "/英语/lesson 01.lrc",
                    "假", "真"},
        PairingCase{false, "/m/lesson1.wav", "", "/m/lesson.lrc", "真", "假"},
        PairingCase{true, "/m/x.mp3", "/m/lesson1.wav", "/m/lesson.lrc", "真", "假"},
        // Only the file's own final extension is replaced.
        PairingCase{false, "/m/a.mp3/b.mp3", "", "/m/a.mp3/b.lrc", "假", "真"},
        PairingCase{false, "/home/my.mp3.lessons/lesson.mp3", "", "/home/my.mp3.lessons/lesson.lrc",
                    "假", "真"},
        PairingCase{false, "/m/old.wav/lesson.mp3", "", "/m/old.wav/lesson.lrc", "真", "真"},
        PairingCase{false, "/m/x.wav.mp3", "", "/m/x.wav.lrc", "真", "真"},
        PairingCase{false, "/m/a.mp3.mp3", "", "/m/a.mp3.lrc", "假", "真"},
        PairingCase{true, "/m/1.wav/lesson11.wav", "/m/1.wav/lesson1.wav", "/m/1.wav/lesson.lrc",
                    "真", "假"},
        PairingCase{true, "/m/my.mp3.lessons/a1.wav", "/m/my.mp3.lessons/a.mp3",
                    "/m/my.mp3.lessons/a.lrc", "假", "真"},
        PairingCase{false, "/m/11.wav", "", "/m/1.lrc", "真", "假"},
        // Case-sensitive: the previous track's subtitles stay.
        PairingCase{false, "/m/LESSON.MP3", "", "/prev.lrc", "假", "假"},
        PairingCase{false, "/m/lesson.Mp3", "", "/prev.lrc", "假", "假"},
        PairingCase{false, "/m/lesson1.WAV", "", "/prev.lrc", "假", "假"},
        // A name with another extension pairs with nothing.
        PairingCase{false, "/m/x.ogg", "", "/prev.lrc", "假", "假"},
        PairingCase{false, "/m/x.mp3.ogg", "", "/prev.lrc", "假", "真"},
        PairingCase{false, "/m/x.mp3/notes", "", "/prev.lrc", "假", "真"},
        // A WAV path without "1.wav" names the WAV file itself.
        PairingCase{false, "/m/x.wav", "", "/m/x.wav", "真", "假"}));

// Unlike the path cases above, this uses real files, so it also proves that the rows are read from
// the path found.
TEST_F(LoadTrackTest, FolderNamedLikeAnAudioFileStillFindsTheSubtitles) {
    for (const char* folder : {"my.mp3.lessons", "old.wav", "a.mp3"}) {
        SCOPED_TRACE(folder);
        std::filesystem::create_directories(dir.File(folder));
        const std::string base = dir.File(folder) + "/lesson";
        WriteBytes(base + ".lrc", "[00:00.50]one\r\n[00:01.50]two\r\n");
        WriteBytes(base + "1.wav", "RIFF");
        struct Track {
            bool speedChecked;
            std::string songPath;
        };
        // Three routes to the same subtitle file: from the ".mp3" name, from the entry while the
        // copy plays, and from the "1.wav" name with speed off.
        for (const Track& track : {Track{false, base + ".mp3"}, Track{true, base + "1.wav"},
                                   Track{false, base + "1.wav"}}) {
            SCOPED_TRACE(track.songPath);
            // Emptied each time, because a track that pairs with nothing keeps the previous path
            // and would otherwise pass on the last round's result.
            test::EditFields(player).lyricPathText.clear();
            test::EditFields(player).speedChecked = track.speedChecked;
            test::EditFields(player).entryPathText = base + ".mp3";
            test::EditFields(player).songPathText = track.songPath;
            test::EditFields(player).convertedWavText = base + "1.wav";
            test::EditFields(player).speedText = "0";
            player.LoadTrack();
            EXPECT_EQ(player.GetStateFields().lyricPathText, base + ".lrc");
            ASSERT_EQ(player.Table().RowCount(), 2);
            EXPECT_EQ(player.Table().Text(1), "two");
        }
    }
}

TEST_F(LoadTrackTest, ConvertedCopyRescalesTimesWhenSpeedIsOn) {
    WriteBytes(dir.File("lesson1.wav"), "RIFF");
    WriteBytes(dir.File("lesson.lrc"), "[00:00.00]a\r\n[00:00.40]b\r\n[00:00.90]c\r\n[00:05.00]d");
    // A reference to the player's live fields, so the assignments further down take effect at the
    // next LoadTrack.
    StateFields& s = test::EditFields(player);
    s.speedChecked = true;
    // A speed of +10 divides the times by 1.1, a factor of 0.9091. 5000 ms becomes 4545, with the
    // fraction dropped.
    s.speedText = "+10";
    // The offset only decides whether a row is scaled and is not added to the result: 900 - 500 is
    // above 0, so that row is scaled, yet it becomes 818 and not a value shifted by 500.
    s.timeOffsetText = "-500";
    s.entryPathText = dir.File("lesson.mp3");
    s.songPathText = dir.File("lesson1.wav");
    s.convertedWavText = dir.File("lesson1.wav");
    player.LoadTrack();
    std::vector<std::string> starts;
    std::vector<std::string> timeTexts;
    for (const SubtitleRow& row : player.Table().Rows()) {
        starts.push_back(row.startMs);
        timeTexts.push_back(row.timeText);
    }
    // 0 is never scaled; 400 - 500 is not above 0; 900 * 0.9091 = 818.19.
    EXPECT_EQ(starts, (std::vector<std::string>{"0", "400", "818", "4545"}));
    // Only the start in milliseconds is rescaled; the time text stays as written in the file.
    EXPECT_EQ(timeTexts,
              (std::vector<std::string>{"00:00.00", "00:00.40", "00:00.90", "00:05.00"}));
    EXPECT_EQ(player.GetStateFields().lineEndText, "400");

    // Without the copy, or with speed off, the times stay.
    for (const bool copyPresent : {false, true}) {
        // Each round takes away one condition for rescaling: first speed is on but the named copy
        // does not exist, then the copy exists but speed is off.
        s.convertedWavText = copyPresent ? dir.File("lesson1.wav") : dir.File("none1.wav");
        s.speedChecked = !copyPresent;
        s.songPathText = dir.File("lesson.mp3");
        player.LoadTrack();
        EXPECT_EQ(player.Table().Start(2), "900");
    }
}

}  // namespace
}  // namespace vorlan
