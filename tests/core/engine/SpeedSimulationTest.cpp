// The simulator at another speed: the clock moves the speed times the tick
// length a tick, so the engine follows the same lines in the same order, and
// makes the same jumps, in proportionally fewer or more ticks; at speed 1 it
// prints exactly what it prints without the option.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SimulationSupport.h"

namespace vorlan::test {
namespace {

// One printed line: its tick, and what it says but the position.
struct Step {
    long tick;
    std::string state;
};

std::vector<Step> StepsOf(const std::vector<std::string>& lines) {
    std::vector<Step> steps;
    for (const std::string& line : lines) {
        const std::size_t row = line.find(" row=");
        EXPECT_NE(row, std::string::npos) << line;
        steps.push_back({std::strtol(line.c_str(), nullptr, 10), line.substr(row)});
    }
    return steps;
}

TEST(SpeedSimulation, TheSameStepsInTicksScaledByTheSpeed) {
    const struct {
        const char* speed;
        double factor;
        const char* mode;
        const char* count;
    } cases[] = {
        {"1.3", 1.3, "静音跟读(全部)", "2"},
        {"1.3", 1.3, "默认", "1"},
        {"0.5", 0.5, "默认", "3"},
        {"2", 2.0, "中文读一次(奇数行)", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.speed) + " " + c.mode + " " + c.count);
        const std::vector<std::string> args = {"--length-ms", "8500",    "--mode",
                                               c.mode,        "--count", c.count};
        std::vector<std::string> fastArgs = args;
        fastArgs.insert(fastArgs.end(), {"--speed", c.speed});
        const std::vector<Step> atOne = StepsOf(Simulate(kEightLines, args));
        const std::vector<Step> atSpeed = StepsOf(Simulate(kEightLines, fastArgs));
        ASSERT_EQ(atSpeed.size(), atOne.size());
        ASSERT_GT(atOne.size(), 8u);
        for (std::size_t i = 0; i < atOne.size(); ++i) {
            EXPECT_EQ(atSpeed[i].state, atOne[i].state) << "step " << i;
            if (i == 0) {
                continue;
            }
            // The ticks from one step to the next, scaled by the speed, are
            // the media's milliseconds at speed 1, to within a tick or two
            // either way (a step is seen on the first tick past its time).
            const double scaled =
                static_cast<double>(atSpeed[i].tick - atSpeed[i - 1].tick) * c.factor;
            EXPECT_NEAR(scaled, static_cast<double>(atOne[i].tick - atOne[i - 1].tick),
                        2 * std::max(1.0, c.factor) + 1)
                << "step " << i;
        }
    }
}

TEST(SpeedSimulation, AtSpeedOneNothingChanges) {
    const std::vector<std::string> args = {"--length-ms", "4500", "--count", "2", "--tick-ms", "3"};
    std::vector<std::string> withOne = args;
    withOne.insert(withOne.end(), {"--speed", "1"});
    EXPECT_EQ(Simulate(kFourLines, withOne), Simulate(kFourLines, args));
}

}  // namespace
}  // namespace vorlan::test
