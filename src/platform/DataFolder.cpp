#include "platform/DataFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace vorlan {

namespace {
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}
}  // namespace

std::string ResolveDataFolder(std::vector<std::string>& args, const std::string& programFolder) {
    std::string folder;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--data-dir" && i + 1 < args.size()) {
            folder = args[i + 1];
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                       args.begin() + static_cast<std::ptrdiff_t>(i + 2));
            break;
        }
        if (args[i].starts_with("--data-dir=")) {
            folder = args[i].substr(11);
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    if (folder.empty()) {
        if (const char* env = std::getenv("VORLAN_DATA_DIR"); env != nullptr && *env != '\0') {
            folder = env;
        }
    }
    if (folder.empty() && !programFolder.empty() && ::access(programFolder.c_str(), W_OK) == 0) {
        folder = programFolder;
    }
    if (folder.empty()) {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        if (xdg != nullptr && *xdg != '\0') {
            folder = std::string(xdg) + "/vorlan";
        } else {
            folder = std::string(home != nullptr ? home : ".") + "/.local/share/vorlan";
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
    return WithoutTrailingSlash(ec ? folder : absolute.lexically_normal().string());
}

}  // namespace vorlan
