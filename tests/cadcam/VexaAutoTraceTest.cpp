// Automatic traces by a window in an inch drawing: contours with fillets a fraction of an inch
// across, drawn and windowed through the controller as the operator does, each trace coded on its
// own, checked and compiled; every cut must run round its whole contour on the inside at the
// offset.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "RoadCompile.h"
#include "VexaClickFixture.h"
#include "common/TempFolder.h"
#include "drawing/DrawUnit.h"

namespace {

constexpr double Um = 25400.0;     // micrometres per inch
constexpr double OffsetUm = 100.0; // the offset of both cuts
constexpr double Pi = std::numbers::pi;

// A line, or an arc counter-clockwise from angle A0 to A1 (radians, A1 > A0) about C.
struct TPiece {
    bool Arc = false;
    double Sx = 0, Sy = 0, Ex = 0, Ey = 0;
    double Cx = 0, Cy = 0, R = 0, A0 = 0, A1 = 0;

    static TPiece Line(double sx, double sy, double ex, double ey) { return {false, sx, sy, ex, ey}; }
    static TPiece Round(double cx, double cy, double r, double a0Deg, double a1Deg) {
        TPiece p;
        p.Arc = true;
        p.Cx = cx, p.Cy = cy, p.R = r, p.A0 = a0Deg * Pi / 180, p.A1 = a1Deg * Pi / 180;
        return p;
    }
    // Points along the piece, at most Step apart, both ends included.
    std::vector<std::array<double, 2>> Samples(double step) const {
        const double length = Arc ? R * (A1 - A0) : std::hypot(Ex - Sx, Ey - Sy);
        const int n = std::max(1, int(std::ceil(length / step)));
        std::vector<std::array<double, 2>> out;
        for (int i = 0; i <= n; ++i) {
            const double t = double(i) / n;
            if (Arc)
                out.push_back({Cx + R * std::cos(A0 + t * (A1 - A0)), Cy + R * std::sin(A0 + t * (A1 - A0))});
            else
                out.push_back({Sx + t * (Ex - Sx), Sy + t * (Ey - Sy)});
        }
        return out;
    }
    double Distance(double x, double y) const {
        if (!Arc) {
            const double dx = Ex - Sx, dy = Ey - Sy, len2 = dx * dx + dy * dy;
            const double t = std::clamp(((x - Sx) * dx + (y - Sy) * dy) / len2, 0.0, 1.0);
            return std::hypot(x - Sx - t * dx, y - Sy - t * dy);
        }
        double a = std::atan2(y - Cy, x - Cx);
        while (a < A0)
            a += 2 * Pi;
        if (a <= A1)
            return std::fabs(std::hypot(x - Cx, y - Cy) - R);
        const double sx = Cx + R * std::cos(A0), sy = Cy + R * std::sin(A0);
        const double ex = Cx + R * std::cos(A1), ey = Cy + R * std::sin(A1);
        return std::min(std::hypot(x - sx, y - sy), std::hypot(x - ex, y - ey));
    }
};

struct TContour {
    TContour(const char *name, std::vector<TPiece> pieces) : Name(name), Pieces(std::move(pieces)) {}

    const char *Name;
    std::vector<TPiece> Pieces;

    // Distance from the contour in inches, positive inside (the pieces given in contour order).
    double Signed(double x, double y) const {
        double d = 1e300;
        for (const TPiece &p : Pieces)
            d = std::min(d, p.Distance(x, y));
        if (polygon.empty())
            for (const TPiece &p : Pieces) {
                const auto s = p.Samples(0.001);
                polygon.insert(polygon.end(), s.begin(), s.end());
            }
        bool inside = false;
        for (size_t i = 0, n = polygon.size(); i < n; ++i) {
            const auto &a = polygon[i], &b = polygon[(i + 1) % n];
            if ((a[1] > y) != (b[1] > y) && x < a[0] + (y - a[1]) * (b[0] - a[0]) / (b[1] - a[1]))
                inside = !inside;
        }
        return inside ? d : -d;
    }

    mutable std::vector<std::array<double, 2>> polygon;
};

// A rectangle with its corners rounded to r (r 0: sharp), drawn bottom side first,
// counter-clockwise.
TContour roundedRect(TDraw &d, const char *name, double x0, double y0, double x1, double y1, double r) {
    TContour c{name, {}};
    auto line = [&](double sx, double sy, double ex, double ey) {
        d.AddLine(1, sx, sy, ex, ey);
        c.Pieces.push_back(TPiece::Line(sx, sy, ex, ey));
    };
    auto corner = [&](double cx, double cy, double a0) {
        if (r <= 0)
            return;
        const double s = a0 * Pi / 180, e = s + Pi / 2;
        d.AddArc(cx + r * std::cos(s), cy + r * std::sin(s), cx + r * std::cos(e), cy + r * std::sin(e), cx,
                 cy, r);
        c.Pieces.push_back(TPiece::Round(cx, cy, r, a0, a0 + 90));
    };
    line(x0 + r, y0, x1 - r, y0);
    corner(x1 - r, y0 + r, -90);
    line(x1, y0 + r, x1, y1 - r);
    corner(x1 - r, y1 - r, 0);
    line(x1 - r, y1, x0 + r, y1);
    corner(x0 + r, y1 - r, 90);
    line(x0, y1 - r, x0, y0 + r);
    corner(x0 + r, y0 + r, 180);
    return c;
}

class VexaAutoTrace : public VexaClicks {
protected:
    VexaAutoTrace() {
        VexaAppPath.clear();
        folder.Write("System/Option.ini",
                     "[Trace_Last]\r\nCutNumber=2\r\nOffset1=0.00394\r\nOffset2=0.00394\r\n"
                     "Epar1Data=E001= 1 2 3 4 5 6 7\r\nEpar2Data=E002= 2 3 4 5 6 7 8\r\n");
        folder.Write("Jobs/.keep", "");
        TViewInfo &view = v.Draw->View;
        view.Scale = 400; // pixels an inch
        view.OrgX = 100;
        view.OrgY = 500;
    }

