// The drawing page's canvas against a plain painter that hands every call to its own QPainter:
// a fixed drawing painted by both must look the same to the operator, pixel for pixel within one
// pixel, whatever shortcuts the canvas takes to paint a large drawing quickly.
#include "cadcam/QtCanvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QRegion>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <tuple>

#include "cadcam/VexaDefUnit.h"
#include "cadcam/VexaUnit.h"

namespace {

// One QPainter per call, Qt's own lines, ellipses and arcs: the yardstick of the canvas.
class TReferenceCanvas : public TCanvas {
public:
    TReferenceCanvas(int width, int height) : image_(width, height, QImage::Format_RGB32) {
        image_.fill(QColor::fromRgb(QtColorOf(clBlack)));
    }
    const QImage &Image() const { return image_; }

    void MoveTo(int X, int Y) override { pos_ = QPoint(X, Y); }
    void LineTo(int X, int Y) override {
        QPainter painter(&image_);
        prepare(painter, false);
        painter.drawLine(QLineF(pos_, QPointF(X, Y)));
        pos_ = QPoint(X, Y);
    }
    void Ellipse(int X1, int Y1, int X2, int Y2) override {
        QPainter painter(&image_);
        prepare(painter, true);
        painter.drawEllipse(curveBox(X1, Y1, X2, Y2));
    }
    void Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) override {
        const QRectF box = curveBox(X1, Y1, X2, Y2);
        const QPointF c = box.center();
        // Qt takes the ellipse's own parameter: the ray's angle turned into it.
        auto angle = [&](int x, int y) {
            return std::atan2(box.width() * (c.y() - y), box.height() * (x - c.x())) * 180 / std::numbers::pi;
        };
        const double start = angle(X3, Y3);
        double span = angle(X4, Y4) - start;
        while (span <= 0)
            span += 360;
        if (X3 == X4 && Y3 == Y4)
            span = 360;
        QPainter painter(&image_);
        prepare(painter, false);
        painter.drawArc(box, int(std::lround(start * 16)), int(std::lround(span * 16)));
    }
    void FillRect(int X1, int Y1, int X2, int Y2) override {
        QPainter painter(&image_);
        painter.fillRect(QRect(std::min(X1, X2), std::min(Y1, Y2), std::abs(X2 - X1), std::abs(Y2 - Y1)),
                         QColor::fromRgb(QtColorOf(Brush.Color)));
    }
    void TextOut(int X, int Y, const std::string &Text) override {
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
    void Polyline(const std::vector<TCanvasPoint> &Points) override {
        if (Points.size() < 2)
            return;
        QPolygonF polygon;
        for (const TCanvasPoint &p : Points)
            polygon << QPointF(p.X, p.Y);
        QPainter painter(&image_);
        prepare(painter, false);
        painter.drawPolyline(polygon);
    }
    void Rectangle(int X1, int Y1, int X2, int Y2) override {
        QPainter painter(&image_);
        prepare(painter, true);
        const QRectF box = curveBox(X1, Y1, X2, Y2);
        painter.drawRect(
            QRectF(box.left(), box.top(), std::max(0.0, box.width() - 1), std::max(0.0, box.height() - 1)));
    }

private:
    static QRectF curveBox(int x1, int y1, int x2, int y2) {
        return QRectF(std::min(x1, x2), std::min(y1, y2), std::abs(double(x2) - x1),
                      std::abs(double(y2) - y1));
    }
    void prepare(QPainter &painter, bool withBrush) const {
        painter.setCompositionMode(Pen.Mode == pmXor ? QPainter::RasterOp_SourceXorDestination
                                                     : QPainter::CompositionMode_SourceOver);
        static const Qt::PenStyle styles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                              Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen};
        QPen pen(QColor::fromRgb(QtColorOf(Pen.Color)));
        pen.setStyle(Pen.Style >= 0 && Pen.Style <= psClear ? styles[Pen.Style] : Qt::SolidLine);
        pen.setWidth(Pen.Width > 1 ? Pen.Width : 0);
        painter.setPen(pen);
        painter.setBrush(withBrush && Brush.Style != bsClear ? QBrush(QColor::fromRgb(QtColorOf(Brush.Color)))
                                                             : QBrush(Qt::NoBrush));
    }

    QImage image_;
    QPoint pos_;
};

constexpr int Width = 640, Height = 480;

