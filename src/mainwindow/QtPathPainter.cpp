#include "mainwindow/QtPathPainter.h"

#include "mainwindow/QtUtil.h"

#include <QPainter>

#include <cmath>
#include <cstring>

namespace {
// Screen angle of a pixel seen from the centre, degrees counter-clockwise (Y grows downwards).
double screenAngle(TPixel centre, TPixel p) {
    return std::atan2(double(centre.Y - p.Y), double(p.X - centre.X)) * 180.0 / M_PI;
}
constexpr int HeaderBytes = 8;
} // namespace

void TQtPathPainter::Resize(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    picture_ = QImage(width, height, QImage::Format_RGB32);
    picture_.fill(Qt::black);
    overlay_ = QImage(width, height, QImage::Format_ARGB32);
    overlay_.fill(Qt::transparent);
}

void TQtPathPainter::DrawTo(QPainter &painter) const {
    painter.drawImage(0, 0, picture_);
    painter.drawImage(0, 0, overlay_);
}

void TQtPathPainter::SetPen(uint32_t color, TPenStyle style) {
    color_ = color;
    style_ = style;
}

void TQtPathPainter::preparePen(QPainter &painter) const {
    QPen pen(VclColor(color_));
    pen.setStyle(style_ == TPenStyle::Dashed ? Qt::DashLine : Qt::SolidLine);
    pen.setWidth(1);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
}

void TQtPathPainter::FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t color) {
    if (target().isNull())
        return;
    QPainter painter(&target());
    painter.fillRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), VclColor(color));
}

void TQtPathPainter::Line(TPixel from, TPixel to) {
    if (target().isNull())
        return;
    QPainter painter(&target());
    preparePen(painter);
    painter.drawLine(from.X, from.Y, to.X, to.Y);
}

void TQtPathPainter::Arc(TPixel centre, int32_t radius, TPixel from, TPixel to) {
    if (target().isNull() || radius <= 0)
        return;
    QPainter painter(&target());
    preparePen(painter);
    const QRect box(centre.X - radius, centre.Y - radius, 2 * radius, 2 * radius);
    if (from == to) {
        painter.drawEllipse(box);
        return;
    }
    const double start = screenAngle(centre, from);
    double span = screenAngle(centre, to) - start;
    while (span <= 0)
        span += 360.0;
    painter.drawArc(box, int(std::lround(start * 16)), int(std::lround(span * 16)));
}

void TQtPathPainter::Square(TPixel centre, int32_t half) {
    if (target().isNull())
        return;
    QPainter painter(&target());
    preparePen(painter);
    painter.drawRect(centre.X - half, centre.Y - half, 2 * half, 2 * half);
}

void TQtPathPainter::ClearOverlay() {
    if (!overlay_.isNull())
        overlay_.fill(Qt::transparent);
}

bool TQtPathPainter::StorePicture(int32_t width, int32_t height, std::vector<uint8_t> &picture) {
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
