// The learner's recordings of the lesson's lines for this run of the
// program: the last one of each line, kept in memory until the program ends
// (or the lesson's lines change), and saved on the learner's word as a WAV
// file in the notebook folder, in a folder of the day.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "core/media/VoiceInput.h"
#include "core/player/PlayerServices.h"

namespace vorlan {

class VoiceTakes {
  public:
    // Keeps `take` as its line's recording, in place of an earlier one. A
    // take without samples is not kept: the earlier one stays.
    void Keep(VoiceTake take);

    // The line's last recording; nothing when it has none.
    const VoiceRecording* Find(const LineKey& line) const;

    // Forgets the recordings of `lesson`'s lines, whose rows no longer name
    // the lines they were made for (a line split or joined, the lines found
    // anew).
    void ForgetLesson(const std::string& lesson);

    // Saves the line's recording (SaveVoiceTake) into the day's folder under
    // `notebookFolder`. Saving the same recording again writes nothing and
    // gives the file written before, while it is still there. Returns the
    // path, or empty text with the reason in `error` (when given): no
    // recording of the line, or what SaveVoiceTake says.
    std::string Save(const LineKey& line, const std::string& notebookFolder,
                     const LocalDateTime& when, std::string* error = nullptr);

  private:
    struct Kept {
        VoiceRecording recording;
        std::string savedPath;
    };
    std::map<LineKey, Kept> takes_;
};

// The folder of the day `when` in the notebook folder: year, "年", month,
// "月", day, "日", without leading zeros, as the notebook's file names begin:
// "2019年3月15日".
std::string VoiceDayFolderName(const LocalDateTime& when);

// The name of the recording of line `row` (0 for the first) of the lesson at
// `lessonPath`: the lesson's file name less its last extension, "-第",
// the line's number from 1, "句-我的跟读", and ".wav"; a `copy` above 1 adds
// "(2)", "(3)", ... before ".wav".
std::string VoiceTakeFileName(std::string_view lessonPath, int row, int copy = 1);

// Writes `recording` as a mono 16-bit WAV file into the folder of the day
// `when` under `notebookFolder` (made, 0700, when missing), under the first
// VoiceTakeFileName not yet taken there: an earlier recording of the line is
// never replaced. The file is readable by its owner only, and is never put
// beside the lesson. Returns the path written, or empty text when nothing
// could be written, with the reason, in Chinese, in `error` (when given).
std::string SaveVoiceTake(const std::string& notebookFolder, const LocalDateTime& when,
                          const LineKey& line, const VoiceRecording& recording,
                          std::string* error = nullptr);

}  // namespace vorlan
