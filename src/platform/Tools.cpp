#include "platform/Tools.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QStandardPaths>
#include <QString>

namespace vorlan {

namespace {

// True when `path` is of `type`, belongs to this user and is writable by
// neither its group nor others. A link is followed only where `followLink`
// says so (the data folder may be reached through one).
bool OwnedAndPrivate(const std::string& path, mode_t type, bool followLink = false) {
    struct stat status {};
    const int result = followLink ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status);
    return result == 0 && (status.st_mode & S_IFMT) == type && status.st_uid == ::geteuid() &&
           (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::string FindTool(const std::string& dataDir, const std::string& folderName,
                     const std::string& name) {
    const std::string folder = dataDir + "/" + folderName;
    const std::string own = folder + "/" + name;
    if (OwnedAndPrivate(dataDir, S_IFDIR, true) && OwnedAndPrivate(folder, S_IFDIR) &&
        OwnedAndPrivate(own, S_IFREG) && ::access(own.c_str(), X_OK) == 0) {
        return own;
    }
    return QStandardPaths::findExecutable(QString::fromStdString(name)).toStdString();
}

ToolPaths FindTools(const std::string& dataDir) {
    return {FindTool(dataDir, "Encoder", "lame"),
            FindTool(dataDir, "soundstretch", "soundstretch")};
}

}  // namespace vorlan
