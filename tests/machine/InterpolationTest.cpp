#include "machine/Interpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// All codes of one move, up to and without the closing 0 (bounded, so a runaway fails).
std::vector<uint8_t> runMove(TInterpolation &interp, const TAxisCoor &move, int32_t factor = 1) {
    interp.SetMove(move, factor);
    std::vector<uint8_t> codes;
    for (int guard = 0; guard < 1000000; ++guard) {
        const uint8_t code = interp.NextStep();
        if (code == 0)
            return codes;
        codes.push_back(code);
    }
    ADD_FAILURE() << "the move never ended";
    return codes;
}

// Unit steps of a code on all five axes (digit 2 plus, 1 minus, Z the last digit).
TAxisCoor decode(uint8_t code) {
    int32_t steps[5] = {};
    static constexpr int weights[5] = {81, 27, 9, 3, 1};
    for (int axis = 0; axis < 5; ++axis) {
        const int digit = (code / weights[axis]) % 3;
        steps[axis] = digit == 2 ? 1 : (digit == 1 ? -1 : 0);
    }
    return MakeAxisCoor(steps[0], steps[1], steps[2], steps[3], steps[4]);
}

TAxisCoor sum(const std::vector<uint8_t> &codes) {
    TAxisCoor total;
    for (uint8_t code : codes) {
        const TAxisCoor s = decode(code);
        total.X += s.X, total.Y += s.Y, total.U += s.U, total.V += s.V, total.Z += s.Z;
    }
    return total;
}

TEST(InterpolationTest, ShortMovesGiveTheExpectedCodes) {
    struct TCase {
        TAxisCoor move;
        std::vector<uint8_t> codes;
    };
    const TCase cases[] = {
        {MakeAxisCoor(3, 1, 0, 0, 0), {162, 162, 216}},
        {MakeAxisCoor(-2, 0, 0, 0, 0), {81, 81}},
        {MakeAxisCoor(0, 0, 0, 0, 2), {2, 2}},
        {MakeAxisCoor(0, 0, 0, 0, -1), {1}},
        {MakeAxisCoor(1, -1, 1, -1, 1), {162 + 27 + 18 + 3 + 2}},
        {MakeAxisCoor(0, 0, -1, 1, 0), {9 + 6}},
        {TAxisCoor{}, {}},
    };
    TInterpolation interp;
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.codes));
        EXPECT_EQ(runMove(interp, c.move), c.codes);
        // After the closing 0 the counters are cleared and a further call answers 0 again.
        EXPECT_EQ(interp.NextStep(), 0);
        EXPECT_EQ(interp.StepsDone(), 0);
        EXPECT_EQ(interp.TotalSteps(), 0);
    }
}

TEST(InterpolationTest, LinesInEveryOctantEndExactlyAtTheirTarget) {
    TInterpolation interp;
    const int32_t sizes[][2] = {{1000, 0}, {1000, 1}, {1000, 999},   {1000, 1000}, {999, 1000},
                                {7, 1000}, {0, 1000}, {12345, 6789}, {1, 1},       {3, 2}};
    for (const auto &size : sizes) {
        for (int sx : {1, -1}) {
            for (int sy : {1, -1}) {
                const TAxisCoor move = MakeAxisCoor(sx * size[0], sy * size[1], 0, 0, 0);
                SCOPED_TRACE(testing::Message() << move.X << ", " << move.Y);
                const std::vector<uint8_t> codes = runMove(interp, move);
                EXPECT_EQ(sum(codes), move);
                // One code per step of the longest axis, each at most one step per axis.
                EXPECT_EQ(codes.size(), size_t(std::max(size[0], size[1])));
                // The path keeps within one step of the straight line.
                int64_t x = 0, y = 0;
                for (uint8_t code : codes) {
                    const TAxisCoor s = decode(code);
                    x += s.X, y += s.Y;
                    const double cross = double(x) * move.Y - double(y) * move.X;
                    const double length = std::hypot(double(move.X), double(move.Y));
                    ASSERT_LE(std::fabs(cross) / length, 1.0 + 1e-9);
                }
            }
        }
    }
}

