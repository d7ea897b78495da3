// The engine's timer may sleep while no tick can decide anything, and wakes
// at once when the learner acts. The proof that sleeping changes nothing: the
// simulator prints the very same lines with and without it, in every mode,
// at every count, with the learner's actions in between. And the proof that
// it does sleep: far fewer ticks run the engine, and none once the track
// has ended.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SimulationSupport.h"

namespace vorlan::test {
namespace {

// Ten uneven lines, numbered with a gap (so odd and even rows do not simply
// alternate), the last ending at the media's end or beyond it.
constexpr const char* kUnevenLines =
    "[00:00.00]one\r\n[00:00.70]two\r\n[00:01.90]three\r\n[00:02.05]four\r\n"
    "[00:03.30]six\r\n[00:04.00]seven\r\n[00:04.01]eight\r\n[00:05.50]nine\r\n"
    "[00:06.25]ten\r\n[00:07.00]eleven\r\n";

const char* const kModes[] = {
    "默认",
    "静音跟读(全部)",
    "静音跟读(偶数行)",
    "静音跟读(奇数行)",
    "静音(奇数行)1",
    "静音(偶数行)1",
    "静音(奇数行)2",
    "静音(偶数行)2",
    "中文读一次(奇数行)",
    "中文读一次(偶数行)",
    "no such mode",
};

const char* const kCounts[] = {"1", "2", "3", "0"};

struct Scenario {
    const char* name;
    const char* lrc;
    std::vector<std::string> args;  // after FILE, without mode, count and --sleep
};

// Lengths on a whole second and off it, ticks of 1 ms and coarser ones, media
// at other speeds than the clock's, and the learner's actions: clicks on lines (one past the table
// too), repeats, pause and resume, a count and a mode chosen in the middle of a line.
const Scenario kScenarios[] = {
    {"FourLinesWholeSeconds", kFourLines, {"--length-ms", "4000"}},
    {"FourLinesHalfSecondMore", kFourLines, {"--length-ms", "4500", "--pairs"}},
    {"UnevenLinesEndingAtTheEnd", kUnevenLines, {"--length-ms", "7000", "--tick-ms", "3"}},
    {"UnevenLinesPastTheEnd", kUnevenLines, {"--length-ms", "6800", "--tick-ms", "7"}},
    // The media runs faster or slower than the clock.
    {"FasterThanTheClock", kUnevenLines, {"--length-ms", "7000", "--speed", "1.3"}},
    {"SlowerThanTheClock",
     kUnevenLines,
     {"--length-ms", "6800", "--tick-ms", "3", "--speed", "0.5"}},
    {"MuchFasterThanTheClock", kUnevenLines, {"--length-ms", "7000", "--speed", "3"}},
    {"LearnerActs", kUnevenLines, {"--length-ms", "7400",
                                   "--tick-ms",   "2",
                                   "--at",        "150:jump=3",
                                   "--at",        "400:repeat",
                                   "--at",        "700:pause",
                                   "--at",        "900:resume",
                                   "--at",        "1100:count=2",
                                   "--at",        "1500:mode=静音跟读(全部)",
                                   "--at",        "1900:jump=-1",
                                   "--at",        "2300:count=3",
                                   "--at",        "2600:mode=静音(偶数行)2",
                                   "--at",        "3100:jump=9",
                                   "--at",        "3400:repeat"}},
    {"RepeatWhilePausedAndAfterTheEnd",
     kFourLines,
     {"--length-ms", "4200", "--tick-ms", "5", "--max-ticks", "6000", "--at", "100:pause", "--at",
      "150:repeat", "--at", "400:resume", "--at", "4500:repeat", "--at", "5200:jump=1"}},
};

// Every step's line, tick by tick, going on past the end of the track (where
// the printing stops), with the actions of `options` between the ticks.
std::vector<std::string> TraceOf(const std::string& lrc, const std::vector<std::string>& args) {
    TempDir dir;
    const SimulationOptions options = SimulationOf(dir, lrc, args);
    Simulator simulator(options);
    EXPECT_TRUE(simulator.IsReady()) << simulator.Error();
    std::vector<std::string> trace;
    if (!simulator.IsReady()) {
        return trace;
    }
    trace.push_back(simulator.Start().Format());
    const std::int64_t ticks = options.maxTicks >= 0 ? options.maxTicks : 3000;
    for (std::int64_t k = 0; k < ticks; ++k) {
        for (const SimulationAction& action : options.actions) {
            SimulationLine line;
            if (action.tick == k && simulator.Act(action.action, line)) {
                trace.push_back(line.Format());
            }
        }
        trace.push_back(simulator.Tick().Format());
    }
    return trace;
}

class SleepingTickTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SleepingTickTest, PrintsTheSameAsTickingEveryMillisecond) {
    const std::string mode = GetParam();
    for (const Scenario& scenario : kScenarios) {
        for (const char* count : kCounts) {
            std::vector<std::string> args = scenario.args;
            args.insert(args.end(), {"--mode", mode, "--count", count});
            const std::vector<std::string> ticking = Simulate(scenario.lrc, args);
            args.push_back("--sleep");
            const std::vector<std::string> sleeping = Simulate(scenario.lrc, args);
            ASSERT_FALSE(ticking.empty());
            EXPECT_EQ(sleeping, ticking) << scenario.name << ", count " << count;
            // Tick by tick, also after the end, where the printing stops.
            args.pop_back();
            const std::vector<std::string> traceTicking = TraceOf(scenario.lrc, args);
            args.push_back("--sleep");
            EXPECT_EQ(TraceOf(scenario.lrc, args), traceTicking)
                << scenario.name << ", count " << count;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, SleepingTickTest, ::testing::ValuesIn(kModes));

// Run to the end of the track with the learner doing nothing: how many of
// the ticks ran the engine, and how many more ran once the end had settled.
struct Sleeps {
    std::int64_t ticks = 0;
    std::int64_t engineTicks = 0;
    std::int64_t engineTicksAfterEnd = 0;
};

Sleeps RunToTheEndAndBeyond(const std::string& mode, const std::string& count) {
    TempDir dir;
    Simulator simulator(SimulationOf(
        dir, kFourLines, {"--length-ms", "4500", "--mode", mode, "--count", count, "--sleep"}));
    EXPECT_TRUE(simulator.IsReady()) << simulator.Error();
    Sleeps sleeps;
    if (!simulator.IsReady()) {
        return sleeps;
    }
    simulator.Start();
    bool stopped = false;
    while (!stopped && simulator.TickCount() < 100000) {
        stopped = simulator.Tick().stop;
    }
    EXPECT_TRUE(stopped) << "the end of the track was not detected";
    sleeps.ticks = simulator.TickCount();
    sleeps.engineTicks = simulator.EngineTicks();
    // A tick or two to settle after the stop, then sleep until woken.
    for (int k = 0; k < 100; ++k) {
        simulator.Tick();
    }
    const std::int64_t settled = simulator.EngineTicks();
    for (int k = 0; k < 5000; ++k) {
        simulator.Tick();
    }
    sleeps.engineTicksAfterEnd = simulator.EngineTicks() - settled;
    return sleeps;
}

struct SleepCase {
    const char* mode;
    const char* count;
};

class SleepingTickShareTest : public ::testing::TestWithParam<SleepCase> {};

TEST_P(SleepingTickShareTest, FewTicksWhilePlayingNoneAfterTheEnd) {
    const SleepCase& sleepCase = GetParam();
    const Sleeps sleeps = RunToTheEndAndBeyond(sleepCase.mode, sleepCase.count);
    ASSERT_GE(sleeps.ticks, 4000);
    // Near each bound the engine ticks every millisecond; elsewhere a few
    // times a second.
    EXPECT_LT(sleeps.engineTicks * 10, sleeps.ticks)
        << sleeps.engineTicks << " of " << sleeps.ticks << " ticks ran the engine";
    EXPECT_EQ(sleeps.engineTicksAfterEnd, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, SleepingTickShareTest,
                         ::testing::Values(SleepCase{"默认", "1"}, SleepCase{"默认", "3"},
                                           SleepCase{"静音跟读(全部)", "2"},
                                           SleepCase{"静音(奇数行)1", "1"},
                                           SleepCase{"静音(偶数行)2", "2"}));

TEST(SleepingTickArgsTest, SleepIsAnOptionOfTheCommand) {
    std::string error;
    const std::optional<SimulationOptions> plain =
        ParseSimulationArgs({"lines.lrc", "--length-ms", "4000"}, error);
    ASSERT_TRUE(plain.has_value()) << error;
    EXPECT_FALSE(plain->sleep);
    const std::optional<SimulationOptions> sleeping =
        ParseSimulationArgs({"lines.lrc", "--sleep", "--length-ms", "4000"}, error);
    ASSERT_TRUE(sleeping.has_value()) << error;
    EXPECT_TRUE(sleeping->sleep);
}

}  // namespace
}  // namespace vorlan::test
