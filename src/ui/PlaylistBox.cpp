#include "ui/PlaylistBox.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

#include "ui/QtText.h"

namespace vorlan {

// A row whose tooltip the box makes when asked for.
class PlaylistBox::Row : public QListWidgetItem {
  public:
    Row(const QString& text, int row) : QListWidgetItem(text), row_(row) {}

    QVariant data(int role) const override {
        const auto* box = static_cast<const PlaylistBox*>(listWidget());
        if (role == Qt::ToolTipRole && box != nullptr && box->toolTip_) {
            return box->toolTip_(row_);
        }
        return QListWidgetItem::data(role);
    }

  private:
    int row_;
};

void PlaylistBox::SetRows(const std::vector<std::string>& rows,
                          std::function<QString(int)> toolTip) {
    clear();
    toolTip_ = std::move(toolTip);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        addItem(new Row(ToQString(rows[row]), static_cast<int>(row)));
    }
}

PlaylistBox::PlaylistBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAcceptDrops(false);
}

void PlaylistBox::AcceptFileDrops() {
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
}

void PlaylistBox::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void PlaylistBox::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void PlaylistBox::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            paths.push_back(ToUtf8(url.toLocalFile()));
        }
    }
    event->acceptProposedAction();
    if (!paths.empty()) {
        emit FilesDropped(paths);
    }
}

void PlaylistBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        event->accept();
        emit DeleteRequested();
        return;
    }
    QListWidget::keyPressEvent(event);
}

}  // namespace vorlan
