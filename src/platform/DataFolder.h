// Where the player keeps its own files (playlist, settings, notebook, tool
// folders), and the working folders inside it. The data folder is the folder
// given by --data-dir DIR, else $VORLAN_DATA_DIR, else the program file's
// folder when a file named "portable" lies beside the program (a portable
// copy, or a build run in place: the build puts one there), else
// $XDG_DATA_HOME/vorlan (usually ~/.local/share/vorlan). An installed program
// thus never writes beside itself.
#pragma once

#include <string>
#include <vector>

namespace vorlan {

// The name of the marker file that makes the program's own folder its data
// folder.
inline constexpr const char* kPortableMarker = "portable";

// Resolves the data folder from the command line (the --data-dir option is
// removed from `args`, which keeps the other arguments in order), the
// environment and the program's location. The folder is created when missing.
// The result is absolute and has no trailing "/". Folders made here are
// private to the user (0700), as the files kept in them are the learner's.
std::string ResolveDataFolder(std::vector<std::string>& args, const std::string& programFolder);

// Makes the working folders kept in the data folder where they are missing,
// in this order: "记错本" (the notebook files), "Encoder" and "soundstretch"
// (the conversion's programs a learner may place there) and "temp" (the
// conversion's and the carried pages' files), each new one private to the
// user (0700). A folder that cannot be made is left missing; nothing is
// reported.
void CreateWorkingFolders(const std::string& dataDir);

}  // namespace vorlan
