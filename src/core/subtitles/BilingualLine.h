// The two languages of a bilingual lesson's line, for showing them each in
// its own place. A file gives them in one of two ways: both on one line,
// "Excuse me!|打扰一下！", or as two lines with one time, the line first
// and its translation after it. The rows stay as the reader made them (the
// engine counts them); only the display takes the languages apart.
#pragma once

#include <string_view>
#include <vector>

#include "core/subtitles/SubtitleRow.h"

namespace vorlan {

struct BilingualText {
    std::string_view original;
    std::string_view translation;  // empty when the line has none
    bool hasTranslation = false;
    bool operator==(const BilingualText&) const = default;
};

// A row's text taken apart at its first "|": the original before it, the
// translation after it; a text without "|" is all original. The line
// breaks that end the text belong to neither part.
BilingualText SplitBilingual(std::string_view lineText);

// Whether some row's text holds a "|": the table shows the translation
// column, and the parity modes' tip says both languages share each line.
bool HasBilingualLines(const std::vector<SubtitleRow>& rows);

// Whether the rows are lines and their translations with one time each:
// every start is that of exactly two rows, and there is at least one. The
// reader keeps rows that start together in the file's order, so each pair
// is rows 2k (the original) and 2k + 1 (its translation).
bool HasTranslationPairs(const std::vector<SubtitleRow>& rows);

// The two languages of the line that row `row` shows: with translation pairs
// (HasTranslationPairs), the texts of the pair's two rows, whichever of them
// `row` is; otherwise SplitBilingual of the row's own text. Nothing for a
// row that is not in the table.
BilingualText BilingualLineOf(const std::vector<SubtitleRow>& rows, int row, bool translationPairs);

}  // namespace vorlan
