// Any bytes as a subtitle file: decoding never fails and loses nothing the
// file's form can hold, normalising and reading rows never fail, and the rows
// come out numbered 1, 2, 3, ... and in time order. Information tags put
// before the text change no row, an offset put before it moves every row by
// itself, and the word times point into their rows' texts.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/subtitles/LrcReader.h"
#include "core/subtitles/SubtitleFile.h"
#include "core/text/Text.h"
#include "core/text/TextCodec.h"

namespace {

using namespace vorlan;

// Word times by row, each at a place inside its row's text, in the order of
// the line.
void CheckWords(const LrcLines& lines) {
    for (std::size_t i = 0; i < lines.words.size(); ++i) {
        const LrcWord& word = lines.words[i];
        if (word.row < 0 || static_cast<std::size_t>(word.row) >= lines.rows.size() ||
            word.textOffset > lines.rows[static_cast<std::size_t>(word.row)].text.size()) {
            std::abort();
        }
        if (i > 0) {
            const LrcWord& before = lines.words[i - 1];
            if (word.row < before.row ||
                (word.row == before.row && word.textOffset < before.textOffset)) {
                std::abort();
            }
        }
    }
    for (int row = 0; row < static_cast<int>(lines.rows.size()); ++row) {
        for (const LrcWord& word : WordsOfRow(lines, row)) {
            if (word.row != row) {
                std::abort();
            }
        }
    }
}

// `text` begins with a tag: information tags before it leave the rows as
// they are, and an offset before it (when it has none of its own) moves
// every row by the offset where the rows start at whole milliseconds and
// none comes near 0.
void CheckTagsBefore(const std::string& text, const LrcLines& lines) {
    const LrcLines tagged = ReadLrc("[by:a comment of many bytes]\r\n[ti:x]\r\n" + text);
    if (tagged.rows != lines.rows || tagged.title != "x") {
        std::abort();
    }
    if (lines.offsetMs != 0) {
        return;
    }
    constexpr double kOffsetMs = 1000;
    for (const SubtitleRow& row : lines.rows) {
        const double start = TextToNumber(row.startMs);
        if (!(start >= 2 * kOffsetMs && start < 1e12) || start != std::floor(start)) {
            return;
        }
    }
    const LrcLines moved = ReadLrc("[offset:+1000]\r\n" + text);
    if (moved.offsetMs != 1000 || moved.rows.size() != lines.rows.size()) {
        std::abort();
    }
    for (std::size_t i = 0; i < lines.rows.size(); ++i) {
        const SubtitleRow& before = lines.rows[i];
        const SubtitleRow& after = moved.rows[i];
        const double expected = TextToNumber(before.startMs) - kOffsetMs;
        if (after.timeText != before.timeText || after.lineNo != before.lineNo ||
            after.text != before.text || TextToNumber(after.startMs) != expected) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlan;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const DecodedText decoded = DecodeText(bytes);
    if (!IsCarriedText(decoded.text)) {
        std::abort();
    }

    // UTF-8 carries every byte it cannot decode, and UTF-16 of whole units
    // keeps even its lone surrogates: both always give the file back.
    const bool exact = IsExactForm(bytes, decoded);
    const std::size_t body =
        size -
        (decoded.form.byteOrderMark ? (decoded.form.encoding == TextEncoding::Utf8 ? 3 : 2) : 0);
    const bool utf16 = decoded.form.encoding == TextEncoding::Utf16LE ||
                       decoded.form.encoding == TextEncoding::Utf16BE;
    if ((decoded.form.encoding == TextEncoding::Utf8 && !exact) ||
        (utf16 && body % 2 == 0 && !exact) || (utf16 && body % 2 != 0 && exact)) {
        std::abort();
    }
    // Valid UTF-8 (not taken for UTF-16) is its own text.
    if (IsValidUtf8(bytes) && decoded.form.encoding == TextEncoding::Utf8 &&
        !decoded.form.byteOrderMark && decoded.text != bytes) {
        std::abort();
    }
    // What the decoding proves exact is written back as the very bytes, and
    // an exact form reads back as the same text in the same form.
    if (decoded.exact && EncodeText(decoded.text, decoded.form) != bytes) {
        std::abort();
    }
    if (exact) {
        const DecodedText again = DecodeText(EncodeText(decoded.text, decoded.form));
        if (again.text != decoded.text || again.form != decoded.form) {
            std::abort();
        }
    }

    const std::string text = LyricTextOf(decoded.text);
    // However the text is taken, it is what the three steps make of it.
    std::string steps(decoded.text.substr(0, decoded.text.find('\0')));
    NormalizeLineBreaks(steps);
    NormalizeLyricText(steps);
    if (text != steps) {
        std::abort();
    }
    if (Contains(text, "\r\n\r\n") || text.starts_with("\r\n") || text.ends_with("\r\n") ||
        Contains(text, std::string_view("\0", 1))) {
        std::abort();
    }
    const LrcLines lines = ReadLrc(text);
    if (ReadLrcRows(text) != lines.rows) {
        std::abort();
    }
    double previousStart = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < lines.rows.size(); ++i) {
        const SubtitleRow& row = lines.rows[i];
        const double start = TextToNumber(row.startMs);
        if (row.lineNo != std::to_string(i + 1) || row.text.empty() || start < previousStart ||
            (lines.offsetMs != 0 && start < 0)) {
            std::abort();
        }
        previousStart = start;
    }
    for (const std::string* value : {&lines.title, &lines.artist, &lines.album}) {
        if (value->find_first_of("[]") != std::string::npos || value->starts_with(' ') ||
            value->ends_with(' ')) {
            std::abort();
        }
    }
    CheckWords(lines);
    if (text.starts_with('[')) {
        CheckTagsBefore(text, lines);
    }
    return 0;
}
