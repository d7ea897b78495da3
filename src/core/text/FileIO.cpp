/*
 * Reads whole regular files under a size cap and replaces files through a temporary neighbour and
 * a rename. Reading checks the opened descriptor before it allocates, then reads until the end.
 * Writing resolves links, fills and flushes the temporary file, and only then renames it, so the
 * order of its steps is what protects the old content. The writer, the folder probe and the
 * cleanup all depend on the same name pattern around kTempFileMark. System errors pass through
 * SystemErrorText to become messages.
 */
#include "core/text/FileIO.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vorlan {

namespace {

// Closes a descriptor on every way out of a scope.
class FileDescriptor {
  public:
    // Takes ownership of `fd`. A failed open's -1 is accepted, and nothing is closed for it.
    explicit FileDescriptor(int fd) : fd_(fd) {}
    // A copy would close the same number twice, and by then the number might belong to another
    // open file.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int Get() const { return fd_; }
    // Closes now, for callers that must know whether the close succeeded.
    int Close() {
        const int rc = ::close(fd_);
        // Cleared even when the close fails, so the destructor does not close the number again.
        fd_ = -1;
        return rc;
    }

  private:
    int fd_;
};

// "a/b" gives "a", "/b" gives "/", and a bare name gives "." so that the result can always be
// opened or joined.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The path of the file that `path` finally names: symbolic links are followed
// (relative targets taken from the link's folder) until a path that is not a
// link, or a missing one; the link chain itself is kept intact by the writer.
std::string FinalTarget(std::string path) {
    // The bound ends the walk when links form a ring.
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        // lstat looks at the link itself; stat would follow it and never report one.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return path;
        }
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
        // readlink adds no NUL and cuts silently, so a completely filled buffer may hold a
        // shortened target and is not used.
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) {
            return path;
        }
        std::string target(buffer, static_cast<std::size_t>(n));
        path = target.starts_with('/') ? target : FolderOf(path) + "/" + target;
    }
    return path;
}

// The reason for a file over the read cap, with the cap in units a learner
// reads at a glance.
std::string TooBigText(std::size_t maxBytes) {
    // The shifts round down: a cap of 1536 bytes is shown as "1 KB".
    const std::string cap = maxBytes >= (1u << 20) ? std::to_string(maxBytes >> 20) + " MB"
                            : maxBytes >= 1024     ? std::to_string(maxBytes >> 10) + " KB"
                                                   : std::to_string(maxBytes) + " 字节";
    return "文件太大（超过" + cap + "）";
}

bool IsTempSuffix(std::string_view name) {
    // The last mark counts, since the suffix is appended at the end. A name that begins with the
    // mark has no file name before it and is refused; "a.lrc.vorlan-tmp-Ab3xY9" is accepted.
    const std::size_t mark = name.rfind(kTempFileMark);
    if (mark == std::string_view::npos || mark == 0) {
        return false;
    }
    const std::string_view tail = name.substr(mark + kTempFileMark.size());
    if (tail.size() != 6) {
        return false;
    }
    for (const char c : tail) {
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string SystemErrorText(int err) {
    switch (err) {
        case ENOENT:
            return "文件或文件夹不存在";
        case ENOTDIR:
            return "路径中有一部分不是文件夹";
        case EISDIR:
            return "这是一个文件夹";
        case EACCES:
        case EPERM:
            return "没有权限";
        case ENOSPC:
            return "磁盘已满";
        case EDQUOT:
            return "超出磁盘配额";
        case EROFS:
            return "只读文件系统";
        case EFBIG:
            return "文件太大";
        case EIO:
            return "读写错误";
        case ENAMETOOLONG:
            return "文件名太长";
        case ELOOP:
            return "符号链接太多层";
        default:
            return std::string("系统错误：") + std::strerror(err);
    }
}

FileReadResult ReadRegularFile(const std::string& path, std::size_t maxBytes) {
    FileReadResult result;
    // O_NONBLOCK: opening a FIFO for reading must not wait for a writer.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.Get() < 0) {
        result.missing = errno == ENOENT;
        result.error = SystemErrorText(errno);
        return result;
    }
    struct stat st {};
    // Asking the descriptor rather than the path makes the checks apply to the very file that was
    // opened.
    if (::fstat(fd.Get(), &st) != 0) {
        result.error = SystemErrorText(errno);
        return result;
    }
    if (S_ISDIR(st.st_mode)) {
        result.error = SystemErrorText(EISDIR);
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.error = "不是普通文件";
        return result;
    }
    // Refuses by the reported size before memory for it is allocated.
    if (static_cast<std::size_t>(st.st_size) > maxBytes) {
        result.error = TooBigText(maxBytes);
        return result;
    }
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t used = 0;
    // The file may grow while it is read; read on until its end, within the cap.
    for (;;) {
        // A full buffer does not prove the end of the file. A 5000-byte file under a larger cap
        // fills its buffer, which grows to at most 9096, and the next read returns 0. At the cap
        // the buffer may not grow, so a single extra byte is tried to tell a file of exactly
        // `maxBytes` from a bigger one.
        if (used == bytes.size()) {
            if (bytes.size() >= maxBytes) {
                char probe = 0;
                const ssize_t more = ::read(fd.Get(), &probe, 1);
                if (more > 0) {
                    result.error = TooBigText(maxBytes);
                    return result;
                }
                break;
            }
            bytes.resize(std::min(maxBytes, bytes.size() + 4096));
        }
        const ssize_t n = ::read(fd.Get(), bytes.data() + used, bytes.size() - used);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            result.error = SystemErrorText(errno);
            return result;
        }
        if (n == 0) {
            break;
        }
        used += static_cast<std::size_t>(n);
    }
    // Drops the zero bytes of the part that no read filled.
    bytes.resize(used);
    result.bytes = std::move(bytes);
    return result;
}

