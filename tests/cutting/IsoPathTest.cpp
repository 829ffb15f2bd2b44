/*
 * Checks TIsoPath by loading short ISO programs and comparing the resulting code blocks with
 * values worked out by hand. A test sets the run options first, then load() writes the program
 * text to a file and hands it to LoadIso, and items(), motions() and kinds() copy the result out
 * for comparison. Options and the path object last for the whole test, so a second load in the
 * same test runs under the options set before it and, if it succeeds, replaces the code list.
 */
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

// Path units per program inch: X10. is expected as 254000 and X.1 as 2540.
constexpr double Inch = 25400.0;

class IsoPathLoad : public ::testing::Test {
protected:
    void SetUp() override {
        // Answers true for whatever number is asked, so the outcome of a load does not depend on
        // which library entries exist where the tests run.
        path.SetLibraryLookup([](int) { return true; });
    }

    // Reuses one file name, so each call overwrites the previous program. The result is that of
    // LoadIso: a program that fails the check gives false, and the path keeps its earlier content.
    bool load(const std::string &program) {
        folder.Write("Jobs/prog.iso", program);
        return path.LoadIso(folder.File("Jobs/prog.iso"));
    }
    // Copies the blocks, so a vector taken after one load keeps its values through the next, while
    // a fresh items() call shows the current list.
    std::vector<TCodeItem> items() const {
        std::vector<TCodeItem> all;
        for (int i = 0; i < path.GetCodeList().Count(); ++i)
            all.push_back(path.GetCodeList().GetItem(i));
        return all;
    }
    // Drops start, offset, dwell and M blocks, so indices differ from items(): in a program of G92
    // and one G01 the move is motions()[0] but items()[1].
    std::vector<TCodeItem> motions() const {
        std::vector<TCodeItem> all;
        for (const TCodeItem &item : items())
            if (IsMotionKind(item.Kind))
                all.push_back(item);
        return all;
    }
    std::vector<uint16_t> kinds() const {
        std::vector<uint16_t> all;
        for (const TCodeItem &item : items())
            all.push_back(item.Kind);
        return all;
    }
    std::string dump() const { return describe(path.GetCodeList()); }

    // Declared first and therefore destroyed last, so the guard spans the whole life of the folder
    // and the path.
    TCompileOptionsGuard options;
    TTempFolder folder;
    TIsoPath path;
};

TEST_F(IsoPathLoad, RotationFromTheRunOptionsIsExactAtRightAngles) {
    SetPathAngle(90);
    ASSERT_TRUE(load("G92X0Y0\nG01X10.\nM02\n"));
    const std::vector<TCodeItem> m = motions();
    ASSERT_EQ(1u, m.size()) << dump();
    // Compared exactly on purpose: a cosine of 90 degrees taken from floating-point pi is about
    // 6e-17, which over 254000 units would leave a tiny non-zero X and fail here.
    EXPECT_EQ(0.0, m[0].X);
    EXPECT_EQ(254000.0, m[0].Y);
    EXPECT_EQ(tfRotate, path.TransformFlags());
    // The start block is not transformed.
    EXPECT_EQ(CodeStart, items()[0].Kind);
    EXPECT_EQ(54, items()[0].UpperKind);

    // The off-rotate angle of the settings adds to it when this object applies it.
    SetOffRotateAngle(90);
    // The path angle of 90 set above is still in force, so the total is 180 degrees: the target
    // (50800, 25400) swings about the start to (0, 25400).
    path.SetApplyOffRotate(true);
    ASSERT_TRUE(load("G92X1.Y1.\nG01X2.\nM02\n"));
    ASSERT_EQ(1u, motions().size());
    EXPECT_EQ(0.0, motions()[0].X); // 180 degrees about the start point (25400, 25400)
    EXPECT_EQ(Inch, motions()[0].Y);
}

