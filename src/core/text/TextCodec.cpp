#include "core/text/TextCodec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "core/text/LargeBuffer.h"

namespace vorlan {

namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;
constexpr std::string_view kGb18030Replacement = "\x84\x31\xA4\x37";

// How much of a file's start the UTF-16 test looks at.
constexpr std::size_t kUtf16SampleBytes = 4096;

void AppendCodePoint(std::string& out, std::uint32_t cp) {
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
}

// A byte that could not be decoded, carried as U+DC00 + byte.
void AppendCarriedByte(std::string& out, unsigned char byte) {
    if (byte < 0x80) {
        out += static_cast<char>(byte);  // ASCII always decodes; kept as itself
        return;
    }
    AppendCodePoint(out, 0xDC00u + byte);
}

// The length of the UTF-8 sequence at `i` and its code point; 0 when the
// bytes there are not one. Strict: overlong forms, surrogates and values
// beyond U+10FFFF are not sequences. With `allowSurrogates`, the three-byte
// forms of U+D800 to U+DFFF are accepted too (the carried forms).
std::size_t SequenceAt(std::string_view bytes, std::size_t i, bool allowSurrogates,
                       std::uint32_t* codePoint = nullptr) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
        if (codePoint != nullptr) {
            *codePoint = c;
        }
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
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
        return 0;
    }
    if (cp >= 0xD800 && cp <= 0xDFFF && !allowSurrogates) {
        return 0;
    }
    if (codePoint != nullptr) {
        *codePoint = cp;
    }
    return len;
}

// One iconv conversion from `from` to `to`, opened once for many runs.
class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != kNone) {
            iconv_close(cd_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts `input`, appending to `out`. Where iconv rejects the input
    // (an invalid or incomplete sequence), `onReject` is given the rest of
    // the input and `out`, appends what stands for the rejected part and
    // returns how many bytes it takes (at least one).
    template <typename OnReject>
    void Run(std::string_view input, std::string& out, OnReject onReject) {
        if (input.empty()) {
            return;
        }
        if (cd_ == kNone) {
            // No converter (never on glibc): keep every byte rather than lose it.
            for (const char c : input) {
                onReject(std::string_view(&c, 1), out);
            }
            return;
        }
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        std::size_t used = out.size();
        out.resize(used + inLeft * 2 + 16);
        while (inLeft > 0) {
            char* outPtr = out.data() + used;
            std::size_t outLeft = out.size() - used;
            const std::size_t rc = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
            used = out.size() - outLeft;
            if (rc != static_cast<std::size_t>(-1)) {
                break;
            }
            if (errno == E2BIG) {
                out.resize(out.size() * 2 + 16);
                continue;
            }
            // EILSEQ or EINVAL.
            out.resize(used);
            const std::size_t taken = std::min(
                inLeft, std::max<std::size_t>(1, onReject(std::string_view(in, inLeft), out)));
            used = out.size();
            in += taken;
            inLeft -= taken;
            out.resize(used + inLeft * 2 + 16);
        }
        out.resize(used);
    }

  private:
    static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
    iconv_t cd_;
};

// How many bytes the GB18030 character at `bytes[i]` (not ASCII) takes when
// it is well formed: 2 (a lead 81..FE and a trail 40..7E or 80..FE) or 4
// (lead, 30..39, lead, 30..39); 0 when it is not.
std::size_t Gb18030CharAt(std::string_view bytes, std::size_t i) {
    const auto at = [&](std::size_t k) {
        return i + k < bytes.size() ? static_cast<unsigned char>(bytes[i + k]) : 0;
    };
    const auto isLead = [](unsigned char c) { return c >= 0x81 && c <= 0xFE; };
    const auto isDigit = [](unsigned char c) { return c >= 0x30 && c <= 0x39; };
    if (!isLead(at(0))) {
        return 0;
    }
    if (isDigit(at(1))) {
        return isLead(at(2)) && isDigit(at(3)) ? 4 : 0;
    }
    const unsigned char trail = at(1);
    return (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFE) ? 2 : 0;
}

// The GBK characters (the two-byte ones of GB18030: a lead 81..FE and a
// trail 40..7E or 80..FE), decoded once through iconv: each one's UTF-8 form,
// and whether iconv writes that character back as the same two bytes. Text
// of ASCII and GBK characters, what Chinese subtitle files hold, is then
// decoded without iconv, and the table proves its round trip.
class GbkTable {
  public:
    struct Char {
        std::uint8_t length = 0;  // of utf8; 0: not decoded by the table
        bool exact = false;
        char utf8[4] = {};
    };

