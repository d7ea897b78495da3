#include "core/text/PrivateFolder.h"

#include <sys/stat.h>

#include <cerrno>

namespace vorlan {

bool MakePrivateFolders(const std::string& path, int* error) {
    int failure = 0;
    // Each folder from the top down: "/a", "/a/b", ..., `path` itself.
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string folder = path.substr(0, end);
        // The first failure says why: the ones after it follow from it.
        if (!folder.empty() && folder.back() != '/' && ::mkdir(folder.c_str(), 0700) != 0 &&
            errno != EEXIST && failure == 0) {
            failure = errno;
        }
        if (end == std::string::npos) {
            break;
        }
    }
    struct stat status {};
    const bool found = ::stat(path.c_str(), &status) == 0;
    if (found && S_ISDIR(status.st_mode)) {
        return true;
    }
    if (error != nullptr) {
        *error = failure != 0 ? failure : found ? ENOTDIR : errno;
    }
    return false;
}

}  // namespace vorlan
