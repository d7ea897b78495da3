// LyricsWindow: the desktop lyrics window. It draws the current line in large
// outlined, gradient-filled text, with a drop shadow, into a 32-bit image with
// per-pixel alpha and shows that image in a borderless, always-on-top window
// (LyricsSurface), so that only the text, its outline and its shadow are
// visible over the desktop. A highlight in a second colour scheme can cover
// the left part of the text in proportion to a percentage.
//
// Colours at the interface are 24-bit integers 0x00BBGGRR (red in the lowest
// byte); inside they are kept as ARGB made by ToArgb.
//
// One object lives for the whole run. The player's start-up opens the window
// (Open: Create(std::nullopt, height), draggable and not closable) and
// applies the font; then it feeds the window lines, all through the
// LyricsDisplay interface.
// Everything runs on the user-interface thread.
#pragma once

#include <QBrush>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPainterPath>
#include <QPen>
#include <QPointer>
#include <QRawFont>
#include <QRect>
#include <QRectF>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/stage/PlayerServices.h"

class QPainter;

namespace vorlan {

class LyricsSurface;

// ARGB (alpha in the highest byte, then red, green, blue) of `colour`
// (0x00BBGGRR). Alpha is 255 when `useAlpha` is false or `alpha` is 256 or
// more, and 0 when `alpha` is below 0.
std::uint32_t ToArgb(int colour, int alpha, bool useAlpha);

// What Create places the window by: the left edge of the screen, from which
// the window's x counts, and the screen's work area (the screen less its
// panels).
struct LyricsDesktop {
    int screenLeft = 0;
    QRect workArea;
};

// The primary screen's, from QScreen::geometry and availableGeometry.
LyricsDesktop PrimaryDesktop();

class LyricsWindow : public LyricsDisplay {
  public:
    // Fill modes of the text and of the highlight.
    static constexpr int kNoGradient = 0;
    static constexpr int kTwoColourGradient = 1;
    static constexpr int kThreeColourGradient = 2;
    // Bits of the font style.
    static constexpr int kBold = 1;
    static constexpr int kItalic = 2;
    static constexpr int kUnderline = 4;

    // `desktop` is asked for the work area each time Create runs.
    explicit LyricsWindow(std::function<LyricsDesktop()> desktop = PrimaryDesktop);
    ~LyricsWindow() override;
    LyricsWindow(const LyricsWindow&) = delete;
    LyricsWindow& operator=(const LyricsWindow&) = delete;

    // Makes and shows the window, `width` (default: the work area's width) by
    // `height` (default: 400) pixels, centred horizontally on the screen and
    // standing on the work area's bottom edge; prepares the defaults
    // (Initialize) and makes it draggable. False, changing nothing, when a
    // window already exists. The window is transparent until the first Render.
    bool Create(std::optional<int> width = std::nullopt, std::optional<int> height = std::nullopt);
    // Destroys the window; false when there was none.
    bool Destroy();
    // Sets the defaults, once: the font list at 50 px bold, no background, an
    // opaque black shadow 2 px right and down, the text in a two-colour
    // gradient from (227, 254, 0) to (51, 177, 0), the highlight from
    // (254, 131, 20) to (255, 255, 0), both with black 1-px outlines.
    void Initialize();

    // Replaces the font by the first installed family of `name`, 微软雅黑,
    // 楷体, 黑体, 宋体, Tahoma and the desktop's default Chinese font, `size`
    // pixels high; a Windows name is drawn by the face of its kind
    // (ChineseFontNames.h). No font (nothing drawn) when `size` is below 1. No redraw.
    void SetFont(const std::string& name, int size, bool bold = false, bool italic = false,
                 bool underline = false);
    // A fill of the whole window; none when `alpha` is 0 or less.
    void SetBackground(int colour, int alpha, bool redraw);
    // The drop shadow, `offset` pixels right and down (negative counts as 0);
    // none when `alpha` or the offset is 0 or less.
    void SetShadow(int colour, int alpha, int offset, bool redraw);
    // The text's fill colours, opaque, its outline colour (-1: no outline) and
    // its fill mode (kNoGradient, kTwoColourGradient, kThreeColourGradient;
    // any other value fills solid). No redraw.
    void SetTextColors(int first, int second, int outline, int mode);
    // The same for the highlight.
    void SetHighlightColors(int first, int second, int outline, int mode);

    void Show() override;
    void Hide() override;
    // Create with the work area's width and `height`, draggable and not
    // closable.
    void Open(int height) override;
    // Moves and/or resizes the window; a missing value keeps the current one.
    // The image keeps the size fixed by Create. False without a window.
    bool Move(std::optional<int> x, std::optional<int> y, std::optional<int> width = std::nullopt,
              std::optional<int> height = std::nullopt);
    // The window's rectangle on the screen; 0 without a window.
    int GetWidth() const;
    int GetHeight() const;
    int GetTop() const;
    int GetLeft() const;
    bool IsCreated() const;
    // Puts the window into the always-on-top band or takes it out, without
    // moving or activating it. False without a window.
    bool SetTopmost(bool on);
    void SetDraggable(bool on);
    void SetNoClose(bool on);

