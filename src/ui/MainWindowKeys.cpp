// The study keys as the window offers them: the hotkey menu, shared by the
// mode menu and the tray icon's menu; the window's own arrow keys; and the
// remote commands of later starts.
#include <QShortcut>

#include "ui/ChoiceMenu.h"
#include "ui/MainWindow.h"
#include "ui/QtText.h"

namespace vorlan {

namespace {

Qt::Key QtKeyOf(int virtualKey) {
    switch (virtualKey) {
        case kLeftKey:
            return Qt::Key_Left;
        case kRightKey:
            return Qt::Key_Right;
        case kUpKey:
            return Qt::Key_Up;
        default:
            return Qt::Key_Down;
    }
}

}  // namespace

void MainWindow::BuildHotkeyMenu() {
    hotkeyMenu_.setTitle(ToQString(kHotkeyMenuTitle));
    hotkeyMenu_.setObjectName(QStringLiteral("hotkeyMenu"));
    trayMenu_.setObjectName(QStringLiteral("trayMenu"));
    AddChoiceItems(hotkeyMenu_, kHotkeyChoices, hotkeyActions_);
    for (std::size_t i = 0; i < hotkeyActions_.size(); ++i) {
        const HotkeyChoice choice = kHotkeyChoices[i].choice;
        connect(hotkeyActions_[i], &QAction::triggered, this, [this, choice] {
            RunAndRefresh([&] { player_.ChooseHotkeys(choice, services_.hotkeys); });
        });
    }
    playModeMenu_.addSeparator();
    playModeMenu_.addMenu(&hotkeyMenu_);
    trayMenu_.addMenu(&hotkeyMenu_);
    // The window's keys, as the notebook leaves them: a box that takes typed
    // text keeps its arrows. A key held down acts once.
    for (std::size_t i = 0; i < windowKeys_.size(); ++i) {
        auto* key = new QShortcut(this);
        key->setContext(Qt::WindowShortcut);
        key->setAutoRepeat(false);
        const StudyAction action = kStudyKeys[i].action;
        connect(key, &QShortcut::activated, this,
                [this, action] { RunAndRefresh([&] { player_.RunStudyAction(action); }); });
        windowKeys_[i] = key;
    }
    ShowHotkeyChoice();
}

void MainWindow::ShowHotkeyChoice() {
    const HotkeyChoice choice = player_.GetStateFields().hotkeyChoice;
    CheckChoice(kHotkeyChoices, hotkeyActions_,
                [choice](const HotkeyChoiceItem& item) { return item.choice == choice; });
    const bool windowKeys = choice == HotkeyChoice::WindowOnly ||
                            (IsGlobal(choice) && !services_.hotkeys.Unavailable().empty());
    const Qt::KeyboardModifiers held =
        choice == HotkeyChoice::ControlArrows ? Qt::ControlModifier : Qt::NoModifier;
    for (std::size_t i = 0; i < windowKeys_.size(); ++i) {
        if (windowKeys_[i] != nullptr) {
            windowKeys_[i]->setKey(QKeySequence(held | QtKeyOf(kStudyKeys[i].virtualKey)));
            windowKeys_[i]->setEnabled(windowKeys);
        }
    }
}

void MainWindow::ShowNote(const std::string& note) {
    host_.ShowStartUpNotes(note);
}

void MainWindow::RunRemoteCommand(const std::string& command) {
    if (const std::optional<StudyAction> action = FindRemoteCommand(command)) {
        RunAndRefresh([&] { player_.RunStudyAction(*action); });
    }
}

}  // namespace vorlan
