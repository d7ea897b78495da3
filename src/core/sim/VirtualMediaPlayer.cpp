/*
 * Models playback as a position in milliseconds plus flags for open, playing and paused. OpenFile
 * and Close reset that state, Play sets the position, and Advance moves it on while a media plays
 * unpaused. Recorded calls append their event before looking at the state, so a refused call shows
 * up in the events as well.
 */
#include "core/sim/VirtualMediaPlayer.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/text/FileIO.h"

namespace vorlan {

namespace {

// Whether `head`, a file's first bytes, begins as an audio file that a
// decoder would take.
bool LooksLikeAudio(std::string_view head) {
    // The size is compared first because substr throws when the offset lies beyond the end of a
    // short file.
    const auto at = [&head](std::size_t offset, std::string_view magic) {
        return head.size() >= offset + magic.size() && head.substr(offset, magic.size()) == magic;
    };
    if (at(0, "ID3") || at(0, "fLaC") || at(0, "OggS") || at(4, "ftyp") ||
        (at(0, "RIFF") && at(8, "WAVE"))) {
        return true;
    }
    // An MPEG audio frame: eleven set sync bits, a known version and layer.
    if (head.size() >= 2) {
        const auto first = static_cast<unsigned char>(head[0]);
        const auto second = static_cast<unsigned char>(head[1]);
        // Bytes FF FB pass: FB & E0 is E0, FB & 18 is 18 and FB & 06 is 02. Version bits 08 and
        // layer bits 00 are reserved values, so they are refused.
        return first == 0xFF && (second & 0xE0) == 0xE0 && (second & 0x18) != 0x08 &&
               (second & 0x06) != 0;
    }
    return false;
}

}  // namespace

void VirtualMediaPlayer::Advance(std::int64_t ms) {
    if (open_ && playing_ && !paused_) {
        // At speed 1300, moves of 1 ms carry 300, 600, then 900; the fourth makes 2200, which
        // moves 2 ms and carries 200.
        const std::int64_t moved = carriedThousandths_ + ms * speedThousandths_;
        positionMs_ = std::min(positionMs_ + moved / 1000, openLengthMs_);
        carriedThousandths_ = positionMs_ < openLengthMs_ ? moved % 1000 : 0;
    }
}

std::vector<VirtualMediaPlayer::Event> VirtualMediaPlayer::TakeEvents() {
    std::vector<Event> taken;
    // The swap also gives the storage away, unlike ClearEvents.
    taken.swap(events_);
    return taken;
}

bool VirtualMediaPlayer::OpenFile(const std::string& path) {
    events_.push_back({Call::Open, 0, path});
    if (checkFiles_) {
        const FileReadResult file = ReadRegularFile(path);
        if (!file.bytes || !LooksLikeAudio(*file.bytes)) {
            // A refused open also drops the media that was open before.
            Close();
            events_.pop_back();  // the Close is part of the refused open
            return false;
        }
    }
    open_ = true;
    path_ = path;
    // Copied, so that a later SetMediaLengthMs leaves the open media alone.
    openLengthMs_ = lengthMs_;
    positionMs_ = 0;
    carriedThousandths_ = 0;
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
    carriedThousandths_ = 0;
    return true;
}

std::int64_t VirtualMediaPlayer::GetPosition() {
    return open_ ? positionMs_ : -1;
}

std::int64_t VirtualMediaPlayer::GetLength() {
    return GetLengthMs() / 1000;
}

std::int64_t VirtualMediaPlayer::GetLengthMs() {
    return open_ ? openLengthMs_ : 0;
}

bool VirtualMediaPlayer::IsAtEnd() {
    // Advance leaves playing_ set at the end, which is what makes this true until Stop, Close or a
    // new position.
    return open_ && playing_ && positionMs_ >= openLengthMs_;
}

bool VirtualMediaPlayer::Play(std::int64_t ms) {
    events_.push_back({Call::Play, ms, {}});
    if (!open_) {
        return false;
    }
    // A negative `ms` plays on from the present position and keeps the carried fraction.
    if (ms >= 0) {
        positionMs_ = std::min(ms, openLengthMs_);
        carriedThousandths_ = 0;
    }
    playing_ = true;
    paused_ = false;
    return true;
}

void VirtualMediaPlayer::SetSpeed(double factor) {
    speedThousandths_ = std::llround(factor * 1000.0);
}

bool VirtualMediaPlayer::TogglePause() {
    events_.push_back({Call::TogglePause, 0, {}});
    if (!open_) {
        return false;
    }
    if (!playing_) {
        return false;  // ready: nothing plays, and nothing starts
    }
    paused_ = !paused_;
    return true;
}

bool VirtualMediaPlayer::Stop() {
    events_.push_back({Call::Stop, 0, {}});
    // The media stays open, ready for another Play.
    positionMs_ = 0;
    carriedThousandths_ = 0;
    playing_ = false;
    paused_ = false;
    return open_;
}

void VirtualMediaPlayer::SetWaveVolume(std::uint32_t deviceValue) {
    events_.push_back({Call::SetWaveVolume, deviceValue, {}});
    // MuteOutput leaves this value alone, so DeviceValue still tells the last volume while muted.
    deviceValue_ = deviceValue;
    muted_ = false;
}

void VirtualMediaPlayer::MuteOutput() {
    events_.push_back({Call::Mute, 0, {}});
    muted_ = true;
}

}  // namespace vorlan
