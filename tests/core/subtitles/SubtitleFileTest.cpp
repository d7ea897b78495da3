#include "core/subtitles/SubtitleFile.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "core/subtitles/LrcReader.h"
#include "core/text/TextCodec.h"

namespace vorlan {
namespace {

using namespace std::string_literals;

// The text the table is read from, by its three steps one after the other.
std::string ByTheSteps(std::string_view fileText) {
    std::string text(fileText.substr(0, fileText.find('\0')));
    NormalizeLineBreaks(text);
    NormalizeLyricText(text);
    return text;
}

struct LyricCase {
    std::string fileText;
    std::string text;
};

TEST(LyricTextOfTest, CutsAtTheNulMakesBreaksCrLfAndNormalises) {
    const LyricCase cases[] = {
        {"", ""},
        {"\r\n", ""},
        {"A", "A"},
        {"\r\nA\r\nB\r\n", "A\r\nB"},
        {"A\r\nB", "A\r\nB"},
        {"A\r\n\r\nB\r\n", "A\r\nB"},
        {"\r\n\r\nA", "A"},
        {"A\nB\n", "A\r\nB"},
        {"A\rB\r", "A\r\nB"},
        {"A\r\nB\nC\rD", "A\r\nB\r\nC\r\nD"},
        {"A\n\nB", "A\r\nB"},
        {"A\r\r\nB", "A\r\nB"},
        {"A\r\nB\0C\r\n"s, "A\r\nB"},
        {"A\r\n\0B"s, "A"},
        {"A\r\0\nB"s, "A"},
        {"\0A"s, ""},
        {"A\tB\x01\x0D\x0A\x0B"s, "A\tB\x01\r\n\x0B"},
        {"[00:01.00]一\r\n[00:02.00]二\r\n", "[00:01.00]一\r\n[00:02.00]二"},
    };
    for (const LyricCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.fileText));
        EXPECT_EQ(LyricTextOf(c.fileText), c.text);
        EXPECT_EQ(ByTheSteps(c.fileText), c.text);
    }
}

// A long text is taken a piece at a time: a break, an empty line, a NUL or
// a break of another kind gives the same text wherever it stands, at the
// edges of the pieces too.
TEST(LyricTextOfTest, LongTextsGiveTheSameTextWhereverTheirBreaksStand) {
    std::string lines;
    while (lines.size() < (std::size_t{300} << 10)) {
        lines += "[00:01.00]Line of a lesson.|一行课文。\r\n";
    }
    const std::string marks[] = {"\r\n", "\r\n\r\n", "\n", "\r", "\0"s, "\r\0"s, "\r\n\0"s};
    for (const std::size_t edge : {std::size_t{1} << 16, std::size_t{2} << 16, std::size_t{3} << 16,
                                   std::size_t{1} << 17, std::size_t{1} << 18}) {
        for (std::size_t at = edge - 4; at <= edge + 4; ++at) {
            for (const std::string& mark : marks) {
                SCOPED_TRACE(::testing::PrintToString(mark) + " at " + std::to_string(at));
                std::string fileText(at, 'a');
                fileText += mark;
                fileText += lines;
                EXPECT_EQ(LyricTextOf(fileText), ByTheSteps(fileText));
                const std::string plain = lines.substr(0, at) + mark + lines.substr(at);
                EXPECT_EQ(LyricTextOf(plain), ByTheSteps(plain));
            }
        }
    }
}

}  // namespace
}  // namespace vorlan
