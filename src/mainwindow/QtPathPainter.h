// The compiler object's painter on the screen: the picture and the overlay with the position marker
// are two Qt images that the paint box draws one over the other.
// One object belongs to one thread: the paint box's to the main thread; a program being loaded is
// drawn on the load worker with one of its own.
#pragma once

#include "cutting/PathPainter.h"

#include <QImage>

class QPainter;

class TQtPathPainter : public TPathPainter {
public:
    // Both layers take the size; the picture is black, the overlay empty.
    void Resize(int width, int height);
    const QImage &Picture() const { return picture_; }
    const QImage &Overlay() const { return overlay_; }
    // The picture with the overlay above it.
    void DrawTo(QPainter &painter) const;

    void SetPen(uint32_t color, TPenStyle style = TPenStyle::Solid) override;
    void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t color) override;
    void Line(TPixel from, TPixel to) override;
    void Arc(TPixel centre, int32_t radius, TPixel from, TPixel to) override;
    void Square(TPixel centre, int32_t half) override;
    void SelectOverlay(bool on) override { onOverlay_ = on; }
    void ClearOverlay() override;
    bool StorePicture(int32_t width, int32_t height, std::vector<uint8_t> &picture) override;
    bool DrawPicture(const std::vector<uint8_t> &picture) override;

private:
    QImage &target() { return onOverlay_ ? overlay_ : picture_; }
    void preparePen(QPainter &painter) const;

    QImage picture_;
    QImage overlay_;
    uint32_t color_ = clWhite;
    TPenStyle style_ = TPenStyle::Solid;
    bool onOverlay_ = false;
};
