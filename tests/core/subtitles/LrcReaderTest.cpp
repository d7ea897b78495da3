#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/subtitles/LrcReader.h"

namespace vorlan {
namespace {

struct ReaderCase {
    const char* name;
    std::string lrc;  // file text, normalised before reading
    std::vector<SubtitleRow> rows;
};

void PrintTo(const ReaderCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadLrcRowsTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReadLrcRowsTest, GivesTheRowsOfTheTable) {
    std::string text = GetParam().lrc;
    NormalizeLyricText(text);
    EXPECT_EQ(ReadLrcRows(text), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadLrcRowsTest,
    ::testing::Values(
        ReaderCase{"TwoLines",
                   "[00:01.00]Hello\r\n[00:03.50]World",
                   {{"1000", "00:01.00", "1", "Hello\r\n"}, {"3500", "00:03.50", "2", "World"}}},
        ReaderCase{"SeveralTagsOnOneLine",
                   "[00:02.00][00:06.00]Again\r\n[00:04.00]Mid",
                   {{"2000", "00:02.00", "1", "Again\r\n"},
                    {"4000", "00:04.00", "2", "Mid"},
                    {"6000", "00:06.00", "3", "Again\r\n"}}},
        ReaderCase{"OutOfOrderLinesAreSorted",
                   "[00:03.00]B\r\n[00:01.00]A\r\n[00:02.00]C",
                   {{"1000", "00:01.00", "1", "A\r\n"},
                    {"2000", "00:02.00", "2", "C"},
                    {"3000", "00:03.00", "3", "B\r\n"}}},
        // A line and its translation at one time stay in the file's order.
        ReaderCase{"EqualTimesKeepTheFileOrder",
                   "[00:01.00]Thank you\r\n[00:01.00]谢谢\r\n[00:00.50]A",
                   {{"500", "00:00.50", "1", "A"},
                    {"1000", "00:01.00", "2", "Thank you\r\n"},
                    {"1000", "00:01.00", "3", "谢谢\r\n"}}},
        ReaderCase{"InformationTagsKeepTheFileOrder",
                   "[ti:Title]\r\n[ar:Someone]\r\n[00:00.00]Zero",
                   {{"0", "00:00.00", "1", "ti:Title"},
                    {"0", "00:00.00", "2", "ar:Someone"},
                    {"0", "00:00.00", "3", "Zero"}}},
        // Past 100 minutes the tags grow a digit; they still follow the
        // shorter ones in time.
        ReaderCase{"MinutesOfAnyWidthInTimeOrder",
                   "[09:59.84]Before\r\n[100:03.84]After\r\n[10:03.00]Between",
                   {{"599840", "09:59.84", "1", "Before\r\n"},
                    {"603000", "10:03.00", "2", "Between"},
                    {"6003840", "100:03.84", "3", "After\r\n"}}},
        ReaderCase{"ShortTagsInTimeOrder",
                   "[0:01.5]Line one\r\n[00:12]Line two\r\n[1:2]Line three",
                   {{"1500", "0:01.5", "1", "Line one\r\n"},
                    {"12000", "00:12", "2", "Line two\r\n"},
                    {"62000", "1:2", "3", "Line three"}}},
        ReaderCase{"ShortTagsOutOfOrderAreSorted",
                   "[1:2]Line three\r\n[00:12]Line two\r\n[0:01.5]Line one",
                   {{"1500", "0:01.5", "1", "Line one"},
                    {"12000", "00:12", "2", "Line two\r\n"},
                    {"62000", "1:2", "3", "Line three\r\n"}}},
        // Beyond a double's range a start is written as 0, and takes that place.
        ReaderCase{"TimesBeyondRangeStartAtZero",
                   "[00:01.00]A\r\n[" + std::string(400, '9') + ":00]x\r\n[-" +
                       std::string(400, '9') + ":" + std::string(400, '9') + "]y",
                   {{"0", std::string(400, '9') + ":00", "1", "x\r\n"},
                    {"0", "-" + std::string(400, '9') + ":" + std::string(400, '9'), "2", "y"},
                    {"1000", "00:01.00", "3", "A\r\n"}}},
        ReaderCase{"EmptyLinesLeaveNoTrace",
                   "\r\n[00:01.00]A\r\n\r\n\r\n[00:02.00]B\r\n\r\n",
                   {{"1000", "00:01.00", "1", "A\r\n"}, {"2000", "00:02.00", "2", "B"}}},
        ReaderCase{"EmptyTagInTheMiddleKeepsItsLineBreak",
                   "[00:01.00]A\r\n[00:05.00]\r\n[00:06.00]B",
                   {{"1000", "00:01.00", "1", "A\r\n"},
                    {"5000", "00:05.00", "2", "\r\n"},
                    {"6000", "00:06.00", "3", "B"}}},
        ReaderCase{"EmptyTagOnTheLastLineIsDropped",
                   "[00:01.00]A\r\n[00:05.00]\r\n",
                   {{"1000", "00:01.00", "1", "A\r\n"}}},
        ReaderCase{"InformationTagAlone",
                   "[ti:Title]\r\n[00:01.00]A",
                   {{"0", "00:00.00", "1", "ti:Title"}, {"1000", "00:01.00", "2", "A"}}},
        ReaderCase{"InformationTagOfNineBytesBeforeATag",
                   "[ti:Title][00:01.00]A",
                   {{"0", "00:00.00", "1", "ti:Title"}, {"1000", "00:01.00", "2", "A"}}},
        ReaderCase{"OtherInformationTags",
                   "[al:An Album]\r\n[by:Someone]\r\n[ver:1.0]\r\n[00:01.00]A",
                   {{"0", "00:00.00", "1", "al:An Album"},
                    {"0", "00:00.00", "2", "by:Someone"},
                    {"0", "00:00.00", "3", "ver:1.0"},
                    {"1000", "00:01.00", "4", "A"}}},
        ReaderCase{"ShortTagIsDropped", "[ar:Bo]\r\n[00:01.00]A", {{"1000", "00:01.00", "1", "A"}}},
        ReaderCase{"OffsetTagIsAnOrdinaryTime",
                   "[offset:+300]\r\n[00:01.00]A",
                   {{"1000", "00:01.00", "1", "A"}, {"300000", "offset:+300", "2", "\r\n"}}},
        ReaderCase{"CloseBracketInTextCutsTheText",
                   "[00:01.00]one]two\r\n[00:02.00]B",
                   {{"1000", "00:01.00", "1", "one"}, {"2000", "00:02.00", "2", "B"}}},
        ReaderCase{"OpenBracketInTextLosesTheRest",
                   "[00:01.00]one[x]two\r\n[00:02.00]B",
                   {{"1000", "00:01.00", "1", "one"}, {"2000", "00:02.00", "2", "B"}}},
        ReaderCase{"BarKeepsBothLanguages",
                   "[00:02.71]Excuse me!|打扰一下！\r\n[00:04.00]a|b|c",
                   {{"2710", "00:02.71", "1", "Excuse me!|打扰一下！\r\n"},
                    {"4000", "00:04.00", "2", "a|b|c"}}},
        ReaderCase{"BarAtTheStartOfTheText", "[00:01.00]|x", {{"1000", "00:01.00", "1", "|x"}}},
        ReaderCase{"ThreeDecimals", "[00:01.000]Hi", {{"1000", "00:01.000", "1", "Hi"}}},
        ReaderCase{"OfTwoTenByteTagsOnlyTheLastCounts",
                   "[00:01.000][00:02.000]Hi",
                   {{"2000", "00:02.000", "1", "Hi"}}},
        ReaderCase{"FractionOfAMillisecond", "[00:01.2345]x", {{"1234.5", "00:01.2345", "1", "x"}}},
        ReaderCase{"LongMinutes", "[100:00.00]x", {{"6000000", "100:00.00", "1", "x"}}},
        // "]]" makes an empty text: the entry becomes a row at 00:00.00
        // whose text is its time.
        ReaderCase{
            "EmptyTextBetweenTwoBrackets", "[00:01.00]]x", {{"0", "00:00.00", "1", "00:01.00"}}},
        // An entry with neither time nor text gives no row but uses up
        // its number.
        ReaderCase{"EntryWithoutPartsUsesUpItsNumber",
                   "[]]0123456789\r\n[00:01.00]A",
                   {{"1000", "00:01.00", "2", "A"}}},
        ReaderCase{"TextBeforeTheFirstTagIsDropped",
                   "Some introduction text\r\n[00:01.00]A",
                   {{"1000", "00:01.00", "1", "A"}}},
        // A long piece without "]" drops the tags waiting for a text.
        ReaderCase{"PendingTagsClearedByAPieceWithoutText",
                   "[00:01.00][a long piece][00:02.00]B",
                   {{"2000", "00:02.00", "1", "B"}}},
        ReaderCase{"UntimedLineJoinsTheLineBefore",
                   "[00:01.00]A\r\nuntimed\r\n[00:02.00]B",
                   {{"1000", "00:01.00", "1", "A\r\nuntimed\r\n"}, {"2000", "00:02.00", "2", "B"}}},
        ReaderCase{"Empty", "", {}}),
    [](const ::testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

struct NormalizeCase {
    const char* text;
    const char* normalised;
};

TEST(NormalizeLyricTextTest, CollapsesEmptyLinesAndTrimsOneBreakAtEachEnd) {
    const NormalizeCase cases[] = {
        {"", ""},
        {"\r\n", ""},
        {"\r\n\r\n", ""},
        {"\r\nA\r\n", "A"},
        {"A\r\n\r\n\r\nB", "A\r\nB"},
        {"A\r\n\r\n\r\n\r\n\r\n\r\n\r\nB", "A\r\nB"},
        {"\r\n\r\n\r\nA\r\n\r\n", "A"},
        {"A\r\n  \r\nB\r\n", "A\r\n  \r\nB"},
        {"A\r\r\n\nB", "A\r\r\n\nB"},
        {"A\r\n", "A"},
        {"A\n\nB", "A\n\nB"},
    };
    for (const NormalizeCase& c : cases) {
        std::string text = c.text;
        NormalizeLyricText(text);
        EXPECT_EQ(text, c.normalised) << c.text;
    }
}

}  // namespace
}  // namespace vorlan
