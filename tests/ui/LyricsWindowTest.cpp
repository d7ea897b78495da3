// The desktop lyrics window: its image checked pixel by pixel offscreen
// (alpha kept), its placement on a given desktop, and the window's behaviour
// (close refusal, input mask, dragging, shown and hidden by the player).
#include <QApplication>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "core/player/Player.h"
#include "support/PlayerRig.h"
#include "ui/ChineseFontNames.h"
#include "ui/LyricsWindow.h"

using vorlan::LyricsDesktop;
using vorlan::LyricsWindow;
using vorlan::ToArgb;

// The data tables below use std::optional<int> as a column type. QTest keeps the cells by
// meta-type, and this makes the type known to it, so addColumn, newRow and QFETCH can carry it.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// 0x00BBGGRR colours used by the tests.
constexpr int kRed = 0x0000FF;
constexpr int kGreen = 0x00FF00;
// Blue sits in the high byte here, the reverse of QRgb, where it is the low one. Colours must pass
// through ToArgb before they are compared with image pixels: kBlue becomes 0xFF0000FF.
constexpr int kBlue = 0xFF0000;
constexpr int kWhite = 0xFFFFFF;
constexpr int kBlack = 0x000000;

// A 1920 × 1080 screen with a 40-pixel panel at the bottom.
LyricsDesktop FullHd() {
    // The first value is the left edge of the screen, the second the work area. The work area ends
    // at y = 1040, so a window 300 high has its top at 740.
    return {0, QRect(0, 0, 1920, 1040)};
}

// Finds the window's widget by its title and returns the first match, or null when no such window
// exists. With two LyricsWindow objects created at once the answer would be ambiguous, so tests
// that need a second one destroy it before they call this.
QWidget* SurfaceOf() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowTitle() == QStringLiteral("QuaselLyricsWindow")) {
            return widget;
        }
    }
    return nullptr;
}

// Sends the window the close request of the X window system's protocol, as
// a window manager does on Alt+F4.
void SendDeleteWindow(QWidget* surface) {
    // The interface is null when Qt does not run on X11. QVERIFY in a helper marks the test as
    // failed but returns from the helper only.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    QVERIFY(x11 != nullptr);
    xcb_connection_t* connection = x11->connection();
    // Atoms are numbers given out by the X server, so the names have to be looked up at run time.
    // The 0 asks the server to make the atom if it does not exist yet.
    auto atom = [connection](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t result = reply->atom;
        // The reply is allocated by xcb and owned by the caller, so the atom is copied out before
        // it is freed.
        std::free(reply);
        return result;
    };
    // Zeroed first, so that the fields not set below are sent as 0. The structure is 32 bytes
    // long, the size an X event must have to be sent.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    // The data is read as 32-bit values: the first names the protocol, the second is the time of
    // the request.
    message.format = 32;
    message.window = static_cast<xcb_window_t>(surface->winId());
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the event to the client that created the
    // window, which is this very process. It therefore comes back through Qt's event loop like a
    // request from outside.
    xcb_send_event(connection, 0, message.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    // xcb buffers its requests, and without the flush this one could stay unsent while the test
    // waits. The event still arrives only later, so callers have to let the event loop run.
    xcb_flush(connection);
}

// The smallest rectangle holding every pixel with alpha above 0.
QRect InkBox(const QImage& image) {
    // A null rectangle united with another gives the other, so the first drawn pixel sets the box.
    // An image with no drawn pixel returns the null rectangle, whose isEmpty() is true. The right
    // and bottom edges are inclusive, hence the "- 1" where tests measure the gap on the right.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

// The sum of alpha over the image, in whole pixels.
double Ink(const QImage& image) {
    // Smoothed edges count in part: a pixel of alpha 128 adds about 0.5. This makes the sum a
    // measure of stroke weight, which boldIsBolderAtEverySize compares.
    double sum = 0.0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            sum += qAlpha(image.pixel(x, y)) / 255.0;
        }
    }
    return sum;
}

// The largest difference in one channel, with alpha left out. For (227, 254, 0) and (51, 177, 0)
// the differences are 176, 77 and 0, so the distance is 176.
int ChannelDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// A straight blend of each channel, rounded to the nearest value and opaque. From red to blue at t
// = 0.25, red is 255 - 63.75, rounded to 191, and blue is 63.75, rounded to 64.
QRgb Mix(QRgb from, QRgb to, double t) {
    auto channel = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
    return qRgb(channel(qRed(from), qRed(to)), channel(qGreen(from), qGreen(to)),
                channel(qBlue(from), qBlue(to)));
}

// A window over a full-HD desktop showing only the text fill: no shadow, no
// outlines.
void MakePlain(LyricsWindow& window, int width, int height) {
    QVERIFY(window.Create(width, height));
    // Alpha 0 takes the shadow away. The last argument is false, so the call leaves the drawing to
    // the next SetLine; tests that pass true read the image straight after.
    window.SetShadow(kBlack, 0, 2, false);
    window.SetFont("", 60, true);
}

}  // namespace

// QTest finds these slots through Qt's meta-object and runs them in this order. A slot ending in
// _data fills the table for the slot of the same name without the ending, which then runs once for
// each row, so the two names must be changed together. Windows are locals of the tests, so none is
// carried over from one test or row to the next.
class LyricsWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void toArgb_data();
    void toArgb();
    void createPlacesOnTheWorkArea_data();
    void createPlacesOnTheWorkArea();
    void createOnlyOnce();
    void emptyLineIsFullyTransparent_data();
    void emptyLineIsFullyTransparent();
    void fillFollowsTheGradient_data();
    void fillFollowsTheGradient();
    void defaultColoursRunFromTopToBottom();
    void shadowStandsRightAndDown();
    void shadowRemoved_data();
    void shadowRemoved();
    void highlightCoversTheLeftPercent_data();
    void highlightCoversTheLeftPercent();
    void percentIsClamped_data();
    void percentIsClamped();
    void trailingLineBreakIsNotLaidOut_data();
    void trailingLineBreakIsNotLaidOut();
    void wideLineIsCutAtBothEdges();
    void wideLineIsDrawnSmallerUntilItFits_data();
    void wideLineIsDrawnSmallerUntilItFits();
    void hugeLineShowsItsMiddle();
    void fontFallsBack_data();
    void fontFallsBack();
    void eachFontNameDrawsItsOwnFace();
    void noFontDrawsNothing_data();
    void noFontDrawsNothing();
    void boldIsBolderAtEverySize_data();
    void boldIsBolderAtEverySize();
    void backgroundFillsTheWindow();
    void closeRequestRefused_data();
    void closeRequestRefused();
    void destroyAndCreateAgain();
    void inputOnlyOnDrawnPixels();
    void dragMovesTheWindow_data();
    void dragMovesTheWindow();
    void moveKeepsTheImageSize();
    void singleLineCheckShowsAndHides();
    void redrawLeavesNothingOfTheLineBefore_data();
    void redrawLeavesNothingOfTheLineBefore();
    void postedLinesAreDrawnAfterTheEvent_data();
    void postedLinesAreDrawnAfterTheEvent();
    void postedFontReachesTheWaitingLine();
    void outlineIsQtsTextOutline_data();
    void outlineIsQtsTextOutline();
    void keptGlyphsDrawAsAFreshWindow_data();
    void keptGlyphsDrawAsAFreshWindow();
    void sameLineIsNotDrawnAgain_data();
    void sameLineIsNotDrawnAgain();
};

