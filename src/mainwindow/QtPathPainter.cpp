/*
 * Draws lines, arcs, squares and filled rectangles into an opaque picture or a transparent
 * overlay, and copies the picture to and from a byte buffer. Drawing goes through painter(), which
 * opens a QPainter on the selected layer when first needed and keeps it for later calls; short
 * solid lines on the picture write pixels themselves. Methods that read, replace or switch the
 * images call endPainting() first, because an image must not change hands under an open painter.
 * Resize has to come before any drawing, since drawing on a null image does nothing.
 */
#include "mainwindow/QtPathPainter.h"

#include "mainwindow/QtUtil.h"

#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
// Screen angle of a pixel seen from the centre, degrees counter-clockwise (Y grows downwards).
double screenAngle(TPixel centre, TPixel p) {
    // The Y difference is turned round: a pixel straight above the centre gives 90, one straight
    // below gives -90.
    return std::atan2(double(centre.Y - p.Y), double(p.X - centre.X)) * 180.0 / M_PI;
}
constexpr int HeaderBytes = 8;
// Lines up to this many pixels across are set directly.
constexpr int64_t ShortLine = 16;
} // namespace

TQtPathPainter::TQtPathPainter() = default;

TQtPathPainter::~TQtPathPainter() {
    endPainting();
}

void TQtPathPainter::endPainting() const {
    painter_.reset();
}

QPainter &TQtPathPainter::painter() {
    if (!painter_) {
        painter_ = std::make_unique<QPainter>(&target());
        // A new QPainter starts with Qt's default pen, so ours has to be set again.
        penSet_ = false;
    }
    if (!penSet_) {
        QPen pen(VclColor(color_));
        pen.setStyle(style_ == TPenStyle::Dashed ? Qt::DashLine : Qt::SolidLine);
        pen.setWidth(1);
        painter_->setPen(pen);
        painter_->setBrush(Qt::NoBrush);
        penSet_ = true;
    }
    return *painter_;
}

const QImage &TQtPathPainter::Picture() const {
    endPainting();
    return picture_;
}

const QImage &TQtPathPainter::Overlay() const {
    endPainting();
    return overlay_;
}

void TQtPathPainter::Resize(int width, int height) {
    endPainting();
    // An image of zero width or height would be null, and all later drawing would be dropped.
    width = std::max(width, 1);
    height = std::max(height, 1);
    picture_ = QImage(width, height, QImage::Format_RGB32);
    picture_.fill(Qt::black);
    overlay_ = QImage(width, height, QImage::Format_ARGB32);
    overlay_.fill(Qt::transparent);
}

void TQtPathPainter::DrawTo(QPainter &painter) const {
    endPainting();
    painter.drawImage(0, 0, picture_);
    painter.drawImage(0, 0, overlay_);
}

void TQtPathPainter::SetPen(uint32_t color, TPenStyle style) {
    if (color == color_ && style == style_)
        return;
    color_ = color;
    style_ = style;
    // The pen is built at the next painter() call, so several changes in a row cost one.
    penSet_ = false;
}

void TQtPathPainter::SelectOverlay(bool on) {
    if (on != onOverlay_)
        endPainting();
    onOverlay_ = on;
}

void TQtPathPainter::FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t color) {
    if (target().isNull())
        return;
    // Right and bottom are exclusive, but this QRect includes both corners: 0, 0, 10, 5 fills 10
    // by 5 pixels.
    painter().fillRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), VclColor(color));
}

void TQtPathPainter::Line(TPixel from, TPixel to) {
    QImage &image = target();
    if (image.isNull())
        return;
    // A large program seen whole is mostly steps of a few pixels: a solid one on the opaque picture
    // is set pixel by pixel from end to end, as the painter would draw it, without the painter.
    const int64_t dx = int64_t(to.X) - from.X, dy = int64_t(to.Y) - from.Y;
    if (!onOverlay_ && style_ == TPenStyle::Solid && std::llabs(dx) <= ShortLine &&
        std::llabs(dy) <= ShortLine) {
        const QRgb rgb = VclColor(color_).rgb();
        // One step per pixel of the longer side; a line of no length has 0 steps and sets one
        // pixel.
        const int steps = int(std::max(std::llabs(dx), std::llabs(dy)));
        const int w = image.width(), h = image.height();
        for (int i = 0; i <= steps; ++i) {
            // Rounded halves away from the start, as a DDA walks the line.
            const int64_t x = from.X + (steps ? (2 * dx * i + (dx >= 0 ? steps : -steps)) / (2 * steps) : 0);
            // For dx 5 and dy 2, y runs 0, 0, 1, 1, 2, 2.
            const int64_t y = from.Y + (steps ? (2 * dy * i + (dy >= 0 ? steps : -steps)) / (2 * steps) : 0);
            // Writing through scanLine has no clipping of its own.
            if (x >= 0 && y >= 0 && x < w && y < h)
                reinterpret_cast<QRgb *>(image.scanLine(int(y)))[x] = rgb;
        }
        return;
    }
    painter().drawLine(from.X, from.Y, to.X, to.Y);
}

void TQtPathPainter::Arc(TPixel centre, int32_t radius, TPixel from, TPixel to) {
    if (target().isNull() || radius <= 0)
        return;
    QPainter &p = painter();
    const QRect box(centre.X - radius, centre.Y - radius, 2 * radius, 2 * radius);
    // Equal ends mean a full circle.
    if (from == to) {
        p.drawEllipse(box);
        return;
    }
    const double start = screenAngle(centre, from);
    double span = screenAngle(centre, to) - start;
    // The arc runs counter-clockwise: from 90 to 0 degrees the span of -90 becomes 270. Qt takes
    // sixteenths of a degree, here 1440 and 4320.
    while (span <= 0)
        span += 360.0;
    p.drawArc(box, int(std::lround(start * 16)), int(std::lround(span * 16)));
}

void TQtPathPainter::Square(TPixel centre, int32_t half) {
    if (target().isNull())
        return;
    // With the one-pixel outline, half 3 covers 7 pixels each way.
    painter().drawRect(centre.X - half, centre.Y - half, 2 * half, 2 * half);
}

void TQtPathPainter::ClearOverlay() {
    if (onOverlay_)
        endPainting();
    if (!overlay_.isNull())
        overlay_.fill(Qt::transparent);
}

bool TQtPathPainter::StorePicture(int32_t width, int32_t height, std::vector<uint8_t> &picture) {
    endPainting();
    if (picture_.isNull() || picture_.width() != width || picture_.height() != height)
        return false;
    const qsizetype bytes = picture_.sizeInBytes();
    // Width and height, then the raw rows: 100 by 50 pixels take 8 + 20000 bytes.
    picture.resize(size_t(HeaderBytes + bytes));
    const int32_t size[2] = {width, height};
    std::memcpy(picture.data(), size, HeaderBytes);
    std::memcpy(picture.data() + HeaderBytes, picture_.constBits(), size_t(bytes));
    return true;
}

bool TQtPathPainter::DrawPicture(const std::vector<uint8_t> &picture) {
    endPainting();
    if (picture.size() < size_t(HeaderBytes) || picture_.isNull())
        return false;
    int32_t size[2];
    std::memcpy(size, picture.data(), HeaderBytes);
    // A buffer of another size is refused before the picture is touched.
    if (size[0] != picture_.width() || size[1] != picture_.height() ||
        picture.size() != size_t(HeaderBytes + picture_.sizeInBytes()))
        return false;
    std::memcpy(picture_.bits(), picture.data() + HeaderBytes, size_t(picture_.sizeInBytes()));
    return true;
}
