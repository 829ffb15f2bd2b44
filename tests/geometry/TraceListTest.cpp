/*
 * Checks how a cut path is kept as a flat run of records: a line takes one record, while an arc or
 * combined element takes a head followed by its data records. A typical test builds a small square
 * or arc with the helpers, changes the list or reads it back, and compares either the raw record
 * kinds or the elements gathered by a cursor walk. The cursor belongs to the list and reading
 * moves it, so a test that depends on a position sets it first. Expected coordinates and lengths
 * come from simple geometry, with a tolerance where trigonometry or division is involved and exact
 * comparison where values are only carried over.
 */
#include "geometry/TraceList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/FigureUnit.h"
#include "geometry/TraceBuilders.h"

namespace {

constexpr double Pi = std::numbers::pi;

// The kind doubles as the XY sense because the plain arcs are kinds 2 and 3, the same numbers as
// the clockwise and counter-clockwise senses. This does not hold for combined kinds, so a caller
// that passes one has to set XYSense again afterwards.
TTraceElement arcElem(uint8_t kind, double sx, double sy, double ex, double ey, double cx, double cy,
                      double r) {
    TTraceElement e = lineElem(sx, sy, ex, ey);
    e.Kind = kind;
    e.XYSense = kind;
    e.Cx = cx;
    e.Cy = cy;
    e.R = r;
    return e;
}

// A closed square path of lines, counter-clockwise from (x0, y0).
// Counter-clockwise from (x0, y0); the side that leaves the corner opposite gets the given cut kind
// and flag.
void addSquare(TTraceList &list, double x0, double y0, double side, uint8_t cutKind2 = 1, uint8_t flag2 = 0) {
    // The first corner is repeated as the fifth point so that side i can run from pts[i] to pts[i
    // + 1] and the last side closes the path. Side 2 starts at (x0 + side, y0 + side), the corner
    // opposite the start, which is why it takes the special cut kind and flag.
    const double pts[5][2] = {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}, {x0, y0}};
    for (int i = 0; i < 4; ++i)
        list.AddElement(lineElem(pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1], i == 2 ? cutKind2 : 1,
                                 i == 2 ? flag2 : 0));
}

// Every record from First up to the one before Last is contour of every pass (cut kind 1, flag 0).
void expectContour(const TTraceList &list, int first, int last) {
    for (int i = first; i < last; ++i) {
        EXPECT_EQ(list.Record(i).CutKind, 1) << i;
        EXPECT_EQ(list.Record(i).Flag, 0) << i;
    }
}

// Looks at the raw records, not at elements: a single counter-clockwise arc gives two entries, 3
// and 9.
std::vector<uint8_t> kinds(const TNodeList &list) {
    std::vector<uint8_t> k;
    for (int i = 0; i < list.Count(); ++i)
        k.push_back(list.Record(i).Kind);
    return k;
}

// Every element of a forward walk.
std::vector<TTraceElement> elements(TTraceList &list) {
    // The list cannot be const here, as the walk moves its cursor and leaves it past the last
    // element.
    std::vector<TTraceElement> out;
    list.First();
    TTraceElement e;
    while (list.SeekElementBack()) {
        // The result is ignored on purpose: GetElement returns false once the cursor has run past
        // the end, even though it has just filled in the last element. Using it as the loop
        // condition would lose that element.
        list.GetElement(true, e);
        out.push_back(e);
    }
    return out;
}

// Exact comparison suits values that were stored and read back without arithmetic. A new
// coordinate in the element must be added to both arrays, in the same place, and to the loop bound
// of 14.
void expectSameElement(const TTraceElement &a, const TTraceElement &b) {
    EXPECT_EQ(a.Kind, b.Kind);
    EXPECT_EQ(a.XYSense, b.XYSense);
    EXPECT_EQ(a.UVKind, b.UVKind);
    const double va[] = {a.Sx, a.Sy, a.Ex, a.Ey, a.Cx, a.Cy, a.R, a.Su, a.Sv, a.Eu, a.Ev, a.Cu, a.Cv, a.Ruv};
    const double vb[] = {b.Sx, b.Sy, b.Ex, b.Ey, b.Cx, b.Cy, b.R, b.Su, b.Sv, b.Eu, b.Ev, b.Cu, b.Cv, b.Ruv};
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(va[i], vb[i]) << "value " << i;
    EXPECT_EQ(a.CutKind, b.CutKind);
    EXPECT_EQ(a.Flag, b.Flag);
}

} // namespace

