// The paths a playlist entry's track is known by while it plays: its folder,
// the names of the WAV copies the speed conversion makes beside it, and the
// subtitle file it plays with.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorlan {

struct TrackPaths {
    // The folder, up to and including the last "/"; empty when the path
    // holds no "/".
    std::string folder;
    // The decoded copy: in the same folder, the file name without its spaces
    // and with its extension replaced by "wav" when a decoder takes it
    // (".mp3", ".flac", ".ape", ".m4a", in any letter case, so that a copy
    // never takes the track's own name); any other name has its last ".mp3"
    // replaced by ".wav", and may so stay the track's own name, which the
    // conversion then refuses. Only the name changes, so a folder whose name
    // holds spaces or ".mp3" keeps it.
    std::string decodedWav;
    // The speed-changed copy: the decoded copy's name with its final ".wav"
    // replaced by "1.wav".
    std::string convertedWav;
};

TrackPaths DeriveTrackPaths(std::string_view path);

// The subtitle file that plays with the audio file `path`, paired by the
// file's own name: "lesson.mp3" with "lesson.lrc", and a converted copy
// "lesson1.wav" with "lesson.lrc" (the subtitles of the track it was made
// from). Only the name's final ".mp3" or "1.wav" is replaced, compared with
// case, so a folder named "my.mp3.lessons" keeps its name. A name ending in
// ".wav" without the "1" gives the WAV file itself (it holds no subtitle
// lines). Nothing for any other name.
std::optional<std::string> PairedSubtitlePath(std::string_view path);

}  // namespace vorlan
