// The side of a closed contour follows the offset click's place inside or outside the contour,
// wherever the click lies against the picked entity's own line: a click in the notch of an L, below
// the top edge, cuts outside. Checked on the compiled wire path and on the traces as the drawing
// stores them.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "RoadCompile.h"
#include "VexaClickFixture.h"
#include "common/TempFolder.h"
#include "drawing/VexaGlobals.h"

namespace {

constexpr double Um = 25400.0; // micrometres per inch
constexpr double OffsetUm = 100.0;

struct TPt {
    double X, Y;
};

// The L of the operator's report, counter-clockwise: a bar 0.1,-0.4 to 0.9,-0.1 and an upright
// 0.1 to 0.4 wide up to 0.4; its notch is the square right of the upright, above the bar.
const std::vector<TPt> LShape = {{0.1, -0.4}, {0.9, -0.4}, {0.9, -0.1}, {0.4, -0.1}, {0.4, 0.4}, {0.1, 0.4}};

bool insidePolygon(const std::vector<TPt> &poly, double x, double y) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
        if ((poly[i].Y > y) != (poly[j].Y > y) &&
            x < (poly[j].X - poly[i].X) * (y - poly[i].Y) / (poly[j].Y - poly[i].Y) + poly[i].X)
            in = !in;
    return in;
}

double segmentDistance(const TPt &p, const TPt &a, const TPt &b) {
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    double t = ((p.X - a.X) * dx + (p.Y - a.Y) * dy) / (dx * dx + dy * dy);
    t = std::fmax(0.0, std::fmin(1.0, t));
    return std::hypot(p.X - a.X - t * dx, p.Y - a.Y - t * dy);
}

// Distance of P from the outline, and whether it lies at Offset from one side's line within that
// side's extent grown by the offset (a sharp outside corner lies off both ends).
void distances(const std::vector<TPt> &poly, const TPt &p, double offset, double &nearest, bool &onOffset) {
    nearest = 1e300;
    onOffset = false;
    for (size_t i = 0; i < poly.size(); ++i) {
        const TPt &a = poly[i], &b = poly[(i + 1) % poly.size()];
        nearest = std::fmin(nearest, segmentDistance(p, a, b));
        const double dx = b.X - a.X, dy = b.Y - a.Y, len = std::hypot(dx, dy);
        const double t = ((p.X - a.X) * dx + (p.Y - a.Y) * dy) / len;
        const double d = std::fabs(dx * (p.Y - a.Y) - dy * (p.X - a.X)) / len;
        if (t >= -offset - 1e-6 && t <= len + offset + 1e-6 && std::fabs(d - offset) <= 1.0 / Um)
            onOffset = true;
    }
}

class VexaContourSide : public VexaClicks {
protected:
    VexaContourSide() {
        VexaAppPath.clear();
        TViewInfo &view = v.Draw->View;
        view.Scale = 400;
        view.OrgX = 200;
        view.OrgY = 500;
    }
    ~VexaContourSide() override { TracePartitionIndex = -1; }

    void drawPolygon(const std::vector<TPt> &poly) {
        for (size_t i = 0; i < poly.size(); ++i) {
            const TPt &a = poly[i], &b = poly[(i + 1) % poly.size()];
            v.Draw->AddLine(1, a.X, a.Y, b.X, b.Y);
        }
    }
    const TTraceNode *lastTrace() const {
        for (int i = v.Draw->Graph.Count() - 1; i >= 0; --i)
            if (const TGraphNode *n = v.Draw->Graph.GetNode(i); n && n->Tag == 'T')
                return static_cast<const TTraceNode *>(n);
        return nullptr;
    }

    TInchRun inch;
    TTempFolder folder;
};

} // namespace

