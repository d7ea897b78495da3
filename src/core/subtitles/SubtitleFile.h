// Reading a learner's subtitle file and writing it back in the form it came
// in, byte for byte except what an edit changed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/text/FileIO.h"
#include "core/text/TextCodec.h"

namespace vorlan {

// The largest subtitle file read; a bigger one is no subtitle file.
inline constexpr std::size_t kMaxSubtitleFileBytes = 32u << 20;

struct SubtitleFileText {
    // What the subtitle table is read from: the text up to the first NUL,
    // line breaks as CR LF, normalised with NormalizeLyricText. Empty when
    // the file cannot be read.
    std::string text;
    // The whole file decoded without loss: its own line breaks, undecodable
    // bytes carried, a NUL and everything after it kept. Written back by the
    // time correction.
    std::string fileText;
    // The encoding, byte-order mark and (first) line-break style of the file.
    TextForm form;
    // Writing fileText in form gives back exactly the file's bytes; when
    // false the file must not be rewritten.
    bool exact = false;
    bool readable = false;
    // The file read, so that a write-back replaces only that file, unchanged.
    FileIdentity identity;
    bool missing = false;  // nothing at the path
    std::string error;     // why it was not read (Chinese); empty when read
};

// Reads a subtitle file (a regular file of at most kMaxSubtitleFileBytes;
// never blocks, never throws). The encoding is found as DecodeText says.
SubtitleFileText ReadSubtitleFile(const std::string& path);

// The text the subtitle table is read from, for a losslessly decoded file
// text: up to the first NUL, line breaks as CR LF, NormalizeLyricText.
std::string LyricTextOf(std::string_view fileText);

// The reason a write-back gives when the file's bytes cannot be reproduced
// from its decoded text (SubtitleFileText::exact is false).
inline constexpr const char* kSubtitleFileNotExact =
    "文件中有按原来的编码无法原样写回的内容，文件未改动";

// The reason a write-back gives when the file is no longer the one read.
inline constexpr const char* kSubtitleFileChanged = "字幕文件已被其他程序改动，请重新打开";

// Replaces the subtitle file at `path`, the file `read` when it was loaded
// (or last written), with `fileText` (line breaks as they are) written in
// `form`, atomically, and moves `read` on to the file written. Refuses
// (false, the file untouched) when the written bytes would not read back as
// the same text in the same form, and when the file at `path` is no longer
// that file, unchanged: the text is then written nowhere. On failure `error`
// gets the reason in Chinese.
bool WriteSubtitleFile(const std::string& path, std::string_view fileText, const TextForm& form,
                       FileIdentity& read, std::string* error);

}  // namespace vorlan
