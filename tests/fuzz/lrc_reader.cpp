// Any bytes as a subtitle file: decoding, normalising and reading rows never
// fail, the rows come out numbered in increasing order, and the decoded text
// survives being written back in its own form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/subtitles/LrcReader.h"
#include "core/text/Text.h"
#include "core/text/TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlan;
    DecodedText decoded = DecodeTextFile({reinterpret_cast<const char*>(data), size});
    std::string text = decoded.text.substr(0, decoded.text.find('\0'));
    NormalizeLyricText(text);
    if (Contains(text, "\r\n\r\n") || text.starts_with("\r\n") || text.ends_with("\r\n")) {
        std::abort();
    }
    double previous = 0;
    for (const SubtitleRow& row : ReadLrcRows(text)) {
        const double lineNo = TextToNumber(row.lineNo);
        if (lineNo <= previous || row.text.empty()) {
            std::abort();
        }
        previous = lineNo;
    }
    // Decoding gives UTF-8, and writing it back in its form gives the same text.
    if (!IsValidUtf8(decoded.text) ||
        DecodeTextFile(EncodeTextFile(decoded.text, decoded.form)).text != decoded.text) {
        std::abort();
    }
    return 0;
}
