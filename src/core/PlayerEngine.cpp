#include "core/Player.h"

namespace vorlan {

// Placeholder bodies, replaced as the engine lands.
void Player::PlaybackTick() {}
void Player::MoveToNextLine() {}
void Player::CheckMediaEnd(bool) {}
void Player::SyncRepeatCount() {}
void Player::TrackHoveredRow(int, int) {}
void Player::JumpToLine() {}
void Player::RepeatCurrentLine() {}

void Player::PausePlayback() {
    SetPlaybackTimer(0);
    media_.TogglePause();
    SetPauseButtons(true);
}

void Player::ResumePlayback() {
    media_.Play(-1);
    SetPlaybackTimer(1);
    SetPauseButtons(false);
}

}  // namespace vorlan
