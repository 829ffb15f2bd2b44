/*
 * Reads DXF files into a drawing and writes drawings back out as DXF. On reading, bytes become
 * trimmed lines, lines become a current (code, value) pair, pairs become a TItem, and place() maps
 * the item through an affine map and hands plain geometry to a TDxfTarget. Entities are placed as
 * soon as they are read, so header units and blocks count only if they come first. An entity that
 * cannot be placed is counted in the report and reading goes on. The writer collects text lines in
 * memory and saves them in one go; the TDraw methods at the end connect both directions to the
 * drawing.
 */
#include "drawing/DxfFiles.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <numbers>

#include "drawing/DrawUnit.h"
#include "geometry/FigureUnit.h"
#include "machine/Global.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double TwoPi = 2.0 * Pi;
// Beyond this a value (after units and inserts) is no place the machine can cut.
constexpr double MaxValue = 1e9;
// place() and placeInsert() call each other, so this bounds the recursion for long chains of
// different blocks. Blocks that contain themselves are caught separately through inserting_.
constexpr int MaxInsertDepth = 32;
// Copies placed by inserts: a drawing the program can still hold and draw.
constexpr int64_t MaxInserted = 1'000'000;
// With at most MaxLine unread bytes kept and ReadBlock added behind them, the read buffer stays
// below 2 MiB whatever the file size.
constexpr size_t ReadBlock = 1 << 20;
constexpr size_t MaxLine = 1 << 20;
// Written as the first comment of our own files: their layer names are the layer numbers.
const char *const OwnMarker = "QMTEDM";

// Why a real value cannot be taken; nullptr when it can.
const char *realFault(std::string_view s, double &v) {
    // from_chars accepts a leading minus but no plus, so one plus is removed here. "+5" becomes 5,
    // while "++5" is still refused below.
    if (!s.empty() && s[0] == '+')
        s.remove_prefix(1);
    if (s.empty() || s[0] == '+')
        return "invalid number";
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be used up, so "12abc" is no number. An out-of-range result passes this
    // test because its direction is sorted out next.
    if (end != s.data() + s.size() || (ec != std::errc() && ec != std::errc::result_out_of_range))
        return "invalid number";
    if (ec == std::errc::result_out_of_range) {
        // Too small to tell from 0 is 0; too large is out of range.
        size_t e = s.find_first_of("eE");
        // from_chars reports too small and too large alike and leaves v unset, so the sign of the
        // exponent decides: "1e-400" becomes 0, "1e400" is a fault.
        if (e != std::string_view::npos && e + 1 < s.size() && s[e + 1] == '-') {
            v = 0.0;
            return nullptr;
        }
        return "number out of range";
    }
    // from_chars also reads the words "inf" and "nan". A NaN compares false with MaxValue, so it
    // needs its own test at the end.
    if (std::isinf(v) || std::fabs(v) > MaxValue)
        return "number out of range";
    return std::isnan(v) ? "invalid number" : nullptr;
}

bool parseReal(std::string_view s, double &v) {
    return realFault(s, v) == nullptr;
}

// Tries an integer first, then a real without a fraction: "4.0" gives 4, "4.5" fails. The real
// path is limited to MaxValue, so the cast to int64_t cannot overflow. After a failure v may
// already hold the digits read so far, so callers must go by the return value.
bool parseInt(std::string_view s, int64_t &v) {
    if (!s.empty() && s[0] == '+')
        s.remove_prefix(1);
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec == std::errc() && end == s.data() + s.size())
        return true;
    // Some writers put a decimal point into integer groups.
    double d;
    if (parseReal(s, d) && d == std::trunc(d)) {
        v = int64_t(d);
        return true;
    }
    return false;
}

double toDegrees(double rad) {
    return rad * 180.0 / Pi;
}

// Applied to mapped results: two inputs that each passed MaxValue can still leave the range once
// scaled or moved. The isfinite test is needed because a NaN passes the comparison.
bool inRange(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v) || std::fabs(v) > MaxValue)
            return false;
    return true;
}

// Millimetres per unit of $INSUNITS for inches and millimetres; 0 for the rest. Other units are
// taken as written: writers put metres into files drawn in any unit by default.
double millimetresPer(int64_t unit) {
    return unit == 1 ? 25.4 : unit == 4 ? 1.0 : 0.0;
}

} // namespace

// ---- Entities as read ----

// One entity with the groups the import uses; vertices, knots and points as lists.
struct TDxfReader::TItem {
    // Bulge belongs to the segment that starts at this vertex; on the last vertex it counts only
    // when the polyline is closed.
    struct TVertex {
        double X = 0, Y = 0, Bulge = 0;
    };
    double Z = 0;        // a vertex's height
    bool Uneven = false; // a polyline whose vertices lie at different heights
    std::string Name, Layer, Block;
    bool Paper = false;
    const char *Bad = nullptr; // why it cannot be placed
    // Tells an absent group from one given as 0, which R alone cannot do. Bit n stands for R[n],
    // in the order of Slot.
    uint32_t Have = 0;         // bit per real slot given
    double R[12] = {};         // 10 20 11 21 40 41 42 43 44 45 50 51
    // The extrusion direction; straight up unless the entity gives groups 210 to 230.
    double Ex = 0, Ey = 0, Ez = 1;
    // Reset() puts Cols and Rows to 0 rather than 1; placeInsert() takes anything below 1 as a
    // single copy.
    int64_t Flags = 0, Degree = 3, Cols = 1, Rows = 1;
    std::vector<TVertex> Verts;
    std::vector<double> Knots, Weights;
    std::vector<TDoublePoint> Ctrl, Fit;
    int Attribs = 0;

    // Items are reused from one entity to the next, so a field added to the struct must be reset
    // here too, or its value leaks into the next entity. The name is copied because the view
    // passed in points into the read buffer.
    void Reset(std::string_view name) {
        Name.assign(name);
        Layer.assign("0");
        Block.clear();
        Paper = false;
        Bad = nullptr;
        Have = 0;
        std::fill(std::begin(R), std::end(R), 0.0);
        Ex = Ey = 0;
        Ez = 1;
        Z = 0;
        Uneven = false;
        Flags = Cols = Rows = 0;
        Degree = 3;
        Verts.clear();
        Knots.clear();
        Weights.clear();
        Ctrl.clear();
        Fit.clear();
        Attribs = 0;
    }
    bool Given(int slot) const { return Have & (1u << slot); }
    // True when the object's plane is parallel to the drawing, seen from above or below. Only then
    // is ocsOf() enough to describe it, so it is checked before ocsOf() is used.
    bool Plane() const { return std::fabs(Ex) < 1e-9 && std::fabs(Ey) < 1e-9 && Ez != 0; }
};

// The order must match R. The first four slots must also stay the two end points of a line, since
// place() marks them together with the mask 0xF.
enum Slot { S10, S20, S11, S21, S40, S41, S42, S43, S44, S45, S50, S51 };

namespace {

int slotOf(int code) {
    switch (code) {
    case 10:
        return S10;
    case 20:
        return S20;
    case 11:
        return S11;
    case 21:
        return S21;
    case 40:
        return S40;
    case 41:
        return S41;
    case 42:
        return S42;
    case 43:
        return S43;
    case 44:
        return S44;
    case 45:
        return S45;
    case 50:
        return S50;
    case 51:
        return S51;
    default:
        return -1;
    }
}

} // namespace

// A plane affine map: x' = A x + B y + E, y' = C x + D y + F.
struct TDxfReader::TXform {
    double A = 1, B = 0, C = 0, D = 1, E = 0, F = 0;

