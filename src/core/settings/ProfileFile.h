// Profile (INI) files with the semantics of the Windows profile functions:
// "[section]" lines and "key=value" lines, read and written by key, so that
// every other line (other keys and sections, comments, blank lines) keeps its
// bytes. Section and key names are matched without regard to ASCII case. The
// file is GB18030; names and values are UTF-8 here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

struct stat;

namespace vorlan {

// The longest value a read returns, in bytes of the file; a longer value is
// cut at the last whole character that fits.
inline constexpr std::size_t kProfileValueMaxBytes = 10239;

// What a line of a profile file is: blank (nothing but blanks), a section
// header, a key, or anything else (a comment, a line without "=").
enum class ProfileLineKind : std::uint8_t { Blank, Other, Section, Key };

struct ProfileEntry {
    std::string_view key;
    std::string_view value;
};

// The bytes of a profile text at one moment, as the runs of bytes they are
// made of: the file's own bytes, shared with the text they came from and
// never copied, and the lines set since. It stays whole however the text
// changes afterwards, so that it can be written on another thread.
class ProfileBytes {
  public:
    std::size_t Size() const { return size_; }
    // The runs in order, valid while this object lives and is not moved.
    std::vector<std::string_view> Pieces() const;
    // The bytes in one string.
    std::string Joined() const;

  private:
    friend class ProfileText;
    struct Piece {
        bool own = false;  // in own_, else in file_
        std::size_t begin = 0;
        std::size_t length = 0;
    };
    std::shared_ptr<const std::string> file_;
    std::string own_;
    std::vector<Piece> pieces_;
    std::size_t size_ = 0;
};

// The lines of one profile file, held as the file's bytes. Each line is
// looked at once, when the text is made, so that reading or setting a key
// costs a walk over the section headers and over the lines of a small
// section, or a look into the index of a large one, however large the file.
class ProfileText {
  public:
    ProfileText() = default;
    // Takes a file's bytes as they are; any bytes are accepted.
    explicit ProfileText(std::string bytes);

    // The value of `key` in `section`: the text after the first "=" with the
    // blanks around it removed and one pair of enclosing quotes (" or ')
    // dropped. The first section of that name and the first such key in it
    // count. Nothing when the section or the key is missing.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;

    // Sets each key of `entries` in `section` to its value, in order, as if
    // one after another: an existing key line is replaced by "key=value"
    // (the key keeps the spelling the file gave it); a missing key is added
    // after the last non-blank line of its section; a missing section is
    // added, with the keys, at the end. A key line that already reads
    // "key=value" stays as it is. True when any byte of the text changed.
    bool Set(std::string_view section, const std::vector<ProfileEntry>& entries);
    bool Set(std::string_view section, std::string_view key, std::string_view value) {
        return Set(section, {{key, value}});
    }

    // The file's bytes now. New lines end with CR LF unless the file already
    // used bare LF line breaks. The lines kept as the file had them are
    // runs of the file's own bytes, so that a large file is neither copied
    // nor built afresh from a million pieces.
    ProfileBytes Snapshot() const;
    std::string Bytes() const { return Snapshot().Joined(); }

  private:
    using Kind = ProfileLineKind;
    struct Line {
        std::size_t begin = 0;  // in file_, or in added_ when `added`
        std::size_t length = 0;
        std::uint8_t breakLength = 0;  // 0, 1 ("\n") or 2 ("\r\n")
        bool added = false;
        Kind kind = Kind::Other;
        std::string name;  // a section's or a key's name, as the file spells it
    };
    std::string_view BytesOf(const Line& line) const;
    std::string_view BreakOf(const Line& line) const;
    using LineRange = std::pair<std::size_t, std::size_t>;
    // The range of lines [begin, end) after the header of the first section
    // named `section`, or nothing.
    std::optional<LineRange> FindSection(std::string_view section) const;
    // The first line of `key` in the section of `range`, or nothing.
    std::optional<std::size_t> FindKey(LineRange range, std::string_view key) const;
    // A line of `bytes` (in the file's encoding) set or added now.
    Line AddedLine(std::string_view bytes);
    void InsertLines(std::size_t at, std::vector<Line> lines);

