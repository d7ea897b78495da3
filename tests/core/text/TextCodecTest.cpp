/*
 * Proves that text files survive decoding into UTF-8 and encoding back. DecodeTextFile gives text
 * with CR LF breaks, for EncodeTextFile to undo; DecodeText keeps the breaks and carries
 * undecodable bytes as surrogate forms, for EncodeText to undo. Both return a DecodedText whose
 * form (encoding, mark, line break) must be handed to the encoder with the text, since the text
 * alone doesn't tell how the file was written. Two parameterized suites run tables of files
 * through these pairs; the plain tests cover the choice of encoding, the validity checks,
 * agreement with iconv, the exact flag and the taking over of a caller's buffer.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "core/text/TextCodec.h"

namespace vorlan {
namespace {

// One file with the text and form it must decode to. The strings are std::string and not const
// char* because the UTF-16 cases hold NUL bytes, at which a C string would end.
struct CodecCase {
    const char* name;
    std::string bytes;  // the file
    std::string text;   // decoded: UTF-8, CR LF
    TextForm form;
};

// googletest finds this overload by argument-dependent lookup, so a failure names the case instead
// of dumping the struct's bytes.
void PrintTo(const CodecCase& c, std::ostream* os) {
    *os << c.name;
}

class TextFileCodecTest : public ::testing::TestWithParam<CodecCase> {};

// The bytes go to text and form, and both go back to bytes. "a\nb\n" becomes "a\r\nb\r\n" with
// style Lf, and the encoder turns each CR LF into LF again. Comparing the text as well matters,
// because a decoder and an encoder with the same error would still round-trip.
TEST_P(TextFileCodecTest, DecodesAndEncodesBackToTheSameBytes) {
    const CodecCase& c = GetParam();
    const DecodedText decoded = DecodeTextFile(c.bytes);
    EXPECT_EQ(decoded.text, c.text);
    EXPECT_EQ(decoded.form, c.form);
    EXPECT_EQ(EncodeTextFile(decoded.text, decoded.form), c.bytes);
}

// CrLf is also the style expected where a file has no line break at all, as in the cases
// NoLineBreak and Empty, so these forms serve for both.
constexpr TextForm kGb{TextEncoding::Gb18030, false, LineBreakStyle::CrLf};
constexpr TextForm kUtf8{TextEncoding::Utf8, false, LineBreakStyle::CrLf};
// The mark lives in the form and not in the text: a file of nothing but EF BB BF decodes to an
// empty text, and this flag is what brings the three bytes back.
constexpr TextForm kUtf8Bom{TextEncoding::Utf8, true, LineBreakStyle::CrLf};
constexpr TextForm kUtf8Lf{TextEncoding::Utf8, false, LineBreakStyle::Lf};
constexpr TextForm kUtf8Cr{TextEncoding::Utf8, false, LineBreakStyle::Cr};
constexpr TextForm kLe{TextEncoding::Utf16LE, true, LineBreakStyle::CrLf};
constexpr TextForm kBe{TextEncoding::Utf16BE, true, LineBreakStyle::CrLf};
constexpr TextForm kGbLf{TextEncoding::Gb18030, false, LineBreakStyle::Lf};

// Literals with NUL bytes are given a length, as the conversion from const char* would stop at the
// first NUL. Utf16LE counts 14: 2 for the mark, 6 for "a\r\n", 2 for U+4F60 and 4 for the
// surrogate pair D840 DC00 of U+20000. "\xFF\xFE" stands apart from the "a" after it because a hex
// escape takes in all hex digits that follow, and "a" is one.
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
    // C4 opens a two-byte UTF-8 sequence, but E3 is no continuation byte (80 to BF), so the UTF-8
    // reading fails and GB18030 is chosen.
    EXPECT_EQ(DecodeTextFile("\xC4\xE3").form.encoding, TextEncoding::Gb18030);
}

// DecodeTextFile is lossy here: the form has room for one style, the LF met first, so the CR LF
// and the CR of the input are both written back as LF. DecodeText keeps such breaks apart, as the
// case MixedLineBreaksKept shows.
TEST(TextCodecTest, MixedLineBreaksBecomeTheFirstStyle) {
    const DecodedText decoded = DecodeTextFile("a\nb\r\nc\rd");
    EXPECT_EQ(decoded.text, "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(decoded.form.lineBreaks, LineBreakStyle::Lf);
    EXPECT_EQ(EncodeTextFile(decoded.text, decoded.form), "a\nb\nc\nd");
}

// Lossless decoding: the encoding found, the text with its own line breaks
// and undecodable bytes carried, and whether writing it back gives the bytes.
struct LosslessCase {
    const char* name;
    std::string bytes;
    std::string text;
    TextEncoding encoding;
    bool byteOrderMark;
    // Whether encoding the text in the found form gives the bytes again. It is false for the
    // UTF-16 files that end in half a unit.
    bool exact;
};

void PrintTo(const LosslessCase& c, std::ostream* os) {
    *os << c.name;
}

class LosslessDecodeTest : public ::testing::TestWithParam<LosslessCase> {};

// IsExactForm must agree with a real encoding and comparison, for the exact files and the inexact
// ones alike. Decoding again with the form already known must give the same text as detection did,
// so a stored form can stand in for a second detection.
TEST_P(LosslessDecodeTest, FindsTheEncodingAndWritesTheSameBytesBack) {
    const LosslessCase& c = GetParam();
    const DecodedText decoded = DecodeText(c.bytes);
    EXPECT_EQ(decoded.text, c.text);
    EXPECT_EQ(decoded.form.encoding, c.encoding);
    EXPECT_EQ(decoded.form.byteOrderMark, c.byteOrderMark);
    EXPECT_TRUE(IsCarriedText(decoded.text));
    EXPECT_EQ(IsExactForm(c.bytes, decoded), c.exact);
    EXPECT_EQ(EncodeText(decoded.text, decoded.form) == c.bytes, c.exact);
    EXPECT_EQ(DecodeTextAs(c.bytes, decoded.form), c.text);
}

// A byte carried in the text: U+DC00 + byte in UTF-8.
std::string Carried(unsigned char byte) {
    // Holds for bytes from 0x80 up, which is all the callers pass. The third byte takes the low
    // six bits, and the second tells 80-BF from C0-FF: 0xE9 gives ED B3 A9, which is U+DCE9, and
    // 0x80 gives ED B2 80.
    std::string text = "\xED";
    text += static_cast<char>(byte < 0xC0 ? 0xB2 : 0xB3);
    text += static_cast<char>(0x80 | (byte & 0x3F));
    return text;
}

// UTF-16 units with the low byte first and no byte-order mark, which a case adds itself where it
// wants one: U+4F60 gives 60 4F.
std::string Le(std::u16string_view text) {
    std::string bytes;
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// The same units with the high byte first: U+4F60 gives 4F 60.
std::string Be(std::u16string_view text) {
    std::string bytes;
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit >> 8);
        bytes += static_cast<char>(unit & 0xFF);
    }
    return bytes;
}

using enum TextEncoding;

// What ED B2 80 means depends on the encoding in the form. With Utf8 it is the carried byte 80, so
// a UTF-8 file that holds those three bytes has each of them carried singly; kept as they stand,
// they would be written back as one byte. With Utf16LE it is the lone unit DC80, written as 80 DC.
// The case with U+3000 has units whose low byte is zero, which puts NULs on the side where
// big-endian ASCII has them, and must still be found little-endian.
INSTANTIATE_TEST_SUITE_P(
    Files, LosslessDecodeTest,
    ::testing::Values(
        // Windows-1252 "é" (0xE9) is a GB18030 lead byte without its second byte.
        LosslessCase{"Cp1252BeforeSpace", "caf\xE9 ok", "caf" + Carried(0xE9) + " ok", Gb18030,
                     false, true},
        LosslessCase{"Cp1252BeforeCr", "caf\xE9\r\nx", "caf" + Carried(0xE9) + "\r\nx", Gb18030,
                     false, true},
        LosslessCase{"Cp1252AtEnd", "caf\xE9", "caf" + Carried(0xE9), Gb18030, false, true},
        LosslessCase{"GbkWithStrayByte", "\xC4\xE3\xBA\xC3\xFF\n", "你好" + Carried(0xFF) + "\n",
                     Gb18030, false, true},
        // A few damaged bytes in UTF-8 text keep it UTF-8.
        LosslessCase{"Utf8WithOneStrayByte", "[00:01.00]你好\xFF世界\n",
                     "[00:01.00]你好" + Carried(0xFF) + "世界\n", Utf8, false, true},
        LosslessCase{"Utf8HoldingACarriedForm", "你好世界\xED\xB2\x80",
                     "你好世界" + Carried(0xED) + Carried(0xB2) + Carried(0x80), Utf8, false, true},
        LosslessCase{"Utf8BomWithStrayBytes",
                     "\xEF\xBB\xBF"
                     "a\xFF\xED\xA0\x80",
                     "a" + Carried(0xFF) + Carried(0xED) + Carried(0xA0) + Carried(0x80), Utf8,
                     true, true},
        LosslessCase{"MixedLineBreaksKept", "a\nb\r\nc\rd", "a\nb\r\nc\rd", Utf8, false, true},
        LosslessCase{"NulInside", std::string("[00:01.00]a\r\n\0[00:02.00]b", 24),
                     std::string("[00:01.00]a\r\n\0[00:02.00]b", 24), Utf8, false, true},
        LosslessCase{"NulsOnly", std::string(8, '\0'), std::string(8, '\0'), Utf8, false, true},
        // UTF-16 without a byte-order mark, told by its NUL bytes.
        LosslessCase{"Utf16LENoMark", Le(u"[00:01.00]你好\r\n"), "[00:01.00]你好\r\n", Utf16LE,
                     false, true},
        LosslessCase{"Utf16BENoMark", Be(u"[00:01.00]你好\n"), "[00:01.00]你好\n", Utf16BE, false,
                     true},
        LosslessCase{"Utf16LEIdeographicSpaces", Le(u"[00:01.00]你　好　吗\r\n"),
                     "[00:01.00]你　好　吗\r\n", Utf16LE, false, true},
        // Lone surrogates are carried as themselves and written back as units.
        LosslessCase{
            "Utf16LoneSurrogates",
            "\xFF\xFE" + Le(std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xDC80)}),
            "a\xED\xA0\x80"
            "b\xED\xB2\x80",
            Utf16LE, true, true},
        // Half a unit has no form: decoded as U+FFFD, and not exact.
        LosslessCase{"Utf16OddByteCount", "\xFF\xFE" + Le(u"[00:01.00]a") + "b",
                     "[00:01.00]a\xEF\xBF\xBD", Utf16LE, true, false},
        LosslessCase{"Utf16BEOddByteCount", Be(u"[00:01.00]a") + "b", "[00:01.00]a\xEF\xBF\xBD",
                     Utf16BE, false, false}),
    [](const ::testing::TestParamInfo<LosslessCase>& info) {
        // googletest takes letters, digits and underscores in these names and wants each one once,
        // which binds the name of a new case.
        return std::string(info.param.name);
    });

TEST(TextCodecTest, GbkTextIsNotTakenForDamagedUtf8) {
    // GBK text in which some characters happen to be valid UTF-8 pairs.
    const std::string gbk =
        Utf8ToGb18030("人生若只如初见，何事秋风悲画扇。等闲变却故人心，却道故人心易变。");
    // The time tag is ASCII and reads the same in both encodings, so the decision rests on the
    // Chinese text after it.
    const DecodedText decoded = DecodeText("[00:01.00]" + gbk);
    EXPECT_EQ(decoded.form.encoding, Gb18030);
    EXPECT_EQ(decoded.text,
              "[00:01.00]人生若只如初见，何事秋风悲画扇。等闲变却故人心，却道故人心易变。");
}

// E9 before a space and FF are no GB18030 characters, so they come out carried, and the way back
// turns each carried form into its one byte.
TEST(TextCodecTest, CarriedBytesAndRawBytesSurviveGb18030) {
    EXPECT_EQ(Gb18030ToUtf8("caf\xE9 \xFF"), "caf" + Carried(0xE9) + " " + Carried(0xFF));
    EXPECT_EQ(Utf8ToGb18030("caf" + Carried(0xE9) + " " + Carried(0xFF)), "caf\xE9 \xFF");
    // Bytes that start no valid UTF-8 sequence (a path from the command line)
    // are written as themselves.
    EXPECT_EQ(Utf8ToGb18030("/m/caf\xE9/你\xFF"
                            "b"),
              "/m/caf\xE9/\xC4\xE3\xFF"
              "b");
    // The counter is an int because an unsigned char is always at most 0xFF and the loop would not
    // end. The range crosses 0xC0, where the second byte of the carried form changes from B2 to
    // B3.
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const std::string carried = Carried(static_cast<unsigned char>(byte));
        EXPECT_EQ(CarriedByteAt(carried, 0), byte);
        EXPECT_EQ(EncodeText(carried, TextForm{Utf8, false, {}}),
                  std::string(1, static_cast<char>(byte)));
        // A single byte from 80 to FF is never a whole UTF-8 sequence, so each one must come out
        // carried.
        EXPECT_EQ(DecodeTextAs(std::string(1, static_cast<char>(byte)), TextForm{Utf8, false, {}}),
                  carried);
    }
    EXPECT_EQ(CarriedByteAt("\xED\xA0\x80", 0), -1);  // a carried UTF-16 unit, not a byte
    // A carried form cut off after two bytes is no carried byte, so the length has to be checked
    // before the third is read.
    EXPECT_EQ(CarriedByteAt("\xED\xB2", 0), -1);
    EXPECT_EQ(CarriedByteAt("ab", 0), -1);
}

// Covers two-byte characters, a four-byte one of the BMP and one beyond it. For the last, GB18030
// counts on from 90 30 81 30, which is U+10000: 95 32 82 36 lies 5*12600 + 2*1260 + 1*10 + 6 =
// 65536 further, at U+20000.
TEST(TextCodecTest, Gb18030OfEveryKindOfCharacter) {
    EXPECT_EQ(Utf8ToGb18030("你好"), "\xC4\xE3\xBA\xC3");
    EXPECT_EQ(Utf8ToGb18030("€"), "\xA2\xE3");
    EXPECT_EQ(Utf8ToGb18030("©"), "\x81\x30\x84\x38");
    EXPECT_EQ(Utf8ToGb18030("𠀀"), "\x95\x32\x82\x36");
    EXPECT_EQ(Gb18030ToUtf8("\x95\x32\x82\x36"), "𠀀");
}

TEST(TextCodecTest, Utf8Validity) {
    // Strict UTF-8, and the carried text that also allows surrogate forms.
    const struct {
        const char* bytes;
        bool valid;
        // True wherever valid is, and for surrogates too: ED A0 80 is U+D800 and ED B3 BF is
        // U+DCFF. Overlong forms (C0 80), values past U+10FFFF (F4 90 80 80) and sequences cut
        // short fail both checks.
        bool carried;
    } cases[] = {
        {"", true, true},
        {"plain", true, true},
        {"\xF0\x9F\x98\x80", true, true},
        {"\xEF\xBF\xBF", true, true},
        {"\xC0\x80", false, false},
        {"\xE0\x80\x80", false, false},
        {"\xED\xA0\x80", false, true},
        {"\xED\xB3\xBF", false, true},
        {"\xF4\x90\x80\x80", false, false},
        {"\xE4\xBD", false, false},
        {"\x80", false, false},
        {"\xC4\xE3", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
        EXPECT_EQ(IsCarriedText(c.bytes), c.carried) << c.bytes;
    }
}

// Every two-byte character of GB18030 (GBK) between ASCII decodes as iconv
// decodes it on its own, and a file of them all is proved exact only as far
// as iconv writes each one back as its own two bytes.
TEST(GbkTextTest, EveryCharacterDecodesAsIconvDecodesIt) {
    // iconv_open takes the target encoding first and the source second.
    iconv_t toUtf8 = iconv_open("UTF-8", "GB18030");
    iconv_t toGb = iconv_open("GB18030", "UTF-8");
    ASSERT_NE(toUtf8, reinterpret_cast<iconv_t>(-1));
    ASSERT_NE(toGb, reinterpret_cast<iconv_t>(-1));
    // Converts one character and gives an empty string on failure. The input is a copy because
    // iconv wants a pointer to non-const and moves it along; 16 bytes are ample for one character
    // in either encoding.
    const auto convert = [](iconv_t cd, std::string in) {
        std::string out(16, '\0');
        char* inPtr = in.data();
        std::size_t inLeft = in.size();
        char* outPtr = out.data();
        std::size_t outLeft = out.size();
        const bool done =
            iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
        // iconv lowers outLeft by what it wrote, so the difference is the length of the result.
        out.resize(out.size() - outLeft);
        return done ? out : std::string();
    };
    std::string file;
    std::string expected;
    bool allExact = true;
    // 126 lead bytes by 190 trail bytes, with 7F left out, make 23940 pairs.
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) {
                continue;
            }
            const std::string pair = {static_cast<char>(lead), static_cast<char>(trail)};
            const std::string utf8 = convert(toUtf8, pair);
            ASSERT_FALSE(utf8.empty()) << lead << " " << trail;
            EXPECT_EQ(Gb18030ToUtf8("a" + pair), "a" + utf8) << lead << " " << trail;
            // Some pairs may come back from iconv as other bytes. One such pair is enough for the
            // whole file not to be exact, so the expectation is worked out from the iconv at hand
            // and not fixed.
            allExact = allExact && convert(toGb, utf8) == pair;
            // The separator 7C is itself in the range of trail bytes, so a decoder that lost step
            // by one byte would swallow it and the comparison of the whole text would show it.
            file += pair + "|";
            expected += utf8 + "|";
        }
    }
    iconv_close(toUtf8);
    iconv_close(toGb);
    const DecodedText decoded = DecodeText(file);
    EXPECT_EQ(decoded.form.encoding, TextEncoding::Gb18030);
    EXPECT_EQ(decoded.text, expected);
    EXPECT_EQ(decoded.exact, allExact);
    EXPECT_EQ(IsExactForm(file, decoded), EncodeText(decoded.text, decoded.form) == file);
}

// What the decoding itself proves: UTF-8 always, UTF-16 of whole units,
// GB18030 of ASCII and GBK characters; anything else is left to IsExactForm.
TEST(DecodeTextTest, SaysWhenItProvedTheRoundTrip) {
    const struct {
        std::string bytes;
        // False means not proved by the decoding, not that the round trip fails: GBK text with a
        // stray FF is false here, while LosslessDecodeTest finds a like file exact.
        bool exact;
    } cases[] = {
        {"[00:01.00]Hello", true},
        {"[00:01.00]你好\xFF世界", true},
        {"\xEF\xBB\xBF[00:01.00]a", true},
        {"[00:01.00]\xC4\xE3\xBA\xC3", true},
        {std::string("\xFF\xFE[\0a\0", 6), true},
        {std::string("\xFF\xFE[\0a\0x", 7), false},
        // A byte that starts no character, a four-byte character: iconv's.
        {"\xC4\xE3\xBA\xC3\xFF", false},
        {"\xC4\xE3\x81\x30\x81\x30", false},
    };
    for (const auto& c : cases) {
        const DecodedText decoded = DecodeText(c.bytes);
        EXPECT_EQ(decoded.exact, c.exact) << ::testing::PrintToString(c.bytes);
        // A claim of exactness must hold, while a missing claim promises nothing, so the encoding
        // is compared for claimed cases alone.
        if (decoded.exact) {
            EXPECT_EQ(EncodeText(decoded.text, decoded.form), c.bytes);
        }
    }
}

// Bytes given away become the text, uncopied, only where they are the text.
TEST(DecodeOwnedTextTest, TakesTheBytesOnlyWhereTheyAreTheText) {
    const struct {
        std::string bytes;
        // Whether the text must sit in the caller's own buffer. A mark to strip, GBK to convert or
        // a stray byte to carry makes the text differ from the bytes and rules it out.
        bool taken;
    } cases[] = {
        {"[00:01.00]你好 and a line long enough to live on the heap", true},
        {"\xEF\xBB\xBF[00:01.00]a line long enough to live on the heap", false},
        {"[00:01.00]\xC4\xE3\xBA\xC3 and a line long enough to live on the heap", false},
        {"[00:01.00]你好\xFF and a line long enough to live on the heap", false},
    };
    for (const auto& c : cases) {
        std::string bytes = c.bytes;
        // Noted before the call, to be compared afterwards. The lines are long because a short
        // std::string keeps its characters inside the object, where a move copies them and the
        // address changes even if the bytes were taken.
        const char* storage = bytes.data();
        const DecodedText decoded = DecodeOwnedText(std::move(bytes));
        EXPECT_EQ(decoded.text, DecodeText(c.bytes).text) << c.bytes;
        EXPECT_EQ(decoded.form, DecodeText(c.bytes).form) << c.bytes;
        EXPECT_EQ(decoded.text.data() == storage, c.taken) << c.bytes;
        // A buffer that isn't taken must stay with the caller unchanged. std::move merely permits
        // the taking; DecodeOwnedText decides.
        EXPECT_EQ(bytes, c.taken ? "" : c.bytes) << c.bytes;
    }
}

}  // namespace
}  // namespace vorlan