    // x and y are taken by value, so a point can be mapped onto itself, as place() does with
    // spline points.
    void Apply(double x, double y, double &ox, double &oy) const {
        ox = A * x + B * y + E;
        oy = C * x + D * y + F;
    }
    // For directions such as the half axes of an ellipse, which turn and scale but do not move.
    void Linear(double x, double y, double &ox, double &oy) const {
        ox = A * x + B * y;
        oy = C * x + D * y;
    }
    // Negative when the map mirrors, which turns counterclockwise arcs into clockwise ones.
    double Det() const { return A * D - B * C; }
    // Rotation and uniform scale, mirrored or not: circles stay circles.
    bool Similar() const {
        // A turn with uniform scale has A = D and B = -C; with a mirror it has A = -D and B = C.
        // Scale 2 turned by 90 degrees gives A = 0, B = -2, C = 2, D = 0 and passes, while scales
        // 2 and 1 give A = 2, D = 1 and fail. The tolerance grows with the scale above 1.
        double s = std::sqrt(std::fabs(Det()));
        double eps = 1e-12 * std::max(1.0, s);
        return (std::fabs(A - D) <= eps && std::fabs(B + C) <= eps) ||
               (std::fabs(A + D) <= eps && std::fabs(B - C) <= eps);
    }
    // The factor for lengths, but only when Similar() holds; otherwise it is just a mean of the
    // stretching. A = D = 25.4 gives 25.4.
    double Scale() const { return std::sqrt(std::fabs(Det())); }
    // This map after Inner.
    TXform After(const TXform &In) const {
        TXform r;
        r.A = A * In.A + B * In.C;
        r.B = A * In.B + B * In.D;
        r.C = C * In.A + D * In.C;
        r.D = C * In.B + D * In.D;
        // The inner shift passes through this map's linear part before this map's own shift is
        // added, so the order of the two maps matters.
        r.E = A * In.E + B * In.F + E;
        r.F = C * In.E + D * In.F + F;
        return r;
    }
};

namespace {

using TXform = TDxfReader::TXform;

TXform mirrorX() {
    TXform t;
    t.A = -1;
    return t;
}

// The object coordinate system of an extrusion (0, 0, +-1).
TXform ocsOf(const TDxfReader::TItem &item) {
    // For a downward extrusion the DXF axis rule reverses x and keeps y, so (3, 2) in the object's
    // plane lies at (-3, 2) in the world.
    return item.Ez < 0 ? mirrorX() : TXform{};
}

// The ellipse C + cos t U + sin t V for t from s to e, mapped by T, in the target's terms.
bool ellipseTerms(const TXform &T, double cx, double cy, double ux, double uy, double vx, double vy, double s,
                  double e, double out[7]) {
    // out receives the centre x and y, the longer and the shorter half axis, the turn of the
    // longer one in degrees, and the start and end parameters in radians. False means that a
    // result left the range and out must not be used.
    double c0, c1;
    T.Apply(cx, cy, c0, c1);
    double ax, ay, bx, by;
    T.Linear(ux, uy, ax, ay);
    T.Linear(vx, vy, bx, by);
    // Conjugate diameters to axes: the parameter shift t0 makes the two perpendicular.
    double t0 = 0.5 * std::atan2(2 * (ax * bx + ay * by), (ax * ax + ay * ay) - (bx * bx + by * by));
    double ct = std::cos(t0), st = std::sin(t0);
    double px = ct * ax + st * bx, py = ct * ay + st * by;
    double qx = -st * ax + ct * bx, qy = -st * ay + ct * by;
    // With P = cos t0 A + sin t0 B and Q = -sin t0 A + cos t0 B, the same curve is P cos(t - t0) +
    // Q sin(t - t0), so both ends move back by t0.
    s -= t0;
    e -= t0;
    // The longer axis comes first. Taking Q as the new first axis and -P as the second keeps the
    // direction of travel, and costs a quarter turn of the parameter.
    if (std::hypot(qx, qy) > std::hypot(px, py)) {
        double nx = qx, ny = qy;
        qx = -px, qy = -py;
        px = nx, py = ny;
        s -= Pi / 2;
        e -= Pi / 2;
    }
    // Negating the parameter swaps the ends and their signs: 1 to 2 becomes -2 to -1. Q would be
    // negated too, but only its length is used from here on.
    if (px * qy - py * qx < 0) { // mirrored: the parameter runs the other way
        double ns = -e, ne = -s;
        s = ns, e = ne;
    }
    // The sweep is kept apart so that the start can be brought into 0 to 2 pi while the end may
    // lie beyond 2 pi. An arc across the zero parameter thus still has its end after its start.
    double sweep = e - s;
    s = std::fmod(s, TwoPi);
    if (s < 0)
        s += TwoPi;
    // A tiny negative start plus 2 pi can round to exactly 2 pi, which is the same place as 0.
    if (s >= TwoPi)
        s = 0;
    out[0] = c0;
    out[1] = c1;
    out[2] = std::hypot(px, py);
    out[3] = std::hypot(qx, qy);
    double ra = toDegrees(std::atan2(py, px));
    out[4] = ra < 0 ? ra + 360.0 : ra;
    out[5] = s;
    out[6] = s + sweep;
    return inRange({out[0], out[1], out[2], out[3], out[5], out[6]});
}

// One knot inserted into a B-spline of degree p (Boehm).
void insertKnot(int p, std::vector<double> &U, std::vector<TDoublePoint> &P, double u) {
    int n = int(P.size());
    // k is the last knot not above u, that is, the span u lies in. The clamp to p..n-1 keeps all
    // indexes below inside U and P. For u at the end of the domain it picks the last span, and the
    // new knot goes in front of the equal ones, so the list stays sorted.
    int k = int(std::upper_bound(U.begin(), U.end(), u) - U.begin()) - 1;
    k = std::clamp(k, p, n - 1);
    std::vector<TDoublePoint> Q(size_t(n) + 1);
    for (int i = 0; i <= k - p; ++i)
        Q[size_t(i)] = P[size_t(i)];
    // The p points that act on this span become mixes of their old neighbours; those before are
    // copied and those after move up by one. The curve keeps its shape with one more control
    // point.
    for (int i = k - p + 1; i <= k; ++i) {
        double d = U[size_t(i + p)] - U[size_t(i)];
        // Repeated knots can make the width 0; the weight is then 0 instead of a division by zero.
        double a = d > 0 ? (u - U[size_t(i)]) / d : 0.0;
        Q[size_t(i)] = {(1 - a) * P[size_t(i - 1)].X + a * P[size_t(i)].X,
                        (1 - a) * P[size_t(i - 1)].Y + a * P[size_t(i)].Y};
    }
    for (int i = k + 1; i <= n; ++i)
        Q[size_t(i)] = P[size_t(i - 1)];
    U.insert(U.begin() + k + 1, u);
    P = std::move(Q);
}

// Exact comparison is enough here, because clampEnds() inserts values taken from the same list.
// Each insertion therefore raises the count by one and its loops end.
int multiplicity(const std::vector<double> &U, double u) {
    return int(std::count(U.begin(), U.end(), u));
}

// The curve over [U[p], U[n]] with both ends clamped by knot insertion (the knots and control
// points outside it dropped). False when the knots do not fit the control points or the domain is
// empty.
bool clampEnds(int p, std::vector<double> &U, std::vector<TDoublePoint> &P) {
    int n = int(P.size());
    // n control points of degree p need n + p + 1 knots: a cubic with 4 points has 8.
    if (p < 1 || p > 3 || n < p + 1 || int(U.size()) != n + p + 1)
        return false;
    // Written as a negation so that an unordered comparison also counts as a failure.
    for (size_t i = 1; i < U.size(); ++i)
        if (!(U[i] >= U[i - 1]))
            return false;
    double a = U[size_t(p)], b = U[size_t(n)];
    if (!(a < b))
        return false;
    // For a cubic with 4 points and knots 0 1 2 3 4 5 6 7 the domain is 3 to 4. Three insertions
    // at each end give 10 points and the knots 0 1 2 3 3 3 3 4 4 4 4 5 6 7.
    while (multiplicity(U, a) < p + 1)
        insertKnot(p, U, P, a);
    while (multiplicity(U, b) < p + 1)
        insertKnot(p, U, P, b);
    // In that example first is 3 and last is 11: knots 3 3 3 3 4 4 4 4 remain, with points 3 to 6.
    // The points are cut by the same count rule, so n + p + 1 still holds afterwards.
    size_t first = size_t(std::lower_bound(U.begin(), U.end(), a) - U.begin());
    size_t last = size_t(std::upper_bound(U.begin(), U.end(), b) - U.begin()); // one past b's knots
    // The curve from a on starts at the control point of a's first knot.
    P = std::vector<TDoublePoint>(P.begin() + long(first), P.begin() + long(last - size_t(p) - 1));
    U = std::vector<double>(U.begin() + long(first), U.begin() + long(last));
    return int(P.size()) >= p + 1;
}

// The curve of a B-spline of degree 1 to 3 as a clamped cubic with the same shape: the ends clamped,
// a lower degree cut into Bezier pieces span by span (each from its own few control points, so the
// work grows with the length) and raised. False when it has no curve.
bool toClampedCubic(int p, std::vector<double> &U, std::vector<TDoublePoint> &P) {
    // U and P are changed in place and may be half worked when this returns false, so callers pass
    // copies they can drop.
    if (!clampEnds(p, U, P))
        return false;
    if (p == 3)
        return true;
    std::vector<TDoublePoint> C;
    std::vector<double> K;
    int n = int(P.size());
    for (int k = p; k < n; ++k) {
        // Repeated inner knots make spans of no length, which carry no piece of the curve.
        if (!(U[size_t(k)] < U[size_t(k + 1)]))
            continue;
        // One span of degree p depends on p + 1 control points and 2p + 2 knots: for p = 2, points
        // k-2 to k and knots k-2 to k+3. Clamping this small spline leaves just the Bezier points
        // of the span.
        std::vector<double> u(U.begin() + (k - p), U.begin() + (k + p + 2));
        std::vector<TDoublePoint> q(P.begin() + (k - p), P.begin() + (k + 1));
        if (!clampEnds(p, u, q) || int(q.size()) != p + 1)
            return false;
        TDoublePoint c[4];
        // Raising the degree keeps the shape. In one coordinate a line from 0 to 3 becomes 0 1 2
        // 3, and a parabola with points 0 3 6 becomes 0 2 4 6.
        if (p == 1) {
            c[0] = q[0];
            c[1] = {(2 * q[0].X + q[1].X) / 3, (2 * q[0].Y + q[1].Y) / 3};
            c[2] = {(q[0].X + 2 * q[1].X) / 3, (q[0].Y + 2 * q[1].Y) / 3};
            c[3] = q[1];
        } else {
            c[0] = q[0];
            c[1] = {(q[0].X + 2 * q[1].X) / 3, (q[0].Y + 2 * q[1].Y) / 3};
            c[2] = {(2 * q[1].X + q[2].X) / 3, (2 * q[1].Y + q[2].Y) / 3};
            c[3] = q[2];
        }
        // Pieces over 0 to 1 and 1 to 2 give the knots 0000 111 2222. The second piece leaves out
        // its first point, which equals the last one of the first, so there are 7 points for 11
        // knots, as a cubic needs.
        if (K.empty())
            K.assign(4, U[size_t(k)]);
        else
            K.pop_back(); // the shared end becomes an inner knot of multiplicity 3
        C.insert(C.end(), C.empty() ? c : c + 1, c + 4);
        K.insert(K.end(), 4, U[size_t(k + 1)]);
    }
    if (C.size() < 4)
        return false;
    P = std::move(C);
    U = std::move(K);
    return true;
}

} // namespace

