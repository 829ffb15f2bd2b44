/*
 * Packs path elements into runs of flat records, a head followed by the arc centres and UV parts
 * it needs, and unpacks them again through a shared cursor. AddElement, GetElement and layoutOf
 * depend on one follower order, so they must change together. A walk calls SeekElementBack to
 * reach an element and GetElement to read it; both steer by cursor_ and forward_, which First and
 * Last set up. SyncLists uses this walk to pair the pieces of two plain XY paths by their share of
 * a section, while transforms and corner edits work on the records directly.
 */
#include "geometry/TraceList.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/FigureUnit.h"

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double TwoPi = 2.0 * Pi;
constexpr double DegToRad = Pi / 180.0;
constexpr double MarkerEps = 0.001;  // special points and element starts
constexpr double SyncEps = 0.001;    // piece and section lengths while merging
constexpr double FractionEps = 0.01; // equal fractions while merging
constexpr double TaperRadiusEps = 0.00001;
constexpr double InsideEps = 0.00001; // boundary of the contour test
constexpr double SkipEps = 0.000001;  // chords the contour test skips
constexpr double CornerEps = 0.0001;
constexpr double CornerReach = 5.0; // construction points on the legs

// Kind 0 is neither a head nor a special point, so a read outside the list stops SeekElementBack
// and makes GetElement report no element.
const TTraceRecord emptyRecord() {
    TTraceRecord r;
    r.CutKind = 1;
    return r;
}

bool isArcFollower(uint8_t kind) {
    return kind == tkCW || kind == tkCCW;
}

bool isUVFollower(uint8_t kind) {
    return kind == tkUVLine || isArcFollower(kind);
}

// Any kind other than 1 and 2, including 0, is stored as a counter-clockwise arc, so callers must
// set UVKind before packing a four-axis element.
uint8_t uvRecordKind(uint8_t uvKind) {
    return uvKind == 1 ? tkUVLine : uvKind == 2 ? tkCW : tkCCW;
}

uint8_t uvKindOf(uint8_t recordKind) {
    return recordKind == tkUVLine ? 1 : recordKind == tkCW ? 2 : 3;
}

// The followers each head needs; a follower slot accepts the kinds in its set.
std::vector<std::vector<uint8_t>> layoutOf(uint8_t head) {
    const std::vector<uint8_t> arcData{tkArcData}, uv{tkUVLine, tkCW, tkCCW}, uvArc{tkCW, tkCCW},
        uvLine{tkUVLine};
    // Slots stand in the order AddElement writes them. For an arc-arc head that is the XY arc (12
    // or 13), the UV arc's end points (12 or 13 again), then the UV arc's centre (9).
    switch (head) {
    case tkLine:
        return {};
    case tkArcCW:
    case tkArcCCW:
        return {arcData};
    case tkLineLine:
        return {uv};
    case tkLineArc:
        return {uvArc, arcData};
    case tkArcLine:
        return {uvArc, uvLine};
    case tkArcArc:
        return {uvArc, uvArc, arcData};
    default:
        return {};
    }
}

// Folds "has a radius" and the radius into one number: 0 means no radius, 1 a radius of zero, and
// anything above is the radius plus one. A radius of 2.5 is stored as 3.5, and GetElement
// subtracts the 1 again.
double taperCode(const TTraceElement &e) {
    if (e.XYSense != 1)
        return 0.0;
    return e.Sy > TaperRadiusEps ? e.Sy + 1.0 : 1.0;
}

// A zero-length direction gives the zero vector instead of a division by zero.
TDoublePoint unit(double dx, double dy) {
    double l = std::hypot(dx, dy);
    return l > 0 ? TDoublePoint{dx / l, dy / l} : TDoublePoint{};
}

} // namespace

bool IsHeadKind(uint8_t Kind) {
    return Kind >= tkLine && Kind <= tkArcArc;
}

bool IsSpecialKind(uint8_t Kind) {
    return (Kind >= tkEparPoint && Kind <= tkCorresponding) || (Kind >= tkTaperOff && Kind <= tkTaperRight);
}

// The padding brings the record to its fixed size: 1 + 7 + 4 * 8 + 1 + 1 + 6 = 48 bytes.
// ReadTraceRecord skips the same gaps, so both must change together with TraceRecordBytes.
void WriteTraceRecord(TByteWriter &Stream, const TTraceRecord &Rec) {
    Stream.WriteByte(Rec.Kind);
    Stream.WriteZeros(7);
    for (double v : {Rec.A, Rec.B, Rec.C, Rec.D})
        Stream.WriteDouble(v);
    Stream.WriteByte(Rec.CutKind);
    Stream.WriteByte(Rec.Flag);
    Stream.WriteZeros(6);
}

bool ReadTraceRecord(TByteReader &Stream, TTraceRecord &Rec) {
    if (Stream.Remaining() < size_t(TraceRecordBytes)) {
        Stream.Skip(size_t(TraceRecordBytes));
        return false;
    }
    TTraceRecord r;
    Stream.ReadByte(r.Kind);
    Stream.Skip(7);
    for (double *v : {&r.A, &r.B, &r.C, &r.D})
        Stream.ReadDouble(*v);
    Stream.ReadByte(r.CutKind);
    Stream.ReadByte(r.Flag);
    Stream.Skip(6);
    Rec = r;
    return true;
}

