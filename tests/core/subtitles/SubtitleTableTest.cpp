#include "core/subtitles/SubtitleTable.h"

#include <gtest/gtest.h>

namespace vorlan {
namespace {

SubtitleTable TableOf(std::initializer_list<const char*> starts) {
    SubtitleTable table;
    int n = 0;
    for (const char* start : starts) {
        ++n;
        table.Append({start, "t" + std::to_string(n), std::to_string(n), "x\r\n"});
    }
    return table;
}

// Rows past either end read as empty text and a start of 0, which the
// engine takes for a line without bounds.
TEST(SubtitleTableTest, ColumnsOfRowsThatDoNotExistAreEmpty) {
    const SubtitleTable table = TableOf({"0", "1500.5"});
    for (const int row : {-1, 2, 100}) {
        EXPECT_EQ(table.Start(row), "");
        EXPECT_EQ(table.TimeText(row), "");
        EXPECT_EQ(table.LineNumber(row), "");
        EXPECT_EQ(table.Text(row), "");
        EXPECT_EQ(table.StartMs(row), 0);
    }
    EXPECT_EQ(table.StartMs(1), 1500.5);
    EXPECT_EQ(table.TimeText(1), "t2");
    EXPECT_EQ(table.LineNumber(1), "2");
}

// Rows taken whole replace every row there was, in their order, and the
// table is left without a current row, as after Clear and Append.
TEST(SubtitleTableTest, AssignedRowsReplaceTheTable) {
    const SubtitleTable given = TableOf({"10", "20", "30"});
    for (const int current : {-1, 0, 1}) {
        SCOPED_TRACE(current);
        SubtitleTable table = TableOf({"0", "5"});
        table.SetCurrentRow(current);
        table.Assign(given.Rows());
        EXPECT_EQ(table.Rows(), given.Rows());
        EXPECT_EQ(table.CurrentRow(), -1);
        EXPECT_EQ(table.Start(2), "30");
        table.Assign({});
        EXPECT_EQ(table.RowCount(), 0);
    }
}

TEST(SubtitleTableTest, SetStartMsWritesTheNumberAsText) {
    SubtitleTable table = TableOf({"0", "1000"});
    table.SetStartMs(1, 1234);
    table.SetStartMs(0, 0.5);
    table.SetStartMs(5, 99);  // no such row: nothing
    EXPECT_EQ(table.Start(1), "1234");
    EXPECT_EQ(table.Start(0), "0.5");
    EXPECT_EQ(table.RowCount(), 2);
}

// The row that holds a time: the latest start at or before it, the first of
// rows that start together, none before the first start.
TEST(SubtitleTableTest, RowAtFindsTheRowThatHoldsATime) {
    const SubtitleTable table = TableOf({"1000", "2000", "2000", "3000"});
    const struct {
        double ms;
        int row;
    } cases[] = {{0, -1},   {999, -1}, {1000, 0}, {1999, 0},
                 {2000, 1}, {2999, 1}, {3000, 3}, {1e9, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(table.RowAt(c.ms), c.row) << c.ms;
    }
}

}  // namespace
}  // namespace vorlan
