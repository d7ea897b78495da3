#include "core/Player.h"

namespace vorlan {

// Placeholder bodies, replaced as the hotkeys and the notebook land.
std::string Player::RegisterHotkeys(GlobalHotkeys&) {
    return {};
}
void Player::UnregisterHotkeys(GlobalHotkeys&) {}
void Player::OnHotkey(int) {}
void Player::SetNotebookText(const std::string&) {}
void Player::SaveNotebook() {}
void Player::SaveNotebookAtClose() {}
int Player::HotkeyId(int) const {
    return 0;
}

}  // namespace vorlan
