#include "ui/LyricsSurface.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QSessionManager>
#include <QWindow>

namespace vorlan {

namespace {

// The pixels of `image` with alpha above 0. Never empty: a window without
// drawn pixels gets a one-pixel region outside itself, because an empty mask
// would make the whole window take input again.
QRegion DrawnRegion(const QImage& image) {
    QImage bits(image.size(), QImage::Format_MonoLSB);
    bits.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    bits.fill(0);
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* out = bits.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) != 0) {
                out[x >> 3] |= static_cast<uchar>(1u << (x & 7));
            }
        }
    }
    QRegion region(QBitmap::fromImage(bits));
    if (region.isEmpty()) {
        region = QRegion(-1, -1, 1, 1);
    }
    return region;
}

}  // namespace

LyricsSurface::LyricsSurface(const QRect& geometry)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QStringLiteral("QuaselLyricsWindow"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setGeometry(geometry);
    // Nothing is drawn yet, so nothing takes input.
    setMask(DrawnRegion(image_));
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this] { noClose_ = false; });
}

void LyricsSurface::ShowImage(const QImage& image) {
    image_ = image;
    setMask(DrawnRegion(image_));
    repaint();
}

bool LyricsSurface::IsDrawn(QPoint pixel) const {
    return image_.valid(pixel) && qAlpha(image_.pixel(pixel)) != 0;
}

void LyricsSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, image_);
}

void LyricsSurface::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !hitMove_ || !IsDrawn(event->position().toPoint())) {
        return;
    }
    if (!windowHandle()->startSystemMove()) {
        dragOffset_ = event->globalPosition().toPoint() - pos();
    }
}

void LyricsSurface::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    if (dragOffset_ && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - *dragOffset_);
    }
}

void LyricsSurface::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
        dragOffset_.reset();
    }
}

void LyricsSurface::closeEvent(QCloseEvent* event) {
    // Only the window system's requests are refused: the program's own
    // closing (its quit closes every window first) must go through.
    if (noClose_ && event->spontaneous()) {
        event->ignore();
    } else {
        event->accept();
    }
}

}  // namespace vorlan
