// The arguments of "vorlan-cli simulate" and its failures.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SimulationSupport.h"

namespace vorlan::test {
namespace {

// Checks how a list of command arguments becomes a SimulationOptions, and how a run ends. The
// parsing tests hand ParseSimulationArgs a vector without the command name; success gives a filled
// optional, refusal an empty one plus a reason in the error string. The SimulateRun tests go a
// step further: they reach RunSimulation, directly or through Simulate, which first writes the
// subtitle file, and check the lines handed to the callback.
TEST(SimulateArgs, ReadsEveryOption) {
    std::string error;
    const std::optional<SimulationOptions> options = ParseSimulationArgs(
        {"--mode", "静音跟读(全部)", "lesson.lrc", "--length-ms", "4500",        "--count",
         "3",      "--pairs",        "--tick-ms",  "10",          "--max-ticks", "77",
         "--at",   "5:jump=-1",      "--at",       "0:mode=默认", "--at",        "9:count=",
         "--at",   "2:pause",        "--at",       "3:resume",    "--at",        "4:repeat"},
        error);
    ASSERT_TRUE(options.has_value()) << error;
    EXPECT_EQ(options->subtitleFile, "lesson.lrc");
    EXPECT_EQ(options->lengthMs, 4500);
    EXPECT_EQ(options->mode, "静音跟读(全部)");
    EXPECT_EQ(options->count, "3");
    EXPECT_TRUE(options->pairs);
    EXPECT_EQ(options->tickMs, 10);
    EXPECT_EQ(options->maxTicks, 77);
    ASSERT_EQ(options->actions.size(), 6u);
    // Actions keep the order of the command line and are not sorted by tick: 5:jump=-1 stays first
    // although 0:mode comes after it.
    EXPECT_EQ(options->actions[0].tick, 5);
    EXPECT_EQ(options->actions[0].action, "jump=-1");
    // A count with nothing after the equals sign is accepted, while the table below refuses
    // 3:jump= for the same gap.
    EXPECT_EQ(options->actions[2].action, "count=");
}

TEST(SimulateArgs, DefaultsToTheProgramsStart) {
    std::string error;
    // Zero is an accepted length; -5 is refused below.
    const std::optional<SimulationOptions> options =
        ParseSimulationArgs({"a.lrc", "--length-ms", "0"}, error);
    ASSERT_TRUE(options.has_value()) << error;
    EXPECT_EQ(options->mode, "默认");
    EXPECT_EQ(options->count, "1");
    EXPECT_FALSE(options->pairs);
    EXPECT_EQ(options->tickMs, 1);
    // -1 means that no limit was given, so the run derives one from the length and the tick.
    EXPECT_EQ(options->maxTicks, -1);
}

class BadSimulateArgs : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(BadSimulateArgs, AreRefusedWithAReason) {
    std::string error;
    EXPECT_FALSE(ParseSimulationArgs(GetParam(), error).has_value());
    EXPECT_FALSE(error.empty());
    // The reason has to fit on one line, so it may not even end in a line break.
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

// The first rows lack the file, the length or its value, or name two files. From --tick-ms on, the
// list starts with a valid file and length, so only what follows can cause the refusal. Numbers in
// exponent form are refused even where the value would fit: 1e0 equals 1.
INSTANTIATE_TEST_SUITE_P(
    Engine, BadSimulateArgs,
    ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"a.lrc"},
                      std::vector<std::string>{"--length-ms", "100"},
                      std::vector<std::string>{"a.lrc", "b.lrc", "--length-ms", "100"},
                      std::vector<std::string>{"a.lrc", "--length-ms"},
                      std::vector<std::string>{"a.lrc", "--length-ms", "1e3"},
                      std::vector<std::string>{"a.lrc", "--length-ms", "-5"},
                      std::vector<std::string>{"a.lrc", "--length-ms", "100", "--tick-ms", "0"},
                      std::vector<std::string>{"a.lrc", "--length-ms", "100", "--max-ticks", "x"},
                      std::vector<std::string>{"a.lrc", "--length-ms", "100", "--tempo", "2"},
                      std::vector<std::string>{"a.lrc", "--length-ms", "100", "--speed", "1.25"},
                      std::vector<std::string>{"a.lrc", "--length-ms", "100", "--speed", "0"},
                      std::vector<std::string>{"a.lrc", "--length-ms", "100", "--speed", "x"},
                      std::vector<std::string>{"a.lrc", "--length-ms", "100", "--speed", "1e0"},
                      std::vector<std::string>{"a.lrc", "--length-ms", "100", "--at", "5"},
                      std::vector<std::string>{"a.lrc", "--length-ms", "100", "--at", "x:repeat"},
                      std::vector<std::string>{"a.lrc", "--length-ms", "100", "--at", "-1:repeat"},
                      std::vector<std::string>{"a.lrc", "--length-ms", "100", "--at", "3:dance"},
                      std::vector<std::string>{"a.lrc", "--length-ms", "100", "--at", "3:jump=a"},
                      std::vector<std::string>{"a.lrc", "--length-ms", "100", "--at", "3:jump="}));

// The options are filled in by hand, without the parser, so the failure can only come from
// RunSimulation opening the file.
TEST(SimulateRun, MissingFileFailsWithOneLine) {
    TempDir dir;
    SimulationOptions options;
    options.subtitleFile = dir.File("missing.lrc");
    options.lengthMs = 1000;
    std::vector<std::string> lines;
    std::string error;
    EXPECT_FALSE(RunSimulation(
        options, [&lines](const std::string& line) { lines.push_back(line); }, error));
    // A failed run reports through the error string alone; the callback receives nothing.
    EXPECT_TRUE(lines.empty());
    EXPECT_NE(error.find("missing.lrc"), std::string::npos);
}

// Without --max-ticks the run ends after 10 * N / T + 1000 ticks; an action
// runs only between two ticks of the run.
TEST(SimulateRun, EndsAfterTheDefaultNumberOfTicks) {
    // With N = 100 and T = 1 the limit is 10 * 100 / 1 + 1000 = 2000 ticks. The pause at 1999
    // still falls between two ticks, the resume at 2000 does not, which leaves the starting line
    // and the pause.
    const std::vector<std::string> lines = Simulate(
        "[00:00.00]only\r\n",
        {"--length-ms", "100", "--count", "3", "--at", "1999:pause", "--at", "2000:resume"});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "1999! pos=100 row=0 counter=0 passed=0 muted=0");
}

// A track whose subtitle file has no lines still plays to its end: with
// count 1 the end of the media is looked for on every tick.
TEST(SimulateRun, PlaysATrackWithoutLinesToItsEnd) {
    // 2500 ms count as 2 whole seconds, and four ticks of 500 ms reach them, so the stop comes at
    // tick 4 and not at 5. The position is back at 0 by then.
    const std::vector<std::string> lines =
        Simulate("", {"--length-ms", "2500", "--tick-ms", "500", "--pairs"});
    const std::vector<std::string> expected = {"0 pos=0 row=-1 counter=1 passed=0 muted=0",
                                               "4 pos=0 row=-1 counter=1 passed=0 muted=0 stop"};
    EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace vorlan::test
