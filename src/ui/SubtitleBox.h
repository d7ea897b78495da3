// The big text box with the current line. Typed characters never reach it
// (control characters such as Backspace and Enter included), while keys that
// act without producing a character (Delete, the arrows) keep their effect.
// The right button asks for the box's menu instead of the usual one. The
// space bar, which types nothing here, is left to the window's shortcut.
#pragma once

#include <QPlainTextEdit>

#include <string_view>

#include "core/display/SubtitleDisplay.h"

namespace vorlan {

class SubtitleBox : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit SubtitleBox(QWidget* parent);

    // The colour of the box behind the text.
    void SetBackground(const QColor& colour);
    // Shows `text` (UTF-8) in the box's font, with the translations of
    // `look` smaller and its spoken word underlined; spans beyond the text
    // are cut to it.
    void ShowLine(std::string_view text, const SubtitleBoxLook& look);

  signals:
    void MenuRequested(const QPoint& globalPos);

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

}  // namespace vorlan
