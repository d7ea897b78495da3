#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/subtitles/BilingualLine.h"
#include "core/subtitles/LrcReader.h"

namespace vorlan {
namespace {

TEST(SplitBilingualTest, CutsAtTheFirstBarAndLeavesTheLineBreaksOut) {
    const struct {
        const char* text;
        BilingualText split;
    } cases[] = {
        {"Excuse me!|打扰一下！\r\n", {"Excuse me!", "打扰一下！", true}},
        {"Excuse me!|打扰一下！", {"Excuse me!", "打扰一下！", true}},
        {"a|b|c\r\n", {"a", "b|c", true}},
        {"|only the translation", {"", "only the translation", true}},
        {"only the original|", {"only the original", "", true}},
        {"Hello\r\n", {"Hello", "", false}},
        {"你好\n", {"你好", "", false}},
        {"A|B\r\nuntimed\r\n", {"A", "B\r\nuntimed", true}},
        {"\r\n", {"", "", false}},
        {"", {"", "", false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitBilingual(c.text), c.split) << c.text;
    }
}

TEST(HasBilingualLinesTest, AnyRowWithABar) {
    const struct {
        const char* lrc;
        bool bilingual;
    } cases[] = {
        {"[00:01.00]Hello\r\n[00:02.00]Excuse me!|打扰一下！", true},
        {"[00:01.00]Hello\r\n[00:02.00]World", false},
        // A "|" in a tag that is no time gives no row.
        {"[ti:a|b]\r\n[00:01.00]Hello", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HasBilingualLines(ReadLrcRows(c.lrc)), c.bilingual) << c.lrc;
    }
}

// Files exported by lyric sites: each line and its translation at one time.
TEST(HasTranslationPairsTest, EveryTimeOfExactlyTwoRows) {
    const struct {
        const char* name;
        const char* lrc;
        bool paired;
    } cases[] = {
        {"Pairs",
         "[00:06.24]tic-tac-tic 遊んで\r\n[00:06.24]叮咚铛咚叮 来玩耍吧\r\n"
         "[00:09.10]second\r\n[00:09.10]第二",
         true},
        // The two lines of one time need not stand together in the file.
        {"PairsOutOfOrder", "[00:09.10]b\r\n[00:01.00]a\r\n[00:09.10]乙\r\n[00:01.00]甲", true},
        {"PairsAfterInformationTags", "[ti:T]\r\n[ar:A]\r\n[00:01.00]a\r\n[00:01.00]甲", true},
        {"OneLineAlone", "[00:01.00]a\r\n[00:01.00]甲\r\n[00:02.00]b", false},
        {"ThreeAtOneTime", "[00:01.00]a\r\n[00:01.00]甲\r\n[00:01.00]x", false},
        {"FourAtOneTime", "[00:01.00]a\r\n[00:01.00]甲\r\n[00:01.00]b\r\n[00:01.00]乙", false},
        {"NoneShared", "[00:01.00]a\r\n[00:02.00]b", false},
        {"OneLine", "[00:01.00]a", false},
        {"Empty", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HasTranslationPairs(ReadLrcRows(c.lrc)), c.paired) << c.name;
    }
}

// What the display shows for each row: the original first, for either row
// of a pair, and each part without its line break.
TEST(BilingualLineOfTest, GivesBothLanguagesOfTheRowsLine) {
    const std::vector<SubtitleRow> pairs = ReadLrcRows(
        "[00:06.24]tic-tac-tic 遊んで\r\n[00:06.24]叮咚铛咚叮 来玩耍吧\r\n[00:09.10]b|x\r\n"
        "[00:09.10]乙");
    ASSERT_TRUE(HasTranslationPairs(pairs));
    const std::vector<SubtitleRow> bars =
        ReadLrcRows("[00:01.00]Excuse me!|打扰一下！\r\n[00:02.00]Plain");
    const struct {
        const std::vector<SubtitleRow>* rows;
        int row;
        bool translationPairs;
        BilingualText line;
    } cases[] = {
        {&pairs, 0, true, {"tic-tac-tic 遊んで", "叮咚铛咚叮 来玩耍吧", true}},
        {&pairs, 1, true, {"tic-tac-tic 遊んで", "叮咚铛咚叮 来玩耍吧", true}},
        // An original with a bar stays whole: its pair is the translation.
        {&pairs, 2, true, {"b|x", "乙", true}},
        {&pairs, 3, true, {"b|x", "乙", true}},
        // Not taken as pairs: each row on its own.
        {&pairs, 1, false, {"叮咚铛咚叮 来玩耍吧", "", false}},
        {&pairs, 2, false, {"b", "x", true}},
        {&bars, 0, false, {"Excuse me!", "打扰一下！", true}},
        {&bars, 1, false, {"Plain", "", false}},
        {&bars, -1, false, {}},
        {&bars, 2, false, {}},
        {&pairs, 4, true, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BilingualLineOf(*c.rows, c.row, c.translationPairs), c.line)
            << c.row << " " << c.translationPairs;
    }
}

}  // namespace
}  // namespace vorlan
