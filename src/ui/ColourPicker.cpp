#include "ui/ColourPicker.h"

#include <QColorDialog>
#include <QFocusEvent>
#include <QPainter>
#include <QPixmap>

namespace vorlan {

namespace {

constexpr QRgb kSwatches[] = {0xFFFFFF, 0xF2F2F2, 0xD9D9D9, 0x000000, 0xFFF8DC, 0xFFFFE0,
                              0xFFEBCD, 0xFFE4E1, 0xE0FFFF, 0xDDEEFF, 0xE6F5E6, 0xC7EDCC,
                              0xFFD700, 0xFF0000, 0x008000, 0x0000FF};

QIcon Swatch(const QColor& colour, const QSize& size) {
    QPixmap pixmap(size);
    pixmap.fill(colour);
    QPainter painter(&pixmap);
    painter.setPen(Qt::gray);
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    return QIcon(pixmap);
}

}  // namespace

ColourPicker::ColourPicker(QWidget* parent) : QComboBox(parent) {
    const QSize swatchSize(22, 14);
    setIconSize(swatchSize);
    for (QRgb rgb : kSwatches) {
        const QColor colour(rgb);
        addItem(Swatch(colour, swatchSize), QString(), colour);
    }
    addItem(QStringLiteral("…"));
    setCurrentIndex(-1);
    hide();
    connect(this, &QComboBox::activated, this, &ColourPicker::ItemChosen);
}

void ColourPicker::Offer() {
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

void ColourPicker::ItemChosen(int index) {
    const QVariant data = itemData(index);
    if (data.isValid()) {
        emit ColourChosen(data.value<QColor>());
        return;
    }
    dialogOpen_ = true;
    const QColor colour = QColorDialog::getColor(Qt::white, parentWidget());
    dialogOpen_ = false;
    if (colour.isValid()) {
        emit ColourChosen(colour);
    }
}

void ColourPicker::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason && !dialogOpen_) {
        hide();
    }
}

}  // namespace vorlan
