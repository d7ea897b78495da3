#include "core/subtitles/SubtitleFile.h"

#include "core/subtitles/LrcReader.h"
#include "core/text/FileIO.h"

namespace vorlan {

SubtitleFileText ReadSubtitleFile(const std::string& path) {
    SubtitleFileText result;
    const std::optional<std::string> bytes = ReadFileBytes(path);
    if (!bytes) {
        return result;
    }
    DecodedText decoded = DecodeTextFile(*bytes);
    const std::size_t nul = decoded.text.find('\0');
    if (nul != std::string::npos) {
        decoded.text.resize(nul);
    }
    result.text = std::move(decoded.text);
    result.form = decoded.form;
    result.readable = true;
    NormalizeLyricText(result.text);
    return result;
}

bool WriteSubtitleFile(const std::string& path, std::string_view text, const TextForm& form,
                       std::string* error) {
    return WriteFileAtomic(path, EncodeTextFile(text, form), error);
}

}  // namespace vorlan
