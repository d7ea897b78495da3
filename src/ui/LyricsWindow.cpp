#include "ui/LyricsWindow.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QRawFont>
#include <QScreen>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

#include "ui/ChineseFontNames.h"
#include "ui/LyricsSurface.h"
#include "ui/VisibleText.h"

namespace vorlan {

namespace {

// The families tried after the requested one.
constexpr char kFallbackFamilies[] = ";微软雅黑;楷体;黑体;宋体;Tahoma";

// Qt thickens fonts without a bold face of their own only below 64 pixels;
// the lyrics are drawn far larger and must be bold at every size. The limit
// is read whenever a font engine is made, so it is lifted before main()
// starts, ahead of any font.
struct BoldAtEverySize {
    BoldAtEverySize() {
        if (!qEnvironmentVariableIsSet("QT_NO_SYNTHESIZED_BOLD_LIMIT")) {
            qputenv("QT_NO_SYNTHESIZED_BOLD_LIMIT", "1");
        }
    }
} const boldAtEverySize;

// The family the desktop draws Chinese text in: the font that Qt's fallback
// (fontconfig's order for the Han script) takes for Chinese characters in the
// general font; failing that, any family with Simplified Chinese, and last the
// general font itself.
QString DesktopChineseFamily() {
    static const QString family = [] {
        const QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        QTextLayout layout(QStringLiteral("中文"), general);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        for (const QGlyphRun& run : layout.glyphRuns()) {
            const QString name = run.rawFont().familyName();
            if (QFontDatabase::hasFamily(name) &&
                QFontDatabase::writingSystems(name).contains(QFontDatabase::SimplifiedChinese)) {
                return name;
            }
        }
        const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
        return chinese.isEmpty() ? general.family() : chinese.front();
    }();
    return family;
}

// `text` as drawn: without trailing white space (an ideographic space
// included), which must not push a line off centre.
QString ShownText(std::string_view text) {
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    qsizetype end = shown.size();
    while (end > 0 && shown.at(end - 1).isSpace()) {
        --end;
    }
    shown.truncate(end);
    return shown;
}

// The second language's size, in parts of the first's.
constexpr double kSecondLineScale = 0.6;

QFont FontOf(const QString& family, float size, int style) {
    QFont font(family);
    font.setPixelSize(static_cast<int>(size));
    font.setBold((style & LyricsWindow::kBold) != 0);
    font.setItalic((style & LyricsWindow::kItalic) != 0);
    font.setUnderline((style & LyricsWindow::kUnderline) != 0);
    return font;
}

// The memory the glyphs kept for the lines to come may take: some hundreds
// of glyphs at the usual sizes, more than a lesson's lines use.
constexpr qsizetype kMostKeptGlyphBytes = qsizetype{8} << 20;

// `layout` laid out as one line that never wraps; the line, invalid when the
// text is empty.
QTextLine LayOutOneLine(QTextLayout& layout, bool designMetrics) {
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(designMetrics);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    return line;
}

// `value` in the 1/64-pixel steps of the font engine's fixed point, cut
// toward zero as the engine cuts it.
qreal InFixedSteps(qreal value) {
    return std::trunc(value * 64) / 64;
}

QColor ColorOf(std::uint32_t argb) {
    return QColor::fromRgba(argb);
}

std::optional<QPen> OutlinePen(int outline) {
    if (outline == -1) {
        return std::nullopt;
    }
    return QPen(ColorOf(ToArgb(outline, 0, false)), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

}  // namespace

std::uint32_t ToArgb(int colour, int alpha, bool useAlpha) {
    if (!useAlpha || alpha >= 256) {
        alpha = 255;
    } else if (alpha < 0) {
        alpha = 0;
    }
    const auto bgr = static_cast<std::uint32_t>(colour);
    const std::uint32_t red = bgr & 0xFFu;
    const std::uint32_t green = (bgr >> 8) & 0xFFu;
    const std::uint32_t blue = (bgr >> 16) & 0xFFu;
    return (static_cast<std::uint32_t>(alpha) << 24) | (red << 16) | (green << 8) | blue;
}

LyricsDesktop PrimaryDesktop() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return {};
    }
    return {screen->geometry().left(), screen->availableGeometry()};
}

LyricsWindow::LyricsWindow(std::function<LyricsDesktop()> desktop) : desktop_(std::move(desktop)) {}

LyricsWindow::~LyricsWindow() {
    Destroy();
}

bool LyricsWindow::Create(std::optional<int> width, std::optional<int> height) {
    if (IsCreated()) {
        return false;
    }
    const LyricsDesktop desktop = desktop_();
    const QRect& area = desktop.workArea;
    width_ = width.value_or(area.width());
    height_ = height.value_or(400);
    const int x = desktop.screenLeft + (area.width() - width_) / 2;
    const int y = area.y() + area.height() - height_;
    surface_ = new LyricsSurface(QRect(x, y, width_, height_));
    surface_->show();
    Initialize();
    LayOut();
    SetDraggable(true);
    return true;
}

void LyricsWindow::Open(int height) {
    Create(std::nullopt, height);
    SetDraggable(true);
    SetNoClose(true);
}

bool LyricsWindow::Destroy() {
    if (!IsCreated()) {
        return false;
    }
    delete surface_.data();
    return true;
}

void LyricsWindow::Initialize() {
    if (prepared_) {
        return;
    }
    prepared_ = true;
    stringFormat_ = Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine;
    SetFont("", 50, true);
    SetBackground(0, 0, false);
    SetShadow(0, 400, 2, false);
    SetTextColors(65251, 45363, 0, kTwoColourGradient);
    SetHighlightColors(1344510, 65535, 0, kTwoColourGradient);
}

void LyricsWindow::SetFont(const std::string& name, int size, bool bold, bool italic,
                           bool underline) {
    const int style = (bold ? kBold : 0) | (italic ? kItalic : 0) | (underline ? kUnderline : 0);
    const QString list = QString::fromStdString(name) + QString::fromUtf8(kFallbackFamilies) +
                         QLatin1Char(';') + DesktopChineseFamily();
    font_ = MakeFontFromList(list, static_cast<float>(size), style);
    if (font_) {
        fontFamily_ = font_->family();
        fontSize_ = static_cast<float>(font_->pixelSize());
        fontStyle_ = (font_->bold() ? kBold : 0) | (font_->italic() ? kItalic : 0) |
                     (font_->underline() ? kUnderline : 0);
    } else {
        fontFamily_.clear();
        fontSize_ = 0.0f;
        fontStyle_ = 0;
    }
    glyphShapes_.clear();
    glyphShapeBytes_ = 0;
    LayOut();
}

std::optional<QFont> LyricsWindow::MakeFontFromList(const QString& list, float size, int style) {
    if (size < 1.0f) {
        return std::nullopt;
    }
    for (const QString& name : list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString family = InstalledFamily(name);
        if (QFontDatabase::hasFamily(family)) {
            return FontOf(family, size, style);
        }
    }
    return std::nullopt;
}

void LyricsWindow::SetBackground(int colour, int alpha, bool redraw) {
    imageCurrent_ = false;
    backgroundBrush_.reset();
    if (alpha > 0) {
        backgroundBrush_ = QBrush(ColorOf(ToArgb(colour, alpha, true)));
    }
    if (redraw && IsCreated()) {
        Render();
    }
}

void LyricsWindow::SetShadow(int colour, int alpha, int offset, bool redraw) {
    imageCurrent_ = false;
    shadowBrush_.reset();
    shadowOffset_ = std::max(offset, 0);
    if (alpha > 0 && shadowOffset_ > 0) {
        shadowBrush_ = QBrush(ColorOf(ToArgb(colour, alpha, true)));
    }
    if (redraw && IsCreated()) {
        Render();
    }
}

void LyricsWindow::SetTextColors(int first, int second, int outline, int mode) {
    textPen_ = OutlinePen(outline);
    textColors_ = {ToArgb(first, 0, false), ToArgb(second, 0, false)};
    textGradient_ = mode;
    MakeBrushes();
}

void LyricsWindow::SetHighlightColors(int first, int second, int outline, int mode) {
    highlightPen_ = OutlinePen(outline);
    highlightColors_ = {ToArgb(first, 0, false), ToArgb(second, 0, false)};
    highlightGradient_ = mode;
    MakeBrushes();
}

void LyricsWindow::MakeBrushes() {
    imageCurrent_ = false;
    // One fill over both lines, so that a line alone is filled as ever.
    const QRectF box = textBox_ | secondBox_;
    textBrush_ = MakeBrush(textGradient_, textColors_, box);
    highlightBrush_ = MakeBrush(highlightGradient_, highlightColors_, box);
}

void LyricsWindow::Show() {
    if (IsCreated()) {
        surface_->show();
    }
}

void LyricsWindow::Hide() {
    if (IsCreated()) {
        surface_->hide();
    }
}

bool LyricsWindow::Move(std::optional<int> x, std::optional<int> y, std::optional<int> width,
                        std::optional<int> height) {
    if (!IsCreated()) {
        return false;
    }
    const QRect current = surface_->frameGeometry();
    surface_->setGeometry(x.value_or(current.left()), y.value_or(current.top()),
                          width.value_or(current.width()), height.value_or(current.height()));
    return true;
}

int LyricsWindow::GetWidth() const {
    return IsCreated() ? surface_->frameGeometry().width() : 0;
}

int LyricsWindow::GetHeight() const {
    return IsCreated() ? surface_->frameGeometry().height() : 0;
}

int LyricsWindow::GetTop() const {
    return IsCreated() ? surface_->frameGeometry().top() : 0;
}

int LyricsWindow::GetLeft() const {
    return IsCreated() ? surface_->frameGeometry().left() : 0;
}

bool LyricsWindow::IsCreated() const {
    return !surface_.isNull();
}

bool LyricsWindow::SetTopmost(bool on) {
    if (!IsCreated()) {
        return false;
    }
    // Changing a window flag hides the widget; it comes back where it was,
    // and the next line is shown anew, its input shape included.
    const bool visible = surface_->isVisible();
    surface_->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    imageCurrent_ = false;
    if (visible) {
        surface_->show();
    }
    return true;
}

void LyricsWindow::SetDraggable(bool on) {
    if (IsCreated()) {
        surface_->SetDraggable(on);
    }
}

void LyricsWindow::SetNoClose(bool on) {
    if (IsCreated()) {
        surface_->SetNoClose(on);
    }
}

void LyricsWindow::SetLines(const LyricsLines& lines) {
    const std::string_view trimmed = TrimTrailingBlanks(lines.first);
    const std::string_view kept = Utf8Middle(trimmed, kMostLaidOutChars);
    QString text = ShownText(kept);
    QString second = ShownText(Utf8Middle(TrimTrailingBlanks(lines.second), kMostLaidOutChars));
    std::optional<qsizetype> filled;
    if (lines.filledBytes) {
        // Bytes of the line as given, counted in the part kept.
        const auto cut = static_cast<std::size_t>(kept.data() - trimmed.data());
        const std::size_t bytes = std::clamp(*lines.filledBytes, cut, cut + kept.size()) - cut;
        filled = std::min(ShownText(kept.substr(0, bytes)).size(), text.size());
    }
    const int clamped = std::clamp(lines.percent, 0, 100);
    if (imageCurrent_ && text == lineText_ && second == secondText_ &&
        clamped == highlightPercent_ && filled == filledChars_) {
        // The image shown is this line's already (each pass of a repeated
        // line gives it again): drawing it anew would change no pixel.
        return;
    }
    lineText_ = std::move(text);
    secondText_ = std::move(second);
    highlightPercent_ = clamped;
    filledChars_ = filled;
    LayOut();
    Render();
}

void LyricsWindow::ApplyFont(const std::string& family, int sizePx, bool bold, bool italic,
                             bool underline) {
    SetFont(family, sizePx, bold, italic, underline);
    Render();
}

void LyricsWindow::Render() {
    QRect ink;
    if (width_ > 0 && height_ > 0) {
        ink = InkRect();
    }
    if (IsCreated()) {
        surface_->LetGoOfImage();
    }
    // Only the pixels the line may touch are held and drawn: a window as
    // wide as the screen is mostly clear.
    if (image_.size() != ink.size()) {
        image_ = ink.isEmpty() ? QImage() : QImage(ink.size(), QImage::Format_ARGB32_Premultiplied);
    }
    if (!image_.isNull()) {
        image_.fill(Qt::transparent);
        QPainter graphics(&image_);
        graphics.translate(-ink.topLeft());
        graphics.setRenderHint(QPainter::Antialiasing);
        graphics.setRenderHint(QPainter::TextAntialiasing);
        DrawBackground(graphics);
        DrawLine(graphics);
    }
    const QRect changed = drawnRect_ | ink;
    drawnRect_ = ink;
    wholeImage_ = QImage();
    if (IsCreated()) {
        surface_->ShowImage(image_, ink.topLeft(), changed);
    }
    imageCurrent_ = true;
}

const QImage& LyricsWindow::Image() const {
    if (wholeImage_.isNull() && width_ > 0 && height_ > 0) {
        wholeImage_ = QImage(width_, height_, QImage::Format_ARGB32_Premultiplied);
        wholeImage_.fill(Qt::transparent);
        QPainter whole(&wholeImage_);
        whole.setCompositionMode(QPainter::CompositionMode_Source);
        whole.drawImage(drawnRect_.topLeft(), image_);
    }
    return wholeImage_;
}

QRect LyricsWindow::InkRect() const {
    const QRect whole(0, 0, width_, height_);
    if (backgroundBrush_) {
        return whole;
    }
    if (!font_ || textPath_.isEmpty()) {
        return {};
    }
    // The outline's pen reaches half a pixel out, smoothing one more.
    QRectF reach = textPath_.controlPointRect();
    if (shadowBrush_) {
        reach |= reach.translated(shadowOffset_, shadowOffset_);
    }
    return reach.adjusted(-2, -2, 2, 2).toAlignedRect() & whole;
}

void LyricsWindow::DrawBackground(QPainter& graphics) const {
    if (backgroundBrush_) {
        graphics.fillRect(QRectF(0, 0, width_, height_), *backgroundBrush_);
    }
}

QRectF LyricsWindow::TextBox() const {
    return textBox_;
}

QSizeF LyricsWindow::Measure(const QFont& font, const QString& text) const {
    return QFontMetricsF(font).boundingRect(QRectF(0, 0, 0, 0), stringFormat_, text).size();
}

LyricsWindow::FittedLine LyricsWindow::Fit(const QString& text, int chosen) const {
    FittedLine fitted{text, static_cast<float>(chosen), QSizeF()};
    const int smallest = std::max((chosen + 1) / 2, 1);
    // Beyond this many characters the line cannot fit even at the smallest
    // size: only its middle, which stays in view, is laid out.
    const std::size_t mostInView = MostVisibleChars(width_, 0, smallest);
    if (static_cast<std::size_t>(fitted.text.size()) > mostInView) {
        const QByteArray utf8 = fitted.text.toUtf8();
        const std::string_view middle = Utf8Middle(
            std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), mostInView);
        fitted.text = QString::fromUtf8(middle.data(), static_cast<qsizetype>(middle.size()));
    }
    int size = chosen;
    const auto measure = [&] {
        return Measure(FontOf(fontFamily_, static_cast<float>(size), fontStyle_), fitted.text);
    };
    QSizeF box = measure();
    if (box.width() > width_ && size > smallest) {
        // The width follows the size nearly in proportion: one step to about
        // the fitting size, then down a little at a time while still too wide.
        size = std::clamp(static_cast<int>(size * width_ / box.width()), smallest, size - 1);
        box = measure();
        while (box.width() > width_ && size > smallest) {
            size = std::max(size - std::max(size / 20, 1), smallest);
            box = measure();
        }
    }
    fitted.size = static_cast<float>(size);
    fitted.box = box;
    return fitted;
}

