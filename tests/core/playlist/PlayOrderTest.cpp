// Which entry plays: starting an entry, the track changes by hand and the
// play order at the end of a track.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "core/playlist/TrackPaths.h"
#include "core/text/FileIO.h"
#include "support/FakeToolProcesses.h"
#include "support/PlayerRig.h"
#include "support/StateFieldsAccess.h"

namespace vorlan::test {
namespace {

using Call = VirtualMediaPlayer::Call;

// Rows count from 0 and entries from 1, so highlighted row 1 and started entry 2 are the same
// track, and the caption's "2|3" means second of three. The counter is preset to "4" so that a
// reset during the start would show up.
TEST(PlayPlaylistItem, StartsTheEntrysOwnFileAndNamesTheHighlightedRow) {
    PlayerRig rig;
    rig.Fill(3);
    rig.player.SelectPlaylistRow(1);
    EditFields(rig.player).repeatCounter = "4";
    // What the setup recorded is taken out first, so the opened files and the change flags read
    // below can come only from PlayPlaylistItem.
    rig.media.TakeEvents();
    rig.player.TakeChanges();

    rig.player.PlayPlaylistItem(2);

    const StateFields& state = rig.player.GetStateFields();
    EXPECT_EQ(rig.TakeOpened(), std::vector<std::string>{PlayerRig::EntryPath(2)});
    EXPECT_EQ(rig.player.GetPlaylist().playingEntry, 2);
    EXPECT_EQ(state.songPathText, PlayerRig::EntryPath(2));
    EXPECT_EQ(state.entryPathText, PlayerRig::EntryPath(2));
    EXPECT_EQ(state.trackFolderText, "/music/");
    EXPECT_EQ(state.decodedWavText, "/music/lesson2.wav");
    // The converted copy is named by putting "1.wav" in place of ".mp3": lesson2 becomes
    // lesson21.wav, where the 1 is a suffix and not part of the track's number.
    EXPECT_EQ(state.convertedWavText, "/music/lesson21.wav");
    EXPECT_EQ(state.caption, "当前播放：lesson2.mp3   2|3");
    EXPECT_EQ(state.repeatCounter, "4") << "starting an entry leaves the counter alone";
    EXPECT_TRUE(rig.player.TakeChanges() & kCaptionChanged);
    EXPECT_TRUE(rig.host.tips.empty());
}

// Only the .lrc is written to disk; the two .mp3 paths are just names that the virtual player
// opens. The first track has three timed lines beside it and the second has none, so a table going
// from 3 rows to 0 shows that a start replaces the rows even when there is nothing to load.
TEST(PlayPlaylistItem, LoadsTheEntrysSubtitlesAndPlaysFromTheStart) {
    PlayerRig rig;
    const std::string withLyrics = rig.dir.File("My Music/lesson 1.mp3");
    const std::string withoutLyrics = rig.dir.File("My Music/lesson 2.mp3");
    std::filesystem::create_directories(rig.dir.File("My Music"));
    ASSERT_TRUE(WriteFileAtomic(rig.dir.File("My Music/lesson 1.lrc"),
                                "[00:01.00]one\r\n[00:02.00]two\r\n[00:03.00]three\r\n"));
    rig.player.AddPlaylistEntry(withLyrics);
    rig.player.AddPlaylistEntry(withoutLyrics);
    // The track has to outlast its subtitles: the last line is timed at 3000 ms, leaving two
    // seconds after it.
    rig.media.SetMediaLengthMs(5000);

    rig.player.PlaylistRowDoubleClicked(0);

    EXPECT_EQ(rig.player.Table().RowCount(), 3);
    // Row 0 is current straight after the start, although its line is timed at one second.
    EXPECT_EQ(rig.player.Table().CurrentRow(), 0);
    EXPECT_TRUE(rig.media.IsPlaying());
    EXPECT_EQ(rig.media.OpenPath(), withLyrics);
    EXPECT_EQ(rig.player.GetStateFields().playbackTimerPeriod, 1);

    rig.player.NextTrack();

    EXPECT_EQ(rig.player.Table().RowCount(), 0) << "the previous track's rows are gone";
    EXPECT_EQ(rig.media.OpenPath(), withoutLyrics);
    EXPECT_TRUE(rig.media.IsPlaying());
}

// The caption takes its name and number from the highlight (row 0, hence "lesson1.mp3   1|3"),
// while playingEntry follows the argument. A caller that wants the caption to name the started
// track must therefore move the highlight before calling PlayPlaylistItem.
TEST(PlayPlaylistItem, CaptionNamesTheHighlightedRowNotTheStartedEntry) {
    PlayerRig rig;
    rig.Fill(3);
    rig.player.SelectPlaylistRow(0);
    rig.player.PlayPlaylistItem(3);
    EXPECT_EQ(rig.player.GetStateFields().caption, "当前播放：lesson1.mp3   1|3");
    EXPECT_EQ(rig.player.GetPlaylist().playingEntry, 3);
}

// With three entries the valid numbers are 1 to 3, so 0 and 4 are the nearest values on either
// side. The number 0 matters most, since playingEntry uses it for "none". A refused call must
// leave the playing track alone: no Stop or Close reaches the media player, and the caption and
// paths stay those of entry 1.
TEST(PlayPlaylistItem, EntryOutsideThePlaylistChangesNothing) {
    for (int n : {-1, 0, 4}) {
        SCOPED_TRACE(n);
        PlayerRig rig;
        rig.Fill(3);
        rig.player.SelectPlaylistRow(0);
        rig.player.PlayPlaylistItem(1);
        // This is a copy and not a reference, because the fields are compared after the second
        // call has had its chance to change them.
        const StateFields before = rig.player.GetStateFields();
        rig.media.TakeEvents();

        rig.player.PlayPlaylistItem(n);

        EXPECT_TRUE(rig.media.TakeEvents().empty());
        EXPECT_EQ(rig.player.GetPlaylist().playingEntry, 1);
        EXPECT_EQ(rig.player.GetStateFields().caption, before.caption);
        EXPECT_EQ(rig.player.GetStateFields().entryPathText, before.entryPathText);
        EXPECT_EQ(rig.player.GetStateFields().trackFolderText, before.trackFolderText);
    }
}

// Two paths are kept apart here: entryPathText stays the track of the list, while songPathText
// names the file really opened. Both conditions are needed for the copy: speed on without a copy
// falls back to the track, and a copy on disk is ignored while speed is off.
TEST(PlayPlaylistItem, PrefersTheConvertedCopyOnlyWhenSpeedIsOnAndTheCopyExists) {
    struct Case {
        bool speedChecked;
        bool copyExists;
        bool copyPlays;
    };
    for (const Case c :
         {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        // The message streams a bool as a word, so the second case is traced as "truefalse".
        SCOPED_TRACE(::testing::Message() << c.speedChecked << c.copyExists);
        PlayerRig rig;
        const std::string track = rig.dir.File("lesson 1.mp3");
        // The copy's name must match what the player derives from "lesson 1.mp3": the space is
        // dropped and ".mp3" gives way to "1.wav", which makes lesson11.wav.
        const std::string copy = rig.dir.File("lesson11.wav");
        if (c.copyExists) {
            ASSERT_TRUE(WriteFileAtomic(copy, OurCopyBytes(100)));
        }
        rig.player.AddPlaylistEntry(track);
        rig.player.SelectPlaylistRow(0);
        EditFields(rig.player).speedChecked = c.speedChecked;

        rig.player.PlayPlaylistItem(1);

        const StateFields& state = rig.player.GetStateFields();
        EXPECT_EQ(state.entryPathText, track);
        EXPECT_EQ(rig.player.GetPlaylist().playingEntry, 1);
        if (c.copyPlays) {
            EXPECT_EQ(rig.TakeOpened().front(), copy);
            EXPECT_EQ(state.songPathText, copy);
            // For a copy the caption carries the full path of the opened file instead of the row's
            // text; the "1|1" part still counts rows of the list.
            EXPECT_EQ(state.caption, "当前播放：" + copy + "   1|1");
            ASSERT_EQ(rig.host.tips.size(), 1u);
            EXPECT_EQ(rig.host.tips[0].text, "如字幕不同步，请点击【变速】！");
            EXPECT_EQ(rig.host.tips[0].tip, Tip::ConvertedCopyPlays);
        } else {
            EXPECT_EQ(rig.TakeOpened().front(), track);
            EXPECT_EQ(state.songPathText, track);
            EXPECT_EQ(state.caption, "当前播放：lesson 1.mp3   1|1");
            EXPECT_TRUE(rig.host.tips.empty());
        }
    }
}

// Spaces are dropped from the file name but kept in the folder, and only the last extension is
// cut: "/x.mp3 dir/a b.mp3" gives the folder "/x.mp3 dir/" and the copies ab.wav and ab1.wav, and
// "/m/a.mp3.mp3" keeps its inner ".mp3". A .wav track is its own decoded file, so for "/m/a.wav"
// just the converted copy gets a new name.
TEST(PlayPlaylistItem, DerivesTheFolderAndTheCopiesBesideTheTrack) {
    struct Case {
        const char* path;
        const char* folder;
        const char* decoded;
        const char* converted;
    };
    const Case cases[] = {
        {"/home/a/My Music/lesson 1.mp3", "/home/a/My Music/", "/home/a/My Music/lesson1.wav",
         "/home/a/My Music/lesson11.wav"},
        {"/data/英语 听力/第 1 课.mp3", "/data/英语 听力/", "/data/英语 听力/第1课.wav",
         "/data/英语 听力/第1课1.wav"},
        {"/x.mp3 dir/a b.mp3", "/x.mp3 dir/", "/x.mp3 dir/ab.wav", "/x.mp3 dir/ab1.wav"},
        {"/m/a.mp3.mp3", "/m/", "/m/a.mp3.wav", "/m/a.mp31.wav"},
        {"/m/song.wav.mp3", "/m/", "/m/song.wav.wav", "/m/song.wav1.wav"},
        // A copy never takes the track's own name, whatever the case of
        // its extension.
        {"/m/LESSON.MP3", "/m/", "/m/LESSON.wav", "/m/LESSON1.wav"},
        {"/m/My Lesson.Mp3", "/m/", "/m/MyLesson.wav", "/m/MyLesson1.wav"},
        // The other files a decoder takes get WAV names of their own too.
        {"/m/Lesson 2.FLAC", "/m/", "/m/Lesson2.wav", "/m/Lesson21.wav"},
        {"/m/a.flac", "/m/", "/m/a.wav", "/m/a1.wav"},
        {"/m/a.ape", "/m/", "/m/a.wav", "/m/a1.wav"},
        {"/m/a.m4a", "/m/", "/m/a.wav", "/m/a1.wav"},
        {"/m/a.mp3.flac", "/m/", "/m/a.mp3.wav", "/m/a.mp31.wav"},
        // Any other name keeps its own (the conversion refuses it).
        {"/m/a.ogg", "/m/", "/m/a.ogg", "/m/a.ogg"},
        {"/m/a.wav", "/m/", "/m/a.wav", "/m/a1.wav"},
        {"lesson 2.mp3", "", "lesson2.wav", "lesson21.wav"},
        {"/lesson.mp3", "/", "/lesson.wav", "/lesson1.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Each path goes through the derivation alone first and then, when it is absolute, through
        // a player, so the state fields must agree with DeriveTrackPaths. "lesson 2.mp3" has no
        // slash, gives an empty folder and stops after the first half.
        const TrackPaths derived = DeriveTrackPaths(c.path);
        EXPECT_EQ(derived.folder, c.folder);
        EXPECT_EQ(derived.decodedWav, c.decoded);
        EXPECT_EQ(derived.convertedWav, c.converted);
        // Only a local file by its full path is played.
        if (!std::string_view(c.path).starts_with('/')) {
            continue;
        }
        PlayerRig rig;
        rig.player.AddPlaylistEntry(c.path);
        rig.player.PlayPlaylistItem(1);
        const StateFields& state = rig.player.GetStateFields();
        EXPECT_EQ(state.entryPathText, c.path);
        EXPECT_EQ(state.trackFolderText, c.folder);
        EXPECT_EQ(state.decodedWavText, c.decoded);
        EXPECT_EQ(state.convertedWavText, c.converted);
    }
}

// The count is read as a number. Above one it zeroes the counter and becomes the active count;
// exactly one, also when written "1.0", sets the counter to "1" and leaves the active count alone;
// zero, an empty text or letters change neither. The presets "5" and "7" match no expected new
// value, so an untouched field can be told from a written one.
TEST(ResetRepeatState, FollowsTheRepeatCount) {
    struct Case {
        const char* repeatCount;
        const char* counter;
        const char* active;
    };
    // The counter starts at "5" and the active count at "7".
    const Case cases[] = {
        {"3", "0", "3"}, {"10", "0", "10"}, {"1", "1", "7"},   {"1.0", "1", "7"},
        {"0", "5", "7"}, {"", "5", "7"},    {"abc", "5", "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repeatCount);
        PlayerRig rig;
        // EditFields gives a reference to the player's own fields, so the same variable serves to
        // prepare the state and to read the result after the reset.
        StateFields& fields = EditFields(rig.player);
        fields.repeatCountText = c.repeatCount;
        fields.repeatCounter = "5";
        fields.activeRepeatCount = "7";
        rig.player.ResetRepeatState();
        EXPECT_EQ(fields.repeatCounter, c.counter);
        EXPECT_EQ(fields.activeRepeatCount, c.active);
    }
}

// A track change by hand from a highlighted row over a list of three.
enum class Action { Next, Previous, DoubleClick };
// The two "none" values differ because highlights are rows counted from 0, with -1 for none, and
// started entries are counted from 1, with 0 for none. In each case of the table, started is
// highlightAfter plus one.
struct HandCase {
    const char* name;
    int entries;
    int highlighted;  // before the action; -1 for none
    Action action;
    int clickedRow;  // for DoubleClick
    int highlightAfter;
    int started;  // the entry started, 0 for none
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in a
// failure instead of the raw bytes of the struct.
void PrintTo(const HandCase& c, std::ostream* os) {
    *os << c.name;
}

class TrackChangeByHand : public ::testing::TestWithParam<HandCase> {};

TEST_P(TrackChangeByHand, MovesTheHighlightStopsAndStartsItsEntry) {
    const HandCase& c = GetParam();
    PlayerRig rig;
    rig.Fill(c.entries);
    rig.player.SelectPlaylistRow(c.highlighted);
    StateFields& fields = EditFields(rig.player);
    // Count, counter and active count start with three different values, so the "0" and "3"
    // expected below can only come from the reset that a change by hand makes, even when no entry
    // starts.
    fields.repeatCountText = "3";
    fields.repeatCounter = "2";
    fields.activeRepeatCount = "1";
    rig.media.TakeEvents();

    switch (c.action) {
        case Action::Next:
            rig.player.NextTrack();
            break;
        case Action::Previous:
            rig.player.PreviousTrack();
            break;
        case Action::DoubleClick:
            rig.player.PlaylistRowDoubleClicked(c.clickedRow);
            break;
    }

    EXPECT_EQ(rig.player.GetPlaylist().SelectedRow(), c.highlightAfter);
    EXPECT_EQ(fields.repeatCounter, "0");
    EXPECT_EQ(fields.activeRepeatCount, "3");
    // The old track is stopped and closed before anything is opened, and this happens even when
    // the change leads nowhere. The sizes are asserted first because the events are then read by
    // index.
    const std::vector<VirtualMediaPlayer::Event> events = rig.media.TakeEvents();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0].call, Call::Stop);
    EXPECT_EQ(events[1].call, Call::Close);
    // The setup starts no entry, so playingEntry and the timer period are expected to stay at 0
    // when the change finds nothing to start.
    if (c.started == 0) {
        EXPECT_EQ(events.size(), 2u) << "nothing starts";
        EXPECT_FALSE(rig.media.IsOpen());
        EXPECT_EQ(rig.player.GetPlaylist().playingEntry, 0);
        EXPECT_EQ(fields.playbackTimerPeriod, 0);
    } else {
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(events[2].call, Call::Open);
        EXPECT_EQ(events[2].path, PlayerRig::EntryPath(c.started));
        EXPECT_EQ(rig.player.GetPlaylist().playingEntry, c.started);
    }
}

// Next is held at the last row, so from row 2 of three it starts entry 3 again, and from no
// highlight (-1) it steps to row 0. Previous is not held at the first row: from row 0 it goes to
// -1, which clears the highlight and starts nothing. A double click at row -1 ends the same way.
// The case names become test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Edges, TrackChangeByHand,
    ::testing::Values(HandCase{"NextOnLastRowStartsItAgain", 3, 2, Action::Next, 0, 2, 3},
                      HandCase{"NextFromAMiddleRow", 3, 1, Action::Next, 0, 2, 3},
                      HandCase{"NextWithoutHighlightStartsTheFirst", 3, -1, Action::Next, 0, 0, 1},
                      HandCase{"NextOnEmptyList", 0, -1, Action::Next, 0, -1, 0},
                      HandCase{"PreviousOnFirstRowStartsNothing", 3, 0, Action::Previous, 0, -1, 0},
                      HandCase{"PreviousWithoutHighlight", 3, -1, Action::Previous, 0, -1, 0},
                      HandCase{"PreviousFromLastRow", 3, 2, Action::Previous, 0, 1, 2},
                      HandCase{"DoubleClickFirstRow", 3, 2, Action::DoubleClick, 0, 0, 1},
                      HandCase{"DoubleClickLastRow", 3, -1, Action::DoubleClick, 2, 2, 3},
                      HandCase{"DoubleClickOutsideTheRows", 3, 1, Action::DoubleClick, -1, -1, 0}),
    [](const ::testing::TestParamInfo<HandCase>& info) { return std::string(info.param.name); });

// Resuming appears as Play with the argument -1 and has to come before the Stop and Close of the
// track change; afterwards the player no longer counts as paused. This plain test can share the
// suite's name because the parameterized ones are registered under the "Edges/" prefix.
TEST(TrackChangeByHand, DoubleClickWhilePausedResumesFirst) {
    PlayerRig rig;
    rig.Fill(2);
    rig.player.PlaylistRowDoubleClicked(0);
    rig.player.PausePlayback();
    ASSERT_TRUE(rig.player.GetStateFields().resumeEnabled);
    rig.media.TakeEvents();

    rig.player.PlaylistRowDoubleClicked(1);

    const std::vector<VirtualMediaPlayer::Event> events = rig.media.TakeEvents();
    // At least four events are asked for, not exactly four: starting a track makes further calls
    // after its first Open.
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[0].call, Call::Play);
    EXPECT_EQ(events[0].argument, -1);
    EXPECT_EQ(events[1].call, Call::Stop);
    EXPECT_EQ(events[2].call, Call::Close);
    EXPECT_EQ(events[3].path, PlayerRig::EntryPath(2));
    EXPECT_FALSE(rig.player.GetStateFields().resumeEnabled);
}

TEST(TrackChangeByHand, DoubleClickWhilePlayingDoesNotTouchThePause) {
    PlayerRig rig;
    rig.Fill(2);
    rig.player.PlaylistRowDoubleClicked(0);
    rig.media.TakeEvents();
    rig.player.PlaylistRowDoubleClicked(1);
    // Stop as the very first call shows that no resuming Play came before it.
    EXPECT_EQ(rig.TakeCalls().front(), Call::Stop);
}

// The end of a track by the play order, over three entries.
struct EndCase {
    const char* name;
    PlayMode mode;
    int playing;  // playingEntry, with the highlight on its row
    const char* repeatCount;
    int started;  // 0 for none
    int highlightAfter;
    const char* counter;  // the engine left "9"
    const char* active;   // it was "5"
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class TrackEnd : public ::testing::TestWithParam<EndCase> {};

// The ended entry is also the highlighted one, so its row is playing - 1. When the play order
// starts nothing, playingEntry keeps the number of the track that ended and does not drop to 0.
TEST_P(TrackEnd, StartsTheNextEntryByThePlayOrder) {
    const EndCase& c = GetParam();
    PlayerRig rig;
    rig.Fill(3);
    rig.player.SelectPlaylistRow(c.playing - 1);
    rig.player.PlayPlaylistItem(c.playing);
    StateFields& fields = EditFields(rig.player);
    // These fields are set after the track has started, so that "9" and "5" are exactly what
    // OnTrackEnd finds.
    fields.playMode = c.mode;
    fields.repeatCountText = c.repeatCount;
    fields.repeatCounter = "9";
    fields.activeRepeatCount = "5";
    // The player is stopped as if the track had run out, and that Stop is then taken from the
    // record so that it is not mistaken for something OnTrackEnd did.
    rig.media.Stop();
    rig.media.TakeEvents();

    rig.player.OnTrackEnd();

    const std::vector<std::string> opened = rig.TakeOpened();
    if (c.started == 0) {
        EXPECT_TRUE(opened.empty());
        EXPECT_EQ(rig.player.GetPlaylist().playingEntry, c.playing);
    } else {
        EXPECT_EQ(opened, std::vector<std::string>{PlayerRig::EntryPath(c.started)});
        EXPECT_EQ(rig.player.GetPlaylist().playingEntry, c.started);
    }
    EXPECT_EQ(rig.player.GetPlaylist().SelectedRow(), c.highlightAfter);
    EXPECT_EQ(fields.repeatCounter, c.counter);
    EXPECT_EQ(fields.activeRepeatCount, c.active);
}

// RepeatOne and RepeatAll reset only the counter, to "0" for a count of 3 and "1" for a count of
// 1, and leave the active count at "5". InOrder copies the count into the active one as well, even
// "1" and "0", which ResetRepeatState would not do; a count of "0" still leaves the counter at
// "9". Where nothing starts, neither field changes. RepeatAll wraps from entry 3 to entry 1.
INSTANTIATE_TEST_SUITE_P(
    Modes, TrackEnd,
    ::testing::Values(EndCase{"NoneAtLast", PlayMode::None, 3, "3", 0, 2, "9", "5"},
                      EndCase{"NoneInMiddle", PlayMode::None, 2, "3", 0, 1, "9", "5"},
                      EndCase{"RepeatOneAtLast", PlayMode::RepeatOne, 3, "3", 3, 2, "0", "5"},
                      EndCase{"RepeatOneInMiddle", PlayMode::RepeatOne, 2, "1", 2, 1, "1", "5"},
                      EndCase{"RepeatAllAtLast", PlayMode::RepeatAll, 3, "3", 1, 0, "0", "5"},
                      EndCase{"RepeatAllInMiddle", PlayMode::RepeatAll, 2, "1", 3, 2, "1", "5"},
                      EndCase{"InOrderAtLast", PlayMode::InOrder, 3, "3", 0, 2, "9", "5"},
                      EndCase{"InOrderInMiddle", PlayMode::InOrder, 2, "3", 3, 2, "0", "3"},
                      EndCase{"InOrderInMiddleCountOne", PlayMode::InOrder, 1, "1", 2, 1, "1", "1"},
                      EndCase{"InOrderCountZeroLeavesCounter", PlayMode::InOrder, 1, "0", 2, 1, "9",
                              "0"}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// The double click highlights the row of entry 2, so the deletion removes the playing entry and
// playingEntry becomes 0. RepeatOne then has no entry to start, and the counter still at "9" shows
// that it is not reset in that case.
TEST(TrackEndAfterDeletion, RepeatOneWithoutPlayingEntryStartsNothing) {
    PlayerRig rig;
    rig.Fill(3);
    rig.player.PlaylistRowDoubleClicked(1);
    rig.player.DeleteSelectedEntry();
    ASSERT_EQ(rig.player.GetPlaylist().playingEntry, 0);
    EditFields(rig.player).playMode = PlayMode::RepeatOne;
    EditFields(rig.player).repeatCounter = "9";
    rig.media.TakeEvents();

    rig.player.OnTrackEnd();

    EXPECT_TRUE(rig.TakeOpened().empty());
    EXPECT_EQ(rig.player.GetStateFields().repeatCounter, "9");
}

// With one entry the draw can only give that entry, so a random order must allow the track that
// just ended to be drawn again.
TEST(TrackEndRandom, OneEntryStartsItAgainEveryTime) {
    PlayerRig rig;
    rig.Fill(1);
    rig.player.PlaylistRowDoubleClicked(0);
    EditFields(rig.player).playMode = PlayMode::Random;
    rig.media.TakeEvents();
    for (int i = 0; i < 20; ++i) {
        rig.player.OnTrackEnd();
        EXPECT_EQ(rig.TakeOpened(), std::vector<std::string>{PlayerRig::EntryPath(1)});
        EXPECT_EQ(rig.player.GetPlaylist().SelectedRow(), 0);
    }
}

TEST(TrackEndRandom, DrawsEveryEntryAndNothingOutsideTheList) {
    PlayerRig rig;
    rig.Fill(4);
    rig.player.PlaylistRowDoubleClicked(0);
    EditFields(rig.player).playMode = PlayMode::Random;
    rig.media.TakeEvents();
    std::set<int> drawn;
    // If the four entries are equally likely, the chance that a given one is missing after 400
    // draws is 0.75 to the power of 400, about 1 in 10^50, so the final size check does not fail
    // by bad luck.
    for (int i = 0; i < 400; ++i) {
        rig.player.OnTrackEnd();
        const int n = rig.player.GetPlaylist().playingEntry;
        // The range is asserted, which ends the test at the first bad draw, because the row and
        // the path below are worked out from n.
        ASSERT_GE(n, 1);
        ASSERT_LE(n, 4);
        EXPECT_EQ(rig.player.GetPlaylist().SelectedRow(), n - 1);
        EXPECT_EQ(rig.TakeOpened(), std::vector<std::string>{PlayerRig::EntryPath(n)});
        drawn.insert(n);
    }
    EXPECT_EQ(drawn.size(), 4u);
}

// An empty list leaves no range to draw from, so the end of a track must return before drawing.
TEST(TrackEndRandom, EmptyListStartsNothing) {
    PlayerRig rig;
    EditFields(rig.player).playMode = PlayMode::Random;
    rig.player.OnTrackEnd();
    EXPECT_TRUE(rig.media.Events().empty());
    EXPECT_EQ(rig.player.GetPlaylist().playingEntry, 0);
}

// Choosing the current mode turns it off to None, and choosing another replaces it. The steps
// share one player and build on each other: InOrder is marked at the start, so the first step
// clears it and the second sets it again. Reordering the rows changes the expected results.
TEST(ChoosePlayMode, ClearsTheOthersAndTogglesItsOwnMark) {
    PlayerRig rig;
    EXPECT_EQ(rig.player.GetStateFields().playMode, PlayMode::InOrder);
    struct Step {
        PlayMode chosen;
        PlayMode after;
    };
    const Step steps[] = {
        {PlayMode::InOrder, PlayMode::None},   {PlayMode::InOrder, PlayMode::InOrder},
        {PlayMode::Random, PlayMode::Random},  {PlayMode::RepeatAll, PlayMode::RepeatAll},
        {PlayMode::RepeatAll, PlayMode::None}, {PlayMode::RepeatOne, PlayMode::RepeatOne},
        {PlayMode::RepeatOne, PlayMode::None},
    };
    for (const Step& step : steps) {
        // Flags left by the step before are cleared here; otherwise an old kPlayModeChanged could
        // satisfy the check below.
        rig.player.TakeChanges();
        rig.player.ChoosePlayMode(step.chosen);
        EXPECT_EQ(rig.player.GetStateFields().playMode, step.after);
        EXPECT_TRUE(rig.player.TakeChanges() & kPlayModeChanged);
    }
}

// InOrder is the mode at the start, so choosing it once unmarks it and leaves None. Two more
// entries follow the one that ends, yet the media player gets no call and playingEntry stays 1.
TEST(ChoosePlayMode, UnmarkedInOrderLetsTheLastTrackEndInSilence) {
    PlayerRig rig;
    rig.Fill(3);
    rig.player.PlaylistRowDoubleClicked(0);
    rig.player.ChoosePlayMode(PlayMode::InOrder);
    rig.media.TakeEvents();
    rig.player.OnTrackEnd();
    EXPECT_TRUE(rig.media.TakeEvents().empty());
    EXPECT_EQ(rig.player.GetPlaylist().playingEntry, 1);
}

}  // namespace
}  // namespace vorlan::test
