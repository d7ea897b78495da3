// The end of a track on the headless simulator at 1 ms ticks: whatever the
// length (a fraction of a second past the last whole second, or exactly whole
// seconds, as sox and speech synthesizers make them) and whatever the count,
// every pass of the last line that can sound is played to its end and the
// track ends (the player is stopped and the play order asked), also when the
// subtitles run past the audio or the learner jumps to a line after its end.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SimulationSupport.h"

namespace vorlan::test {
namespace {

// Two lines at 0 and 1.5 s.
constexpr const char* kTwoLines = "[00:00.00]one\r\n[00:01.50]two\r\n";
// Four lines at 0, 2, 4 and 6 s: with 5 s of audio, the third runs past the
// end and the fourth starts after it.
constexpr const char* kLinesPastEnd =
    "[00:00.00]a\r\n[00:02.00]b\r\n[00:04.00]c\r\n[00:06.00]d\r\n";

struct MediaEndCase {
    const char* lrc;
    std::int64_t lengthMs;
    const char* count;
    const char* mode;
    int lastRow;  // the last row that starts before the end
    std::int64_t lastStartMs;
    std::int64_t lastEndMs;  // where its passes stop: its end, or the audio's
};

std::string Name(const ::testing::TestParamInfo<MediaEndCase>& info) {
    const MediaEndCase& c = info.param;
    std::string name = (c.lrc == kTwoLines ? "TwoLines" : "PastEnd") + std::to_string(c.lengthMs) +
                       "ms_Count" + c.count;
    return name + (std::string(c.mode) == "默认" ? "_Default" : "_FollowAll");
}

class MediaEndTest : public ::testing::TestWithParam<MediaEndCase> {};

TEST_P(MediaEndTest, EveryPassOfTheLastLinePlaysAndTheTrackEnds) {
    const MediaEndCase& c = GetParam();
    TempDir dir;
    SimulationOptions options = SimulationOf(
        dir, c.lrc,
        {"--length-ms", std::to_string(c.lengthMs), "--count", c.count, "--mode", c.mode});
    Simulator simulator(options);
    ASSERT_TRUE(simulator.IsReady()) << simulator.Error();
    simulator.Start();

    // The passes of the last row: each begins when the row becomes current
    // or playback jumps back to its start, and reaches the farthest position
    // noted here.
    std::vector<std::int64_t> passReach;
    int previousRow = -1;
    bool stopped = false;
    const std::int64_t maxTicks = 10 * c.lengthMs + 1000;
    for (std::int64_t tick = 1; tick <= maxTicks && !stopped; ++tick) {
        const SimulationLine line = simulator.Tick();
        stopped = line.stop;
        if (line.row == c.lastRow && !stopped) {
            if (previousRow != c.lastRow || (line.play && *line.play == c.lastStartMs)) {
                passReach.push_back(line.positionMs);
            }
            passReach.back() = std::max(passReach.back(), line.positionMs);
        }
        previousRow = line.row;
    }

    ASSERT_TRUE(stopped) << "the track never ended";
    EXPECT_EQ(passReach.size(), static_cast<std::size_t>(std::stoi(c.count)));
    for (std::size_t pass = 0; pass < passReach.size(); ++pass) {
        // Within the one tick on which the end is seen and the player stopped.
        EXPECT_GE(passReach[pass], c.lastEndMs - 1) << "pass " << pass + 1;
    }
}

std::vector<MediaEndCase> Cases() {
    std::vector<MediaEndCase> cases;
    for (const char* mode : {"默认", "静音跟读(全部)"}) {
        for (const char* count : {"1", "2", "3"}) {
            // The last line ends at the length in whole seconds.
            cases.push_back({kTwoLines, 2999, count, mode, 1, 1500, 2000});
            cases.push_back({kTwoLines, 3000, count, mode, 1, 1500, 3000});
            cases.push_back({kTwoLines, 3024, count, mode, 1, 1500, 3000});
            // The third line would end at 6 s; the audio ends at 5 s.
            cases.push_back({kLinesPastEnd, 5000, count, mode, 2, 4000, 5000});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Engine, MediaEndTest, ::testing::ValuesIn(Cases()), Name);

// A click on the line that starts after the audio's end, in the middle of
// the second line: playback stands at the end, and within a few ticks (one
// per pass, and the counting tick after each) the track ends.
class JumpPastEndTest : public ::testing::TestWithParam<const char*> {};

TEST_P(JumpPastEndTest, EndsTheTrack) {
    TempDir dir;
    Simulator simulator(
        SimulationOf(dir, kLinesPastEnd, {"--length-ms", "5000", "--count", GetParam()}));
    ASSERT_TRUE(simulator.IsReady()) << simulator.Error();
    simulator.Start();
    for (int tick = 0; tick < 2500; ++tick) {
        ASSERT_FALSE(simulator.Tick().stop);
    }
    SimulationLine line;
    ASSERT_TRUE(simulator.Act("jump=3", line));
    EXPECT_EQ(line.row, 3);
    bool stopped = false;
    for (int tick = 0; tick < 10 && !stopped; ++tick) {
        stopped = simulator.Tick().stop;
    }
    EXPECT_TRUE(stopped) << "the track stood still at its end";
}

INSTANTIATE_TEST_SUITE_P(Engine, JumpPastEndTest, ::testing::Values("1", "2", "3"));

}  // namespace
}  // namespace vorlan::test
