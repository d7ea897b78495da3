// The subtitle table: rows of four text columns and a current row.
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

    // The text of a cell; a row or column that does not exist gives empty text.
    const std::string& Cell(int row, int column) const;
    void SetCell(int row, int column, std::string text);

    void Clear() {
        rows_.clear();
        currentRow_ = -1;
    }
    void Append(SubtitleRow row) { rows_.push_back(std::move(row)); }

    const std::vector<SubtitleRow>& Rows() const { return rows_; }

  private:
    std::vector<SubtitleRow> rows_;
    int currentRow_ = -1;
};

}  // namespace vorlan
