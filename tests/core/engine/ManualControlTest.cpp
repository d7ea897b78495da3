// The learner's own line control: a click on a row, the repeat hotkey,
// pause and resume, on the simulator and on the Player directly.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "SimulationSupport.h"
#include "support/StateFieldsAccess.h"

namespace vorlan::test {
namespace {

struct ManualCase {
    const char* name;
    const char* lrc;
    std::vector<std::string> args;
    std::vector<std::string> expected;
};

class ManualControlTest : public ::testing::TestWithParam<ManualCase> {};

TEST_P(ManualControlTest, PrintsEveryEventInOrder) {
    const ManualCase& c = GetParam();
    EXPECT_EQ(Simulate(c.lrc, c.args), c.expected);
}

const ManualCase kManualCases[] = {
    // A click on row 5 while playing: row 5 current, counter 1, played from
    // its start; its first pass ends with a count of 2 and a jump back.
    {"JumpWhilePlaying",
     kEightLines,
     {"--length-ms", "8500", "--tick-ms", "250", "--count", "3", "--at", "3:jump=5", "--max-ticks",
      "9"},
     {"0 pos=0 row=0 counter=0 passed=0 muted=0",
      "3! pos=5000 row=5 counter=1 passed=0 muted=0 play=5000",
      "8 pos=6250 row=5 counter=1 passed=1 muted=0",
      "9 pos=5000 row=5 counter=2 passed=0 muted=0 play=5000"}},

    // A click while paused resumes first (Play -1), then jumps; the engine
    // ticks again at once.
    {"JumpWhilePaused",
     kEightLines,
     {"--length-ms", "8500", "--tick-ms", "250", "--count", "3", "--at", "2:pause", "--at",
      "2:jump=5", "--max-ticks", "9"},
     {"0 pos=0 row=0 counter=0 passed=0 muted=0", "2! pos=500 row=0 counter=0 passed=0 muted=0",
      "2! pos=5000 row=5 counter=1 passed=0 muted=0 play=5000",
      "7 pos=6250 row=5 counter=1 passed=1 muted=0",
      "8 pos=5000 row=5 counter=2 passed=0 muted=0 play=5000"}},

    // A click over no row of a table that has rows: no current row, the
    // line's start empty and its end the start of row 0; playback restarts
    // from 0.
    {"JumpOverNoRow",
     kEightLines,
     {"--length-ms", "8500", "--tick-ms", "250", "--count", "3", "--at", "1:jump=99", "--max-ticks",
      "2"},
     {"0 pos=0 row=0 counter=0 passed=0 muted=0",
      "1! pos=0 row=-1 counter=1 passed=0 muted=0 play=0"}},

    // With an empty table a click only brings the sound back.
    {"JumpOnEmptyTable",
     "no subtitles here\r\n",
     {"--length-ms", "8500", "--tick-ms", "250", "--mode", "静音(奇数行)1", "--at", "0:jump=0",
      "--max-ticks", "1"},
     {"0 pos=0 row=-1 counter=1 passed=0 muted=1", "0! pos=0 row=-1 counter=1 passed=0 muted=0"}},

    // Pause then resume continues from where playback stood, with the engine
    // ticking again.
    {"PauseThenResume",
     kFourLines,
     {"--length-ms", "4500", "--tick-ms", "250", "--count", "3", "--at", "3:pause", "--at",
      "10:resume", "--max-ticks", "13"},
     {"0 pos=0 row=0 counter=0 passed=0 muted=0", "3! pos=750 row=0 counter=0 passed=0 muted=0",
      "10! pos=750 row=0 counter=0 passed=0 muted=0 play=-1",
      "12 pos=1250 row=0 counter=0 passed=1 muted=0",
      "13 pos=1500 row=0 counter=1 passed=0 muted=0"}},

    // The repeat hotkey while paused plays the line from its start but does
    // not resume: the engine stays stopped, so nothing follows the line.
    {"RepeatWhilePaused",
     kFourLines,
     {"--length-ms", "4500", "--tick-ms", "250", "--count", "3", "--at", "3:pause", "--at",
      "3:repeat", "--max-ticks", "12"},
     {"0 pos=0 row=0 counter=0 passed=0 muted=0", "3! pos=750 row=0 counter=0 passed=0 muted=0",
      "3! pos=0 row=0 counter=1 passed=0 muted=0 play=0"}},
};

INSTANTIATE_TEST_SUITE_P(Engine, ManualControlTest, ::testing::ValuesIn(kManualCases),
                         [](const ::testing::TestParamInfo<ManualCase>& info) {
                             return std::string(info.param.name);
                         });

class LineControlTest : public EngineFixture {};

// A click on row 5 in line-pair display: the pair of lines 5 and 6, the
// bounds of row 5, the table focused, the volume applied before playing.
TEST_F(LineControlTest, JumpSetsTheLineAndShowsItsPair) {
    EditFields(player).singleLineChecked = false;
    Load(kEightLines, 8500, "3");
    player.MuteOutput();
    media.ClearEvents();
    player.JumpToRow(5);
    EXPECT_EQ(Row(), 5);
    EXPECT_EQ(State().repeatCounter, "1");
    EXPECT_TRUE(State().lineLoopArmed);
    EXPECT_EQ(State().lineStartText, "5000");
    EXPECT_EQ(State().lineEndText, "6000");
    EXPECT_EQ(State().subtitleBoxText, "five\r\nsix\r\n");
    EXPECT_FALSE(media.IsMuted());
    ASSERT_EQ(media.Events().size(), 2u);
    EXPECT_EQ(media.Events()[0].call, VirtualMediaPlayer::Call::SetWaveVolume);
    EXPECT_EQ(media.Events()[1].call, VirtualMediaPlayer::Call::Play);
    EXPECT_EQ(media.Events()[1].argument, 5000);
    EXPECT_TRUE(player.TakeChanges() & kTableFocusRequested);
}

// The last row ends at the media length in whole seconds, for a click and
// for the repeat hotkey alike.
TEST_F(LineControlTest, LastRowEndsAtTheLengthInWholeSeconds) {
    Load(kEightLines, 8700, "3");
    player.JumpToRow(7);
    EXPECT_EQ(State().lineStartText, "7000");
    EXPECT_EQ(State().lineEndText, "8000");

    EditFields(player).lineEndText = "0";
    media.ClearEvents();
    player.RepeatCurrentLine();
    EXPECT_EQ(State().lineEndText, "8000");
    ASSERT_FALSE(media.Events().empty());
    EXPECT_EQ(media.Events().back().argument, 7000);
}

// A click below the rows (row -1) leaves no row current; the line
// followed starts nowhere and ends at the first row's start.
TEST_F(LineControlTest, ClickBelowTheRowsLeavesNoRowCurrent) {
    Load(kEightLines, 8500, "3");
    player.JumpToRow(4);
    ASSERT_EQ(Row(), 4);
    player.JumpToRow(-1);
    EXPECT_EQ(Row(), -1);
    EXPECT_EQ(State().lineStartText, "");
    EXPECT_EQ(State().lineEndText, player.Table().Start(0));
}

// Pausing stops the timer before pausing the media; resuming plays on
// without a seek and starts the timer. The buttons show which state holds.
TEST_F(LineControlTest, PauseAndResumeSwitchTimerMediaAndButtons) {
    Load(kEightLines, 8500);
    TickAt(1500);
    player.TakeChanges();

    player.PausePlayback();
    EXPECT_EQ(State().playbackTimerPeriod, 0);
    EXPECT_TRUE(media.IsPaused());
    EXPECT_FALSE(State().pauseEnabled);
    EXPECT_TRUE(State().resumeEnabled);
    EXPECT_EQ(player.TakeChanges(), kTimerChanged | kButtonsChanged);

    media.ClearEvents();
    player.ResumePlayback();
    EXPECT_EQ(State().playbackTimerPeriod, 1);
    EXPECT_FALSE(media.IsPaused());
    EXPECT_EQ(media.PositionMs(), 1500);
    ASSERT_EQ(media.Events().size(), 1u);
    EXPECT_EQ(media.Events()[0].argument, -1);
    EXPECT_TRUE(State().pauseEnabled);
    EXPECT_FALSE(State().resumeEnabled);
    EXPECT_EQ(player.TakeChanges(), kTimerChanged | kButtonsChanged);
}

// Neither manual start touches the count in force or the engine's flag.
TEST_F(LineControlTest, ManualStartsKeepCountInForceAndFlag) {
    Load(kEightLines, 8500, "3");
    TickAt(1001);
    ASSERT_EQ(player.LineEndPassed(), 1);
    EditFields(player).repeatCountText = "7";
    player.JumpToRow(2);
    player.RepeatCurrentLine();
    EXPECT_EQ(player.LineEndPassed(), 1);
    EXPECT_EQ(State().activeRepeatCount, "3");
}

}  // namespace
}  // namespace vorlan::test