void LyricsWindow::LayOut() {
    imageCurrent_ = false;
    drawnText_ = lineText_;
    drawnSecond_.clear();
    drawnFontSize_ = fontSize_;
    textBox_ = QRectF();
    secondBox_ = QRectF();
    highlightWidth_ = 0.0;
    textPath_ = QPainterPath();
    if (!font_) {
        return;
    }
    const int chosen = static_cast<int>(fontSize_);
    const FittedLine first = Fit(lineText_, chosen);
    drawnText_ = first.text;
    drawnFontSize_ = first.size;
    const QSizeF box = first.box;
    QSizeF second(0, 0);
    if (!secondText_.isEmpty()) {
        const FittedLine fitted =
            Fit(secondText_, std::max(static_cast<int>(chosen * kSecondLineScale), 1));
        drawnSecond_ = fitted.text;
        secondFontSize_ = fitted.size;
        second = fitted.box;
    }
    // The two lines together are centred in the window both ways.
    const double top = (height_ - box.height() - second.height()) / 2;
    textBox_ = QRectF((width_ - box.width()) / 2, top, box.width(), box.height());
    if (!drawnSecond_.isEmpty()) {
        secondBox_ = QRectF((width_ - second.width()) / 2, top + box.height(), second.width(),
                            second.height());
    }
    textPath_ = drawnText_.isEmpty() ? QPainterPath() : TextPath(drawnText_, PathFont(), textBox_);
    if (!drawnSecond_.isEmpty()) {
        textPath_.addPath(TextPath(drawnSecond_, SecondFont(), secondBox_));
    }
    if (filledChars_) {
        // The words reached, up to where the first of those to come begins.
        const qsizetype cut = lineText_.size() - drawnText_.size();
        QTextLayout layout(drawnText_, PathFont());
        const QTextLine line = LayOutOneLine(layout, true);
        const qsizetype at = std::clamp<qsizetype>(*filledChars_ - cut / 2, 0, drawnText_.size());
        highlightWidth_ = line.isValid() ? line.cursorToX(static_cast<int>(at)) : 0.0;
    } else {
        highlightWidth_ = textBox_.width() * highlightPercent_ / 100;
    }
    MakeBrushes();
    MakeCoverage();
}

