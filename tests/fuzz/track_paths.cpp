// Any bytes as a playlist entry's path: the copies' names lie in the entry's
// folder, hold no space, and never take the track's own name or each other's
// when a decoder takes the track; the speed-changed copy plays with the
// track's subtitle file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/playlist/TrackPaths.h"
#include "core/speed/ConversionPlan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlan;
    const std::string_view path(reinterpret_cast<const char*>(data), size);
    const TrackPaths paths = DeriveTrackPaths(path);
    const std::string& folder = paths.folder;
    if (!path.starts_with(folder) || (!folder.empty() && !folder.ends_with('/')) ||
        path.substr(folder.size()).find('/') != std::string_view::npos) {
        std::abort();
    }
    for (const std::string& copy : {paths.decodedWav, paths.convertedWav}) {
        const std::string_view name = std::string_view(copy).substr(folder.size());
        if (!copy.starts_with(folder) || name.find('/') != std::string_view::npos ||
            name.find(' ') != std::string_view::npos) {
            std::abort();
        }
    }
    if (DecoderFor(path.substr(folder.size())) == nullptr) {
        return 0;
    }
    if (!paths.decodedWav.ends_with(".wav") || !paths.convertedWav.ends_with("1.wav") ||
        paths.decodedWav == path || paths.convertedWav == path ||
        paths.decodedWav == paths.convertedWav) {
        std::abort();
    }
    const std::string stem = paths.decodedWav.substr(0, paths.decodedWav.size() - 4);
    if (PairedSubtitlePath(paths.convertedWav) != stem + ".lrc") {
        std::abort();
    }
    return 0;
}
