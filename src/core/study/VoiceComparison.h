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
    std::int64_t soundStartMs = 0;  // where the curve starts in the sound measured

    std::int64_t LengthMs() const {
        return static_cast<std::int64_t>(frameDb.size()) * kLevelFrameMs;
    }
};

// The curve of a sound measured as `frameDb` (SoundLevels::FrameDb), whose
// first frame starts `firstFrameMs` into it.
LoudnessCurve LevelsCurve(std::span<const float> frameDb, std::int64_t firstFrameMs = 0);

// The curve of mono 16-bit `samples` at `sampleRate`: the learner's
// recording.
LoudnessCurve SoundCurve(std::span<const std::int16_t> samples, int sampleRate);

// The curve of the lesson's line from `startMs` to `endMs`, from the levels
// of the whole lesson (SoundLevels over its decoded sound, at any rate): the
// speaker's line, without keeping the lesson's sound.
LoudnessCurve LineCurve(std::span<const float> lessonFrameDb, std::int64_t startMs,
                        std::int64_t endMs);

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

// The comparison of the speaker's line (LineCurve) with the learner's
// recording of it (SoundCurve).
VoiceComparison CompareVoices(LoudnessCurve speaker, LoudnessCurve learner);

}  // namespace vorlan
