// Generated programs through the cutting side's check and compiler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "common/TempFolder.h"
#include "cutting/CompileFixture.h"
#include "cutting/IsoAnalyser.h"
#include "cutting/IsoPath.h"
#include "drawing/CodeGenScene.h"

namespace {

// The drawing is in inches and the compiled path in micrometres.
constexpr double Um = 25400.0; // micrometres per inch

// One expected piece of the path. Arc tells the comparison that several motions may lead to this
// end point.
struct TPiece {
    double X, Y; // end point, inches
    bool Arc;
};

// Runs the whole way from drawing to motion: options written to a temporary folder, a program
// generated from a scene, the check by TIsoAnalyser, the compilation by TIsoPath, and the cut list
// read back as points. The options must be written before makeAndCompile, and motions gives the
// points only after it.
class CodeGenCompile : public ::testing::Test {
protected:
    // Two cuts with the same offset in inches, 0.005 being 127 micrometres.
    void writeOptions(const char *offset) {
        folder.Write("System/Option.ini",
                     std::string("[Trace_Last]\r\nCutNumber=2\r\nOffset1=") + offset + "\r\nOffset2=" +
                         offset + "\r\nEpar1Data=E001= 1 2 3 4 5 6 7\r\nEpar2Data=E002= 2 3 4 5 6 7 8\r\n");
    }

    // Generates both traces (answered Yes), checks and compiles the program.
    void makeAndCompile() {
        // Writing a file here creates the Jobs folder that the program is saved into.
        folder.Write("Jobs/.keep", "");
        const TSceneProgram made = MakeSceneProgram(folder.File("Jobs/part.ISO"), folder.Path(), true);
        ASSERT_TRUE(made.Made);
        ASSERT_EQ(made.Questions, 1);
        TIsoAnalyser check;
        ASSERT_TRUE(check.Analyse(folder.File("Jobs/part.ISO"))) << folder.Read("Temp/iso.err") << "\n"
                                                                 << folder.Read("Jobs/part.ISO");
        ASSERT_TRUE(path.Compile(folder.File("Jobs/part.ISO"))) << folder.Read("Temp/iso.err");
    }

    // Absolute end points of the compiled motions, with the offset code in force at each.
    struct TMotion {
        double X, Y;
        int Offset;
    };
    std::vector<TMotion> motions() const {
        std::vector<TMotion> out;
        // The start item holds an absolute point and the line items only steps, so the position is
        // summed up here.
        double x = 0, y = 0;
        // As in G40, compensation off, which holds until the list sets another code.
        int offset = 40;
        const TCutList &cuts = path.GetCutList();
        for (int i = 0; i < cuts.Count(); ++i) {
            const TCutItem e = cuts.GetItem(i);
            if (e.Kind == ckStart) {
                x = e.D0, y = e.D1;
            } else if (e.Kind == ckOffset) {
                offset = e.D0;
            } else if (e.Kind == ckLine || e.Kind == ckLineUV) {
                x += e.D0, y += e.D1;
                out.push_back({x, y, offset});
            }
        }
        return out;
    }

    TCompileOptionsGuard compileOptions; // inch mode on
    TTempFolder folder;
    TIsoPath path;
};

} // namespace

TEST_F(CodeGenCompile, MotionsFollowThePiecesOfEachCut) {
    writeOptions("0");
    makeAndCompile();
    // Cut 2 runs through the square's points in reverse order. The circle has its centre at (0.5,
    // 0.5) and radius 0.25 and comes as four quarter arcs each way.
    const std::vector<TPiece> expected = {// square, cut 1 forward
                                          {-0.1, 0.5, false},
                                          {0, 0.5, false},
                                          {0, 0, false},
                                          {1, 0, false},
                                          {1, 1, false},
                                          {0, 1, false},
                                          {0, 0.5, false},
                                          {-0.1, 0.5, false},
                                          // cut 2 backward
                                          {0, 0.5, false},
                                          {0, 1, false},
                                          {1, 1, false},
                                          {1, 0, false},
                                          {0, 0, false},
                                          {0, 0.5, false},
                                          {-0.1, 0.5, false},
                                          // the jump, then the circle
                                          {0.5, 0.6, false},
                                          {0.5, 0.65, false},
                                          {0.5, 0.75, false},
                                          {0.25, 0.5, true},
                                          {0.5, 0.25, true},
                                          {0.75, 0.5, true},
                                          {0.5, 0.75, true},
                                          {0.5, 0.65, false},
                                          {0.5, 0.75, false},
                                          {0.75, 0.5, true},
                                          {0.5, 0.25, true},
                                          {0.25, 0.5, true},
                                          {0.5, 0.75, true},
                                          {0.5, 0.65, false}};
    const std::vector<TMotion> got = motions();
    // Moves forward over the motions and never back, so the pieces have to appear in this order.
    size_t m = 0;
    for (size_t k = 0; k < expected.size(); ++k) {
        const double ex = expected[k].X * Um, ey = expected[k].Y * Um;
        bool found = false;
        // A line piece is one motion; an arc is cut in chords that end on it.
        while (m < got.size() && !found) {
            const TMotion &g = got[m++];
            // One micrometre of slack on each axis: 0.25 inch is expected at 6350 and may come as
            // 6349 to 6351.
            found = std::fabs(g.X - ex) <= 1 && std::fabs(g.Y - ey) <= 1;
            // A straight piece has to match the very next motion; for an arc the chord ends on the
            // way are passed over.
            if (!found && !expected[k].Arc) {
                ADD_FAILURE() << "piece " << k << " expected (" << ex << ", " << ey << ") got (" << g.X
                              << ", " << g.Y << ")";
                return;
            }
        }
        ASSERT_TRUE(found) << "piece " << k;
    }
    // No motion may follow the last piece.
    EXPECT_EQ(m, got.size());
}