// ---- Report ----

int TDxfImportReport::Total() const {
    int n = 0;
    for (const auto &[what, count] : LeftOut)
        n += count;
    return n;
}

// Gives for example "Not imported: 3 TEXT, 1 SPLINE (rational)." and an empty string when nothing
// was left out.
std::string TDxfImportReport::Text() const {
    if (LeftOut.empty())
        return {};
    std::string text = "Not imported:";
    bool first = true;
    for (const auto &[what, count] : LeftOut) {
        text += first ? " " : ", ";
        text += IntToStr(count) + " " + what;
        first = false;
    }
    return text + ".";
}

// ---- Bulges ----

void BulgeToArc(double X1, double Y1, double X2, double Y2, double B, double &CX, double &CY, double &R) {
    double mx = (X1 + X2) / 2.0, my = (Y1 + Y2) / 2.0;
    // A bulge is the tangent of a quarter of the arc's angle, so 1 is a half circle and its centre
    // is the middle of the chord.
    if (B == 1.0 || B == -1.0) {
        CX = mx;
        CY = my;
    } else {
        // The angle at P1 between the chord and the line to the centre. From (0, 0) to (2, 0) with
        // B = 0.41421, a quarter circle, phi is 45 degrees and the centre is (1, 1). A positive
        // bulge runs counterclockwise from P1 to P2.
        double phi = Pi / 2.0 - 2.0 * std::atan(B);
        if (IsNearEqual(Y1, Y2, 0.0001)) {
            CX = mx;
            CY = (CX - X1) * std::tan(phi) + Y1;
        } else if (IsNearEqual(X1, X2, 0.0001)) {
            CY = my;
            CX = (CY - Y1) / std::tan(Pi - 2.0 * std::atan(B)) + X1;
        } else {
            // The line through P1 turned by phi from the chord meets the chord's perpendicular
            // bisector; directions instead of slopes, so a vertical line needs no special case.
            double dx = X2 - X1, dy = Y2 - Y1;
            // atan gives the slope of the chord but not its direction. When dx is negative u
            // points the opposite way and s comes out negative, which leads to the same centre.
            double theta = std::atan(dy / dx);
            double ux = std::cos(theta + phi), uy = std::sin(theta + phi);
            // P1 + s*u = M + t*(-dy, dx)
            double det = ux * dx - uy * -dy;
            double s = det != 0.0 ? ((mx - X1) * dx - (my - Y1) * -dy) / det : 0.0;
            CX = X1 + s * ux;
            CY = Y1 + s * uy;
        }
    }
    R = std::hypot(CX - X1, CY - Y1);
}

// ---- Reader: lines and pairs ----

TDxfReader::TDxfReader() = default;

TDxfReader::~TDxfReader() {
    if (file_)
        std::fclose(file_);
}

// OpenBytes() closes an earlier file and clears its state. When the file cannot be opened, eof_
// makes any later read end at once.
bool TDxfReader::Open(const std::string &FileName) {
    OpenBytes({});
    file_ = std::fopen(FileName.c_str(), "rb");
    eof_ = file_ == nullptr;
    return file_ != nullptr;
}

// Must clear everything a read leaves behind, because layer counting, blocks and the number of
// placed copies build up over a whole read. targetUnit_ is left as it was.
void TDxfReader::OpenBytes(std::string Bytes) {
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
    bytes_ = std::move(Bytes);
    bytesPos_ = 0;
    buf_.clear();
    pos_ = end_ = 0;
    eof_ = false;
    started_ = false;
    code_ = -1;
    value_ = {};
    damaged_ = false;
    unitScale_ = 1.0;
    ownLayers_ = false;
    blocks_.clear();
    blockBase_.clear();
    external_.clear();
    inserting_.clear();
    inserted_ = 0;
    LayerCounter = 0;
    LastLayer.clear();
}

// Takes from the open file if there is one, otherwise from the bytes in memory. 0 means no more
// data; a read error of the file ends the same way.
size_t TDxfReader::fill(char *To, size_t Size) {
    if (file_)
        return std::fread(To, 1, Size, file_);
    size_t n = std::min(Size, bytes_.size() - bytesPos_);
    std::memcpy(To, bytes_.data() + bytesPos_, n);
    bytesPos_ += n;
    return n;
}

// The line returned is a view into buf_. The next call may move or reallocate the buffer, so the
// text must be used or copied before that.
bool TDxfReader::nextLine(std::string_view &Line) {
    for (;;) {
        const char *base = buf_.data();
        const void *nl = pos_ < end_ ? std::memchr(base + pos_, '\n', end_ - pos_) : nullptr;
        size_t stop = nl ? size_t(static_cast<const char *>(nl) - base) : end_;
        // At the end of the data a last line without a line break is still delivered.
        if (nl || (eof_ && pos_ < end_)) {
            size_t b = pos_, e = stop;
            pos_ = nl ? stop + 1 : end_;
            // Removes blanks, tabs and the carriage return of Windows line ends. The cast keeps
            // bytes from 0x80 up from counting as negative and being trimmed.
            while (b < e && static_cast<unsigned char>(base[b]) <= ' ')
                ++b;
            while (e > b && static_cast<unsigned char>(base[e - 1]) <= ' ')
                --e;
            Line = std::string_view(base + b, e - b);
            return true;
        }
        if (eof_)
            return false;
        if (end_ - pos_ >= MaxLine) { // no line of a DXF file is this long
            damaged_ = true;
            eof_ = true;
            return false;
        }
        // Keep the unfinished line and read on behind it.
        if (end_ > pos_)
            std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
        if (buf_.size() < end_ + ReadBlock)
            buf_.resize(end_ + ReadBlock);
        size_t got = fill(buf_.data() + end_, ReadBlock);
        // A UTF-8 byte order mark is skipped, but only at the very start, where it would otherwise
        // spoil the first group code.
        if (!started_ && got > 0) {
            started_ = true;
            if (got >= 3 && std::memcmp(buf_.data(), "\xEF\xBB\xBF", 3) == 0)
                pos_ = 3;
        }
        end_ += got;
        if (got == 0)
            eof_ = true;
    }
}