void MakeTraceRecord(uint8_t Kind, uint8_t CutKind, uint8_t Flag, double A, double B, double C, double D,
                     TTraceRecord &Rec) {
    Rec = TTraceRecord{Kind, A, B, C, D, CutKind, Flag};
}

void ReverseTraceElement(const TTraceElement &Src, TTraceElement &Dst) {
    Dst = Src;
    if (IsSpecialKind(Src.Kind)) {
        // A clear angle point is a switch, so running the path backwards turns on into off: a
        // value of 0 or less becomes 1, and a positive one becomes 0.
        if (Src.Kind == tkClearAngle)
            Dst.Sx = Src.Sx <= 0.0 ? 1.0 : 0.0;
        return;
    }
    // Only the ends trade places; centres and radii describe the same circle in either direction
    // and stay as copied.
    std::swap(Dst.Sx, Dst.Ex);
    std::swap(Dst.Sy, Dst.Ey);
    if (Src.Kind >= tkLineLine && Src.Kind <= tkArcArc) {
        std::swap(Dst.Su, Dst.Eu);
        std::swap(Dst.Sv, Dst.Ev);
    }
    // Run backwards, the cut-in becomes the cut-out and the other way round; kinds 1 and 3 read
    // the same in both directions.
    if (Src.CutKind == 0)
        Dst.CutKind = 2;
    else if (Src.CutKind == 2)
        Dst.CutKind = 0;
    auto flip = [](uint8_t sense) -> uint8_t { return sense == 2 ? 3 : 2; };
    // A plain arc carries its direction in the head kind as well as in XYSense, so both change. In
    // four-axis elements the head kind only names the shapes, so just the sense of each arc part
    // flips.
    switch (Src.Kind) {
    case tkArcCW:
        Dst.Kind = tkArcCCW;
        Dst.XYSense = 3;
        break;
    case tkArcCCW:
        Dst.Kind = tkArcCW;
        Dst.XYSense = 2;
        break;
    case tkLineArc:
        Dst.UVKind = flip(Src.UVKind);
        break;
    case tkArcLine:
        Dst.XYSense = flip(Src.XYSense);
        break;
    case tkArcArc:
        Dst.UVKind = flip(Src.UVKind);
        Dst.XYSense = flip(Src.XYSense);
        break;
    default:
        break;
    }
}

double TraceElementLength(const TTraceElement &Elem) {
    switch (Elem.Kind) {
    case tkLine:
    case tkLineLine:
    case tkLineArc:
        return Distance(Elem.Sx, Elem.Sy, Elem.Ex, Elem.Ey);
    case tkArcCW:
    case tkArcCCW:
    case tkArcLine:
    case tkArcArc: {
        // Exchanging the two ends for a clockwise arc lets the same angle function deliver the
        // sweep for both directions.
        double sweep = Elem.XYSense == 3 ? VertexAngle(Elem.Sx, Elem.Sy, Elem.Ex, Elem.Ey, Elem.Cx, Elem.Cy)
                                         : VertexAngle(Elem.Ex, Elem.Ey, Elem.Sx, Elem.Sy, Elem.Cx, Elem.Cy);
        // A sweep of zero is taken as a full circle, not as an empty arc: with R = 10 it gives 360
        // * Pi / 180 * 10, about 62.83.
        if (sweep <= 0.0)
            sweep += 360.0;
        return sweep * DegToRad * Elem.R;
    }
    default:
        return 0.0;
    }
}

// ---- TNodeList ----

void TNodeList::Clear() {
    records_.clear();
    cursor_ = 0;
    forward_ = true;
}

// Without the self-check, Clear would empty the source before it is copied. Clear is virtual, so a
// TTraceList also resets its carried UV point; the cursor is not taken over from the source.
void TNodeList::Assign(const TNodeList &Source) {
    if (&Source == this)
        return;
    Clear();
    records_ = Source.records_;
}

int TNodeList::AddRecord(const TTraceRecord &Rec) {
    records_.push_back(Rec);
    return Count() - 1;
}

void TNodeList::GetCurrent(TTraceRecord &Rec) const {
    Rec = Record(cursor_);
}

// Failing at the last record still moves the cursor to Count(), where reads give the empty record.
// GetElement can therefore step past the final element without a special case.
bool TNodeList::Next() {
    if (cursor_ + 1 >= Count()) {
        cursor_ = Count();
        return false;
    }
    ++cursor_;
    return true;
}

// Unlike Next, this stays on record 0 when it fails, so a backward walk has to end on the result
// and not on the record it reads.
bool TNodeList::Prior() {
    if (cursor_ - 1 < 0) {
        cursor_ = 0;
        return false;
    }
    --cursor_;
    return true;
}

void TNodeList::GetAt(int Index, TTraceRecord &Rec) {
    cursor_ = Index;
    GetCurrent(Rec);
}

bool TNodeList::First() {
    cursor_ = 0;
    forward_ = true;
    return Count() >= 1;
}

// An empty list keeps its cursor and walking direction, whereas First sets both even when there is
// nothing to read.
bool TNodeList::Last() {
    if (Count() < 1)
        return false;
    cursor_ = Count() - 1;
    forward_ = false;
    return true;
}

