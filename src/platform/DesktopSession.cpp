/*
 * Picks the window system through QT_QPA_PLATFORM, then tells from the platform Qt really loaded
 * which session the program is in and which hotkey backend fits it. ChooseWindowSystem has to run
 * before the application object is made, since Qt reads the variable while constructing it.
 * CurrentDesktopSession needs that object, and its result is what the last two functions take.
 */
#include "platform/DesktopSession.h"

#include <QDBusConnection>
#include <QDir>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/PortalGlobalShortcuts.h"
#include "platform/X11GlobalHotkeys.h"

namespace vorlan {

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != 0;
}

bool InWaylandSession() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return IsSet("WAYLAND_DISPLAY") || (type != nullptr && std::string_view(type) == "wayland");
}

// True when Qt has a platform plugin for `name` ("xcb", "wayland", ...): a
// plugin file in a platforms folder whose name holds it.
bool HasPlatformPlugin(const QString& name) {
    // Folders from QT_PLUGIN_PATH are searched as well as Qt's own, as Qt loads plugins from both.
    QStringList folders;
    for (const QString& path : QString::fromLocal8Bit(qgetenv("QT_PLUGIN_PATH"))
                                   .split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        folders.append(path + QStringLiteral("/platforms"));
    }
    folders.append(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    for (const QString& folder : folders) {
        for (const QString& file : QDir(folder).entryList({QStringLiteral("*.so")}, QDir::Files)) {
            // A part of the name is enough: "xcb" is found in "libqxcb.so".
            if (file.contains(name)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

std::string ChooseWindowSystem() {
    const QString asked = QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM"));
    if (!asked.isEmpty()) {
        // The first of Qt's list ("wayland;xcb") that has a plugin is used.
        const QString first = asked.section(QLatin1Char(';'), 0, 0).section(QLatin1Char(':'), 0, 0);
        // The learner's choice stands when its plugin is there, and also when XWayland could not
        // replace it, for want of a display or of the xcb plugin. With "wayland;xcb" only
        // "wayland" is looked up; anything after a colon is a plugin's parameters and is cut off
        // first.
        if (first.isEmpty() || HasPlatformPlugin(first) || !IsSet("DISPLAY") ||
            !HasPlatformPlugin(QStringLiteral("xcb"))) {
            return {};
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
        return "没有安装Qt的" + first.toStdString() + "插件，播放器改用X11窗口（XWayland）运行。";
    }
    // Outside a Wayland session the variable is left unset and Qt picks its own default.
    if (InWaylandSession() && IsSet("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    return {};
}

DesktopSession CurrentDesktopSession() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        // The xcb platform alone does not tell a real X11 desktop from XWayland; the session's
        // environment variables do.
        return InWaylandSession() ? DesktopSession::XWayland : DesktopSession::X11;
    }
    // Matching the start also takes in variants such as "wayland-egl".
    if (platform.startsWith(QLatin1String("wayland"))) {
        return DesktopSession::Wayland;
    }
    return DesktopSession::Other;
}

std::string LostLyricsWindowFeatures(DesktopSession session) {
    if (session != DesktopSession::Wayland) {
        return {};
    }
    return "播放器作为Wayland程序运行：歌词窗口无法放在屏幕底部，也无法保持在其他窗口之上。";
}

std::unique_ptr<GlobalHotkeys> MakeStudyHotkeys(
    DesktopSession session, std::function<void(int id)> onPress,
    std::function<void(const std::string& note)> onNote) {
    if (session == DesktopSession::XWayland || session == DesktopSession::Wayland) {
        return std::make_unique<PortalGlobalShortcuts>(QDBusConnection::sessionBus(),
                                                       std::move(onPress), std::move(onNote));
    }
    // X11 grabs have nothing to report later, so onNote is dropped here.
    return std::make_unique<X11GlobalHotkeys>(std::move(onPress));
}

}  // namespace vorlan
