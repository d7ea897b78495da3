/*
 * Takes keys system-wide through grabs on the X root window and turns their presses into calls of
 * a callback. Register goes from key to keysym to keycode, grabs that keycode once for each
 * lock-key combination and records the grab in grabs_. The event filter compares key events on the
 * root window with that list and queues the callback with the matching identifier. Unregister and
 * the destructor release grabs from the same list. Without an X11 connection, connection_ stays
 * null, no filter is installed and Register returns 0.
 */
#include "platform/X11GlobalHotkeys.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QMetaObject>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <utility>

// Xlib last: its macros (None, Bool, KeyPress, ...) clash with Qt's names.
#include <X11/Xlib.h>

namespace vorlan {

namespace {

constexpr std::uint32_t kNumLockKeysym = 0xff7f;
// The higher bits of an event's state tell of mouse buttons, among others, and must not take part
// in the comparison with a grab.
constexpr std::uint16_t kModifierBits = 0xff;  // Shift, Lock, Control, Mod1..Mod5

// Returns 0 for a key outside the four arrows, which Register takes as a refusal.
std::uint32_t KeysymOf(int virtualKey) {
    switch (virtualKey) {
        case kLeftKey:
            return 0xff51;  // Left
        case kUpKey:
            return 0xff52;  // Up
        case kRightKey:
            return 0xff53;  // Right
        case kDownKey:
            return 0xff54;  // Down
        default:
            return 0;
    }
}

// xcb allocates its replies with malloc, so they must go back through free, not delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

// The keyboard's keysyms, keycode by keycode, as the server has them now.
class KeyboardMap {
  public:
    // Asks for the whole keycode range and waits for the answer. If the request fails, the lengths
    // stay 0, so that KeycodeOf returns 0 and Gives returns false.
    explicit KeyboardMap(xcb_connection_t* connection) {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        minKeycode_ = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        reply_.reset(xcb_get_keyboard_mapping_reply(
            connection,
            xcb_get_keyboard_mapping(connection, setup->min_keycode,
                                     static_cast<std::uint8_t>(count)),
            nullptr));
        if (reply_) {
            keysyms_ = xcb_get_keyboard_mapping_keysyms(reply_.get());
            length_ = xcb_get_keyboard_mapping_keysyms_length(reply_.get());
            perKeycode_ = reply_->keysyms_per_keycode;
        }
    }

    // The keycode that gives `keysym`, preferring one that gives it without
    // Shift; 0 when no key does.
    std::uint8_t KeycodeOf(std::uint32_t keysym) const {
        // The table holds perKeycode_ keysyms for each keycode, the unshifted one first. Walking
        // it column by column tries the unshifted keysym of every key before any shifted one. With
        // minKeycode_ 8 and 7 keysyms per keycode, a match at index 735 is keycode 8 + 735 / 7 =
        // 113.
        for (int column = 0; column < perKeycode_; ++column) {
            for (int index = column; index < length_; index += perKeycode_) {
                if (keysyms_[index] == keysym) {
                    return static_cast<std::uint8_t>(minKeycode_ + index / perKeycode_);
                }
            }
        }
        return 0;
    }

    // Tells whether the keycode has the keysym in any column, shifted or not. A keycode outside
    // the table that was read gives false.
    bool Gives(std::uint8_t keycode, std::uint32_t keysym) const {
        const int first = (keycode - minKeycode_) * perKeycode_;
        if (keycode < minKeycode_ || first + perKeycode_ > length_) {
            return false;
        }
        for (int column = 0; column < perKeycode_; ++column) {
            if (keysyms_[first + column] == keysym) {
                return true;
            }
        }
        return false;
    }

  private:
    XcbReply<xcb_get_keyboard_mapping_reply_t> reply_;
    // Points into the memory of reply_, so it is valid only as long as that is held.
    const xcb_keysym_t* keysyms_ = nullptr;
    int length_ = 0;
    int perKeycode_ = 0;
    int minKeycode_ = 0;
};

// The modifier bit that NumLock sets: whichever of the eight modifiers the
// server's modifier map gives the Num_Lock key (usually Mod2, but not always).
std::uint16_t NumLockMask(xcb_connection_t* connection, const KeyboardMap& map) {
    XcbReply<xcb_get_modifier_mapping_reply_t> reply(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    if (!reply) {
        // With no mask, Register grabs the key with and without CapsLock only.
        return 0;
    }
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply.get());
    const int perModifier = reply->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t keycode = keycodes[modifier * perModifier + i];
            // The map has a row of perModifier keycodes for each modifier, and 0 marks an unused
            // place in a row.
            if (keycode != 0 && map.Gives(keycode, kNumLockKeysym)) {
                // The row number is the bit number: Num_Lock found in row 4 gives 1 << 4 = 0x10,
                // which is Mod2.
                return static_cast<std::uint16_t>(1u << modifier);
            }
        }
    }
    return 0;
}

}  // namespace

