/*
 * Reads files, folder listings and process states, where one that cannot be opened gives an empty
 * or false result, and quotes text for a shell.
 */
#include "support/Files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vorlan::test {

std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool ProcessRunning(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string pidField;
    std::string name;
    char state = 0;
    // A pid that is gone has no stat file, so the extraction fails and the result is false.
    return static_cast<bool>(stat >> pidField >> name >> state) && state != 'Z';
}

std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        // Nothing can be escaped inside single quotes, so a quote closes the string, adds an
        // escaped quote and reopens it.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

}  // namespace vorlan::test
