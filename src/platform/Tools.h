// The outside programs of the speed conversion: the decoders (LAME and the
// others) and the SoundStretch tempo changer. A program the learner placed in
// the data folder's "Encoder" or "soundstretch" folder is preferred to one on
// PATH, but only where nobody else could have put it there: the data folder,
// the tool folder and the program file must all belong to this user and be
// writable by nobody else.
#pragma once

#include <string>

namespace vorlan {

struct ToolPaths {
    std::string lame;          // empty when not found
    std::string soundstretch;  // empty when not found
};

// Looks for the program `name` in `dataDir`/`folderName`, then on PATH (as
// PATH is when called). Only an executable file counts; one in the data
// folder only under the rule above. Empty when found nowhere.
std::string FindTool(const std::string& dataDir, const std::string& folderName,
                     const std::string& name);

// Looks for "lame" in `dataDir`/Encoder, then on PATH, and for
// "soundstretch" in `dataDir`/soundstretch, then on PATH. Only executable
// files count; one in the data folder only under the rule above.
ToolPaths FindTools(const std::string& dataDir);

}  // namespace vorlan
