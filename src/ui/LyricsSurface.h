// LyricsSurface: the desktop window that shows the image a LyricsWindow
// draws. It is frameless, translucent and always on top, has no taskbar
// entry and takes no focus when shown. Only its drawn pixels are part of it:
// elsewhere the desktop behind shows through and, where the window system
// allows it, receives the clicks.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <optional>
#include <vector>

class QCloseEvent;
class QMouseEvent;
class QPaintEvent;
class QRegion;

namespace vorlan {

class LyricsSurface : public QWidget {
  public:
    // A window with the title "QuaselLyricsWindow" at `geometry`, not yet
    // shown. Accepted close requests delete it.
    explicit LyricsSurface(const QRect& geometry);

    // Shows `image` with its top-left corner at `at` in the window, at
    // once, every other pixel clear; mouse input from now on reaches the
    // window only on the image's drawn pixels (alpha above 0). Only the
    // pixels in `changed` differ from what was shown before: only those are
    // redrawn.
    void ShowImage(const QImage& image, QPoint at, const QRect& changed);
    // Lets go of the image shown, so that its drawer can draw the next one
    // into the same pixels without copying them; ShowImage must follow
    // before the window is painted again.
    void LetGoOfImage() { image_ = QImage(); }

    // While on, pressing the left button on a drawn pixel drags the window.
    void SetDraggable(bool on) { hitMove_ = on; }
    // While on, close requests from the window system (Alt+F4, the window
    // manager's close) are refused; the program itself can still close the
    // window, so that quitting is never held up. The end of the desktop
    // session turns it off, so that logging out is not held up either.
    void SetNoClose(bool on) { noClose_ = on; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    bool IsDrawn(QPoint pixel) const;
    // The native window's shape, which is also where it takes input.
    void SetShape(const QRegion& region);

    QImage image_;
    QPoint imageAt_;  // where image_'s top-left corner stands in the window
    // The runs of drawn pixels the last shape was made of; kept, so that
    // each new line reuses their memory.
    std::vector<QRect> runs_;
    bool hitMove_ = false;
    bool noClose_ = false;
    // Where the pointer holds the window, relative to its top-left corner,
    // while the window is dragged by hand (window systems without a move of
    // their own, such as a bare X server).
    std::optional<QPoint> dragOffset_;
};

}  // namespace vorlan
