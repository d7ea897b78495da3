/*
 * Reads regular files whole under a size cap and replaces files in one step. A write first
 * resolves symbolic links, then opens the target's folder once; the look at the old file, the
 * making of the temporary file and the rename all go through that descriptor. The new bytes are
 * synced and closed before the rename, so the name leads to the old contents or to the complete
 * new ones. An identity built from stat data lets a caller refuse to replace a file that changed
 * since it was read. Temporary files left behind are found by the form of their names and removed.
 */
#include "core/text/FileIO.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "core/text/LargeBuffer.h"
#include "core/text/Text.h"

namespace vorlan {

namespace {

// Closes a descriptor on every way out of a scope.
class FileDescriptor {
  public:
    // Takes over `fd`; a negative number, as a failed open returns it, is held but not closed.
    explicit FileDescriptor(int fd) : fd_(fd) {}
    // Not copyable, since two owners would close the same number twice, and by then it may belong
    // to another file.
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
        // Forgotten even when the close failed, so that the destructor does not close the number
        // again.
        fd_ = -1;
        return rc;
    }

  private:
    int fd_;
};

// Writes every byte of `pieces`, in order, to `fd`: as many pieces at once
// as the system takes, again after a short write or an interruption. 0, or
// the error number of the failed write.
int WritePieces(int fd, std::span<const std::string_view> pieces) {
    // writev refuses more than IOV_MAX entries in a call, so a longer list goes out in several
    // batches.
    constexpr std::size_t kMostAtOnce = IOV_MAX;
    std::size_t next = 0;       // the first piece not wholly written
    std::size_t writtenOf = 0;  // the bytes of that piece already written
    std::vector<iovec> batch;
    while (next < pieces.size()) {
        batch.clear();
        for (std::size_t i = next; i < pieces.size() && batch.size() < kMostAtOnce; ++i) {
            // Only the first piece of a batch can have been partly written before.
            const std::size_t skip = i == next ? writtenOf : 0;
            if (pieces[i].size() > skip) {
                batch.push_back(
                    {const_cast<char*>(pieces[i].data() + skip), pieces[i].size() - skip});
            }
        }
        // Nothing but empty pieces is left, so everything is written.
        if (batch.empty()) {
            return 0;
        }
        ssize_t n = ::writev(fd, batch.data(), static_cast<int>(batch.size()));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        // Past the pieces written whole, to where the next write starts.
        auto left = static_cast<std::size_t>(n);
        // With pieces of 3 and 5 bytes and 4 written, the first takes 3 and leaves 1; the second
        // is not covered, so the next write starts at its byte 1. Empty pieces are passed even
        // when nothing is left.
        while (next < pieces.size() && pieces[next].size() - writtenOf <= left) {
            left -= pieces[next].size() - writtenOf;
            writtenOf = 0;
            ++next;
        }
        // Added rather than assigned, since one long piece may take several short writes.
        writtenOf += left;
    }
    return 0;
}

// A bare name lies in ".". For "/a" the folder is "/", where cutting at the slash would give an
// empty path.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether the group `gid` is the user's own private group: the user's
// primary group, named after the user, with no other members.
bool IsPrivateGroup(gid_t gid) {
    if (gid != ::getegid()) {
        return false;
    }
    std::vector<char> buffer(16384);
    struct passwd user {};
    struct passwd* userFound = nullptr;
    // Each lookup gets its own half of the buffer, because the user's name points into the first
    // half and is still compared after the group lookup. A lookup that fails counts as not
    // private.
    if (::getpwuid_r(::geteuid(), &user, buffer.data(), buffer.size() / 2, &userFound) != 0 ||
        userFound == nullptr) {
        return false;
    }
    struct group group {};
    struct group* groupFound = nullptr;
    char* groupBuffer = buffer.data() + buffer.size() / 2;
    if (::getgrgid_r(gid, &group, groupBuffer, buffer.size() / 2, &groupFound) != 0 ||
        groupFound == nullptr || std::strcmp(group.gr_name, user.pw_name) != 0) {
        return false;
    }
    for (char** member = group.gr_mem; *member != nullptr; ++member) {
        if (std::strcmp(*member, user.pw_name) != 0) {
            return false;
        }
    }
    return true;
}

bool IsOwnOrRoot(uid_t owner) {
    return owner == ::geteuid() || owner == 0;
}

// Whether somebody but the user (and root) can replace what lies in the
// folder that `folder` describes.
bool OthersMayChange(const struct stat& folder) {
    // The owner of a folder can change its mode at will, so for a foreign owner the mode bits are
    // not even asked.
    if (!IsOwnOrRoot(folder.st_uid)) {
        return true;
    }
    // With the sticky bit, only the owner of an entry, the owner of the folder and root may rename
    // or remove it. A folder of root's with mode 01777 therefore does not count as open to others.
    if ((folder.st_mode & S_ISVTX) != 0) {
        return false;
    }
    // Mode 0775 gives false when the group is the user's private one and true for a shared group;
    // 0777 gives true either way.
    return (folder.st_mode & S_IWOTH) != 0 ||
           ((folder.st_mode & S_IWGRP) != 0 && !IsPrivateGroup(folder.st_gid));
}

// Six letters or digits from the system's random source.
std::string RandomSuffix() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6] = {};
    // A short result counts as a failure too. The fallback only has to vary the name: the file is
    // created with O_EXCL, and a name already taken leads to another try.
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        // The clock and the address of a local still tell two tries apart.
        const auto seed = static_cast<unsigned long>(::time(nullptr)) ^
                          reinterpret_cast<std::uintptr_t>(&random) ^
                          static_cast<unsigned long>(::getpid());
        for (std::size_t i = 0; i < sizeof random; ++i) {
            random[i] = static_cast<unsigned char>(seed >> (i * 5));
        }
    }
    std::string suffix;
    for (const unsigned char byte : random) {
        // sizeof counts the closing NUL as well; less one, it is the 62 letters and digits.
        suffix += kLetters[byte % (sizeof kLetters - 1)];
    }
    return suffix;
}

