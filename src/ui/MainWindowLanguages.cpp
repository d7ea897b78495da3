// The display menu ("显示："), in the subtitle box's menu and the tray menu:
// which languages of a bilingual line the box and the lyrics window show.
#include "ui/ChoiceMenu.h"
#include "ui/MainWindow.h"
#include "ui/QtText.h"

namespace vorlan {

void MainWindow::BuildLanguageMenu() {
    languageMenu_.setTitle(ToQString(kLanguageMenuTitle));
    languageMenu_.setObjectName(QStringLiteral("languageMenu"));
    AddChoiceItems(languageMenu_, kLanguageChoices, languageActions_);
    for (std::size_t i = 0; i < languageActions_.size(); ++i) {
        const LanguageChoice choice = kLanguageChoices[i].choice;
        connect(languageActions_[i], &QAction::triggered, this,
                [this, choice] { RunAndRefresh([&] { player_.ChooseLanguages(choice); }); });
    }
    boxMenu_.addSeparator();
    boxMenu_.addMenu(&languageMenu_);
    trayMenu_.addMenu(&languageMenu_);
    ShowLanguageChoice();
}

void MainWindow::ShowLanguageChoice() {
    const LanguageChoice choice = player_.GetStateFields().languageChoice;
    CheckChoice(kLanguageChoices, languageActions_,
                [choice](const LanguageChoiceItem& item) { return item.choice == choice; });
}

}  // namespace vorlan
