#include "core/settings/ProfileFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/text/FileIO.h"
#include "core/text/TextCodec.h"
#include "support/TempDir.h"

namespace vorlan {
namespace {

// The files below are written as UTF-8 in the source and stored as GB18030.
std::string Gb(std::string_view utf8) {
    return Utf8ToGb18030(utf8);
}

struct GetCase {
    const char* name;
    std::string file;  // UTF-8
    const char* section;
    const char* key;
    // Empty optional means the key was not found, which differs from an empty value: "k=" gives
    // "", while a bare "k" gives nullopt.
    std::optional<std::string> expected;
};

class ProfileGetTest : public testing::TestWithParam<GetCase> {};

TEST_P(ProfileGetTest, FindsTheValueLikeTheProfileFunctions) {
    const GetCase& c = GetParam();
    EXPECT_EQ(ProfileText(Gb(c.file)).Get(c.section, c.key), c.expected);
}

// Blanks are dropped only at the ends, so "  k  =  v w  " reads as "v w", and quotes go only as a
// matching pair. The search stops at the first section of a matching name: in FirstOfTwoSections
// the later [A] holds k=2, yet the result is nullopt.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileGetTest,
    testing::Values(
        GetCase{"Plain", "[字幕框设置]\r\n字体名称=宋体\r\n", "字幕框设置", "字体名称", "宋体"},
        GetCase{"NamesIgnoreAsciiCase", "[Fonts]\r\nSize=3\r\n", "fONTS", "sIZE", "3"},
        GetCase{"BlanksAroundRemoved", "  [ a ]  \r\n  k  =  v w  \r\n", "a", "k", "v w"},
        GetCase{"EnclosingQuotesDropped", "[a]\r\nk=\"x y\"\r\n", "a", "k", "x y"},
        GetCase{"SingleQuotesDropped", "[a]\r\nk='x'\r\n", "a", "k", "x"},
        GetCase{"UnmatchedQuoteKept", "[a]\r\nk=\"x\r\n", "a", "k", "\"x"},
        GetCase{"EmptyValue", "[a]\r\nk=\r\n", "a", "k", ""},
        GetCase{"TextAfterFirstEquals", "[a]\r\nk=1=2\r\n", "a", "k", "1=2"},
        GetCase{"MissingKey", "[a]\r\nother=1\r\n", "a", "k", std::nullopt},
        GetCase{"MissingSection", "[b]\r\nk=1\r\n", "a", "k", std::nullopt},
        GetCase{"KeyOfAnotherSection", "[a]\r\nx=1\r\n[b]\r\nk=2\r\n", "a", "k", std::nullopt},
        GetCase{"KeyBeforeAnySection", "k=1\r\n[a]\r\n", "a", "k", std::nullopt},
        GetCase{"CommentIsNoKey", "[a]\r\n;k=1\r\n", "a", "k", std::nullopt},
        GetCase{"LineWithoutEqualsIsNoKey", "[a]\r\nk\r\n", "a", "k", std::nullopt},
        GetCase{"FirstOfTwoKeys", "[a]\r\nk=1\r\nK=2\r\n", "a", "k", "1"},
        GetCase{"FirstOfTwoSections", "[a]\r\nx=0\r\n[A]\r\nk=2\r\n", "a", "k", std::nullopt},
        GetCase{"LfLineBreaks", "[a]\nk=1\n", "a", "k", "1"},
        GetCase{"LastLineWithoutBreak", "[a]\r\nk=1", "a", "k", "1"},
        // "乚" is 81 5D in GB18030: its second byte is "]".
        GetCase{"BracketAsSecondByte", "[乚]\r\n字=v\r\n", "乚", "字", "v"},
        // "丄" (81 41) and "乤" (81 61) differ only in an ASCII letter's case
        // at their second byte; they are different names.
        GetCase{"NoFoldingInsideCharacters", "[丄]\r\nk=1\r\n", "乤", "k", std::nullopt}),
    [](const testing::TestParamInfo<GetCase>& info) { return info.param.name; });

struct SetCase {
    const char* name;
    std::string before;  // UTF-8
    const char* section;
    const char* key;
    const char* value;
    // The whole text afterwards, so a change to any neighbouring line fails the case too.
    std::string after;  // UTF-8
};

class ProfileSetTest : public testing::TestWithParam<SetCase> {};

TEST_P(ProfileSetTest, ChangesOnlyTheKeysLine) {
    const SetCase& c = GetParam();
    ProfileText text(Gb(c.before));
    text.Set(c.section, c.key, c.value);
    EXPECT_EQ(Gb18030ToUtf8(text.Bytes()), c.after);
    // The edit must be visible to Get on the same object. The values used here have no outer
    // blanks or enclosing quotes, which Get strips.
    EXPECT_EQ(text.Get(c.section, c.key), c.value);
}

// A replaced line is rebuilt as key=value, so "  k = old " becomes "k=new", but the key keeps the
// file's spelling. A new key goes after the section's last non-blank line: in NewKeyAtEndOfSection
// that is below "; c" and above the empty line before [b]. A last line without a break gets one
// first. Added lines follow the file's own break style, and an empty file gets CRLF.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileSetTest,
    testing::Values(
        SetCase{"EmptyFile", "", "a", "k", "v", "[a]\r\nk=v\r\n"},
        SetCase{"ReplacesValue", "; note\r\n[a]\r\n  k = old \r\nz=1\r\n", "a", "k", "new",
                "; note\r\n[a]\r\nk=new\r\nz=1\r\n"},
        SetCase{"KeyKeepsItsSpelling", "[a]\r\nSIZE=1\r\n", "A", "size", "2", "[a]\r\nSIZE=2\r\n"},
        SetCase{"NewKeyAtEndOfSection", "[a]\r\nx=1\r\n; c\r\n\r\n[b]\r\ny=2\r\n", "a", "k", "v",
                "[a]\r\nx=1\r\n; c\r\nk=v\r\n\r\n[b]\r\ny=2\r\n"},
        SetCase{"NewKeyInEmptySection", "[a]\r\n[b]\r\n", "a", "k", "v", "[a]\r\nk=v\r\n[b]\r\n"},
        SetCase{"NewKeyInLastSection", "[a]\r\nx=1", "a", "k", "v", "[a]\r\nx=1\r\nk=v\r\n"},
        SetCase{"NewSectionAtEnd", "[a]\r\nx=1\r\n", "字幕框设置", "字体大小", "12",
                "[a]\r\nx=1\r\n[字幕框设置]\r\n字体大小=12\r\n"},
        SetCase{"NewSectionAfterLineWithoutBreak", "[a]\r\nx=1", "b", "k", "v",
                "[a]\r\nx=1\r\n[b]\r\nk=v\r\n"},
        SetCase{"LfFileKeepsLf", "[a]\nx=1\n", "b", "k", "v", "[a]\nx=1\n[b]\nk=v\n"},
        SetCase{"OnlyTheFirstSectionOfTheName", "[a]\r\nk=1\r\n[a]\r\nk=2\r\n", "a", "k", "3",
                "[a]\r\nk=3\r\n[a]\r\nk=2\r\n"}),
    [](const testing::TestParamInfo<SetCase>& info) { return info.param.name; });

