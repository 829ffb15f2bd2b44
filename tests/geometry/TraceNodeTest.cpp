/*
 * Checks what a trace gives back when it is walked, saved, drawn, picked, moved or merged, after
 * being built from drawing nodes, bare elements or bytes. Helpers at the top turn a trace into a
 * vector of elements or a byte string, so tests can compare whole results. Records put straight
 * into the main list bring in special points and strays. Pixel values rest on the default
 * TViewInfo, where screen x is 100 + 8x and screen y is 400 - 8y.
 */
#include "geometry/TraceNode.h"

#include <gtest/gtest.h>

#include <memory>

#include "geometry/TraceBuilders.h"

namespace {

using TOp = TRecordingCanvas::TOp;

// A square trace of side 10 from the origin, counter-clockwise, with its box.
void square(TTraceNode &t, double side = 10, bool second = false) {
    const double p[5][2] = {{0, 0}, {side, 0}, {side, side}, {0, side}, {0, 0}};
    for (int i = 0; i < 4; ++i)
        t.AddElement(lineElem(p[i][0], p[i][1], p[i + 1][0], p[i + 1][1]), second);
    t.MinX = t.MinY = 0;
    t.MaxX = t.MaxY = int(side);
}

// Restarts the trace with First, then fetches an element after each successful NextElement. The
// loop has no bound of its own, so calling it on a damaged trace also proves that iteration ends.
std::vector<TTraceElement> walk(TTraceNode &t) {
    std::vector<TTraceElement> out;
    t.First();
    bool inSecond = false;
    TTraceElement e;
    while (t.NextElement(inSecond)) {
        t.GetElement(inSecond, true, e);
        out.push_back(e);
    }
    return out;
}

std::string saved(TGraphNode &n) {
    TByteWriter w;
    n.SaveToStream(w);
    return w.Bytes();
}

// Takes the tag byte off first, because SaveToStream writes it but LoadFromStream starts behind
// it. The damaged flag is overwritten on each call.
std::unique_ptr<TTraceNode> loaded(const std::string &bytes, bool &damaged) {
    TByteReader r(bytes);
    uint8_t tag = 0;
    r.ReadByte(tag);
    auto t = std::make_unique<TTraceNode>();
    t->LoadFromStream(r);
    damaged = r.Damaged();
    return t;
}

std::unique_ptr<TLineNode> makeLine(double sx, double sy, double ex, double ey) {
    auto l = std::make_unique<TLineNode>();
    l->Sx = sx, l->Sy = sy, l->Ex = ex, l->Ey = ey;
    return l;
}

} // namespace

