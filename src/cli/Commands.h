// The commands of vorlan-cli. Each takes the arguments after its name and
// returns the process exit code; output goes to stdout, one-line errors to
// stderr.
#pragma once

#include <string>
#include <vector>

namespace vorlan::cli {

int RunLrc(const std::vector<std::string>& args);
int RunLines(const std::vector<std::string>& args);
int RunCorrect(const std::vector<std::string>& args);
int RunSimulate(const std::vector<std::string>& args);

}  // namespace vorlan::cli
