// The status bar at the bottom of the main window: four panes side by side,
// 156, 140, 126 and 3000 pixels wide, each cut off at the window's edge.
#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>
#include <array>

namespace vorlan {

class StatusLine : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kHeight = 22;
    static constexpr std::array<int, 4> kPaneWidths = {156, 140, 126, 3000};

    explicit StatusLine(QWidget* parent);

    void SetPaneText(int pane, const QString& text);
    QString PaneText(int pane) const;
    QLabel* Pane(int pane) const { return panes_[static_cast<std::size_t>(pane)]; }

  private:
    std::array<QLabel*, 4> panes_{};
};

}  // namespace vorlan
