// Lines found from the pauses of a lesson's sound, for a lesson that comes
// without subtitles: one line per stretch of speech, so that it can still be
// repeated sentence by sentence.
//
// The sound is measured in frames of kLevelFrameMs (SoundLevels), and the
// finder works on those levels, taken in the band of the voice, and on the
// pitch of the voice. What counts as
// quiet is taken from the lesson's own loudness, unless the learner sets a
// level: the level of its pauses (a low share of the frames) and of its
// speech (a high share) are read from the frames that are not digital
// silence, since real recordings begin and end with it, and often silence
// their pauses too; where the noise of a part of the lesson lies above those
// pauses (a noisy stretch, a radio line that hisses while someone speaks),
// the pauses there are read above that noise. A frame far enough below the
// speech is pause, one near it is sound, and one between the two (a breath, a
// soft beginning, the fading end of a word) belongs to what lies around it;
// whether a frame is quiet is judged on the median of the frames around it,
// so that the crackle of a noisy pause does not break it. A pause is
// kMinPauseMs of quiet or more. A short pause may be a comma's as well as a
// full stop's, and is told by the voice before it: a sentence ends with its
// pitch falling, and one whose pitch stays level or rises goes on after the
// pause, in the same line. A line whose sound is shorter than kMinLineMs is
// joined to the next across a pause shorter than kJoinPauseMs; a line longer
// than kMaxLineMs is cut at its quietest points into as few lines as fit.
// Each line starts kLeadInMs before its sound, but never before the middle of
// the pause in front of it, so that a repeat begins in the silence, not in
// the word.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/subtitles/SubtitleRow.h"

namespace vorlan {

inline constexpr int kLevelFrameMs = 10;
// The quiet a pause needs to end a line: readers leave a fifth of a second
// or more between two sentences, and words of one sentence lie closer than
// that.
inline constexpr int kMinPauseMs = 200;
inline constexpr int kMinLineMs = 900;
inline constexpr int kJoinPauseMs = 600;
inline constexpr int kMaxLineMs = 15000;
// Real sentence timings start at the very beginning of the sentence's sound,
// which is already the faint edge of its first word.
inline constexpr int kLeadInMs = 25;

// The loudness of a sound, frame by frame: the mean square of the samples of
// each kLevelFrameMs, in dB relative to full scale (a full-scale square wave is
// 0 dB, a full-scale sine about -3 dB). Digital silence reads as kSilenceFloorDb.
class SoundLevels {
  public:
    static constexpr float kSilenceFloorDb = -100;

    // `sampleRate` in samples per second, at least 100.
    explicit SoundLevels(int sampleRate);

    // Takes the next mono 16-bit samples; they may come in pieces of any size.
    void Add(std::span<const std::int16_t> samples);

    // The levels of the whole frames so far, and of a last part-frame once the
    // sound has ended (Finish).
    const std::vector<float>& FrameDb() const { return frameDb_; }
    void Finish();

    // The same frames' levels in the band of the voice, from kVoiceBandLowHz
    // to kVoiceBandHighHz (each edge where the rate allows it): the hum and
    // rumble of a room and the hiss above speech are mostly outside it, so
    // speech stands out further from the pauses there than in the whole
    // sound.
    static constexpr double kVoiceBandLowHz = 150;
    static constexpr double kVoiceBandHighHz = 3400;
    const std::vector<float>& VoiceBandDb() const { return bandDb_; }

    // The sound at kVoiceRate, each sample the mean of the samples of its
    // 1/kVoiceRate s, for the pitch of the voice (which lies far below half
    // that rate); empty for a sound taken at less than twice kVoiceRate.
    static constexpr int kVoiceRate = 4000;
    const std::vector<float>& Voice() const { return voice_; }

  private:
    // A second-order Butterworth filter (Direct Form I) that keeps what lies
    // above `hz` (`highPass`) or below it.
    struct Biquad {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        static Biquad Butterworth(double hz, double rate, bool highPass);
        double operator()(double x);
    };

    void EndFrame();

    std::int64_t sampleRate_;
    std::int64_t samples_ = 0;  // taken so far
    std::int64_t frameEnd_;     // the sample count at which the open frame ends
    int samplesInFrame_ = 0;
    double sumOfSquares_ = 0;
    std::vector<float> frameDb_;
    std::vector<Biquad> band_;  // in order
    double bandSumOfSquares_ = 0;
    std::vector<float> bandDb_;
    std::int64_t voiceEnd_;  // the sample count at which the open voice sample ends
    int samplesInVoice_ = 0;
    double voiceSum_ = 0;
    std::vector<float> voice_;
};

// One line found: where its row starts and where its sound lies, in ms from
// the start of the sound.
struct PauseLine {
    std::int64_t startMs = 0;
    std::int64_t soundStartMs = 0;
    std::int64_t soundEndMs = 0;
    bool operator==(const PauseLine&) const = default;
};

// What the finder would otherwise choose itself, for recordings it reads
// wrongly and for tuning it.
struct PauseChoices {
    // Frames below this level (dBFS) are pause, the others sound; without it
    // the level is taken from the lesson's own loudness.
    std::optional<float> thresholdDb;
    // The shortest pause that ends a line.
    int minPauseMs = kMinPauseMs;
};

// The lines of a sound, in order. A sound without any loud part (silence,
// faint noise) gives none; a sound without pauses that stand out from it
// (music, steady noise) gives one line from its start, however long.
std::vector<PauseLine> FindPauseLines(const SoundLevels& levels, const PauseChoices& choices = {});

// The subtitle rows for the lines, as the LRC reader gives them for the file
// that holds them ("[00:01.25]第1句" and so on): each start taken down to
// whole hundredths of a second, its time text, the line number, and the text
// "第N句" with a CR LF after every line but the last.
std::vector<SubtitleRow> PauseLineRows(const std::vector<PauseLine>& lines);

}  // namespace vorlan
