/*
 * Paints the icon in code at five fixed sizes, so that each size is drawn from the shapes
 * themselves and not scaled from another picture. DrawIcon paints one transparent square pixmap,
 * and ProgramIcon collects them in a QIcon.
 */
#include "ui/ProgramIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vorlan {

namespace {

// One picture on the desktop icon's 128-unit square.
QPixmap DrawIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // From here on all coordinates are in 128ths of the side: at size 16 the factor is 0.125, and
    // the 112-unit face comes out 14 pixels wide.
    painter.scale(size / 128.0, size / 128.0);
    QLinearGradient face(0, 8, 0, 120);
    face.setColorAt(0, QColor(0x3B, 0x82, 0xC4));
    face.setColorAt(1, QColor(0x1F, 0x4F, 0x8A));
    painter.setPen(Qt::NoPen);
    painter.setBrush(face);
    painter.drawRoundedRect(QRectF(8, 8, 112, 112), 22, 22);
    const QColor dimLine(255, 255, 255, 115);
    painter.setBrush(dimLine);
    painter.drawRoundedRect(QRectF(24, 30, 56, 8), 4, 4);
    painter.drawRoundedRect(QRectF(24, 74, 48, 8), 4, 4);
    painter.setBrush(QColor(0xFF, 0xD2, 0x4A));
    painter.drawRoundedRect(QRectF(24, 50, 80, 12), 6, 6);
    // The repeat arrow: three quarters of a circle, its head pointing right.
    QPainterPath arc;
    const QRectF circle(80, 72, 28, 28);
    arc.arcMoveTo(circle, 180);
    // Qt counts angles counter-clockwise, so the line runs from the left through the bottom and
    // the right to the top, ending at (94, 72), where the head is drawn.
    arc.arcTo(circle, 180, 270);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(arc);
    // Without this the head would also get the 6-unit outline of the arc.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const QPointF head[] = {{88, 64}, {98, 72}, {88, 80}};
    painter.drawPolygon(head, 3);
    return pixmap;
}

}  // namespace

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) {
        icon.addPixmap(DrawIcon(size));
    }
    return icon;
}

}  // namespace vorlan