TEST_F(IsoPathLoad, XMirrorSwapsOffsetSidesAndArcDirections) {
    SetMirrorMode(5);
    ASSERT_TRUE(load("H1=0.01\nG92X0Y0\nG41H1\nG02X1.Y0I.5J0\nG51A1.\nM02\n"));
    const std::vector<TCodeItem> all = items();
    ASSERT_EQ(5u, all.size()) << dump();
    // Mirroring turns G41 into 42, G02 into 3 and G51 into 52, but the offset (0.01 inch = 254)
    // and the taper angle (A1. = 1000) keep their positive values; only coordinates change sign.
    EXPECT_EQ(42, all[1].Kind);
    EXPECT_EQ(254.0, all[1].X);
    EXPECT_EQ(3, all[2].Kind);
    EXPECT_EQ(-Inch, all[2].X);
    EXPECT_EQ(-Inch / 2, all[2].I);
    EXPECT_EQ(0.0, all[2].J);
    EXPECT_EQ(52, all[3].Kind);
    EXPECT_EQ(1000.0, all[3].X);
    EXPECT_EQ(tfXMirror, path.TransformFlags());

    // Mirror X and Y is a half turn: sides and directions stay.
    SetMirrorMode(8);
    ASSERT_TRUE(load("H1=0.01\nG92X0Y0\nG41H1\nG02X1.Y0I.5J0\nM02\n"));
    EXPECT_EQ(41, items()[1].Kind);
    EXPECT_EQ(2, items()[2].Kind);
    EXPECT_EQ(-Inch, items()[2].X);
    EXPECT_EQ(tfXYMirror, path.TransformFlags());
}

TEST_F(IsoPathLoad, ProgramRotationAddsUpAndG27ClearsIt) {
    ASSERT_TRUE(load("G92X0Y0\nG26R30\nG26R30\nG01X1.\nG27\nG01X2.\nG26R10\nG26R-10\nG01X3.\nM02\n"));
    const std::vector<TCodeItem> m = motions();
    ASSERT_EQ(3u, m.size()) << dump();
    // The two G26R30 lines add up to 60 degrees, so the first inch ends near (12700, 21997). The
    // sine is irrational, hence the comparisons with a tolerance.
    const double c60 = std::cos(std::numbers::pi / 3), s60 = std::sin(std::numbers::pi / 3);
    EXPECT_NEAR(Inch * c60, m[0].X, 1e-9);
    EXPECT_NEAR(Inch * s60, m[0].Y, 1e-9);
    // Unrotated again: one inch further along X from where the path stands.
    EXPECT_NEAR(Inch * c60 + Inch, m[1].X, 1e-9);
    EXPECT_NEAR(Inch * s60, m[1].Y, 1e-9);
    // +10 and -10 give 0: rotation off.
    EXPECT_NEAR(Inch * c60 + 2 * Inch, m[2].X, 1e-9);
    EXPECT_NEAR(Inch * s60, m[2].Y, 1e-9);
    // The flag tells that a rotation was used somewhere in the program, so it stays set although
    // the rotation is off at the end.
    EXPECT_EQ(tfRotate, path.TransformFlags());
}

TEST_F(IsoPathLoad, ScaleFromRunOptionsAndProgram) {
    SetPathScale(2.0);
    ASSERT_TRUE(load("G92X0Y0\nG01X1.\nG16S0.5\nG01X2.\nG16\nG01X3.\nM02\n"));
    const std::vector<TCodeItem> m = motions();
    ASSERT_EQ(3u, m.size());
    EXPECT_EQ(2 * Inch, m[0].X);
    // G16S0.5 replaces the run scale instead of multiplying it: the step from X1. to X2. adds 0.5
    // inch to the 2 already travelled. A bare G16 then goes back to 1, not to the run scale of 2,
    // so the last step adds a full inch.
    EXPECT_EQ(2.5 * Inch, m[1].X);
    EXPECT_EQ(3.5 * Inch, m[2].X);
    EXPECT_EQ(tfScale, path.TransformFlags());
}

TEST_F(IsoPathLoad, WorkCoordinateSystemsContinueWhereThePathStands) {
    ASSERT_TRUE(load("G54G92X0Y0\nG01X1.\nG01Y1.\nG55G92X0Y0\nG01X1.\nG01Y1.\nM02\n"));
    const std::vector<TCodeItem> all = items();
    ASSERT_EQ(7u, all.size()) << dump();
    EXPECT_EQ(CodeStart, all[0].Kind);
    EXPECT_EQ(54, all[0].UpperKind);
    EXPECT_EQ(CodeWorkStart, all[3].Kind);
    EXPECT_EQ(55, all[3].UpperKind);
    EXPECT_EQ(0.0, all[3].X);
    // The work start block keeps the new system's own start in X and Y and the position the path
    // has reached in U and V. Their difference, here one inch on both axes, shifts the coordinates
    // that follow, so X1. lands at 2 inches.
    EXPECT_EQ(Inch, all[3].U);
    EXPECT_EQ(Inch, all[3].V);
    EXPECT_EQ(2 * Inch, all[4].X);
    EXPECT_EQ(Inch, all[4].Y);
    EXPECT_EQ(2 * Inch, all[5].X);
    EXPECT_EQ(2 * Inch, all[5].Y);
}

