#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Player.h"
#include "core/sim/VirtualMediaPlayer.h"
#include "core/text/FileIO.h"
#include "core/text/Text.h"
#include "support/FakeServices.h"
#include "support/TempDir.h"

namespace vorlan {
namespace {

constexpr int kLeft = 37;
constexpr int kUp = 38;
constexpr int kRight = 39;
constexpr int kDown = 40;

constexpr char kNotebookTip[] = "现在已经开启记错功能！\r\n\r\n按暂停键进行实时记录！";

// A Player whose four keys are registered with fake hotkeys, with a playlist
// of lessons in its own folder, each with a subtitle file.
class HotkeyTest : public testing::Test {
  protected:
    HotkeyTest() { media_.SetMediaLengthMs(20000); }

    // Adds one playlist entry whose subtitle file holds `lrc`.
    void AddLesson(const std::string& lrc) {
        const std::string base = dir_.File("lesson" + std::to_string(++lessons_));
        ASSERT_TRUE(WriteFileAtomic(base + ".mp3", ""));
        ASSERT_TRUE(WriteFileAtomic(base + ".lrc", lrc));
        player_.AddPlaylistEntry(base + ".mp3");
    }
    void Press(int virtualKey) { player_.OnHotkey(player_.HotkeyId(virtualKey)); }
    bool Paused() const { return player_.State().resumeEnabled; }

    test::TempDir dir_;
    VirtualMediaPlayer media_;
    test::FakeHost host_;
    test::FakeLyrics lyrics_;
    test::FakeHotkeys hotkeys_;
    Player player_{{media_, media_, host_, lyrics_, dir_.Path()}};
    int lessons_ = 0;
};

constexpr char kTwoLines[] = "[00:01.00]first line\r\n[00:03.00]second line\r\n";
constexpr char kOneLine[] = "[00:01.00]only line";

TEST_F(HotkeyTest, RegistersTheArrowsInOrder) {
    EXPECT_EQ(player_.RegisterHotkeys(hotkeys_), "");
    EXPECT_EQ(hotkeys_.registered, (std::vector<int>{kLeft, kRight, kUp, kDown}));
    EXPECT_TRUE(hotkeys_.released.empty());
    EXPECT_EQ(player_.HotkeyId(kLeft), 1);
    EXPECT_EQ(player_.HotkeyId(kRight), 2);
    EXPECT_EQ(player_.HotkeyId(kUp), 3);
    EXPECT_EQ(player_.HotkeyId(kDown), 4);
    EXPECT_EQ(player_.HotkeyId(13), 0);
}

TEST_F(HotkeyTest, RegisteringAgainReleasesEachKeyFirst) {
    player_.RegisterHotkeys(hotkeys_);
    player_.RegisterHotkeys(hotkeys_);
    EXPECT_EQ(hotkeys_.released, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(player_.HotkeyId(kLeft), 5);
    EXPECT_EQ(player_.HotkeyId(kDown), 8);
}

TEST_F(HotkeyTest, UnregisterReleasesLeftRightUpDown) {
    player_.RegisterHotkeys(hotkeys_);
    player_.UnregisterHotkeys(hotkeys_);
    EXPECT_EQ(hotkeys_.released, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(player_.HotkeyId(kLeft), 0);
}

struct RefusedCase {
    const char* name;
    std::vector<int> held;
    const char* message;
};

class RefusedKeysTest : public HotkeyTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedKeysTest, NamesTheKeysThatCouldNotBeTaken) {
    hotkeys_.heldElsewhere = GetParam().held;
    EXPECT_EQ(player_.RegisterHotkeys(hotkeys_), GetParam().message);
    for (int key : GetParam().held) {
        EXPECT_EQ(player_.HotkeyId(key), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedKeysTest,
    testing::Values(
        RefusedCase{"None", {}, ""},
        RefusedCase{"LeftAndUp", {kUp, kLeft}, "以下热键被其他程序占用，无法使用：←、↑"},
        RefusedCase{
            "All", {kLeft, kRight, kUp, kDown}, "以下热键被其他程序占用，无法使用：←、→、↑、↓"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST_F(HotkeyTest, IdentifierZeroNeverMatchesARefusedKey) {
    hotkeys_.heldElsewhere = {kLeft};
    player_.RegisterHotkeys(hotkeys_);
    AddLesson(kTwoLines);
    AddLesson(kTwoLines);
    player_.PlaylistRowDoubleClicked(0);
    player_.SetNotebookText("x");
    for (int id : {0, 99}) {
        player_.OnHotkey(id);
        EXPECT_EQ(player_.State().notebookText, "x") << id;
        EXPECT_FALSE(Paused()) << id;
        EXPECT_EQ(player_.GetPlaylist().SelectedRow(), 0) << id;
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
    player_.RegisterHotkeys(hotkeys_);
    for (int i = 0; i < c.lessons; ++i) {
        AddLesson(c.lrc);
    }
    player_.PlaylistRowDoubleClicked(c.playRow);
    if (c.mode != PlayMode::InOrder) {
        player_.ChoosePlayMode(c.mode);
    }
    ASSERT_EQ(player_.State().playMode, c.mode);
    if (c.pausedBefore) {
        player_.PausePlayback();
    }
    player_.SetNotebookText(c.notebookBefore);
    host_.tips.clear();

    for (int i = 0; i < c.presses; ++i) {
        Press(kLeft);
    }

    EXPECT_EQ(player_.State().notebookText, c.notebookAfter);
    EXPECT_EQ(Paused(), c.pausedAfter);
    EXPECT_EQ(player_.State().pauseEnabled, !c.pausedAfter);
    EXPECT_EQ(media_.IsPaused(), c.pausedAfter);
    ASSERT_EQ(host_.tips.size(), c.tip ? 1u : 0u);
    if (c.tip) {
        EXPECT_EQ(host_.tips[0].text, kNotebookTip);
        EXPECT_EQ(host_.tips[0].control, Control::NotebookBox);
        EXPECT_EQ(host_.tips[0].dx, 22);
        EXPECT_EQ(host_.tips[0].dy, 30);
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
    player_.RegisterHotkeys(hotkeys_);
    for (int i = 0; i < 3; ++i) {
        AddLesson(kTwoLines);
    }
    player_.PlaylistRowDoubleClicked(1);
    Press(kDown);
    EXPECT_EQ(player_.GetPlaylist().SelectedRow(), 2);
    EXPECT_EQ(media_.OpenPath(), dir_.File("lesson3.mp3"));
    Press(kUp);
    Press(kUp);
    EXPECT_EQ(player_.GetPlaylist().SelectedRow(), 0);
    EXPECT_EQ(media_.OpenPath(), dir_.File("lesson1.mp3"));
}

TEST_F(HotkeyTest, RightRepeatsTheCurrentLine) {
    player_.RegisterHotkeys(hotkeys_);
    AddLesson(kTwoLines);
    player_.PlaylistRowDoubleClicked(0);
    media_.Advance(1500);
    player_.Fields().repeatCounter = "3";
    Press(kRight);
    EXPECT_EQ(media_.PositionMs(), 1000);
    EXPECT_EQ(player_.State().repeatCounter, "1");
    EXPECT_EQ(player_.State().notebookText, "");
}

}  // namespace
}  // namespace vorlan