void LyricsWindow::MakeCoverage() {
    coverageSize_ = QSize();
    if (textPath_.isEmpty()) {
        return;
    }
    const QRect area = textPath_.controlPointRect().toAlignedRect().adjusted(-2, -2, 2, 2);
    coverageOrigin_ = area.topLeft();
    coverageSize_ = area.size();
    // The buffers grow to the largest line and are kept: a new one for every
    // line costs the system's fresh zeroed memory and its release.
    if (coverage_.width() < area.width() || coverage_.height() < area.height()) {
        coverage_ = QImage(std::max(coverage_.width(), area.width()),
                           std::max(coverage_.height(), area.height()),
                           QImage::Format_ARGB32_Premultiplied);
    }
    QPainter painter(&coverage_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(QPoint(), coverageSize_), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.translate(-coverageOrigin_);
    DrawCoverage(painter, drawnText_, PathFont(), textBox_);
    if (!drawnSecond_.isEmpty()) {
        DrawCoverage(painter, drawnSecond_, SecondFont(), secondBox_);
    }
}

void LyricsWindow::DrawCoverage(QPainter& painter, const QString& text, const QFont& font,
                                const QRectF& box) {
    QTextLayout layout(text, font);
    const QTextLine line = LayOutOneLine(layout, false);
    if (!line.isValid()) {
        return;
    }
    // The layout's baseline on the path's.
    const QPointF origin(box.left(), box.top() + QFontMetricsF(font).ascent() - line.ascent());
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont rawFont = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            const GlyphShape& shape = ShapeOf(rawFont, glyphs[i]);
            if (shape.coverage.isNull()) {
                if (!shape.box.isEmpty()) {
                    // A glyph the engine cannot render alone: its outline.
                    painter.setRenderHint(QPainter::Antialiasing);
                    painter.fillPath(shape.outline.translated(origin + positions[i]), Qt::black);
                }
                continue;
            }
            const QPointF at = origin + positions[i] + shape.box.topLeft();
            painter.drawImage(QPoint(qRound(at.x()), qRound(at.y())), shape.coverage);
        }
    }
}

