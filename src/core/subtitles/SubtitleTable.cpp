/*
 * Checks row numbers against the stored rows and finds the row for a time by scanning them all, so
 * the rows need not be in time order.
 */
#include "core/subtitles/SubtitleTable.h"

namespace vorlan {

const std::string& SubtitleTable::Column(int row, std::string SubtitleRow::*column) const {
    // Static, because callers get a reference that must outlive this call.
    static const std::string empty;
    if (row < 0 || row >= RowCount()) {
        return empty;
    }
    return rows_[static_cast<std::size_t>(row)].*column;
}

void SubtitleTable::SetStartMs(int row, double ms) {
    if (row >= 0 && row < RowCount()) {
        rows_[static_cast<std::size_t>(row)].startMs = NumberToText(ms);
    }
}

int SubtitleTable::RowAt(double ms) const {
    int row = -1;
    double rowStart = 0;
    for (int r = 0; r < RowCount(); ++r) {
        const double start = StartMs(r);
        // Starts 0, 500, 500 with ms 600 give row 1: an equal start does not replace it.
        if (start <= ms && (row < 0 || start > rowStart)) {
            row = r;
            rowStart = start;
        }
    }
    return row;
}

}  // namespace vorlan
