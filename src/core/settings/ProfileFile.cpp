#include "core/settings/ProfileFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "core/text/FileIO.h"
#include "core/text/TextCodec.h"

namespace vorlan {

namespace {

std::string_view TrimBlanks(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// A section of this many lines or more gets an index of its keys.
constexpr std::size_t kIndexedSectionLines = 64;

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        c = AsciiLower(c);
    }
    return folded;
}

// Names compare with ASCII letters folded; every byte of a UTF-8 multi-byte
// character is above 0x7F, so folding never touches one.
bool NamesEqual(std::string_view a, std::string_view b) {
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

// What one line of the file is, read from its text (UTF-8): lines are looked
// at as text, never as bytes, since "[" and "]" can be the second byte of a
// GB18030 character and an ASCII letter folded in place could turn one
// character into another.
struct LineMeaning {
    ProfileLineKind kind = ProfileLineKind::Other;
    std::string_view name;   // the section or key name
    std::string_view value;  // a key's value, blanks around it removed
};

LineMeaning Interpret(std::string_view text) {
    const std::string_view trimmed = TrimBlanks(text);
    if (trimmed.empty()) {
        return {ProfileLineKind::Blank, {}, {}};
    }
    if (trimmed.front() == ';') {
        return {};
    }
    if (trimmed.front() == '[') {
        const std::string_view inner = trimmed.substr(1);
        return {ProfileLineKind::Section, TrimBlanks(inner.substr(0, inner.find(']'))), {}};
    }
    const std::size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos) {
        return {};
    }
    return {ProfileLineKind::Key, TrimBlanks(trimmed.substr(0, equals)),
            TrimBlanks(trimmed.substr(equals + 1))};
}

// The length of the GB18030 character that starts at `bytes[i]`.
std::size_t Gb18030CharLength(std::string_view bytes, std::size_t i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x81 || lead == 0xFF || i + 1 >= bytes.size()) {
        return 1;
    }
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    if (second >= 0x30 && second <= 0x39) {
        return i + 4 <= bytes.size() ? 4 : bytes.size() - i;
    }
    return 2;
}