const LyricsWindow::GlyphShape& LyricsWindow::ShapeOf(const QRawFont& font, quint32 glyph) {
    if (glyphShapeBytes_ >= kMostKeptGlyphBytes) {
        glyphShapes_.clear();
        glyphShapeBytes_ = 0;
    }
    QHash<quint32, GlyphShape>& shapes = glyphShapes_[font];
    const auto known = shapes.constFind(glyph);
    if (known != shapes.constEnd()) {
        return *known;
    }
    GlyphShape shape;
    shape.outline = font.pathForGlyph(glyph);
    const QImage map = font.alphaMapForGlyph(glyph, QRawFont::PixelAntialiasing);
    if (!map.isNull()) {
        // Premultiplied, as the line's coverage is: drawn without conversion.
        shape.coverage = map.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    shape.box = font.boundingRect(glyph);
    glyphShapeBytes_ +=
        shape.coverage.sizeInBytes() +
        shape.outline.elementCount() * static_cast<qsizetype>(sizeof(QPainterPath::Element));
    return *shapes.insert(glyph, std::move(shape));
}

void LyricsWindow::FillCoverage(QPainter& graphics, const QBrush& brush, QPoint offset) const {
    const QRect used(QPoint(), coverageSize_);
    const QColor colour = brush.color();
    if (brush.style() == Qt::SolidPattern && colour.red() == 0 && colour.green() == 0 &&
        colour.blue() == 0) {
        // The coverage is black already: only its strength is the brush's.
        graphics.setOpacity(colour.alphaF());
        graphics.drawImage(coverageOrigin_ + offset, coverage_, used);
        graphics.setOpacity(1.0);
        return;
    }
    if (layer_.width() < coverageSize_.width() || layer_.height() < coverageSize_.height()) {
        layer_ = QImage(coverage_.size(), QImage::Format_ARGB32_Premultiplied);
    }
    {
        QPainter layer(&layer_);
        layer.setCompositionMode(QPainter::CompositionMode_Source);
        layer.translate(-(coverageOrigin_ + offset));
        layer.fillRect(QRect(coverageOrigin_ + offset, coverageSize_), brush);
        layer.resetTransform();
        layer.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        layer.drawImage(QPoint(), coverage_, used);
    }
    graphics.drawImage(coverageOrigin_ + offset, layer_, used);
}

QFont LyricsWindow::PathFont() const {
    return FontOf(fontFamily_, drawnFontSize_, fontStyle_);
}

QFont LyricsWindow::SecondFont() const {
    return FontOf(fontFamily_, secondFontSize_, fontStyle_);
}

QPainterPath LyricsWindow::TextPath(const QString& text, const QFont& font, const QRectF& box) {
    // One line, aligned to the top of the box; the box is exactly as wide as
    // the line, so centring it in the box puts it at the box's left edge.
    const QPointF baseline(box.left(), box.top() + QFontMetricsF(font).ascent());
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    if (font.underline() || font.overline() || font.strikeOut()) {
        // The lines through or under the text come with Qt's own outline.
        path.addText(baseline, font, text);
        return path;
    }
    // The glyphs where Qt's text outline puts them (design metrics, the
    // baseline in the engine's fixed point), each outline made only once.
    QTextLayout layout(text, font);
    const QTextLine line = LayOutOneLine(layout, true);
    if (!line.isValid()) {
        return path;
    }
    const QPointF origin(InFixedSteps(baseline.x()), InFixedSteps(baseline.y()) - line.ascent());
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont rawFont = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            path.addPath(ShapeOf(rawFont, glyphs[i]).outline.translated(origin + positions[i]));
        }
    }
    return path;
}

