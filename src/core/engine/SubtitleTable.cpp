/*
 * Reads and writes table cells by number: both accessors check the row first, then share one
 * column-to-field mapping whose nullptr marks an unknown column.
 */
#include "core/engine/SubtitleTable.h"

namespace vorlan {

namespace {
std::string* ColumnOf(SubtitleRow& row, int column) {
    switch (column) {
        case 0:
            return &row.startMs;
        case 1:
            return &row.timeText;
        case 2:
            return &row.lineNo;
        case 3:
            return &row.text;
        default:
            return nullptr;
    }
}
}  // namespace

const std::string& SubtitleTable::Cell(int row, int column) const {
    // Static, because the returned reference must outlive the call.
    static const std::string empty;
    if (row < 0 || row >= RowCount()) {
        return empty;
    }
    // The cast lets a const table use the shared mapping; the cell is only read through it.
    const std::string* cell = ColumnOf(const_cast<SubtitleRow&>(rows_[row]), column);
    return cell != nullptr ? *cell : empty;
}

void SubtitleTable::SetCell(int row, int column, std::string text) {
    if (row < 0 || row >= RowCount()) {
        return;
    }
    if (std::string* cell = ColumnOf(rows_[row], column)) {
        *cell = std::move(text);
    }
}

}  // namespace vorlan