TEST(InterpolationTest, FiveAxisMovesWithAFactor) {
    TInterpolation interp;
    const TAxisCoor move = MakeAxisCoor(-17, 400, 33, -250, 9);
    const std::vector<uint8_t> codes = runMove(interp, move, 3);
    EXPECT_EQ(sum(codes), MakeAxisCoor(-51, 1200, 99, -750, 27));
    EXPECT_EQ(codes.size(), 1200u);
    EXPECT_EQ(interp.UPos(), 99);
    EXPECT_EQ(interp.VPos(), -750);
    for (uint8_t code : codes)
        ASSERT_LE(code, 242);
}

TEST(InterpolationTest, ArcAsChordsComesBackToItsStart) {
    // A circle of radius 5 mm cut as 72 chords through all eight octants: each chord ends on its
    // rounded vertex and the whole path closes.
    TInterpolation interp;
    const double radius = 5000;
    int32_t px = int32_t(std::lround(radius)), py = 0;
    int64_t x = px, y = py;
    for (int i = 1; i <= 72; ++i) {
        const double a = 2 * M_PI * i / 72;
        const int32_t nx = int32_t(std::lround(radius * std::cos(a))),
                      ny = int32_t(std::lround(radius * std::sin(a)));
        const TAxisCoor chord = sum(runMove(interp, MakeAxisCoor(nx - px, ny - py, 0, 0, 0)));
        x += chord.X, y += chord.Y;
        ASSERT_EQ(x, nx) << "vertex " << i;
        ASSERT_EQ(y, ny) << "vertex " << i;
        px = nx, py = ny;
    }
    EXPECT_EQ(x, int64_t(std::lround(radius)));
    EXPECT_EQ(y, 0);
}

TEST(InterpolationTest, StepsDoneCountsUnitStepsOfTheMove) {
    TInterpolation interp;
    interp.SetMove(MakeAxisCoor(4, 2, 0, 0, 0), 1);
    EXPECT_EQ(interp.TotalSteps(), 6);
    EXPECT_EQ(interp.LongAxis(), 4);
    EXPECT_EQ(interp.NextStep(), 162); // X alone
    EXPECT_EQ(interp.StepsDone(), 1);
    EXPECT_EQ(interp.NextStep(), 216); // X and Y
    EXPECT_EQ(interp.StepsDone(), 3);
}

