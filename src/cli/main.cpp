// vorlan-cli: the player's subtitle reading, pause finding, time correction
// and engine, on the command line. It behaves as GNU programs do: --help
// prints the usage on stdout and exits 0, --version prints the version, and
// an unknown option or command is named in one line on stderr with a hint
// to --help, exit code 2. Every command takes --help as well.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Commands.h"
#include "core/sim/Simulator.h"

namespace {

constexpr std::string_view kProgram = "vorlan-cli";

struct Command {
    const char* name;
    // The command's synopsis after "vorlan-cli ", in the man page's words.
    const char* synopsis;
    // What it does and its options, as `vorlan-cli NAME --help` prints them.
    const char* description;
    int (*run)(const std::vector<std::string>&);
};

const Command kCommands[] = {
    {"lrc", "lrc FILE",
     "Prints the subtitle lines of the LRC file FILE as the player reads them, one row\n"
     "a line: start in milliseconds, time text, line number, text.\n",
     vorlan::cli::RunLrc},
    {"lines", "lines FILE [--threshold-db N] [--min-pause-ms N]",
     "Prints the lines the player finds from the pauses of the sound of FILE (any file\n"
     "it can play), in the rows of 'lrc', with the texts \"第1句\", \"第2句\" and so on.\n"
     "\n"
     "  --threshold-db N    a 10 ms frame at most N dB (-99 to 0) counts as quiet,\n"
     "                      instead of the level the finder reads from the sound\n"
     "  --min-pause-ms N    the shortest quiet (10 to 60000 ms) that ends a line\n",
     vorlan::cli::LaunchLines},
    {"anki", "anki --data-dir DIR [--csv] OUT",
     "Writes the lines marked in the player (the review list of the data folder DIR)\n"
     "as flash cards with each line's sound: an Anki package OUT (.apkg, one deck\n"
     "named after the day), or with --csv a CSV file OUT (UTF-8: front, back, lesson,\n"
     "sound file) and the sound clips in the folder OUT without .csv and with _media.\n"
     "\n"
     "  --data-dir DIR      the player's data folder that holds the review list\n"
     "  --csv               a CSV file and a folder of clips instead of a package\n",
     vorlan::cli::LaunchAnki},
    {"correct", "correct FILE OFFSET",
     "Shifts every time of the LRC file FILE by OFFSET milliseconds (an item of the\n"
     "player's correction box, for example -100 or +50) and saves the file in its own\n"
     "encoding.\n",
     vorlan::cli::RunCorrect},
    {"simulate",
     "simulate FILE --length-ms N [--mode TEXT] [--count TEXT] [--pairs]\n"
     "                    [--tick-ms T] [--max-ticks K] [--sleep] [--speed F]\n"
     "                    [--at TICK:ACTION]...",
     "Plays a lesson of N milliseconds with the subtitles of FILE without sound, tick\n"
     "by tick, and prints what the repeat engine does.\n"
     "\n"
     "  --length-ms N       the length of the lesson\n"
     "  --mode TEXT         the repeat mode, as the mode box names it\n"
     "  --count TEXT        the repeat count, as the count box holds it\n"
     "  --pairs             show the lines in pairs instead of one by one\n"
     "  --tick-ms T         milliseconds between two ticks (1)\n"
     "  --max-ticks K       stop after K ticks\n"
     "  --sleep             let the engine sleep while nothing can change, as the player\n"
     "  --speed F           play at the real-time speed F (1, or a speed of the speed\n"
     "                      box: 0.33, 0.5 ... 3)\n"
     "  --at TICK:ACTION    at tick TICK: repeat, pause, resume, jump=ROW, count=TEXT or\n"
     "                      mode=TEXT\n",
     vorlan::cli::RunSimulate},
};

void PrintHelp() {
    std::string text;
    for (const Command& command : kCommands) {
        text += text.empty() ? "usage: " : "       ";
        text += std::string(kProgram) + " " + command.synopsis + "\n";
    }
    text += "       " + std::string(kProgram) + " --help | --version\n";
    std::fputs(text.c_str(), stdout);
    std::fputs(
        "\n"
        "The command-line tools of the vorlan study player.\n"
        "\n"
        "  lrc        print the subtitle lines of an LRC file\n"
        "  lines      print the lines found at the pauses of a lesson's sound\n"
        "  anki       write the marked lines as flash cards with their sound\n"
        "  correct    shift every time of an LRC file and save it\n"
        "  simulate   play a lesson without sound and print what the engine does\n"
        "\n"
        "'vorlan-cli COMMAND --help' describes a command and its options.\n",
        stdout);
}

// A usage mistake: one line naming it, the hint, exit code 2.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram.data(),
                 message.c_str(), kProgram.data());
    return 2;
}

// "-x" and "--name"; not "-", "--", nor a negative number (an offset such
// as -100).
bool IsOption(const std::string& arg) {
    return arg.size() > 1 && arg.front() == '-' && arg != "--" && (arg[1] < '0' || arg[1] > '9');
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> all(argv + 1, argv + argc);
    if (all.empty()) {
        return UsageError("missing command");
    }
    const std::string& first = all.front();
    if (first == "--help" || first == "-h") {
        PrintHelp();
        return 0;
    }
    if (first == "--version") {
        std::printf("%s %s\n", kProgram.data(), VORLAN_VERSION);
        return 0;
    }
    if (IsOption(first)) {
        return UsageError("unrecognized option '" + first + "'");
    }
    const std::vector<std::string> args(all.begin() + 1, all.end());
    for (const Command& command : kCommands) {
        if (first != command.name) {
            continue;
        }
        for (const std::string& arg : args) {
            if (arg == "--help" || arg == "-h") {
                std::printf("usage: %s %s\n\n%s", kProgram.data(), command.synopsis,
                            command.description);
                return 0;
            }
        }
        // simulate reads its own options, lines takes the finder's two
        // choices, anki its folder and form; the other commands take none.
        if (first != "simulate") {
            for (const std::string& arg : args) {
                const bool linesChoice =
                    first == "lines" && (arg == "--threshold-db" || arg == "--min-pause-ms");
                const bool ankiChoice = first == "anki" && (arg == "--data-dir" || arg == "--csv");
                if (IsOption(arg) && !linesChoice && !ankiChoice) {
                    return UsageError("unrecognized option '" + arg + "'");
                }
            }
        }
        return command.run(args);
    }
    return UsageError("unknown command '" + first + "'");
}
