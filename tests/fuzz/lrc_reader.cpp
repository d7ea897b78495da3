// Any bytes as a subtitle file: decoding never fails and loses nothing the
// file's form can hold, normalising and reading rows never fail, and the rows
// come out numbered in increasing order and in time order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "core/subtitles/LrcReader.h"
#include "core/subtitles/SubtitleFile.h"
#include "core/text/Text.h"
#include "core/text/TextCodec.h"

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
    // An exact form reads back as the same text in the same form.
    if (exact) {
        const DecodedText again = DecodeText(EncodeText(decoded.text, decoded.form));
        if (again.text != decoded.text || again.form != decoded.form) {
            std::abort();
        }
    }

    const std::string text = LyricTextOf(decoded.text);
    if (Contains(text, "\r\n\r\n") || text.starts_with("\r\n") || text.ends_with("\r\n") ||
        Contains(text, std::string_view("\0", 1))) {
        std::abort();
    }
    double previous = 0;
    double previousStart = -std::numeric_limits<double>::infinity();
    for (const SubtitleRow& row : ReadLrcRows(text)) {
        const double lineNo = TextToNumber(row.lineNo);
        const double start = TextToNumber(row.startMs);
        if (lineNo <= previous || row.text.empty() || start < previousStart) {
            std::abort();
        }
        previous = lineNo;
        previousStart = start;
    }
    return 0;
}