    // Shows `line` (UTF-8) with the left `percent` (clamped to 0..100) of its
    // width in the highlight colours, redrawing at once; the line and
    // percent shown already, with nothing else changed, are not drawn again. A line wider than the
    // window is drawn smaller, down to half the font's size, until it fits;
    // wider still, it stays centred and is cut at both edges. However long
    // the line, only what can be in view is laid out, so that a megabyte
    // line costs no more than a line as wide as the window.
    //
    // A second language goes below the line at about 60 % of the font's
    // size, fitted on its own; the two lines are centred together, and the
    // highlight covers the first only. A word-timed line's highlight ends
    // where its first word still to come begins.
    void SetLines(const LyricsLines& lines) override;
    // SetFont, then Render.
    void ApplyFont(const std::string& family, int sizePx, bool bold, bool italic,
                   bool underline) override;

    // Draws the image anew (transparent, background, line) and shows it in
    // the window when there is one. Only the part that the last drawing or
    // this one touches is cleared, drawn and handed to the window.
    void Render();
    // Fills the whole image with the background, when there is one.
    void DrawBackground(QPainter& graphics) const;
    // Draws the line centred in the image, bottom to top: shadow, text
    // outline, text fill, highlight outline, highlight fill, the highlight
    // clipped to the left `highlightPercent` of the text box.
    void DrawLine(QPainter& graphics) const;

    // The fill of `box` for a fill mode: two-colour runs from the first colour
    // at the box's top edge to the second at its bottom edge; three-colour from
    // the first at the top to the second at the middle and back to the first at
    // the bottom; anything else is solid in the first colour.
    static QBrush MakeBrush(int mode, const std::array<std::uint32_t, 2>& colors,
                            const QRectF& box);
    // A font of the first installed family in the ";"-separated `list`, `size`
    // pixels high, with the style bits `style`; none when no family is
    // installed or `size` is below 1. A Windows name (楷体) counts as
    // installed when a face of its kind is, and the font is made of that face.
    static std::optional<QFont> MakeFontFromList(const QString& list, float size, int style);

    // The image last drawn by Render: width × height of Create, premultiplied
    // ARGB. Made from the drawn part when first asked for after a Render,
    // and kept until the next.
    const QImage& Image() const;
    // The line's measured box at the size it is drawn in, centred in the
    // image; empty without a font.
    QRectF TextBox() const;
    // The second language's box, below it; empty without one.
    QRectF SecondTextBox() const { return secondBox_; }
    float SecondFontSize() const { return secondFontSize_; }
    // The outline of the line as drawn (stroked with the outline pens), in
    // image coordinates.
    const QPainterPath& TextOutline() const { return textPath_; }
    const QString& FontFamily() const { return fontFamily_; }
    // The size chosen by SetFont, and the size the current line is drawn in:
    // smaller for a line too wide for the window.
    float FontSize() const { return fontSize_; }
    float DrawnFontSize() const { return drawnFontSize_; }
    int FontStyle() const { return fontStyle_; }
    int HighlightPercent() const { return highlightPercent_; }

    // The most characters of a line that are kept: at the smallest size a
    // line is drawn in, no more than this many can fit across any window.
    // Odd, so that the middle character of the line is that of the part kept.
    static constexpr std::size_t kMostLaidOutChars = 8191;

  private:
    // Lays the line out anew for the window's width and the font: the text
    // drawn, the size it is drawn in and its box; the same for the second
    // language.
    void LayOut();
    // `text` at `chosen` pixels, made smaller (down to half) until it fits
    // across the window: the part laid out, its size and its box.
    struct FittedLine {
        QString text;
        float size;
        QSizeF box;
    };
    FittedLine Fit(const QString& text, int chosen) const;
    // Draws the coverage of `text` laid into `box`.
    void DrawCoverage(QPainter& painter, const QString& text, const QFont& font, const QRectF& box);
    // The box of `text` in `font`, at the window's top-left corner.
    QSizeF Measure(const QFont& font, const QString& text) const;
    // The font the text paths are built from: fontFamily_, fontStyle_ and
    // the size the line is drawn in.
    QFont PathFont() const;
    // The same for the second language.
    QFont SecondFont() const;
    // The outline of `text` laid into `box`.
    QPainterPath TextPath(const QString& text, const QFont& font, const QRectF& box);
    // What the font engine makes of one glyph, made once and kept between
    // lines: its outline with the origin on the baseline, and how much of
    // each pixel it covers (null when the engine cannot render it alone)
    // with the box it stands in.
    struct GlyphShape {
        QPainterPath outline;
        QImage coverage;
        QRectF box;
    };
    const GlyphShape& ShapeOf(const QRawFont& font, quint32 glyph);
    // The fills of the text and of the highlight for the current box.
    void MakeBrushes();
    // How much of each pixel the line's glyphs cover (in the alpha of
    // coverage_, placed at coverageOrigin_), made from the font's own
    // rendering of each glyph, which the font engine keeps between lines.
    // Filling the outline path instead, three times for the shadow, the text
    // and the highlight, costs several times the whole drawing.
    void MakeCoverage();
    // Draws `brush` (in image coordinates) through the coverage, moved by
    // `offset`.
    void FillCoverage(QPainter& graphics, const QBrush& brush, QPoint offset) const;
    // The pixels that DrawLine and DrawBackground may touch, within the image.
    QRect InkRect() const;