// Pins the stored layout, so a change here breaks records already written. The kind is byte 0,
// seven zero bytes follow, the four doubles fill bytes 8 to 39, cut kind and flag are bytes 40 and
// 41, and six zero bytes end the record: 1 + 7 + 32 + 2 + 6 = 48.
TEST(TraceRecord, FortyEightBytesFieldByField) {
    TTraceRecord rec;
    MakeTraceRecord(tkArcCCW, 2, 1, 1.0, -2.0, 3.0, 0.5, rec);
    TByteWriter w;
    WriteTraceRecord(w, rec);
    const std::string &b = w.Bytes();
    ASSERT_EQ(b.size(), 48u);
    EXPECT_EQ(b[0], 3);
    EXPECT_EQ(b.substr(1, 7), std::string(7, '\0'));
    // Doubles are stored low byte first, so 1.0 ends in F0 3F. The explicit length of 8 is needed
    // because the literal begins with a zero byte and would otherwise give an empty string.
    EXPECT_EQ(b.substr(8, 8), std::string("\x00\x00\x00\x00\x00\x00\xF0\x3F", 8));
    // The fourth double starts at 8 + 3 * 8 = 32.
    EXPECT_EQ(b.substr(32, 8), std::string("\x00\x00\x00\x00\x00\x00\xE0\x3F", 8));
    EXPECT_EQ(b[40], 2);
    EXPECT_EQ(b[41], 1);
    EXPECT_EQ(b.substr(42), std::string(6, '\0'));
    TByteReader r(b);
    TTraceRecord back;
    ASSERT_TRUE(ReadTraceRecord(r, back));
    EXPECT_EQ(back, rec);
    // One byte short is enough to fail: the read returns false and the reader remembers that it
    // ran out of data.
    TByteReader cut(std::string_view(b).substr(0, 47));
    EXPECT_FALSE(ReadTraceRecord(cut, back));
    EXPECT_TRUE(cut.Truncated());
}

TEST(TraceList, PackAndUnpackEveryHeadKind) {
    struct Case {
        uint8_t kind, xySense, uvKind;
        std::vector<uint8_t> records;
    };
    // A follower's number is 10 plus the sense it carries: UV kinds 1, 2 and 3 give 11, 12 and 13,
    // and an XY arc inside a combined element gives 12 or 13. In the last case 7 is the head, 12
    // the XY arc, 13 the UV arc, and 9 holds the centre and radius of the UV arc.
    const Case cases[] = {
        {tkLine, 1, 0, {1}},
        {tkArcCW, 2, 0, {2, 9}},
        {tkArcCCW, 3, 0, {3, 9}},
        {tkLineLine, 1, 1, {4, 11}},
        {tkLineLine, 1, 2, {4, 12}},
        {tkLineArc, 1, 3, {5, 13, 9}},
        {tkArcLine, 2, 1, {6, 12, 11}},
        {tkArcLine, 3, 1, {6, 13, 11}},
        {tkArcArc, 2, 3, {7, 12, 13, 9}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.kind));
        TTraceElement e;
        e.Kind = c.kind;
        e.XYSense = c.xySense;
        e.UVKind = c.uvKind;
        // The coordinates are given distinct numbers so that two swapped fields show up in the
        // comparison.
        e.Sx = 1, e.Sy = 2, e.Ex = 3, e.Ey = 4;
        if (c.xySense != 1)
            e.Cx = 5, e.Cy = 6, e.R = 7;
        if (c.uvKind)
            e.Su = 8, e.Sv = 9, e.Eu = 10, e.Ev = 11;
        else
            e.Su = 1, e.Sv = 2; // the first element's UV start is its own start
        // Only these two kinds have room for a UV centre and radius. Values set for another kind
        // would not come back, and the exact comparison below would fail.
        if (c.kind == tkLineArc || c.kind == tkArcArc)
            e.Cu = 12, e.Cv = 13, e.Ruv = 14;
        e.CutKind = 3;
        e.Flag = 1;
        TTraceList list;
        EXPECT_TRUE(list.AddElement(e));
        EXPECT_EQ(kinds(list), c.records);
        // Cut kind and flag are repeated on the followers, not kept on the head alone.
        for (int i = 0; i < list.Count(); ++i) {
            EXPECT_EQ(list.Record(i).CutKind, 3);
            EXPECT_EQ(list.Record(i).Flag, 1);
        }
        TTraceElement back;
        list.First();
        EXPECT_FALSE(list.GetElement(true, back)); // the cursor moved past the end
        EXPECT_EQ(list.Cursor(), list.Count());
        expectSameElement(back, e);
    }
    // A later plain XY element takes the end of the one before as its UV start.
    TTraceList path;
    path.AddElement(lineElem(0, 0, 5, 0));
    path.AddElement(arcElem(tkArcCCW, 5, 0, 0, 5, 0, 0, 5));
    auto els = elements(path);
    ASSERT_EQ(els.size(), 2u);
    EXPECT_EQ(els[1].Su, 5);
    EXPECT_EQ(els[1].Sv, 0);
    EXPECT_EQ(els[1].R, 5);
}

