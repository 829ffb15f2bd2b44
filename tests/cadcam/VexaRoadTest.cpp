// From typed points to a compiled cut: a square drawn by typed corners, traced by the document,
// written as a program, checked and compiled. The drawing unit is the inch, so a program written
// in the wrong unit is 25.4 times off.
#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <memory>
#include <vector>

#include "RoadCompile.h"
#include "VexaClickFixture.h"
#include "common/TempFolder.h"

namespace {

constexpr double Um = 25400.0; // micrometres per inch

class VexaRoad : public VexaClicks {
protected:
    TInchRun inch;
    TTempFolder folder;
};

} // namespace
TEST_F(VexaRoad, InchSquareDrawnByTypedCornersCompilesToSidesOf25400Micrometres) {
    folder.Write("System/Option.ini",
                 "[Trace_Last]\r\nCutNumber=1\r\nOffset1=0\r\nEpar1Data=E001= 1 2 3 4 5 6 7\r\n");
    folder.Write("Jobs/.keep", "");

    v.CmdRect();
    type({"0,0", "1,1"});
    const std::vector<TSeg> sides = lines();
    ASSERT_EQ(sides.size(), 4u);

    // The trace on the left side, entered straight from the left of its middle.
    int left = -1;
    for (int i = 0; i < v.Draw->Graph.Count(); ++i)
        if (const TGraphNode *n = v.Draw->Graph.GetNode(i); n && n->Tag == 'L') {
            const auto *l = static_cast<const TLineNode *>(n);
            if (l->Sx == 0 && l->Ex == 0)
                left = i;
        }
    ASSERT_GE(left, 0);
    TIntList chain;
    TDoublePoint start{0, 0.25}, end{0, 0.5};
    int direction = -1;
    const int kind = v.Draw->ChainContour(left, start, 0, 0.25, 0, 0.5, end, chain, direction);
    ASSERT_EQ(kind, 2);
    auto trace = std::make_unique<TTraceNode>();
    ASSERT_TRUE(
        v.Draw->MakeTrace({-0.3, 0.5}, {}, {}, {}, start, end, kind, direction, chain, false, 1, 41, *trace));
    TIntList traces;
    traces.Add(v.Draw->Graph.AddNode(std::move(trace)));
    ASSERT_TRUE(v.Draw->MakeCode(traces, folder.File("Jobs/part.ISO"), folder.Path()));

    std::vector<std::array<double, 4>> got;
    ASSERT_TRUE(CompileLines(folder.File("Jobs/part.ISO"), got)) << folder.Read("Temp/iso.err");
    // The lead-in, then the square from the middle of its left side round to it again: three whole
    // sides and the left one in two halves, all 25400 micrometres a side.
    const double expected[][4] = {{-0.3, 0.5, 0, 0.5}, {0, 0.5, 0, 0}, {0, 0, 1, 0},
                                  {1, 0, 1, 1},        {1, 1, 0, 1},   {0, 1, 0, 0.5}};
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(got[i][k], expected[i][k] * Um, 1) << "motion " << i;
}
