// Where the demonstration lesson that the program carries lies: in the
// folder "demo" beside the program file (a build run in place, or a portable
// copy that carries it), else in share/vorlan/demo under the prefix the
// program is installed in (/usr/bin/vorlan finds /usr/share/vorlan/demo).
#pragma once

#include <string>

namespace vorlan {

// The full path of the demonstration lesson's audio file, or "" when the
// program carries none.
std::string FindDemoLesson(const std::string& programFolder);

}  // namespace vorlan
