#include "cadcam/QtCanvas.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <type_traits>

#include "platform/SysUtils.h"

namespace {

constexpr double Pi = std::numbers::pi;
// Screen points beyond it lie far outside any image; the limit keeps the line arithmetic in 64 bits.
constexpr int64_t FarLimit = 1070000000;
// Ellipses up to this box size are walked pixel by pixel; larger ones as short chords, mostly clipped.
constexpr int64_t RingLimit = 4096;
// A curve's chords stray at most this far from it (pixels).
constexpr double ChordSag = 0.1;
constexpr int MaxChords = 65536;

// On-off runs in pixels along the line, as Qt's one-pixel pens have them.
constexpr uint8_t DashRuns[] = {4, 2};
constexpr uint8_t DotRuns[] = {1, 2};
constexpr uint8_t DashDotRuns[] = {4, 2, 1, 2};
constexpr uint8_t DashDotDotRuns[] = {4, 2, 1, 2, 1, 2};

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

int far(int v) {
    return int(std::clamp<int64_t>(v, -FarLimit, FarLimit));
}

int toPixel(double v) {
    return int(std::clamp(std::floor(v + 0.5), -double(FarLimit), double(FarLimit)));
}

// Bresenham's pixel walk over steps pixels from p, the error term starting at e (twice the major
// length at a line's first pixel). The minor step is chosen without a branch: for lines of every
// slope it would be a coin toss for the processor.
template <class Write>
[[gnu::always_inline]] inline void walkPixels(uint32_t *p, ptrdiff_t majorStep, ptrdiff_t minorStep,
                                              int64_t major, int64_t minor, int64_t steps, int64_t e,
                                              Write write) {
    const int64_t twoMajor = 2 * major, twoMinor = 2 * minor;
    for (; steps > 0; --steps) {
        write(*p);
        p += majorStep;
        e += twoMinor;
        const int64_t over = -int64_t(e >= twoMajor); // all ones or zero
        e -= twoMajor & over;
        p += minorStep & over;
    }
}

// A line wholly inside the image from p by (dx, dy), without its last pixel.
template <class Write>
[[gnu::always_inline]] inline void chord(uint32_t *p, ptrdiff_t stride, int dx, int dy, Write write) {
    // Selected rather than branched on: an arc's chords turn through every direction.
    const int ax = std::abs(dx), ay = std::abs(dy);
    const ptrdiff_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -stride : stride;
    const bool xMajor = ax >= ay;
    const int major = xMajor ? ax : ay, minor = xMajor ? ay : ax;
    walkPixels(p, xMajor ? sx : sy, xMajor ? sy : sx, major, minor, major, major, write);
}

// Calls paint with the pixel write of a pen, XOR or copy, chosen once for a whole figure rather
// than per pixel.
template <class Paint>
[[gnu::always_inline]] inline void withWrite(bool xorMode, uint32_t colour, Paint paint) {
    if (xorMode)
        paint([colour](uint32_t &d) { d ^= colour; });
    else
        paint([colour](uint32_t &d) { d = colour; });
}

} // namespace

QRgb QtColorOf(TColor Color) {
    return 0xFF000000u | ColorToRgb(Color);
}

TQtCanvas::TQtCanvas(int Width, int Height) {
    Resize(Width, Height);
}

TQtCanvas::~TQtCanvas() {
    endPainter();
}

const QImage &TQtCanvas::Image() const {
    endPainter();
    handedOut_ = true;
    return image_;
}

void TQtCanvas::Resize(int Width, int Height) {
    endPainter();
    image_ = QImage(std::max(1, Width), std::max(1, Height), QImage::Format_RGB32);
    Clear();
}

void TQtCanvas::Clear(TColor Color) {
    endPainter();
    image_.fill(QColor::fromRgb(QtColorOf(Color)));
    bits_ = nullptr; // a shared image was detached
}

