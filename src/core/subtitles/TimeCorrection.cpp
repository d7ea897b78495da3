#include "core/subtitles/TimeCorrection.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/subtitles/LrcReader.h"
#include "core/text/Text.h"

namespace vorlan {

namespace {

constexpr std::size_t kMaxMinuteDigits = 9;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A time tag at the start of `text`, taken apart.
struct TimeTag {
    std::size_t length = 0;  // bytes, "[" and "]" included
    std::size_t minuteDigits = 0;
    std::int64_t minutes = 0;
    int decimals = 0;            // as written: 0 to 3
    std::int64_t secondsMs = 0;  // seconds and decimals, in milliseconds
};

std::optional<TimeTag> ParseTimeTag(std::string_view text) {
    TimeTag tag;
    std::size_t i = 0;
    if (i >= text.size() || text[i] != '[') {
        return std::nullopt;
    }
    ++i;
    while (i < text.size() && IsDigit(text[i]) && tag.minuteDigits < kMaxMinuteDigits) {
        tag.minutes = tag.minutes * 10 + (text[i] - '0');
        ++tag.minuteDigits;
        ++i;
    }
    if (tag.minuteDigits == 0 || i + 3 > text.size() || text[i] != ':' || !IsDigit(text[i + 1]) ||
        !IsDigit(text[i + 2])) {
        return std::nullopt;
    }
    tag.secondsMs = ((text[i + 1] - '0') * 10 + (text[i + 2] - '0')) * 1000;
    i += 3;
    if (i < text.size() && text[i] == '.') {
        ++i;
        std::int64_t unit = 100;
        while (i < text.size() && IsDigit(text[i]) && tag.decimals < 3) {
            tag.secondsMs += (text[i] - '0') * unit;
            unit /= 10;
            ++tag.decimals;
            ++i;
        }
        if (tag.decimals == 0) {
            return std::nullopt;
        }
    }
    if (i >= text.size() || text[i] != ']') {
        return std::nullopt;
    }
    tag.length = i + 1;
    return tag;
}

void AppendPadded(std::string& out, std::int64_t value, std::size_t width) {
    char buffer[32];
    const std::string_view digits = FormatInteger(value, buffer);
    if (digits.size() < width) {
        out.append(width - digits.size(), '0');
    }
    out += digits;
}

// Appends `tag` shifted by `offsetMs`.
void AppendShiftedTag(std::string& out, const TimeTag& tag, std::int64_t offsetMs) {
    // Two decimals unless the tag had three: the seconds in hundredths or
    // thousandths, the shift rounded to that unit.
    const int decimals = tag.decimals == 3 ? 3 : 2;
    const std::int64_t unitsPerSecond = decimals == 3 ? 1000 : 100;
    const std::int64_t msPerUnit = 1000 / unitsPerSecond;
    const std::int64_t minuteUnits = 60 * unitsPerSecond;
    std::int64_t minutes = tag.minutes;
    std::int64_t seconds =
        tag.secondsMs / msPerUnit + std::llround(static_cast<double>(offsetMs) / msPerUnit);
    if (seconds >= minuteUnits) {
        minutes += 1;
        seconds -= minuteUnits;
    } else if (seconds < 0) {
        if (minutes - 1 < 0) {
            minutes = 0;
            seconds = 0;
        } else {
            minutes -= 1;
            seconds += minuteUnits;
        }
    }
    out += '[';
    AppendPadded(out, minutes, std::max<std::size_t>(tag.minuteDigits, 2));
    out += ':';
    AppendPadded(out, seconds / unitsPerSecond, 2);
    out += '.';
    AppendPadded(out, seconds % unitsPerSecond, static_cast<std::size_t>(decimals));
    out += ']';
}

}  // namespace

std::optional<double> TimeOffsetSecondsOf(std::string_view text) {
    for (const TimeOffsetItem& item : kTimeOffsetItems) {
        if (item.text == text) {
            return item.seconds;
        }
    }
    return std::nullopt;
}

std::optional<std::string> CorrectSubtitleText(std::string_view fileText, double offsetSeconds) {
    const std::size_t nul = std::min(fileText.find('\0'), fileText.size());
    const std::string_view body = fileText.substr(0, nul);
    const std::size_t firstText = body.find_first_not_of("\r\n");
    if (body.find(']') == std::string_view::npos ||
        (firstText != std::string_view::npos && body[firstText] == ']')) {
        return std::nullopt;
    }
    const std::int64_t offsetMs = std::llround(offsetSeconds * 1000);

    std::string corrected;
    corrected.reserve(fileText.size() + fileText.size() / 8);
    std::size_t start = 0;
    while (start < body.size()) {
        std::size_t end = body.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            end = body.size();
        }
        std::size_t next = end;
        if (next < body.size()) {
            next += body[next] == '\r' && next + 1 < body.size() && body[next + 1] == '\n' ? 2 : 1;
        }
        std::string_view line = body.substr(start, end - start);
        if (!line.empty()) {
            while (const std::optional<TimeTag> tag = ParseTimeTag(line)) {
                AppendShiftedTag(corrected, *tag, offsetMs);
                line.remove_prefix(tag->length);
            }
            corrected += line;
            corrected += body.substr(end, next - end);
        }
        start = next;
    }
    corrected += fileText.substr(nul);
    return corrected;
}

}  // namespace vorlan
