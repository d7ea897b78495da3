// Lines mended by hand: the steps of LineEdits.h made on the current line,
// written back to the subtitle file or kept with the found lines, and one
// step taken back.
#include <string>
#include <utility>

#include "core/Player.h"
#include "core/subtitles/LineEdits.h"
#include "core/subtitles/SubtitleFile.h"
#include "core/text/Text.h"

namespace vorlan {

void Player::SplitLineHere() {
    MendCurrentLine(LineEditKind::Split);
}

void Player::JoinWithNextLine() {
    MendCurrentLine(LineEditKind::Join);
}

void Player::MoveLineStartEarlier() {
    MendCurrentLine(LineEditKind::StartEarlier);
}

void Player::MoveLineStartLater() {
    MendCurrentLine(LineEditKind::StartLater);
}

// Puts back the rows and source kept by the last mend. The step is dropped only once
// TakeLineSource succeeds, so a failed save leaves it there to try again.
void Player::UndoLineEdit() {
    if (!lineEditUndo_) {
        host_.ShowBalloonTip("没有可以撤销的修改", Control::SubtitleTable, 35, 32);
        return;
    }
    if (!TakeLineSource(lineEditUndo_->source)) {
        return;
    }
    LineEditStep step = std::move(*lineEditUndo_);
    lineEditUndo_.reset();
    ShowMendedRows(std::move(step.rows), step.row);
}

// Shared path of the four edits: MendLines works out new rows and a new source from a snapshot,
// and nothing in the player changes until that source has been taken.
void Player::MendCurrentLine(LineEditKind kind) {
    LineEdit edit;
    edit.kind = kind;
    edit.row = table_.CurrentRow();
    edit.positionMs = media_.GetPosition();
    // Whole seconds to milliseconds: a length of 90 gives 90000.
    edit.lastLineEndMs = media_.GetLength() * 1000;
    edit.speed = rowsSpeed_;
    LineEditStep before{CurrentLineSource(), table_.Rows(), edit.row};
    MendedLines mended = MendLines(before.rows, before.source, edit);
    if (!mended.error.empty()) {
        host_.ShowBalloonTip(mended.error, Control::SubtitleTable, 35, 32);
        return;
    }
    // Comes before the undo step and the table are touched, so a failed write leaves both as they
    // were.
    if (!TakeLineSource(mended.source)) {
        return;
    }
    // Replaces any earlier step, so undo reaches back one edit only.
    lineEditUndo_ = std::move(before);
    ShowMendedRows(std::move(mended.rows), edit.row);
    // A moved start is heard at once, while the engine runs.
    const bool moved = kind == LineEditKind::StartEarlier || kind == LineEditKind::StartLater;
    if (moved && state_.pauseEnabled) {
        PlayFrom(TruncateToInt(TextToNumber(state_.lineStartText)));
    }
}

// Copies the text behind the rows shown: the found lines under pauseLinesPath_, or else the
// subtitle file's text with its line breaks.
LineSource Player::CurrentLineSource() const {
    LineSource source;
    source.found = ShowsPauseLines();
    if (source.found) {
        source.foundLines = foundPauseLines_.at(pauseLinesPath_);
    } else {
        source.fileText = lyricFileText_;
        source.lineBreaks = lyricForm_.lineBreaks;
    }
    return source;
}

bool Player::TakeLineSource(const LineSource& source) {
    if (source.found) {
        foundPauseLines_[pauseLinesPath_] = source.foundLines;
        return true;
    }
    // Preset because an inexact form skips the write, which would otherwise supply the reason.
    std::string error = kSubtitleFileNotExact;
    if (!lyricFormExact_ || !WriteSubtitleFile(state_.lyricPathText, source.fileText, lyricForm_,
                                               lyricIdentity_, &error)) {
        host_.ShowBalloonTip("保存失败：" + error, Control::SubtitleTable, 35, 32);
        return false;
    }
    // Updated only after the write succeeds, keeping memory in step with the file.
    lyricFileText_ = source.fileText;
    state_.lyricText = LyricTextOf(lyricFileText_);
    return true;
}

void Player::ShowMendedRows(std::vector<SubtitleRow> rows, int row) {
    table_.Clear();
    for (SubtitleRow& mended : rows) {
        table_.Append(std::move(mended));
    }
    Changed(kTableChanged);
    // Follows the refill, so the row number refers to the new rows.
    SetCurrentRow(row);
    ShowCurrentLine();
    SetLineBounds(row);
    // The media's jump back, when one is announced, goes to the new bounds.
    AnnounceRepeat(TextToNumber(state_.repeatCounter));
}

}  // namespace vorlan
