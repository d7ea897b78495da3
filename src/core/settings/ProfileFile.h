// Profile (INI) files with the semantics of the Windows profile functions:
// "[section]" lines and "key=value" lines, read and written one key at a
// time, so that every other line (other keys and sections, comments, blank
// lines) keeps its bytes. Section and key names are matched without regard to
// ASCII case. The file is GB18030; names and values are UTF-8 here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlan {

// The longest value a read returns, in bytes of the file; a longer value is
// cut at the last whole character that fits.
inline constexpr std::size_t kProfileValueMaxBytes = 10239;

// The lines of one profile file, held as the file's bytes.
class ProfileText {
  public:
    ProfileText() = default;
    // Takes a file's bytes as they are; any bytes are accepted.
    explicit ProfileText(std::string_view bytes);

    // The value of `key` in `section`: the text after the first "=" with the
    // blanks around it removed and one pair of enclosing quotes (" or ')
    // dropped. The first section of that name and the first such key in it
    // count. Nothing when the section or the key is missing.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;

    // Sets `key` in `section` to `value`. An existing key line is replaced by
    // "key=value"; a missing key is added after the last non-blank line of its
    // section; a missing section is added, with the key, at the end.
    void Set(std::string_view section, std::string_view key, std::string_view value);

    // The file's bytes. New lines end with CR LF unless the file already used
    // bare LF line breaks.
    std::string Bytes() const;

  private:
    struct Line {
        std::string bytes;  // without the line break
        std::string breakBytes;
    };
    // The range of lines [begin, end) after the header of the first section
    // named `section`, or nothing.
    std::optional<std::pair<std::size_t, std::size_t>> FindSection(std::string_view section) const;
    std::optional<std::size_t> FindKey(std::size_t begin, std::size_t end,
                                       std::string_view key) const;
    void InsertLine(std::size_t at, std::string bytes);

    std::vector<Line> lines_;
    std::string newLine_ = "\r\n";
};

// Reads one key from the file at `path`; `fallback` when the file, the
// section or the key is missing.
std::string ReadProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view fallback);

// Writes one key into the file at `path`, creating the file when it does not
// exist. The file is replaced whole through a temporary file; false when it
// could not be read or written, and it is then left as it was.
bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);

// The same for several keys of one section, set in the given order and
// written to the file at once.
struct ProfileEntry {
    std::string_view key;
    std::string_view value;
};
bool WriteProfileStrings(const std::string& path, std::string_view section,
                         const std::vector<ProfileEntry>& entries);

}  // namespace vorlan