TTraceRecord TNodeList::Record(int Index) const {
    return Index >= 0 && Index < Count() ? records_[size_t(Index)] : emptyRecord();
}

void TNodeList::PutRecord(int Index, const TTraceRecord &Rec) {
    if (Index >= 0 && Index < Count())
        records_[size_t(Index)] = Rec;
}

// Index may equal Count(), which appends. The cursor is a plain index and is not adjusted, so
// after an insertion before it, it names the record that used to come earlier.
void TNodeList::InsertRecord(int Index, const TTraceRecord &Rec) {
    if (Index >= 0 && Index <= Count())
        records_.insert(records_.begin() + Index, Rec);
}

void TNodeList::DeleteRecord(int Index) {
    if (Index >= 0 && Index < Count())
        records_.erase(records_.begin() + Index);
}

// ---- TTraceList: packing ----

void TTraceList::Clear() {
    TNodeList::Clear();
    // The carried point belongs to the last element read, so it must not survive into a new path.
    CarryX = CarryY = 0;
}

bool TTraceList::AddElement(const TTraceElement &Elem) {
    const uint8_t k = Elem.Kind, ck = Elem.CutKind, fl = Elem.Flag;
    if (IsSpecialKind(k)) {
        // Taper points keep their radius the way GetElement decodes it.
        double b = (k >= tkTaperOff) ? taperCode(Elem) : Elem.Sy;
        AddRecord({k, Elem.Sx, b, Elem.Ex, Elem.Ey, ck, fl});
        return false;
    }
    if (!IsHeadKind(k))
        return false;
    AddRecord({k, Elem.Sx, Elem.Sy, Elem.Ex, Elem.Ey, ck, fl});
    // Each follower repeats the head's cut kind and flag, but GetElement takes both from the head
    // alone.
    auto uvPart = [&] { AddRecord({uvRecordKind(Elem.UVKind), Elem.Su, Elem.Sv, Elem.Eu, Elem.Ev, ck, fl}); };
    auto uvArc = [&] { AddRecord({tkArcData, Elem.Cu, Elem.Cv, Elem.Ruv, Elem.Ruv, ck, fl}); };
    switch (k) {
    case tkArcCW:
    case tkArcCCW:
        AddRecord({tkArcData, Elem.Cx, Elem.Cy, Elem.R, Elem.R, ck, fl});
        break;
    case tkLineLine:
    case tkLineArc:
        uvPart();
        if (k == tkLineArc)
            uvArc();
        break;
    case tkArcLine:
    case tkArcArc:
        // The head kind does not tell the direction of its XY arc, so the first follower does. It
        // shares kinds 12 and 13 with UV arcs but holds a centre and radius instead of two end
        // points; only its place right behind the head tells them apart, and mapRecords depends on
        // that.
        AddRecord({uint8_t(Elem.XYSense == 2 ? tkCW : tkCCW), Elem.Cx, Elem.Cy, Elem.R, Elem.R, ck, fl});
        uvPart();
        if (k == tkArcArc)
            uvArc();
        break;
    default:
        break;
    }
    return true;
}

bool TTraceList::GetElement(bool Advance, TTraceElement &Elem) {
    // Kept because reading followers moves the cursor, while a backward walk has to continue from
    // the head.
    const int entry = cursor_;
    TTraceRecord r;
    GetCurrent(r);
    Elem = TTraceElement{};
    Elem.Kind = r.Kind;
    Elem.CutKind = r.CutKind;
    Elem.Flag = r.Flag;
    auto next = [&] {
        Next();
        TTraceRecord f;
        GetCurrent(f);
        return f;
    };
    if (IsHeadKind(r.Kind)) {
        Elem.Sx = r.A;
        Elem.Sy = r.B;
        Elem.Ex = r.C;
        Elem.Ey = r.D;
        // A plain XY element has no UV record, so its UV start is the end left by the element read
        // before it. At record 0 nothing precedes it and its own start is used. The carried value
        // fits only when elements are read in list order.
        Elem.Su = cursor_ != 0 ? CarryX : Elem.Sx;
        Elem.Sv = cursor_ != 0 ? CarryY : Elem.Sy;
        auto readXYArc = [&](const TTraceRecord &f) {
            Elem.Cx = f.A;
            Elem.Cy = f.B;
            Elem.R = f.C;
        };
        auto readUV = [&] {
            TTraceRecord f = next();
            Elem.UVKind = uvKindOf(f.Kind);
            Elem.Su = f.A;
            Elem.Sv = f.B;
            Elem.Eu = f.C;
            Elem.Ev = f.D;
            CarryX = Elem.Eu;
            CarryY = Elem.Ev;
        };
        auto readUVArc = [&] {
            TTraceRecord f = next();
            Elem.Cu = f.A;
            Elem.Cv = f.B;
            Elem.Ruv = f.C;
        };
        switch (r.Kind) {
        case tkLine:
            Elem.XYSense = 1;
            CarryX = Elem.Ex;
            CarryY = Elem.Ey;
            break;
        case tkArcCW:
        case tkArcCCW:
            // Works because the plain arc head kinds, 2 and 3, have the same values as the sense
            // codes.
            Elem.XYSense = r.Kind;
            CarryX = Elem.Ex;
            CarryY = Elem.Ey;
            readXYArc(next());
            break;
        case tkLineLine:
        case tkLineArc:
            Elem.XYSense = 1;
            readUV();
            if (r.Kind == tkLineArc)
                readUVArc();
            break;
        default: { // 6, 7
            // Followers must be taken in stored order, since each next() moves the cursor: first
            // the XY arc, then the UV part, and the UV centre last.
            TTraceRecord f = next();
            Elem.XYSense = f.Kind == tkCW ? 2 : 3;
            readXYArc(f);
            readUV();
            if (r.Kind == tkArcArc)
                readUVArc();
            break;
        }
        }
    } else if (r.Kind >= tkEparPoint && r.Kind <= tkCorresponding) {
        Elem.Sx = r.A;
        Elem.Sy = r.B;
        Elem.Ex = r.C;
        Elem.Ey = r.D;
    } else if (r.Kind >= tkTaperOff && r.Kind <= tkTaperRight) {
        Elem.Sx = r.A;
        // Undoes taperCode; a stored value below 1 leaves XYSense at 0, meaning the point has no
        // radius.
        if (r.B >= 1.0) {
            Elem.XYSense = 1;
            Elem.Sy = r.B - 1.0;
        }
        Elem.Ex = r.C;
        Elem.Ey = r.D;
    } else {
        Elem.Kind = 0;
        return false;
    }
    // This is false for the last element although it was read in full. Callers should judge
    // success by Elem.Kind, as nextPiece does, not by the result.
    bool moved = Next();
    if (Advance) {
        forward_ = true;
    } else {
        // One before the head is usually a follower of the preceding element, and SeekElementBack
        // then walks back to its head. With a line at 0, a line-line at 1 and 2 and a line at 3,
        // reading 3 leaves the cursor at 2 and the next seek stops at 1. From record 0 it becomes
        // -1, which ends the walk.
        cursor_ = entry - 1;
        forward_ = false;
    }
    return moved;
}

