// Several cuts of a trace, from the mouse to the compiled wire path: a contour drawn and traced with
// the controller's commands (closed, with a partition point and wire end, with a remain, two traces
// in one program), coded with one to four cuts, checked and compiled. On the compiled path every
// point of the contour gets every cut in order at its own offset on the clicked side, no motion
// enters the part of a punch or leaves the hole of a die, and every pass ends where it should.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "RoadCompile.h"
#include "VexaClickFixture.h"
#include "common/TempFolder.h"

namespace {

constexpr double Um = 25400.0; // micrometres per inch
// The operator's offsets of cuts 1 to 4, in inches as the trace page writes them.
const char *const OffsetTexts[] = {"0.00571", "0.00450", "0.00400", "0.00394"};
// A compiled end lies on whole micrometres: half a micrometre an axis off the exact path.
constexpr double EndTol = 1.0;
// How far past a side's end its offset path reaches at a sharp corner: more than any offset.
constexpr double CornerReach = 500.0;

enum class TForm { Closed, Partition, Remain, TwoTraces };

struct TMultiCase {
    const char *Name;
    TForm Form;
    int Cuts;
    bool Inside;       // die: offset click, wire start and wire end inside the contour; else a punch
    double Height = 0; // the remain height ("R-Height:"), inches
    bool Same = false; // "Cut all the same" answered; the part then gets a round hole as a second trace
};

// A drawn contour in micrometres: a polygon, or a circle; with the points where its passes go in
// and out.
struct TShape {
    std::vector<std::array<double, 2>> Corners;
    bool Round = false;
    double Cx = 0, Cy = 0, R = 0;
    bool Inside = false;                      // the trace's offset lies inside
    std::vector<std::array<double, 2>> Leads; // the way in of its passes, the end of the first part
    std::vector<std::array<double, 2>> Joins; // where passes meet: no single pass covers these

    // Distance from the contour, positive outside. A sharp outside corner of an offset path lies
    // off both sides' ends by the offset: its distance is taken from the sides' lines.
    double Signed(double x, double y) const {
        if (Round)
            return std::hypot(x - Cx, y - Cy) - R;
        double best = 1e300;
        bool in = false;
        const size_t n = Corners.size();
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const auto &a = Corners[j], &b = Corners[i];
            const double dx = b[0] - a[0], dy = b[1] - a[1], len = std::hypot(dx, dy);
            const double t = ((x - a[0]) * dx + (y - a[1]) * dy) / len;
            if (t >= -CornerReach && t <= len + CornerReach)
                best = std::min(best, std::fabs(dx * (y - a[1]) - dy * (x - a[0])) / len);
            if ((a[1] > y) != (b[1] > y) && x < a[0] + (y - a[1]) * dx / dy)
                in = !in;
        }
        return in ? -best : best;
    }
    // Points along the contour, one every Step micrometres, away from corners by Keep.
    std::vector<std::array<double, 2>> Samples(double Step, double Keep) const {
        std::vector<std::array<double, 2>> out;
        if (Round) {
            const int n = int(2 * M_PI * R / Step);
            for (int i = 0; i < n; ++i)
                out.push_back({Cx + R * std::cos(2 * M_PI * i / n), Cy + R * std::sin(2 * M_PI * i / n)});
            return out;
        }
        const size_t n = Corners.size();
        for (size_t i = 0; i < n; ++i) {
            const auto &a = Corners[i], &b = Corners[(i + 1) % n];
            const double len = std::hypot(b[0] - a[0], b[1] - a[1]);
            for (double s = Keep; s <= len - Keep; s += Step)
                out.push_back({a[0] + (b[0] - a[0]) * s / len, a[1] + (b[1] - a[1]) * s / len});
        }
        return out;
    }
    bool IsLead(double x, double y) const {
        return std::any_of(Leads.begin(), Leads.end(),
                           [&](const auto &p) { return std::hypot(x - p[0], y - p[1]) <= EndTol; });
    }
};

double segmentDistance(double x, double y, const TRoadMotion &m) {
    const double dx = m.Ex - m.Sx, dy = m.Ey - m.Sy, l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((x - m.Sx) * dx + (y - m.Sy) * dy) / l2, 0.0, 1.0) : 0.0;
    return std::hypot(x - m.Sx - t * dx, y - m.Sy - t * dy);
}

// One pass as compiled: the way in, its compensated motions, the way out.
struct TPass {
    size_t First = 0, Last = 0; // the compensated motions [First, Last]
    double Offset = 0;          // signed distance of its ends from its contour
    int Trace = 0;
};

class VexaMultiCut : public VexaClicks, public ::testing::WithParamInterface<TMultiCase> {
protected:
    VexaMultiCut() { VexaAppPath.clear(); }

