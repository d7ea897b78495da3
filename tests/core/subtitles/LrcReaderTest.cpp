/*
 * Checks, from tables of small lyric files, what the LRC reader makes of a text: its rows, its
 * information tags and its word times. Each case's text is copied, normalised in place by
 * NormalizeLyricText and only then read, by ReadLrcRows for the rows alone or by ReadLrc for the
 * rows with everything else. The results are compared with literals written out in full, so the
 * order and number of the entries count as well as their contents. Three parameterised suites do
 * this, each with its own case struct, and a plain loop at the end checks the normalising by
 * itself.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "core/subtitles/LrcReader.h"

namespace vorlan {

// GoogleTest finds this overload through the namespace of its argument, so it stands outside the
// unnamed namespace below, where that lookup would miss it. The text goes through PrintToString,
// which quotes it and writes a line break as \r\n, so that two rows differing only in their break
// can be told apart in a failure.
void PrintTo(const SubtitleRow& row, std::ostream* os) {
    *os << "{" << row.startMs << ", " << row.timeText << ", " << row.lineNo << ", "
        << ::testing::PrintToString(row.text) << "}";
}

namespace {

struct ReaderCase {
    // Becomes the last part of the test's name, so it has to be unique in its suite and made of
    // letters, digits or underscores; GoogleTest rejects anything else.
    const char* name;
    // A std::string, not a literal, because some cases join their text at run time from 400
    // digits.
    std::string lrc;  // file text, normalised before reading
    // In the order of their times, each as start in ms, time as the tag writes it, line number and
    // text, all four as strings. The number follows the sorted order, not the file's: in
    // SeveralTagsOnOneLine the text of the first line is both row 1 and row 3.
    std::vector<SubtitleRow> rows;
};

// Without this, GoogleTest would show a failing parameter as the raw bytes of the struct.
void PrintTo(const ReaderCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadLrcRowsTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReadLrcRowsTest, GivesTheRowsOfTheTable) {
    // A copy, since the parameter is const and normalising changes the string it is given.
    std::string text = GetParam().lrc;
    // Normalising takes the break off the last line, and the tables rely on it. In
    // EmptyTagOnTheLastLineIsDropped the tag at 00:05.00 is left with nothing after it and gives
    // no row, while the same tag in the middle of a file keeps "\r\n" as its text and gives one.
    NormalizeLyricText(text);
    EXPECT_EQ(ReadLrcRows(text), GetParam().rows);
}

// Starts are minutes * 60000 + seconds * 1000, so 10:03.00 is 603000. Rows are sorted by that
// number: sorted as text, 100:03.84 would come before 10:03.00, because '0' sorts before ':'. A
// row carries its break along when it moves, so the file's last line, which has none, can end up
// in the middle, as "C" does in OutOfOrderLinesAreSorted. Tags of two decimals can share one text,
// but "00:01.000]" is ten bytes with its bracket, and of two such tags only the last gets the
// text.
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

// Lines of information tags beside timed lines: no tag that is not a time
// gives a row or uses up a number, the title, artist and album are kept,
// and the offset moves every line (a positive one sooner, none below 0).
struct TagCase {
    const char* name;
    std::string lrc;  // file text, normalised before reading
    // Starts are those after the offset, but the time text stays as the file writes it: with an
    // offset of 300 the tag 00:01.00 gives "700" beside "00:01.00".
    std::vector<SubtitleRow> rows;
    // The fields from here on have defaults, so a case stops at the last one it needs. They are
    // filled by position: a case with only an offset still has to give three empty strings first.
    std::string title = {};
    std::string artist = {};
    std::string album = {};
    // Subtracted from each time: 300 turns 1000 into 700, -250 turns it into 1250, and 200 less
    // 300 becomes 0.
    std::int64_t offsetMs = 0;
};

void PrintTo(const TagCase& c, std::ostream* os) {
    *os << c.name;
}

// A fixture of its own, because a parameterised fixture takes a single parameter type.
class InformationTagTest : public ::testing::TestWithParam<TagCase> {};

TEST_P(InformationTagTest, GiveNoRowsAndAreKeptForTheTrack) {
    const TagCase& c = GetParam();
    std::string text = c.lrc;
    NormalizeLyricText(text);
    const LrcLines lines = ReadLrc(text);
    // Also shows that the information tags used up no line numbers, since the number is part of
    // the row.
    EXPECT_EQ(lines.rows, c.rows);
    // Names match in any case and values lose the blanks around them: "[TI: Lesson ]" gives
    // "Lesson". Of two titles the first is kept.
    EXPECT_EQ(lines.title, c.title);
    EXPECT_EQ(lines.artist, c.artist);
    EXPECT_EQ(lines.album, c.album);
    // The offset as the file gives it, even where lines stop at 0: 5000 stays 5000 though the line
    // at 00:01.00 could move by only 1000. A value that is no number leaves 0, the same as having
    // no offset tag.
    EXPECT_EQ(lines.offsetMs, c.offsetMs);
    // None of these files holds a word tag, so an entry here would mean that some other tag was
    // taken for one.
    EXPECT_TRUE(lines.words.empty());
    // The short way to the rows has to agree with the full one, the offset included.
    EXPECT_EQ(ReadLrcRows(text), c.rows);
}

// What "[00:01.00]A" gives as the last line of a file: no break, and number 1 however many
// information tags stand before it. Cases whose offset moves the line need a row of their own.
const std::vector<SubtitleRow> kLineA = {{"1000", "00:01.00", "1", "A"}};

// In FirstOffsetCounts the start of 900 is 1000 - 100; the second offset, 900, would have given
// 100. OffsetKeepsTheOrderOfLinesItBringsToZero fixes the order of the steps: 2000 and 1000 less
// 5000 both become 0, and B stays before A as in the file. Sorting by the times before the offset
// would put A first.
INSTANTIATE_TEST_SUITE_P(
    Tags, InformationTagTest,
    ::testing::Values(
        TagCase{"Title", "[ti:Lesson One]\r\n[00:01.00]A", kLineA, "Lesson One"},
        TagCase{"Artist", "[ar:Teacher]\r\n[00:01.00]A", kLineA, "", "Teacher"},
        TagCase{"Album", "[al:新概念英语（一）]\r\n[00:01.00]A", kLineA, "", "",
                "新概念英语（一）"},
        TagCase{"Author", "[au:Someone]\r\n[00:01.00]A", kLineA},
        TagCase{"MadeBy", "[by:更多学习内容，请到…搜索…]\r\n[00:01.00]A", kLineA},
        TagCase{"Editor", "[re:A Program]\r\n[00:01.00]A", kLineA},
        TagCase{"Version", "[ve:1.0]\r\n[00:01.00]A", kLineA},
        TagCase{"OldVersion", "[ver:1.0]\r\n[00:01.00]A", kLineA},
        TagCase{"Language", "[la:en]\r\n[00:01.00]A", kLineA},
        TagCase{"Length", "[length: 2:50]\r\n[00:01.00]A", kLineA},
        TagCase{"Comment", "[#:a comment of the file]\r\n[00:01.00]A", kLineA},
        TagCase{"ShortComment", "[#:note]\r\n[00:01.00]A", kLineA},
        TagCase{"Unknown", "[xyz:abc]\r\n[00:01.00]A", kLineA},
        TagCase{"ShortArtist", "[ar:Bo]\r\n[00:01.00]A", kLineA, "", "Bo"},
        TagCase{"NoName", "[]]0123456789\r\n[00:01.00]A", kLineA},
        TagCase{"NamesInAnyCaseValuesTrimmed", "[TI: Lesson ]\r\n[Ar:\tT]\r\n[00:01.00]A", kLineA,
                "Lesson", "T"},
        TagCase{"FirstOfEachCounts", "[ti:One]\r\n[ti:Two]\r\n[00:01.00]A", kLineA, "One"},
        // A tag of nine bytes before a time, and one between a time and its
        // text: the time keeps its text.
        TagCase{"NineBytesBeforeATime", "[ti:Title][00:01.00]A", kLineA, "Title"},
        TagCase{"BetweenATimeAndItsText", "[00:01.00][ti:Title]A", kLineA, "Title"},
        // The lesson's own lines after four tags are lines 1, 2, 3; a tag
        // with three decimals stands among them.
        TagCase{"LinesCountFromTheFirstTimedOne",
                "[al:Course]\r\n[ar:Teacher]\r\n[ti:Lesson]\r\n[by:Someone]\r\n"
                "[00:01.00]A\r\n[00:02.500]B\r\n[length: 2:50]\r\n[00:03.00]C",
                {{"1000", "00:01.00", "1", "A\r\n"},
                 {"2500", "00:02.500", "2", "B\r\n"},
                 {"3000", "00:03.00", "3", "C"}},
                "Lesson",
                "Teacher",
                "Course"},
        TagCase{"TagsBetweenLines",
                "[00:01.00]A\r\n[#:a long comment line]\r\n[xyz:abc]\r\n[00:02.00]B",
                {{"1000", "00:01.00", "1", "A\r\n"}, {"2000", "00:02.00", "2", "B"}}},
        // A positive offset makes every line come sooner, wherever the tag
        // stands; a line it would take below 0 starts at 0.
        TagCase{"PositiveOffset",
                "[offset:+300]\r\n[00:01.00]A\r\n[00:00.20]B\r\n[00:02.500]C",
                {{"0", "00:00.20", "1", "B\r\n"},
                 {"700", "00:01.00", "2", "A\r\n"},
                 {"2200", "00:02.500", "3", "C"}},
                "",
                "",
                "",
                300},
        TagCase{"NegativeOffset",
                "[ti:T]\r\n[00:01.00]A\r\n[00:02.005]B\r\n[offset:-250]",
                {{"1250", "00:01.00", "1", "A\r\n"}, {"2255", "00:02.005", "2", "B\r\n"}},
                "T",
                "",
                "",
                -250},
        TagCase{"OffsetWithoutSign",
                "[offset: 500 ]\r\n[00:01.00]A",
                {{"500", "00:01.00", "1", "A"}},
                "",
                "",
                "",
                500},
        TagCase{"FirstOffsetCounts",
                "[offset:100]\r\n[offset:900]\r\n[00:01.00]A",
                {{"900", "00:01.00", "1", "A"}},
                "",
                "",
                "",
                100},
        TagCase{"OffsetThatIsNoNumber", "[offset:soon]\r\n[00:01.00]A", kLineA},
        TagCase{"OffsetOfAFraction",
                "[offset:+300]\r\n[00:01.2345]x",
                {{"934.5", "00:01.2345", "1", "x"}},
                "",
                "",
                "",
                300},
        // Lines that an offset brings to 0 keep the file's order.
        TagCase{"OffsetKeepsTheOrderOfLinesItBringsToZero",
                "[offset:+5000]\r\n[00:02.00]B\r\n[00:01.00]A\r\n[00:06.00]C",
                {{"0", "00:02.00", "1", "B\r\n"},
                 {"0", "00:01.00", "2", "A\r\n"},
                 {"1000", "00:06.00", "3", "C"}},
                "",
                "",
                "",
                5000}),
    [](const ::testing::TestParamInfo<TagCase>& info) { return std::string(info.param.name); });

// Word-timed lines: the word tags are not shown, and their times (moved by
// the file's offset) and places in the shown text are kept by row.
struct WordCase {
    const char* name;
    std::string lrc;
    // Without the word tags, in row order. Angle brackets that hold no complete time, such as <b>
    // or <00:1>, remain.
    std::vector<std::string> texts;  // of the rows
    // Each is the row, the time in ms and the byte in the shown text where the word begins. Rows
    // count from 0 here, unlike the line numbers, which count from 1. A closing tag gives an entry
    // at the text's length: in "Good morning" the tag <00:13.20> is at 12.
    std::vector<LrcWord> words;
};

void PrintTo(const WordCase& c, std::ostream* os) {
    *os << c.name;
}

class WordTagTest : public ::testing::TestWithParam<WordCase> {};

TEST_P(WordTagTest, AreTakenOutOfTheTextAndKept) {
    const WordCase& c = GetParam();
    std::string text = c.lrc;
    NormalizeLyricText(text);
    const LrcLines lines = ReadLrc(text);
    std::vector<std::string> texts;
    // Only the texts are compared here; starts and line numbers are left to the suites above.
    for (const SubtitleRow& row : lines.rows) {
        texts.push_back(row.text);
    }
    EXPECT_EQ(texts, c.texts);
    // Grouped by row, and within a row in the order of the tags, not of their times:
    // OffsetMovesTheWords has 700, 900 and then 0.
    EXPECT_EQ(lines.words, c.words);
    // By row, as the display asks for them.
    for (int row = 0; row < static_cast<int>(lines.rows.size()); ++row) {
        // Picked from the whole expected list in its order. A row without word tags, like "Plain",
        // expects an empty result.
        std::vector<LrcWord> expected;
        for (const LrcWord& word : c.words) {
            if (word.row == row) {
                expected.push_back(word);
            }
        }
        // A span owns nothing, so the lines have to outlive it.
        const std::span<const LrcWord> words = WordsOfRow(lines, row);
        // Copied into a vector because std::span has no comparison of its own.
        EXPECT_EQ(std::vector<LrcWord>(words.begin(), words.end()), expected) << row;
    }
}

// In ChineseWords each character takes three bytes and the bar one, so the second word begins at 3
// and Hello at 3 + 3 + 1 = 7. ByRowInTimeOrder shows that words take the row's place after
// sorting: B comes first in the file but its word belongs to row 1. The offset moves words as it
// does lines and stops at 0 too: 1200 becomes 900, and 100 becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Lines, WordTagTest,
    ::testing::Values(WordCase{"WordsAndTheEndOfTheLast",
                               "[00:12.00]<00:12.00>Good <00:12.50>morning<00:13.20>",
                               {"Good morning"},
                               {{0, 12000, 0}, {0, 12500, 5}, {0, 13200, 12}}},
                      WordCase{"LinesWithoutWordTagsUnchanged",
                               "[00:01.00]<00:01.00>Hi <00:01.50>there\r\n[00:02.00]Plain",
                               {"Hi there\r\n", "Plain"},
                               {{0, 1000, 0}, {0, 1500, 3}}},
                      // Places count bytes of the UTF-8 text.
                      WordCase{"ChineseWords",
                               "[00:01.00]<00:01.00>你<00:01.40>好|<00:01.80>Hello",
                               {"你好|Hello"},
                               {{0, 1000, 0}, {0, 1400, 3}, {0, 1800, 7}}},
                      WordCase{"ThreeDecimalsAndLongMinutes",
                               "[100:00.00]<100:00.000>a<100:00.250>b",
                               {"ab"},
                               {{0, 6000000, 0}, {0, 6000250, 1}}},
                      WordCase{"ByRowInTimeOrder",
                               "[00:02.00]<00:02.00>B\r\n[00:01.00]<00:01.00>A",
                               {"A", "B\r\n"},
                               {{0, 1000, 0}, {1, 2000, 0}}},
                      WordCase{"OffsetMovesTheWords",
                               "[offset:+300]\r\n[00:01.00]<00:01.00>A <00:01.20>B <00:00.10>C",
                               {"A B C"},
                               {{0, 700, 0}, {0, 900, 2}, {0, 0, 4}}},
                      // Angle brackets that hold no time are text.
                      WordCase{"NoWordTags",
                               "[00:01.00]a <b> c <00:1> d <:01.00> e<00:01.00",
                               {"a <b> c <00:1> d <:01.00> e<00:01.00"},
                               {}},
                      WordCase{"AngleBracketBeforeAWordTag",
                               "[00:01.00]1 <<00:01.50>2",
                               {"1 <2"},
                               {{0, 1500, 3}}}),
    [](const ::testing::TestParamInfo<WordCase>& info) { return std::string(info.param.name); });

struct NormalizeCase {
    const char* text;
    const char* normalised;
};

// Only "\r\n" counts as a break, and only breaks that touch make an empty line: a line of blanks
// stays, and so do bare "\n" pairs.
TEST(NormalizeLyricTextTest, CollapsesEmptyLinesAndTrimsOneBreakAtEachEnd) {
    // Runs shrink to one break before the ends are trimmed: "\r\n\r\n\r\nA\r\n\r\n" becomes
    // "\r\nA\r\n" and then "A". Trimming first would leave a break at each end. The case of seven
    // breaks needs more than one pass of halving pairs, which would go 7, 4, 2, 1. A text that is
    // a single break has it taken off once and ends up empty.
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
        // The input is added to the message because all cases share this one test and have no
        // names.
        EXPECT_EQ(text, c.normalised) << c.text;
    }
}

}  // namespace
}  // namespace vorlan