    static const GbkTable& Get() {
        static const GbkTable table;
        return table;
    }

    // The character of the lead byte and trail byte; one of length 0 for a
    // pair that is no GBK character.
    const Char& At(unsigned char lead, unsigned char trail) const {
        static constexpr Char kNone;
        if (lead < kFirstLead || lead == 0xFF || trail < kFirstTrail) {
            return kNone;
        }
        return chars_[Index(lead, trail)];
    }

  private:
    static constexpr unsigned kFirstLead = 0x81;
    static constexpr unsigned kFirstTrail = 0x40;
    static std::size_t Index(unsigned lead, unsigned trail) {
        return (lead - kFirstLead) * (0x100 - kFirstTrail) + (trail - kFirstTrail);
    }

    GbkTable();
    Char chars_[(0xFF - kFirstLead) * (0x100 - kFirstTrail)];
};

GbkTable::GbkTable() {
    std::string pairs;
    for (unsigned lead = kFirstLead; lead <= 0xFE; ++lead) {
        for (unsigned trail = kFirstTrail; trail <= 0xFE; ++trail) {
            if (trail != 0x7F) {
                pairs += static_cast<char>(lead);
                pairs += static_cast<char>(trail);
            }
        }
    }
    // Each pair gives one code point of four bytes; one that iconv rejects
    // gives an impossible one.
    std::string codePoints;
    Converter decoder("UTF-32LE", "GB18030");
    decoder.Run(pairs, codePoints, [](std::string_view, std::string& out) {
        out.append(4, '\xFF');
        return std::size_t{2};
    });
    if (codePoints.size() != pairs.size() * 2) {
        return;  // no converter: everything goes through the general path
    }
    // Written back in one run: each code point gives one character of
    // GB18030, of one, two or four bytes.
    std::string back;
    Converter encoder("GB18030", "UTF-32LE");
    encoder.Run(codePoints, back, [](std::string_view, std::string& out) {
        out += kGb18030Replacement;
        return std::size_t{4};
    });
    std::size_t at = 0;
    for (std::size_t k = 0; k < pairs.size(); k += 2) {
        std::uint32_t cp = 0;
        std::memcpy(&cp, codePoints.data() + k * 2, sizeof cp);  // little-endian hosts
        const std::size_t written = at < back.size() && static_cast<unsigned char>(back[at]) >= 0x80
                                        ? std::max<std::size_t>(Gb18030CharAt(back, at), 1)
                                        : 1;
        const bool exact = back.compare(at, written, pairs, k, 2) == 0;
        at += written;
        if (cp < 0x80 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            continue;
        }
        std::string utf8;
        AppendCodePoint(utf8, cp);
        Char& c = chars_[Index(static_cast<unsigned char>(pairs[k]),
                               static_cast<unsigned char>(pairs[k + 1]))];
        c.length = static_cast<std::uint8_t>(utf8.size());
        c.exact = exact;
        std::memcpy(c.utf8, utf8.data(), utf8.size());
    }
}

// Whether the eight bytes at `p` are all ASCII.
bool AsciiWord(const char* p) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080ULL) == 0;
}

// Whether the three bytes at `p` are a three-byte sequence led by E1..EC or
// EE..EF (most CJK characters), which no strict rule can refuse.
bool PlainThreeByteSequence(const unsigned char* p) {
    return p[0] >= 0xE1 && p[0] <= 0xEF && p[0] != 0xED && (p[1] & 0xC0) == 0x80 &&
           (p[2] & 0xC0) == 0x80;
}

