/*
 * Shows a text in a frameless window cut to the shape of a balloon. ShowAt measures the text, sets
 * size and mask, then calls Reveal or, while the owner is not on the screen, sets waiting_. The
 * event filter watches the owner and its QWindow: an expose event reveals a waiting tip, and a
 * move of the owner carries a visible one along. Reveal starts the timer that hides the tip again.
 */
#include "ui/BalloonTip.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

namespace vorlan {

namespace {

constexpr int kPadding = 8;
constexpr int kStemHeight = 12;
constexpr int kStemLeft = 14;   // where the stem leaves the box
constexpr int kStemWidth = 14;  // width of the stem at the box's edge
constexpr int kRadius = 6;
constexpr int kShowMs = 8000;

// The outline of the box with its stem going up from its top edge; the stem's
// tip is the widget's (0, 0).
QPainterPath BalloonPath(const QSize& size) {
    // The half pixels put the one-pixel outline on pixel centres, so it is drawn sharp and inside
    // the widget.
    const QRectF box(0.5, kStemHeight + 0.5, size.width() - 1.0, size.height() - kStemHeight - 1.0);
    QPainterPath path;
    path.addRoundedRect(box, kRadius, kRadius);
    QPainterPath stem;
    stem.moveTo(0.5, 0.5);
    // The stem reaches one pixel into the box so that the two shapes overlap and unite into one
    // outline.
    stem.lineTo(kStemLeft + kStemWidth, box.top() + 1);
    stem.lineTo(kStemLeft, box.top() + 1);
    stem.closeSubpath();
    return path.united(stem);
}

}  // namespace

BalloonTip::BalloonTip(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("balloonTip"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    hideTimer_.setSingleShot(true);
    connect(&hideTimer_, &QTimer::timeout, this, &QWidget::hide);
    owner->installEventFilter(this);
}

QPoint BalloonTip::StemPoint() const {
    return parentWidget()->mapToGlobal(windowPoint_);
}

// Being visible is not enough: a widget counts as visible before the window system has put its
// window up.
bool BalloonTip::OwnerOnScreen() const {
    const QWindow* window = parentWidget()->windowHandle();
    return parentWidget()->isVisible() && window != nullptr && window->isExposed();
}

bool BalloonTip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        // A widget may have no QWindow until it is shown. Installing the same filter again at a
        // later Show does not double it.
        if (event->type() == QEvent::Show && parentWidget()->windowHandle() != nullptr) {
            // The window's mapping is told to its QWindow, not to the widget.
            parentWidget()->windowHandle()->installEventFilter(this);
        } else if (event->type() == QEvent::Move && isVisible()) {
            move(StemPoint());
        }
    } else if (event->type() == QEvent::Expose && waiting_ && OwnerOnScreen()) {
        Reveal();
    }
    return false;
}

void BalloonTip::ShowAt(const QString& text, const QPoint& windowPoint) {
    text_ = text;
    windowPoint_ = windowPoint;
    const QFontMetrics metrics(font());
    const QRect bounds =
        metrics.boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft | Qt::AlignTop, text_);
    // A text of 100 by 32 pixels gets the rectangle (8, 20, 101, 32), and the widget becomes 117
    // by 60. The width never falls below 36, which leaves room for the stem and the rounded
    // corner.
    textRect_ = QRect(kPadding, kStemHeight + kPadding, bounds.width() + 1, bounds.height());
    const QSize size(qMax(textRect_.right() + 1 + kPadding, kStemLeft + kStemWidth + kRadius + 2),
                     textRect_.bottom() + 1 + kPadding);
    setFixedSize(size);
    setMask(QRegion(BalloonPath(size).toFillPolygon().toPolygon()));
    if (!OwnerOnScreen()) {
        // An older tip is taken down too, as its text and size have already been replaced.
        hideTimer_.stop();
        hide();
        waiting_ = true;
        return;
    }
    Reveal();
}

void BalloonTip::Reveal() {
    waiting_ = false;
    move(StemPoint());
    show();
    raise();
    update();
    // Starting a running timer begins its time anew, so a replacing tip also gets the full 8
    // seconds.
    hideTimer_.start(kShowMs);
}

void BalloonTip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = BalloonPath(size());
    painter.fillPath(path, palette().color(QPalette::ToolTipBase));
    painter.setPen(QPen(palette().color(QPalette::Dark), 1));
    painter.drawPath(path);
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.drawText(textRect_, Qt::AlignLeft | Qt::AlignTop, text_);
}

void BalloonTip::mousePressEvent(QMouseEvent* event) {
    hideTimer_.stop();
    hide();
    event->accept();
}

}  // namespace vorlan
