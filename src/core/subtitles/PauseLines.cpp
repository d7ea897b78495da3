#include "core/subtitles/PauseLines.h"

#include <algorithm>
#include <cmath>

#include "core/text/Text.h"

namespace vorlan {

namespace {

// The level of a lesson's pauses is read at this share of its frames from the
// quiet end, the level of its speech at this share; a lesson has far more
// than this much pause, and far more speech.
constexpr double kPauseLevelShare = 0.05;
constexpr double kSpeechLevelShare = 0.95;
// Speech below this level is no speech: the sound is silence or faint noise.
constexpr float kQuietestSpeechDb = -55;
// Speech must stand out from the pauses by this much for pauses to be told
// apart at all; music and steady noise do not.
constexpr float kLeastContrastDb = 12;
// The threshold between pause and sound, as a share of the way from the
// pauses' level up to the speech's; a sound's edges reach out over the
// frames above the lower share, which takes in a soft beginning ("h", "f").
constexpr float kSoundShare = 0.3f;
constexpr float kEdgeShare = 0.12f;
constexpr int kLongestEdgeMs = 200;
// A sound shorter than this (a click, a breath) is taken as part of a pause.
constexpr int kShortestSoundMs = 60;
// A long line is cut in the middle of the quietest window of this length.
constexpr int kCutWindowMs = 100;

constexpr int Frames(int ms) {
    return ms / kLevelFrameMs;
}

float LevelAtShare(std::vector<float> db, double share) {
    const auto at = db.begin() + static_cast<std::ptrdiff_t>(share * (db.size() - 1));
    std::nth_element(db.begin(), at, db.end());
    return *at;
}

// A stretch of sound in frames: [first, end).
struct Stretch {
    int first = 0;
    int end = 0;
    int Length() const { return end - first; }
};

// The stretches of frames at or above `loud`, apart from each other by a
// pause of at least kMinPauseMs; too short ones are left out.
std::vector<Stretch> SoundStretches(const std::vector<float>& db, float loud) {
    std::vector<Stretch> stretches;
    const int frames = static_cast<int>(db.size());
    int first = -1;
    int lastLoud = -1;
    auto close = [&] {
        if (first >= 0 && lastLoud + 1 - first >= Frames(kShortestSoundMs)) {
            stretches.push_back({first, lastLoud + 1});
        }
        first = -1;
    };
    for (int f = 0; f < frames; ++f) {
        if (db[f] >= loud) {
            if (first >= 0 && f - lastLoud - 1 >= Frames(kMinPauseMs)) {
                close();
            }
            if (first < 0) {
                first = f;
            }
            lastLoud = f;
        }
    }
    close();
    return stretches;
}

// Widens each stretch over the faint frames at its edges, never into its
// neighbour's.
void WidenToFaintEdges(std::vector<Stretch>& stretches, const std::vector<float>& db, float faint) {
    const int frames = static_cast<int>(db.size());
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        Stretch& s = stretches[i];
        const int lowest =
            std::max(i > 0 ? stretches[i - 1].end : 0, s.first - Frames(kLongestEdgeMs));
        while (s.first > lowest && db[s.first - 1] >= faint) {
            --s.first;
        }
        const int highest = std::min(i + 1 < stretches.size() ? stretches[i + 1].first : frames,
                                     s.end + Frames(kLongestEdgeMs));
        while (s.end < highest && db[s.end] >= faint) {
            ++s.end;
        }
    }
}

// Joins every stretch shorter than a line may be to the one after it (the
// last to the one before).
std::vector<Stretch> JoinShortStretches(const std::vector<Stretch>& stretches) {
    std::vector<Stretch> joined;
    bool open = false;  // the last joined stretch still takes the next
    for (const Stretch& s : stretches) {
        if (open) {
            joined.back().end = s.end;
        } else {
            joined.push_back(s);
        }
        open = joined.back().Length() < Frames(kMinLineMs);
    }
    if (open && joined.size() > 1) {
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

// "mm:ss.xx" of a time in whole hundredths of a second.
std::string LrcTimeText(std::int64_t ms) {
    const std::int64_t hundredths = ms / 10;
    std::string text = std::to_string(hundredths / 6000);
    if (text.size() < 2) {
        text.insert(0, 1, '0');
    }
    const std::int64_t seconds = hundredths / 100 % 60;
    const std::int64_t fraction = hundredths % 100;
    text += ':';
    text += static_cast<char>('0' + seconds / 10);
    text += static_cast<char>('0' + seconds % 10);
    text += '.';
    text += static_cast<char>('0' + fraction / 10);
    text += static_cast<char>('0' + fraction % 10);
    return text;
}

}  // namespace

SoundLevels::SoundLevels(int sampleRate)
    : sampleRate_(std::max(sampleRate, 100)), frameEnd_(sampleRate_ * kLevelFrameMs / 1000) {}

void SoundLevels::Add(std::span<const std::int16_t> samples) {
    for (const std::int16_t sample : samples) {
        sumOfSquares_ += static_cast<double>(sample) * sample;
        ++samplesInFrame_;
        ++samples_;
        if (samples_ == frameEnd_) {
            EndFrame();
        }
    }
}

void SoundLevels::Finish() {
    if (samplesInFrame_ > 0) {
        EndFrame();
    }
}

void SoundLevels::EndFrame() {
    const double meanSquare = sumOfSquares_ / samplesInFrame_ / (32768.0 * 32768.0);
    frameDb_.push_back(
        meanSquare > 0 ? std::max(kSilenceFloorDb, static_cast<float>(10 * std::log10(meanSquare)))
                       : kSilenceFloorDb);
    sumOfSquares_ = 0;
    samplesInFrame_ = 0;
    // Frame k ends at sample (k + 1) * rate * frame / 1000, so that frames
    // keep their place in time at any rate.
    frameEnd_ = static_cast<std::int64_t>(frameDb_.size() + 1) * sampleRate_ * kLevelFrameMs / 1000;
}

std::vector<PauseLine> FindPauseLines(const SoundLevels& levels) {
    const std::vector<float>& db = levels.FrameDb();
    if (db.empty()) {
        return {};
    }
    const float pauseDb = LevelAtShare(db, kPauseLevelShare);
    const float speechDb = LevelAtShare(db, kSpeechLevelShare);
    if (speechDb < kQuietestSpeechDb) {
        return {};
    }
    const float contrast = speechDb - pauseDb;
    if (contrast < kLeastContrastDb) {
        return {{0, 0, Ms(static_cast<int>(db.size()))}};
    }

    std::vector<Stretch> stretches = SoundStretches(db, pauseDb + kSoundShare * contrast);
    WidenToFaintEdges(stretches, db, pauseDb + kEdgeShare * contrast);
    const std::vector<double> energySums = EnergySums(db);

    std::vector<PauseLine> lines;
    std::int64_t pauseStartMs = 0;
    for (const Stretch& s : JoinShortStretches(stretches)) {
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
