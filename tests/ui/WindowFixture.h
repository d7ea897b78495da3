// A main window over a virtual media player and fake hotkeys, in a data folder
// of its own, for the window's tests.
#pragma once

#include <QTest>

#include "core/sim/VirtualMediaPlayer.h"
#include "support/FakeServices.h"
#include "support/TempDir.h"
#include "ui/MainWindow.h"

namespace vorlan::test {

// Runs `window`'s start-up sequence and shows it, active; false when either
// failed.
inline bool StartAndShow(MainWindow& window) {
    if (!window.Start({})) {
        return false;
    }
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// The widget named `name` inside `window`.
template <typename T = QWidget>
T* FindChild(QWidget& window, const char* name) {
    return window.findChild<T*>(QString::fromUtf8(name));
}

struct WindowFixture {
    TempDir dataDir;
    VirtualMediaPlayer media;
    FakeHotkeys hotkeys;
    MainWindow window{dataDir.Path(), {media, media, hotkeys}};

    // Runs the start-up sequence and shows the window, active; false when
    // either failed.
    bool StartAndShow() { return test::StartAndShow(window); }

    template <typename T = QWidget>
    T* Find(const char* name) {
        return FindChild<T>(window, name);
    }
};

}  // namespace vorlan::test
