#include "cutting/TaperPass.h"

#include "cutting/CutList.h"
#include "cutting/IsoPath.h"
#include "machine/Global.h"

#include "CompileFixture.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double H = 40000.0;
const double D1 = H * std::tan(std::numbers::pi / 180.0); // 698.2 for one degree

std::vector<TCodeItem> motionsOf(const TCodeList &list) {
    std::vector<TCodeItem> all;
    for (const TCodeItem &b : itemsOf(list))
        if (IsMotionKind(b.Kind))
            all.push_back(b);
    return all;
}

// A 10 mm square counter-clockwise from the origin under one taper block.
TCodeList square(uint16_t taperKind, double angle) {
    TCodeList codes;
    codes.AddItem(block(CodeStart, 0, 0, 54));
    codes.AddItem(block(taperKind, angle));
    codes.AddItem(block(1, 10000, 0));
    codes.AddItem(block(1, 10000, 10000));
    codes.AddItem(block(1, 0, 10000));
    codes.AddItem(block(1, 0, 0));
    codes.AddItem(block(CodeM, 0, 0, CodeM02));
    return codes;
}

TEST(TaperPass, SquareCornersMeetAtTheUpperOffset) {
    struct Case {
        uint16_t kind;
        double height;
        double side; // +1 upper path to the left, -1 to the right
    };
    for (const Case &c : {Case{51, H, 1}, Case{52, H, -1}, Case{51, -H, -1}, Case{52, -H, 1}}) {
        TCodeList codes = square(c.kind, 1000), out;
        ASSERT_TRUE(TaperPass(codes, out, c.height, false));
        const std::vector<TCodeItem> all = itemsOf(out);
        // No join blocks at square corners: start, marker, four lines, M02.
        ASSERT_EQ(all.size(), 7u) << describe(out);
        EXPECT_EQ(all[1].Kind, CodeTaperMarker);
        EXPECT_EQ(all[1].UpperKind, c.kind);
        EXPECT_EQ(all[1].X, 1000.0);
        const double d = c.side * D1;
        // The first upper corner: 698 micrometres to the left of both sides of the corner (10000, 0).
        EXPECT_NEAR(all[2].U, 10000 - d, 1e-6);
        EXPECT_NEAR(all[2].V, d, 1e-6);
        EXPECT_NEAR(std::fabs(d), 698.2, 0.05);
        EXPECT_NEAR(all[3].U, 10000 - d, 1e-6);
        EXPECT_NEAR(all[3].V, 10000 - d, 1e-6);
        // The last motion is moved sideways alone: the end of a line heading -Y, to its left is +X.
        EXPECT_NEAR(all[5].U, d, 1e-6);
        EXPECT_NEAR(all[5].V, 0, 1e-6);
        for (int i = 2; i <= 5; ++i) {
            EXPECT_EQ(all[size_t(i)].Kind, 1);
            EXPECT_EQ(all[size_t(i)].UpperKind, 1);
        }
        EXPECT_EQ(all[2].X, 10000.0); // the lower path stays
        EXPECT_EQ(all[2].Y, 0.0);
    }
}

TEST(TaperPass, TaperOffAndZeroAngle) {
    // G51 A0: the marker is written, the wire stays upright.
    TCodeList codes = square(51, 0), out;
    ASSERT_TRUE(TaperPass(codes, out, H, false));
    std::vector<TCodeItem> all = itemsOf(out);
    ASSERT_EQ(all.size(), 7u);
    EXPECT_EQ(all[1].Kind, CodeTaperMarker);
    EXPECT_EQ(all[1].UpperKind, 51);
    for (const TCodeItem &m : motionsOf(out)) {
        EXPECT_EQ(m.U, m.X);
        EXPECT_EQ(m.V, m.Y);
    }

    // G50 between two tapered sections: the motion after it ends upright.
    TCodeList mixed;
    mixed.AddItem(block(CodeStart, 0, 0));
    mixed.AddItem(block(51, 1000));
    mixed.AddItem(block(1, 10000, 0));
    mixed.AddItem(block(50, 0));
    mixed.AddItem(block(1, 10000, 10000));
    mixed.AddItem(block(1, 0, 10000));
    mixed.AddItem(block(51, 1000));
    mixed.AddItem(block(1, 0, 0));
    ASSERT_TRUE(TaperPass(mixed, out, H, false));
    const std::vector<TCodeItem> m = motionsOf(out);
    ASSERT_EQ(m.size(), 4u) << describe(out);
    // First corner: the upper offset line meets the untapered next line.
    EXPECT_NEAR(m[0].U, 10000, 1e-6);
    EXPECT_NEAR(m[0].V, D1, 1e-6);
    EXPECT_EQ(m[1].U, m[1].X);
    EXPECT_EQ(m[1].V, m[1].Y);
    EXPECT_EQ(itemsOf(out)[3].Kind, CodeTaperMarker);
    EXPECT_EQ(itemsOf(out)[3].UpperKind, 50);
}