void TQtCanvas::ownPixels() {
    if (bits_ && !painter_ && !handedOut_)
        return;
    endPainter();
    bits_ = reinterpret_cast<uint32_t *>(image_.bits());
    stride_ = int(image_.bytesPerLine() / 4);
    width_ = image_.width();
    height_ = image_.height();
    handedOut_ = false;
}

void TQtCanvas::endPainter() const {
    if (painter_) {
        painter_->end();
        painter_.reset();
    }
}

QPainter &TQtCanvas::painter(bool withBrush) {
    if (!painter_) {
        painter_ = std::make_unique<QPainter>(&image_);
        painter_->setRenderHint(QPainter::Antialiasing, false);
    }
    QPainter &p = *painter_;
    p.setCompositionMode(Pen.Mode == pmXor ? QPainter::RasterOp_SourceXorDestination
                                           : QPainter::CompositionMode_SourceOver);
    QPen pen(QColor::fromRgb(QtColorOf(Pen.Color)));
    pen.setStyle(qtPenStyle(Pen.Style));
    // Width 0 and 1 are the one-pixel cosmetic pen.
    pen.setWidth(Pen.Width > 1 ? Pen.Width : 0);
    p.setPen(pen);
    if (withBrush && Brush.Style != bsClear)
        p.setBrush(QColor::fromRgb(QtColorOf(Brush.Color)));
    else
        p.setBrush(Qt::NoBrush);
    return p;
}

bool TQtCanvas::pixelPen() {
    if (Pen.Width > 1 || Pen.Style == psClear)
        return false;
    ownPixels();
    pen_ = TPixelPen{};
    pen_.Xor = Pen.Mode == pmXor;
    pen_.Color = pen_.Xor ? (QtColorOf(Pen.Color) & 0x00FFFFFFu) : QtColorOf(Pen.Color);
    auto runs = [&](const uint8_t *pattern, int size) {
        pen_.Pattern = pattern;
        pen_.PatternSize = size;
        pen_.Left = pattern[0];
    };
    switch (Pen.Style) {
    case psDash:
        runs(DashRuns, 2);
        break;
    case psDot:
        runs(DotRuns, 2);
        break;
    case psDashDot:
        runs(DashDotRuns, 4);
        break;
    case psDashDotDot:
        runs(DashDotDotRuns, 6);
        break;
    default:
        break;
    }
    return true;
}

inline void TQtCanvas::plot(int x, int y) {
    if (!pen_.Step() || unsigned(x) >= unsigned(width_) || unsigned(y) >= unsigned(height_))
        return;
    uint32_t &p = bits_[ptrdiff_t(y) * stride_ + x];
    p = pen_.Xor ? p ^ pen_.Color : pen_.Color;
}