void LyricsWindowTest::toArgb_data() {
    QTest::addColumn<int>("colour");
    QTest::addColumn<int>("alpha");
    QTest::addColumn<bool>("useAlpha");
    QTest::addColumn<quint32>("expected");
    // 65251 is 0x00FEE3: red 0xE3, green 0xFE, blue 0. The result is opaque although alpha is
    // given as 0, because useAlpha is false.
    QTest::newRow("alpha ignored") << 65251 << 0 << false << 0xFFE3FE00u;
    QTest::newRow("red is the low byte") << 0x563412 << 128 << true << 0x80123456u;
    QTest::newRow("alpha 255") << 0x563412 << 255 << true << 0xFF123456u;
    // Alpha above 255 is held at 255. Cut down to its low byte, 256 would become 0 and an opaque
    // colour would vanish.
    QTest::newRow("alpha 256 is opaque") << 0x563412 << 256 << true << 0xFF123456u;
    QTest::newRow("alpha 400 is opaque") << 0 << 400 << true << 0xFF000000u;
    // A negative alpha is held at 0 while the colour channels are kept: the result is not
    // premultiplied.
    QTest::newRow("negative alpha is 0") << 0x563412 << -3 << true << 0x00123456u;
    // The 0x7F above the blue byte must not leak into alpha, which is 10, or 0x0A, from its own
    // argument.
    QTest::newRow("high byte dropped") << 0x7F563412 << 10 << true << 0x0A123456u;
}

void LyricsWindowTest::toArgb() {
    QFETCH(int, colour);
    QFETCH(int, alpha);
    QFETCH(bool, useAlpha);
    QFETCH(quint32, expected);
    QCOMPARE(ToArgb(colour, alpha, useAlpha), expected);
}

void LyricsWindowTest::createPlacesOnTheWorkArea_data() {
    QTest::addColumn<int>("screenLeft");
    QTest::addColumn<QRect>("workArea");
    QTest::addColumn<std::optional<int>>("width");
    QTest::addColumn<std::optional<int>>("height");
    QTest::addColumn<QRect>("expected");
    const std::optional<int> none;
    // With no width the window takes that of the work area, 1920. Its bottom stands on the bottom
    // of the work area: 1040 - 300 = 740.
    QTest::newRow("start-up") << 0 << QRect(0, 0, 1920, 1040) << none << std::optional(300)
                              << QRect(0, 740, 1920, 300);
    // A window narrower than the work area is centred: (1920 - 1000) / 2 = 460. The height falls
    // back to 400, so the top is 1040 - 400 = 640.
    QTest::newRow("default height 400") << 0 << QRect(0, 0, 1920, 1040) << std::optional(1000)
                                        << none << QRect(460, 640, 1000, 400);
    // The margin is (1920 - 1001) / 2 = 459.5, cut to 459.
    QTest::newRow("odd margin truncated") << 0 << QRect(0, 0, 1920, 1040) << std::optional(1001)
                                          << std::optional(300) << QRect(459, 740, 1001, 300);
    // The margin is counted from the left of the screen, so x is 0 and not 64. The vertical place
    // does follow the work area, whose bottom is 30 + 1050 = 1080: 1080 - 300 = 780.
    QTest::newRow("x from the screen, not the work area")
        << 0 << QRect(64, 30, 1856, 1050) << none << std::optional(300) << QRect(0, 780, 1856, 300);
    // The margin is -81 / 2 = -40.5 and is cut towards zero, giving -40. Rounding down, as a shift
    // would, gives -41 and fails this row.
    QTest::newRow("wider than the work area") << 0 << QRect(0, 0, 1920, 1040) << std::optional(2001)
                                              << std::optional(300) << QRect(-40, 740, 2001, 300);
    // The screen's left edge is added to the margin: 1920 + 0. The work area ends at 30 + 994 =
    // 1024, and 1024 - 300 = 724.
    QTest::newRow("screen right of another") << 1920 << QRect(1920, 30, 1280, 994) << none
                                             << std::optional(300) << QRect(1920, 724, 1280, 300);
}

