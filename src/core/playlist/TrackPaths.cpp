#include "core/playlist/TrackPaths.h"

#include "core/text/Text.h"

namespace vorlan {

namespace {

char FoldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `name` ends in `suffix` (lower case), ignoring the case of ASCII
// letters.
bool EndsWithIgnoringCase(std::string_view name, std::string_view suffix) {
    if (name.size() < suffix.size()) {
        return false;
    }
    const std::string_view tail = name.substr(name.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (FoldCase(tail[i]) != suffix[i]) {
            return false;
        }
    }
    return true;
}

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
    std::string decodedName = ReplaceAll(path.substr(nameStart), " ", "");
    constexpr std::string_view kMp3 = ".mp3";
    if (EndsWithIgnoringCase(decodedName, kMp3)) {
        decodedName.replace(decodedName.size() - kMp3.size(), kMp3.size(), ".wav");
    } else {
        decodedName = ReplaceLast(std::move(decodedName), kMp3, ".wav");
    }
    paths.decodedWav = paths.folder + decodedName;
    paths.convertedWav = paths.folder + ReplaceLast(decodedName, ".wav", "1.wav");
    return paths;
}

std::optional<std::string> PairedSubtitlePath(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto replaceEnd = [path](std::string_view ending) {
        return std::string(path.substr(0, path.size() - ending.size())) + ".lrc";
    };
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