// Bresenham's line from (x0, y0), its last pixel only when asked, so that joined segments write
// every pixel once (an XOR figure shows whole). Steps outside the image are skipped by
// arithmetic, keeping only the pattern's phase.
void TQtCanvas::segment(int x0, int y0, int x1, int y1, bool withLast) {
    x0 = far(x0), y0 = far(y0), x1 = far(x1), y1 = far(y1);
    const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const int64_t major = xMajor ? std::llabs(dx) : std::llabs(dy);
    const int64_t minor = xMajor ? std::llabs(dy) : std::llabs(dx);
    const int64_t last = withLast ? major : major - 1;
    if (last < 0)
        return;
    if (major == 0) {
        plot(x0, y0);
        return;
    }
    const int64_t sm = (xMajor ? dx : dy) < 0 ? -1 : 1, sk = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const int64_t m0 = xMajor ? x0 : y0, k0 = xMajor ? y0 : x0;
    const int64_t mSize = xMajor ? width_ : height_, kSize = xMajor ? height_ : width_;
    int64_t lo = 0, hi = last;
    const bool endsInside = unsigned(x0) < unsigned(width_) && unsigned(y0) < unsigned(height_) &&
                            unsigned(x1) < unsigned(width_) && unsigned(y1) < unsigned(height_);
    auto walk = [&](uint32_t *p, int64_t steps, int64_t e, auto write) {
        const ptrdiff_t majorStep = xMajor ? sm : sm * stride_, minorStep = xMajor ? sk * stride_ : sk;
        walkPixels(p, majorStep, minorStep, major, minor, steps, e, write);
    };
    if (endsInside && !pen_.Pattern) {
        // The common short line wholly inside: no clipping arithmetic (its divisions) at all.
        uint32_t *p = bits_ + ptrdiff_t(y0) * stride_ + x0;
        withWrite(pen_.Xor, pen_.Color, [&](auto write) { walk(p, last + 1, major, write); });
        return;
    }
    if (!endsInside) {
        // The steps whose major coordinate lies in the image...
        if (sm > 0)
            lo = std::max(lo, -m0), hi = std::min(hi, mSize - 1 - m0);
        else
            lo = std::max(lo, m0 - (mSize - 1)), hi = std::min(hi, m0);
        // ...and whose minor one does, give or take its rounding.
        if (minor == 0) {
            if (k0 < 0 || k0 >= kSize)
                hi = lo - 1;
        } else {
            const double perStep = double(minor) / double(major);
            const double enter = double(sk > 0 ? -k0 : k0 - (kSize - 1)) / perStep;
            const double leave = double(sk > 0 ? kSize - 1 - k0 : k0) / perStep;
            lo = std::max(lo, int64_t(std::clamp(std::floor(enter), -4e18, 4e18)) - 2);
            hi = std::min(hi, int64_t(std::clamp(std::ceil(leave), -4e18, 4e18)) + 2);
        }
    }
    auto skip = [&](int64_t steps) {
        if (pen_.Pattern && steps > 0) {
            int period = 0;
            for (int i = 0; i < pen_.PatternSize; ++i)
                period += pen_.Pattern[i];
            for (int64_t i = steps % period; i > 0; --i)
                pen_.Step();
        }
    };
    if (lo > hi) {
        skip(last + 1);
        return;
    }
    skip(lo);
    // Minor offset j(i) = round(i * minor / major), halves up, kept as a whole part and a remainder.
    const int64_t twoMajor = 2 * major, twoMinor = 2 * minor;
    const int64_t start = 2 * lo * minor + major;
    int64_t j = start / twoMajor, e = start % twoMajor;
    const int64_t kFirst = k0 + sk * j, kLast = k0 + sk * ((2 * hi * minor + major) / twoMajor);
    if (!pen_.Pattern && std::min(kFirst, kLast) >= 0 && std::max(kFirst, kLast) < kSize) {
        // Every step inside the image: walk the pixels themselves.
        const int x = int(xMajor ? m0 + sm * lo : kFirst), y = int(xMajor ? kFirst : m0 + sm * lo);
        uint32_t *p = bits_ + ptrdiff_t(y) * stride_ + x;
        withWrite(pen_.Xor, pen_.Color, [&](auto write) { walk(p, hi - lo + 1, e, write); });
        return;
    }
    for (int64_t i = lo; i <= hi; ++i) {
        const int m = int(m0 + sm * i), k = int(k0 + sk * j);
        if (xMajor)
            plot(m, k);
        else
            plot(k, m);
        e += twoMinor;
        if (e >= twoMajor) {
            e -= twoMajor;
            ++j;
        }
    }
    skip(last - hi);
}

