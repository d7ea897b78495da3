// The main window's balloon tip: a small rounded box with a stem whose tip
// stands at a given point of the window, showing a text without icon or
// title. A new tip replaces the one shown; a click or a few seconds hide it.
// A tip asked for before the window is on the screen (the first-run tip,
// given while the window is made) waits until the window is shown and
// placed; a shown tip follows the window when it moves.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

namespace vorlan {

class BalloonTip : public QWidget {
    Q_OBJECT
  public:
    explicit BalloonTip(QWidget* owner);

    // Shows `text` (line breaks as "\n") with the stem's tip at `windowPoint`
    // of the owner's client area.
    void ShowAt(const QString& text, const QPoint& windowPoint);

    const QString& Text() const { return text_; }
    // The screen point the stem of the tip touches.
    QPoint StemPoint() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    // True once the owner is mapped (exposed) on the screen.
    bool OwnerOnScreen() const;
    void Reveal();

    QString text_;
    QPoint windowPoint_;
    bool waiting_ = false;  // asked for while the owner was not on the screen
    QRect textRect_;
    QTimer hideTimer_;
};

}  // namespace vorlan