    std::function<LyricsDesktop()> desktop_;

    QPointer<LyricsSurface> surface_;
    // The pixels of drawnRect_ as the last Render drew them; all else in
    // the window is clear.
    QImage image_;
    mutable QImage wholeImage_;  // what Image made of it
    int width_ = 0;
    int height_ = 0;
    bool prepared_ = false;
    // The line as drawn: without trailing white space (a subtitle line keeps
    // its line break, which must not push it off centre), and only its
    // middle when it is far too long to be seen whole.
    QString lineText_;
    // The laid-out part of lineText_, the size it is drawn in and its box.
    QString drawnText_;
    float drawnFontSize_ = 0.0f;
    QRectF textBox_;
    // The second language as given, the part of it laid out, its size and
    // box (empty without one).
    QString secondText_;
    QString drawnSecond_;
    float secondFontSize_ = 0.0f;
    QRectF secondBox_;
    // The characters of lineText_ that a word-timed line has reached (none:
    // the percentage counts), and the highlight's width from the box's left.
    std::optional<qsizetype> filledChars_;
    double highlightWidth_ = 0.0;
    // Made once per layout and per colour change, not on every drawing: the
    // line's outline in its box and the two fills.
    QPainterPath textPath_;
    QBrush textBrush_;
    QBrush highlightBrush_;
    // The coverage of the line is the top-left coverageSize_ of coverage_;
    // both images keep their size from line to line.
    QImage coverage_;
    QSize coverageSize_;
    QPoint coverageOrigin_;
    mutable QImage layer_;  // where a fill is cut to the coverage
    // The pixels the last Render may have touched, within the window.
    QRect drawnRect_;
    // The image shown is what Render would draw now: nothing that it draws
    // has changed since.
    bool imageCurrent_ = false;
    int highlightPercent_ = 0;
    std::array<std::uint32_t, 2> textColors_{};
    int textGradient_ = 0;
    std::optional<QPen> textPen_;
    std::array<std::uint32_t, 2> highlightColors_{};
    int highlightGradient_ = 0;
    std::optional<QPen> highlightPen_;
    std::optional<QBrush> shadowBrush_;
    int shadowOffset_ = 0;
    std::optional<QFont> font_;
    // The glyphs met so far, by the font they were drawn in (one font
    // engine per face and size), and the memory they take; let go of when
    // the font changes or they grow too many.
    QHash<QRawFont, QHash<quint32, GlyphShape>> glyphShapes_;
    qsizetype glyphShapeBytes_ = 0;
    int fontStyle_ = 0;
    float fontSize_ = 0.0f;
    QString fontFamily_;
    std::optional<QBrush> backgroundBrush_;
    // The layout of the text: one line, centred horizontally, aligned to the
    // top (Qt::AlignmentFlag and Qt::TextFlag bits).
    int stringFormat_ = 0;
};

// Feeds a LyricsWindow from the player without holding up the player: a line
// is drawn after the event that gave it (after the whole engine tick, its
// jump back and its volume change included), and of the lines given within
// one event only the last is drawn. Showing, hiding and fonts act at once.
class PostedLyricsDisplay : public LyricsDisplay {
  public:
    explicit PostedLyricsDisplay(LyricsWindow& window) : window_(window) {}

    // Keeps the line and posts its drawing to the event loop.
    void SetLines(const LyricsLines& lines) override;
    void Show() override { window_.Show(); }
    void Hide() override { window_.Hide(); }
    void Open(int height) override { window_.Open(height); }
    // The font at once; the line waiting, if any, is drawn in it afterwards.
    void ApplyFont(const std::string& family, int sizePx, bool bold, bool italic,
                   bool underline) override;

    // Draws the line waiting now, if any.
    void Flush();
    bool HasWaitingLine() const { return waiting_; }

  private:
    LyricsWindow& window_;
    QObject context_;  // ends the posted drawing with this object
    std::string line_;
    std::string second_;
    int percent_ = 0;
    std::optional<std::size_t> filledBytes_;
    bool waiting_ = false;
};

}  // namespace vorlan
