/*
 * Checks how lines of a 3B program are read, rewritten as ISO blocks and converted as a whole
 * file. The line tests parse a text into a T3BLine and format that again, with arc ends compared
 * to a walk along the circle. The file tests write a program into a temporary folder, convert it
 * and pass the ISO file written beside it to TIsoAnalyser. Inch mode is set for these, because it
 * is shared state that decides how the analyser reads the numbers.
 */
#include "cutting/BCodeFile.h"

#include "cutting/IsoAnalyser.h"
#include "machine/Global.h"

#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

// Saves the process-wide inch mode and puts it back afterwards, so that tests outside this fixture
// do not depend on the order they run in.
class BCodeFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        inchMode_ = GetInchMode();
        SetInchMode(true);
        SetCutRunning(false);
    }
    void TearDown() override { SetInchMode(inchMode_); }

    // Converts a 3B program and checks that the ISO program it wrote passes the program check.
    bool convertAndCheck(const std::string &name, const std::string &program) {
        folder.Write(name, program);
        if (!ConvertBCodeToIso(folder.File(name)))
            return false;
        TIsoAnalyser check;
        // The result is expected beside the source, under the same name with .ISO in capitals.
        const std::string iso = std::filesystem::path(folder.File(name)).replace_extension(".ISO").string();
        // An ASSERT cannot be used in a function that returns bool. A failed check is recorded
        // here, with the ISO text, while the result tells just whether the conversion ran.
        EXPECT_TRUE(check.Analyse(iso)) << folder.Read(std::filesystem::path(name).replace_extension(".ISO"));
        return true;
    }

    TTempFolder folder;
    bool inchMode_ = true;
};

struct ParseCase {
    const char *text;
    const char *iso; // empty: unreadable
};

// End point of an arc found by walking it in small steps until the count along the count axis is used.
void walkArc(const T3BLine &line, double &endX, double &endY) {
    // Kinds 4 to 7 are clockwise and 8 to 11 counterclockwise, each group in the order of
    // quadrants 1 to 4; NR4 is 11, for example.
    const bool clockwise = line.Kind <= 7;
    const int quadrant = clockwise ? line.Kind - 3 : line.Kind - 7;
    // X and Y are magnitudes. The quadrant gives the signs of the start point relative to the
    // centre: quadrant 2 has a negative X and a positive Y.
    const double sx = (quadrant == 1 || quadrant == 4 ? 1 : -1) * double(line.X);
    const double sy = (quadrant <= 2 ? 1 : -1) * double(line.Y);
    const double r = std::hypot(sx, sy);
    double angle = std::atan2(sy, sx);
    // In radians; on a radius of 1000 one step is 0.1 long, well within the tolerance of the
    // comparison.
    const double step = (clockwise ? -1 : 1) * 1e-4;
    double x = sx, y = sy, counted = 0;
    while (counted < line.J) {
        angle += step;
        const double nx = r * std::cos(angle), ny = r * std::sin(angle);
        // Movement counts in both directions, so the count keeps growing past a turning point and
        // one whole turn uses four radii.
        counted += line.CountX ? std::fabs(nx - x) : std::fabs(ny - y);
        x = nx;
        y = ny;
    }
    // Relative to the start, as in the ISO block.
    endX = x - sx;
    endY = y - sy;
}

} // namespace

