#include "cli/Output.h"

#include <cstdio>
#include <string_view>

#include "core/text/Text.h"

namespace vorlan::cli {

namespace {

// A cell on one output line: backslash, CR, LF and tab written as \\ \r \n \t.
void AppendEscaped(std::string& out, std::string_view cell) {
    for (const char c : cell) {
        if (!AppendFieldEscape(out, c)) {
            out += c;
        }
    }
}

}  // namespace

void Fail(const std::string& message) {
    std::fprintf(stderr, "vorlan-cli: %s\n", message.c_str());
}

void PrintRows(const std::vector<SubtitleRow>& rows) {
    std::string out;
    for (const SubtitleRow& row : rows) {
        AppendEscaped(out, row.startMs);
        out += '\t';
        AppendEscaped(out, row.timeText);
        out += '\t';
        AppendEscaped(out, row.lineNo);
        out += '\t';
        AppendEscaped(out, row.text);
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

}  // namespace vorlan::cli
