// Where each balloon tip of the player stands on the main window: at the
// window's client origin + the control's place + the offset.
#pragma once

#include <string_view>

#include "core/stage/Tips.h"

namespace vorlan {

struct TipPlacement {
    std::string_view control;  // the object name of the control's widget
    int dx = 0;
    int dy = 0;
};

TipPlacement PlacementOf(Tip tip);

}  // namespace vorlan
