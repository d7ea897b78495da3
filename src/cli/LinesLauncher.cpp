#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/Output.h"

namespace vorlan::cli {

namespace {

// Where the helper program `name` is: beside this program (a build), or in
// ../libexec/vorlan from its folder (an installed copy); empty when in
// neither.
std::string HelperProgram(const std::string& name) {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        return {};
    }
    std::string folder(self, static_cast<std::size_t>(n));
    folder.resize(folder.rfind('/') + 1);
    for (const std::string& candidate : {folder + name, folder + "../libexec/vorlan/" + name}) {
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

// Runs the helper program `name` with `args` in place of this process;
// returns only when it cannot (1, and why on stderr).
int LaunchHelper(const std::string& name, const std::vector<std::string>& args) {
    std::string program = HelperProgram(name);
    if (program.empty()) {
        Fail("cannot find " + name);
        return 1;
    }
    std::vector<std::string> words = args;
    std::vector<char*> argv{program.data()};
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    Fail("cannot start " + program + ": " + std::strerror(errno));
    return 1;
}

}  // namespace

int LaunchLines(const std::vector<std::string>& args) {
    return LaunchHelper("vorlan-cli-lines", args);
}

int LaunchAnki(const std::vector<std::string>& args) {
    return LaunchHelper("vorlan-cli-anki", args);
}

}  // namespace vorlan::cli
