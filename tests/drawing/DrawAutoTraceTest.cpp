#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ScriptedDialogs.h"
#include "common/FullDisk.h"
#include "common/TempFolder.h"
#include "drawing/DrawUnit.h"
#include "drawing/VexaGlobals.h"
#include "geometry/FigureUnit.h"
#include "geometry/TraceBuilders.h"
#include "machine/Global.h"
#include "platform/IniFile.h"

namespace {

const char *const OptionPath = "System/Option.ini";

// The trace values read by trace making, all 0 while a test runs.
class AutoTrace : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = {TraceRemainHeight, TraceRemainWidth, TraceOverCutPause, TraceCutPause};
        TraceRemainHeight = TraceRemainWidth = TraceOverCutPause = TraceCutPause = 0.0;
        VexaAppPath.clear();
    }
    void TearDown() override {
        TraceRemainHeight = saved_[0];
        TraceRemainWidth = saved_[1];
        TraceOverCutPause = saved_[2];
        TraceCutPause = saved_[3];
    }

private:
    std::vector<double> saved_;
};

// Line slots, each drawn from (x, y) to the next point.
void addPolyline(TDraw &d, const std::vector<TDoublePoint> &points) {
    for (size_t i = 0; i + 1 < points.size(); ++i)
        d.AddLine(1, points[i].X, points[i].Y, points[i + 1].X, points[i + 1].Y);
}

void selectAll(TDraw &d) {
    for (int i = 0; i < d.Graph.Count(); ++i)
        if (TGraphNode *n = d.Graph.GetNode(i))
            n->SetSelected(true);
}

void fill(TIntList &list, const std::vector<int> &values) {
    list.Clear();
    for (int v : values)
        list.Add(v);
}

std::vector<int> valuesOf(const TIntList &list) {
    std::vector<int> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list.Get(i));
    return out;
}

std::vector<TTraceElement> elementsOf(TTraceNode &t) {
    std::vector<TTraceElement> out;
    t.First();
    bool second = false;
    TTraceElement e;
    while (t.NextElement(second)) {
        t.GetElement(second, true, e);
        out.push_back(e);
    }
    return out;
}

// A square trace path from the origin, counter-clockwise.
std::unique_ptr<TTraceNode> squareTrace(double side) {
    auto t = std::make_unique<TTraceNode>();
    const double p[5][2] = {{0, 0}, {side, 0}, {side, side}, {0, side}, {0, 0}};
    for (int i = 0; i < 4; ++i)
        t->AddElement(lineElem(p[i][0], p[i][1], p[i + 1][0], p[i + 1][1]), false);
    return t;
}

std::vector<int> traceSlots(const TDraw &d) {
    std::vector<int> out;
    for (int i = 0; i < d.Graph.Count(); ++i)
        if (const TGraphNode *n = d.Graph.GetNode(i); n && n->Tag == 'T')
            out.push_back(i);
    return out;
}

// ---- Automatic traces ----

