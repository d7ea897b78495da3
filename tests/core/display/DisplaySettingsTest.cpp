/*
 * Checks how the fonts and colours of the subtitle box and table are read from the settings file
 * and written back to it. Each test has its own temporary folder: some write a file there and load
 * it through a ProfileFile, others save through that ProfileFile and compare the file's whole
 * text. Loading is expected to give usable values whatever the file holds, and saving to change
 * only the keys of the setting chosen.
 */
#include "core/display/DisplaySettings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/text/FileIO.h"
#include "core/text/TextCodec.h"
#include "support/TempDir.h"

namespace vorlan {
namespace {

class DisplaySettingsTest : public testing::Test {
  protected:
    // Takes UTF-8 and stores GB18030, the encoding SettingsText turns back. A failed ASSERT ends
    // only this helper, not the test that called it.
    void WriteSettings(std::string_view utf8) {
        ASSERT_TRUE(WriteFileAtomic(path_, Utf8ToGb18030(utf8)));
    }
    std::string SettingsText() {
        const std::optional<std::string> bytes = ReadFileBytes(path_);
        return bytes ? Gb18030ToUtf8(*bytes) : std::string("<no file>");
    }

    // The order of these three matters: members are initialised as declared, path_ is built from
    // dir_, and file_ from path_.
    test::TempDir dir_;
    const std::string path_ = DisplaySettingsPath(dir_.Path());
    ProfileFile file_{path_};
};

// The flags stand in the order of the file's keys, strikeout before underline.
FontSpec Font(std::string name, int size, bool bold = false, bool italic = false,
              bool strikeout = false, bool underline = false) {
    FontSpec font;
    font.name = std::move(name);
    font.size = size;
    font.bold = bold;
    font.italic = italic;
    font.strikeout = strikeout;
    font.underline = underline;
    return font;
}

TEST_F(DisplaySettingsTest, PathIsInTheDataFolder) {
    EXPECT_EQ(path_, dir_.Path() + "/字体设置.ini");
}

TEST_F(DisplaySettingsTest, NoFileGivesTheDefaults) {
    const DisplaySettings settings = LoadDisplaySettings(file_);
    EXPECT_EQ(settings.boxFont, Font("微软雅黑", 12));
    EXPECT_EQ(settings.tableFont, Font("微软雅黑", 11));
    EXPECT_EQ(settings.boxBackground, 16777215u);
    EXPECT_EQ(settings.tableBackground, 16777215u);
    EXPECT_EQ(settings.tableTextBackground, 16777215u);
}

// The line is pasted into the file as it is, so it brings its own line end.
struct FlagCase {
    const char* name;
    const char* line;  // the 字体加粗 line of 字幕框设置, or empty for none
    bool bold;
};

class BoldFlagTest : public DisplaySettingsTest, public testing::WithParamInterface<FlagCase> {};

// A key that is present is true unless its value is 假, so an empty value and the English "false"
// both give bold. A key that is absent gives the default, not bold.
TEST_P(BoldFlagTest, OnlyTheTextFalseReadsAsFalse) {
    WriteSettings(std::string("[字幕框设置]\r\n字体名称=宋体\r\n") + GetParam().line);
    const DisplaySettings settings = LoadDisplaySettings(file_);
    EXPECT_EQ(settings.boxFont.bold, GetParam().bold);
    // Shows that the section was really read, so that a flag of false cannot come from a file that
    // was passed over.
    EXPECT_EQ(settings.boxFont.name, "宋体");
    EXPECT_FALSE(settings.tableFont.bold);
}

INSTANTIATE_TEST_SUITE_P(Cases, BoldFlagTest,
                         testing::Values(FlagCase{"True", "字体加粗=真\r\n", true},
                                         FlagCase{"False", "字体加粗=假\r\n", false},
                                         FlagCase{"Empty", "字体加粗=\r\n", true},
                                         FlagCase{"OtherText", "字体加粗=false\r\n", true},
                                         FlagCase{"Missing", "", false}),
                         [](const testing::TestParamInfo<FlagCase>& info) {
                             return info.param.name;
                         });

// One text is tried both as a size and as a colour, whose ranges and defaults differ.
struct NumberCase {
    const char* name;
    std::string text;
    int size;              // applied to the table's font, whose default is 11
    std::uint32_t colour;  // applied to the box's background, default white
};

class NumberFormTest : public DisplaySettingsTest,
                       public testing::WithParamInterface<NumberCase> {};

// Whatever the file holds, what is applied is a size from 6 to 200 points and
// a 24-bit colour; the file is only read.
TEST_P(NumberFormTest, SizesAndColoursAreAppliedInRange) {
    const std::string text = GetParam().text;
    WriteSettings("[字幕列表设置]\r\n字体大小=" + text +
                  "\r\n[字幕列表颜色配置]\r\n字幕框背景颜色=" + text + "\r\n");
    // Taken as raw bytes before the load, to show that an odd value is not put right in the file.
    const std::optional<std::string> before = ReadFileBytes(path_);
    const DisplaySettings settings = LoadDisplaySettings(file_);
    EXPECT_EQ(settings.tableFont.size, GetParam().size);
    EXPECT_EQ(settings.boxBackground, GetParam().colour);
    // These two have no key in the file and must keep their defaults whatever their neighbours
    // hold.
    EXPECT_EQ(settings.boxFont.size, 12);
    EXPECT_EQ(settings.tableBackground, 16777215u);
    EXPECT_EQ(ReadFileBytes(path_), before);
}

// The largest 24-bit number, 0xFFFFFF, and also the default of the three backgrounds.
constexpr std::uint32_t kWhite = 16777215;

// Fractions are cut off, not rounded: "5.9" is colour 5, and as a size it is raised to 6. Sizes
// are held to the nearer limit, but a negative colour turns white, not 0. Text after a number is
// ignored, so "7e" is 7. A number too large to hold still counts as large, "1e999" giving size
// 200, while the words "inf" and "nan" are no numbers and leave the default 11.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberFormTest,
    testing::Values(
        NumberCase{"Whole", "14", 14, 14}, NumberCase{"Fraction", "12.7", 12, 12},
        NumberCase{"PlusSign", "+14", 14, 14}, NumberCase{"NumberThenText", "14px", 14, 14},
        NumberCase{"Blue", "16711680", 200, 16711680},
        NumberCase{"LargestColour", "16777215", 200, kWhite},
        NumberCase{"FirstBeyondColours", "16777216", 200, kWhite},
        NumberCase{"Huge", "100000", 200, 100000},
        NumberCase{"JustAboveLargestSize", "200.9", 200, 200},
        NumberCase{"JustBelowSmallestSize", "5.9", 6, 5}, NumberCase{"Zero", "0", 6, 0},
        NumberCase{"PointFive", ".5", 6, 0}, NumberCase{"Negative", "-5", 6, kWhite},
        NumberCase{"MinusOne", "-1", 6, kWhite}, NumberCase{"Exponent", "1e20", 200, kWhite},
        NumberCase{"TwentyOneDigits", "100000000000000000000", 200, kWhite},
        NumberCase{"NearLargestDouble", "1e308", 200, kWhite},
        NumberCase{"BeyondDouble", "1e999", 200, kWhite},
        NumberCase{"NegativeBeyondDouble", "-1e999", 6, kWhite},
        NumberCase{"BelowSmallestDouble", "1e-999", 6, 0},
        NumberCase{"LongZeroFraction", "0." + std::string(400, '0') + "1", 6, 0},
        NumberCase{"ThousandDigits", std::string(1000, '9'), 200, kWhite},
        NumberCase{"ExponentWithoutDigits", "7e", 7, 7},
        NumberCase{"NotANumber", "abc", 11, kWhite}, NumberCase{"Empty", "", 11, kWhite},
        NumberCase{"Nan", "nan", 11, kWhite}, NumberCase{"Inf", "inf", 11, kWhite},
        NumberCase{"NegativeInf", "-inf", 11, kWhite}, NumberCase{"SignOnly", "-", 11, kWhite},
        NumberCase{"PointOnly", ".", 11, kWhite}),
    [](const testing::TestParamInfo<NumberCase>& info) { return info.param.name; });

// Starts without a file, so the save has to create the section and its keys.
TEST_F(DisplaySettingsTest, BoxFontWritesSixKeysInOrder) {
    ASSERT_TRUE(SaveBoxFont(file_, Font("楷体", 20, true, false, true, false)));
    EXPECT_EQ(SettingsText(),
              "[字幕框设置]\r\n字体名称=楷体\r\n字体大小=20\r\n字体加粗=真\r\n字体倾斜=假\r\n"
              "字体删除线=真\r\n字体下划线=假\r\n");
}

// The two fonts differ in each flag, so a save or load that mixed up their sections would show.
TEST_F(DisplaySettingsTest, ChosenFontsComeBack) {
    const FontSpec box = Font("楷体", 20, false, true, true, false);
    const FontSpec table = Font("Noto Sans", 9, true, false, false, true);
    ASSERT_TRUE(SaveBoxFont(file_, box));
    ASSERT_TRUE(SaveTableFont(file_, table));
    const DisplaySettings settings = LoadDisplaySettings(file_);
    EXPECT_EQ(settings.boxFont, box);
    EXPECT_EQ(settings.tableFont, table);
}

TEST_F(DisplaySettingsTest, TableColourWritesBothKeysWithTheSameNumber) {
    ASSERT_TRUE(SaveTableColour(file_, 65280));
    EXPECT_EQ(SettingsText(),
              "[字幕列表颜色配置]\r\n字幕列表文本背景色=65280\r\n字幕列表背景颜色=65280\r\n");
    const DisplaySettings settings = LoadDisplaySettings(file_);
    EXPECT_EQ(settings.tableBackground, 65280u);
    EXPECT_EQ(settings.tableTextBackground, 65280u);
    EXPECT_EQ(settings.boxBackground, 16777215u);
}

// Holds what a save must leave alone: a comment, a blank line, a foreign section and an unknown
// key. The two table colours stand in the opposite order to the one a fresh save writes, and there
// is no section for the table's font.
const char kFullFile[] =
    "; settings of the subtitle display\r\n"
    "[字幕框设置]\r\n"
    "字体名称=宋体\r\n"
    "字体大小=15\r\n"
    "字体加粗=假\r\n"
    "字体倾斜=假\r\n"
    "字体删除线=假\r\n"
    "字体下划线=假\r\n"
    "\r\n"
    "[其他]\r\n"
    "任意=值\r\n"
    "[字幕列表颜色配置]\r\n"
    "字幕框背景颜色=255\r\n"
    "字幕列表背景颜色=0\r\n"
    "字幕列表文本背景色=0\r\n"
    "保留=1\r\n";

// Changes the first match only. The text sought must be there, as replace throws when find has
// found nothing.
std::string Replaced(std::string text, std::string_view from, std::string_view to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

TEST_F(DisplaySettingsTest, BoxColourLeavesEveryOtherLine) {
    WriteSettings(kFullFile);
    ASSERT_TRUE(SaveBoxColour(file_, 123));
    EXPECT_EQ(SettingsText(), Replaced(kFullFile, "字幕框背景颜色=255", "字幕框背景颜色=123"));
}

// Both keys change where they stand and keep the file's order.
TEST_F(DisplaySettingsTest, TableColourLeavesEveryOtherLine) {
    WriteSettings(kFullFile);
    ASSERT_TRUE(SaveTableColour(file_, 456));
    EXPECT_EQ(SettingsText(),
              Replaced(Replaced(kFullFile, "字幕列表背景颜色=0", "字幕列表背景颜色=456"),
                       "字幕列表文本背景色=0", "字幕列表文本背景色=456"));
    EXPECT_EQ(LoadDisplaySettings(file_).boxBackground, 255u);
}

TEST_F(DisplaySettingsTest, FontLeavesOtherSectionsAndComments) {
    WriteSettings(kFullFile);
    // Only the size differs from what the file holds, so writing all six keys may change just that
    // one line.
    ASSERT_TRUE(SaveBoxFont(file_, Font("宋体", 16)));
    EXPECT_EQ(SettingsText(), Replaced(kFullFile, "字体大小=15", "字体大小=16"));
    // The table's font has no section yet, so it is added at the end; the box's new size from the
    // first save must still be there.
    ASSERT_TRUE(SaveTableFont(file_, Font("黑体", 10, false, false, false, true)));
    EXPECT_EQ(SettingsText(),
              Replaced(Replaced(kFullFile, "字体大小=15", "字体大小=16"), "保留=1\r\n",
                       "保留=1\r\n[字幕列表设置]\r\n字体名称=黑体\r\n字体大小=10\r\n"
                       "字体加粗=假\r\n字体倾斜=假\r\n字体删除线=假\r\n"
                       "字体下划线=真\r\n"));
}

TEST_F(DisplaySettingsTest, ChineseKeysAreStoredAsGbkBytes) {
    FontSpec font = Font("宋体", 12);
    font.bold = true;
    ASSERT_TRUE(SaveBoxFont(file_, font));
    // Reads the raw bytes, because SettingsText would decode them and could hide an encoding that
    // is wrong in both directions.
    const std::optional<std::string> bytes = ReadFileBytes(path_);
    ASSERT_TRUE(bytes);
    // "[字幕框设置]" and "字体加粗=真" in code page 936.
    const std::string section = "[\xD7\xD6\xC4\xBB\xBF\xF2\xC9\xE8\xD6\xC3]\r\n";
    const std::string bold = "\xD7\xD6\xCC\xE5\xBC\xD3\xB4\xD6=\xD5\xE6\r\n";
    // Searching backwards from position 0 can match only at the very start, so nothing may precede
    // the section, not even a byte order mark.
    EXPECT_EQ(bytes->rfind(section, 0), 0u);
    EXPECT_NE(bytes->find(bold), std::string::npos);
}

TEST_F(DisplaySettingsTest, FailedWriteReportsFalse) {
    // The parent folder does not exist, so the file cannot be written, and each kind of save has
    // to report that.
    ProfileFile file(dir_.File("no-such-folder/字体设置.ini"));
    EXPECT_FALSE(SaveBoxFont(file, Font("宋体", 12)));
    EXPECT_FALSE(SaveBoxColour(file, 1));
    EXPECT_FALSE(SaveTableColour(file, 1));
}

}  // namespace
}  // namespace vorlan