// Walks `bytes` as UTF-8: `onBad(i, good)` for each byte at `i` that starts
// no sequence, with the bytes of multi-byte sequences met so far; the walk
// stops where it returns false. Returns how many bytes stand in multi-byte
// sequences. ASCII is passed over eight bytes at a time; the common
// three-byte sequences, and bytes that can start no sequence at all (what
// GBK text mostly holds), without the general rule.
template <typename OnBad>
std::size_t ScanUtf8(std::string_view bytes, OnBad onBad) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t good = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char lead = data[i];
        if (i + 8 <= bytes.size() && AsciiWord(bytes.data() + i)) {
            i += 8;
        } else if (lead < 0x80) {
            ++i;
        } else if (i + 3 <= bytes.size() && PlainThreeByteSequence(data + i)) {
            good += 3;
            i += 3;
        } else if (const std::size_t length =
                       lead < 0xC2 || lead > 0xF4 ? 0 : SequenceAt(bytes, i, false);
                   length == 0) {
            if (!onBad(i, good)) {
                return good;
            }
            ++i;
        } else {
            good += length;
            i += length;
        }
    }
    return good;
}

// Strict UTF-8 with every byte that starts no valid sequence carried.
std::string DecodeUtf8(std::string_view bytes) {
    std::string out;
    ReserveLarge(out, bytes.size());
    // Runs of whole sequences are copied at once; only a byte that starts
    // none is carried on its own.
    std::size_t run = 0;
    ScanUtf8(bytes, [&](std::size_t bad, std::size_t) {
        out.append(bytes.data() + run, bad - run);
        AppendCarriedByte(out, static_cast<unsigned char>(bytes[bad]));
        run = bad + 1;
        return true;
    });
    out.append(bytes.data() + run, bytes.size() - run);
    return out;
}

// Carried bytes back to bytes; everything else as it is.
std::string EncodeUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const int byte = CarriedByteAt(text, i);
        if (byte >= 0) {
            out += static_cast<char>(byte);
            i += 3;
        } else {
            out += text[i];
            ++i;
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    auto unit = [&](std::size_t i) -> std::uint32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        std::uint32_t cp = unit(i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size()) {
            const std::uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        // A lone surrogate is carried as its own three-byte form.
        AppendCodePoint(out, cp);
    }
    if (i < bytes.size()) {
        // Half a unit has no form to be written back in.
        AppendCodePoint(out, kReplacement);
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
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t cp = kReplacement;
        std::size_t len = SequenceAt(text, i, true, &cp);
        if (len == 0) {
            cp = kReplacement;
            len = 1;
        }
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            putUnit(0xD800 + (cp >> 10));
            putUnit(0xDC00 + (cp & 0x3FF));
        } else {
            putUnit(cp);  // carried surrogate units go back as themselves
        }
    }
    return out;
}

// UTF-16 without a byte-order mark: ASCII text in UTF-16 has a NUL in every
// other byte, at odd offsets in little-endian and at even ones in big-endian,
// while Chinese characters have none. On the first 4 KB: at least a quarter
// of the units have a NUL on one side, and the other side has at most a
// quarter as many NULs (a few characters such as U+3000 have a NUL low byte).
// Text with a stray NUL or two, and a file of NULs, are not UTF-16.
std::optional<TextEncoding> GuessUtf16(std::string_view bytes) {
    const std::size_t sample = std::min(bytes.size(), kUtf16SampleBytes) & ~std::size_t{1};
    const std::size_t units = sample / 2;
    if (units == 0) {
        return std::nullopt;
    }
    std::size_t evenZeros = 0;
    std::size_t oddZeros = 0;
    for (std::size_t i = 0; i < sample; i += 2) {
        evenZeros += bytes[i] == '\0' ? 1 : 0;
        oddZeros += bytes[i + 1] == '\0' ? 1 : 0;
    }
    if (oddZeros * 4 >= units && evenZeros * 4 <= oddZeros) {
        return TextEncoding::Utf16LE;
    }
    if (evenZeros * 4 >= units && oddZeros * 4 <= evenZeros) {
        return TextEncoding::Utf16BE;
    }
    return std::nullopt;
}

std::string_view ByteOrderMark(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::Utf8:
            return "\xEF\xBB\xBF";
        case TextEncoding::Utf16LE:
            return "\xFF\xFE";
        case TextEncoding::Utf16BE:
            return "\xFE\xFF";
        case TextEncoding::Gb18030:
            break;
    }
    return {};
}