void LyricsWindowTest::createPlacesOnTheWorkArea() {
    QFETCH(int, screenLeft);
    QFETCH(QRect, workArea);
    QFETCH(std::optional<int>, width);
    QFETCH(std::optional<int>, height);
    QFETCH(QRect, expected);
    // The window asks this function for its desktop instead of looking at the real screen, so the
    // expected places hold on any machine. The captured values are declared before the window and
    // so outlive it.
    LyricsWindow window([&] { return LyricsDesktop{screenLeft, workArea}; });
    QVERIFY(!window.IsCreated());
    QVERIFY(window.Create(width, height));
    QVERIFY(window.IsCreated());
    QCOMPARE(QRect(window.GetLeft(), window.GetTop(), window.GetWidth(), window.GetHeight()),
             expected);
    QWidget* surface = SurfaceOf();
    QVERIFY(surface != nullptr);
    QVERIFY(surface->isVisible());
    QVERIFY(surface->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(surface->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(surface->testAttribute(Qt::WA_TranslucentBackground));
    // No line has been set yet, so the image is asked for explicitly before its size and format
    // are checked.
    window.Render();
    QCOMPARE(window.Image().size(), expected.size());
    // The pixel checks of the other tests depend on this format: pixel() returns the stored,
    // premultiplied channels, which equal the plain colour only where alpha is 255.
    QCOMPARE(window.Image().format(), QImage::Format_ARGB32_Premultiplied);
}

void LyricsWindowTest::createOnlyOnce() {
    LyricsWindow window(FullHd);
    QVERIFY(window.Create(std::nullopt, 300));
    // The second call is refused and must leave the geometry of the first as it was.
    QVERIFY(!window.Create(800, 100));
    QCOMPARE(window.GetWidth(), 1920);
    QCOMPARE(window.GetHeight(), 300);
}

void LyricsWindowTest::emptyLineIsFullyTransparent_data() {
    QTest::addColumn<int>("percent");
    QTest::newRow("no highlight") << 0;
    QTest::newRow("half") << 50;
    QTest::newRow("full") << 100;
}

void LyricsWindowTest::emptyLineIsFullyTransparent() {
    QFETCH(int, percent);
    LyricsWindow window(FullHd);
    QVERIFY(window.Create(std::nullopt, 300));
    window.ApplyFont("微软雅黑", 70, true, false, false);
    window.SetLine("", percent);
    QVERIFY(InkBox(window.Image()).isEmpty());
    for (int y = 0; y < window.Image().height(); ++y) {
        for (int x = 0; x < window.Image().width(); ++x) {
            // Stricter than the InkBox check, which looks at alpha alone. In a premultiplied image
            // a pixel of alpha 0 with colour left in it would still add light to the desktop.
            QCOMPARE(window.Image().pixel(x, y), 0u);
        }
    }
}

void LyricsWindowTest::fillFollowsTheGradient_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("solid") << LyricsWindow::kNoGradient;
    QTest::newRow("two-colour") << LyricsWindow::kTwoColourGradient;
    QTest::newRow("three-colour") << LyricsWindow::kThreeColourGradient;
    QTest::newRow("unknown mode is solid") << -1;
}

// Every fully covered fill pixel has the colour the mode gives its row.
void LyricsWindowTest::fillFollowsTheGradient() {
    QFETCH(int, mode);
    LyricsWindow window(FullHd);
    MakePlain(window, 800, 200);
    // The third colour is that of the outline, and -1 leaves the outline out. An outline's opaque
    // pixels would fail the colour check below.
    window.SetTextColors(kRed, kBlue, -1, mode);
    window.SetLine("国里王中", 0);
    const QRectF box = window.TextBox();
    const QRgb first = ToArgb(kRed, 0, false);
    const QRgb second = ToArgb(kBlue, 0, false);
    int checked = 0;
    for (int y = 0; y < window.Image().height(); ++y) {
        // The height of the row's centre as a share of the text box. In a box from 70 to 130, row
        // 84 gives (84.5 - 70) / 60, about 0.24.
        const double t = (y + 0.5 - box.top()) / box.height();
        double share = 0.0;  // of the second colour
        if (mode == LyricsWindow::kTwoColourGradient) {
            share = t;
        } else if (mode == LyricsWindow::kThreeColourGradient) {
            // The first colour stands at both ends and the second in the middle: the share is 0 at
            // the top, 0.5 at a quarter, 1 at half, 0.5 at three quarters and 0 at the bottom.
            share = t <= 0.5 ? 2 * t : 2 - 2 * t;
        }
        const QRgb expected = Mix(first, second, share);
        for (int x = 0; x < window.Image().width(); ++x) {
            const QRgb pixel = window.Image().pixel(x, y);
            // Smoothed edge pixels are passed over: their stored channels are scaled down by alpha
            // and would not match the expected colour.
            if (qAlpha(pixel) == 255) {
                QVERIFY2(ChannelDistance(pixel, expected) <= 3,
                         qPrintable(QStringLiteral("row %1").arg(y)));
                ++checked;
            }
        }
    }
    // Without a lower bound the test would also pass on an image with no opaque pixel, where
    // nothing is compared.
    QVERIFY(checked > 1000);
}

// With the start-up colours, the fill near the top of the text box is close
// to the first colour and near its bottom close to the second.
void LyricsWindowTest::defaultColoursRunFromTopToBottom() {
    LyricsWindow window(FullHd);
    QVERIFY(window.Create(std::nullopt, 300));
    window.ApplyFont("微软雅黑", 70, true, false, false);
    window.SetLine("国王里", 0);
    // The colour 65251 of the toArgb table, as red, green and blue.
    const QRgb first = qRgb(227, 254, 0);
    const QRgb second = qRgb(51, 177, 0);
    const QRectF box = window.TextBox();
    // A fifth of the box height in from the edge, where there is fill to be found. On a straight
    // run between the two colours, red has changed there by 0.2 × 176, about 35, which is why a
    // distance of up to 40 is accepted below.
    const int topRow = static_cast<int>(box.top() + box.height() * 0.2);
    const int bottomRow = static_cast<int>(box.bottom() - box.height() * 0.2);
    // The brightest pixel of a row is an inner fill pixel, away from the black
    // outline.
    auto fillOfRow = [&](int y) {
        // If the row has no opaque fill this stays 0, whose distance of 254 from the first colour
        // and 177 from the second is far above the 40 allowed, so the test fails instead of
        // passing on an empty row.
        QRgb best = 0;
        for (int x = 0; x < window.Image().width(); ++x) {
            const QRgb pixel = window.Image().pixel(x, y);
            if (qAlpha(pixel) == 255 && qGreen(pixel) > qGreen(best)) {
                best = pixel;
            }
        }
        return best;
    };
    const QRgb top = fillOfRow(topRow);
    const QRgb bottom = fillOfRow(bottomRow);
    QVERIFY(ChannelDistance(top, first) < ChannelDistance(top, second));
    QVERIFY(ChannelDistance(top, first) <= 40);
    QVERIFY(ChannelDistance(bottom, second) < ChannelDistance(bottom, first));
    QVERIFY(ChannelDistance(bottom, second) <= 40);
}

void LyricsWindowTest::shadowStandsRightAndDown() {
    LyricsWindow window(FullHd);
    MakePlain(window, 800, 200);
    window.SetTextColors(kWhite, kWhite, -1, LyricsWindow::kNoGradient);
    window.SetLine("国里王中", 0);
    // Held by value, since the next SetShadow call draws the window again. A reference would show
    // the new image and leave nothing to compare.
    const QImage plain = window.Image();
    // Alpha 400 is out of range on purpose: the shadow pixels checked below must come out fully
    // opaque.
    window.SetShadow(kBlack, 400, 2, true);
    const QImage shadowed = window.Image();
    const QRect plainBox = InkBox(plain);
    // The shadow is the text moved 2 pixels right and down, so the box grows by 2 on those sides,
    // and its left and top edges stay.
    QCOMPARE(InkBox(shadowed), plainBox.adjusted(0, 0, 2, 2));
    int shadowPixels = 0;
    // Both loops stop 2 pixels short, so that (x + 2, y + 2) stays inside the image.
    for (int y = 0; y + 2 < plain.height(); ++y) {
        for (int x = 0; x + 2 < plain.width(); ++x) {
            // The shadow can be seen alone only where the text does not cover it. An opaque text
            // pixel at (100, 50) must give a black one at (102, 52), provided the plain image has
            // nothing there.
            if (qAlpha(plain.pixel(x, y)) == 255 && qAlpha(plain.pixel(x + 2, y + 2)) == 0) {
                QCOMPARE(shadowed.pixel(x + 2, y + 2), qRgba(0, 0, 0, 255));
                ++shadowPixels;
            }
        }
    }
    QVERIFY(shadowPixels > 100);
}

void LyricsWindowTest::shadowRemoved_data() {
    QTest::addColumn<int>("alpha");
    QTest::addColumn<int>("offset");
    QTest::newRow("alpha 0") << 0 << 2;
    QTest::newRow("offset 0") << 255 << 0;
    // An offset below 0 removes the shadow; it does not throw it to the left and up.
    QTest::newRow("negative offset") << 255 << -3;
}

void LyricsWindowTest::shadowRemoved() {
    QFETCH(int, alpha);
    QFETCH(int, offset);
    LyricsWindow window(FullHd);
    MakePlain(window, 800, 200);
    window.SetLine("国里王中", 0);
    const QImage plain = window.Image();
    window.SetShadow(kBlack, 255, 2, true);
    // Shows that a shadow was really there. Otherwise the comparison below would also hold for a
    // window that never draws one.
    QVERIFY(window.Image() != plain);
    window.SetShadow(kBlack, alpha, offset, true);
    QCOMPARE(window.Image(), plain);
}

void LyricsWindowTest::highlightCoversTheLeftPercent_data() {
    QTest::addColumn<int>("percent");
    QTest::newRow("none") << 0;
    QTest::newRow("a quarter") << 25;
    QTest::newRow("half") << 50;
    QTest::newRow("all") << 100;
}

// Solid green text under a solid red highlight: every glyph pixel left of the
// cut is red (mixed with green only at the glyphs' smoothed edges), every one
// right of it green.
void LyricsWindowTest::highlightCoversTheLeftPercent() {
    QFETCH(int, percent);
    LyricsWindow window(FullHd);
    MakePlain(window, 800, 200);
    window.SetTextColors(kGreen, kGreen, -1, LyricsWindow::kNoGradient);
    window.SetHighlightColors(kRed, kRed, -1, LyricsWindow::kNoGradient);
    window.SetLine("国里王中国里", percent);
    QCOMPARE(window.HighlightPercent(), percent);
    const QRectF box = window.TextBox();
    // The cut is a share of the text box, not of the window. For a box from 220 to 580, 25 percent
    // puts it at 220 + 360 × 25 / 100 = 310.
    const double cut = box.left() + box.width() * percent / 100;
    int red = 0;
    int green = 0;
    for (int y = 0; y < window.Image().height(); ++y) {
        for (int x = 0; x < window.Image().width(); ++x) {
            const QRgb pixel = window.Image().pixel(x, y);
            if (qAlpha(pixel) != 255) {
                continue;
            }
            // Pixel x covers the span from x to x + 1. Only pixels wholly on one side of the cut
            // are judged, because the column it passes through may hold both colours. With the cut
            // at 310, pixels up to 308 count as left and those from 311 on as right.
            if (x + 1 < cut) {
                QVERIFY(qRed(pixel) > qGreen(pixel));
                red += pixel == qRgb(255, 0, 0) ? 1 : 0;
            } else if (x > cut) {
                QVERIFY(qGreen(pixel) > qRed(pixel));
                green += pixel == qRgb(0, 255, 0) ? 1 : 0;
            }
        }
    }
    // Only pure colours were counted, so smoothed edges cannot meet these conditions. At 0 percent
    // there must be no red, at 100 no green, and in between some of each.
    QCOMPARE(red > 0, percent > 0);
    QCOMPARE(green > 0, percent < 100);
}

void LyricsWindowTest::percentIsClamped_data() {
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("drawnAs");
    QTest::newRow("150 as 100") << 150 << 100;
    QTest::newRow("-5 as 0") << -5 << 0;
}

void LyricsWindowTest::percentIsClamped() {
    QFETCH(int, percent);
    QFETCH(int, drawnAs);
    LyricsWindow window(FullHd);
    QVERIFY(window.Create(800, 200));
    window.SetLine("国里王中", drawnAs);
    const QImage expected = window.Image();
    window.SetLine("国里王中", percent);
    // The getter must return the clamped value too, not the one passed in.
    QCOMPARE(window.HighlightPercent(), drawnAs);
    QCOMPARE(window.Image(), expected);
}

void LyricsWindowTest::trailingLineBreakIsNotLaidOut_data() {
    QTest::addColumn<QString>("line");
    QTest::newRow("CR LF") << QStringLiteral("国里王中\r\n");
    QTest::newRow("LF") << QStringLiteral("国里王中\n");
    // Spaces at the end are dropped like line breaks. If they counted towards the width, the
    // centred text would move left by half of it.
    QTest::newRow("spaces") << QStringLiteral("国里王中  ");
}

// A subtitle line arrives with its line break; it is drawn where the bare
// line is, centred.
void LyricsWindowTest::trailingLineBreakIsNotLaidOut() {
    QFETCH(QString, line);
    LyricsWindow window(FullHd);
    QVERIFY(window.Create(800, 200));
    window.SetLine("国里王中", 0);
    const QImage bare = window.Image();
    const QRectF bareBox = window.TextBox();
    window.SetLine(line.toStdString(), 0);
    QCOMPARE(window.TextBox(), bareBox);
    QCOMPARE(window.Image(), bare);
}

void LyricsWindowTest::wideLineIsCutAtBothEdges() {
    LyricsWindow window(FullHd);
    MakePlain(window, 300, 120);
    // Eleven glyphs of 60 pixels are 660 wide. Even at half size they take 11 × 30 = 330, more
    // than the 300 of the window, so the line has to be cut.
    window.SetLine("一一一一一一一一一一一", 0);
    const QRectF box = window.TextBox();
    QVERIFY(box.width() > 300);
    // The box may reach past the window and stays centred on it: 330 wide, it runs from -15 to
    // 315.
    QCOMPARE(box.center(), QPointF(150, 60));
    const QRect ink = InkBox(window.Image());
    // Cut at both edges: the strokes run to within a glyph gap of each side.
    QVERIFY(ink.left() < 15);
    QVERIFY(ink.right() > 300 - 1 - 15);
    // The gaps on the two sides must agree within 2 pixels, or the line would be cut more on one
    // side than on the other.
    QVERIFY(std::abs(ink.left() - (300 - 1 - ink.right())) <= 2);
}

void LyricsWindowTest::wideLineIsDrawnSmallerUntilItFits_data() {
    QTest::addColumn<int>("glyphs");
    QTest::addColumn<bool>("smaller");
    QTest::addColumn<bool>("cut");
    // "一" is as wide as the font is high: 60 px each at the chosen size.
    QTest::newRow("fits") << 12 << false << false;
    // 18 × 60 = 1080 is too wide, but at about 44 pixels the line fits, and that is still above
    // the lower limit of 30.
    QTest::newRow("fits smaller") << 18 << true << false;
    // At half size the line still takes 30 × 30 = 900 pixels, so it stays at 30 and is cut.
    QTest::newRow("too wide at half size") << 30 << true << true;
}

// A line too wide for the window is drawn smaller, down to half the chosen
// size, until it fits; only a line too wide even then is cut at both edges.
// The next line that fits is drawn at the chosen size again.
void LyricsWindowTest::wideLineIsDrawnSmallerUntilItFits() {
    QFETCH(int, glyphs);
    QFETCH(bool, smaller);
    QFETCH(bool, cut);
    LyricsWindow window(FullHd);
    MakePlain(window, 800, 200);
    window.SetLine(QString(glyphs, QChar(u'一')).toStdString(), 0);
    // FontSize is the chosen size and does not change when a line is drawn smaller; DrawnFontSize
    // tells what was used.
    QCOMPARE(window.FontSize(), 60.0f);
    const float drawn = window.DrawnFontSize();
    if (!smaller) {
        QCOMPARE(drawn, 60.0f);
    } else if (!cut) {
        QVERIFY2(drawn > 30.0f && drawn < 60.0f, qPrintable(QString::number(drawn)));
    } else {
        QCOMPARE(drawn, 30.0f);
    }
    const QRectF box = window.TextBox();
    QCOMPARE(box.center(), QPointF(400, 100));
    QCOMPARE(box.width() > 800, cut);
    const QRect ink = InkBox(window.Image());
    if (cut) {
        QVERIFY(ink.left() < 15);
        QVERIFY(ink.right() > 800 - 1 - 15);
    } else {
        // Whole: a glyph gap of room at both ends, and the ink as high as the
        // size drawn.
        QVERIFY(ink.left() > 0);
        QVERIFY(ink.right() < 800 - 1);
        QVERIFY(ink.height() < drawn);
    }

    window.SetLine("一一", 0);
    QCOMPARE(window.DrawnFontSize(), 60.0f);
}

// However long a line is, only its middle, which stays in view, is laid
// out: a line of more than a megabyte draws exactly what a line of a few
// hundred characters with the same middle draws.
void LyricsWindowTest::hugeLineShowsItsMiddle() {
    // A single different glyph marks the centre. In a row of equal glyphs, a line laid out one
    // glyph off its middle would look the same.
    const auto line = [](int half) {
        const QString side(half, QChar(u'一'));
        return (side + QStringLiteral("中") + side).toStdString();
    };
    LyricsWindow window(FullHd);
    MakePlain(window, 800, 200);
    // 401 glyphs at half size are 401 × 30 = 12030 pixels, so this line too is cut on both sides
    // and sets the pattern for the huge one.
    window.SetLine(line(200), 0);
    const QImage shortLine = window.Image();
    QCOMPARE(window.DrawnFontSize(), 30.0f);

    // 800,001 characters of three UTF-8 bytes each, 2,400,003 bytes in all.
    const std::string huge = line(400'000);
    QVERIFY(huge.size() > 2'000'000);
    window.SetLine(huge, 0);
    QCOMPARE(window.DrawnFontSize(), 30.0f);
    QCOMPARE(window.Image(), shortLine);
    const QRect ink = InkBox(window.Image());
    QVERIFY(ink.left() < 15);
    QVERIFY(ink.right() > 800 - 1 - 15);
}

void LyricsWindowTest::fontFallsBack_data() {
    QTest::addColumn<QString>("requested");
    QTest::newRow("not installed") << QStringLiteral("No Such Family Vorlan");
    QTest::newRow("empty") << QString();
    QTest::newRow("start-up choice") << QStringLiteral("微软雅黑");
    QTest::newRow("a Windows name") << QStringLiteral("楷体");
}

// An uninstalled family takes the first installed one of the fallback list,
// or else the desktop's Chinese font, and the line is drawn in it; a Windows
// name is drawn by the face of its kind.
void LyricsWindowTest::fontFallsBack() {
    QFETCH(QString, requested);
    LyricsWindow window(FullHd);
    QVERIFY(window.Create(800, 200));
    window.ApplyFont(requested.toStdString(), 70, true, false, false);
    QString expected;
    // Works out the expected family by the same order of preference. Each name is first mapped to
    // the face that stands for it, and only the first installed one is kept.
    for (const char* family : {"微软雅黑", "楷体", "黑体", "宋体", "Tahoma"}) {
        const QString face = vorlan::InstalledFamily(QString::fromUtf8(family));
        if (expected.isEmpty() && QFontDatabase::hasFamily(face)) {
            expected = face;
        }
    }
    // An installed face for the requested name goes before the list. The empty request is left out
    // here and so always takes the fallback.
    if (!requested.isEmpty() && QFontDatabase::hasFamily(vorlan::InstalledFamily(requested))) {
        expected = vorlan::InstalledFamily(requested);
    }
    if (expected.isEmpty()) {
        // With none of the listed families installed the exact font depends on the machine, so the
        // test only asks that it can write Simplified Chinese.
        QVERIFY(QFontDatabase::writingSystems(window.FontFamily())
                    .contains(QFontDatabase::SimplifiedChinese));
    } else {
        QCOMPARE(window.FontFamily(), expected);
    }
    QCOMPARE(window.FontSize(), 70.0f);
    QCOMPARE(window.FontStyle(), LyricsWindow::kBold);
    window.SetLine("我们学习英语", 0);
    QVERIFY(Ink(window.Image()) > 2000);
}

// The three names of the font list draw the same line in three faces.
void LyricsWindowTest::eachFontNameDrawsItsOwnFace() {
    QList<QImage> images;
    QStringList families;
    for (const char* name : {"黑体", "楷体", "微软雅黑"}) {
        LyricsWindow window(FullHd);
        MakePlain(window, 800, 200);
        // Replaces the font MakePlain chose, so the three images differ in nothing but the family.
        window.ApplyFont(name, 70, true, false, false);
        window.SetLine("学习英语 Study", 0);
        QVERIFY(Ink(window.Image()) > 2000);
        images << window.Image();
        families << window.FontFamily();
    }
    // Fails where two of the names end up at the same family, so the machine needs three different
    // faces for them.
    QCOMPARE(QSet<QString>(families.begin(), families.end()).size(), 3);
    // Different family names alone would not prove different faces, hence the images are compared
    // in pairs as well.
    QVERIFY2(images[0] != images[1] && images[1] != images[2] && images[0] != images[2],
             qPrintable(families.join(QLatin1Char(','))));
}

void LyricsWindowTest::noFontDrawsNothing_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<float>("size");
    // The list is split at semicolons. The empty entries must be passed over, and the only name is
    // not installed, so no font results.
    QTest::newRow("no installed family") << QStringLiteral(";No Such Family Vorlan;;") << 50.0f;
    // A size of 0 gives no font, whether or not one of the families is installed.
    QTest::newRow("size 0") << QStringLiteral("Tahoma;WenQuanYi Micro Hei;Sans Serif") << 0.0f;
}

void LyricsWindowTest::noFontDrawsNothing() {
    QFETCH(QString, list);
    QFETCH(float, size);
    QVERIFY(!LyricsWindow::MakeFontFromList(list, size, LyricsWindow::kBold).has_value());
}

void LyricsWindowTest::boldIsBolderAtEverySize_data() {
    QTest::addColumn<int>("size");
    QTest::newRow("40 px") << 40;
    QTest::newRow("70 px") << 70;
    QTest::newRow("200 px") << 200;
}

void LyricsWindowTest::boldIsBolderAtEverySize() {
    QFETCH(int, size);
    LyricsWindow window(FullHd);
    // Wide enough for four glyphs at the largest size, 4 × 200 = 800. A line drawn smaller to fit
    // would spoil the comparison of weights.
    MakePlain(window, 1920, 300);
    window.SetTextColors(kWhite, kWhite, -1, LyricsWindow::kNoGradient);
    window.SetFont("", size, false);
    window.SetLine("我们学习", 0);
    const double regular = Ink(window.Image());
    // ApplyFont draws the current line again by itself, so the image can be measured without
    // another SetLine.
    window.ApplyFont("", size, true, false, false);
    const double bold = Ink(window.Image());
    QVERIFY2(bold > regular * 1.2, qPrintable(QStringLiteral("%1 vs %2").arg(bold).arg(regular)));
}

void LyricsWindowTest::backgroundFillsTheWindow() {
    LyricsWindow window(FullHd);
    QVERIFY(window.Create(200, 100));
    window.SetBackground(kBlue, 128, true);
    // pixel() returns premultiplied values, so blue 255 at alpha 128 is stored as blue 128.
    QCOMPARE(window.Image().pixel(0, 0), qPremultiply(qRgba(0, 0, 255, 128)));
    // The opposite corner shows that the fill covers the whole window; no line has been set that
    // could limit it.
    QCOMPARE(window.Image().pixel(199, 99), qPremultiply(qRgba(0, 0, 255, 128)));
    window.SetBackground(kBlue, 0, true);
    QVERIFY(InkBox(window.Image()).isEmpty());
}

void LyricsWindowTest::closeRequestRefused_data() {
    QTest::addColumn<bool>("noClose");
    QTest::addColumn<bool>("fromWindowSystem");
    QTest::addColumn<bool>("closes");
    QTest::newRow("window manager, refused") << true << true << false;
    QTest::newRow("window manager, allowed") << false << true << true;
    QTest::newRow("the program itself") << true << false << true;
}

// A close request from the window system (what Alt+F4 makes the window
// manager send) is refused while SetNoClose is on; the program's own closing,
// as when it quits, is not.
void LyricsWindowTest::closeRequestRefused() {
    QFETCH(bool, noClose);
    QFETCH(bool, fromWindowSystem);
    QFETCH(bool, closes);
    LyricsWindow window(FullHd);
    QVERIFY(window.Create(std::nullopt, 300));
    window.SetNoClose(noClose);
    QWidget* surface = SurfaceOf();
    // The window has to be on screen before a request is sent to it, as it would be when the user
    // presses Alt+F4.
    QVERIFY(QTest::qWaitForWindowExposed(surface));
    if (fromWindowSystem) {
        SendDeleteWindow(surface);
    } else {
        // Qt marks close events that come from the window system as spontaneous; this call makes
        // one that is not, which is how the two cases can be told apart.
        surface->close();
    }
    if (closes) {
        // The request comes back through the event loop, so the test keeps checking while events
        // are handled.
        QTRY_VERIFY(!window.IsCreated());
        QCOMPARE(window.GetWidth(), 0);
    } else {
        // A refusal gives no sign to wait for. The pause lets the request arrive and be handled;
        // checked at once, the window would still be open in any case.
        QTest::qWait(200);
        QVERIFY(window.IsCreated());
        QVERIFY(surface->isVisible());
    }
}

void LyricsWindowTest::destroyAndCreateAgain() {
    LyricsWindow window(FullHd);
    // With no window, Destroy and Move return false and do nothing.
    QVERIFY(!window.Destroy());
    QVERIFY(window.Create(std::nullopt, 300));
    QVERIFY(window.Destroy());
    QVERIFY(!window.IsCreated());
    QVERIFY(SurfaceOf() == nullptr);
    QVERIFY(!window.Move(1, 2));
    // Create refuses only while a window exists; after Destroy it works again, with a new size.
    QVERIFY(window.Create(640, 100));
    QCOMPARE(window.GetWidth(), 640);
}

void LyricsWindowTest::inputOnlyOnDrawnPixels() {
    LyricsWindow window(FullHd);
    QVERIFY(window.Create(800, 200));
    QWidget* surface = SurfaceOf();
    // With nothing drawn, no point of the window may take the mouse. Asking for an overlap with
    // the window's rectangle also accepts a mask that lies wholly outside it.
    QVERIFY(!surface->windowHandle()->mask().intersects(surface->rect()));
    window.SetLine("国", 0);
    QVERIFY(surface->windowHandle()->mask().intersects(surface->rect()));
    window.SetLine("", 0);
    QVERIFY(!surface->windowHandle()->mask().intersects(surface->rect()));
    window.SetLine("国里王中", 0);
    // A reference is enough here, since nothing is drawn while the loops run.
    const QImage& image = window.Image();
    int inside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool drawn = qAlpha(image.pixel(x, y)) != 0;
            // The mask follows the image pixel by pixel: any alpha above 0 takes input, including
            // the faint smoothed edges, and everything else lets the mouse through.
            QCOMPARE(surface->windowHandle()->mask().contains(QPoint(x, y)), drawn);
            inside += drawn ? 1 : 0;
        }
    }
    QVERIFY(inside > 1000);
}