TEST_F(IsoPathLoad, WorkCoordinateSwitchUnderRotationKeepsThePathContinuous) {
    SetPathAngle(90);
    ASSERT_TRUE(load("G54G92X0Y0\nG01X1.Y1.\nG55G92X5.Y5.\nG01X6.Y5.\nM02\n"));
    const std::vector<TCodeItem> all = items();
    ASSERT_EQ(5u, all.size()) << dump();
    EXPECT_EQ(-Inch, all[1].X);
    EXPECT_EQ(Inch, all[1].Y);
    EXPECT_EQ(CodeWorkStart, all[2].Kind);
    // Like the start block, this one keeps the program's own 5 inches unrotated; only U and V are
    // in transformed coordinates.
    EXPECT_EQ(5 * Inch, all[2].X);
    EXPECT_EQ(-Inch, all[2].U); // the path position, transformed
    EXPECT_EQ(Inch, all[2].V);
    // One inch along the new system's X, turned by 90 degrees, from where the path stands.
    EXPECT_EQ(-Inch, all[3].X);
    EXPECT_EQ(2 * Inch, all[3].Y);
}

TEST_F(IsoPathLoad, AbsoluteAndIncrementalModes) {
    ASSERT_TRUE(load("G92X0Y0\nG01X2.\nX1.G91\nX1.\nG90X1.\nM02\n"));
    const std::vector<TCodeItem> m = motions();
    ASSERT_EQ(4u, m.size()) << dump();
    EXPECT_EQ(2 * Inch, m[0].X);
    EXPECT_EQ(3 * Inch, m[1].X); // G91 on the motion line applies to it
    EXPECT_EQ(4 * Inch, m[2].X);
    EXPECT_EQ(1 * Inch, m[3].X); // G90 applies from its own line on
    for (const TCodeItem &item : m) {
        EXPECT_EQ(1, item.Kind);
        EXPECT_EQ(CodeEmpty, item.UpperKind);
        // A block without an upper shape still repeats its lower X in U, so UpperKind, not U,
        // tells whether there is one.
        EXPECT_EQ(item.X, item.U);
    }
}

TEST_F(IsoPathLoad, StillBlocksAreDroppedButFullCirclesStay) {
    ASSERT_TRUE(load("G92X1.Y1.\nG01X1.Y1.\nG00X1.\nG02X1.Y1.I1.J0\nM02\n"));
    const std::vector<TCodeItem> m = motions();
    ASSERT_EQ(1u, m.size()) << dump();
    EXPECT_EQ(2, m[0].Kind);
    EXPECT_EQ(Inch, m[0].X);
    EXPECT_EQ(2 * Inch, m[0].I);
    EXPECT_EQ(Inch, m[0].J);
}

TEST_F(IsoPathLoad, EndOfProgramAndStopsOnMotionLines) {
    // M00 on a motion line comes before the motion; M02 on a motion line after it.
    ASSERT_TRUE(load("G92X0Y0\nG01X1.M00\nG01X2.M02\n"));
    EXPECT_EQ((std::vector<uint16_t>{CodeStart, CodeM, 1, 1, CodeM}), kinds()) << dump();
    EXPECT_EQ(200, items()[1].UpperKind);
    EXPECT_EQ(CodeM02, items()[4].UpperKind);
    EXPECT_EQ(2 * Inch, items()[3].X);

    // Without M02 the last line still counts and an M02 block is added.
    ASSERT_TRUE(load("G92X0Y0\nG01X1.\n"));
    EXPECT_EQ((std::vector<uint16_t>{CodeStart, 1, CodeM}), kinds()) << dump();
    EXPECT_EQ(CodeM02, items()[2].UpperKind);
    ASSERT_TRUE(load("G92X0Y0\nG01X1.\nM00\n"));
    // M00 does not count as the end of the program, so the M02 block is still added behind it.
    EXPECT_EQ((std::vector<uint16_t>{CodeStart, 1, CodeM, CodeM}), kinds()) << dump();
}

TEST_F(IsoPathLoad, RepeatedOneLineSubprogramGivesOneMotionPerRepetition) {
    ASSERT_TRUE(load("G92X0Y0\nG91\nM98P1L3\nM02\nN1\nG01X1.\nM99\n"));
    const std::vector<TCodeItem> m = motions();
    ASSERT_EQ(3u, m.size()) << dump();
    EXPECT_EQ(1 * Inch, m[0].X);
    EXPECT_EQ(2 * Inch, m[1].X);
    EXPECT_EQ(3 * Inch, m[2].X);
    // Line counts from zero: G01X1. is the sixth line of the text. All three repetitions carry
    // this same number.
    EXPECT_EQ(5, m[2].Line);
}