TEST_F(AutoTrace, SquareGivesOneInsideTraceThatReadsTheLastParameters) {
    TTempFolder folder;
    folder.Write(OptionPath, "[Trace_4]\r\nCutNumber=3\r\n[Trace_Last]\r\nCutNumber=1\r\n");
    TDraw d;
    TScriptedDialogs dialogs;
    dialogs.Inputs.push_back("2");
    d.SetDialogs(&dialogs);
    addPolyline(d, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    selectAll(d);
    TIntList selection;
    d.AutoTraces(selection);

    EXPECT_EQ(dialogs.Texts, (std::vector<std::string>{"Cut in setting", "Cut in length(mm)"}));
    EXPECT_EQ(selection.Count(), 0);
    ASSERT_EQ(traceSlots(d), std::vector<int>{4});
    TTraceNode &t = *d.Graph.GetTrace(4);
    EXPECT_EQ(t.OffType, 1);
    EXPECT_EQ(t.Color, clYellow);
    EXPECT_EQ(t.OptionIndex, 4);
    EXPECT_EQ(t.Offset, 42); // the inside lies right of a cut toward the side's start
    EXPECT_EQ(valuesOf(d.TraceIndexes), std::vector<int>{4});
    EXPECT_EQ(d.UndoCount(), 5); // the four sides and the trace, each its own step

    auto els = elementsOf(t);
    ASSERT_GE(els.size(), 3u);
    // The lead-in from 2 inside to the middle of the first side, all of it the way in of every
    // pass (no remain height), then toward that side's start.
    const auto in =
        std::find_if(els.begin(), els.end(), [](const TTraceElement &e) { return e.CutKind == 0; });
    ASSERT_NE(in, els.end());
    EXPECT_NEAR(in->Sx, 5, 1e-9);
    EXPECT_NEAR(in->Sy, 2, 1e-9);
    EXPECT_NEAR(in->Ex, 5, 1e-9);
    EXPECT_NEAR(in->Ey, 0, 1e-9);
    bool towardStart = false;
    for (const TTraceElement &e : els)
        if (e.CutKind == 1 && e.Sx == 5 && e.Sy == 0) {
            EXPECT_NEAR(e.Ex, 0, 1e-9);
            EXPECT_NEAR(e.Ey, 0, 1e-9);
            towardStart = true;
            break;
        }
    EXPECT_TRUE(towardStart);

    TIniFile ini(folder.File(OptionPath));
    EXPECT_FALSE(ini.SectionExists("Trace_4"));
    EXPECT_TRUE(ini.SectionExists("Trace_Last"));
}

// The lead-in length typed in the drawing's unit: one the range takes is used; text that is no
// number, or a length out of range, is said and asked again with the text kept; the box then given
// back as shown (closed) traces nothing.
TEST_F(AutoTrace, TypedCutInLengthsAreCheckedAgainstTheirRangeInTheDrawingsUnit) {
    const std::string noNumber = "Input data error!";
    const std::string mmRange = " is out of range (0.001 .. 1000)", inchRange = " is out of range (0.0001 .. 40)";
    const struct {
        bool Inch;
        std::vector<std::string> Typed; // the answers in turn; then the box is closed
        std::vector<std::string> Said;  // the warnings in turn
        double Length;                  // 0: nothing traced
    } cases[] = {
        {false, {"2"}, {}, 2},
        {false, {" 0.5 "}, {}, 0.5},
        {false, {"0.001"}, {}, 0.001},
        {false, {"1000"}, {}, 1000},
        {false, {"abc", "3"}, {noNumber}, 3},
        {false, {"-5", "3"}, {"'-5'" + mmRange}, 3},
        {false, {"0"}, {"'0'" + mmRange}, 0},
        {false, {"0.0009"}, {"'0.0009'" + mmRange}, 0},
        {false, {"1000.5"}, {"'1000.5'" + mmRange}, 0},
        {false, {"1e12", "-1", "4"}, {"'1e12'" + mmRange, "'-1'" + mmRange}, 4},
        {false, {"1e400"}, {noNumber}, 0},
        {false, {""}, {noNumber}, 0},
        {false, {}, {}, 1}, // closed at once: the length shown
        {true, {"0.05"}, {}, 0.05},
        {true, {"0.0001"}, {}, 0.0001},
        {true, {"40"}, {}, 40},
        {true, {"41", "0.1"}, {"'41'" + inchRange}, 0.1},
        {true, {"x"}, {noNumber}, 0},
        {true, {}, {}, 0.04},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed.empty() ? std::string("closed") : c.Typed.front());
        const bool before = GetInchMode();
        SetInchMode(c.Inch);
        TTempFolder folder;
        TDraw d;
        TScriptedDialogs dialogs;
        for (const std::string &t : c.Typed)
            dialogs.Inputs.push_back(t);
        d.SetDialogs(&dialogs);
        addPolyline(d, {{0, 0}, {2500, 0}, {2500, 2500}, {0, 2500}, {0, 0}});
        selectAll(d);
        TIntList selection;
        d.AutoTraces(selection);
        SetInchMode(before);

        std::vector<std::string> said;
        for (const std::string &t : dialogs.Texts) {
            if (t == "Cut in setting")
                continue;
            if (t.rfind("Cut in length(", 0) == 0)
                EXPECT_EQ(t, c.Inch ? "Cut in length(inch)" : "Cut in length(mm)");
            else
                said.push_back(t);
        }
        EXPECT_EQ(said, c.Said);
        EXPECT_EQ(selection.Count(), 0);
        if (c.Length == 0) {
            EXPECT_TRUE(traceSlots(d).empty());
            continue;
        }
        ASSERT_EQ(traceSlots(d).size(), 1u);
        auto els = elementsOf(*d.Graph.GetTrace(traceSlots(d)[0]));
        ASSERT_FALSE(els.empty());
        EXPECT_NEAR(els[0].Sx, 1250, 1e-9);
        EXPECT_NEAR(els[0].Sy, c.Length, 1e-9);
    }
}

