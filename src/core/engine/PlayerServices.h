// The small interfaces through which the Player reaches the outside: the
// window's own services, the desktop lyrics display and the global hotkeys.
// The Qt window, the tests and the simulator each provide their own.
#pragma once

#include <string>
#include <string_view>

#include "core/engine/Controls.h"

namespace vorlan {

struct LocalDateTime {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    int hour = 0;   // 0..23
    int minute = 0;
};

// The icon of a question's box.
enum class QuestionIcon { Question, Information };

class PlayerHost {
  public:
    virtual ~PlayerHost() = default;
    // Shows a balloon tip (no icon, no title) at the point given by a control.
    virtual void ShowBalloonTip(std::string_view text, Control control, int dx, int dy) = 0;
    // Runs pending window events, waits `ms` without running them, runs
    // pending events again.
    virtual void PumpDelay(int ms) = 0;
    // Runs pending window events.
    virtual void ProcessEvents() = 0;
    // Opens a folder in the desktop's file manager.
    virtual void OpenFolder(const std::string& path) = 0;
    virtual LocalDateTime Now() = 0;
    // Puts a question (UTF-8, "\r\n" line breaks) to the learner and waits
    // for the answer: true for yes. The box has `title` (empty: the
    // window's) and `icon`. A host with nobody to ask (the command line, the
    // simulator) answers yes, so that it never waits.
    virtual bool AskYesNo(std::string_view /*text*/, std::string_view /*title*/ = {},
                          QuestionIcon /*icon*/ = QuestionIcon::Question) {
        return true;
    }
};

class LyricsDisplay {
  public:
    virtual ~LyricsDisplay() = default;
    // Draws `line` (UTF-8) with the left `percent` in the highlight colours.
    virtual void SetLine(std::string_view line, int percent) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Replaces the font (family, size in pixels, style) and redraws.
    virtual void ApplyFont(const std::string& family, int sizePx, bool bold, bool italic,
                           bool underline) = 0;
};

// The virtual key codes of the four arrow keys.
inline constexpr int kLeftKey = 37;
inline constexpr int kUpKey = 38;
inline constexpr int kRightKey = 39;
inline constexpr int kDownKey = 40;

class GlobalHotkeys {
  public:
    virtual ~GlobalHotkeys() = default;
    // Takes `virtualKey` (one of the arrow keys above) system-wide
    // without modifiers; returns its identifier, or 0 when the key cannot be
    // taken. Presses arrive at Player::OnHotkey with that identifier.
    virtual int Register(int virtualKey) = 0;
    // Releases an identifier from Register; 0 is ignored.
    virtual void Unregister(int id) = 0;
};

}  // namespace vorlan