// The reason for a file over the read cap, with the cap in units a learner
// reads at a glance.
std::string TooBigText(std::size_t maxBytes) {
    // The shifts round down: a cap of 32 << 20 bytes reads "32 MB", one of 1536 bytes "1 KB".
    const std::string cap = maxBytes >= (1u << 20) ? std::to_string(maxBytes >> 20) + " MB"
                            : maxBytes >= 1024     ? std::to_string(maxBytes >> 10) + " KB"
                                                   : std::to_string(maxBytes) + " 字节";
    return "文件太大（超过" + cap + "）";
}

}  // namespace

// The errors that file work commonly meets have fixed texts; any other number gets the system's
// own description behind a Chinese prefix.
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
        // Read from errno before any other call can change it. Only ENOENT counts as missing; a
        // path without permission, for one, just gets a reason.
        result.missing = errno == ENOENT;
        result.error = SystemErrorText(errno);
        return result;
    }
    struct stat st {};
    // Asks the open descriptor rather than the path, so that the file checked is the file read
    // even if the name is moved meanwhile.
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
    // Refused before a buffer is made, so a huge file costs no memory.
    if (static_cast<std::size_t>(st.st_size) > maxBytes) {
        result.error = TooBigText(maxBytes);
        return result;
    }
    // Taken before the first read, so that a change made during the reading can show up as a
    // difference in a later comparison.
    result.identity = IdentityOfStat(st);
    // One byte more than the file has, so that the read that finds its end
    // needs no larger buffer (and no copy of what was read).
    const std::size_t room = std::min(maxBytes, static_cast<std::size_t>(st.st_size) + 1);
    std::string bytes;
    ReserveLarge(bytes, room);
    bytes.resize(room);
    std::size_t used = 0;
    // The file may grow while it is read; read on until its end, within the cap.
    for (;;) {
        if (used == bytes.size()) {
            if (bytes.size() >= maxBytes) {
                // The buffer is full at the cap. One byte more tells a file of exactly maxBytes,
                // which is accepted, from a longer one.
                char probe = 0;
                const ssize_t more = ::read(fd.Get(), &probe, 1);
                if (more > 0) {
                    result.error = TooBigText(maxBytes);
                    return result;
                }
                break;
            }
            // Reached when more came than fstat announced: the file has grown, or it reports a
            // size smaller than its contents, as files under /proc do.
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
    // Cuts off the spare byte, and more if the file shrank while it was read.
    bytes.resize(used);
    result.bytes = std::move(bytes);
    return result;
}

// An empty file gives an empty string; nothing is returned only when the read failed.
std::optional<std::string> ReadFileBytes(const std::string& path, std::size_t maxBytes) {
    return ReadRegularFile(path, maxBytes).bytes;
}

// stat follows links, so a link to a regular file counts, while a folder or a dangling link does
// not.
bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// lstat looks at the entry itself, so a dangling link also counts as existing.
bool PathExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

FileIdentity IdentityOfStat(const struct stat& st) {
    FileIdentity identity;
    identity.device = st.st_dev;
    identity.inode = st.st_ino;
    identity.size = static_cast<std::int64_t>(st.st_size);
    // One number of nanoseconds, so that two changes within the same second can still differ.
    identity.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                          static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    return identity;
}

// Follows links as ReadRegularFile does, so both describe the file that a link leads to.
std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    return IdentityOfStat(st);
}

