#include "core/Player.h"

namespace vorlan {

// Placeholder bodies, replaced as the playlist lands.
void Player::AddPlaylistEntry(const std::string&, const std::string&) {}
void Player::SavePlaylist() {}
void Player::LoadPlaylist() {}
void Player::AddFiles(const std::vector<std::string>&) {}
void Player::AddFolder(const std::optional<std::string>&) {}
void Player::DropFiles(const std::vector<std::string>&) {}
void Player::DeleteSelectedEntry() {}
void Player::DeleteAllEntries() {}
void Player::SelectPlaylistRow(int) {}
void Player::PlaylistRowDoubleClicked(int) {}
void Player::NextTrack() {}
void Player::PreviousTrack() {}
void Player::ChoosePlayMode(PlayMode) {}
void Player::OnTrackEnd() {}
void Player::PlayPlaylistItem(int) {}
void Player::ResetRepeatState() {}
void Player::OpenPaths(const std::vector<std::string>&) {}

}  // namespace vorlan