// Clears the pair first, so that a failed call leaves no old pair to be matched. The code is
// parsed before the second nextLine() because that call may move the buffer. value_ is good only
// until the next advance().
bool TDxfReader::advance() {
    std::string_view line;
    code_ = -1;
    value_ = {};
    if (damaged_ || !nextLine(line))
        return false;
    int64_t code;
    // Anything but a group code here means that codes and values are out of step. damaged_ stays
    // set, so every later call fails too until a new source is opened.
    if (!parseInt(line, code) || code < 0 || code > 1071) {
        damaged_ = true;
        return false;
    }
    if (!nextLine(line))
        return false;
    code_ = int(code);
    value_ = line;
    return true;
}

// Moves on at least one pair even if the current one has code 0, so loops that skip a record make
// progress.
bool TDxfReader::skipToZero() {
    while (advance())
        if (code_ == 0)
            return true;
    return false;
}

// The current pair is (0, name); reads the entity's groups up to the next (0, ...) pair.
bool TDxfReader::readItem(TItem &Item) {
    // On true the current pair is the (0, name) of the next record, which callers test with at().
    // False means that the data ended inside the entity.
    Item.Reset(value_);
    bool lw = Item.Name == "LWPOLYLINE", spline = Item.Name == "SPLINE", insert = Item.Name == "INSERT";
    while (advance()) {
        int code = code_;
        if (code == 0)
            return true;
        std::string_view v = value_;
        double d = 0;
        int64_t i = 0;
        int slot = slotOf(code);
        if (slot >= 0 || code == 30 || code == 210 || code == 220 || code == 230) {
            // A bad number only marks the item. Its remaining groups are still read, so the next
            // entity starts at the right pair and this one can be reported with its reason.
            if (const char *fault = realFault(v, d)) {
                Item.Bad = fault;
                continue;
            }
        } else if (code == 67 || (code >= 70 && code <= 74) || code == 90) {
            if (!parseInt(v, i)) {
                Item.Bad = "invalid number";
                continue;
            }
        }
        switch (code) {
        case 8:
            Item.Layer.assign(v);
            continue;
        case 2:
            Item.Block.assign(v);
            continue;
        case 67:
            Item.Paper = i == 1;
            continue;
        // Groups 70 and 71 depend on the entity: column and row counts for an INSERT, flags and
        // degree for the rest.
        case 70:
            if (insert)
                Item.Cols = i;
            else
                Item.Flags = i;
            continue;
        case 71:
            if (insert)
                Item.Rows = i;
            else
                Item.Degree = i;
            continue;
        case 30:
            Item.Z = d;
            continue;
        case 210:
            Item.Ex = d;
            continue;
        case 220:
            Item.Ey = d;
            continue;
        case 230:
            Item.Ez = d;
            continue;
        default:
            break;
        }
        if (slot < 0)
            continue;
        if (lw) {
            // Vertices come as repeated groups: 10 opens a new one, and 20 and 42 complete the
            // latest. Before the first 10 they have nothing to belong to and are dropped.
            if (code == 10) {
                Item.Verts.push_back({d, 0, 0});
                continue;
            }
            if (code == 20 || code == 42) {
                if (!Item.Verts.empty())
                    (code == 20 ? Item.Verts.back().Y : Item.Verts.back().Bulge) = d;
                continue;
            }
        } else if (spline) {
            // In a SPLINE the codes repeat and fill lists: 40 holds knots, 41 weights, 10 and 20
            // control points, 11 and 21 fit points. The other slot codes are dropped, so R stays
            // empty.
            switch (code) {
            case 40:
                Item.Knots.push_back(d);
                continue;
            case 41:
                Item.Weights.push_back(d);
                continue;
            case 10:
                Item.Ctrl.push_back({d, 0});
                continue;
            case 20:
                if (!Item.Ctrl.empty())
                    Item.Ctrl.back().Y = d;
                continue;
            case 11:
                Item.Fit.push_back({d, 0});
                continue;
            case 21:
                if (!Item.Fit.empty())
                    Item.Fit.back().Y = d;
                continue;
            default:
                continue;
            }
        }
        Item.R[slot] = d;
        Item.Have |= 1u << slot;
    }
    return false;
}

// An entity with what belongs to it: a POLYLINE's vertices, an INSERT's attributes.
bool TDxfReader::readEntity(TItem &Item) {
    if (!readItem(Item))
        return false;
    if (Item.Name == "POLYLINE") {
        TItem vertex;
        // Each readItem() stops on the next record, so the loop ends by itself at the first one
        // that is not a VERTEX.
        while (at("VERTEX")) {
            if (!readItem(vertex))
                return false;
            // Control points of a spline-fit polyline are not on the curve.
            if (!(vertex.Flags & 16)) {
                // Item.Z holds the height of the vertex before, so any step between neighbours
                // sets Uneven. For the first vertex it still holds the polyline's own group 30,
                // which must not be compared.
                if (!Item.Verts.empty() && vertex.Z != Item.Z)
                    Item.Uneven = true;
                Item.Z = vertex.Z;
                Item.Verts.push_back({vertex.R[S10], vertex.R[S20], vertex.R[S42]});
            }
            // One bad vertex rules out the whole polyline; leaving out just the vertex would join
            // its neighbours with a segment that is not in the file.
            if (vertex.Bad)
                Item.Bad = vertex.Bad;
        }
    } else if (Item.Name == "INSERT") {
        TItem attrib;
        while (at("ATTRIB")) {
            if (!readItem(attrib))
                return false;
            ++Item.Attribs;
        }
    } else {
        return true;
    }
    // The closing record is read with all its groups, so the caller goes on at the next entity. A
    // missing one is accepted.
    if (at("SEQEND")) {
        TItem seqend;
        return readItem(seqend);
    }
    return true;
}

void TDxfReader::readHeader() {
    while (advance()) {
        if (code_ == 0)
            return;
        // The value of a header variable stands in the pair after its name.
        if (code_ == 9 && value_ == "$INSUNITS") {
            if (!advance())
                return;
            int64_t unit = 0;
            // A file in inches read for millimetres gets 25.4, the reverse 1 / 25.4. For a unit
            // that is neither, the scale stays at 1. targetUnit_ must be 1 or 4 when set, as
            // millimetresPer() gives 0 for the rest.
            double from = parseInt(value_, unit) ? millimetresPer(unit) : 0.0;
            if (from > 0 && targetUnit_ > 0)
                unitScale_ = from / millimetresPer(targetUnit_);
        }
    }
}

// The current pair is (2, BLOCKS); ends on the pair after the section.
bool TDxfReader::readBlocks() {
    if (!skipToZero())
        return false;
    TItem item;
    while (!at("ENDSEC")) {
        if (!at("BLOCK")) {
            if (!skipToZero())
                return false;
            continue;
        }
        if (!readItem(item))
            return false;
        // The name is copied because readEntity() reuses item for the block's contents below.
        std::string name = item.Block;
        blockBase_[name] = {item.R[S10], item.R[S20]};
        // Bit 4 marks an external reference, whose geometry lies in another file. placeInsert()
        // looks it up in external_ to give that reason.
        if (item.Flags & 4)
            external_.push_back(name);
        // Clearing the list makes a later block of the same name replace the earlier one instead
        // of adding to it.
        std::vector<TItem> &list = blocks_[name];
        list.clear();
        // ENDSEC and EOF also end a block, so a missing ENDBLK does not draw the following records
        // into it.
        while (!at("ENDBLK") && !at("ENDSEC") && !at("EOF")) {
            if (!readEntity(item))
                return false;
            list.push_back(item);
        }
        if (at("ENDBLK") && !skipToZero())
            return false;
    }
    return true;
}

// Called only after an entity has passed its checks and just before it is added, so entities left
// out do not move the layer count.
void TDxfReader::layer(const std::string &Name) {
    if (ownLayers_) {
        int64_t n;
        if (parseInt(Name, n) && n >= 0 && n <= 10) {
            LayerCounter = int(n);
            LastLayer = Name;
            target_->SetLayer(uint8_t(n));
            return;
        }
    }
    // In other files each change of name moves on to the next number, with 0 after 9. Entities on
    // A, A, B, A get 1, 1, 2, 3: the number follows the changes, not the name.
    if (Name != LastLayer) {
        LastLayer = Name;
        LayerCounter = LayerCounter >= 9 ? 0 : LayerCounter + 1;
    }
    target_->SetLayer(uint8_t(LayerCounter));
}

