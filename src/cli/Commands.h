// The commands of vorlan-cli. Each takes the arguments after its name and
// returns the process exit code; output goes to stdout, one-line errors to
// stderr.
#pragma once

#include <string>
#include <vector>

namespace vorlan::cli {

int RunLrc(const std::vector<std::string>& args);
// The lines found from a lesson's pauses: the command of vorlan-cli-lines,
// the one program of the two that loads the sound decoder.
int RunLines(const std::vector<std::string>& args);
// vorlan-cli's lines: runs vorlan-cli-lines with the same arguments in place
// of this process, so that the text commands start without the decoder's
// libraries. Returns only when it cannot (1, and why on stderr).
int LaunchLines(const std::vector<std::string>& args);
// The review list's cards as an Anki package or a CSV file: the command of
// vorlan-cli-anki, which loads the decoder and the packaging libraries.
int RunAnki(const std::vector<std::string>& args);
// vorlan-cli's anki: runs vorlan-cli-anki in place of this process, as
// LaunchLines does.
int LaunchAnki(const std::vector<std::string>& args);
int RunCorrect(const std::vector<std::string>& args);
int RunSimulate(const std::vector<std::string>& args);

}  // namespace vorlan::cli
