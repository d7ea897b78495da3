#include <cstdio>

#include "cli/Commands.h"
#include "core/sim/Simulator.h"

namespace vorlan::cli {

// vorlan-cli simulate: the engine tick by tick on a virtual clock, one line
// per event on stdout.
int RunSimulate(const std::vector<std::string>& args) {
    std::string error;
    const std::optional<SimulationOptions> options = ParseSimulationArgs(args, error);
    const auto print = [](const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    };
    if (!options && error.starts_with(kUnknownOption)) {
        std::fprintf(stderr,
                     "vorlan-cli: %s\nTry 'vorlan-cli simulate --help' for more information.\n",
                     error.c_str());
        return 2;
    }
    if (!options || !RunSimulation(*options, print, error)) {
        std::fprintf(stderr, "vorlan-cli simulate: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace vorlan::cli
