// The lesson loaded now: its audio paired with its subtitle file, the rows
// read from that file or found from the pauses of its sound, the time
// correction written back to the file, and the lines mended by hand.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/display/SubtitleDisplay.h"
#include "core/engine/LineEngine.h"
#include "core/speed/SpeedTable.h"
#include "core/stage/PlayerStage.h"
#include "core/subtitles/LineEdits.h"
#include "core/subtitles/LrcReader.h"
#include "core/subtitles/PauseLines.h"
#include "core/text/FileIO.h"
#include "core/text/TextCodec.h"

namespace vorlan {

// A line of a lesson as the learner marks it: where it is in the lesson's own
// file and time, whatever copy of it plays.
struct LessonLine {
    std::string text;        // as the subtitle table holds it
    std::string lessonPath;  // the lesson's own file, not its speed copy
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
};

class Lesson {
  public:
    Lesson(PlayerStage& stage, LineEngine& engine, SubtitleDisplay& display)
        : stage_(stage), engine_(engine), display_(display) {
        display_.FollowWordTimes(tags_.words);
    }

    // Loads the track that songPathText names (or the entry's, with the
    // speed box ticked) with its paired subtitle file and starts it at its
    // first line.
    void LoadTrack();
    // Loads `path` as the subtitle file of a track without audio of its own
    // (the command line's correction): as LoadTrack, with no audio path to
    // pair a subtitle file with.
    void LoadSubtitleFile(const std::string& path);
    // Counts LoadTrack's reads: a track change makes it differ.
    std::uint64_t Loads() const { return loads_; }
    // What the subtitle file says beside its rows: title, artist, album and
    // the word times (none for lines found from the pauses).
    const LrcLines& FileTags() const { return tags_; }
    // The current row as a line of the lesson: the lesson's own file (the
    // entry's while its speed copy plays) and the line's start and end
    // (the next row's start, the media's length for the last row) in the
    // lesson's own time, unscaled while the rows follow a speed copy.
    // Nothing without a current row.
    std::optional<LessonLine> CurrentLine() const;
    // A time of the lesson's own as the table's rows hold it now: scaled
    // while they follow a speed copy.
    std::int64_t TableTimeMs(std::int64_t lessonMs) const;

    // ---- Lines found from the pauses. A track whose subtitle file is
    // missing or gives no rows gets one line per stretch of speech: LoadTrack
    // asks the host to find them (SearchPauseLines) and the track plays on
    // without lines meanwhile. The lines found are kept for the run, so that
    // loading the track again shows them at once.
    //
    // The lines of the host's search `search`: when they belong to the track
    // loaded now, they become its rows, the row that plays now is current,
    // and the repeat modes work on them from the next tick on. Lines of an
    // earlier track are dropped.
    void TakePauseLines(std::uint64_t search, const std::vector<PauseLine>& lines);
    // The rows are lines found from the pauses (the table's menu offers to
    // save them).
    bool ShowsPauseLines() const { return pauseLines_ == PauseLinesState::Shown; }
    // The lines of the track loaded are being searched for.
    bool SearchesPauseLines() const { return pauseLines_ == PauseLinesState::Searching; }
    // For the status line: "正在按停顿分句…" while the lines are searched for,
    // "已按停顿分句" while the rows are lines found from the pauses, else empty.
    std::string_view PauseLinesNote() const;
    // "保存为LRC字幕": writes the found lines as the track's subtitle file (the
    // one LoadTrack looked for, "lesson.lrc" beside "lesson.mp3") in UTF-8
    // with CR LF line breaks, after asking when a file stands there. From
    // then on the track's subtitles are that file's, as if it had been
    // loaded; a tip at the table tells how the save went.
    void SavePauseLines();

    // ---- Time correction.
    void ShowTimeCorrectionTip();
    // Shifts the table's rows by the offset chosen at once, then, once the
    // window has shown them, writes the file read with its time tags
    // shifted: the file and text as they were when asked, also when a track
    // change came in between.
    void ApplyTimeCorrection();
    // The table's times scaled to the speed box's speed, for a speed copy.
    void RescaleSubtitleTimes();
    double TimeOffsetSeconds() const { return timeOffsetSeconds_; }

    // ---- Lines mended by hand: the steps of LineEdits.h on the current
    // line, for a subtitle file's lines and for lines found from the pauses
    // alike. A step shows at once and the engine follows it: the current
    // line stays current with its new bounds (the first part of a split, the
    // joined line), and a moved start is played at once while the engine
    // runs. A subtitle file is written back at once (only its changed tags,
    // and only while it is still the file read); found lines keep the step
    // until "保存为LRC字幕". A step that cannot be made, or whose file cannot
    // be written, changes nothing and says why in a tip at the table
    // ("保存失败：..." for the file).
    void MendCurrentLine(LineEditKind kind);
    // "撤销": takes the last step back, the file's bytes and the rows as they
    // were before it. One step only; loading a track, a time correction and
    // saving found lines leave nothing to take back.
    void UndoLineEdit();

  private:
    // The subtitle file as the time correction is to write it: what was
    // read when it was asked for.
    struct CorrectionJob {
        std::string path;
        std::string fileText;
        TextForm form;
        bool exact = false;
        FileIdentity identity;
        std::uint64_t load = 0;
    };
    void WriteCorrection(const CorrectionJob& job);

    // Starts the search for the lines of `path`, or shows those found before.
    void FindLinesFromPauses(const std::string& path);
    // Appends the rows of `lines`; they are shown when there is any.
    void AppendPauseLines(const std::vector<PauseLine>& lines);

    // What a step changed, as it was before it: to be taken back.
    struct LineEditStep {
        LineSource source;
        std::vector<SubtitleRow> rows;
        int row = -1;
    };
    // The source of the table's rows now.
    LineSource CurrentLineSource() const;
    // Makes `source` the lines' source: a subtitle file written (false, with
    // the tip, when it cannot be), found lines kept for the run.
    bool TakeLineSource(const LineSource& source);
    // Puts `rows` in the table with `row` current, shown, its bounds set for
    // the engine.
    void ShowMendedRows(std::vector<SubtitleRow> rows, int row);

    PlayerStage& stage_;
    LineEngine& engine_;
    SubtitleDisplay& display_;

    // Keeps what the file's text says beside its rows (they are the table's).
    void TakeFileTags(LrcLines lines);

    double timeOffsetSeconds_ = 0.0;
    LrcLines tags_;
    TextForm fileForm_;  // how the loaded subtitle file was stored
    // The loaded subtitle file decoded without loss (its own line breaks, a
    // NUL and what follows it kept): what the time correction writes back.
    // lyricText is its normalised CR LF form.
    std::string fileText_;
    bool fileFormExact_ = false;  // fileText_ in fileForm_ gives the file's bytes
    FileIdentity fileIdentity_;   // the subtitle file read, or last written
    std::uint64_t loads_ = 0;
    enum class PauseLinesState { None, Searching, Shown };
    PauseLinesState pauseLines_ = PauseLinesState::None;
    std::string pauseLinesPath_;  // the audio file whose lines are searched or shown
    // The speed whose copy the table's times follow (scaled when loaded);
    // nullptr while they are the lesson's own.
    const SpeedRow* rowsSpeed_ = nullptr;
    std::map<std::string, std::vector<PauseLine>> foundPauseLines_;  // by audio file
    std::optional<LineEditStep> lineEditUndo_;
};

}  // namespace vorlan