void TDxfReader::leftOut(const TItem &Item, const char *Why) {
    report_->Add(Why ? Item.Name + " (" + Why + ")" : Item.Name);
}

// Hands one entity to the target, mapped by T.
void TDxfReader::place(const TItem &Item, const TXform &T, int Depth) {
    // Paper space holds page layout, not the model, so it is skipped without a report entry.
    if (Item.Paper)
        return;
    const std::string &name = Item.Name;
    if (Item.Bad)
        return leftOut(Item, Item.Bad);
    auto need = [&](std::initializer_list<int> slots) {
        for (int s : slots)
            if (!Item.Given(s))
                return false;
        return true;
    };
    auto tooFar = [&] { leftOut(Item, "number out of range"); };
    TDxfTarget &t = *target_;
    if (name == "LINE" || name == "POINT") {
        bool line = name == "LINE";
        if (!(line ? need({S10, S20, S11, S21}) : need({S10, S20})))
            return leftOut(Item, "incomplete");
        // The second point starts at 0 so that a POINT passes the common range check. Both kinds
        // are given in world coordinates, hence T alone without ocsOf().
        double x1, y1, x2 = 0, y2 = 0;
        T.Apply(Item.R[S10], Item.R[S20], x1, y1);
        if (line)
            T.Apply(Item.R[S11], Item.R[S21], x2, y2);
        if (!inRange({x1, y1, x2, y2}))
            return tooFar();
        layer(Item.Layer);
        if (line)
            t.AddLine(x1, y1, x2, y2);
        else
            t.AddPoint(x1, y1);
        return;
    }
    if (name == "CIRCLE" || name == "ARC") {
        bool arc = name == "ARC";
        if (!(arc ? need({S10, S20, S40, S50, S51}) : need({S10, S20, S40})))
            return leftOut(Item, "incomplete");
        if (!Item.Plane())
            return leftOut(Item, "3D");
        // Centre and radius are given in the object's plane, so the extrusion is applied first and
        // T after it.
        TXform m = T.After(ocsOf(Item));
        double cx = Item.R[S10], cy = Item.R[S20], r = Item.R[S40];
        double a = arc ? Item.R[S50] * Pi / 180.0 : 0.0, b = arc ? Item.R[S51] * Pi / 180.0 : TwoPi;
        if (m.Similar()) {
            double c0, c1;
            m.Apply(cx, cy, c0, c1);
            double rr = r * m.Scale();
            if (!arc) {
                if (!inRange({c0, c1, rr}))
                    return tooFar();
                layer(Item.Layer);
                return t.AddCircle(c0, c1, rr);
            }
            double sx, sy, ex, ey;
            m.Apply(cx + r * std::cos(a), cy + r * std::sin(a), sx, sy);
            m.Apply(cx + r * std::cos(b), cy + r * std::sin(b), ex, ey);
            // Arcs run counterclockwise from start to end. A mirror reverses that, so the ends
            // change places.
            if (m.Det() < 0) {
                std::swap(sx, ex);
                std::swap(sy, ey);
            }
            if (!inRange({c0, c1, rr, sx, sy, ex, ey}))
                return tooFar();
            layer(Item.Layer);
            return t.AddArc(sx, sy, ex, ey, c0, c1, rr);
        }
        // Scaled unevenly: an ellipse.
        if (b <= a)
            b += TwoPi * std::ceil((a - b) / TwoPi + 1e-15);
        // An arc from 350 to 10 degrees now runs from 350 to 370, and equal angles have become a
        // full turn through the small term in ceil.
        if (!arc)
            a = 0, b = TwoPi;
        double e[7];
        if (!ellipseTerms(m, cx, cy, r, 0, 0, r, a, b, e))
            return tooFar();
        layer(Item.Layer);
        return t.AddEllipse(e[0], e[1], e[2], e[3], e[4], e[5], e[6], 0.001);
    }
    if (name == "ELLIPSE") {
        if (!need({S10, S20, S11, S21, S40}))
            return leftOut(Item, "incomplete");
        if (!Item.Plane())
            return leftOut(Item, "3D");
        double ux = Item.R[S11], uy = Item.R[S21], ratio = Item.R[S40];
        // Without parameters the ellipse is complete.
        double s = Item.Given(S41) ? Item.R[S41] : 0.0, e = Item.Given(S42) ? Item.R[S42] : TwoPi;
        // A full turn written rounded (up or down) stays a full turn.
        if (std::fabs(s - TwoPi) <= 0.001)
            s = 0.0;
        if (std::fabs(e - TwoPi) <= 0.001 && std::fabs(s) <= 0.001)
            e = s + TwoPi;
        // An end at or before the start lies in the next turn; equal ends give a full one.
        if (e <= s)
            e += TwoPi * std::ceil((s - e) / TwoPi + 1e-15);
        // Cuts surplus turns: 0 to 5 pi becomes 0 to pi. The small term makes exactly two turns
        // leave one full turn and not an empty arc.
        if (e - s > TwoPi)
            e -= TwoPi * std::floor((e - s) / TwoPi - 1e-15);
        // The minor axis is the extrusion crossed with the major axis.
        double k = Item.Ez < 0 ? -ratio : ratio;
        double out[7];
        // Centre and major axis are given in world coordinates, so only T applies. The extrusion
        // has done its part in the sign of k.
        if (!ellipseTerms(T, Item.R[S10], Item.R[S20], ux, uy, -uy * k, ux * k, s, e, out))
            return tooFar();
        layer(Item.Layer);
        return t.AddEllipse(out[0], out[1], out[2], out[3], out[4], out[5], out[6], 0.001);
    }
    if (name == "LWPOLYLINE" || name == "POLYLINE") {
        // Meshes are 3D; a 3D polyline is taken when it lies flat, in world coordinates.
        bool flat3d = name == "POLYLINE" && (Item.Flags & 8);
        if (name == "POLYLINE" && ((Item.Flags & (16 | 64)) || (flat3d && Item.Uneven)))
            return leftOut(Item, "3D");
        if (!flat3d && !Item.Plane())
            return leftOut(Item, "3D");
        size_t n = Item.Verts.size();
        // A polyline without vertices draws nothing and is not reported.
        if (n == 0)
            return;
        TXform m = flat3d ? T : T.After(ocsOf(Item));
        bool closed = Item.Flags & 1;
        // Segments in the object's plane, then placed one by one as lines and arcs.
        TItem seg;
        auto segment = [&](const TItem::TVertex &p, const TItem::TVertex &q) {
            double b = p.Bulge;
            // An arc that bulges less than the drawing can show is a line (its centre may lie
            // beyond any range).
            if (std::fabs(b) * std::hypot(q.X - p.X, q.Y - p.Y) < 2e-9) {
                seg.Reset("LINE");
                seg.R[S10] = p.X, seg.R[S20] = p.Y, seg.R[S11] = q.X, seg.R[S21] = q.Y;
                // 0xF covers S10, S20, S11 and S21.
                seg.Have = 0xF;
            } else {
                double cx, cy, r;
                BulgeToArc(p.X, p.Y, q.X, q.Y, b, cx, cy, r);
                // The arc goes counterclockwise from a1 to a2. A negative bulge runs clockwise
                // from p to q, so the two angles are exchanged.
                double a1 = std::atan2(p.Y - cy, p.X - cx), a2 = std::atan2(q.Y - cy, q.X - cx);
                if (b < 0)
                    std::swap(a1, a2);
                seg.Reset("ARC");
                seg.R[S10] = cx, seg.R[S20] = cy, seg.R[S40] = r;
                seg.R[S50] = toDegrees(a1), seg.R[S51] = toDegrees(a2);
                seg.Have = (1u << S10) | (1u << S20) | (1u << S40) | (1u << S50) | (1u << S51);
            }
            // With the same layer name on every segment the layer count moves at most once for the
            // whole polyline.
            seg.Layer = Item.Layer;
            // m already contains the extrusion. seg has the upright one after Reset(), so place()
            // does not apply it a second time.
            place(seg, m, Depth);
        };
        // A report entry of a segment is counted against the polyline instead.
        TDxfImportReport *outer = report_;
        TDxfImportReport inner;
        report_ = &inner;
        // A single vertex becomes a line of no length; the bulge is set to 0 because there is no
        // chord for an arc.
        if (n == 1)
            segment({Item.Verts[0].X, Item.Verts[0].Y, 0}, Item.Verts[0]);
        for (size_t i = 0; i + 1 < n; ++i)
            segment(Item.Verts[i], Item.Verts[i + 1]);
        // The closing segment takes the bulge of the last vertex.
        if (closed && n > 1)
            segment(Item.Verts[n - 1], Item.Verts[0]);
        report_ = outer;
        // Segments are complete and flat, so the range is the only thing that can rule one out.
        // Segments already placed stay, and the polyline gets a single entry however many failed.
        if (inner.Total() > 0)
            leftOut(Item, "number out of range");
        return;
    }
    if (name == "SPLINE") {
        // Equal weights cancel out and leave an ordinary spline, so only differing ones make it
        // rational.
        for (double w : Item.Weights)
            if (w != Item.Weights.front())
                return leftOut(Item, "rational");
        std::vector<double> knots = Item.Knots;
        std::vector<TDoublePoint> ctrl = Item.Ctrl;
        // Control points define the curve exactly, so fit points are used only when there are
        // none.
        if (!ctrl.empty()) {
            if (Item.Degree > 3)
                return leftOut(Item, "degree above 3");
            if (!toClampedCubic(int(Item.Degree), knots, ctrl))
                return leftOut(Item, "no curve");
        }
        // An affine map of the control points maps the whole curve, so the knots stay as they are.
        for (TDoublePoint &p : ctrl) {
            T.Apply(p.X, p.Y, p.X, p.Y);
            if (!inRange({p.X, p.Y}))
                return tooFar();
        }
        std::vector<TDoublePoint> fit;
        if (ctrl.empty()) {
            fit = Item.Fit;
            if (fit.empty())
                return leftOut(Item, "incomplete");
            for (TDoublePoint &p : fit) {
                T.Apply(p.X, p.Y, p.X, p.Y);
                if (!inRange({p.X, p.Y}))
                    return tooFar();
            }
        }
        layer(Item.Layer);
        // The spline is created only after every point has been mapped and checked, so no
        // half-filled one is left in the target.
        TSplineNode *spline = t.AddSpline();
        if (!spline)
            return;
        spline->Dirty = 0;
        if (!ctrl.empty()) {
            spline->SetKnotCount(int(knots.size()));
            for (size_t i = 0; i < knots.size(); ++i)
                spline->SetKnot(int(i), knots[i]);
            spline->NormalizeKnots();
            spline->SetCtrlCount(int(ctrl.size()));
            for (size_t i = 0; i < ctrl.size(); ++i) {
                spline->SetCtrlX(int(i), ctrl[i].X);
                spline->SetCtrlY(int(i), ctrl[i].Y);
            }
        } else {
            for (const TDoublePoint &p : fit)
                t.AddSplinePoint(p.X, p.Y);
        }
        return;
    }
    if (name == "INSERT")
        return placeInsert(Item, T, Depth);
    // Attribute templates and the closing records have no geometry of their own.
    if (name == "ATTDEF" || name == "SEQEND" || name == "VERTEX" || name == "VIEWPORT")
        return;
    // Whatever is not handled above is counted under its own name, such as TEXT.
    leftOut(Item, nullptr);
}

