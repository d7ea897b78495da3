// The engine's walk-throughs, tick by tick, on the headless simulator: each
// case is the exact output of "vorlan-cli simulate". Most run with 250 ms
// ticks over four one-second lines (media 4.5 s, so the last line ends at
// 4000 ms), which keeps every table short while leaving the order of
// events exactly as with 1 ms ticks.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SimulationSupport.h"

namespace vorlan::test {
namespace {

struct Walkthrough {
    const char* name;
    const char* lrc;
    std::vector<std::string> args;
    std::vector<std::string> expected;
};

class WalkthroughTest : public ::testing::TestWithParam<Walkthrough> {};

TEST_P(WalkthroughTest, PrintsEveryEventInOrder) {
    const Walkthrough& walk = GetParam();
    EXPECT_EQ(Simulate(walk.lrc, walk.args), walk.expected);
}

const Walkthrough kWalkthroughs[] = {
    // Count 3 at 1 ms ticks: row 0 starts with lineEndPassed 0, so its pass 1
    // is counted at its end and overruns by three ticks; every later row is
    // entered from the row before, with counters 1, 2, 3 and two jumps back.
    // The last half second of the media never plays.
    {"DefaultCountThree",
     kFourLines,
     {"--length-ms", "4500", "--count", "3"},
     {"0 pos=0 row=0 counter=0 passed=0 muted=0",
      "1001 pos=1001 row=0 counter=0 passed=1 muted=0",
      "1002 pos=1002 row=0 counter=1 passed=0 muted=0",
      "1003 pos=1003 row=0 counter=1 passed=1 muted=0",
      "1004 pos=0 row=0 counter=2 passed=0 muted=0 play=0",
      "2005 pos=1001 row=0 counter=2 passed=1 muted=0",
      "2006 pos=0 row=0 counter=3 passed=0 muted=0 play=0",
      "3007 pos=1001 row=0 counter=3 passed=1 muted=0",
      "3008 pos=1002 row=1 counter=0 passed=1 muted=0",
      "3009 pos=1003 row=1 counter=1 passed=0 muted=0",
      "4007 pos=2001 row=1 counter=1 passed=1 muted=0",
      "4008 pos=1000 row=1 counter=2 passed=0 muted=0 play=1000",
      "5009 pos=2001 row=1 counter=2 passed=1 muted=0",
      "5010 pos=1000 row=1 counter=3 passed=0 muted=0 play=1000",
      "6011 pos=2001 row=1 counter=3 passed=1 muted=0",
      "6012 pos=2002 row=2 counter=0 passed=1 muted=0",
      "6013 pos=2003 row=2 counter=1 passed=0 muted=0",
      "7011 pos=3001 row=2 counter=1 passed=1 muted=0",
      "7012 pos=2000 row=2 counter=2 passed=0 muted=0 play=2000",
      "8013 pos=3001 row=2 counter=2 passed=1 muted=0",
      "8014 pos=2000 row=2 counter=3 passed=0 muted=0 play=2000",
      "9015 pos=3001 row=2 counter=3 passed=1 muted=0",
      "9016 pos=3002 row=3 counter=0 passed=1 muted=0",
      "9017 pos=3003 row=3 counter=1 passed=0 muted=0",
      "10015 pos=4001 row=3 counter=1 passed=1 muted=0",
      "10016 pos=3000 row=3 counter=2 passed=0 muted=0 play=3000",
      "11017 pos=4001 row=3 counter=2 passed=1 muted=0",
      "11018 pos=3000 row=3 counter=3 passed=0 muted=0 play=3000",
      "12019 pos=4001 row=3 counter=3 passed=1 muted=0",
      "12020 pos=0 row=-1 counter=0 passed=1 muted=0 stop"}},

    // Count 1: the next row on the first tick past the end; the counter keeps
    // the "1" of the track change; the end of the media is looked for on
    // every tick, so the last line stops at 4000 ms, where the position in
    // whole seconds reaches the length.
    {"DefaultCountOne",
     kFourLines,
     {"--length-ms", "4500", "--tick-ms", "250"},
     {"0 pos=0 row=0 counter=1 passed=0 muted=0", "5 pos=1250 row=1 counter=1 passed=0 muted=0",
      "9 pos=2250 row=2 counter=1 passed=0 muted=0", "13 pos=3250 row=3 counter=1 passed=0 muted=0",
      "16 pos=0 row=3 counter=1 passed=0 muted=0 stop"}},

    // Pass 1 heard, passes 2 and 3 muted; the sound returns on the first
    // counted tick of the next line.
    {"FollowAllCountThree",
     kFourLines,
     {"--length-ms", "4500", "--tick-ms", "250", "--count", "3", "--mode", "静音跟读(全部)"},
     {"0 pos=0 row=0 counter=0 passed=0 muted=0",
      "5 pos=1250 row=0 counter=0 passed=1 muted=0",
      "6 pos=1500 row=0 counter=1 passed=0 muted=0",
      "7 pos=1750 row=0 counter=1 passed=1 muted=0",
      "8 pos=0 row=0 counter=2 passed=0 muted=1 play=0",
      "13 pos=1250 row=0 counter=2 passed=1 muted=1",
      "14 pos=0 row=0 counter=3 passed=0 muted=1 play=0",
      "19 pos=1250 row=0 counter=3 passed=1 muted=1",
      "20 pos=1500 row=1 counter=0 passed=1 muted=1",
      "21 pos=1750 row=1 counter=1 passed=0 muted=0",
      "23 pos=2250 row=1 counter=1 passed=1 muted=0",
      "24 pos=1000 row=1 counter=2 passed=0 muted=1 play=1000",
      "29 pos=2250 row=1 counter=2 passed=1 muted=1",
      "30 pos=1000 row=1 counter=3 passed=0 muted=1 play=1000",
      "35 pos=2250 row=1 counter=3 passed=1 muted=1",
      "36 pos=2500 row=2 counter=0 passed=1 muted=1",
      "37 pos=2750 row=2 counter=1 passed=0 muted=0",
      "39 pos=3250 row=2 counter=1 passed=1 muted=0",
      "40 pos=2000 row=2 counter=2 passed=0 muted=1 play=2000",
      "45 pos=3250 row=2 counter=2 passed=1 muted=1",
      "46 pos=2000 row=2 counter=3 passed=0 muted=1 play=2000",
      "51 pos=3250 row=2 counter=3 passed=1 muted=1",
      "52 pos=3500 row=3 counter=0 passed=1 muted=1",
      "53 pos=3750 row=3 counter=1 passed=0 muted=0",
      "55 pos=4250 row=3 counter=1 passed=1 muted=0",
      "56 pos=3000 row=3 counter=2 passed=0 muted=1 play=3000",
      "61 pos=4250 row=3 counter=2 passed=1 muted=1",
      "62 pos=3000 row=3 counter=3 passed=0 muted=1 play=3000",
      "67 pos=4250 row=3 counter=3 passed=1 muted=1",
      "68 pos=0 row=-1 counter=0 passed=1 muted=1 stop"}},

    // Count 1: every line once, the volume never touched.
    {"FollowAllCountOne",
     kFourLines,
     {"--length-ms", "4500", "--tick-ms", "250", "--mode", "静音跟读(全部)"},
     {"0 pos=0 row=0 counter=1 passed=0 muted=0", "5 pos=1250 row=1 counter=1 passed=0 muted=0",
      "9 pos=2250 row=2 counter=1 passed=0 muted=0", "13 pos=3250 row=3 counter=1 passed=0 muted=0",
      "16 pos=0 row=3 counter=1 passed=0 muted=0 stop"}},

    // Odd rows once with sound (counter 1); even rows three times, the first
    // with sound. Row 2's PlayOnce leaves the flag at 1, so row 3's pass 1
    // is counted on its first tick.
    {"FollowEvenCountThree",
     kFourLines,
     {"--length-ms", "4500", "--tick-ms", "250", "--count", "3", "--mode", "静音跟读(偶数行)"},
     {"0 pos=0 row=0 counter=0 passed=0 muted=0", "1 pos=250 row=0 counter=1 passed=0 muted=0",
      "5 pos=1250 row=1 counter=0 passed=0 muted=0", "9 pos=2250 row=1 counter=0 passed=1 muted=0",
      "10 pos=2500 row=1 counter=1 passed=0 muted=0",
      "11 pos=2750 row=1 counter=1 passed=1 muted=0",
      "12 pos=1000 row=1 counter=2 passed=0 muted=1 play=1000",
      "17 pos=2250 row=1 counter=2 passed=1 muted=1",
      "18 pos=1000 row=1 counter=3 passed=0 muted=1 play=1000",
      "23 pos=2250 row=1 counter=3 passed=1 muted=1",
      "24 pos=2500 row=2 counter=0 passed=1 muted=1",
      "25 pos=2750 row=2 counter=1 passed=1 muted=0",
      "27 pos=3250 row=3 counter=1 passed=0 muted=0",
      "31 pos=4250 row=3 counter=1 passed=1 muted=0",
      "32 pos=3000 row=3 counter=2 passed=0 muted=1 play=3000",
      "37 pos=4250 row=3 counter=2 passed=1 muted=1",
      "38 pos=3000 row=3 counter=3 passed=0 muted=1 play=3000",
      "43 pos=4250 row=3 counter=3 passed=1 muted=1",
      "44 pos=0 row=-1 counter=0 passed=1 muted=1 stop"}},

    // Odd rows twice, silent both times (the track starts muted); even rows
    // once with sound. The once-row moving on is followed by the muted
    // row's step in the same tick.
    {"SilentOddFirstCountTwo",
     kFourLines,
     {"--length-ms", "4500", "--tick-ms", "250", "--count", "2", "--mode", "静音(奇数行)1"},
     {"0 pos=0 row=0 counter=0 passed=0 muted=1", "5 pos=1250 row=0 counter=0 passed=1 muted=1",
      "6 pos=1500 row=0 counter=1 passed=0 muted=1", "7 pos=1750 row=0 counter=1 passed=1 muted=1",
      "8 pos=0 row=0 counter=2 passed=0 muted=1 play=0",
      "13 pos=1250 row=0 counter=2 passed=1 muted=1",
      "14 pos=1500 row=1 counter=0 passed=1 muted=1",
      "15 pos=1750 row=1 counter=1 passed=1 muted=0",
      "17 pos=2250 row=2 counter=1 passed=0 muted=1",
      "21 pos=3250 row=2 counter=1 passed=1 muted=1",
      "22 pos=2000 row=2 counter=2 passed=0 muted=1 play=2000",
      "27 pos=3250 row=2 counter=2 passed=1 muted=1",
      "28 pos=3500 row=3 counter=0 passed=1 muted=1",
      "29 pos=3750 row=3 counter=1 passed=1 muted=0",
      "30 pos=0 row=3 counter=1 passed=1 muted=0 stop"}},

    // Count 1: odd rows once in silence, even rows once with sound; the
    // voice is restated on every tick, so it follows the row one tick late.
    {"SilentOddFirstCountOne",
     kFourLines,
     {"--length-ms", "4500", "--tick-ms", "250", "--mode", "静音(奇数行)1"},
     {"0 pos=0 row=0 counter=1 passed=0 muted=1", "5 pos=1250 row=1 counter=1 passed=0 muted=1",
      "6 pos=1500 row=1 counter=1 passed=0 muted=0", "9 pos=2250 row=2 counter=1 passed=0 muted=0",
      "10 pos=2500 row=2 counter=1 passed=0 muted=1",
      "13 pos=3250 row=3 counter=1 passed=0 muted=1",
      "14 pos=3500 row=3 counter=1 passed=0 muted=0",
      "16 pos=0 row=3 counter=1 passed=0 muted=0 stop"}},

    // Every row twice: odd rows silent, even rows heard.
    {"SilentOddSecondCountTwo",
     kFourLines,
     {"--length-ms", "4500", "--tick-ms", "250", "--count", "2", "--mode", "静音(奇数行)2"},
     {"0 pos=0 row=0 counter=0 passed=0 muted=0", "1 pos=250 row=0 counter=0 passed=0 muted=1",
      "5 pos=1250 row=0 counter=0 passed=1 muted=1", "6 pos=1500 row=0 counter=1 passed=0 muted=1",
      "7 pos=1750 row=0 counter=1 passed=1 muted=1",
      "8 pos=0 row=0 counter=2 passed=0 muted=1 play=0",
      "13 pos=1250 row=0 counter=2 passed=1 muted=1",
      "14 pos=1500 row=1 counter=0 passed=1 muted=1",
      "15 pos=1750 row=1 counter=1 passed=0 muted=0",
      "17 pos=2250 row=1 counter=1 passed=1 muted=0",
      "18 pos=1000 row=1 counter=2 passed=0 muted=0 play=1000",
      "23 pos=2250 row=1 counter=2 passed=1 muted=0",
      // Moving on from a row with sound ends the tick; the muted row's step
      // (counting its pass 1, muting) comes with the next.
      "24 pos=2500 row=2 counter=0 passed=1 muted=0",
      "25 pos=2750 row=2 counter=1 passed=0 muted=1",
      "27 pos=3250 row=2 counter=1 passed=1 muted=1",
      "28 pos=2000 row=2 counter=2 passed=0 muted=1 play=2000",
      "33 pos=3250 row=2 counter=2 passed=1 muted=1",
      "34 pos=3500 row=3 counter=0 passed=1 muted=1",
      "35 pos=3750 row=3 counter=1 passed=0 muted=0",
      "37 pos=4250 row=3 counter=1 passed=1 muted=0",
      "38 pos=3000 row=3 counter=2 passed=0 muted=0 play=3000",
      "43 pos=4250 row=3 counter=2 passed=1 muted=0",
      "44 pos=0 row=-1 counter=0 passed=1 muted=0 stop"}},

    // The mirror image: odd rows heard, even rows silent, and again the move
    // from a row with sound (ticks 14, 34) and the muted row's first step
    // (ticks 15, 35) fall on separate ticks.
    {"SilentEvenSecondCountTwo",
     kFourLines,
     {"--length-ms", "4500", "--tick-ms", "250", "--count", "2", "--mode", "静音(偶数行)2"},
     {"0 pos=0 row=0 counter=0 passed=0 muted=0",
      "5 pos=1250 row=0 counter=0 passed=1 muted=0",
      "6 pos=1500 row=0 counter=1 passed=0 muted=0",
      "7 pos=1750 row=0 counter=1 passed=1 muted=0",
      "8 pos=0 row=0 counter=2 passed=0 muted=0 play=0",
      "13 pos=1250 row=0 counter=2 passed=1 muted=0",
      "14 pos=1500 row=1 counter=0 passed=1 muted=0",
      "15 pos=1750 row=1 counter=1 passed=0 muted=1",
      "17 pos=2250 row=1 counter=1 passed=1 muted=1",
      "18 pos=1000 row=1 counter=2 passed=0 muted=1 play=1000",
      "23 pos=2250 row=1 counter=2 passed=1 muted=1",
      "24 pos=2500 row=2 counter=0 passed=1 muted=1",
      "25 pos=2750 row=2 counter=1 passed=0 muted=0",
      "27 pos=3250 row=2 counter=1 passed=1 muted=0",
      "28 pos=2000 row=2 counter=2 passed=0 muted=0 play=2000",
      "33 pos=3250 row=2 counter=2 passed=1 muted=0",
      "34 pos=3500 row=3 counter=0 passed=1 muted=0",
      "35 pos=3750 row=3 counter=1 passed=0 muted=1",
      "37 pos=4250 row=3 counter=1 passed=1 muted=1",
      "38 pos=3000 row=3 counter=2 passed=0 muted=1 play=3000",
      "43 pos=4250 row=3 counter=2 passed=1 muted=1",
      "44 pos=0 row=-1 counter=0 passed=1 muted=1 stop"}},

    // Odd rows once, even rows four times, the volume never touched (see
    // also ReadOnceNeverTouchesTheVolume).
    {"ReadOnceOddCountFour",
     kFourLines,
     {"--length-ms", "4500", "--tick-ms", "250", "--count", "4", "--mode", "中文读一次(奇数行)"},
     {"0 pos=0 row=0 counter=0 passed=0 muted=0",
      "1 pos=250 row=0 counter=1 passed=0 muted=0",
      "5 pos=1250 row=1 counter=0 passed=0 muted=0",
      "9 pos=2250 row=1 counter=0 passed=1 muted=0",
      "10 pos=2500 row=1 counter=1 passed=0 muted=0",
      "11 pos=2750 row=1 counter=1 passed=1 muted=0",
      "12 pos=1000 row=1 counter=2 passed=0 muted=0 play=1000",
      "17 pos=2250 row=1 counter=2 passed=1 muted=0",
      "18 pos=1000 row=1 counter=3 passed=0 muted=0 play=1000",
      "23 pos=2250 row=1 counter=3 passed=1 muted=0",
      "24 pos=1000 row=1 counter=4 passed=0 muted=0 play=1000",
      "29 pos=2250 row=1 counter=4 passed=1 muted=0",
      "30 pos=2500 row=2 counter=0 passed=1 muted=0",
      "31 pos=2750 row=2 counter=1 passed=1 muted=0",
      "33 pos=3250 row=3 counter=1 passed=0 muted=0",
      "37 pos=4250 row=3 counter=1 passed=1 muted=0",
      "38 pos=3000 row=3 counter=2 passed=0 muted=0 play=3000",
      "43 pos=4250 row=3 counter=2 passed=1 muted=0",
      "44 pos=3000 row=3 counter=3 passed=0 muted=0 play=3000",
      "49 pos=4250 row=3 counter=3 passed=1 muted=0",
      "50 pos=3000 row=3 counter=4 passed=0 muted=0 play=3000",
      "55 pos=4250 row=3 counter=4 passed=1 muted=0",
      "56 pos=0 row=-1 counter=0 passed=1 muted=0 stop"}},

    // The count changed from 5 to 2 while pass 3 plays: in force from the
    // next tick, so the next counted pass moves on; the next line is played
    // twice.
    {"CountChangedDuringPassThree",
     kFourLines,
     {"--length-ms", "4500", "--tick-ms", "250", "--count", "5", "--at", "16:count=2",
      "--max-ticks", "30"},
     {"0 pos=0 row=0 counter=0 passed=0 muted=0", "5 pos=1250 row=0 counter=0 passed=1 muted=0",
      "6 pos=1500 row=0 counter=1 passed=0 muted=0", "7 pos=1750 row=0 counter=1 passed=1 muted=0",
      "8 pos=0 row=0 counter=2 passed=0 muted=0 play=0",
      "13 pos=1250 row=0 counter=2 passed=1 muted=0",
      "14 pos=0 row=0 counter=3 passed=0 muted=0 play=0",
      "16! pos=500 row=0 counter=3 passed=0 muted=0",
      "19 pos=1250 row=0 counter=3 passed=1 muted=0",
      "20 pos=1500 row=1 counter=0 passed=1 muted=0",
      "21 pos=1750 row=1 counter=1 passed=0 muted=0",
      "23 pos=2250 row=1 counter=1 passed=1 muted=0",
      "24 pos=1000 row=1 counter=2 passed=0 muted=0 play=1000",
      "29 pos=2250 row=1 counter=2 passed=1 muted=0",
      "30 pos=2500 row=2 counter=0 passed=1 muted=0"}},

    // Switching from a follow-reading mode to "默认" during a muted pass:
    // the choice applies the volume, the counter and flag carry over, and
    // pass 3 is heard.
    {"ModeSwitchedDuringMutedPass",
     kFourLines,
     {"--length-ms", "4500", "--tick-ms", "250", "--count", "3", "--mode", "静音跟读(全部)", "--at",
      "10:mode=默认", "--max-ticks", "14"},
     {"0 pos=0 row=0 counter=0 passed=0 muted=0", "5 pos=1250 row=0 counter=0 passed=1 muted=0",
      "6 pos=1500 row=0 counter=1 passed=0 muted=0", "7 pos=1750 row=0 counter=1 passed=1 muted=0",
      "8 pos=0 row=0 counter=2 passed=0 muted=1 play=0",
      "10! pos=500 row=0 counter=2 passed=0 muted=0",
      "13 pos=1250 row=0 counter=2 passed=1 muted=0",
      "14 pos=0 row=0 counter=3 passed=0 muted=0 play=0"}},

    // Choosing "静音跟读(全部)" while muted leaves the output muted until the
    // engine's next ApplyVolume, at the first counted pass.
    {"FollowAllChosenWhileMuted",
     kFourLines,
     {"--length-ms", "4500", "--tick-ms", "250", "--count", "2", "--mode", "静音(奇数行)1", "--at",
      "0:mode=静音跟读(全部)", "--max-ticks", "6"},
     {"0 pos=0 row=0 counter=0 passed=0 muted=1", "0! pos=0 row=0 counter=0 passed=0 muted=1",
      "5 pos=1250 row=0 counter=0 passed=1 muted=1",
      "6 pos=1500 row=0 counter=1 passed=0 muted=0"}},

    // A count-1 path that moves on and brings a larger count into force is
    // followed by the other path in the same tick: the even row's PlayOnce
    // restores the sound at once.
    {"CountRaisedOnCountOnePath",
     kFourLines,
     {"--length-ms", "4500", "--tick-ms", "250", "--mode", "静音(奇数行)1", "--at", "2:count=3",
      "--max-ticks", "6"},
     {"0 pos=0 row=0 counter=1 passed=0 muted=1", "2! pos=500 row=0 counter=1 passed=0 muted=0",
      "3 pos=750 row=0 counter=1 passed=0 muted=1", "5 pos=1250 row=1 counter=1 passed=0 muted=0"}},

    // A mode text that is none of the ten: only the position fields change.
    {"UnknownMode",
     kFourLines,
     {"--length-ms", "4500", "--tick-ms", "250", "--count", "3", "--mode", "复读"},
     {"0 pos=0 row=0 counter=0 passed=0 muted=0"}},

    // A single-row table with a count above 1: the line's end is empty, so no
    // line is followed and the end of the media is never detected.
    {"SingleRowCountAboveOne",
     "[00:00.00]only\r\n",
     {"--length-ms", "2500", "--tick-ms", "250", "--count", "3"},
     {"0 pos=0 row=0 counter=0 passed=0 muted=0"}},
};

INSTANTIATE_TEST_SUITE_P(Engine, WalkthroughTest, ::testing::ValuesIn(kWalkthroughs),
                         [](const ::testing::TestParamInfo<Walkthrough>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vorlan::test
