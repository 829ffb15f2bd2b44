// The drawing box's canvas: it paints into a backing image that the box's paint event copies to
// the screen. No antialiasing, and pen mode 14 combines by XOR, so a figure drawn twice in that
// mode restores every pixel. One-pixel pens are rasterised straight into the image (lines of every
// pen style, solid curves), so that a drawing of many thousand entities repaints within a frame;
// wide pens, patterned curves, filled figures and text go through one QPainter, kept open until
// the image is read or a pixel is written directly. GUI thread only.
#pragma once

#include <QImage>
#include <QPoint>
#include <cstdint>
#include <memory>

#include "geometry/Canvas.h"

class QPainter;

class TQtCanvas : public TCanvas {
public:
    // An image of the size, cleared to black.
    explicit TQtCanvas(int Width = 1, int Height = 1);
    ~TQtCanvas() override;

    // The image with everything painted so far.
    const QImage &Image() const;
    // A new image of the size (at least 1 x 1), cleared to black.
    void Resize(int Width, int Height);
    void Clear(TColor Color = clBlack);

    void MoveTo(int X, int Y) override;
    void LineTo(int X, int Y) override;
    void Ellipse(int X1, int Y1, int X2, int Y2) override;
    void Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) override;
    void FillRect(int X1, int Y1, int X2, int Y2) override;
    void TextOut(int X, int Y, const std::string &Text) override;
    void Polyline(const std::vector<TCanvasPoint> &Points) override;
    void Rectangle(int X1, int Y1, int X2, int Y2) override;
    bool Bounds(int &Width, int &Height) const override;

private:
    // The pen as pixels: colour, XOR or copy, and its on-off pattern walked pixel by pixel.
    struct TPixelPen {
        uint32_t Color = 0;
        bool Xor = false;
        const uint8_t *Pattern = nullptr; // null: solid
        int PatternSize = 0;
        int Index = 0; // entry of the pattern
        int Left = 0;  // pixels left in it

        // The pattern moved on by one pixel: true when that pixel is drawn.
        bool Step() {
            if (!Pattern)
                return true;
            const bool on = Index % 2 == 0;
            if (--Left == 0) {
                Index = (Index + 1) % PatternSize;
                Left = Pattern[Index];
            }
            return on;
        }
    };

    // The image's own pixels in bits_ for direct writes: the painter is ended first, and an image
    // handed out by Image since is detached, so that a copy taken from it keeps what it showed.
    void ownPixels();
    // True when the pen is a one-pixel pen that the canvas rasterises itself; then pen_ is set.
    bool pixelPen();
    void plot(int x, int y);
    void segment(int x0, int y0, int x1, int y1, bool withLast);
    // Part of the ellipse through the pixels of a box's edges: centre and semi-axes in pixels
    // (possibly half-integers), counter-clockwise on the screen from the parameter whose cosine and
    // sine are C0, S0 over Sweep radians to C1, S1. A closed curve leaves out its last pixel, which
    // is its first.
    struct TCurve {
        double Cx, Cy, A, B, C0, S0, Sweep, C1, S1;
        bool Closed;
    };
    // The curve as short chords.
    void curve(const TCurve &c);
    void ring(int x1, int y1, int x2, int y2);
    // The painter on the image with the canvas's pen and brush (no pen for a clear style).
    QPainter &painter(bool withBrush);
    void endPainter() const;

    QImage image_;
    uint32_t *bits_ = nullptr;
    int stride_ = 0, width_ = 0, height_ = 0;
    QPoint pos_;
    TPixelPen pen_;
    mutable std::unique_ptr<QPainter> painter_;
    mutable bool handedOut_ = false;
};

// The platform colour value (0x00BBGGRR) as an opaque Qt colour value.
QRgb QtColorOf(TColor Color);