// The load pass reads the tokens while the check still makes them: lines repeated thousands of
// times run across many hand-overs and must still split into one block per repetition. A fault
// at the very end drops the half-read load.
TEST_F(IsoPathLoad, LongRepeatedRunsLoadWholeAndALateFaultKeepsTheLastLoad) {
    // Makes 6007 repetitions, plus one plain move after each of the four calls: 6011 motions in
    // all.
    const std::vector<int> repeats{1500, 1507, 2999, 1};
    std::string program = "G92X0Y0\nG91\n";
    for (int repeat : repeats)
        program += "M98P1L" + std::to_string(repeat) + "\nG01X1.\n";
    // Zero-based line of the subprogram's move: two header lines, two lines per call, then M02 and
    // N1. With four calls that is 12.
    const int bodyLine = 4 + 2 * int(repeats.size());
    program += "M02\nN1\nG01X1.Y2.\nM99\n";
    ASSERT_TRUE(load(program));

    const std::vector<TCodeItem> m = motions();
    size_t k = 0;
    double x = 0, y = 0;
    for (size_t call = 0; call < repeats.size(); ++call) {
        for (int r = 0; r < repeats[call]; ++r, ++k) {
            // The sums stay whole numbers far below the limit of a double, so exact comparison
            // holds even after thousands of additions.
            x += Inch;
            y += 2 * Inch;
            ASSERT_LT(k, m.size());
            ASSERT_EQ(bodyLine, m[k].Line) << "call " << call << " repetition " << r;
            ASSERT_EQ(x, m[k].X) << "call " << call << " repetition " << r;
            ASSERT_EQ(y, m[k].Y) << "call " << call << " repetition " << r;
        }
        x += Inch;
        ASSERT_LT(k, m.size());
        EXPECT_EQ(3 + 2 * int(call), m[k].Line);
        EXPECT_EQ(x, m[k].X);
        EXPECT_EQ(y, m[k++].Y);
    }
    // The loop proves that no motion is missing; this proves that there is none left over.
    EXPECT_EQ(k, m.size());

    const int count = path.GetCodeList().Count();
    // M02 occurs once in the text, at the end of the main program, so the bad line is reached only
    // after all the repeated runs.
    program.insert(program.find("M02"), "G77\n");
    EXPECT_FALSE(load(program));
    EXPECT_EQ(count, path.GetCodeList().Count());
}

TEST_F(IsoPathLoad, WordsThatBecomeTheirOwnBlocks) {
    ASSERT_TRUE(load("H1=0.01\nH2=0.02\nG92X0Y0\nG04F5\nG00A90.\nG13\nG33X1.Y2.\nG33X0Y2.\nG35D.5\nG35D0\n"
                     "G37B.1\nG37\nE7\nT80\nG41H1\nH2\nG40\nH1\nG98X1.Y2.\nM02\n"));
    struct Expect {
        uint16_t Kind, UpperKind;
        double X, Y;
    };
    // What X holds depends on the kind: a coordinate, an offset or an angle. Three lines leave no
    // block: G33X0Y2., G35D0 and the H1 after G40. The H2 while G41 is active makes a second 41
    // block with 508, and G40 still carries that value.
    const std::vector<Expect> expected = {
        {CodeStart, 54, 0, 0},
        {CodeDwell, 5, 0, 0},
        {CodeAxisA, CodeEmpty, 90, 0},
        {13, CodeEmpty, 0, 0},
        {33, CodeEmpty, Inch, 2 * Inch},
        {35, CodeEmpty, 12700, 0},
        {37, CodeEmpty, 2540, 0},
        {37, CodeEmpty, 0, 0},
        {CodeEpar, 7, 0, 0},
        {CodeT, 80, 0, 0},
        {41, CodeEmpty, 254, 0},
        {41, CodeEmpty, 508, 0},
        {40, CodeEmpty, 508, 0},
        {CodeMachineMove, CodeEmpty, Inch, 2 * Inch},
        {CodeM, CodeM02, 0, 0},
    };
    const std::vector<TCodeItem> all = items();
    // Must stop the test on a mismatch, since the loop below indexes both lists by the same
    // number.
    ASSERT_EQ(expected.size(), all.size()) << dump();
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(expected[i].Kind, all[i].Kind) << i << dump();
        EXPECT_EQ(expected[i].UpperKind, all[i].UpperKind) << i;
        EXPECT_NEAR(expected[i].X, all[i].X, 1e-6) << i;
        EXPECT_NEAR(expected[i].Y, all[i].Y, 1e-6) << i;
    }
    EXPECT_FALSE(path.HasTaper());
}

