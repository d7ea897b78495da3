/*
 * Works out the names of the files that go with a track from the track's own path.
 * DeriveTrackPaths forms the decoded WAV's name first and builds the converted one from it, while
 * PairedSubtitlePath goes by the ending of the name. Both keep the track's folder.
 */
#include "core/playlist/TrackPaths.h"

#include "core/speed/ConversionPlan.h"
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
    // Spaces are dropped from the name only: "/my music/les son.mp3" keeps its folder and goes on
    // as "lesson.mp3".
    std::string decodedName = ReplaceAll(path.substr(nameStart), " ", "");
    if (const Decoder* decoder = DecoderFor(decodedName)) {
        // Replaces by length at the very end, so the same letters earlier in the name stay.
        decodedName.replace(decodedName.size() - decoder->extension.size(),
                            decoder->extension.size(), "wav");
    } else {
        decodedName = ReplaceLast(std::move(decodedName), ".mp3", ".wav");
    }
    paths.decodedWav = paths.folder + decodedName;
    // From "lesson.wav" this makes "lesson1.wav".
    paths.convertedWav = paths.folder + ReplaceLast(decodedName, ".wav", "1.wav");
    return paths;
}

std::optional<std::string> PairedSubtitlePath(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto replaceEnd = [path](std::string_view ending) {
        return std::string(path.substr(0, path.size() - ending.size())) + ".lrc";
    };
    // Must be tested before ".wav", which would match these names too. "lesson1.wav" loses its "1"
    // and gives "lesson.lrc".
    if (name.ends_with("1.wav")) {
        return replaceEnd("1.wav");
    }
    if (name.ends_with(".wav")) {
        return std::string(path);
    }
    if (name.ends_with(".mp3")) {
        return replaceEnd(".mp3");
    }
    return std::nullopt;
}

}  // namespace vorlan