TEST(ProfileTextTest, UntouchedLinesKeepTheirBytes) {
    // Bytes that are not valid GB18030 and odd line breaks elsewhere in the
    // file come back exactly.
    const std::string other = "junk \xFF\x80 line\r\n\r\n[x]\nq=\xFE\r\n";
    // Passed without Gb, because a conversion could alter the invalid bytes before the test
    // begins.
    ProfileText text(other + "[a]\r\nk=1\r\n");
    text.Set("a", "k", "2");
    // Compared as raw bytes, since decoding to UTF-8 could hide a damaged byte.
    EXPECT_EQ(text.Bytes(), other + "[a]\r\nk=2\r\n");
}

// A section of many keys is looked into through an index: it finds what a
// walk over the lines finds, and follows the lines that Set adds.
TEST(ProfileTextTest, ALargeSectionFindsItsKeysAsASmallOneDoes) {
    std::string file = "[a]\r\nx=0\r\n[big]\r\n";
    for (int i = 0; i < 500; ++i) {
        file += "key" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    }
    file += "Key7=second\r\n\r\n; the end\r\n\r\n";
    ProfileText text(file);
    EXPECT_EQ(text.Get("big", "key0"), "0");
    EXPECT_EQ(text.Get("BIG", "KEY499"), "499");
    EXPECT_EQ(text.Get("big", "key7"), "7") << "the first of two";
    EXPECT_EQ(text.Get("big", "key500"), std::nullopt);
    EXPECT_EQ(text.Get("big", "x"), std::nullopt);

    // Replaced and added keys, then a section added after it whose key the
    // large section does not have, then a key added before it.
    text.Set("big", {{"KEY3", "three"}, {"new", "n"}, {"NEW", "N"}});
    text.Set("c", "new2", "c");
    text.Set("big", "new2", "b");
    text.Set("a", "y", "1");
    EXPECT_EQ(text.Get("big", "key3"), "three");
    EXPECT_EQ(text.Get("big", "new"), "N");
    EXPECT_EQ(text.Get("big", "new2"), "b");
    EXPECT_EQ(text.Get("c", "new2"), "c");
    EXPECT_EQ(text.Get("a", "y"), "1");
    EXPECT_EQ(text.Get("big", "key499"), "499");
    std::string expected = "[a]\r\nx=0\r\ny=1\r\n[big]\r\n";
    for (int i = 0; i < 500; ++i) {
        expected +=
            "key" + std::to_string(i) + "=" + (i == 3 ? "three" : std::to_string(i)) + "\r\n";
    }
    expected += "Key7=second\r\n\r\n; the end\r\nnew=N\r\nnew2=b\r\n\r\n[c]\r\nnew2=c\r\n";
    EXPECT_EQ(text.Bytes(), expected);
}