TEST(TraceList, SpecialPointsAndRefusedKinds) {
    struct Case {
        uint8_t kind, xySense;
        double value, radius;
        double storedB;
        uint8_t readSense;
        double readRadius;
    };
    // For a special point Sx is its value, Sy its radius, and Ex and Ey its position. A radius is
    // stored as radius + 1, which keeps a given radius of 0 (stored as 1) apart from no radius
    // (stored as 0): 0.4 becomes 1.4 and reads back as 0.4 with sense 1. With sense 0 the 0.7 is
    // dropped and reads back as 0.
    const Case cases[] = {
        {tkTaperLeft, 1, 1.5, 0.0, 1.0, 1, 0.0}, // radius 0 comes with the point
        {tkTaperRight, 1, 2.0, 0.4, 1.4, 1, 0.4},
        {tkTaperOff, 0, 0.0, 0.7, 0.0, 0, 0.0}, // no radius
        {tkPausePoint, 0, 30.0, 0.0, 0.0, 0, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.kind));
        TTraceElement e;
        e.Kind = c.kind;
        e.XYSense = c.xySense;
        e.Sx = c.value;
        e.Sy = c.radius;
        e.Ex = 4;
        e.Ey = 5;
        e.CutKind = 1;
        TTraceList list;
        EXPECT_FALSE(list.AddElement(e)); // stored, but not a path element
        ASSERT_EQ(list.Count(), 1);
        EXPECT_DOUBLE_EQ(list.Record(0).B, c.storedB);
        TTraceElement back;
        list.First();
        list.GetElement(true, back);
        EXPECT_EQ(back.XYSense, c.readSense);
        EXPECT_DOUBLE_EQ(back.Sy, c.readRadius);
        EXPECT_EQ(back.Sx, c.value);
        EXPECT_EQ(back.Ex, 4);
    }
    TTraceList list;
    // Here false means that nothing was stored, whereas for the special points above it came with
    // a stored record. A caller that needs to know the difference has to look at Count.
    for (uint8_t k : {uint8_t(0), uint8_t(8), uint8_t(9), uint8_t(26), uint8_t(99)}) {
        TTraceElement e;
        e.Kind = k;
        EXPECT_FALSE(list.AddElement(e));
    }
    EXPECT_EQ(list.Count(), 0);
}

TEST(TraceList, CursorAnswers) {
    TTraceList list;
    TTraceRecord r;
    // On an empty list the answer is a blank record with kind 0 and cut kind 1.
    list.GetCurrent(r);
    EXPECT_EQ(r.Kind, 0);
    EXPECT_EQ(r.CutKind, 1);
    EXPECT_FALSE(list.First());
    EXPECT_FALSE(list.Last());
    // Starting from 9 shows that the call really writes 0 for an empty list and does not leave the
    // output untouched.
    double x = 9, y = 9;
    list.GetStartPoint(x, y);
    EXPECT_EQ(x, 0);
    addSquare(list, 2, 3, 1);
    EXPECT_TRUE(list.Last());
    EXPECT_EQ(list.Cursor(), 3);
    // Next from the last record still moves the cursor, to 4, one past the end, and reports false
    // because no record is there.
    EXPECT_FALSE(list.Next());
    EXPECT_EQ(list.Cursor(), 4);
    // An index outside the list gives a blank record and still takes the cursor along: it stood at
    // 4, yet the following Prior fails and leaves it at 0.
    list.GetAt(-1, r);
    EXPECT_EQ(r.Kind, 0);
    EXPECT_FALSE(list.Prior());
    EXPECT_EQ(list.Cursor(), 0);
    list.GetStartPoint(x, y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 3);
}

TEST(TraceList, MarkersAtElementStarts) {
    TTraceList list;
    addSquare(list, 0, 0, 10);
    // In a marker record A is the value, while C and D are the position.
    TTraceRecord pause{tkPausePoint, 5, 0, 10, 10, 1, 0};
    // The position is matched with a tolerance, here 0.0005 off, and the marker goes directly in
    // front of the element that starts there.
    ASSERT_TRUE(list.SetMarkerAt(pause, 10.0005, 10)); // the start of the third element
    EXPECT_EQ(kinds(list), (std::vector<uint8_t>{1, 1, 23, 1, 1}));
    // A second pause at the same place replaces the first one's value and does not pile up: the
    // count stays at 5.
    pause.A = 9;
    ASSERT_TRUE(list.SetMarkerAt(pause, 10, 10));
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.Record(2).A, 9);
    // The delete kind acts as a command. It takes the marker away and is not stored itself, so a
    // repeat finds nothing to remove and returns false.
    TTraceRecord del{tkDeletePoint, 0, 0, 10, 10, 1, 0};
    EXPECT_TRUE(list.SetMarkerAt(del, 10, 10));
    EXPECT_EQ(kinds(list), (std::vector<uint8_t>{1, 1, 1, 1}));
    EXPECT_FALSE(list.SetMarkerAt(del, 10, 10));
    EXPECT_FALSE(list.SetMarkerAt(pause, 5, 5)); // no element starts there
    TTraceRecord head{tkArcCW, 0, 0, 10, 10, 1, 0};
    EXPECT_FALSE(list.SetMarkerAt(head, 10, 0)); // only special points are placed
    EXPECT_EQ(list.Count(), 4);

    // Heads of combined paths never match.
    TTraceList combined;
    TTraceElement e = lineElem(0, 0, 1, 0);
    e.Kind = tkLineLine;
    e.UVKind = 1;
    combined.AddElement(e);
    EXPECT_FALSE(combined.SetMarkerAt(pause, 0, 0));
}

