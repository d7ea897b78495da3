/*
 * Checks that marked lines survive being saved and read again, that a damaged file loses only its
 * bad lines, and that a round plays the lines in list order. The tests on the file share a
 * temporary folder: they change a ReviewList or write raw bytes, and mostly let a second
 * ReviewList read the same path, so the comparison covers what reached the disk. Order carries
 * meaning, since index 0 is the newest line and the cap cuts from the back. Lesson path and start
 * time together identify a line. ReviewRow and ReviewRound are tested last, on plain values
 * without a file.
 */
#include "core/study/ReviewList.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/text/FileIO.h"
#include "core/text/TextCodec.h"
#include "support/TempDir.h"

namespace vorlan {

// Stands in vorlan itself and not in the unnamed namespace below, because comparing two vectors of
// entries finds it by argument-dependent lookup, which does not reach into an unnamed namespace.
bool operator==(const ReviewEntry& a, const ReviewEntry& b) {
    // Reduces a date to its five numbers, so two dates are equal when they agree down to the
    // minute.
    const auto date = [](const LocalDateTime& d) {
        return std::vector<int>{d.year, d.month, d.day, d.hour, d.minute};
    };
    return a.lessonPath == b.lessonPath && a.startMs == b.startMs && a.endMs == b.endMs &&
           a.text == b.text && date(a.marked) == date(b.marked) &&
           a.timesReviewed == b.timesReviewed;
}

namespace {

// The end is 1500 ms after the start and the mark date is fixed, so equal arguments give equal
// entries and a test can rebuild the one it expects. Entry("/l/a.mp3", 1000) runs from 1000 to
// 2500 with no reviews.
ReviewEntry Entry(std::string path, std::int64_t startMs, std::string text = "line",
                  int reviewed = 0) {
    return ReviewEntry{
        std::move(path), startMs, startMs + 1500, std::move(text), LocalDateTime{2027, 1, 3, 4, 39},
        reviewed};
}

class ReviewListFileTest : public testing::Test {
  protected:
    // Must stay declared before path: members are initialised in order of declaration, and path is
    // built from dir.
    test::TempDir dir;
    std::string path = dir.File("data/" + std::string(kReviewListFileName));