void LyricsWindow::DrawLine(QPainter& graphics) const {
    if (!font_) {
        return;
    }
    const QRectF box = TextBox();
    const QPainterPath& path = textPath_;
    if (path.isEmpty() || coverageSize_.isEmpty()) {
        return;
    }
    if (shadowBrush_) {
        // The line laid into the box moved right and down by the offset.
        FillCoverage(graphics, *shadowBrush_, QPoint(shadowOffset_, shadowOffset_));
    }
    if (textPen_) {
        graphics.strokePath(path, *textPen_);
    }
    FillCoverage(graphics, textBrush_, QPoint());
    const bool whole = filledChars_ ? *filledChars_ >= lineText_.size() : highlightPercent_ >= 100;
    if (filledChars_ ? *filledChars_ > 0 : highlightPercent_ > 0) {
        if (!whole) {
            graphics.setClipRect(QRectF(box.left(), box.top(), highlightWidth_, box.height()),
                                 Qt::ReplaceClip);
        } else if (!drawnSecond_.isEmpty()) {
            // The second language is never highlighted.
            graphics.setClipRect(QRectF(0, 0, width_, secondBox_.top()), Qt::ReplaceClip);
        }
        if (highlightPen_) {
            graphics.strokePath(path, *highlightPen_);
        }
        FillCoverage(graphics, highlightBrush_, QPoint());
        graphics.setClipping(false);
    }
}