// The operator's case: top edge picked, cut to the right, offset click in the notch. Every
// compensated motion of both cuts lies outside the L at the offset; none comes nearer.
TEST_F(VexaContourSide, NotchClickCutsOutsideTheLAtTheOffsetEverywhere) {
    folder.Write("System/Option.ini", "[Trace_Last]\r\nCutNumber=2\r\nOffset1=0.00394\r\nOffset2=0.00394\r\n"
                                      "Epar1Data=E001= 1 2 3 4 5 6 7\r\nEpar2Data=E002= 2 3 4 5 6 7 8\r\n");
    folder.Write("Jobs/.keep", "");
    drawPolygon(LShape);
    v.SetCutInMode(1);
    v.CmdTrace();
    // Pick, direction to the right, offset click in the notch, wire start above the top edge.
    clicks({{0.25, 0.4}, {0.35, 0.4}, {0.8, 0.2}, {0.25, 0.6}});
    ASSERT_EQ(v.Step, 4);
    rightClick(); // no partition
    ASSERT_EQ(v.Step, 0);
    const TTraceNode *trace = lastTrace();
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(trace->OffType, 0); // outside

    v.CmdCode();
    for (int i = 0; i < v.Draw->Graph.Count(); ++i)
        if (const TGraphNode *n = v.Draw->Graph.GetNode(i); n && n->Tag == 'T')
            v.Selection.Add(i);
    ASSERT_TRUE(v.SaveCode(folder.File("Jobs/part.ISO")));
    std::vector<TRoadMotion> motions;
    ASSERT_TRUE(CompileMotions(folder.File("Jobs/part.ISO"), motions)) << folder.Read("Temp/iso.err");

    int compensated = 0;
    const double offset = OffsetUm / Um;
    for (const TRoadMotion &m : motions) {
        if (m.Offset == 40)
            continue;
        ++compensated;
        for (const TPt p : {TPt{m.Ex / Um, m.Ey / Um}, TPt{(m.Sx + m.Ex) / 2 / Um, (m.Sy + m.Ey) / 2 / Um}}) {
            double nearest = 0;
            bool onOffset = false;
            distances(LShape, p, offset, nearest, onOffset);
            EXPECT_FALSE(insidePolygon(LShape, p.X, p.Y))
                << "(" << p.X * Um << ", " << p.Y * Um << ") inside the L\n"
                << folder.Read("Jobs/part.ISO");
            EXPECT_GE(nearest * Um, OffsetUm - 1.0) << "(" << p.X * Um << ", " << p.Y * Um << ") too near";
            EXPECT_TRUE(onOffset) << "(" << p.X * Um << ", " << p.Y * Um << ") not at the offset";
        }
    }
    // Both cuts of the six sides.
    EXPECT_GE(compensated, 12);
}

// ---- Side and offset type agree, for closed contours and clicks of every kind ----

namespace {

enum class TFigure { L, Circle, RoundedCorner, OpenChain };

struct TSideCase {
    const char *Name;
    TFigure Figure;
    TPt Pick, Direction, Offset;
    bool Inside;            // the offset click lies inside the contour
    bool CounterClockwise;  // the cut runs counter-clockwise round it (open chain: the click is left)
};

// Test names carry the case; the parameter prints as its name.
void PrintTo(const TSideCase &c, std::ostream *os) {
    *os << c.Name;
}

// A 1 by 0.8 rectangle at x 3 whose top right corner is a quarter circle of radius 0.3 about
// (3.7, 0.1); a point 0.29 from its centre lies inside, between the arc and its chords.
void drawRounded(TDraw &d) {
    d.AddLine(1, 3, -0.4, 4, -0.4);
    d.AddLine(1, 4, -0.4, 4, 0.1);
    d.AddArc(4, 0.1, 3.7, 0.4, 3.7, 0.1, 0.3);
    d.AddLine(1, 3.7, 0.4, 3, 0.4);
    d.AddLine(1, 3, 0.4, 3, -0.4);
}

TPt aboutArc(double r) {
    const double a = 22.5 * M_PI / 180.0;
    return {3.7 + r * std::cos(a), 0.1 + r * std::sin(a)};
}

class VexaContourSideTable : public VexaContourSide, public ::testing::WithParamInterface<TSideCase> {};

} // namespace

TEST_P(VexaContourSideTable, SideAndOffsetTypeFollowTheClickInsideOrOutside) {
    const TSideCase &c = GetParam();
    folder.Write("System/Option.ini", "[Trace_Last]\r\nCutNumber=1\r\nOffset1=0.00394\r\n");
    switch (c.Figure) {
    case TFigure::L:
        drawPolygon(LShape);
        break;
    case TFigure::Circle:
        v.Draw->AddCircle(2, 0, 0.3);
        break;
    case TFigure::RoundedCorner:
        drawRounded(*v.Draw);
        break;
    case TFigure::OpenChain:
        v.Draw->AddLine(1, 5, -0.4, 6, -0.4);
        v.Draw->AddLine(1, 6, -0.4, 6, 0.4);
        break;
    }
    v.SetCutInMode(1);
    v.CmdTrace();
    // The wire starts at the offset click.
    clicks({{c.Pick.X, c.Pick.Y}, {c.Direction.X, c.Direction.Y}, {c.Offset.X, c.Offset.Y}, {c.Offset.X, c.Offset.Y}});
    if (c.Figure == TFigure::OpenChain)
        click(6.2, 0.6); // the wire end
    else
        rightClick();
    ASSERT_EQ(v.Step, 0);
    const TTraceNode *trace = lastTrace();
    ASSERT_NE(trace, nullptr);

    // Counter-clockwise, the inside lies on the left (G41); outside is the other side.
    const bool left = c.Figure == TFigure::OpenChain ? c.CounterClockwise : c.Inside == c.CounterClockwise;
    EXPECT_EQ(trace->Offset, left ? 41 : 42);
    EXPECT_EQ(trace->OffType != 0, c.Inside);
}

