#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "core/subtitles/LrcReader.h"
#include "core/subtitles/PauseLines.h"
#include "support/SpeechLesson.h"

namespace vorlan {
namespace {

constexpr int kRate = 16000;
// How far a found line start may lie from where it belongs.
constexpr double kToleranceMs = 60;
// The pitch of the words, and where the last word of a sentence glides down
// to, as a reader's voice falls at a full stop.
constexpr double kVoiceHz = 220;
constexpr double kSentenceEndHz = 170;

// How a sentence of the LessonBuilder is made.
struct SentenceShape {
    int gapMs = 60;  // between words, far shorter than a pause
    // A gap of `dipMs` after the word that starts at `dipAfterMs` (words
    // are 310 ms apart), for a quieter place.
    int dipAfterMs = -1;
    int dipMs = 0;
    // A breath in the middle of the dip.
    int breathMs = 0;
    // A soft beginning ("h", "f") before the first word, at -35 dBFS.
    int softStartMs = 0;
    // The pitch the word before the dip glides to from kVoiceHz: level, or
    // rising as a reader's voice does before a comma.
    double dipEndHz = kVoiceHz;
};

// A lesson made in memory: sentences of word-like bursts, pauses, plain
// tones, with their places noted.
class LessonBuilder {
  public:
    // Nothing but the noise that lies under the whole lesson.
    LessonBuilder& Pause(int ms) {
        Add(ms, [](double) { return 0.0; });
        return *this;
    }

    // Digital silence: not even the noise, as at the ends of real recordings
    // and in pauses that a recording has silenced.
    LessonBuilder& Silence(int ms) {
        const std::size_t from = sound_.size();
        Pause(ms);
        std::fill(sound_.begin() + static_cast<std::ptrdiff_t>(from), sound_.end(), 0.0);
        silent_.resize(sound_.size(), false);
        std::fill(silent_.begin() + static_cast<std::ptrdiff_t>(from), silent_.end(), true);
        return *this;
    }

    // From here on, a hiss at `db` dBFS RMS under everything besides the
    // noise of the whole lesson, as when a recording moves to a noisier room.
    LessonBuilder& Hiss(double db) {
        hiss_ = std::normal_distribution<double>(0.0, std::pow(10.0, db / 20));
        hissing_ = true;
        return *this;
    }

    // From here on, the hum of the mains at `hz` with its peak at `db` dBFS
    // under everything, as a cheap microphone or a ground loop picks it up.
    LessonBuilder& Hum(double hz, double db) {
        humHz_ = hz;
        humAmplitude_ = std::pow(10.0, db / 20);
        return *this;
    }

    // A breath: noise at `db` dBFS RMS, far below the words.
    LessonBuilder& Breath(int ms, double db = -40) {
        std::mt19937 random(11);
        std::normal_distribution<double> noise(0.0, std::pow(10.0, db / 20));
        Add(ms, [&](double) { return noise(random); });
        return *this;
    }

    // Words of about 250 ms at -12 dBFS, each rising and falling over 20 ms,
    // at kVoiceHz but for those that end in its last 300 ms, which fall to
    // kSentenceEndHz.
    LessonBuilder& Sentence(int ms, const SentenceShape& shape = {}) {
        starts.push_back(Now());
        Tone(shape.softStartMs, 3000, -35);
        int at = 0;
        while (at < ms) {
            const int word = std::min(250, ms - at);
            const bool dip = at == shape.dipAfterMs;
            Word(word, at + word >= ms - 300 ? kSentenceEndHz : dip ? shape.dipEndHz : kVoiceHz);
            at += word;
            const int gap = std::min(dip ? shape.dipMs : shape.gapMs, ms - at);
            if (at < ms) {
                const int breath = dip ? shape.breathMs : 0;
                Pause((gap - breath) / 2).Breath(breath).Pause(gap - breath - (gap - breath) / 2);
                at += gap;
            }
        }
        ends.push_back(Now());
        return *this;
    }

