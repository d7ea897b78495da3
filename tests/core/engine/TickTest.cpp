// The tick itself: the position fields, the line-finished test, the last
// line's end, and what the tick leaves alone.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "support/StateFieldsAccess.h"

namespace vorlan::test {
namespace {

class TickTest : public EngineFixture {};

struct PositionCase {
    std::int64_t positionMs;  // -1: nothing open
    const char* positionText;
    std::int64_t positionBar;
};

class TickPositionTest : public EngineFixture,
                         public ::testing::WithParamInterface<PositionCase> {};

// The position in whole milliseconds and whole seconds, 0 when it cannot be
// read. A mode text that names no mode leaves every other field alone.
TEST_P(TickPositionTest, WritesThePositionFields) {
    const PositionCase& c = GetParam();
    Load(kThreeLines, 4000000, "1", "没有这个方式");
    if (c.positionMs < 0) {
        media.Close();
        media.ClearEvents();
        player.PlaybackTick();
    } else {
        TickAt(c.positionMs);
    }
    EXPECT_EQ(State().positionText, c.positionText);
    EXPECT_EQ(State().positionBarValue, c.positionBar);
}

INSTANTIATE_TEST_SUITE_P(Engine, TickPositionTest,
                         ::testing::Values(PositionCase{0, "0", 0}, PositionCase{999, "999", 0},
                                           PositionCase{59999, "59999", 59},
                                           PositionCase{65007, "65007", 65},
                                           PositionCase{3725000, "3725000", 3725},
                                           PositionCase{-1, "0", 0}));

struct BoundaryCase {
    const char* count;
    std::int64_t positionMs;
    int row;
    int lineEndPassed;
};

class LineEndTest : public EngineFixture, public ::testing::WithParamInterface<BoundaryCase> {};

// A position equal to the line's end has not finished the line; one
// millisecond more has.
TEST_P(LineEndTest, FinishesTheLineOnlyPastItsEnd) {
    const BoundaryCase& c = GetParam();
    Load(kThreeLines, 3500, c.count);
    TickAt(c.positionMs);
    EXPECT_EQ(Row(), c.row);
    EXPECT_EQ(player.LineEndPassed(), c.lineEndPassed);
}

INSTANTIATE_TEST_SUITE_P(Engine, LineEndTest,
                         ::testing::Values(BoundaryCase{"1", 1000, 0, 0},
                                           BoundaryCase{"1", 1001, 1, 0},
                                           BoundaryCase{"3", 1000, 0, 0},
                                           BoundaryCase{"3", 1001, 0, 1}));

// The last line ends at the media length in whole seconds: 3:05.7 gives
// 3:05, and the lyrics window follows the line in single-line display.
TEST_F(TickTest, LastLineEndsAtTheLengthInWholeSeconds) {
    Load(kTwoLines, 185700);
    TickAt(1001);
    EXPECT_EQ(Row(), 1);
    EXPECT_EQ(State().lineStartText, "1000");
    EXPECT_EQ(State().lineEndText, "185000");
    EXPECT_EQ(State().subtitleBoxText, "two");
    ASSERT_EQ(lyrics.lines.size(), 1u);
    EXPECT_EQ(lyrics.lines[0], "two");
}

// In line-pair display the box shows the pair and the lyrics window gets
// nothing.
TEST_F(TickTest, LinePairDisplayFeedsNoLyrics) {
    EditFields(player).singleLineChecked = false;
    Load(kThreeLines, 3500);
    TickAt(1001);
    EXPECT_EQ(State().subtitleBoxText, "one\r\ntwo\r\n");
    EXPECT_TRUE(lyrics.lines.empty());
}

// Count 1 looks for the end of the media on every tick: the position in
// whole seconds reaching the length stops the media, in the middle of the
// last line.
TEST_F(TickTest, CountOneStopsWhenTheWholeSecondsReachTheLength) {
    Load(kTwoLines, 2700);
    TickAt(1500);
    TickAt(1999);
    EXPECT_TRUE(media.IsPlaying());
    TickAt(2000);
    EXPECT_FALSE(media.IsPlaying());
    EXPECT_EQ(media.PositionMs(), 0);
    EXPECT_EQ(State().positionBarValue, 0);
    EXPECT_EQ(Row(), 1);
}

struct UntrackedCase {
    const char* name;
    const char* mode;
    const char* countInForce;
    bool armed;
    const char* lineStart;
    const char* lineEnd;
};

class UntrackedTest : public EngineFixture, public ::testing::WithParamInterface<UntrackedCase> {};

// Without what a block needs to follow the line (armed bounds in the default
// modes, a count of "1" or above 1 in the parity modes) a tick changes only
// the position fields: no pass counted, no row changed, the media's end not
// detected.
TEST_P(UntrackedTest, ChangesOnlyThePositionFields) {
    const UntrackedCase& c = GetParam();
    Load(kThreeLines, 3500, "3", c.mode);
    StateFields& fields = EditFields(player);
    fields.repeatCountText = c.countInForce;
    fields.activeRepeatCount = c.countInForce;
    fields.lineLoopArmed = c.armed;
    fields.lineStartText = c.lineStart;
    fields.lineEndText = c.lineEnd;
    const StateFields before = State();
    for (std::int64_t ms : {1500, 1600, 3000, 3500}) {
        TickAt(ms);
    }
    EXPECT_EQ(Row(), 0);
    EXPECT_EQ(player.LineEndPassed(), 0);
    EXPECT_EQ(State().repeatCounter, before.repeatCounter);
    EXPECT_EQ(State().activeRepeatCount, before.activeRepeatCount);
    EXPECT_EQ(State().lineStartText, before.lineStartText);
    EXPECT_EQ(State().lineEndText, before.lineEndText);
    EXPECT_TRUE(media.Events().empty());
    EXPECT_TRUE(media.IsPlaying());
    EXPECT_EQ(player.TakeChanges(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, UntrackedTest,
    ::testing::Values(
        UntrackedCase{"NotArmed", "默认", "3", false, "0", "1000"},
        UntrackedCase{"NoLineStart", "默认", "3", true, "", "1000"},
        UntrackedCase{"NoLineEnd", "静音跟读(全部)", "3", true, "0", ""},
        UntrackedCase{"NoSuchMode", "复读", "3", true, "0", "1000"},
        UntrackedCase{"ParityCountZero", "静音跟读(奇数行)", "0", true, "0", "1000"},
        UntrackedCase{"ParityCountNegative", "中文读一次(偶数行)", "-2", true, "0", "1000"},
        UntrackedCase{"ParityCountOneAsOtherText", "静音(奇数行)2", "1.0", true, "0", "1000"}),
    [](const ::testing::TestParamInfo<UntrackedCase>& info) {
        return std::string(info.param.name);
    });

// The window learns exactly what a tick changed, and nothing on a tick where
// nothing happens.
TEST_F(TickTest, MarksOnlyWhatChanged) {
    Load(kThreeLines, 3500, "3");
    TickAt(500);
    EXPECT_EQ(player.TakeChanges(), 0u);
    TickAt(1001);  // the end seen: only the flag, which the window does not show
    EXPECT_EQ(player.TakeChanges(), 0u);
    TickAt(1002);  // pass 1 counted
    EXPECT_EQ(player.TakeChanges(), kCounterChanged | kSubtitleBoxChanged);

    Load(kThreeLines, 3500, "1");
    TickAt(1001);  // moved on
    EXPECT_EQ(player.TakeChanges(), kRowChanged | kSubtitleBoxChanged);
}

// SyncRepeatCount copies the count box into the count in force only when
// they differ; in the default mode it runs on every tick, even mid-line.
TEST_F(TickTest, CountInForceFollowsTheCountBoxMidLine) {
    Load(kThreeLines, 3500, "5");
    TickAt(100);
    EXPECT_EQ(State().activeRepeatCount, "5");
    player.ChooseRepeatCount("2");
    EXPECT_EQ(State().activeRepeatCount, "5");
    TickAt(200);
    EXPECT_EQ(State().activeRepeatCount, "2");
}

}  // namespace
}  // namespace vorlan::test
