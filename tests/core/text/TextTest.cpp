/*
 * Pins down the small text helpers case by case: numbers to and from text, splitting, replacing
 * and file names. Most tests walk a table of inputs and expected results, so a new rule is a new
 * row. The number tests belong together: TextToNumber reads decimal text, TruncateToInt cuts a
 * double down to an integer, and NumberToText rounds to 15 significant digits, so the last two may
 * answer differently for the same double.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "core/text/Text.h"

namespace vorlan {
namespace {

// The accepted form is at most one sign, digits, and a point with digits on at least one side.
// Reading stops at the first character that doesn't fit, and what came before counts: "1e5" is 1,
// "0x10" is 0 and "12:30" is 12. Leading spaces and full-width digits are not skipped or
// converted, so they give 0.
TEST(TextToNumberTest, ReadsTheLeadingDecimalNumber) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"", 0},
        {"abc", 0},
        {"12", 12},
        {"12.5abc", 12.5},
        {"-3", -3},
        {"+7", 7},
        {".5", 0.5},
        {"-.5", -0.5},
        {"5.", 5},
        {"5.x", 5},
        {"1e5", 1},
        {" 12", 0},
        {"+", 0},
        {"-", 0},
        {".", 0},
        {"+-3", 0},
        {"0x10", 0},
        {"007", 7},
        {"1.2.3", 1.2},
        {"12:30", 12},
        {"１２", 0},
        {"-0", 0},
        {"05.30", 5.3},
        {"65300", 65300},
        {"99999999999999999999", 1e20},
        {"-500", -500},
        {"3.0303", 3.0303},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(TextToNumber(c.text), c.value) << c.text;
    }
    // A one with 400 zeros is beyond the largest double, about 1.8e308, and becomes infinity, not
    // an error.
    EXPECT_TRUE(std::isinf(TextToNumber("1" + std::string(400, '0'))));
}

// Converting a double outside the range of the integer type is undefined in C++, so the limits and
// NaN need answers of their own: the nearest limit, and 0. 65299.99999999999 gives 65299 here,
// though NumberToText shows it as 65300.
TEST(TruncateToIntTest, TruncatesTowardZeroAndSaturates) {
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    const struct {
        double value;
        std::int64_t integer;
    } cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {0.999999, 0},
        {-0.5, 0},
        {65299.99999999999, 65299},
        {1e30, max},
        {-1e30, min},
        {std::numeric_limits<double>::infinity(), max},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TruncateToInt(c.value), c.integer) << c.value;
    }
}

// Rounding to 15 digits hides binary noise, so 0.1 + 0.2 reads "0.3". Exponents are written out:
// 123456789012345678 keeps 15 digits and fills up with zeros, and 1.5e-10 gets its leading zeros.
// What comes out as zero loses its sign, and NaN and infinity read "0".
TEST(NumberToTextTest, WholeNumbersWithoutPointAtMostFifteenDigits) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {65300, "65300"},
        {65299.99999999999, "65300"},
        {0.1 + 0.2, "0.3"},
        {1.5, "1.5"},
        {-2.25, "-2.25"},
        {1234.5, "1234.5"},
        {-500, "-500"},
        {1e15, "1000000000000000"},
        {123456789012345678.0, "123456789012346000"},
        {1e20, "100000000000000000000"},
        {-9.9e29, "-990000000000000000000000000000"},
        {0.000123, "0.000123"},
        {1e-5, "0.00001"},
        {-1e-5, "-0.00001"},
        {1.5e-10, "0.00000000015"},
        {1e-20, "0"},
        {-1e-20, "0"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
        {std::numeric_limits<double>::infinity(), "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberToText(c.value), c.text) << c.value;
        // Starts with other contents to show that SetNumberText replaces the field and doesn't
        // append to it.
        std::string field = "old";
        SetNumberText(field, c.value);
        EXPECT_EQ(field, c.text) << c.value;
    }
}

// Numbers at and beside whole numbers, where times and counts lie, read as
// the 15 significant digits of the general form say: nothing in between
// may turn a near miss into a whole number, or a whole one into a fraction.
TEST(NumberToTextTest, NumbersBesideWholeOnesReadAsFifteenSignificantDigits) {
    std::vector<double> values;
    for (const double whole : {1.0, 7.0, 10.0, 999.0, 5300.0, 65300.0, 3599990.0, 1e9, 123456789.0,
                               99999999999999.0, 999999999999999.0}) {
        for (const double sign : {1.0, -1.0}) {
            double up = sign * whole;
            double down = sign * whole;
            values.push_back(up);
            // Six neighbouring doubles on each side of the whole number. The first above 1.0 is
            // about 1.0000000000000002, which 15 digits round to "1".
            for (int step = 0; step < 6; ++step) {
                up = std::nextafter(up, std::numeric_limits<double>::infinity());
                down = std::nextafter(down, -std::numeric_limits<double>::infinity());
                values.push_back(up);
                values.push_back(down);
            }
            for (const double off : {1e-9, 1e-7, 1e-5, 0.001, 0.4999, 0.5}) {
                values.push_back(sign * (whole + off));
                values.push_back(sign * (whole - off));
            }
        }
    }
    for (const double value : values) {
        char expected[64];
        // The C library's %.15g serves as the reference. It turns to an exponent once the rounded
        // value needs 16 digits, as 999999999999999.5 does with "1e+15", and those values are
        // passed over.
        std::snprintf(expected, sizeof expected, "%.15g", value);
        if (std::string_view(expected).find('e') != std::string_view::npos) {
            continue;  // written out in full instead, as tested above
        }
        EXPECT_EQ(NumberToText(value), expected) << value;
    }
}

// Magnitudes too large to write out in full still give a bounded text.
TEST(NumberToTextTest, HugeMagnitudesStayInsideTheBuffer) {
    for (const double value : {1e31, -1e31, 1e300, -1.7e308}) {
        char buffer[32];
        // The result is a view, so the buffer has to outlive it. The digits aren't fixed at this
        // size; what must hold is the length and the sign.
        const std::string_view text = FormatNumber(value, buffer);
        EXPECT_LE(text.size(), sizeof buffer) << value;
        EXPECT_EQ(text.front() == '-', value < 0) << text;
    }
}

TEST(NumberToTextTest, IntegersAsText) {
    std::string field;
    // The smallest value is the hard one: its magnitude has no positive int64_t, and with its sign
    // it takes 20 characters.
    for (const std::int64_t value :
         {std::int64_t{0}, std::int64_t{-1}, std::int64_t{818},
          std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}) {
        SetIntegerText(field, value);
        EXPECT_EQ(field, std::to_string(value));
    }
}

struct SplitCase {
    const char* text;
    const char* separator;
    std::vector<std::string> segments;
};

// A separator ends a segment, so one at the very end adds no empty segment after it: "a," gives
// one segment and "a,," gives "a" and "". One at the start does give an empty first segment, and
// an empty text gives none. The separator counts as a whole, so a lone CR or LF doesn't split at
// "\r\n".
TEST(SplitTextTest, SegmentsBetweenSeparators) {
    const SplitCase cases[] = {
        {"", ",", {}},
        {"a", ",", {"a"}},
        {",", ",", {""}},
        {",a", ",", {"", "a"}},
        {"a,", ",", {"a"}},
        {"a,,b", ",", {"a", "", "b"}},
        {"a,,", ",", {"a", ""}},
        {",,", ",", {"", ""}},
        {"a,b,c", ",", {"a", "b", "c"}},
        {"a\r\nb\r\n", "\r\n", {"a", "b"}},
        {"a\r\n\r\nb", "\r\n", {"a", "", "b"}},
        {"a\r\n\r\n", "\r\n", {"a", ""}},
        {"a\rb\nc", "\r\n", {"a\rb\nc"}},
        {"中|文|", "|", {"中", "文"}},
        {"aaa", "aa", {"", "a"}},
        {"a", "abc", {"a"}},
        {"[00:01.00]a[00:02.00]b", "[", {"", "00:01.00]a", "00:02.00]b"}},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(SplitText(c.text, c.separator), c.segments)
            << "\"" << c.text << "\" at \"" << c.separator << "\"";
    }
}

// Without a separator both parts are empty, not the whole text, so a caller can't tell "abc" from
// ":" by the results.
TEST(TextPartsTest, BeforeFirstAndAfterLast) {
    const struct {
        const char* text;
        const char* separator;
        const char* before;
        const char* afterLast;
    } cases[] = {
        {"a:b:c", ":", "a", "c"},
        {"abc", ":", "", ""},
        {":a", ":", "", "a"},
        {"a:", ":", "a", ""},
        {"", ":", "", ""},
        {"01:05.30", ":", "01", "05.30"},
        {"x\r\ny\r\nz", "\r\n", "x", "z"},
        {"课文：第一课", "：", "课文", "第一课"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextBefore(c.text, c.separator), c.before) << c.text;
        EXPECT_EQ(TextAfterLast(c.text, c.separator), c.afterLast) << c.text;
    }
}

// The search goes on after the replaced part and never looks at it again: "aaa" with "aa" to "b"
// gives "ba", and three CR LF become two, not one. An empty search text leaves the text as it is.
TEST(ReplaceAllTest, ReplacesEveryOccurrenceLeftToRight) {
    const struct {
        const char* text;
        const char* from;
        const char* to;
        const char* result;
    } cases[] = {
        {"a.mp3.mp3", ".mp3", ".lrc", "a.lrc.lrc"},
        {"aaa", "aa", "b", "ba"},
        {"abc", "x", "y", "abc"},
        {"", "a", "b", ""},
        {"\r\n\r\n\r\n", "\r\n\r\n", "\r\n", "\r\n\r\n"},
        {"11.wav", "1.wav", ".lrc", "1.lrc"},
        {"abc", "b", "", "ac"},
        {"abc", "", "x", "abc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.result) << c.text;
    }
    EXPECT_TRUE(Contains("lesson.mp3", ".mp3"));
    EXPECT_FALSE(Contains("lesson.MP3", ".mp3"));
}

// Case is ignored for ASCII letters, while full-width letters don't match their ASCII
// counterparts. A suffix longer than the text doesn't match, and an empty one always does.
TEST(FileNameTest, EndingsWithoutRegardToCaseAndTheLastPartOfAPath) {
    const struct {
        const char* text;
        const char* suffix;
        bool ends;
    } cases[] = {
        {"a.MP3", ".mp3", true},  {"a.mp3", ".MP3", true},  {"a.Mp3", ".mP3", true},
        {"a.mp3", ".mp3", true},  {".mp3", ".mp3", true},   {"mp3", ".mp3", false},
        {"a.mp4", ".mp3", false}, {"课.WAV", ".wav", true}, {"a.ＭＰ３", ".mp3", false},
        {"", "", true},           {"abc", "", true},        {"a.wav ", ".wav", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EndsWithIgnoringCase(c.text, c.suffix), c.ends) << c.text << " " << c.suffix;
    }
    EXPECT_EQ(FileNameOf("/music/lesson 1.mp3"), "lesson 1.mp3");
    EXPECT_EQ(FileNameOf("lesson.mp3"), "lesson.mp3");
    EXPECT_EQ(FileNameOf("/music/"), "");
}

}  // namespace
}  // namespace vorlan
