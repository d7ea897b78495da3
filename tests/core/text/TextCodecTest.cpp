#include <gtest/gtest.h>

#include <string>

#include "core/text/TextCodec.h"

namespace vorlan {
namespace {

struct CodecCase {
    const char* name;
    std::string bytes;  // the file
    std::string text;   // decoded: UTF-8, CR LF
    TextForm form;
};

void PrintTo(const CodecCase& c, std::ostream* os) {
    *os << c.name;
}

class TextFileCodecTest : public ::testing::TestWithParam<CodecCase> {};

TEST_P(TextFileCodecTest, DecodesAndEncodesBackToTheSameBytes) {
    const CodecCase& c = GetParam();
    const DecodedText decoded = DecodeTextFile(c.bytes);
    EXPECT_EQ(decoded.text, c.text);
    EXPECT_EQ(decoded.form, c.form);
    EXPECT_EQ(EncodeTextFile(decoded.text, decoded.form), c.bytes);
}

constexpr TextForm kGb{TextEncoding::Gb18030, false, LineBreakStyle::CrLf};
constexpr TextForm kUtf8{TextEncoding::Utf8, false, LineBreakStyle::CrLf};
constexpr TextForm kUtf8Bom{TextEncoding::Utf8, true, LineBreakStyle::CrLf};
constexpr TextForm kUtf8Lf{TextEncoding::Utf8, false, LineBreakStyle::Lf};
constexpr TextForm kUtf8Cr{TextEncoding::Utf8, false, LineBreakStyle::Cr};
constexpr TextForm kLe{TextEncoding::Utf16LE, true, LineBreakStyle::CrLf};
constexpr TextForm kBe{TextEncoding::Utf16BE, true, LineBreakStyle::CrLf};
constexpr TextForm kGbLf{TextEncoding::Gb18030, false, LineBreakStyle::Lf};

INSTANTIATE_TEST_SUITE_P(
    Files, TextFileCodecTest,
    ::testing::Values(
        CodecCase{"Gbk", "[00:01.00]\xC4\xE3\xBA\xC3\r\n\xD6\xD0\xCE\xC4", "[00:01.00]你好\r\n中文",
                  kGb},
        CodecCase{"GbkLf", "\xC4\xE3\xBA\xC3\n\xD6\xD0\xCE\xC4\n", "你好\r\n中文\r\n", kGbLf},
        // Four-byte GB18030: a BMP character outside GBK and one beyond it.
        CodecCase{"Gb18030FourBytes", "\xC4\xE3\x81\x30\x84\x38\x95\x32\x82\x36",
                  "你©\xF0\xA0\x80\x80", kGb},
        CodecCase{"Utf8", "h\xC3\xA9llo 你好\r\n𠀀", "h\xC3\xA9llo 你好\r\n𠀀", kUtf8},
        CodecCase{"Utf8Bom", "\xEF\xBB\xBF[00:01.00]你好\r\n", "[00:01.00]你好\r\n", kUtf8Bom},
        CodecCase{"Utf8BomOnly", "\xEF\xBB\xBF", "", kUtf8Bom},
        CodecCase{"Utf8Lf", "a\nb\n", "a\r\nb\r\n", kUtf8Lf},
        CodecCase{"Utf8Cr", "a\rb\r", "a\r\nb\r\n", kUtf8Cr},
        CodecCase{"NoLineBreak", "abc", "abc", kUtf8}, CodecCase{"Empty", "", "", kUtf8},
        CodecCase{"Utf16LE",
                  std::string("\xFF\xFE"
                              "a\0\r\0\n\0\x60\x4F\x40\xD8\x00\xDC",
                              14),
                  "a\r\n你𠀀", kLe},
        CodecCase{"Utf16BE", std::string("\xFE\xFF\0a\0\r\0\n\x4F\x60\xD8\x40\xDC\x00", 14),
                  "a\r\n你𠀀", kBe},
        CodecCase{"Utf16LELf",
                  std::string("\xFF\xFE"
                              "a\0\n\0b\0",
                              8),
                  "a\r\nb", TextForm{TextEncoding::Utf16LE, true, LineBreakStyle::Lf}}),
    [](const ::testing::TestParamInfo<CodecCase>& info) { return std::string(info.param.name); });

TEST(TextCodecTest, ValidUtf8WinsOverGbk) {
    // "你" in UTF-8 is also two valid GBK characters.
    EXPECT_EQ(DecodeTextFile("\xE4\xBD\xA0").form.encoding, TextEncoding::Utf8);
    EXPECT_EQ(DecodeTextFile("\xC4\xE3").form.encoding, TextEncoding::Gb18030);
}

TEST(TextCodecTest, MixedLineBreaksBecomeTheFirstStyle) {
    const DecodedText decoded = DecodeTextFile("a\nb\r\nc\rd");
    EXPECT_EQ(decoded.text, "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(decoded.form.lineBreaks, LineBreakStyle::Lf);
    EXPECT_EQ(EncodeTextFile(decoded.text, decoded.form), "a\nb\nc\nd");
}

TEST(TextCodecTest, DamagedInputBecomesReplacementCharacters) {
    // A byte that is no GB18030 character, bytes that are no UTF-8 after a
    // UTF-8 byte-order mark, an odd UTF-16 byte, a lone surrogate.
    EXPECT_EQ(DecodeTextFile("\xC4\xE3\x80").text, "你\xEF\xBF\xBD");
    EXPECT_EQ(DecodeTextFile("\xEF\xBB\xBF"
                             "a\xFF\xED\xA0\x80你")
                  .text,
              "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD你");
    EXPECT_EQ(DecodeTextFile(std::string("\xFF\xFE"
                                         "a\0b",
                                         5))
                  .text,
              "a\xEF\xBF\xBD");
    EXPECT_EQ(DecodeTextFile(std::string("\xFF\xFE\x00\xD8"
                                         "a\0",
                                         6))
                  .text,
              "\xEF\xBF\xBD"
              "a");
}

TEST(TextCodecTest, Gb18030OfEveryKindOfCharacter) {
    EXPECT_EQ(Utf8ToGb18030("你好"), "\xC4\xE3\xBA\xC3");
    EXPECT_EQ(Utf8ToGb18030("€"), "\xA2\xE3");
    EXPECT_EQ(Utf8ToGb18030("©"), "\x81\x30\x84\x38");
    EXPECT_EQ(Utf8ToGb18030("𠀀"), "\x95\x32\x82\x36");
    EXPECT_EQ(Gb18030ToUtf8("\x95\x32\x82\x36"), "𠀀");
    // Invalid UTF-8 (a file name, say) is written as GB18030's replacement
    // character, never as stray UTF-8 bytes.
    EXPECT_EQ(Utf8ToGb18030("a\xFF"
                            "b"),
              "a\x84\x31\xA4\x37"
              "b");
}

TEST(TextCodecTest, Utf8Validity) {
    const struct {
        const char* bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xEF\xBF\xBF", true},
        {"\xC0\x80", false},
        {"\xE0\x80\x80", false},
        {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false},
        {"\xE4\xBD", false},
        {"\x80", false},
        {"\xC4\xE3", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
    }
}

}  // namespace
}  // namespace vorlan
