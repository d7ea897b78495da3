#include "core/engine/LineEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "core/media/Volume.h"
#include "core/speed/SpeedTable.h"
#include "core/text/Text.h"

namespace vorlan {

namespace {

// How far before the media's end a pause to speak turns back to the line's
// end, so that the media never plays out while the pause lasts.
constexpr std::int64_t kSpeakPauseEndMarginMs = 200;

std::int64_t TextToMs(std::string_view text) {
    return TruncateToInt(TextToNumber(text));
}

}  // namespace

void LineEngine::Tick() {
    const std::int64_t position = stage_.media.GetPosition();
    // Whole seconds and whole milliseconds; a failed read (-1) gives 0 in both.
    stage_.state.positionBarValue = position / 1000;
    SetIntegerText(stage_.state.positionText, position < 0 ? 0 : position);

    // A tick that changes nothing leaves every input of the next tick as it
    // was but the position: until the position crosses a bound, the next
    // ticks change nothing either, and the timer may sleep.
    const std::uint32_t earlierChanges = stage_.changes;
    stage_.changes = 0;
    engineActed_ = false;
    const bool passedBefore = lineEndPassed_;
    const int row = stage_.table.CurrentRow();
    ticking_ = true;
    lineDone_ = false;
    if (!HoldForPlayingBack() && !HoldForSpeaking(position)) {
        RunModes();
    }
    ticking_ = false;
    FollowSpeakWindow();
    const bool acted = engineActed_ || stage_.changes != 0 || lineEndPassed_ != passedBefore;
    stage_.changes |= earlierChanges;
    tickSleepMs_ = acted ? 0 : QuietSleepMs(position);
    if (lineDone_) {
        lineDone_ = false;
        events_.OnLineDone(row);
        tickSleepMs_ = 0;
    }
}

std::int64_t LineEngine::QuietSleepMs(std::int64_t position) {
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
    const std::int64_t mediaEnd = stage_.media.GetLength() * 1000;
    if (position < mediaEnd) {
        next = std::min(next, mediaEnd);
    }
    if (speakPause_) {
        next = std::min({next, speakPause_->fromMs + speakPause_->leftMs,
                         stage_.media.GetLengthMs() - kSpeakPauseEndMarginMs});
    }
    const double lineEnd = TextToNumber(stage_.state.lineEndText);
    if (static_cast<double>(position) <= lineEnd) {
        next = std::min(next, static_cast<std::int64_t>(std::floor(lineEnd)) + 1);
    }
    // The media moves up to sleepSpeed_ ms for every ms the timer sleeps.
    const std::int64_t realMs = TruncateToInt(static_cast<double>(next - position) / sleepSpeed_);
    return std::clamp<std::int64_t>(realMs - kMarginMs, 0, kLongestSleepMs);
}

void LineEngine::RunModes() {
    // The block of the mode whose name equals the text runs; a text that
    // names no mode runs none.
    const RepeatMode* mode = FindRepeatMode(stage_.state.repeatModeText);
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
void LineEngine::RunDefaultMode(PassForm form) {
    SyncRepeatCount();
    if (stage_.state.activeRepeatCount != "1") {
        // Without armed bounds no line is followed and the end of the media is
        // not looked for.
        if (stage_.state.lineLoopArmed && !stage_.state.lineStartText.empty() &&
            !stage_.state.lineEndText.empty()) {
            CountAtLineEnd(form);
        }
        return;
    }
    if (LineFinished()) {
        MoveToNextLine();
    }
    CheckMediaEnd(false);
}

void LineEngine::RunParityMode(const RepeatMode& mode) {
    const bool plainRowsOdd = mode.plainRows == PlainRows::Odd;
    const auto onPlainRow = [this, plainRowsOdd] {
        return IsOddLineNumber(stage_.table.LineNumber(stage_.table.CurrentRow())) == plainRowsOdd;
    };
    const bool silentLine =
        mode.group == ModeGroup::SilentFirst || mode.group == ModeGroup::SilentSecond;

    // Count "1": every row is played once; the silent-line modes restate the
    // row's volume on every tick.
    if (stage_.state.activeRepeatCount == "1") {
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
    if (!(TextToNumber(stage_.state.activeRepeatCount) > 1)) {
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
                if (stage_.state.activeRepeatCount != "1" && stage_.state.lineLoopArmed &&
                    !stage_.state.lineStartText.empty() && !stage_.state.lineEndText.empty()) {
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
void LineEngine::CountAtLineEnd(PassForm form) {
    if (lineEndPassed_) {
        CountPass(form);
    } else if (LineFinished() || stage_.media.IsAtEnd()) {
        lineEndPassed_ = true;
    } else if (TextToNumber(stage_.state.repeatCounter) < 1) {
        AnnounceRepeat(1);
    }
}

void LineEngine::CountPass(PassForm form) {
    double passes = TextToNumber(stage_.state.repeatCounter) + 1;
    // A track's first pass, counted as pass 1 at its end, is joined to pass
    // 2 by a media told to; where the engine jumps back itself, pass 2
    // follows at once, as heard.
    if (passes == 1 && PassesDiffer() && LineFinished()) {
        passes = 2;
    }
    SetNumberText(stage_.state.repeatCounter, passes);
    stage_.Changed(kCounterChanged);
    const double counter = passes;
    const double speedBefore = playbackSpeed_;

    if (counter > TextToNumber(stage_.state.activeRepeatCount)) {
        // The last pass is over: move on. lineEndPassed_ stays set, so the next
        // tick counts pass 1 of the new line while playback simply runs on.
        FollowSpeedChoice();
        if (form == PassForm::ReadOnce) {
            // A count of 1 chosen meanwhile leaves the counter as it stands.
            if (TextToNumber(stage_.state.repeatCountText) > 1) {
                SetRepeatCounter("0");
            }
            MoveToNextLine();
            CheckMediaEnd(false);
            if (TextToNumber(stage_.state.repeatCountText) > 1) {
                SetRepeatCounter("0");
            }
        } else {
            SetRepeatCounter("0");
            MoveToNextLine();
            CheckMediaEnd(true);
        }
        // The next line's first pass at another speed starts from its
        // start: mpv plays what it holds already at the speed before, a
        // quarter of a second of it.
        if (playbackSpeed_ != speedBefore && !IsStopped() && !stage_.state.lineStartText.empty()) {
            PlayFrom(TextToMs(stage_.state.lineStartText));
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
    FollowSpeedChoice();
    events_.ShowCurrentLine();
    if (counter > 1) {
        PlayFrom(TextToMs(stage_.state.lineStartText));
    }
    AnnounceRepeat(counter);
    lineEndPassed_ = false;
}

// A pass numbered below the count in force is followed by a jump back to the
// line's start when it ends, as long as the engine runs (while paused, a line
// played by hand runs on): the media player is told, so that it may join the
// two passes without a gap. What the engine does does not change.
void LineEngine::AnnounceRepeat(double counter) {
    const bool again = stage_.state.pauseEnabled && counter >= 1 && !PassesDiffer() &&
                       counter < TextToNumber(stage_.state.activeRepeatCount) &&
                       !stage_.state.lineStartText.empty() && !stage_.state.lineEndText.empty();
    stage_.media.ExpectJumpBack(again ? TextToMs(stage_.state.lineEndText) : -1,
                                again ? TextToMs(stage_.state.lineStartText) : -1);
}

// A row played once while the count in force is above 1. It never reads or
// writes lineEndPassed_, so a flag left by the repeated row before carries
// over to the next repeated row.
void LineEngine::PlayOnce(bool applyVolume) {
    if (applyVolume) {
        ApplyVolume();
    }
    SetRepeatCounter("1");
    if (LineFinished()) {
        MoveToNextLine();
        if (stage_.table.CurrentRow() != stage_.table.RowCount() - 1) {
            SyncRepeatCount();
        }
        SetRepeatCounter("0");
    }
    CheckMediaEnd(false);
}

// A repeated row of a parity mode; unlike the default mode it does not look
// at lineLoopArmed or at empty bounds.
void LineEngine::RepeatRow(PassForm form) {
    SyncRepeatCount();
    CountAtLineEnd(form);
}

// Strictly past the end: a position equal to the line's end has not finished it.
bool LineEngine::LineFinished() const {
    return TextToNumber(stage_.state.positionText) > TextToNumber(stage_.state.lineEndText);
}

void LineEngine::SetLineBounds(int row, LineEnd end) {
    stage_.state.lineStartText = stage_.table.Start(row);
    if (end == LineEnd::NextStart || row != stage_.table.RowCount() - 1) {
        stage_.state.lineEndText = stage_.table.Start(row + 1);
    } else {
        SetIntegerText(stage_.state.lineEndText, stage_.media.GetLength() * 1000);
    }
}

void LineEngine::SetRepeatCounter(std::string_view text) {
    if (stage_.state.repeatCounter != text) {
        stage_.state.repeatCounter.assign(text);
        stage_.Changed(kCounterChanged);
        FollowSpeedChoice();
    }
}

void LineEngine::MoveToNextLine() {
    lineDone_ = ticking_;
    stage_.SetCurrentRow(stage_.table.CurrentRow() + 1);
    // One past the last row leaves the table without a current row; the
    // bounds then come from the rows as they are (empty start).
    SetLineBounds(stage_.table.CurrentRow());
    events_.ShowCurrentLine();
}

// The media is at its end when the position in whole seconds equals the
// length in whole seconds: during its last fraction of a second and at its
// very end. A closed player (position -1, length 0: a conversion holds it
// closed) has not played to any end.
void LineEngine::CheckMediaEnd(bool resetCounter) {
    const std::int64_t position = stage_.media.GetPosition();
    if (position < 0 || position / 1000 != stage_.media.GetLength()) {
        return;
    }
    stage_.state.positionBarValue = 0;
    if (resetCounter) {
        SetRepeatCounter("0");
    }
    stage_.media.Stop();
    heldStill_ = true;
    MarkStopped();
    lineDone_ = ticking_;
    events_.OnTrackEnd();
}

void LineEngine::SyncRepeatCount() {
    if (stage_.state.activeRepeatCount != stage_.state.repeatCountText) {
        stage_.state.activeRepeatCount = stage_.state.repeatCountText;
        engineActed_ = true;
    }
}

void LineEngine::ArmLine(int row, LineEnd end) {
    stage_.state.lineLoopArmed = true;
    SetLineBounds(row, end);
}

void LineEngine::ArmTrackStart() {
    stage_.SetCurrentRow(0);
    events_.ShowCurrentLine();
    ArmLine(0, LineEnd::NextStart);
}

void LineEngine::ApplyModeStartVolume() {
    const RepeatMode* mode = FindRepeatMode(stage_.state.repeatModeText);
    if (mode != nullptr && StartsTrackMuted(*mode)) {
        MuteOutput();
    } else {
        ApplyVolume();
    }
}

void LineEngine::StartTrack() {
    speakPause_.reset();
    spokenPass_.reset();
    playingBack_ = false;
    stage_.media.OpenFile(stage_.state.songPathText);
    FollowSpeedChoice();
    stage_.media.Play(0);
    sleepSpeed_ = playbackSpeed_;
    stage_.SetPlaybackTimer(1);
    stage_.state.positionBarMaximum = stage_.media.GetLength();
    ApplyVolume();
    ApplyModeStartVolume();
    FollowSpeakWindow();
}

void LineEngine::JumpToRow(int row) {
    stage_.Changed(kTableFocusRequested);
    StartRow(row);
}

void LineEngine::PlayLine(int row) {
    lineEndPassed_ = false;
    StartRow(row);
}

void LineEngine::StartRow(int row) {
    spokenPass_.reset();
    playingBack_ = false;
    stage_.SetCurrentRow(row);
    // A muted follow-reading pass must not carry over to the chosen line.
    ApplyVolume();
    if (stage_.table.Start(0).empty()) {
        return;
    }
    if (!stage_.state.pauseEnabled) {
        Resume();
    }
    SetRepeatCounter("1");
    ArmLine(row);
    events_.ShowCurrentLine();
    PlayFrom(TextToMs(stage_.state.lineStartText));
    AnnounceRepeat(1);
    stopped_ = false;
    FollowSpeakWindow();
}

// Plays the current line again from its start. It leaves the paused state
// alone: while paused the media plays but the engine stays stopped until the
// learner resumes.
void LineEngine::RepeatCurrentLine() {
    spokenPass_.reset();
    playingBack_ = false;
    SetRepeatCounter("1");
    ApplyVolume();
    ArmLine(stage_.table.CurrentRow());
    events_.ShowCurrentLine();
    PlayFrom(TextToMs(stage_.state.lineStartText));
    AnnounceRepeat(1);
    FollowSpeakWindow();
}

void LineEngine::PlayLineBack() {
    spokenPass_.reset();
    ApplyVolume();
    ArmLine(stage_.table.CurrentRow());
    events_.ShowCurrentLine();
    stage_.media.ExpectJumpBack(-1, -1);
    PlayFrom(TextToMs(stage_.state.lineStartText));
    playingBack_ = true;
    stage_.SetPlaybackTimer(1);
    SetPauseButtons(false);
    FollowSpeakWindow();
}

bool LineEngine::HoldForPlayingBack() {
    if (!playingBack_) {
        return false;
    }
    if (LineFinished() || stage_.media.IsAtEnd()) {
        Pause();
        events_.OnLinePlayedBack();
    }
    return true;
}

void LineEngine::FollowSpeakWindow() {
    std::optional<SpeakWindow> wanted;
    const int row = stage_.table.CurrentRow();
    if (volumeRequest_ == kMutedRequest && !stopped_ && !lineEndPassed_ &&
        stage_.state.pauseEnabled && stage_.state.playbackTimerPeriod != 0 && row >= 0 &&
        row < stage_.table.RowCount()) {
        wanted =
            SpeakWindow{row, TextToNumber(stage_.state.repeatCounter), speakPause_.has_value()};
    }
    if (wanted == speakWindow_) {
        return;
    }
    if (speakWindow_) {
        speakWindow_.reset();
        events_.OnSpeakWindowClosed();
    }
    if (wanted) {
        speakWindow_ = wanted;
        events_.OnSpeakWindowOpened();
    }
}

void LineEngine::PlayFrom(std::int64_t ms) {
    if (ms >= 0) {
        speakPause_.reset();
    }
    heldStill_ = false;
    stage_.media.Play(ms);
    if (ms >= 0) {
        sleepSpeed_ = playbackSpeed_;  // the sound of an earlier speed is dropped
    }
}

void LineEngine::Pause() {
    playingBack_ = false;
    stage_.SetPlaybackTimer(0);
    stage_.media.TogglePause();
    SetPauseButtons(true);
    FollowSpeakWindow();
}

void LineEngine::Resume() {
    playingBack_ = false;
    PlayFrom(-1);
    stage_.SetPlaybackTimer(1);
    SetPauseButtons(false);
    FollowSpeakWindow();
}

void LineEngine::PauseOrResume() {
    if (stage_.state.resumeEnabled) {
        Resume();
    } else if (stage_.state.pauseEnabled) {
        Pause();
    }
}

void LineEngine::SetPauseButtons(bool paused) {
    const bool changed = stage_.state.resumeEnabled != paused;
    stage_.state.pauseEnabled = !paused;
    stage_.state.resumeEnabled = paused;
    if (!paused) {
        stopped_ = false;
    }
    stage_.Changed(kButtonsChanged);
    if (changed) {
        events_.OnPauseChanged();
    }
}

void LineEngine::ResetRepeatState() {
    if (TextToNumber(stage_.state.repeatCountText) > 1) {
        stage_.state.activeRepeatCount = stage_.state.repeatCountText;
    }
    ResetRepeatCounter();
}

void LineEngine::ResetRepeatCounter() {
    const double count = TextToNumber(stage_.state.repeatCountText);
    if (count > 1) {
        stage_.state.repeatCounter = "0";
    } else if (count == 1) {
        stage_.state.repeatCounter = "1";
    } else {
        return;
    }
    stage_.Changed(kCounterChanged);
    FollowSpeedChoice();
}

void LineEngine::ApplyVolume() {
    const std::uint32_t value =
        DeviceVolumeValue(stage_.state.volumePercent, stage_.state.volumePercent);
    if (volumeRequest_ != static_cast<std::int64_t>(value)) {
        volumeRequest_ = value;
        engineActed_ = true;
    }
    stage_.audio.SetWaveVolume(value);
}

void LineEngine::MuteOutput() {
    if (volumeRequest_ != kMutedRequest) {
        volumeRequest_ = kMutedRequest;
        engineActed_ = true;
    }
    stage_.audio.MuteOutput();
}

double LineEngine::WantedSpeed() const {
    const StateFields& state = stage_.state;
    const SpeedRow* speed = FindSpeed(state.speedText);
    const double chosen = state.realTimeSpeedChecked && speed != nullptr && !SpeedCopyPlays(state)
                              ? RealTimeSpeed(*speed)
                              : 1.0;
    const SpeedStepsItem* steps = FindSpeedSteps(state.speedStepsText);
    if (steps == nullptr || steps->count == 0) {
        return chosen;
    }
    return chosen * PassSpeed(*steps, std::max(1.0, TextToNumber(state.repeatCounter)));
}

bool LineEngine::PassesDiffer() const {
    const SpeakPauseItem* pause = FindSpeakPause(stage_.state.speakPauseText);
    const SpeedStepsItem* steps = FindSpeedSteps(stage_.state.speedStepsText);
    return (pause != nullptr && pause->lineLengths > 0) || (steps != nullptr && steps->count > 0);
}

bool LineEngine::HoldForSpeaking(std::int64_t position) {
    StateFields& state = stage_.state;
    if (speakPause_) {
        SpeakPause& pause = *speakPause_;
        const std::int64_t ran = position - pause.fromMs;
        if (position >= 0 && ran < pause.leftMs) {
            const std::int64_t lengthMs = stage_.media.GetLengthMs();
            if (stage_.media.IsAtEnd() || position >= lengthMs - kSpeakPauseEndMarginMs) {
                // Near the media's end the rest runs on from the line's start
                // again, still muted: the pause lasts whatever line it
                // follows, the last one too, which ends with the media. Each
                // run takes the clock some way on, also for a line within the
                // margin.
                pause.leftMs -= std::max<std::int64_t>(0, ran);
                pause.fromMs = std::clamp<std::int64_t>(
                    pause.lineStartMs, 0,
                    std::max<std::int64_t>(0, lengthMs - 2 * kSpeakPauseEndMarginMs));
                stage_.media.Play(pause.fromMs);
                heldStill_ = false;
            }
            return true;
        }
        const bool closed = position < 0;
        // On from just past the line's end: the modes see the pass end as
        // they would have without the pause, and a pass end they only flag
        // is counted at once, so that nothing of the next line is heard.
        const std::int64_t resume = speakPause_->lineEndMs + 1;
        speakPause_.reset();
        engineActed_ = true;
        if (!closed) {
            PlayFrom(resume);
            SetIntegerText(state.positionText, resume);
        }
        ApplyVolume();
        const bool passedBefore = lineEndPassed_;
        RunModes();
        if (!passedBefore && lineEndPassed_) {
            RunModes();
        }
        return true;
    }
    const SpeakPauseItem* pause = FindSpeakPause(state.speakPauseText);
    // A media standing at its very end has finished the line, as for the
    // modes: the last line may end with the media.
    if (pause == nullptr || pause->lineLengths <= 0 || volumeRequest_ == kMutedRequest ||
        state.lineStartText.empty() || state.lineEndText.empty() ||
        !(LineFinished() || stage_.media.IsAtEnd())) {
        return false;
    }
    std::pair<std::string, std::string> pass{state.lineEndText, state.repeatCounter};
    if (spokenPass_ == pass) {
        return false;
    }
    spokenPass_ = std::move(pass);
    const double start = TextToNumber(state.lineStartText);
    const double end = TextToNumber(state.lineEndText);
    const double length = std::max(0.0, end - start);
    speakPause_ = SpeakPause{TruncateToInt(end), TruncateToInt(pause->lineLengths * length),
                             TruncateToInt(start), TruncateToInt(end)};
    MuteOutput();
    engineActed_ = true;
    return true;
}

std::int64_t LineEngine::SpeakPauseLeftMs() const {
    if (!speakPause_) {
        return 0;
    }
    const std::int64_t left =
        speakPause_->leftMs - (stage_.media.GetPosition() - speakPause_->fromMs);
    return std::max<std::int64_t>(0, TruncateToInt(static_cast<double>(left) / playbackSpeed_));
}

void LineEngine::FollowSpeedChoice() {
    const double wanted = WantedSpeed();
    if (wanted != playbackSpeed_) {
        // Until the next seek, the sound made at the earlier speed may still
        // be heard first.
        sleepSpeed_ = std::max(sleepSpeed_, wanted);
        playbackSpeed_ = wanted;
        stage_.media.SetSpeed(wanted);
    }
}

void LineEngine::MarkStopped() {
    stopped_ = true;
    playingBack_ = false;
    stage_.Changed(kPlaybackStopped);
    FollowSpeakWindow();
}

void LineEngine::Rewind() {
    stage_.media.Stop();
    ArmTrackStart();
    ResetRepeatState();
    stage_.Changed(kCounterChanged);
    ApplyModeStartVolume();
    FollowSpeakWindow();
}

}  // namespace vorlan
