#include "core/playlist/PlaylistFile.h"

#include "core/text/FileIO.h"
#include "core/text/Text.h"
#include "core/text/TextCodec.h"

namespace vorlan {

std::string FormatPlaylistText(const Playlist& playlist) {
    std::string text(kPlaylistHeader);
    for (int n = 1; n <= playlist.Count(); ++n) {
        text += "\r\n";
        text += playlist.Path(n);
        text += kLyricSeparator;
        text += playlist.Lyric(n);
    }
    return text;
}

std::optional<std::vector<PlaylistEntry>> ParsePlaylistText(std::string_view text) {
    const std::vector<std::string> lines = SplitText(text, "\r\n");
    if (lines.empty() || lines.front() != kPlaylistHeader) {
        return std::nullopt;
    }
    std::vector<PlaylistEntry> entries;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> parts = SplitText(lines[i], kLyricSeparator);
        if (parts.size() < 2 || parts[0].empty()) {
            continue;
        }
        entries.push_back({std::move(parts[0]), std::move(parts[1])});
    }
    return entries;
}

bool WritePlaylistFile(const std::string& path, const Playlist& playlist) {
    return WriteFileAtomic(path, Utf8ToGb18030(FormatPlaylistText(playlist)));
}

std::optional<std::vector<PlaylistEntry>> ReadPlaylistFile(const std::string& path) {
    const std::optional<std::string> bytes = ReadFileBytes(path);
    if (!bytes) {
        return std::nullopt;
    }
    return ParsePlaylistText(Gb18030ToUtf8(*bytes));
}

}  // namespace vorlan
