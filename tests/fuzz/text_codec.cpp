// Any bytes through the text codecs: each encoding decodes anything without
// failing into carried text; UTF-8, and UTF-16 of whole units, always encode
// back to the same bytes; valid UTF-8 text survives every encoding; the
// GB18030 writer keeps carried bytes and bytes that are no UTF-8 as bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/text/TextCodec.h"

namespace {

using vorlan::TextEncoding;
using vorlan::TextForm;

constexpr TextEncoding kEncodings[] = {TextEncoding::Utf8, TextEncoding::Utf16LE,
                                       TextEncoding::Utf16BE, TextEncoding::Gb18030};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlan;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const TextEncoding encoding : kEncodings) {
        const TextForm form{encoding, false, LineBreakStyle::CrLf};
        const std::string text = DecodeTextAs(bytes, form);
        if (!IsCarriedText(text)) {
            std::abort();
        }
        const bool wholeUnits =
            encoding == TextEncoding::Gb18030 || encoding == TextEncoding::Utf8 || size % 2 == 0;
        const bool mustBeExact = encoding != TextEncoding::Gb18030 && wholeUnits;
        const bool exact = IsExactForm(bytes, DecodedText{text, form});
        if ((mustBeExact && !exact) || (!wholeUnits && exact)) {
            std::abort();
        }
        // Valid UTF-8 has a form in every encoding, and reads back as itself.
        if (IsValidUtf8(bytes)) {
            const std::string encoded = EncodeText(bytes, form);
            if (DecodeTextAs(encoded, form) != bytes ||
                !IsExactForm(encoded, DecodedText{std::string(bytes), form})) {
                std::abort();
            }
        }
    }

    // The GB18030 writer, piece by piece: a valid character becomes its
    // GB18030 bytes, a carried byte that byte, and a byte that starts no
    // valid sequence stays as it is.
    std::string expected;
    for (std::size_t i = 0; i < size;) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const std::size_t want = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        if (want > 0 && i + want <= size && IsValidUtf8(bytes.substr(i, want))) {
            expected += Utf8ToGb18030(bytes.substr(i, want));
            i += want;
        } else if (const int carried = CarriedByteAt(bytes, i); carried >= 0) {
            expected += static_cast<char>(carried);
            i += 3;
        } else {
            expected += bytes[i];
            ++i;
        }
    }
    if (Utf8ToGb18030(bytes) != expected) {
        std::abort();
    }
    return 0;
}
