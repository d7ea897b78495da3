#include "ui/SubtitleBox.h"

#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextCursor>

#include <algorithm>

#include "ui/QtText.h"

#include "ui/Skin.h"

namespace vorlan {

SubtitleBox::SubtitleBox(QWidget* parent) : QPlainTextEdit(parent) {
    setAcceptDrops(false);
}

void SubtitleBox::SetBackground(const QColor& colour) {
    setStyleSheet(BackgroundStyleSheet(*this, colour));
}

namespace {

// A translation's size, in parts of the box's font.
constexpr double kTranslationScale = 0.7;

}  // namespace

void SubtitleBox::ShowLine(std::string_view text, const SubtitleBoxLook& look) {
    setPlainText(ToDisplayText(text));
    // The characters before byte `at` of the text.
    const auto position = [text](std::size_t at) {
        return static_cast<int>(ToDisplayText(text.substr(0, std::min(at, text.size()))).size());
    };
    const auto format = [&](const TextSpan& span, const QTextCharFormat& with) {
        const int begin = position(span.begin);
        const int end = position(span.end);
        if (end <= begin) {
            return;
        }
        QTextCursor cursor(document());
        cursor.setPosition(begin);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(with);
    };
    QTextCharFormat smaller;
    smaller.setFontPointSize(QFontInfo(font()).pointSizeF() * kTranslationScale);
    for (const TextSpan& span : look.translations) {
        format(span, smaller);
    }
    QTextCharFormat underlined;
    underlined.setFontUnderline(true);
    format(look.spokenWord, underlined);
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
