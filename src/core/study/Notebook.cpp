#include "core/study/Notebook.h"

#include <filesystem>
#include <limits>

#include "core/text/FileIO.h"
#include "core/text/TextCodec.h"

namespace vorlan {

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
                              std::string_view text) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (int copy = 1; copy < std::numeric_limits<int>::max(); ++copy) {
        const std::string path = folder + "/" + NotebookFileName(when, copy);
        if (std::filesystem::exists(path, ec)) {
            continue;
        }
        if (ec) {
            return {};
        }
        return WriteFileAtomic(path, Utf8ToGb18030(text)) ? path : std::string();
    }
    return {};
}

}  // namespace vorlan
