#include "ui/DesktopControls.h"

#include <QTimer>

#include "platform/MprisService.h"
#include "ui/MainWindow.h"

namespace vorlan {

std::int64_t DesktopControls::PositionMs() {
    const std::int64_t position = media_.GetPosition();
    return position < 0 ? 0 : position;
}

void DesktopControls::SeekTo(std::int64_t ms) {
    window_.RunAndRefresh([&] { player_.SeekToPosition(ms); });
}

void DesktopControls::SetVolume(int percent) {
    window_.RunAndRefresh([&] { player_.SetVolumeSlider(percent); });
    window_.ShowControls();
    if (window_.mpris_ != nullptr) {
        window_.mpris_->Update();
    }
}

void DesktopControls::SetRate(double rate) {
    window_.RunAndRefresh([&] { player_.SetPlaybackRate(rate); });
}

void DesktopControls::SetLoop(LoopStatus loop) {
    window_.RunAndRefresh([&] { player_.SetLoopStatus(loop); });
}

void DesktopControls::SetShuffle(bool shuffle) {
    window_.RunAndRefresh([&] { player_.SetShuffle(shuffle); });
}

void DesktopControls::Open(const std::string& path) {
    window_.OpenPaths({path});
}

void DesktopControls::Raise() {
    window_.BringToFront();
}

void DesktopControls::Quit() {
    QTimer::singleShot(0, &window_, [this] { window_.close(); });
}

void DesktopControls::Run(void (Player::*operation)()) {
    // The call goes through a plain reference: GCC's undefined-behaviour
    // check of a member read inside a pointer-to-member call (this->player_)
    // reads a register that the non-virtual path never set.
    Player& player = player_;
    window_.RunAndRefresh([&player, operation] { (player.*operation)(); });
}

}  // namespace vorlan
