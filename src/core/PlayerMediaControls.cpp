// The operations behind the desktop's media controls. Each is built from the
// operations of the window's own controls (the buttons, a click on a line, a
// double-click on an entry), so that the engine, the buttons and the captions
// end up as those controls would leave them.
#include <cmath>

#include "core/Player.h"
#include "core/text/Text.h"

namespace vorlan {

namespace {

// The file name of `path` without its last extension ("lesson 1.mp3" gives
// "lesson 1"; a name that only starts with a dot keeps it).
std::string TitleOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        name.resize(dot);
    }
    return name;
}

// A row's line text without its line break.
std::string LineWithoutBreak(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

// The value of the information tag `name` ("ti:", "ar:", "al:") among the
// rows, as the reader made it a row's text; empty when the lesson has none.
std::string TagValue(const SubtitleTable& table, std::string_view name) {
    for (const SubtitleRow& row : table.Rows()) {
        if (row.text.starts_with(name)) {
            return LineWithoutBreak(row.text.substr(name.size()));
        }
    }
    return {};
}

}  // namespace

void Player::MarkStopped() {
    stopped_ = true;
    stoppedLoad_ = lyricLoads_;
    Changed(kPlaybackStopped);
}

void Player::RewindTrack() {
    media_.Stop();
    SetCurrentRow(0);
    ShowCurrentLine();
    state_.lineLoopArmed = true;
    state_.lineStartText = table_.Cell(0, 0);
    state_.lineEndText = table_.Cell(1, 0);
    ResetRepeatState();
    Changed(kCounterChanged);
    if (state_.repeatModeText == "静音(奇数行)1") {
        MuteOutput();
    } else {
        ApplyVolume();
    }
}

void Player::PlayOrResume() {
    if (media_.GetPosition() < 0) {
        if (playlist_.Count() > 0) {
            const int row = playlist_.SelectedRow();
            PlaylistRowDoubleClicked(row >= 0 ? row : 0);
        }
        return;
    }
    if (IsStopped()) {
        // After a stop (paused buttons) or a track that played to its end
        // (the engine still running): either way the track plays from its
        // start, the engine runs and the buttons show playing.
        RewindTrack();
        ResumePlayback();
        return;
    }
    if (state_.resumeEnabled) {
        ResumePlayback();
    }
}

void Player::PauseIfPlaying() {
    if (media_.GetPosition() >= 0 && !IsStopped() && state_.pauseEnabled) {
        PausePlayback();
    }
}

void Player::TogglePlayback() {
    if (media_.GetPosition() >= 0 && !IsStopped() && state_.pauseEnabled) {
        PausePlayback();
    } else {
        PlayOrResume();
    }
}

void Player::StopPlayback() {
    if (media_.GetPosition() < 0) {
        return;
    }
    SetPlaybackTimer(0);
    RewindTrack();
    SetPauseButtons(true);
    MarkStopped();
}

void Player::SeekToPosition(std::int64_t ms) {
    if (media_.GetPosition() < 0 || table_.RowCount() == 0) {
        return;
    }
    const int row = RowAt(ms);
    JumpToRow(row < 0 ? 0 : row);
}

void Player::SetPlaybackRate(double rate) {
    if (rate == 0) {
        PauseIfPlaying();
        return;
    }
    // NaN fails both comparisons, so it is refused with the rest.
    if (!(rate >= SlowestRealTimeSpeed() && rate <= FastestRealTimeSpeed())) {
        return;
    }
    const SpeedRow* nearest = nullptr;
    double distance = std::abs(rate - 1);
    for (const SpeedRow& row : kSpeedTable) {
        if (std::abs(rate - RealTimeSpeed(row)) < distance) {
            nearest = &row;
            distance = std::abs(rate - RealTimeSpeed(row));
        }
    }
    if (nearest == nullptr) {
        if (state_.realTimeSpeedChecked) {
            SetRealTimeSpeed(false);
        }
        return;
    }
    if (state_.speedText != nearest->speedText) {
        ChooseSpeed(std::string(nearest->speedText));
    }
    if (!state_.realTimeSpeedChecked) {
        SetRealTimeSpeed(true);
    }
}

void Player::SetLoopStatus(LoopStatus loop) {
    const PlayMode mode = loop == LoopStatus::Track      ? PlayMode::RepeatOne
                          : loop == LoopStatus::Playlist ? PlayMode::RepeatAll
                                                         : PlayMode::InOrder;
    if (state_.playMode != mode) {
        ChoosePlayMode(mode);
    }
}

void Player::SetShuffle(bool shuffle) {
    if (shuffle && state_.playMode != PlayMode::Random) {
        ChoosePlayMode(PlayMode::Random);
    } else if (!shuffle && state_.playMode == PlayMode::Random) {
        ChoosePlayMode(PlayMode::InOrder);
    }
}

int Player::RowAt(std::int64_t ms) const {
    int row = -1;
    double rowStart = 0;
    for (int r = 0; r < table_.RowCount(); ++r) {
        const double start = TextToNumber(table_.Cell(r, 0));
        if (start <= static_cast<double>(ms) && (row < 0 || start > rowStart)) {
            row = r;
            rowStart = start;
        }
    }
    return row;
}

MediaStatus Player::DescribePlayback() {
    MediaStatus status;
    const bool loaded = media_.GetPosition() >= 0;
    if (!loaded || IsStopped()) {
        status.playback = PlaybackStatus::Stopped;
    } else {
        status.playback = state_.resumeEnabled ? PlaybackStatus::Paused : PlaybackStatus::Playing;
    }
    if (loaded) {
        status.trackNumber = lyricLoads_;
        status.title = TagValue(table_, "ti:");
        if (status.title.empty()) {
            status.title =
                TitleOf(state_.entryPathText.empty() ? state_.songPathText : state_.entryPathText);
        }
        status.artist = TagValue(table_, "ar:");
        status.album = TagValue(table_, "al:");
        status.filePath = state_.songPathText;
        status.lengthMs = media_.GetLengthMs();
        status.lineText = LineWithoutBreak(table_.Cell(table_.CurrentRow(), 3));
    }
    status.volumePercent = state_.volumePercent;
    status.rate = playbackSpeed_;
    switch (state_.playMode) {
        case PlayMode::RepeatOne:
            status.loop = LoopStatus::Track;
            break;
        case PlayMode::RepeatAll:
            status.loop = LoopStatus::Playlist;
            break;
        case PlayMode::Random:
            status.shuffle = true;
            break;
        case PlayMode::None:
        case PlayMode::InOrder:
            break;
    }
    status.canGoNext = playlist_.Count() > 0;
    status.canGoPrevious = playlist_.SelectedRow() > 0;
    status.canPlay = loaded || playlist_.Count() > 0;
    status.canPause = loaded;
    status.canSeek = loaded && table_.RowCount() > 0;
    return status;
}

}  // namespace vorlan
