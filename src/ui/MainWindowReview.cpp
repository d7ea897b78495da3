// The review menu, in the 模式 menu and the tray icon's menu: 复习错句, the
// line that plays taken out of the review list (also Delete while
// reviewing), and the cards made of the list.
#include <QKeySequence>

#include "ui/MainWindow.h"

namespace vorlan {

void MainWindow::BuildReviewMenu() {
    reviewMenu_.setTitle(QStringLiteral("复习"));
    reviewMenu_.setObjectName(QStringLiteral("reviewMenu"));
    const struct {
        const char* text;
        void (Player::*operation)();
    } items[] = {
        {"复习错句", &Player::StartReview},
        {"删除当前复习句", &Player::DeleteReviewEntry},
        {"导出到Anki", &Player::ExportAnkiCards},
        {"导出为CSV", &Player::ExportCsvCards},
    };
    for (const auto& item : items) {
        QAction* action = reviewMenu_.addAction(QString::fromUtf8(item.text));
        const auto operation = item.operation;
        connect(action, &QAction::triggered, this,
                [this, operation] { RunAndRefresh([&] { (player_.*operation)(); }); });
        if (operation == &Player::DeleteReviewEntry) {
            // On the window too, and only while reviewing: Delete otherwise
            // stays the playlist's and the text boxes'.
            action->setShortcut(QKeySequence(Qt::Key_Delete));
            action->setAutoRepeat(false);
            addAction(action);
            deleteReviewAction_ = action;
        }
    }
    for (QMenu* menu : {&playModeMenu_, &trayMenu_}) {
        menu->addMenu(&reviewMenu_);
    }
    ShowReviewState();
}

void MainWindow::ShowReviewState() {
    if (deleteReviewAction_ != nullptr) {
        deleteReviewAction_->setEnabled(player_.Reviewing());
    }
}

}  // namespace vorlan