    // The trace command's window by two clicks on empty space, with the lead-in length typed.
    void traceWindow(TClick from, TClick to, const std::string &cutIn) {
        dialogs.Inputs.push_back(cutIn);
        v.CmdTrace();
        clicks({from, to});
        ASSERT_EQ(v.Command, cmNone);
    }

    // Codes every trace into a program of its own, compiles it and checks that it belongs to one of
    // the contours, each contour to exactly one trace: both cuts run on its inside at the offset,
    // each round the whole contour.
    void expectEveryContourCutInside(const std::vector<TContour> &contours) {
        const std::vector<int> made = traces();
        ASSERT_EQ(made.size(), contours.size());
        std::vector<int> owner(contours.size(), -1);
        for (int trace : made) {
            SCOPED_TRACE("trace " + std::to_string(trace));
            v.CmdCode();
            v.Selection.Clear();
            v.Selection.Add(trace);
            const std::string file = folder.File("Jobs/t" + std::to_string(trace) + ".ISO");
            ASSERT_TRUE(v.SaveCode(file));
            std::vector<TRoadMotion> motions;
            ASSERT_TRUE(CompileMotions(file, motions)) << folder.Read("Temp/iso.err");

            // The passes: runs of motions compensated to one side.
            std::vector<std::vector<TRoadMotion>> passes;
            int side = 40;
            for (const TRoadMotion &m : motions) {
                if (m.Offset != 40 && m.Offset != side)
                    passes.emplace_back();
                side = m.Offset;
                if (m.Offset != 40)
                    passes.back().push_back(m);
            }
            ASSERT_EQ(passes.size(), 2u) << folder.Read(file);
            // Its contour: the one the first cut's first end lies at the offset inside of.
            const TRoadMotion &first = passes[0].front();
            size_t k = 0;
            while (k < contours.size() &&
                   std::fabs(contours[k].Signed(first.Ex / Um, first.Ey / Um) * Um - OffsetUm) > 2)
                ++k;
            ASSERT_LT(k, contours.size())
                << "no contour at the offset of (" << first.Ex << ", " << first.Ey << ")";
            EXPECT_EQ(owner[k], -1) << contours[k].Name << " traced twice";
            owner[k] = trace;
            const TContour &c = contours[k];
            SCOPED_TRACE(c.Name);
            for (const auto &pass : passes) {
                // Every end and middle inside at the offset: whole micrometres an axis, and chords
                // running within half a micrometre of their arcs.
                for (const TRoadMotion &m : pass)
                    for (double t : {0.5, 1.0}) {
                        const double x = m.Sx + t * (m.Ex - m.Sx), y = m.Sy + t * (m.Ey - m.Sy);
                        EXPECT_NEAR(c.Signed(x / Um, y / Um) * Um, OffsetUm, 1.5)
                            << "(" << x << ", " << y << ")\n"
                            << folder.Read(file);
                    }
                // Round the whole contour: every point of it lies within the offset of the pass
                // (a sharp corner within the diagonal of the offset).
                for (const TPiece &p : c.Pieces)
                    for (const auto &s : p.Samples(0.01)) {
                        double nearest = 1e300;
                        for (const TRoadMotion &m : pass)
                            nearest = std::min(
                                nearest, TPiece::Line(m.Sx, m.Sy, m.Ex, m.Ey).Distance(s[0] * Um, s[1] * Um));
                        EXPECT_LE(nearest, OffsetUm * std::sqrt(2.0) + 2)
                            << "(" << s[0] << ", " << s[1] << ") left uncut";
                    }
            }
        }
    }

    TInchRun inch;
    TTempFolder folder;
};

} // namespace

