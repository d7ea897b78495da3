// A colour picker: a small drop-down that shows the colour in force and, when
// clicked, opens a list of named colour swatches whose last entry opens the
// full colour dialog. It reports the colour chosen. It hides itself when the
// focus goes to another control or window; its own list and dialog do not
// count, so it stays while the learner is choosing.
#pragma once

#include <QColor>
#include <QComboBox>

namespace vorlan {

class ColourPicker : public QComboBox {
    Q_OBJECT
  public:
    explicit ColourPicker(QWidget* parent);

    // Shows the picker over its control with `current`, the control's colour
    // now, and gives it the focus, so the learner can open it.
    void Offer(const QColor& current);
    // The colour the picker shows: the one offered or last chosen.
    const QColor& Colour() const { return colour_; }
    // Makes the list on its first opening, then opens it.
    void showPopup() override;

  signals:
    void ColourChosen(const QColor& colour);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void ItemChosen(int index);
    // Whether `widget` is part of this picker: itself, its list or its dialog.
    bool IsOwnPart(const QWidget* widget) const;

    QColor colour_ = Qt::white;
    bool dialogOpen_ = false;
    bool listMade_ = false;
};

}  // namespace vorlan