TEST(TraceList, ElementLengthsAndReversal) {
    struct Case {
        TTraceElement e;
        double length;
    };
    TTraceElement pause;
    pause.Kind = tkPausePoint;
    // The sense decides which way round is measured: the same end points give a quarter turn
    // counter-clockwise and three quarters clockwise. Equal start and end mean a full circle, 2 *
    // Pi * 2 = 4 * Pi, not a length of zero.
    const Case cases[] = {
        {arcElem(tkArcCCW, 1, 0, 0, 1, 0, 0, 1), Pi / 2},
        {arcElem(tkArcCW, 1, 0, 0, 1, 0, 0, 1), 3 * Pi / 2},
        {arcElem(tkArcCW, 2, 0, 2, 0, 0, 0, 2), 4 * Pi},
        {lineElem(0, 0, 3, 4), 5},
        {pause, 0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(TraceElementLength(c.e), c.length, 1e-12);

    TTraceElement r;
    // Running the path backwards turns a cut-in (0) into a cut-out (2), besides swapping the end
    // points.
    ReverseTraceElement(lineElem(0, 0, 3, 4, 0), r);
    EXPECT_EQ(r.CutKind, 2);
    EXPECT_EQ(r.Sx, 3);
    EXPECT_EQ(r.Ex, 0);
    ReverseTraceElement(arcElem(tkArcCW, 1, 0, 0, 1, 0, 0, 1), r);
    EXPECT_EQ(r.Kind, tkArcCCW);
    EXPECT_EQ(r.XYSense, 3);
    // In a special point Sx is a value and Ex a position, so swapping them as for a line would
    // destroy both.
    TTraceElement taper;
    taper.Kind = tkTaperLeft;
    taper.Sx = 1.5;
    taper.Ex = 7;
    ReverseTraceElement(taper, r);
    EXPECT_EQ(r.Sx, 1.5);
    EXPECT_EQ(r.Ex, 7);
    // A clear angle is the exception among these points: reversal switches its Sx between 0 and 1,
    // so two reversals restore it.
    TTraceElement clear;
    clear.Kind = tkClearAngle;
    ReverseTraceElement(clear, r);
    EXPECT_EQ(r.Sx, 1.0);
    clear.Sx = 1;
    ReverseTraceElement(clear, r);
    EXPECT_EQ(r.Sx, 0.0);
}

TEST(TraceList, TransformsKeepRadiiAndCarrySpecialPoints) {
    TTraceList list;
    list.AddElement(arcElem(tkArcCW, 10, 0, 0, 10, 0, 0, 10));
    TTraceElement combined = arcElem(tkArcArc, 0, 10, -10, 0, 0, 0, 10);
    // arcElem has put the combined kind into the sense, so the real one, clockwise, is set here.
    combined.XYSense = 2;
    combined.UVKind = 3;
    combined.Su = 0, combined.Sv = 20, combined.Eu = -20, combined.Ev = 0;
    combined.Cu = 0, combined.Cv = 0, combined.Ruv = 20;
    list.AddElement(combined);
    list.AddRecord({tkPausePoint, 3, 0, -10, 0, 1, 0});
    list.MoveBy(10, 0);
    // Records 0 and 1 are the plain arc, 2 to 5 the combined element and 6 the pause. The checks
    // below use these indexes.
    EXPECT_EQ(kinds(list), (std::vector<uint8_t>{2, 9, 7, 12, 13, 9, 23}));
    EXPECT_EQ(list.Record(1).A, 10);
    EXPECT_EQ(list.Record(1).C, 10); // the radius stays
    EXPECT_EQ(list.Record(3).C, 10);
    EXPECT_EQ(list.Record(4).A, 10); // the UV arc's start moves
    EXPECT_EQ(list.Record(5).C, 20);
    EXPECT_EQ(list.Record(6).A, 3); // the pause keeps its value and moves with the path
    EXPECT_EQ(list.Record(6).C, 0);

    // Mirroring reverses the turning direction, so 2 becomes 3 and the followers 12 and 13 trade
    // places as well. The start at x = 20 after the move lands at -20.
    list.MirrorBy(0, 0, 0, 1); // the Y axis
    EXPECT_EQ(kinds(list), (std::vector<uint8_t>{3, 9, 7, 13, 12, 9, 23}));
    EXPECT_EQ(list.Record(0).A, -20);
    EXPECT_EQ(list.Record(1).C, 10);

    // Positive angles turn counter-clockwise: (-20, 0) goes to (0, -20).
    list.RotateBy(90, 0, 0);
    EXPECT_NEAR(list.Record(0).B, -20, 1e-12);
    EXPECT_NEAR(list.Record(6).D, 0, 1e-12);
    auto els = elements(list);
    // The pause is the third element, since a walk stops at special points as well as at path
    // elements.
    ASSERT_EQ(els.size(), 3u);
    EXPECT_NEAR(TraceElementLength(els[0]), 10 * 3 * Pi / 2, 1e-9); // still three quarters after mirroring
}

TEST(TraceList, SplitAndCombine) {
    TTraceElement arc = arcElem(tkArcCW, 10 * std::cos(0.1), 10 * std::sin(0.1), 10, 0, 0, 0, 10);
    arc.Flag = 1;
    TTraceElement first;
    // The element passed in is changed: it keeps the rest, while the front part goes to first. The
    // distance becomes an angle, 2 / 10 = 0.2, taken off the start angle 0.1 because the arc runs
    // clockwise. That gives -0.1, the same point as 2 * Pi - 0.1.
    TTraceList::SplitElementAt(arc, first, 2);
    double expected = 0.1 - 0.2 + 2 * Pi;
    EXPECT_NEAR(first.Ex, 10 * std::cos(expected), 1e-12);
    EXPECT_NEAR(first.Ey, 10 * std::sin(expected), 1e-12);
    EXPECT_EQ(first.R, 10);
    EXPECT_EQ(first.Flag, 1);
    // Compared exactly, because both parts must share the split point without a gap.
    EXPECT_EQ(arc.Sx, first.Ex);

    TTraceElement line = lineElem(0, 0, 0, 10);
    TTraceList::SplitElementAt(line, first, 4);
    EXPECT_NEAR(first.Ey, 4, 1e-12);
    EXPECT_NEAR(line.Sy, 4, 1e-12);
    EXPECT_EQ(line.Ey, 10);

    TTraceElement four = lineElem(0, 0, 1, 0);
    four.Kind = tkLineLine;
    // A combined element is not split: first comes back blank with kind 0 and the element stays as
    // it was.
    TTraceList::SplitElementAt(four, first, 0.5);
    EXPECT_EQ(first.Kind, 0);
    EXPECT_EQ(four.Sx, 0);

    TTraceElement out;
    // The offset (2, 0) is subtracted from the second element, which becomes the UV side: its
    // start 5 turns into 3 and its centre 3 into 1, while the radius stays 2. The two kinds
    // together choose the combined kind.
    TTraceList::CombineElements(lineElem(0, 0, 1, 0), arcElem(tkArcCCW, 5, 0, 3, 2, 3, 0, 2), out, 2, 0);
    EXPECT_EQ(out.Kind, tkLineArc);
    EXPECT_EQ(out.UVKind, 3);
    EXPECT_EQ(out.Su, 3);
    EXPECT_EQ(out.Cu, 1);
    EXPECT_EQ(out.Ruv, 2);
}

TEST(TraceList, SectionLengths) {
    TTraceList list;
    list.AddElement(lineElem(0, 0, 1, 0, 0)); // cut-in: counted first, ends the run
    list.AddElement(lineElem(1, 0, 4, 0));
    list.AddRecord({tkPausePoint, 1, 0, 4, 0, 1, 0});
    list.AddElement(lineElem(4, 0, 4, 2));
    list.AddRecord({tkCorresponding, 0, 0, 4, 2, 1, 0});
    list.AddElement(lineElem(4, 2, 0, 2));
    list.AddElement(lineElem(0, 2, 0, 0, 2)); // cut-out: not counted after a contour element
    struct Case {
        int cursor;
        double length;
    };
    // Cursors are record indexes, with markers counted. From 1 the sum passes over the pause and
    // stops at the corresponding point, 3 + 2. Starting on that point at 4 skips it and measures
    // the next section, 4. A cut-out counts only when the run starts on it, as at 6, and past the
    // end the length is 0.
    const Case cases[] = {{0, 1}, {1, 3 + 2}, {4, 4}, {5, 4}, {6, 2}, {7, 0}};
    for (const Case &c : cases) {
        list.SetCursor(c.cursor);
        EXPECT_DOUBLE_EQ(list.TraceLength(), c.length) << c.cursor;
    }
}

TEST(TraceList, SyncListsMergesLowerAndUpperContours) {
    TTraceList xy, uv, merged;
    addSquare(xy, 0, 0, 10);
    addSquare(uv, -5, -5, 20);
    double dx, dy;
    // The offset is the upper start minus the lower start, -5 - 0 = -5. SyncLists subtracts it
    // again, so the upper corner at 15 becomes 20.
    TTraceList::StartOffset(dx, dy, xy, uv);
    EXPECT_EQ(dx, -5);
    ASSERT_TRUE(merged.SyncLists(xy, uv, dx, dy));
    auto els = elements(merged);
    ASSERT_EQ(els.size(), 4u);
    for (const auto &e : els)
        EXPECT_EQ(e.Kind, tkLineLine);
    EXPECT_EQ(els[1].Sx, 10);
    EXPECT_EQ(els[0].Su, 0); // the upper contour shifted so that both start together
    EXPECT_EQ(els[1].Su, 20);
    EXPECT_EQ(els[1].Ev, 20);

    // A pause before the third side of the lower square is dropped, not a reason to stop.
    TTraceList xyPause, uv2, merged2;
    addSquare(xyPause, 0, 0, 10);
    xyPause.SetMarkerAt({tkPausePoint, 2, 0, 10, 10, 1, 0}, 10, 10);
    addSquare(uv2, 0, 0, 20);
    ASSERT_TRUE(merged2.SyncLists(xyPause, uv2, 0, 0));
    EXPECT_EQ(kinds(merged2), (std::vector<uint8_t>{4, 11, 4, 11, 4, 11, 4, 11}));

    // An upper contour with twice the elements cuts the lower ones in half.
    TTraceList fine, merged3;
    const double pts[9][2] = {{0, 0},   {10, 0}, {20, 0}, {20, 10}, {20, 20},
                              {10, 20}, {0, 20}, {0, 10}, {0, 0}};
    for (int i = 0; i < 8; ++i)
        fine.AddElement(lineElem(pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1]));
    TTraceList xy3;
    addSquare(xy3, 0, 0, 10);
    // The upper side from 0 to 20 has a joint at 10, half its length, so the lower side from 0 to
    // 10 is cut at 5. Four sides in two parts give eight elements.
    ASSERT_TRUE(merged3.SyncLists(xy3, fine, 0, 0));
    auto halves = elements(merged3);
    ASSERT_EQ(halves.size(), 8u);
    EXPECT_NEAR(halves[0].Ex, 5, 1e-9);
    EXPECT_NEAR(halves[0].Eu, 10, 1e-9);

    TTraceList empty, merged4, uv4;
    addSquare(uv4, 0, 0, 20);
    // An empty contour cannot be paired with a filled one, but two empty ones merge successfully.
    EXPECT_FALSE(merged4.SyncLists(empty, uv4, 0, 0));
    TTraceList empty2, merged5;
    EXPECT_TRUE(merged5.SyncLists(empty, empty2, 0, 0));
}

TEST(TraceList, PointInsideTheContour) {
    TTraceList list;
    addSquare(list, 0, 0, 10);
    struct Case {
        double x, y;
        bool inside;
    };
    // Points on the left and right sides count as inside. The last two cases lie on the extended
    // lines of those sides, where comparing x alone would give the wrong answer.
    const Case cases[] = {{5, 5, true},   {0, 5, true},   {10, 5, true},  {15, 5, false},
                          {-1, 5, false}, {0, 15, false}, {10, -3, false}};
    for (const Case &c : cases)
        EXPECT_EQ(list.PointInside(c.x, c.y), c.inside) << c.x << ", " << c.y;
}

TEST(TraceList, RoundCornerReshapesOnlyLineCorners) {
    // Mode 1 at a corner of a square: an arc of R2 tangent to both legs, 1 from the corner.
    TTraceList square;
    addSquare(square, 0, 0, 10);
    // R is 3 and R2 is 1, so the radius found below proves that mode 1 uses R2. At a right angle
    // each leg is shortened by the radius, which puts the ends at (10, 9) and (9, 10) and the
    // centre at (9, 9).
    EXPECT_TRUE(square.RoundCorner(1, 9, 9, 11, 11, 3, 1, 0, 0));
    ASSERT_EQ(kinds(square), (std::vector<uint8_t>{1, 1, 3, 9, 1, 1}));
    EXPECT_NEAR(square.Record(1).C, 10, 1e-12);
    EXPECT_NEAR(square.Record(1).D, 9, 1e-12);
    EXPECT_NEAR(square.Record(4).A, 9, 1e-12);
    EXPECT_NEAR(square.Record(4).B, 10, 1e-12);
    EXPECT_NEAR(square.Record(3).A, 9, 1e-12);
    EXPECT_NEAR(square.Record(3).B, 9, 1e-12);
    EXPECT_EQ(square.Record(3).C, 1);
    auto els = elements(square);
    EXPECT_NEAR(TraceElementLength(els[2]), Pi / 2, 1e-9); // the short way round

    // A concave corner (its inside lies outside the path) is rounded with R whatever the mode.
    TTraceList ell;
    const double pts[7][2] = {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}, {0, 0}};
    for (int i = 0; i < 6; ++i)
        ell.AddElement(lineElem(pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1], i == 3 ? 2 : 1, 1));
    // The path turns right at (10, 10), so the arc is clockwise. R is 2 and R2 is 5; the incoming
    // leg ends at x = 10 + 2 = 12.
    EXPECT_TRUE(ell.RoundCorner(0, 9, 9, 11, 11, 2, 5, 1, 1));
    ASSERT_EQ(ell.Count(), 8);
    EXPECT_EQ(ell.Record(3).Kind, tkArcCW);
    EXPECT_EQ(ell.Record(4).C, 2);
    expectContour(ell, 3, 5); // not a second cut-out like the piece after it
    EXPECT_EQ(ell.Record(5).CutKind, 2);
    EXPECT_NEAR(ell.Record(3).A, 12, 1e-12);

    // Nothing changes: after an arc, at a straight corner, with a radius beyond the legs, with a
    // relief depth outside [0, 2 R2], or without a corner in the rectangle.
    struct Case {
        const char *what;
        uint8_t mode;
        double x, y, r, r2, depth;
    };
    // The rectangle reaches 1 to each side of x, y. At a right angle R2 = 20 would need 20 of each
    // leg, but they are only 10 long. With R2 = 1 the relief depth may be at most 2, which 2.5
    // exceeds.
    const Case none[] = {
        {"straight", 1, 5, 0, 1, 1, 0},
        {"radius too large", 1, 10, 10, 20, 20, 0},
        {"relief too deep", 2, 10, 10, 1, 1, 2.5},
        {"relief negative", 2, 10, 10, 1, 1, -0.1},
        {"no corner there", 1, 5, 5, 1, 1, 0},
    };
    for (const Case &c : none) {
        SCOPED_TRACE(c.what);
        TTraceList l;
        l.AddElement(lineElem(0, 0, 5, 0));
        l.AddElement(lineElem(5, 0, 10, 0));
        l.AddElement(lineElem(10, 0, 10, 10));
        l.AddElement(lineElem(10, 10, 0, 10));
        l.AddElement(lineElem(0, 10, 0, 0));
        EXPECT_FALSE(l.RoundCorner(c.mode, c.x - 1, c.y - 1, c.x + 1, c.y + 1, c.r, c.r2, c.depth, 1));
        EXPECT_EQ(l.Count(), 5);
    }
    TTraceList afterArc;
    afterArc.AddElement(arcElem(tkArcCCW, 10, 0, 0, 10, 0, 0, 10));
    afterArc.AddElement(lineElem(0, 10, 0, 0));
    EXPECT_FALSE(afterArc.RoundCorner(1, -1, 9, 1, 11, 1, 1, 0, 0));
    // The count stays at 3 because the arc takes two records and the line one.
    EXPECT_EQ(afterArc.Count(), 3);
    TTraceList beforeArc;
    beforeArc.AddElement(lineElem(10, -10, 10, 0));
    beforeArc.AddElement(arcElem(tkArcCCW, 10, 0, 0, 10, 0, 0, 10));
    EXPECT_FALSE(beforeArc.RoundCorner(1, 9, -1, 11, 1, 1, 1, 0, 0));
    EXPECT_EQ(beforeArc.Count(), 3);

    // A pause at the corner does not hide the line before it.
    TTraceList paused;
    addSquare(paused, 0, 0, 10);
    paused.SetMarkerAt({tkPausePoint, 1, 0, 10, 10, 1, 0}, 10, 10);
    // The new arc goes behind the pause, so the pause stays directly after the shortened first
    // leg.
    paused.RoundCorner(1, 9, 9, 11, 11, 1, 1, 0, 0);
    EXPECT_EQ(kinds(paused), (std::vector<uint8_t>{1, 1, 23, 3, 9, 1, 1}));
}

