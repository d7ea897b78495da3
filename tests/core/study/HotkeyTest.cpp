#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Player.h"
#include "core/text/Text.h"
#include "support/PlayerRig.h"
#include "support/StateFieldsAccess.h"

namespace vorlan {
namespace {

constexpr char kNotebookTip[] = "现在已经开启记错功能！\r\n\r\n按暂停键进行实时记录！";

// A Player whose four keys are registered with fake hotkeys, with a playlist
// of lessons in its own folder, each with a subtitle file.
class HotkeyTest : public testing::Test, public test::PlayerRig {
  protected:
    HotkeyTest() { media.SetMediaLengthMs(20000); }

    // Adds one playlist entry whose subtitle file holds `lrc`.
    void AddLesson(const std::string& lrc) {
        player.AddPlaylistEntry(WriteSubtitles("lesson" + std::to_string(++lessons_), lrc));
    }
    void Press(int virtualKey) { player.OnHotkey(player.HotkeyId(virtualKey)); }
    bool Paused() const { return player.GetStateFields().resumeEnabled; }

    int lessons_ = 0;
};

constexpr char kTwoLines[] = "[00:01.00]first line\r\n[00:03.00]second line\r\n";
constexpr char kOneLine[] = "[00:01.00]only line";

TEST_F(HotkeyTest, RegistersTheArrowsInOrder) {
    EXPECT_EQ(player.RegisterHotkeys(hotkeys), "");
    EXPECT_EQ(hotkeys.registered, (std::vector<int>{kLeftKey, kRightKey, kUpKey, kDownKey}));
    EXPECT_TRUE(hotkeys.released.empty());
    EXPECT_EQ(player.HotkeyId(kLeftKey), 1);
    EXPECT_EQ(player.HotkeyId(kRightKey), 2);
    EXPECT_EQ(player.HotkeyId(kUpKey), 3);
    EXPECT_EQ(player.HotkeyId(kDownKey), 4);
    EXPECT_EQ(player.HotkeyId(13), 0);
}

TEST_F(HotkeyTest, RegisteringAgainReleasesEachKeyFirst) {
    player.RegisterHotkeys(hotkeys);
    player.RegisterHotkeys(hotkeys);
    EXPECT_EQ(hotkeys.released, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(player.HotkeyId(kLeftKey), 5);
    EXPECT_EQ(player.HotkeyId(kDownKey), 8);
}

TEST_F(HotkeyTest, UnregisterReleasesLeftRightUpDown) {
    player.RegisterHotkeys(hotkeys);
    player.UnregisterHotkeys(hotkeys);
    EXPECT_EQ(hotkeys.released, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(player.HotkeyId(kLeftKey), 0);
}

struct RefusedCase {
    const char* name;
    std::vector<int> held;
    const char* message;
};

class RefusedKeysTest : public HotkeyTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedKeysTest, NamesTheKeysThatCouldNotBeTaken) {
    hotkeys.heldElsewhere = GetParam().held;
    EXPECT_EQ(player.RegisterHotkeys(hotkeys), GetParam().message);
    for (int key : GetParam().held) {
        EXPECT_EQ(player.HotkeyId(key), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedKeysTest,
    testing::Values(RefusedCase{"None", {}, ""},
                    RefusedCase{
                        "LeftAndUp", {kUpKey, kLeftKey}, "以下热键被其他程序占用，无法使用：←、↑"},
                    RefusedCase{"All",
                                {kLeftKey, kRightKey, kUpKey, kDownKey},
                                "以下热键被其他程序占用，无法使用：←、→、↑、↓"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST_F(HotkeyTest, IdentifierZeroNeverMatchesARefusedKey) {
    hotkeys.heldElsewhere = {kLeftKey};
    player.RegisterHotkeys(hotkeys);
    AddLesson(kTwoLines);
    AddLesson(kTwoLines);
    player.PlaylistRowDoubleClicked(0);
    player.SetNotebookText("x");
    for (int id : {0, 99}) {
        player.OnHotkey(id);
        EXPECT_EQ(player.GetStateFields().notebookText, "x") << id;
        EXPECT_FALSE(Paused()) << id;
        EXPECT_EQ(player.GetPlaylist().SelectedRow(), 0) << id;
    }
}

struct LeftCase {
    const char* name;
    int lessons;  // each with the subtitle text below
    const char* lrc;
    int playRow;  // the playlist row started
    PlayMode mode;
    bool pausedBefore;
    const char* notebookBefore;
    int presses;
    // Expected:
    const char* notebookAfter;
    bool tip;
    bool pausedAfter;
};

class LeftKeyTest : public HotkeyTest, public testing::WithParamInterface<LeftCase> {};

TEST_P(LeftKeyTest, PausesResumesOrRecords) {
    const LeftCase& c = GetParam();
    player.RegisterHotkeys(hotkeys);
    for (int i = 0; i < c.lessons; ++i) {
        AddLesson(c.lrc);
    }
    player.PlaylistRowDoubleClicked(c.playRow);
    if (c.mode != PlayMode::InOrder) {
        player.ChoosePlayMode(c.mode);
    }
    ASSERT_EQ(player.GetStateFields().playMode, c.mode);
    if (c.pausedBefore) {
        player.PausePlayback();
    }
    player.SetNotebookText(c.notebookBefore);
    host.tips.clear();

    for (int i = 0; i < c.presses; ++i) {
        Press(kLeftKey);
    }

    EXPECT_EQ(player.GetStateFields().notebookText, c.notebookAfter);
    EXPECT_EQ(Paused(), c.pausedAfter);
    EXPECT_EQ(player.GetStateFields().pauseEnabled, !c.pausedAfter);
    EXPECT_EQ(media.IsPaused(), c.pausedAfter);
    ASSERT_EQ(host.tips.size(), c.tip ? 1u : 0u);
    if (c.tip) {
        EXPECT_EQ(host.tips[0].text, kNotebookTip);
        EXPECT_EQ(host.tips[0].control, Control::NotebookBox);
        EXPECT_EQ(host.tips[0].dx, 22);
        EXPECT_EQ(host.tips[0].dy, 30);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeftKeyTest,
    testing::Values(LeftCase{"PlayingEmptyNotebook", 2, kTwoLines, 0, PlayMode::InOrder, false, "",
                             1, "first line\r\n", true, true},
                    LeftCase{"PlayingWithText", 2, kTwoLines, 0, PlayMode::InOrder, false,
                             "note\r\n", 1, "note\r\nfirst line\r\n", false, true},
                    LeftCase{"Paused", 2, kTwoLines, 0, PlayMode::InOrder, true, "note\r\n", 1,
                             "note\r\n", false, false},
                    // Pause and record, then resume without recording.
                    LeftCase{"PauseThenResume", 2, kTwoLines, 0, PlayMode::InOrder, false, "", 2,
                             "first line\r\n", true, false},
                    // The last line of the last entry in order: every press records, and
                    // the last line of a file, without a line break, runs on.
                    LeftCase{"LastLineOfLastEntry", 1, kOneLine, 0, PlayMode::InOrder, false, "", 2,
                             "only lineonly line", false, false},
                    LeftCase{"LastLineOfLastEntryPaused", 2, kOneLine, 1, PlayMode::InOrder, true,
                             "", 1, "only line", false, true},
                    LeftCase{"LastLineOfLastEntryInAnotherMode", 1, kOneLine, 0,
                             PlayMode::RepeatAll, false, "", 1, "only line", true, true},
                    LeftCase{"LastLineOfAnEarlierEntry", 2, kOneLine, 0, PlayMode::InOrder, false,
                             "", 1, "only line", true, true},
                    LeftCase{"EarlierLineOfLastEntry", 1, kTwoLines, 0, PlayMode::InOrder, false,
                             "", 1, "first line\r\n", true, true}),
    [](const testing::TestParamInfo<LeftCase>& info) { return info.param.name; });

TEST_F(HotkeyTest, UpAndDownChangeTheTrack) {
    player.RegisterHotkeys(hotkeys);
    for (int i = 0; i < 3; ++i) {
        AddLesson(kTwoLines);
    }
    player.PlaylistRowDoubleClicked(1);
    Press(kDownKey);
    EXPECT_EQ(player.GetPlaylist().SelectedRow(), 2);
    EXPECT_EQ(media.OpenPath(), dir.File("lesson3.mp3"));
    Press(kUpKey);
    Press(kUpKey);
    EXPECT_EQ(player.GetPlaylist().SelectedRow(), 0);
    EXPECT_EQ(media.OpenPath(), dir.File("lesson1.mp3"));
}

// The ways of changing the track by hand: the arrow keys, the buttons of the
// tray and the desktop's controls (NextTrack, PreviousTrack) and a
// double-click, each from a playing and from a paused track.
enum class Change { UpKey, DownKey, Next, Previous, DoubleClick };

struct ChangeCase {
    const char* name;
    Change change;
    bool paused;
};

class TrackChangeStateTest : public HotkeyTest, public testing::WithParamInterface<ChangeCase> {};

TEST_P(TrackChangeStateTest, LeavesThePlayerInTheStateThatIsHeard) {
    const ChangeCase& c = GetParam();
    player.RegisterHotkeys(hotkeys);
    for (int i = 0; i < 3; ++i) {
        AddLesson(kTwoLines);
    }
    player.PlaylistRowDoubleClicked(1);
    if (c.paused) {
        player.PausePlayback();
        ASSERT_EQ(player.DescribePlayback().playback, PlaybackStatus::Paused);
    }

    switch (c.change) {
        case Change::UpKey:
            Press(kUpKey);
            break;
        case Change::DownKey:
            Press(kDownKey);
            break;
        case Change::Next:
            player.NextTrack();
            break;
        case Change::Previous:
            player.PreviousTrack();
            break;
        case Change::DoubleClick:
            player.PlaylistRowDoubleClicked(2);
            break;
    }

    const StateFields& state = player.GetStateFields();
    EXPECT_NE(media.OpenPath(), dir.File("lesson2.mp3")) << "another lesson plays";
    EXPECT_TRUE(media.IsPlaying());
    EXPECT_FALSE(media.IsPaused());
    EXPECT_EQ(state.playbackTimerPeriod, 1);
    EXPECT_TRUE(state.pauseEnabled);
    EXPECT_FALSE(state.resumeEnabled);
    EXPECT_EQ(player.DescribePlayback().playback, PlaybackStatus::Playing);

    // The next ← pauses and records the line, as it does on any playing track.
    player.SetNotebookText("");
    Press(kLeftKey);
    EXPECT_EQ(state.notebookText, "first line\r\n");
    EXPECT_TRUE(state.resumeEnabled);
    EXPECT_TRUE(media.IsPaused());
    EXPECT_EQ(player.DescribePlayback().playback, PlaybackStatus::Paused);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, TrackChangeStateTest,
    testing::Values(ChangeCase{"UpKeyPlaying", Change::UpKey, false},
                    ChangeCase{"UpKeyPaused", Change::UpKey, true},
                    ChangeCase{"DownKeyPlaying", Change::DownKey, false},
                    ChangeCase{"DownKeyPaused", Change::DownKey, true},
                    ChangeCase{"NextPlaying", Change::Next, false},
                    ChangeCase{"NextPaused", Change::Next, true},
                    ChangeCase{"PreviousPlaying", Change::Previous, false},
                    ChangeCase{"PreviousPaused", Change::Previous, true},
                    ChangeCase{"DoubleClickPlaying", Change::DoubleClick, false},
                    ChangeCase{"DoubleClickPaused", Change::DoubleClick, true}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

TEST_F(HotkeyTest, PreviousFromTheFirstRowWhilePausedLeavesNoPauseBehind) {
    player.RegisterHotkeys(hotkeys);
    AddLesson(kTwoLines);
    player.PlaylistRowDoubleClicked(0);
    player.PausePlayback();

    Press(kUpKey);

    EXPECT_FALSE(media.IsOpen()) << "nothing starts";
    EXPECT_FALSE(player.GetStateFields().resumeEnabled);
    EXPECT_EQ(player.DescribePlayback().playback, PlaybackStatus::Stopped);
}

TEST_F(HotkeyTest, RightRepeatsTheCurrentLine) {
    player.RegisterHotkeys(hotkeys);
    AddLesson(kTwoLines);
    player.PlaylistRowDoubleClicked(0);
    media.Advance(1500);
    test::EditFields(player).repeatCounter = "3";
    Press(kRightKey);
    EXPECT_EQ(media.PositionMs(), 1000);
    EXPECT_EQ(player.GetStateFields().repeatCounter, "1");
    EXPECT_EQ(player.GetStateFields().notebookText, "");
}

}  // namespace
}  // namespace vorlan
