/*
 * Keeps one recording per lesson line in memory and writes it to a WAV file when asked. Keep fills
 * the map, Find and Save read it by line, and Save remembers the path it wrote so that the same
 * recording is not written twice. SaveVoiceTake does the writing, under the first free name in the
 * day's folder.
 */
#include "core/study/VoiceTakes.h"

#include <filesystem>
#include <limits>

#include "core/media/WavFile.h"
#include "core/text/FileIO.h"
#include "core/text/PrivateFolder.h"

namespace vorlan {

void VoiceTakes::Keep(VoiceTake take) {
    if (take.recording.samples.empty()) {
        return;
    }
    // The saved path starts empty again, so a new take gets a file of its own even when the
    // earlier one was saved.
    takes_[std::move(take.line)] = Kept{std::move(take.recording), {}};
}

const VoiceRecording* VoiceTakes::Find(const LineKey& line) const {
    // The pointer returned leads into the map, so it must not be used after ForgetLesson has
    // dropped the line; a later Keep changes the recording behind it.
    const auto found = takes_.find(line);
    return found == takes_.end() ? nullptr : &found->second.recording;
}

void VoiceTakes::ForgetLesson(const std::string& lesson) {
    std::erase_if(takes_, [&](const auto& entry) { return entry.first.lesson == lesson; });
}

std::string VoiceTakes::Save(const LineKey& line, const std::string& notebookFolder,
                             const LocalDateTime& when, std::string* error) {
    const auto found = takes_.find(line);
    if (found == takes_.end()) {
        if (error != nullptr) {
            *error = "这一句还没有录音";
        }
        return {};
    }
    Kept& kept = found->second;
    // A file deleted since the last save is written again. A failed save leaves the path empty, so
    // the next call tries afresh.
    if (kept.savedPath.empty() || !FileExists(kept.savedPath)) {
        kept.savedPath = SaveVoiceTake(notebookFolder, when, line, kept.recording, error);
    }
    return kept.savedPath;
}

std::string VoiceDayFolderName(const LocalDateTime& when) {
    return std::to_string(when.year) + "年" + std::to_string(when.month) + "月" +
           std::to_string(when.day) + "日";
}

std::string VoiceTakeFileName(std::string_view lessonPath, int row, int copy) {
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    std::string_view name = lessonPath.substr(lessonPath.find_last_of('/') + 1);
    const std::size_t dot = name.find_last_of('.');
    // A dot at the very start is not taken for an extension. "a/unit.01.mp3" with row 4 and copy 2
    // gives "unit.01-第5句-我的跟读(2).wav".
    if (dot != std::string_view::npos && dot > 0) {
        name = name.substr(0, dot);
    }
    std::string fileName = std::string(name) + "-第" + std::to_string(row + 1) + "句-我的跟读";
    if (copy > 1) {
        fileName += "(" + std::to_string(copy) + ")";
    }
    return fileName + ".wav";
}

std::string SaveVoiceTake(const std::string& notebookFolder, const LocalDateTime& when,
                          const LineKey& line, const VoiceRecording& recording,
                          std::string* error) {
    std::string reason;
    const std::string folder = notebookFolder + "/" + VoiceDayFolderName(when);
    int folderError = 0;
    if (!MakePrivateFolders(folder, &folderError)) {
        reason = "无法创建文件夹“" + folder + "”：" + SystemErrorText(folderError);
    } else {
        const std::string bytes = MonoPcmWavBytes(recording.samples, recording.sampleRate);
        for (int copy = 1; copy < std::numeric_limits<int>::max(); ++copy) {
            const std::string path = folder + "/" + VoiceTakeFileName(line.lesson, line.row, copy);
            if (PathExists(path)) {
                continue;
            }
            // The learner's voice is theirs alone; a file that appeared under
            // the name meanwhile is not replaced.
            WriteOptions options;
            options.newFileMode = 0600;
            options.expectMissing = true;
            if (WriteFileAtomic(path, bytes, &reason, options)) {
                return path;
            }
            // Only taken names move the loop on; a failed write ends it, with its reason, and is
            // not tried under the next number.
            break;
        }
    }
    if (error != nullptr) {
        *error = reason;
    }
    return {};
}

}  // namespace vorlan
