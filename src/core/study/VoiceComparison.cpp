/*
 * Cuts a voice's frame levels down to the part that sounds and puts two such curves on one level
 * scale. SoundCurve measures recorded samples and LineCurve takes a stretch of levels already
 * measured; both pass through LevelsCurve, so both voices are trimmed by the same rule.
 */
#include "core/study/VoiceComparison.h"

#include <algorithm>

namespace vorlan {

LoudnessCurve LevelsCurve(std::span<const float> frameDb, std::int64_t firstFrameMs) {
    LoudnessCurve curve;
    const auto loudest = std::max_element(frameDb.begin(), frameDb.end());
    // The test for the end comes first, since an empty span has no loudest frame to read.
    if (loudest == frameDb.end() || *loudest < kQuietestVoiceDb) {
        return curve;
    }
    // With a loudest frame of -20 dB the floor is -55 dB. Only the two ends are trimmed by it, so
    // quieter frames between words stay and show as pauses.
    const auto sound = [floor = *loudest - kVoiceRangeDb](float db) { return db >= floor; };
    const auto first = std::find_if(frameDb.begin(), frameDb.end(), sound);
    const auto end = std::find_if(frameDb.rbegin(), frameDb.rend(), sound).base();
    curve.frameDb.assign(first, end);
    curve.soundStartMs = firstFrameMs + (first - frameDb.begin()) * kLevelFrameMs;
    return curve;
}

LoudnessCurve SoundCurve(std::span<const std::int16_t> samples, int sampleRate) {
    SoundLevels levels(sampleRate);
    levels.Add(samples);
    levels.Finish();
    return LevelsCurve(levels.FrameDb());
}

LoudnessCurve LineCurve(std::span<const float> lessonFrameDb, std::int64_t startMs,
                        std::int64_t endMs) {
    const auto frames = static_cast<std::int64_t>(lessonFrameDb.size());
    // The start rounds down and the end up, so frames the line only partly covers are included.
    // Clamping the end to `first` gives an empty span, not a negative length, for a line beyond
    // the lesson.
    const std::int64_t first = std::clamp<std::int64_t>(startMs / kLevelFrameMs, 0, frames);
    const std::int64_t end =
        std::clamp<std::int64_t>((endMs + kLevelFrameMs - 1) / kLevelFrameMs, first, frames);
    return LevelsCurve(lessonFrameDb.subspan(static_cast<std::size_t>(first),
                                             static_cast<std::size_t>(end - first)),
                       first * kLevelFrameMs);
}

std::int64_t VoiceComparison::LengthMs() const {
    return std::max(speaker.LengthMs(), learner.LengthMs());
}

VoiceComparison CompareVoices(LoudnessCurve speaker, LoudnessCurve learner) {
    VoiceComparison comparison{std::move(speaker), std::move(learner)};
    // With two empty curves the peak stays here and floorDb equals peakDb.
    float peak = SoundLevels::kSilenceFloorDb;
    for (const LoudnessCurve* curve : {&comparison.speaker, &comparison.learner}) {
        for (const float db : curve->frameDb) {
            peak = std::max(peak, db);
        }
    }
    comparison.peakDb = peak;
    comparison.floorDb = std::max(SoundLevels::kSilenceFloorDb, peak - kVoiceRangeDb);
    return comparison;
}

}  // namespace vorlan
