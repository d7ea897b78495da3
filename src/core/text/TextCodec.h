// Conversions between the bytes of files and the UTF-8 text the player holds.
//
// The player's own files (playlist, settings, notebook) are GB18030: for every
// character GBK has, the bytes are exactly GBK's, and nothing outside GBK is
// lost. Subtitle files belong to the learner: they are read in whatever
// encoding they come in and written back in that same form.
#pragma once

#include <string>
#include <string_view>

namespace vorlan {

enum class TextEncoding { Utf8, Utf16LE, Utf16BE, Gb18030 };
enum class LineBreakStyle { CrLf, Lf, Cr };

// How a text file was stored, so that it can be written back the same way.
struct TextForm {
    TextEncoding encoding = TextEncoding::Gb18030;
    bool byteOrderMark = false;
    LineBreakStyle lineBreaks = LineBreakStyle::CrLf;
    bool operator==(const TextForm&) const = default;
};

struct DecodedText {
    std::string text;  // UTF-8, every line break as CR LF
    TextForm form;
};

bool IsValidUtf8(std::string_view bytes);

// GB18030 bytes to UTF-8 and back. Bytes that are not GB18030 decode to
// U+FFFD; every Unicode character has a GB18030 form, so encoding loses nothing
// of valid UTF-8 input.
std::string Gb18030ToUtf8(std::string_view bytes);
std::string Utf8ToGb18030(std::string_view utf8);

// Decodes a text file's bytes: a UTF-8 or UTF-16 byte-order mark names the
// encoding; otherwise bytes that are valid UTF-8 are UTF-8 and anything else
// is GB18030. LF and lone CR line breaks become CR LF; the style of the first
// line break found (CR LF when there is none) is recorded in the form. The
// result is always valid UTF-8: damaged input becomes U+FFFD.
DecodedText DecodeTextFile(std::string_view bytes);

// The inverse of DecodeTextFile: `text` is UTF-8 with CR LF line breaks; the
// result has the form's encoding, byte-order mark and line-break style.
std::string EncodeTextFile(std::string_view text, const TextForm& form);

}  // namespace vorlan
