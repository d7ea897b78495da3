/*
 * Checks paths with stat, which follows links, and words the outcome for the learner. The tests in
 * UnplayableReason run from the path's form through type and size to opening, and the first that
 * fails gives the reason.
 */
#include "core/playlist/PlayableFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/playlist/FolderListing.h"
#include "core/text/FileIO.h"

namespace vorlan {

bool IsLocalFilePath(const std::string& path) {
    if (!path.starts_with('/')) {
        return false;
    }
    struct stat status {};
    // Any stat failure counts as local, not just a missing file; UnplayableReason can then name
    // the cause.
    return ::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode);
}

std::string UnplayableReason(const std::string& path) {
    if (!path.starts_with('/')) {
        return "不是本地文件";
    }
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return errno == ENOENT ? "文件不存在" : SystemErrorText(errno);
    }
    if (!S_ISREG(status.st_mode)) {
        return "不是本地文件";
    }
    if (status.st_size == 0) {
        return "文件是空的";
    }
    // Non-blocking, so that a file swapped for a FIFO meanwhile cannot hang.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return SystemErrorText(errno);
    }
    ::close(fd);
    // Reached by elimination: the file opens and has bytes, but its content is not examined here.
    return "不是可以播放的音频文件";
}

std::string GivenPathProblem(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return errno == ENOENT ? "文件不存在" : SystemErrorText(errno);
    }
    if (S_ISDIR(status.st_mode) || (S_ISREG(status.st_mode) && HasMp3Extension(path))) {
        return {};
    }
    return "不是.mp3文件";
}

}  // namespace vorlan
