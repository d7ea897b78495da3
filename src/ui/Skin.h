// The player's skin, carried inside the program: one look (style, palette,
// fonts, frame and button shapes) for every window, applied once at the start
// of the main window's creation. Nothing is read from outside.
#pragma once

#include <QIcon>

namespace vorlan {

// Applies the skin to the application: every window made before or after
// takes it.
void ApplySkin();

// The program's icon, for the window and the notification area.
QIcon ProgramIcon();

}  // namespace vorlan