    // A steady sine of `hz` at `db` dBFS (its peak), for music and clicks.
    LessonBuilder& Tone(int ms, double hz, double db) {
        const double amplitude = std::pow(10.0, db / 20);
        double phase = 0;
        Add(ms, [&](double) {
            phase += 2 * std::numbers::pi * hz / kRate;
            return amplitude * std::sin(phase);
        });
        return *this;
    }

    // The samples with Gaussian noise at `noiseDb` dBFS RMS under them (none
    // for 0), the whole lesson then made `gainDb` louder or quieter.
    std::vector<std::int16_t> Samples(double noiseDb, double gainDb = 0) const {
        std::mt19937 random(7);
        std::normal_distribution<double> noise(0.0, std::pow(10.0, noiseDb / 20));
        const double gain = std::pow(10.0, gainDb / 20);
        std::vector<std::int16_t> out;
        out.reserve(sound_.size());
        for (std::size_t i = 0; i < sound_.size(); ++i) {
            const bool silent = i < silent_.size() && silent_[i];
            const double noisy =
                (sound_[i] + (noiseDb != 0 && !silent ? noise(random) : 0.0)) * gain;
            out.push_back(static_cast<std::int16_t>(std::clamp(noisy * 32768, -32768.0, 32767.0)));
        }
        return out;
    }

    double Now() const { return sound_.size() * 1000.0 / kRate; }

    // Where the row of sentence `i` belongs: the lead-in before its sound,
    // not before the middle of the pause in front of it.
    double ExpectedStartMs(std::size_t i) const {
        const double pauseStart = i == 0 ? 0.0 : ends[i - 1];
        return std::max(starts[i] - kLeadInMs, (pauseStart + starts[i]) / 2);
    }

    std::vector<double> starts;
    std::vector<double> ends;

  private:
    template <class Wave>
    void Add(int ms, Wave wave) {
        const int count = ms * kRate / 1000;
        for (int i = 0; i < count; ++i) {
            const double sample = wave(i * 1000.0 / kRate);
            humPhase_ += 2 * std::numbers::pi * humHz_ / kRate;
            sound_.push_back((hissing_ ? sample + hiss_(hissRandom_) : sample) +
                             humAmplitude_ * std::sin(humPhase_));
        }
    }

    // A word whose pitch glides from kVoiceHz to `endHz`.
    void Word(int ms, double endHz) {
        const double amplitude = std::pow(10.0, -12.0 / 20);
        double phase = 0;
        Add(ms, [&](double t) {
            phase += 2 * std::numbers::pi * (kVoiceHz + (endHz - kVoiceHz) * t / ms) / kRate;
            const double edge = std::min({1.0, t / 20, (ms - t) / 20});
            return amplitude * edge * (std::sin(phase) + 0.5 * std::sin(3 * phase)) / 1.5;
        });
    }

