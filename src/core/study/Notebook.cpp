#include "core/study/Notebook.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <limits>

#include "core/text/FileIO.h"
#include "core/text/PrivateFolder.h"
#include "core/text/TextCodec.h"

namespace vorlan {

namespace {

// Makes the notebook file just written at `path` readable by its owner only:
// the notes are the learner's. The file is opened without following a link,
// so nothing but the file written is changed.
void KeepPrivate(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid()) {
        ::fchmod(fd, 0600);
    }
    ::close(fd);
}

}  // namespace

std::string NotebookFileName(const LocalDateTime& when, int copy) {
    std::string name = std::to_string(when.year) + "年" + std::to_string(when.month) + "月" +
                       std::to_string(when.day) + "日" + std::to_string(when.hour) + "时" +
                       std::to_string(when.minute);
    if (copy > 1) {
        name += "(" + std::to_string(copy) + ")";
    }
    return name + ".txt";
}

std::string WriteNotebookFile(const std::string& folder, const LocalDateTime& when,
                              std::string_view text, std::string* error, std::string_view prefix) {
    auto fail = [error](std::string reason) {
        if (error != nullptr) {
            *error = std::move(reason);
        }
        return std::string();
    };
    namespace fs = std::filesystem;
    std::error_code ec;
    int createError = 0;
    if (!MakePrivateFolders(folder, &createError)) {
        if (fs::exists(fs::status(folder, ec))) {
            return fail("“" + folder + "”不是文件夹，而是一个同名的文件");
        }
        return fail("无法创建文件夹“" + folder + "”：" + SystemErrorText(createError));
    }
    for (int copy = 1; copy < std::numeric_limits<int>::max(); ++copy) {
        const std::string path = folder + "/" + std::string(prefix) + NotebookFileName(when, copy);
        if (fs::exists(fs::symlink_status(path, ec))) {
            continue;
        }
        if (ec && ec != std::errc::no_such_file_or_directory) {
            return fail(path + "：" + SystemErrorText(ec.value()));
        }
        std::string reason;
        if (!WriteFileAtomic(path, Utf8ToGb18030(text), &reason)) {
            return fail(reason);
        }
        KeepPrivate(path);
        return path;
    }
    return fail("同一分钟内的记错本文件太多");
}

}  // namespace vorlan