// Where the first CR or LF at or after `from` stands; npos when none does.
// (find_first_of looks each byte up in its set, several times slower.)
std::size_t FindLineBreak(std::string_view text, std::size_t from = 0) {
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            return i;
        }
    }
    return std::string_view::npos;
}

LineBreakStyle FirstLineBreak(std::string_view text) {
    const std::size_t at = FindLineBreak(text);
    if (at == std::string_view::npos) {
        return LineBreakStyle::CrLf;
    }
    if (text[at] == '\n') {
        return LineBreakStyle::Lf;
    }
    return at + 1 < text.size() && text[at + 1] == '\n' ? LineBreakStyle::CrLf : LineBreakStyle::Cr;
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t i) {
    return SequenceAt(bytes, i, false);
}

std::string DisplayUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8SequenceLength(text, i);
        if (length != 0) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            i += CarriedByteAt(text, i) >= 0 ? 3 : 1;
        }
    }
    return out;
}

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

bool IsCarriedText(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = SequenceAt(text, i, true);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

int CarriedByteAt(std::string_view text, std::size_t i) {
    if (i + 3 > text.size() || static_cast<unsigned char>(text[i]) != 0xED) {
        return -1;
    }
    const auto second = static_cast<unsigned char>(text[i + 1]);
    const auto third = static_cast<unsigned char>(text[i + 2]);
    if ((second != 0xB2 && second != 0xB3) || (third & 0xC0) != 0x80) {
        return -1;
    }
    return (second == 0xB2 ? 0x80 : 0xC0) | (third & 0x3F);
}

namespace {

// GB18030 text of ASCII and GBK characters only, decoded by the table;
// nothing when it holds any other byte sequence. `exact` tells whether every
// character is written back as the same bytes.
std::optional<std::string> DecodeGbk(std::string_view bytes, bool& exact) {
    const GbkTable& table = GbkTable::Get();
    std::string out;
    ReserveLarge(out,
                 bytes.size() + bytes.size() / 2);  // two bytes of GBK are mostly three of UTF-8
    // Written through a small buffer, so that the text's storage is written
    // once and never more of it is touched than the text needs.
    char chunk[4096 + 8];
    char* put = chunk;
    exact = true;
    for (std::size_t i = 0; i < bytes.size();) {
        if (put - chunk >= 4096) {
            out.append(chunk, static_cast<std::size_t>(put - chunk));
            put = chunk;
        }
        if (i + 8 <= bytes.size() && AsciiWord(bytes.data() + i)) {
            std::memcpy(put, bytes.data() + i, 8);
            put += 8;
            i += 8;
            continue;
        }
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            *put++ = static_cast<char>(lead);
            ++i;
            continue;
        }
        if (i + 1 >= bytes.size()) {
            return std::nullopt;
        }
        const GbkTable::Char& c = table.At(lead, static_cast<unsigned char>(bytes[i + 1]));
        if (c.length == 0) {
            return std::nullopt;
        }
        std::memcpy(put, c.utf8, 4);
        put += c.length;
        exact = exact && c.exact;
        i += 2;
    }
    out.append(chunk, static_cast<std::size_t>(put - chunk));
    return out;
}

// Gb18030ToUtf8, and whether the text is proved to be written back as the
// same bytes (false where that is not known).
std::string DecodeGb18030(std::string_view bytes, bool& exact) {
    if (std::optional<std::string> gbk = DecodeGbk(bytes, exact)) {
        return std::move(*gbk);
    }
    exact = false;
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    Converter converter("UTF-8", "GB18030");
    const auto carry = [](std::string_view rest, std::string& o) {
        AppendCarriedByte(o, static_cast<unsigned char>(rest[0]));
        return std::size_t{1};
    };
    // ASCII is its own UTF-8: only the runs of other characters go through
    // iconv. That holds only where the runs end at whole characters, so a
    // text with a byte that starts none goes through iconv whole.
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t runStart = i;
        while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) >= 0x80) {
            const std::size_t length = Gb18030CharAt(bytes, i);
            if (length == 0) {
                out.append(bytes.data() + start, runStart - start);
                converter.Run(bytes.substr(runStart), out, carry);
                return out;
            }
            i += length;
        }
        out.append(bytes.data() + start, runStart - start);
        converter.Run(bytes.substr(runStart, i - runStart), out, carry);
        start = i;
    }
    out.append(bytes.data() + start, bytes.size() - start);
    return out;
}

}  // namespace

