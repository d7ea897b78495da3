#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "SubtitleTestFiles.h"
#include "core/player/Player.h"
#include "core/subtitles/TimeCorrection.h"
#include "core/text/FileIO.h"
#include "core/text/Text.h"
#include "support/Files.h"
#include "support/PlayerRig.h"
#include "support/StateFieldsAccess.h"

namespace vorlan {
namespace {

using test::ReadBytes;
using test::Utf16Bytes;
using test::WriteBytes;

constexpr const char* kSavedTip = "修改完毕，已保存歌词！";

struct CorrectionCase {
    const char* text;
    double seconds;
    const char* corrected;
};

// Each text is one file whose every line ends with CR LF (the break is added
// where a case leaves it out).
TEST(CorrectSubtitleTextTest, ShiftsEveryLeadingTimeTagOfAnyForm) {
    const CorrectionCase cases[] = {
        {"[00:59.80]a", 0.5, "[01:00.30]a\r\n"},
        {"[01:00.20]a", -0.5, "[00:59.70]a\r\n"},
        {"[00:00.20]a", -0.5, "[00:00.00]a\r\n"},
        {"[00:00.00]a", -0.1, "[00:00.00]a\r\n"},
        {"[09:59.90]a", 0.2, "[10:00.10]a\r\n"},
        {"[00:01.00]a", 0.3, "[00:01.30]a\r\n"},
        {"[00:01.10]a", -0.4, "[00:00.70]a\r\n"},
        // Only the end marker goes; a "*" of the text stays.
        {"[00:01.00]a*b*", 0.1, "[00:01.10]a*b*\r\n"},
        {"[00:01.00]", 0.1, "[00:01.10]\r\n"},
        {"[00:01.00]one]two", 0.1, "[00:01.10]one]two\r\n"},
        {"[00:01.00][note]text", 0.1, "[00:01.10][note]text\r\n"},
        {"[00:10.00][01:20.00]text", 0.3, "[00:10.30][01:20.30]text\r\n"},
        {"[00:01.00][00:02.000][00:03]x", 0.1, "[00:01.10][00:02.100][00:03.10]x\r\n"},
        // Only tags at the very start of a line are tags of the line.
        {"[00:01.00] [00:02.00]x", 0.1, "[00:01.10] [00:02.00]x\r\n"},
        {"[ti:Title]\r\n[00:01.00]a", 0.1, "[ti:Title]\r\n[00:01.10]a\r\n"},
        {"[offset:+300]\r\n[00:01.00]a", 0.1, "[offset:+300]\r\n[00:01.10]a\r\n"},
        {"[00:01.00]A\r\nuntimed\r\n[00:02.00]B", 0.1, "[00:01.10]A\r\nuntimed\r\n[00:02.10]B\r\n"},
        {"\r\n[00:01.00]a\r\n\r\n\r\n[00:02.00]b\r\n\r\n", 0.1, "[00:01.10]a\r\n[00:02.10]b\r\n"},
        {"[00:01.00]a\r\n   \r\n[00:02.00]b", 0.1, "[00:01.10]a\r\n   \r\n[00:02.10]b\r\n"},
        {"[00:01.00]你好|Hello", -0.1, "[00:00.90]你好|Hello\r\n"},
        // Other tag lengths.
        {"[00:01.000]Hi", 0.1, "[00:01.100]Hi\r\n"},
        {"[00:00.050]Hi", -0.1, "[00:00.000]Hi\r\n"},
        {"[01:00.050]Hi", -0.1, "[00:59.950]Hi\r\n"},
        {"[00:01]Hi", 0.1, "[00:01.10]Hi\r\n"},
        {"[00:01.5]Hi", -0.1, "[00:01.40]Hi\r\n"},
        {"[1:05.30]Hi", 0.1, "[01:05.40]Hi\r\n"},
        {"[100:00.00]x", -0.1, "[099:59.90]x\r\n"},
        {"[00:75.00]x", 0.1, "[01:15.10]x\r\n"},
        // The minutes grow a digit and keep it, whatever the decimals.
        {"[99:59.90]x", 0.5, "[100:00.40]x\r\n"},
        {"[99:59.999]x", 0.1, "[100:00.099]x\r\n"},
        {"[9:59.90]x", 0.5, "[10:00.40]x\r\n"},
        // Not time tags: kept as they are.
        {"[00:1x.00]a\r\n[00:01.0000]b\r\n[00:01.]c\r\n[:01.00]d\r\n[0000000000:01.00]e", 0.1,
         "[00:1x.00]a\r\n[00:01.0000]b\r\n[00:01.]c\r\n[:01.00]d\r\n[0000000000:01.00]e\r\n"},
        {"x]", 0.1, "x]\r\n"},
    };
    for (const CorrectionCase& c : cases) {
        std::string file = c.text;
        if (!file.ends_with("\r\n")) {
            file += "\r\n";
        }
        const std::optional<std::string> corrected = CorrectSubtitleText(file, c.seconds);
        ASSERT_TRUE(corrected.has_value()) << c.text;
        EXPECT_EQ(*corrected, c.corrected) << c.text << " " << c.seconds;
    }
}

TEST(CorrectSubtitleTextTest, NothingToSaveWithoutACloseBracketAfterTheFirstByte) {
    for (const char* text : {"", "just words\r\nmore words", "]first[00:01.00]a", "\r\n"}) {
        EXPECT_FALSE(CorrectSubtitleText(text, 0.1).has_value()) << text;
    }
}

TEST(TimeOffsetSecondsOfTest, OnlyTheTenItemsHaveAFileShift) {
    for (const TimeOffsetItem& item : kTimeOffsetItems) {
        ASSERT_TRUE(TimeOffsetSecondsOf(item.text).has_value());
        EXPECT_DOUBLE_EQ(*TimeOffsetSecondsOf(item.text) * 1000, TextToNumber(item.text));
    }
    for (const char* text : {"+600", "100", "+100 ", "", "-0", "+50"}) {
        EXPECT_FALSE(TimeOffsetSecondsOf(text).has_value()) << text;
    }
}

class ApplyTimeCorrectionTest : public ::testing::Test, public test::PlayerRig {
  protected:
    std::string LrcPath() const { return dir.File("lesson.lrc"); }
    void Load(std::string_view bytes) {
        LoadTrack(WriteSubtitles("lesson", bytes));
        host.tips.clear();
    }
    void Correct(const char* offset) {
        player.ChooseTimeOffset(offset);
        player.ApplyTimeCorrection();
    }
    std::vector<std::string> Starts() const {
        return test::TableColumn(player.Table(), &SubtitleTable::Start);
    }
};

TEST_F(ApplyTimeCorrectionTest, ChoosingAnItemShowsTheTip) {
    player.ChooseTimeOffset("+300");
    ASSERT_EQ(host.tips.size(), 1u);
    EXPECT_EQ(host.tips[0].text,
              "1秒=1000毫秒，框内选择-100代表显示提前0.1秒；\r\n1秒=1000毫秒，框内选择+100代表显示"
              "延迟0.1秒。");
    EXPECT_EQ(host.tips[0].tip, Tip::TimeCorrection);
}

TEST_F(ApplyTimeCorrectionTest, ShiftsTheTableAndRewritesTheFile) {
    Load("[ti:Lesson]\r\n[00:00.00]z\r\n[00:00.30]a\r\n[00:01.00]b\r\n[00:02.00]c\r\n");
    ASSERT_EQ(Starts(), (std::vector<std::string>{"0", "300", "1000", "2000"}));
    host.tips.clear();
    player.TakeChanges();
    test::EditFields(player).timeOffsetText = "-500";
    player.ApplyTimeCorrection();

    // Row 0 keeps 0, 300 - 500 would not be above 0 and keeps its start.
    EXPECT_EQ(Starts(), (std::vector<std::string>{"0", "300", "500", "1500"}));
    EXPECT_EQ(player.Table().TimeText(2), "00:01.00");
    EXPECT_NE(player.TakeChanges() & kTableChanged, 0u);
    EXPECT_EQ(host.laterDelays, (std::vector<int>{20}));
    EXPECT_DOUBLE_EQ(player.TimeOffsetSeconds(), -0.5);
    const char* saved =
        "[ti:Lesson]\r\n[00:00.00]z\r\n[00:00.00]a\r\n[00:00.50]b\r\n[00:01.50]c\r\n";
    EXPECT_EQ(ReadBytes(LrcPath()), saved);
    // The text the rows come from stays normalised.
    EXPECT_EQ(player.GetStateFields().lyricText,
              "[ti:Lesson]\r\n[00:00.00]z\r\n[00:00.00]a\r\n[00:00.50]b\r\n[00:01.50]c");
    ASSERT_EQ(host.tips.size(), 1u);
    EXPECT_EQ(host.tips[0].text, kSavedTip);
    EXPECT_EQ(host.tips[0].tip, Tip::TimeCorrection);
}

// A file's offset and information tags stay as they stand: the correction
// moves the time tags alone (in the form it writes them), word tags and all
// other bytes are kept, and the table, read with the offset, follows.
TEST_F(ApplyTimeCorrectionTest, KeepsTheOffsetTagAndShiftsTheTimeTags) {
    const struct {
        const char* lrc;
        std::vector<std::string> starts;
        const char* offset;
        std::vector<std::string> shiftedStarts;
        const char* saved;
    } cases[] = {
        {"[ti:Lesson]\r\n[offset:+300]\r\n[00:01.00]a\r\n[00:02.500]b\r\n",
         {"700", "2200"},
         "+100",
         {"800", "2300"},
         "[ti:Lesson]\r\n[offset:+300]\r\n[00:01.10]a\r\n[00:02.600]b\r\n"},
        {"[offset:-250]\n[length: 2:50]\n[00:01]<00:01.00>a <00:01.50>b\n[xyz:abc]\n[00:03.00]c",
         {"1250", "3250"},
         "-200",
         {"1050", "3050"},
         "[offset:-250]\n[length: 2:50]\n[00:00.80]<00:01.00>a <00:01.50>b\n[xyz:abc]\n"
         "[00:02.80]c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lrc);
        Load(c.lrc);
        ASSERT_EQ(Starts(), c.starts);
        Correct(c.offset);
        EXPECT_EQ(Starts(), c.shiftedStarts);
        EXPECT_EQ(ReadBytes(LrcPath()), c.saved);
        ASSERT_FALSE(host.tips.empty());
        EXPECT_EQ(host.tips.back().text, kSavedTip);
        // Read again, the file gives the table's starts.
        Load(c.saved);
        EXPECT_EQ(Starts(), c.shiftedStarts);
    }
}

// A learner who keeps the subtitles elsewhere and links them beside the
// lesson keeps the link: the file it names is the one corrected.
TEST_F(ApplyTimeCorrectionTest, ALinkedFileIsCorrectedThroughItsLink) {
    std::filesystem::create_directory(dir.File("texts"));
    const std::string target = dir.File("texts/lesson.lrc");
    WriteBytes(target, "[00:01.00]a\r\n[00:02.00]b\r\n");
    std::filesystem::create_symlink("texts/lesson.lrc", LrcPath());
    LoadTrack(dir.File("lesson.mp3"));
    Correct("+100");

    EXPECT_TRUE(std::filesystem::is_symlink(LrcPath()));
    EXPECT_EQ(std::filesystem::read_symlink(LrcPath()), "texts/lesson.lrc");
    EXPECT_EQ(ReadBytes(target), "[00:01.10]a\r\n[00:02.10]b\r\n");
    EXPECT_EQ(host.tips.back().text, kSavedTip);
}

TEST_F(ApplyTimeCorrectionTest, CorrectionsAddUpAndTheFileShiftOutlivesOtherTexts) {
    Load("[00:01.00]a\r\n[00:02.00]b");
    Correct("+100");
    Correct("+100");
    EXPECT_EQ(Starts(), (std::vector<std::string>{"1200", "2200"}));
    EXPECT_EQ(ReadBytes(LrcPath()), "[00:01.20]a\r\n[00:02.20]b");

    // A text that is none of the ten items shifts the table by its number
    // and the file by the last item's shift.
    test::EditFields(player).timeOffsetText = "+50";
    player.ApplyTimeCorrection();
    EXPECT_EQ(Starts(), (std::vector<std::string>{"1250", "2250"}));
    EXPECT_EQ(ReadBytes(LrcPath()), "[00:01.30]a\r\n[00:02.30]b");
    EXPECT_DOUBLE_EQ(player.TimeOffsetSeconds(), 0.1);
}

TEST_F(ApplyTimeCorrectionTest, NothingSavedWithoutTimedText) {
    // No track loaded.
    Correct("+100");
    EXPECT_EQ(host.tips.size(), 1u);  // only the tip of choosing the item
    EXPECT_DOUBLE_EQ(player.TimeOffsetSeconds(), 0.1);

    Load("words without tags\r\nmore words");
    Correct("+200");
    EXPECT_EQ(host.tips.size(), 1u);
    EXPECT_EQ(ReadBytes(LrcPath()), "words without tags\r\nmore words");
    EXPECT_DOUBLE_EQ(player.TimeOffsetSeconds(), 0.2);
}

TEST_F(ApplyTimeCorrectionTest, FailedWriteIsReportedAndCreatesNothing) {
    const std::string folder = dir.File("lessons");
    std::filesystem::create_directory(folder);
    WriteBytes(folder + "/lesson.lrc", "[00:01.00]a");
    LoadTrack(folder + "/lesson.mp3");
    std::filesystem::remove_all(folder);
    host.tips.clear();

    test::EditFields(player).timeOffsetText = "+100";
    player.ApplyTimeCorrection();
    ASSERT_EQ(host.tips.size(), 1u);
    EXPECT_TRUE(host.tips[0].text.starts_with("保存失败：")) << host.tips[0].text;
    EXPECT_GT(host.tips[0].text.size(), std::string("保存失败：").size());
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(Starts(), (std::vector<std::string>{"1100"}));
}

// A correction writes only the file it read: a file changed, replaced or
// removed since loading is left as it is (or missing), and the text of the
// file read goes nowhere.
TEST_F(ApplyTimeCorrectionTest, AFileChangedSinceLoadingIsNotWritten) {
    const struct {
        const char* name;
        std::function<void(const std::string& lrc)> change;
        std::optional<std::string> left;  // what the file holds afterwards
    } cases[] = {
        {"edited by another program",
         [](const std::string& lrc) { WriteBytes(lrc, "[00:05.00]edited elsewhere\r\n"); },
         "[00:05.00]edited elsewhere\r\n"},
        {"replaced by another file",
         [](const std::string& lrc) {
             WriteBytes(lrc + ".new", "[00:01.00]a\r\n");
             std::filesystem::rename(lrc + ".new", lrc);
         },
         "[00:01.00]a\r\n"},
        {"removed", [](const std::string& lrc) { std::filesystem::remove(lrc); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Load("[00:01.00]a\r\n");
        c.change(LrcPath());
        Correct("+100");

        ASSERT_FALSE(host.tips.empty());
        EXPECT_EQ(host.tips.back().text, "保存失败：字幕文件已被其他程序改动，请重新打开");
        EXPECT_EQ(ReadFileBytes(LrcPath()), c.left);
        EXPECT_EQ(test::FolderNames(dir.Path()).size(), c.left ? 1u : 0u);
    }
}

// The same subtitles stored in several ways: each gives the rows of the
// plain UTF-8 CR LF file and is written back in its own form.
struct StoredForm {
    const char* name;
    std::string bytes;
    std::string correctedBytes;  // after "+100"
};

void PrintTo(const StoredForm& form, std::ostream* os) {
    *os << form.name;
}

const std::string kPlain = "[ti:课文]\r\n[00:01.00]你好\r\n[00:02.50]Excuse me!|打扰一下！\r\n";
const std::string kPlainCorrected =
    "[ti:课文]\r\n[00:01.10]你好\r\n[00:02.60]Excuse me!|打扰一下！\r\n";

std::string Gbk(std::string text) {
    text = ReplaceAll(text, "课文", "\xBF\xCE\xCE\xC4");
    text = ReplaceAll(text, "你好", "\xC4\xE3\xBA\xC3");
    return ReplaceAll(text, "打扰一下！", "\xB4\xF2\xC8\xC5\xD2\xBB\xCF\xC2\xA3\xA1");
}

std::string Breaks(const std::string& text, const char* lineBreak) {
    return ReplaceAll(text, "\r\n", lineBreak);
}

const std::u16string kPlain16 =
    u"[ti:课文]\r\n[00:01.00]你好\r\n[00:02.50]Excuse me!|打扰一下！\r\n";
const std::u16string kPlainCorrected16 =
    u"[ti:课文]\r\n[00:01.10]你好\r\n[00:02.60]Excuse me!|打扰一下！\r\n";

class StoredFormTest : public ApplyTimeCorrectionTest,
                       public ::testing::WithParamInterface<StoredForm> {};

TEST_P(StoredFormTest, ReadsLikeThePlainFileAndIsWrittenBackInItsOwnForm) {
    Load(kPlain);
    const std::vector<SubtitleRow> plainRows = player.Table().Rows();
    ASSERT_EQ(plainRows.size(), 2u);
    ASSERT_EQ(plainRows[1].text, "Excuse me!|打扰一下！");

    Load(GetParam().bytes);
    EXPECT_EQ(player.Table().Rows(), plainRows);
    Correct("+100");
    EXPECT_EQ(ReadBytes(LrcPath()), GetParam().correctedBytes);
    EXPECT_EQ(player.GetStateFields().lyricText,
              kPlainCorrected.substr(0, kPlainCorrected.size() - 2));
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, StoredFormTest,
    ::testing::Values(
        StoredForm{"Utf8CrLf", kPlain, kPlainCorrected},
        StoredForm{"Utf8Bom", "\xEF\xBB\xBF" + kPlain, "\xEF\xBB\xBF" + kPlainCorrected},
        StoredForm{"Utf8Lf", Breaks(kPlain, "\n"), Breaks(kPlainCorrected, "\n")},
        StoredForm{"Utf8Cr", Breaks(kPlain, "\r"), Breaks(kPlainCorrected, "\r")},
        StoredForm{"GbkCrLf", Gbk(kPlain), Gbk(kPlainCorrected)},
        StoredForm{"GbkLf", Gbk(Breaks(kPlain, "\n")), Gbk(Breaks(kPlainCorrected, "\n"))},
        StoredForm{"Utf16LE", "\xFF\xFE" + Utf16Bytes(kPlain16, false),
                   "\xFF\xFE" + Utf16Bytes(kPlainCorrected16, false)},
        StoredForm{"Utf16BE", "\xFE\xFF" + Utf16Bytes(kPlain16, true),
                   "\xFE\xFF" + Utf16Bytes(kPlainCorrected16, true)}),
    [](const ::testing::TestParamInfo<StoredForm>& info) { return std::string(info.param.name); });

// The correction of a whole file's text: each line keeps its own line break,
// empty lines go, the part from the first NUL on and carried bytes stay.
TEST(CorrectSubtitleTextTest, ShiftsTagsAndKeepsEveryOtherByte) {
    using namespace std::string_literals;
    const std::string carried = "\xED\xB3\xA9";  // the byte 0xE9, carried
    const struct {
        std::string text;
        double seconds;
        std::string corrected;
    } cases[] = {
        {"[00:01.00]a\n[00:02.00]b\r\n[00:03.00]c\r[00:04.00]d", 0.1,
         "[00:01.10]a\n[00:02.10]b\r\n[00:03.10]c\r[00:04.10]d"},
        {"[00:01.00]a\r\n[00:02.00]b\r\n", -0.1, "[00:00.90]a\r\n[00:01.90]b\r\n"},
        // Empty lines go wherever they are; a line of spaces is no empty line.
        {"\n\r\n[00:01.00]a\n\n\r\n[00:02.00]b\r\n   \r\n\r\n", 0.1,
         "[00:01.10]a\n[00:02.10]b\r\n   \r\n"},
        {"[ti:x]\r\nuntimed\r\n[00:01.00][00:03.00]a|b]c", 0.1,
         "[ti:x]\r\nuntimed\r\n[00:01.10][00:03.10]a|b]c"},
        {"[00:01.00]caf" + carried + " ok\r\n[00:02.00]" + carried, 0.1,
         "[00:01.10]caf" + carried + " ok\r\n[00:02.10]" + carried},
        // From the first NUL on nothing is read, and nothing changes.
        {"[00:01.00]a\r\n\n[00:02.00]b\0[00:03.00]c\r\n\r\n\0x"s, 0.1,
         "[00:01.10]a\r\n[00:02.10]b\0[00:03.00]c\r\n\r\n\0x"s},
        {"[00:01.00]a\r\n\0"s, 0.1, "[00:01.10]a\r\n\0"s},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> corrected = CorrectSubtitleText(c.text, c.seconds);
        ASSERT_TRUE(corrected.has_value()) << c.text;
        EXPECT_EQ(*corrected, c.corrected) << c.text;
    }
    for (const std::string& text :
         {""s, "words\r\nmore"s, "\r\n\n]x[00:01.00]a"s, "\0[00:01.00]a"s, "a\0]"s}) {
        EXPECT_FALSE(CorrectSubtitleText(text, 0.1).has_value()) << text;
    }
}

// Subtitle files through the player: "+100" rewrites only the time tags,
// and "-100" after it gives the file back byte for byte. Files that no form
// can write back exactly stay untouched, and the tip says why.
struct RoundTripCase {
    const char* name;
    std::string bytes;
    std::string afterPlus100;  // empty: no lossless rewrite exists
};

void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

// The tags "[00:0N.00]" of a file in an ASCII-compatible encoding, shifted by
// +100 ms.
std::string Plus100(std::string bytes) {
    for (const char* second : {"1", "2", "3", "4"}) {
        bytes = ReplaceAll(bytes, std::string("[00:0") + second + ".00]",
                           std::string("[00:0") + second + ".10]");
    }
    return bytes;
}

class LosslessRoundTripTest : public ApplyTimeCorrectionTest,
                              public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(LosslessRoundTripTest, PlusThenMinusGivesTheFileBack) {
    const RoundTripCase& c = GetParam();
    Load(c.bytes);
    EXPECT_GT(player.Table().RowCount(), 0);
    Correct("+100");
    ASSERT_FALSE(host.tips.empty());
    if (c.afterPlus100.empty()) {
        EXPECT_EQ(ReadBytes(LrcPath()), c.bytes);
        EXPECT_TRUE(host.tips.back().text.starts_with("保存失败：")) << host.tips.back().text;
        EXPECT_GT(host.tips.back().text.size(), std::string("保存失败：").size());
        return;
    }
    EXPECT_EQ(host.tips.back().text, kSavedTip);
    EXPECT_EQ(ReadBytes(LrcPath()), c.afterPlus100);
    Correct("-100");
    EXPECT_EQ(host.tips.back().text, kSavedTip);
    EXPECT_EQ(ReadBytes(LrcPath()), c.bytes);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Files, LosslessRoundTripTest,
    ::testing::Values(
        RoundTripCase{"NulInside", "[00:01.00]a\r\n[00:02.00]b\0[00:03.00]c\r\nmore"s,
                      "[00:01.10]a\r\n[00:02.10]b\0[00:03.00]c\r\nmore"s},
        RoundTripCase{"Cp1252BeforeSpace", "[00:01.00]caf\xE9 ok\r\n[00:02.00]b\r\n",
                      Plus100("[00:01.00]caf\xE9 ok\r\n[00:02.00]b\r\n")},
        RoundTripCase{"Cp1252BeforeCr", "[00:01.00]caf\xE9\r\n[00:02.00]b\r\n",
                      Plus100("[00:01.00]caf\xE9\r\n[00:02.00]b\r\n")},
        RoundTripCase{"Cp1252AtEnd", "[00:01.00]a\r\n[00:02.00]caf\xE9",
                      Plus100("[00:01.00]a\r\n[00:02.00]caf\xE9")},
        RoundTripCase{"Utf8OneStrayByte", "[00:01.00]你好\xFF世界\n[00:02.00]再见\n",
                      Plus100("[00:01.00]你好\xFF世界\n[00:02.00]再见\n")},
        RoundTripCase{"Gbk", Gbk(kPlain), Gbk(kPlainCorrected)},
        RoundTripCase{"GbkCr", Gbk(Breaks(kPlain, "\r")), Gbk(Breaks(kPlainCorrected, "\r"))},
        RoundTripCase{"Utf16LE", "\xFF\xFE" + Utf16Bytes(kPlain16, false),
                      "\xFF\xFE" + Utf16Bytes(kPlainCorrected16, false)},
        RoundTripCase{"Utf16BE", "\xFE\xFF" + Utf16Bytes(kPlain16, true),
                      "\xFE\xFF" + Utf16Bytes(kPlainCorrected16, true)},
        RoundTripCase{"Utf16LENoMark", Utf16Bytes(kPlain16, false),
                      Utf16Bytes(kPlainCorrected16, false)},
        RoundTripCase{"Utf16BENoMark", Utf16Bytes(kPlain16, true),
                      Utf16Bytes(kPlainCorrected16, true)},
        RoundTripCase{"Lf", Breaks(kPlain, "\n"), Breaks(kPlainCorrected, "\n")},
        RoundTripCase{"Cr", Breaks(kPlain, "\r"), Breaks(kPlainCorrected, "\r")},
        RoundTripCase{"MixedBreaks", "[00:01.00]a\n[00:02.00]b\r\n[00:03.00]c\r[00:04.00]d\n",
                      Plus100("[00:01.00]a\n[00:02.00]b\r\n[00:03.00]c\r[00:04.00]d\n")},
        RoundTripCase{"NoFinalBreak", "[00:01.00]a\r\n[00:02.00]b",
                      Plus100("[00:01.00]a\r\n[00:02.00]b")},
        RoundTripCase{"Utf16OddByteCount", "\xFF\xFE" + Utf16Bytes(kPlain16, false) + "x", ""},
        RoundTripCase{"Utf16NoMarkOddByteCount", Utf16Bytes(kPlain16, true) + "x", ""}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) {
        return std::string(info.param.name);
    });

// The window runs on while the correction waits to write; a track started
// then must not make the correction write the new track's file, nor lose its
// text.
class PumpingHost : public test::FakeHost {
  public:
    std::function<void()> onPump;
    void RunLater(int delayMs, std::function<void()> then) override {
        if (onPump) {
            const std::function<void()> run = std::move(onPump);
            onPump = nullptr;
            run();
        }
        test::FakeHost::RunLater(delayMs, std::move(then));
    }
};

TEST(TimeCorrectionDuringATrackChangeTest, WritesOnlyTheFileItStartedWith) {
    test::PlayerRigWith<VirtualMediaPlayer, PumpingHost> rig;
    rig.LoadTrack(rig.WriteSubtitles("one", "[00:01.00]a\r\n[00:02.00]b"));
    const std::string two = rig.WriteSubtitles("two", "[00:05.00]x\n");

    rig.host.onPump = [&] { rig.LoadTrack(two); };
    rig.player.ChooseTimeOffset("+100");
    rig.player.ApplyTimeCorrection();
    EXPECT_EQ(ReadBytes(rig.dir.File("one.lrc")), "[00:01.10]a\r\n[00:02.10]b");
    EXPECT_EQ(ReadBytes(rig.dir.File("two.lrc")), "[00:05.00]x\n");
    EXPECT_EQ(rig.player.GetStateFields().lyricText, "[00:05.00]x");

    // The next correction works on the track now loaded.
    rig.player.ApplyTimeCorrection();
    EXPECT_EQ(ReadBytes(rig.dir.File("one.lrc")), "[00:01.10]a\r\n[00:02.10]b");
    EXPECT_EQ(ReadBytes(rig.dir.File("two.lrc")), "[00:05.10]x\n");
}

}  // namespace
}  // namespace vorlan