TEST(InterpolationTest, HugeIncrementsAreHeldAtThe32BitLimit) {
    TInterpolation interp;
    interp.SetMove(MakeAxisCoor(std::numeric_limits<int32_t>::min(), 2000000000, 0, 0, 0), 4);
    EXPECT_EQ(interp.LongAxis(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(interp.TotalSteps(), 2 * int64_t(std::numeric_limits<int32_t>::max()));
    EXPECT_EQ(interp.NextStep(), 81 + 54); // X minus, Y plus
}

// ---- Taper correction ----------------------------------------------------------------------

TEST(InterpolationTest, GuideGeometryOfKnownTilts) {
    struct TCase {
        double C, H, p, q;
        TTaperCorrection expected;
    };
    // Worked through the guide formulas independently.
    const TCase cases[] = {
        {14, 60, 10, 0, {-203, 259, 0, -517}},
        {14, 60, 5, 3, {-65, 0, -4, -120}},
        {14, 60, 1, 0, {-2, 2, 0, -5}},
        {14, 60, 0, 0, {0, 0, 0, 0}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.p << ", " << c.q);
        TTaperCorrection out{9, 9, 9, 9};
        ASSERT_TRUE(TInterpolation::CalcTaperGeometry(c.C, c.H, c.p, c.q, out));
        EXPECT_EQ(out, c.expected);
    }
}

TEST(InterpolationTest, DegenerateGuideGeometryGivesNoCorrection) {
    struct TCase {
        const char *name;
        double C, H, p, q;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const TCase cases[] = {
        {"no height", 14, 0, 1, 0},
        {"tiny height", 14, 0.001, 1, 0},
        {"tilt beyond the correction range", 14, 60, 50, 50},
        {"guide far larger than the height", 1000, 1, 1, 0},
        {"not a number", 14, nan, 1, 0},
        {"infinite tilt", 14, 60, inf, 0},
        {"infinite constant", inf, 60, 1, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TTaperCorrection out{1, 2, 3, 4};
        EXPECT_FALSE(TInterpolation::CalcTaperGeometry(c.C, c.H, c.p, c.q, out));
        EXPECT_EQ(out, (TTaperCorrection{1, 2, 3, 4}));
    }
}

TEST(InterpolationTest, TaperCorrectionFollowsTheUVPosition) {
    TInterpolation interp;
    interp.TaperMode = true;
    interp.TaperHeight = 60000; // 60 mm
    // A start at U = 10 mm: the first call corrects to X 259, Y 203, U -517, V 0 at once.
    interp.SetUVPosition(MakeAxisCoor(0, 0, 10000, 0, 0));
    interp.SetMove(MakeAxisCoor(0, 0, 100, 0, 0), 1);
    EXPECT_EQ(interp.NextStep(), 162 + 54 + 9);
    EXPECT_TRUE(interp.LastWasTaper());
    EXPECT_EQ(interp.TaperAccum(), (std::array<int16_t, 4>{259, 203, -517, 0}));

    // Then a correction may follow each U step, never two in a row, and the move goes on after it.
    int moveSteps = 0, corrections = 0;
    bool lastWasTaper = true;
    for (uint8_t code = interp.NextStep(); code != 0; code = interp.NextStep()) {
        if (interp.LastWasTaper()) {
            ASSERT_FALSE(lastWasTaper) << "two corrections in a row";
            ASSERT_EQ(decode(code).Z, 0);
            ++corrections;
        } else {
            ASSERT_EQ(code, 18);
            ++moveSteps;
        }
        lastWasTaper = interp.LastWasTaper();
    }
    EXPECT_EQ(moveSteps, 100);
    EXPECT_GT(corrections, 0);
    // The applied correction is that of the end position.
    TTaperCorrection o;
    ASSERT_TRUE(TInterpolation::CalcTaperGeometry(14, 60, 10.1, 0, o));
    EXPECT_EQ(interp.TaperAccum(),
              (std::array<int16_t, 4>{int16_t(o.O1), int16_t(-o.O0), int16_t(o.O3), int16_t(-o.O2)}));

    // A move without U or V steps brings no further correction.
    EXPECT_EQ(runMove(interp, MakeAxisCoor(5, 0, 0, 0, 0)), (std::vector<uint8_t>(5, 162)));
}

TEST(InterpolationTest, NoCorrectionAtTheUprightWireOrForUnsoundGeometry) {
    TInterpolation interp;
    interp.TaperMode = true;
    interp.TaperHeight = 60000;
    // Out to U = 3 and back: the position (0, 0) itself is never corrected, small tilts round to 0.
    for (uint8_t code : runMove(interp, MakeAxisCoor(0, 0, 3, 0, 0)))
        EXPECT_EQ(code, 18);
    for (uint8_t code : runMove(interp, MakeAxisCoor(0, 0, -3, 0, 0)))
        EXPECT_EQ(code, 9);
    EXPECT_EQ(interp.TaperAccum(), (std::array<int16_t, 4>{0, 0, 0, 0}));

    // No height: the geometry has no answer and the move runs without corrections.
    interp.TaperHeight = 0;
    interp.SetUVPosition(MakeAxisCoor(0, 0, 20000, 0, 0));
    EXPECT_EQ(runMove(interp, MakeAxisCoor(2, 0, 2, 0, 0)), (std::vector<uint8_t>{162 + 18, 162 + 18}));
    EXPECT_EQ(interp.TaperAccum(), (std::array<int16_t, 4>{0, 0, 0, 0}));
}

TEST(InterpolationTest, ResetAndUVBookkeeping) {
    TInterpolation interp;
    interp.TaperMode = true;
    interp.TaperHeight = 5;
    interp.TaperConst = 3;
    interp.SetMove(MakeAxisCoor(5, 0, 0, 0, 0), 1);
    interp.NextStep();
    interp.AddUV(7, -3);
    EXPECT_EQ(interp.UPos(), 7);
    EXPECT_EQ(interp.VPos(), -3);
    interp.Reset();
    EXPECT_FALSE(interp.TaperMode);
    EXPECT_EQ(interp.TaperHeight, 0.0);
    EXPECT_EQ(interp.TaperConst, 14.0);
    EXPECT_EQ(interp.UPos(), 0);
    EXPECT_EQ(interp.StepsDone(), 0);
    EXPECT_EQ(interp.NextStep(), 0);
}

} // namespace
