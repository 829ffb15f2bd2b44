#include "drawing/DxfFiles.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numbers>

#include "drawing/DrawUnit.h"
#include "geometry/FigureUnit.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double TwoPi = 2.0 * Pi;
constexpr int GroupWindow = 23;

bool isEntityName(std::string_view s) {
    return s == "ARC" || s == "CIRCLE" || s == "ELLIPSE" || s == "LINE" || s == "POINT" || s == "POLYLINE" ||
           s == "LWPOLYLINE" || s == "SPLINE" || s == "VERTEX";
}

char entityCode(std::string_view s) {
    if (s.empty())
        return 0;
    switch (s[0]) {
    case 'L':
        return s == "LINE" ? 'L' : s == "LWPOLYLINE" ? 'W' : 0;
    case 'A':
        return s == "ARC" ? 'A' : 0;
    case 'C':
        return s == "CIRCLE" ? 'C' : 0;
    case 'P':
        return s == "POINT" ? 'P' : s == "POLYLINE" ? 'Y' : 0;
    case 'S':
        return s == "SPLINE" ? 'S' : 0;
    case 'E':
        return s == "ELLIPSE" ? 'E' : 0;
    default:
        return 0;
    }
}

// Digits with at most one '+', one '-' and one '.'; an exponent is no number.
bool plainNumber(std::string_view s) {
    int plus = 0, minus = 0, dot = 0, digits = 0;
    for (char c : s) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '+')
            ++plus;
        else if (c == '-')
            ++minus;
        else if (c == '.')
            ++dot;
        else
            return false;
    }
    return digits > 0 && plus <= 1 && minus <= 1 && dot <= 1;
}

double toDegrees(double rad) {
    return rad * 180.0 / Pi;
}

} // namespace

// ---- Queue ----

bool TDxfQueue::Pop(TDxfRecord &Record) {
    if (items_.empty())
        return false;
    Record = items_.front();
    items_.pop_front();
    return true;
}

// ---- Bulges ----

