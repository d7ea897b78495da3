// The display menu ("显示："), in the subtitle box's menu and the tray menu:
// which languages of a bilingual line the box and the lyrics window show.
#include <QActionGroup>

#include "ui/MainWindow.h"
#include "ui/QtText.h"

namespace vorlan {

void MainWindow::BuildLanguageMenu() {
    languageMenu_.setTitle(ToQString(kLanguageMenuTitle));
    languageMenu_.setObjectName(QStringLiteral("languageMenu"));
    auto* group = new QActionGroup(&languageMenu_);
    for (std::size_t i = 0; i < languageActions_.size(); ++i) {
        QAction* action = languageMenu_.addAction(ToQString(kLanguageChoices[i].text));
        action->setCheckable(true);
        group->addAction(action);
        const LanguageChoice choice = kLanguageChoices[i].choice;
        connect(action, &QAction::triggered, this,
                [this, choice] { RunAndRefresh([&] { player_.ChooseLanguages(choice); }); });
        languageActions_[i] = action;
    }
    boxMenu_.addSeparator();
    boxMenu_.addMenu(&languageMenu_);
    trayMenu_.addMenu(&languageMenu_);
    ShowLanguageChoice();
}

void MainWindow::ShowLanguageChoice() {
    const LanguageChoice choice = player_.GetStateFields().languageChoice;
    for (std::size_t i = 0; i < languageActions_.size(); ++i) {
        if (languageActions_[i] != nullptr) {
            languageActions_[i]->setChecked(kLanguageChoices[i].choice == choice);
        }
    }
}

}  // namespace vorlan
