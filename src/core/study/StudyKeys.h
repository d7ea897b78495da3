// The four study actions, the keys that run them and the ways the learner
// can have those keys taken; and the commands that run the same actions from
// outside the program (`vorlan --remote NAME`), for desktops that give no
// program the keys of the others.
#pragma once

#include <optional>
#include <string_view>

namespace vorlan {

// The virtual key codes of the four arrow keys.
inline constexpr int kLeftKey = 37;
inline constexpr int kUpKey = 38;
inline constexpr int kRightKey = 39;
inline constexpr int kDownKey = 40;

enum class StudyAction { Record, Repeat, Previous, Next, PlayPause };

// One study key: its arrow, the action it runs, the arrow's symbol in the
// learner's tips, the remote command's name (also the key's name at the
// desktop's shortcut service), what the desktop shows the learner for it,
// and the key's name in the desktop's shortcut notation.
struct StudyKey {
    int virtualKey;
    StudyAction action;
    std::string_view symbol;
    std::string_view command;
    std::string_view description;
    std::string_view keyName;
};
// In the order the keys are taken.
inline constexpr StudyKey kStudyKeys[] = {
    {kLeftKey, StudyAction::Record, "←", "record", "记录并暂停/继续", "Left"},
    {kRightKey, StudyAction::Repeat, "→", "repeat", "重复本句", "Right"},
    {kUpKey, StudyAction::Previous, "↑", "previous", "上一首", "Up"},
    {kDownKey, StudyAction::Next, "↓", "next", "下一首", "Down"},
};

// The study key of `virtualKey`; none for any other key.
const StudyKey* FindStudyKey(int virtualKey);

// The remote commands: the four keys' and "play-pause".
inline constexpr std::string_view kPlayPauseCommand = "play-pause";
// The action of the remote command `name`; nothing for any other name.
std::optional<StudyAction> FindRemoteCommand(std::string_view name);

// How the study keys are taken, as the learner chooses.
enum class HotkeyChoice {
    Arrows,         // the bare arrows, from every program
    ControlArrows,  // Ctrl and an arrow, from every program: the bare arrows stay the others'
    WindowOnly,     // the bare arrows while the player's window has the focus
    Off,            // none
};
struct HotkeyChoiceItem {
    HotkeyChoice choice;
    std::string_view text;
};
// The title of the choice's menu and its items, in the menu's order; the
// first is the start value.
inline constexpr std::string_view kHotkeyMenuTitle = "热键：";
inline constexpr HotkeyChoiceItem kHotkeyChoices[] = {
    {HotkeyChoice::Arrows, "方向键（全局）"},
    {HotkeyChoice::ControlArrows, "Ctrl+方向键（全局）"},
    {HotkeyChoice::WindowOnly, "只在本窗口"},
    {HotkeyChoice::Off, "关闭"},
};
// True for the choices whose keys are taken from every program.
inline constexpr bool IsGlobal(HotkeyChoice choice) {
    return choice == HotkeyChoice::Arrows || choice == HotkeyChoice::ControlArrows;
}

}  // namespace vorlan
