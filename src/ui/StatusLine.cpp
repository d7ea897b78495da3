/*
 * Lays four labels side by side at fixed places, without a layout, and reads and writes them by
 * pane number, which must be 0 to 3.
 */
#include "ui/StatusLine.h"

namespace vorlan {

StatusLine::StatusLine(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("statusBar"));
    // Without this attribute a QWidget subclass does not paint a style sheet's background.
    setAttribute(Qt::WA_StyledBackground);
    int left = 0;
    for (std::size_t pane = 0; pane < panes_.size(); ++pane) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("statusPane%1").arg(pane));
        label->setTextFormat(Qt::PlainText);
        // The panes start at 0, 156, 296 and 422.
        label->setGeometry(left, 0, kPaneWidths[pane], kHeight);
        left += kPaneWidths[pane];
        panes_[pane] = label;
    }
}

void StatusLine::SetPaneText(int pane, const QString& text) {
    QLabel* label = panes_[static_cast<std::size_t>(pane)];
    if (label->text() != text) {
        label->setText(text);
    }
}

QString StatusLine::PaneText(int pane) const {
    return panes_[static_cast<std::size_t>(pane)]->text();
}

}  // namespace vorlan
