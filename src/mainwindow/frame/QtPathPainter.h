// The compiler object's painter on the screen: the picture and the overlay with the position marker
// are two Qt images that the paint box draws one over the other.
// One object belongs to one thread: the paint box's to the main thread; a program being loaded is
// drawn on the load worker with one of its own.
#pragma once

#include "cutting/PathPainter.h"

#include <QImage>
#include <QWidget>

#include <functional>

#include <memory>
#include <optional>
#include <utility>

class QPainter;

class TQtPathPainter : public TPathPainter {
public:
    TQtPathPainter();
    ~TQtPathPainter() override;
    TQtPathPainter(const TQtPathPainter &) = delete;
    TQtPathPainter &operator=(const TQtPathPainter &) = delete;

    // Both layers take the size; the picture is black, the overlay empty.
    void Resize(int width, int height);
    const QImage &Picture() const;
    const QImage &Overlay() const;
    // The picture with the overlay above it.
    void DrawTo(QPainter &painter) const;

    void SetPen(uint32_t color, TPenStyle style = TPenStyle::Solid) override;
    void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t color) override;
    void Line(TPixel from, TPixel to) override;
    void Arc(TPixel centre, int32_t radius, TPixel from, TPixel to) override;
    void Square(TPixel centre, int32_t half) override;
    void SelectOverlay(bool on) override;
    void ClearOverlay() override;
    bool StorePicture(int32_t width, int32_t height, std::vector<uint8_t> &picture) override;
    bool DrawPicture(const std::vector<uint8_t> &picture) override;

private:
    QImage &target() { return onOverlay_ ? overlay_ : picture_; }
    // Line past its shortest case.
    void drawLine(TPixel from, TPixel to);
    // One painter stays open on the layer drawn on, its pen set only when it differs: a program of
    // many thousand shapes is drawn without a painter and a pen per shape. Whatever reads or
    // replaces the layers' pixels ends it first.
    QPainter &painter();
    void endPainting() const;

    QImage picture_;
    QImage overlay_;
    mutable std::unique_ptr<QPainter> painter_;
    std::optional<std::pair<uint32_t, TPenStyle>> painterPen_; // the open painter's pen
    uint32_t color_ = clWhite;
    QRgb penRgb_ = 0xFFFFFFFF; // the colour's pixel, for the pixels set directly
    // The end of the last short line set on the picture, while nothing else has been drawn since.
    struct TLastSet {
        TPixel At;
        QRgb Rgb;
    };
    std::optional<TLastSet> lastSet_;
    TPenStyle style_ = TPenStyle::Solid;
    bool onOverlay_ = false;
};

// A paint box that shows a painter's picture with the overlay above it. The paint event only
// shows them; when the box has a new size the picture takes it and OnResized draws it again.
class TPathPaintBox : public QWidget {
public:
    TPathPaintBox(const QString &name, QWidget *parent);
    TQtPathPainter &Painter() { return painter_; }
    const TQtPathPainter &Painter() const { return painter_; }
    // The picture's size follows the box; true when it changed.
    bool Fit();
    std::function<void()> OnResized;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TQtPathPainter painter_;
};
