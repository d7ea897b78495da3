// System-wide arrow keys on an X11 desktop: each key is grabbed on the root
// window with its modifier (none, or Control), and also with NumLock and
// CapsLock on, so that the lock keys do not switch the hotkeys off. Presses are read from the Qt
// application's own X connection through a native event filter.
//
// A key that another client has grabbed already, or any key when the
// application does not run on X11 (Wayland, offscreen), cannot be taken:
// Register then returns 0 and that key does nothing.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/stage/PlayerServices.h"

struct xcb_connection_t;

namespace vorlan {

class X11GlobalHotkeys : public GlobalHotkeys, private QAbstractNativeEventFilter {
  public:
    // `onPress` is called on the GUI thread, from the event loop, with the
    // identifier of each hotkey pressed. Needs the QGuiApplication to exist.
    explicit X11GlobalHotkeys(std::function<void(int id)> onPress);
    ~X11GlobalHotkeys() override;
    X11GlobalHotkeys(const X11GlobalHotkeys&) = delete;
    X11GlobalHotkeys& operator=(const X11GlobalHotkeys&) = delete;

    // Identifiers are 1, 2, 3, ... in the order keys were taken.
    int Register(int virtualKey, HotkeyModifier modifier) override;
    void Unregister(int id) override;
    // Without an X11 connection, no key.
    std::string Unavailable() const override;

  private:
    struct Grab {
        int id;
        std::uint8_t keycode;
        std::uint16_t held;                    // the modifier bits held with the key
        std::uint16_t lockMask;                // the modifier bits of NumLock and CapsLock
        std::vector<std::uint16_t> modifiers;  // the grabbed combinations
    };

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void Ungrab(const Grab& grab);

    std::function<void(int id)> onPress_;
    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    std::vector<Grab> grabs_;
    int nextId_ = 1;
    // Queued presses are delivered through this object, so that none arrives
    // after the hotkeys are gone.
    QObject context_;
};

}  // namespace vorlan
