// Shadowing through the simulator: a pause to speak after each heard pass,
// as long as the chosen multiple of the line, and each pass at its step's
// speed; in every mode and count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <fstream>
#include "core/sim/Simulator.h"

#include "support/TempDir.h"

namespace vorlan {
namespace {

// Four lines of a second each, in a lesson of 4.5 s.
constexpr const char* kLesson =
    "[00:00.00]one\r\n[00:01.00]two\r\n[00:02.00]three\r\n[00:03.00]four\r\n";
constexpr std::int64_t kTickMs = 5;

struct SimulatedRun {
    std::vector<SimulationLine> lines;
};

SimulatedRun Simulate(const test::TempDir& dir, const std::string& mode, const std::string& count,
                      const std::string& pause, const std::string& steps) {
    SimulationOptions options;
    options.subtitleFile = dir.File("lesson.lrc");
    std::ofstream(options.subtitleFile, std::ios::binary) << kLesson;
    options.lengthMs = 4500;
    options.mode = mode;
    options.count = count;
    options.tickMs = kTickMs;
    options.speakPauseText = pause;
    options.speedStepsText = steps;
    Simulator simulator(options);
    EXPECT_TRUE(simulator.IsReady()) << simulator.Error();
    SimulatedRun run;
    run.lines.push_back(simulator.Start());
    for (int k = 0; k < 20'000 && !run.lines.back().stop; ++k) {
        run.lines.push_back(simulator.Tick());
    }
    return run;
}

const char* const kModes[] = {"默认",          "静音跟读(全部)", "静音跟读(奇数行)",
                              "静音(奇数行)1", "静音(偶数行)2",  "中文读一次(奇数行)"};

// Every pause to speak lasts the chosen share of the line (1 s) in media
// time, within two ticks (the last line's ends with the media); the output
// is muted throughout and no row changes during it; a pause only follows a
// heard pass.
TEST(ShadowingTest, EachPauseToSpeakLastsItsShareOfTheLine) {
    test::TempDir dir;
    for (const SpeakPauseItem& pause : kSpeakPauses) {
        if (pause.lineLengths == 0) {
            continue;
        }
        for (const char* mode : kModes) {
            for (const char* count : {"1", "2", "3"}) {
                SCOPED_TRACE(std::string(mode) + " ×" + count + " " + std::string(pause.text));
                const SimulatedRun run = Simulate(dir, mode, count, std::string(pause.text), {});
                int pauses = 0;
                for (std::size_t i = 1; i < run.lines.size(); ++i) {
                    const SimulationLine& line = run.lines[i];
                    if (!line.speaking.value_or(false) ||
                        run.lines[i - 1].speaking.value_or(false)) {
                        continue;
                    }
                    ++pauses;
                    EXPECT_FALSE(run.lines[i - 1].muted) << "a pause after a muted pass";
                    std::size_t end = i;
                    while (end < run.lines.size() && run.lines[end].speaking.value_or(false)) {
                        EXPECT_TRUE(run.lines[end].muted);
                        EXPECT_EQ(run.lines[end].row, line.row);
                        ++end;
                    }
                    ASSERT_LT(end, run.lines.size());
                    if (line.row == 3) {
                        continue;  // the last line's pause ends with the media
                    }
                    const std::int64_t heldMs = static_cast<std::int64_t>(end - i) * kTickMs;
                    EXPECT_NEAR(static_cast<double>(heldMs), pause.lineLengths * 1000, 2 * kTickMs);
                }
                // Each mode hears at least one of the lines 1-3 (静音(奇数行)1
                // only line 2) with a pause after it.
                EXPECT_GE(pauses, 1);
            }
        }
    }
}

// Pass k of a line plays at the k-th speed of the steps, the last for any
// further pass; a line's first pass at the first.
TEST(ShadowingTest, EachPassPlaysAtItsStepsSpeed) {
    test::TempDir dir;
    for (const SpeedStepsItem& steps : kSpeedSteps) {
        if (steps.count == 0) {
            continue;
        }
        for (const char* count : {"2", "3", "4"}) {
            SCOPED_TRACE(std::string(steps.text) + " ×" + count);
            const SimulatedRun run = Simulate(dir, "默认", count, {}, std::string(steps.text));
            int checked = 0;
            for (const SimulationLine& line : run.lines) {
                if (line.stop || !line.speed) {
                    continue;
                }
                const double pass = std::max(1.0, std::stod(line.counter));
                EXPECT_DOUBLE_EQ(*line.speed, PassSpeed(steps, pass)) << line.Format();
                ++checked;
            }
            EXPECT_GT(checked, 1000);
        }
    }
}

// Both together: the pause after each heard pass lasts its share of the line
// in real time whatever the pass's speed, the media moving at that speed.
TEST(ShadowingTest, APauseAfterAFasterPassIsAsLongInRealTime) {
    test::TempDir dir;
    const SimulatedRun run = Simulate(dir, "默认", "3", "1× 句长", "0.75→1.0→1.25");
    int pauses = 0;
    for (std::size_t i = 1; i < run.lines.size(); ++i) {
        if (!run.lines[i].speaking.value_or(false) || run.lines[i - 1].speaking.value_or(false)) {
            continue;
        }
        std::size_t end = i;
        while (end < run.lines.size() && run.lines[end].speaking.value_or(false)) {
            ++end;
        }
        ASSERT_LT(end, run.lines.size());
        if (run.lines[i].row == 3) {
            continue;  // the last line's pause ends with the media
        }
        const double speed = *run.lines[i].speed;
        const double realMs = static_cast<double>(end - i) * kTickMs;
        EXPECT_NEAR(realMs, 1000 / speed, 2 * kTickMs) << run.lines[i].Format();
        ++pauses;
    }
    EXPECT_GE(pauses, 9);  // 4 passes of line 1, 3 of lines 2 and 3
}

// The status line counts the pause down in tenths of a second, before the
// path; a click during it plays the line clicked, heard.
TEST(ShadowingTest, TheStatusLineCountsThePauseDownAndAClickEndsIt) {
    test::TempDir dir;
    SimulationOptions options;
    options.subtitleFile = dir.File("lesson.lrc");
    std::ofstream(options.subtitleFile, std::ios::binary) << kLesson;
    options.lengthMs = 4500;
    options.tickMs = kTickMs;
    options.speakPauseText = "2× 句长";
    Simulator simulator(options);
    ASSERT_TRUE(simulator.IsReady());
    simulator.Start();
    SimulationLine line;
    while (!line.speaking.value_or(false)) {
        line = simulator.Tick();
    }
    Player& player = simulator.GetPlayer();
    EXPECT_TRUE(player.StatusLineTexts()[3].starts_with("跟读停顿 2.0秒  ▏"))
        << player.StatusLineTexts()[3];
    for (int k = 0; k < 100; ++k) {  // half a second
        line = simulator.Tick();
    }
    EXPECT_TRUE(player.StatusLineTexts()[3].starts_with("跟读停顿 1.5秒"))
        << player.StatusLineTexts()[3];

    ASSERT_TRUE(simulator.Act("jump=2", line));
    EXPECT_FALSE(*line.speaking);
    EXPECT_FALSE(line.muted);
    EXPECT_EQ(line.row, 2);
    EXPECT_EQ(line.play, 2000);
    EXPECT_TRUE(player.StatusLineTexts()[3].starts_with("播放路径："));
}

}  // namespace
}  // namespace vorlan
