// The shadowing choices of the 模式 menu and the tray menu: the pause to
// speak after each pass ("跟读停顿") and the speed of each pass ("逐遍变速").
#include <QActionGroup>

#include "ui/MainWindow.h"
#include "ui/QtText.h"

namespace vorlan {

namespace {

template <std::size_t N, typename Item>
void AddChoiceItems(QMenu& menu, const Item (&items)[N], std::array<QAction*, N>& actions) {
    auto* group = new QActionGroup(&menu);
    for (std::size_t i = 0; i < N; ++i) {
        QAction* action = menu.addAction(ToQString(items[i].text));
        action->setCheckable(true);
        group->addAction(action);
        actions[i] = action;
    }
}

template <std::size_t N, typename Item>
void CheckChoice(const Item (&items)[N], const std::array<QAction*, N>& actions,
                 const std::string& chosen) {
    for (std::size_t i = 0; i < N; ++i) {
        if (actions[i] != nullptr) {
            actions[i]->setChecked(items[i].text == chosen);
        }
    }
}

}  // namespace

void MainWindow::BuildShadowingMenus() {
    speakPauseMenu_.setTitle(QStringLiteral("跟读停顿"));
    speakPauseMenu_.setObjectName(QStringLiteral("speakPauseMenu"));
    speedStepsMenu_.setTitle(QStringLiteral("逐遍变速"));
    speedStepsMenu_.setObjectName(QStringLiteral("speedStepsMenu"));
    AddChoiceItems(speakPauseMenu_, kSpeakPauses, speakPauseActions_);
    AddChoiceItems(speedStepsMenu_, kSpeedSteps, speedStepsActions_);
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
    BuildVoiceItems();
    ShowShadowingChoices();
}

void MainWindow::ShowShadowingChoices() {
    const StateFields& state = player_.GetStateFields();
    CheckChoice(kSpeakPauses, speakPauseActions_, state.speakPauseText);
    CheckChoice(kSpeedSteps, speedStepsActions_, state.speedStepsText);
}

}  // namespace vorlan