TEST(BCodeLine, ParseAndFormat) {
    // B3B2B3000GX scales the direction 3:2 until X is 3000, so Y is 2000. For an arc,
    // B1000B0B2000GYSR1 starts at (1000, 0) and goes down and up again, 1000 each way, which ends
    // 2000 to the left. The size limit is 84546600, since 84546600 * 25.4 = 2147483640 still fits
    // 32 bits; an arc reaches it with its diameter, so its radius may be 42273300.
    const ParseCase cases[] = {
        {"B1000B0B1000GXL1", "G01 X    1000 Y       0"},
        {"B0B1000B1000GYL2", "G01 X       0 Y    1000"},
        {"B500B500B500GYL3", "G01 X    -500 Y    -500"},
        {"B1000B2000B2000GYL4", "G01 X    1000 Y   -2000"},
        // The direction is scaled to the count length.
        {"B3B2B3000GXL1", "G01 X    3000 Y    2000"},
        {"B1000B500B1500GXL1", "G01 X    1500 Y     750"},
        {"B1B3B1000GYL1", "G01 X     333 Y    1000"},
        {"b1000 b0 b1000 gx l1", "G01 X    1000 Y       0"},
        // Arcs: start relative to the centre, end found from the count.
        {"B1000B0B1000GXNR1", "G03 X   -1000 Y    1000 I   -1000 J       0"},
        {"B1000B0B2000GYSR1", "G02 X   -2000 Y       0 I   -1000 J       0"},
        {"B0B1000B4000GXSR2", "G02 X       0 Y       0 I       0 J   -1000"},
        // Unreadable lines.
        {"B1000B2000B3000GX", ""},
        {"B1000B2000GXL1", ""},
        {"B1B1B1B1GXL1", ""},
        {"B1B1B1GXGYL1", ""},
        {"B1B1GB1XL1", ""},
        {"B1B1B1GXL5", ""},
        {"B1B1B1GXL0", ""},
        {"B0B1000B1000GXL2", ""},
        {"B1000B0B0GYL1", ""},
        {"B0B0B1000GXSR1", ""},
        {"B2147483648B0B1GXL1", ""},
        {"B1B2147483647B2147483647GXL1", ""},
        {"B1000000000B1000000000B1000GXNR1", ""},
        // Words the check reads as thousandths of an inch must fit 32 bits as micrometres.
        {"B1B0B84546600GXL1", "G01 X84546600 Y       0"},
        {"B1B0B84546601GXL1", ""},
        {"B84546601B1B84546601GXL1", ""},
        {"B42273300B0B1GXNR1", "G03 X      -1 Y    9195 I-42273300 J       0"},
        {"B42273301B0B1GXNR1", ""},
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.text);
        T3BLine line;
        Parse3BLine(c.text, line);
        if (*c.iso == 0) {
            // The kind is the sole sign of an unreadable line, and formatting such a line must
            // give nothing rather than a block with leftover numbers.
            EXPECT_EQ(line.Kind, B3Unreadable);
            EXPECT_EQ(Format3BLine(false, line), "");
        } else {
            EXPECT_NE(line.Kind, B3Unreadable);
            EXPECT_EQ(Format3BLine(false, line), c.iso);
        }
    }

    T3BLine line;
    // D sets Stop to 1, J sets Jump and E below sets Stop to 2. The count runs along Y here, so X
    // becomes 3000 * 3 / 2 = 4500.
    Parse3BLine("B3B2B3000GYL1DJ", line);
    EXPECT_EQ(line.Stop, 1);
    EXPECT_EQ(line.Jump, 1);
    EXPECT_EQ(line.CountX, 0);
    EXPECT_EQ(Format3BLine(true, line), "G00 X    4500 Y    3000");
    Parse3BLine("B3B2B3000GXNR4E", line);
    EXPECT_EQ(line.Kind, 11);
    EXPECT_EQ(line.Stop, 2);
}

TEST(BCodeLine, ArcsEndWhereTheCountRunsOut) {
    for (int kind = 4; kind <= 11; ++kind) {
        for (uint8_t countX : {0, 1}) {
            for (int32_t count : {300, 1000, 1500, 2700, 3999}) {
                T3BLine line;
                // 600 and 800 give a radius of 1000 with a start off both axes. One turn counts
                // 4000, so the counts reach from a short arc to almost the whole circle.
                line.X = 600;
                line.Y = 800;
                line.J = count;
                line.Kind = uint8_t(kind);
                line.CountX = countX;
                SCOPED_TRACE(testing::Message()
                             << "kind " << kind << " countX " << int(countX) << " J " << count);
                double x = 0, y = 0;
                walkArc(line, x, y);
                int ex = 0, ey = 0, ci = 0, cj = 0;
                // The + 4 skips the G word and its blank; %d skips the padding in front of each
                // number.
                ASSERT_EQ(std::sscanf(Format3BArc(line).c_str() + 4, "X%d Y%d I%d J%d", &ex, &ey, &ci, &cj),
                          4);
                EXPECT_NEAR(ex, x, 2.0);
                EXPECT_NEAR(ey, y, 2.0);
                EXPECT_NEAR(std::hypot(ex - ci, ey - cj), 1000, 1.0);
            }
        }
    }
    // A huge count on a tiny circle is computed at once.
    T3BLine line;
    // On a radius of 1 this count is over 500 million turns, so the end must be calculated and not
    // walked.
    Parse3BLine("B1B0B2147483647GXNR1", line);
    EXPECT_EQ(Format3BArc(line).substr(0, 3), "G03");
}

