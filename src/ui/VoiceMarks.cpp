/*
 * Draws two marks over a host box: a dot and a small picture comparing two loudness curves. Each
 * is a child of the box and also its event filter, which is how it keeps to its corner when the
 * box is resized. Both start hidden; VoicePicture shows or hides itself through Show.
 */
#include "ui/VoiceMarks.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace vorlan {

namespace {

constexpr int kMargin = 4;

// Makes `mark` a child of `box` that lets the mouse through and follows the
// box's size.
void Overlay(QWidget& mark, QWidget& box, int width, int height) {
    mark.setAttribute(Qt::WA_TransparentForMouseEvents);
    mark.resize(width, height);
    mark.hide();
    box.installEventFilter(&mark);
}

// The curve of `curve` as a filled area in `band`, its levels from `floorDb`
// (the band's bottom) to `peakDb` (its top), `lengthMs` across its width.
QPainterPath CurveArea(const LoudnessCurve& curve, const QRectF& band, float floorDb, float peakDb,
                       std::int64_t lengthMs) {
    QPainterPath area;
    // An empty path draws nothing; the checks also keep both divisions below from dividing by
    // zero.
    if (curve.frameDb.empty() || lengthMs <= 0 || peakDb <= floorDb) {
        return area;
    }
    // In a band 200 pixels wide, 4000 ms give 0.05 pixels per millisecond.
    const double perMs = band.width() / static_cast<double>(lengthMs);
    area.moveTo(band.left(), band.bottom());
    for (std::size_t i = 0; i < curve.frameDb.size(); ++i) {
        // With a floor of -60 and a peak of -10, a level of -35 gives 0.5, half the band's height.
        // Levels outside the range are held to its edges.
        const double share =
            std::clamp((curve.frameDb[i] - floorDb) / (peakDb - floorDb), 0.0f, 1.0f);
        const double x = band.left() + static_cast<double>(i) * kLevelFrameMs * perMs;
        area.lineTo(x, band.bottom() - share * band.height());
        // Each frame is a flat step as wide as its duration, so even a single frame has an area.
        area.lineTo(x + kLevelFrameMs * perMs, band.bottom() - share * band.height());
    }
    // Drops to the baseline where this curve ends, which may be before the band's right edge.
    area.lineTo(band.left() + static_cast<double>(curve.LengthMs()) * perMs, band.bottom());
    area.closeSubpath();
    return area;
}

}  // namespace

RecordingDot::RecordingDot(QWidget* box) : QWidget(box) {
    setObjectName(QStringLiteral("recordingDot"));
    setToolTip(QStringLiteral("正在录音"));
    Overlay(*this, *box, kSize, kSize);
}

bool RecordingDot::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        move(parentWidget()->width() - kSize - kMargin, kMargin);
    }
    // The base class returns false, so the box still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void RecordingDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kColour));
    painter.drawEllipse(rect());
}

VoicePicture::VoicePicture(QWidget* box) : QWidget(box) {
    setObjectName(QStringLiteral("voicePicture"));
    Overlay(*this, *box, kWidth, kHeight);
}

void VoicePicture::Show(std::optional<VoiceComparison> comparison) {
    // An empty comparison hides the picture and drops the old curves.
    comparison_ = std::move(comparison);
    setVisible(comparison_.has_value());
    update();
}

bool VoicePicture::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        move(parentWidget()->width() - kWidth - kMargin,
             parentWidget()->height() - kHeight - kMargin);
    }
    return QWidget::eventFilter(watched, event);
}

void VoicePicture::paintEvent(QPaintEvent*) {
    if (!comparison_) {
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), QColor(255, 255, 255, 200));
    const QRectF inner = QRectF(rect()).adjusted(2, 2, -2, -2);
    const double half = inner.height() / 2;
    // Each band gives up one pixel at the middle: an inner height of 60 makes two bands of 29 with
    // a gap of 2.
    const QRectF top(inner.left(), inner.top(), inner.width(), half - 1);
    const QRectF bottom(inner.left(), inner.top() + half + 1, inner.width(), half - 1);
    const VoiceComparison& c = *comparison_;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kSpeakerColour));
    // Both curves use the same levels and the same length, so equal heights and positions mean
    // equal loudness and time.
    painter.drawPath(CurveArea(c.speaker, top, c.floorDb, c.peakDb, c.LengthMs()));
    painter.setBrush(QColor::fromRgba(kLearnerColour));
    painter.drawPath(CurveArea(c.learner, bottom, c.floorDb, c.peakDb, c.LengthMs()));
}

}  // namespace vorlan
