#pragma once

#include <string>
#include <string_view>

#include "core/text/Text.h"

namespace vorlan {

// One row of the subtitle table: the four columns as text.
struct SubtitleRow {
    std::string startMs;   // column 0: start in whole milliseconds
    std::string timeText;  // column 1: the time text as written in the file
    std::string lineNo;    // column 2: 1-based line number
    std::string text;      // column 3: the line's text with its trailing line break
    bool operator==(const SubtitleRow&) const = default;
};

// A row is odd when its line number (column 2) is odd; an empty or
// non-numeric line number makes it even.
inline bool IsOddLineNumber(std::string_view lineNo) {
    return TruncateToInt(TextToNumber(lineNo)) % 2 != 0;
}

}  // namespace vorlan