// Lines in all directions, arcs both ways and across the axes, full circles small and large (some
// reaching out of the box), dotted and dashed pens, selected entities, wide pens, ellipses, points;
// then the XOR figures of the page (pick and snap marks, bands) over the drawing. Figures are
// counted as they come: with Only set just that one is painted, and the answer is their count.
int paintFixedDrawing(TCanvas &canvas, int Only = -1) {
    TVexa v;
    v.Canvas = &canvas;
    v.Init(Height, Width);
    TDraw &d = *v.Draw;
    const TColor colours[] = {clLime, clYellow, clAqua, clWhite, 0x4080FF, clFuchsia};
    int n = 0, count = 0;
    auto take = [&](uint8_t style = psSolid, int width = 1) {
        d.CurColor = colours[n++ % 6];
        d.CurStyle = style;
        d.CurWidth = width;
        const bool painted = Only < 0 || count == Only;
        ++count;
        return painted;
    };
    auto select = [&](int index) { d.Graph.GetNode(index)->SetSelected(true); };
    // A star of lines about (-40, 20), every 15 degrees, of growing lengths; one selected.
    for (int k = 0; k < 24; ++k) {
        const double a = k * std::numbers::pi / 12, r = 4 + k;
        if (take()) {
            const int i = d.AddLine(0, -40, 20, -40 + r * std::cos(a), 20 + r * std::sin(a));
            if (k == 3)
                select(i);
        }
    }
    // Arcs about (20, 20): starts all round, sweeps small to nearly whole, each also the other way.
    for (int k = 0; k < 8; ++k) {
        const double a0 = k * 0.8 + 0.1, sweep = 0.3 + k * 0.7, r = 3 + 2.5 * k;
        const double sx = 20 + r * std::cos(a0), sy = 20 + r * std::sin(a0);
        const double ex = 20 + r * std::cos(a0 + sweep), ey = 20 + r * std::sin(a0 + sweep);
        if (take()) {
            const int i = d.AddArc(sx, sy, ex, ey, 20, 20, r);
            if (k == 2)
                select(i);
        }
        if (take())
            d.AddArc(ex, ey, sx, sy, 20, 20, r + 1.2);
    }
    // Circles: tiny to large, some reaching out of the box, one a hundred times its size.
    for (double r : {0.1, 0.3, 0.7, 1.5, 4.0, 9.5, 17.0})
        if (take())
            d.AddCircle(-40, -20, r);
    if (take())
        d.AddCircle(70, -30, 25);
    if (take())
        d.AddCircle(-120, 0, 150);
    if (take())
        d.AddCircle(0, 5000, 5060);
    if (take())
        d.AddArc(-5000, -5030, 5000, -5010, 0, -5020, 5000);
    // Every pen style on lines, circles and arcs.
    for (uint8_t style : {psDash, psDot, psDashDot, psDashDotDot}) {
        if (take(style))
            d.AddLine(0, 5, -35 + 3 * style, 45, -40 + 6 * style);
        if (take(style))
            d.AddCircle(10 + 9 * style, -10, 3 + style);
        if (take(style))
            d.AddArc(-60, 10 + style, -70, 20 + style, -60, 20 + style, 10);
    }
    // Wide pens.
    if (take(psSolid, 2))
        d.AddLine(0, -70, -35, -50, -45);
    if (take(psSolid, 3))
        d.AddCircle(-60, -40, 5);
    if (take(psSolid, 2))
        d.AddArc(-55, 30, -65, 40, -55, 40, 10);
    // Ellipses, straight and turned, and points.
    if (take())
        d.AddEllipse(40, -35, 12, 5, 0, 0.3, 5.0, 0.001);
    if (take())
        d.AddEllipse(40, -35, 14, 6, 30, 0, 2 * std::numbers::pi, 0.001);
    if (take())
        d.AddPoint(0, 55, 30);
    // A line running out of the box.
    if (take())
        d.AddLine(0, 30, 50, 200, 35);
    TViewInfo &view = d.View;
    view.Scale = 3.7, view.OrgX = Width / 2, view.OrgY = Height / 2, view.OffX = 0, view.OffY = 0;
    v.Redraw();

    // The page's XOR figures over the drawing.
    uint8_t shown = 1;
    if (take())
        DrawPickMark(canvas, view, pmXor, shown, 7, 12, 8);
    if (take())
        DrawSnapMark(canvas, view, pmXor, 5, -30, -5);
    v.PreviewOn = 1;
    v.EraseSkip = 1;
    const struct {
        int Command;
        TDoublePoint P0, P1, P2, P3;
    } bands[] = {{cmCircle, {-5, 25}, {25, -5}, {}, {}},
                 {cmLine, {-70, 50}, {60, -50}, {}, {}},
                 {cmNone, {-20, -5}, {15, 22}, {15, -5}, {-20, 22}}};
    for (const auto &b : bands)
        if (take()) {
            v.Command = b.Command, v.P0 = b.P0, v.P1 = b.P1, v.P2 = b.P2, v.P3 = b.P3;
            v.DrawPreview(v.P0, v.P1, pmXor);
        }
    return count;
}