TEST_F(BCodeFileTest, ConvertsAProgram) {
    // After the first J line the straight moves come out as G00, while the arc stays G03. P gives
    // M00, a D adds M00 after its move, E gives M02 and the blank line gives nothing.
    const std::string program = "B1000B0B1000GXL1\n"
                                "J\n"
                                "B0B1000B1000GYL2\n"
                                "B1000B0B1000GXL1J\n"
                                "J\n"
                                "B1000B0B1000GXNR1\n"
                                "P\n"
                                "\n"
                                "B1000B0B1000GXL4D\n"
                                "E\n";
    ASSERT_TRUE(convertAndCheck("Jobs/part.3b", program));
    const std::string expected = "G92X0Y0\r\n"
                                 "G91\r\n"
                                 "G01 X    1000 Y       0\r\n"
                                 "G00 X       0 Y    1000\r\n"
                                 "G00 X    1000 Y       0\r\n"
                                 "G03 X   -1000 Y    1000 I   -1000 J       0\r\n"
                                 "M00\r\n"
                                 "G00 X    1000 Y       0\r\n"
                                 "M00\r\n"
                                 "M02\r\n";
    // Compared byte for byte, so the padding and the CR LF line ends count as well.
    EXPECT_EQ(folder.Read("Jobs/part.ISO"), expected);

    // CR LF lines read alike.
    std::string crlf;
    for (char c : program)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    ASSERT_TRUE(convertAndCheck("Jobs/other.3b", crlf));
    EXPECT_EQ(folder.Read("Jobs/other.ISO"), expected);
}

TEST_F(BCodeFileTest, ConvertedArcsPassTheCheck) {
    std::string program;
    // Each of the eight arc kinds with a count along X and one along Y. The analyser then judges
    // the rounded end points, which the line tests accept within a tolerance.
    for (const char *arc : {"SR1", "SR2", "SR3", "SR4", "NR1", "NR2", "NR3", "NR4"})
        program += std::string("B600B800B1500GX") + arc + "\nB600B800B2700GY" + arc + "\n";
    program += "E\n";
    ASSERT_TRUE(convertAndCheck("Jobs/arcs.3b", program));
}

TEST_F(BCodeFileTest, FailuresWriteNothing) {
    // The first line is good and the second lacks its direction, so a converter that wrote as it
    // read would leave half a program behind.
    folder.Write("Jobs/bad.3b", "B1000B0B1000GXL1\nB1000B2000B3000GX\n");
    EXPECT_FALSE(ConvertBCodeToIso(folder.File("Jobs/bad.3b")));
    EXPECT_FALSE(folder.Exists("Jobs/bad.ISO"));

    EXPECT_FALSE(ConvertBCodeToIso(folder.File("Jobs/none.3b")));

    // An ISO program is never replaced by its own conversion.
    folder.Write("Jobs/prog.iso", "B1000B0B1000GXL1\n");
    // The content would convert, so the extension must cause the refusal, and in small letters
    // too: .iso and .ISO are different names where case counts.
    EXPECT_FALSE(ConvertBCodeToIso(folder.File("Jobs/prog.iso")));
    EXPECT_EQ(folder.Read("Jobs/prog.iso"), "B1000B0B1000GXL1\n");

    // A target that cannot be written.
    folder.Write("Jobs/locked.3b", "B1000B0B1000GXL1\n");
    // Makes locked.ISO a folder, which cannot be opened as a file whatever rights the test runs
    // with.
    folder.Write("Jobs/locked.ISO/keep", "x");
    EXPECT_FALSE(ConvertBCodeToIso(folder.File("Jobs/locked.3b")));
    EXPECT_EQ(folder.Read("Jobs/locked.ISO/keep"), "x");
}
