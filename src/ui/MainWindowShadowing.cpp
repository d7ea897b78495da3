// The shadowing choices of the 模式 menu and the tray menu: the pause to
// speak after each pass ("跟读停顿") and the speed of each pass ("逐遍变速").
#include "ui/ChoiceMenu.h"
#include "ui/MainWindow.h"

namespace vorlan {

// Each choice passes through RunAndRefresh to the Player as its item's text, and
// ShowShadowingChoices then finds the item to check by comparing the same text with the Player's
// state.
void MainWindow::BuildShadowingMenus() {
    speakPauseMenu_.setTitle(QStringLiteral("跟读停顿"));
    speakPauseMenu_.setObjectName(QStringLiteral("speakPauseMenu"));
    speedStepsMenu_.setTitle(QStringLiteral("逐遍变速"));
    speedStepsMenu_.setObjectName(QStringLiteral("speedStepsMenu"));
    AddChoiceItems(speakPauseMenu_, kSpeakPauses, speakPauseActions_);
    AddChoiceItems(speedStepsMenu_, kSpeedSteps, speedStepsActions_);
    // The index ties action i to table entry i, so the actions must stand in the table's order.
    // The text is copied into a string of its own because the slot runs long after this loop has
    // ended.
    for (std::size_t i = 0; i < speakPauseActions_.size(); ++i) {
        const std::string text(kSpeakPauses[i].text);
        connect(speakPauseActions_[i], &QAction::triggered, this,
                [this, text] { RunAndRefresh([&] { player_.ChooseSpeakPause(text); }); });
    }
    for (std::size_t i = 0; i < speedStepsActions_.size(); ++i) {
        const std::string text(kSpeedSteps[i].text);
        connect(speedStepsActions_[i], &QAction::triggered, this,
                [this, text] { RunAndRefresh([&] { player_.ChooseSpeedSteps(text); }); });
    }
    for (QMenu* menu : {&playModeMenu_, &trayMenu_}) {
        menu->addMenu(&speakPauseMenu_);
        menu->addMenu(&speedStepsMenu_);
    }
    // BuildVoiceItems adds its own menu to the same two menus, so calling it here puts that menu
    // right after these two. The check marks come last, as they need the actions made above.
    BuildVoiceItems();
    ShowShadowingChoices();
}

void MainWindow::ShowShadowingChoices() {
    const StateFields& state = player_.GetStateFields();
    CheckChoice(kSpeakPauses, speakPauseActions_,
                [&](const SpeakPauseItem& item) { return item.text == state.speakPauseText; });
    CheckChoice(kSpeedSteps, speedStepsActions_,
                [&](const SpeedStepsItem& item) { return item.text == state.speedStepsText; });
}

}  // namespace vorlan
