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

constexpr const char* kLinesProgram = "vorlan-cli-lines";

// Where vorlan-cli-lines is: beside this program (a build), or in
// ../libexec/vorlan from its folder (an installed copy); empty when in
// neither.
std::string LinesProgram() {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        return {};
    }
    std::string folder(self, static_cast<std::size_t>(n));
    folder.resize(folder.rfind('/') + 1);
    for (const std::string& candidate :
         {folder + kLinesProgram, folder + "../libexec/vorlan/" + kLinesProgram}) {
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

}  // namespace

int LaunchLines(const std::vector<std::string>& args) {
    std::string program = LinesProgram();
    if (program.empty()) {
        Fail(std::string("cannot find ") + kLinesProgram);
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

}  // namespace vorlan::cli