bool TTraceList::SeekElementBack() {
    // A walk only ever moves on, so a stray record can never send it back to an element it has
    // already read.
    for (;;) {
        TTraceRecord r;
        GetCurrent(r);
        if (IsHeadKind(r.Kind) || IsSpecialKind(r.Kind))
            return true;
        // Needed before stepping: a forward walk standing at -1 would otherwise move onto record 0
        // instead of ending.
        if (cursor_ < 0 || cursor_ >= Count())
            return false;
        if (forward_ ? !Next() : !Prior())
            return false;
    }
}

void TTraceList::GetStartPoint(double &X, double &Y) {
    cursor_ = 0;
    TTraceRecord r = Record(0);
    X = Count() ? r.A : 0.0;
    Y = Count() ? r.B : 0.0;
}

bool TTraceList::SetMarkerAt(const TTraceRecord &Rec, double X, double Y) {
    if (!IsSpecialKind(Rec.Kind) && Rec.Kind != tkDeletePoint)
        return false;
    // A marker stands before its element, so the scan meets it first and replaces it rather than
    // adding a second one at the same point. Rec is stored as given, with X and Y only choosing
    // the place, so its C and D must hold the position for later calls to find it.
    for (int i = 0; i < Count(); ++i) {
        const TTraceRecord &r = records_[size_t(i)];
        if (IsSpecialKind(r.Kind) && IsEqual(r.C, X, MarkerEps) && IsEqual(r.D, Y, MarkerEps)) {
            if (Rec.Kind == tkDeletePoint)
                DeleteRecord(i);
            else
                records_[size_t(i)] = Rec;
            return true;
        }
        if (r.Kind >= tkLine && r.Kind <= tkArcCCW && IsEqual(r.A, X, MarkerEps) &&
            IsEqual(r.B, Y, MarkerEps)) {
            // The element start was reached without meeting a marker there, so there is nothing to
            // delete.
            if (Rec.Kind == tkDeletePoint)
                return false;
            InsertRecord(i, Rec);
            return true;
        }
    }
    return false;
}

// ---- Transforms ----

namespace {

// Applies a point map to every record: both points of path records (the centre only of arc data,
// whose radius stays) and the position of special points. A special point's position is the start of
// the element it stands before: it is found (to replace or delete it) and marked there, so it moves
// with the path rather than being left behind where the path was.
template <class Map> void mapRecords(std::vector<TTraceRecord> &records, Map map) {
    for (size_t i = 0; i < records.size(); ++i) {
        TTraceRecord &r = records[i];
        // The follower right behind a 6 or 7 head holds a centre and the radius twice. Moved by
        // (5, 0), centre (10, 0) with radius 3 must become (15, 0) with radius 3, so C and D stay
        // out of the map. An arc-arc's second follower has another follower before it and is
        // mapped at both ends.
        bool centreOnly =
            r.Kind == tkArcData || (isArcFollower(r.Kind) && i > 0 &&
                                    (records[i - 1].Kind == tkArcLine || records[i - 1].Kind == tkArcArc));
        if (IsHeadKind(r.Kind) || r.Kind == tkArcData || isUVFollower(r.Kind)) {
            map(r.A, r.B);
            if (!centreOnly)
                map(r.C, r.D);
        } else if (IsSpecialKind(r.Kind)) {
            // A and B of a special point hold its value and taper code, not coordinates.
            map(r.C, r.D);
        }
    }
}

} // namespace

