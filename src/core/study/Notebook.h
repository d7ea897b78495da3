// The study notebook's files: dated text files in the notebook folder, one
// per save, never replacing an earlier one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/stage/PlayerServices.h"

namespace vorlan {

// The name of a notebook saved at `when`: year, "年", month, "月", day, "日",
// hour (0 to 23), "时", minute, ".txt", all without leading zeros, as in
// "2019年3月15日9时5.txt". A `copy` above 1 names a further file of the same
// minute: "2019年3月15日9时5(2).txt".
std::string NotebookFileName(const LocalDateTime& when, int copy = 1);

// One recorded line as the notebook keeps it: the line's text (as the
// subtitle table holds it, without its closing line break), then the lesson's
// file name and the line's start in brackets, and a CR LF:
// "Excuse me!|打扰一下！ 〔001&002－Excuse Me.mp3 00:05.31〕\r\n". `lessonPath`
// is the lesson's path (bytes); `startMs` the line's start in the lesson.
// The bracketed part leads the learner back from a note to its line.
std::string NotebookEntry(std::string_view lineText, std::string_view lessonPath,
                          std::int64_t startMs);

// Writes `text` (UTF-8) as UTF-8 bytes without a byte-order mark, every line
// break (LF, lone CR) as CR LF so that editors on any system read it, and
// nothing else added, to the first name
// for `when` that is not yet taken in `folder`, `prefix` before the name,
// creating the folder (0700) when it is missing. The file is readable by
// its owner only. Returns the path written, or empty text when nothing could
// be written; `error` (when given) then receives the reason, in Chinese, for
// the learner: a file standing where the folder should be, a folder that
// cannot be created, a full disk.
std::string WriteNotebookFile(const std::string& folder, const LocalDateTime& when,
                              std::string_view text, std::string* error = nullptr,
                              std::string_view prefix = {});

}  // namespace vorlan