void BulgeToArc(double X1, double Y1, double X2, double Y2, double B, double &CX, double &CY, double &R) {
    double mx = (X1 + X2) / 2.0, my = (Y1 + Y2) / 2.0;
    if (B == 1.0 || B == -1.0) {
        CX = mx;
        CY = my;
    } else {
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

void TDxfReader::AddBulgeSegment(double X1, double Y1, double X2, double Y2, double Bulge) {
    if (Bulge == 0.0) {
        queue_.Push('L', X1, Y1);
        queue_.Push('L', X2, Y2);
        return;
    }
    double cx, cy, r;
    BulgeToArc(X1, Y1, X2, Y2, Bulge, cx, cy, r);
    if (Bulge < 0.0) {
        queue_.Push('A', X2, Y2);
        queue_.Push('A', X1, Y1);
    } else {
        queue_.Push('A', X1, Y1);
        queue_.Push('A', X2, Y2);
    }
    queue_.Push('A', cx, cy);
    queue_.Push('A', r, r);
}

// ---- Reader: lines ----

bool TDxfReader::Open(const std::string &FileName) {
    std::string bytes;
    if (!ReadFileBytes(FileName, bytes)) {
        OpenBytes({});
        return false;
    }
    OpenBytes(std::move(bytes));
    return true;
}

void TDxfReader::OpenBytes(std::string Bytes) {
    text_ = std::move(Bytes);
    if (text_.starts_with("\xEF\xBB\xBF"))
        text_.erase(0, 3);
    cursor_ = 0;
    for (double &v : v_)
        v = 0;
    queue_.Clear();
    LayerCounter = 0;
    LastLayer.clear();
    CtrlCount = FitCount = KnotCount = 0;
    failed_ = false;
}

std::string_view TDxfReader::lineAt(int64_t pos, int64_t &next) const {
    int64_t size = int64_t(text_.size());
    if (pos < 0 || pos >= size) {
        next = size;
        return {};
    }
    const char *base = text_.data();
    const void *nl = std::memchr(base + pos, '\n', size_t(size - pos));
    int64_t end = nl ? static_cast<const char *>(nl) - base : size;
    next = nl ? end + 1 : size;
    int64_t b = pos;
    while (b < end && static_cast<unsigned char>(base[b]) <= ' ')
        ++b;
    while (end > b && static_cast<unsigned char>(base[end - 1]) <= ' ')
        --end;
    return std::string_view(base + b, size_t(end - b));
}

std::string_view TDxfReader::lineAt(int64_t pos) const {
    int64_t next;
    return lineAt(pos, next);
}

bool TDxfReader::nextPair(int64_t &pos, std::string_view &code, int64_t &valuePos) const {
    int64_t size = int64_t(text_.size());
    if (pos >= size)
        return false;
    code = lineAt(pos, valuePos);
    if (valuePos >= size)
        return false;
    pos = nextLine(valuePos);
    return true;
}

int64_t TDxfReader::nextLine(int64_t pos) const {
    int64_t next;
    lineAt(pos, next);
    return next;
}

double TDxfReader::number(int64_t pos, double def) const {
    std::string_view s = lineAt(pos);
    double value = def;
    if (plainNumber(s) && TryStrToFloat(s, value))
        return value;
    return def;
}

int TDxfReader::integer(int64_t pos) const {
    int64_t value = StrToIntDef(lineAt(pos), 0);
    return int(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

int64_t TDxfReader::FindGroup(std::string_view Code, int64_t From) const {
    if (From < 0)
        return -1;
    int64_t size = int64_t(text_.size());
    int64_t pos = From;
    for (int i = 0; i < GroupWindow && pos < size; ++i) {
        int64_t next;
        std::string_view s = lineAt(pos, next);
        if (s == Code)
            return next < size ? next : -1;
        if (isEntityName(s))
            return -1;
        pos = next;
    }
    return -1;
}

bool TDxfReader::FindEntities() {
    int64_t size = int64_t(text_.size());
    for (int64_t pos = 0; pos < size;) {
        int64_t next;
        if (lineAt(pos, next) == "ENTITIES") {
            cursor_ = pos;
            return true;
        }
        pos = next;
    }
    return false;
}

// ---- Reader: entities ----

bool TDxfReader::groups(int64_t &pos, std::initializer_list<std::pair<const char *, int>> codes) {
    for (const auto &[code, slot] : codes) {
        int64_t p = FindGroup(code, pos);
        if (p < 0)
            return false;
        v_[slot] = number(p, 0.0);
        // The next group is searched after this value, so a value that reads like a code is skipped.
        pos = nextLine(p);
    }
    return true;
}

// The layer is looked for as code/value pairs, so a handle "8" is never taken for its code.
void TDxfReader::readLayer() {
    chain_ = cursor_;
    int64_t size = int64_t(text_.size());
    int64_t pos = cursor_, p = -1;
    for (int i = 0; i < GroupWindow && pos < size; i += 2) {
        int64_t valuePos;
        std::string_view code = lineAt(pos, valuePos);
        if (code == "8") {
            p = valuePos < size ? valuePos : -1;
            break;
        }
        if (isEntityName(code) || isEntityName(lineAt(valuePos)))
            break;
        pos = nextLine(valuePos);
    }
    if (p < 0)
        return;
    std::string_view name = lineAt(p);
    if (name != LastLayer) {
        LastLayer.assign(name);
        LayerCounter = LayerCounter >= 9 ? 0 : LayerCounter + 1;
    }
    chain_ = nextLine(p);
}

char TDxfReader::NextEntity() {
    if (failed_)
        return '*';
    if (queue_.Count() > 0)
        return popEntity();
    int64_t size = int64_t(text_.size());
    char code = 0;
    while (cursor_ < size && !code) {
        int64_t next;
        code = entityCode(lineAt(cursor_, next));
        cursor_ = next;
    }
    if (!code)
        return '*';
    for (double &v : v_)
        v = 0;
    readLayer();
    bool ok = false;
    switch (code) {
    case 'L':
        ok = readLine();
        break;
    case 'P':
        ok = readPoint();
        break;
    case 'C':
        ok = readCircle(false);
        break;
    case 'A':
        ok = readCircle(true);
        break;
    case 'E':
        ok = readEllipse();
        break;
    case 'Y':
        ok = readPolyline();
        break;
    case 'W':
        ok = readLwPolyline();
        break;
    case 'S':
        ok = readSpline();
        break;
    }
    if (ok && (code == 'Y' || code == 'W' || code == 'S'))
        ok = queue_.Count() > 0;
    if (!ok) {
        failed_ = true;
        queue_.Clear();
        return '*';
    }
    return queue_.Count() > 0 ? popEntity() : code;
}

char TDxfReader::popEntity() {
    char type = queue_.PeekType();
    int n = type == 'L' ? 2 : type == 'A' ? 4 : 1;
    if (queue_.Count() < n) {
        failed_ = true;
        queue_.Clear();
        return '*';
    }
    for (double &v : v_)
        v = 0;
    TDxfRecord r;
    for (int i = 0; i < n; ++i) {
        queue_.Pop(r);
        if (i < 3) {
            v_[2 * i] = r.X;
            v_[2 * i + 1] = r.Y;
        } else {
            v_[6] = r.X;
        }
    }
    return type;
}

bool TDxfReader::PopQueued() {
    TDxfRecord r;
    if (!queue_.Pop(r))
        return false;
    v_[0] = r.X;
    v_[1] = r.Y;
    return true;
}

void TDxfReader::SkipQueued() {
    TDxfRecord r;
    for (int i = 0; i < FitCount && queue_.Pop(r); ++i) {
    }
}

bool TDxfReader::readLine() {
    int64_t pos = chain_;
    if (!groups(pos, {{"10", 0}, {"20", 1}, {"11", 2}, {"21", 3}}))
        return false;
    cursor_ = pos;
    return true;
}

bool TDxfReader::readPoint() {
    int64_t pos = chain_;
    if (!groups(pos, {{"10", 0}, {"20", 1}}))
        return false;
    cursor_ = pos;
    return true;
}

bool TDxfReader::readCircle(bool arc) {
    int64_t pos = chain_;
    if (!groups(pos, {{"10", 4}, {"20", 5}, {"40", 6}}))
        return false;
    if (arc && !groups(pos, {{"50", 7}, {"51", 8}}))
        return false;
    cursor_ = pos;
    int64_t pz = FindGroup("230", chain_);
    double z = pz >= 0 ? number(pz, 1.0) : 1.0;
    if (arc) {
        double a = v_[7] * Pi / 180.0, b = v_[8] * Pi / 180.0;
        v_[0] = v_[4] + v_[6] * std::cos(a);
        v_[1] = v_[5] + v_[6] * std::sin(a);
        v_[2] = v_[4] + v_[6] * std::cos(b);
        v_[3] = v_[5] + v_[6] * std::sin(b);
        v_[0] *= z;
        v_[2] *= z;
        if (z < 0) {
            std::swap(v_[0], v_[2]);
            std::swap(v_[1], v_[3]);
        }
    }
    v_[4] *= z;
    return true;
}

bool TDxfReader::readEllipse() {
    int64_t pos = chain_;
    if (!groups(pos, {{"10", 0}, {"20", 1}, {"11", 2}, {"21", 3}, {"40", 9}, {"41", 7}, {"42", 8}}))
        return false;
    cursor_ = pos;
    double ratio = v_[9];
    double sa = v_[7], ea = v_[8];
    if (std::fabs(sa - TwoPi) <= 0.001)
        sa = 0.0;
    else if (sa >= TwoPi)
        sa -= TwoPi;
    // A full turn written rounded (up or down) stays a full turn.
    if (std::fabs(ea - TwoPi) <= 0.001)
        ea = TwoPi;
    else if (ea >= TwoPi)
        ea -= TwoPi;
    // The end always lies above the start, less than a turn further unless the sweep is full.
    if (ea <= sa)
        ea = sa + std::fmod(ea - sa, TwoPi) + TwoPi;
    v_[7] = sa;
    v_[8] = ea;
    v_[6] = std::hypot(v_[2], v_[3]);
    v_[9] = v_[6] * ratio;
    v_[10] = toDegrees(LineAngleRad(v_[2], v_[3]));
    v_[4] = v_[0];
    v_[5] = v_[1];
    return true;
}

// Old-style polylines are read as code/value pairs, so a VERTEX handle such as "42" or a layer
// named "20" is never taken for a group code.
bool TDxfReader::readPolyline() {
    int64_t pos = cursor_;
    double z = 1.0;
    bool closed = false;
    for (;;) {
        std::string_view code;
        int64_t valuePos;
        if (!nextPair(pos, code, valuePos))
            return false;
        std::string_view value = lineAt(valuePos);
        if (code == "0") {
            if (value == "VERTEX")
                break;
            return false;
        }
        if (code == "230")
            z = number(valuePos, 1.0);
        else if (code == "70")
            closed = integer(valuePos) == 1;
    }
    // A mirroring extrusion flips X only, and with it the turning sense of every bulge.
    double bulgeSign = z < 0 ? -1.0 : 1.0;
    double x = 0, y = 0, bulge = 0, firstX = 0, firstY = 0, lastX = 0, lastY = 0;
    int count = 0;
    for (;;) {
        std::string_view code;
        int64_t valuePos;
        if (!nextPair(pos, code, valuePos))
            return false;
        std::string_view value = lineAt(valuePos);
        if (code == "0") {
            if (value == "SEQEND")
                break;
            if (value != "VERTEX")
                return false;
        } else if (code == "10") {
            x = number(valuePos, 0.0) * z;
        } else if (code == "20") {
            y = number(valuePos, 0.0);
            if (count == 0) {
                firstX = x;
                firstY = y;
            } else {
                AddBulgeSegment(lastX, lastY, x, y, bulge);
                bulge = 0;
            }
            lastX = x;
            lastY = y;
            ++count;
        } else if (code == "42") {
            bulge = number(valuePos, 0.0) * bulgeSign;
        }
    }
    cursor_ = pos;
    if (count == 1)
        AddBulgeSegment(firstX, firstY, firstX, firstY, 0.0);
    else if (closed && count > 1)
        AddBulgeSegment(lastX, lastY, firstX, firstY, bulge);
    return true;
}

bool TDxfReader::readLwPolyline() {
    int64_t p90 = FindGroup("90", chain_);
    int64_t p70 = p90 >= 0 ? FindGroup("70", nextLine(p90)) : -1;
    if (p70 < 0)
        return false;
    int64_t wanted = std::max(integer(p90), 0);
    bool closed = integer(p70) == 1;
    int64_t pz = FindGroup("230", chain_);
    double z = pz >= 0 ? number(pz, 1.0) : 1.0;
    struct Vertex {
        double X, Y, Bulge;
    };
    std::vector<Vertex> vertices;
    int64_t size = int64_t(text_.size());
    int64_t pos = nextLine(p70);
    double x = 0;
    cursor_ = size;
    std::string_view code;
    for (int64_t valuePos; nextPair(pos, code, valuePos);) {
        if (code == "0") {
            cursor_ = valuePos; // the next entity's name
            break;
        }
        if (code == "10") {
            x = number(valuePos, 0.0);
        } else if (code == "20") {
            if (int64_t(vertices.size()) < wanted)
                vertices.push_back({x, number(valuePos, 0.0), 0.0});
        } else if (code == "42") {
            // After the counted vertices this is the closing segment's bulge.
            if (!vertices.empty())
                vertices.back().Bulge = number(valuePos, 0.0);
        } else if (code == "230") {
            z = number(valuePos, 1.0);
        }
    }
    double bulgeSign = z < 0 ? -1.0 : 1.0;
    for (Vertex &v : vertices) {
        v.X *= z;
        v.Bulge *= bulgeSign;
    }
    size_t n = vertices.size();
    for (size_t i = 0; i + 1 < n; ++i)
        AddBulgeSegment(vertices[i].X, vertices[i].Y, vertices[i + 1].X, vertices[i + 1].Y,
                        vertices[i].Bulge);
    if (n == 1)
        AddBulgeSegment(vertices[0].X, vertices[0].Y, vertices[0].X, vertices[0].Y, 0.0);
    else if (closed && n > 1)
        AddBulgeSegment(vertices[n - 1].X, vertices[n - 1].Y, vertices[0].X, vertices[0].Y,
                        vertices[n - 1].Bulge);
    return true;
}

bool TDxfReader::readSpline() {
    int64_t pos = chain_;
    int claimed[4] = {0, 0, 0, 0};
    const char *codes[4] = {"70", "72", "73", "74"};
    for (int i = 0; i < 4; ++i) {
        int64_t p = FindGroup(codes[i], pos);
        if (p >= 0) {
            claimed[i] = integer(p);
            pos = nextLine(p);
        }
    }
    std::vector<double> knots;
    std::vector<TDoublePoint> ctrl, fit;
    int64_t size = int64_t(text_.size());
    double cx = 0, fx = 0;
    cursor_ = size;
    std::string_view code;
    for (int64_t valuePos; nextPair(pos, code, valuePos);) {
        if (code == "0") {
            cursor_ = valuePos; // the next entity's name
            break;
        }
        if (code == "40") {
            if (int64_t(knots.size()) < claimed[1])
                knots.push_back(number(valuePos, 0.0));
        } else if (code == "10") {
            cx = number(valuePos, 0.0);
        } else if (code == "20") {
            if (int64_t(ctrl.size()) < claimed[2])
                ctrl.push_back({cx, number(valuePos, 0.0)});
        } else if (code == "11") {
            fx = number(valuePos, 0.0);
        } else if (code == "21") {
            if (int64_t(fit.size()) < claimed[3])
                fit.push_back({fx, number(valuePos, 0.0)});
        }
    }
    for (double k : knots)
        queue_.Push('S', k, k);
    for (const TDoublePoint &p : ctrl)
        queue_.Push('S', p.X, p.Y);
    if (claimed[0] == 1 && !ctrl.empty()) {
        queue_.Push('S', ctrl[0].X, ctrl[0].Y);
        ctrl.push_back(ctrl[0]);
    }
    for (const TDoublePoint &p : fit)
        queue_.Push('S', p.X, p.Y);
    KnotCount = int(knots.size());
    CtrlCount = int(ctrl.size());
    FitCount = int(fit.size());
    return true;
}

// ---- Import ----

TDxfImportResult ImportDxfEntities(TDxfReader &Reader, TDxfTarget &Target) {
    if (!Reader.FindEntities())
        return TDxfImportResult::NoEntities;
    for (;;) {
        char code = Reader.NextEntity();
        if (code == '*')
            break;
        Target.SetLayer(uint8_t(Reader.LayerCounter));
        auto v = [&](int i) { return Reader.Value(i); };
        switch (code) {
        case 'A':
            Target.AddArc(v(0), v(1), v(2), v(3), v(4), v(5), v(6));
            break;
        case 'C':
            Target.AddCircle(v(4), v(5), v(6));
            break;
        case 'E':
            Target.AddEllipse(v(4), v(5), v(6), v(9), v(10), v(7), v(8), 0.001);
            break;
        case 'L':
            Target.AddLine(v(0), v(1), v(2), v(3));
            break;
        case 'P':
            Target.AddPoint(v(0), v(1));
            break;
        case 'S': {
            TSplineNode *spline = Target.AddSpline();
            // The record NextEntity delivered comes first, whichever list it starts.
            bool first = true;
            auto take = [&](double &x, double &y) {
                if (!first && !Reader.PopQueued())
                    return false;
                first = false;
                x = v(0);
                y = v(1);
                return true;
            };
            double x, y;
            if (spline) {
                spline->Dirty = 0;
                if (Reader.KnotCount >= 1) {
                    spline->SetKnotCount(Reader.KnotCount);
                    for (int i = 0; i < Reader.KnotCount && take(x, y); ++i)
                        spline->SetKnot(i, x);
                    spline->NormalizeKnots();
                }
                if (Reader.CtrlCount >= 1) {
                    spline->SetCtrlCount(Reader.CtrlCount);
                    for (int i = 0; i < Reader.CtrlCount && take(x, y); ++i) {
                        spline->SetCtrlX(i, x);
                        spline->SetCtrlY(i, y);
                    }
                } else if (Reader.KnotCount == 0) {
                    for (int i = 0; i < Reader.FitCount && take(x, y); ++i)
                        Target.AddSplinePoint(x, y);
                }
            }
            Reader.SkipQueued();
            break;
        }
        }
    }
    return Reader.Failed() ? TDxfImportResult::Stopped : TDxfImportResult::Complete;
}

TDxfImportResult ImportDxfFile(const std::string &FileName, TDxfTarget &Target) {
    TDxfReader reader;
    if (!reader.Open(FileName))
        return TDxfImportResult::NoEntities;
    return ImportDxfEntities(reader, Target);
}

// ---- Entity list ----

template <class T> T *TDxfEntityList::add() {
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
    Lines.emplace_back(Code);
    Lines.push_back(std::move(Value));
}

void TDxfWriter::real(const char *Code, double Value) {
    put(Code, Format("%.8f", Value));
}

void TDxfWriter::SetValue(int Index, double Value) {
    if (Index >= 0 && Index < 11)
        v_[Index] = Value;
}

void TDxfWriter::BeginEntities() {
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
    put("5", IntToStr(handle_++));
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
    double ra = v_[10] * Pi / 180.0;
    real("10", v_[4]);
    real("20", v_[5]);
    real("11", v_[6] * std::cos(ra));
    real("21", v_[6] * std::sin(ra));
    // A zero major axis has no ratio; 0 keeps the file free of "nan".
    real("40", v_[6] != 0.0 ? v_[9] / v_[6] : 0.0);
    real("41", v_[7]);
    real("42", v_[8]);
}

void TDxfWriter::WritePoint() {
    header("POINT", 'P');
    real("10", v_[0]);
    real("20", v_[1]);
}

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

bool ExportDxfFile(const std::string &FileName, const std::vector<TGraphNode *> &Nodes) {
    TDxfWriter writer;
    writer.BeginEntities();
    WriteDxfEntities(writer, Nodes);
    writer.EndFile();
    return writer.SaveToFile(FileName);
}

// ---- Drawing document ----

namespace {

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
        spline_ = draw_.AddSpline();
        return draw_.Graph.GetSpline(spline_);
    }
    void AddSplinePoint(double X, double Y) override { draw_.SetSplineData(spline_, X, Y, 0, 0, 0, 0); }

private:
    TDraw &draw_;
    int spline_ = -1;
};

} // namespace

bool TDraw::ImportDxf(const std::string &FileName) {
    Graph.Clear();
    TDrawDxfTarget target(*this);
    return ImportDxfFile(FileName, target) == TDxfImportResult::Complete;
}

bool TDraw::ExportDxf(const std::string &FileName) {
    std::vector<TGraphNode *> nodes;
    for (int i = 0; i < Graph.Count(); ++i)
        nodes.push_back(Graph.GetNode(i));
    return ExportDxfFile(FileName, nodes);
}

void TDraw::RecalcExtents() {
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
            if (TTraceNode *t = Graph.GetTrace(i)) {
                ExtendBox(View, t->MinX, t->MinY);
                ExtendBox(View, t->MaxX, t->MaxY);
                TraceIndexes.Add(i);
            }
            break;
        }
    }
}
