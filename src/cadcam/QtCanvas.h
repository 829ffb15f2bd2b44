// The drawing box's canvas: it paints into a backing image that the box's paint event copies to
// the screen. No antialiasing, and pen mode 14 combines by XOR, so a figure drawn twice in that
// mode restores every pixel. GUI thread only.
#pragma once

#include <QImage>
#include <QPoint>

#include "geometry/Canvas.h"

class QPainter;

class TQtCanvas : public TCanvas {
public:
    // An image of the size, cleared to black.
    explicit TQtCanvas(int Width = 1, int Height = 1);

    const QImage &Image() const { return image_; }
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

private:
    // The pen (or none), the brush and the pen mode of the canvas on the painter.
    void prepare(QPainter &painter, bool withBrush) const;

    QImage image_;
    QPoint pos_;
};

// The platform colour value (0x00BBGGRR) as an opaque Qt colour value.
QRgb QtColorOf(TColor Color);
