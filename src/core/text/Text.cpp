/*
 * Turns text into numbers and back, and splits, searches, trims and cuts text. Numbers become text
 * through FormatInteger and FormatNumber, which fill a 32-byte buffer owned by the caller; the
 * functions that return or assign a string wrap these two with a buffer on their own stack. The
 * splitting and replacing functions return copies, while the trimming and cutting ones return
 * views that live only as long as the text passed in. The cuts by character walk the bytes with
 * SkipChars and so always end where a character starts or the text ends. Nothing is kept between
 * calls.
 */
#include "core/text/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

namespace vorlan {

std::optional<std::int64_t> ParseInteger(std::string_view text, bool allowNegative) {
    if (text.empty() || (!allowNegative && text.front() == '-') || text.front() == '+') {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Stopping early is a failure too: "12a" parses as 12 but leaves `end` at the "a". A lone "-"
    // or a number beyond 64 bits sets `ec`.
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

double TextToNumber(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t digitsStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
    }
    // `end` moves past the point only when a digit follows it, so "5.x" ends after the 5 and ".5"
    // is taken whole. An exponent is never read: "1e5" gives 1.
    std::size_t end = i;
    if (i < text.size() && text[i] == '.') {
        std::size_t j = i + 1;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') {
            ++j;
        }
        if (j > i + 1) {
            end = j;
        }
    }
    // Neither digits before a point nor a point with digits after it: "", "-", "." and "abc" all
    // end here.
    if (end == digitsStart) {
        return 0.0;
    }
    double value = 0.0;
    const auto* first = text.data() + digitsStart;
    const auto* last = text.data() + end;
    // "5." is the number 5: from_chars does not take a trailing point.
    if (*(last - 1) == '.') {
        --last;
    }
    if (std::from_chars(first, last, value).ec != std::errc()) {
        // Only an out-of-range value can fail here.
        value = std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

std::int64_t TruncateToInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // As a double this literal rounds up to 2^63, one more than the largest 64-bit integer. The
    // comparison must therefore include equality, because casting 2^63 itself would be undefined.
    constexpr double limit = 9223372036854775807.0;
    if (value >= limit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value <= -limit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(value);
}

// The longest result, the minimum value, takes 20 characters, so the conversion cannot run out of
// room. No terminating zero is written; only the returned view gives the length.
std::string_view FormatInteger(std::int64_t value, char (&buffer)[32]) {
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return {buffer, static_cast<std::size_t>(result.ptr - buffer)};
}

std::string_view FormatNumber(double value, char (&buffer)[32]) {
    // Infinities and NaN are written "0", so the text always reads back as a finite number.
    if (!std::isfinite(value)) {
        return FormatInteger(0, buffer);
    }
    // Whole numbers (what times and counts mostly are) need no general
    // formatting: a value within two units in the last place of a whole
    // number of at most 15 digits rounds to exactly that number at 15
    // significant digits, so its digits are the number's own.
    const double whole = std::nearbyint(value);
    // The tolerance scales with the whole number: for 65299.99999999999 it is about 2.9e-11,
    // enough to accept 65300. Around zero it is 0, so only zero itself passes and tiny values go
    // on to the general formatting.
    if (std::fabs(whole) < 1e15 &&
        std::fabs(value - whole) <=
            std::fabs(whole) * (2 * std::numeric_limits<double>::epsilon())) {
        return FormatInteger(static_cast<std::int64_t>(whole), buffer);
    }
    // Rounding to 15 significant digits removes the noise of binary fractions.
    int n = std::snprintf(buffer, sizeof buffer, "%.15g", value);
    const char* exponentMark = static_cast<const char*>(std::memchr(buffer, 'e', n));
    if (exponentMark != nullptr && std::atoi(exponentMark + 1) > 0) {
        // Large magnitudes: the rounded digits followed by zeros, so that no
        // digit beyond the fifteenth shows binary noise. Magnitudes of 1e31
        // and beyond do not fit and keep the exponent form.
        char digits[sizeof buffer];
        // The digits are set aside first because the result is written over the same buffer. For
        // 1.5e+20 they are "15".
        int count = 0;
        for (const char* p = buffer; p < exponentMark; ++p) {
            if (*p >= '0' && *p <= '9') {
                digits[count++] = *p;
            }
        }
        const bool negative = buffer[0] == '-';
        // The first digit stands before the point, so the other count - 1 digits use up part of
        // the exponent: 1.5e+20 needs 20 - 1 = 19 zeros. This form appears only from exponent 15
        // on, with at most 15 digits, so the count of zeros is never negative.
        const int zeros = std::atoi(exponentMark + 1) - (count - 1);
        const int length = (negative ? 1 : 0) + count + zeros;
        // The view needs no terminator, so all 32 bytes may be used. A minus sign takes one of
        // them, so negative numbers run out one power of ten sooner. When the text does not fit,
        // the buffer is untouched and `n` still measures the exponent form.
        if (length <= static_cast<int>(sizeof buffer)) {
            char* out = buffer;
            if (negative) {
                *out++ = '-';
            }
            out = std::copy(digits, digits + count, out);
            out = std::fill_n(out, zeros, '0');
            return {buffer, static_cast<std::size_t>(out - buffer)};
        }
    } else if (exponentMark != nullptr) {
        // Tiny magnitudes: positional with 17 decimals; what rounds away is 0.
        const double rounded = std::strtod(buffer, nullptr);
        n = std::snprintf(buffer, sizeof buffer, "%.17f", rounded);
        // The point stops this loop, so it cannot run off the front: 1e-05 becomes "0.00001", and
        // 1e-18 shrinks to "0." and then "0".
        while (buffer[n - 1] == '0') {
            --n;
        }
        if (buffer[n - 1] == '.') {
            --n;
        }
    }
    // A tiny negative number such as -1e-18 is left as "-0" here; it must read "0" like any other
    // zero.
    if ((n == 2 && buffer[0] == '-' && buffer[1] == '0') || (n == 1 && buffer[0] == '0')) {
        return FormatInteger(0, buffer);
    }
    return {buffer, static_cast<std::size_t>(n)};
}

std::string NumberToText(double value) {
    char buffer[32];
    return std::string(FormatNumber(value, buffer));
}

void SetNumberText(std::string& field, double value) {
    char buffer[32];
    field.assign(FormatNumber(value, buffer));
}

void SetIntegerText(std::string& field, std::int64_t value) {
    char buffer[32];
    field.assign(FormatInteger(value, buffer));
}

std::vector<std::string> SplitText(std::string_view text, std::string_view separator) {
    std::vector<std::string> segments;
    // An empty separator would match at `start` without moving it, and the loop would never end;
    // the text is returned as one segment instead.
    if (text.empty() || separator.empty()) {
        if (!text.empty()) {
            segments.emplace_back(text);
        }
        return segments;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t found = text.find(separator, start);
        if (found == std::string_view::npos) {
            if (start < text.size()) {
                segments.emplace_back(text.substr(start));
            }
            return segments;
        }
        // With "," the text "a,,b," gives "a", "" and "b": the empty middle is kept, the empty end
        // is not.
        segments.emplace_back(text.substr(start, found - start));
        start = found + separator.size();
    }
}

std::string TextBefore(std::string_view text, std::string_view separator) {
    const std::size_t found = text.find(separator);
    // An empty result also comes from a separator at the very start, so callers cannot tell that
    // from a missing one.
    if (found == std::string_view::npos || separator.empty()) {
        return {};
    }
    return std::string(text.substr(0, found));
}

std::string TextAfterLast(std::string_view text, std::string_view separator) {
    const std::size_t found = text.rfind(separator);
    if (found == std::string_view::npos || separator.empty()) {
        return {};
    }
    return std::string(text.substr(found + separator.size()));
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    if (from.empty()) {
        return std::string(text);
    }
    result.reserve(text.size());
    std::size_t start = 0;
    while (true) {
        const std::size_t found = text.find(from, start);
        if (found == std::string_view::npos) {
            result.append(text.substr(start));
            return result;
        }
        result.append(text.substr(start, found - start));
        result.append(to);
        // The search resumes after the match in the source, never in the inserted text, so
        // replacing "a" by "aa" ends. Matches do not overlap: "aaa" with "aa" replaced by "b" is
        // "ba".
        start = found + from.size();
    }
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::string FileNameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string_view WithoutTrailingBreaks(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

char FoldAsciiCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    // Checked first because the subtraction below is unsigned and would wrap for a shorter text.
    if (text.size() < suffix.size()) {
        return false;
    }
    const std::string_view tail = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (FoldAsciiCase(tail[i]) != FoldAsciiCase(suffix[i])) {
            return false;
        }
    }
    return true;
}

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
            // The check waits for the next starting byte, so the last counted character keeps its
            // continuation bytes: in "aéb" two characters end at offset 3, since "é" takes two
            // bytes.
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
    // With an odd surplus the extra character is dropped on the right: 7 characters cut to 4 lose
    // one on the left and two on the right. The return above keeps this subtraction from wrapping.
    const std::size_t begin = SkipChars(text, 0, (total - maxChars) / 2);
    const std::size_t end = SkipChars(text, begin, maxChars);
    return text.substr(begin, end - begin);
}

// Escaping the backslash itself keeps the result unambiguous: a tab becomes \t, while a backslash
// followed by "t" becomes \\t. On false nothing has been appended, so the caller must add `c`.
bool AppendFieldEscape(std::string& out, char c) {
    switch (c) {
        case '\\':
            out += "\\\\";
            return true;
        case '\t':
            out += "\\t";
            return true;
        case '\r':
            out += "\\r";
            return true;
        case '\n':
            out += "\\n";
            return true;
        default:
            return false;
    }
}

}  // namespace vorlan