TEST(TraceList, RoundCornerReliefAndSlot) {
    TTraceList relief;
    // The side leaving the corner has cut kind 2 and flag 1, so new records that copied their
    // neighbour would fail expectContour.
    addSquare(relief, 0, 0, 10, 2, 1);
    // The relief circle has radius 1 and reaches 1.5 beyond the corner, so its centre lies 0.5
    // beyond it, near (10.354, 10.354). It meets the right side at about y = 9.418, and the arc
    // goes the long way round, more than half a turn.
    EXPECT_TRUE(relief.RoundCorner(2, 9, 9, 11, 11, 1, 1, 1.5, 0));
    expectContour(relief, 2, 4);
    // Up the right side, counter-clockwise round the relief beyond the corner, on to the left.
    ASSERT_EQ(kinds(relief), (std::vector<uint8_t>{1, 1, 3, 9, 1, 1}));
    TTraceRecord arc = relief.Record(2), data = relief.Record(3);
    EXPECT_NEAR(Distance(arc.A, arc.B, data.A, data.B), 1, 1e-12); // both ends on the relief circle
    EXPECT_NEAR(Distance(arc.C, arc.D, data.A, data.B), 1, 1e-12);
    EXPECT_NEAR(arc.A, 10, 1e-12); // on the legs
    EXPECT_NEAR(arc.D, 10, 1e-12);
    auto els = elements(relief);
    // The arc passes the point 1.5 beyond the corner on the bisector.
    double far = (10 + 1.5 / std::sqrt(2.0));
    EXPECT_NEAR(Distance(far, far, data.A, data.B), 1, 1e-9);
    EXPECT_GT(TraceElementLength(els[2]), Pi);

    TTraceList slot;
    addSquare(slot, 0, 0, 10, 2, 1);
    // Mode 0 at a convex corner cuts a slot of three lines: out, across and back. Its width is 1,
    // so each side runs 0.5 from the bisector and meets its leg h = 0.707 from the corner. The
    // depth 2 is measured from that meeting point, which gives x = 10 + 2 / sqrt(2) = 11.414.
    EXPECT_TRUE(slot.RoundCorner(0, 9, 9, 11, 11, 1, 1, 2, 1));
    ASSERT_EQ(kinds(slot), (std::vector<uint8_t>{1, 1, 1, 1, 1, 1, 1}));
    expectContour(slot, 2, 5);
    EXPECT_EQ(slot.Record(5).CutKind, 2);
    const double h = 0.5 * std::sqrt(2.0);
    EXPECT_NEAR(slot.Record(1).C, 10, 1e-12);
    EXPECT_NEAR(slot.Record(1).D, 10 - h, 1e-12);
    EXPECT_NEAR(slot.Record(2).C, 10 + std::sqrt(2.0), 1e-12); // 2 along the outward bisector
    EXPECT_NEAR(slot.Record(4).C, 10 - h, 1e-12);
    EXPECT_NEAR(slot.Record(5).A, 10 - h, 1e-12);
    EXPECT_NEAR(Distance(slot.Record(3).A, slot.Record(3).B, slot.Record(3).C, slot.Record(3).D), 1, 1e-12);
}

