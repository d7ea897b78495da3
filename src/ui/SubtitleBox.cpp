#include "ui/SubtitleBox.h"

#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "ui/Skin.h"

namespace vorlan {

SubtitleBox::SubtitleBox(QWidget* parent) : QPlainTextEdit(parent) {
    setAcceptDrops(false);
}

void SubtitleBox::SetBackground(const QColor& colour) {
    setStyleSheet(BackgroundStyleSheet(*this, colour));
}

bool SubtitleBox::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        event->ignore();
        return true;
    }
    return QPlainTextEdit::event(event);
}

void SubtitleBox::keyPressEvent(QKeyEvent* event) {
    // A key that produces a character carries it as its text; Delete carries
    // DEL on some systems but acts as a key, not as a typed character. Control
    // with a letter types a control character (Ctrl+V is one) even where the
    // system gives it no text.
    const bool controlLetter = event->modifiers().testFlag(Qt::ControlModifier) &&
                               event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z;
    if ((!event->text().isEmpty() && event->key() != Qt::Key_Delete) || controlLetter) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void SubtitleBox::inputMethodEvent(QInputMethodEvent* event) {
    // Text composed with an input method is typed text too.
    event->accept();
}

void SubtitleBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        emit MenuRequested(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QPlainTextEdit::mousePressEvent(event);
}

void SubtitleBox::contextMenuEvent(QContextMenuEvent* event) {
    // The box's own menu comes with the right button press.
    event->accept();
}

}  // namespace vorlan
