// The playlist file, "Vorlan播放列表.ini" in the data folder. Despite its
// name it is not an INI file: the header line "Vorlan播放列表文件", then one
// line per entry, the path, the separator "*歌词:" and the subtitle field.
// The player writes it as GB18030 without a byte-order mark, lines separated
// by CR LF with none after the last; an empty playlist is the header alone.
// A file that starts with the header in GB18030 is read as GB18030; any other
// by the rule for the learner's text files (a byte-order mark, else UTF-8
// when the bytes are UTF-8, else GB18030), so a list that an editor saved as
// UTF-8 still loads. CR LF, LF and CR all end a line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/playlist/Playlist.h"

namespace vorlan {

inline constexpr std::string_view kPlaylistHeader = "Vorlan播放列表文件";
inline constexpr std::string_view kLyricSeparator = "*歌词:";

// The largest playlist file read. A list of a hundred thousand lessons is a
// few megabytes; anything larger is not a playlist the player wrote.
inline constexpr std::size_t kMaxPlaylistBytes = 16u << 20;

struct PlaylistEntry {
    std::string path;
    std::string lyric;
    bool operator==(const PlaylistEntry&) const = default;
};

// One entry line of a playlist file, as read from the file's bytes.
struct StoredPlaylistEntry {
    PlaylistEntry entry;  // the path and field as decoded text (UTF-8)
    // The path as the line's own bytes, when they differ from the decoded
    // text; empty when they do not, or when the line's bytes cannot be told
    // apart. A path whose name is not UTF-8 (GBK bytes from a Windows
    // archive) is written as its own bytes; reading the file as GB18030 turns
    // those bytes into other text, which names no file.
    std::string pathBytes;
};

// True when `path` can be kept in the line-based file and read back the same:
// the bytes written for it hold no line break (CR or LF) and no separator.
bool CanStorePath(std::string_view path);
// The same for an entry's subtitle field.
bool CanStoreField(std::string_view field);

// The file's text (UTF-8) for the playlist's entries in order.
std::string FormatPlaylistText(const Playlist& playlist);

// The entries of a playlist file's text (UTF-8, lines separated by CR LF).
// Nothing when the first line is not exactly the header: such a file is not
// a playlist and must leave the playlist as it was. Lines the program never
// writes are skipped: an empty line, a line without the separator, a line
// with nothing after it, a line with an empty path, a line with an empty
// field (a second separator right after the first). Of a line with several
// separators, the part after the second is dropped.
std::optional<std::vector<PlaylistEntry>> ParsePlaylistText(std::string_view text);

// The entry lines of a playlist file's bytes, decoded by the rule above;
// nothing when the file is not a playlist.
std::optional<std::vector<StoredPlaylistEntry>> ParsePlaylistBytes(std::string_view bytes);

// Writes the playlist to `path` as GB18030, whole and atomically (through a
// symbolic link, which stays a link): on failure the old file stays as it
// was and `error` (when given) receives the reason in Chinese.
bool WritePlaylistFile(const std::string& path, const Playlist& playlist,
                       std::string* error = nullptr);

struct PlaylistFileRead {
    enum class Status {
        Empty,         // nothing at the path, or an empty file: an empty playlist
        Read,          // a playlist; `entries` holds it
        NotAPlaylist,  // something that must not be overwritten; `reason` says why
    };
    Status status = Status::Empty;
    std::vector<PlaylistEntry> entries;
    std::string reason;
};

// Reads the playlist file at `path` without blocking (a FIFO or a device is
// not a playlist) and within kMaxPlaylistBytes. Each entry's path is the
// decoded text, unless that names no existing file and the line's own bytes
// do: on Linux a file's name is its bytes, whatever they decode to.
PlaylistFileRead ReadPlaylistFile(const std::string& path);

// Moves whatever is at `path` aside to "<path>.bak", or "<path>.bak2",
// "<path>.bak3", ... when that name is taken; never replaces anything.
// Returns the new path, or nothing with the reason in `error`.
std::optional<std::string> MoveAside(const std::string& path, std::string* error = nullptr);

}  // namespace vorlan
