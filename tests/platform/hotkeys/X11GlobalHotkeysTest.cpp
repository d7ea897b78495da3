#include "platform/X11GlobalHotkeys.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorlan {
namespace {

// Runs the event loop until `done` holds or a generous time has passed.
bool WaitFor(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

// xdotool without --window sends through the X server's input path (XTEST),
// which honours key grabs, like a real keyboard.
void Type(const std::string& keys) {
    ASSERT_EQ(std::system(("xdotool key " + keys).c_str()), 0) << keys;
}

// Another X client: its own connection, a window that has the input focus,
// and key grabs of its own.
class OtherClient {
  public:
    OtherClient() {
        int screenNumber = 0;
        connection_ = xcb_connect(nullptr, &screenNumber);
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screenNumber; ++i) {
            xcb_screen_next(&screens);
        }
        root_ = screens.data->root;
        window_ = xcb_generate_id(connection_);
        const std::uint32_t events = XCB_EVENT_MASK_KEY_PRESS;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 300, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screens.data->root_visual,
                          XCB_CW_EVENT_MASK, &events);
        xcb_map_window(connection_, window_);
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
    }
    ~OtherClient() { xcb_disconnect(connection_); }

    xcb_window_t FocusedWindow() {
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&free)> reply(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr),
            &free);
        return reply ? reply->focus : 0;
    }
    xcb_window_t Window() const { return window_; }

    // The modifier and button state of the pointer, locked modifiers included.
    std::uint16_t ModifierState() {
        std::unique_ptr<xcb_query_pointer_reply_t, decltype(&free)> reply(
            xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr),
            &free);
        return reply ? reply->mask & 0xff : 0;
    }

    // Grabs `keysym` with exactly `modifiers` on the root window; false when
    // the server refuses (another client holds that combination).
    bool GrabKey(std::uint32_t keysym, std::uint16_t modifiers) {
        const xcb_void_cookie_t cookie =
            xcb_grab_key_checked(connection_, 0, root_, modifiers, Keycode(keysym),
                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
        free(error);
        return error == nullptr;
    }
    void UngrabKey(std::uint32_t keysym, std::uint16_t modifiers) {
        xcb_ungrab_key(connection_, Keycode(keysym), root_, modifiers);
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    // Whether a press of `keysym` has reached this client.
    bool ReceivedPressOf(std::uint32_t keysym) {
        const xcb_keycode_t keycode = Keycode(keysym);
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS &&
                reinterpret_cast<xcb_key_press_event_t*>(event)->detail == keycode) {
                received_ = true;
            }
            free(event);
        }
        return received_;
    }

  private:
    xcb_keycode_t Keycode(std::uint32_t keysym) {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&free)> reply(
            xcb_get_keyboard_mapping_reply(
                connection_,
                xcb_get_keyboard_mapping(connection_, setup->min_keycode,
                                         setup->max_keycode - setup->min_keycode + 1),
                nullptr),
            &free);
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply.get());
        const int length = xcb_get_keyboard_mapping_keysyms_length(reply.get());
        for (int i = 0; i < length; ++i) {
            if (keysyms[i] == keysym) {
                return static_cast<xcb_keycode_t>(setup->min_keycode +
                                                  i / reply->keysyms_per_keycode);
            }
        }
        return 0;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_window_t window_ = 0;
    bool received_ = false;
};

class X11GlobalHotkeysTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (std::getenv("DISPLAY") == nullptr) {
            return;
        }
        static int argc = 1;
        static char name[] = "test_platform_hotkeys";
        static char* argv[] = {name, nullptr};
        // The application lives until the program ends.
        if (QCoreApplication::instance() == nullptr) {
            new QGuiApplication(argc, argv);
        }
    }
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr ||
            std::system("command -v xdotool >/dev/null") != 0) {
            GTEST_SKIP() << "needs an X display and xdotool";
        }
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        ASSERT_EQ(other_.FocusedWindow(), other_.Window());
    }

    // Presses `key` and waits for the hotkey it should reach.
    void ExpectPressReaches(const std::string& key, int id) {
        const std::size_t before = pressed_.size();
        Type(key);
        ASSERT_TRUE(WaitFor([&] { return pressed_.size() > before; })) << key;
        EXPECT_EQ(pressed_.back(), id) << key;
    }

    OtherClient other_;
    std::vector<int> pressed_;
    X11GlobalHotkeys hotkeys_{[this](int id) { pressed_.push_back(id); }};
};

TEST_F(X11GlobalHotkeysTest, ArrowsReachTheCallbackWhileAnotherWindowHasTheFocus) {
    const struct {
        int virtualKey;
        const char* key;
    } arrows[] = {{kLeftKey, "Left"}, {kRightKey, "Right"}, {kUpKey, "Up"}, {kDownKey, "Down"}};
    std::vector<int> ids;
    for (const auto& arrow : arrows) {
        ids.push_back(hotkeys_.Register(arrow.virtualKey, HotkeyModifier::None));
    }
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4}));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        ExpectPressReaches(arrows[i].key, ids[i]);
    }
    EXPECT_FALSE(other_.ReceivedPressOf(XK_Left));
}