    // The list as a new start of the program reads it.
    ReviewList Restarted() const {
        // Uses EXPECT below because a failing ASSERT returns without a value, which a function
        // with a result cannot do. A failed load is still reported, and the caller goes on with
        // the list as it is.
        ReviewList list(path);
        EXPECT_TRUE(list.Load());
        return list;
    }
};

struct RoundTripCase {
    const char* name;
    std::string lessonPath;
    std::string text;
};

class ReviewListRoundTripTest : public ReviewListFileTest,
                                public testing::WithParamInterface<RoundTripCase> {};

// Whatever bytes a path or a text holds come back after a restart, and the
// file stays valid UTF-8, one entry a line.
TEST_P(ReviewListRoundTripTest, KeepsEveryByteAcrossARestart) {
    ReviewList list(path);
    ASSERT_TRUE(list.Load());
    const ReviewEntry entry{
        GetParam().lessonPath, 5310, 7200, GetParam().text, LocalDateTime{2027, 12, 31, 23, 59}, 3};
    std::string error;
    // This entry goes in first so that the one under test, added after it, is expected at index 0.
    ASSERT_TRUE(list.Add(Entry("/l/other.mp3", 0), &error)) << error;
    ASSERT_TRUE(list.Add(entry, &error)) << error;
    // An unreadable file becomes an empty string here, and the line count below then fails with 0
    // instead of 3.
    const std::string bytes = ReadFileBytes(path).value_or("");
    EXPECT_TRUE(IsValidUtf8(bytes));
    std::size_t lines = 0;
    for (char c : bytes) {
        lines += c == '\n';
    }
    // One header line and two entries. A break written unescaped would raise the count: the text
    // of TabsAndBreaks holds two \n, which would give 5.
    EXPECT_EQ(lines, 3u);
    const ReviewList again = Restarted();
    ASSERT_EQ(again.Entries().size(), 2u);
    EXPECT_EQ(again.Entries()[0], entry);
    EXPECT_EQ(again.Entries()[1], Entry("/l/other.mp3", 0));
    EXPECT_EQ(again.SkippedLines(), 0);
}

// The text of TabsAndBreaks ends in a letter on purpose, as a closing break would be dropped when
// the entry is added. Backslashes holds sequences that only look like escapes and ends in a
// backslash, so the escape character itself has to be escaped. RawPathBytes and CarriedBytes hold
// bytes that are not valid UTF-8, yet the file must be valid and give the same bytes back.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReviewListRoundTripTest,
    testing::Values(RoundTripCase{"Bilingual", "/home/a/新概念/001&002－Excuse Me.mp3",
                                  "Excuse me!|打扰一下！"},
                    RoundTripCase{"TabsAndBreaks", "/l/a\tb.mp3", "one\ttwo\r\nthree\nfour\rfive"},
                    RoundTripCase{"Backslashes", "/l/back\\slash.mp3",
                                  "\\t is not a tab, \\x41 no A\\"},
                    RoundTripCase{"RawPathBytes", "/l/\xB4\xED\xCC\xE2.mp3", "gbk name"},
                    RoundTripCase{"CarriedBytes", "/l/c.mp3", "bad \xED\xB2\x80 byte"},
                    RoundTripCase{"OutsideTheBmp", "/l/😀.mp3", "😀"},
                    RoundTripCase{"EmptyText", "/l/e.mp3", ""}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

struct DamageCase {
    const char* name;
    std::string bytes;
    std::vector<std::int64_t> starts;  // of the entries read, in order
    int skipped;
};

class ReviewListDamageTest : public ReviewListFileTest,
                             public testing::WithParamInterface<DamageCase> {};

// Six fields parted by tabs: start, end, mark date, number of reviews, lesson path and text.
constexpr const char* kGood1 = "1000\t2000\t2027-01-03 04:39\t0\t/l/a.mp3\tone\r\n";
constexpr const char* kGood2 = "3000\t4000\t2027-01-02 10:00\t2\t/l/b.mp3\ttwo\r\n";

// A damaged line costs that line only.
TEST_P(ReviewListDamageTest, SkipsOnlyTheBadLines) {
    std::filesystem::create_directories(dir.File("data"));
    ASSERT_TRUE(WriteFileAtomic(path, GetParam().bytes));
    ReviewList list(path);
    // Load succeeds in each of the damage cases; the loss shows only in SkippedLines.
    ASSERT_TRUE(list.Load());
    std::vector<std::int64_t> starts;
    for (const ReviewEntry& entry : list.Entries()) {
        starts.push_back(entry.startMs);
    }
    EXPECT_EQ(starts, GetParam().starts);
    EXPECT_EQ(list.SkippedLines(), GetParam().skipped);
}

const std::string kHead = "vorlan-review-list\t1\r\n";

// The header is neither needed nor counted as skipped, and a first line that is an entry is read
// as one. Too few fields make a line bad, while a seventh is ignored. SignedHour is as wide as a
// proper time, so checking the length alone would let it through. Garbage passes its length of 7
// because the bytes contain a NUL: without the length the string would end there, lose its line
// break and spoil kGood2 as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReviewListDamageTest,
    testing::Values(
        DamageCase{"Whole", kHead + kGood1 + kGood2, {1000, 3000}, 0},
        DamageCase{"Empty", "", {}, 0},
        DamageCase{"HeaderLost", std::string(kGood1) + kGood2, {1000, 3000}, 0},
        DamageCase{"LfOnlyAndNoLastBreak",
                   kHead + "1000\t2000\t2027-01-03 04:39\t0\t/l/a\tx\n" +
                       "3000\t4000\t2027-01-03 04:39\t0\t/l/b\ty",
                   {1000, 3000},
                   0},
        DamageCase{"TooFewFields",
                   kHead + "1000\t2000\t2027-01-03 04:39\t0\t/l/a.mp3\r\n" + kGood2,
                   {3000},
                   1},
        DamageCase{
            "NotANumber", kHead + "x\t2000\t2027-01-03 04:39\t0\t/l/a\tt\r\n" + kGood2, {3000}, 1},
        DamageCase{"EndBeforeStart",
                   kHead + "5000\t2000\t2027-01-03 04:39\t0\t/l/a\tt\r\n" + kGood1,
                   {1000},
                   1},
        DamageCase{
            "BadMonth", kHead + "1\t2\t2027-13-03 04:39\t0\t/l/a\tt\r\n" + kGood1, {1000}, 1},
        DamageCase{
            "SignedHour", kHead + "1\t2\t2027-01-03 -1:39\t0\t/l/a\tt\r\n" + kGood1, {1000}, 1},
        DamageCase{
            "OtherDateForm", kHead + "1\t2\t2027-01-03T04:39\t0\t/l/a\tt\r\n" + kGood1, {1000}, 1},
        DamageCase{"NegativeReviews",
                   kHead + "1\t2\t2027-01-03 04:39\t-1\t/l/a\tt\r\n" + kGood1,
                   {1000},
                   1},
        DamageCase{"BrokenEscape",
                   kHead + "1\t2\t2027-01-03 04:39\t0\t/l/a\\q\tt\r\n" + kGood1,
                   {1000},
                   1},
        DamageCase{"CutOffLastLine", kHead + kGood1 + "3000\t40", {1000}, 1},
        DamageCase{"Garbage",
                   kHead + kGood1 + std::string("\xFF\xFE\x00zz\r\n", 7) + kGood2,
                   {1000, 3000},
                   1},
        // A later version's extra fields are passed by.
        DamageCase{"NewerVersion",
                   "vorlan-review-list\t2\r\n1000\t2000\t2027-01-03 04:39\t0\t/l/a\tt\tmore\r\n",
                   {1000},
                   0}),
    [](const testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

TEST_F(ReviewListFileTest, AddRemoveAndMarkAreKeptAcrossARestart) {
    ReviewList list(path);
    ASSERT_TRUE(list.Load());
    EXPECT_TRUE(list.Entries().empty());
    ASSERT_TRUE(list.Add(Entry("/l/a.mp3", 1000, "one\r\n")));
    ASSERT_TRUE(list.Add(Entry("/l/b.mp3", 1000, "two")));
    ASSERT_TRUE(list.Add(Entry("/l/a.mp3", 5000, "three")));
    // Marks the older of the two lines of this lesson, so a match by path alone would show up as a
    // wrong count.
    ASSERT_TRUE(list.MarkReviewed("/l/a.mp3", 1000));
    ASSERT_TRUE(list.MarkReviewed("/l/a.mp3", 1000));
    // Marked again: the line moves up and keeps its reviews.
    ASSERT_TRUE(list.Add(Entry("/l/a.mp3", 1000, "one again")));
    ASSERT_TRUE(list.Remove("/l/b.mp3", 1000));
    // Nothing of that lesson and start: nothing changes.
    ASSERT_TRUE(list.Remove("/l/b.mp3", 5000));
    // A line that is not in the list still gives true: having nothing to change is no failure.
    ASSERT_TRUE(list.MarkReviewed("/l/c.mp3", 1000));
    const std::vector<ReviewEntry> expected{Entry("/l/a.mp3", 1000, "one again", 2),
                                            Entry("/l/a.mp3", 5000, "three")};
    EXPECT_EQ(list.Entries(), expected);
    // The same comparison on a fresh list shows that each change was saved, not just held in
    // memory.
    EXPECT_EQ(Restarted().Entries(), expected);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: the owner alone may read and
    // write the file, and below, enter the folder.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(dir.File("data").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// The text is kept without the line break that closed the subtitle line.
TEST_F(ReviewListFileTest, TextLosesItsClosingBreak) {
    // No Load comes before Add here, so adding also has to work on a list that was never loaded.
    ReviewList list(path);
    ASSERT_TRUE(list.Add(Entry("/l/a.mp3", 1000, "Excuse me!|打扰一下！\r\n")));
    EXPECT_EQ(Restarted().Entries()[0].text, "Excuse me!|打扰一下！");
}

struct CapCase {
    const char* name;
    std::size_t inFile;
    bool addOne;
    std::size_t kept;
};

class ReviewListCapTest : public ReviewListFileTest, public testing::WithParamInterface<CapCase> {};

// The newest 10,000 are kept; the oldest go first.
TEST_P(ReviewListCapTest, KeepsTheNewest) {
    std::vector<ReviewEntry> entries;
    for (std::size_t i = 0; i < GetParam().inFile; ++i) {
        // Age is the place in the list, not the start time: start 0 is the newest entry and the
        // highest start the oldest.
        entries.push_back(Entry("/l/a.mp3", static_cast<std::int64_t>(i) * 10));
    }
    std::filesystem::create_directories(dir.File("data"));
    ASSERT_TRUE(WriteFileAtomic(path, ReviewListBytes(entries)));
    ReviewList list(path);
    ASSERT_TRUE(list.Load());
    if (GetParam().addOne) {
        // With 10005 in the file, loading keeps starts 0 to 99990. The new entry then pushes out
        // 99990.
        ASSERT_TRUE(list.Add(Entry("/l/new.mp3", 0)));
    }
    const std::vector<ReviewEntry> kept = Restarted().Entries();
    ASSERT_EQ(kept.size(), GetParam().kept);
    const std::size_t fromFile = GetParam().addOne ? 1 : 0;
    if (GetParam().addOne) {
        EXPECT_EQ(kept.front().lessonPath, "/l/new.mp3");
    }
    EXPECT_EQ(kept[fromFile].startMs, 0);
    // The last entry kept from the file. With one added, 10000 - 1 - 1 gives index 9998 and start
    // 99980; without, index 9999 and start 99990.
    EXPECT_EQ(kept.back().startMs, static_cast<std::int64_t>(GetParam().kept - fromFile - 1) * 10);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReviewListCapTest,
                         testing::Values(CapCase{"BelowTheCap", 9999, true, 10000},
                                         CapCase{"AtTheCap", 10000, true, 10000},
                                         CapCase{"FileAboveTheCap", 10005, false, 10000},
                                         CapCase{"FileAboveTheCapAndOneMore", 10005, true, 10000}),
                         [](const testing::TestParamInfo<CapCase>& info) {
                             return info.param.name;
                         });

TEST_F(ReviewListFileTest, AFolderInPlaceOfTheFileIsAnError) {
    // Creates a folder that bears the list's own file name. Unlike a missing file, which loads as
    // an empty list, this must be reported.
    std::filesystem::create_directories(path);
    ReviewList list(path);
    std::string error;
    EXPECT_FALSE(list.Load(&error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(list.Add(Entry("/l/a.mp3", 0), &error));
    EXPECT_FALSE(error.empty());
}

struct RowCase {
    const char* name;
    std::vector<std::int64_t> starts;
    std::int64_t startMs;
    int row;
};

class ReviewRowTest : public testing::TestWithParam<RowCase> {};

TEST_P(ReviewRowTest, FindsTheNearestLine) {
    EXPECT_EQ(ReviewRow(GetParam().starts, GetParam().startMs), GetParam().row);
}

// In Tie, 1500 is equally far from 1000 and 2000, and the earlier row wins. Times outside the rows
// go to the first or last one, and -1 is the answer only when there are no rows.
INSTANTIATE_TEST_SUITE_P(Cases, ReviewRowTest,
                         testing::Values(RowCase{"Exact", {0, 1000, 2500}, 1000, 1},
                                         RowCase{"CorrectedLater", {0, 1100, 2500}, 1000, 1},
                                         RowCase{"CorrectedEarlier", {0, 900, 2500}, 1000, 1},
                                         RowCase{"Tie", {0, 1000, 2000}, 1500, 1},
                                         RowCase{"BeforeTheFirst", {500, 1000}, 0, 0},
                                         RowCase{"AfterTheLast", {0, 1000}, 99000, 1},
                                         RowCase{"NoRows", {}, 1000, -1}),
                         [](const testing::TestParamInfo<RowCase>& info) {
                             return info.param.name;
                         });

// The review plays the lines newest first, across lessons, and a deleted
// line leaves the round.
TEST(ReviewRound, PlaysNewestFirstAcrossLessonsAndSkipsTheDeleted) {
    // The starts are out of order, so a round that sorted by time or grouped by lesson would fail.
    const std::vector<ReviewEntry> entries{Entry("/l/b.mp3", 3000), Entry("/l/a.mp3", 1000),
                                           Entry("/l/b.mp3", 500), Entry("/l/a.mp3", 9000)};
    struct Step {
        const char* action;  // what is done after checking
        ReviewItem current;
        const char* status;
    };
    // Deleting lowers the total but not the position: after the second of four is deleted, the
    // next line is the second of three.
    const Step steps[] = {
        {"next", {"/l/b.mp3", 3000, 4500}, "复习：第1条/共4条"},
        {"delete", {"/l/a.mp3", 1000, 2500}, "复习：第2条/共4条"},
        {"next", {"/l/b.mp3", 500, 2000}, "复习：第2条/共3条"},
        {"next", {"/l/a.mp3", 9000, 10500}, "复习：第3条/共3条"},
    };
    ReviewRound round(entries);
    for (const Step& step : steps) {
        ASSERT_FALSE(round.AtEnd()) << step.status;
        EXPECT_EQ(round.Current(), step.current) << step.status;
        EXPECT_EQ(round.StatusText(), step.status);
        if (std::string(step.action) == "delete") {
            round.RemoveCurrent();
        } else {
            round.Next();
        }
    }
    EXPECT_TRUE(round.AtEnd());
    EXPECT_EQ(round.StatusText(), "");
    EXPECT_FALSE(round.Next());
    // Lines already played stay in the count; only the deleted one has left it.
    EXPECT_EQ(round.Count(), 3u);

    ReviewRound empty({});
    EXPECT_TRUE(empty.AtEnd());
    EXPECT_EQ(empty.StatusText(), "");
}

}  // namespace
}  // namespace vorlan
