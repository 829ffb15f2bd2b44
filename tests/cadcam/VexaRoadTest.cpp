// From typed points to a compiled cut: a square drawn by typed corners, traced and coded by the
// controller's commands, checked and compiled. The drawing unit is the inch, so a program written
// in the wrong unit is 25.4 times off.
#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <vector>

#include "RoadCompile.h"
#include "VexaClickFixture.h"
#include "common/TempFolder.h"

namespace {

constexpr double Um = 25400.0; // micrometres per inch

class VexaRoad : public VexaClicks {
protected:
    // Trace options with no offset, 400 pixels an inch, and the square 1 by 1 typed as a rectangle;
    // then the trace command with the square picked on its bottom side, cut to the right, offset
    // outside: it waits for the wire start.
    void typedSquareToTrace() {
        folder.Write("System/Option.ini",
                     "[Trace_Last]\r\nCutNumber=1\r\nOffset1=0\r\nEpar1Data=E001= 1 2 3 4 5 6 7\r\n");
        TViewInfo &view = v.Draw->View;
        view.Scale = 400;
        view.OrgX = 100;
        view.OrgY = 500;
        v.CmdRect();
        type({"0,0", "1,1"});
        ASSERT_EQ(lines().size(), 4u);
        v.CmdTrace();
        clicks({{0.5, 0}, {0.6, 0}, {0.5, -0.1}});
        ASSERT_EQ(v.Step, 3);
    }

    TInchRun inch;
    TTempFolder folder;
};

} // namespace

// Typed corners, the trace command with its wire start, partition and wire end typed, the code
// command writing the program.
TEST_F(VexaRoad, TypedInchSquareTracedCodedAndCompiledHasSidesOf25400Micrometres) {
    folder.Write("Jobs/.keep", "");
    typedSquareToTrace();
    type({"0.5,-0.3"}); // the wire start
    ASSERT_EQ(v.Step, 4);
    type({"1,0.5"}); // the partition point on the right side
    ASSERT_EQ(v.Step, 5);
    type({"0.5,-0.3"}); // the wire end
    ASSERT_EQ(v.Step, 0);
    v.CmdCode();
    int trace = -1;
    for (int i = 0; i < v.Draw->Graph.Count(); ++i)
        if (const TGraphNode *n = v.Draw->Graph.GetNode(i); n && n->Tag == 'T')
            trace = i;
    ASSERT_GE(trace, 0);
    v.Selection.Add(trace);
    ASSERT_TRUE(v.SaveCode(folder.File("Jobs/part.ISO")));

    std::vector<std::array<double, 4>> got;
    ASSERT_TRUE(CompileLines(folder.File("Jobs/part.ISO"), got)) << folder.Read("Temp/iso.err");
    // In to the bottom side, round to the partition on the right side and out to the wire end;
    // back to the partition and round to the entry. Every side is 25400 micrometres, the bottom and
    // right ones in two halves.
    const double expected[][4] = {{0.5, -0.3, 0.5, 0}, {0.5, 0, 1, 0},      {1, 0, 1, 0.5},
                                  {1, 0.5, 0.5, -0.3}, {0.5, -0.3, 1, 0.5}, {1, 0.5, 1, 1},
                                  {1, 1, 0, 1},        {0, 1, 0, 0},        {0, 0, 0.5, 0}};
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(got[i][k], expected[i][k] * Um, 1) << "motion " << i;
}

TEST_F(VexaRoad, TypedWireStartIsIgnoredWhileTheCutInPointIsPicked) {
    v.SetCutInMode(2);
    v.SetCutInPointMode(1);
    typedSquareToTrace();
    type({"0.5,-0.3"});
    EXPECT_EQ(v.Step, 3);
    EXPECT_EQ(v.CutInPointMode, 1);
}