TEST(TraceNode, ChainsLinesArcsAndCurves) {
    TTraceNode t;
    ASSERT_TRUE(t.AddGraphNode(makeLine(0, 0, 10, 0).get(), 0, 1, false));
    // Its end matches the chain end at 3 decimals, so it is added the other way round.
    ASSERT_TRUE(t.AddGraphNode(makeLine(20, 0, 10, 0.00005).get(), 1, 1, false));
    // 0.00005 rounds to 0.000 at three decimals, so the second line joins at (10, 0). Taken
    // backwards, it leaves the chain end at its start point (20, 0).
    double x, y;
    t.GetChainEnd(x, y);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 0);
    auto els = walk(t);
    ASSERT_EQ(els.size(), 2u);
    EXPECT_EQ(els[0].CutKind, 0);
    EXPECT_EQ(els[1].Sx, 10); // the exact chain end starts the element
    EXPECT_EQ(els[1].Sy, 0);
    EXPECT_EQ(els[1].Ex, 20);
    // Neither end of this line meets the chain end (20, 0). The count of 4 further down shows that
    // refused nodes leave no element behind.
    EXPECT_FALSE(t.AddGraphNode(makeLine(50, 50, 60, 60).get(), 1, 0, false));
    EXPECT_FALSE(t.AddGraphNode(nullptr, 1, 0, false));
    TPointNode point;
    EXPECT_FALSE(t.AddGraphNode(&point, 1, 0, false));

    TArcNode arc;
    arc.Sx = 20, arc.Sy = 0, arc.Ex = 30, arc.Ey = 10, arc.Cx = 30, arc.Cy = 0, arc.R = 10;
    ASSERT_TRUE(t.AddGraphNode(&arc, 1, 0, false)); // forwards: counter-clockwise
    TArcNode back;
    // Arc nodes run counter-clockwise from start to end. The chain meets this one at its end (30,
    // 10), so the sense turns round and the element ends at the node's start (40, 20).
    back.Sx = 40, back.Sy = 20, back.Ex = 30, back.Ey = 10, back.Cx = 40, back.Cy = 10, back.R = 10;
    ASSERT_TRUE(t.AddGraphNode(&back, 1, 0, false)); // by its end: clockwise to its start
    els = walk(t);
    ASSERT_EQ(els.size(), 4u);
    EXPECT_EQ(els[2].Kind, tkArcCCW);
    EXPECT_EQ(els[3].Kind, tkArcCW);
    EXPECT_EQ(els[3].Ex, 40);
    EXPECT_EQ(t.MinX, 0);
    EXPECT_EQ(t.MaxX, 40);
    EXPECT_EQ(t.MaxY, 20);

    // An ellipse does not begin a chain.
    TEllipseNode e;
    e.Cx = 0, e.Cy = 0, e.R = 10, e.R1 = 5, e.Sa = 0, e.Ea = 1, e.Step = 0.25;
    TTraceNode fresh;
    EXPECT_FALSE(fresh.AddGraphNode(&e, 1, 0, false));
    fresh.BeginChain(false, 10, 0);
    ASSERT_TRUE(fresh.AddGraphNode(&e, 1, 0, false));
    EXPECT_EQ(fresh.MainList.Count(), 5); // 6 polyline points
    EXPECT_EQ(fresh.MaxX, 10);
    EXPECT_EQ(fresh.MinY, -10);

    // A spline from a file has no fit-point box; the trace takes in its curve.
    TSplineNode s;
    // Four equal knots at each end and four control points make a single cubic from (10, 0) to
    // (40, 0). Its top is at the middle: 3/4 of 30 is 22.5, which the whole-number box holds as
    // 23.
    s.SetKnotCount(8);
    const double k[] = {0, 0, 0, 0, 1, 1, 1, 1};
    for (int i = 0; i < 8; ++i)
        s.SetKnot(i, k[i]);
    s.SetCtrlCount(4);
    const double cx[] = {10, 20, 30, 40}, cy[] = {0, 30, 30, 0};
    for (int i = 0; i < 4; ++i)
        s.SetCtrlX(i, cx[i]), s.SetCtrlY(i, cy[i]);
    TTraceNode curve;
    curve.BeginChain(false, 40, 0);
    ASSERT_TRUE(curve.AddGraphNode(&s, 1, 0, false)); // from its last point back to its first
    EXPECT_EQ(curve.MainList.Count(), 2000);
    EXPECT_EQ(curve.MinX, 10);
    EXPECT_EQ(curve.MaxX, 40);
    EXPECT_EQ(curve.MaxY, 23);
    double ex, ey;
    curve.GetChainEnd(ex, ey);
    EXPECT_EQ(ex, 10);
    TSplineNode empty;
    EXPECT_FALSE(curve.AddGraphNode(&empty, 1, 0, false));
}

