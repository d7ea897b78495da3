#include "ui/PlaylistBox.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <utility>

#include "ui/QtText.h"

namespace vorlan {

// A row whose tooltip the box makes when asked for. Its text, set once when
// the box is filled, is kept here rather than in the item's list of values by
// role, which holds each value in a variant of its own: a third of what a
// row took.
class PlaylistBox::Row : public QListWidgetItem {
  public:
    Row(QString text, int row) : text_(std::move(text)), row_(row) {}

    QVariant data(int role) const override {
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            return text_;
        }
        const auto* box = static_cast<const PlaylistBox*>(listWidget());
        if (role == Qt::ToolTipRole && box != nullptr && box->toolTip_) {
            return box->toolTip_(row_);
        }
        return QListWidgetItem::data(role);
    }

  private:
    QString text_;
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
