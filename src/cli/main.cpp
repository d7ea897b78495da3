/*
 * Hands the arguments after the command name to the matching Run function, whose return value
 * becomes the exit code. A missing or unknown name prints the usage to stderr and exits with 1.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Commands.h"

namespace {
void PrintUsage() {
    std::fputs(
        "usage: vorlan-cli lrc FILE\n"
        "       vorlan-cli lines FILE\n"
        "       vorlan-cli correct FILE OFFSET\n"
        "       vorlan-cli simulate FILE --length-ms N [--mode TEXT] [--count TEXT] [--pairs]\n"
        "                           [--tick-ms T] [--max-ticks K] [--sleep] [--speed F]\n"
        "                           [--at TICK:ACTION]...\n",
        stderr);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage();
        return 1;
    }
    const std::string command = argv[1];
    // The check on argc above keeps argv + 2 within range; a bare command gives an empty list.
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "lrc") {
        return vorlan::cli::RunLrc(args);
    }
    if (command == "lines") {
        return vorlan::cli::RunLines(args);
    }
    if (command == "correct") {
        return vorlan::cli::RunCorrect(args);
    }
    if (command == "simulate") {
        return vorlan::cli::RunSimulate(args);
    }
    PrintUsage();
    return 1;
}