// A value as a read returns it: one pair of enclosing quotes dropped, and no
// longer than kProfileValueMaxBytes in the file's encoding.
std::string ReadValue(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    const std::string bytes = Utf8ToGb18030(value);
    if (bytes.size() <= kProfileValueMaxBytes) {
        return std::string(value);
    }
    std::size_t cut = 0;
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

ProfileText::ProfileText(std::string bytes) : file_(std::move(bytes)) {
    // The file is decoded whole, once. A line break is never part of a
    // character (nor of a carried byte), so the text has the file's lines,
    // in the same order.
    const std::string text = Gb18030ToUtf8(file_);
    std::size_t at = 0;
    std::size_t textAt = 0;
    bool styleKnown = false;
    while (at < file_.size()) {
        const std::size_t end = file_.find('\n', at);
        const std::size_t textEnd = std::min(text.find('\n', textAt), text.size());
        Line line;
        line.begin = at;
        if (end == std::string::npos) {
            line.length = file_.size() - at;
            at = file_.size();
        } else {
            const bool crlf = end > at && file_[end - 1] == '\r';
            line.length = end - at - (crlf ? 1 : 0);
            line.breakLength = crlf ? 2 : 1;
            at = end + 1;
            if (!styleKnown) {
                newLine_ = crlf ? "\r\n" : "\n";
                styleKnown = true;
            }
        }
        const LineMeaning meaning =
            Interpret(std::string_view(text).substr(textAt, textEnd - textAt));
        textAt = std::min(textEnd + 1, text.size());
        line.kind = meaning.kind;
        line.name = meaning.name;
        if (line.kind == Kind::Section) {
            sections_.push_back(lines_.size());
        }
        lines_.push_back(std::move(line));
    }
}

std::string_view ProfileText::BytesOf(const Line& line) const {
    return std::string_view(line.added ? added_ : file_).substr(line.begin, line.length);
}

std::string_view ProfileText::BreakOf(const Line& line) const {
    return std::string_view("\r\n").substr(2 - line.breakLength);
}

std::optional<ProfileText::LineRange> ProfileText::FindSection(std::string_view section) const {
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        const std::size_t header = sections_[s];
        if (NamesEqual(lines_[header].name, section)) {
            const std::size_t end = s + 1 < sections_.size() ? sections_[s + 1] : lines_.size();
            return std::pair{header + 1, end};
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> ProfileText::FindKey(LineRange range, std::string_view key) const {
    if (range.second - range.first < kIndexedSectionLines) {
        for (std::size_t i = range.first; i < range.second; ++i) {
            if (lines_[i].kind == Kind::Key && NamesEqual(lines_[i].name, key)) {
                return i;
            }
        }
        return std::nullopt;
    }
    const std::size_t header = range.first - 1;
    if (!keyIndex_ || keyIndex_->header != header) {
        keyIndex_ = KeyIndex{header, {}};
        keyIndex_->lines.reserve(range.second - range.first);
        for (std::size_t i = range.first; i < range.second; ++i) {
            if (lines_[i].kind == Kind::Key) {
                keyIndex_->lines.try_emplace(Folded(lines_[i].name), i);
            }
        }
    }
    const auto found = keyIndex_->lines.find(Folded(key));
    return found == keyIndex_->lines.end() ? std::nullopt : std::optional(found->second);
}

std::optional<std::string> ProfileText::Get(std::string_view section, std::string_view key) const {
    const auto range = FindSection(section);
    if (!range) {
        return std::nullopt;
    }
    const std::optional<std::size_t> at = FindKey(*range, key);
    if (!at) {
        return std::nullopt;
    }
    const std::string text = Gb18030ToUtf8(BytesOf(lines_[*at]));
    return ReadValue(Interpret(text).value);
}

ProfileText::Line ProfileText::AddedLine(std::string_view bytes) {
    Line line;
    line.begin = added_.size();
    line.length = bytes.size();
    line.added = true;
    added_ += bytes;
    const std::string text = Gb18030ToUtf8(bytes);
    const LineMeaning meaning = Interpret(text);
    line.kind = meaning.kind;
    line.name = meaning.name;
    return line;
}

void ProfileText::InsertLines(std::size_t at, std::vector<Line> lines) {
    if (lines.empty()) {
        return;
    }
    if (at > 0 && lines_[at - 1].breakLength == 0) {
        lines_[at - 1].breakLength = static_cast<std::uint8_t>(newLine_.size());
    }
    std::vector<std::size_t> added;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        lines[i].breakLength = static_cast<std::uint8_t>(newLine_.size());
        if (lines[i].kind == Kind::Section) {
            added.push_back(at + i);
        }
    }
    if (keyIndex_) {
        // Lines added at the end of the indexed section (its keys, up to a
        // new section's header) join its index; lines added after it change
        // nothing there; lines added before it move it.
        const auto next = std::upper_bound(sections_.begin(), sections_.end(), keyIndex_->header);
        const std::size_t end = next == sections_.end() ? lines_.size() : *next;
        if (at <= keyIndex_->header) {
            keyIndex_.reset();
        } else if (at <= end) {
            for (std::size_t i = 0; i < lines.size() && lines[i].kind != Kind::Section; ++i) {
                if (lines[i].kind == Kind::Key) {
                    keyIndex_->lines.try_emplace(Folded(lines[i].name), at + i);
                }
            }
        }
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                  std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    const auto later = std::lower_bound(sections_.begin(), sections_.end(), at);
    for (auto it = later; it != sections_.end(); ++it) {
        *it += lines.size();
    }
    sections_.insert(later, added.begin(), added.end());
}

void ProfileText::Set(std::string_view section, const std::vector<ProfileEntry>& entries) {
    // The lines of the keys there, and the place for the missing ones: after
    // the section's last line that is not blank.
    const auto range = FindSection(section);
    std::vector<std::optional<std::size_t>> found(entries.size());
    std::vector<Line> newLines;
    std::size_t at = lines_.size();
    if (range) {
        at = range->second;
        while (at > range->first && lines_[at - 1].kind == Kind::Blank) {
            --at;
        }
        for (std::size_t e = 0; e < entries.size(); ++e) {
            found[e] = FindKey(*range, entries[e].key);
        }
    } else {
        std::string header = "[";
        header += Utf8ToGb18030(section);
        header += ']';
        newLines.push_back(AddedLine(header));
    }
    for (std::size_t e = 0; e < entries.size(); ++e) {
        const ProfileEntry& entry = entries[e];
        if (found[e]) {
            // The key keeps the spelling the file gave it, and its line break.
            Line& line = lines_[*found[e]];
            const std::uint8_t breakLength = line.breakLength;
            line = AddedLine(KeyLine(line.name, entry.value));
            line.breakLength = breakLength;
            continue;
        }
        // A key that an earlier entry has just added is set again.
        const auto same = std::find_if(newLines.begin(), newLines.end(), [&](const Line& line) {
            return line.kind == Kind::Key && NamesEqual(line.name, entry.key);
        });
        if (same != newLines.end()) {
            *same = AddedLine(KeyLine(same->name, entry.value));
        } else {
            newLines.push_back(AddedLine(KeyLine(entry.key, entry.value)));
        }
    }
    InsertLines(at, std::move(newLines));
}

const std::string& ProfileText::Bytes() const {
    bytes_.clear();
    // A run of lines that stand in file_ as they are, with their breaks.
    bool inRun = false;
    std::size_t runBegin = 0;
    std::size_t runEnd = 0;
    for (const Line& line : lines_) {
        const std::size_t end = line.begin + line.length + line.breakLength;
        if (!line.added && end <= file_.size() && (!inRun || line.begin == runEnd)) {
            runBegin = inRun ? runBegin : line.begin;
            runEnd = end;
            inRun = true;
            continue;
        }
        if (inRun) {
            bytes_.append(file_, runBegin, runEnd - runBegin);
            inRun = false;
        }
        bytes_ += BytesOf(line);
        bytes_ += BreakOf(line);
    }
    if (inRun) {
        bytes_.append(file_, runBegin, runEnd - runBegin);
    }
    return bytes_;
}

ProfileFile::Identity ProfileFile::IdentityOf(const struct ::stat& st) {
    constexpr std::int64_t kNs = 1'000'000'000;
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size), st.st_mtim.tv_sec * kNs + st.st_mtim.tv_nsec,
            st.st_ctim.tv_sec * kNs + st.st_ctim.tv_nsec};
}

bool ProfileFile::Refresh() {
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            problem_ = SystemErrorText(errno);
            seen_ = false;
            return false;
        }
        // Nothing there. A file that was held is gone; choices that could
        // not be written yet are still to be written.
        if (!seen_ || held_) {
            text_ = ProfileText();
        }
        seen_ = true;
        held_.reset();
        problem_.clear();
        return true;
    }
    const Identity now = IdentityOf(st);
    if (seen_ && held_ == now) {
        return true;
    }
    FileReadResult read = ReadRegularFile(path_);
    if (!read.bytes) {
        problem_ = read.error;
        text_ = ProfileText();
        seen_ = false;
        held_.reset();
        return false;
    }
    text_ = ProfileText(std::move(*read.bytes));
    seen_ = true;
    held_ = now;
    problem_.clear();
    return true;
}

std::optional<std::string> ProfileFile::Get(std::string_view section, std::string_view key) {
    Refresh();
    return text_.Get(section, key);
}

bool ProfileFile::Set(std::string_view section, const std::vector<ProfileEntry>& entries) {
    if (!Refresh()) {
        return false;
    }
    text_.Set(section, entries);
    if (!WriteFileAtomic(path_, text_.Bytes())) {
        // The file stays as it was; the next Set writes this change too.
        return false;
    }
    // What was written is what is held; should the file not be found now,
    // the next use reads it again.
    struct stat st {};
    seen_ = ::stat(path_.c_str(), &st) == 0;
    if (seen_) {
        held_ = IdentityOf(st);
    }
    return true;
}

std::string ReadProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view fallback) {
    return ProfileFile(path).Get(section, key, fallback);
}

bool WriteProfileStrings(const std::string& path, std::string_view section,
                         const std::vector<ProfileEntry>& entries) {
    return ProfileFile(path).Set(section, entries);
}

}  // namespace vorlan
