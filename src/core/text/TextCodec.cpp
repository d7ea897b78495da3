#include "core/text/TextCodec.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <optional>

namespace vorlan {

namespace {

// U+FFFD in the two encodings iconv converts between here.
constexpr std::string_view kUtf8Replacement = "\xEF\xBF\xBD";
constexpr std::string_view kGb18030Replacement = "\x84\x31\xA4\x37";

// Converts with iconv; an invalid or incomplete input sequence becomes
// `replacement` (U+FFFD in the target encoding) and one input byte is skipped.
std::string Convert(const char* to, const char* from, std::string_view input,
                    std::string_view replacement) {
    std::string output;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return output;
    }
    output.resize(input.size() * 2 + 16);
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    std::size_t used = 0;
    while (inLeft > 0) {
        char* out = output.data() + used;
        std::size_t outLeft = output.size() - used;
        const std::size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
        used = output.size() - outLeft;
        if (rc != static_cast<std::size_t>(-1)) {
            break;
        }
        if (errno == E2BIG) {
            output.resize(output.size() * 2);
        } else {
            // EILSEQ or EINVAL: skip one byte and mark the loss.
            output.resize(used);
            output.append(replacement);
            used = output.size();
            output.resize(used + inLeft * 2 + 16);
            ++in;
            --inLeft;
        }
    }
    output.resize(used);
    iconv_close(cd);
    return output;
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    auto unit = [&](std::size_t i) -> std::uint32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    auto put = [&](std::uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | cp >> 6);
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | cp >> 12);
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | cp >> 18);
            out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    };
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        std::uint32_t cp = unit(i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size()) {
            const std::uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                cp = 0xFFFD;
            }
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        put(cp);
    }
    if (i < bytes.size()) {
        put(0xFFFD);
    }
    return out;
}

std::string Utf8ToUtf16(std::string_view text, bool bigEndian) {
    std::string out;
    out.reserve(text.size() * 2);
    auto putUnit = [&](std::uint32_t u) {
        const char hi = static_cast<char>(u >> 8);
        const char lo = static_cast<char>(u & 0xFF);
        if (bigEndian) {
            out += hi;
            out += lo;
        } else {
            out += lo;
            out += hi;
        }
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6 && i + 1 < text.size()) {
            cp = (c & 0x1F) << 6 | (text[i + 1] & 0x3F);
            len = 2;
        } else if ((c >> 4) == 0xE && i + 2 < text.size()) {
            cp = (c & 0x0F) << 12 | (text[i + 1] & 0x3F) << 6 | (text[i + 2] & 0x3F);
            len = 3;
        } else if ((c >> 3) == 0x1E && i + 3 < text.size()) {
            cp = (c & 0x07) << 18 | (text[i + 1] & 0x3F) << 12 | (text[i + 2] & 0x3F) << 6 |
                 (text[i + 3] & 0x3F);
            len = 4;
        }
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            putUnit(0xD800 + (cp >> 10));
            putUnit(0xDC00 + (cp & 0x3FF));
        } else {
            putUnit(cp);
        }
    }
    return out;
}

// The length of the valid UTF-8 sequence at `i`, or 0 when the bytes there
// are not one (overlong forms, surrogates and values beyond U+10FFFF are not).
std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
        return 1;
    }
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + len > bytes.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(bytes[i + k]);
        if ((cc & 0xC0) != 0x80) {
            return 0;
        }
        cp = cp << 6 | (cc & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return len;
}

// UTF-8 with every byte that starts no valid sequence replaced by U+FFFD.
std::string RepairUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = Utf8SequenceLength(bytes, i);
        if (length == 0) {
            out += kUtf8Replacement;
            ++i;
        } else {
            out += bytes.substr(i, length);
            i += length;
        }
    }
    return out;
}

// Every line break as CR LF; returns the style of the first break found.
LineBreakStyle NormalizeLineBreaks(std::string& text) {
    std::optional<LineBreakStyle> first;
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            const bool pair = i + 1 < text.size() && text[i + 1] == '\n';
            if (!first) {
                first = pair ? LineBreakStyle::CrLf : LineBreakStyle::Cr;
            }
            out += "\r\n";
            if (pair) {
                ++i;
            }
        } else if (c == '\n') {
            if (!first) {
                first = LineBreakStyle::Lf;
            }
            out += "\r\n";
        } else {
            out += c;
        }
    }
    text.swap(out);
    return first.value_or(LineBreakStyle::CrLf);
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = Utf8SequenceLength(bytes, i);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string Gb18030ToUtf8(std::string_view bytes) {
    return Convert("UTF-8", "GB18030", bytes, kUtf8Replacement);
}

std::string Utf8ToGb18030(std::string_view utf8) {
    return Convert("GB18030", "UTF-8", utf8, kGb18030Replacement);
}

DecodedText DecodeTextFile(std::string_view bytes) {
    DecodedText result;
    TextForm& form = result.form;
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        form.encoding = TextEncoding::Utf8;
        form.byteOrderMark = true;
        result.text = RepairUtf8(bytes.substr(3));
    } else if (bytes.starts_with("\xFF\xFE")) {
        form.encoding = TextEncoding::Utf16LE;
        form.byteOrderMark = true;
        result.text = Utf16ToUtf8(bytes.substr(2), false);
    } else if (bytes.starts_with("\xFE\xFF")) {
        form.encoding = TextEncoding::Utf16BE;
        form.byteOrderMark = true;
        result.text = Utf16ToUtf8(bytes.substr(2), true);
    } else if (IsValidUtf8(bytes)) {
        form.encoding = TextEncoding::Utf8;
        result.text.assign(bytes);
    } else {
        form.encoding = TextEncoding::Gb18030;
        result.text = Gb18030ToUtf8(bytes);
    }
    form.lineBreaks = NormalizeLineBreaks(result.text);
    return result;
}

std::string EncodeTextFile(std::string_view text, const TextForm& form) {
    std::string body;
    if (form.lineBreaks == LineBreakStyle::CrLf) {
        body.assign(text);
    } else {
        const char* lineBreak = form.lineBreaks == LineBreakStyle::Lf ? "\n" : "\r";
        body.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                body += lineBreak;
                ++i;
            } else {
                body += text[i];
            }
        }
    }
    switch (form.encoding) {
        case TextEncoding::Utf8:
            return form.byteOrderMark ? "\xEF\xBB\xBF" + body : body;
        case TextEncoding::Utf16LE:
            return (form.byteOrderMark ? std::string("\xFF\xFE") : std::string()) +
                   Utf8ToUtf16(body, false);
        case TextEncoding::Utf16BE:
            return (form.byteOrderMark ? std::string("\xFE\xFF") : std::string()) +
                   Utf8ToUtf16(body, true);
        case TextEncoding::Gb18030:
            return Utf8ToGb18030(body);
    }
    return body;
}

}  // namespace vorlan
