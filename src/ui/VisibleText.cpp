/*
 * Trims the end of a text and estimates, always on the high side, how many characters fit in a
 * box.
 */
#include "ui/VisibleText.h"

#include <algorithm>

namespace vorlan {

std::string_view TrimTrailingBlanks(std::string_view text) {
    const std::size_t last = text.find_last_not_of(" \t\r\n\f\v");
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

// For 3000 × 0 pixels and font 8, narrowest is 1, giving 3001 × 1 = 3001.
std::size_t MostVisibleChars(int widthPx, int heightPx, int minFontPx) {
    const long long font = std::max(minFontPx, 1);
    const long long narrowest = std::max(font / 6, 1LL);
    const long long perLine = std::max(widthPx, 0) / narrowest + 1;
    const long long lines = std::max(heightPx, 0) / font + 1;
    return static_cast<std::size_t>(std::max(perLine * lines, 1LL));
}

}  // namespace vorlan
