/*
 * Splits an INI text into lines that keep their raw bytes and their own line breaks, so joining
 * them gives untouched lines back byte for byte. Lookups decode lines to UTF-8 as they scan and
 * keep no index, so an insertion leaves nothing to update, though line numbers found earlier may
 * be stale. The functions at the end hold no state between calls: a read loads and parses the file
 * anew, and a write loads it, applies its entries in memory and replaces the file once.
 */
#include "core/settings/ProfileFile.h"

#include <filesystem>

#include "core/text/FileIO.h"
#include "core/text/TextCodec.h"

namespace vorlan {

namespace {

// The result is a view into `text`, so the owner of those bytes must outlive it.
std::string_view TrimBlanks(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Names compare with ASCII letters folded; every byte of a UTF-8 multi-byte
// character is above 0x7F, so folding never touches one.
bool NamesEqual(std::string_view a, std::string_view b) {
    // Folding keeps the length, so names of different lengths cannot match; the test also keeps
    // `b[i]` in range below.
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

// What one line of the file is, read from its text (UTF-8).
struct LineMeaning {
    // Other covers blank lines, comments and lines without "="; name and value then stay empty.
    enum class Kind { Other, Section, Key } kind = Kind::Other;
    std::string name;   // the section or key name
    std::string value;  // a key's value, blanks around it removed
};

LineMeaning Interpret(std::string_view lineBytes) {
    // The line is decoded before it is looked at: "[", "]" can be the second
    // byte of a GB18030 character, and an ASCII letter folded in place could
    // turn one character into another.
    const std::string text = Gb18030ToUtf8(lineBytes);
    const std::string_view trimmed = TrimBlanks(text);
    LineMeaning meaning;
    // Only a leading ";" makes a comment: "Size=12 ; pt" has the value "12 ; pt".
    if (trimmed.empty() || trimmed.front() == ';') {
        return meaning;
    }
    if (trimmed.front() == '[') {
        const std::string_view inner = trimmed.substr(1);
        meaning.kind = LineMeaning::Kind::Section;
        // Without a "]" the rest of the line is the name, so "[Box" still opens section "Box";
        // text after a "]" is ignored.
        meaning.name = TrimBlanks(inner.substr(0, inner.find(']')));
        return meaning;
    }
    // The first "=" splits the line: "a=b=c" is key "a" with value "b=c".
    const std::size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos) {
        return meaning;
    }
    meaning.kind = LineMeaning::Kind::Key;
    meaning.name = TrimBlanks(trimmed.substr(0, equals));
    meaning.value = TrimBlanks(trimmed.substr(equals + 1));
    return meaning;
}

// The length of the GB18030 character that starts at `bytes[i]`.
std::size_t Gb18030CharLength(std::string_view bytes, std::size_t i) {
    // The cast matters where char is signed: lead bytes would otherwise compare as negative
    // numbers.
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x81 || lead == 0xFF || i + 1 >= bytes.size()) {
        return 1;
    }
    // A digit as second byte marks the four-byte form. A character cut off by the end counts only
    // the bytes that are there, so a caller adding lengths never passes the end.
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    if (second >= 0x30 && second <= 0x39) {
        return i + 4 <= bytes.size() ? 4 : bytes.size() - i;
    }
    return 2;
}

// A value as a read returns it: one pair of enclosing quotes dropped, and no
// longer than kProfileValueMaxBytes in the file's encoding.
std::string ReadValue(std::string value) {
    // The size test keeps a lone quote from counting as both ends of a pair.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    const std::string bytes = Utf8ToGb18030(value);
    if (bytes.size() <= kProfileValueMaxBytes) {
        return value;
    }
    std::size_t cut = 0;
    // Cuts between characters: with two-byte characters only, 5119 of them fill 10238 bytes and
    // the next would end at 10240, past 10239, so the cut stays at 10238.
    while (cut < bytes.size()) {
        const std::size_t length = Gb18030CharLength(bytes, cut);
        if (cut + length > kProfileValueMaxBytes) {
            break;
        }
        cut += length;
    }
    return Gb18030ToUtf8(std::string_view(bytes).substr(0, cut));
}

std::string KeyLine(std::string_view key, std::string_view value) {
    std::string line = Utf8ToGb18030(key);
    line += '=';
    line += Utf8ToGb18030(value);
    return line;
}

}  // namespace

// A text ending in a line break gives no extra empty line, and only the last line can have empty
// breakBytes: "a\r\nb" becomes "a" with CR LF and "b" with none.
ProfileText::ProfileText(std::string_view bytes) {
    bool styleKnown = false;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        Line line;
        if (end == std::string_view::npos) {
            line.bytes = bytes;
            bytes = {};
        } else {
            const bool crlf = end > 0 && bytes[end - 1] == '\r';
            line.bytes = bytes.substr(0, crlf ? end - 1 : end);
            line.breakBytes = crlf ? "\r\n" : "\n";
            bytes.remove_prefix(end + 1);
            // The first line break sets the style for added lines; in a mixed file the existing
            // lines keep their own.
            if (!styleKnown) {
                newLine_ = line.breakBytes;
                styleKnown = true;
            }
        }
        lines_.push_back(std::move(line));
    }
}

