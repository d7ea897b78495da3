// The playlist file, "Vorlan播放列表.ini" in the data folder. Despite its
// name it is not an INI file: GB18030 text without a byte-order mark, the
// header line "Vorlan播放列表文件", then one line per entry, the path, the
// separator "*歌词:" and the subtitle field. Lines are separated by CR LF,
// with none after the last; an empty playlist is the header alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/playlist/Playlist.h"

namespace vorlan {

inline constexpr std::string_view kPlaylistHeader = "Vorlan播放列表文件";
inline constexpr std::string_view kLyricSeparator = "*歌词:";

struct PlaylistEntry {
    std::string path;
    std::string lyric;
    bool operator==(const PlaylistEntry&) const = default;
};

// The file's text (UTF-8) for the playlist's entries in order.
std::string FormatPlaylistText(const Playlist& playlist);

// The entries of a playlist file's text (UTF-8). Nothing when the first line
// is not exactly the header: such a file is not a playlist and must leave the
// playlist as it was. Lines the program never writes are skipped: an empty
// line, a line without the separator, a line with nothing after it, a line
// with an empty path. Of a line with several separators, the part after the
// second is dropped.
std::optional<std::vector<PlaylistEntry>> ParsePlaylistText(std::string_view text);

// Writes the playlist to `path` as GB18030, whole and atomically: on failure
// the old file stays as it was. False when the file could not be written.
bool WritePlaylistFile(const std::string& path, const Playlist& playlist);

// The entries of the playlist file at `path`; nothing when the file is
// missing, unreadable or does not start with the header.
std::optional<std::vector<PlaylistEntry>> ReadPlaylistFile(const std::string& path);

}  // namespace vorlan