QBrush LyricsWindow::MakeBrush(int mode, const std::array<std::uint32_t, 2>& colors,
                               const QRectF& box) {
    double gradientHeight = 0.0;
    if (mode == kTwoColourGradient) {
        gradientHeight = box.height();
    } else if (mode == kThreeColourGradient) {
        gradientHeight = box.height() / 2;
    } else {
        return QBrush(ColorOf(colors[0]));
    }
    QLinearGradient gradient(box.left(), box.top(), box.left(), box.top() + gradientHeight);
    gradient.setColorAt(0.0, ColorOf(colors[0]));
    gradient.setColorAt(1.0, ColorOf(colors[1]));
    // The mirrored tiling: past its end the gradient runs back, so the
    // three-colour fill returns to the first colour at the box's bottom.
    gradient.setSpread(QGradient::ReflectSpread);
    return QBrush(gradient);
}

void PostedLyricsDisplay::SetLines(const LyricsLines& lines) {
    line_.assign(lines.first);
    second_.assign(lines.second);
    percent_ = lines.percent;
    filledBytes_ = lines.filledBytes;
    if (!waiting_) {
        waiting_ = true;
        QMetaObject::invokeMethod(
            &context_, [this] { Flush(); }, Qt::QueuedConnection);
    }
}

void PostedLyricsDisplay::ApplyFont(const std::string& family, int sizePx, bool bold, bool italic,
                                    bool underline) {
    if (waiting_) {
        window_.SetFont(family, sizePx, bold, italic, underline);
    } else {
        window_.ApplyFont(family, sizePx, bold, italic, underline);
    }
}

void PostedLyricsDisplay::Flush() {
    if (waiting_) {
        waiting_ = false;
        window_.SetLines({line_, second_, percent_, filledBytes_});
    }
}

}  // namespace vorlan