std::optional<std::pair<std::size_t, std::size_t>> ProfileText::FindSection(
    std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const LineMeaning header = Interpret(lines_[i].bytes);
        if (header.kind != LineMeaning::Kind::Section || !NamesEqual(header.name, section)) {
            continue;
        }
        // The range ends at the next section header of any name, or at the end of the file; it is
        // empty when the header has no lines below it.
        std::size_t end = i + 1;
        while (end < lines_.size() &&
               Interpret(lines_[end].bytes).kind != LineMeaning::Kind::Section) {
            ++end;
        }
        return std::pair{i + 1, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> ProfileText::FindKey(std::size_t begin, std::size_t end,
                                                std::string_view key) const {
    for (std::size_t i = begin; i < end; ++i) {
        const LineMeaning meaning = Interpret(lines_[i].bytes);
        if (meaning.kind == LineMeaning::Kind::Key && NamesEqual(meaning.name, key)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::string> ProfileText::Get(std::string_view section, std::string_view key) const {
    const auto range = FindSection(section);
    if (!range) {
        return std::nullopt;
    }
    const auto at = FindKey(range->first, range->second, key);
    if (!at) {
        return std::nullopt;
    }
    // A key with nothing after "=" gives an empty string, not nothing, so ReadProfileString does
    // not use its fallback for it.
    return ReadValue(Interpret(lines_[*at].bytes).value);
}

void ProfileText::InsertLine(std::size_t at, std::string bytes) {
    // Without this, a key added after a last line "a=1" that has no break would run into it, as
    // "a=1b=2".
    if (at > 0 && lines_[at - 1].breakBytes.empty()) {
        lines_[at - 1].breakBytes = newLine_;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                  Line{std::move(bytes), newLine_});
}

void ProfileText::Set(std::string_view section, std::string_view key, std::string_view value) {
    const auto range = FindSection(section);
    if (!range) {
        std::string header = "[";
        header += Utf8ToGb18030(section);
        header += ']';
        InsertLine(lines_.size(), std::move(header));
        // The size is taken again here, after the header went in, so the key lands below it.
        InsertLine(lines_.size(), KeyLine(key, value));
        return;
    }
    // The line keeps its break, but blanks around the key and "=" go: " Size = 9" set to 12
    // becomes "Size=12".
    if (const auto at = FindKey(range->first, range->second, key)) {
        // The key keeps the spelling the file gave it.
        lines_[*at].bytes = KeyLine(Interpret(lines_[*at].bytes).name, value);
        return;
    }
    // Starting just below the header serves a section with no text. Otherwise the key goes above
    // trailing blank lines: with "a=1" at 1, a blank at 2 and the next header at 3, it is inserted
    // at 2.
    std::size_t at = range->first;
    for (std::size_t i = range->first; i < range->second; ++i) {
        if (!TrimBlanks(Gb18030ToUtf8(lines_[i].bytes)).empty()) {
            at = i + 1;
        }
    }
    InsertLine(at, KeyLine(key, value));
}

std::string ProfileText::Bytes() const {
    std::string bytes;
    for (const Line& line : lines_) {
        bytes += line.bytes;
        bytes += line.breakBytes;
    }
    return bytes;
}

std::string ReadProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view fallback) {
    const std::optional<std::string> bytes = ReadFileBytes(path);
    // The fallback is returned as given, with no quotes dropped and no length limit.
    if (!bytes) {
        return std::string(fallback);
    }
    std::optional<std::string> value = ProfileText(*bytes).Get(section, key);
    return value ? std::move(*value) : std::string(fallback);
}

bool WriteProfileStrings(const std::string& path, std::string_view section,
                         const std::vector<ProfileEntry>& entries) {
    std::optional<std::string> bytes = ReadFileBytes(path);
    if (!bytes) {
        // A file that exists but cannot be read must not be replaced by one
        // holding only these keys.
        std::error_code ec;
        // A failed check counts as an existing file, because it does not prove that the file is
        // absent.
        if (std::filesystem::exists(path, ec) || ec) {
            return false;
        }
        bytes.emplace();
    }
    ProfileText text(*bytes);
    // Entries build on each other in one text, so a repeated key ends with its last value.
    for (const ProfileEntry& entry : entries) {
        text.Set(section, entry.key, entry.value);
    }
    return WriteFileAtomic(path, text.Bytes());
}

bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value) {
    return WriteProfileStrings(path, section, {{key, value}});
}

}  // namespace vorlan
