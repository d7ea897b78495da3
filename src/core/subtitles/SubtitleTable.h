// The subtitle table: the rows of the loaded lines and a current row.
#pragma once

#include <string>
#include <vector>

#include "core/subtitles/SubtitleRow.h"

namespace vorlan {

class SubtitleTable {
  public:
    int RowCount() const { return static_cast<int>(rows_.size()); }

    // The current row, -1 when there is none.
    int CurrentRow() const { return currentRow_; }

    // Makes `row` current; a row that does not exist (one past the last, or
    // negative) leaves the table without a current row.
    void SetCurrentRow(int row) { currentRow_ = (row >= 0 && row < RowCount()) ? row : -1; }

    // The columns of `row`; a row that does not exist gives empty text,
    // which the engine reads as a line without bounds.
    // The start in milliseconds as the rows hold it ("" past the rows).
    const std::string& Start(int row) const { return Column(row, &SubtitleRow::startMs); }
    // The start in milliseconds (0 past the rows).
    double StartMs(int row) const { return TextToNumber(Start(row)); }
    const std::string& TimeText(int row) const { return Column(row, &SubtitleRow::timeText); }
    const std::string& LineNumber(int row) const { return Column(row, &SubtitleRow::lineNo); }
    const std::string& Text(int row) const { return Column(row, &SubtitleRow::text); }
    // Moves the start of `row` to `ms`; nothing for a row that does not exist.
    void SetStartMs(int row, double ms);
    // The row with the latest start at or before `ms` (of rows that start
    // together, the first); -1 when every row starts later.
    int RowAt(double ms) const;

    void Clear() {
        rows_.clear();
        currentRow_ = -1;
    }
    void Append(SubtitleRow row) { rows_.push_back(std::move(row)); }
    // Clear, then every row of `rows` in its order, taken whole: the rows of a
    // large file are neither copied nor moved one by one.
    void Assign(std::vector<SubtitleRow> rows) {
        rows_ = std::move(rows);
        currentRow_ = -1;
    }

    const std::vector<SubtitleRow>& Rows() const { return rows_; }

  private:
    const std::string& Column(int row, std::string SubtitleRow::*column) const;

    std::vector<SubtitleRow> rows_;
    int currentRow_ = -1;
};

}  // namespace vorlan
