// The command line of `vorlan`, read as GNU programs read theirs:
//
//   vorlan [--data-dir DIR] [--audio-output NAME] [FILE|FOLDER]...
//   vorlan [--data-dir DIR] --remote record|repeat|previous|next|play-pause
//   vorlan --help | --version
//
// Options may be written "--name VALUE" or "--name=VALUE"; "--" ends the
// options, so that a file whose name begins with "-" can be given.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace vorlan {

struct CommandLine {
    // Set when the program ends at once with this exit code: 0 after --help
    // or --version (printed on `out`), 2 after a mistake (named in one line
    // on `err`, with the hint to --help).
    std::optional<int> exitCode;
    // The options given, each as its name and its value ("--data-dir",
    // "DIR"), in their order.
    std::vector<std::string> options;
    // The files and folders given, in their order.
    std::vector<std::string> files;
};

// Reads `args` (the arguments after the program's name). A file or folder
// that cannot be opened is named on `err` with the reason
// ("vorlan: NAME: 文件不存在"); it stays among the files, for the window's
// tip.
CommandLine ReadCommandLine(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace vorlan