    // The bytes the text was made from.
    std::shared_ptr<const std::string> file_ = std::make_shared<const std::string>();
    std::string added_;  // the bytes of lines set or added since
    std::vector<Line> lines_;
    std::vector<std::size_t> sections_;  // the indexes of the section lines, in order
    // Where the keys of one section of many lines stand, by their names with
    // ASCII letters folded: the first line of each. Made at the first look
    // for a key there, kept while lines are only replaced or added after it.
    struct KeyIndex {
        std::size_t header;  // the section's header line
        std::unordered_map<std::string, std::size_t> lines;
    };
    mutable std::optional<KeyIndex> keyIndex_;
    std::string newLine_ = "\r\n";
};

// A text of at least this many bytes is written on the file's own writer
// thread: the system takes about a millisecond per megabyte to write it.
inline constexpr std::size_t kProfileBackgroundWriteBytes = std::size_t{1} << 20;

// A profile file on disk, held in memory: it is read when first used and
// again only when the file has changed on disk since it was last read or
// written (another program or the learner edited it), so that a large file
// costs one reading and an edit made meanwhile is kept. Each Set that
// changes the text writes the whole file once, through a temporary file.
//
// A text of `backgroundFromBytes` or more is written on a thread of the
// file's own, so that the caller does not wait for the system to write
// megabytes: Set returns once the text is changed in memory and queued.
// The texts are written in the order of the Sets; one that is still
// waiting when a later Set comes is replaced by the later one (its change
// is in the later text too). Whatever reads this file meanwhile is answered
// from memory; any other ProfileFile of the same path (also the one-off
// functions below) waits, before it reads the file, until the writes
// queued here are on disk. Flush, and the destructor, wait for every write
// queued.
class ProfileFile {
  public:
    explicit ProfileFile(std::string path,
                         std::size_t backgroundFromBytes = kProfileBackgroundWriteBytes);
    ~ProfileFile();
    ProfileFile(const ProfileFile&) = delete;
    ProfileFile& operator=(const ProfileFile&) = delete;

    const std::string& Path() const { return path_; }

    // As ProfileText::Get; nothing as well when the file is missing or
    // cannot be read.
    std::optional<std::string> Get(std::string_view section, std::string_view key);
    std::string Get(std::string_view section, std::string_view key, std::string_view fallback) {
        std::optional<std::string> value = Get(section, key);
        return value ? std::move(*value) : std::string(fallback);
    }

    // Sets the keys as ProfileText::Set does and, when that changed the
    // text, writes the file once, creating it when it does not exist. False
    // when it could not be written, or when something that cannot be read
    // stands at the path (a folder, a FIFO, a file too large or not
    // readable): that is never replaced. A write that failed leaves the file
    // as it was and the change in memory: the next write carries it too. A
    // write queued for the writer thread counts as done here; Flush says
    // how it ended.
    bool Set(std::string_view section, const std::vector<ProfileEntry>& entries);

    // Waits until every write queued has ended. False when the last of them
    // failed; WriteProblem then says why.
    bool Flush();
    // Waits until no ProfileFile's writer thread is about to replace the
    // file at `path` (as spelled by the ProfileFile), for a caller that reads
    // the file without one.
    static void WaitForWrites(const std::string& path);
    // Why the last write failed (a short Chinese text), as known at the
    // last use of the file; empty when it succeeded.
    const std::string& WriteProblem() const { return writeProblem_; }

    // Why the last reading failed (a short Chinese text), so that every Set
    // fails while the path stays so; empty when the file was read or is
    // missing.
    const std::string& Problem() const { return problem_; }

  private:
    // What tells one file at the path from another, or the same file changed.
    struct Identity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modified = 0;  // ns
        std::int64_t changed = 0;   // ns
        bool operator==(const Identity&) const = default;
    };
    static Identity IdentityOf(const struct ::stat& st);
    // Reads the file again when the one at the path is not the one held.
    // False when what is there cannot be read.
    bool Refresh();
    // Takes the end of the writer's last write, when it has ended since the
    // last look: what was written is what is held. False while a write is
    // queued or under way (what is on disk is about to be replaced by what
    // is held).
    bool TakeFinishedWrite();
    // Writes `bytes` now, on this thread; false when it failed.
    bool WriteNow(const ProfileBytes& bytes);

    class Writer;  // the thread that writes large texts, made for the first

    std::string path_;
    std::size_t backgroundFromBytes_;
    std::unique_ptr<Writer> writer_;
    std::string writeProblem_;
    bool unwritten_ = false;  // the last write failed: the text held is not on disk
    ProfileText text_;
    bool seen_ = false;             // the path was looked at: held_ says what was there
    std::optional<Identity> held_;  // the file text_ was read from or written to
    std::string problem_;
};

// One-off reading and writing, for a file read or written once: as a
// ProfileFile made for the call.
std::string ReadProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view fallback);
bool WriteProfileStrings(const std::string& path, std::string_view section,
                         const std::vector<ProfileEntry>& entries);
inline bool WriteProfileString(const std::string& path, std::string_view section,
                               std::string_view key, std::string_view value) {
    return WriteProfileStrings(path, section, {{key, value}});
}

}  // namespace vorlan
