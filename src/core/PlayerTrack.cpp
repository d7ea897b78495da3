#include "core/Player.h"

namespace vorlan {

// Placeholder bodies, replaced as the subtitle operations land.
void Player::LoadTrack() {}
void Player::StartPlayback() {}
void Player::ShowCurrentLine() {}
void Player::ShowTimeCorrectionTip() {}
void Player::ApplyTimeCorrection() {}
void Player::RescaleSubtitleTimes() {}

}  // namespace vorlan