    std::vector<double> sound_;
    std::vector<bool> silent_;  // per sample, as far as any Silence reaches
    bool hissing_ = false;
    std::normal_distribution<double> hiss_;
    std::mt19937 hissRandom_{13};
    double humHz_ = 0;
    double humAmplitude_ = 0;
    double humPhase_ = 0;
};

std::vector<PauseLine> LinesOf(const std::vector<std::int16_t>& samples, int rate = kRate,
                               const PauseChoices& choices = {}) {
    SoundLevels levels(rate);
    levels.Add(samples);
    levels.Finish();
    return FindPauseLines(levels, choices);
}

// Every line found where a sentence's row belongs, one per sentence.
void ExpectLinesAtSentences(const std::vector<PauseLine>& lines, const LessonBuilder& lesson) {
    ASSERT_EQ(lines.size(), lesson.starts.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NEAR(lines[i].startMs, lesson.ExpectedStartMs(i), kToleranceMs) << "line " << i;
        EXPECT_NEAR(lines[i].soundStartMs, lesson.starts[i], kToleranceMs) << "line " << i;
    }
}

struct NoiseCase {
    const char* name;
    double noiseDb;  // 0: digital silence in the pauses
    double gainDb;   // the whole lesson, noise included
};

void PrintTo(const NoiseCase& c, std::ostream* os) {
    *os << c.name;
}

class PausesTest : public ::testing::TestWithParam<NoiseCase> {};

// Pauses from 0.3 to 1.0 s between sentences of 1 to 4 s: every line where
// its sentence begins, however loud the recording and its noise.
TEST_P(PausesTest, FindOneLinePerSentenceAtItsStart) {
    LessonBuilder lesson;
    const int pausesMs[] = {800, 300, 450, 1000, 600, 350, 750, 900, 500};
    const int sentencesMs[] = {2100, 1000, 3600, 1550, 2900, 4000, 1200, 2500};
    for (std::size_t i = 0; i < std::size(sentencesMs); ++i) {
        lesson.Pause(pausesMs[i]).Sentence(sentencesMs[i]);
    }
    lesson.Pause(pausesMs[std::size(sentencesMs)]);
    ExpectLinesAtSentences(LinesOf(lesson.Samples(GetParam().noiseDb, GetParam().gainDb)), lesson);
}

INSTANTIATE_TEST_SUITE_P(Recordings, PausesTest,
                         ::testing::Values(NoiseCase{"NoiseAt40dB", -40, 0},
                                           NoiseCase{"NoiseAt30dB", -30, 0},
                                           NoiseCase{"QuietRecording", -40, -30},
                                           NoiseCase{"DigitalSilence", 0, 0}));

TEST(PauseLinesTest, SpokenSentencesAreFoundAtTheirStarts) {
    const std::vector<std::string> sentences = test::SampleSentences(8);
    const test::SpeechLesson lesson =
        test::MakeSpeechLesson(sentences, {700, 300, 1000, 450, 850, 600, 300, 950, 500}, -40);
    std::vector<std::int16_t> samples;
    for (const float s : lesson.audio.samples) {
        samples.push_back(static_cast<std::int16_t>(std::clamp(s * 32768.0f, -32768.0f, 32767.0f)));
    }
    const std::vector<PauseLine> lines = LinesOf(samples, lesson.audio.sampleRate);

    // One line per sentence, none in the middle of one.
    ASSERT_EQ(lines.size(), sentences.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NEAR(lines[i].startMs, lesson.ExpectedStartMs(i), kToleranceMs) << sentences[i];
        EXPECT_NEAR(lines[i].soundStartMs, lesson.soundStartMs[i], kToleranceMs) << sentences[i];
    }
}

// A sentence too long for one line is cut where it is quietest, into as few
// lines as keep each within the longest a line may be.
TEST(PauseLinesTest, LongSentenceIsCutAtItsQuietestPlace) {
    struct Case {
        int sentenceMs;
        int dipAfterMs;  // a gap of 150 ms, shorter than a pause, after the word starting here
        std::size_t lineCount;
    };
    for (const Case c : {Case{20000, 7750, 2}, Case{20000, 12090, 2}, Case{40000, 13950, 3}}) {
        SCOPED_TRACE(c.sentenceMs);
        LessonBuilder lesson;
        lesson.Pause(500).Sentence(c.sentenceMs, {.dipAfterMs = c.dipAfterMs, .dipMs = 150});
        lesson.Pause(500);
        const std::vector<PauseLine> lines = LinesOf(lesson.Samples(-40));

        ASSERT_EQ(lines.size(), c.lineCount);
        EXPECT_NEAR(lines[0].startMs, lesson.ExpectedStartMs(0), kToleranceMs);
        const double dipMiddleMs = lesson.starts[0] + c.dipAfterMs + 250 + 75;
        EXPECT_NEAR(lines[1].startMs, dipMiddleMs, 50);
        EXPECT_EQ(lines[1].soundStartMs, lines[1].startMs);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::int64_t endMs =
                i + 1 < lines.size() ? lines[i + 1].startMs : lines[i].soundEndMs;
            EXPECT_LE(endMs - lines[i].soundStartMs, kMaxLineMs) << "line " << i;
        }
    }
}

TEST(PauseLinesTest, SilenceAndFaintNoiseGiveNoLines) {
    EXPECT_TRUE(LinesOf(std::vector<std::int16_t>(10 * kRate, 0)).empty());
    EXPECT_TRUE(LinesOf(LessonBuilder().Pause(10000).Samples(-70)).empty());
    EXPECT_TRUE(LinesOf({}).empty());
}

// Music goes on without pauses: one line from the start, however long.
TEST(PauseLinesTest, ContinuousMusicIsOneLine) {
    LessonBuilder music;
    const double notesHz[] = {262, 330, 392, 523, 440, 349, 294, 247};
    for (int i = 0; i < 100; ++i) {
        music.Tone(400, notesHz[i % 8], -10 - (i % 3) * 2);
    }
    const std::vector<PauseLine> lines = LinesOf(music.Samples(-40));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], (PauseLine{0, 0, 40000}));
}

