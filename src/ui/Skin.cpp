#include "ui/Skin.h"

#include <QApplication>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionComplex>

namespace vorlan {

namespace {

const QColor kWindow(0xEC, 0xF1, 0xF7);
const QColor kButton(0xF6, 0xF8, 0xFB);
const QColor kAccent(0x2F, 0x6F, 0xC9);
const QColor kBorder(0xA8, 0xB7, 0xCB);
const QColor kBalloon(0xFF, 0xFF, 0xE6);

QPalette SkinPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, kWindow);
    palette.setColor(QPalette::WindowText, QColor(0x1E, 0x2A, 0x3A));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xF3, 0xF6, 0xFA));
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Button, kButton);
    palette.setColor(QPalette::ButtonText, QColor(0x1E, 0x2A, 0x3A));
    palette.setColor(QPalette::Highlight, kAccent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, kBalloon);
    palette.setColor(QPalette::ToolTipText, Qt::black);
    palette.setColor(QPalette::Light, Qt::white);
    palette.setColor(QPalette::Mid, kBorder);
    palette.setColor(QPalette::Dark, QColor(0x6B, 0x7C, 0x93));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0xA0, 0xA8, 0xB4));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0xA0, 0xA8, 0xB4));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0xA0, 0xA8, 0xB4));
    return palette;
}

// Frames are rounded panels a shade darker than the window; the
// text labels on them stay transparent; buttons are compact so that the
// Chinese captions fit their small sizes.
const char* const kStyleSheet = R"(
.QFrame { border: 1px solid #A8B7CB; border-radius: 4px; background: #E1E8F1; }
QLabel { background: transparent; }
QPushButton { padding: 1px 2px; }
#statusBar QLabel { border: 1px solid #C3CEDC; border-left-color: #FFFFFF; border-top-color: #FFFFFF; }
)";

// Fusion with the narrow drop-down arrows of the classic desktop, so that the
// small lists of the top bar ("-100", "微软雅黑") show their whole text.
class SkinStyle : public QProxyStyle {
  public:
    SkinStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override {
        if (control == CC_ComboBox && (part == SC_ComboBoxArrow || part == SC_ComboBoxEditField)) {
            constexpr int kArrowWidth = 14;
            const QRect box = option->rect;
            const QRect rect =
                part == SC_ComboBoxArrow
                    ? QRect(box.right() - kArrowWidth + 1, box.top(), kArrowWidth, box.height())
                    : box.adjusted(3, 1, -kArrowWidth - 1, -1);
            return visualRect(option->direction, box, rect);
        }
        return QProxyStyle::subControlRect(control, option, part, widget);
    }
};

}  // namespace

void ApplySkin() {
    QApplication::setStyle(new SkinStyle);
    QApplication::setPalette(SkinPalette());
    QFont font;
    font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Microsoft YaHei"), QStringLiteral("Sans Serif")});
    font.setPixelSize(12);
    QApplication::setFont(font);
    qApp->setStyleSheet(QString::fromUtf8(kStyleSheet));
    QApplication::setWindowIcon(ProgramIcon());
}

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(0, 0, 0, size);
        gradient.setColorAt(0, QColor(0x4F, 0x90, 0xE6));
        gradient.setColorAt(1, kAccent.darker(130));
        QPainterPath square;
        square.addRoundedRect(QRectF(0.5, 0.5, size - 1.0, size - 1.0), size / 5.0, size / 5.0);
        painter.fillPath(square, gradient);
        QFont font;
        font.setBold(true);
        font.setPixelSize(size * 3 / 4);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("V"));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace vorlan
