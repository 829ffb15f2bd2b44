#include "cadcam/QtCanvas.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/SysUtils.h"

namespace {

Qt::PenStyle qtPenStyle(int style) {
    switch (style) {
    case psDash:
        return Qt::DashLine;
    case psDot:
        return Qt::DotLine;
    case psDashDot:
        return Qt::DashDotLine;
    case psDashDotDot:
        return Qt::DashDotDotLine;
    case psClear:
        return Qt::NoPen;
    default:
        return Qt::SolidLine;
    }
}

// The box of two corners in any order. A curve passes through the pixels of both corners' columns
// and rows: the corners are the screen points of the circle's extremes, where lines meet it.
QRectF curveBoxOf(int x1, int y1, int x2, int y2) {
    const double left = std::min(x1, x2), top = std::min(y1, y2);
    return QRectF(left, top, std::abs(double(x2) - x1), std::abs(double(y2) - y1));
}

// The box of two corners in any order, the right and bottom edges left out as the platform does.
QRectF boxOf(int x1, int y1, int x2, int y2) {
    const QRectF box = curveBoxOf(x1, y1, x2, y2);
    return QRectF(box.left(), box.top(), std::max(0.0, box.width() - 1), std::max(0.0, box.height() - 1));
}

// Degrees counter-clockwise on the screen (y down) of the ray from the centre towards (x, y).
double screenAngle(const QPointF &centre, int x, int y) {
    return std::atan2(centre.y() - y, x - centre.x()) * 180.0 / std::numbers::pi;
}

} // namespace

QRgb QtColorOf(TColor Color) {
    return 0xFF000000u | ColorToRgb(Color);
}

TQtCanvas::TQtCanvas(int Width, int Height) {
    Resize(Width, Height);
}

void TQtCanvas::Resize(int Width, int Height) {
    image_ = QImage(std::max(1, Width), std::max(1, Height), QImage::Format_RGB32);
    Clear();
}

void TQtCanvas::Clear(TColor Color) {
    image_.fill(QColor::fromRgb(QtColorOf(Color)));
}

void TQtCanvas::prepare(QPainter &painter, bool withBrush) const {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(Pen.Mode == pmXor ? QPainter::RasterOp_SourceXorDestination
                                                 : QPainter::CompositionMode_SourceOver);
    QPen pen(QColor::fromRgb(QtColorOf(Pen.Color)));
    pen.setStyle(qtPenStyle(Pen.Style));
    // Width 0 and 1 are the one-pixel cosmetic pen.
    pen.setWidth(Pen.Width > 1 ? Pen.Width : 0);
    painter.setPen(pen);
    if (withBrush && Brush.Style != bsClear)
        painter.setBrush(QColor::fromRgb(QtColorOf(Brush.Color)));
    else
        painter.setBrush(Qt::NoBrush);
}

void TQtCanvas::MoveTo(int X, int Y) {
    pos_ = QPoint(X, Y);
}

void TQtCanvas::LineTo(int X, int Y) {
    QPainter painter(&image_);
    prepare(painter, false);
    painter.drawLine(QLineF(pos_, QPointF(X, Y)));
    pos_ = QPoint(X, Y);
}

void TQtCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
    QPainter painter(&image_);
    prepare(painter, true);
    painter.drawEllipse(curveBoxOf(X1, Y1, X2, Y2));
}

void TQtCanvas::Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) {
    const QRectF box = curveBoxOf(X1, Y1, X2, Y2);
    const QPointF centre = box.center();
    const double start = screenAngle(centre, X3, Y3);
    double span = screenAngle(centre, X4, Y4) - start;
    while (span <= 0)
        span += 360.0;
    if (X3 == X4 && Y3 == Y4)
        span = 360.0;
    QPainter painter(&image_);
    prepare(painter, false);
    painter.drawArc(box, int(std::lround(start * 16)), int(std::lround(span * 16)));
}

void TQtCanvas::FillRect(int X1, int Y1, int X2, int Y2) {
    QPainter painter(&image_);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const int left = std::min(X1, X2), top = std::min(Y1, Y2);
    painter.fillRect(QRect(left, top, std::abs(X2 - X1), std::abs(Y2 - Y1)),
                     QColor::fromRgb(QtColorOf(Brush.Color)));
}

void TQtCanvas::TextOut(int X, int Y, const std::string &Text) {
    QPainter painter(&image_);
    QFont font = painter.font();
    font.setPointSize(std::max(1, Font.Size));
    painter.setFont(font);
    painter.setPen(QColor::fromRgb(QtColorOf(Font.Color)));
    const QString text = QString::fromStdString(Text);
    const QFontMetrics metrics(font);
    if (Brush.Style != bsClear)
        painter.fillRect(QRect(QPoint(X, Y), metrics.size(Qt::TextSingleLine, text)),
                         QColor::fromRgb(QtColorOf(Brush.Color)));
    painter.drawText(QPoint(X, Y + metrics.ascent()), text);
}

void TQtCanvas::Polyline(const std::vector<TCanvasPoint> &Points) {
    if (Points.size() < 2)
        return;
    QPolygonF polygon;
    polygon.reserve(qsizetype(Points.size()));
    for (const TCanvasPoint &p : Points)
        polygon << QPointF(p.X, p.Y);
    QPainter painter(&image_);
    prepare(painter, false);
    painter.drawPolyline(polygon);
}

void TQtCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
    QPainter painter(&image_);
    prepare(painter, true);
    painter.drawRect(boxOf(X1, Y1, X2, Y2));
}
