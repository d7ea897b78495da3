// Profile (INI) files with the semantics of the Windows profile functions:
// "[section]" lines and "key=value" lines, read and written by key, so that
// every other line (other keys and sections, comments, blank lines) keeps its
// bytes. Section and key names are matched without regard to ASCII case. The
// file is GB18030; names and values are UTF-8 here.
#pragma once

#include <cstddef>
#include <cstdint>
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
    // added, with the keys, at the end.
    void Set(std::string_view section, const std::vector<ProfileEntry>& entries);
    void Set(std::string_view section, std::string_view key, std::string_view value) {
        Set(section, {{key, value}});
    }

    // The file's bytes, valid until the next call. New lines end with CR LF
    // unless the file already used bare LF line breaks. The lines kept as
    // the file had them are copied in runs, into memory kept from the last
    // call, so that a large file is not built afresh from a million pieces.
    const std::string& Bytes() const;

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

    std::string file_;   // the bytes the text was made from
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
    mutable std::string bytes_;  // what Bytes built last
};

// A profile file on disk, held in memory: it is read when first used and
// again only when the file has changed on disk since it was last read or
// written (another program or the learner edited it), so that a large file
// costs one reading and an edit made meanwhile is kept. Each Set writes the
// whole file once, through a temporary file.
class ProfileFile {
  public:
    explicit ProfileFile(std::string path) : path_(std::move(path)) {}

    const std::string& Path() const { return path_; }

    // As ProfileText::Get; nothing as well when the file is missing or
    // cannot be read.
    std::optional<std::string> Get(std::string_view section, std::string_view key);
    std::string Get(std::string_view section, std::string_view key, std::string_view fallback) {
        std::optional<std::string> value = Get(section, key);
        return value ? std::move(*value) : std::string(fallback);
    }

    // Sets the keys as ProfileText::Set does and writes the file once,
    // creating it when it does not exist. False when it could not be written,
    // or when something that cannot be read stands at the path (a folder, a
    // FIFO, a file too large or not readable): that is never replaced.
    bool Set(std::string_view section, const std::vector<ProfileEntry>& entries);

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

    std::string path_;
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
