// The steps of a learner's mending on the lines' source and the table's
// rows, without a Player: a subtitle file's text changes in its time tags
// alone, found lines are numbered anew, and the table's times follow a
// speed-changed copy or a correction of the table.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/speed/SpeedTable.h"
#include "core/subtitles/LineEdits.h"
#include "core/subtitles/LrcReader.h"
#include "core/subtitles/PauseLines.h"
#include "core/subtitles/SubtitleFile.h"

namespace vorlan {
namespace {

using Kind = LineEditKind;

constexpr std::int64_t kLessonEndMs = 60000;

LineSource FileSource(std::string_view text, LineBreakStyle lineBreaks = LineBreakStyle::CrLf) {
    LineSource source;
    source.fileText = text;
    source.lineBreaks = lineBreaks;
    return source;
}

LineEdit Edit(Kind kind, int row, std::int64_t positionMs = 0) {
    LineEdit edit;
    edit.kind = kind;
    edit.row = row;
    edit.positionMs = positionMs;
    edit.lastLineEndMs = kLessonEndMs;
    return edit;
}

struct FileCase {
    const char* name;
    std::string_view text;
    Kind kind;
    int row;
    std::int64_t positionMs;  // a split's
    std::string_view mended;  // the text after the step
    const char* error;        // the reason when refused; null when made
    LineBreakStyle lineBreaks = LineBreakStyle::CrLf;
};

// Each step changes the file's time tags alone (a split adds a line break
// before its tag where it cuts a line of text); the rows then are what the
// mended text reads as.
TEST(MendLinesTest, ChangesOnlyTheTagsOfASubtitleFile) {
    using namespace std::string_view_literals;
    const std::string kCannot = "保存失败：字幕文件中这几句的写法无法只改时间标签，文件未改动";
    const FileCase cases[] = {
        // Splits, cut by the share of the line's time that lies before the
        // position: half of 4 s is nearest "how" (13 of 24 characters).
        {"SplitAtTheNearestSpace", "[00:01.00]Hello world, how are you\r\n[00:05.00]Next\r\n",
         Kind::Split, 0, 3000,
         "[00:01.00]Hello world, \r\n[00:03.00]how are you\r\n[00:05.00]Next\r\n", nullptr},
        {"SplitKeepsTheLineBreaksOfTheFile", "[00:01.00]one two\n[00:03.00]three\n", Kind::Split, 0,
         2000, "[00:01.00]one \n[00:02.00]two\n[00:03.00]three\n", nullptr, LineBreakStyle::Lf},
        {"SplitOfChineseBetweenCharacters", "[00:01.00]你好世界\r\n[00:03.00]再见\r\n", Kind::Split,
         0, 2000, "[00:01.00]你好\r\n[00:02.00]世界\r\n[00:03.00]再见\r\n", nullptr},
        {"SplitAfterAChineseMarkRatherThanBeforeIt", "[00:01.00]你好，世界\r\n[00:03.00]再见",
         Kind::Split, 0, 1800, "[00:01.00]你好，\r\n[00:01.80]世界\r\n[00:03.00]再见", nullptr},
        {"SplitAtALineOfTheTextAddsTheTagAlone",
         "[00:01.00]Excuse me!\r\n打扰一下！\r\n[00:04.00]X", Kind::Split, 0, 3100,
         "[00:01.00]Excuse me!\r\n[00:03.10]打扰一下！\r\n[00:04.00]X", nullptr},
        {"SplitOfOneWordGivesAnEmptySecondLine", "[00:01.00]Hello\r\n[00:03.00]X", Kind::Split, 0,
         2000, "[00:01.00]Hello\r\n[00:02.00]\r\n[00:03.00]X", nullptr},
        {"SplitOfTheLastLineWithoutABreak", "[00:01.00]A\r\n[00:03.00]one two", Kind::Split, 1,
         5000, "[00:01.00]A\r\n[00:03.00]one \r\n[00:05.00]two", nullptr},
        {"SplitOfTheLastLineInAnLfFile", "[00:01.00]A\n[00:03.00]one two", Kind::Split, 1, 5000,
         "[00:01.00]A\n[00:03.00]one \n[00:05.00]two", nullptr, LineBreakStyle::Lf},
        {"SplitKeepsThreeDecimals", "[00:01.000]a b\r\n[00:03.000]c", Kind::Split, 0, 2345,
         "[00:01.000]a \r\n[00:02.345]b\r\n[00:03.000]c", nullptr},
        {"SplitPastAMinute", "[00:59.00]a b\r\n[01:03.00]c", Kind::Split, 0, 61500,
         "[00:59.00]a \r\n[01:01.50]b\r\n[01:03.00]c", nullptr},
        {"SplitKeepsNumbersWhole", "[00:01.00]3.5 km\r\n[00:03.00]c", Kind::Split, 0, 1600,
         "[00:01.00]3.5 \r\n[00:01.60]km\r\n[00:03.00]c", nullptr},
        {"SplitKeepsWhatFollowsANul", "[00:01.00]a b\r\n[00:03.00]c\r\n\0[00:09.00]x"sv,
         Kind::Split, 0, 2000, "[00:01.00]a \r\n[00:02.00]b\r\n[00:03.00]c\r\n\0[00:09.00]x"sv,
         nullptr},
        // A tag with nothing after it on the file's last line is no line.
        {"SplitOfOneWordAtTheEnd", "[00:01.00]A\r\n[00:03.00]Hello", Kind::Split, 1, 5000, "",
         kCannot.c_str()},
        // The text is also the text of another tag's line: it is not cut,
        // but an empty line may be added.
        {"SplitOfASharedText", "[00:01.00][00:05.00]Chorus line\r\n[00:03.00]Verse", Kind::Split, 0,
         2000, "", kCannot.c_str()},
        {"SplitOfASharedWord", "[00:01.00][00:05.00]Chorus\r\n[00:03.00]Verse", Kind::Split, 0,
         2000, "[00:01.00][00:05.00]Chorus\r\n[00:02.00]\r\n[00:03.00]Verse", nullptr},
        // A new tag takes as many minute digits as the time needs.
        {"SplitOfALineOfFourMinuteDigits", "[1000:05]a b\r\n[1000:09]cd", Kind::Split, 0, 60007000,
         "[1000:05]a \r\n[1000:07.00]b\r\n[1000:09]cd", nullptr},
        {"SplitTooNearTheStart", "[00:01.00]a b\r\n[00:03.00]c", Kind::Split, 0, 1050, "",
         "播放位置不在当前句中间，无法在此处分句"},
        {"SplitTooNearTheEnd", "[00:01.00]a b\r\n[00:03.00]c", Kind::Split, 0, 2950, "",
         "播放位置不在当前句中间，无法在此处分句"},
        {"SplitOutsideTheLine", "[00:01.00]a b\r\n[00:03.00]c", Kind::Split, 0, 4000, "",
         "播放位置不在当前句中间，无法在此处分句"},
        {"SplitOfTheLastLineEndsAtTheLessonsEnd", "[00:01.00]a\r\n[00:59.00]b c", Kind::Split, 1,
         59950, "", "播放位置不在当前句中间，无法在此处分句"},
        // Joins take the next line's tag away.
        {"Join", "[00:01.00]Hello\r\n[00:02.00]World\r\n[00:03.00]X", Kind::Join, 0, 0,
         "[00:01.00]Hello\r\nWorld\r\n[00:03.00]X", nullptr},
        {"JoinAfterAnInformationTag", "[ti:Lesson]\r\n[00:01.00]A\r\n[00:02.00]B", Kind::Join, 0, 0,
         "[ti:Lesson]\r\n[00:01.00]A\r\nB", nullptr},
        {"JoinTakesBackASplit", "[00:01.00]Hello \r\n[00:03.00]world", Kind::Join, 0, 0,
         "[00:01.00]Hello \r\nworld", nullptr},
        {"JoinOfTheLastLine", "[00:01.00]A\r\n[00:02.00]B", Kind::Join, 1, 0, "",
         "当前句已是最后一句，没有下一句可以合并"},
        // In the file, the next line's text would go to another line.
        {"JoinOfLinesApartInTheFile", "[00:02.00]B\r\n[00:01.00]A\r\n[00:03.00]C", Kind::Join, 1, 0,
         "", kCannot.c_str()},
        // Moves rewrite one tag as the time correction does.
        {"Earlier", "[00:01.00]A\r\n[00:02.00]B\r\n", Kind::StartEarlier, 1, 0,
         "[00:01.00]A\r\n[00:01.90]B\r\n", nullptr},
        {"Later", "[00:01.00]A\r\n[00:02.00]B\r\n", Kind::StartLater, 1, 0,
         "[00:01.00]A\r\n[00:02.10]B\r\n", nullptr},
        {"LaterInTheFormACorrectionWrites", "[00:01.00]A\n[0:02.5]Bob\n", Kind::StartLater, 1, 0,
         "[00:01.00]A\n[00:02.60]Bob\n", nullptr, LineBreakStyle::Lf},
        {"EarlierAcrossAMinute", "[01:00.05]A", Kind::StartEarlier, 0, 0, "[00:59.95]A", nullptr},
        {"LaterMovesOneTagOfSeveral", "[00:01.00][00:05.00]Chorus\r\n[00:03.00]Verse",
         Kind::StartLater, 0, 0, "[00:01.10][00:05.00]Chorus\r\n[00:03.00]Verse", nullptr},
        // Of two lines at one time, the second one's tag moves.
        {"LaterOfTheSecondOfTwoAtOneTime", "[00:01.00]A\r\n[00:02.00]B\r\n[00:02.00]C",
         Kind::StartLater, 2, 0, "[00:01.00]A\r\n[00:02.00]B\r\n[00:02.10]C", nullptr},
        {"LaterOfTheSecondOfTwoAtOneTimeWhateverTheirTexts", "[00:02.00]C\r\n[00:02.00]B",
         Kind::StartLater, 1, 0, "[00:02.00]C\r\n[00:02.10]B", nullptr},
        {"EarlierThanZero", "[00:00.05]A", Kind::StartEarlier, 0, 0, "", "开始时间不能再提前了"},
        {"EarlierOntoTheLineBefore", "[00:01.00]A\r\n[00:01.15]B", Kind::StartEarlier, 1, 0, "",
         "开始时间不能再提前了"},
        {"LaterOntoTheNextLine", "[00:01.00]A\r\n[00:01.15]B", Kind::StartLater, 0, 0, "",
         "开始时间不能再推后了"},
        {"LaterPastTheLessonsEnd", "[00:59.85]A", Kind::StartLater, 0, 0, "",
         "开始时间不能再推后了"},
        // A tag in the middle of a line is not one the file's times are
        // kept in (the correction does not shift it either).
        {"MoveOfATagInsideALine", "[00:01.00]A [00:02.00]B\r\n[00:03.00]C", Kind::StartLater, 1, 0,
         "", "保存失败：这一句在字幕文件中没有可以修改的时间标签"},
        // Information tags give no rows: the first row is the first timed line.
        {"MoveAfterAnInformationTag", "[ti:Lesson]\r\n[00:01.00]A", Kind::StartLater, 0, 0,
         "[ti:Lesson]\r\n[00:01.10]A", nullptr},
        // The file's offset moves the rows, not the tags: a tag moves by the step.
        {"MoveInAFileWithAnOffset", "[offset:+300]\r\n[00:01.00]A\r\n[00:02.00]B", Kind::StartLater,
         1, 0, "[offset:+300]\r\n[00:01.00]A\r\n[00:02.10]B", nullptr},
        // A row of a tag without a text stands at 00:00.00, a time no tag of
        // the file has.
        {"MoveOfARowWithoutText", "[00:01.00]]x", Kind::StartLater, 0, 0, "",
         "保存失败：这一句在字幕文件中没有可以修改的时间标签"},
        {"NoCurrentLine", "[00:01.00]A", Kind::StartLater, -1, 0, "", "没有当前句"},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const LineSource source = FileSource(c.text, c.lineBreaks);
        const std::vector<SubtitleRow> rows = SourceRows(source);
        const MendedLines mended = MendLines(rows, source, Edit(c.kind, c.row, c.positionMs));
        if (c.error != nullptr) {
            EXPECT_EQ(mended.error, c.error);
            EXPECT_TRUE(mended.rows.empty());
            continue;
        }
        ASSERT_EQ(mended.error, "");
        EXPECT_EQ(mended.source.fileText, c.mended);
        EXPECT_EQ(mended.rows, ReadLrcRows(LyricTextOf(c.mended)));
    }
}

// Three lines found from the pauses: rows at 450, 3600 and 6870 ms.
const std::vector<PauseLine> kFound = {{450, 600, 2800}, {3600, 3750, 6700}, {6875, 7025, 9650}};

LineSource FoundSource(std::vector<PauseLine> lines = kFound) {
    LineSource source;
    source.found = true;
    source.foundLines = std::move(lines);
    return source;
}

std::vector<std::string> Column(const std::vector<SubtitleRow>& rows,
                                std::string SubtitleRow::*column) {
    std::vector<std::string> cells;
    for (const SubtitleRow& row : rows) {
        cells.push_back(row.*column);
    }
    return cells;
}

struct FoundCase {
    const char* name;
    Kind kind;
    int row;
    std::int64_t positionMs;
    std::vector<PauseLine> lines;  // after the step
};

// Found lines are mended as lines; their rows are numbered anew.
TEST(MendLinesTest, MendsFoundLinesAndNumbersThemAnew) {
    const FoundCase cases[] = {
        {"Split",
         Kind::Split,
         1,
         5000,
         {{450, 600, 2800}, {3600, 3750, 5000}, {5000, 5000, 6700}, {6875, 7025, 9650}}},
        {"Join", Kind::Join, 0, 0, {{450, 600, 6700}, {6875, 7025, 9650}}},
        {"Earlier",
         Kind::StartEarlier,
         2,
         0,
         {{450, 600, 2800}, {3600, 3750, 6700}, {6770, 7025, 9650}}},
        {"Later",
         Kind::StartLater,
         0,
         0,
         {{550, 600, 2800}, {3600, 3750, 6700}, {6875, 7025, 9650}}},
    };
    for (const FoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        const LineSource source = FoundSource();
        const MendedLines mended =
            MendLines(PauseLineRows(kFound), source, Edit(c.kind, c.row, c.positionMs));
        ASSERT_EQ(mended.error, "");
        EXPECT_TRUE(mended.source.found);
        EXPECT_EQ(mended.source.foundLines, c.lines);
        EXPECT_EQ(mended.rows, PauseLineRows(c.lines));
    }
}

// The table's times follow a speed-changed copy or a correction of the table
// alone: the rows a step leaves alone keep theirs, a made or moved row is
// placed from its line by the difference in the source.
TEST(MendLinesTest, PlacesTheMendedRowsInTheTablesTime) {
    const SpeedRow* faster = FindSpeed("+10");  // factor 0.9091
    ASSERT_NE(faster, nullptr);
    const struct {
        const char* name;
        LineSource source;
        std::vector<std::string> tableStarts;  // before the step
        const SpeedRow* speed;
        Kind kind;
        std::int64_t positionMs;
        std::vector<std::string> starts;  // after it
        std::vector<std::string> timeTexts;
    } cases[] = {
        // 728 ms of the copy are 801 ms of the lesson, taken down to 800 by
        // the found line's row: 727 ms of the copy.
        {"FoundLinesOnACopy",
         FoundSource(),
         {"409", "3272", "6245"},
         faster,
         Kind::Split,
         4000,
         {"409", "3272", "3999", "6245"},
         {"00:00.45", "00:03.60", "00:04.40", "00:06.87"}},
        {"FoundLinesCorrectedInTheTable",
         FoundSource(),
         {"350", "3500", "6770"},
         nullptr,
         Kind::Split,
         5000,
         {"350", "3500", "5000", "6770"},
         {"00:00.45", "00:03.60", "00:05.10", "00:06.87"}},
        {"FileOnACopy",
         FileSource("[00:01.00]A\r\n[00:02.00]B\r\n[00:03.00]C"),
         {"909", "1818", "2727"},
         faster,
         Kind::StartEarlier,
         0,
         {"909", "1728", "2727"},
         {"00:01.00", "00:01.90", "00:03.00"}},
        {"FileJoinedOnACopy",
         FileSource("[00:01.00]A\r\n[00:02.00]B\r\n[00:03.00]C"),
         {"909", "1818", "2727"},
         faster,
         Kind::Join,
         0,
         {"909", "1818"},
         {"00:01.00", "00:02.00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SubtitleRow> table = SourceRows(c.source);
        ASSERT_EQ(table.size(), c.tableStarts.size());
        for (std::size_t i = 0; i < table.size(); ++i) {
            table[i].startMs = c.tableStarts[i];
        }
        LineEdit edit = Edit(c.kind, 1, c.positionMs);
        edit.speed = c.speed;
        const MendedLines mended = MendLines(table, c.source, edit);
        ASSERT_EQ(mended.error, "");
        EXPECT_EQ(Column(mended.rows, &SubtitleRow::startMs), c.starts);
        EXPECT_EQ(Column(mended.rows, &SubtitleRow::timeText), c.timeTexts);
    }
}

// A move is a tenth of a second of the lesson; on a copy the table's room
// for it is measured in the copy's time.
TEST(MendLinesTest, MovesAreMeasuredInTheTablesTime) {
    const LineSource source = FileSource("[00:01.00]A\r\n[00:01.20]B");
    std::vector<SubtitleRow> table = SourceRows(source);
    table[0].startMs = "2000";  // as at half speed
    table[1].startMs = "2250";
    LineEdit edit = Edit(Kind::StartEarlier, 1);
    EXPECT_EQ(MendLines(table, source, edit).error, "");
    edit.speed = FindSpeed("-50");  // a tenth of a second takes 200 ms
    EXPECT_EQ(MendLines(table, source, edit).error, "开始时间不能再提前了");
}

// A table that is not its source's rows is not mended.
TEST(MendLinesTest, TableThatIsNotItsSourcesIsRefused) {
    const LineSource source = FileSource("[00:01.00]A\r\n[00:02.00]B");
    std::vector<SubtitleRow> table = SourceRows(source);
    table.pop_back();
    EXPECT_EQ(MendLines(table, source, Edit(Kind::StartLater, 0)).error,
              "字幕列表与字幕文件不一致，请重新打开");
}

}  // namespace
}  // namespace vorlan
