// Running the headless simulator from a test: a subtitle file written into a
// temporary folder, the arguments of "vorlan-cli simulate" after FILE, and
// the printed lines back.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/sim/Simulator.h"
#include "support/TempDir.h"

namespace vorlan::test {

// Four lines, numbered 1 to 4, at 0, 1, 2 and 3 seconds.
inline constexpr const char* kFourLines =
    "[00:00.00]one\r\n[00:01.00]two\r\n[00:02.00]three\r\n[00:03.00]four\r\n";

// Eight lines at 0 to 7 seconds.
inline constexpr const char* kEightLines =
    "[00:00.00]one\r\n[00:01.00]two\r\n[00:02.00]three\r\n[00:03.00]four\r\n"
    "[00:04.00]five\r\n[00:05.00]six\r\n[00:06.00]seven\r\n[00:07.00]eight\r\n";

inline std::string WriteSubtitleFile(const TempDir& dir, const std::string& text) {
    const std::string path = dir.File("lines.lrc");
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

inline SimulationOptions SimulationOf(const TempDir& dir, const std::string& lrc,
                                      std::vector<std::string> args) {
    args.insert(args.begin(), WriteSubtitleFile(dir, lrc));
    std::string error;
    const std::optional<SimulationOptions> options = ParseSimulationArgs(args, error);
    EXPECT_TRUE(options.has_value()) << error;
    return options.value_or(SimulationOptions{});
}

// The lines "vorlan-cli simulate" prints for `lrc` and `args`.
inline std::vector<std::string> Simulate(const std::string& lrc, std::vector<std::string> args) {
    TempDir dir;
    std::vector<std::string> lines;
    std::string error;
    EXPECT_TRUE(RunSimulation(
        SimulationOf(dir, lrc, std::move(args)),
        [&lines](const std::string& line) { lines.push_back(line); }, error))
        << error;
    return lines;
}

}  // namespace vorlan::test
