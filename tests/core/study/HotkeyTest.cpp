/*
 * Checks the arrow keys from registration to effect: which keys are taken, what a press does to
 * media, playlist and notebook, and the remote commands that run the same actions. A press travels
 * as an identifier: registration gives a number to each key it obtains, HotkeyId looks that number
 * up and OnHotkey acts on it, so a test has to register before it presses. The fixture's fakes
 * keep lists of what was registered, released and shown, and the tests compare these lists with
 * the player's state fields. Tables of cases cover refused keys, the ← key, track changes and the
 * hotkey choices.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/player/Player.h"
#include "core/text/Text.h"
#include "support/PlayerRig.h"
#include "support/StateFieldsAccess.h"

namespace vorlan {
namespace {

// Compared as a whole with the tip's text, so the line breaks must match too.
constexpr char kNotebookTip[] = "现在已经开启记错功能！\r\n\r\n按暂停键进行实时记录！";

// A Player whose four keys are registered with fake hotkeys, with a playlist
// of lessons in its own folder, each with a subtitle file.
class HotkeyTest : public testing::Test, public test::PlayerRig {
  protected:
    // 20 s reaches well past the last line start, 3 s, and the 1.5 s that some tests advance, so
    // no test runs into the end of the media.
    HotkeyTest() { media.SetMediaLengthMs(20000); }

    // Adds one playlist entry whose subtitle file holds `lrc`.
    void AddLesson(const std::string& lrc) {
        // The number is raised before use, so row 0 holds lesson1, row 1 holds lesson2 and so on;
        // the expected texts and paths below depend on this.
        player.AddPlaylistEntry(WriteSubtitles("lesson" + std::to_string(++lessons_), lrc));
    }
    // Looks the identifier up at each press, since registering again changes it. A key that is not
    // held gives 0, and the press then does nothing.
    void Press(int virtualKey) { player.OnHotkey(player.HotkeyId(virtualKey)); }
    // Reads the pause from the resume control; LeftKeyTest also checks it against the pause
    // control and the media itself.
    bool Paused() const { return player.GetStateFields().resumeEnabled; }

    int lessons_ = 0;
};

// Playback starts on the first line with a second still to come, so the current line is not the
// last one.
constexpr char kTwoLines[] = "[00:01.00]first line\r\n[00:03.00]second line\r\n";
// The only line is also the last, and it has no closing break, so a recorded entry has to get its
// break from the player.
constexpr char kOneLine[] = "[00:01.00]only line";

// The fake numbers the keys from 1 in the order they are asked for, which makes the order visible
// in the identifiers. A key outside the four, such as 13, has identifier 0.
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

// The second call gives back 1 to 4 before it takes the keys again as 5 to 8. Were the old ones
// kept, the player would lose the numbers needed to release them.
TEST_F(HotkeyTest, RegisteringAgainReleasesEachKeyFirst) {
    player.RegisterHotkeys(hotkeys);
    player.RegisterHotkeys(hotkeys);
    EXPECT_EQ(hotkeys.released, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(player.HotkeyId(kLeftKey), 5);
    EXPECT_EQ(player.HotkeyId(kDownKey), 8);
}

// Released keys go back to identifier 0, so a late lookup cannot return a number that was given
// up.
TEST_F(HotkeyTest, UnregisterReleasesLeftRightUpDown) {
    player.RegisterHotkeys(hotkeys);
    player.UnregisterHotkeys(hotkeys);
    EXPECT_EQ(hotkeys.released, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(player.HotkeyId(kLeftKey), 0);
}

// Keys that another program holds, and the exact message that registering must return for them.
struct RefusedCase {
    const char* name;
    std::vector<int> held;
    const char* message;
};

class RefusedKeysTest : public HotkeyTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedKeysTest, NamesTheKeysThatCouldNotBeTaken) {
    // Set before registering, because the refusal happens while the keys are being taken.
    hotkeys.heldElsewhere = GetParam().held;
    EXPECT_EQ(player.RegisterHotkeys(hotkeys), GetParam().message);
    for (int key : GetParam().held) {
        EXPECT_EQ(player.HotkeyId(key), 0);
    }
}

// LeftAndUp lists ↑ before ←, yet the message names ← first: the order follows registration, not
// the held list. With nothing refused the message is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedKeysTest,
    testing::Values(RefusedCase{"None", {}, ""},
                    RefusedCase{"LeftAndUp",
                                {kUpKey, kLeftKey},
                                "以下热键被其他程序占用，无法使用：←、↑\r\n"
                                "热键的方式可在“模式”菜单或托盘图标菜单的“热键：”中更改。"},
                    RefusedCase{"All",
                                {kLeftKey, kRightKey, kUpKey, kDownKey},
                                "以下热键被其他程序占用，无法使用：←、→、↑、↓\r\n"
                                "热键的方式可在“模式”菜单或托盘图标菜单的“热键：”中更改。"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// A refused key keeps identifier 0, so an incoming 0 would match ← if it were merely compared with
// the stored numbers. The identifier 99 covers a number that was never given out.
TEST_F(HotkeyTest, IdentifierZeroNeverMatchesARefusedKey) {
    hotkeys.heldElsewhere = {kLeftKey};
    player.RegisterHotkeys(hotkeys);
    AddLesson(kTwoLines);
    AddLesson(kTwoLines);
    player.PlaylistRowDoubleClicked(0);
    // The text is there so that a recorded line would show as a change.
    player.SetNotebookText("x");
    for (int id : {0, 99}) {
        player.OnHotkey(id);
        EXPECT_EQ(player.GetStateFields().notebookText, "x") << id;
        EXPECT_FALSE(Paused()) << id;
        EXPECT_EQ(player.GetPlaylist().SelectedRow(), 0) << id;
    }
}

// One situation before pressing ←, and the notebook, tip and pause state expected after the given
// number of presses.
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
    // True expects exactly one tip over all presses, false expects none.
    bool tip;
    bool pausedAfter;
};

class LeftKeyTest : public HotkeyTest, public testing::WithParamInterface<LeftCase> {};

// The setup order matters: the mode, pause and notebook text are applied to a track that is
// already playing, and the presses come last.
TEST_P(LeftKeyTest, PausesResumesOrRecords) {
    const LeftCase& c = GetParam();
    player.RegisterHotkeys(hotkeys);
    for (int i = 0; i < c.lessons; ++i) {
        AddLesson(c.lrc);
    }
    player.PlaylistRowDoubleClicked(c.playRow);
    // InOrder is not chosen explicitly; the assertion below confirms that a new player already has
    // it.
    if (c.mode != PlayMode::InOrder) {
        player.ChoosePlayMode(c.mode);
    }
    ASSERT_EQ(player.GetStateFields().playMode, c.mode);
    if (c.pausedBefore) {
        player.PausePlayback();
    }
    player.SetNotebookText(c.notebookBefore);
    // Drops tips from the setup, so that the count below belongs to the presses alone.
    host.tips.clear();

    for (int i = 0; i < c.presses; ++i) {
        Press(kLeftKey);
    }

    EXPECT_EQ(player.GetStateFields().notebookText, c.notebookAfter);
    EXPECT_EQ(Paused(), c.pausedAfter);
    EXPECT_EQ(player.GetStateFields().pauseEnabled, !c.pausedAfter);
    EXPECT_EQ(media.IsPaused(), c.pausedAfter);
    // Stops the test on a wrong count, because the first tip is read next.
    ASSERT_EQ(host.tips.size(), c.tip ? 1u : 0u);
    if (c.tip) {
        EXPECT_EQ(host.tips[0].text, kNotebookTip);
        EXPECT_EQ(host.tips[0].tip, Tip::StudyKeys);
    }
}

// A press on a playing track records and pauses, and adds the tip only if the notebook was empty;
// a press on a paused track resumes. On the last line of the last entry in order, it records and
// leaves the pause state as it was, without a tip. The last three cases each break one of those
// conditions, the mode, the entry or the line, and get the usual pause back.
INSTANTIATE_TEST_SUITE_P(
    Cases, LeftKeyTest,
    testing::Values(
        LeftCase{"PlayingEmptyNotebook", 2, kTwoLines, 0, PlayMode::InOrder, false, "", 1,
                 "first line 〔lesson1.mp3 00:01.00〕\r\n", true, true},
        LeftCase{"PlayingWithText", 2, kTwoLines, 0, PlayMode::InOrder, false, "note\r\n", 1,
                 "note\r\nfirst line 〔lesson1.mp3 00:01.00〕\r\n", false, true},
        // Text typed without a closing break: the entry goes on a line of its own.
        LeftCase{"PlayingAfterAnOpenLine", 2, kTwoLines, 0, PlayMode::InOrder, false, "note", 1,
                 "note\r\nfirst line 〔lesson1.mp3 00:01.00〕\r\n", false, true},
        LeftCase{"Paused", 2, kTwoLines, 0, PlayMode::InOrder, true, "note\r\n", 1, "note\r\n",
                 false, false},
        // Pause and record, then resume without recording.
        LeftCase{"PauseThenResume", 2, kTwoLines, 0, PlayMode::InOrder, false, "", 2,
                 "first line 〔lesson1.mp3 00:01.00〕\r\n", true, false},
        // The last line of the last entry in order: every press records, each
        // entry on a line of its own, also for a last line without a line break.
        LeftCase{"LastLineOfLastEntry", 1, kOneLine, 0, PlayMode::InOrder, false, "", 2,
                 "only line 〔lesson1.mp3 00:01.00〕\r\nonly line 〔lesson1.mp3 00:01.00〕\r\n",
                 false, false},
        LeftCase{"LastLineOfLastEntryPaused", 2, kOneLine, 1, PlayMode::InOrder, true, "", 1,
                 "only line 〔lesson2.mp3 00:01.00〕\r\n", false, true},
        LeftCase{"LastLineOfLastEntryInAnotherMode", 1, kOneLine, 0, PlayMode::RepeatAll, false, "",
                 1, "only line 〔lesson1.mp3 00:01.00〕\r\n", true, true},
        LeftCase{"LastLineOfAnEarlierEntry", 2, kOneLine, 0, PlayMode::InOrder, false, "", 1,
                 "only line 〔lesson1.mp3 00:01.00〕\r\n", true, true},
        LeftCase{"EarlierLineOfLastEntry", 1, kTwoLines, 0, PlayMode::InOrder, false, "", 1,
                 "first line 〔lesson1.mp3 00:01.00〕\r\n", true, true}),
    [](const testing::TestParamInfo<LeftCase>& info) { return info.param.name; });

// From row 1, one ↓ leads to row 2 and lesson3, then two ↑ lead to row 0 and lesson1. The selected
// row and the opened file must move together.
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

// A way of changing the track, and whether the track left behind was paused.
struct ChangeCase {
    const char* name;
    Change change;
    bool paused;
};

class TrackChangeStateTest : public HotkeyTest, public testing::WithParamInterface<ChangeCase> {};

// A pause belongs to the track that was left: after the change the media, the controls and the
// described playback must all say playing, whichever way was used.
TEST_P(TrackChangeStateTest, LeavesThePlayerInTheStateThatIsHeard) {
    const ChangeCase& c = GetParam();
    player.RegisterHotkeys(hotkeys);
    for (int i = 0; i < 3; ++i) {
        AddLesson(kTwoLines);
    }
    // The middle row has a neighbour on both sides, so each change finds another track.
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
            // Row 2 differs from the playing row 1, so this too opens another lesson.
            player.PlaylistRowDoubleClicked(2);
            break;
    }

    // Read again after the key press below, so it has to refer to the player's live fields and not
    // to a copy.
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
    // The file name comes from the open media because the cases end on lesson1 or lesson3. The
    // test advances no time, and the first line already counts as the current one.
    EXPECT_EQ(state.notebookText,
              "first line 〔" + FileNameOf(media.OpenPath()) + " 00:01.00〕\r\n");
    EXPECT_TRUE(state.resumeEnabled);
    EXPECT_TRUE(media.IsPaused());
    EXPECT_EQ(player.DescribePlayback().playback, PlaybackStatus::Paused);
}

// Five ways of changing the track, each from playing and from paused, make ten cases.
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

// No row comes before the first, so ↑ closes the media and starts nothing. The pause has to go
// with it, or the resume control would stay enabled with no media to resume.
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
    // 1500 ms lies between the line starts at 1000 and 3000, so the first line is current and →
    // goes back to 1000.
    media.Advance(1500);
    // Starts away from "1", so that the reset made by the key can be seen.
    test::EditFields(player).repeatCounter = "3";
    Press(kRightKey);
    EXPECT_EQ(media.PositionMs(), 1000);
    EXPECT_EQ(player.GetStateFields().repeatCounter, "1");
    EXPECT_EQ(player.GetStateFields().notebookText, "");
}

// How each hotkey choice takes the keys: the four arrows with the choice's
// modifier, or none, and then which keys reach the player.
struct ChoiceCase {
    const char* name;
    HotkeyChoice choice;
    // Single keys that are refused while the others are still taken, unlike the next field, which
    // stops all of them.
    std::vector<int> heldElsewhere;
    std::string unavailable;  // the desktop gives no key, for this reason
    // Expected:
    std::vector<int> registered;
    // Expected once for every registered key; where no key is registered, both lists are empty and
    // this value has no effect.
    HotkeyModifier modifier;
    std::string message;
};

// Closes each message about keys that could not be taken, after the line that gives the reason.
const std::string kChoiceHint = "热键的方式可在“模式”菜单或托盘图标菜单的“热键：”中更改。";
// In the order of registration, since it also serves as the expected list.
const std::vector<int> kArrows = {kLeftKey, kRightKey, kUpKey, kDownKey};

class HotkeyChoiceTest : public HotkeyTest, public testing::WithParamInterface<ChoiceCase> {};

TEST_P(HotkeyChoiceTest, TakesTheKeysOfTheChoice) {
    const ChoiceCase& c = GetParam();
    hotkeys.heldElsewhere = c.heldElsewhere;
    hotkeys.unavailable = c.unavailable;
    // Set directly, because ChooseHotkeys would register the keys itself, and this test needs the
    // message returned by its own single call.
    test::EditFields(player).hotkeyChoice = c.choice;
    EXPECT_EQ(player.RegisterHotkeys(hotkeys), c.message);
    EXPECT_EQ(hotkeys.registered, c.registered);
    EXPECT_EQ(hotkeys.modifiers, std::vector<HotkeyModifier>(c.registered.size(), c.modifier));
    for (int key : kArrows) {
        const bool taken =
            std::find(c.registered.begin(), c.registered.end(), key) != c.registered.end();
        // A key has an identifier exactly when it was registered, so refused and unwanted keys
        // both give 0.
        EXPECT_EQ(player.HotkeyId(key) != 0, taken) << key;
    }
}

// The names in the message carry the modifier, as in Ctrl+→, and the registered list holds just
// the keys obtained. WindowOnly and Off ask for no key, so they give no message, even on a desktop
// that would refuse.
INSTANTIATE_TEST_SUITE_P(
    Cases, HotkeyChoiceTest,
    testing::Values(
        ChoiceCase{"Arrows", HotkeyChoice::Arrows, {}, "", kArrows, HotkeyModifier::None, ""},
        ChoiceCase{"ControlArrows",
                   HotkeyChoice::ControlArrows,
                   {},
                   "",
                   kArrows,
                   HotkeyModifier::Control,
                   ""},
        ChoiceCase{"ControlArrowsHeld",
                   HotkeyChoice::ControlArrows,
                   {kRightKey},
                   "",
                   {kLeftKey, kUpKey, kDownKey},
                   HotkeyModifier::Control,
                   "以下热键被其他程序占用，无法使用：Ctrl+→\r\n" + kChoiceHint},
        ChoiceCase{"WindowOnly", HotkeyChoice::WindowOnly, {}, "", {}, HotkeyModifier::None, ""},
        ChoiceCase{"Off", HotkeyChoice::Off, {}, "", {}, HotkeyModifier::None, ""},
        // A desktop that gives no program the keys of the others is named as
        // the reason, never another program.
        ChoiceCase{"Unavailable",
                   HotkeyChoice::Arrows,
                   {},
                   "Wayland桌面不允许",
                   {},
                   HotkeyModifier::None,
                   "Wayland桌面不允许\r\n" + kChoiceHint},
        ChoiceCase{"UnavailableButNoneWanted",
                   HotkeyChoice::Off,
                   {},
                   "Wayland桌面不允许",
                   {},
                   HotkeyModifier::None,
                   ""}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

// A new choice takes effect at once: the keys held are released first and
// those of the new choice taken; a key that cannot be taken is said in a tip.
TEST_F(HotkeyTest, ChoosingAgainReleasesAndTakesTheKeysAtOnce) {
    player.RegisterHotkeys(hotkeys);
    // Set after the first registration, so ↓ is obtained as a plain arrow and refused only with
    // Ctrl.
    hotkeys.heldElsewhere = {kDownKey};
    player.ChooseHotkeys(HotkeyChoice::ControlArrows, hotkeys);
    EXPECT_EQ(hotkeys.released, (std::vector<int>{1, 2, 3, 4}));
    // The fake's list grows over both rounds: four plain arrows, then the three Ctrl keys
    // obtained, which get identifiers 5 to 7.
    EXPECT_EQ(hotkeys.registered, (std::vector<int>{kLeftKey, kRightKey, kUpKey, kDownKey, kLeftKey,
                                                    kRightKey, kUpKey}));
    EXPECT_EQ(hotkeys.modifiers.back(), HotkeyModifier::Control);
    EXPECT_EQ(player.GetStateFields().hotkeyChoice, HotkeyChoice::ControlArrows);
    EXPECT_NE(player.TakeChanges() & kControlsChanged, 0u);
    ASSERT_EQ(host.tips.size(), 1u);
    EXPECT_EQ(host.tips[0].text, "以下热键被其他程序占用，无法使用：Ctrl+↓\r\n" + kChoiceHint);
    EXPECT_EQ(host.tips[0].tip, Tip::StudyKeys);

    player.ChooseHotkeys(HotkeyChoice::Off, hotkeys);
    // Adds only 5 to 7: the refused Ctrl+↓ never had an identifier to release. The registered
    // count stays at seven because Off takes nothing.
    EXPECT_EQ(hotkeys.released, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(hotkeys.registered.size(), 7u);
    for (int key : kArrows) {
        EXPECT_EQ(player.HotkeyId(key), 0);
    }
    // A press of a key given back does nothing.
    AddLesson(kTwoLines);
    player.PlaylistRowDoubleClicked(0);
    // 5 was Ctrl+← until it was released; if it still matched, the playing track would pause.
    player.OnHotkey(5);
    EXPECT_FALSE(Paused());
    EXPECT_EQ(host.tips.size(), 1u);
}

// Each remote command runs what its key runs; play-pause pauses and plays.
TEST_F(HotkeyTest, RemoteCommandsRunTheActionsOfTheKeys) {
    for (const StudyKey& key : kStudyKeys) {
        EXPECT_EQ(FindRemoteCommand(key.command), key.action) << key.command;
        // Compares addresses: the lookup returns the table's own entry, not an equal copy.
        EXPECT_EQ(FindStudyKey(key.virtualKey), &key);
    }
    // Names must match exactly: another case, a part of a name or a trailing space finds no
    // command.
    for (const char* unknown : {"", "Record", "pause", "record "}) {
        EXPECT_FALSE(FindRemoteCommand(unknown).has_value()) << unknown;
    }
    // Ends the test if the command is missing, since its result is dereferenced below.
    ASSERT_EQ(FindRemoteCommand("play-pause"), StudyAction::PlayPause);

    for (int i = 0; i < 3; ++i) {
        AddLesson(kTwoLines);
    }
    player.PlaylistRowDoubleClicked(1);
    player.RunStudyAction(*FindRemoteCommand("record"));
    EXPECT_TRUE(Paused());
    EXPECT_EQ(player.GetStateFields().notebookText, "first line 〔lesson2.mp3 00:01.00〕\r\n");
    player.RunStudyAction(*FindRemoteCommand("play-pause"));
    EXPECT_FALSE(Paused());
    EXPECT_TRUE(media.IsPlaying());
    player.RunStudyAction(*FindRemoteCommand("play-pause"));
    // Pauses like "record" does, but the notebook must still hold the single entry made before.
    EXPECT_TRUE(Paused());
    EXPECT_EQ(player.GetStateFields().notebookText, "first line 〔lesson2.mp3 00:01.00〕\r\n")
        << "no line recorded";
    player.RunStudyAction(*FindRemoteCommand("next"));
    EXPECT_EQ(media.OpenPath(), dir.File("lesson3.mp3"));
    player.RunStudyAction(*FindRemoteCommand("previous"));
    EXPECT_EQ(media.OpenPath(), dir.File("lesson2.mp3"));
    // Returning to lesson2 started it afresh, so 1500 ms is again within its first line, and the
    // repeat goes to 1000 as the → key does.
    media.Advance(1500);
    player.RunStudyAction(*FindRemoteCommand("repeat"));
    EXPECT_EQ(media.PositionMs(), 1000);
}

}  // namespace
}  // namespace vorlan