void LyricsWindowTest::dragMovesTheWindow_data() {
    QTest::addColumn<bool>("draggable");
    QTest::addColumn<bool>("onInk");
    QTest::addColumn<bool>("moves");
    QTest::newRow("drawn pixel") << true << true << true;
    QTest::newRow("transparent pixel") << true << false << false;
    QTest::newRow("not draggable") << false << true << false;
}

void LyricsWindowTest::dragMovesTheWindow() {
    QFETCH(bool, draggable);
    QFETCH(bool, onInk);
    QFETCH(bool, moves);
    LyricsWindow window(FullHd);
    QVERIFY(window.Create(800, 200));
    window.SetDraggable(draggable);
    window.SetLine("国里王中", 0);
    QWidget* surface = SurfaceOf();
    QVERIFY(QTest::qWaitForWindowExposed(surface));
    const QRect ink = InkBox(window.Image());
    // Near the corner of the window, away from the centred text, so this pixel is transparent. It
    // stays the grip in the row that must not move.
    QPoint grip(2, 2);
    if (onInk) {
        // Walks along the middle row of the text to its first opaque pixel. The middle of the box
        // itself could fall in a gap between strokes.
        for (int x = ink.left(); x <= ink.right(); ++x) {
            if (qAlpha(window.Image().pixel(x, ink.center().y())) == 255) {
                grip = QPoint(x, ink.center().y());
                break;
            }
        }
    }
    const QPoint start = surface->pos();
    QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, grip);
    QTest::mouseMove(surface, grip + QPoint(30, -20));
    QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, grip + QPoint(30, -20));
    if (moves) {
        // A move goes through the window system and may take effect later, so the position is
        // polled.
        QTRY_COMPARE(surface->pos(), start + QPoint(30, -20));
    } else {
        // Gives a wrong move time to show before the position is compared.
        QTest::qWait(50);
        QCOMPARE(surface->pos(), start);
    }
}

