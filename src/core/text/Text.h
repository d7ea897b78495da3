// The text rules every part of the player shares: state is kept as text, and
// numbers, splits and searches over that text behave the same everywhere.
//
// All text is UTF-8 held in std::string. Lengths, prefixes and comparisons
// count and compare bytes; an ASCII (or any whole UTF-8) separator can never
// match inside another character, so splitting is safe on the raw bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlan {

// The whole of `text` as a whole decimal number, for numbers typed on a
// command line: digits with a "-" before them only when `allowNegative`, no
// "+", no spaces; nothing for anything else or a number beyond 64 bits.
std::optional<std::int64_t> ParseInteger(std::string_view text, bool allowNegative);

// The leading decimal number of `text`: an optional sign, digits, and an
// optional point followed by digits ("12.5abc" is 12.5, "-3" is -3, ".5" is
// 0.5). Text that does not start with such a number reads as 0.
double TextToNumber(std::string_view text);

// Converts a floating-point value to an integer by truncating toward zero.
// Values outside the 64-bit range saturate; NaN gives 0.
std::int64_t TruncateToInt(double value);

// Writes a number as text: whole numbers without a decimal point, everything
// with at most 15 significant digits, so that floating-point noise such as
// 65299.99999999999 is written "65300" and 0.1 + 0.2 is written "0.3".
// Magnitudes below 1e-17 are written "0"; magnitudes of 1e31 and beyond, far
// from anything the player keeps, are written in exponent form.
std::string NumberToText(double value);

// The same into a caller's buffer, without allocating: returns the written
// text, which lives in `buffer`.
std::string_view FormatNumber(double value, char (&buffer)[32]);
std::string_view FormatInteger(std::int64_t value, char (&buffer)[32]);

// Assigns the number's text to `field` without allocating when the field's
// storage is large enough (always true for short numbers).
void SetNumberText(std::string& field, double value);
void SetIntegerText(std::string& field, std::int64_t value);

// Splits `text` at every occurrence of `separator` (which must not be empty).
// Each separator ends one segment, so a leading separator and two adjacent
// separators give empty segments; the text after the last separator is a
// segment only when it is not empty. Empty text gives no segments.
std::vector<std::string> SplitText(std::string_view text, std::string_view separator);

// The part of `text` before the first `separator`; empty when it does not occur.
std::string TextBefore(std::string_view text, std::string_view separator);

// The part of `text` after the last `separator`; empty when it does not occur.
std::string TextAfterLast(std::string_view text, std::string_view separator);

// Every occurrence of `from` (not empty) replaced by `to`, scanning left to right.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

bool Contains(std::string_view text, std::string_view part);

// The last part of a path, after its last "/"; the whole path when it holds
// none.
std::string FileNameOf(std::string_view path);

// `text` without the line breaks (CR, LF) at its end: a subtitle line's text
// without the break that closed it.
std::string_view WithoutTrailingBreaks(std::string_view text);

// ASCII letters in lower case; every other byte as it is.
char FoldAsciiCase(char c);

// Whether `text` ends in `suffix`, ASCII letters compared without regard to
// case (".MP3" ends in ".mp3"), as file names are matched on the desktops
// learners come from.
bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix);

// Appends the escape of `c` when it is one that a line of tab-separated
// fields cannot hold as it is (backslash, tab, CR, LF: \\ \t \r \n) and
// says whether it did; other characters are left to the caller.
bool AppendFieldEscape(std::string& out, char c);

// Cuts that count characters (code points) instead of bytes, for showing a
// long text in part: no cut splits a character.

// At most the first `maxChars` characters of the UTF-8 `text`. Reads no
// further than the cut, so its cost does not grow with the text.
std::string_view Utf8Prefix(std::string_view text, std::size_t maxChars);

// At most `maxChars` characters from the middle of the UTF-8 `text`, as many
// left of its centre as right of it: what stays in view when a line centred
// in a window is cut at both edges.
std::string_view Utf8Middle(std::string_view text, std::size_t maxChars);

}  // namespace vorlan
