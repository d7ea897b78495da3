// What both command-line programs print: one-line failures on stderr, and
// subtitle rows on stdout in the form other tools read.
#pragma once

#include <string>
#include <vector>

#include "core/subtitles/SubtitleRow.h"

namespace vorlan::cli {

// "vorlan-cli: " and `message` on one line of stderr.
void Fail(const std::string& message);

// One line per row: start, time text, line number and text, tab-separated,
// with backslash, CR, LF and tab in a cell written as \\ \r \n \t.
void PrintRows(const std::vector<SubtitleRow>& rows);

}  // namespace vorlan::cli