void LyricsWindowTest::moveKeepsTheImageSize() {
    LyricsWindow window(FullHd);
    QVERIFY(window.Create(800, 200));
    // An empty value keeps what was there: only the left edge changes, from the centred 560 to 10,
    // and the top stays at 1040 - 200 = 840.
    QVERIFY(window.Move(10, std::nullopt));
    QCOMPARE(QRect(window.GetLeft(), window.GetTop(), window.GetWidth(), window.GetHeight()),
             QRect(10, 840, 800, 200));
    QVERIFY(window.Move(std::nullopt, std::nullopt, 400, 100));
    QCOMPARE(QRect(window.GetLeft(), window.GetTop(), window.GetWidth(), window.GetHeight()),
             QRect(10, 840, 400, 100));
    window.SetLine("国", 0);
    // The image keeps the size given to Create although the window has shrunk to 400 × 100.
    QCOMPARE(window.Image().size(), QSize(800, 200));
    QVERIFY(window.SetTopmost(false));
    QVERIFY(!(SurfaceOf()->windowFlags() & Qt::WindowStaysOnTopHint));
    // Qt hides a widget when its window flags change, so the window has to be shown again after
    // each switch.
    QVERIFY(SurfaceOf()->isVisible());
    QVERIFY(window.SetTopmost(true));
    QVERIFY(SurfaceOf()->windowFlags() & Qt::WindowStaysOnTopHint);
}