X11GlobalHotkeys::X11GlobalHotkeys(std::function<void(int id)> onPress)
    : onPress_(std::move(onPress)) {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr) {
        return;
    }
    connection_ = x11->connection();
    // The keys are grabbed on the root window of the display's default screen.
    const int screen = x11->display() != nullptr ? XDefaultScreen(x11->display()) : 0;
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // Stopping while one screen is left keeps roots.data on a real screen even if the number is
    // too high.
    for (int i = 0; i < screen && roots.rem > 1; ++i) {
        xcb_screen_next(&roots);
    }
    root_ = roots.data->root;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11GlobalHotkeys::~X11GlobalHotkeys() {
    if (connection_ == nullptr) {
        return;
    }
    // The filter goes first, so no event is matched against grabs that are being released.
    QCoreApplication::instance()->removeNativeEventFilter(this);
    for (const Grab& grab : grabs_) {
        Ungrab(grab);
    }
    xcb_flush(connection_);
}

int X11GlobalHotkeys::Register(int virtualKey, HotkeyModifier modifier) {
    const std::uint32_t keysym = KeysymOf(virtualKey);
    if (connection_ == nullptr || keysym == 0) {
        return 0;
    }
    // Read anew at each call, so a keyboard layout changed since the last one is taken into
    // account.
    const KeyboardMap map(connection_);
    const std::uint8_t keycode = map.KeycodeOf(keysym);
    if (keycode == 0) {
        return 0;
    }
    const std::uint16_t numLock = NumLockMask(connection_, map);
    const std::uint16_t held = modifier == HotkeyModifier::Control
                                   ? std::uint16_t{XCB_MOD_MASK_CONTROL}
                                   : std::uint16_t{0};
    // The list of combinations starts empty and receives only those the server grants, so Ungrab
    // never releases one that was refused.
    Grab grab{nextId_, keycode, held, static_cast<std::uint16_t>(numLock | XCB_MOD_MASK_LOCK), {}};
    // A grab matches its modifiers exactly, so each lock state needs its own. For Control (0x04)
    // with CapsLock (0x02) and NumLock at 0x10, the four are 0x04, 0x06, 0x14 and 0x16.
    std::vector<std::uint16_t> wanted = {held,
                                         static_cast<std::uint16_t>(held | XCB_MOD_MASK_LOCK)};
    if (numLock != 0) {
        wanted.push_back(static_cast<std::uint16_t>(held | numLock));
        wanted.push_back(static_cast<std::uint16_t>(held | numLock | XCB_MOD_MASK_LOCK));
    }

    // Checked requests: a key another client holds fails with BadAccess, and
    // the error comes back here instead of going to the toolkit's handler.
    std::vector<xcb_void_cookie_t> cookies;
    // All requests are sent before the first is checked, which saves waiting for the server after
    // each one. The 0 is owner_events: the key events are then reported on the root window, which
    // nativeEventFilter relies on.
    for (std::uint16_t modifiers : wanted) {
        cookies.push_back(xcb_grab_key_checked(connection_, 0, root_, modifiers, keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    bool refused = false;
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        // Waits for the server's verdict; null means the grab was granted. cookies[i] belongs to
        // wanted[i].
        if (xcb_generic_error_t* error = xcb_request_check(connection_, cookies[i])) {
            std::free(error);
            refused = true;
        } else {
            grab.modifiers.push_back(wanted[i]);
        }
    }
    if (refused) {
        // Half a key would work with some lock states only: give it all back.
        Ungrab(grab);
        xcb_flush(connection_);
        return 0;
    }
    grabs_.push_back(std::move(grab));
    // The number moves on only here, so a refused key uses up no identifier, and 0 stays free to
    // mean failure.
    return nextId_++;
}

// An unknown identifier changes nothing. The loop must end after the erase, which makes the
// iterator invalid.
void X11GlobalHotkeys::Unregister(int id) {
    for (auto it = grabs_.begin(); it != grabs_.end(); ++it) {
        if (it->id == id) {
            Ungrab(*it);
            xcb_flush(connection_);
            grabs_.erase(it);
            return;
        }
    }
}

std::string X11GlobalHotkeys::Unavailable() const {
    return connection_ == nullptr ? "播放器没有在X11桌面上运行，无法使用全局热键。" : "";
}

// Only queues the requests and leaves grabs_ as it is: the callers flush the connection and remove
// the entry.
void X11GlobalHotkeys::Ungrab(const Grab& grab) {
    for (std::uint16_t modifiers : grab.modifiers) {
        xcb_ungrab_key(connection_, grab.keycode, root_, modifiers);
    }
}

bool X11GlobalHotkeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by a client rather than made by the server; the rest is the
    // type.
    const std::uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) {
        return false;
    }
    // Press and release events share one layout.
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    // Keys typed into the program's own windows carry another window here and go on to Qt.
    if (key->event != root_) {
        return false;
    }
    for (const Grab& grab : grabs_) {
        // The lock bits are taken out before comparing. Control with both locks on has state 0x16;
        // without a lockMask of 0x12 that leaves 0x04, equal to held.
        if (grab.keycode != key->detail ||
            (key->state & kModifierBits & ~grab.lockMask) != grab.held) {
            continue;
        }
        // A release is swallowed like its press but calls nothing. The identifier is copied into
        // the queued call, since the entry in grabs_ may be gone when it runs.
        if (type == XCB_KEY_PRESS) {
            // Delivered from the event loop rather than from inside the
            // toolkit's event processing, so the handler may do anything.
            QMetaObject::invokeMethod(
                &context_, [this, id = grab.id] { onPress_(id); }, Qt::QueuedConnection);
        }
        return true;
    }
    return false;
}

}  // namespace vorlan
