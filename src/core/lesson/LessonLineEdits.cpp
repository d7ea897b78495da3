// Lines mended by hand: the steps of LineEdits.h made on the current line,
// written back to the subtitle file or kept with the found lines, and one
// step taken back.
#include <string>
#include <utility>

#include "core/lesson/Lesson.h"
#include "core/subtitles/LineEdits.h"
#include "core/subtitles/SubtitleFile.h"
#include "core/text/Text.h"

namespace vorlan {

void Lesson::UndoLineEdit() {
    if (!lineEditUndo_) {
        stage_.host.ShowTip(Tip::SubtitleTableNote, "没有可以撤销的修改");
        return;
    }
    if (!TakeLineSource(lineEditUndo_->source)) {
        return;
    }
    LineEditStep step = std::move(*lineEditUndo_);
    lineEditUndo_.reset();
    ShowMendedRows(std::move(step.rows), step.row);
}

void Lesson::MendCurrentLine(LineEditKind kind) {
    LineEdit edit;
    edit.kind = kind;
    edit.row = stage_.table.CurrentRow();
    edit.positionMs = stage_.media.GetPosition();
    edit.lastLineEndMs = stage_.media.GetLength() * 1000;
    edit.speed = rowsSpeed_;
    LineEditStep before{CurrentLineSource(), stage_.table.Rows(), edit.row};
    MendedLines mended = MendLines(before.rows, before.source, edit);
    if (!mended.error.empty()) {
        stage_.host.ShowTip(Tip::SubtitleTableNote, mended.error);
        return;
    }
    if (!TakeLineSource(mended.source)) {
        return;
    }
    lineEditUndo_ = std::move(before);
    ShowMendedRows(std::move(mended.rows), edit.row);
    // A moved start is heard at once, while the engine runs.
    const bool moved = kind == LineEditKind::StartEarlier || kind == LineEditKind::StartLater;
    if (moved && stage_.state.pauseEnabled) {
        engine_.PlayFrom(TruncateToInt(TextToNumber(stage_.state.lineStartText)));
    }
}

LineSource Lesson::CurrentLineSource() const {
    LineSource source;
    source.found = ShowsPauseLines();
    if (source.found) {
        source.foundLines = foundPauseLines_.at(pauseLinesPath_);
    } else {
        source.fileText = fileText_;
        source.lineBreaks = fileForm_.lineBreaks;
    }
    return source;
}

bool Lesson::TakeLineSource(const LineSource& source) {
    if (source.found) {
        foundPauseLines_[pauseLinesPath_] = source.foundLines;
        return true;
    }
    std::string error = kSubtitleFileNotExact;
    if (!fileFormExact_ || !WriteSubtitleFile(stage_.state.lyricPathText, source.fileText,
                                              fileForm_, fileIdentity_, &error)) {
        stage_.host.ShowTip(Tip::SubtitleTableNote, "保存失败：" + error);
        return false;
    }
    fileText_ = source.fileText;
    stage_.state.lyricText = LyricTextOf(fileText_);
    // A split or join renumbers the rows that the word times name.
    TakeFileTags(ReadLrc(stage_.state.lyricText));
    return true;
}

void Lesson::ShowMendedRows(std::vector<SubtitleRow> rows, int row) {
    stage_.table.Assign(std::move(rows));
    stage_.Changed(kTableChanged);
    stage_.SetCurrentRow(row);
    display_.ShowCurrentLine();
    engine_.SetLineBounds(row);
    // The media's jump back, when one is announced, goes to the new bounds.
    engine_.AnnounceRepeat(TextToNumber(stage_.state.repeatCounter));
}

}  // namespace vorlan
