// The program's own output volume. It never touches the system's master
// volume: MuteOutput silences this program's sound only, and ApplyVolume (the
// Player's, through SetWaveVolume) is the only way back to audible. Nothing
// stays muted after the program ends.
#pragma once

#include <cstdint>

namespace vorlan {

class AudioOutput {
  public:
    virtual ~AudioOutput() = default;

    // Sets the output to the two channel levels packed in `deviceValue` (low
    // 16 bits left, high 16 bits right, each 0..65535) and ends any muting.
    virtual void SetWaveVolume(std::uint32_t deviceValue) = 0;

    // Silences the output until the next SetWaveVolume.
    virtual void MuteOutput() = 0;
};

}  // namespace vorlan
