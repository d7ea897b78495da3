/*
 * Presents the rows of a SubtitleTable through a Qt model and a view that turns clicks and Enter
 * into signals. The model only refers to the table, so Reload has to follow each change of its
 * rows; it also settles how data splits a line over the text and translation columns. The view
 * leaves its current row alone on a mouse press and merely emits RowClicked; ShowCurrentRow is
 * what then marks a row. Showing the translation column is a separate call, which Reload does not
 * make.
 */
#include "ui/SubtitleTableView.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include "core/subtitles/BilingualLine.h"
#include "ui/QtText.h"
#include "ui/Skin.h"
#include "ui/VisibleText.h"

namespace vorlan {

namespace {

// Indexed like kColumns: a column added or moved in one has to be added or moved in the other.
constexpr int kColumnWidths[] = {0, 0, 80, 3000, 3000};
// The text column's width beside the translation column.
constexpr int kOriginalColumnWidth = 420;
// data treats every column from this one on as part of a split line, so the translation column has
// to follow directly.
constexpr int kTextColumn = 3;
constexpr int kTranslationColumn = 4;
// The columns in their order: the header and the row's text shown.
struct Column {
    const char* header;
    const std::string& (SubtitleTable::*text)(int row) const;
};
// Start and TimeText have width 0 but keep their places, so that indexes 2 to 4 hold. The
// translation column has no accessor of its own; data must deal with it before calling through the
// pointer.
constexpr Column kColumns[] = {{"时间(毫秒)", &SubtitleTable::Start},
                               {"时间", &SubtitleTable::TimeText},
                               {"序号", &SubtitleTable::LineNumber},
                               {"字幕文本", &SubtitleTable::Text},
                               {"译文", nullptr}};
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));

// The most characters of a cell that are shown: as many as fit across the
// text column in a 6-point font. A megabyte line would otherwise be laid out
// whole on every repaint of its row.
const std::size_t kMostCellChars = MostVisibleChars(kColumnWidths[3], 0, 8);

}  // namespace

// The table is held by reference and has to outlive the model.
SubtitleTableModel::SubtitleTableModel(const SubtitleTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {}

// Both flags change inside the reset, so a view that reads cells after endResetModel already gets
// them split by the new rule. Single bilingual lines are looked for only when the rows do not form
// pairs.
void SubtitleTableModel::Reload() {
    beginResetModel();
    translationPairs_ = HasTranslationPairs(table_.Rows());
    hasTranslations_ = translationPairs_ || HasBilingualLines(table_.Rows());
    endResetModel();
}

// With pairs, rows count from 0 and the odd ones are translations: row 4 goes on to
// BilingualLineOf, while row 5 gives its own text and an empty translation.
BilingualText SubtitleTableModel::LanguagesOf(int row) const {
    if (translationPairs_ && row % 2 != 0) {
        // The translation's own row: it stands beside its original already.
        return {table_.Text(row), {}, false};
    }
    return BilingualLineOf(table_.Rows(), row, translationPairs_);
}

void SubtitleTableModel::SetTextBackground(const QColor& colour) {
    textBackground_ = colour;
    // An empty table has no last row, and index(-1, ...) would not be a valid corner for the
    // signal.
    if (table_.RowCount() > 0) {
        emit dataChanged(index(0, 0), index(table_.RowCount() - 1, kColumnCount - 1),
                         {Qt::BackgroundRole});
    }
}

int SubtitleTableModel::rowCount(const QModelIndex& parent) const {
    // A table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : table_.RowCount();
}

int SubtitleTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant SubtitleTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    if (role == Qt::DisplayRole && index.column() >= 0 && index.column() < kColumnCount) {
        if (hasTranslations_ && index.column() >= kTextColumn) {
            const BilingualText line = LanguagesOf(index.row());
            return ToCellText(Utf8Prefix(
                index.column() == kTextColumn ? line.original : line.translation, kMostCellChars));
        }
        // Without translations this column stays blank. Returning here also keeps the null
        // accessor of its kColumns entry from being called below.
        if (index.column() == kTranslationColumn) {
            return {};
        }
        const std::string& text = (table_.*kColumns[index.column()].text)(index.row());
        // The cut comes before the conversion, so a very long line is never converted whole.
        return ToCellText(Utf8Prefix(text, kMostCellChars));
    }
    if (role == Qt::BackgroundRole) {
        return textBackground_;
    }
    return {};
}