// The L typed as lines, its corner at (0.9, -0.4) rounded outwards and the one at (0.4, -0.1)
// inwards by the corner command, windowed with the window's far corner 0.06 in short of a whole
// inch.
TEST_F(VexaAutoTrace, FilletedInchLInAWindowGetsItsTraceCutInsideByBothCuts) {
    v.SetLineContinue(1);
    v.CmdLine();
    type({"0.1,-0.4", "0.9,-0.4", "0.9,-0.1", "0.4,-0.1", "0.4,0.4", "0.1,0.4", "0.1,-0.4"});
    ASSERT_EQ(lines().size(), 6u);
    v.SetCornerMode(0);
    v.SetFilletRadius(0.2);
    v.CmdCorner();
    clicks({{0.6, -0.4}, {0.9, -0.25}}); // convex
    clicks({{0.6, -0.1}, {0.4, 0.2}});   // concave
    ASSERT_EQ(countOf('A'), 2);
    const TContour l{"L",
                     {TPiece::Line(0.1, -0.4, 0.7, -0.4), TPiece::Round(0.7, -0.2, 0.2, -90, 0),
                      TPiece::Line(0.9, -0.2, 0.9, -0.1), TPiece::Line(0.9, -0.1, 0.6, -0.1),
                      TPiece::Round(0.6, 0.1, 0.2, 180, 270), TPiece::Line(0.4, 0.1, 0.4, 0.4),
                      TPiece::Line(0.4, 0.4, 0.1, 0.4), TPiece::Line(0.1, 0.4, 0.1, -0.4)}};
    // The corner command made the fillets drawn above.
    for (int i = 0; i < v.Draw->Graph.Count(); ++i)
        if (const TArcNode *a = v.Draw->Graph.GetArc(i)) {
            EXPECT_NEAR(a->R, 0.2, 1e-9);
            EXPECT_NEAR(l.Signed(a->Sx, a->Sy), 0, 1e-9);
            EXPECT_NEAR(l.Signed(a->Ex, a->Ey), 0, 1e-9);
        }
    dialogs.Texts.clear();
    traceWindow({0.06, 0.43}, {0.94, -0.43}, "0.05");
    EXPECT_EQ(dialogs.Texts, (std::vector<std::string>{"Cut in setting", "Cut in length(inch)"}));
    expectEveryContourCutInside({l});
}

// A window in the idle drawing, then Delete.
TEST_F(VexaAutoTrace, WindowDeletesTheFilletsWithTheLines) {
    roundedRect(*v.Draw, "hole", 0.1, 0.1, 0.9, 0.6, 0.2);
    ASSERT_EQ(v.Draw->Graph.Count(), 8);
    clicks({{0.06, 0.63}, {0.94, 0.07}});
    v.CmdDelete();
    EXPECT_EQ(countOf('L') + countOf('A'), 0);
}

// A plate off the whole inches with rounded corners, a hole with rounded corners, a round hole
// and a small sharp rectangle hole.
TEST_F(VexaAutoTrace, FilletedPlateInAWindowGetsATraceForEveryContour) {
    std::vector<TContour> contours;
    contours.push_back(roundedRect(*v.Draw, "plate", 0.1, 0.1, 2.9, 1.9, 0.25));
    contours.push_back(roundedRect(*v.Draw, "rounded hole", 1.2, 0.5, 2.0, 1.4, 0.1));
    v.Draw->AddCircle(0.6, 1.0, 0.3);
    contours.emplace_back("round hole", std::vector<TPiece>{TPiece::Round(0.6, 1.0, 0.3, 0, 360)});
    contours.push_back(roundedRect(*v.Draw, "small hole", 2.3, 0.3, 2.6, 0.7, 0));
    traceWindow({0.05, 1.95}, {2.95, 0.05}, "0.05");
    expectEveryContourCutInside(contours);
}

// A lead-in longer than the small hole is wide reaches no inside point: that hole is left out,
// said once with the number left out, and left selected; the other contours get their traces.
TEST_F(VexaAutoTrace, ContoursTheCutInCannotReachAreSaidAndLeftSelected) {
    std::vector<TContour> contours;
    contours.push_back(roundedRect(*v.Draw, "plate", 0.1, 0.1, 2.9, 1.9, 0.25));
    v.Draw->AddCircle(0.6, 1.0, 0.3);
    contours.emplace_back("round hole", std::vector<TPiece>{TPiece::Round(0.6, 1.0, 0.3, 0, 360)});
    const int small1 = v.Draw->Graph.Count();
    roundedRect(*v.Draw, "small hole", 2.3, 0.3, 2.6, 0.7, 0);
    const int small2 = v.Draw->Graph.Count();
    roundedRect(*v.Draw, "other small hole", 1.8, 0.3, 2.1, 0.7, 0);
    dialogs.Texts.clear();
    traceWindow({0.05, 1.95}, {2.95, 0.05}, "0.5");
    EXPECT_EQ(dialogs.Texts.back(), UnreachedContoursText(2, 0.5));
    EXPECT_EQ(dialogs.Texts.back(), "2 closed contours got no trace: a cut-in of 0.5 does not reach inside "
                                    "them. They are left selected.");
    EXPECT_EQ(dialogs.Texts.size(), 3u); // the input box's caption and prompt, then this
    for (int i = small1; i < small2 + 4; ++i)
        EXPECT_TRUE(v.Draw->Graph.GetNode(i)->IsSelected()) << i;
    EXPECT_EQ(
        UnreachedContoursText(1, 0.25),
        "1 closed contour got no trace: a cut-in of 0.25 does not reach inside it. It is left selected.");
    expectEveryContourCutInside(contours);
}