TEST(TraceList, StrayRecordsNeverStallAWalk) {
    TTraceList list;
    list.AddElement(lineElem(0, 0, 1, 0));
    list.AddRecord({tkArcData, 0, 0, 1, 1, 1, 0}); // orphan follower
    // AddRecord takes a kind that AddElement refuses, which is how a list can come to hold strays.
    list.AddRecord({8, 0, 0, 0, 0, 1, 0});         // unknown kind
    list.AddElement(lineElem(1, 0, 1, 1));
    list.AddRecord({tkUVLine, 0, 0, 0, 0, 1, 0});
    auto els = elements(list);
    ASSERT_EQ(els.size(), 2u);
    EXPECT_EQ(els[1].Sy, 0);
    EXPECT_EQ(els[1].Ey, 1);
    list.First();
    EXPECT_DOUBLE_EQ(list.TraceLength(), 2);

    // Backwards too.
    int seen = 0;
    list.Last();
    TTraceElement e;
    // The limit of 10 ends the loop if a backward walk ever stops advancing, so the test fails on
    // the count and does not hang.
    while (list.SeekElementBack() && seen < 10) {
        list.GetElement(false, e);
        ++seen;
    }
    EXPECT_EQ(seen, 2);

    // False reports that something was removed, true that the list was already whole.
    EXPECT_FALSE(list.DropBrokenElements());
    EXPECT_EQ(kinds(list), (std::vector<uint8_t>{1, 1}));
    TTraceList whole;
    whole.AddElement(arcElem(tkArcCW, 1, 0, 0, 1, 0, 0, 1));
    whole.AddRecord({tkEparPoint, 3, 0, 0, 1, 1, 0});
    whole.AddRecord({tkArcCCW, 0, 1, 1, 0, 1, 0}); // a head without its arc data
    EXPECT_FALSE(whole.DropBrokenElements());
    // Only the incomplete head goes; the special point in front of it is complete in one record
    // and stays.
    EXPECT_EQ(kinds(whole), (std::vector<uint8_t>{2, 9, 21}));
    EXPECT_TRUE(whole.DropBrokenElements());
}
