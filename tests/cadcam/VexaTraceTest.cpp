// The trace and code commands against the real document and options file: a contour picked, its
// direction, offset side and wire points clicked, the trace added with its own option section, and
// the traces written as a program the cutting side's check accepts.
#include <gtest/gtest.h>

#include "cadcam/VexaClickFixture.h"
#include "common/FullDisk.h"
#include "common/TempFolder.h"
#include "cutting/IsoAnalyser.h"
#include "drawing/OptionFile.h"
#include "platform/IniFile.h"

namespace {

class VexaTrace : public VexaClicks {
protected:
    VexaTrace() {
        VexaAppPath.clear();
        folder.Write("System/Option.ini",
                     "[Trace_Last]\r\nCutNumber=2\r\nOffset1=150\r\nOffset2=150\r\n"
                     "Epar1Data=E001= 1 2 3 4 5 6 7\r\nEpar2Data=E002= 2 3 4 5 6 7 8\r\n");
        // Fine pixels, so that clicks 0.005 apart are told apart: 1000 pixels a unit.
        TViewInfo &view = v.Draw->View;
        view.Scale = 1000;
        view.OrgX = 400 - 5000;
        view.OrgY = 300 + 5000;
    }
    ~VexaTrace() override { TracePartitionIndex = -1; }

    void square(double x0) {
        v.Draw->AddLine(1, x0, 0, x0 + 10, 0);
        v.Draw->AddLine(1, x0 + 10, 0, x0 + 10, 10);
        v.Draw->AddLine(1, x0 + 10, 10, x0, 10);
        v.Draw->AddLine(1, x0, 10, x0, 0);
    }
    // The trace of the square at x0: picked on its bottom side, cut to the right, offset inside,
    // wire start inside, finished without partition by the right click.
    void traceSquare(double x0) {
        clicks({{x0 + 5, 0}, {x0 + 6, 0.02}, {x0 + 5, 1}, {x0 + 5, 3}, {x0 + 1, 1, mbRight}});
    }
    std::vector<std::string> section(const std::string &name) const {
        TIniFile ini(folder.File("System/Option.ini"));
        return ini.ReadSectionValues(name);
    }

    TTempFolder folder;
};

} // namespace

TEST_F(VexaTrace, StepsOfOneTraceWithTheirPickErrors) {
    square(0);
    v.CmdTrace();
    click(5, 0);
    ASSERT_EQ(v.Step, 1);
    // A direction click within 0.01 of the first click tells no direction.
    click(5.005, 0.005);
    EXPECT_EQ(v.Step, 1);
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_EQ(dialogs.Texts.back(), "Pick direction error!");
    click(5.02, 0.02);
    ASSERT_EQ(v.Step, 2);
    EXPECT_EQ(v.ChainKind, 2);
    EXPECT_EQ(v.SelectionCount(), 4);
    // An offset click on the marker's line tells no side.
    click(v.P2.X + 0.5 * (v.P3.X - v.P2.X), v.P2.Y + 0.5 * (v.P3.Y - v.P2.Y));
    EXPECT_EQ(v.Step, 2);
    EXPECT_EQ(dialogs.Texts.back(), "Pick offset error!");
    click(5, 1);
    ASSERT_EQ(v.Step, 3);
    EXPECT_EQ(v.OffsetType, 1);
    click(5, 3); // wire start
    ASSERT_EQ(v.Step, 4);
    click(10, 5); // partition point on the right side
    ASSERT_EQ(v.Step, 5);
    EXPECT_GE(TracePartitionIndex, 0);
    click(5, 4); // wire end
    EXPECT_EQ(v.Step, 0);
    EXPECT_EQ(v.Command, cmTrace);
    const std::vector<int> made = traces();
    ASSERT_EQ(made.size(), 1u);
    const auto *trace = static_cast<const TTraceNode *>(v.Draw->Graph.GetNode(made[0]));
    EXPECT_EQ(trace->OptionIndex, made[0]);
    EXPECT_EQ(trace->OffType, 1);
    const std::vector<std::string> own = section(TraceSectionName(made[0]));
    EXPECT_FALSE(own.empty());
    EXPECT_EQ(own, section("Trace_Last"));
    // The next contour starts at step 0 with no partition of its own.
    square(20);
    click(25, 0);
    EXPECT_EQ(v.Step, 1);
    EXPECT_EQ(TracePartitionIndex, -1);
}

TEST_F(VexaTrace, RightClickAtThePartitionStepMakesTheTraceWithoutEndPoint) {
    square(0);
    v.CmdTrace();
    traceSquare(0);
    EXPECT_EQ(traces().size(), 1u);
    EXPECT_EQ(v.Command, cmTrace);
    EXPECT_EQ(v.Step, 0);
    // Another right click now ends the command.
    rightClick();
    EXPECT_EQ(v.Command, cmNone);
}