TEST_F(AutoTrace, OnlyClosedContoursWithAnInsideWireStartGetTraces) {
    TTempFolder folder;
    TDraw d;
    TScriptedDialogs dialogs;
    dialogs.Inputs.push_back("2");
    d.SetDialogs(&dialogs);
    // Slot 0: an ellipse; 1-2: an open polyline; 3-6: a 10 x 1 rectangle, long side first (both
    // candidates outside); 7-10: a square away from the origin; 11: a circle.
    d.AddEllipse(50, 50, 5, 3, 0, 0, 2 * M_PI, 0.1);
    addPolyline(d, {{0, 20}, {5, 20}, {5, 25}});
    addPolyline(d, {{0, 0}, {10, 0}, {10, 1}, {0, 1}, {0, 0}});
    addPolyline(d, {{20, 20}, {30, 20}, {30, 30}, {20, 30}, {20, 20}});
    d.AddCircle(100, 0, 10);
    selectAll(d);
    TIntList selection;
    d.AutoTraces(selection);

    const std::vector<int> traces = traceSlots(d);
    ASSERT_EQ(traces.size(), 2u);
    for (int slot : traces) {
        TTraceNode &t = *d.Graph.GetTrace(slot);
        auto els = elementsOf(t);
        ASSERT_FALSE(els.empty());
        // No lead-in from the origin.
        EXPECT_FALSE(els[0].Sx == 0 && els[0].Sy == 0);
    }
    auto square = elementsOf(*d.Graph.GetTrace(traces[0]));
    EXPECT_NEAR(square[0].Sx, 25, 1e-9);
    EXPECT_NEAR(square[0].Sy, 22, 1e-9);
    auto circle = elementsOf(*d.Graph.GetTrace(traces[1]));
    EXPECT_NEAR(circle[0].Sx, 100, 1e-9);
    EXPECT_NEAR(circle[0].Sy, 0, 1e-9);
    EXPECT_EQ(d.Graph.GetTrace(traces[1])->Offset, 42);
}

// ---- The next closed contour ----

TEST_F(AutoTrace, NextClosedContourFindsCutInPointWireStartAndSide) {
    TDraw d;
    // A half disc: the upper arc first, then its chord (slots 0, 1).
    d.AddArc(10, 0, -10, 0, 0, 0, 10);
    d.AddLine(1, -10, 0, 10, 0);
    // A circle (slot 2).
    d.AddCircle(0, 0, 10);
    TIntList selection, chain;
    fill(selection, {0, 1, 2});
    TDoublePoint ws, cut;
    uint8_t side = 0;

    ASSERT_TRUE(d.NextClosedContour(selection, chain, 2, ws, cut, side));
    EXPECT_EQ(valuesOf(chain), (std::vector<int>{0, 1}));
    EXPECT_EQ(valuesOf(selection), std::vector<int>{2});
    EXPECT_NEAR(cut.X, 0, 1e-9);
    EXPECT_NEAR(cut.Y, 10, 1e-9);
    EXPECT_NEAR(ws.X, 0, 1e-9);
    EXPECT_NEAR(ws.Y, 8, 1e-9);
    EXPECT_EQ(side, 42);

    ASSERT_TRUE(d.NextClosedContour(selection, chain, 2, ws, cut, side));
    EXPECT_EQ(valuesOf(chain), std::vector<int>{2});
    EXPECT_EQ(selection.Count(), 0);
    EXPECT_NEAR(ws.X, 0, 1e-12);
    EXPECT_NEAR(ws.Y, 0, 1e-12);
    EXPECT_NEAR(cut.X, 7.07107, 1e-5);
    EXPECT_NEAR(cut.Y, 7.07107, 1e-5);
    EXPECT_EQ(side, 42);
    EXPECT_FALSE(d.NextClosedContour(selection, chain, 2, ws, cut, side));
}

