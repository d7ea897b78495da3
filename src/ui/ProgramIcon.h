// The program's icon, drawn as the desktop's icon of the player
// (data/vorlan.svg): lines of a lesson, the current one bright, and the
// repeat arrow.
#pragma once

#include <QIcon>

namespace vorlan {

// The icon at the sizes a window frame and a notification area ask for.
QIcon ProgramIcon();

}  // namespace vorlan
