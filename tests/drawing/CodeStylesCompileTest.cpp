// Programs of every code style made from real traces, through the cutting side's check and compiler.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "common/TempFolder.h"
#include "cutting/CompileFixture.h"
#include "cutting/IsoAnalyser.h"
#include "cutting/IsoPath.h"
#include "drawing/CodeStylesScene.h"

// Each case writes its options, generates a program, passes that one file to the analyser and then
// to the compiler, and last searches its text for the labels.
TEST(CodeStylesCompile, EveryStyleIsCheckedAndCompiledWithEveryCalledLabelWritten) {
    const std::string rows =
        "Epar1Data=E001= 1 2 3 4 5 6 7\r\nEpar2Data=E002= 2 3 4 5 6 7 8\r\n"
        "Epar3Data=E003= 3 4 5 6 7 8 9\r\nEpar4Data=E004= 4 5 6 7 8 9 1\r\n"
        "Offset1=0.006\r\nOffset2=0.005\r\nOffset3=0.004\r\nOffset4=0.003\r\nEpar1Num=E001\r\n";
    const struct {
        const char *What;
        TStyleScene Scene;
        const char *Keys;
        // A lower bound, not an exact count: the blanking die's three vertical and three taper
        // passes need 6 calls.
        int Calls; // "M98" lines at least
    } cases[] = {
        {"partitioned, 4 cuts", TStyleScene::Partitioned, "CutNumber=4\r\n", 5},
        {"remain line", TStyleScene::RemainLine, "CutNumber=3\r\nLast=1\r\nWidth=2\r\n", 3},
        {"scrapless", TStyleScene::Scrapless, "CodeStyle=1\r\nCutNumber=2\r\nStep=0.02\r\nOffset1=0.002\r\n",
         4},
        {"blanking die", TStyleScene::BlankingDie,
         "CodeStyle=2\r\nCutNumber=3\r\nHoriNum=3\r\nTaperNum=3\r\nCutDownMode=0\r\nTaper=51\r\nDegree=1\r\n",
         6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TCompileOptionsGuard compileOptions;          // inch mode on
        SetTaperPar({0, 10000, 50000, 60000, 0, 14}); // a machine that can cut the taper passes
        TTempFolder folder;
        folder.Write("System/Option.ini", std::string("[Trace_Last]\r\n") + c.Keys + rows);
        const std::string file = folder.File("part.ISO");
        ASSERT_TRUE(MakeStyleProgram(c.Scene, file, folder.Path()));
        const std::string program = folder.Read("part.ISO");
        TIsoAnalyser check;
        // A failed ASSERT leaves the whole test, so the cases after it don't run; the label check
        // below uses EXPECT and reports each missing label.
        ASSERT_TRUE(check.Analyse(file)) << folder.Read("Temp/iso.err") << "\n" << program;
        TIsoPath path;
        ASSERT_TRUE(path.Compile(file)) << folder.Read("Temp/iso.err") << "\n" << program;
        const std::regex call("M98 P000(\\d+)");
        int calls = 0;
        // "M98 P0002" captures "2" and looks for "N0002" with a line break on both sides, so a
        // longer label such as "N00021" can't pass for it.
        for (auto it = std::sregex_iterator(program.begin(), program.end(), call);
             it != std::sregex_iterator(); ++it, ++calls)
            EXPECT_NE(program.find("\r\nN000" + (*it)[1].str() + "\r\n"), std::string::npos)
                << (*it)[0].str() << "\n"
                << program;
        // Without this bound, a program with no calls at all would pass the loop above.
        EXPECT_GE(calls, c.Calls) << program;
    }
}