// The single-line check box shows and hides the window through the player,
// and the player's font choice reaches it.
void LyricsWindowTest::singleLineCheckShowsAndHides() {
    // Joins a real LyricsWindow to the player, so the calls below run the whole way from the
    // player to the widget.
    vorlan::test::PlayerRigWith<vorlan::VirtualMediaPlayer, vorlan::test::FakeHost, LyricsWindow>
        rig;
    LyricsWindow& window = rig.lyrics;
    vorlan::Player& player = rig.player;
    QVERIFY(window.Create(std::nullopt, 300));
    window.SetNoClose(true);
    player.ApplyLyricsFont();
    QCOMPARE(window.FontSize(), 70.0f);
    QCOMPARE(window.FontStyle(), LyricsWindow::kBold);
    // The same widget is checked before and after: the check box hides and shows it and does not
    // destroy it.
    QWidget* surface = SurfaceOf();
    player.SetSingleLineCheck(false);
    QVERIFY(!surface->isVisible());
    player.SetSingleLineCheck(true);
    QVERIFY(surface->isVisible());
    player.ChooseLyricsFontSize("200");
    QCOMPARE(window.FontSize(), 200.0f);
}

// A window showing every layer: shadow, both outlines, both gradients, and a
// highlight over part of the line.
void MakeLayered(LyricsWindow& window) {
    QVERIFY(window.Create(900, 160));
    // These settings are made before any line is given, so the first SetLine draws all of them
    // together.
    window.SetFont("", 56, true);
    window.SetShadow(kBlue, 255, 3, false);
    window.SetTextColors(kRed, kGreen, kBlack, LyricsWindow::kThreeColourGradient);
    window.SetHighlightColors(kWhite, kBlue, kRed, LyricsWindow::kTwoColourGradient);
}

