#include "platform/Tools.h"

#include <unistd.h>

#include <QStandardPaths>
#include <QString>
#include <filesystem>

namespace vorlan {

namespace {

std::string FindTool(const std::string& folder, const std::string& name) {
    const std::filesystem::path own = std::filesystem::path(folder) / name;
    std::error_code error;
    if (std::filesystem::is_regular_file(own, error) && ::access(own.c_str(), X_OK) == 0) {
        return own.string();
    }
    return QStandardPaths::findExecutable(QString::fromStdString(name)).toStdString();
}

}  // namespace

ToolPaths FindTools(const std::string& dataDir) {
    return {FindTool(dataDir + "/Encoder", "lame"),
            FindTool(dataDir + "/soundstretch", "soundstretch")};
}

}  // namespace vorlan