TEST(TaperPass, TurningBackJoinsAboutTheLowerCorner) {
    TCodeList codes, out;
    codes.AddItem(block(CodeStart, 0, 0));
    codes.AddItem(block(51, 1000));
    codes.AddItem(block(1, 10000, 0));
    codes.AddItem(block(1, 0, 0));
    codes.AddItem(block(1, 0, -5000));
    ASSERT_TRUE(TaperPass(codes, out, H, false));
    const std::vector<TCodeItem> m = motionsOf(out);
    ASSERT_EQ(m.size(), 4u) << describe(out);
    EXPECT_NEAR(m[0].U, 10000, 1e-6);
    EXPECT_NEAR(m[0].V, D1, 1e-6);
    // The join: lower end stays at the corner, upper end goes across to the other side.
    EXPECT_EQ(m[1].Kind, 1);
    EXPECT_EQ(m[1].UpperKind, 1);
    EXPECT_EQ(m[1].X, 10000.0);
    EXPECT_EQ(m[1].Y, 0.0);
    EXPECT_NEAR(m[1].U, 10000, 1e-6);
    EXPECT_NEAR(m[1].V, -D1, 1e-6);
}

TEST(TaperPass, ArcsAreCutIntoChordsOnConcentricUpperArcs) {
    // Line, half circle G03 of radius 5000 about (10000, 5000), line back: taper to the left is
    // towards the centre, so the upper arc has radius 5000 - 698.
    TCodeList codes, out;
    codes.AddItem(block(CodeStart, 0, 0));
    codes.AddItem(block(51, 1000));
    codes.AddItem(block(1, 10000, 0));
    codes.AddItem(arc(3, 10000, 10000, 10000, 5000));
    codes.AddItem(block(1, 0, 10000));
    ASSERT_TRUE(TaperPass(codes, out, H, false));
    const std::vector<TCodeItem> m = motionsOf(out);
    const int n = Offset::ChordCount(5000, 3, {10000, 5000}, {10000, 0}, {10000, 10000});
    ASSERT_EQ(m.size(), size_t(2 + n)) << describe(out);
    for (int k = 1; k <= n; ++k) {
        const TCodeItem &c = m[size_t(k)];
        EXPECT_EQ(c.Kind, 1);
        EXPECT_EQ(c.UpperKind, 1);
        EXPECT_NEAR(std::hypot(c.X - 10000, c.Y - 5000), 5000, 1e-6);
        EXPECT_NEAR(std::hypot(c.U - 10000, c.V - 5000), 5000 - D1, 1e-6);
    }
    EXPECT_EQ(m[size_t(n)].X, 10000.0);
    EXPECT_EQ(m[size_t(n)].Y, 10000.0);
    EXPECT_NEAR(m[size_t(n)].U, 10000, 1e-6);
    EXPECT_NEAR(m[size_t(n)].V, 10000 - D1, 1e-6);
    // The last motion keeps its shape for the cut-list builder.
    EXPECT_NEAR(m.back().U, 0, 1e-6);
    EXPECT_NEAR(m.back().V, 10000 - D1, 1e-6);
}