void TDxfReader::placeInsert(const TItem &Item, const TXform &T, int Depth) {
    // Attributes are not drawn. They are counted even when the insert itself is left out below.
    if (Item.Attribs > 0)
        report_->Add("ATTRIB", Item.Attribs);
    auto block = blocks_.find(Item.Block);
    if (std::find(external_.begin(), external_.end(), Item.Block) != external_.end())
        return leftOut(Item, "external reference");
    if (block == blocks_.end())
        return leftOut(Item, "no such block");
    if (!Item.Plane())
        return leftOut(Item, "3D");
    if (Depth >= MaxInsertDepth)
        return leftOut(Item, "nested too deep");
    // Finds a block among those now being placed, so A inserting B inserting A stops at the second
    // A.
    for (std::string_view open : inserting_)
        if (open == block->first)
            return leftOut(Item, "block inserts itself");
    double sx = Item.Given(S41) ? Item.R[S41] : 1.0, sy = Item.Given(S42) ? Item.R[S42] : 1.0;
    double rot = Item.Given(S50) ? Item.R[S50] * Pi / 180.0 : 0.0;
    double colStep = Item.R[S44], rowStep = Item.R[S45];
    // Zero spacing puts every copy on the first.
    int64_t cols = Item.Cols < 1 || colStep == 0 ? 1 : std::min(Item.Cols, MaxInserted + 1);
    int64_t rows = Item.Rows < 1 || rowStep == 0 ? 1 : std::min(Item.Rows, MaxInserted + 1);
    int64_t size = int64_t(std::min<size_t>(std::max<size_t>(block->second.size(), 1), size_t(MaxInserted)));
    // Counts are capped first so that cols * rows fits in 64 bits, and the block size is
    // multiplied in only while the grid is within the limit. A grid of 1000 by 1000 with two
    // entities gives 2,000,000 and is refused. An empty block counts as one per copy, which bounds
    // the loops too.
    int64_t copies = cols * rows > MaxInserted ? MaxInserted + 1 : cols * rows * size;
    if (inserted_ + copies > MaxInserted)
        return leftOut(Item, "too many copies");
    // The sum runs over the whole read. Nested inserts add to it again for every copy of their
    // parent, so deep nesting cannot multiply past the limit.
    inserted_ += copies;
    TDoublePoint base = blockBase_[block->first];
    double c = std::cos(rot), s = std::sin(rot);
    inserting_.push_back(block->first);
    for (int64_t r = 0; r < rows; ++r)
        for (int64_t k = 0; k < cols; ++k) {
            // In the insert's plane: scaled about the base point, turned, moved to the insert point
            // plus the grid step (the grid turns but does not scale).
            double gx = double(k) * colStep, gy = double(r) * rowStep;
            TXform m;
            m.A = c * sx, m.B = -s * sy, m.C = s * sx, m.D = c * sy;
            // Subtracting the mapped base point puts it exactly on the insert point. With base (1,
            // 0), scale 2, a turn of 90 degrees and insert point (10, 5), E is 10 and F is 3, and
            // (1, 0) lands on (10, 5).
            m.E = Item.R[S10] + c * gx - s * gy - (m.A * base.X + m.B * base.Y);
            m.F = Item.R[S20] + s * gx + c * gy - (m.C * base.X + m.D * base.Y);
            // From the inside out: the insert's own map, then its extrusion, then the map of
            // everything around it.
            TXform full = T.After(ocsOf(Item).After(m));
            for (const TItem &child : block->second)
                place(child, full, Depth + 1);
        }
    // All early returns lie before the push, so the list is balanced on every path.
    inserting_.pop_back();
}

// The current pair is (2, ENTITIES); true when the section ends properly.
bool TDxfReader::readEntities() {
    if (!skipToZero())
        return false;
    TItem item;
    TXform units;
    // The unit scale is the outermost map, so it reaches coordinates, radii and insert spacing
    // alike.
    units.A = units.D = unitScale_;
    for (;;) {
        // A file that ends with EOF but no ENDSEC still counts as complete.
        if (at("ENDSEC") || at("EOF"))
            return true;
        if (!readEntity(item))
            return false; // the file ends inside the entity: it is not delivered
        place(item, units, 0);
    }
}

TDxfImportResult TDxfReader::Read(TDxfTarget &Target, TDxfImportReport &Report) {
    target_ = &Target;
    report_ = &Report;
    if (!advance())
        return TDxfImportResult::NoEntities;
    // The marker counts only as the very first pair, where BeginEntities() puts it.
    if (code_ == 999 && value_ == OwnMarker)
        ownLayers_ = true;
    for (;;) {
        if (!at("SECTION")) {
            if (at("EOF") || !skipToZero())
                break;
            continue;
        }
        if (!advance())
            break;
        if (code_ == 2 && value_ == "HEADER") {
            readHeader();
        } else if (code_ == 2 && value_ == "BLOCKS") {
            // readBlocks() stops on the pair that closes the section, so one more skip is needed
            // to reach the next SECTION.
            if (!readBlocks())
                break;
            if (!skipToZero())
                break;
        } else if (code_ == 2 && value_ == "ENTITIES") {
            // Stopped means that the data ended or went out of step within the entities; what was
            // placed before stays in the target. Nothing after the first ENTITIES section is read.
            if (!readEntities())
                return TDxfImportResult::Stopped;
            return TDxfImportResult::Complete;
        } else if (!skipToZero()) {
            break;
        }
    }
    return TDxfImportResult::NoEntities;
}

