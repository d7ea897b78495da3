/*
 * Applies the learner's control choices to the playback state and passes their effects to the
 * audio output, the media player and the lyrics display. A choice typically stores its text or
 * flag in state_, raises a bit in changes_ for the window to collect, applies the effect, and ends
 * in KeepChoices so that it reaches the settings file. Volume and speed also leave records for the
 * engine: volumeRequest_ with engineActed_, and sleepSpeed_. The small setters at the end pair a
 * state field with the change bit that makes the window redraw it.
 */
#include "core/Player.h"

#include <algorithm>

#include "core/media/Volume.h"
#include "core/speed/SpeedTable.h"
#include "core/subtitles/TimeText.h"
#include "core/text/Text.h"

namespace vorlan {

// settings_ is built from the member dataDir_, because context.dataDir has been moved from by
// then. This relies on dataDir_ being declared before settings_ in the class, as members are
// initialised in declaration order.
Player::Player(PlayerContext context)
    : media_(context.media),
      audio_(context.audio),
      host_(context.host),
      lyrics_(context.lyrics),
      dataDir_(std::move(context.dataDir)),
      tools_(context.tools),
      settings_(DisplaySettingsPath(dataDir_)) {}

std::string Player::PlaylistFilePath() const {
    return dataDir_ + "/Vorlan播放列表.ini";
}

std::string Player::NotebookFolder() const {
    return dataDir_ + "/记错本";
}

void Player::ApplyVolume() {
    const std::uint32_t value = DeviceVolumeValue(state_.volumePercent, state_.volumePercent);
    // The comparison is made in 64 bits because volumeRequest_ also holds the negative marks
    // kMutedRequest and kNoVolumeRequest, which no unsigned 32-bit device value can equal. After a
    // mute, even an unchanged percentage therefore counts as a new request.
    if (volumeRequest_ != static_cast<std::int64_t>(value)) {
        volumeRequest_ = value;
        engineActed_ = true;
    }
    // The output is set even when the request is unchanged; only engineActed_ depends on a
    // difference.
    audio_.SetWaveVolume(value);
}

void Player::MuteOutput() {
    if (volumeRequest_ != kMutedRequest) {
        volumeRequest_ = kMutedRequest;
        engineActed_ = true;
    }
    audio_.MuteOutput();
}

void Player::SetVolumeSlider(int percent) {
    MoveVolumeSlider(percent);
    // Before the data folder is held (a restored volume), nothing is kept.
    volumeWaits_ = holdsDataFolder_;
    KeepSetVolume();
}

// A volume set 0.4 s after the last keeping stays waiting, and the first call at 1 s or later
// writes it.
void Player::KeepSetVolume() {
    // A slider moved by the keys or the wheel, or a desktop's volume ramp,
    // sets many volumes a second; each keeping rewrites the file.
    if (volumeWaits_ &&
        std::chrono::steady_clock::now() - choicesKeptAt_ >= std::chrono::seconds(1)) {
        KeepChoices();
    }
}

void Player::MoveVolumeSlider(int percent) {
    // Out-of-range input is clamped, so -5 gives 0 and 130 gives 100.
    state_.volumePercent = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
    ApplyVolume();
}

void Player::ChooseRepeatMode(const std::string& text) {
    if (const RepeatMode* mode = TakeRepeatMode(text)) {
        host_.ShowBalloonTip(mode->help, Control::RepeatCountBox, 15, 32);
    }
    KeepChoices();
}

const RepeatMode* Player::TakeRepeatMode(const std::string& text) {
    // The text is stored before the lookup, so a text that names no mode still stays in the state;
    // the caller then gets nullptr and shows no tip.
    state_.repeatModeText = text;
    Changed(kControlsChanged);
    const RepeatMode* mode = FindRepeatMode(text);
    if (mode != nullptr && ChoosingRestoresVolume(*mode)) {
        ApplyVolume();
    }
    return mode;
}

void Player::ChooseRepeatCount(const std::string& text) {
    state_.repeatCountText = text;
    Changed(kControlsChanged);
    ApplyVolume();
    KeepChoices();
}

void Player::ChooseTimeOffset(const std::string& text) {
    TakeTimeOffset(text);
    ShowTimeCorrectionTip();
    KeepChoices();
}

void Player::TakeTimeOffset(const std::string& text) {
    state_.timeOffsetText = text;
    Changed(kControlsChanged);
}

void Player::ChooseSpeed(const std::string& text) {
    state_.speedText = text;
    Changed(kControlsChanged);
    ApplyPlaybackSpeed();
    KeepChoices();
}

void Player::SetRealTimeSpeed(bool checked) {
    state_.realTimeSpeedChecked = checked;
    Changed(kControlsChanged);
    ApplyPlaybackSpeed();
    KeepChoices();
}

bool Player::CopyPlays() const {
    // Without the test for empty, two empty paths would compare equal and count as a playing copy.
    return !state_.convertedWavText.empty() && state_.songPathText == state_.convertedWavText;
}

void Player::ApplyPlaybackSpeed() {
    const SpeedRow* speed = FindSpeed(state_.speedText);
    // An unticked box, a speed outside the table and a playing copy all fall back to 1.0.
    const double wanted = state_.realTimeSpeedChecked && speed != nullptr && !CopyPlays()
                              ? RealTimeSpeed(*speed)
                              : 1.0;
    if (wanted != playbackSpeed_) {
        // Until the next seek, the sound made at the earlier speed may still
        // be heard first.
        sleepSpeed_ = std::max(sleepSpeed_, wanted);
        // Going from 2.0 to 1.0 leaves sleepSpeed_ at 2.0, while going from 1.0 to 1.5 raises it
        // to 1.5.
        playbackSpeed_ = wanted;
        media_.SetSpeed(wanted);
    }
}

void Player::SetSpeedCheck(bool checked) {
    TakeSpeedCheck(checked);
    if (checked) {
        host_.ShowBalloonTip("请选择变速数值！", Control::SpeedBox, 35, 32);
    }
    KeepChoices();
}

void Player::TakeSpeedCheck(bool checked) {
    state_.speedChecked = checked;
    Changed(kControlsChanged);
}

void Player::SetSingleLineCheck(bool checked) {
    state_.singleLineChecked = checked;
    Changed(kControlsChanged);
    if (checked) {
        lyrics_.Show();
    } else {
        lyrics_.Hide();
    }
    KeepChoices();
}

void Player::ChooseLyricsFontName(const std::string& text) {
    state_.lyricsFontNameText = text;
    Changed(kControlsChanged);
    ApplyLyricsFont();
    KeepChoices();
}

void Player::ChooseLyricsFontSize(const std::string& text) {
    state_.lyricsFontSizeText = text;
    Changed(kControlsChanged);
    ApplyLyricsFont();
    KeepChoices();
}

void Player::ApplyLyricsFont() {
    const int size = static_cast<int>(TruncateToInt(TextToNumber(state_.lyricsFontSizeText)));
    lyrics_.ApplyFont(state_.lyricsFontNameText, size, kLyricsBold, kLyricsItalic,
                      kLyricsUnderline);
}

void Player::OnCurrentRowChanged(int row) {
    table_.SetCurrentRow(row);
    SetIntegerText(state_.lineCountText, table_.RowCount());
    // The cell is read through the table's own current row, not `row`, which may lie outside the
    // table.
    state_.currentLineNoText = table_.Cell(table_.CurrentRow(), 2);
}

std::array<std::string, 4> Player::StatusLineTexts() {
    const std::string_view bar = "  ▏";
    std::array<std::string, 4> texts;
    for (std::size_t pane = 0; pane < texts.size(); ++pane) {
        texts[pane] = kStatusPaneTitles[pane];
    }
    texts[0] += PositionTimeText(media_.GetPosition(), false);
    texts[0] += bar;
    texts[0] += LengthTimeText(media_.GetLength());
    texts[0] += "   ";
    texts[1] += state_.currentLineNoText;
    texts[1] += bar;
    texts[1] += state_.lineCountText;
    texts[2] += state_.repeatCounter;
    texts[2] += bar;
    texts[2] += state_.repeatCountText;
    texts[3] += state_.songPathText;
    const SpeedRow* speed = FindSpeed(state_.speedText);
    if (playbackSpeed_ != 1.0 && speed != nullptr) {
        // Both insertions go to the front, so the later one comes out first: note, speed, pane
        // title, path.
        texts[3].insert(0, "×" + RealTimeSpeedText(*speed) + std::string(bar));
    }
    const std::string_view note = PauseLinesNote();
    if (!note.empty()) {
        // Lines found from the pauses are named before the path, which may
        // run beyond the window.
        texts[3].insert(0, std::string(note) + std::string(bar));
    }
    return texts;
}

void Player::SetPlaybackTimer(int period) {
    if (state_.playbackTimerPeriod != period) {
        state_.playbackTimerPeriod = period;
        Changed(kTimerChanged);
    }
}

void Player::SetPauseButtons(bool paused) {
    state_.pauseEnabled = !paused;
    state_.resumeEnabled = paused;
    // Only leaving the paused state ends a stop; pausing leaves stopped_ as it was.
    if (!paused) {
        stopped_ = false;
    }
    Changed(kButtonsChanged);
}

void Player::SetSubtitleBox(std::string text) {
    state_.subtitleBoxText = std::move(text);
    Changed(kSubtitleBoxChanged);
}

void Player::SetCurrentRow(int row) {
    // OnCurrentRowChanged alone raises no change bit, so a row changed by the program must come
    // through here for the window to show it.
    OnCurrentRowChanged(row);
    Changed(kRowChanged);
}

}  // namespace vorlan
