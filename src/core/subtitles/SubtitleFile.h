// Reading a learner's subtitle file and writing it back in the form it came
// in.
#pragma once

#include <string>
#include <string_view>

#include "core/text/TextCodec.h"

namespace vorlan {

struct SubtitleFileText {
    // UTF-8 with CR LF line breaks, up to the first NUL, normalised with
    // NormalizeLyricText. Empty when the file cannot be read.
    std::string text;
    // The encoding, byte-order mark and line-break style of the file.
    TextForm form;
    bool readable = false;
};

// Reads a subtitle file: the encoding from a byte-order mark, else UTF-8 when
// the bytes are valid UTF-8, else GB18030; LF and lone CR line breaks taken as
// CR LF.
SubtitleFileText ReadSubtitleFile(const std::string& path);

// Replaces the file at `path` with `text` (UTF-8, CR LF) written in `form`,
// atomically. On failure the old file stays whole and `error` gets the reason.
bool WriteSubtitleFile(const std::string& path, std::string_view text, const TextForm& form,
                       std::string* error);

}  // namespace vorlan
