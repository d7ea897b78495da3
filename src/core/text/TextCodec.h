// Conversions between the bytes of files and the UTF-8 text the player holds.
//
// The player's own files (playlist, settings, notebook) are GB18030: for every
// character GBK has, the bytes are exactly GBK's, and nothing outside GBK is
// lost. Subtitle files belong to the learner: they are read in whatever
// encoding they come in and written back in that same form, byte for byte.
//
// Carried bytes. Text inside the player is UTF-8, with one extension that
// keeps damaged files whole: a byte (0x80 to 0xFF) that the file's encoding
// cannot decode is carried as the code point U+DC00 + byte, written as the
// three bytes ED B2 80 to ED B3 BF (the "surrogate escape" form), and every
// encoder here writes such a sequence back as that very byte. A lone UTF-16
// surrogate unit of a UTF-16 file is carried likewise as its own three-byte
// form and written back as the same unit. Other code never needs to look at
// these forms: they contain no ASCII byte, so splitting, searching and tag
// parsing pass them by; the window shows each carried byte as one U+FFFD.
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
    std::string text;  // UTF-8 with carried bytes
    TextForm form;
    // Set by DecodeText when the decoding itself proved that writing `text`
    // back in `form` gives exactly the bytes decoded (see IsExactForm).
    bool exact = false;
};

// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// The length of the strict UTF-8 sequence that starts at `bytes[i]`; 0 when
// none does.
std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t i);

// True when `text` is UTF-8 in which surrogate code points (carried bytes and
// carried UTF-16 units) are also allowed: what the decoders below produce.
bool IsCarriedText(std::string_view text);

// The byte a carried-byte sequence at `text[i]` stands for, or -1 when the
// three bytes there are not one (ED B2 80 .. ED B3 BF).
int CarriedByteAt(std::string_view text, std::size_t i);

// GB18030 bytes to UTF-8 and back. Bytes that iconv rejects are carried
// (above). Utf8ToGb18030 writes a carried byte back as itself, and so too
// any other byte of its input that does not start a valid UTF-8 sequence, so
// raw bytes (a path from the command line, say) survive the trip; every
// Unicode character has a GB18030 form, so valid UTF-8 loses nothing.
std::string Gb18030ToUtf8(std::string_view bytes);
std::string Utf8ToGb18030(std::string_view utf8);

// `text` as strictly valid UTF-8 for a reader outside the player (a card, a
// CSV file): a carried byte, and any byte that starts no UTF-8 sequence,
// becomes one U+FFFD.
std::string DisplayUtf8(std::string_view text);

// Decodes a text file's bytes without touching its line breaks.
//
// The encoding: a UTF-8 or UTF-16 byte-order mark names it. Otherwise UTF-16
// without a mark is recognised by its NUL bytes (see the rule in the source);
// otherwise the bytes are UTF-8 when they are valid UTF-8, and also when they
// are UTF-8 with a few damaged bytes: at least one valid multi-byte sequence,
// and the bytes that start no valid sequence are at most a third as many as
// the bytes of the valid multi-byte sequences (GBK text read as UTF-8 has
// about twice as many bad bytes as good ones); otherwise GB18030. The style
// of the first line break found (CR LF when there is none) is recorded in the
// form. Undecodable bytes are carried, so nothing of the file is lost.
// UTF-8 is always written back exact, UTF-16 when it has whole units, and
// GB18030 of ASCII and GBK characters when each of them is written back as
// the same bytes: DecodedText::exact says so without a second encoding.
DecodedText DecodeText(std::string_view bytes);

// DecodeText of bytes the caller gives away: where the text is the bytes
// themselves (UTF-8 without a mark or a byte to carry), their storage
// becomes the text's, uncopied, and `bytes` is left empty; otherwise
// `bytes` stays as it was.
DecodedText DecodeOwnedText(std::string&& bytes);

// `bytes` decoded as the given form's encoding (a byte-order mark, when the
// form has one, is expected at the start and skipped; the form's line-break
// style is not used).
std::string DecodeTextAs(std::string_view bytes, const TextForm& form);

// The inverse of DecodeText: `text` (line breaks as they are) in the form's
// encoding, with its byte-order mark; the line-break style is not used.
std::string EncodeText(std::string_view text, const TextForm& form);

// True when writing `decoded` back gives exactly `bytes`. False for the few
// files no form can reproduce: UTF-16 with an odd number of bytes, GB18030
// sequences that iconv reads but writes differently. When `decoded` is what
// DecodeText gave for `bytes` and says it is exact, that proof is taken
// without encoding the text again.
bool IsExactForm(std::string_view bytes, const DecodedText& decoded);

// Every LF and lone CR of `text` made CR LF; returns the style of the first
// line break found (CR LF when there is none).
LineBreakStyle NormalizeLineBreaks(std::string& text);

// DecodeText with every line break as CR LF.
DecodedText DecodeTextFile(std::string_view bytes);

// The inverse of DecodeTextFile: `text` is UTF-8 with CR LF line breaks; the
// result has the form's encoding, byte-order mark and line-break style.
std::string EncodeTextFile(std::string_view text, const TextForm& form);

}  // namespace vorlan
