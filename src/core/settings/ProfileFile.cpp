#include "core/settings/ProfileFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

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

std::vector<std::string_view> ProfileBytes::Pieces() const {
    std::vector<std::string_view> pieces;
    pieces.reserve(pieces_.size());
    for (const Piece& piece : pieces_) {
        pieces.push_back(
            std::string_view(piece.own ? own_ : *file_).substr(piece.begin, piece.length));
    }
    return pieces;
}

std::string ProfileBytes::Joined() const {
    std::string bytes;
    bytes.reserve(size_);
    for (const std::string_view piece : Pieces()) {
        bytes += piece;
    }
    return bytes;
}

ProfileText::ProfileText(std::string bytes)
    : file_(std::make_shared<const std::string>(std::move(bytes))) {
    // The file is decoded whole, once. A line break is never part of a
    // character (nor of a carried byte), so the text has the file's lines,
    // in the same order.
    const std::string& file = *file_;
    const std::string text = Gb18030ToUtf8(file);
    std::size_t at = 0;
    std::size_t textAt = 0;
    bool styleKnown = false;
    while (at < file.size()) {
        const std::size_t end = file.find('\n', at);
        const std::size_t textEnd = std::min(text.find('\n', textAt), text.size());
        Line line;
        line.begin = at;
        if (end == std::string::npos) {
            line.length = file.size() - at;
            at = file.size();
        } else {
            const bool crlf = end > at && file[end - 1] == '\r';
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
    return std::string_view(line.added ? added_ : *file_).substr(line.begin, line.length);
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

bool ProfileText::Set(std::string_view section, const std::vector<ProfileEntry>& entries) {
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
    bool changed = false;
    for (std::size_t e = 0; e < entries.size(); ++e) {
        const ProfileEntry& entry = entries[e];
        if (found[e]) {
            // The key keeps the spelling the file gave it, and its line break.
            Line& line = lines_[*found[e]];
            const std::string bytes = KeyLine(line.name, entry.value);
            if (bytes != BytesOf(line)) {
                const std::uint8_t breakLength = line.breakLength;
                line = AddedLine(bytes);
                line.breakLength = breakLength;
                changed = true;
            }
            continue;
        }
        changed = true;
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
    changed = changed || !newLines.empty();
    InsertLines(at, std::move(newLines));
    return changed;
}

ProfileBytes ProfileText::Snapshot() const {
    ProfileBytes bytes;
    bytes.file_ = file_;
    // Runs of lines that stand in the file as they are, with their breaks,
    // and runs of lines set or added, gathered in the snapshot's own bytes.
    auto extend = [&bytes](bool own, std::size_t begin, std::size_t length) {
        bytes.size_ += length;
        if (!bytes.pieces_.empty()) {
            ProfileBytes::Piece& last = bytes.pieces_.back();
            if (last.own == own && last.begin + last.length == begin) {
                last.length += length;
                return;
            }
        }
        bytes.pieces_.push_back({own, begin, length});
    };
    for (const Line& line : lines_) {
        const std::size_t end = line.begin + line.length + line.breakLength;
        if (!line.added && end <= file_->size()) {
            extend(false, line.begin, end - line.begin);
            continue;
        }
        const std::size_t begin = bytes.own_.size();
        bytes.own_ += BytesOf(line);
        bytes.own_ += BreakOf(line);
        extend(true, begin, bytes.own_.size() - begin);
    }
    return bytes;
}

ProfileFile::Identity ProfileFile::IdentityOf(const struct ::stat& st) {
    constexpr std::int64_t kNs = 1'000'000'000;
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size), st.st_mtim.tv_sec * kNs + st.st_mtim.tv_nsec,
            st.st_ctim.tv_sec * kNs + st.st_ctim.tv_nsec};
}

namespace {

// The paths that writer threads are about to replace, so that another
// ProfileFile of the same path reads it only once those writes are on disk.
class PendingWrites {
  public:
    static PendingWrites& Instance() {
        // Never destroyed: a ProfileFile may end after the statics do.
        static auto* const pending = new PendingWrites;
        return *pending;
    }
    void Begin(const std::string& path, const void* writer) {
        const std::lock_guard lock(mutex_);
        busy_.emplace(path, writer);
    }
    void End(const std::string& path, const void* writer) {
        {
            const std::lock_guard lock(mutex_);
            auto [first, last] = busy_.equal_range(path);
            for (auto it = first; it != last; ++it) {
                if (it->second == writer) {
                    busy_.erase(it);
                    break;
                }
            }
        }
        ended_.notify_all();
    }
    // Waits until no writer but `writer` is about to replace `path`.
    void WaitForOthers(const std::string& path, const void* writer) {
        std::unique_lock lock(mutex_);
        ended_.wait(lock, [&] {
            auto [first, last] = busy_.equal_range(path);
            return std::all_of(first, last,
                               [&](const auto& busy) { return busy.second == writer; });
        });
    }

  private:
    std::mutex mutex_;
    std::condition_variable ended_;
    std::multimap<std::string, const void*> busy_;
};

}  // namespace

// Writes the texts queued, newest first-come: a text waiting when a newer
// one is queued is dropped, since the newer holds its changes too.
class ProfileFile::Writer {
  public:
    struct Outcome {
        std::string problem;  // empty when written
        std::optional<Identity> written;
    };

    explicit Writer(std::string path) : path_(std::move(path)), thread_([this] { Run(); }) {}
    // Writes what is queued, then ends the thread.
    ~Writer() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void Queue(ProfileBytes bytes) {
        {
            const std::lock_guard lock(mutex_);
            if (!next_ && !writing_) {
                PendingWrites::Instance().Begin(path_, this);
            }
            next_ = std::move(bytes);
        }
        changed_.notify_all();
    }
    // Waits until nothing is queued or under way.
    void Wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !next_ && !writing_; });
    }
    // False while a write is queued or under way; otherwise true, with the
    // end of the last write when it has not been taken yet.
    bool Idle(std::optional<Outcome>& ended) {
        const std::lock_guard lock(mutex_);
        if (next_ || writing_) {
            return false;
        }
        ended = std::move(outcome_);
        outcome_.reset();
        return true;
    }

  private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return next_ || stopping_; });
            if (!next_) {
                return;
            }
            const ProfileBytes bytes = std::move(*next_);
            next_.reset();
            writing_ = true;
            lock.unlock();
            Outcome outcome;
            if (WriteFileAtomic(path_, bytes.Pieces(), &outcome.problem)) {
                struct stat st {};
                if (::stat(path_.c_str(), &st) == 0) {
                    outcome.written = IdentityOf(st);
                }
            }
            lock.lock();
            writing_ = false;
            outcome_ = std::move(outcome);
            if (!next_) {
                PendingWrites::Instance().End(path_, this);
            }
            changed_.notify_all();
        }
    }

    const std::string path_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<ProfileBytes> next_;
    bool writing_ = false;
    bool stopping_ = false;
    std::optional<Outcome> outcome_;
    std::thread thread_;  // last: it starts once all else is made
};

