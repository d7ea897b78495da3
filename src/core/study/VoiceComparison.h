// The speaker's line and the learner's recording of it side by side, as the
// subtitle box draws them: two loudness curves, the speaker's above the
// learner's, each starting where its sound starts, so that the learner sees
// where they were slower than the speaker or paused where the speaker did not.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/media/VoiceInput.h"
#include "core/subtitles/PauseLines.h"

namespace vorlan {

// The loudness of one voice: a level in dBFS per frame of kLevelFrameMs (as
// SoundLevels measures it), from the first frame of its sound to the last.
// Its sound is what lies within kVoiceRangeDb of its loudest frame, so the
// silence or the room's noise before the first word and after the last one
// is left out. Empty when no frame reaches kQuietestVoiceDb: nothing was
// said.
inline constexpr float kVoiceRangeDb = 35;
inline constexpr float kQuietestVoiceDb = -50;

struct LoudnessCurve {
    std::vector<float> frameDb;
    std::int64_t soundStartMs = 0;  // where the curve starts in the sound given

    std::int64_t LengthMs() const {
        return static_cast<std::int64_t>(frameDb.size()) * kLevelFrameMs;
    }
};

// The curve of mono 16-bit `samples` at `sampleRate`.
LoudnessCurve SoundCurve(std::span<const std::int16_t> samples, int sampleRate);

// What the subtitle box draws: both curves from their starts, on one time
// scale of `LengthMs()` (the longer curve's length), and one level scale from
// `floorDb` (kVoiceRangeDb below `peakDb`, drawn as nothing) to `peakDb`
// (the louder curve's loudest frame).
struct VoiceComparison {
    LoudnessCurve speaker;
    LoudnessCurve learner;
    float floorDb = 0;
    float peakDb = 0;

    std::int64_t LengthMs() const;
};

// The comparison of the speaker's line, `speakerSamples` at
// `speakerSampleRate` (the lesson's sound from the line's start to its end),
// with the learner's `recording` of it.
VoiceComparison CompareVoices(std::span<const std::int16_t> speakerSamples, int speakerSampleRate,
                              const VoiceRecording& recording);

}  // namespace vorlan
