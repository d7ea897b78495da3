#include "support/ToneLesson.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <utility>

namespace vorlan::test {

namespace {

// The longest piece of a line's own body that a cut between two passes may
// leave between them.
constexpr double kCutMs = 10;

// The longest silence inside a line's body taken for a dropout of the output
// rather than an end of the pass.
constexpr double kDropoutMs = 20;

}  // namespace

ToneLesson::ToneLesson(std::vector<int> lineLengthsMs, int headLengthMs)
    : lineMs(std::move(lineLengthsMs)),
      headMs(headLengthMs),
      frequencies(ToneFrequencies(2 * static_cast<int>(lineMs.size()))) {}

std::int64_t ToneLesson::LineStartMs(int line) const {
    return std::accumulate(lineMs.begin(), lineMs.begin() + line, std::int64_t{0});
}

std::int64_t ToneLesson::LengthMs() const {
    return LineStartMs(static_cast<int>(lineMs.size()));
}

std::vector<ToneSegment> ToneLesson::Segments() const {
    std::vector<ToneSegment> segments;
    for (std::size_t i = 0; i < lineMs.size(); ++i) {
        segments.push_back({frequencies[2 * i], headMs});
        segments.push_back({frequencies[2 * i + 1], lineMs[i] - headMs});
    }
    return segments;
}

std::string ToneLesson::LrcText() const {
    std::string text;
    for (std::size_t i = 0; i < lineMs.size(); ++i) {
        const std::int64_t start = LineStartMs(static_cast<int>(i));
        char tag[32];
        if (start % 10 == 0) {
            std::snprintf(tag, sizeof tag, "[%02d:%02d.%02d]", static_cast<int>(start / 60000),
                          static_cast<int>(start / 1000 % 60), static_cast<int>(start % 1000 / 10));
        } else {
            std::snprintf(tag, sizeof tag, "[%02d:%02d.%03d]", static_cast<int>(start / 60000),
                          static_cast<int>(start / 1000 % 60), static_cast<int>(start % 1000));
        }
        text += tag + std::string("line ") + std::to_string(i + 1) + "\r\n";
    }
    return text;
}

std::vector<HeardPiece> HeardPieces(const PcmAudio& audio, const ToneLesson& lesson,
                                    double windowMs) {
    const std::vector<HeardRun> runs = HeardRuns(audio, lesson.frequencies, windowMs);
    std::vector<HeardPiece> pieces;
    bool inBody = false;  // the current piece has reached its body tone
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const HeardRun& run = runs[r];
        const int line = run.tone == kSilent ? -1 : run.tone / 2;
        const bool head = run.tone != kSilent && run.tone % 2 == 0;
        // A short dropout inside a line's body, the body going on after it:
        // the output ran dry for a moment on a loaded machine, the pass
        // goes on.
        if (line < 0 && inBody && run.lengthMs <= kDropoutMs && r + 1 < runs.size() &&
            runs[r + 1].tone == 2 * pieces.back().line + 1) {
            pieces.back().lengthMs += run.lengthMs;
            pieces.back().dropoutMs += run.lengthMs;
            continue;
        }
        const bool newPiece = pieces.empty() || pieces.back().line != line || (head && inBody);
        if (newPiece) {
            pieces.push_back({line, run.startMs, 0, 0, head, 0});
            inBody = false;
        }
        HeardPiece& piece = pieces.back();
        piece.lengthMs += run.lengthMs;
        if (head) {
            piece.headMs += run.lengthMs;
        } else if (line >= 0) {
            inBody = true;
        }
    }
    return pieces;
}

std::vector<HeardPiece> SoundPieces(const std::vector<HeardPiece>& pieces) {
    std::vector<HeardPiece> sound;
    std::copy_if(pieces.begin(), pieces.end(), std::back_inserter(sound),
                 [](const HeardPiece& piece) { return piece.line >= 0; });
    return sound;
}

std::vector<HeardJumpBack> HeardJumpsBack(const std::vector<HeardPiece>& pieces) {
    std::vector<HeardJumpBack> jumps;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const int line = pieces[i].line;
        // A pass reaches well into the body; a piece of head alone, or a
        // window of body at a cut, is a line heard for a moment at a jump.
        if (line < 0 || pieces[i].lengthMs - pieces[i].headMs <= kCutMs) {
            continue;
        }
        HeardJumpBack jump{line, 0, 0};
        int otherLine = -1;  // the one other line a jump lets through
        for (std::size_t j = i + 1; j < pieces.size(); ++j) {
            if (pieces[j].line >= 0 && pieces[j].line != line) {
                // Another line heard from its head well into its body is a
                // pass of its own: playback went on, and a later start of
                // this line is no jump back from here.
                if (pieces[j].startsWithHead && pieces[j].lengthMs - pieces[j].headMs > kCutMs) {
                    break;
                }
                if (otherLine >= 0 && pieces[j].line != otherLine) {
                    if (pieces[j].lengthMs > kCutMs) {
                        break;  // a third line: playback went on, no jump back
                    }
                    // A window at the cut whose mixed sound reads as some
                    // other pitch: neither line was heard there.
                    continue;
                }
                otherLine = pieces[j].line;
            }
            if (pieces[j].line == line) {
                if (pieces[j].startsWithHead) {
                    jumps.push_back(jump);
                    break;
                }
                // A window or two of the line's own body at the cut: its
                // own sound, neither wrong nor silent.
                if (pieces[j].lengthMs <= kCutMs) {
                    continue;
                }
                break;
            }
            (pieces[j].line < 0 ? jump.silentMs : jump.wrongMs) += pieces[j].lengthMs;
        }
    }
    return jumps;
}

}  // namespace vorlan::test
