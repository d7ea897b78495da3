#include "core/subtitles/SubtitleFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>

#include "core/subtitles/LrcReader.h"
#include "core/text/FileIO.h"
#include "core/text/LargeBuffer.h"

namespace vorlan {

SubtitleFileText ReadSubtitleFile(const std::string& path) {
    SubtitleFileText result;
    try {
        FileReadResult read = ReadRegularFile(path, kMaxSubtitleFileBytes);
        if (!read.bytes) {
            result.missing = read.missing;
            result.error = std::move(read.error);
            return result;
        }
        // The bytes become the text when they are the text; when they stay,
        // the decoding proves the round trip or IsExactForm compares.
        DecodedText decoded = DecodeOwnedText(std::move(*read.bytes));
        result.exact = decoded.exact || IsExactForm(*read.bytes, decoded);
        result.text = LyricTextOf(decoded.text);
        result.fileText = std::move(decoded.text);
        result.form = decoded.form;
        result.identity = read.identity;
        result.readable = true;
    } catch (const std::bad_alloc&) {
        result = SubtitleFileText{};
        result.error = "内存不足";
    }
    return result;
}

namespace {

// How much of a text is checked and then copied at a time: little enough to
// be still in the cache when it is copied, so that the text is read from
// memory once.
constexpr std::size_t kChunkBytes = std::size_t{64} << 10;

// Whether one of the eight bytes at `p` is below 0x0E: NUL, CR and LF are.
bool HasControlByte(const char* p) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    return ((word - 0x0E0E0E0E0E0E0E0EULL) & ~word & 0x8080808080808080ULL) != 0;
}

// LyricTextOf in one pass, for the usual text: every line break CR LF and no
// empty line, where only a break at each end goes. Nothing for any other
// text, which the general steps then take.
std::optional<std::string> LyricTextOfPlainLines(std::string_view fileText) {
    std::string text;
    ReserveLarge(text, fileText.size());
    std::size_t end = fileText.size();  // the first NUL, once found
    std::size_t copied = fileText.starts_with("\r\n") ? 2 : 0;
    std::size_t i = 0;
    while (copied < end) {
        const std::size_t chunkEnd = std::min(end, copied + kChunkBytes);
        while (i < chunkEnd) {
            if (i + 8 <= chunkEnd && !HasControlByte(fileText.data() + i)) {
                i += 8;
                continue;
            }
            const char c = fileText[i];
            if (c == '\0') {
                end = i;
                break;
            }
            if (c == '\n') {
                return std::nullopt;  // a break of LF alone
            }
            if (c == '\r') {
                if (fileText.substr(i, 2) != "\r\n" || fileText.substr(i + 2, 2) == "\r\n") {
                    return std::nullopt;  // a CR alone, or an empty line
                }
                i += 2;
                continue;
            }
            ++i;
        }
        const std::size_t stop = std::min(chunkEnd, end);
        text.append(fileText.data() + copied, stop - copied);
        copied = stop;
    }
    if (text.ends_with("\r\n")) {
        text.resize(text.size() - 2);
    }
    return text;
}

}  // namespace

std::string LyricTextOf(std::string_view fileText) {
    if (std::optional<std::string> text = LyricTextOfPlainLines(fileText)) {
        return std::move(*text);
    }
    std::string text(fileText.substr(0, fileText.find('\0')));
    NormalizeLineBreaks(text);
    NormalizeLyricText(text);
    return text;
}

bool WriteSubtitleFile(const std::string& path, std::string_view fileText, const TextForm& form,
                       FileIdentity& read, std::string* error) {
    const std::string bytes = EncodeText(fileText, form);
    // The file must read back as this very text, or a later read would not
    // give what the learner saved.
    const DecodedText reread = DecodeText(bytes);
    if (reread.text != fileText || reread.form.encoding != form.encoding ||
        reread.form.byteOrderMark != form.byteOrderMark) {
        if (error != nullptr) {
            *error = "无法按文件原来的编码原样写回";
        }
        return false;
    }
    WriteOptions options;
    options.expected = &read;
    options.changedReason = kSubtitleFileChanged;
    options.written = &read;
    return WriteFileAtomic(path, bytes, error, options);
}

}  // namespace vorlan
