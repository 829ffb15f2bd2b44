#include "mainwindow/frame/QtPathPainter.h"

#include "mainwindow/frame/QtUtil.h"

#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
// Screen angle of a pixel seen from the centre, degrees counter-clockwise (Y grows downwards).
double screenAngle(TPixel centre, TPixel p) {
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
    lastSet_.reset();
    if (!painter_) {
        painter_ = std::make_unique<QPainter>(&target());
        painterPen_.reset();
    }
    // Between two dashed rapid moves come many short solid steps set without the painter: its
    // dashed pen stays and is not set again.
    if (!painterPen_ || painterPen_->first != color_ || painterPen_->second != style_) {
        QPen pen(VclColor(color_));
        pen.setStyle(style_ == TPenStyle::Dashed ? Qt::DashLine : Qt::SolidLine);
        pen.setWidth(1);
        painter_->setPen(pen);
        painter_->setBrush(Qt::NoBrush);
        painterPen_.emplace(color_, style_);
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
    lastSet_.reset();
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
    penRgb_ = VclColor(color).rgb();
}

void TQtPathPainter::SelectOverlay(bool on) {
    if (on != onOverlay_)
        endPainting();
    onOverlay_ = on;
}

void TQtPathPainter::FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t color) {
    if (target().isNull())
        return;
    painter().fillRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), VclColor(color));
}

void TQtPathPainter::Line(TPixel from, TPixel to) {
    // Seen whole, most steps of a large program stay within the pixel the last one ended in: it
    // has this colour already. Told apart before anything else is made ready.
    if (from == to && lastSet_ && lastSet_->At == to && lastSet_->Rgb == penRgb_ && !onOverlay_ &&
        style_ == TPenStyle::Solid)
        return;
    drawLine(from, to);
}

void TQtPathPainter::drawLine(TPixel from, TPixel to) {
    const bool set = !onOverlay_ && style_ == TPenStyle::Solid;
    QImage &image = target();
    if (image.isNull())
        return;
    // Most of the others are steps of a few pixels: a solid one on the opaque picture is set pixel
    // by pixel from end to end without the painter.
    const int64_t dx = int64_t(to.X) - from.X, dy = int64_t(to.Y) - from.Y;
    if (set && std::llabs(dx) <= ShortLine && std::llabs(dy) <= ShortLine) {
        lastSet_ = TLastSet{to, penRgb_};
        const int w = image.width(), h = image.height();
        // Its pixels lie between its ends: one wholly beside the picture sets none.
        if (std::max(from.X, to.X) < 0 || std::max(from.Y, to.Y) < 0 || std::min(from.X, to.X) >= w ||
            std::min(from.Y, to.Y) >= h)
            return;
        uchar *bits = image.bits();
        const qsizetype stride = image.bytesPerLine();
        const int64_t steps = std::max(std::llabs(dx), std::llabs(dy));
        const int64_t ax = std::llabs(dx), ay = std::llabs(dy), sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
        // Pixel i is from + (2 d i + steps) / (2 steps) on each axis, halves rounded away from the
        // start as a DDA walks the line; the quotients and remainders go on from pixel to pixel.
        int64_t qx = 0, qy = 0, rx = steps, ry = steps;
        for (int64_t i = 0; i <= steps; ++i) {
            const int64_t x = from.X + sx * qx, y = from.Y + sy * qy;
            if (x >= 0 && y >= 0 && x < w && y < h)
                reinterpret_cast<QRgb *>(bits + y * stride)[x] = penRgb_;
            rx += 2 * ax;
            ry += 2 * ay;
            if (rx >= 2 * steps)
                rx -= 2 * steps, ++qx;
            if (ry >= 2 * steps)
                ry -= 2 * steps, ++qy;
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
    if (from == to) {
        p.drawEllipse(box);
        return;
    }
    const double start = screenAngle(centre, from);
    double span = screenAngle(centre, to) - start;
    while (span <= 0)
        span += 360.0;
    p.drawArc(box, int(std::lround(start * 16)), int(std::lround(span * 16)));
}

void TQtPathPainter::Square(TPixel centre, int32_t half) {
    QImage &image = target();
    if (image.isNull())
        return;
    // Every start point and stop of a large program has one: a solid outline wholly on the opaque
    // picture is set directly, the pixels the painter's rectangle covers (both edges of each side).
    // One that the border cuts goes through the painter, which then leaves out other pixels.
    const int64_t left = int64_t(centre.X) - half, right = int64_t(centre.X) + half;
    const int64_t top = int64_t(centre.Y) - half, bottom = int64_t(centre.Y) + half;
    if (!onOverlay_ && style_ == TPenStyle::Solid && half >= 1 && left >= 0 && top >= 0 &&
        right < image.width() && bottom < image.height()) {
        lastSet_.reset();
        uchar *bits = image.bits();
        const qsizetype stride = image.bytesPerLine();
        QRgb *topRow = reinterpret_cast<QRgb *>(bits + top * stride);
        QRgb *bottomRow = reinterpret_cast<QRgb *>(bits + bottom * stride);
        for (int64_t x = left; x <= right; ++x)
            topRow[x] = bottomRow[x] = penRgb_;
        for (int64_t y = top + 1; y < bottom; ++y) {
            QRgb *row = reinterpret_cast<QRgb *>(bits + y * stride);
            row[left] = row[right] = penRgb_;
        }
        return;
    }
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
    picture.resize(size_t(HeaderBytes + bytes));
    const int32_t size[2] = {width, height};
    std::memcpy(picture.data(), size, HeaderBytes);
    std::memcpy(picture.data() + HeaderBytes, picture_.constBits(), size_t(bytes));
    return true;
}

bool TQtPathPainter::DrawPicture(const std::vector<uint8_t> &picture) {
    endPainting();
    lastSet_.reset();
    if (picture.size() < size_t(HeaderBytes) || picture_.isNull())
        return false;
    int32_t size[2];
    std::memcpy(size, picture.data(), HeaderBytes);
    if (size[0] != picture_.width() || size[1] != picture_.height() ||
        picture.size() != size_t(HeaderBytes + picture_.sizeInBytes()))
        return false;
    std::memcpy(picture_.bits(), picture.data() + HeaderBytes, size_t(picture_.sizeInBytes()));
    return true;
}

TPathPaintBox::TPathPaintBox(const QString &name, QWidget *parent) : QWidget(parent) {
    setObjectName(name);
    setMinimumSize(200, 150);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool TPathPaintBox::Fit() {
    if (painter_.Picture().size() == size())
        return false;
    painter_.Resize(width(), height());
    return true;
}

void TPathPaintBox::paintEvent(QPaintEvent *) {
    if (Fit() && OnResized)
        OnResized();
    QPainter p(this);
    painter_.DrawTo(p);
}