ProfileFile::ProfileFile(std::string path, std::size_t backgroundFromBytes)
    : path_(std::move(path)), backgroundFromBytes_(backgroundFromBytes) {}

ProfileFile::~ProfileFile() {
    Flush();
}

bool ProfileFile::TakeFinishedWrite() {
    std::optional<Writer::Outcome> ended;
    if (!writer_) {
        return true;
    }
    if (!writer_->Idle(ended)) {
        return false;
    }
    if (ended) {
        writeProblem_ = std::move(ended->problem);
        unwritten_ = !writeProblem_.empty();
        if (!unwritten_) {
            seen_ = ended->written.has_value();
            held_ = ended->written;
        }
    }
    return true;
}

bool ProfileFile::WriteNow(const ProfileBytes& bytes) {
    if (!WriteFileAtomic(path_, bytes.Pieces(), &writeProblem_)) {
        // The file stays as it was; the next write carries this change too.
        unwritten_ = true;
        return false;
    }
    writeProblem_.clear();
    unwritten_ = false;
    // What was written is what is held; should the file not be found now,
    // the next use reads it again.
    struct stat st {};
    seen_ = ::stat(path_.c_str(), &st) == 0;
    if (seen_) {
        held_ = IdentityOf(st);
    }
    return true;
}

bool ProfileFile::Refresh() {
    PendingWrites::Instance().WaitForOthers(path_, writer_.get());
    if (!TakeFinishedWrite()) {
        return true;
    }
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
    if (!text_.Set(section, entries) && !unwritten_) {
        return true;
    }
    ProfileBytes bytes = text_.Snapshot();
    std::optional<Writer::Outcome> ended;
    // Behind a write still under way, or too large to wait for.
    if (bytes.Size() >= backgroundFromBytes_ || (writer_ && !writer_->Idle(ended))) {
        if (!writer_) {
            writer_ = std::make_unique<Writer>(path_);
        }
        writer_->Queue(std::move(bytes));
        return true;
    }
    return WriteNow(bytes);
}

void ProfileFile::WaitForWrites(const std::string& path) {
    PendingWrites::Instance().WaitForOthers(path, nullptr);
}

bool ProfileFile::Flush() {
    if (writer_) {
        writer_->Wait();
    }
    // A change whose write failed is tried once more.
    if (TakeFinishedWrite() && unwritten_ && Refresh()) {
        WriteNow(text_.Snapshot());
    }
    return writeProblem_.empty();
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