std::string Gb18030ToUtf8(std::string_view bytes) {
    bool exact = false;
    return DecodeGb18030(bytes, exact);
}

std::string Utf8ToGb18030(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    Converter converter("GB18030", "UTF-8");
    // Runs of other characters go through iconv; ASCII (its own GB18030),
    // carried and stray bytes are written as themselves between them.
    std::size_t runStart = 0;
    auto flush = [&](std::size_t end) {
        converter.Run(utf8.substr(runStart, end - runStart), out,
                      [](std::string_view rest, std::string& o) {
                          // A character iconv cannot write (none on glibc):
                          // GB18030's replacement character for it.
                          o += kGb18030Replacement;
                          return std::max<std::size_t>(1, SequenceAt(rest, 0, false));
                      });
    };
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            flush(i);
            const std::size_t asciiEnd = i;
            while (i < utf8.size() && static_cast<unsigned char>(utf8[i]) < 0x80) {
                ++i;
            }
            out.append(utf8.data() + asciiEnd, i - asciiEnd);
            runStart = i;
            continue;
        }
        const std::size_t length = SequenceAt(utf8, i, false);
        if (length > 0) {
            i += length;
            continue;
        }
        flush(i);
        const int carried = CarriedByteAt(utf8, i);
        if (carried >= 0) {
            out += static_cast<char>(carried);
            i += 3;
        } else {
            out += utf8[i];
            ++i;
        }
        runStart = i;
    }
    flush(i);
    return out;
}

namespace {

// DecodeText; `owned`, when given, holds the bytes, and is taken for the text
// where the text is the bytes themselves.
DecodedText Decode(std::string_view bytes, std::string* owned) {
    DecodedText result;
    TextForm& form = result.form;
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        form.encoding = TextEncoding::Utf8;
        form.byteOrderMark = true;
    } else if (bytes.starts_with("\xFF\xFE")) {
        form.encoding = TextEncoding::Utf16LE;
        form.byteOrderMark = true;
    } else if (bytes.starts_with("\xFE\xFF")) {
        form.encoding = TextEncoding::Utf16BE;
        form.byteOrderMark = true;
    } else if (const std::optional<TextEncoding> utf16 = GuessUtf16(bytes)) {
        form.encoding = *utf16;
    } else {
        // The walk stops once the bad bytes are too many for UTF-8 even if
        // every byte after them stood in a valid sequence.
        std::size_t bad = 0;
        bool utf8 = true;
        const std::size_t good = ScanUtf8(bytes, [&](std::size_t at, std::size_t goodSoFar) {
            ++bad;
            utf8 = bad * 3 <= goodSoFar + (bytes.size() - at);
            return utf8;
        });
        if (utf8 && (bad == 0 || (good > 0 && bad * 3 <= good))) {
            form.encoding = TextEncoding::Utf8;
            // Nothing to carry: the text is the bytes themselves.
            if (bad == 0 && owned != nullptr) {
                result.text = std::move(*owned);
            } else {
                result.text = bad == 0 ? std::string(bytes) : DecodeUtf8(bytes);
            }
            form.lineBreaks = FirstLineBreak(result.text);
            result.exact = true;
            return result;
        }
        form.encoding = TextEncoding::Gb18030;
        result.text = DecodeGb18030(bytes, result.exact);
        form.lineBreaks = FirstLineBreak(result.text);
        return result;
    }
    result.text = DecodeTextAs(bytes, form);
    form.lineBreaks = FirstLineBreak(result.text);
    // UTF-8 carries what it cannot decode, and UTF-16 of whole units keeps
    // even its lone surrogates: both give their bytes back.
    const std::size_t body =
        bytes.size() - (form.byteOrderMark ? ByteOrderMark(form.encoding).size() : 0);
    result.exact = form.encoding == TextEncoding::Utf8 || body % 2 == 0;
    return result;
}

}  // namespace

