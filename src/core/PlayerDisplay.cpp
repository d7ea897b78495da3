#include "core/Player.h"

namespace vorlan {

// A choice takes effect at once; a settings file that cannot be written
// leaves the file as it was while the display already shows the choice, and
// nothing is said.

void Player::LoadDisplaySettings() {
    display_ = vorlan::LoadDisplaySettings(DisplaySettingsPath(dataDir_));
    Changed(kDisplayChanged);
}

void Player::ChooseFont(DisplayTarget target) {
    const bool box = target == DisplayTarget::Box;
    FontSpec& shown = box ? display_.boxFont : display_.tableFont;
    std::optional<FontSpec> chosen = host_.ChooseFont(target, shown);
    if (!chosen) {
        return;
    }
    shown = std::move(*chosen);
    shown.angle = 0;
    Changed(kDisplayChanged);
    const std::string path = DisplaySettingsPath(dataDir_);
    if (box) {
        SaveBoxFont(path, shown);
    } else {
        SaveTableFont(path, shown);
    }
}

void Player::OfferColour(DisplayTarget target) {
    host_.OfferColour(
        target, target == DisplayTarget::Box ? display_.boxBackground : display_.tableBackground);
}

void Player::ApplyColour(DisplayTarget target, std::uint32_t colour) {
    const std::string path = DisplaySettingsPath(dataDir_);
    Changed(kDisplayChanged);
    if (target == DisplayTarget::Box) {
        display_.boxBackground = colour;
        SaveBoxColour(path, colour);
    } else {
        display_.tableBackground = colour;
        display_.tableTextBackground = colour;
        SaveTableColour(path, colour);
    }
}

}  // namespace vorlan
