#include "ui/VisibleText.h"

#include <algorithm>

namespace vorlan {

namespace {

// A byte that continues a UTF-8 character (10xxxxxx) starts none.
bool ContinuesCharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0u) == 0x80u;
}

// The offset of the start of the character after `maxChars` characters from
// `from`, or the text's size when it ends before.
std::size_t SkipChars(std::string_view text, std::size_t from, std::size_t maxChars) {
    std::size_t at = from;
    std::size_t count = 0;
    while (at < text.size()) {
        if (!ContinuesCharacter(text[at])) {
            if (count == maxChars) {
                return at;
            }
            ++count;
        }
        ++at;
    }
    return text.size();
}

std::size_t CountChars(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char byte) { return !ContinuesCharacter(byte); }));
}

}  // namespace

std::string_view Utf8Prefix(std::string_view text, std::size_t maxChars) {
    return text.substr(0, SkipChars(text, 0, maxChars));
}

std::string_view Utf8Middle(std::string_view text, std::size_t maxChars) {
    // Every character takes at least one byte: a text of few bytes is short.
    if (text.size() <= maxChars) {
        return text;
    }
    const std::size_t total = CountChars(text);
    if (total <= maxChars) {
        return text;
    }
    const std::size_t begin = SkipChars(text, 0, (total - maxChars) / 2);
    const std::size_t end = SkipChars(text, begin, maxChars);
    return text.substr(begin, end - begin);
}

std::string_view TrimTrailingBlanks(std::string_view text) {
    const std::size_t last = text.find_last_not_of(" \t\r\n\f\v");
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::size_t MostVisibleChars(int widthPx, int heightPx, int minFontPx) {
    const long long font = std::max(minFontPx, 1);
    const long long narrowest = std::max(font / 6, 1LL);
    const long long perLine = std::max(widthPx, 0) / narrowest + 1;
    const long long lines = std::max(heightPx, 0) / font + 1;
    return static_cast<std::size_t>(std::max(perLine * lines, 1LL));
}

}  // namespace vorlan