TEST(TaperPass, G37RoundsTheUpperCorner) {
    // A line, a quarter arc of radius 1000 turning left, a line; upper corner radius B = 2000.
    auto program = [](bool g37) {
        TCodeList codes;
        codes.AddItem(block(CodeStart, 0, 0));
        codes.AddItem(block(51, 1000));
        if (g37)
            codes.AddItem(block(37, 2000));
        codes.AddItem(block(1, 10000, 0));
        codes.AddItem(arc(3, 11000, 1000, 10000, 1000));
        codes.AddItem(block(1, 11000, 10000));
        return codes;
    };
    TCodeList codes = program(true), out;
    ASSERT_TRUE(TaperPass(codes, out, H, false));
    std::vector<TCodeItem> m = motionsOf(out);
    // The centre lies 698 + 2000 inside both lines; the upper corner is a quarter of radius 2000.
    const double cx = 11000 - D1 - 2000, cy = D1 + 2000;
    const int n = Offset::ChordCount(2000, 3, {cx, cy}, {cx, D1}, {11000 - D1, cy});
    ASSERT_EQ(m.size(), size_t(2 + n)) << describe(out);
    EXPECT_NEAR(m[0].U, cx, 1e-6);
    EXPECT_NEAR(m[0].V, D1, 1e-6);
    for (int k = 1; k <= n; ++k)
        EXPECT_NEAR(std::hypot(m[size_t(k)].U - cx, m[size_t(k)].V - cy), 2000, 1e-6) << k;
    EXPECT_NEAR(m[size_t(n)].U, 11000 - D1, 1e-6);
    EXPECT_NEAR(m[size_t(n)].V, cy, 1e-6);

    // Without G37 the upper corner is the concentric arc of radius 1000 - 698.
    codes = program(false);
    ASSERT_TRUE(TaperPass(codes, out, H, false));
    m = motionsOf(out);
    EXPECT_NEAR(m[0].U, 10000, 1e-6);
    EXPECT_NEAR(m[0].V, D1, 1e-6);
    EXPECT_NEAR(std::hypot(m[1].U - 10000, m[1].V - 1000), 1000 - D1, 1e-6);

    // G36 switches it off again.
    codes = program(true);
    TCodeList withG36;
    for (const TCodeItem &b : itemsOf(codes)) {
        withG36.AddItem(b);
        if (b.Kind == 37)
            withG36.AddItem(block(36));
    }
    ASSERT_TRUE(TaperPass(withG36, out, H, false));
    EXPECT_NEAR(motionsOf(out)[0].U, 10000, 1e-6);
}

TEST(TaperPass, ArcWithoutRoomForTheTaperPivotsTheUpperPathWhenTheOptionIsOn) {
    // An inside corner of radius r below 698 cannot carry the taper offset: the lower path keeps
    // its arc and the upper path stands at the corner of the lines' upper offsets while it is cut.
    // With r = 600 the lines' crossing lies 848 from the centre: the arc must still be recognised
    // when it is reached (its own radius counts, not the distance from the shortened line's end).
    // An arc without a radius has no room on the lower path either: it is left out.
    for (const double r : {0.0, 300.0, 600.0}) {
        SCOPED_TRACE(r);
        auto program = [r] {
            TCodeList codes;
            codes.AddItem(block(CodeStart, 0, 0));
            codes.AddItem(block(51, 1000));
            codes.AddItem(block(1, 10000, 0));
            codes.AddItem(arc(3, 10000 + r, r, 10000, r));
            codes.AddItem(block(1, 10000 + r, 10000));
            codes.AddItem(block(CodeM, 0, 0, CodeM02));
            return codes;
        };
        TCodeList codes = program(), out;
        ASSERT_TRUE(TaperPass(codes, out, H, true));
        const std::vector<TCodeItem> m = motionsOf(out);
        const TCodeItem &first = m.front(), &last = m.back();
        EXPECT_NEAR(first.U, 10000 + r - D1, 1e-6);
        EXPECT_NEAR(first.V, D1, 1e-6);
        EXPECT_NEAR(last.U, 10000 + r - D1, 1e-6);
        EXPECT_NEAR(last.V, 10000, 1e-6);
        if (r == 0.0) {
            ASSERT_EQ(m.size(), 2u) << describe(out);
            EXPECT_NEAR(first.X, 10000, 1e-6);
            continue;
        }
        EXPECT_NEAR(first.X, 10000, 1e-6);
        EXPECT_NEAR(first.Y, 0, 1e-6);
        // The arc's chords: on the programmed arc below, still at the pivot above.
        ASSERT_GT(m.size(), 4u) << describe(out);
        for (size_t k = 1; k + 1 < m.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_NEAR(std::hypot(m[k].X - 10000, m[k].Y - r), r, 1e-6);
            EXPECT_EQ(m[k].U, first.U);
            EXPECT_EQ(m[k].V, first.V);
        }
        EXPECT_NEAR(m[m.size() - 2].X, 10000 + r, 1e-6);
        EXPECT_NEAR(m[m.size() - 2].Y, r, 1e-6);

        // Option off: the arc stays with its upper arc turned inside out.
        codes = program();
        ASSERT_TRUE(TaperPass(codes, out, H, false));
        EXPECT_NE(motionsOf(out)[0].U, first.U);
    }
}

