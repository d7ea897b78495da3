#include "core/Player.h"

namespace vorlan {

// A choice takes effect at once; a settings file that cannot be written
// leaves the file as it was while the display already shows the choice, and
// nothing is said.

void Player::LoadDisplaySettings() {
    display_ = vorlan::LoadDisplaySettings(settings_);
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
    if (box) {
        SaveBoxFont(settings_, shown);
    } else {
        SaveTableFont(settings_, shown);
    }
}

void Player::OfferColour(DisplayTarget target) {
    host_.OfferColour(
        target, target == DisplayTarget::Box ? display_.boxBackground : display_.tableBackground);
}

void Player::ApplyColour(DisplayTarget target, std::uint32_t colour) {
    Changed(kDisplayChanged);
    if (target == DisplayTarget::Box) {
        display_.boxBackground = colour;
        SaveBoxColour(settings_, colour);
    } else {
        display_.tableBackground = colour;
        display_.tableTextBackground = colour;
        SaveTableColour(settings_, colour);
    }
}

}  // namespace vorlan
