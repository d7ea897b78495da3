/*
 * Sorts the program's arguments into options and files in one pass from left to right. A help or
 * version request, or the first mistake, ends the pass at once, so the arguments after it are not
 * looked at. The rule that needs the whole line, and the check of the given paths, come after the
 * pass. All text goes to the two streams passed in.
 */
#include "ui/CommandLine.h"

#include <algorithm>
#include <string_view>

#include "core/playlist/PlayableFile.h"
#include "core/study/StudyKeys.h"

namespace vorlan {

namespace {

constexpr const char* kUsage =
    "usage: vorlan [--data-dir DIR] [--audio-output NAME] [FILE|FOLDER]...\n"
    "       vorlan [--data-dir DIR] --remote record|repeat|previous|next|play-pause\n"
    "       vorlan --help | --version\n";

constexpr const char* kHelp =
    "\n"
    "Plays lessons (MP3 files with LRC subtitles of the same name) line by line.\n"
    "The files and the MP3 files of the folders given are added to the playlist\n"
    "and the first of them plays; when a player already runs on the same data\n"
    "folder, they are handed to it.\n"
    "\n"
    "  --data-dir DIR        keep the playlist, settings and notebook in DIR\n"
    "  --audio-output NAME   the audio output of libmpv (for example null)\n"
    "  --remote COMMAND      send COMMAND to the running player and exit: record\n"
    "                        (record the line and pause, or go on), repeat (the\n"
    "                        line), previous, next (track), play-pause\n"
    "  --help                print this help and exit\n"
    "  --version             print the version and exit\n"
    "\n"
    "The environment's VORLAN_DATA_DIR and VORLAN_AUDIO_OUTPUT stand for options\n"
    "not given.\n";

constexpr std::string_view kValueOptions[] = {"--data-dir", "--audio-output", "--remote"};

// Returns the exit code for a mistake, so that a caller prints the message and sets the code in
// one statement.
int Mistake(std::FILE* err, const std::string& message) {
    std::fprintf(err, "vorlan: %s\nTry 'vorlan --help' for more information.\n", message.c_str());
    return 2;
}

}  // namespace

CommandLine ReadCommandLine(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    CommandLine line;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" counts as a file, and after "--" so does every argument, "--help" included.
        if (optionsEnded || arg == "-" || !arg.starts_with('-')) {
            line.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, out);
            std::fputs(kHelp, out);
            line.exitCode = 0;
            return line;
        }
        if (arg == "--version") {
            std::fprintf(out, "vorlan %s\n", VORLAN_VERSION);
            line.exitCode = 0;
            return line;
        }
        // Without an "=", find gives npos and substr keeps the whole argument. "--help=x" also
        // gets this far and is refused, since "--help" is not among the options with a value.
        const std::string name = arg.substr(0, arg.find('='));
        bool known = false;
        for (const std::string_view option : kValueOptions) {
            known = known || name == option;
        }
        if (!known) {
            line.exitCode = Mistake(err, "unrecognized option '" + arg + "'");
            return line;
        }
        line.options.push_back(name);
        // A name shorter than the argument means an "=" was found. The value is all that follows
        // the first one: "--data-dir=a=b" gives "a=b", and "--data-dir=" gives an empty value.
        if (name.size() < arg.size()) {
            line.options.push_back(arg.substr(name.size() + 1));
        } else if (i + 1 < args.size()) {
            // The increment keeps the loop from reading the value again as an argument. The value
            // may itself begin with "-".
            line.options.push_back(args[++i]);
        } else {
            line.exitCode = Mistake(err, "option '" + name + "' requires an argument");
            return line;
        }
        // The last entry of the options is the value just added by either branch above.
        if (name == "--remote" && !FindRemoteCommand(line.options.back())) {
            line.exitCode = Mistake(err, "unknown remote command '" + line.options.back() +
                                             "' (record, repeat, previous, next, play-pause)");
            return line;
        }
    }
    if (!line.files.empty() &&
        std::find(line.options.begin(), line.options.end(), "--remote") != line.options.end()) {
        line.exitCode = Mistake(err, "option '--remote' takes no files");
        return line;
    }
    // A path with a problem is only reported: exitCode stays unset, so the program goes on.
    for (const std::string& file : line.files) {
        const std::string problem = GivenPathProblem(file);
        if (!problem.empty()) {
            std::fprintf(err, "vorlan: %s: %s\n", file.c_str(), problem.c_str());
        }
    }
    return line;
}

}  // namespace vorlan
