// The loudness curves of the speaker's line and the learner's recording:
// each starts at its own sound and ends with it, whatever silence or noise
// lies around, so that the two can be laid side by side from their starts.
#include "core/study/VoiceComparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vorlan {
namespace {

// A piece of a made sound: `ms` of a sine at `db` dBFS (RMS), or of nothing.
struct Piece {
    int ms;
    double db;  // below -200: silence
};

// The pieces in a row at `sampleRate`, with white noise at `noiseDb` dBFS
// (below -200: none) under all of them.
std::vector<std::int16_t> Sound(const std::vector<Piece>& pieces, int sampleRate,
                                double noiseDb = -300) {
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, std::pow(10, noiseDb / 20) * 32768);
    std::vector<std::int16_t> samples;
    for (const Piece& piece : pieces) {
        const double amplitude = std::pow(10, piece.db / 20) * std::sqrt(2.0) * 32768;
        const int count = piece.ms * sampleRate / 1000;
        for (int i = 0; i < count; ++i) {
            double value =
                piece.db > -200 ? amplitude * std::sin(2 * M_PI * 300 * i / sampleRate) : 0;
            value += noiseDb > -200 ? noise(random) : 0;
            samples.push_back(static_cast<std::int16_t>(std::clamp(value, -32768.0, 32767.0)));
        }
    }
    return samples;
}

constexpr double kSilence = -300;

TEST(VoiceComparisonTest, ACurveRunsFromTheFirstSoundToTheLast) {
    struct CurveCase {
        const char* name;
        std::vector<Piece> pieces;
        int sampleRate;
        double noiseDb;
        // Where the curve starts and how long it is; a length of 0: no curve.
        std::int64_t startMs;
        std::int64_t lengthMs;
        double levelDb;  // of its middle frame
    };
    const CurveCase cases[] = {
        {"digital silence", {{800, kSilence}}, 16000, kSilence, 0, 0, 0},
        {"a room's noise alone", {{800, kSilence}}, 16000, -60, 0, 0, 0},
        {"a word too faint to be speech", {{200, kSilence}, {300, -56}}, 16000, kSilence, 0, 0, 0},
        {"a word between silences",
         {{300, kSilence}, {500, -9}, {200, kSilence}},
         16000,
         kSilence,
         300,
         500,
         -9},
        {"a word in a noisy room",
         {{300, kSilence}, {500, -12}, {200, kSilence}},
         16000,
         -55,
         300,
         500,
         -12},
        {"a pause inside belongs to the sound",
         {{100, kSilence}, {200, -9}, {300, kSilence}, {200, -15}, {250, kSilence}},
         16000,
         -60,
         100,
         700,
         -60},
        {"the same at the rate of the lesson",
         {{300, kSilence}, {500, -9}, {200, kSilence}},
         44100,
         -60,
         300,
         500,
         -9},
        {"sound from the very start", {{400, -20}, {100, kSilence}}, 48000, kSilence, 0, 400, -20},
    };
    for (const CurveCase& c : cases) {
        SCOPED_TRACE(c.name);
        const LoudnessCurve curve =
            SoundCurve(Sound(c.pieces, c.sampleRate, c.noiseDb), c.sampleRate);
        EXPECT_NEAR(static_cast<double>(curve.LengthMs()), static_cast<double>(c.lengthMs), 10);
        if (c.lengthMs == 0) {
            EXPECT_TRUE(curve.frameDb.empty());
            continue;
        }
        EXPECT_NEAR(static_cast<double>(curve.soundStartMs), static_cast<double>(c.startMs), 10);
        ASSERT_FALSE(curve.frameDb.empty());
        EXPECT_NEAR(curve.frameDb[curve.frameDb.size() / 2], c.levelDb, 3);
    }
}

// A lesson of two lines: its levels, as the lesson's decoding measures them.
std::vector<float> TwoLineLessonLevels() {
    SoundLevels levels(44100);
    levels.Add(Sound({{200, kSilence}, {800, -10}, {400, kSilence}, {1000, -14}, {300, kSilence}},
                     44100, -70));
    levels.Finish();
    return levels.FrameDb();
}

TEST(VoiceComparisonTest, TakesTheSpeakersLineFromTheLessonsLevels) {
    struct LineCase {
        const char* name;
        std::int64_t startMs;
        std::int64_t endMs;
        std::int64_t soundStartMs;
        std::int64_t lengthMs;  // 0: no curve
    };
    const LineCase cases[] = {
        {"the first line", 0, 1100, 200, 800},
        {"the second line", 1100, 2600, 1400, 1000},
        {"a line running past the lesson's end", 1100, 99999, 1400, 1000},
        {"a line cut inside its sound", 1500, 2000, 1500, 500},
        {"a line past the end", 5000, 6000, 0, 0},
        {"a line ending before it starts", 2000, 1000, 0, 0},
        {"a line in a pause", 1020, 1380, 0, 0},
    };
    const std::vector<float> lesson = TwoLineLessonLevels();
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        const LoudnessCurve curve = LineCurve(lesson, c.startMs, c.endMs);
        EXPECT_NEAR(static_cast<double>(curve.LengthMs()), static_cast<double>(c.lengthMs), 10);
        if (c.lengthMs > 0) {
            EXPECT_NEAR(static_cast<double>(curve.soundStartMs),
                        static_cast<double>(c.soundStartMs), 10);
        }
    }
}

TEST(VoiceComparisonTest, LaysBothVoicesFromTheirStartsOnOneScale) {
    // The speaker's second line; the learner starts a while after the pause
    // began, slower and softer.
    const LoudnessCurve speaker = LineCurve(TwoLineLessonLevels(), 1100, 2600);
    const std::vector<std::int16_t> learner =
        Sound({{600, kSilence}, {1300, -18}, {400, kSilence}}, kVoiceSampleRate, -55);
    const VoiceComparison comparison =
        CompareVoices(speaker, SoundCurve(learner, kVoiceSampleRate));
    EXPECT_EQ(comparison.speaker.frameDb, speaker.frameDb);
    EXPECT_NEAR(static_cast<double>(comparison.learner.soundStartMs), 600, 10);
    EXPECT_NEAR(static_cast<double>(comparison.learner.LengthMs()), 1300, 10);
    EXPECT_EQ(comparison.LengthMs(), comparison.learner.LengthMs());
    EXPECT_NEAR(comparison.peakDb, -14, 0.5);
    EXPECT_FLOAT_EQ(comparison.floorDb, comparison.peakDb - kVoiceRangeDb);

    // A recording with nothing said: the speaker alone.
    const VoiceComparison silent =
        CompareVoices(speaker, SoundCurve(Sound({{2000, kSilence}}, 16000, -60), 16000));
    EXPECT_TRUE(silent.learner.frameDb.empty());
    EXPECT_EQ(silent.LengthMs(), speaker.LengthMs());
}

}  // namespace
}  // namespace vorlan