TEST(TaperPass, CopiesDropsAndClearanceLines) {
    TCodeList codes, out;
    codes.AddItem(block(CodeStart, 0, 0));
    codes.AddItem(block(CodeOffsetMarker, 150, 0, 41));
    codes.AddItem(block(51, 1000));
    codes.AddItem(block(1, 10000, 0));
    codes.AddItem(block(CodeClearLine, 10500, -500));
    codes.AddItem(block(CodeClearLine, 10000, 0));
    codes.AddItem(block(CodeEpar, 0, 0, 3));
    codes.AddItem(block(33, 1, 1)); // dropped
    codes.AddItem(block(1, 10000, 10000));
    codes.AddItem(block(CodeM, 0, 0, CodeM02));
    ASSERT_TRUE(TaperPass(codes, out, H, false));
    const std::vector<TCodeItem> all = itemsOf(out);
    std::vector<uint16_t> kinds;
    for (const TCodeItem &b : all)
        kinds.push_back(b.Kind);
    EXPECT_EQ(kinds, (std::vector<uint16_t>{CodeStart, CodeOffsetMarker, CodeTaperMarker, 1, CodeClearLine,
                                            CodeClearLine, CodeEpar, 1, CodeM}))
        << describe(out);
    // The excursion keeps the wire's tilt: upper = the corner's upper end + the excursion.
    EXPECT_EQ(all[4].UpperKind, CodeClearLine);
    EXPECT_NEAR(all[4].U, all[3].U + 500, 1e-6);
    EXPECT_NEAR(all[4].V, all[3].V - 500, 1e-6);
    EXPECT_NEAR(all[5].U, all[3].U, 1e-6);
    EXPECT_NEAR(all[5].V, all[3].V, 1e-6);
}

TEST(TaperPass, TaperedSquareBuildsGuideMoves) {
    // Guides at the program plane's points: U/V of the elements are the upper offsets.
    TCodeList codes = square(51, 1000), out;
    ASSERT_TRUE(TaperPass(codes, out, H, false));
    TCutBuildSettings settings;
    settings.Geometry = {0.0, H, 0.0, H};
    TCutList cuts;
    ASSERT_TRUE(BuildCutList(out, cuts, settings));
    ASSERT_EQ(cuts.Count(), 7);
    EXPECT_EQ(cuts.GetItem(1).Kind, ckTaper);
    EXPECT_EQ(cuts.GetItem(1).D0, 51);
    EXPECT_EQ(cuts.GetItem(1).D1, 1000);
    const TCutItem first = cuts.GetItem(2);
    EXPECT_EQ(first.Kind, ckLineUV);
    EXPECT_EQ(first.D0, 10000);
    EXPECT_EQ(first.D1, 0);
    EXPECT_EQ(first.D2, -698);
    EXPECT_EQ(first.D3, 698);
    const auto text = cuts.ElementFileText();
    // The second corner: absolute X, Y = (10000, 10000), U, V = (-698, -698).
    EXPECT_NE(text.find("     10000     10000      -698      -698        11"), std::string::npos) << text;
}

TEST(TaperPass, CompilerObjectUsesTheTaperGeometry) {
    TTempFolder folder;
    TTaperPar saved;
    GetTaperPar(saved);
    const bool inch = GetInchMode();
    SetInchMode(true);
    SetCutRunning(false);
    SetPathScale(1.0);
    SetPathAngle(0);
    SetMirrorMode(9);
    SetTaperPar({0, 10000, 50000, 60000, 0, 14}); // h = 40000
    TIsoPath path;
    folder.Write("Jobs/t.iso", "G92X0Y0\nG51A1.\nG01X1.\nG01Y1.\nM02\n");
    ASSERT_TRUE(path.LoadIso(folder.File("Jobs/t.iso")));
    ASSERT_TRUE(path.HasTaper());
    TCodeList out;
    ASSERT_TRUE(path.TaperPass(path.GetCodeList(), out));
    const std::vector<TCodeItem> m = motionsOf(out);
    ASSERT_EQ(m.size(), 2u) << describe(out);
    EXPECT_NEAR(m[0].U, 25400 - D1, 1e-6);
    EXPECT_NEAR(m[0].V, D1, 1e-6);
    EXPECT_TRUE(path.BuildCutList(out));
    EXPECT_TRUE(path.WriteElementFile(folder.Path()));
    SetTaperPar(saved);
    SetInchMode(inch);
}