TEST_F(CodeGenCompile, OffsetContourLiesOutsideTheSquare) {
    writeOptions("0.005");
    makeAndCompile();
    // The first compensated run is the square's cut 1: every end point on the square grown by 127
    // micrometres (sharp corners).
    const std::vector<TMotion> got = motions();
    // Motions before the first code other than 40 belong to the uncompensated way in and are
    // skipped.
    auto first = std::find_if(got.begin(), got.end(), [](const TMotion &g) { return g.Offset != 40; });
    ASSERT_NE(first, got.end());
    // The code for the side is taken from the program, not fixed here; the loop ends when it
    // changes.
    const int side = first->Offset;
    int checked = 0;
    for (auto it = first; it != got.end() && it->Offset == side; ++it, ++checked) {
        // Distance outside the square, negative inside. For (-127, 12700) dx is 127 and dy is
        // -12700, so the larger is 127; a grown corner at (-127, -127) gives 127 too.
        const double dx = std::max({-it->X, it->X - Um}), dy = std::max({-it->Y, it->Y - Um});
        EXPECT_NEAR(std::max(dx, dy), 127, 1) << it->X << ", " << it->Y;
    }
    // Keeps the test from passing on a run too short to go round four corners.
    EXPECT_GE(checked, 4);
}

TEST_F(CodeGenCompile, SameRadiusIsReadAsTheDrawingUnit) {
    folder.Write("System/Option.ini", "[Trace_Last]\r\nCutNumber=1\r\nOffset1=0\r\nEpar1Data=E001= 1 2 3\r\n"
                                      "Taper=51\r\nDegree=1\r\nSameRadius=1\r\nSameRadData=0.01\r\n");
    ASSERT_TRUE(MakeSceneProgram(folder.File("part.ISO"), folder.Path(), false).Made);
    TIsoAnalyser check;
    ASSERT_TRUE(check.Analyse(folder.File("part.ISO"))) << folder.Read("Temp/iso.err");
    int found = 0;
    for (int i = 0; i < check.BlockCount(); ++i) {
        const TCodeBlock b = check.GetBlock(i);
        if (b.Letter == 'B') {
            // 0.01 inch times 25400 is 254 micrometres.
            EXPECT_NEAR(b.Value, 254, 0.5);
            ++found;
        }
    }
    // Without a B block the loop checks nothing, so at least one must exist.
    EXPECT_GE(found, 1);
}

TEST_F(CodeGenCompile, ACornerRoundedBeforeTheExitStaysContour) {
    writeOptions("0");
    folder.Write("Jobs/.keep", "");
    ASSERT_TRUE(MakeRoundedExitProgram(folder.File("Jobs/part.ISO"), folder.Path()).Made);
    const std::string program = folder.Read("Jobs/part.ISO");
    // Each pass's sub-program holds the rounding arc before its one cut-out, then returns.
    std::vector<std::vector<std::string>> subs;
    int stops = 0;
    bool inSub = false;
    for (size_t at = 0; at < program.size();) {
        size_t end = program.find("\r\n", at);
        // The last line may lack its line end; the next start then lies past the size and the loop
        // stops.
        end = end == std::string::npos ? program.size() : end;
        const std::string line = program.substr(at, end - at);
        at = end + 2;
        if (line.rfind("N0", 0) == 0) {
            // A line beginning with N0 opens a sub-program. The lines up to and including M99 go
            // into it, so its last entry can be checked below; M00 is counted only outside.
            subs.emplace_back();
            inSub = true;
        } else if (inSub) {
            subs.back().push_back(line);
            inSub = line != "M99";
        } else if (line == "M00") {
            ++stops;
        }
    }
    ASSERT_EQ(subs.size(), 2u) << program;
    for (const std::vector<std::string> &sub : subs) {
        const auto out = std::find(sub.begin(), sub.end(), "G40");
        ASSERT_NE(out, sub.end()) << program;
        EXPECT_EQ(std::count(out, sub.end(), "G40"), 1) << program;
        // Up to the first G40 there must be exactly one G02 or G03, the rounding arc; an arc moved
        // behind the cut-out would make this 0.
        EXPECT_EQ(std::count_if(sub.begin(), out,
                                [](const std::string &l) {
                                    return l.rfind("G0", 0) == 0 && (l[2] == '2' || l[2] == '3');
                                }),
                  1)
            << program;
        EXPECT_EQ(sub.back(), "M99");
    }
    EXPECT_EQ(stops, 1) << program; // between the two passes only
    TIsoAnalyser check;
    EXPECT_TRUE(check.Analyse(folder.File("Jobs/part.ISO"))) << folder.Read("Temp/iso.err") << program;
    EXPECT_TRUE(path.Compile(folder.File("Jobs/part.ISO"))) << folder.Read("Temp/iso.err");
}