TEST_F(IsoPathLoad, TaperAndUpperShapeFlags) {
    ASSERT_TRUE(load("G92X0Y0\nG51A1.\nG01X1.\nG50\nM02\n"));
    EXPECT_TRUE(path.HasTaper());
    EXPECT_FALSE(path.HasUpperShape());
    EXPECT_EQ(51, items()[1].Kind);
    EXPECT_EQ(1000.0, items()[1].X);

    // A taper angle set later by a bare A word still makes the taper pass run.
    ASSERT_TRUE(load("G92X0Y0\nG51A0\nG01X1.\nA1.\nG01X2.\nM02\n"));
    EXPECT_TRUE(path.HasTaper());
    EXPECT_EQ((std::vector<uint16_t>{CodeStart, 51, 1, 51, 1, CodeM}), kinds()) << dump();

    // U/V words give the block an upper shape, and an upper shape switches the taper pass off.
    ASSERT_TRUE(load("G92X0Y0\nG51A1.\nG01X1.U.1\nG01X2.\nG00X3.\nG01X4.\nM02\n"));
    EXPECT_TRUE(path.HasUpperShape());
    EXPECT_FALSE(path.HasTaper());
    const std::vector<TCodeItem> m = motions();
    ASSERT_EQ(4u, m.size()) << dump();
    EXPECT_EQ(1, m[0].UpperKind);
    // U.1 is measured from the lower end point: 25400 + 2540 = 27940.
    EXPECT_EQ(27940.0, m[0].U);
    EXPECT_EQ(0.0, m[0].V);
    EXPECT_EQ(1, m[1].UpperKind); // back upright along a straight upper move
    EXPECT_EQ(m[1].X, m[1].U);
    EXPECT_EQ(CodeEmpty, m[2].UpperKind); // G00
    EXPECT_EQ(CodeEmpty, m[3].UpperKind); // no upper shape since the G00
}

TEST_F(IsoPathLoad, UpperShapeAfterColon) {
    ASSERT_TRUE(load("G141\nG92X0Y0\nG01X1.:G02X1.Y0I.5J0\nG01X2.\nM02\n"));
    EXPECT_TRUE(path.HasUpperShape());
    const std::vector<TCodeItem> m = motions();
    ASSERT_EQ(2u, m.size()) << dump();
    EXPECT_EQ(1, m[0].Kind);
    // The part after the colon has its own kind and centre, so a straight lower move pairs with an
    // upper arc that ends at the same point.
    EXPECT_EQ(2, m[0].UpperKind);
    EXPECT_EQ(Inch, m[0].U);
    EXPECT_EQ(Inch / 2, m[0].UI);
    EXPECT_EQ(0.0, m[0].UJ);
    // The next block without an upper shape moves the upper end straight onto the lower end.
    EXPECT_EQ(1, m[1].UpperKind);
    EXPECT_EQ(2 * Inch, m[1].U);
}

TEST_F(IsoPathLoad, CoordinateLineWithoutMotionCodeAfterTheStartIsALine) {
    ASSERT_TRUE(load("G92X0Y0\nX1.\nG02X2.I.5\nX3.I.5\nM02\n"));
    // A line without a motion code repeats the last one, so X3.I.5 is a second arc; X1. has none
    // before it and becomes a line.
    EXPECT_EQ((std::vector<uint16_t>{CodeStart, 1, 2, 2, CodeM}), kinds()) << dump();
}

TEST_F(IsoPathLoad, FailedCheckLeavesTheLastLoad) {
    ASSERT_TRUE(load("[1 3,4]\nG92X0Y0\nG01X1.\nM02\n"));
    EXPECT_EQ(0, path.GetCavities().Mode);
    // A space and a comma both separate the numbers. Positions count from 1, and asking beyond the
    // last entry gives 0.
    EXPECT_EQ(1, path.GetCavities().Get(1));
    EXPECT_EQ(3, path.GetCavities().Get(2));
    EXPECT_EQ(4, path.GetCavities().Get(3));
    EXPECT_EQ(0, path.GetCavities().Get(4));
    EXPECT_EQ(0, path.GetCavities().Get(201));
    const int count = path.GetCodeList().Count();

    EXPECT_FALSE(load("G92X0Y0\nG77\nM02\n"));
    EXPECT_EQ(count, path.GetCodeList().Count());
    EXPECT_EQ(0, path.GetCavities().Mode);
    EXPECT_TRUE(folder.Exists("Temp/iso.err"));

    // Calls LoadIso directly because load() would create the file first. An absent file fails like
    // a bad program and leaves the list as it was.
    EXPECT_FALSE(path.LoadIso(folder.File("Jobs/missing.iso")));
    EXPECT_EQ(count, path.GetCodeList().Count());
}

} // namespace
