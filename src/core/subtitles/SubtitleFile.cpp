#include "core/subtitles/SubtitleFile.h"

#include <new>

#include "core/subtitles/LrcReader.h"
#include "core/text/FileIO.h"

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

std::string LyricTextOf(std::string_view fileText) {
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