void TQtCanvas::curve(const TCurve &c) {
    const double r = std::max(c.A, c.B);
    if (c.Cx + r < -1 || c.Cy + r < -1 || c.Cx - r > width_ + 1 || c.Cy - r > height_ + 1)
        return;
    // Chords whose middles stay within ChordSag of the curve, at least eight to a whole turn.
    const double step = r > ChordSag ? std::min(Pi / 4, 2 * std::sqrt(2 * ChordSag / r)) : Pi / 4;
    const int n = int(std::clamp(std::ceil(c.Sweep / step), 1.0, double(MaxChords)));
    const double h = c.Sweep / n;
    const double ch = std::cos(h), sh = std::sin(h);
    // The points along the curve, its exact last one at the end.
    auto points = [&](auto pixel, auto to) {
        double cs = c.C0, sn = c.S0;
        int px = pixel(c.Cx + c.A * cs), py = pixel(c.Cy - c.B * sn);
        for (int k = 1; k <= n; ++k) {
            if (k == n) {
                cs = c.C1, sn = c.S1;
            } else {
                const double nc = cs * ch - sn * sh;
                sn = sn * ch + cs * sh;
                cs = nc;
            }
            const int qx = pixel(c.Cx + c.A * cs), qy = pixel(c.Cy - c.B * sn);
            if (qx != px || qy != py) {
                to(px, py, qx, qy);
                px = qx, py = qy;
            }
        }
        if (!c.Closed)
            plot(px, py);
    };
    // Every point of a curve within half a pixel of the image's inside rounds to a pixel in it,
    // and from above zero: the chords go straight to the pixel walk.
    if (c.Cx - c.A > -0.49 && c.Cy - c.B > -0.49 && c.Cx + c.A < width_ - 0.51 &&
        c.Cy + c.B < height_ - 0.51) {
        withWrite(pen_.Xor, pen_.Color, [&](auto write) {
            points([](double v) { return int(v + 0.5); },
                   [&](int px, int py, int qx, int qy) {
                       chord(bits_ + ptrdiff_t(py) * stride_ + px, stride_, qx - px, qy - py, write);
                   });
        });
        return;
    }
    points(toPixel, [&](int px, int py, int qx, int qy) { segment(px, py, qx, qy, false); });
}

// The midpoint ellipse through the pixels of the box's edges, in doubled coordinates about its
// centre, so that a box of odd width (a centre between pixels) is as exact as an even one. Each
// pixel is written once.
void TQtCanvas::ring(int x1, int y1, int x2, int y2) {
    const int64_t w = x2 - x1, h = y2 - y1;
    const int64_t ww = w * w, hh = h * h;
    // The walk over the quarter (u, v) from (w, 0) to (0, h) (doubled, about the centre): put(u, v)
    // gets each point, stepU and stepV each step (a mask: all ones or zero). The midpoint tests and
    // their differences are kept up to date by additions, and the steps taken by masks rather
    // than branches, which would be coin tosses; no multiplication stays in the loops' chains.
    auto walk = [&](auto put, auto stepU, auto stepV) {
        int64_t u = w & 1, v = h;
        const int64_t vEnd = h & 1;
        // Flatter than 45 degrees, a step along x, while hh u < ww v; d = f(u + 2, v - 1) for
        // f(u, v) = hh u^2 + ww v^2 - ww hh, changed by du for u + 2 and by dv for v - 2.
        int64_t d = hh * (u + 2) * (u + 2) + ww * (v - 1) * (v - 1) - ww * hh;
        int64_t du = hh * (4 * u + 12), dv = ww * (8 - 4 * v), slope = ww * v - hh * u;
        while (v >= vEnd && slope > 0) {
            put(u, v);
            const int64_t down = -int64_t(d > 0);
            d += dv & down;
            dv += (8 * ww) & down;
            slope -= (2 * ww) & down;
            v -= 2 & down;
            stepV(down);
            d += du;
            du += 8 * hh;
            slope -= 2 * hh;
            u += 2;
            stepU(int64_t(-1));
        }
        // Steeper, a step along y; d = f(u + 1, v - 2).
        d = hh * (u + 1) * (u + 1) + ww * (v - 2) * (v - 2) - ww * hh;
        du = hh * (4 * u + 8), dv = ww * (12 - 4 * v);
        while (v >= vEnd) {
            put(u, v);
            const int64_t right = -int64_t(d < 0);
            d += du & right;
            du += (8 * hh) & right;
            u += 2 & right;
            stepU(right);
            d += dv;
            dv += 8 * ww;
            v -= 2;
            stepV(int64_t(-1));
        }
    };
    if (x1 < 0 || y1 < 0 || x2 >= width_ || y2 >= height_) {
        // At the image's edges: checked pixels. The halves are exact: cx2 and u (cy2 and v) have
        // the same parity.
        const int64_t cx2 = int64_t(x1) + x2, cy2 = int64_t(y1) + y2;
        walk(
            [&](int64_t u, int64_t v) {
                const int xr = int((cx2 + u) / 2), xl = int((cx2 - u) / 2);
                const int yb = int((cy2 + v) / 2), yt = int((cy2 - v) / 2);
                plot(xr, yb);
                if (u != 0)
                    plot(xl, yb);
                if (v != 0) {
                    plot(xr, yt);
                    if (u != 0)
                        plot(xl, yt);
                }
            },
            [](int64_t) {}, [](int64_t) {});
        return;
    }
    // Inside: two columns and two rows, moved by the steps.
    withWrite(pen_.Xor, pen_.Color, [&](auto write) {
        ptrdiff_t xr = x2 - (w - (w & 1)) / 2, xl = x1 + (w - (w & 1)) / 2;
        uint32_t *bottom = bits_ + ptrdiff_t(y2) * stride_, *top = bits_ + ptrdiff_t(y1) * stride_;
        const ptrdiff_t stride = stride_;
        walk(
            [&](int64_t u, int64_t v) {
                write(bottom[xr]);
                if (u != 0)
                    write(bottom[xl]);
                if (v != 0) {
                    write(top[xr]);
                    if (u != 0)
                        write(top[xl]);
                }
            },
            [&](int64_t mask) { xr -= mask, xl += mask; },
            [&](int64_t mask) { bottom -= stride & mask, top += stride & mask; });
    });
}

