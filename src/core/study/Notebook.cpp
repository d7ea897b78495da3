/*
 * Keeps study notes as dated text files. NotebookEntry turns one subtitle line into a note with
 * its lesson and time, NotebookFileName derives a name from the local time, and WriteNotebookFile
 * puts a finished text under the first such name still free in the folder. The functions share no
 * state.
 */
#include "core/study/Notebook.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>

#include "core/subtitles/TimeText.h"
#include "core/text/FileIO.h"
#include "core/text/PrivateFolder.h"
#include "core/text/Text.h"
#include "core/text/TextCodec.h"

namespace vorlan {

namespace {

constexpr TextForm kNotebookForm{TextEncoding::Utf8, false, LineBreakStyle::CrLf};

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

std::string NotebookEntry(std::string_view lineText, std::string_view lessonPath,
                          std::int64_t startMs) {
    // The line's own closing breaks go first, so that the bracket stays on the same line as the
    // text. A negative start is shown as zero.
    return std::string(WithoutTrailingBreaks(lineText)) + " 〔" + FileNameOf(lessonPath) + " " +
           LrcTimeText(std::max<std::int64_t>(startMs, 0)) + "〕\r\n";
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
        // Something already standing under the folder's name gets a message of its own, since the
        // system's error text alone would not tell the learner what is in the way.
        if (fs::exists(fs::status(folder, ec))) {
            return fail("“" + folder + "”不是文件夹，而是一个同名的文件");
        }
        return fail("无法创建文件夹“" + folder + "”：" + SystemErrorText(createError));
    }
    std::string crLfText(text);
    NormalizeLineBreaks(crLfText);
    for (int copy = 1; copy < std::numeric_limits<int>::max(); ++copy) {
        const std::string path = folder + "/" + std::string(prefix) + NotebookFileName(when, copy);
        // symlink_status does not follow links, so a link whose target is gone still counts as a
        // taken name.
        if (fs::exists(fs::symlink_status(path, ec))) {
            continue;
        }
        // A missing name is what the search hopes for. Another error, such as a denied permission,
        // would come back for every copy number, so it ends the search.
        if (ec && ec != std::errc::no_such_file_or_directory) {
            return fail(path + "：" + SystemErrorText(ec.value()));
        }
        // The notes are the learner's: readable by the owner only, and a
        // file that appeared under the name meanwhile is not replaced.
        WriteOptions options;
        options.newFileMode = 0600;
        options.expectMissing = true;
        std::string reason;
        if (!WriteFileAtomic(path, EncodeTextFile(crLfText, kNotebookForm), &reason, options)) {
            return fail(reason);
        }
        return path;
    }
    return fail("同一分钟内的记错本文件太多");
}

}  // namespace vorlan