std::optional<std::string> ReadFileBytes(const std::string& path, std::size_t maxBytes) {
    return ReadRegularFile(path, maxBytes).bytes;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to a regular file counts as existing; a folder does not.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error) {
    // Always returns false, so that a caller can report and leave in one statement.
    auto fail = [&](const std::string& what, int err) {
        if (error != nullptr) {
            *error = what + "：" + SystemErrorText(err);
        }
        return false;
    };
    // Renaming over `path` itself would replace a link by a plain file.
    const std::string target = FinalTarget(path);
    // The temporary file sits beside the target because rename works only within one file system.
    // mkostemp overwrites the six X characters in place, so `temp` then holds the real name.
    std::string temp = target + std::string(kTempFileMark) + "XXXXXX";
    FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.Get() < 0) {
        return fail("无法创建临时文件", errno);
    }
    // `err` is passed by value before unlink runs, which could overwrite errno.
    auto failAndRemove = [&](const std::string& what, int err) {
        ::unlink(temp.c_str());
        return fail(what, err);
    };
    // The new file takes the permissions of the one it replaces, or the usual
    // ones for a new file (mkstemp makes it private).
    struct stat st {};
    mode_t mode = 0;
    if (::stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives
        // a new file 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd.Get(), mode);

    const char* data = bytes.data();
    std::size_t left = bytes.size();
    // write may take only part of the bytes, and a signal may interrupt it before any are taken.
    while (left > 0) {
        const ssize_t n = ::write(fd.Get(), data, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return failAndRemove("写入失败", errno);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    // The data must be on disk before the rename; otherwise a crash could leave the new name on
    // incomplete content.
    if (::fsync(fd.Get()) != 0) {
        return failAndRemove("写入失败", errno);
    }
    // Some file systems report a write error only at close, and here the old file is still in
    // place.
    if (fd.Close() != 0) {
        return failAndRemove("写入失败", errno);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        return failAndRemove("无法替换文件", errno);
    }
    // The rename itself reaches the disk only with its folder.
    FileDescriptor folder(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The file is already replaced at this point, so a folder that cannot be opened or flushed
    // does not turn the result into a failure.
    if (folder.Get() >= 0) {
        ::fsync(folder.Get());
    }
    return true;
}

bool CheckFolderWritable(const std::string& folder, std::string* error) {
    // The "vorlan" in front matters: IsTempSuffix refuses a name that starts with the mark.
    std::string probe = folder + "/vorlan" + std::string(kTempFileMark) + "XXXXXX";
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) {
        if (error != nullptr) {
            *error = SystemErrorText(errno);
        }
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

// A folder that cannot be opened counts as one with nothing to remove.
int RemoveStaleTempFiles(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (!IsTempSuffix(name)) {
            continue;
        }
        const std::string path = folder + "/" + std::string(name);
        struct stat st {};
        // lstat keeps a symbolic link with a matching name from being taken for a regular file.
        // Only successful removals are counted.
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0) {
            ++removed;
        }
    }
    ::closedir(dir);
    return removed;
}

}  // namespace vorlan
