// Small file and table helpers for the subtitle tests.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/subtitles/SubtitleTable.h"

namespace vorlan::test {

inline void WriteBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// UTF-16 bytes of `text`, written unit by unit in the given byte order.
inline std::string Utf16Bytes(std::u16string_view text, bool bigEndian) {
    std::string bytes;
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// One column of every row of `table`, in order: TableColumn(table,
// &SubtitleTable::Start).
inline std::vector<std::string> TableColumn(const SubtitleTable& table,
                                            const std::string& (SubtitleTable::*column)(int)
                                                const) {
    std::vector<std::string> cells;
    for (int row = 0; row < table.RowCount(); ++row) {
        cells.push_back((table.*column)(row));
    }
    return cells;
}

}  // namespace vorlan::test