void TTraceList::MoveBy(double DX, double DY) {
    mapRecords(records_, [&](double &x, double &y) {
        x += DX;
        y += DY;
    });
}

void TTraceList::RotateBy(double Angle, double CX, double CY) {
    mapRecords(records_, [&](double &x, double &y) { RotatePoint(x, y, CX, CY, Angle, x, y); });
}

void TTraceList::MirrorBy(double X1, double Y1, double X2, double Y2) {
    mapRecords(records_, [&](double &x, double &y) { MirrorPoint(x, y, X1, Y1, X2, Y2, x, y); });
    // A mirrored arc runs the other way round.
    for (TTraceRecord &r : records_) {
        // Stepping by one relies on the clockwise and counter-clockwise kinds being neighbours, 2
        // with 3 and 12 with 13. UV arcs and the XY arcs of four-axis elements are covered by the
        // second pair.
        if (r.Kind == tkArcCW || r.Kind == tkCW)
            ++r.Kind;
        else if (r.Kind == tkArcCCW || r.Kind == tkCCW)
            --r.Kind;
    }
}

// ---- Lengths and merging ----

double TTraceList::TraceLength() {
    double sum = 0.0;
    bool first = true;
    while (SeekElementBack()) {
        TTraceRecord r;
        GetCurrent(r);
        // The first element is exempt, because a section may begin with the corresponding point
        // that ended the one before. For a line of 10, a corresponding point and a line of 5, the
        // walk from the start gives 10 and the walk from the point gives 5.
        if (!first && (r.Kind == tkCorresponding || r.CutKind != 1))
            break;
        TTraceElement e;
        GetElement(true, e);
        sum += TraceElementLength(e);
        // An element with a cut kind other than 1 forms a section of its own.
        if (e.CutKind != 1)
            break;
        first = false;
    }
    return sum;
}

void TTraceList::SplitElementAt(TTraceElement &Elem, TTraceElement &First, double Dist) {
    // First keeps kind 0 for anything but a plain line or arc, and SyncLists tests that to give
    // up.
    First = TTraceElement{};
    if (Elem.Kind < tkLine || Elem.Kind > tkArcCCW)
        return;
    First.Kind = Elem.Kind;
    First.XYSense = Elem.XYSense;
    First.CutKind = Elem.CutKind;
    First.Flag = Elem.Flag;
    First.Sx = Elem.Sx;
    First.Sy = Elem.Sy;
    double px, py;
    if (Elem.Kind == tkLine) {
        double phi = LineAngleRad(Elem.Ex - Elem.Sx, Elem.Ey - Elem.Sy);
        px = Elem.Sx + Dist * std::cos(phi);
        py = Elem.Sy + Dist * std::sin(phi);
    } else {
        First.Cx = Elem.Cx;
        First.Cy = Elem.Cy;
        First.R = Elem.R;
        double s = LineAngleRad(Elem.Sx - Elem.Cx, Elem.Sy - Elem.Cy);
        // Arc length over radius is the angle in radians, and a zero radius gives no turn instead
        // of a division by zero. With R = 10, Dist = 15.708 turns by Pi / 2, so a
        // counter-clockwise arc starting to the right of its centre is cut straight above it. Dist
        // is not limited to the element, so the caller must keep it within the length.
        double a = Elem.R != 0.0 ? Dist / Elem.R : 0.0;
        double angle = Elem.Kind == tkArcCW ? s - a : s + a;
        if (Elem.Kind == tkArcCW && angle < 0.0)
            angle += TwoPi;
        if (Elem.Kind == tkArcCCW && angle > TwoPi)
            angle -= TwoPi;
        px = Elem.Cx + Elem.R * std::cos(angle);
        py = Elem.Cy + Elem.R * std::sin(angle);
    }
    First.Ex = px;
    First.Ey = py;
    // The remainder keeps its end, centre and radius, so it can be cut again.
    Elem.Sx = px;
    Elem.Sy = py;
}

void TTraceList::CombineElements(const TTraceElement &XY, const TTraceElement &UV, TTraceElement &Out,
                                 double DX, double DY) {
    Out = TTraceElement{};
    Out.XYSense = XY.XYSense;
    Out.Sx = XY.Sx;
    Out.Sy = XY.Sy;
    Out.Ex = XY.Ex;
    Out.Ey = XY.Ey;
    Out.CutKind = XY.CutKind;
    Out.Flag = XY.Flag;
    // The upper contour is itself a plain XY path, so its XY fields supply the UV part here. Cut
    // kind and flag come from the XY side alone.
    Out.UVKind = UV.XYSense;
    Out.Su = UV.Sx - DX;
    Out.Sv = UV.Sy - DY;
    Out.Eu = UV.Ex - DX;
    Out.Ev = UV.Ey - DY;
    bool xyArc = XY.XYSense != 1;
    bool uvArc = UV.XYSense != 1;
    if (xyArc) {
        Out.Cx = XY.Cx;
        Out.Cy = XY.Cy;
        Out.R = XY.R;
    }
    if (uvArc) {
        Out.Cu = UV.Cx - DX;
        Out.Cv = UV.Cy - DY;
        Out.Ruv = UV.R;
    }
    Out.Kind = xyArc ? (uvArc ? tkArcArc : tkArcLine) : (uvArc ? tkLineArc : tkLineLine);
}

