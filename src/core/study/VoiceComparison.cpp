#include "core/study/VoiceComparison.h"

#include <algorithm>

namespace vorlan {

LoudnessCurve SoundCurve(std::span<const std::int16_t> samples, int sampleRate) {
    SoundLevels levels(sampleRate);
    levels.Add(samples);
    levels.Finish();
    const std::vector<float>& db = levels.FrameDb();
    LoudnessCurve curve;
    const auto loudest = std::max_element(db.begin(), db.end());
    if (loudest == db.end() || *loudest < kQuietestVoiceDb) {
        return curve;
    }
    const auto sound = [floor = *loudest - kVoiceRangeDb](float frameDb) {
        return frameDb >= floor;
    };
    const auto first = std::find_if(db.begin(), db.end(), sound);
    const auto end = std::find_if(db.rbegin(), db.rend(), sound).base();
    curve.frameDb.assign(first, end);
    curve.soundStartMs = static_cast<std::int64_t>(first - db.begin()) * kLevelFrameMs;
    return curve;
}

std::int64_t VoiceComparison::LengthMs() const {
    return std::max(speaker.LengthMs(), learner.LengthMs());
}

VoiceComparison CompareVoices(std::span<const std::int16_t> speakerSamples, int speakerSampleRate,
                              const VoiceRecording& recording) {
    VoiceComparison comparison;
    comparison.speaker = SoundCurve(speakerSamples, speakerSampleRate);
    comparison.learner = SoundCurve(recording.samples, recording.sampleRate);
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