TEST_F(X11GlobalHotkeysTest, OtherKeysAndCombinationsAreNotTaken) {
    EXPECT_EQ(hotkeys_.Register(13, HotkeyModifier::None), 0);
    const int left = hotkeys_.Register(kLeftKey, HotkeyModifier::None);
    ASSERT_NE(left, 0);
    // Shift+Left is not a hotkey: it reaches the focused window.
    Type("shift+Left");
    ASSERT_TRUE(WaitFor([&] { return other_.ReceivedPressOf(XK_Left); }));
    ExpectPressReaches("Left", left);
    EXPECT_EQ(pressed_.size(), 1u);
}

TEST_F(X11GlobalHotkeysTest, ControlArrowsLeaveTheBareArrowsToTheFocusedWindow) {
    const int left = hotkeys_.Register(kLeftKey, HotkeyModifier::Control);
    ASSERT_NE(left, 0);
    // The bare arrow, and the arrow with other modifiers, are not taken.
    for (const char* key : {"Left", "shift+Left", "ctrl+shift+Left"}) {
        Type(key);
    }
    ASSERT_TRUE(WaitFor([&] { return other_.ReceivedPressOf(XK_Left); }));
    ExpectPressReaches("ctrl+Left", left);
    EXPECT_EQ(pressed_, std::vector<int>{left});
    // Another client may hold the bare arrow meanwhile.
    EXPECT_TRUE(other_.GrabKey(XK_Left, 0));
    EXPECT_FALSE(other_.GrabKey(XK_Left, XCB_MOD_MASK_CONTROL));
}

class LockKeysTest : public X11GlobalHotkeysTest, public testing::WithParamInterface<const char*> {
  protected:
    void TearDown() override {
        if (locked_) {
            Type(GetParam());  // the lock keys toggle: switch them off again
        }
    }
    bool locked_ = false;
};

TEST_P(LockKeysTest, ArrowWorksWithTheLockOn) {
    const int left = hotkeys_.Register(kLeftKey, HotkeyModifier::None);
    ASSERT_NE(left, 0);
    const std::uint16_t before = other_.ModifierState();
    Type(GetParam());
    locked_ = true;
    ASSERT_NE(other_.ModifierState(), before) << "the lock did not switch on";
    ExpectPressReaches("Left", left);
}

INSTANTIATE_TEST_SUITE_P(Locks, LockKeysTest,
                         testing::Values("Num_Lock", "Caps_Lock", "Num_Lock Caps_Lock"));

TEST_F(X11GlobalHotkeysTest, KeyHeldByAnotherClientGetsZeroAndOthersStillWork) {
    ASSERT_TRUE(other_.GrabKey(XK_Left, 0));
    EXPECT_EQ(hotkeys_.Register(kLeftKey, HotkeyModifier::None), 0);
    const int up = hotkeys_.Register(kUpKey, HotkeyModifier::None);
    ASSERT_NE(up, 0);
    // The refused key was given back whole: its lock variants are free.
    EXPECT_TRUE(other_.GrabKey(XK_Left, XCB_MOD_MASK_LOCK));
    ExpectPressReaches("Up", up);
    Type("Left");
    ASSERT_TRUE(WaitFor([&] { return other_.ReceivedPressOf(XK_Left); }));
    EXPECT_EQ(pressed_, std::vector<int>{up});
}

TEST_F(X11GlobalHotkeysTest, UnregisterGivesTheKeyBack) {
    const int left = hotkeys_.Register(kLeftKey, HotkeyModifier::None);
    ASSERT_NE(left, 0);
    EXPECT_FALSE(other_.GrabKey(XK_Left, 0));
    hotkeys_.Unregister(0);
    EXPECT_FALSE(other_.GrabKey(XK_Left, 0));
    hotkeys_.Unregister(left);
    EXPECT_TRUE(other_.GrabKey(XK_Left, 0));
    other_.UngrabKey(XK_Left, 0);
    // Taken again, the key gets a new identifier.
    const int again = hotkeys_.Register(kLeftKey, HotkeyModifier::None);
    EXPECT_NE(again, 0);
    EXPECT_NE(again, left);
    ExpectPressReaches("Left", again);
}

TEST_F(X11GlobalHotkeysTest, DestroyingGivesEveryKeyBack) {
    {
        X11GlobalHotkeys hotkeys([](int) {});
        ASSERT_NE(hotkeys.Register(kRightKey, HotkeyModifier::None), 0);
        EXPECT_FALSE(other_.GrabKey(XK_Right, 0));
    }
    EXPECT_TRUE(other_.GrabKey(XK_Right, 0));
}

// Without X11 nothing can be grabbed: starts the application on the
// offscreen platform and ends the process with 0 when no key was taken.
[[noreturn]] void RegisterOffscreenAndExit() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "test_platform_hotkeys";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    X11GlobalHotkeys hotkeys([](int) {});
    const bool none = hotkeys.Register(kLeftKey, HotkeyModifier::None) == 0 &&
                      hotkeys.Register(kDownKey, HotkeyModifier::None) == 0;
    std::exit(none ? 0 : 1);
}

// Runs in a child process of its own, which has no application yet.
TEST(X11GlobalHotkeysOffscreenTest, RegisterGivesZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RegisterOffscreenAndExit(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vorlan
