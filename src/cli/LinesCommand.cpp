// vorlan-cli lines, in a program of its own (vorlan-cli-lines) so that only
// it loads the sound decoder and its libraries: the lines found from the
// pauses of a lesson without subtitles, printed as the rows of lrc.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/Output.h"
#include "core/subtitles/PauseLines.h"
#include "core/text/Text.h"
#include "platform/SoundDecoder.h"

namespace vorlan::cli {

namespace {

constexpr const char* kLinesUsage =
    "usage: vorlan-cli lines FILE [--threshold-db N] [--min-pause-ms N]";
// The range of the lines' own choices: a threshold above digital silence, and a
// pause of one level frame to a minute.
constexpr std::int64_t kLowestThresholdDb = -99;
constexpr std::int64_t kLongestPauseMs = 60000;

}  // namespace

int RunLines(const std::vector<std::string>& args) {
    std::optional<std::string> path;
    PauseChoices choices;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--threshold-db" || arg == "--min-pause-ms") {
            const bool threshold = arg == "--threshold-db";
            const std::optional<std::int64_t> number =
                i + 1 < args.size() ? ParseInteger(args[i + 1], threshold) : std::nullopt;
            if (!number || (threshold ? *number < kLowestThresholdDb || *number > 0
                                      : *number < kLevelFrameMs || *number > kLongestPauseMs)) {
                Fail(threshold ? "--threshold-db needs a level from -99 to 0 dB"
                               : "--min-pause-ms needs a length from 10 to 60000 ms");
                return 1;
            }
            if (threshold) {
                choices.thresholdDb = static_cast<float>(*number);
            } else {
                choices.minPauseMs = static_cast<int>(*number);
            }
            ++i;
        } else if (!path && !arg.starts_with("--")) {
            path = arg;
        } else {
            Fail(kLinesUsage);
            return 1;
        }
    }
    if (!path) {
        Fail(kLinesUsage);
        return 1;
    }
    std::string error;
    const std::optional<std::vector<PauseLine>> lines = ScanPauseLines(*path, &error, {}, choices);
    if (!lines) {
        Fail("cannot decode " + *path + ": " + error);
        return 1;
    }
    PrintRows(PauseLineRows(*lines));
    return 0;
}

}  // namespace vorlan::cli

int main(int argc, char** argv) {
    return vorlan::cli::RunLines(std::vector<std::string>(argv + 1, argv + argc));
}
