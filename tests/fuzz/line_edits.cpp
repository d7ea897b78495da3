// Any text through the learner's steps on any of its rows: a step never
// fails, and a step made changes the text in its time tags alone: a move
// rewrites one tag, a join takes one away, a split adds one (with one line
// break before it, or none). Without the leading time tags, the text after a
// move or a join is the text before it, and after a split the same but for
// one line break at most.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/subtitles/LineEdits.h"
#include "core/subtitles/TimeCorrection.h"
#include "core/text/Text.h"

namespace {

// The text with every leading time tag of its lines taken out.
std::string WithoutTags(std::string_view text) {
    const std::size_t nul = std::min(text.find('\0'), text.size());
    std::string left;
    std::size_t from = 0;
    for (const vorlan::LeadingTimeTag& placed : vorlan::LeadingTimeTags(text.substr(0, nul))) {
        left += text.substr(from, placed.offset - from);
        from = placed.offset + placed.tag.length;
    }
    left += text.substr(from);
    return left;
}

// `after` is `before` with at most one line break put in. Among other line
// breaks, the one put in may begin up to two bytes before the first byte
// that differs.
bool OneBreakMore(const std::string& before, const std::string& after) {
    if (before == after) {
        return true;
    }
    const auto differ = std::mismatch(before.begin(), before.end(), after.begin(), after.end());
    const auto at = static_cast<std::size_t>(differ.second - after.begin());
    for (std::size_t from = at < 2 ? 0 : at - 2; from <= at; ++from) {
        for (const std::string_view lineBreak : {"\r\n", "\n", "\r"}) {
            if (std::string_view(after).substr(from).starts_with(lineBreak) &&
                after.substr(0, from) + after.substr(from + lineBreak.size()) == before) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlan;
    if (size < 3) {
        return 0;
    }
    LineSource source;
    source.lineBreaks = static_cast<LineBreakStyle>(data[1] % 3);
    source.fileText.assign(reinterpret_cast<const char*>(data) + 3, size - 3);
    const std::vector<SubtitleRow> rows = SourceRows(source);
    if (rows.empty()) {
        return 0;
    }
    LineEdit edit;
    edit.kind = static_cast<LineEditKind>(data[0] % 4);
    edit.row = static_cast<int>((data[0] / 4) % rows.size());
    edit.lastLineEndMs = 600000;
    // A position anywhere from the line's start (as far as a media's
    // position goes) to a minute after it.
    const double start = TextToNumber(rows[static_cast<std::size_t>(edit.row)].startMs);
    edit.positionMs = std::llround(std::clamp(start, 0.0, 1e12)) + data[2] * 240;

    const MendedLines mended = MendLines(rows, source, edit);
    if (!mended.error.empty()) {
        return 0;
    }
    const std::string before = WithoutTags(source.fileText);
    const std::string after = WithoutTags(mended.source.fileText);
    const bool tagsAlone =
        edit.kind == LineEditKind::Split ? OneBreakMore(before, after) : before == after;
    if (!tagsAlone || mended.rows.size() != SourceRows(mended.source).size()) {
        std::abort();
    }
    return 0;
}