// Each Render touches only the pixels of the line before and of the new one:
// whatever came before, the image and the window's input mask are exactly
// those of a window that drew the last line alone.
void LyricsWindowTest::redrawLeavesNothingOfTheLineBefore_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("beforePercent");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("afterPercent");
    QTest::addColumn<bool>("backgroundBefore");
    // Twelve glyphs give way to one: what lies outside the new line's box must be cleared as well.
    QTest::newRow("long to short") << "我们今天一起学习英语口语" << 0 << "国" << 0 << false;
    QTest::newRow("short to long") << "国" << 100 << "我们今天一起学习英语口语" << 40 << false;
    QTest::newRow("to nothing") << "国里王中" << 60 << "" << 0 << false;
    QTest::newRow("from nothing") << "" << 0 << "国里王中" << 60 << false;
    // 80 glyphs are too wide even at half size, 80 × 28 = 2240 against 900, so the line before
    // reaches both edges of the image.
    QTest::newRow("wider than the window")
        << QString(80, QChar(u'一')) << 30 << "王" << 100 << false;
    // The background covers every pixel, so after it is taken away the whole image has to be
    // cleared, not just the box of the line before.
    QTest::newRow("background taken away") << "国里" << 0 << "王中" << 50 << true;
}

void LyricsWindowTest::redrawLeavesNothingOfTheLineBefore() {
    QFETCH(QString, before);
    QFETCH(int, beforePercent);
    QFETCH(QString, after);
    QFETCH(int, afterPercent);
    QFETCH(bool, backgroundBefore);

    QImage fresh;
    {
        // Lives only inside this block. It must be gone before SurfaceOf is called below, which
        // could otherwise return its widget.
        LyricsWindow alone(FullHd);
        MakeLayered(alone);
        alone.SetLine(after.toStdString(), afterPercent);
        fresh = alone.Image();
    }
    LyricsWindow window(FullHd);
    MakeLayered(window);
    if (backgroundBefore) {
        window.SetBackground(kGreen, 100, false);
    }
    window.SetLine(before.toStdString(), beforePercent);
    const QImage shownBefore = window.Image();
    if (backgroundBefore) {
        // Not redrawn here, so the clearing falls to the SetLine that follows.
        window.SetBackground(kGreen, 0, false);
    }
    window.SetLine(after.toStdString(), afterPercent);
    QCOMPARE(window.Image(), fresh);
    // An image kept from before is not drawn over.
    QVERIFY(shownBefore != fresh || before == after);

    QWidget* surface = SurfaceOf();
    QVERIFY(surface != nullptr);
    const QRegion mask = surface->windowHandle()->mask();
    for (int y = 0; y < fresh.height(); ++y) {
        for (int x = 0; x < fresh.width(); ++x) {
            QCOMPARE(mask.contains(QPoint(x, y)), qAlpha(fresh.pixel(x, y)) != 0);
        }
    }
}

// Through the display the player is given, a line is drawn once the event
// that gave it is over, and of several lines only the last.
void LyricsWindowTest::postedLinesAreDrawnAfterTheEvent_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("one line") << QStringList{"国里王中"};
    QTest::newRow("three lines, the last drawn") << QStringList{"国", "里王", "王中国里"};
    QTest::newRow("the empty line last") << QStringList{"国里", ""};
}

void LyricsWindowTest::postedLinesAreDrawnAfterTheEvent() {
    QFETCH(QStringList, lines);
    QImage expected;
    {
        LyricsWindow direct(FullHd);
        MakeLayered(direct);
        direct.SetLine(lines.back().toStdString(), 30);
        expected = direct.Image();
    }
    LyricsWindow window(FullHd);
    MakeLayered(window);
    // Drawn directly, to have something on show that the waiting lines must not touch.
    window.SetLine("王", 0);
    const QImage shownBefore = window.Image();
    // Refers to the window and does not own it. Declared after it, it is destroyed first.
    vorlan::PostedLyricsDisplay display(window);
    for (const QString& line : lines) {
        display.SetLine(line.toStdString(), 30);
    }
    QVERIFY(display.HasWaitingLine());
    // Nothing may be drawn while the lines wait, although several have been given.
    QCOMPARE(window.Image(), shownBefore);
    // Delivers the posted events at once, standing in for the return to the event loop after the
    // player's event.
    QCoreApplication::sendPostedEvents();
    QVERIFY(!display.HasWaitingLine());
    QCOMPARE(window.Image(), expected);
}

// A font chosen while a line waits applies to that line when it is drawn; a
// font chosen with no line waiting redraws the line shown at once.
void LyricsWindowTest::postedFontReachesTheWaitingLine() {
    QImage expected;
    {
        LyricsWindow direct(FullHd);
        MakeLayered(direct);
        direct.SetFont("", 80, false);
        direct.SetLine("国里", 0);
        expected = direct.Image();
    }
    LyricsWindow window(FullHd);
    MakeLayered(window);
    vorlan::PostedLyricsDisplay display(window);
    display.SetLine("国里", 0);
    display.ApplyFont("", 80, false, false, false);
    // The window takes the new font at once, while the line is still waiting to be drawn with it.
    QCOMPARE(window.FontSize(), 80.0f);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(window.Image(), expected);

    display.ApplyFont("", 56, true, false, false);
    QVERIFY(!display.HasWaitingLine());
    // No posted events are delivered before this check, so the new font must have redrawn the line
    // within the call.
    QVERIFY(window.Image() != expected);
    display.ApplyFont("", 80, false, false, false);
    QCOMPARE(window.Image(), expected);
}

