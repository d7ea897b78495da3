// The study notebook's files: dated text files in the notebook folder, one
// per save, never replacing an earlier one.
#pragma once

#include <string>
#include <string_view>

#include "core/player/PlayerServices.h"

namespace vorlan {

// The name of a notebook saved at `when`: year, "年", month, "月", day, "日",
// hour (0 to 23), "时", minute, ".txt", all without leading zeros, as in
// "2019年3月15日9时5.txt". A `copy` above 1 names a further file of the same
// minute: "2019年3月15日9时5(2).txt".
std::string NotebookFileName(const LocalDateTime& when, int copy = 1);

// Writes `text` (UTF-8) as GB18030 bytes, nothing added, to the first name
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