struct EdgeCase {
    const char* name;
    // Builds the lesson; `Sentence`s are the parts a line may start at.
    void (*build)(LessonBuilder&);
    // Per line: the sentence it starts at and the one whose end ends it.
    std::vector<std::pair<std::size_t, std::size_t>> lines;
};

void PrintTo(const EdgeCase& c, std::ostream* os) {
    *os << c.name;
}

class SoundEdgesTest : public ::testing::TestWithParam<EdgeCase> {};

// Short sounds join a line or are left out; a soft beginning belongs to its
// sentence; the first line's lead-in keeps to the silence before it.
TEST_P(SoundEdgesTest, LinesStartAndEndWhereTheirSentencesDo) {
    LessonBuilder lesson;
    GetParam().build(lesson);
    const std::vector<PauseLine> lines = LinesOf(lesson.Samples(-40));
    ASSERT_EQ(lines.size(), GetParam().lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto [first, last] = GetParam().lines[i];
        EXPECT_NEAR(lines[i].startMs, lesson.ExpectedStartMs(first), 20) << "line " << i;
        EXPECT_NEAR(lines[i].soundEndMs, lesson.ends[last], 20) << "line " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lessons, SoundEdgesTest,
    ::testing::Values(EdgeCase{"ShortWordJoinsTheNextSentence",
                               [](LessonBuilder& l) {
                                   l.Pause(600).Sentence(400).Pause(500).Sentence(2000).Pause(500);
                               },
                               {{0, 1}}},
                      EdgeCase{"ShortLastWordJoinsThePreviousSentence",
                               [](LessonBuilder& l) {
                                   l.Pause(600).Sentence(2000).Pause(500).Sentence(400).Pause(500);
                               },
                               {{0, 1}}},
                      EdgeCase{"ShortReplyAfterALongPauseIsALineOfItsOwn",
                               [](LessonBuilder& l) {
                                   l.Pause(600).Sentence(2000).Pause(800).Sentence(500);
                                   l.Pause(700).Sentence(2000).Pause(900).Sentence(400).Pause(500);
                               },
                               {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
                      EdgeCase{"ClickInAPauseIsNoSound",
                               [](LessonBuilder& l) {
                                   l.Pause(600).Sentence(2000).Pause(400).Tone(30, 1000, -12);
                                   l.Pause(400).Sentence(2000).Pause(500);
                               },
                               {{0, 0}, {1, 1}}},
                      EdgeCase{"FirstSoundSoonAfterTheStartKeepsHalfTheSilence",
                               [](LessonBuilder& l) {
                                   l.Pause(200).Sentence(2000).Pause(500).Sentence(1500).Pause(300);
                               },
                               {{0, 0}, {1, 1}}},
                      EdgeCase{"SoftBeginningsBelongToTheSentence",
                               [](LessonBuilder& l) {
                                   l.Pause(700).Sentence(2000, {.softStartMs = 80}).Pause(600);
                                   l.Sentence(2000, {.softStartMs = 120}).Pause(500);
                               },
                               {{0, 0}, {1, 1}}}));

struct RecordingCase {
    const char* name;
    void (*build)(LessonBuilder&);
    double noiseDb;  // under everything but the digital silence
    // The sound before the first sentence (music, a jingle) ends here and
    // gives at most this many lines.
    double introEndMs = 0;
    std::size_t introLines = 0;
};

void PrintTo(const RecordingCase& c, std::ostream* os) {
    *os << c.name;
}

class RecordingsTest : public ::testing::TestWithParam<RecordingCase> {};

// What real recordings hold besides their sentences: one line per sentence,
// where its sound begins and ends, and nothing in between.
TEST_P(RecordingsTest, OneLinePerSentence) {
    LessonBuilder lesson;
    GetParam().build(lesson);
    const std::vector<PauseLine> lines = LinesOf(lesson.Samples(GetParam().noiseDb));
    const auto firstSentence = std::find_if(lines.begin(), lines.end(), [&](const PauseLine& line) {
        return line.soundStartMs >= GetParam().introEndMs;
    });
    EXPECT_LE(static_cast<std::size_t>(firstSentence - lines.begin()), GetParam().introLines);
    ASSERT_EQ(static_cast<std::size_t>(lines.end() - firstSentence), lesson.starts.size());
    for (std::size_t i = 0; i < lesson.starts.size(); ++i) {
        const PauseLine& line = firstSentence[static_cast<std::ptrdiff_t>(i)];
        EXPECT_NEAR(line.soundStartMs, lesson.starts[i], kToleranceMs) << "sentence " << i;
        EXPECT_NEAR(line.soundEndMs, lesson.ends[i], kToleranceMs) << "sentence " << i;
        EXPECT_GE(line.startMs, line.soundStartMs - kLeadInMs) << "sentence " << i;
        EXPECT_LE(line.startMs, line.soundStartMs) << "sentence " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lessons, RecordingsTest,
    ::testing::Values(
        RecordingCase{"DigitalSilenceAtBothEndsAndInThePauses",
                      [](LessonBuilder& l) {
                          l.Silence(4000).Sentence(2200).Silence(350).Sentence(1800);
                          l.Silence(250).Sentence(3100).Silence(600).Sentence(1400).Silence(5000);
                      },
                      -45},
        RecordingCase{"NoiseFloorAt60dBWithSilentEnds",
                      [](LessonBuilder& l) {
                          l.Silence(3000).Pause(500).Sentence(2500).Pause(400).Sentence(1900);
                          l.Pause(300).Sentence(2800).Pause(700).Sentence(1600).Pause(400);
                          l.Silence(4000);
                      },
                      -60},
        RecordingCase{"ShortPausesAtCommasInsideSentences",
                      [](LessonBuilder& l) {
                          l.Pause(600).Sentence(3000, {.dipAfterMs = 930, .dipMs = 150});
                          l.Pause(500).Sentence(2600, {.dipAfterMs = 1240, .dipMs = 120});
                          l.Pause(450).Sentence(2000).Pause(500);
                      },
                      -55},
        RecordingCase{
            "PausesAtCommasWithTheVoiceRising",
            [](LessonBuilder& l) {
                // Pauses as long as those between the sentences,
                // told apart by the voice alone.
                l.Pause(600).Sentence(3000, {.dipAfterMs = 930, .dipMs = 350, .dipEndHz = 240});
                l.Pause(350).Sentence(2600, {.dipAfterMs = 1240, .dipMs = 420, .dipEndHz = 260});
                l.Pause(300).Sentence(2000).Pause(500);
            },
            -55},
        RecordingCase{"NoiseThatRisesInAPartOfTheLesson",
                      [](LessonBuilder& l) {
                          // A quiet room, then a hiss at -36 dBFS under the
                          // rest, 24 dB below the words, from 4 s before its
                          // first sentence (the noise is followed over
                          // seconds, not at once).
                          l.Pause(600);
                          for (const int ms : {2200, 1800, 2500, 1900, 2300, 2000}) {
                              l.Sentence(ms).Pause(500);
                          }
                          l.Hiss(-36).Pause(4000).Sentence(2400).Pause(450).Sentence(2100);
                          l.Pause(350).Sentence(2600).Pause(600);
                      },
                      -60},
        RecordingCase{"HumOfTheMainsUnderEverything",
                      [](LessonBuilder& l) {
                          // 13 dB below the words' peaks: the whole sound
                          // hardly rises from its pauses, the voice's band
                          // far more.
                          l.Hum(50, -25).Pause(600).Sentence(2300).Pause(450);
                          l.Sentence(1900).Pause(350).Sentence(2600).Pause(600);
                      },
                      -60},
        RecordingCase{"BreathBetweenWords",
                      [](LessonBuilder& l) {
                          l.Pause(600).Sentence(
                              2700, {.dipAfterMs = 1240, .dipMs = 390, .breathMs = 250});
                          l.Pause(500).Sentence(2000).Pause(500);
                      },
                      -55},
        RecordingCase{"BreathInAPauseIsNoLine",
                      [](LessonBuilder& l) {
                          l.Pause(600).Sentence(2000).Pause(300).Breath(200).Pause(300);
                          l.Sentence(2000).Pause(500);
                      },
                      -55},
        RecordingCase{"CrackleInNoisyPauses",
                      [](LessonBuilder& l) {
                          // Clicks of 10 ms every 110 ms of each pause, as the
                          // crackle of a home recording: above its noise, far below
                          // its words.
                          auto crackle = [&l](int clicks) {
                              for (int i = 0; i < clicks; ++i) {
                                  l.Pause(100).Tone(10, 2000, -35);
                              }
                              l.Pause(100);
                          };
                          l.Pause(600).Sentence(2200);
                          crackle(3);
                          l.Sentence(1900);
                          crackle(4);
                          l.Sentence(2500).Pause(500);
                      },
                      -45},
        RecordingCase{"TenSecondMusicIntro",
                      [](LessonBuilder& l) {
                          const double notesHz[] = {262, 330, 392, 523, 440};
                          for (int i = 0; i < 25; ++i) {
                              l.Tone(400, notesHz[i % 5], -10 - (i % 2) * 3);
                          }
                          l.Pause(900).Sentence(2100).Pause(400).Sentence(1700).Pause(600);
                      },
                      -50, 10000, 1}));

// The learner's level and pause length replace the finder's own: sentences
// 300 and 800 ms apart, over noise at -40 dBFS.
TEST(PauseLinesTest, ChoicesReplaceTheLessonsOwn) {
    struct Case {
        const char* name;
        PauseChoices choices;
        // Per line: the sentence it starts at and the one whose end ends it.
        std::vector<std::pair<std::size_t, std::size_t>> lines;
    };
    const Case cases[] = {
        {"its own", {}, {{0, 0}, {1, 1}, {2, 2}}},
        {"a longer pause", {.thresholdDb = std::nullopt, .minPauseMs = 500}, {{0, 1}, {2, 2}}},
        {"a level above the words", {.thresholdDb = -3}, {}},
        {"a level", {.thresholdDb = -30}, {{0, 0}, {1, 1}, {2, 2}}},
        {"a level and a pause", {.thresholdDb = -30, .minPauseMs = 350}, {{0, 1}, {2, 2}}},
    };
    LessonBuilder lesson;
    lesson.Pause(500).Sentence(1500).Pause(300).Sentence(1500).Pause(800).Sentence(1500);
    lesson.Pause(500);
    const std::vector<std::int16_t> samples = lesson.Samples(-40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PauseLine> lines = LinesOf(samples, kRate, c.choices);
        ASSERT_EQ(lines.size(), c.lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto [first, last] = c.lines[i];
            EXPECT_NEAR(lines[i].soundStartMs, lesson.starts[first], kToleranceMs) << "line " << i;
            EXPECT_NEAR(lines[i].soundEndMs, lesson.ends[last], kToleranceMs) << "line " << i;
        }
    }
}

TEST(SoundLevelsTest, FramesKeepTheirPlaceAtAnyRate) {
    for (const int rate : {8000, 16000, 22050, 44100, 48000}) {
        SCOPED_TRACE(rate);
        // 1.5 s of a full-scale square wave, then 1.505 s of silence.
        std::vector<std::int16_t> samples(rate * 3005 / 1000, 0);
        for (int i = 0; i < rate * 3 / 2; ++i) {
            samples[i] = i % 2 == 0 ? 32767 : -32767;
        }
        SoundLevels levels(rate);
        levels.Add(samples);
        EXPECT_EQ(levels.FrameDb().size(), 300u);
        levels.Finish();
        ASSERT_EQ(levels.FrameDb().size(), 301u);
        EXPECT_NEAR(levels.FrameDb()[0], 0, 0.01);
        EXPECT_NEAR(levels.FrameDb()[149], 0, 0.01);
        EXPECT_EQ(levels.FrameDb()[150], SoundLevels::kSilenceFloorDb);
        EXPECT_EQ(levels.FrameDb()[300], SoundLevels::kSilenceFloorDb);

        // The same levels whatever pieces the samples come in.
        for (const std::size_t piece : {1u, 7u, 1000u}) {
            SoundLevels inPieces(rate);
            for (std::size_t at = 0; at < samples.size(); at += piece) {
                inPieces.Add(std::span(samples).subspan(at, std::min(piece, samples.size() - at)));
            }
            inPieces.Finish();
            EXPECT_EQ(inPieces.FrameDb(), levels.FrameDb()) << "pieces of " << piece;
            EXPECT_EQ(inPieces.VoiceBandDb(), levels.VoiceBandDb()) << "pieces of " << piece;
        }
    }
}

// The voice's band keeps the voice's sound as loud as it is and leaves the
// mains' hum and the hiss above speech far below it.
TEST(SoundLevelsTest, VoiceBandKeepsTheVoiceAndLeavesHumAndHissOut) {
    struct Case {
        double hz;
        double leastDb;  // the band's level less the whole sound's
        double mostDb;
    };
    const Case cases[] = {
        {50, -100, -15},   {100, -100, -5}, {300, -1.5, 0.5},
        {1000, -0.5, 0.5}, {2500, -2, 0.5}, {7000, -100, -10},
    };
    for (const int rate : {16000, 44100, 48000}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.hz << " Hz at " << rate);
            std::vector<std::int16_t> samples(rate);
            for (int i = 0; i < rate; ++i) {
                samples[i] = static_cast<std::int16_t>(
                    16000 * std::sin(2 * std::numbers::pi * c.hz * i / rate));
            }
            SoundLevels levels(rate);
            levels.Add(samples);
            levels.Finish();
            // Past the filters' settling, frames of whole cycles or many.
            for (int f = 30; f < 90; ++f) {
                const double drop = levels.VoiceBandDb()[f] - levels.FrameDb()[f];
                EXPECT_GE(drop, c.leastDb) << "frame " << f;
                EXPECT_LE(drop, c.mostDb) << "frame " << f;
            }
        }
    }
}

TEST(PauseLineRowsTest, RowsAsTheSubtitleFileWouldGiveThem) {
    const std::vector<PauseLine> lines = {
        {1234, 1384, 3000}, {61005, 61155, 62000}, {6000000, 6000150, 6002000}};
    const std::vector<SubtitleRow> rows = {{"1230", "00:01.23", "1", "第1句\r\n"},
                                           {"61000", "01:01.00", "2", "第2句\r\n"},
                                           {"6000000", "100:00.00", "3", "第3句"}};
    EXPECT_EQ(PauseLineRows(lines), rows);
    EXPECT_TRUE(PauseLineRows({}).empty());

    // Read back from the file that holds them, the rows are the same.
    std::string lrc = "[00:01.23]第1句\r\n[01:01.00]第2句\r\n";
    NormalizeLyricText(lrc);
    EXPECT_EQ(ReadLrcRows(lrc), PauseLineRows({lines[0], lines[1]}));
}

}  // namespace
}  // namespace vorlan
