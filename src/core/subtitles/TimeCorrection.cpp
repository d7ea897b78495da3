/*
 * Shifts the time tags at the start of each line of a subtitle text and copies the rest of the
 * line as it stands. A line walker hands each line and its break to a callback, which parses tags
 * off the front until the text there is no tag. A correction writes each tag back shifted; the
 * listing of leading tags walks the same way, so both see the same tags. Times are added as
 * integers, and no state is kept between calls.
 */
#include "core/subtitles/TimeCorrection.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/subtitles/LrcReader.h"
#include "core/text/Text.h"

namespace vorlan {

namespace {

// Nine digits keep the minutes below 10^9, so that they still fit 64 bits with plenty to spare
// when counted in thousandths of a second. A tenth digit stands where ":" must be, and the text is
// then no tag.
constexpr std::size_t kMaxMinuteDigits = 9;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Calls `visit(line, lineBreak)` for each line of `body`, in order: the line
// without its break, and the break (CR LF, LF, CR, or nothing for a last line
// without one).
template <typename Visit>
void ForEachLine(std::string_view body, Visit&& visit) {
    std::size_t start = 0;
    while (start < body.size()) {
        std::size_t end = body.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            end = body.size();
        }
        std::size_t next = end;
        if (next < body.size()) {
            // CR LF is one break of two bytes; taken as two it would add an empty line. A last
            // line without a break keeps next equal to end, so its break is empty.
            next += body[next] == '\r' && next + 1 < body.size() && body[next + 1] == '\n' ? 2 : 1;
        }
        visit(body.substr(start, end - start), body.substr(end, next - end));
        start = next;
    }
}

// Pads up to `width` but never cuts: with width 2, 5 gives "05" and 100 stays "100".
void AppendPadded(std::string& out, std::int64_t value, std::size_t width) {
    char buffer[32];
    const std::string_view digits = FormatInteger(value, buffer);
    if (digits.size() < width) {
        out.append(width - digits.size(), '0');
    }
    out += digits;
}

}  // namespace

std::optional<TimeTag> ParseTimeTag(std::string_view text, char open, char close) {
    TimeTag tag;
    std::size_t i = 0;
    if (i >= text.size() || text[i] != open) {
        return std::nullopt;
    }
    ++i;
    while (i < text.size() && IsDigit(text[i]) && tag.minuteDigits < kMaxMinuteDigits) {
        tag.minutes = tag.minutes * 10 + (text[i] - '0');
        ++tag.minuteDigits;
        ++i;
    }
    // The length is tested before the three bytes are read. The seconds may be above 59: "[00:75]"
    // is a tag of 75000 ms.
    if (tag.minuteDigits == 0 || i + 3 > text.size() || text[i] != ':' || !IsDigit(text[i + 1]) ||
        !IsDigit(text[i + 2])) {
        return std::nullopt;
    }
    tag.secondsMs = ((text[i + 1] - '0') * 10 + (text[i + 2] - '0')) * 1000;
    i += 3;
    if (i < text.size() && text[i] == '.') {
        ++i;
        // The first decimal counts 100 ms, the second 10, the third 1, so ".5" adds 500 and ".345"
        // adds 345. A fourth digit is left standing and fails the test for the closing bracket.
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
    if (i >= text.size() || text[i] != close) {
        return std::nullopt;
    }
    tag.length = i + 1;
    return tag;
}

void AppendShiftedTag(std::string& out, const TimeTag& tag, std::int64_t offsetMs) {
    // Two decimals unless the tag had three: the seconds in hundredths or
    // thousandths, the shift rounded to that unit. Seconds past 60 carry
    // into the minutes, and a time below zero is zero.
    const int decimals = tag.decimals == 3 ? 3 : 2;
    const std::int64_t unitsPerSecond = decimals == 3 ? 1000 : 100;
    const std::int64_t msPerUnit = 1000 / unitsPerSecond;
    const std::int64_t minuteUnits = 60 * unitsPerSecond;
    // "[01:59.90]" moved by 500 ms is 6000 + 5990 + 50 = 12040 hundredths, which is written as
    // "[02:00.40]".
    const std::int64_t units = tag.minutes * minuteUnits + tag.secondsMs / msPerUnit +
                               std::llround(static_cast<double>(offsetMs) / msPerUnit);
    const std::int64_t minutes = std::max<std::int64_t>(units, 0) / minuteUnits;
    const std::int64_t seconds = std::max<std::int64_t>(units, 0) % minuteUnits;
    out += '[';
    AppendPadded(out, minutes, std::max<std::size_t>(tag.minuteDigits, 2));
    out += ':';
    AppendPadded(out, seconds / unitsPerSecond, 2);
    out += '.';
    AppendPadded(out, seconds % unitsPerSecond, static_cast<std::size_t>(decimals));
    out += ']';
}

std::vector<LeadingTimeTag> LeadingTimeTags(std::string_view body) {
    std::vector<LeadingTimeTag> tags;
    ForEachLine(body, [&](std::string_view line, std::string_view) {
        // `line` is a view into `body`, so the distance between their pointers is the line's
        // offset.
        std::size_t offset = static_cast<std::size_t>(line.data() - body.data());
        while (const std::optional<TimeTag> tag = ParseTimeTag(line)) {
            tags.push_back({offset, *tag});
            offset += tag->length;
            line.remove_prefix(tag->length);
        }
    });
    return tags;
}

std::optional<double> TimeOffsetSecondsOf(std::string_view text) {
    for (const TimeOffsetItem& item : kTimeOffsetItems) {
        if (item.text == text) {
            return item.seconds;
        }
    }
    return std::nullopt;
}

std::optional<std::string> CorrectSubtitleText(std::string_view fileText, double offsetSeconds) {
    // Without a NUL, find gives npos; the minimum makes that the text's size, so the tail appended
    // at the end is empty.
    const std::size_t nul = std::min(fileText.find('\0'), fileText.size());
    const std::string_view body = fileText.substr(0, nul);
    const std::size_t firstText = body.find_first_not_of("\r\n");
    if (body.find(']') == std::string_view::npos ||
        (firstText != std::string_view::npos && body[firstText] == ']')) {
        return std::nullopt;
    }
    // Rounded, because the floating-point product may fall just short of a whole millisecond.
    const std::int64_t offsetMs = std::llround(offsetSeconds * 1000);

    std::string corrected;
    // The extra eighth is for tags that grow, such as "[0:05]" becoming "[00:05.00]"; it is only a
    // reserve, not a limit.
    corrected.reserve(fileText.size() + fileText.size() / 8);
    ForEachLine(body, [&](std::string_view line, std::string_view lineBreak) {
        if (line.empty()) {
            return;
        }
        while (const std::optional<TimeTag> tag = ParseTimeTag(line)) {
            AppendShiftedTag(corrected, *tag, offsetMs);
            line.remove_prefix(tag->length);
        }
        // What is left starts with no tag; a tag further inside the line is copied unshifted.
        corrected += line;
        corrected += lineBreak;
    });
    corrected += fileText.substr(nul);
    return corrected;
}

}  // namespace vorlan
