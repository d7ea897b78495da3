// Any text through the time correction: it never fails, keeps the order of
// the lines that are not empty, leaves every line that does not begin with
// "[" as it was, keeps every line's own line break and the part from the
// first NUL on, and a shift there and back
// gives the file back (less its empty lines) when every tag is an ordinary
// one far enough from zero.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/subtitles/LrcReader.h"
#include "core/subtitles/SubtitleFile.h"
#include "core/subtitles/TimeCorrection.h"

namespace {

// A line of a file's text: its content and its own line break.
struct Line {
    std::string_view content;
    std::string_view lineBreak;
};

std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::size_t next = end;
        if (next < text.size()) {
            next += text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n' ? 2 : 1;
        }
        lines.push_back({text.substr(start, end - start), text.substr(end, next - end)});
        start = next;
    }
    return lines;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "[mm:ss.cc]" with seconds below 60, at least 0.5 s and minutes below 99,
// not followed by another "[": a tag that +0.5 s and back gives unchanged.
bool IsPlainTag(std::string_view content) {
    if (content.size() < 10 || content[0] != '[' || content[3] != ':' || content[6] != '.' ||
        content[9] != ']') {
        return false;
    }
    for (const std::size_t i : {1, 2, 4, 5, 7, 8}) {
        if (!IsDigit(content[i])) {
            return false;
        }
    }
    const int minutes = (content[1] - '0') * 10 + (content[2] - '0');
    const int seconds = (content[4] - '0') * 10 + (content[5] - '0');
    const int centis = (content[7] - '0') * 10 + (content[8] - '0');
    return seconds < 60 && minutes < 99 && minutes * 6000 + seconds * 100 + centis >= 50 &&
           (content.size() == 10 || content[10] != '[');
}

void CheckWholeFile(std::string_view text, double seconds) {
    using namespace vorlan;
    const std::optional<std::string> corrected = CorrectSubtitleText(text, seconds);
    if (!corrected) {
        return;
    }
    const std::size_t nul = std::min(text.find('\0'), text.size());
    const std::size_t correctedNul = std::min(corrected->find('\0'), corrected->size());
    if (std::string_view(*corrected).substr(correctedNul) != text.substr(nul)) {
        std::abort();
    }
    std::vector<Line> kept;
    bool plain = true;
    for (const Line& line : SplitLines(text.substr(0, nul))) {
        if (!line.content.empty()) {
            kept.push_back(line);
            plain = plain && (!line.content.starts_with('[') || IsPlainTag(line.content));
        }
    }
    const std::vector<Line> after =
        SplitLines(std::string_view(*corrected).substr(0, correctedNul));
    if (after.size() != kept.size()) {
        std::abort();
    }
    std::string withoutEmptyLines;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (after[i].lineBreak != kept[i].lineBreak ||
            (!kept[i].content.starts_with('[') && after[i].content != kept[i].content)) {
            std::abort();
        }
        withoutEmptyLines += kept[i].content;
        withoutEmptyLines += kept[i].lineBreak;
    }
    withoutEmptyLines += text.substr(nul);
    if (plain) {
        const std::optional<std::string> back = CorrectSubtitleText(*corrected, -seconds);
        if (!back || *back != withoutEmptyLines) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlan;
    if (size == 0) {
        return 0;
    }
    const double seconds = kTimeOffsetItems[data[0] % std::size(kTimeOffsetItems)].seconds;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    CheckWholeFile(text, seconds);
    if (const std::optional<std::string> corrected = CorrectSubtitleText(text, seconds)) {
        ReadLrcRows(LyricTextOf(*corrected));
    }
    return 0;
}