    void writeOptions(int cuts, bool remain) {
        std::string s = "[Trace_Last]\r\nCutNumber=" + std::to_string(cuts) + "\r\n";
        for (int n = 1; n <= cuts; ++n)
            s += "Offset" + std::to_string(n) + "=" + OffsetTexts[n - 1] + "\r\nEpar" + std::to_string(n) +
                 "Data=E00" + std::to_string(n) + "= " + std::to_string(n) + " 2 3 4 5 6 7\r\n";
        s += remain ? "Width=0.05\r\nLast=1\r\n" : "Width=0\r\n";
        folder.Write("System/Option.ini", s);
        folder.Write("Jobs/.keep", "");
    }

    TInchRun inch;
    TTempFolder folder;
};

std::string dump(const std::vector<TRoadMotion> &motions) {
    std::ostringstream s;
    for (const TRoadMotion &m : motions)
        s << m.Offset << ": " << m.Sx << "," << m.Sy << " -> " << m.Ex << "," << m.Ey << "\n";
    return s.str();
}

// The point at distance d from a toward b.
std::array<double, 2> toward(const std::array<double, 2> &a, const std::array<double, 2> &b, double d) {
    const double l = std::hypot(b[0] - a[0], b[1] - a[1]);
    return {a[0] + (b[0] - a[0]) * d / l, a[1] + (b[1] - a[1]) * d / l};
}

} // namespace

