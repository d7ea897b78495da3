// Where the player keeps its own files (playlist, settings, notebook, tool
// folders): the folder given by --data-dir DIR, else $VORLAN_DATA_DIR, else
// the program file's folder when it is writable (a build run in place), else
// $XDG_DATA_HOME/vorlan (usually ~/.local/share/vorlan).
#pragma once

#include <string>
#include <vector>

namespace vorlan {

// Resolves the data folder from the command line (the --data-dir option is
// removed from `args`, which keeps the other arguments in order), the
// environment and the program's location. The folder is created when missing.
// The result has no trailing "/".
std::string ResolveDataFolder(std::vector<std::string>& args, const std::string& programFolder);

}  // namespace vorlan
