#include "core/speed/ToolProcesses.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "core/media/WavFile.h"
#include "core/text/FileIO.h"
#include "core/text/Text.h"

namespace vorlan {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The number whose digits start at `at`; `at` moves past them. -1 when no
// digit stands there.
long long ReadNumber(std::string_view text, std::size_t& at) {
    if (at >= text.size() || !IsDigit(text[at])) {
        return -1;
    }
    long long value = 0;
    while (at < text.size() && IsDigit(text[at])) {
        value = value < 1'000'000'000'000LL ? value * 10 + (text[at] - '0') : value;
        ++at;
    }
    return value;
}

// LAME's last "Frame#  N/M" in `text` as a percentage, and where it stood.
int LastFramePercent(std::string_view text, std::size_t& where) {
    constexpr std::string_view kFrame = "Frame#";
    for (std::size_t at = text.rfind(kFrame); at != std::string_view::npos;
         at = at == 0 ? std::string_view::npos : text.rfind(kFrame, at - 1)) {
        std::size_t i = at + kFrame.size();
        while (i < text.size() && text[i] == ' ') {
            ++i;
        }
        const long long done = ReadNumber(text, i);
        if (done < 0 || i >= text.size() || text[i] != '/') {
            continue;
        }
        ++i;
        const long long total = ReadNumber(text, i);
        if (total <= 0) {
            continue;
        }
        where = at;
        return static_cast<int>(done >= total ? 100 : done * 100 / total);
    }
    return -1;
}

// The last "N%" in `text` (digits right before the sign), and where it stood.
int LastPercentSign(std::string_view text, std::size_t& where) {
    for (std::size_t at = text.rfind('%'); at != std::string_view::npos;
         at = at == 0 ? std::string_view::npos : text.rfind('%', at - 1)) {
        std::size_t start = at;
        while (start > 0 && IsDigit(text[start - 1])) {
            --start;
        }
        if (start == at) {
            continue;
        }
        std::size_t i = start;
        const long long percent = ReadNumber(text, i);
        where = start;
        return static_cast<int>(percent > 100 ? 100 : percent);
    }
    return -1;
}

// What the learner is told when a file of the run cannot be written, by the
// errno of the write that failed.
std::string WriteFailureText(int err) {
    switch (err) {
        case ENOSPC:
        case EDQUOT:
            return "磁盘已满";
        case EACCES:
        case EPERM:
        case EROFS:
            return "课文所在文件夹不可写入";
        default:
            return SystemErrorText(err);
    }
}

// Whether the file system of the open folder `fd` has no room left: a
// program that failed there most likely failed for that.
bool NoRoomLeft(int fd) {
    struct statvfs st {};
    return ::fstatvfs(fd, &st) == 0 && st.f_bavail == 0;
}

}  // namespace

int OpenTrustedInput(const std::string& path, std::string* error) {
    const std::string name = "“" + FileNameOf(path) + "”";
    const std::optional<std::string> target = ResolveTrustedPath(path, error);
    if (!target) {
        return -1;
    }
    // O_NOFOLLOW: a link laid at the resolved name since is not followed.
    const int fd =
        ::open(target->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = errno == ELOOP ? name + "已被换成符号链接，不经由它读写"
                                : "无法读取" + name + "：" + SystemErrorText(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *error = name + "不是普通文件";
        return -1;
    }
    return fd;
}

ToolRunFiles::ToolRunFiles(const ToolCommand& command)
    : arguments_(command.arguments),
      outputArgument_(command.outputArgument),
      inputArgument_(command.inputArgument) {
    std::string why;
    if (inputArgument_) {
        input_ = OpenTrustedInput(arguments_[*inputArgument_], &why);
        if (input_ < 0) {
            failure_ = ToolOutcome{ToolEnd::NotRead, 0, why};
            return;
        }
    }
    const auto notWritten = [this](std::string detail) {
        failure_ = ToolOutcome{ToolEnd::NotWritten, 0, std::move(detail)};
    };
    const std::optional<std::string> target = ResolveTrustedPath(command.Output(), &why);
    if (!target) {
        notWritten(why);
        return;
    }
    const std::size_t slash = target->rfind('/');
    name_ = FileNameOf(*target);
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : target->substr(0, slash);
    folder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) {
        notWritten(SystemErrorText(errno));
        return;
    }
    // Made in the folder just opened, whatever is renamed meanwhile.
    std::string pattern = "/proc/self/fd/" + std::to_string(folder_) + "/." + name_ +
                          std::string(kTempFileMark) + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        notWritten(WriteFailureText(errno));
        return;
    }
    privateName_ = FileNameOf(pattern);
    private_ =
        ::openat(folder_, privateName_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (private_ < 0) {
        notWritten(SystemErrorText(errno));
        ::unlinkat(folder_, privateName_.c_str(), AT_REMOVEDIR);
        return;
    }
    // Held while the run goes, and let go when the process ends however it
    // ends: a start-up that finds it held leaves the folder alone.
    ::flock(private_, LOCK_EX | LOCK_NB);
}