// An L-shaped punch of 2 x 2 inches, arms 1 inch wide, cut with the wire outside it (H 0.005 inch,
// 127) and tapered 1 degree (698) to the same side; its inside corner has a fillet of 0.03 inch
// (762). The wire's lower path keeps the fillet at 762 - 127 = 635; above, 635 - 698 leaves no
// arc, and the wire pivots at the corner of the upper offsets (127 + 698 off each side).
// Clockwise with G41, and mirrored: counter-clockwise with G42 and the taper height turned over.
TEST(TaperPass, TaperedPunchKeepsItsLowerFilletAndPivotsAbove) {
    TCompileOptionsGuard options;
    TTempFolder folder;
    SetArcIgnore(true);
    for (const double s : {1.0, -1.0}) {
        SCOPED_TRACE(s);
        SetTaperPar(s > 0 ? TTaperPar{0, 10000, 50000, 60000, 0, 14}
                          : TTaperPar{0, 50000, 10000, 60000, 0, 14});
        const std::string x = s > 0 ? "X" : "X-", i = s > 0 ? "I" : "I-";
        const std::string program = "H1=0.005\nG92" + x + ".5Y0\n" + (s > 0 ? "G41" : "G42") +
                                    "H1\nG51A1.\nG01X0Y0\nG01X0Y2.\nG01" + x + "1.Y2.\nG01" + x +
                                    "1.Y1.03\n" + (s > 0 ? "G03" : "G02") + x + "1.03Y1." + i + ".03J0\nG01" +
                                    x + "2.Y1.\nG01" + x + "2.Y0\nG01X0Y0\nG40\nG50\nG01" + x + ".5Y0\nM02\n";
        folder.Write("Jobs/l.iso", program);
        TIsoPath path;
        path.SetLibraryLookup([](int) { return true; });
        ASSERT_TRUE(path.LoadIso(folder.File("Jobs/l.iso"))) << folder.Read("Temp/iso.err");
        TCodeList offset, out;
        ASSERT_TRUE(path.OffsetPass(offset));
        ASSERT_TRUE(path.TaperPass(offset, out));
        constexpr int32_t Before = 7, Fillet = 8; // source lines of the line into the fillet and of the arc
        const double cx = s * 26162, cy = 26162;  // the fillet's centre
        const double kx = s * (25527 + D1), ky = 25527 + D1; // the corner of the upper offsets
        int chords = 0;
        for (const TCodeItem &b : motionsOf(out)) {
            if (b.Line == Before) {
                // It ends where the fillet begins, not at the corner of the lower offsets.
                EXPECT_NEAR(b.X, s * 25527, 1e-3) << describe(out);
                EXPECT_NEAR(b.Y, cy, 1e-3);
                EXPECT_NEAR(b.U, kx, 1e-3);
                EXPECT_NEAR(b.V, ky, 1e-3);
            } else if (b.Line == Fillet) {
                ++chords;
                EXPECT_NEAR(std::hypot(b.X - cx, b.Y - cy), 635, 1e-3) << describe(out);
                EXPECT_NEAR(b.U, kx, 1e-3);
                EXPECT_NEAR(b.V, ky, 1e-3);
            }
        }
        EXPECT_GT(chords, 10);
        ASSERT_TRUE(path.Compile(folder.File("Jobs/l.iso"))) << folder.Read("Temp/iso.err");
        EXPECT_GT(path.GetCutList().Count(), chords);
    }
}

} // namespace

TEST(TaperPass, G37CircleTurningStraightBackEndsAtItsFirstCrossing) {
    // The upper circle (radius 100 about the origin) arrives clockwise at (100, 0); the line after it
    // goes straight back up, its upper offset 4 inside the circle at x = 96. The two crossings
    // (96, +-28) lie equally far from the corner: the circle must stop at the one it reaches first.
    for (const bool clockwise : {true, false}) {
        SCOPED_TRACE(clockwise ? "G02" : "G03");
        const double sign = clockwise ? 1.0 : -1.0;
        OffsetState state;
        state.TaperSide = state.OffsetSide = clockwise ? 1 : 2;
        state.OffsetLength = 4;
        TTaperPoints previous;
        previous.Lower = previous.Upper = {0, 100 * sign};
        const TTaperCircle circle{{0, 0}, 100};
        TCodeItem offset, join;
        TaperCornerJoinG37(state, state, arc(clockwise ? 2 : 3, 100, 0, 0, 0), block(1, 100, 100 * sign),
                           previous, circle, offset, join);
        EXPECT_NEAR(offset.U, 96, 1e-6);
        EXPECT_NEAR(offset.V, 28 * sign, 1e-6);
    }
}
