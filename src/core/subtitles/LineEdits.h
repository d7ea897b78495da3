// Lines mended by hand: a line of the subtitle table split in two at a moment
// of its sound, joined with the next one, or its start moved by a tenth of a
// second (a line ends where the next one starts, so the end of the line
// before it moves too).
//
// A step is made in the lines' source and in the table's rows at once. The
// source of a subtitle file's lines is the file's whole text, and a step
// changes its time tags alone, in the form the time correction writes them:
// a split adds a tag (and a line break before it when it cuts a line of
// text), a join takes the next line's tag away, a move rewrites the line's
// tag. The text read back must give the rows as they were but for the step,
// or the step is not made: a file whose lines cannot be mended that way is
// never changed in any other way. The source of lines found from the pauses
// is the found lines; their rows are numbered anew ("第N句").
//
// The table's times may follow a speed-changed copy (the source's times
// scaled) or a time correction of the table alone: the rows a step leaves
// alone keep their times, and those it makes or moves are placed from the
// line they came from by the difference the step made in the source.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/speed/SpeedTable.h"
#include "core/subtitles/PauseLines.h"
#include "core/subtitles/SubtitleRow.h"
#include "core/text/TextCodec.h"

namespace vorlan {

enum class LineEditKind { Split, Join, StartEarlier, StartLater };

// How far a move takes a line's start, in the lesson's own time.
inline constexpr std::int64_t kLineStartMoveMs = 100;
// The shortest line a split or a move may leave, in the table's time.
inline constexpr std::int64_t kShortestMendedLineMs = 100;

// Where the table's rows come from.
struct LineSource {
    bool found = false;  // lines found from the pauses; else a subtitle file
    // The subtitle file decoded without loss (its own line breaks, a NUL and
    // what follows it kept), and the line break a split writes where the
    // cut line has none of its own (the file's last line).
    std::string fileText;
    LineBreakStyle lineBreaks = LineBreakStyle::CrLf;
    std::vector<PauseLine> foundLines;
    bool operator==(const LineSource&) const = default;
};

// The rows of the subtitle table that `source` gives, in the source's own
// times: a file's as the LRC reader reads them, found lines' as PauseLineRows
// makes them.
std::vector<SubtitleRow> SourceRows(const LineSource& source);

// One step of the learner's on row `row` of the table.
struct LineEdit {
    LineEditKind kind = LineEditKind::Split;
    int row = -1;
    // Split: where the second part starts (the playing position), in the
    // table's time.
    std::int64_t positionMs = 0;
    // Where the table's last line ends (the media's length).
    std::int64_t lastLineEndMs = 0;
    // The speed whose copy the table's times follow (ScaleMs of the
    // source's); none when they are the source's.
    const SpeedRow* speed = nullptr;
};

struct MendedLines {
    // Why the step cannot be made, for the learner (Chinese); a reason about
    // the file begins with "保存失败：". Empty when it was made.
    std::string error;
    LineSource source;              // the source after the step
    std::vector<SubtitleRow> rows;  // the table's rows after the step
};

// The step `edit` on the table's `rows`, read from `source`. A split needs
// the position inside the line and both parts at least
// kShortestMendedLineMs long; a join needs a next line; a move keeps the
// start at 0 or later and the line it shortens at least
// kShortestMendedLineMs long.
//
// A split cuts the line's text where the share of its characters before the
// cut is nearest to the share of the line's time before the position: at the
// start of one of its lines (the tag alone goes there), after a run of
// spaces, or between two characters of which one is not ASCII (Chinese text
// has no spaces), never before a closing punctuation mark ("，", "。", "!",
// ...); of places equally near, a line's start comes first, then a place
// after a space or a Chinese punctuation mark. The first part keeps the text
// before the cut. A text with no such place stays whole with the first
// part, and the second part starts empty.
MendedLines MendLines(const std::vector<SubtitleRow>& rows, const LineSource& source,
                      const LineEdit& edit);

}  // namespace vorlan
