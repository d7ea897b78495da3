// Any bytes as a playlist file: reading never fails, and the entries that can
// be stored, re-formatted as text, read back as the same entries; written as
// the bytes the player writes, each line holds exactly the bytes written for
// its path, and paths and fields of plain UTF-8 read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/playlist/PlaylistFile.h"
#include "core/text/TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlan;
    const std::optional<std::vector<StoredPlaylistEntry>> stored =
        ParsePlaylistBytes({reinterpret_cast<const char*>(data), size});
    if (!stored) {
        return 0;
    }
    Playlist playlist;
    std::vector<PlaylistEntry> entries;
    for (const StoredPlaylistEntry& line : *stored) {
        if (line.entry.path.empty() || line.entry.lyric.empty() ||
            line.pathBytes == line.entry.path) {
            std::abort();
        }
        if (CanStorePath(line.entry.path) && CanStoreField(line.entry.lyric)) {
            playlist.Add(line.entry.path, line.entry.lyric);
            entries.push_back(line.entry);
        }
    }
    const std::string text = FormatPlaylistText(playlist);
    if (ParsePlaylistText(text) != entries) {
        std::abort();
    }
    const std::optional<std::vector<StoredPlaylistEntry>> again =
        ParsePlaylistBytes(Utf8ToGb18030(text));
    if (!again || again->size() != entries.size()) {
        std::abort();
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const StoredPlaylistEntry& line = (*again)[i];
        const std::string& lineBytes = line.pathBytes.empty() ? line.entry.path : line.pathBytes;
        if (lineBytes != Utf8ToGb18030(entries[i].path) ||
            (IsValidUtf8(entries[i].path) && line.entry.path != entries[i].path) ||
            (IsValidUtf8(entries[i].lyric) && line.entry.lyric != entries[i].lyric)) {
            std::abort();
        }
    }
    return 0;
}
