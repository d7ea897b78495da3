/*
 * Finds the original and the translation of a subtitle line, either around a bar in one row or in
 * two rows with the same start. The results are views into the rows' texts, so the rows must
 * outlive them and stay unchanged.
 */
#include "core/subtitles/BilingualLine.h"

#include <algorithm>
#include <cstddef>

namespace vorlan {

namespace {

std::string_view WithoutEndingBreaks(std::string_view text) {
    const std::size_t last = text.find_last_not_of("\r\n");
    return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

}  // namespace

BilingualText SplitBilingual(std::string_view lineText) {
    const std::string_view text = WithoutEndingBreaks(lineText);
    // "a|b|c" gives "a" and "b|c"; "a|" counts as having a translation, though an empty one.
    const std::size_t bar = text.find('|');
    if (bar == std::string_view::npos) {
        return {text, {}, false};
    }
    return {text.substr(0, bar), text.substr(bar + 1), true};
}

bool HasBilingualLines(const std::vector<SubtitleRow>& rows) {
    return std::any_of(rows.begin(), rows.end(), [](const SubtitleRow& row) {
        return row.text.find('|') != std::string::npos;
    });
}

bool HasTranslationPairs(const std::vector<SubtitleRow>& rows) {
    if (rows.empty() || rows.size() % 2 != 0) {
        return false;
    }
    // Rows are in time order, so rows that start together stand together.
    for (std::size_t i = 0; i < rows.size(); i += 2) {
        // The second test refuses four rows with one start, which would otherwise pass as two
        // pairs.
        if (rows[i].startMs != rows[i + 1].startMs ||
            (i + 2 < rows.size() && rows[i + 2].startMs == rows[i].startMs)) {
            return false;
        }
    }
    return true;
}

BilingualText BilingualLineOf(const std::vector<SubtitleRow>& rows, int row,
                              bool translationPairs) {
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) {
        return {};
    }
    if (!translationPairs) {
        return SplitBilingual(rows[static_cast<std::size_t>(row)].text);
    }
    // Rows 4 and 5 both give 4, the pair's original.
    const auto first = static_cast<std::size_t>(row - row % 2);
    // A last row without a partner is split on its own, which keeps the read of `first + 1` within
    // the table.
    if (first + 1 >= rows.size()) {
        return SplitBilingual(rows[first].text);
    }
    return {WithoutEndingBreaks(rows[first].text), WithoutEndingBreaks(rows[first + 1].text), true};
}

}  // namespace vorlan
