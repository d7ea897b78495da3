// A tone-coded lesson and the reading of a recording of it: which line was
// heard when, whether each pass was heard whole, and what sounded between two
// passes of a line.
//
// Every line is a short head tone followed by a body tone, both of pitches
// that no other part of the lesson uses. So any stretch of the recording
// names its line, a pass that starts late shows a short or missing head, and
// a jump back to a line's start shows as the head following the body even
// when no silence lies between.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/ToneAudio.h"

namespace vorlan::test {

struct ToneLesson {
    // Lines of `lineMs` each, each starting with `headMs` of its head tone.
    // Lengths of whole 10 ms give the usual centisecond tags; others, tags
    // with milliseconds, which put the line changes at every phase of the
    // sound server's blocks.
    ToneLesson(std::vector<int> lineMs, int headMs);

    std::vector<int> lineMs;
    int headMs = 0;
    // The head tone of line i is frequencies[2 i], its body tone
    // frequencies[2 i + 1].
    std::vector<double> frequencies;

    std::int64_t LineStartMs(int line) const;
    std::int64_t LengthMs() const;
    // The sound, for MakeToneMp3.
    std::vector<ToneSegment> Segments() const;
    // The subtitle file: "[mm:ss.cc]line N" (or "[mm:ss.mmm]line N") for
    // each line, CR LF breaks.
    std::string LrcText() const;
};

// One stretch of the recording: a line's sound heard without a break, or
// silence (line -1). A jump back to a line's start begins a new piece even
// when the sound goes on without a gap.
struct HeardPiece {
    int line = -1;
    double startMs = 0;
    double lengthMs = 0;
    double headMs = 0;            // how much of it was the line's head tone
    bool startsWithHead = false;  // it began at the line's start
    // Short silences inside the body (the output running dry for a moment
    // on a loaded machine), counted in lengthMs.
    double dropoutMs = 0;
};

// The recording cut into pieces, windows of `windowMs` classified by their
// dominant pitch (a boundary is placed to within half a window). A silence
// of up to 20 ms inside a line's body, followed by more of that body, is a
// dropout within the piece, not its end.
std::vector<HeardPiece> HeardPieces(const PcmAudio& audio, const ToneLesson& lesson,
                                    double windowMs = 5);

// The sound pieces only, in order.
std::vector<HeardPiece> SoundPieces(const std::vector<HeardPiece>& pieces);

// What was heard between a piece of a line and the next pass of the same
// line that begins at its start, with no sound of that line between: the
// jump back as the listener heard it.
struct HeardJumpBack {
    int line = -1;
    double wrongMs = 0;   // sound of other lines
    double silentMs = 0;  // silence
};
std::vector<HeardJumpBack> HeardJumpsBack(const std::vector<HeardPiece>& pieces);

}  // namespace vorlan::test