DecodedText DecodeText(std::string_view bytes) {
    return Decode(bytes, nullptr);
}

DecodedText DecodeOwnedText(std::string&& bytes) {
    return Decode(bytes, &bytes);
}

std::string DecodeTextAs(std::string_view bytes, const TextForm& form) {
    if (form.byteOrderMark && bytes.starts_with(ByteOrderMark(form.encoding))) {
        bytes.remove_prefix(ByteOrderMark(form.encoding).size());
    }
    switch (form.encoding) {
        case TextEncoding::Utf8:
            return DecodeUtf8(bytes);
        case TextEncoding::Utf16LE:
            return Utf16ToUtf8(bytes, false);
        case TextEncoding::Utf16BE:
            return Utf16ToUtf8(bytes, true);
        case TextEncoding::Gb18030:
            break;
    }
    return Gb18030ToUtf8(bytes);
}

std::string EncodeText(std::string_view text, const TextForm& form) {
    std::string out(form.byteOrderMark ? ByteOrderMark(form.encoding) : std::string_view());
    switch (form.encoding) {
        case TextEncoding::Utf8:
            out += EncodeUtf8(text);
            break;
        case TextEncoding::Utf16LE:
            out += Utf8ToUtf16(text, false);
            break;
        case TextEncoding::Utf16BE:
            out += Utf8ToUtf16(text, true);
            break;
        case TextEncoding::Gb18030:
            out += Utf8ToGb18030(text);
            break;
    }
    return out;
}

bool IsExactForm(std::string_view bytes, const DecodedText& decoded) {
    if (decoded.exact) {
        return true;
    }
    // UTF-8 that decoded to its very bytes carried none: encoding it again
    // gives those bytes, so the comparison proves the round trip.
    if (decoded.form.encoding == TextEncoding::Utf8) {
        const std::string_view mark = ByteOrderMark(TextEncoding::Utf8);
        std::string_view body = bytes;
        if (decoded.form.byteOrderMark && body.starts_with(mark)) {
            body.remove_prefix(mark.size());
        }
        if (body == decoded.text && decoded.form.byteOrderMark == bytes.starts_with(mark)) {
            return true;
        }
    }
    return EncodeText(decoded.text, decoded.form) == bytes;
}

LineBreakStyle NormalizeLineBreaks(std::string& text) {
    const LineBreakStyle first = FirstLineBreak(text);
    // Text whose every break is CR LF already stays as it is, uncopied: as
    // many CRs as LFs, each LF after a CR.
    std::size_t at = 0;
    std::size_t feeds = 0;
    bool allPaired = true;
    while (allPaired) {
        const void* feed = std::memchr(text.data() + at, '\n', text.size() - at);
        if (feed == nullptr) {
            break;
        }
        at = static_cast<std::size_t>(static_cast<const char*>(feed) - text.data());
        allPaired = at > 0 && text[at - 1] == '\r';
        ++feeds;
        ++at;
    }
    if (allPaired &&
        static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r')) == feeds) {
        return first;
    }
    at = FindLineBreak(text);
    std::string out;
    ReserveLarge(out, text.size() + text.size() / 16);
    out.append(text, 0, at);
    while (at < text.size()) {
        const std::size_t next = FindLineBreak(text, at);
        if (next == std::string::npos) {
            out.append(text, at, std::string::npos);
            break;
        }
        out.append(text, at, next - at);
        out += "\r\n";
        at =
            next + (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n' ? 2 : 1);
    }
    text.swap(out);
    return first;
}

DecodedText DecodeTextFile(std::string_view bytes) {
    DecodedText decoded = DecodeText(bytes);
    NormalizeLineBreaks(decoded.text);
    return decoded;
}

std::string EncodeTextFile(std::string_view text, const TextForm& form) {
    if (form.lineBreaks == LineBreakStyle::CrLf) {
        return EncodeText(text, form);
    }
    const char lineBreak = form.lineBreaks == LineBreakStyle::Lf ? '\n' : '\r';
    std::string body;
    body.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            body += lineBreak;
            ++i;
        } else {
            body += text[i];
        }
    }
    return EncodeText(body, form);
}

}  // namespace vorlan
