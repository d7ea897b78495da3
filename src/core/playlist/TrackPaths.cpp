#include "core/playlist/TrackPaths.h"

#include "core/text/Text.h"

namespace vorlan {

namespace {

// `name` with the last occurrence of `from` replaced by `to`; unchanged when
// `from` does not occur.
std::string ReplaceLast(std::string name, std::string_view from, std::string_view to) {
    const std::size_t at = name.rfind(from);
    if (at != std::string::npos) {
        name.replace(at, from.size(), to);
    }
    return name;
}

}  // namespace

TrackPaths DeriveTrackPaths(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    TrackPaths paths;
    paths.folder = std::string(path.substr(0, nameStart));
    const std::string decodedName =
        ReplaceLast(ReplaceAll(path.substr(nameStart), " ", ""), ".mp3", ".wav");
    paths.decodedWav = paths.folder + decodedName;
    paths.convertedWav = paths.folder + ReplaceLast(decodedName, ".wav", "1.wav");
    return paths;
}

}  // namespace vorlan
