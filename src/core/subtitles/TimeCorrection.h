// Time correction of a subtitle file: every time tag shifted by a fraction of
// a second, the rest of the text kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlan {

// An item of the time-offset box: its text, read as a number, is the shift of
// the table in milliseconds; `seconds` is the shift written into the file.
struct TimeOffsetItem {
    std::string_view text;
    double seconds;
};

// The ten items of the time-offset box, in the box's order.
inline constexpr TimeOffsetItem kTimeOffsetItems[] = {
    {"+500", 0.5},  {"+400", 0.4},  {"+300", 0.3},  {"+200", 0.2},  {"+100", 0.1},
    {"-100", -0.1}, {"-200", -0.2}, {"-300", -0.3}, {"-400", -0.4}, {"-500", -0.5},
};

// The file shift of the item whose text is exactly `text`; nothing for any
// other text.
std::optional<double> TimeOffsetSecondsOf(std::string_view text);

// A time tag taken apart: "[" minutes (one to nine digits) ":" two digits of
// seconds, then "." and one to three decimals or nothing, and "]".
struct TimeTag {
    std::size_t length = 0;  // bytes, "[" and "]" included
    std::size_t minuteDigits = 0;
    std::int64_t minutes = 0;
    int decimals = 0;            // as written: 0 to 3
    std::int64_t secondsMs = 0;  // seconds and decimals, in milliseconds
};

// The time tag at the very start of `text`; nothing when it begins with none.
// The same form between other brackets ("<00:12.34>", the word times of a
// word-timed line) with `open` and `close`.
std::optional<TimeTag> ParseTimeTag(std::string_view text, char open = '[', char close = ']');

// Appends `tag` moved by `offsetMs` in the form a correction writes it: its
// minutes' digits kept (at least two), two decimals, or three when it had
// three, the move rounded to that unit; seconds past 60 carry into the
// minutes (which may so gain a digit), and a time below zero is zero.
void AppendShiftedTag(std::string& out, const TimeTag& tag, std::int64_t offsetMs);

// A time tag that begins a line, or follows such a tag directly: where its
// "[" stands in the text.
struct LeadingTimeTag {
    std::size_t offset = 0;
    TimeTag tag;
};

// The leading time tags of the lines of `body` (a text without a NUL; lines
// end with CR LF, LF or CR), in the text's order: the tags a correction
// shifts.
std::vector<LeadingTimeTag> LeadingTimeTags(std::string_view body);

// A subtitle file's whole text as decoded without loss (DecodeText: the
// file's own line breaks, a NUL and what follows it included) with its time
// tags shifted by `offsetSeconds`, ready to be written back byte for byte but
// for the correction. Nothing when there is nothing to save (the text before
// the NUL holds no "]", or its first byte after any line breaks is "]").
//
// Each line that begins with time tags gets every leading tag shifted. A time
// tag is "[" minutes (one to nine digits) ":" two digits of seconds, then "."
// and one to three decimals or nothing, and "]". A shifted tag keeps its
// minutes' digits (at least two) and is written with two decimals, or three
// when it had three; seconds that pass 60 carry into the minutes, and a tag
// that would go below zero becomes zero. Minutes that gain a digit keep it
// ("[99:59.90]" a second later is "[100:00.90]").
// Empty lines go (as NormalizeLyricText drops them); everything else stays:
// lines that do not begin with a time tag (information tags, untimed text),
// each line's own line break (CR LF, LF or CR), the last line without one
// when it had none, and the part from the first NUL on.
std::optional<std::string> CorrectSubtitleText(std::string_view fileText, double offsetSeconds);

}  // namespace vorlan
