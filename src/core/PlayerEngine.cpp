// The repeat engine: the playback tick with its ten repeat modes, and the
// learner's own line control (jump, repeat, pause, resume).
//
// The engine keeps nothing between ticks but lineEndPassed_: every tick reads
// the fields afresh, so whatever another handler wrote in between takes
// effect at once. A tick on which nothing happens allocates nothing and marks
// nothing for the window.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "core/Player.h"
#include "core/subtitles/SubtitleRow.h"
#include "core/text/Text.h"

namespace vorlan {

namespace {

std::int64_t TextToMs(std::string_view text) {
    return TruncateToInt(TextToNumber(text));
}

// A 0-based row of the subtitle table, as a field holds it.
int TextToRowIndex(std::string_view text) {
    return static_cast<int>(TruncateToInt(TextToNumber(text)));
}

}  // namespace

void Player::PlaybackTick() {
    const std::int64_t position = media_.GetPosition();
    // Whole seconds and whole milliseconds; a failed read (-1) gives 0 in both.
    state_.positionBarValue = position / 1000;
    SetIntegerText(state_.positionText, position < 0 ? 0 : position);

    // A tick that changes nothing leaves every input of the next tick as it
    // was but the position: until the position crosses a bound, the next
    // ticks change nothing either, and the timer may sleep.
    const std::uint32_t earlierChanges = changes_;
    changes_ = 0;
    engineActed_ = false;
    const bool passedBefore = lineEndPassed_;
    RunModes();
    const bool acted = engineActed_ || changes_ != 0 || lineEndPassed_ != passedBefore;
    changes_ |= earlierChanges;
    tickSleepMs_ = acted ? 0 : QuietSleepMs(position);
}

std::int64_t Player::QuietSleepMs(std::int64_t position) {
    // Margin for a timer that fires late and a position that catches up
    // with the sound in a small step; the bound for a length that mpv
    // corrects while playing.
    constexpr std::int64_t kMarginMs = 10;
    constexpr std::int64_t kLongestSleepMs = 250;
    if (IsStopped() && heldStill_) {
        return kSleepUntilWoken;
    }
    if (position < 0) {
        return 0;
    }
    // The position decides through three tests only: past the line's end
    // (a whole millisecond beyond it), in the media's last second (from
    // the length in whole seconds), and at the media's very end (which
    // lies in that last second). A bound already crossed without effect
    // decides nothing more.
    std::int64_t next = kLongestSleepMs + kMarginMs + position;
    const std::int64_t mediaEnd = media_.GetLength() * 1000;
    if (position < mediaEnd) {
        next = std::min(next, mediaEnd);
    }
    const double lineEnd = TextToNumber(state_.lineEndText);
    if (static_cast<double>(position) <= lineEnd) {
        next = std::min(next, static_cast<std::int64_t>(std::floor(lineEnd)) + 1);
    }
    // The media moves up to sleepSpeed_ ms for every ms the timer sleeps.
    const std::int64_t realMs = TruncateToInt(static_cast<double>(next - position) / sleepSpeed_);
    return std::clamp<std::int64_t>(realMs - kMarginMs, 0, kLongestSleepMs);
}

void Player::RunModes() {
    // The block of the mode whose name equals the text runs; a text that
    // names no mode runs none.
    const RepeatMode* mode = FindRepeatMode(state_.repeatModeText);
    if (mode == nullptr) {
        return;
    }
    if (mode->plainRows != PlainRows::None) {
        RunParityMode(*mode);
    } else if (mode->group == ModeGroup::FollowReading) {
        RunDefaultMode(PassForm::FollowReading);
    } else {
        RunDefaultMode(PassForm::Default);
    }
}

// The modes that treat every row alike, "默认" (Default form) and
// "静音跟读(全部)" (FollowReading form): every line is played as many times as
// the count in force says.
void Player::RunDefaultMode(PassForm form) {
    SyncRepeatCount();
    if (state_.activeRepeatCount != "1") {
        // Without armed bounds no line is followed and the end of the media is
        // not looked for.
        if (state_.lineLoopArmed && !state_.lineStartText.empty() && !state_.lineEndText.empty()) {
            CountAtLineEnd(form);
        }
        return;
    }
    if (LineFinished()) {
        MoveToNextLine();
    }
    CheckMediaEnd(false);
}

void Player::RunParityMode(const RepeatMode& mode) {
    const bool plainRowsOdd = mode.plainRows == PlainRows::Odd;
    const auto onPlainRow = [this, plainRowsOdd] {
        return IsOddLineNumber(table_.Cell(table_.CurrentRow(), 2)) == plainRowsOdd;
    };
    const bool silentLine =
        mode.group == ModeGroup::SilentFirst || mode.group == ModeGroup::SilentSecond;

    // Count "1": every row is played once; the silent-line modes restate the
    // row's volume on every tick.
    if (state_.activeRepeatCount == "1") {
        if (silentLine) {
            if (onPlainRow()) {
                ApplyVolume();
            } else {
                MuteOutput();
            }
        }
        if (LineFinished()) {
            MoveToNextLine();
            SyncRepeatCount();
        }
        CheckMediaEnd(false);
    }

    // Checked after the count-1 path, which may have brought a larger count
    // into force. The kind of row is checked anew after each step, since the
    // first step may move to the next row.
    if (!(TextToNumber(state_.activeRepeatCount) > 1)) {
        return;
    }
    switch (mode.group) {
        case ModeGroup::FollowReading:
            if (onPlainRow()) {
                PlayOnce(true);
            }
            if (!onPlainRow()) {
                RepeatRow(PassForm::FollowReading);
            }
            break;
        case ModeGroup::SilentFirst:
            if (onPlainRow()) {
                PlayOnce(true);
            }
            if (!onPlainRow()) {
                MuteOutput();
                RepeatRow(PassForm::Default);
            }
            break;
        case ModeGroup::SilentSecond:
            // The row with sound's step ends the tick, also when its last
            // pass moves on to a muted row: that row's step begins with the
            // next tick.
            if (onPlainRow()) {
                ApplyVolume();
                SyncRepeatCount();
                if (state_.activeRepeatCount != "1" && state_.lineLoopArmed &&
                    !state_.lineStartText.empty() && !state_.lineEndText.empty()) {
                    CountAtLineEnd(PassForm::Default);
                }
            } else {
                MuteOutput();
                RepeatRow(PassForm::Default);
            }
            break;
        case ModeGroup::ReadOnce:
            if (onPlainRow()) {
                PlayOnce(false);
            }
            if (!onPlainRow()) {
                RepeatRow(PassForm::ReadOnce);
            }
            break;
        case ModeGroup::Default:
            break;  // every row alike: no parity mode
    }
}

// The counting step: a pass whose end an earlier tick saw is counted now; a
// pass seen past its end is only flagged, to be counted on the next tick.
// A media standing at its very end has finished the line too: the position
// never passes the end, and a line may end at the length itself (whole
// seconds) or after it (subtitles made for a longer recording).
// A pass running with the counter at 0 (the first of a track, or of a row
// reached from a row played once) is counted as pass 1 only at its end, and
// a jump back follows as for any pass 1: it is announced while it runs.
void Player::CountAtLineEnd(PassForm form) {
    if (lineEndPassed_) {
        CountPass(form);
    } else if (LineFinished() || media_.IsAtEnd()) {
        lineEndPassed_ = true;
    } else if (TextToNumber(state_.repeatCounter) < 1) {
        AnnounceRepeat(1);
    }
}

void Player::CountPass(PassForm form) {
    SetNumberText(state_.repeatCounter, TextToNumber(state_.repeatCounter) + 1);
    Changed(kCounterChanged);
    const double counter = TextToNumber(state_.repeatCounter);

    if (counter > TextToNumber(state_.activeRepeatCount)) {
        // The last pass is over: move on. lineEndPassed_ stays set, so the next
        // tick counts pass 1 of the new line while playback simply runs on.
        if (form == PassForm::ReadOnce) {
            // A count of 1 chosen meanwhile leaves the counter as it stands.
            if (TextToNumber(state_.repeatCountText) > 1) {
                SetRepeatCounter("0");
            }
            MoveToNextLine();
            CheckMediaEnd(false);
            if (TextToNumber(state_.repeatCountText) > 1) {
                SetRepeatCounter("0");
            }
        } else {
            SetRepeatCounter("0");
            MoveToNextLine();
            CheckMediaEnd(true);
        }
        return;
    }

    // The volume for the pass about to begin: pass 1 heard, later ones muted.
    if (form == PassForm::FollowReading) {
        if (counter == 1) {
            ApplyVolume();
        } else if (counter > 1) {
            MuteOutput();
        }
    }
    ShowCurrentLine();
    if (counter > 1) {
        PlayFrom(TextToMs(state_.lineStartText));
    }
    AnnounceRepeat(counter);
    lineEndPassed_ = false;
}

// A pass numbered below the count in force is followed by a jump back to the
// line's start when it ends, as long as the engine runs (while paused, a line
// played by hand runs on): the media player is told, so that it may join the
// two passes without a gap. What the engine does does not change.
void Player::AnnounceRepeat(double counter) {
    const bool again = state_.pauseEnabled && counter >= 1 &&
                       counter < TextToNumber(state_.activeRepeatCount) &&
                       !state_.lineStartText.empty() && !state_.lineEndText.empty();
    media_.ExpectJumpBack(again ? TextToMs(state_.lineEndText) : -1,
                          again ? TextToMs(state_.lineStartText) : -1);
}

// A row played once while the count in force is above 1. It never reads or
// writes lineEndPassed_, so a flag left by the repeated row before carries
// over to the next repeated row.
void Player::PlayOnce(bool applyVolume) {
    if (applyVolume) {
        ApplyVolume();
    }
    SetRepeatCounter("1");
    if (LineFinished()) {
        MoveToNextLine();
        if (table_.CurrentRow() != table_.RowCount() - 1) {
            SyncRepeatCount();
        }
        SetRepeatCounter("0");
    }
    CheckMediaEnd(false);
}

// A repeated row of a parity mode; unlike the default mode it does not look
// at lineLoopArmed or at empty bounds.
void Player::RepeatRow(PassForm form) {
    SyncRepeatCount();
    CountAtLineEnd(form);
}

// Strictly past the end: a position equal to the line's end has not finished it.
bool Player::LineFinished() const {
    return TextToNumber(state_.positionText) > TextToNumber(state_.lineEndText);
}

// The bounds of row `row`: its start, and the next row's start or, for the
// last row, the media length in whole seconds.
void Player::SetLineBounds(int row) {
    state_.lineStartText = table_.Cell(row, 0);
    if (row != table_.RowCount() - 1) {
        state_.lineEndText = table_.Cell(row + 1, 0);
    } else {
        SetIntegerText(state_.lineEndText, media_.GetLength() * 1000);
    }
}

void Player::SetRepeatCounter(std::string_view text) {
    if (state_.repeatCounter != text) {
        state_.repeatCounter.assign(text);
        Changed(kCounterChanged);
    }
}

void Player::MoveToNextLine() {
    SetCurrentRow(table_.CurrentRow() + 1);
    // One past the last row leaves the table without a current row; the
    // bounds then come from the rows as they are (empty start).
    SetLineBounds(table_.CurrentRow());
    ShowCurrentLine();
}

// The media is at its end when the position in whole seconds equals the
// length in whole seconds: during its last fraction of a second and at its
// very end. A closed player (position -1, length 0: a conversion holds it
// closed) has not played to any end.
void Player::CheckMediaEnd(bool resetCounter) {
    const std::int64_t position = media_.GetPosition();
    if (position < 0 || position / 1000 != media_.GetLength()) {
        return;
    }
    state_.positionBarValue = 0;
    if (resetCounter) {
        SetRepeatCounter("0");
    }
    media_.Stop();
    heldStill_ = true;
    MarkStopped();
    OnTrackEnd();
}

void Player::SyncRepeatCount() {
    if (state_.activeRepeatCount != state_.repeatCountText) {
        state_.activeRepeatCount = state_.repeatCountText;
        engineActed_ = true;
    }
}

void Player::TrackHoveredRow(int row, int column) {
    if (row < 0) {
        state_.hoverRowText = "-1";
        return;
    }
    SetIntegerText(state_.hoverRowText, row);
    SetIntegerText(state_.hoverColumnText, column);
}

void Player::JumpToLine() {
    const int row = TextToRowIndex(state_.hoverRowText);
    SetCurrentRow(row);
    Changed(kTableFocusRequested);
    // A muted follow-reading pass must not carry over to the chosen line.
    ApplyVolume();
    if (table_.Cell(0, 0).empty()) {
        return;
    }
    if (!state_.pauseEnabled) {
        ResumePlayback();
    }
    SetRepeatCounter("1");
    state_.lineLoopArmed = true;
    SetLineBounds(row);
    ShowCurrentLine();
    PlayFrom(TextToMs(state_.lineStartText));
    AnnounceRepeat(1);
    stopped_ = false;
}

void Player::JumpToRow(int row) {
    // The pointer's row is the mouse's: it is lent to the jump, not taken.
    const std::string hovered = state_.hoverRowText;
    SetIntegerText(state_.hoverRowText, row);
    JumpToLine();
    state_.hoverRowText = hovered;
}

// Plays the current line again from its start. It leaves the paused state
// alone: while paused the media plays but the engine stays stopped until the
// learner resumes.
void Player::RepeatCurrentLine() {
    SetRepeatCounter("1");
    state_.lineLoopArmed = true;
    ApplyVolume();
    SetLineBounds(table_.CurrentRow());
    ShowCurrentLine();
    PlayFrom(TextToMs(state_.lineStartText));
    AnnounceRepeat(1);
}

void Player::PlayFrom(std::int64_t ms) {
    heldStill_ = false;
    media_.Play(ms);
    if (ms >= 0) {
        sleepSpeed_ = playbackSpeed_;  // the sound of an earlier speed is dropped
    }
}

void Player::PausePlayback() {
    SetPlaybackTimer(0);
    media_.TogglePause();
    SetPauseButtons(true);
}

void Player::ResumePlayback() {
    PlayFrom(-1);
    SetPlaybackTimer(1);
    SetPauseButtons(false);
}

void Player::PauseOrResume() {
    if (state_.resumeEnabled) {
        ResumePlayback();
    } else if (state_.pauseEnabled) {
        PausePlayback();
    }
}

}  // namespace vorlan