// Leaves both cursors at record 0, so it should not be called in the middle of a walk.
void TTraceList::StartOffset(double &DX, double &DY, TTraceList &L1, TTraceList &L2) {
    double x1, y1, x2, y2;
    L1.GetStartPoint(x1, y1);
    L2.GetStartPoint(x2, y2);
    DX = x2 - x1;
    DY = y2 - y1;
}

namespace {

// The next path element of a list, passing over special points; false at the end.
bool nextPiece(TTraceList &list, TTraceElement &piece) {
    while (list.SeekElementBack()) {
        list.GetElement(true, piece);
        if (IsHeadKind(piece.Kind))
            return true;
    }
    return false;
}

// The section length from the cursor, which stays where it was.
double sectionLength(TTraceList &list) {
    // Measuring walks over the whole section, and the merge still has to read those same pieces
    // afterwards.
    int cursor = list.Cursor();
    double length = list.TraceLength();
    list.SetCursor(cursor);
    return length;
}

} // namespace

bool TTraceList::SyncLists(TTraceList &XY, TTraceList &UV, double DX, double DY) {
    XY.First();
    UV.First();
    // lxy and luv are what is left of the current pieces, sxy and suv what is left of their
    // sections. For an XY line of 100 against UV lines of 30 and 30, the fractions are 100/100 and
    // 30/60, so the XY line is cut at 100 * 0.5 = 50. The remaining 50/50 then matches 30/30, and
    // the merge yields two elements.
    double lxy = 0, luv = 0, sxy = 0, suv = 0;
    bool measureXY = true, measureUV = true;
    TTraceElement xy, uv, first, out, rest;
    // Every pass uses up at least one piece, so the merge always ends.
    for (;;) {
        // Sections must be measured before nextPiece moves the cursor, so that the length includes
        // the piece about to be read.
        if (measureXY)
            sxy = sectionLength(XY);
        if (measureUV)
            suv = sectionLength(UV);
        measureXY = measureUV = false;
        if (lxy <= SyncEps) {
            // The XY path is finished, which counts as success only if no UV piece is left over,
            // neither in hand nor in the list.
            if (!nextPiece(XY, xy))
                return luv <= SyncEps && !nextPiece(UV, rest);
            lxy = TraceElementLength(xy);
        }
        if (luv <= SyncEps) {
            if (!nextPiece(UV, uv))
                return false; // the lower path still holds the piece just read
            luv = TraceElementLength(uv);
        }
        // A piece or section too short to divide by counts as the whole remainder, so it is used
        // up rather than cut.
        double fxy = (lxy <= SyncEps || sxy <= SyncEps) ? 1.0 : lxy / sxy;
        double fuv = (luv <= SyncEps || suv <= SyncEps) ? 1.0 : luv / suv;
        // Nearly equal fractions are joined whole, which avoids tiny leftover pieces. Both
        // sections are then measured afresh from the cursors, so the small mismatch is not carried
        // along.
        if (IsEqual(fxy, fuv, FractionEps)) {
            CombineElements(xy, uv, out, DX, DY);
            AddElement(out);
            lxy = luv = 0;
            measureXY = measureUV = true;
        } else {
            // Cut the piece that covers the larger fraction down to the other's fraction.
            const bool cutXY = fxy >= fuv;
            const double d = cutXY ? sxy * fuv : suv * fxy;
            SplitElementAt(cutXY ? xy : uv, first, d);
            if (first.Kind == 0)
                return false;
            CombineElements(cutXY ? first : xy, cutXY ? uv : first, out, DX, DY);
            AddElement(out);
            // The sections are reduced first because they need the piece lengths from before the
            // next two assignments.
            sxy -= cutXY ? d : lxy;
            suv -= cutXY ? luv : d;
            lxy = cutXY ? lxy - d : 0.0;
            luv = cutXY ? 0.0 : luv - d;
        }
        if (sxy < SyncEps)
            measureXY = true;
        if (suv < SyncEps)
            measureUV = true;
    }
}

// ---- Contour test and corners ----

bool TTraceList::PointInside(double X, double Y) const {
    // Counts the chords crossed to the left of the point by direction. In the counter-clockwise
    // square from (0, 0) to (10, 10), point (5, 5) has only the left side beside it, giving -1 - 1
    // = -2, hence inside. For (15, 5) the right side adds +2 and the sum is 0. A chord ending
    // level with the point counts half, and its neighbour supplies the other half.
    int count = 0;
    for (const TTraceRecord &r : records_) {
        // Arcs take part through their chord, and four-axis heads are left out.
        if (r.Kind < tkLine || r.Kind > tkArcCCW)
            continue;
        double a = 0, b = 0, c = 0;
        LineEquation(r.A, r.B, r.C, r.D, a, b, c);
        // For a horizontal chord a is close to zero and the division below would fail; its two
        // ends also lie on the same side of Y, so it adds no crossing.
        if (std::fabs(a) <= SkipEps)
            continue;
        double x = -(b * Y + c) / a;
        // On the boundary only within the chord's own y-extent, not on its extension.
        if (IsEqual(x, X, InsideEps) && Y >= std::min(r.B, r.D) && Y <= std::max(r.B, r.D))
            return true;
        if (x < X)
            count += SignOf(r.D - Y) - SignOf(r.B - Y);
    }
    return count != 0;
}