// ---- Import ----

TDxfImportResult ImportDxfEntities(TDxfReader &Reader, TDxfTarget &Target, TDxfImportReport *Report) {
    // Takes the entries when the caller wants no report, so the reader can add to report_ without
    // testing it.
    TDxfImportReport own;
    return Reader.Read(Target, Report ? *Report : own);
}

TDxfImportResult ImportDxfFile(const std::string &FileName, TDxfTarget &Target, TDxfImportReport *Report,
                               int InchMode) {
    TDxfReader reader;
    if (!reader.Open(FileName))
        return TDxfImportResult::NoEntities;
    // Must be set before reading, since the scale is worked out while the header is read. A
    // negative InchMode sets no target unit.
    if (InchMode >= 0)
        reader.SetTargetUnit(InchMode != 0);
    return ImportDxfEntities(reader, Target, Report);
}

// ---- Entity list ----

template <class T> T *TDxfEntityList::add() {
    // Nodes owns the new node. The pointer returned stays good while the list grows, because only
    // the owning pointers move.
    auto node = std::make_unique<T>();
    node->SetLayer(layer_);
    T *p = node.get();
    Nodes.push_back(std::move(node));
    return p;
}

void TDxfEntityList::AddLine(double X1, double Y1, double X2, double Y2) {
    TLineNode *n = add<TLineNode>();
    n->Sx = X1;
    n->Sy = Y1;
    n->Ex = X2;
    n->Ey = Y2;
}

void TDxfEntityList::AddArc(double X1, double Y1, double X2, double Y2, double CX, double CY, double R) {
    TArcNode *n = add<TArcNode>();
    n->Sx = X1;
    n->Sy = Y1;
    n->Ex = X2;
    n->Ey = Y2;
    n->Cx = CX;
    n->Cy = CY;
    n->R = R;
}

void TDxfEntityList::AddCircle(double CX, double CY, double R) {
    TCircleNode *n = add<TCircleNode>();
    n->Cx = CX;
    n->Cy = CY;
    n->R = R;
}

void TDxfEntityList::AddEllipse(double CX, double CY, double R, double R1, double Ra, double Sa, double Ea,
                                double Step) {
    // Ra is in degrees but Sa and Ea are parameters in radians, as ellipseTerms() delivers them
    // and WriteEllipse() expects them.
    TEllipseNode *n = add<TEllipseNode>();
    n->Cx = CX;
    n->Cy = CY;
    n->R = R;
    n->R1 = R1;
    n->Ra = Ra;
    n->Sa = Sa;
    n->Ea = Ea;
    n->Step = Step;
}

void TDxfEntityList::AddPoint(double X, double Y) {
    TPointNode *n = add<TPointNode>();
    n->Cx = X;
    n->Cy = Y;
}

TSplineNode *TDxfEntityList::AddSpline() {
    // Remembered so that the AddSplinePoint() calls that follow reach this spline; before the
    // first spline they do nothing.
    spline_ = add<TSplineNode>();
    return spline_;
}

void TDxfEntityList::AddSplinePoint(double X, double Y) {
    if (!spline_)
        return;
    spline_->AddPoint(X, Y);
    spline_->ExtendBox(X, Y);
    spline_->SetStartPoint(0, 0);
    spline_->SetEndPoint(0, 0);
}

// ---- Writer ----

void TDxfWriter::put(const char *Code, std::string Value) {
    // Every pair takes two entries, the code and then the value, and the order of the calls is the
    // order in the file.
    Lines.emplace_back(Code);
    Lines.push_back(std::move(Value));
}

void TDxfWriter::real(const char *Code, double Value) {
    put(Code, Format("%.8f", Value));
}

// The slots are: 0 to 3 start and end point, 4 and 5 centre, 6 radius or first half axis, 7 and 8
// start and end parameter, 9 second half axis, 10 turn in degrees. Values stay from one entity to
// the next, so set every slot the next Write call uses.
void TDxfWriter::SetValue(int Index, double Value) {
    if (Index >= 0 && Index < 11)
        v_[Index] = Value;
}

// Must be the first call, because the reader looks for the marker only in the first pair. A
// negative InchMode writes no unit.
void TDxfWriter::BeginEntities(int InchMode) {
    put("999", OwnMarker);
    // The version tells readers that the file has splines and ellipses; the unit, what a length is.
    put("0", "SECTION");
    put("2", "HEADER");
    put("9", "$ACADVER");
    put("1", "AC1015");
    if (InchMode >= 0) {
        put("9", "$INSUNITS");
        put("70", InchMode ? "1" : "4");
    }
    put("0", "ENDSEC");
    put("0", "SECTION");
    put("2", "ENTITIES");
}

void TDxfWriter::EndFile() {
    put("0", "ENDSEC");
    put("0", "EOF");
}

void TDxfWriter::header(const char *Name, char Kind) {
    const char *marker = Kind == 'A'   ? "AcDbArc"
                         : Kind == 'C' ? "AcDbCircle"
                         : Kind == 'E' ? "AcDbEllipse"
                         : Kind == 'L' ? "AcDbLine"
                         : Kind == 'P' ? "AcDbPoint"
                                       : "AcDbSpline";
    put("0", Name);
    // Counts up in hexadecimal, so every entity of the file has a handle of its own.
    put("5", Format("%X", handle_++));
    put("100", "AcDbEntity");
    put("8", IntToStr(layer_));
    put("100", marker);
}

void TDxfWriter::WriteLine() {
    header("LINE", 'L');
    real("10", v_[0]);
    real("20", v_[1]);
    real("11", v_[2]);
    real("21", v_[3]);
}

void TDxfWriter::WriteArc() {
    header("ARC", 'A');
    real("10", v_[4]);
    real("20", v_[5]);
    real("40", v_[6]);
    // The angles are worked out from the two end points as seen from the centre, since the drawing
    // stores points and DXF wants degrees.
    real("50", toDegrees(LineAngleRad(v_[0] - v_[4], v_[1] - v_[5])));
    real("51", toDegrees(LineAngleRad(v_[2] - v_[4], v_[3] - v_[5])));
}

void TDxfWriter::WriteCircle() {
    header("CIRCLE", 'C');
    real("10", v_[4]);
    real("20", v_[5]);
    real("40", v_[6]);
}

void TDxfWriter::WriteEllipse() {
    header("ELLIPSE", 'E');
    double ra = v_[10] * Pi / 180.0, r = v_[6], r1 = v_[9], sa = v_[7], ea = v_[8];
    // The file's major axis is the longer one: turned a quarter, the parameters a quarter back.
    if (std::fabs(r1) > std::fabs(r)) {
        // Half axes 2 and 5 with no turn are written as 5 turned by 90 degrees with ratio 0.4, and
        // parameters pi/2 to pi become 0 to pi/2.
        std::swap(r, r1);
        ra += Pi / 2;
        double sweep = ea - sa;
        // Shifting a full turn would bring start and end to the same value, so it is written
        // plainly as 0 to 2 pi.
        if (sweep >= TwoPi - 1e-9) {
            sa = 0, ea = TwoPi;
        } else {
            sa = std::fmod(sa - Pi / 2, TwoPi);
            if (sa < 0)
                sa += TwoPi;
            ea = sa + sweep;
            if (ea > TwoPi)
                ea -= TwoPi;
        }
    }
    real("10", v_[4]);
    real("20", v_[5]);
    // The major axis is written as a vector from the centre, which carries both its length and its
    // turn.
    real("11", r * std::cos(ra));
    real("21", r * std::sin(ra));
    // A zero major axis has no ratio; 0 keeps the file free of "nan".
    real("40", r != 0.0 ? r1 / r : 0.0);
    real("41", sa);
    real("42", ea);
}

void TDxfWriter::WritePoint() {
    header("POINT", 'P');
    real("10", v_[0]);
    real("20", v_[1]);
}

// The counts must equal the number of WriteKnot(), WriteCtrlPoint() and WriteFitPoint() calls that
// follow. The degree is fixed at 3, matching the cubics the import makes.
void TDxfWriter::WriteSplineHeader(int Knots, int Ctrls, int Fits) {
    header("SPLINE", 'S');
    put("70", "0");
    put("71", "3");
    put("72", IntToStr(Knots));
    put("73", IntToStr(Ctrls));
    put("74", IntToStr(Fits));
}

