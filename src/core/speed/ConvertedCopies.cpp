#include "core/speed/ConvertedCopies.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string_view>

#include "core/playlist/FolderListing.h"
#include "core/playlist/TrackPaths.h"
#include "core/speed/ConversionPlan.h"
#include "core/text/FileIO.h"
#include "core/text/Text.h"

namespace vorlan {

namespace {

bool IsRegularFileAt(int folder, const std::string& name) {
    struct stat st {};
    return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::optional<FolderId> FolderIdOf(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return std::nullopt;
    }
    return FolderId{st.st_dev, st.st_ino};
}

int OpenSameFolder(const std::string& folder, const FolderId& expected, std::string* error) {
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    const std::optional<std::string> target = ResolveTrustedPath(path, error);
    if (!target) {
        return -1;
    }
    // O_NOFOLLOW: a link laid at the resolved name since is not followed.
    const int fd = ::open(target->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *error = errno == ELOOP ? "“" + FileNameOf(path) + "”已被换成符号链接"
                                : "无法打开文件夹：" + SystemErrorText(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || FolderId{st.st_dev, st.st_ino} != expected) {
        ::close(fd);
        *error = "这已不是载入课程时的那个文件夹";
        return -1;
    }
    return fd;
}

std::vector<std::string> ConvertedCopiesIn(int folder) {
    std::vector<std::string> names;
    const int listing = ::dup(folder);
    DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing);
    if (dir == nullptr) {
        if (listing >= 0) {
            ::close(listing);
        }
        return {};
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);

    std::set<std::string> derived;
    for (const std::string& name : names) {
        if (DecoderFor(name) != nullptr) {
            const TrackPaths paths = DeriveTrackPaths(name);
            derived.insert(paths.decodedWav);
            derived.insert(paths.convertedWav);
        }
    }
    std::vector<std::string> copies;
    for (const std::string& name : names) {
        if (derived.count(name) != 0 && IsRegularFileAt(folder, name)) {
            copies.push_back(name);
        }
    }
    std::sort(copies.begin(), copies.end(), NaturalLess);
    return copies;
}

bool RemoveConvertedCopy(int folder, const std::string& name, std::string* error) {
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // Gone already: nothing is left to remove.
        if (errno == ENOENT) {
            return true;
        }
        *error = SystemErrorText(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = "已不是普通文件";
        return false;
    }
    if (::unlinkat(folder, name.c_str(), 0) != 0) {
        *error = SystemErrorText(errno);
        return false;
    }
    return true;
}

}  // namespace vorlan
