// A colour picker: a small drop-down of colour swatches whose last item opens
// the full colour dialog. It reports the colour chosen, and hides itself when
// the focus goes to another control (its own list and dialog do not count).
#pragma once

#include <QColor>
#include <QComboBox>

namespace vorlan {

class ColourPicker : public QComboBox {
    Q_OBJECT
  public:
    explicit ColourPicker(QWidget* parent);

    // Shows the picker and gives it the focus, so the learner can open it.
    void Offer();

  signals:
    void ColourChosen(const QColor& colour);

  protected:
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void ItemChosen(int index);

    bool dialogOpen_ = false;
};

}  // namespace vorlan
