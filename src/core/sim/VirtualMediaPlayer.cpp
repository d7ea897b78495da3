#include "core/sim/VirtualMediaPlayer.h"

#include <algorithm>

namespace vorlan {

void VirtualMediaPlayer::Advance(std::int64_t ms) {
    if (open_ && playing_ && !paused_) {
        positionMs_ = std::min(positionMs_ + ms, openLengthMs_);
    }
}

std::vector<VirtualMediaPlayer::Event> VirtualMediaPlayer::TakeEvents() {
    std::vector<Event> taken;
    taken.swap(events_);
    return taken;
}

bool VirtualMediaPlayer::OpenFile(const std::string& path) {
    events_.push_back({Call::Open, 0, path});
    open_ = true;
    path_ = path;
    openLengthMs_ = lengthMs_;
    positionMs_ = 0;
    playing_ = false;
    paused_ = false;
    return true;
}

bool VirtualMediaPlayer::Close() {
    events_.push_back({Call::Close, 0, {}});
    open_ = false;
    playing_ = false;
    paused_ = false;
    positionMs_ = 0;
    path_.clear();
    return true;
}

std::int64_t VirtualMediaPlayer::GetPosition() {
    return open_ ? positionMs_ : -1;
}

std::int64_t VirtualMediaPlayer::GetLength() {
    return open_ ? openLengthMs_ / 1000 : 0;
}

bool VirtualMediaPlayer::Play(std::int64_t ms) {
    events_.push_back({Call::Play, ms, {}});
    if (!open_) {
        return false;
    }
    if (ms >= 0) {
        positionMs_ = std::min(ms, openLengthMs_);
    }
    playing_ = true;
    paused_ = false;
    return true;
}

bool VirtualMediaPlayer::TogglePause() {
    events_.push_back({Call::TogglePause, 0, {}});
    if (!open_) {
        return false;
    }
    if (playing_ && !paused_) {
        paused_ = true;
    } else if (paused_) {
        paused_ = false;
    }
    return true;
}

bool VirtualMediaPlayer::Stop() {
    events_.push_back({Call::Stop, 0, {}});
    positionMs_ = 0;
    playing_ = false;
    paused_ = false;
    return open_;
}

void VirtualMediaPlayer::SetWaveVolume(std::uint32_t deviceValue) {
    events_.push_back({Call::SetWaveVolume, deviceValue, {}});
    deviceValue_ = deviceValue;
    muted_ = false;
}

void VirtualMediaPlayer::MuteOutput() {
    events_.push_back({Call::Mute, 0, {}});
    muted_ = true;
}

}  // namespace vorlan
