// Which kind of desktop session the program runs in, and the window system
// it asks Qt for. A Wayland session gives no program the keys typed into
// another, nor lets one place its windows on the screen or keep them above
// the others; its X server for older programs (XWayland) still does the
// latter, so the program runs there when it can.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/stage/PlayerServices.h"

namespace vorlan {

enum class DesktopSession {
    X11,       // an X11 session
    XWayland,  // a Wayland session, the program on its X server
    Wayland,   // a Wayland session, the program a Wayland client
    Other,     // no desktop (offscreen, tests)
};

// Before the application is made. In a Wayland session, unless the learner
// asked for a window system (QT_QPA_PLATFORM), the program runs on XWayland
// when there is one (DISPLAY is set), else as a Wayland client. A window
// system asked for whose Qt plugin is not installed gives way to XWayland
// when there is one. Returns what start-up must tell the learner about the
// choice; empty when nothing.
std::string ChooseWindowSystem();

// Once the application exists: the session it runs in.
DesktopSession CurrentDesktopSession();

// The lyrics window's ways that a Wayland client loses, for the learner;
// empty in the other sessions.
std::string LostLyricsWindowFeatures(DesktopSession session);

// The global study keys this session can give: X11 key grabs on an X11
// desktop (and where there is no desktop, which gives none); the desktop's
// GlobalShortcuts portal on the session bus in a Wayland session, where key
// grabs would see only the keys typed into XWayland's windows. Presses reach
// `onPress`; what the learner must hear later (the desktop refused the keys)
// reaches `onNote`.
std::unique_ptr<GlobalHotkeys> MakeStudyHotkeys(
    DesktopSession session, std::function<void(int id)> onPress,
    std::function<void(const std::string& note)> onNote);

}  // namespace vorlan
