/*
 * Takes the learner's choices and key actions, and hands the work to the parts that do it: engine,
 * lesson, playlist, speed, study, review and voice. These share one stage, whose state holds the
 * current choices. A typical setter writes its text there, announces kControlsChanged, lets the
 * engine or the display act, and ends with KeepChoices. The engine and display calls are given no
 * value, so the state has to be written before them. The Take functions do the first steps without
 * keeping the choice.
 */
#include "core/player/Player.h"

#include <algorithm>

#include "core/speed/SpeedTable.h"
#include "core/subtitles/BilingualLine.h"
#include "core/subtitles/TimeText.h"
#include "core/text/Text.h"

namespace vorlan {

// Members are initialised in the order the class declares them, not the order listed here, and the
// later ones are handed references to the earlier ones. The settings path is taken from
// stage_.dataDir because context.dataDir has been moved from by then. engine_ receives *this while
// the parts after it do not exist yet, so nothing may be reached through it before construction
// ends.
Player::Player(PlayerContext context)
    : stage_(context.media, context.audio, context.host, context.lyrics,
             std::move(context.dataDir)),
      tools_(context.tools),
      settings_(DisplaySettingsPath(stage_.dataDir)),
      display_(stage_, settings_),
      engine_(stage_, *this),
      lesson_(stage_, engine_, display_),
      playlist_(stage_, engine_, lesson_, display_),
      speed_(stage_, engine_, lesson_, playlist_, tools_),
      study_(stage_),
      review_(stage_, engine_, lesson_, study_),
      voice_(stage_, engine_, context.voice) {}

// The new volume is applied at once, while keeping it may be put off: volumeWaits_ notes that it
// is still owed.
void Player::SetVolumeSlider(int percent) {
    MoveVolumeSlider(percent);
    // Before the data folder is held (a restored volume), nothing is kept.
    volumeWaits_ = holdsDataFolder_;
    KeepSetVolume();
}

// Keeps an owed volume only when a second has passed since choicesKeptAt_. One set 300 ms after
// the last keeping goes on waiting until a later call finds the second over, so this has to be
// called again after the slider rests. The steady clock makes the wait independent of changes to
// the system time.
void Player::KeepSetVolume() {
    // A slider moved by the keys or the wheel, or a desktop's volume ramp,
    // sets many volumes a second; each keeping rewrites the file.
    if (volumeWaits_ &&
        std::chrono::steady_clock::now() - choicesKeptAt_ >= std::chrono::seconds(1)) {
        KeepChoices();
    }
}

void Player::MoveVolumeSlider(int percent) {
    stage_.state.volumePercent = std::clamp(percent, 0, 100);
    engine_.ApplyVolume();
}

// A text that names no mode is stored and kept all the same; only the help tip is left out.
void Player::ChooseRepeatMode(const std::string& text) {
    if (const RepeatMode* mode = TakeRepeatMode(text)) {
        // The odd and even modes count rows; a file with both languages on
        // each row has no rows of one language to single out.
        const std::vector<SubtitleRow>& rows = stage_.table.Rows();
        const bool bothOnEachRow = mode->plainRows != PlainRows::None && HasBilingualLines(rows) &&
                                   !HasTranslationPairs(rows);
        stage_.host.ShowTip(Tip::RepeatModeHelp, bothOnEachRow ? std::string(mode->help) +
                                                                     std::string(kBothOnEachRowNote)
                                                               : std::string(mode->help));
    }
    KeepChoices();
}

void Player::ChooseLanguages(LanguageChoice choice) {
    display_.ChooseLanguages(choice);
    KeepChoices();
}

// The engine says how long the timer may sleep, and the next word to be shown can only shorten
// that.
std::int64_t Player::TickSleepMs() const {
    const std::int64_t sleep = engine_.TickSleepMs();
    // A marker and not a duration, so it must be returned before it gets into the arithmetic
    // below.
    if (sleep == kSleepUntilWoken) {
        return sleep;
    }
    const std::int64_t word = display_.MsToNextWord();
    // A negative value means there is no word to wake for.
    if (word < 0) {
        return sleep;
    }
    // The media moves PlaybackSpeed ms for every ms the timer sleeps.
    const auto untilWord = TruncateToInt(static_cast<double>(word) / engine_.PlaybackSpeed());
    // A word 300 ms away at speed 1.5 is due in 200 ms: with an engine sleep of 500 the result is
    // 200, with one of 120 it stays 120. Truncating wakes the timer a little early rather than
    // late.
    return std::clamp<std::int64_t>(untilWord, 0, sleep);
}

// Returns null when the text names no mode, though the state has taken the text by then. Only
// modes for which ChoosingRestoresVolume holds have the volume applied again.
const RepeatMode* Player::TakeRepeatMode(const std::string& text) {
    stage_.state.repeatModeText = text;
    stage_.Changed(kControlsChanged);
    const RepeatMode* mode = FindRepeatMode(text);
    if (mode != nullptr && ChoosingRestoresVolume(*mode)) {
        engine_.ApplyVolume();
    }
    return mode;
}

void Player::ChooseRepeatCount(const std::string& text) {
    stage_.state.repeatCountText = text;
    stage_.Changed(kControlsChanged);
    engine_.ApplyVolume();
    KeepChoices();
}

void Player::ChooseTimeOffset(const std::string& text) {
    // Stored first, because the tip is asked for without being given the offset.
    TakeTimeOffset(text);
    lesson_.ShowTimeCorrectionTip();
    KeepChoices();
}

void Player::ChooseSpeakPause(const std::string& text) {
    stage_.state.speakPauseText = text;
    stage_.Changed(kControlsChanged);
    KeepChoices();
}

void Player::SetRecordVoice(bool checked) {
    voice_.SetRecording(checked);
    KeepChoices();
}

// Recordings are filed by lesson and row. When an edit changes the number of rows, the rows behind
// it shift: with row 4 removed, the old row 5 becomes row 4 and would be given the wrong
// recording. So all takes of the lesson are dropped then, while an edit that leaves the count
// alone keeps them.
void Player::MendCurrentLine(LineEditKind kind) {
    const int rows = stage_.table.RowCount();
    lesson_.MendCurrentLine(kind);
    if (stage_.table.RowCount() != rows) {
        voice_.ForgetLessonTakes();
    }
}

void Player::ChooseSpeedSteps(const std::string& text) {
    stage_.state.speedStepsText = text;
    stage_.Changed(kControlsChanged);
    engine_.FollowSpeedChoice();
    KeepChoices();
}

void Player::TakeTimeOffset(const std::string& text) {
    stage_.state.timeOffsetText = text;
    stage_.Changed(kControlsChanged);
}

// The speed text, the speed steps and the real-time box each end in FollowSpeedChoice, so the
// engine looks at the choice again whichever of them changed.
void Player::ChooseSpeed(const std::string& text) {
    stage_.state.speedText = text;
    stage_.Changed(kControlsChanged);
    engine_.FollowSpeedChoice();
    KeepChoices();
}

void Player::SetRealTimeSpeed(bool checked) {
    stage_.state.realTimeSpeedChecked = checked;
    stage_.Changed(kControlsChanged);
    engine_.FollowSpeedChoice();
    KeepChoices();
}

// Ticking the box does not call FollowSpeedChoice, unlike choosing a speed; it stores the tick and
// asks the learner to pick a value.
void Player::SetSpeedCheck(bool checked) {
    TakeSpeedCheck(checked);
    if (checked) {
        stage_.host.ShowTip(Tip::SpeedChoice, "请选择变速数值！");
    }
    KeepChoices();
}

void Player::TakeSpeedCheck(bool checked) {
    stage_.state.speedChecked = checked;
    stage_.Changed(kControlsChanged);
}

void Player::SetSingleLineCheck(bool checked) {
    stage_.state.singleLineChecked = checked;
    stage_.Changed(kControlsChanged);
    if (checked) {
        stage_.lyrics.Show();
    } else {
        stage_.lyrics.Hide();
    }
    KeepChoices();
}

void Player::ChooseLyricsFontName(const std::string& text) {
    stage_.state.lyricsFontNameText = text;
    stage_.Changed(kControlsChanged);
    display_.ApplyLyricsFont();
    KeepChoices();
}

void Player::ChooseLyricsFontSize(const std::string& text) {
    stage_.state.lyricsFontSizeText = text;
    stage_.Changed(kControlsChanged);
    display_.ApplyLyricsFont();
    KeepChoices();
}

void Player::ChoosePlayMode(PlayMode mode) {
    playlist_.ChoosePlayMode(mode);
    KeepChoices();
}

// The hotkeys object is passed on for this call only; the choice itself is kept with the others.
void Player::ChooseHotkeys(HotkeyChoice choice, GlobalHotkeys& hotkeys) {
    study_.ChooseHotkeys(choice, hotkeys);
    KeepChoices();
}

void Player::OnHotkey(int id) {
    // An id that stands for no study action is ignored.
    if (const std::optional<StudyAction> action = study_.ActionOf(id)) {
        RunStudyAction(*action);
    }
}

void Player::RunStudyAction(StudyAction action) {
    const StateFields& state = stage_.state;
    switch (action) {
        // One key with three meanings: record at the very end of the playlist, resume when paused,
        // else pause and record. Pressing it twice in mid-lesson therefore records one line and
        // then plays on.
        case StudyAction::Record: {
            const Playlist& entries = playlist_.Entries();
            // With 3 entries and 40 lines this holds at entry row 2 and line row 39, both counted
            // from 0. It is tested before resumeEnabled, so the key still records there when
            // playback could be resumed, and it neither pauses nor resumes.
            const bool lastLineOfLastEntry =
                state.playMode == PlayMode::InOrder &&
                entries.SelectedRow() + 1 == entries.Count() &&
                stage_.table.CurrentRow() + 1 == stage_.table.RowCount();
            if (lastLineOfLastEntry) {
                study_.RecordLine(lesson_.CurrentLine());
            } else if (state.resumeEnabled) {
                engine_.Resume();
            } else {
                // The tip explaining the key appears only while the notebook is empty, thus before
                // the first record.
                if (state.notebookText.empty()) {
                    stage_.host.ShowTip(Tip::StudyKeys,
                                        "现在已经开启记错功能！\r\n\r\n按暂停键进行实时记录！");
                }
                // Paused before CurrentLine is asked, so the line recorded is the one playback
                // stopped on.
                engine_.Pause();
                study_.RecordLine(lesson_.CurrentLine());
            }
            break;
        }
        case StudyAction::Repeat:
            engine_.RepeatCurrentLine();
            break;
        case StudyAction::Previous:
            playlist_.PreviousTrack();
            break;
        case StudyAction::Next:
            playlist_.NextTrack();
            break;
        case StudyAction::PlayPause:
            TogglePlayback();
            break;
    }
}

// Builds the four panes from their titles and the current state: position and length, line number
// and count, repeats done and chosen, and the path with whatever notes apply.
std::array<std::string, 4> Player::StatusLineTexts() {
    const StateFields& state = stage_.state;
    const std::string_view bar = "  ▏";
    std::array<std::string, 4> texts;
    for (std::size_t pane = 0; pane < texts.size(); ++pane) {
        texts[pane] = kStatusPaneTitles[pane];
    }
    texts[0] += PositionTimeText(stage_.media.GetPosition(), false);
    texts[0] += bar;
    texts[0] += LengthTimeText(stage_.media.GetLength());
    texts[0] += "   ";
    texts[1] += state.currentLineNoText;
    texts[1] += bar;
    texts[1] += state.lineCountText;
    texts[2] += state.repeatCounter;
    texts[2] += bar;
    texts[2] += state.repeatCountText;
    // The notes below are each inserted at the front, so the last one added stands first: pause
    // lines, review, speaking pause, speed, path. Moving a block changes that order.
    texts[3] += state.songPathText;
    const SpeedRow* speed = FindSpeed(state.speedText);
    // Shown only when the engine really plays at another speed and the chosen text is a known one;
    // the null test also guards the dereference.
    if (engine_.PlaybackSpeed() != 1.0 && speed != nullptr) {
        texts[3].insert(0, "×" + RealTimeSpeedText(*speed) + std::string(bar));
    }
    if (engine_.InSpeakPause()) {
        // Tenths of a second, rounded up: the pause is over at 0.
        const std::int64_t tenths = (engine_.SpeakPauseLeftMs() + 99) / 100;
        // With 1230 ms left, tenths is 13 and the text reads 1.3; a single millisecond still shows
        // 0.1.
        texts[3].insert(0, "跟读停顿 " + std::to_string(tenths / 10) + "." +
                               std::to_string(tenths % 10) + "秒" + std::string(bar));
    }
    const std::string review = review_.StatusText();
    if (!review.empty()) {
        texts[3].insert(0, review + std::string(bar));
    }
    const std::string_view note = lesson_.PauseLinesNote();
    if (!note.empty()) {
        // Lines found from the pauses are named before the path, which may
        // run beyond the window.
        texts[3].insert(0, std::string(note) + std::string(bar));
    }
    return texts;
}

}  // namespace vorlan