TEST_P(VexaMultiCut, EveryPointGetsEveryCutInOrderOnTheClickedSide) {
    const TMultiCase &c = GetParam();
    writeOptions(c.Cuts, c.Form == TForm::Remain);
    TViewInfo &view = v.Draw->View;
    view.Scale = 1000;
    view.OrgX = 100;
    view.OrgY = 300;
    v.SetRemainHeight(c.Height);
    if (c.Form == TForm::Remain)
        v.SetRemainWidth(0.05);

    // The rectangle of a part, typed corner to corner: 0.1,-0.2 to 0.61234,0.20002 inch; picked
    // on its left side, cut downwards, offset clicked outside or inside, the wire start typed.
    v.CmdRect();
    type({"0.1,-0.2", "0.61234,0.20002"});
    ASSERT_EQ(lines().size(), 4u);
    v.CmdTrace();
    clicks({{0.1, 0.1}, {0.1, -0.1}, {c.Inside ? 0.3 : 0.03, 0}});
    ASSERT_EQ(v.Step, 3);
    type({c.Inside ? "0.2,0" : "0,0"});
    ASSERT_EQ(v.Step, 4);
    if (c.Form == TForm::Partition) {
        click(0.61234, 0); // the partition point on the right side
        ASSERT_EQ(v.Step, 5);
        type({c.Inside ? "0.5,0" : "0.75,0"});
    } else {
        rightClick();
    }
    ASSERT_EQ(v.Step, 0);

    std::vector<TShape> shapes(1);
    TShape &part = shapes[0];
    const double x1 = 0.61234 * Um;
    part.Corners = {{0.1 * Um, -0.2 * Um}, {x1, -0.2 * Um}, {x1, 0.20002 * Um}, {0.1 * Um, 0.20002 * Um}};
    part.Inside = c.Inside;
    // E is the foot of the wire start on the left side; M lies the remain height before it.
    const std::array<double, 2> ws{(c.Inside ? 0.2 : 0.0) * Um, 0}, e{0.1 * Um, 0};
    const std::array<double, 2> m = c.Height > 0 ? toward(e, ws, c.Height * Um) : ws;
    part.Joins = {e};
    if (c.Form == TForm::Partition) {
        part.Leads = {m, {(c.Inside ? 0.5 : 0.75) * Um, 0}};
        part.Joins.push_back({x1, 0});
    } else if (c.Form == TForm::Remain) {
        // The remain R..E, 0.05 up the left side; its exit Q is to R what M is to E.
        const std::array<double, 2> r{e[0], 0.05 * Um};
        part.Leads = {m, {r[0] + m[0] - e[0], r[1] + m[1] - e[1]}};
        part.Joins.push_back(r);
    } else {
        part.Leads = {m};
    }

    const double hx = 0.35, hr = 0.08; // the hole of the two-trace part, about (hx, 0)
    if (c.Form == TForm::TwoTraces || c.Same) {
        v.Draw->AddCircle(hx, 0, hr);
        // Picked at its left, cut downwards, offset inside, wire started left of its centre.
        clicks({{hx - hr, 0}, {hx - hr, -0.02}, {hx - hr + 0.02, 0}, {hx - 0.04, 0}});
        ASSERT_EQ(v.Step, 4);
        rightClick();
        ASSERT_EQ(v.Step, 0);
        TShape hole;
        hole.Round = true;
        hole.Cx = hx * Um, hole.R = hr * Um;
        hole.Inside = true;
        const std::array<double, 2> hs{(hx - 0.04) * Um, 0}, he{(hx - hr) * Um, 0};
        hole.Leads = {c.Height > 0 ? toward(he, hs, c.Height * Um) : hs};
        hole.Joins = {he};
        shapes.push_back(hole);
    }

    v.CmdCode();
    for (int i = 0; i < v.Draw->Graph.Count(); ++i)
        if (const TGraphNode *n = v.Draw->Graph.GetNode(i); n && n->Tag == 'T')
            v.Selection.Add(i);
    ASSERT_EQ(v.SelectionCount(), int(shapes.size()));
    dialogs.Answers.push_back(!c.Same); // several traces: "Normal cut" or "Cut all the same"
    ASSERT_TRUE(v.SaveCode(folder.File("Jobs/part.ISO")));
    const std::string program = folder.Read("Jobs/part.ISO");
    std::vector<TRoadMotion> motions;
    ASSERT_TRUE(CompileMotions(folder.File("Jobs/part.ISO"), motions)) << folder.Read("Temp/iso.err");
    const std::string where = "\n" + program + "\n" + dump(motions);

    // (e) The H words carry the operator's offsets as written.
    std::vector<double> given;
    std::string table;
    for (int n = 1; n <= c.Cuts; ++n) {
        given.push_back(std::stod(OffsetTexts[n - 1]) * Um);
        table += "H00" + std::to_string(n) + "=" + OffsetTexts[n - 1] + " ";
    }
    EXPECT_NE(program.find("\r\n" + table + "\r\n"), std::string::npos) << table << where;

    // The passes: runs of compensated motions, each of the trace whose contour its ends keep one
    // distance from.
    std::vector<TPass> passes;
    for (size_t i = 0; i < motions.size(); ++i) {
        if (motions[i].Offset == 40)
            continue;
        if (passes.empty() || passes.back().Last + 1 != i)
            passes.push_back({i, i});
        passes.back().Last = i;
    }
    for (TPass &p : passes) {
        double spread = 1e300;
        for (size_t t = 0; t < shapes.size(); ++t) {
            double lo = 1e300, hi = -1e300;
            for (size_t i = p.First; i <= p.Last; ++i) {
                const double d = shapes[t].Signed(motions[i].Ex, motions[i].Ey);
                lo = std::min(lo, d), hi = std::max(hi, d);
            }
            if (hi - lo < spread)
                spread = hi - lo, p.Offset = (lo + hi) / 2, p.Trace = int(t);
        }
        EXPECT_LE(spread, 2 * EndTol) << "pass from motion " << p.First << " not at one offset" << where;
        EXPECT_GT(shapes[size_t(p.Trace)].Inside ? -p.Offset : p.Offset, 0)
            << "pass from motion " << p.First << " on the other side" << where;
    }
    // A partition and a remain cut two parts of the contour, each with every cut: one part for
    // each lead point.
    size_t parts = 0;
    for (const TShape &s : shapes)
        parts += s.Leads.size();
    EXPECT_EQ(passes.size(), parts * size_t(c.Cuts)) << where;

    // (a) Every point of each contour: one pass of every cut, in the order of the cuts.
    for (size_t t = 0; t < shapes.size(); ++t) {
        const TShape &shape = shapes[t];
        const double keep = 0.02 * Um; // away from corners and joins, where passes meet
        int samples = 0;
        for (const auto &s : shape.Samples(0.01 * Um, keep)) {
            if (std::any_of(shape.Joins.begin(), shape.Joins.end(),
                            [&](const auto &j) { return std::hypot(s[0] - j[0], s[1] - j[1]) < keep; }))
                continue;
            ++samples;
            std::vector<double> got;
            for (const TPass &p : passes) {
                if (size_t(p.Trace) != t)
                    continue;
                double best = 1e300;
                for (size_t i = p.First; i <= p.Last; ++i)
                    best = std::min(best, segmentDistance(s[0], s[1], motions[i]));
                if (std::fabs(best - std::fabs(p.Offset)) <= 1.5 * EndTol)
                    got.push_back(std::fabs(p.Offset));
            }
            ASSERT_EQ(got.size(), given.size()) << "passes at (" << s[0] << ", " << s[1] << ")" << where;
            for (size_t k = 0; k < got.size(); ++k)
                EXPECT_NEAR(got[k], given[k], EndTol)
                    << "cut " << k + 1 << " at (" << s[0] << ", " << s[1] << ")";
        }
        EXPECT_GT(samples, 30);
    }

    // (c) Every pass goes in from a lead point of its trace and out to one: a pass round the whole
    // contour where it began, a pass of a part that leaves the contour to the other end of that part.
    std::vector<int> traceOf(motions.size(), -1);
    for (const TPass &p : passes) {
        ASSERT_GT(p.First, 0u) << where;
        ASSERT_LT(p.Last + 1, motions.size()) << "pass from motion " << p.First << " has no way out" << where;
        const TShape &shape = shapes[size_t(p.Trace)];
        const TRoadMotion &in = motions[p.First - 1], &out = motions[p.Last + 1];
        EXPECT_EQ(in.Offset, 40) << "pass from motion " << p.First << where;
        EXPECT_EQ(out.Offset, 40) << "pass from motion " << p.First << where;
        EXPECT_TRUE(shape.IsLead(in.Sx, in.Sy))
            << "pass from motion " << p.First << " begins at (" << in.Sx << ", " << in.Sy << ")" << where;
        EXPECT_TRUE(shape.IsLead(out.Ex, out.Ey))
            << "pass from motion " << p.First << " ends at (" << out.Ex << ", " << out.Ey << ")" << where;
        if (shape.Leads.size() == 1) {
            EXPECT_LE(std::hypot(out.Ex - in.Sx, out.Ey - in.Sy), EndTol) << "pass from motion " << p.First;
        }
        for (size_t i = p.First - 1; i <= p.Last + 1; ++i)
            traceOf[i] = p.Trace;
    }
    // The wire ends where the last trace leaves its contour.
    EXPECT_TRUE(shapes.back().IsLead(motions.back().Ex, motions.back().Ey))
        << "the program ends at (" << motions.back().Ex << ", " << motions.back().Ey << ")" << where;

    // (b) No motion of a punch's trace enters the part, none of a die's leaves the hole. Between
    // passes the wire only moves from lead point to lead point: along a lead-in, or the jump to
    // the next trace, which the operator threads.
    for (size_t i = 0; i < motions.size(); ++i) {
        const TRoadMotion &mo = motions[i];
        if (traceOf[i] < 0) {
            const bool leadToLead = std::any_of(shapes.begin(), shapes.end(), [&](const TShape &a) {
                return a.IsLead(mo.Ex, mo.Ey) || a.IsLead(mo.Sx, mo.Sy);
            });
            EXPECT_TRUE(leadToLead) << "motion " << i << " between passes" << where;
            continue;
        }
        const TShape &shape = shapes[size_t(traceOf[i])];
        const int steps = std::max(1, int(std::hypot(mo.Ex - mo.Sx, mo.Ey - mo.Sy) / 10));
        for (int k = 0; k <= steps; ++k) {
            const double d =
                shape.Signed(mo.Sx + (mo.Ex - mo.Sx) * k / steps, mo.Sy + (mo.Ey - mo.Sy) * k / steps);
            ASSERT_GE(shape.Inside ? -d : d, -0.5) << "motion " << i << " crosses the contour" << where;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Road, VexaMultiCut,
    ::testing::Values(TMultiCase{"OneCutPunch", TForm::Closed, 1, false},
                      TMultiCase{"ThreeCutsPunch", TForm::Closed, 3, false},
                      TMultiCase{"FourCutsDieWithRemainHeight", TForm::Closed, 4, true, 0.04},
                      TMultiCase{"PartitionFourCutsPunch", TForm::Partition, 4, false},
                      TMultiCase{"PartitionFourCutsDie", TForm::Partition, 4, true},
                      TMultiCase{"PartitionThreeCutsPunchWithRemainHeight", TForm::Partition, 3, false, 0.04},
                      TMultiCase{"RemainThreeCutsPunch", TForm::Remain, 3, false},
                      TMultiCase{"RemainFourCutsPunchWithRemainHeight", TForm::Remain, 4, false, 0.04},
                      TMultiCase{"RemainOneCutDie", TForm::Remain, 1, true},
                      TMultiCase{"RemainFourCutsDieWithRemainHeight", TForm::Remain, 4, true, 0.04},
                      TMultiCase{"OutlineAndHoleFourCuts", TForm::TwoTraces, 4, false},
                      TMultiCase{"OutlineAndHoleFourCutsWithRemainHeight", TForm::TwoTraces, 4, false, 0.04},
                      TMultiCase{"OutlineAndHoleFourCutsAllTheSame", TForm::TwoTraces, 4, false, 0, true},
                      TMultiCase{"PartitionFourCutsPunchAllTheSame", TForm::Partition, 4, false, 0, true},
                      TMultiCase{"PartitionFourCutsDieAllTheSame", TForm::Partition, 4, true, 0, true}),
    [](const ::testing::TestParamInfo<TMultiCase> &info) { return std::string(info.param.Name); });