// Does not wrap round: the first element has no predecessor, so RoundCorner cannot pick the path's
// starting point as a corner.
int TTraceList::previousHead(int index) const {
    for (int i = index - 1; i >= 0; --i) {
        uint8_t k = records_[size_t(i)].Kind;
        if (IsHeadKind(k))
            return i;
        if (!IsSpecialKind(k) && k != tkArcData && !isUVFollower(k))
            return -1;
    }
    return -1;
}

bool TTraceList::RoundCorner(uint8_t Mode, double X1, double Y1, double X2, double Y2, double R, double R2,
                             double Depth, double Width) {
    int cur = -1, prev = -1;
    for (int i = 0; i < Count(); ++i) {
        const TTraceRecord &r = records_[size_t(i)];
        if (r.Kind >= tkLine && r.Kind <= tkArcCCW && PointInRect(r.A, r.B, X1, Y1, X2, Y2)) {
            prev = previousHead(i);
            if (prev >= 0) {
                cur = i;
                break;
            }
        }
    }
    // Only a corner between two lines is reshaped; next to an arc the caller is told nothing changed.
    if (cur < 0 || records_[size_t(cur)].Kind != tkLine || records_[size_t(prev)].Kind != tkLine)
        return false;
    // p refers into records_, so it must be written before InsertRecord, which may move the
    // storage. c is a copy and keeps the old corner and end point throughout.
    TTraceRecord &p = records_[size_t(prev)];
    TTraceRecord c = records_[size_t(cur)];
    const double kx = c.A, ky = c.B;
    const double lenPrev = Distance(kx, ky, p.A, p.B), lenCur = Distance(kx, ky, c.C, c.D);
    TDoublePoint h1 = PointAlongLine(p.A, p.B, kx, ky, CornerReach);
    TDoublePoint h2 = PointAlongLine(c.C, c.D, kx, ky, CornerReach);
    TDoublePoint hm = MidPoint(h1.X, h1.Y, h2.X, h2.Y);
    // A test point in the corner's wedge, halfway from the corner to the middle of two points on
    // the legs; whether it lies inside the path selects the treatment below.
    TDoublePoint q = MidPoint(kx, ky, hm.X, hm.Y);
    double theta = std::fabs(SignedVertexAngle(kx, ky, p.A, p.B, c.C, c.D));
    // With legs folded together the tangent of the half angle is zero, and with legs in line their
    // unit vectors cancel and leave no bisector, so neither has a usable corner.
    if (!std::isfinite(theta) || IsEqual(theta, 0.0, CornerEps) || IsEqual(theta, 180.0, CornerEps))
        return false;
    const double half = theta * DegToRad / 2.0;
    TDoublePoint u1 = unit(p.A - kx, p.B - ky), u2 = unit(c.C - kx, c.D - ky);
    TDoublePoint bis = unit(u1.X + u2.X, u1.Y + u2.Y); // into the corner's wedge
    auto onLeg = [&](const TDoublePoint &u, double t) { return TDoublePoint{kx + t * u.X, ky + t * u.Y}; };
    // New records are contour cut in every pass: taking the kind of the element after them would
    // turn them into a second cut-out when the corner is the one before the exit.
    auto record = [&](uint8_t kind, double a, double b, double cc, double d) {
        return TTraceRecord{kind, a, b, cc, d, 1, 0};
    };
    auto insertArc = [&](const TDoublePoint &t1, const TDoublePoint &t2, const TDoublePoint &o, double r,
                         uint8_t sense) {
        p.C = t1.X;
        p.D = t1.Y;
        records_[size_t(cur)].A = t2.X;
        records_[size_t(cur)].B = t2.Y;
        // Both insertions go to the same index, so the records are added last first. The result is
        // the previous line, the arc head, its data and then the shortened current line.
        InsertRecord(cur, record(tkArcData, o.X, o.Y, r, r));
        InsertRecord(cur, record(sense, t1.X, t1.Y, t2.X, t2.Y));
    };
    auto shortSense = [](const TDoublePoint &t1, const TDoublePoint &t2, const TDoublePoint &o) -> uint8_t {
        // The sign of the cross product gives the direction of the shorter way from t1 to t2 about
        // the centre.
        double cross = (t1.X - o.X) * (t2.Y - o.Y) - (t1.Y - o.Y) * (t2.X - o.X);
        return cross > 0 ? tkArcCCW : tkArcCW;
    };
    auto round = [&](double r) {
        // Written as a negated comparison so that a NaN radius is refused too.
        if (!(r > 0.0) || !std::isfinite(r))
            return false;
        // Tangent points lie r / tan(half) from the corner and the centre r / sin(half) along the
        // bisector. At 90 degrees with r = 2 these are 2 and about 2.83. A tangent point beyond
        // either leg's end cannot be used.
        double t = r / std::tan(half);
        if (t > lenPrev || t > lenCur)
            return false;
        TDoublePoint t1 = onLeg(u1, t), t2 = onLeg(u2, t);
        double dc = r / std::sin(half);
        TDoublePoint o{kx + dc * bis.X, ky + dc * bis.Y};
        insertArc(t1, t2, o, r, shortSense(t1, t2, o));
        return true;
    };
    if (!PointInside(q.X, q.Y))
        return round(R);
    switch (Mode) {
    case 1:
        return round(R2);
    case 2: {
        // Relief arc: centre on the bisector Depth - R2 beyond the corner, its ends where the circle
        // meets the legs, passing the point Depth beyond the corner.
        if (!(R2 > 0.0) || !(Depth >= 0.0) || Depth > 2.0 * R2)
            return false;
        // Solves for the distance t along a leg at which the circle crosses it: t * t + 2 * t * s
        // * cosHalf + s * s = R2 * R2. At 90 degrees with R2 = 2 and Depth = 3, s is 1, disc is
        // 3.5 and t about 1.16. With Depth limited to 2 * R2 the corner stays within the circle,
        // so disc is negative only through rounding.
        double s = Depth - R2;
        double cosHalf = std::cos(half);
        double disc = s * s * cosHalf * cosHalf - s * s + R2 * R2;
        double t = -s * cosHalf + std::sqrt(std::max(disc, 0.0));
        if (!(t > 0.0) || t > lenPrev || t > lenCur)
            return false;
        TDoublePoint o{kx - s * bis.X, ky - s * bis.Y};
        TDoublePoint t1 = onLeg(u1, t), t2 = onLeg(u2, t);
        TDoublePoint far{kx - Depth * bis.X, ky - Depth * bis.Y};
        // shortSense will not do here, as this arc may exceed half a circle: with Depth equal to
        // R2 at a right angle it spans 270 degrees. The direction is chosen so that the arc runs
        // through far.
        uint8_t sense = AngleInArc(LineAngle(far.X, far.Y, o.X, o.Y), LineAngle(t1.X, t1.Y, o.X, o.Y),
                                   LineAngle(t2.X, t2.Y, o.X, o.Y))
                            ? tkArcCCW
                            : tkArcCW;
        insertArc(t1, t2, o, R2, sense);
        return true;
    }
    case 0: {
        // Slot of Width along the bisector, Depth beyond where its sides meet the legs.
        if (!(Width > 0.0) || !(Depth > 0.0))
            return false;
        // Where a leg is half the slot width away from the bisector: at 90 degrees with Width = 2,
        // 1 / sin(45) is about 1.41 along each leg.
        double a = Width / 2.0 / std::sin(half);
        if (a > lenPrev || a > lenCur)
            return false;
        TDoublePoint p1 = onLeg(u1, a), p4 = onLeg(u2, a);
        TDoublePoint p2{p1.X - Depth * bis.X, p1.Y - Depth * bis.Y};
        TDoublePoint p3{p4.X - Depth * bis.X, p4.Y - Depth * bis.Y};
        p.C = p1.X;
        p.D = p1.Y;
        records_[size_t(cur)].A = p4.X;
        records_[size_t(cur)].B = p4.Y;
        // Inserted back to front at one index, so the path runs p1, p2, p3, p4 and then on along
        // the current line.
        InsertRecord(cur, record(tkLine, p3.X, p3.Y, p4.X, p4.Y));
        InsertRecord(cur, record(tkLine, p2.X, p2.Y, p3.X, p3.Y));
        InsertRecord(cur, record(tkLine, p1.X, p1.Y, p2.X, p2.Y));
        return true;
    }
    default:
        return false;
    }
}

