#include "core/subtitles/PauseLines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <numbers>
#include <numeric>

#include "core/subtitles/TimeText.h"
#include "core/text/Text.h"

namespace vorlan {

namespace {

// Frames at or below this level are digital silence. Real recordings begin
// and end with it, which says nothing of their pauses, so the levels are read
// from the other frames; only when it also fills the pauses between the first
// sound and the last (a recording whose pauses were silenced) is it their
// level.
constexpr float kDigitalSilenceDb = -90;
// The level of a lesson's pauses is read at this share of its other frames
// from the quiet end, the level of its speech at this share; a lesson has far
// more than this much pause, and far more speech. Read lower, the pause level
// is the quietest edge of the noise of recordings with noisy pauses (a room,
// a hum, the crackle of a home recording), which their pauses then rise above.
constexpr double kPauseLevelShare = 0.1;
constexpr double kSpeechLevelShare = 0.95;
// Speech below this level is no speech: the sound is silence or faint noise.
constexpr float kQuietestSpeechDb = -55;
// Speech must stand out from the pauses by this much for pauses to be told
// apart at all; music and steady noise do not.
constexpr float kLeastContrastDb = 12;
// The two thresholds, as shares of the way from the pauses' level up to the
// speech's: a frame above the higher one is sound, a frame below the lower one
// is quiet, and a frame between them (a breath, a soft "h" or "f", the fading
// end of a word) neither makes a sound of its own nor counts towards a pause:
// it belongs to the sound it adjoins.
constexpr float kSoundShare = 0.3f;
constexpr float kPauseShare = 0.12f;
// Whatever lies this far below the speech is pause, however faint the
// pauses themselves: the fading end of a word in a recording whose pauses are
// digital silence reaches far down, and is heard as quiet long before it
// ends.
constexpr float kPauseBelowSpeechDb = 30;
// Sound stands this far above the quiet at least, so that a breath in a pause
// is no sound of its own.
constexpr float kSoundAboveQuietDb = 8;
// Whether a frame is quiet is judged on the median level of the frames this
// far around it: a crackle or a bump of noise of a frame or two does not break
// a pause, and a pause of that length does not make one.
constexpr int kSmoothingMs = 20;
// The noise is followed over the lesson in blocks of kLocalBlockMs, each
// measured with the kLocalReachMs on one side of it; the quiet reaches
// kAboveLocalNoiseDb above it, so that the bumps of a noise do not count as
// sound.
constexpr int kLocalBlockMs = 1000;
constexpr int kLocalReachMs = 4000;
constexpr float kAboveLocalNoiseDb = 3;
// A sound shorter than this (a click, a breath) is taken as part of a pause.
constexpr int kShortestSoundMs = 60;
// A long line is cut in the middle of the quietest window of this length.
constexpr int kCutWindowMs = 100;
// The voice's pitch is sought between these, which hold the voices of men,
// women and children alike, each over a window of kPitchWindowMs; a window
// whose sound repeats itself, a period later, by less than
// kVoicedCorrelation (as a share of its energy) is no voice but noise, a
// hiss or a click.
constexpr int kLowestPitchHz = 75;
constexpr int kHighestPitchHz = 400;
constexpr int kPitchWindowMs = 30;
constexpr float kVoicedCorrelation = 0.7f;
// A pause shorter than kSurePauseMs may be a comma's: the sentence goes on
// after it when the voice before it, over its last kVoiceEndMs, keeps at
// least kRisingShare of its pitch over the last kVoiceSpanMs. A sentence
// ends with its voice falling, a comma mostly with it level or rising. The
// loudness of the end tells them apart no better on real recordings (a
// reader's voice fades before a comma as often as before a full stop), so it
// is not asked. Telling needs the pitch of kLeastEndPitches frames of the
// end and of kLeastSpanPitches of the span.
constexpr int kSurePauseMs = 500;
constexpr int kVoiceEndMs = 150;
constexpr int kVoiceSpanMs = 1200;
constexpr float kRisingShare = 1.0f;
constexpr std::size_t kLeastEndPitches = 3;
constexpr std::size_t kLeastSpanPitches = 8;

constexpr int Frames(int ms) {
    return ms / kLevelFrameMs;
}

// The value that `share` of the values lie at or below (0 the least, 1 the
// greatest).
float ValueAtShare(std::vector<float> values, double share) {
    const auto at = values.begin() + static_cast<std::ptrdiff_t>(share * (values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

// The median level of each frame and those within kSmoothingMs of it.
std::vector<float> MedianLevels(const std::vector<float>& db) {
    const int reach = Frames(kSmoothingMs);
    const int frames = static_cast<int>(db.size());
    std::vector<float> medians(db.size());
    std::vector<float> around;
    for (int f = 0; f < frames; ++f) {
        around.assign(db.begin() + std::max(0, f - reach),
                      db.begin() + std::min(frames, f + reach + 1));
        const auto middle = around.begin() + static_cast<std::ptrdiff_t>(around.size() / 2);
        std::nth_element(around.begin(), middle, around.end());
        medians[f] = *middle;
    }
    return medians;
}

// A stretch of sound in frames: [first, end).
struct Stretch {
    int first = 0;
    int end = 0;
    int Length() const { return end - first; }
};

// The stretches of sound between the pauses: a pause is a run of at least
// `minPauseFrames` frames whose median levels (`medianDb`) lie below their
// `quietAt`, and what lies between two pauses is sound when at least
// kShortestSoundMs of its frames reach their `loudAt`. Its stretch reaches
// from its first loud frame to its last, and on over the frames at or above
// their quiet level that adjoin them (a soft beginning, a fading end), but
// not over a stray frame of noise apart from them.
std::vector<Stretch> SoundStretches(const std::vector<float>& db,
                                    const std::vector<float>& medianDb,
                                    const std::vector<float>& quietAt,
                                    const std::vector<float>& loudAt, int minPauseFrames) {
    std::vector<Stretch> stretches;
    const int frames = static_cast<int>(db.size());
    int f = 0;
    while (f < frames) {
        while (f < frames && medianDb[f] < quietAt[f]) {
            ++f;
        }
        const int first = f;
        int lastHeard = f;
        int loudFrames = 0;
        Stretch s{frames, 0};  // from the first loud frame to after the last
        for (; f < frames && f - lastHeard <= minPauseFrames; ++f) {
            if (medianDb[f] >= quietAt[f]) {
                lastHeard = f;
            }
            if (db[f] >= loudAt[f]) {
                ++loudFrames;
                s.first = std::min(s.first, f);
                s.end = f + 1;
            }
        }
        if (loudFrames >= Frames(kShortestSoundMs)) {
            while (s.first > first && db[s.first - 1] >= quietAt[s.first - 1]) {
                --s.first;
            }
            while (s.end <= lastHeard && db[s.end] >= quietAt[s.end]) {
                ++s.end;
            }
            stretches.push_back(s);
        }
    }
    return stretches;
}

// The pitch of the voice in the middle of `frame`, in Hz, from the sound at
// SoundLevels::kVoiceRate: the period at which the sound repeats itself best
// (the shortest of those nearly as good, so that a period of two or three
// cycles is not taken for one); 0 where it does not repeat itself (no voice)
// or the window reaches past the sound.
float PitchAt(const std::vector<float>& voice, int frame) {
    constexpr int rate = SoundLevels::kVoiceRate;
    constexpr int window = rate * kPitchWindowMs / 1000;
    constexpr int shortestLag = rate / kHighestPitchHz;
    constexpr int longestLag = rate / kLowestPitchHz;
    constexpr int span = window + longestLag + 2;
    const int from =
        frame * rate / (1000 / kLevelFrameMs) + rate * kLevelFrameMs / 2000 - window / 2;
    if (from < 0 || from + span > static_cast<int>(voice.size())) {
        return 0;
    }
    std::array<float, span> x{};
    const float mean =
        std::accumulate(voice.begin() + from, voice.begin() + from + span, 0.0f) / span;
    for (int n = 0; n < span; ++n) {
        x[n] = voice[from + n] - mean;
    }
    double energy = 0;
    for (int n = 0; n < window; ++n) {
        energy += x[n] * x[n];
    }
    std::array<float, longestLag + 2> r{};
    double lagEnergy = 0;
    for (int n = shortestLag - 1; n < shortestLag - 1 + window; ++n) {
        lagEnergy += x[n] * x[n];
    }
    for (int lag = shortestLag - 1; lag <= longestLag + 1; ++lag) {
        if (lag > shortestLag - 1) {
            lagEnergy += x[lag + window - 1] * x[lag + window - 1] - x[lag - 1] * x[lag - 1];
        }
        double product = 0;
        for (int n = 0; n < window; ++n) {
            product += x[n] * x[n + lag];
        }
        r[lag] = energy > 0 && lagEnergy > 0
                     ? static_cast<float>(product / std::sqrt(energy * lagEnergy))
                     : 0.0f;
    }
    const auto best = std::max_element(r.begin() + shortestLag, r.begin() + longestLag + 1);
    if (*best < kVoicedCorrelation) {
        return 0;
    }
    int lag = static_cast<int>(best - r.begin());
    for (int l = shortestLag; l < lag; ++l) {
        if (r[l] >= 0.9f * *best && r[l] >= r[l - 1] && r[l] >= r[l + 1]) {
            lag = l;
            break;
        }
    }
    // The peak between the lags around it.
    const float curve = r[lag - 1] - 2 * r[lag] + r[lag + 1];
    const float shift = curve < 0 ? 0.5f * (r[lag - 1] - r[lag + 1]) / curve : 0.0f;
    return rate / (lag + shift);
}

// Whether the sentence goes on after the stretch, as it does after a comma:
// the voice over its last loud kVoiceEndMs keeps at least kRisingShare of
// its pitch over the last kVoiceSpanMs. Not when there is too little voice
// to tell (a whisper, noise, an end on "s").
bool GoesOn(const Stretch& s, const std::vector<float>& db, const std::vector<float>& voice,
            float loud) {
    int lastLoud = s.end - 1;
    while (lastLoud > s.first && db[lastLoud] < loud) {
        --lastLoud;
    }
    const int endFrom = lastLoud - Frames(kVoiceEndMs) + 1;
    std::vector<float> endPitch;
    std::vector<float> spanPitch;
    for (int f = std::max(s.first, lastLoud - Frames(kVoiceSpanMs) + 1); f <= lastLoud; ++f) {
        // The span's pitch from every third frame, which is plenty.
        const bool atEnd = f >= endFrom;
        if (db[f] < loud || (!atEnd && (lastLoud - f) % 3 != 0)) {
            continue;
        }
        const float pitch = PitchAt(voice, f);
        if (pitch > 0) {
            spanPitch.push_back(pitch);
            if (atEnd) {
                endPitch.push_back(pitch);
            }
        }
    }
    return endPitch.size() >= kLeastEndPitches && spanPitch.size() >= kLeastSpanPitches &&
           ValueAtShare(std::move(endPitch), 0.5) >=
               kRisingShare * ValueAtShare(std::move(spanPitch), 0.5);
}

// Raises the levels below which a frame is quiet (`quietAt`) and above which
// it is sound (`loudAt`) where the noise around it lies above them: a noisy
// stretch of a recording, a radio line that hisses while someone speaks, a
// room that changes. The noise of each block of kLocalBlockMs is the level at
// kPauseLevelShare of the frames (the median levels `medianDb`) of the block
// and the kLocalReachMs before it, or of the block and the kLocalReachMs after
// it, whichever is louder, so that a noise is followed from where it begins
// or up to where it ends; frames kAboveLocalNoiseDb above that noise are not
// quiet, and quiet stays kLeastContrastDb below the lesson's speech
// (`speechDb`). Digital silence counts here: where it fills the pauses around
// a block, there is no noise to rise above.
void RaiseWhereNoisy(const std::vector<float>& medianDb, float speechDb,
                     std::vector<float>& quietAt, std::vector<float>& loudAt) {
    const int frames = static_cast<int>(medianDb.size());
    const int block = Frames(kLocalBlockMs);
    const int reach = Frames(kLocalReachMs);
    auto noiseOf = [&](int from, int to) {
        return ValueAtShare(std::vector<float>(medianDb.begin() + std::max(0, from),
                                               medianDb.begin() + std::min(frames, to)),
                            kPauseLevelShare);
    };
    for (int first = 0; first < frames; first += block) {
        const int end = std::min(frames, first + block);
        const float noisy =
            std::max(noiseOf(first - reach, end), noiseOf(first, end + reach)) + kAboveLocalNoiseDb;
        for (int f = first; f < end; ++f) {
            quietAt[f] = std::max(quietAt[f], std::min(noisy, speechDb - kLeastContrastDb));
            loudAt[f] = std::max(loudAt[f], quietAt[f] + kSoundAboveQuietDb);
        }
    }
}

// Joins each stretch to the next across a pause shorter than kSurePauseMs
// when the sentence goes on after it (GoesOn).
std::vector<Stretch> JoinAtCommas(const std::vector<Stretch>& stretches,
                                  const std::vector<float>& db, const std::vector<float>& voice,
                                  float loud) {
    std::vector<Stretch> joined;
    for (const Stretch& s : stretches) {
        if (!joined.empty() && s.first - joined.back().end < Frames(kSurePauseMs) &&
            GoesOn(joined.back(), db, voice, loud)) {
            joined.back().end = s.end;
        } else {
            joined.push_back(s);
        }
    }
    return joined;
}

// Joins every stretch shorter than a line may be to the one after it (the
// last to the one before), when the pause between them is shorter than
// kJoinPauseMs: a short stretch close to more speech is a part of its
// sentence, one apart from the rest (a reply, a title) a line of its own.
std::vector<Stretch> JoinShortStretches(const std::vector<Stretch>& stretches) {
    auto close = [](const Stretch& before, const Stretch& after) {
        return after.first - before.end < Frames(kJoinPauseMs);
    };
    std::vector<Stretch> joined;
    bool open = false;  // the last joined stretch still takes the next
    for (const Stretch& s : stretches) {
        if (open && close(joined.back(), s)) {
            joined.back().end = s.end;
        } else {
            joined.push_back(s);
        }
        open = joined.back().Length() < Frames(kMinLineMs);
    }
    if (open && joined.size() > 1 && close(joined[joined.size() - 2], joined.back())) {
        joined[joined.size() - 2].end = joined.back().end;
        joined.pop_back();
    }
    return joined;
}

// Frame energies summed from the start, for the mean energy of any window.
std::vector<double> EnergySums(const std::vector<float>& db) {
    std::vector<double> sums(db.size() + 1, 0.0);
    for (std::size_t f = 0; f < db.size(); ++f) {
        sums[f + 1] = sums[f] + std::pow(10.0, db[f] / 10.0);
    }
    return sums;
}

// The frames at which a stretch longer than a line may be is cut: as few cuts
// as keep every piece within kMaxLineMs and at least kMinLineMs, each in the
// middle of the quietest window the pieces' lengths allow.
std::vector<int> CutsOf(const Stretch& s, const std::vector<double>& energySums) {
    const int longest = Frames(kMaxLineMs);
    const int window = Frames(kCutWindowMs);
    const int frames = static_cast<int>(energySums.size()) - 1;
    auto windowEnergy = [&](int middle) {
        const int from = std::max(0, middle - window / 2);
        const int to = std::min(frames, from + window);
        return energySums[to] - energySums[from];
    };
    std::vector<int> cuts;
    int first = s.first;
    while (s.end - first > longest) {
        const int length = s.end - first;
        const int pieces = (length + longest - 1) / longest;
        const int shortestPiece = std::max(Frames(kMinLineMs), length - longest * (pieces - 1));
        int cut = first + shortestPiece;
        for (int c = cut + 1; c <= first + longest; ++c) {
            if (windowEnergy(c) < windowEnergy(cut)) {
                cut = c;
            }
        }
        cuts.push_back(cut);
        first = cut;
    }
    return cuts;
}

std::int64_t Ms(int frame) {
    return static_cast<std::int64_t>(frame) * kLevelFrameMs;
}

}  // namespace

SoundLevels::Biquad SoundLevels::Biquad::Butterworth(double hz, double rate, bool highPass) {
    const double k = std::tan(std::numbers::pi * hz / rate);
    const double norm = 1 / (1 + std::numbers::sqrt2 * k + k * k);
    const double gain = highPass ? norm : k * k * norm;
    return {gain, (highPass ? -2 : 2) * gain, gain, 2 * (k * k - 1) * norm,
            (1 - std::numbers::sqrt2 * k + k * k) * norm};
}

double SoundLevels::Biquad::operator()(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

SoundLevels::SoundLevels(int sampleRate)
    : sampleRate_(std::max(sampleRate, 100)),
      frameEnd_(sampleRate_ * kLevelFrameMs / 1000),
      voiceEnd_(sampleRate_ >= 2 * kVoiceRate ? sampleRate_ / kVoiceRate : -1) {
    // An edge of the band is kept only well inside the rate's reach.
    const double rate = static_cast<double>(sampleRate_);
    if (rate > 4 * kVoiceBandLowHz) {
        band_.push_back(Biquad::Butterworth(kVoiceBandLowHz, rate, true));
    }
    if (rate > 2.5 * kVoiceBandHighHz) {
        band_.push_back(Biquad::Butterworth(kVoiceBandHighHz, rate, false));
    }
}

void SoundLevels::Add(std::span<const std::int16_t> samples) {
    for (const std::int16_t sample : samples) {
        sumOfSquares_ += static_cast<double>(sample) * sample;
        double inBand = sample;
        for (Biquad& stage : band_) {
            inBand = stage(inBand);
        }
        bandSumOfSquares_ += inBand * inBand;
        voiceSum_ += sample;
        ++samplesInFrame_;
        ++samplesInVoice_;
        ++samples_;
        if (samples_ == frameEnd_) {
            EndFrame();
        }
        if (samples_ == voiceEnd_) {
            voice_.push_back(static_cast<float>(voiceSum_ / samplesInVoice_ / 32768.0));
            voiceSum_ = 0;
            samplesInVoice_ = 0;
            voiceEnd_ = static_cast<std::int64_t>(voice_.size() + 1) * sampleRate_ / kVoiceRate;
        }
    }
}

void SoundLevels::Finish() {
    if (samplesInFrame_ > 0) {
        EndFrame();
    }
}

void SoundLevels::EndFrame() {
    const auto levelOf = [this](double sumOfSquares) {
        const double meanSquare = sumOfSquares / samplesInFrame_ / (32768.0 * 32768.0);
        return meanSquare > 0
                   ? std::max(kSilenceFloorDb, static_cast<float>(10 * std::log10(meanSquare)))
                   : kSilenceFloorDb;
    };
    frameDb_.push_back(levelOf(sumOfSquares_));
    bandDb_.push_back(levelOf(bandSumOfSquares_));
    sumOfSquares_ = 0;
    bandSumOfSquares_ = 0;
    samplesInFrame_ = 0;
    // Frame k ends at sample (k + 1) * rate * frame / 1000, so that frames
    // keep their place in time at any rate.
    frameEnd_ = static_cast<std::int64_t>(frameDb_.size() + 1) * sampleRate_ * kLevelFrameMs / 1000;
}

std::vector<PauseLine> FindPauseLines(const SoundLevels& levels, const PauseChoices& choices) {
    // The learner's own level is one of the sound as it is heard; the
    // lesson's own levels are read where the voice lies.
    const std::vector<float>& db = choices.thresholdDb ? levels.FrameDb() : levels.VoiceBandDb();
    const std::vector<float> medianDb = MedianLevels(db);
    const auto heardFrame = [](float frameDb) { return frameDb > kDigitalSilenceDb; };
    std::vector<float> heard;
    std::copy_if(medianDb.begin(), medianDb.end(), std::back_inserter(heard), heardFrame);
    if (heard.empty()) {
        return {};
    }
    float quiet = 0;
    float loud = 0;
    float speechDb = 0;
    if (choices.thresholdDb) {
        quiet = loud = *choices.thresholdDb;
    } else {
        // Digital silence between the first sound and the last is the
        // level of the pauses when they have been silenced; at the ends alone
        // it is not.
        const auto firstHeard = std::find_if(medianDb.begin(), medianDb.end(), heardFrame);
        const auto endHeard = std::find_if(medianDb.rbegin(), medianDb.rend(), heardFrame).base();
        const auto silentFrames =
            (endHeard - firstHeard) - static_cast<std::ptrdiff_t>(heard.size());
        const float pauseDb =
            silentFrames >= kPauseLevelShare * static_cast<double>(endHeard - firstHeard)
                ? SoundLevels::kSilenceFloorDb
                : ValueAtShare(heard, kPauseLevelShare);
        speechDb = ValueAtShare(std::move(heard), kSpeechLevelShare);
        if (speechDb < kQuietestSpeechDb) {
            return {};
        }
        const float contrast = speechDb - pauseDb;
        if (contrast < kLeastContrastDb) {
            return {{0, 0, Ms(static_cast<int>(db.size()))}};
        }
        quiet = std::max(pauseDb + kPauseShare * contrast, speechDb - kPauseBelowSpeechDb);
        loud = std::max(pauseDb + kSoundShare * contrast, quiet + kSoundAboveQuietDb);
    }
    std::vector<float> quietAt(db.size(), quiet);
    std::vector<float> loudAt(db.size(), loud);
    if (!choices.thresholdDb) {
        RaiseWhereNoisy(medianDb, speechDb, quietAt, loudAt);
    }
    const std::vector<Stretch> stretches = SoundStretches(
        db, medianDb, quietAt, loudAt, std::max(1, choices.minPauseMs / kLevelFrameMs));
    const std::vector<double> energySums = EnergySums(db);

    std::vector<PauseLine> lines;
    std::int64_t pauseStartMs = 0;
    for (const Stretch& s : JoinShortStretches(JoinAtCommas(stretches, db, levels.Voice(), loud))) {
        const std::int64_t soundStartMs = Ms(s.first);
        const std::int64_t pauseMiddleMs = (pauseStartMs + soundStartMs) / 2;
        PauseLine line{std::max(soundStartMs - kLeadInMs, pauseMiddleMs), soundStartMs, 0};
        for (const int cut : CutsOf(s, energySums)) {
            line.soundEndMs = Ms(cut);
            lines.push_back(line);
            line = {Ms(cut), Ms(cut), 0};
        }
        line.soundEndMs = Ms(s.end);
        lines.push_back(line);
        pauseStartMs = line.soundEndMs;
    }
    return lines;
}

std::vector<SubtitleRow> PauseLineRows(const std::vector<PauseLine>& lines) {
    std::vector<SubtitleRow> rows;
    rows.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::int64_t startMs = lines[i].startMs / 10 * 10;
        SubtitleRow row;
        SetIntegerText(row.startMs, startMs);
        row.timeText = LrcTimeText(startMs);
        SetIntegerText(row.lineNo, static_cast<std::int64_t>(i) + 1);
        row.text = "第" + std::to_string(i + 1) + "句";
        if (i + 1 < lines.size()) {
            row.text += "\r\n";
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace vorlan