struct LengthCase {
    const char* name;
    std::string value;     // UTF-8, as stored
    std::string expected;  // UTF-8, as read
};

class ProfileValueLengthTest : public testing::TestWithParam<LengthCase> {};

TEST_P(ProfileValueLengthTest, ReadsAtMost10239BytesOfWholeCharacters) {
    const LengthCase& c = GetParam();
    const ProfileText text(Gb("[a]\r\nk=" + c.value + "\r\n"));
    EXPECT_EQ(text.Get("a", "k"), c.expected);
}

// The std::string fill constructor repeats a single char, and "字" takes several bytes, so wide
// values are built here.
std::string Repeat(std::string_view part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += part;
    }
    return text;
}

// The limit counts GB18030 bytes of the value alone, not UTF-8 bytes. WideFits is 1 + 2 * 5119 =
// 10239 bytes and is read whole; WideCut yields 5119 * 2 = 10238, one byte under the limit,
// because half a character is never returned.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileValueLengthTest,
    testing::Values(LengthCase{"AsciiFits", std::string(10239, 'a'), std::string(10239, 'a')},
                    LengthCase{"AsciiCut", std::string(10240, 'a'), std::string(10239, 'a')},
                    LengthCase{"WideFits", "a" + Repeat("字", 5119), "a" + Repeat("字", 5119)},
                    // 5120 two-byte characters are 10240 bytes; the last one
                    // does not fit whole.
                    LengthCase{"WideCut", Repeat("字", 5120), Repeat("字", 5119)}),
    [](const testing::TestParamInfo<LengthCase>& info) { return info.param.name; });

TEST(ProfileFileTest, MissingFileGivesTheFallback) {
    test::TempDir dir;
    EXPECT_EQ(ReadProfileString(dir.File("none.ini"), "a", "k", "dflt"), "dflt");
}

TEST(ProfileFileTest, WriteCreatesTheFileAndKeepsOtherKeys) {
    test::TempDir dir;
    const std::string path = dir.File("s.ini");
    ASSERT_TRUE(WriteProfileString(path, "a", "k", "1"));
    ASSERT_TRUE(WriteProfileString(path, "b", "k", "2"));
    // Matches the existing [a] and k despite the case, so 1 is replaced by 3 and no second section
    // appears.
    ASSERT_TRUE(WriteProfileString(path, "A", "K", "3"));
    EXPECT_EQ(ReadFileBytes(path), "[a]\r\nk=3\r\n[b]\r\nk=2\r\n");
    EXPECT_EQ(ReadProfileString(path, "a", "k", ""), "3");
    EXPECT_EQ(ReadProfileString(path, "b", "k", ""), "2");
}

TEST(ProfileFileTest, FailedWriteLeavesNoFile) {
    test::TempDir dir;
    // The parent folder is never created, so the write has to report failure instead of making the
    // folder itself.
    const std::string path = dir.File("missing-folder/s.ini");
    EXPECT_FALSE(WriteProfileString(path, "a", "k", "1"));
    EXPECT_FALSE(FileExists(path));
}

