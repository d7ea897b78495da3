// The list of subtitle lines: a view over the Player's subtitle table with
// its four columns (the two time columns at width 0), and a fifth, "译文",
// for the translations of a bilingual lesson, whose text column then shows
// the original alone. The mouse reports the
// row and column under it and left clicks, Enter reports the current row; the current line keeps
// its selected look while another control has the focus. A cell shows at most what fits across its
// column; the rows themselves keep their text whole.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QTableView>

#include "core/subtitles/BilingualLine.h"
#include "core/subtitles/SubtitleTable.h"

namespace vorlan {

class SubtitleTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit SubtitleTableModel(const SubtitleTable& table, QObject* parent);

    // The rows were replaced or changed: every view shows them afresh.
    void Reload();
    // Some line has a translation ("A|B", or lines and translations with
    // one time each).
    bool HasTranslations() const { return hasTranslations_; }
    // The background behind the cells' text.
    void SetTextBackground(const QColor& colour);
    const QColor& TextBackground() const { return textBackground_; }

    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    // The original and translation of `row` as the two columns show them.
    BilingualText LanguagesOf(int row) const;

    const SubtitleTable& table_;
    QColor textBackground_ = Qt::white;
    bool hasTranslations_ = false;
    bool translationPairs_ = false;
};

class SubtitleTableView : public QTableView {
    Q_OBJECT
  public:
    explicit SubtitleTableView(SubtitleTableModel& model, QWidget* parent);

    // Makes `row` current and selected (none when -1) and scrolls it into view.
    void ShowCurrentRow(int row);
    // Row heights follow the font.
    void FitRowHeight();
    // The translation column beside a narrower text column, or hidden.
    void ShowTranslationColumn(bool shown);
    // The background of the list (behind the rows and below the last).
    void SetBackground(const QColor& colour);

  signals:
    // A left click on `row`; -1 below the rows.
    void RowClicked(int row);
    // Enter (or Return) on the current row `row`.
    void RowEntered(int row);
    void MenuRequested(const QPoint& globalPos);

  protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void ApplyColours();
    // Writes the current row back to itself and repaints, so the current line
    // looks selected while the learner works in another control.
    void KeepRowHighlight();

    QColor background_ = Qt::white;
};

}  // namespace vorlan