void TQtCanvas::MoveTo(int X, int Y) {
    pos_ = QPoint(X, Y);
}

void TQtCanvas::LineTo(int X, int Y) {
    if (pixelPen())
        segment(pos_.x(), pos_.y(), X, Y, true);
    else if (Pen.Style != psClear)
        painter(false).drawLine(QLineF(pos_, QPointF(X, Y)));
    pos_ = QPoint(X, Y);
}

void TQtCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
    // Patterned curves keep Qt's own phase of dashes along the curve.
    if (Brush.Style != bsClear || Pen.Style != psSolid || !pixelPen()) {
        painter(true).drawEllipse(curveBoxOf(X1, Y1, X2, Y2));
        return;
    }
    const int left = far(std::min(X1, X2)), right = far(std::max(X1, X2));
    const int top = far(std::min(Y1, Y2)), bottom = far(std::max(Y1, Y2));
    if (right < 0 || bottom < 0 || left >= width_ || top >= height_)
        return;
    if (left == right || top == bottom) {
        segment(left, top, right, bottom, true);
        return;
    }
    if (int64_t(right) - left <= RingLimit && int64_t(bottom) - top <= RingLimit) {
        ring(left, top, right, bottom);
        return;
    }
    curve({(double(left) + right) / 2, (double(top) + bottom) / 2, (double(right) - left) / 2,
           (double(bottom) - top) / 2, 1, 0, 2 * Pi, 1, 0, true});
}