TEST(ProfileFileTest, SeveralKeysGoInTheGivenOrder) {
    test::TempDir dir;
    const std::string path = dir.File("s.ini");
    ASSERT_TRUE(WriteFileAtomic(path, "[a]\r\ny=0\r\n"));
    // The given order decides only where new keys land: y already has a line and is changed in
    // place, then z and x are appended in list order, giving y, z, x.
    ASSERT_TRUE(WriteProfileStrings(path, "a", {{"z", "1"}, {"y", "2"}, {"x", "3"}}));
    EXPECT_EQ(ReadFileBytes(path), "[a]\r\ny=2\r\nz=1\r\nx=3\r\n");
}

// The two ways a ProfileFile writes: on the caller's thread (a small file)
// and on its writer thread (here every file, however small). Both keep the
// same bytes, in the same order, and lose nothing.
struct WriteModeCase {
    const char* name;
    std::size_t backgroundFromBytes;
};

class ProfileWriteModeTest : public testing::TestWithParam<WriteModeCase> {};

// Many changes in a row: the file ends with the last, every other line kept;
// another reader of the path sees the last change without waiting for a
// flush; a change that changes nothing writes nothing; the last change of a
// ProfileFile that ends is on disk, and the one that holds the path reads it.
TEST_P(ProfileWriteModeTest, KeepsTheLastChangeAndEveryOtherLine) {
    test::TempDir dir;
    const std::string path = dir.File("s.ini");
    ASSERT_TRUE(WriteFileAtomic(path, Gb("[其他]\r\nA=1\r\n")));
    ProfileFile file(path, GetParam().backgroundFromBytes);
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(
            file.Set("学习设置", {{"音量", std::to_string(i)}, {"单行字幕", i % 2 ? "真" : "假"}}));
    }
    EXPECT_EQ(ReadProfileString(path, "学习设置", "音量", ""), "19");
    EXPECT_EQ(file.Get("学习设置", "音量"), "19");
    EXPECT_TRUE(file.Flush());
    const std::string expected = Gb("[其他]\r\nA=1\r\n[学习设置]\r\n音量=19\r\n单行字幕=真\r\n");
    EXPECT_EQ(ReadFileBytes(path), expected);

    const std::optional<FileIdentity> written = IdentityOf(path);
    ASSERT_TRUE(file.Set("学习设置", {{"单行字幕", "真"}}));
    EXPECT_TRUE(file.Flush());
    EXPECT_EQ(IdentityOf(path), written) << "an unchanged text was written again";

    {
        ProfileFile other(path, GetParam().backgroundFromBytes);
        ASSERT_TRUE(other.Set("其他", {{"B", "2"}}));
    }
    EXPECT_EQ(ReadFileBytes(path),
              Gb("[其他]\r\nA=1\r\nB=2\r\n[学习设置]\r\n音量=19\r\n单行字幕=真\r\n"));
    EXPECT_EQ(file.Get("其他", "B"), "2");
    EXPECT_EQ(file.Get("学习设置", "音量"), "19");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

// A change that could not be written (the folder is missing) stays in
// memory, is said by Flush, and is written by the next Flush that can.
TEST_P(ProfileWriteModeTest, AChangeThatFailedIsWrittenByTheNextFlush) {
    test::TempDir dir;
    const std::string folder = dir.File("later");
    const std::string path = folder + "/s.ini";
    ProfileFile file(path, GetParam().backgroundFromBytes);
    file.Set("a", {{"k", "1"}});
    EXPECT_FALSE(file.Flush());
    EXPECT_FALSE(file.WriteProblem().empty());
    EXPECT_EQ(file.Get("a", "k"), "1");

    ASSERT_TRUE(std::filesystem::create_directory(folder));
    EXPECT_TRUE(file.Flush());
    EXPECT_TRUE(file.WriteProblem().empty());
    EXPECT_EQ(ReadFileBytes(path), "[a]\r\nk=1\r\n");
}

INSTANTIATE_TEST_SUITE_P(Modes, ProfileWriteModeTest,
                         testing::Values(WriteModeCase{"AtOnce", kProfileBackgroundWriteBytes},
                                         WriteModeCase{"InBackground", 0}),
                         [](const testing::TestParamInfo<WriteModeCase>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace vorlan