// `path` stroked with a 1-pixel pen, antialiased, on a transparent image of
// `size`.
QImage Stroked(const QPainterPath& path, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, which would show up as differences.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Caps and joins are fixed, so that both outlines are stroked alike and any difference comes
    // from the paths.
    painter.strokePath(path, QPen(Qt::black, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    return image;
}

// The line's outline, which the window builds from the glyphs it keeps, is
// the outline Qt gives the same text laid into the same box: stroked, the
// two differ nowhere by more than a rounding's worth of alpha.
void LyricsWindowTest::outlineIsQtsTextOutline_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("size");
    // The style is a set of the window's kBold, kItalic and kUnderline bits; 0 is regular.
    QTest::addColumn<int>("style");
    QTest::newRow("Chinese") << "我们今天一起学习英语口语" << 1920 << 70 << 1;
    QTest::newRow("Latin, regular") << "line 7 of the lesson, Wafer" << 1920 << 56 << 0;
    QTest::newRow("two languages") << "Excuse me!|打扰一下！" << 1920 << 70 << 1;
    QTest::newRow("right to left first") << "مرحبا بالعالم hello" << 1920 << 60 << 3;
    // 60 glyphs take 2400 pixels at size 40 and still 1200 at half size, so this row tests an
    // outline that is both smaller and cut.
    QTest::newRow("wider than the window") << QString(60, QChar(u'国')) << 300 << 40 << 1;
    QTest::newRow("underlined") << "line 7 of the lesson" << 1920 << 50 << 5;
}

void LyricsWindowTest::outlineIsQtsTextOutline() {
    QFETCH(QString, line);
    QFETCH(int, width);
    QFETCH(int, size);
    QFETCH(int, style);
    LyricsWindow window(FullHd);
    QVERIFY(window.Create(width, 160));
    window.SetFont("", size, (style & LyricsWindow::kBold) != 0,
                   (style & LyricsWindow::kItalic) != 0, (style & LyricsWindow::kUnderline) != 0);
    // Other lines first, so that some glyphs are kept from before.
    window.SetLine("国 line", 0);
    window.SetLine(line.toStdString(), 0);

    QFont font(window.FontFamily());
    // The size actually drawn, not the chosen one, since a line that is too wide is laid out
    // smaller.
    font.setPixelSize(static_cast<int>(window.DrawnFontSize()));
    font.setBold((style & LyricsWindow::kBold) != 0);
    font.setItalic((style & LyricsWindow::kItalic) != 0);
    font.setUnderline((style & LyricsWindow::kUnderline) != 0);
    const QRectF box = window.TextBox();
    QPainterPath qts;
    // addText takes the baseline, while the text box gives the top, so the ascent is added.
    qts.addText(box.left(), box.top() + QFontMetricsF(font).ascent(), font, line);

    const QSize imageSize(width, 160);
    const QImage expected = Stroked(qts, imageSize);
    const QImage drawn = Stroked(window.TextOutline(), imageSize);
    int inked = 0;
    int differing = 0;
    for (int y = 0; y < imageSize.height(); ++y) {
        for (int x = 0; x < imageSize.width(); ++x) {
            const int a = qAlpha(expected.pixel(x, y));
            const int b = qAlpha(drawn.pixel(x, y));
            inked += a != 0 ? 1 : 0;
            differing += a != b ? 1 : 0;
            // Each pixel may differ by at most 8 of 255, as the two paths can round their
            // coordinates differently.
            QVERIFY2(
                std::abs(a - b) <= 8,
                qPrintable(QStringLiteral("at %1, %2: %3 and %4").arg(x).arg(y).arg(a).arg(b)));
        }
    }
    QVERIFY(inked > 500);
    // At most one pixel in a hundred may differ at all: with 20000 inked pixels, up to 200. This
    // catches a slight shift of the whole line that the limit for each pixel might let through.
    QVERIFY2(differing * 100 <= inked, qPrintable(QString::number(differing)));
}

// The glyphs kept between lines are let go of when the font changes and when
// they grow too many; whatever was drawn before, a line looks as it does in a
// window that draws it alone.
void LyricsWindowTest::keptGlyphsDrawAsAFreshWindow_data() {
    QTest::addColumn<int>("sizeBefore");
    QTest::addColumn<int>("linesBefore");
    QTest::newRow("same font, few lines") << 120 << 2;
    // 24 lines of 12 characters bring in 288 different ones, besides those of the last line.
    QTest::newRow("same font, too many glyphs to keep") << 120 << 24;
    // Glyphs kept at 60 pixels must not be used for the line at 120.
    QTest::newRow("another size before") << 60 << 6;
}

void LyricsWindowTest::keptGlyphsDrawAsAFreshWindow() {
    QFETCH(int, sizeBefore);
    QFETCH(int, linesBefore);
    const std::string last = "国里王中 line 中文";
    QImage fresh;
    {
        LyricsWindow alone(FullHd);
        MakeLayered(alone);
        alone.SetFont("", 120, true);
        alone.SetLine(last, 30);
        fresh = alone.Image();
    }
    LyricsWindow window(FullHd);
    MakeLayered(window);
    window.SetFont("", sizeBefore, true);
    // Lines of glyphs not met before, twelve a line.
    char32_t next = U'\u4E00';
    for (int n = 0; n < linesBefore; ++n) {
        std::u32string line;
        for (int i = 0; i < 12; ++i) {
            // Runs on from line to line, so no character comes twice and every line adds twelve
            // new glyphs.
            line += next++;
        }
        window.SetLine(
            QString::fromUcs4(line.data(), static_cast<qsizetype>(line.size())).toStdString(), 30);
        // Comes back after each new line, so its glyphs are asked for again and again while the
        // kept ones grow in number.
        window.SetLine(last, 30);
    }
    window.SetFont("", 120, true);
    window.SetLine(last, 30);
    QCOMPARE(window.Image(), fresh);
}

// A line given again (each pass of a repeated line) is not drawn again
// while nothing it is drawn with has changed; any change draws it anew,
// exactly as a window that draws it alone.
void LyricsWindowTest::sameLineIsNotDrawnAgain_data() {
    QTest::addColumn<QString>("between");
    QTest::addColumn<QString>("again");
    QTest::addColumn<int>("percent");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("nothing") << ""
                             << "国里 line" << 30 << false;
    // The line break at the end is dropped before the comparison, so this counts as the same line.
    QTest::newRow("a trailing line break") << ""
                                           << "国里 line\r\n"
                                           << 30 << false;
    QTest::newRow("another percent") << ""
                                     << "国里 line" << 31 << true;
    QTest::newRow("another line") << ""
                                  << "国里 lines" << 30 << true;
    QTest::newRow("a font") << "font"
                            << "国里 line" << 30 << true;
    QTest::newRow("text colours") << "colours"
                                  << "国里 line" << 30 << true;
    // The setter does not draw, so the SetLine after it has to notice the change and must not skip
    // the line as already shown.
    QTest::newRow("a shadow, not redrawn") << "shadow"
                                           << "国里 line" << 30 << true;
    QTest::newRow("a background, not redrawn") << "background"
                                               << "国里 line" << 30 << true;
    QTest::newRow("out of the top band") << "topmost"
                                         << "国里 line" << 30 << true;
}

void LyricsWindowTest::sameLineIsNotDrawnAgain() {
    QFETCH(QString, between);
    QFETCH(QString, again);
    QFETCH(int, percent);
    QFETCH(bool, drawn);
    // Does nothing for an empty name. It is applied to both windows, so the fresh image carries
    // the same change as the one under test.
    auto change = [&between](LyricsWindow& window) {
        if (between == "font") {
            window.SetFont("", 60, false);
        } else if (between == "colours") {
            window.SetTextColors(kGreen, kBlue, kWhite, LyricsWindow::kTwoColourGradient);
        } else if (between == "shadow") {
            window.SetShadow(kRed, 255, 4, false);
        } else if (between == "background") {
            window.SetBackground(kGreen, 100, false);
        } else if (between == "topmost") {
            window.SetTopmost(false);
        }
    };
    QImage fresh;
    {
        LyricsWindow alone(FullHd);
        MakeLayered(alone);
        change(alone);
        alone.SetLine(again.toStdString(), percent);
        fresh = alone.Image();
    }
    LyricsWindow window(FullHd);
    MakeLayered(window);
    window.SetLine("国里 line", 30);
    // QImage gives a new key whenever its pixels are changed or the image is replaced. An equal
    // key afterwards means that nothing was drawn, which comparing pixels could not tell.
    const qint64 shown = window.Image().cacheKey();
    change(window);
    window.SetLine(again.toStdString(), percent);
    QCOMPARE(window.Image().cacheKey() != shown, drawn);
    // Holds in every row: whether the line was drawn again or skipped, the window must look like
    // one that drew it alone.
    QCOMPARE(window.Image(), fresh);
}

QTEST_MAIN(LyricsWindowTest)
#include "LyricsWindowTest.moc"