void TDxfWriter::WriteKnot(double K) {
    real("40", K);
}

void TDxfWriter::WriteCtrlPoint(double X, double Y) {
    real("10", X);
    real("20", Y);
}

void TDxfWriter::WriteFitPoint(double X, double Y) {
    real("11", X);
    real("21", Y);
}

// Nothing reaches the disk before this call.
bool TDxfWriter::SaveToFile(const std::string &FileName) const {
    return SaveTextLines(FileName, Lines, true);
}

void WriteDxfEntities(TDxfWriter &Writer, const std::vector<TGraphNode *> &Nodes) {
    for (TGraphNode *node : Nodes) {
        if (!node)
            continue;
        Writer.SetLayer(node->Layer);
        auto set = [&](std::initializer_list<std::pair<int, double>> values) {
            for (auto [index, value] : values)
                Writer.SetValue(index, value);
        };
        // Class and Tag must agree, because dynamic_cast alone would also accept a derived class.
        // Nodes that match no branch, such as traces, are passed over.
        if (auto *e = dynamic_cast<TEllipseNode *>(node); e && node->Tag == 'E') {
            set({{4, e->Cx}, {5, e->Cy}, {6, e->R}, {9, e->R1}, {7, e->Sa}, {8, e->Ea}, {10, e->Ra}});
            Writer.WriteEllipse();
        } else if (auto *c = dynamic_cast<TCircleNode *>(node); c && node->Tag == 'C') {
            set({{4, c->Cx}, {5, c->Cy}, {6, c->R}});
            Writer.WriteCircle();
        } else if (auto *p = dynamic_cast<TPointNode *>(node); p && node->Tag == 'P') {
            set({{0, p->Cx}, {1, p->Cy}});
            Writer.WritePoint();
        } else if (auto *a = dynamic_cast<TArcNode *>(node); a && node->Tag == 'A') {
            set({{0, a->Sx}, {1, a->Sy}, {2, a->Ex}, {3, a->Ey}, {4, a->Cx}, {5, a->Cy}, {6, a->R}});
            Writer.WriteArc();
        } else if (auto *l = dynamic_cast<TLineNode *>(node); l && node->Tag == 'L') {
            set({{0, l->Sx}, {1, l->Sy}, {2, l->Ex}, {3, l->Ey}});
            Writer.WriteLine();
        } else if (auto *s = dynamic_cast<TSplineNode *>(node); s && node->Tag == 'S') {
            // A count of -1 (no knots) has nothing to write.
            int knots = std::max(s->KnotCount(), 0), ctrls = std::max(s->CtrlCount(), 0), fits = s->Count();
            Writer.WriteSplineHeader(knots, ctrls, fits);
            for (int i = 0; i < knots; ++i)
                Writer.WriteKnot(s->GetKnot(i));
            for (int i = 0; i < ctrls; ++i)
                Writer.WriteCtrlPoint(s->GetCtrlX(i), s->GetCtrlY(i));
            for (int i = 0; i < fits; ++i) {
                TDoublePoint pt;
                s->GetPoint(i, pt);
                Writer.WriteFitPoint(pt.X, pt.Y);
            }
        }
    }
}

bool ExportDxfFile(const std::string &FileName, const std::vector<TGraphNode *> &Nodes, int InchMode) {
    TDxfWriter writer;
    writer.BeginEntities(InchMode);
    WriteDxfEntities(writer, Nodes);
    writer.EndFile();
    return writer.SaveToFile(FileName);
}

// ---- Drawing document ----

namespace {

// Passes imported entities on to a TDraw, which it only refers to and which must outlive it.
// SetLayer() overwrites CurLayer, so the drawing keeps the layer of the last entity after an
// import.
class TDrawDxfTarget : public TDxfTarget {
public:
    explicit TDrawDxfTarget(TDraw &Draw) : draw_(Draw) {}
    void SetLayer(uint8_t Layer) override { draw_.CurLayer = Layer; }
    void AddLine(double X1, double Y1, double X2, double Y2) override { draw_.AddLine(0, X1, Y1, X2, Y2); }
    void AddArc(double X1, double Y1, double X2, double Y2, double CX, double CY, double R) override {
        draw_.AddArc(X1, Y1, X2, Y2, CX, CY, R);
    }
    void AddCircle(double CX, double CY, double R) override { draw_.AddCircle(CX, CY, R); }
    void AddEllipse(double CX, double CY, double R, double R1, double Ra, double Sa, double Ea,
                    double Step) override {
        draw_.AddEllipse(CX, CY, R, R1, Ra, Sa, Ea, Step);
    }
    void AddPoint(double X, double Y) override { draw_.AddPoint(0, X, Y); }
    TSplineNode *AddSpline() override {
        // AddSpline() of the drawing gives an index; it is kept because SetSplineData() wants it
        // for each fit point.
        spline_ = draw_.AddSpline();
        return draw_.Graph.GetSpline(spline_);
    }
    void AddSplinePoint(double X, double Y) override { draw_.SetSplineData(spline_, X, Y, 0, 0, 0, 0); }

private:
    TDraw &draw_;
    int spline_ = -1;
};

} // namespace

bool TDraw::ImportDxf(const std::string &FileName, TDxfImportReport *Report) {
    // The old drawing is cleared before the file is opened. When the result is false the graph
    // therefore holds just the entities read up to the stop, or none.
    Graph.Clear();
    TDrawDxfTarget target(*this);
    return ImportDxfFile(FileName, target, Report, GetInchMode() ? 1 : 0) == TDxfImportResult::Complete;
}

bool TDraw::ExportDxf(const std::string &FileName) {
    // The list only borrows the nodes from Graph; empty entries are passed over by
    // WriteDxfEntities().
    std::vector<TGraphNode *> nodes;
    for (int i = 0; i < Graph.Count(); ++i)
        nodes.push_back(Graph.GetNode(i));
    return ExportDxfFile(FileName, nodes, GetInchMode() ? 1 : 0);
}

void TDraw::RecalcExtents() {
    // Both the trace list and the extents are rebuilt from nothing, so calling this again does not
    // list a trace twice or keep the extent of a removed node.
    TraceIndexes.Clear();
    InitViewInfo(View);
    for (int i = 0; i < Graph.Count(); ++i) {
        TGraphNode *node = Graph.GetNode(i);
        if (!node)
            continue;
        switch (node->Tag) {
        case 'A':
            if (TArcNode *a = Graph.GetArc(i))
                ExtendBoxArc(View, a->Sx, a->Sy, a->Ex, a->Ey, a->Cx, a->Cy, a->R, a->R);
            break;
        case 'C':
            if (TCircleNode *c = Graph.GetCircle(i))
                ExtendBoxCircle(View, c->Cx, c->Cy, c->R, c->R);
            break;
        case 'E':
            if (TEllipseNode *e = Graph.GetEllipse(i))
                ExtendBoxEllipse(View, e->Cx, e->Cy, e->R, e->R1, e->Ra, e->Sa, e->Ea);
            break;
        case 'L':
            if (TLineNode *l = Graph.GetLine(i)) {
                ExtendBox(View, l->Sx, l->Sy);
                ExtendBox(View, l->Ex, l->Ey);
            }
            break;
        case 'P':
            if (TPointNode *p = Graph.GetPoint(i))
                ExtendBox(View, p->Cx, p->Cy);
            break;
        case 'S':
            if (TSplineNode *s = Graph.GetSpline(i)) {
                // Fit points lie on the curve and are preferred. Without them the control points
                // are used: the curve stays within their hull, so the box holds it but may be
                // larger than needed.
                if (s->Count() > 0) {
                    for (int k = 0; k < s->Count(); ++k) {
                        TDoublePoint p;
                        s->GetPoint(k, p);
                        ExtendBox(View, p.X, p.Y);
                    }
                } else {
                    for (int k = 0, n = s->CtrlCount(); k < n; ++k)
                        ExtendBox(View, s->GetCtrlX(k), s->GetCtrlY(k));
                }
            }
            break;
        case 'T':
            // A trace brings its own bounds, and its index is noted so that traces can be found
            // without a search of the graph.
            if (TTraceNode *t = Graph.GetTrace(i)) {
                ExtendBox(View, t->MinX, t->MinY);
                ExtendBox(View, t->MaxX, t->MaxY);
                TraceIndexes.Add(i);
            }
            break;
        }
    }
}