// Follows the links by hand, one at a time, because the owner and the folder of each are checked
// before it is followed. A path that is no link, or where nothing can be found, comes back as it
// is, so the name of a new file passes.
std::optional<std::string> ResolveTrustedPath(const std::string& start, std::string* error) {
    auto refuse = [&](std::string why) -> std::optional<std::string> {
        if (error != nullptr) {
            *error = std::move(why);
        }
        return std::nullopt;
    };
    std::string path = start;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return path;
        }
        const std::string name = "“" + FileNameOf(path) + "”";
        if (!IsOwnOrRoot(st.st_uid)) {
            return refuse(name + "是其他用户建立的符号链接，不经由它读写");
        }
        struct stat folder {};
        if (::stat(FolderOf(path).c_str(), &folder) != 0 || OthersMayChange(folder)) {
            return refuse(name + "是符号链接，所在文件夹其他用户也能改动，不经由它读写");
        }
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
        // readlink does not report a target it had to cut; one that fills the whole buffer may be
        // cut and is refused.
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) {
            return refuse(name + "：" + SystemErrorText(n < 0 ? errno : ENAMETOOLONG));
        }
        std::string target(buffer, static_cast<std::size_t>(n));
        // A relative target starts from the link's folder: "/a/b" pointing to "c" leads to "/a/c".
        path = target.starts_with('/') ? target : FolderOf(path) + "/" + target;
    }
    // Forty links were followed without reaching an end, as happens in a circle of links.
    return refuse(SystemErrorText(ELOOP));
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error,
                     const WriteOptions& options) {
    return WriteFileAtomic(path, std::span(&bytes, 1), error, options);
}