// The boxes of the origin's letters, which Qt draws smoothed in both images: a figure crossing
// them within one pixel of the painter's leaves other greys about it, so their colours are not
// compared (their lit pixels are, in the whole drawing).
QRegion originLetters() {
    QFont font;
    font.setPointSize(10);
    const QFontMetrics metrics(font);
    const int ox = Width / 2, oy = Height / 2;
    QRegion boxes;
    for (const auto &[x, y, text] :
         {std::tuple{ox + 8, oy - 38, "y"}, {ox + 25, oy - 18, "x"}, {ox - 8, oy - 2, "o"}})
        boxes += QRect(QPoint(x, y), metrics.size(Qt::TextSingleLine, QString(text)));
    return boxes;
}

// The pixels of one image with no pixel of the same colour (or, with AnyColour, no lit pixel)
// within one pixel in the other; pixels in Skip are not looked at.
std::vector<QPoint> strayPixels(const QImage &from, const QImage &in, bool AnyColour = false,
                                const QRegion &Skip = {}) {
    std::vector<QPoint> stray;
    const QRgb background = QtColorOf(clBlack);
    for (int y = 0; y < from.height(); ++y)
        for (int x = 0; x < from.width(); ++x) {
            const QRgb c = from.pixel(x, y);
            if (c == background || Skip.contains(QPoint(x, y)))
                continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = in.valid(x + dx, y + dy) && (AnyColour ? in.pixel(x + dx, y + dy) != background
                                                                  : in.pixel(x + dx, y + dy) == c);
            if (!near)
                stray.emplace_back(x, y);
        }
    return stray;
}

std::string listed(const std::vector<QPoint> &points) {
    std::string s;
    for (size_t i = 0; i < std::min<size_t>(points.size(), 12); ++i)
        s += " (" + std::to_string(points[i].x()) + "," + std::to_string(points[i].y()) + ")";
    return s;
}

} // namespace

// Each figure alone must match in colour too; in the whole drawing figures cover one another, so
// a lit pixel must have a lit pixel beside it.
TEST(QtCanvas, PaintsAFixedDrawingAsQtsOwnPainterDoesWithinOnePixel) {
    TQtCanvas whole(Width, Height);
    TReferenceCanvas wholeReference(Width, Height);
    const int figures = paintFixedDrawing(whole);
    paintFixedDrawing(wholeReference);
    if (qEnvironmentVariableIsSet("CANVAS_DUMP")) {
        whole.Image().save("/tmp/canvas-x/fixed-canvas.png");
        wholeReference.Image().save("/tmp/canvas-x/fixed-reference.png");
    }
    const std::vector<QPoint> extra = strayPixels(whole.Image(), wholeReference.Image(), true);
    const std::vector<QPoint> missing = strayPixels(wholeReference.Image(), whole.Image(), true);
    EXPECT_TRUE(extra.empty()) << extra.size() << " pixels the painter has not:" << listed(extra);
    EXPECT_TRUE(missing.empty()) << missing.size() << " pixels of the painter missing:" << listed(missing);
    // The drawing is really there: thousands of pixels lit.
    int lit = 0;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            lit += whole.Image().pixel(x, y) != QtColorOf(clBlack);
    EXPECT_GT(lit, 5000);

    ASSERT_GT(figures, 60);
    const QRegion letters = originLetters();
    for (int f = 0; f < figures; ++f) {
        SCOPED_TRACE("figure " + std::to_string(f));
        TQtCanvas canvas(Width, Height);
        TReferenceCanvas reference(Width, Height);
        paintFixedDrawing(canvas, f);
        paintFixedDrawing(reference, f);
        if (qEnvironmentVariableIsSet("CANVAS_DUMP")) {
            canvas.Image().save(QString("/tmp/canvas-x/f%1-canvas.png").arg(f));
            reference.Image().save(QString("/tmp/canvas-x/f%1-reference.png").arg(f));
        }
        const std::vector<QPoint> extra = strayPixels(canvas.Image(), reference.Image(), false, letters);
        const std::vector<QPoint> missing = strayPixels(reference.Image(), canvas.Image(), false, letters);
        EXPECT_TRUE(extra.empty()) << extra.size() << " pixels the painter has not:" << listed(extra);
        EXPECT_TRUE(missing.empty()) << missing.size()
                                     << " pixels of the painter missing:" << listed(missing);
    }
}