TEST(TraceNode, RecordSizeRoundTripAndCraftedCounts) {
    TTraceNode t;
    t.AddElement(lineElem(0, 0, 10, 0), false);
    TTraceElement arc = lineElem(10, 0, 0, 10);
    arc.Kind = arc.XYSense = tkArcCCW;
    arc.R = 10;
    t.AddElement(arc, false);
    t.Offset = 42;
    t.OptionIndex = 7;
    t.OffType = 1;
    t.MinX = -1, t.MinY = -2, t.MaxX = 11, t.MaxY = 12;
    std::string bytes = saved(t);
    // The fixed size guards the file layout: a field added or resized shows up here even when
    // saving and loading still agree with each other.
    ASSERT_EQ(bytes.size(), 191u);
    EXPECT_EQ(bytes[0], 'T');
    bool damaged = true;
    auto back = loaded(bytes, damaged);
    EXPECT_FALSE(damaged);
    EXPECT_EQ(saved(*back), bytes);
    EXPECT_EQ(back->Offset, 42);
    EXPECT_EQ(back->OptionIndex, 7);
    EXPECT_EQ(back->MaxY, 12);

    // Keeps the first 11 bytes of the good record, replaces the 4-byte main count at offset 11 and
    // puts the tail where the records begin, at offset 15.
    auto craft = [&](int32_t n1, const std::string &tail) {
        TByteWriter w;
        w.WriteInt32(n1);
        return bytes.substr(0, 11) + w.Bytes() + tail;
    };
    TByteWriter orphan;
    WriteTraceRecord(orphan, {tkArcData, 0, 0, 1, 1, 1, 0});
    WriteTraceRecord(orphan, {tkLine, 0, 0, 1, 0, 1, 0});
    WriteTraceRecord(orphan, {8, 0, 0, 1, 0, 1, 0});
    TByteWriter counts;
    counts.WriteInt32(0);
    struct Case {
        const char *what;
        std::string bytes;
        int mainCount;
    };
    // A count is not believed beyond the bytes that follow: 0x7FFFFFFF asks for 2147483647 records
    // from a tail of at most 100 bytes, and the load keeps the line and flags damage.
    const Case cases[] = {
        {"count beyond the file", craft(0x7FFFFFFF, bytes.substr(15, 100)), 1}, // the arc lost its data
        {"negative count", craft(-3, counts.Bytes()), 0},
        {"stray records", craft(3, orphan.Bytes() + counts.Bytes()), 1},
        {"cut inside a record", bytes.substr(0, 100), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto t2 = loaded(c.bytes, damaged);
        EXPECT_TRUE(damaged);
        EXPECT_EQ(t2->MainList.Count(), c.mainCount);
        walk(*t2);
    }
}

TEST(TraceNode, SpecialPointsFollowTransforms) {
    TTraceNode t;
    square(t);
    ASSERT_TRUE(t.SetPausePoint(0, 3, 10, 10));
    ASSERT_TRUE(t.SetTaperPoint(tkTaperLeft, true, 0, 0, 1.5, 10, 0));
    ASSERT_TRUE(t.SetEparPoint(12, 0, 0, 10));
    // (5, 5) is the middle of the square, where no corner lies, and 60 is not accepted as a taper
    // kind.
    EXPECT_FALSE(t.SetCorrespondingPoint(0, 5, 5));
    EXPECT_FALSE(t.SetTaperPoint(60, true, 0, 0, 1, 10, 0));
    TTraceRecord taper = t.MainList.Record(1);
    EXPECT_EQ(taper.Kind, tkTaperLeft);
    EXPECT_EQ(taper.B, 1.0); // radius 0 still comes with the point
    EXPECT_EQ(taper.A, 1.5);
    EXPECT_EQ(taper.CutKind, 1);

    t.Move(5, 0);
    TRecordingCanvas canvas;
    t.Draw(canvas, TViewInfo{}, false);
    // The pause mark (yellow) is drawn at the moved corner (15, 10): screen (220, 320).
    bool found = false;
    for (const auto &c : canvas.Calls) {
        if (c.Op == TOp::Ellipse && c.Pen.Color == clYellow) {
            EXPECT_EQ(c.Args, (std::vector<int>{217, 317, 223, 323}));
            found = true;
        }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(canvas.Pen.Mode, pmCopy);
    EXPECT_TRUE(t.DeleteSpecialPoint(0, 15, 10));
    EXPECT_FALSE(t.DeleteSpecialPoint(0, 15, 10));

    // Mirroring swaps the offset side; taper points keep their kind.
    t.Offset = 41;
    // The axis runs through (0, 0) and (0, 1), so X changes sign. The taper's C follows the X of
    // its second point: 10, moved to 15, mirrored to -15. Mirroring again in the same axis gives
    // back Offset 41.
    t.Mirror(0, 0, 0, 1);
    EXPECT_EQ(t.Offset, 42);
    EXPECT_EQ(t.MainList.Record(1).Kind, tkTaperLeft);
    EXPECT_EQ(t.MainList.Record(1).C, -15);
    t.Mirror(0, 0, 0, 1);
    EXPECT_EQ(t.Offset, 41);

    // The box moves by whole units.
    TTraceNode b;
    square(b);
    // The shifts round to 0 and -1, so the box keeps 0..10 in X and becomes -1..9 in Y.
    b.Move(0.4, -0.6);
    EXPECT_EQ(b.MinX, 0);
    EXPECT_EQ(b.MaxX, 10);
    EXPECT_EQ(b.MinY, -1);
    EXPECT_EQ(b.MaxY, 9);
    // A quarter turn clockwise takes (x, y) to (y, -x): the Y range -1..9 becomes the X range, and
    // the X range 0..10 becomes -10..0 in Y.
    b.Rotate(-90, 0, 0);
    EXPECT_EQ(b.MinX, -1);
    EXPECT_EQ(b.MaxX, 9);
    EXPECT_EQ(b.MinY, -10);
    EXPECT_EQ(b.MaxY, 0);
}

TEST(TraceNode, DrawingMarkersAndArcs) {
    TTraceNode t;
    t.SetColor(0x123456);
    TTraceElement arc;
    arc.Kind = arc.XYSense = tkArcCW;
    arc.Sx = 10, arc.Sy = 0, arc.Ex = 0, arc.Ey = 10, arc.R = 10;
    arc.CutKind = 1;
    t.AddElement(arc, false);
    TTraceElement four = lineElem(0, 10, 0, 0);
    four.Kind = tkLineLine;
    four.UVKind = 1;
    four.Su = 1, four.Sv = 11, four.Eu = 1, four.Ev = 1;
    t.AddElement(four, false);
    t.AddElement(lineElem(0, 0, 5, 0), true);
    t.MainList.AddRecord({tkCorresponding, 0, 0, 0, 10, 1, 0});
    TRecordingCanvas canvas;
    t.Draw(canvas, TViewInfo{}, true); // traces ignore the erase flag
    ASSERT_GE(canvas.Calls.size(), 1u);
    EXPECT_EQ(canvas.Calls[0].Op, TOp::Arc);
    // Clockwise: handed over from its end to its start.
    EXPECT_EQ(canvas.Calls[0].Args, (std::vector<int>{20, 320, 180, 480, 100, 320, 180, 400}));
    EXPECT_EQ(canvas.Calls[0].Pen.Color, 0x123456u);
    EXPECT_EQ(canvas.CountOf(TOp::LineTo), 3); // XY and UV of the four-axis line, and the second list
    ASSERT_EQ(canvas.CountOf(TOp::Ellipse), 1);
    // The second list is drawn after the main list and its marks, so its line comes last.
    EXPECT_EQ(canvas.Calls.back().Op, TOp::LineTo);
    for (const auto &c : canvas.Calls) {
        if (c.Op == TOp::Ellipse) {
            EXPECT_EQ(c.Pen.Color, clRed);
        }
    }
    EXPECT_EQ(canvas.Pen.Color, 0x123456u);

    canvas.Clear();
    // The mark is drawn in black and pmCopy whatever the caller had set, and the caller's mode is
    // put back afterwards.
    canvas.Pen.Mode = pmXor;
    t.DrawPointMark(canvas, TViewInfo{}, 1, 1);
    ASSERT_EQ(canvas.Calls.size(), 1u);
    EXPECT_EQ(canvas.Calls[0].Pen.Color, clBlack);
    EXPECT_EQ(canvas.Calls[0].Pen.Mode, pmCopy);
    EXPECT_EQ(canvas.Pen.Mode, pmXor);
    // Screen X is 100 + 8 * 2100 = 16900; doubled, 33800 passes the limit, so nothing is drawn and
    // the count stays 1.
    t.DrawPointMark(canvas, TViewInfo{}, 2100, 0); // twice its screen X reaches 32767
    EXPECT_EQ(canvas.Calls.size(), 1u);
}

TEST(TraceNode, HitTestsAndSelection) {
    TTraceNode t;
    square(t);
    // Nearness is measured to the path, not the area: (5, 5) is inside the square but 5 away from
    // its nearest edge.
    EXPECT_TRUE(t.IsNear(5, 0.3, 0.5));
    EXPECT_FALSE(t.IsNear(5, 5, 0.5));
    EXPECT_FALSE(t.IsOnNode(5, 0));
    EXPECT_FALSE(t.InSpan(5, 0));
    struct Case {
        double x1, y1, x2, y2;
        bool selected;
    };
    // The order of the corners chooses the mode. With x1 below x2 the trace must lie wholly within
    // the window; with x1 above x2 one crossed edge is enough, so {11, 2, 8, 8} selects by the
    // side at x = 10.
    const Case cases[] = {
        {-1, -1, 11, 11, true},  // window round everything
        {-1, -1, 5, 11, false},  // window round part of it
        {5, -1, -1, 11, true},   // crossing an edge
        {11, 2, 8, 8, true},     // crossing one side only
        {30, 30, 20, 20, false}, // crossing nothing
        {4, 4, 6, 6, false},     // window inside the square
    };
    for (const Case &c : cases)
        EXPECT_EQ(t.InRect(c.x1, c.y1, c.x2, c.y2), c.selected) << c.x1 << ", " << c.y1;
    TTraceNode empty;
    EXPECT_FALSE(empty.InRect(-100, -100, 100, 100));
    EXPECT_FALSE(empty.InRect(100, 100, -100, -100));
}

// A trace of an inch drawing: a line and a fillet R0.2 (clockwise, as a cut runs round an inside
// corner), held by a window just round their exact extents, away from whole inches.
TEST(TraceNode, WindowHoldsASmallArcByItsExactExtents) {
    TTraceNode t;
    t.AddElement(lineElem(0.1, -0.4, 0.7, -0.4), false);
    // A quarter circle from straight below the centre to its right. The full circle would reach y
    // = 0, above the window's -0.17, so the first check needs the extents of the arc itself.
    TTraceElement arc = lineElem(0.7, -0.4, 0.9, -0.2);
    arc.Kind = arc.XYSense = tkArcCCW;
    arc.Cx = 0.7, arc.Cy = -0.2, arc.R = 0.2;
    t.AddElement(arc, false);
    // The same quarter run back. Read with the wrong sense it would be the other three quarters
    // and leave the window at the top.
    TTraceElement back = lineElem(0.9, -0.2, 0.7, -0.4);
    back.Kind = back.XYSense = tkArcCW;
    back.Cx = 0.7, back.Cy = -0.2, back.R = 0.2;
    t.AddElement(back, false);
    EXPECT_TRUE(t.InRect(0.06, -0.43, 0.93, -0.17));
    EXPECT_FALSE(t.InRect(0.06, -0.43, 0.89, -0.17)); // the fillet's right end outside
    EXPECT_FALSE(t.InRect(0.06, -0.43, 0.93, -0.21)); // its top outside
}

TEST(TraceNode, StrayRecordsStayBounded) {
    TTraceNode t;
    // Arc data with no arc before it. Walking, drawing, hit testing and measuring must pass over
    // it and the two strays below.
    t.MainList.AddRecord({tkArcData, 0, 0, 1, 1, 1, 0});
    t.AddElement(lineElem(0, 0, 10, 0), false);
    t.MainList.AddRecord({8, 0, 0, 0, 0, 1, 0});
    t.AddElement(lineElem(10, 0, 10, 10), false);
    t.MainList.AddRecord({tkArcData, 0, 0, 1, 1, 1, 0});
    EXPECT_EQ(walk(t).size(), 2u);
    TRecordingCanvas canvas;
    t.Draw(canvas, TViewInfo{}, false);
    EXPECT_EQ(canvas.CountOf(TOp::LineTo), 2);
    EXPECT_FALSE(t.IsNear(50, 50, 1));
    std::vector<std::string> info;
    t.GetInfo(info, false);
    // Earlier calls moved through the list, so it is set back to its start before the length is
    // taken: 10 + 10, with nothing for the strays.
    t.MainList.First();
    EXPECT_DOUBLE_EQ(t.MainList.TraceLength(), 20);
    // Saving writes the strays out too; it is the load that drops them, flags damage and keeps the
    // two lines.
    bool damaged = false;
    auto back = loaded(saved(t), damaged);
    EXPECT_TRUE(damaged);
    EXPECT_EQ(back->MainList.Count(), 2);
}

TEST(TraceNode, PropertyLinesAndCopies) {
    TTraceNode t;
    t.Offset = 41;
    t.OptionIndex = 3;
    t.AddElement(lineElem(0, 0, 1, 2, 0), false);
    TTraceElement four = lineElem(1, 2, 3, 4);
    four.Kind = tkLineArc;
    four.UVKind = 3;
    four.Su = 1, four.Sv = 2, four.Eu = 3, four.Ev = 4, four.Cu = 5, four.Cv = 6, four.Ruv = 7;
    t.AddElement(four, false);
    t.MainList.AddRecord({tkPausePoint, 0, 0, 3, 4, 1, 0});
    std::vector<std::string> info;
    t.GetInfo(info, true);
    const std::vector<std::string> expected = {"Name = Trace",
                                               "Color = 65280",
                                               "LineWidth = 1",
                                               "Layer = 0",
                                               "Offset = Left",
                                               "OffType = Out",
                                               "Option Index = 3",
                                               "Cutin Line",
                                               "Trace Line XY",
                                               "Sx =    0.00000 Sy =    0.00000",
                                               "Ex =    1.00000 Ey =    2.00000",
                                               "",
                                               "Trace Line XY",
                                               "Sx =    1.00000 Sy =    2.00000",
                                               "Ex =    3.00000 Ey =    4.00000",
                                               "Trace Arc UV",
                                               "Su =    1.00000 Sv =    2.00000",
                                               "Eu =    3.00000 Ev =    4.00000",
                                               "Cu =    5.00000 Cv =    6.00000",
                                               "R  =    7.00000",
                                               ""};
    EXPECT_EQ(info, expected);

    // Partitioned is copied although the saved bytes are compared separately, while TraceParam and
    // the chain end are set afresh, so 2.5 and 99 must not come through.
    t.Partitioned = 1;
    t.TraceParam = 2.5;
    t.ChainEndX = 99;
    TTraceNode copy;
    copy.Assign(t);
    EXPECT_EQ(saved(copy), saved(t));
    EXPECT_EQ(copy.Partitioned, 1);
    EXPECT_EQ(copy.TraceParam, 0);
    EXPECT_EQ(copy.ChainEndX, 0); // the source's start point
}

TEST(TraceNode, CombineTracesMergesOrLeavesAlone) {
    TTraceNode lower, upper;
    square(lower, 10);
    square(upper, 20);
    // Elements are paired by position, and UV comes from the upper trace. Its element 2 runs from
    // (20, 20) to (0, 20), which gives Eu 0 and Ev 20.
    ASSERT_TRUE(lower.CombineTraces(&upper));
    auto els = walk(lower);
    ASSERT_EQ(els.size(), 4u);
    for (const auto &e : els)
        EXPECT_EQ(e.Kind, tkLineLine);
    EXPECT_EQ(els[2].Eu, 0);
    EXPECT_EQ(els[2].Ev, 20);
    EXPECT_EQ(upper.MainList.Count(), 4);

    TTraceNode a, b;
    square(a, 10);
    square(b, 20);
    b.AddElement(lineElem(0, 0, 5, 5), true); // a second path the lower trace does not have
    // Saved before the attempt, to show that a refused merge changes no byte.
    std::string before = saved(a);
    EXPECT_FALSE(a.CombineTraces(&b));
    EXPECT_EQ(saved(a), before);
    EXPECT_FALSE(a.CombineTraces(nullptr));
}