INSTANTIATE_TEST_SUITE_P(
    Contours, VexaContourSideTable,
    ::testing::Values(
        // The L picked on its top edge: to the right runs clockwise.
        TSideCase{"LTopRightNotch", TFigure::L, {0.25, 0.4}, {0.35, 0.4}, {0.8, 0.2}, false, false},
        TSideCase{"LTopLeftNotch", TFigure::L, {0.25, 0.4}, {0.15, 0.4}, {0.8, 0.2}, false, true},
        TSideCase{"LTopRightInside", TFigure::L, {0.25, 0.4}, {0.35, 0.4}, {0.25, 0.0}, true, false},
        TSideCase{"LTopLeftInside", TFigure::L, {0.25, 0.4}, {0.15, 0.4}, {0.25, 0.0}, true, true},
        TSideCase{"LTopRightAbove", TFigure::L, {0.25, 0.4}, {0.35, 0.4}, {0.25, 0.6}, false, false},
        // On its bottom edge the notch lies above the edge's line, on the inside's side of it.
        TSideCase{"LBottomRightNotch", TFigure::L, {0.5, -0.4}, {0.6, -0.4}, {0.8, 0.2}, false, true},
        TSideCase{"LBottomLeftNotch", TFigure::L, {0.5, -0.4}, {0.4, -0.4}, {0.8, 0.2}, false, false},
        TSideCase{"LBottomRightBelow", TFigure::L, {0.5, -0.4}, {0.6, -0.4}, {0.5, -0.6}, false, true},
        // The notch's own side: the notch is outside on its right going up.
        TSideCase{"LNotchSideUpNotch", TFigure::L, {0.4, 0.2}, {0.4, 0.3}, {0.8, 0.2}, false, true},
        TSideCase{"LNotchSideDownInside", TFigure::L, {0.4, 0.2}, {0.4, 0.1}, {0.3, 0.2}, true, false},
        TSideCase{"CircleUpInside", TFigure::Circle, {2.3, 0}, {2.3, 0.05}, {2.1, 0}, true, true},
        TSideCase{"CircleUpOutside", TFigure::Circle, {2.3, 0}, {2.3, 0.05}, {2.5, 0}, false, true},
        TSideCase{"CircleDownInside", TFigure::Circle, {2.3, 0}, {2.3, -0.05}, {2.1, 0}, true, false},
        TSideCase{"CircleDownOutside", TFigure::Circle, {2.3, 0}, {2.3, -0.05}, {2.5, 0}, false, false},
        // Just inside and just outside the rounded corner, picked on the bottom edge.
        TSideCase{"RoundedRightInsideArc", TFigure::RoundedCorner, {3.5, -0.4}, {3.6, -0.4}, aboutArc(0.29), true,
                  true},
        TSideCase{"RoundedRightOutsideArc", TFigure::RoundedCorner, {3.5, -0.4}, {3.6, -0.4}, aboutArc(0.31),
                  false, true},
        TSideCase{"RoundedLeftInsideArc", TFigure::RoundedCorner, {3.5, -0.4}, {3.4, -0.4}, aboutArc(0.29), true,
                  false},
        // An open chain keeps the side of the marker: left of the cut direction is G41.
        TSideCase{"OpenChainLeft", TFigure::OpenChain, {5.5, -0.4}, {5.6, -0.4}, {5.5, 0.2}, false, true},
        TSideCase{"OpenChainRight", TFigure::OpenChain, {5.5, -0.4}, {5.6, -0.4}, {5.5, -0.6}, false, false}),
    [](const ::testing::TestParamInfo<TSideCase> &info) { return std::string(info.param.Name); });
