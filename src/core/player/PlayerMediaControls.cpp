// The operations behind the desktop's media controls. Each is built from the
// operations of the window's own controls (the buttons, a click on a line, a
// double-click on an entry), so that the engine, the buttons and the captions
// end up as those controls would leave them.
#include <cmath>

#include "core/player/Player.h"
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

}  // namespace

void Player::PlayOrResume() {
    if (stage_.media.GetPosition() < 0) {
        if (playlist_.Entries().Count() > 0) {
            const int row = playlist_.Entries().SelectedRow();
            playlist_.RowDoubleClicked(row >= 0 ? row : 0);
        }
        return;
    }
    if (engine_.IsStopped()) {
        // After a stop (paused buttons) or a track that played to its end
        // (the engine still running): either way the track plays from its
        // start, the engine runs and the buttons show playing.
        engine_.Rewind();
        engine_.Resume();
        return;
    }
    if (stage_.state.resumeEnabled) {
        engine_.Resume();
    }
}

void Player::PauseIfPlaying() {
    if (stage_.media.GetPosition() >= 0 && !engine_.IsStopped() && stage_.state.pauseEnabled) {
        engine_.Pause();
    }
}

void Player::TogglePlayback() {
    if (stage_.media.GetPosition() >= 0 && !engine_.IsStopped() && stage_.state.pauseEnabled) {
        engine_.Pause();
    } else {
        PlayOrResume();
    }
}

void Player::StopPlayback() {
    if (stage_.media.GetPosition() < 0) {
        return;
    }
    stage_.SetPlaybackTimer(0);
    engine_.Rewind();
    engine_.SetPauseButtons(true);
    engine_.MarkStopped();
}

void Player::SeekToPosition(std::int64_t ms) {
    if (stage_.media.GetPosition() < 0 || stage_.table.RowCount() == 0) {
        return;
    }
    const int row = stage_.table.RowAt(static_cast<double>(ms));
    engine_.JumpToRow(row < 0 ? 0 : row);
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
        if (stage_.state.realTimeSpeedChecked) {
            SetRealTimeSpeed(false);
        }
        return;
    }
    if (stage_.state.speedText != nearest->speedText) {
        ChooseSpeed(std::string(nearest->speedText));
    }
    if (!stage_.state.realTimeSpeedChecked) {
        SetRealTimeSpeed(true);
    }
}

void Player::SetLoopStatus(LoopStatus loop) {
    const PlayMode mode = loop == LoopStatus::Track      ? PlayMode::RepeatOne
                          : loop == LoopStatus::Playlist ? PlayMode::RepeatAll
                                                         : PlayMode::InOrder;
    if (stage_.state.playMode != mode) {
        ChoosePlayMode(mode);
    }
}

void Player::SetShuffle(bool shuffle) {
    if (shuffle && stage_.state.playMode != PlayMode::Random) {
        ChoosePlayMode(PlayMode::Random);
    } else if (!shuffle && stage_.state.playMode == PlayMode::Random) {
        ChoosePlayMode(PlayMode::InOrder);
    }
}

MediaStatus Player::DescribePlayback() {
    MediaStatus status;
    const bool loaded = stage_.media.GetPosition() >= 0;
    if (!loaded || engine_.IsStopped()) {
        status.playback = PlaybackStatus::Stopped;
    } else {
        status.playback =
            stage_.state.resumeEnabled ? PlaybackStatus::Paused : PlaybackStatus::Playing;
    }
    if (loaded) {
        status.trackNumber = lesson_.Loads();
        const LrcLines& tags = lesson_.FileTags();
        status.title = tags.title;
        if (status.title.empty()) {
            status.title = TitleOf(stage_.state.entryPathText.empty() ? stage_.state.songPathText
                                                                      : stage_.state.entryPathText);
        }
        status.artist = tags.artist;
        status.album = tags.album;
        status.filePath = stage_.state.songPathText;
        status.lengthMs = stage_.media.GetLengthMs();
        status.lineText = LineWithoutBreak(stage_.table.Text(stage_.table.CurrentRow()));
    }
    status.volumePercent = stage_.state.volumePercent;
    status.rate = engine_.PlaybackSpeed();
    switch (stage_.state.playMode) {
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
    const Playlist& entries = playlist_.Entries();
    status.canGoNext = entries.Count() > 0;
    status.canGoPrevious = entries.SelectedRow() > 0;
    status.canPlay = loaded || entries.Count() > 0;
    status.canPause = loaded;
    status.canSeek = loaded && stage_.table.RowCount() > 0;
    return status;
}

}  // namespace vorlan
