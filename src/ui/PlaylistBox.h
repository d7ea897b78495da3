// The playlist's list box. Once made a drop target it takes files dropped on
// it and reports their local paths in the order dropped. The Delete key asks
// for the highlighted entry to be deleted.
#pragma once

#include <QListWidget>
#include <string>
#include <vector>

namespace vorlan {

class PlaylistBox : public QListWidget {
    Q_OBJECT
  public:
    explicit PlaylistBox(QWidget* parent);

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
};

}  // namespace vorlan