bool TTraceList::DropBrokenElements() {
    std::vector<TTraceRecord> kept;
    kept.reserve(records_.size());
    bool whole = true;
    size_t i = 0;
    while (i < records_.size()) {
        const TTraceRecord &r = records_[i];
        if (IsSpecialKind(r.Kind)) {
            kept.push_back(r);
            ++i;
            continue;
        }
        // Followers are consumed together with their head below, so one met here belongs to no
        // whole element.
        if (!IsHeadKind(r.Kind)) {
            whole = false;
            ++i;
            continue;
        }
        auto layout = layoutOf(r.Kind);
        // Makes sure the followers exist before their kinds are compared.
        bool fits = i + layout.size() < records_.size();
        for (size_t f = 0; fits && f < layout.size(); ++f) {
            const auto &accepted = layout[f];
            fits = std::find(accepted.begin(), accepted.end(), records_[i + 1 + f].Kind) != accepted.end();
        }
        // Only the head is passed over, so that a good element right behind it is still found. For
        // kinds 5, 12, 1 the head lacks its arc data: 5 and then the stray 12 are dropped, and the
        // line is kept.
        if (!fits) {
            whole = false;
            ++i;
            continue;
        }
        kept.insert(kept.end(), records_.begin() + long(i), records_.begin() + long(i + 1 + layout.size()));
        i += 1 + layout.size();
    }
    records_ = std::move(kept);
    // Dropping records shifts the indexes, so the old cursor could point into the middle of an
    // element.
    cursor_ = 0;
    return whole;
}