void TQtCanvas::Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) {
    const QRectF box = curveBoxOf(X1, Y1, X2, Y2);
    const double cx = box.center().x(), cy = box.center().y();
    const double a = box.width() / 2, b = box.height() / 2;
    // The rays towards the two points as the ellipse's own parameter (cos t, sin t), which for a
    // ray (dx, dy) lies along (b dx, a dy): the same as the ray for a circle.
    auto onCurve = [&](int x, int y, double &c, double &s) {
        c = b * (x - cx), s = a * (cy - y);
        // Whole pixels apart times half-pixel semi-axes: neither overflow nor underflow is near,
        // so the plain root serves as well as hypot, at a fraction of its cost.
        const double l = std::sqrt(c * c + s * s);
        if (l > 0)
            c /= l, s /= l;
        else
            c = 1, s = 0;
    };
    TCurve curve{cx, cy, a, b, 1, 0, 2 * Pi, 1, 0, X3 == X4 && Y3 == Y4};
    onCurve(X3, Y3, curve.C0, curve.S0);
    onCurve(X4, Y4, curve.C1, curve.S1);
    if (!curve.Closed) {
        curve.Sweep =
            std::atan2(curve.C0 * curve.S1 - curve.S0 * curve.C1, curve.C0 * curve.C1 + curve.S0 * curve.S1);
        if (curve.Sweep <= 0)
            curve.Sweep += 2 * Pi;
    }
    if (Pen.Style != psSolid || !pixelPen()) {
        if (Pen.Style != psClear)
            painter(false).drawArc(box, int(std::lround(std::atan2(curve.S0, curve.C0) * 180 / Pi * 16)),
                                   int(std::lround(curve.Sweep * 180 / Pi * 16)));
        return;
    }
    this->curve(curve);
}

void TQtCanvas::FillRect(int X1, int Y1, int X2, int Y2) {
    ownPixels();
    const int left = std::max(0, std::min(X1, X2)), right = std::min(width_, std::max(X1, X2));
    const int top = std::max(0, std::min(Y1, Y2)), bottom = std::min(height_, std::max(Y1, Y2));
    if (left >= right || top >= bottom)
        return;
    const uint32_t colour = QtColorOf(Brush.Color);
    uint32_t *row = bits_ + ptrdiff_t(top) * stride_ + left;
    for (int y = top; y < bottom; ++y, row += stride_)
        std::fill(row, row + (right - left), colour);
}

void TQtCanvas::TextOut(int X, int Y, const std::string &Text) {
    QPainter &p = painter(false);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QFont font = p.font();
    font.setPointSize(std::max(1, Font.Size));
    p.setFont(font);
    p.setPen(QColor::fromRgb(QtColorOf(Font.Color)));
    const QString text = QString::fromStdString(Text);
    const QFontMetrics metrics(font);
    if (Brush.Style != bsClear)
        p.fillRect(QRect(QPoint(X, Y), metrics.size(Qt::TextSingleLine, text)),
                   QColor::fromRgb(QtColorOf(Brush.Color)));
    p.drawText(QPoint(X, Y + metrics.ascent()), text);
}

void TQtCanvas::Polyline(const std::vector<TCanvasPoint> &Points) {
    if (Points.size() < 2)
        return;
    if (!pixelPen()) {
        if (Pen.Style == psClear)
            return;
        QPolygonF polygon;
        polygon.reserve(qsizetype(Points.size()));
        for (const TCanvasPoint &p : Points)
            polygon << QPointF(p.X, p.Y);
        painter(false).drawPolyline(polygon);
        return;
    }
    for (size_t i = 1; i < Points.size(); ++i)
        segment(Points[i - 1].X, Points[i - 1].Y, Points[i].X, Points[i].Y, false);
    // The last point, unless the line closes on its first one, which is drawn already.
    if (!(Points.back() == Points.front()))
        plot(Points.back().X, Points.back().Y);
}

void TQtCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
    if (Brush.Style != bsClear || !pixelPen()) {
        painter(true).drawRect(boxOf(X1, Y1, X2, Y2));
        return;
    }
    const int left = far(std::min(X1, X2)), top = far(std::min(Y1, Y2));
    const int right = std::max(left, far(std::max(X1, X2)) - 1),
              bottom = std::max(top, far(std::max(Y1, Y2)) - 1);
    if (left == right || top == bottom) {
        segment(left, top, right, bottom, true);
        return;
    }
    segment(left, top, right, top, false);
    segment(right, top, right, bottom, false);
    segment(right, bottom, left, bottom, false);
    segment(left, bottom, left, top, false);
}

bool TQtCanvas::Bounds(int &Width, int &Height) const {
    Width = image_.width();
    Height = image_.height();
    return true;
}