TEST_F(VexaTrace, OpenChainSkipsThePartitionStep) {
    v.Draw->AddLine(1, 0, 0, 10, 0);
    v.Draw->AddLine(1, 10, 0, 10, 10);
    v.CmdTrace();
    clicks({{5, 0}, {6, 0.02}, {5, 1}});
    ASSERT_EQ(v.Step, 3);
    EXPECT_EQ(v.ChainKind, 1);
    click(5, 3);
    EXPECT_EQ(v.Step, 5);
    std::string prompt;
    v.SetPrompt(cmTrace, 5, prompt);
    EXPECT_EQ(v.Prompt, prompt);
}

TEST_F(VexaTrace, SameCircleSameTraceGivesEveryEqualCircleItsTrace) {
    for (double x : {0.0, 20.0, 40.0})
        v.Draw->AddCircle(x, 0, 5);
    v.SetSameRadius(1);
    v.CmdTrace();
    clicks({{5, 0}, {5.5, 1}, {1, 1}, {2, 0}, {0, 0, mbRight}});
    const std::vector<int> made = traces();
    ASSERT_EQ(made.size(), 3u);
    for (int t : made) {
        EXPECT_FALSE(section(TraceSectionName(t)).empty()) << t;
        EXPECT_EQ(static_cast<const TTraceNode *>(v.Draw->Graph.GetNode(t))->OptionIndex, t);
    }
}

TEST_F(VexaTrace, ATraceWhoseOptionsCannotBeWrittenIsSaidOnceWithItsCopies) {
    for (double x : {0.0, 20.0, 40.0})
        v.Draw->AddCircle(x, 0, 5);
    v.SetSameRadius(1);
    v.CmdTrace();
    {
        TFullDisk full;
        clicks({{5, 0}, {5.5, 1}, {1, 1}, {2, 0}, {0, 0, mbRight}});
    }
    EXPECT_EQ(traces().size(), 3u);
    EXPECT_EQ(dialogs.Texts, std::vector<std::string>{CannotWriteFileText(OptionFileName())});
    for (int t : traces())
        EXPECT_TRUE(section(TraceSectionName(t)).empty()) << t;
}

TEST_F(VexaTrace, CodeWritesTheTracesInTheOrderPickedAsACheckedProgram) {
    square(0);
    square(20);
    v.CmdTrace();
    traceSquare(0);
    traceSquare(20);
    const std::vector<int> made = traces();
    ASSERT_EQ(made.size(), 2u);
    v.CmdCode();
    EXPECT_FALSE(v.SaveCode(folder.File("none.ISO"))); // nothing chosen yet
    clicks({{25, 10}, {5, 10}, {0, 0, mbRight}});
    // The right click leaves the command and the choice for the program file.
    EXPECT_EQ(v.Command, cmCode);
    ASSERT_EQ(v.SelectionCount(), 2);
    EXPECT_EQ(v.Selection.Get(0), made[1]);
    EXPECT_EQ(v.Selection.Get(1), made[0]);
    folder.Write("Jobs/.keep", "");
    ASSERT_TRUE(v.SaveCode(folder.File("Jobs/part.ISO")));
    EXPECT_EQ(v.Command, cmNone);
    TIsoAnalyser check;
    EXPECT_TRUE(check.Analyse(folder.File("Jobs/part.ISO"))) << folder.Read("Temp/iso.err");
}

TEST_F(VexaTrace, WindowOnEmptySpaceTracesEveryClosedContourInIt) {
    square(0);
    v.Draw->AddLine(1, 20, 0, 30, 0); // open: no trace
    dialogs.Inputs.push_back("2");    // lead-in length
    v.CmdTrace();
    clicks({{-1, -1}, {31, 11}});
    EXPECT_EQ(traces().size(), 1u);
    EXPECT_EQ(v.Command, cmNone);
    // A window given up by the right click leaves no band behind.
    v.CmdTrace();
    clicks({{-1, -1}, {0, 0, mbRight}});
    EXPECT_EQ(v.PreviewOn, 0);
    EXPECT_EQ(v.Command, cmNone);
}

TEST_F(VexaTrace, UpperLowerTraceAndSpecialPointsPickTraces) {
    square(0);
    square(20);
    v.CmdTrace();
    traceSquare(0);
    traceSquare(20);
    ASSERT_EQ(traces().size(), 2u);
    // Special point: a pause put on the trace under the click.
    v.CmdSpecialPoint();
    v.Draw->Modified = false;
    click(25, 30); // no trace here
    EXPECT_FALSE(v.Draw->Modified);
    click(20, 0); // a corner of the second trace
    EXPECT_TRUE(v.Draw->Modified);
    EXPECT_EQ(v.Command, cmSpecialPoint);
    // Upper/lower: the first trace picked becomes the combined one; the command ends.
    v.CmdUpDownTrace();
    click(5, 10);
    EXPECT_EQ(v.Step, 1);
    click(25, 10);
    EXPECT_EQ(v.Command, cmNone);
    EXPECT_EQ(v.Step, 0);
}

TEST_F(VexaTrace, CutArrowIsDrawnAtTheMarker) {
    square(0);
    v.CmdTrace();
    clicks({{5, 0}, {6, 0.02}});
    canvas.Clear();
    v.DrawCutArrow();
    EXPECT_FALSE(canvas.Calls.empty());
}
