// The main window's balloon tip: a small rounded box with a stem whose tip
// stands at a given screen point, showing a text without icon or title. A new
// tip replaces the one shown; a click or a few seconds hide it.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

namespace vorlan {

class BalloonTip : public QWidget {
    Q_OBJECT
  public:
    explicit BalloonTip(QWidget* owner);

    // Shows `text` (line breaks as "\n") with the stem's tip at `screenPoint`.
    void ShowAt(const QString& text, const QPoint& screenPoint);

    const QString& Text() const { return text_; }
    // The screen point the stem of the shown tip touches.
    QPoint StemPoint() const { return stemPoint_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QString text_;
    QPoint stemPoint_;
    QRect textRect_;
    QTimer hideTimer_;
};

}  // namespace vorlan
