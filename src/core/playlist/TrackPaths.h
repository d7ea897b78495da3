// The paths a playlist entry's track is known by while it plays: its folder
// and the names of the WAV copies the speed conversion makes beside it.
#pragma once

#include <string>
#include <string_view>

namespace vorlan {

struct TrackPaths {
    // The folder, up to and including the last "/"; empty when the path
    // holds no "/".
    std::string folder;
    // The decoded copy: in the same folder, the file name without its spaces
    // and with its final ".mp3" replaced by ".wav". Only the name changes, so
    // a folder whose name holds spaces or ".mp3" keeps it.
    std::string decodedWav;
    // The speed-changed copy: the decoded copy's name with its final ".wav"
    // replaced by "1.wav".
    std::string convertedWav;
};

TrackPaths DeriveTrackPaths(std::string_view path);

}  // namespace vorlan
