/*
 * Settles on one data folder by asking the sources in turn, each only while the folder is still
 * empty, then makes it and returns its absolute path. The working folders are made one level deep,
 * so the data folder has to exist before CreateWorkingFolders is called.
 */
#include "platform/DataFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "core/text/PrivateFolder.h"

namespace vorlan {

namespace {

std::string WithoutTrailingSlash(std::string path) {
    // The size check keeps the root folder "/" from becoming an empty path.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// A set, non-empty environment variable's value, else "".
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The user's XDG data folder for the player. A relative $XDG_DATA_HOME is
// ignored, as the XDG rules ask.
std::string XdgDataFolder() {
    const std::string xdg = Environment("XDG_DATA_HOME");
    if (xdg.starts_with('/')) {
        return xdg + "/vorlan";
    }
    std::string home = Environment("HOME");
    if (home.empty()) {
        // Without HOME the effective user's password entry gives the home folder; failing that
        // too, the path starts at the current folder.
        if (const passwd* user = ::getpwuid(::geteuid());
            user != nullptr && user->pw_dir != nullptr) {
            home = user->pw_dir;
        }
    }
    return (home.empty() ? std::string(".") : home) + "/.local/share/vorlan";
}

}  // namespace

std::string ResolveDataFolder(std::vector<std::string>& args, const std::string& programFolder) {
    std::string folder;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--data-dir" && i + 1 < args.size()) {
            folder = args[i + 1];
            // The option and its value go together, and the loop ends at once, so only the first
            // --data-dir counts.
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                       args.begin() + static_cast<std::ptrdiff_t>(i + 2));
            break;
        }
        if (args[i].starts_with("--data-dir=")) {
            // 11 is the length of "--data-dir=", so "--data-dir=/x" gives "/x"; an empty value
            // falls through to the environment.
            folder = args[i].substr(11);
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    if (folder.empty()) {
        folder = Environment("VORLAN_DATA_DIR");
    }
    std::error_code ec;
    if (folder.empty() && !programFolder.empty() &&
        std::filesystem::exists(std::filesystem::path(programFolder) / kPortableMarker, ec)) {
        folder = programFolder;
    }
    if (folder.empty()) {
        folder = XdgDataFolder();
    }
    MakePrivateFolders(folder);
    std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
    // Normalising turns "/a/b/../c/" into "/a/c/", whose last slash is then cut.
    return WithoutTrailingSlash(ec ? folder : absolute.lexically_normal().string());
}

void CreateWorkingFolders(const std::string& dataDir) {
    for (const char* name : {"记错本", "Encoder", "soundstretch", "temp"}) {
        ::mkdir((dataDir + "/" + name).c_str(), 0700);
    }
}

}  // namespace vorlan
