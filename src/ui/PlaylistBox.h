// The playlist's list box. Once made a drop target it takes files dropped on
// it and reports their local paths in the order dropped. The Delete key asks
// for the highlighted entry to be deleted.
#pragma once

#include <QListWidget>
#include <QString>
#include <functional>
#include <string>
#include <vector>

namespace vorlan {

class PlaylistBox : public QListWidget {
    Q_OBJECT
  public:
    explicit PlaylistBox(QWidget* parent);

    // Shows `rows` (UTF-8), one item each; the tooltip of row r is
    // `toolTip(r)`, made whenever it is asked for, so that a list of
    // thousands of lessons holds no second copy of their paths.
    void SetRows(const std::vector<std::string>& rows, std::function<QString(int)> toolTip);

    // Lets files be dropped on the box from here on.
    void AcceptFileDrops();

  signals:
    void FilesDropped(const std::vector<std::string>& paths);
    void DeleteRequested();

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    class Row;
    std::function<QString(int)> toolTip_;
};

}  // namespace vorlan
