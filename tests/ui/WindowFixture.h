// A main window over a virtual media player and fake hotkeys, in a data folder
// of its own, for the window's tests.
#pragma once

#include <QTest>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "core/sim/VirtualMediaPlayer.h"
#include "support/FakeServices.h"
#include "support/FakeVoiceInput.h"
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
    // A loaded machine (the tests run two at a time under sanitizers) may
    // take seconds to map and activate a window.
    constexpr int kActivationTimeoutMs = 30'000;
    return QTest::qWaitForWindowActive(&window, kActivationTimeoutMs);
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
    FakeVoiceInput voice;
    MainWindow window{dataDir.Path(), {media, media, hotkeys, &voice}};

    // Runs the start-up sequence and shows the window, active; false when
    // either failed.
    bool StartAndShow() { return test::StartAndShow(window); }

    template <typename T = QWidget>
    T* Find(const char* name) {
        return FindChild<T>(window, name);
    }

    // A lesson "lesson.mp3" in `folder` with the subtitles `lrc`, as long as
    // `lengthMs` on the virtual player; returns the lesson's path.
    std::string AddLesson(const TempDir& folder, std::string_view lrc, std::int64_t lengthMs) {
        const std::string audio = folder.File("lesson.mp3");
        std::ofstream(audio) << "";
        std::ofstream(folder.File("lesson.lrc"), std::ios::binary) << lrc;
        media.SetMediaLengthMs(lengthMs);
        return audio;
    }
};

}  // namespace vorlan::test