// The order is check, create, set the mode, write, sync, close, rename. A failure up to and
// including the rename leaves the old file in place, and once the temporary file exists, each
// failure also removes it.
bool WriteFileAtomic(const std::string& path, std::span<const std::string_view> pieces,
                     std::string* error, const WriteOptions& options) {
    auto refuse = [&](std::string why) {
        if (error != nullptr) {
            *error = std::move(why);
        }
        return false;
    };
    auto fail = [&](const std::string& what, int err) {
        return refuse(what + "：" + SystemErrorText(err));
    };
    std::string why;
    const std::optional<std::string> target = ResolveTrustedPath(path, &why);
    if (!target) {
        return refuse(std::move(why));
    }
    // Everything below happens in the one folder opened here, so that the
    // file checked is the file replaced, whatever is renamed meanwhile.
    const std::string name = FileNameOf(*target);
    FileDescriptor folder(::open(FolderOf(*target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0) {
        return fail("无法创建临时文件", errno);
    }
    struct stat st {};
    bool exists = false;
    // The links are already resolved, so one that appears here afterwards is not followed but
    // refused as no regular file.
    if (::fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(st.st_mode)) {
            return refuse("“" + name + "”不是普通文件，不能替换");
        }
        exists = true;
    } else if (errno != ENOENT) {
        return fail("无法读取文件信息", errno);
    } else if (!options.throughDanglingLink && *target != path) {
        // The resolved path differs from the given one, so a link was followed to a name that
        // holds nothing.
        return refuse("“" + FileNameOf(path) + "”是指向不存在的文件的符号链接");
    }
    // With `expected`, a file that has gone counts as changed too; with `expectMissing`, one that
    // has appeared does.
    if ((options.expected != nullptr && (!exists || IdentityOfStat(st) != *options.expected)) ||
        (options.expectMissing && exists)) {
        return refuse(options.changedReason);
    }

    std::string temp;
    int made = -1;
    for (int attempt = 0; attempt < 100 && made < 0; ++attempt) {
        // Made in the target's own folder, since a rename cannot cross file systems.
        temp = name + std::string(kTempFileMark) + RandomSuffix();
        // O_EXCL fails with EEXIST on a taken name, even a link, and the loop draws another
        // suffix. Mode 0600 keeps others out until the final mode is set.
        made = ::openat(folder.Get(), temp.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (made < 0 && errno != EEXIST) {
            return fail("无法创建临时文件", errno);
        }
    }
    if (made < 0) {
        return fail("无法创建临时文件", EEXIST);
    }
    FileDescriptor fd(made);
    // The error number comes in as an argument because unlinkat may overwrite errno.
    auto failAndRemove = [&](const std::string& what, int err) {
        ::unlinkat(folder.Get(), temp.c_str(), 0);
        return fail(what, err);
    };
    // The new file takes the permissions of the one it replaces, or those
    // asked for a new file.
    mode_t mode = 0;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        // The mask can only be read by setting it, so the old one is put back at once. It is
        // applied by hand because fchmod ignores it: 0666 with mask 022 gives 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = options.newFileMode & ~mask;
    }
    ::fchmod(fd.Get(), mode);

    if (const int err = WritePieces(fd.Get(), pieces); err != 0) {
        return failAndRemove("写入失败", err);
    }
    // The contents must reach the disk before the rename does, or a crash could leave the name
    // with an incomplete file.
    if (::fsync(fd.Get()) != 0) {
        return failAndRemove("写入失败", errno);
    }
    struct stat written {};
    // Taken after the last write; the rename keeps device, inode, size and modification time, so
    // this also describes the file under its final name.
    if (options.written != nullptr && ::fstat(fd.Get(), &written) == 0) {
        *options.written = IdentityOfStat(written);
    }
    // Some file systems report a failed write only at the close, so this is checked while the old
    // file is still in place.
    if (fd.Close() != 0) {
        return failAndRemove("写入失败", errno);
    }
    if (::renameat(folder.Get(), temp.c_str(), folder.Get(), name.c_str()) != 0) {
        return failAndRemove("无法替换文件", errno);
    }
    // The rename itself reaches the disk only with its folder.
    ::fsync(folder.Get());
    return true;
}

// Tries it out by making a file, since permission bits say nothing of a read-only file system. The
// probe carries the temporary mark and a six-character ending, so one left behind is recognised by
// IsTempFileName.
bool CheckFolderWritable(const std::string& folder, std::string* error) {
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

// The moment the program was loaded: no file of this run is older.
const timespec kProcessStart = [] {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}();

// The last mark counts, with something before it and exactly six ASCII letters or digits after it,
// the form RandomSuffix gives.
bool IsTempFileName(std::string_view name) {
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

timespec ProcessStartTime() {
    return kProcessStart;
}

// Nanoseconds decide only within the same second. A file dated exactly at the start counts as made
// by this run.
bool MadeBeforeThisRun(const struct stat& st) {
    return st.st_mtim.tv_sec < kProcessStart.tv_sec || (st.st_mtim.tv_sec == kProcessStart.tv_sec &&
                                                        st.st_mtim.tv_nsec < kProcessStart.tv_nsec);
}

// A folder that cannot be opened gives 0, just like one with nothing to remove.
int RemoveStaleTempFiles(const std::string& folder, StaleRule rule) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (!IsTempFileName(name)) {
            continue;
        }
        const std::string path = folder + "/" + std::string(name);
        struct stat st {};
        // lstat, so that a link with such a name is left alone, whatever it leads to.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            continue;
        }
        // A temporary file of this run may belong to a write still under way, so this rule spares
        // it, along with the files of other users.
        if (rule == StaleRule::LearnersFilesOfEarlierRuns &&
            (st.st_uid != ::geteuid() || !MadeBeforeThisRun(st))) {
            continue;
        }
        // A file that cannot be removed is not counted, and the sweep goes on with the next.
        if (::unlink(path.c_str()) == 0) {
            ++removed;
        }
    }
    ::closedir(dir);
    return removed;
}

}  // namespace vorlan
