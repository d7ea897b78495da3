#include "ui/ColourPicker.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QFocusEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace vorlan {

namespace {

struct Swatch {
    QRgb rgb;
    const char* name;
};

// The offered colours, light ones first: backgrounds behind black text.
constexpr Swatch kSwatches[] = {
    {0xFFFFFF, "白色"}, {0xF2F2F2, "浅灰"}, {0xD9D9D9, "灰色"},   {0x000000, "黑色"},
    {0xFFF8DC, "米色"}, {0xFFFFE0, "浅黄"}, {0xFFEBCD, "杏仁色"}, {0xFFE4E1, "浅粉"},
    {0xE0FFFF, "浅青"}, {0xDDEEFF, "淡蓝"}, {0xE6F5E6, "淡绿"},   {0xC7EDCC, "护眼绿"},
    {0xFFD700, "金色"}, {0xFF0000, "红色"}, {0x008000, "绿色"},   {0x0000FF, "蓝色"}};

constexpr int kListWidth = 120;
constexpr QSize kSwatchSize(22, 14);

QIcon SwatchIcon(const QColor& colour, const QSize& size) {
    QPixmap pixmap(size);
    pixmap.fill(colour);
    QPainter painter(&pixmap);
    painter.setPen(Qt::gray);
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    return QIcon(pixmap);
}

}  // namespace

ColourPicker::ColourPicker(QWidget* parent) : QComboBox(parent) {
    for (const Swatch& swatch : kSwatches) {
        const QColor colour(swatch.rgb);
        addItem(SwatchIcon(colour, kSwatchSize), QString::fromUtf8(swatch.name), colour);
    }
    addItem(QStringLiteral("其他颜色…"));
    setCurrentIndex(-1);
    // The list shows every entry at once, "其他颜色…" too.
    setMaxVisibleItems(count());
    hide();
    connect(this, &QComboBox::activated, this, &ColourPicker::ItemChosen);
}

void ColourPicker::Offer(const QColor& current) {
    colour_ = current;
    setCurrentIndex(-1);
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    update();
}

void ColourPicker::ItemChosen(int index) {
    const QVariant data = itemData(index);
    QColor chosen;
    if (data.isValid()) {
        chosen = data.value<QColor>();
    } else {
        dialogOpen_ = true;
        chosen = QColorDialog::getColor(colour_, parentWidget());
        dialogOpen_ = false;
    }
    // The picker shows the colour itself, never an entry's name.
    setCurrentIndex(-1);
    if (!chosen.isValid()) {
        return;
    }
    colour_ = chosen;
    update();
    emit ColourChosen(chosen);
}

void ColourPicker::showPopup() {
    // The list and its frame are made when it first opens: most runs never
    // open it, and each picker's list held some 90 KB from the start.
    if (!listMade_) {
        listMade_ = true;
        setIconSize(kSwatchSize);
        // Wider than the picker, so that the names can be read.
        view()->setMinimumWidth(kListWidth);
    }
    QComboBox::showPopup();
}

void ColourPicker::paintEvent(QPaintEvent*) {
    // The frame and arrow of a drop-down, with the colour in its field.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    const QRect swatch = field.adjusted(2, 3, -2, -3);
    painter.fillRect(swatch, colour_);
    painter.setPen(Qt::gray);
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}

bool ColourPicker::IsOwnPart(const QWidget* widget) const {
    if (widget == nullptr) {
        return false;
    }
    return widget == this || widget->window() == view()->window() || isAncestorOf(widget);
}

void ColourPicker::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    // Opening the list moves the focus into it (a popup reason first, then an
    // ordinary one); the colour dialog takes it too. Anything else is the
    // learner turning away.
    if (dialogOpen_ || event->reason() == Qt::PopupFocusReason ||
        IsOwnPart(QApplication::focusWidget())) {
        return;
    }
    hide();
}

}  // namespace vorlan