ToolRunFiles::~ToolRunFiles() {
    if (private_ >= 0) {
        const int listing = ::dup(private_);
        if (DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing)) {
            while (const dirent* entry = ::readdir(dir)) {
                const std::string_view name = entry->d_name;
                if (name != "." && name != "..") {
                    ::unlinkat(private_, entry->d_name, 0);
                }
            }
            ::closedir(dir);
        } else if (listing >= 0) {
            ::close(listing);
        }
        // The folder made here goes only while it still stands at its name:
        // another account may have moved it and laid something else there.
        struct stat made {};
        struct stat there {};
        if (::fstat(private_, &made) == 0 &&
            ::fstatat(folder_, privateName_.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
            made.st_dev == there.st_dev && made.st_ino == there.st_ino) {
            ::unlinkat(folder_, privateName_.c_str(), AT_REMOVEDIR);
        }
        ::close(private_);
    }
    for (const int fd : {folder_, input_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

namespace {

// Removes the private folder `name` of an earlier run from the open folder
// `folder` when it is certainly one of ours: the learner's own, mode 0700,
// not held by a run that goes on (in this process or any other), and holding
// nothing but the learner's own regular file of the output's name.
bool RemoveStaleRunFolder(int folder, const std::string& name) {
    const std::size_t mark = name.rfind(kTempFileMark);
    if (name.size() < 2 || name[0] != '.' || mark == std::string::npos || mark < 2 ||
        !IsTempFileName(name)) {
        return false;
    }
    const std::string output = name.substr(1, mark - 1);
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0700) {
        return false;
    }
    const int run = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (run < 0) {
        return false;
    }
    struct stat opened {};
    bool ours = ::fstat(run, &opened) == 0 && opened.st_ino == st.st_ino &&
                opened.st_dev == st.st_dev && ::flock(run, LOCK_EX | LOCK_NB) == 0;
    bool outputThere = false;
    const int listing = ours ? ::dup(run) : -1;
    if (DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing)) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view entryName = entry->d_name;
            if (entryName == "." || entryName == "..") {
                continue;
            }
            struct stat file {};
            outputThere = entryName == output &&
                          ::fstatat(run, entry->d_name, &file, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISREG(file.st_mode) && file.st_uid == ::geteuid();
            ours = ours && outputThere;
        }
        ::closedir(dir);
    } else {
        ours = false;
        if (listing >= 0) {
            ::close(listing);
        }
    }
    const bool removed = ours && (!outputThere || ::unlinkat(run, output.c_str(), 0) == 0) &&
                         ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0;
    ::close(run);
    return removed;
}

}  // namespace

int RemoveStaleRunFolders(const std::string& folder) {
    const int opened = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int listing = opened < 0 ? -1 : ::dup(opened);
    DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing);
    if (dir == nullptr) {
        for (const int fd : {opened, listing}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        return 0;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    int removed = 0;
    for (const std::string& name : names) {
        removed += RemoveStaleRunFolder(opened, name) ? 1 : 0;
    }
    ::close(opened);
    return removed;
}

std::vector<std::string> ToolRunFiles::Arguments() const {
    std::vector<std::string> arguments = arguments_;
    // "./": a name that starts with "-" is no option.
    arguments[outputArgument_] = "./" + name_;
    if (inputArgument_) {
        arguments[*inputArgument_] = "/dev/fd/" + std::to_string(input_);
    }
    return arguments;
}

std::uint64_t ToolRunFiles::WrittenBytes() const {
    struct stat st {};
    return private_ >= 0 && ::fstatat(private_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
               ? static_cast<std::uint64_t>(st.st_size)
               : 0;
}

ToolOutcome ToolRunFiles::Finish(ToolOutcome exit) {
    // A program that could not write for want of room says so in its own
    // words, if at all; the file system tells.
    const auto full = [&exit] {
        exit.end = ToolEnd::NotWritten;
        exit.exitCode = 0;
        exit.detail = WriteFailureText(ENOSPC);
        return exit;
    };
    if (exit.end != ToolEnd::Done) {
        return exit.end != ToolEnd::NotFound && private_ >= 0 && NoRoomLeft(private_) ? full()
                                                                                      : exit;
    }
    const int written =
        ::openat(private_, name_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const bool playable = written >= 0 && ReadWavHeaderOf(written).kind == WavKind::Playable;
    // Our mark goes into the copy before it is put in place: what carries it
    // is ours to replace and to remove, anything else at its name the
    // learner's.
    const int marking = playable ? AddProgramMark(written) : 0;
    if (written >= 0) {
        ::close(written);
    }
    if (!playable) {
        if (NoRoomLeft(private_)) {
            return full();
        }
        exit.end = ToolEnd::NoOutput;
        return exit;
    }
    if (marking != 0) {
        exit.end = ToolEnd::NotWritten;
        exit.detail = WriteFailureText(marking);
        return exit;
    }
    struct stat st {};
    if (::fstatat(folder_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
        exit.end = ToolEnd::NotWritten;
        exit.detail = "“" + name_ + "”不是普通文件，不能替换";
    } else if (::renameat(private_, name_.c_str(), folder_, name_.c_str()) != 0) {
        exit.end = ToolEnd::NotWritten;
        exit.detail = WriteFailureText(errno);
    }
    return exit;
}

int ToolPercent(std::string_view output) {
    std::size_t frameAt = 0;
    std::size_t signAt = 0;
    const int frames = LastFramePercent(output, frameAt);
    const int sign = LastPercentSign(output, signAt);
    if (frames < 0 || (sign >= 0 && signAt > frameAt)) {
        return sign;
    }
    return frames;
}

}  // namespace vorlan