QVariant SubtitleTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < kColumnCount) {
        return QString::fromUtf8(kColumns[section].header);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

SubtitleTableView::SubtitleTableView(SubtitleTableModel& model, QWidget* parent)
    : QTableView(parent) {
    // The model comes first: the header has no sections to resize until it is set.
    setModel(&model);
    // Move events without a button held arrive only with tracking on; the base class needs them to
    // emit entered() for the cell under the mouse.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setContextMenuPolicy(Qt::NoContextMenu);
    verticalHeader()->hide();
    // Lets the first two sections really take their width of 0.
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int column = 0; column < kColumnCount; ++column) {
        horizontalHeader()->resizeSection(column, kColumnWidths[column]);
    }
    ShowTranslationColumn(false);
    ApplyColours();
    // Comes after ApplyColours, because setting a style sheet resets the font from which the row
    // height is measured.
    FitRowHeight();
}

void SubtitleTableView::ShowTranslationColumn(bool shown) {
    setColumnHidden(kTranslationColumn, !shown);
    horizontalHeader()->resizeSection(kTextColumn,
                                      shown ? kOriginalColumnWidth : kColumnWidths[kTextColumn]);
}

void SubtitleTableView::SetBackground(const QColor& colour) {
    background_ = colour;
    ApplyColours();
}

// Starts from the application's palette and not the view's own, so a repeated call picks up a new
// skin instead of colours set here earlier.
void SubtitleTableView::ApplyColours() {
    // The selected look stays the same without the focus.
    QPalette colours = QApplication::palette(this);
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    }
    colours.setColor(QPalette::Base, background_);
    setPalette(colours);
    // Under the skin's style sheet the palette's Base is not what gets drawn, so the background is
    // given as a rule as well.
    setStyleSheet(BackgroundStyleSheet(*this, background_));
}

void SubtitleTableView::ShowCurrentRow(int row) {
    if (row < 0 || row >= model()->rowCount()) {
        selectionModel()->clearSelection();
        // clearSelection leaves the current index in place; without this, Enter would still report
        // the old row.
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    // Only the rows scroll: the text column is far wider than the view, and
    // its start is what the learner reads.
    const int across = horizontalScrollBar()->value();
    // Column 2 is the first with a width above 0, so the scroll aims at a cell that can be seen.
    const QModelIndex index = model()->index(row, 2);
    selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index, QAbstractItemView::EnsureVisible);
    horizontalScrollBar()->setValue(across);
}

// The minimum of 0 keeps small fonts from being held to a taller row. A font 16 pixels high gives
// rows of 22.
void SubtitleTableView::FitRowHeight() {
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

void SubtitleTableView::mouseMoveEvent(QMouseEvent* event) {
    // With a button held the view would drag its selection; the current line
    // changes only through a click.
    if (event->buttons() == Qt::NoButton) {
        QTableView::mouseMoveEvent(event);
    }
}

void SubtitleTableView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(event->position().toPoint());
        // The index is also invalid to the right of the last column, which gives -1 too.
        emit RowClicked(index.isValid() ? index.row() : -1);
    } else if (event->button() == Qt::RightButton) {
        emit MenuRequested(event->globalPosition().toPoint());
    }
    event->accept();
}

void SubtitleTableView::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::NoModifier) {
        // Enter is used up even when no row is current; it then emits nothing.
        event->accept();
        if (currentIndex().isValid()) {
            emit RowEntered(currentIndex().row());
        }
        return;
    }
    // Other keys, such as the arrows, keep the base class's handling and can move the current row
    // without a RowClicked.
    QTableView::keyPressEvent(event);
}

// The base class never saw the press, so it is not given the release either.
void SubtitleTableView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

// Qt sends this in place of the second press, so a double click emits RowClicked once.
void SubtitleTableView::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

void SubtitleTableView::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    KeepRowHighlight();
}

void SubtitleTableView::KeepRowHighlight() {
    const QModelIndex current = currentIndex();
    if (current.isValid()) {
        selectionModel()->select(current,
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    viewport()->update();
}

// ApplyColours sets the view's own palette, which raises PaletteChange and not
// ApplicationPaletteChange, so it does not call itself again from here.
void SubtitleTableView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        FitRowHeight();
    } else if (event->type() == QEvent::ApplicationPaletteChange) {
        ApplyColours();
    }
}

}  // namespace vorlan