TEST_F(AutoTrace, NextClosedContourSideFollowsTheFirstEntitysDirection) {
    // The same square with its first side drawn the other way: the cut runs the other way round,
    // so the inside is on the left.
    TDraw d;
    d.AddLine(1, 10, 0, 0, 0);
    addPolyline(d, {{10, 0}, {10, 10}, {0, 10}, {0, 0}});
    TIntList selection, chain;
    fill(selection, {0, 1, 2, 3});
    TDoublePoint ws, cut;
    uint8_t side = 0;
    ASSERT_TRUE(d.NextClosedContour(selection, chain, 1, ws, cut, side));
    EXPECT_EQ(side, 41);
    EXPECT_NEAR(ws.Y, 1, 1e-9);
    // The walk starts at the first side's start (10, 0): the right side comes next.
    EXPECT_EQ(valuesOf(chain), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(AutoTrace, NextClosedContourJoinsEndsToThreeDecimals) {
    const struct {
        double Gap;
        bool Closed;
    } cases[] = {{0.0, true}, {0.0004, true}, {0.01, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Gap);
        TDraw d;
        // A triangle whose last side ends Gap short of the first side's start; one stray line.
        d.AddLine(1, 0, 0, 10, 0);
        d.AddLine(1, 50, 50, 60, 50);
        d.AddLine(1, 5, 10, 10, 0); // drawn against the walk
        d.AddLine(1, 5, 10, c.Gap, 0);
        for (int i = 0; i < 4; ++i)
            d.Graph.GetNode(i)->SetSelected(true);
        TIntList selection, chain;
        fill(selection, {0, 1, 2, 3});
        TDoublePoint ws, cut;
        uint8_t side = 0;
        EXPECT_EQ(d.NextClosedContour(selection, chain, 1, ws, cut, side), c.Closed);
        if (c.Closed) {
            EXPECT_EQ(valuesOf(chain), (std::vector<int>{0, 3, 2}));
            EXPECT_EQ(valuesOf(selection), std::vector<int>{1});
            EXPECT_FALSE(d.Graph.GetNode(2)->IsSelected());
            EXPECT_TRUE(d.Graph.GetNode(1)->IsSelected());
            EXPECT_NEAR(ws.Y, 1, 1e-9);
        } else {
            // Open: the chain is emptied, the first side stays out of the selection.
            EXPECT_EQ(chain.Count(), 0);
            EXPECT_EQ(valuesOf(selection), (std::vector<int>{1, 2, 3}));
        }
    }
}

TEST_F(AutoTrace, NextClosedContourRefusesOtherKindsAndOutsideWireStarts) {
    TDraw d;
    d.AddPoint(1, 3, 3);                                        // 0
    d.AddEllipse(0, 0, 5, 3, 0, 0, 2 * M_PI, 0.1);              // 1
    addPolyline(d, {{0, 0}, {10, 0}, {10, 1}, {0, 1}, {0, 0}}); // 2-5
    TIntList selection, chain;
    fill(selection, {0, 1, 2, 3, 4, 5, 9});
    TDoublePoint ws{7, 7}, cut{8, 8};
    uint8_t side = 5;
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(d.NextClosedContour(selection, chain, 2, ws, cut, side));
        EXPECT_EQ(chain.Count(), 0);
    }
    EXPECT_EQ(selection.Count(), 5);
    // The long side first with a lead-in of 2: both candidates lie outside the rectangle.
    EXPECT_FALSE(d.NextClosedContour(selection, chain, 2, ws, cut, side));
    EXPECT_EQ(valuesOf(selection), std::vector<int>{9});
    EXPECT_EQ(ws.X, 7);
    EXPECT_EQ(cut.X, 8);
    EXPECT_EQ(side, 5);
    EXPECT_FALSE(d.NextClosedContour(selection, chain, 2, ws, cut, side)); // an empty slot
    EXPECT_EQ(selection.Count(), 0);
    // Its short side first, the lead-in reaches inside.
    fill(selection, {5, 2, 3, 4});
    EXPECT_TRUE(d.NextClosedContour(selection, chain, 0.5, ws, cut, side));
    EXPECT_NEAR(ws.X, 0.5, 1e-9);
    EXPECT_NEAR(ws.Y, 0.5, 1e-9);
}

// ---- Contour tests and copies ----

TEST_F(AutoTrace, ContourInsideTest) {
    TDraw d;
    addPolyline(d, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}); // 0-3
    d.AddCircle(50, 0, 5);                                        // 4
    d.AddEllipse(0, 0, 5, 3, 0, 0, 2 * M_PI, 0.1);                // 5
    d.AddArc(30, 0, 20, 0, 25, 0, 5);                             // 6: upper half
    d.AddLine(1, 20, 0, 30, 0);                                   // 7
    const struct {
        const char *What;
        std::vector<int> Chain;
        double X, Y;
        bool Inside;
    } cases[] = {
        {"square, inside", {2, 0, 3, 1}, 5, 5, true},
        {"square, on an edge", {0, 1, 2, 3}, 10, 5, true},
        {"square, outside", {0, 1, 2, 3}, 15, 5, false},
        {"open chain", {0, 1, 2}, 5, 5, false},
        {"circle, inside", {4}, 52, 1, true},
        {"circle, on it", {4}, 55, 0, false},
        {"ellipse, inside", {5}, 0, 0, true}, // a whole ellipse is a closed contour too
        {"ellipse, outside", {5}, 0, 3.5, false},
        {"half disc, inside", {6, 7}, 25, 3, true},
        {"half disc, below its chord", {7, 6}, 25, -1, false},
        {"empty chain", {}, 5, 5, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TIntList chain;
        fill(chain, c.Chain);
        EXPECT_EQ(d.ContourInsideTest(chain, c.X, c.Y), c.Inside);
        EXPECT_EQ(chain.Count(), int(c.Chain.size())); // the chain itself is kept
    }
}

TEST_F(AutoTrace, CopyTraceToSameRadiusCopiesOntoEqualCirclesOnly) {
    TTempFolder folder;
    folder.Write(OptionPath, "[Trace_4]\r\nCutNumber=3\r\nStep=0.4\r\n");
    TDraw d;
    d.AddCircle(0, 0, 5);         // 0
    d.AddCircle(20, 0, 5.000005); // 1
    d.AddCircle(40, 0, 5.1);      // 2
    d.AddLine(1, 0, 0, 1, 1);     // 3
    auto trace = std::make_unique<TTraceNode>();
    trace->AddElement(lineElem(0, 0, 3, 4, 0), false);
    trace->OptionIndex = 4;
    ASSERT_EQ(d.AddTrace(std::move(trace), false, 1), 4);
    const int undo = d.UndoCount();
    TIntList chain;
    fill(chain, {3});
    d.CopyTraceToSameRadius(chain, 4); // not a circle
    EXPECT_EQ(d.Graph.Count(), 5);

    fill(chain, {0});
    d.CopyTraceToSameRadius(chain, 4);
    ASSERT_EQ(traceSlots(d), (std::vector<int>{4, 5}));
    TTraceNode &copy = *d.Graph.GetTrace(5);
    auto els = elementsOf(copy);
    ASSERT_EQ(els.size(), 1u);
    EXPECT_NEAR(els[0].Sx, 20, 1e-9);
    EXPECT_NEAR(els[0].Ey, 4, 1e-9);
    EXPECT_EQ(copy.OptionIndex, 5);
    EXPECT_EQ(d.UndoCount(), undo + 1);
    EXPECT_EQ(d.TraceIndexes.Count(), 1);
    TIniFile ini(folder.File(OptionPath));
    EXPECT_EQ(ini.ReadSectionValues("Trace_5"), ini.ReadSectionValues("Trace_4"));
    EXPECT_FALSE(ini.ReadSectionValues("Trace_5").empty());
}

// ---- Trace edits ----

// A trace of two lines (0, 0) -> (5, 0) -> (5, 5) in slot 1 of a drawing whose slot 0 is a line.
struct TEdited {
    TDraw d;
    int line = d.AddLine(1, 0, 0, 1, 1);
    int trace = [this] {
        auto t = std::make_unique<TTraceNode>();
        t->AddElement(lineElem(0, 0, 5, 0), false);
        t->AddElement(lineElem(5, 0, 5, 5), false);
        return d.AddTrace(std::move(t), false, 1);
    }();
    TRecordingCanvas canvas;

    // The special point of the trace, Kind 0 when there is none.
    TTraceElement special() {
        for (const TTraceElement &e : elementsOf(*d.Graph.GetTrace(trace)))
            if (IsSpecialKind(e.Kind))
                return e;
        return {};
    }
    TTraceRecord record(uint8_t kind) {
        const TTraceList &l = d.Graph.GetTrace(trace)->MainList;
        for (int i = 0; i < l.Count(); ++i)
            if (l.Record(i).Kind == kind)
                return l.Record(i);
        return {};
    }
    int blackMarks() const {
        int n = 0;
        for (const auto &c : canvas.Calls)
            n += c.Op == TRecordingCanvas::TOp::Ellipse && c.Pen.Color == clBlack;
        return n;
    }
};

TEST_F(AutoTrace, EditTraceSetsEachKindOfSpecialPoint) {
    const struct {
        const char *What;
        uint8_t Mode;
        int Value, RadiusMode;
        double Amount, Radius;
        uint8_t Kind;
        double First, Second;
    } cases[] = {
        {"pause", 0, 0, 0, 2.5, 0, tkPausePoint, 2.5, 0},
        {"taper left, same radius", 1, 0, 0, 1.5, 2, tkTaperLeft, 1.5, 3},
        {"taper right, specified radius 0", 1, 2, 1, 1.5, 0, tkTaperRight, 1.5, 1},
        {"taper left, not same radius", 1, 0, 2, 1.5, 2, tkTaperLeft, 1.5, 0},
        {"taper off keeps no angle", 1, 1, 0, 1.5, 2, tkTaperOff, 0, 3},
        {"taper, unknown item", 1, 7, 0, 1.5, 2, tkTaperOff, 0, 3},
        {"E-parameter", 2, 12, 0, 0, 0, tkEparPoint, 12, 0},
        {"corresponding", 3, 0, 0, 0, 0, tkCorresponding, 0, 0},
        {"clear angle on", 4, 1, 0, 0, 0, tkClearAngle, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TEdited e;
        e.d.SetModified(false);
        EXPECT_TRUE(
            e.d.EditTrace(e.trace, c.Value, 5, 0, c.RadiusMode, c.Amount, c.Radius, e.canvas, c.Mode));
        EXPECT_TRUE(e.d.Modified);
        EXPECT_FALSE(e.canvas.Calls.empty());
        TTraceElement p = e.special();
        EXPECT_EQ(p.Kind, c.Kind);
        EXPECT_EQ(p.Flag, 0);
        EXPECT_DOUBLE_EQ(p.Sx, c.First);
        if (c.Mode == 1) {
            // The stored second value, radius + 1 (or 1 for none given), 0 without a radius.
            const TTraceRecord rec = e.record(p.Kind);
            EXPECT_DOUBLE_EQ(rec.A, c.First);
            EXPECT_DOUBLE_EQ(rec.B, c.Second);
        }
        EXPECT_DOUBLE_EQ(p.Ex, 5);
        EXPECT_DOUBLE_EQ(p.Ey, 0);
    }
}

TEST_F(AutoTrace, EditTraceDeletesRefusesAndKeepsModifiedOnFailure) {
    TEdited e;
    const int undo = e.d.UndoCount();
    // Not a trace, an empty slot: nothing painted.
    EXPECT_FALSE(e.d.EditTrace(e.line, 0, 0, 0, 0, 1, 0, e.canvas, 0));
    EXPECT_FALSE(e.d.EditTrace(7, 0, 0, 0, 0, 1, 0, e.canvas, 0));
    EXPECT_TRUE(e.canvas.Calls.empty());

    e.d.SetModified(false);
    // No element starts there; an unknown mode sets nothing but paints the trace.
    EXPECT_FALSE(e.d.EditTrace(e.trace, 0, 2, 0, 0, 1, 0, e.canvas, 0));
    EXPECT_FALSE(e.d.EditTrace(e.trace, 0, 5, 0, 0, 1, 0, e.canvas, 6));
    EXPECT_FALSE(e.canvas.Calls.empty());
    // Deleting where there is no special point: no mark.
    e.canvas.Clear();
    EXPECT_FALSE(e.d.EditTrace(e.trace, 0, 5, 0, 0, 0, 0, e.canvas, 5));
    EXPECT_EQ(e.blackMarks(), 0);
    EXPECT_FALSE(e.d.Modified);
    EXPECT_EQ(e.special().Kind, 0);

    // A point placed right after a save marks the drawing changed; deleting it paints its mark over.
    ASSERT_TRUE(e.d.EditTrace(e.trace, 0, 5, 0, 0, 3, 0, e.canvas, 0));
    EXPECT_TRUE(e.d.Modified);
    e.d.SetModified(false);
    e.canvas.Clear();
    EXPECT_TRUE(e.d.EditTrace(e.trace, 0, 5, 0, 0, 0, 0, e.canvas, 5));
    EXPECT_EQ(e.blackMarks(), 1);
    EXPECT_EQ(e.special().Kind, 0);
    EXPECT_TRUE(e.d.Modified);
    EXPECT_EQ(e.d.UndoCount(), undo); // no undo record
}

TEST_F(AutoTrace, CombineTraces) {
    TDraw d;
    const int line = d.AddLine(1, 0, 0, 1, 1);
    const int lower = d.AddTrace(squareTrace(10), false, 1);
    const int upper = d.AddTrace(squareTrace(20), false, 1);
    auto withSecond = squareTrace(20);
    withSecond->AddElement(lineElem(0, 0, 5, 5), true);
    const int other = d.AddTrace(std::move(withSecond), false, 1);

    d.SetModified(false);
    EXPECT_FALSE(d.CombineTraces(lower, line));
    EXPECT_FALSE(d.CombineTraces(line, lower));
    EXPECT_FALSE(d.CombineTraces(lower, lower));
    EXPECT_FALSE(d.CombineTraces(lower, 99));
    // The merge fails on a second path only one of them has: both stay as they were.
    EXPECT_FALSE(d.CombineTraces(lower, other));
    EXPECT_FALSE(d.Modified);
    EXPECT_EQ(elementsOf(*d.Graph.GetTrace(lower))[0].Kind, tkLine);

    ASSERT_TRUE(d.CombineTraces(lower, upper));
    EXPECT_TRUE(d.Modified);
    auto els = elementsOf(*d.Graph.GetTrace(lower));
    ASSERT_EQ(els.size(), 4u);
    EXPECT_EQ(els[2].Kind, tkLineLine);
    EXPECT_DOUBLE_EQ(els[2].Ev, 20);
    EXPECT_EQ(d.Graph.GetTrace(upper)->MainList.Count(), 4);
}

TEST_F(AutoTrace, SetAllTracesRoundsTheCornerOfEveryTraceInTheBox) {
    TDraw d;
    const int line = d.AddLine(1, 9, 9, 11, 11);
    std::vector<int> traces;
    for (double side : {10.0, 30.0})
        traces.push_back(d.AddTrace(squareTrace(side), false, 1));
    const int undo = d.UndoCount();
    d.SetModified(false);
    d.SetAllTraces(1, 20, 20, 21, 21, 3, 1, 0, 0); // no corner there
    EXPECT_FALSE(d.Modified);

    d.SetAllTraces(1, 9, 9, 11, 11, 3, 1, 0, 0);
    EXPECT_TRUE(d.Modified);
    EXPECT_EQ(d.Graph.GetTrace(traces[0])->MainList.Count(), 6); // the corner (10, 10) rounded
    EXPECT_EQ(d.Graph.GetTrace(traces[1])->MainList.Count(), 4);
    EXPECT_EQ(d.Graph.GetLine(line)->Ex, 11);
    EXPECT_EQ(d.UndoCount(), undo);
}

TEST_F(AutoTrace, PickedLineIntersectionTakesOnlyATouchingLine) {
    TDraw d;
    const int touching = d.AddLine(1, -10, 1, 10, 1);
    const int crossing = d.AddLine(1, -10, 0, 10, 0);
    const int touchingOff = d.AddLine(1, 5, 1, 10, 1);
    const int missing = d.AddLine(1, -10, 3, 10, 3);
    const int arc = d.AddArc(1, 0, -1, 0, 0, 0, 1);
    const struct {
        int Index;
        bool Touches;
    } cases[] = {{touching, true}, {crossing, false}, {touchingOff, true},
                 {missing, false}, {arc, false},      {99, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Index);
        TDoublePoint p{-7, -7};
        EXPECT_EQ(d.PickedLineIntersection(c.Index, p, 0, 0, 1), c.Touches);
        if (c.Touches) {
            EXPECT_NEAR(p.X, 0, 1e-9);
            EXPECT_NEAR(p.Y, 1, 1e-9);
        } else {
            EXPECT_EQ(p.X, -7);
            EXPECT_EQ(p.Y, -7);
        }
    }
}

} // namespace

TEST_F(AutoTrace, NewTracesWhoseOptionsCannotBeWrittenAreSaidOnce) {
    TTempFolder folder;
    const std::string stale = "[Trace_4]\r\nCutNumber=3\r\n[Trace_7]\r\nCutNumber=2\r\n";
    folder.Write(OptionPath, stale);
    const std::string cannot = CannotWriteFileText(OptionFileName());
    TDraw d;
    TScriptedDialogs dialogs;
    d.SetDialogs(&dialogs);
    addPolyline(d, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    selectAll(d);
    TFullDisk full;
    TIntList selection;
    d.AutoTraces(selection); // the stale section of slot 4 could not be erased
    EXPECT_EQ(dialogs.Texts, (std::vector<std::string>{"Cut in setting", "Cut in length(mm)", cannot}));

    d.AddCircle(0, 30, 5); // 5
    d.AddCircle(20, 30, 5);
    auto trace = std::make_unique<TTraceNode>();
    trace->AddElement(lineElem(0, 30, 3, 34, 0), false);
    const int index = d.AddTrace(std::move(trace), false, 1);
    ASSERT_EQ(index, 7);
    TIntList chain;
    fill(chain, {5});
    EXPECT_FALSE(d.CopyTraceToSameRadius(chain, index));
    EXPECT_EQ(traceSlots(d).size(), 3u); // the copy is made; its caller says the options are not

    TIntList copies;
    fill(copies, {index});
    dialogs.Texts.clear();
    ASSERT_TRUE(d.MoveNodes(copies, 1, 0, 20));
    EXPECT_EQ(dialogs.Texts, std::vector<std::string>{cannot});
    EXPECT_EQ(TIniFile(folder.File(OptionPath)).ReadSectionValues("Trace_4"),
              std::vector<std::string>{"CutNumber=3"});
}
