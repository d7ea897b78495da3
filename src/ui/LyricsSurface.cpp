#include "ui/LyricsSurface.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QSessionManager>
#include <QWindow>

#include <cstdint>
#include <cstring>
#include <vector>

namespace vorlan {

namespace {

// The alpha bytes of two premultiplied pixels read as one 64-bit word.
constexpr std::uint64_t kTwoAlphas = 0xFF000000FF000000ULL;

std::uint64_t TwoPixels(const QRgb* pixels) {
    std::uint64_t both = 0;
    std::memcpy(&both, pixels, sizeof both);
    return both;
}

// The pixels of `image` with alpha above 0, placed at `at`, as one
// rectangle per run of such pixels on a row (rows top to bottom, runs left
// to right: the bands a region is made of), gathered in `runs`. Never
// empty: a window without drawn pixels gets a one-pixel region outside
// itself, because an empty mask would make the whole window take input again.
QRegion DrawnRegion(const QImage& image, QPoint at, std::vector<QRect>& runs) {
    const QRect area = image.rect();
    runs.clear();
    const int end = area.right() + 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int x = area.left();
        while (x < end) {
            // Clear pixels are most of the line's box: two at a time.
            while (x + 1 < end && (TwoPixels(row + x) & kTwoAlphas) == 0) {
                x += 2;
            }
            while (x < end && qAlpha(row[x]) == 0) {
                ++x;
            }
            const int start = x;
            while (x < end && qAlpha(row[x]) != 0) {
                ++x;
            }
            if (x > start) {
                runs.emplace_back(at.x() + start, at.y() + y, x - start, 1);
            }
        }
    }
    QRegion region;
    if (runs.empty()) {
        region = QRegion(-1, -1, 1, 1);
    } else {
        region.setRects(runs.data(), static_cast<int>(runs.size()));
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
    create();
    // Nothing is drawn yet, so nothing takes input.
    SetShape(DrawnRegion(image_, imageAt_, runs_));
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this] { noClose_ = false; });
}

void LyricsSurface::ShowImage(const QImage& image, QPoint at, const QRect& changed) {
    image_ = image;
    imageAt_ = at;
    SetShape(DrawnRegion(image_, imageAt_, runs_));
    if (!changed.isEmpty()) {
        repaint(changed);
    }
}

void LyricsSurface::SetShape(const QRegion& region) {
    // The native window's shape only. As the widget's mask, a region of one
    // band per run of drawn pixels would also clip every repaint and every
    // flush of the window to those thousands of bands.
    windowHandle()->setMask(region);
}

bool LyricsSurface::IsDrawn(QPoint pixel) const {
    const QPoint inImage = pixel - imageAt_;
    return image_.valid(inImage) && qAlpha(image_.pixel(inImage)) != 0;
}

void LyricsSurface::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(event->rect(), Qt::transparent);
    painter.drawImage(imageAt_, image_);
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
