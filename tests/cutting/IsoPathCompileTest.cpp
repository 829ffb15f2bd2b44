#include "cutting/IsoPath.h"

#include "machine/Global.h"
#include "machine/GlobalData.h"
#include "machine/GlobalSettings.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include "CompileFixture.h"
#include "RecordingPainter.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::string dataFile(const std::string &name) {
    std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "data" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<TCutItem> itemsOf(const TCutList &list) {
    std::vector<TCutItem> all;
    for (int i = 0; i < list.Count(); ++i)
        all.push_back(list.GetItem(i));
    return all;
}

// "kind:D0,D1,D2,D3" of every element.
std::string describe(const TCutList &list) {
    std::string s;
    for (const TCutItem &e : itemsOf(list))
        s += " " + std::to_string(e.Kind) + ":" + std::to_string(e.D0) + "," + std::to_string(e.D1) + "," +
             std::to_string(e.D2) + "," + std::to_string(e.D3);
    return s;
}

class IsoPathCompile : public ::testing::Test {
protected:
    void SetUp() override {
        SetTaperPar({0, 10000, 50000, 60000, 0, 14}); // HA+HB 10000, HC-HB 40000, HD+HP 60000
        path.SetLibraryLookup([](int) { return true; });
    }

    bool compile(const std::string &program) {
        folder.Write("Jobs/prog.iso", program);
        return path.Compile(folder.File("Jobs/prog.iso"));
    }

    TCompileOptionsGuard options;
    TTempFolder folder;
    TIsoPath path;
};

// ---- End to end: program to element file ----

struct TGoldenCase {
    const char *Name;
    bool Forward;
};

class CompileGolden : public IsoPathCompile, public ::testing::WithParamInterface<TGoldenCase> {};

// Each golden file was worked out by hand from its program (data/README.md says how).
TEST_P(CompileGolden, ElementFileMatchesTheHandCheckedFile) {
    const TGoldenCase c = GetParam();
    SetCutForward(c.Forward);
    const std::string program = dataFile(std::string(c.Name) + ".iso");
    ASSERT_FALSE(program.empty()) << c.Name;
    ASSERT_TRUE(compile(program)) << folder.Read("Temp/iso.err");
    ASSERT_TRUE(path.WriteElementFile(folder.Path()));
    EXPECT_EQ(folder.Read("Temp/inter.txt"), dataFile(std::string(c.Name) + ".inter.txt")) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(Programs, CompileGolden,
                         ::testing::Values(TGoldenCase{"compile_square", true},
                                           TGoldenCase{"compile_circle", true},
                                           TGoldenCase{"compile_cavities", true},
                                           TGoldenCase{"compile_taper", true},
                                           TGoldenCase{"compile_backward", false}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(IsoPathCompile, FailedCheckChangesNothingAndCheckFileReports) {
    ASSERT_TRUE(compile("G92X0Y0\nG01X.1\nM02\n"));
    const int count = path.GetCutList().Count();
    EXPECT_FALSE(compile("G92X0Y0\nG77X.1\nM02\n"));
    EXPECT_NE(folder.Read("Temp/iso.err").find("Unrecognized G code!"), std::string::npos);
    EXPECT_EQ(path.GetCutList().Count(), count);
    EXPECT_EQ(path.GetCodeList().GetItem(1).X, 2540.0);

    EXPECT_FALSE(path.CheckFile(folder.File("Jobs/prog.iso")));
    folder.Write("Jobs/good.iso", "G92X0Y0\nG01X.1\nM02\n");
    EXPECT_TRUE(path.CheckFile(folder.File("Jobs/good.iso")));
    EXPECT_FALSE(path.CheckFile(folder.File("Jobs/missing.iso")));
}

TEST_F(IsoPathCompile, AFolderThatCannotBeWrittenIsToldApartFromAWrongProgram) {
    EXPECT_FALSE(compile("G92X0Y0\nG77X.1\nM02\n"));
    EXPECT_FALSE(path.FolderNotWritable());
    std::filesystem::remove_all(folder.File("Temp"));
    folder.Write("Temp", "a file where the folder should be");
    for (const char *program : {"G92X0Y0\nG01X.1\nM02\n", "G92X0Y0\nG77X.1\nM02\n"}) {
        SCOPED_TRACE(program);
        EXPECT_FALSE(compile(program));
        EXPECT_TRUE(path.FolderNotWritable());
    }
    std::filesystem::remove(folder.File("Temp"));
    EXPECT_TRUE(compile("G92X0Y0\nG01X.1\nM02\n"));
    EXPECT_FALSE(path.FolderNotWritable());
}

TEST_F(IsoPathCompile, CompileReadsTheProgramsESetsAndStartsTheMarker) {
    ASSERT_TRUE(compile("E7=10 20 30 40 50 60 70\nG92X.1Y.2\nE7\nG01X.3\nM02\n"));
    TEparRecord e;
    ASSERT_TRUE(path.GetEparList().FindNumber(7, e));
    EXPECT_EQ(e.W_Sp, 10);
    EXPECT_EQ(e.Speed, 70);
    const TIsoPath::TPositionMarker m = path.GetMarkerPosition();
    EXPECT_FALSE(m.Hidden);
    EXPECT_EQ(m.LowerX, 2540);
    EXPECT_EQ(m.LowerY, 5080);
    EXPECT_EQ(path.GetWorkCoordSystem(), 54);
    int32_t x = 0, y = 0, u = 1, v = 1;
    path.GetStartXY(x, y);
    path.GetStartUV(u, v);
    EXPECT_EQ(x, 2540);
    EXPECT_EQ(y, 5080);
    EXPECT_EQ(u, 0);
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(path.IsEmpty());
}

// ---- Backward cutting ----

// What each motion of a cut list runs with: the generator, wire and pump states and the E set,
// as the cutting thread keeps them.
struct TMotionState {
    int32_t X, Y; // where the motion ends
    int32_t M, Wire, Pump, E, Override;
    bool operator==(const TMotionState &) const = default;
};

std::vector<TMotionState> motionStates(const TCutList &list, bool endPoints) {
    std::vector<TMotionState> all;
    int32_t m = 284, wire = 80, pump = 86, e = -1, override = 0;
    int64_t x = 0, y = 0;
    for (const TCutItem &item : itemsOf(list)) {
        switch (item.Kind) {
        case ckStart:
            x = item.D0, y = item.D1;
            break;
        case ckM:
            if (item.D0 == 284 || item.D0 == 285)
                m = item.D0;
            break;
        case ckT:
            if (item.D0 == 80 || item.D0 == 81)
                wire = item.D0;
            if (item.D0 == 86 || item.D0 == 87)
                pump = item.D0;
            break;
        case ckEpar:
            if (item.D1 == 0)
                e = item.D0, override = 0;
            else
                override = item.D1 == 1 ? item.D2 : 0;
            break;
        case ckLine:
        case ckLineUV: {
            const int64_t fx = x, fy = y;
            x += item.D0, y += item.D1;
            // Forward a motion is named by its end, backward by its start: the same segment.
            all.push_back(
                {int32_t(endPoints ? x : fx), int32_t(endPoints ? y : fy), m, wire, pump, e, override});
            break;
        }
        default:
            break;
        }
    }
    return all;
}

TEST_F(IsoPathCompile, BackwardMotionsKeepTheirFunctionsAndESets) {
    // Two cavities joined by a rapid move, a different E set in each, a small arc with a speed
    // override in the second.
    const std::string program = "E1=1 2 3 4 5 6 7\nE2=2 3 4 5 6 7 8\nG92X0Y0\nE1\nG01X.1\nG01Y.1\nG00X.5\n"
                                "E2\nG01Y.2\nG02X.6Y.3I0J.1\nG01X.8\nM02\n";
    SetArcCornerSwitch(true);
    ASSERT_TRUE(compile(program));
    std::vector<TMotionState> forward = motionStates(path.GetCutList(), true);
    SetCutForward(false);
    ASSERT_TRUE(compile(program));
    const TCutList &cuts = path.GetCutList();
    std::vector<TMotionState> backward = motionStates(cuts, false);
    // Start, then the straight move to the old end, then every forward motion in reverse.
    ASSERT_EQ(backward.size(), forward.size() + 1) << describe(cuts);
    backward.erase(backward.begin());
    std::reverse(backward.begin(), backward.end());
    for (size_t i = 0; i < forward.size(); ++i)
        EXPECT_EQ(backward[i], forward[i]) << i << describe(cuts);
    // The rapid move is still bracketed by its M03 pair with the generator off.
    int m03 = 0;
    for (const TCutItem &item : itemsOf(cuts))
        m03 += item.Kind == ckM && item.D0 == CodeM03;
    EXPECT_EQ(m03, 2);
    EXPECT_EQ(cuts.GetItem(cuts.Count() - 1).D0, CodeM02);
    EXPECT_EQ(cuts.GetItem(0).Kind, ckStart);
    SetArcCornerSwitch(false);
}

TEST_F(IsoPathCompile, BackwardIsNotAppliedWhileACutRuns) {
    SetCutForward(false);
    SetCutRunning(true);
    ASSERT_TRUE(compile("G92X0Y0\nG01X.1\nG01Y.1\nM02\n"));
    EXPECT_EQ(path.GetCutList().GetItem(1).D0, 2540);
    EXPECT_EQ(path.GetCutList().GetItem(1).D1, 0);
    SetCutRunning(false);
    ASSERT_TRUE(compile("G92X0Y0\nG01X.1\nG01Y.1\nM02\n"));
    // Backward: straight to the old end, then Y and X back.
    const std::vector<TCutItem> all = itemsOf(path.GetCutList());
    ASSERT_EQ(all.size(), 5u) << describe(path.GetCutList());
    EXPECT_EQ(all[1].D0, 2540);
    EXPECT_EQ(all[1].D1, 2540);
    EXPECT_EQ(all[2].D1, -2540);
    EXPECT_EQ(all[3].D0, -2540);
}

TEST_F(IsoPathCompile, BackwardKeepsNamingTheSameCavities) {
    // Ignore list [1]: the first cavity of the program (X.1) is left out whichever way it is cut.
    const std::string program = "[1]\nG92X0Y0\nG01X.1\nG00X.2\nG01Y.1\nM02\n";
    auto writtenMotions = [&] {
        std::vector<std::pair<long, long>> rows;
        std::istringstream in(path.GetCutList().ElementFileText());
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream f(line);
            long d0, d1, d2, d3, kind;
            f >> d0 >> d1 >> d2 >> d3 >> kind;
            if (kind == ckLine)
                rows.push_back({d0, d1});
        }
        return rows;
    };
    ASSERT_TRUE(compile(program));
    // Forward: cavity 1 (to X.1) is skipped, the jump and cavity 2 are written.
    EXPECT_EQ(writtenMotions(), (std::vector<std::pair<long, long>>{{5080, 0}, {5080, 2540}}));
    SetCutForward(false);
    ASSERT_TRUE(compile(program));
    // Backward the program's cavity 1 comes second: the move to the old end and cavity 2 reversed
    // are written; the jump into cavity 1 and its X.1 line are not.
    EXPECT_EQ(writtenMotions(), (std::vector<std::pair<long, long>>{{5080, 2540}, {5080, 0}}));
}

TEST_F(IsoPathCompile, ReverseOfATaperedEndBringsTheGuidesBack) {
    // Forward the wire ends tilted; backward, the move to the old end tilts it the same way, so
    // the reversed motions end upright where the forward cut began.
    const std::string program = "G92X0Y0\nG01X.1U.01\nM02\n";
    SetCutForward(false);
    ASSERT_TRUE(compile(program));
    int64_t u = 0, v = 0;
    for (const TCutItem &item : itemsOf(path.GetCutList()))
        if (item.Kind == ckLineUV || item.Kind == ckLine)
            u += item.D2, v += item.D3;
    EXPECT_EQ(u, 0) << describe(path.GetCutList());
    EXPECT_EQ(v, 0);
    EXPECT_EQ(path.GetCutList().GetItem(1).Kind, ckLineUV) << describe(path.GetCutList());
}

// ---- Caption, cut length and work area ----

TEST_F(IsoPathCompile, TransformCaptionNamesTheActiveTransforms) {
    SetPathScale(2.0);
    SetMirrorMode(5);
    ASSERT_TRUE(compile("G92X0Y0\nG01X.1\nM02\n"));
    EXPECT_EQ(path.TransformCaption(), "Scale X-Mirror ");
    SetPathScale(1.0);
    SetMirrorMode(9);
    ASSERT_TRUE(compile("G92X0Y0\nG01X.1\nM02\n"));
    EXPECT_EQ(path.TransformCaption(), "");
}

TEST_F(IsoPathCompile, CutLengthLeavesOutTheRapidMoveAndNeedsNoDrawing) {
    ASSERT_TRUE(compile("G92X0Y0\nG01X.1\nG00X.5\nG01Y.2\nM02\n"));
    EXPECT_DOUBLE_EQ(path.GetCutLength(), 2540.0 + 5080.0);
    // Drawing at another zoom does not change it, and a new compile measures afresh.
    TRecordingPainter painter;
    path.FitView(400, 300);
    path.ZoomIn();
    path.Paint(painter, 400, 300);
    EXPECT_DOUBLE_EQ(path.GetCutLength(), 2540.0 + 5080.0);
    ASSERT_TRUE(compile("G92X0Y0\nG01X.1\nM02\n"));
    EXPECT_DOUBLE_EQ(path.GetCutLength(), 2540.0);
}

TEST_F(IsoPathCompile, WorkAreaMovesTheExtentsToTheMachinePosition) {
    SetSoftLimitOn(true);
    globaldata::TravelBack = MakeAxisCoor(0, 0, 0, 0, 0);
    globaldata::TravelFor = MakeAxisCoor(250000, 320000, 0, 0, 0);
    TAxisCoor machine = MakeAxisCoor(10000, 10000, 0, 0, 0);
    path.SetPositionSource([&](TAxisCoor &p) {
        p = machine;
        return true;
    });
    // Start at X.5; the path reaches 0.5 inch (12700 um) to its left and 1 inch above.
    ASSERT_TRUE(compile("G92X.5Y0\nG01X0\nG01Y1.\nM02\n"));
    struct Case {
        int32_t x, y;
        int expected;
    } cases[] = {
        {12700, 0, 0},   // the left end lands exactly on the limit
        {12699, 0, 26},  // one micrometre beyond it in -X
        {12700, -1, 27}, // -Y
        {250000, 0, 0},  // the start is the right end: on the +X limit
        {250001, 0, 26}, // +X
        {12700, 320000 - 25400, 0},
        {12700, 320000 - 25399, 27},
    };
    for (const Case &c : cases) {
        machine = MakeAxisCoor(c.x, c.y, 0, 0, 0);
        EXPECT_EQ(path.CheckWorkArea(), c.expected) << c.x << "," << c.y;
    }
    SetSoftLimitOn(false);
    machine = MakeAxisCoor(-999999, 0, 0, 0, 0);
    EXPECT_EQ(path.CheckWorkArea(), 0); // no driver: its travel test answers 0
}

// ---- View and paint ----

TEST_F(IsoPathCompile, FitViewOfAProgramWithoutMotionKeepsAPositiveScale) {
    ASSERT_TRUE(compile("G92X.1Y.1\nM02\n"));
    path.FitView(200, 100);
    EXPECT_GT(path.View().Scale, 0.0);
    EXPECT_DOUBLE_EQ(path.View().Scale, 0.9 * 100);
    EXPECT_EQ(path.ToScreen(2540, 2540), (TPixel{100, 50}));
    // A vertical line has a zero X extent: the box width stands for its ratio.
    ASSERT_TRUE(compile("G92X0Y0\nG01Y1.\nM02\n"));
    path.FitView(200, 100);
    EXPECT_DOUBLE_EQ(path.View().Scale, 0.9 * 100 / 25400.0);
    EXPECT_EQ(path.ToScreen(0, 25400).Y, 50 - 45);
    EXPECT_EQ(path.ToScreen(0, 0).Y, 50 + 45);
}

TEST_F(IsoPathCompile, ScreenPixelsRoundHalvesToEvenWithinABillion) {
    ASSERT_TRUE(compile("G92X0Y0\nG01X1.\nM02\n"));
    TCodeListView &view = path.GetCodeList().View();
    view.CentreX = view.CentreY = 0;
    view.ScreenCentreX = 100;
    view.ScreenCentreY = 50;
    view.Scale = 0.5;
    // (x - 0) * 0.5 from the screen centre: the halves 0.5, 1.5 and 2.5 go to 0, 2 and 2.
    const struct {
        double x;
        int32_t pixel;
    } cases[] = {{1, 100},
                 {3, 102},
                 {5, 102},
                 {-1, 100},
                 {-3, 98},
                 {-5, 98},
                 {2.2, 101},
                 {2.6, 101},
                 {4e9, 100 + 1'000'000'000},
                 {-4e9, 100 - 1'000'000'000}};
    for (const auto &c : cases) {
        EXPECT_EQ(path.ToScreen(c.x, 0).X, c.pixel) << c.x;
        EXPECT_EQ(path.ToScreen(0, c.x).Y, 150 - c.pixel) << c.x; // upwards
    }
    view.Scale = std::nan("");
    EXPECT_EQ(path.ToScreen(1, 1), (TPixel{100, 50}));
}

TEST_F(IsoPathCompile, ZoomLimitsAndWindow) {
    ASSERT_TRUE(compile("G92X0Y0\nG01X1.\nG01Y1.\nM02\n"));
    path.FitView(500, 500);
    const TCodeListView fitted = path.View();
    path.ZoomIn();
    EXPECT_DOUBLE_EQ(path.View().Scale, fitted.Scale * 1.4);
    for (int i = 0; i < 40; ++i)
        path.ZoomIn();
    EXPECT_LE(path.View().Scale, fitted.FitScale * 100 * 1.4);
    path.ZoomReset();
    EXPECT_DOUBLE_EQ(path.View().Scale, fitted.Scale);
    // A window of 40 x 200 pixels changes nothing; one of 100 x 100 fills 0.9 of the box.
    path.ZoomWindow({10, 10}, {50, 210});
    EXPECT_DOUBLE_EQ(path.View().Scale, fitted.Scale);
    EXPECT_EQ(path.View().CentreX, fitted.CentreX);
    path.ZoomWindow({250, 250}, {350, 350});
    EXPECT_DOUBLE_EQ(path.View().Scale, fitted.Scale * 0.9 * 5);
    EXPECT_EQ(path.ToScreen(path.View().CentreX, path.View().CentreY), (TPixel{250, 250}));
}

TEST_F(IsoPathCompile, PaintDrawsBothPathsAndTheRapidMoveDashed) {
    TRecordingPainter painter;
    path.FitView(100, 100);
    path.Paint(painter, 100, 100); // nothing compiled: nothing drawn
    EXPECT_TRUE(painter.Ops.empty());

    ASSERT_TRUE(compile("G92X0Y0\nG01X.1\nG00X.2\nG03X.3Y0I.05J0\nM00\nM02\n"));
    path.FitView(300, 300);
    path.Paint(painter, 300, 300);
    ASSERT_FALSE(painter.Ops.empty());
    EXPECT_EQ(painter.Ops[0].Op, TPaintOp::Fill);
    EXPECT_EQ(painter.Ops[0].Color, clBlack);
    // The programmed path: start square, the G01 line, the G00 line, the arc (counter-clockwise
    // from its start).
    const std::vector<TPaintOp> white = painter.Of(TPaintOp::Arc, clWhite);
    ASSERT_EQ(white.size(), 1u);
    EXPECT_EQ(white[0].B, path.ToScreen(5080, 0));
    EXPECT_EQ(white[0].C, path.ToScreen(7620, 0));
    EXPECT_EQ(white[0].Size, int(Round(1270 * path.View().Scale)));
    // The cut path in green, the rapid move between its M03 pair dashed, yellow squares at the
    // M03 pair and the M00.
    const std::vector<TPaintOp> green = painter.Of(TPaintOp::Line, clGreen);
    int dashed = 0;
    for (const TPaintOp &op : green)
        dashed += op.Style == TPenStyle::Dashed;
    EXPECT_EQ(dashed, 1);
    EXPECT_GT(green.size(), 3u);
    EXPECT_EQ(painter.Of(TPaintOp::Square, clYellow).size(), 3u);

    // With the cache the next paint draws the stored picture; a zoom makes it out of date again.
    path.SetPictureCache(true);
    painter.CanStore = true;
    path.Paint(painter, 300, 300);
    EXPECT_FALSE(path.PictureOutOfDate());
    const size_t ops = painter.Ops.size();
    path.Paint(painter, 300, 300);
    EXPECT_EQ(painter.Drawn, 1);
    EXPECT_EQ(painter.Ops.size(), ops);
    path.ZoomOut();
    EXPECT_TRUE(path.PictureOutOfDate());
}

TEST_F(IsoPathCompile, PositionMarkerLivesOnTheOverlay) {
    ASSERT_TRUE(compile("G92X0Y0\nG01X1.\nG01Y1.\nM02\n"));
    path.FitView(300, 300);
    TRecordingPainter painter;
    path.HidePositionMarker();
    path.MovePositionMarker(painter, MakeAxisCoor(25400, 0, 0, 0, 0));
    // Hidden before: nothing to clear; one red cross (square and four strokes) on the overlay.
    ASSERT_EQ(painter.Ops.size(), 5u);
    for (const TPaintOp &op : painter.Ops) {
        EXPECT_TRUE(op.Overlay);
        EXPECT_EQ(op.Color, clRed);
    }
    EXPECT_EQ(painter.Ops[0].A, path.ToScreen(25400, 0));
    EXPECT_EQ(painter.Ops[0].Size, 15);
    painter.Ops.clear();
    // Shown: the old cross is cleared first. A tilted wire also shows the upper point in white.
    path.MovePositionMarker(painter, MakeAxisCoor(25400, 0, 2000, 0, 0));
    ASSERT_FALSE(painter.Ops.empty());
    EXPECT_EQ(painter.Ops[0].Op, TPaintOp::ClearOverlay);
    EXPECT_EQ(painter.Of(TPaintOp::Square, clWhite).size(), 1u);
    painter.Ops.clear();
    path.HidePositionMarker();
    path.DrawPositionMarker(painter);
    EXPECT_TRUE(painter.Ops.empty());
}

// ---- Simulated run ----

TEST_F(IsoPathCompile, SimulateStepWalksToTheEndAndBack) {
    ASSERT_TRUE(compile("E3=1 2 3 4 5 6 7\nG92X0Y0\nE3\nG01X.1\nG01Y.1\nT84\nM02\n"));
    path.ResetSimulation();
    TAxisCoor pos{};
    TEparRecord e{};
    int line = -1;
    std::vector<int> kinds;
    std::vector<TAxisCoor> positions;
    for (int i = 0; i < 20; ++i) {
        const int kind = path.SimulateStep(pos, e, 0, true, line);
        kinds.push_back(kind);
        positions.push_back(pos);
        if (kind == 99)
            break;
    }
    EXPECT_EQ(kinds, (std::vector<int>{ckStart, ckEpar, ckLine, ckLine, ckT, ckM, 99}));
    EXPECT_EQ(positions[1].X, 3); // the E number
    EXPECT_EQ(e.W_Sp, 1);
    EXPECT_EQ(e.Speed, 7);
    EXPECT_EQ(positions[2], MakeAxisCoor(2540, 0, 0, 0, 0));
    EXPECT_EQ(positions[3], MakeAxisCoor(2540, 2540, 0, 0, 0));
    EXPECT_EQ(positions[4].X, 84);
    // After the end the simulation starts again at the start point.
    EXPECT_EQ(path.SimulationPosition(), MakeAxisCoor(0, 0, 0, 0, 0));

    // Backward from the end: the motions are taken back.
    for (int i = 0; i < 6; ++i)
        path.SimulateStep(pos, e, 0, true, line);
    EXPECT_EQ(path.SimulateStep(pos, e, 0, false, line), ckM); // M02 read again
    EXPECT_EQ(path.SimulateStep(pos, e, 0, false, line), ckT);
    EXPECT_EQ(path.SimulateStep(pos, e, 0, false, line), ckLine);
    EXPECT_EQ(pos, MakeAxisCoor(2540, 0, 0, 0, 0));
}

TEST_F(IsoPathCompile, SimulateSpeedModesCountMotionsPerLine) {
    // A circle of 0.01 inch: 51 chords on one line.
    ASSERT_TRUE(compile("G92X0Y0\nG01X.01\nG03X.01Y0I-.01J0\nG01X0\nM02\n"));
    struct Case {
        int mode;
        std::vector<int> motionsPerStep;
    } cases[] = {
        {0, std::vector<int>(53, 1)},
        {1, {1, 10, 10, 10, 10, 10, 1, 1}},
        {2, {1, 20, 20, 11, 1}},
        {3, {1, 51, 1}},
    };
    for (const Case &c : cases) {
        path.ResetSimulation();
        TAxisCoor pos{};
        TEparRecord e{};
        int line = 0;
        std::vector<int> counts;
        int before = path.GetCutList().Cursor;
        for (int i = 0; i < 100; ++i) {
            const int kind = path.SimulateStep(pos, e, c.mode, true, line);
            if (kind == 99)
                break;
            if (kind == ckLine)
                counts.push_back(path.GetCutList().Cursor - before);
            before = path.GetCutList().Cursor;
        }
        EXPECT_EQ(counts, c.motionsPerStep) << c.mode;
        EXPECT_EQ(pos, MakeAxisCoor(0, 0, 0, 0, 0)) << c.mode;
    }
}

// ---- Programs that used to compile into a wrong or unusable element file ----

// One line of the element file.
std::string row(long d0, long d1, long d2, long d3, long kind, long ratio, long line) {
    return Format("%10d%10d%10d%10d%10d%10d%10d\r\n", d0, d1, d2, d3, kind, ratio, line);
}

TEST_F(IsoPathCompile, StartElementAlwaysComesFirst) {
    struct Case {
        const char *program;
        std::string file;
    };
    const Case cases[] = {
        // No G92: positions start at 0, 0.
        {"G01X.1Y.1\nM02\n",
         row(0, 0, 0, 0, 0, 0, 0) + row(2540, 2540, 0, 0, 10, 71, 0) + row(202, 0, 0, 0, 5, 0, 1)},
        // A motion before the G92: the G92 names the position reached (a new work start), so the
        // absolute Y.1 after it lies 0.4 inch below.
        {"T84\nG01X.1\nG92X.5Y.5\nG01Y.1\nM02\n",
         row(0, 0, 0, 0, 0, 0, 1) + row(84, 0, 0, 0, 6, 0, 0) + row(2540, 0, 0, 0, 10, 100, 1) +
             row(12700, 12700, 2540, 0, 17, 54, 2) + row(2540, -10160, 0, 0, 10, 100, 3) +
             row(202, 0, 0, 0, 5, 0, 4)},
        // The first cavity left out: its start is still written, its line is not.
        {"[1]\nG92X.1Y0\nG01X.2\nM03\nG01Y.1\nM03\nG01X.3\nM02\n",
         row(2540, 0, 0, 0, 0, 0, 1) + row(203, 0, 0, 0, 5, 0, 3) + row(5080, 2540, 0, 0, 10, 100, 4) +
             row(203, 0, 0, 0, 5, 0, 5) + row(7620, 2540, 0, 0, 10, 100, 6) + row(202, 0, 0, 0, 5, 0, 7)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program);
        ASSERT_TRUE(compile(c.program)) << folder.Read("Temp/iso.err");
        ASSERT_TRUE(path.WriteElementFile(folder.Path()));
        EXPECT_EQ(folder.Read("Temp/inter.txt"), c.file);
    }
}

// Faults of a program's geometry and size fail the compile with the check's messages.
TEST_F(IsoPathCompile, ProgramsThatCannotBeCutFailTheCompile) {
    struct Case {
        const char *program;
        int elementLimit;
        const char *error; // nullptr: compiles
    };
    const char *const format = "Code format error or data error!";
    const char *const tooLarge = "Program is too large!";
    const Case cases[] = {
        // Arcs: both ends on one circle within max(12.7 um, 0.1 % of the radius), and a radius.
        {"G92X0Y0\nG03X.2Y0I.1J0\nM02\n", MaxCompileElements, nullptr},
        {"G92X0Y0\nG02X.1Y0\nM02\n", MaxCompileElements, format},
        {"G92X0Y0\nG03X.1Y0R.05\nM02\n", MaxCompileElements, format},       // R is a rotation here
        {"G92X0Y0\nG03X.2004Y0I.1J0\nM02\n", MaxCompileElements, nullptr},  // 10.2 um off
        {"G92X0Y0\nG03X.2006Y0I.1J0\nM02\n", MaxCompileElements, format},   // 15.2 um off
        {"G92X0Y0\nG03X2.0009Y0I1.J0\nM02\n", MaxCompileElements, nullptr}, // 22.9 of 25.4 um
        {"G92X0Y0\nG03X2.0011Y0I1.J0\nM02\n", MaxCompileElements, format},  // 27.9 um off
        {"G92X0Y0\nG03X.2Y.2I.1J0\nM02\n", MaxCompileElements, format},
        // Taper angles of 90 degrees or more; values that do not fit the element file.
        {"G92X0Y0\nG51A45.\nG01X.1\nM02\n", MaxCompileElements, nullptr},
        {"G92X0Y0\nG51A90.\nG01X.1\nM02\n", MaxCompileElements, format},
        {"G92X0Y0\nG52A-95.\nG01X.1\nM02\n", MaxCompileElements, format},
        {"G92X0Y0\nG01X39370.\nM02\n", MaxCompileElements, nullptr}, // 999,998,000 um
        {"G92X0Y0\nG01X39371.\nM02\n", MaxCompileElements, format},
        {"G92X0Y0\nG01X84000.\nM02\n", MaxCompileElements, format},
        {"G92X-30000.Y0\nG01X30000.\nM02\n", MaxCompileElements, format},
        // A circle of 0.1 inch is 159 chords; tapered, the taper pass makes them.
        {"G92X0Y0\nG03X0Y0I-.1J0\nM02\n", 200, nullptr},
        {"G92X0Y0\nG03X0Y0I-.1J0\nM02\n", 100, tooLarge},
        {"G92X0Y0\nG51A1.\nG03X0Y0I-.1J0\nG01X.1\nM02\n", 100, tooLarge},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program);
        path.SetElementLimit(c.elementLimit);
        folder.Write("Temp/iso.err", "");
        const bool ok = compile(c.program);
        EXPECT_EQ(ok, c.error == nullptr) << folder.Read("Temp/iso.err");
        if (c.error) {
            EXPECT_NE(folder.Read("Temp/iso.err").find(c.error), std::string::npos)
                << folder.Read("Temp/iso.err");
        }
        // A pass that gives up leaves no cut list, so no cut starts on the program before.
        if (c.error == tooLarge) {
            EXPECT_FALSE(path.WriteElementFile(folder.Path()));
        }
    }
}

TEST_F(IsoPathCompile, FaultsNameTheirLine) {
    struct Case {
        const char *program;
        const char *error;
    };
    const Case cases[] = {
        {"G92X0Y0\nG01X.1\nG02X.2Y.1\nM02\n", "Error( Line   3 Col   0 ): Code format error or data error!"},
        {"G92X0Y0\nG01X.1\nG51A90.\nM02\n", "Error( Line   3 Col   0 ): Code format error or data error!"},
        {"G92X0Y0\nG51A89.999\nG01X.1\nM02\n", "Error( Line   3 Col   0 ): Code format error or data error!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_FALSE(compile(c.program));
        EXPECT_EQ(folder.Read("Temp/iso.err"), std::string(c.error) + "\r\n");
    }
}

// The compile streams its last pass into the cut list; the passes one after the other, each into a
// whole list, give the same elements.
TEST_F(IsoPathCompile, StreamedPassesGiveTheSameCutList) {
    const char *const programs[] = {
        "H1=0.005\nG92X0Y0\nG41H1\nG01X.1\nG03X.2Y.1I0J.1\nG01Y.3\nG40\nG00X.5Y.5\nG42H1\n"
        "G01X.6\nG02X.6Y.5I0J-.05\nG40\nG01X.5\nM02\n",
        "H1=0.005\nG92X0Y0\nG51A1.\nG41H1\nG01X.4\nG03X.5Y.1I0J.1\nG01Y.4\nG40\nG50\nG01X0Y0\nM02\n",
    };
    for (const char *program : programs) {
        SCOPED_TRACE(program);
        ASSERT_TRUE(compile(program)) << folder.Read("Temp/iso.err");
        const std::string streamed = describe(path.GetCutList());

        TIsoPath apart;
        apart.SetLibraryLookup([](int) { return true; });
        ASSERT_TRUE(apart.LoadIso(folder.File("Jobs/prog.iso")));
        TCodeList offset, taper;
        if (apart.OffsetPass(offset)) {
            ASSERT_TRUE(apart.TaperPass(offset, taper));
            ASSERT_TRUE(apart.BuildCutList(taper));
        } else {
            ASSERT_TRUE(apart.BuildCutList(offset));
        }
        EXPECT_EQ(describe(apart.GetCutList()), streamed);
        EXPECT_GT(apart.GetCutList().Count(), 20);
    }
}

// A program of many contours goes through the worker that builds the cut list in many batches; the
// list, its extents and its cut length are those of the elements one after the other.
TEST_F(IsoPathCompile, LargeProgramIsBuiltAndMeasuredAsItStreams) {
    // Each contour a lead-in, four lines and an arc, G40 and a rapid move to the next.
    auto inch = [](int thousandths) {
        char text[32];
        std::snprintf(text, sizeof text, "%d.%03d", thousandths / 1000, thousandths % 1000);
        return std::string(text);
    };
    std::string program = "H1=0.005\nG92X0Y0\nG90\n";
    for (int k = 0; k < 400; ++k) {
        const int ox = (k % 20) * 500, oy = (k / 20) * 500;
        program += "G41H1G01X" + inch(ox + 100) + "Y" + inch(oy + 100) + "\nG01X" + inch(ox + 300) +
                   "\nG01Y" + inch(oy + 250) + "\nG03X" + inch(ox + 250) + "Y" + inch(oy + 300) +
                   "I-.05J0\nG01X" + inch(ox + 100) + "\nG01Y" + inch(oy + 100) + "\nG40\nG00X" +
                   inch(((k + 1) % 20) * 500) + "Y" + inch(((k + 1) / 20) * 500) + "\n";
    }
    program += "M02\n";
    ASSERT_TRUE(compile(program)) << folder.Read("Temp/iso.err");
    const TCutList &cuts = path.GetCutList();

    TIsoPath apart;
    apart.SetLibraryLookup([](int) { return true; });
    ASSERT_TRUE(apart.LoadIso(folder.File("Jobs/prog.iso")));
    TCodeList offset;
    ASSERT_FALSE(apart.OffsetPass(offset));
    ASSERT_GT(offset.Count(), 3 * 2048); // several batches
    ASSERT_TRUE(apart.BuildCutList(offset));
    EXPECT_TRUE(itemsOf(apart.GetCutList()) == itemsOf(cuts));

    // Upright wire: the lower point is the guide position.
    double length = 0;
    int64_t x = 0, y = 0;
    TCodeListExtents e;
    bool jump = false;
    for (const TCutItem &item : itemsOf(cuts)) {
        if (item.Kind == ckStart)
            x = item.D0, y = item.D1;
        else if (item.Kind == ckM && item.D0 == CodeM03)
            jump = !jump;
        if (item.Kind != ckStart && item.Kind != ckLine)
            continue;
        if (item.Kind == ckLine) {
            if (!jump)
                length += std::sqrt(double(item.D0) * item.D0 + double(item.D1) * item.D1);
            x += item.D0, y += item.D1;
        }
        e.MinX = std::min(e.MinX, int32_t(x)), e.MaxX = std::max(e.MaxX, int32_t(x));
        e.MinY = std::min(e.MinY, int32_t(y)), e.MaxY = std::max(e.MaxY, int32_t(y));
    }
    EXPECT_EQ(path.GetCutLength(), length);
    EXPECT_EQ(path.CutExtents().MinX, e.MinX);
    EXPECT_EQ(path.CutExtents().MaxX, e.MaxX);
    EXPECT_EQ(path.CutExtents().MinY, e.MinY);
    EXPECT_EQ(path.CutExtents().MaxY, e.MaxY);
    EXPECT_EQ(cuts.UpperExtents.X, e.MinX);
    EXPECT_EQ(cuts.UpperExtents.V, e.MaxY);
}

TEST_F(IsoPathCompile, LineNumbersPast65535Survive) {
    ASSERT_TRUE(compile("G92X0Y0\n" + std::string(70000, '\n') + "G01X.1\nM02\n"));
    EXPECT_EQ(path.GetCodeList().GetItem(1).Line, 70001);
    EXPECT_EQ(path.GetCutList().GetItem(1).Line, 70001);
    ASSERT_TRUE(path.WriteElementFile(folder.Path()));
    EXPECT_NE(folder.Read("Temp/inter.txt").find(row(2540, 0, 0, 0, 10, 100, 70001)), std::string::npos);
}

} // namespace

// ---- Element file written while the program compiles ----

namespace {

// Circles of `radius` inches, each its own cavity (about 1,400 elements for 8 inches): a rapid move
// leads to the next one. `last` comes before the end.
std::string circlesProgram(const std::string &header, int circles, int radius, const std::string &last = "") {
    std::string program = header + "G92X0Y0\nG90\n";
    for (int k = 0; k < circles; ++k) {
        const std::string x = std::to_string(k * 3 * radius) + ".";
        program += "G00X" + x + "Y0\nG03X" + x + "Y0I" + std::to_string(radius) + ".J0\n";
    }
    return program + last + "M02\n";
}

// A large file of the folder, read at once.
std::string readLarge(const TTempFolder &folder, const std::string &relative) {
    std::string bytes;
    ReadFileBytes(folder.File(relative), bytes);
    return bytes;
}

// The temporary files beside the element file.
std::vector<std::string> tempFiles(const TTempFolder &folder) {
    std::vector<std::string> names;
    for (const std::string &name : EntryNames(folder.File("Temp")))
        if (name.find(".tmp") != std::string::npos)
            names.push_back(name);
    return names;
}

} // namespace

// The file the compile writes ahead is, byte for byte, the one written whole from the list: over
// many pieces, with cavities left out or selected across the pieces' boundaries, tapered. A
// backward cut turns the list round after the compile, so its file is written whole at the end.
TEST_F(IsoPathCompile, ElementFileWrittenDuringTheCompileIsTheWholeFile) {
    struct Case {
        const char *Name;
        std::string Program;
        bool Forward;
        bool Fewer; // a cavity list leaves lines out
    };
    // Runs of left-out cavities longer than a piece (8192 elements); "3,9" is 3 to 9.
    const Case cases[] = {
        {"all cavities", circlesProgram("", 30, 8), true, false},
        {"left out", circlesProgram("[3,9 20]\n", 30, 8), true, true},
        {"selected", circlesProgram("{1,2 10,17 30}\n", 30, 8), true, true},
        {"tapered", "H1=0.005\n" + circlesProgram("G51A1.\n", 30, 8), true, false},
        {"backward", circlesProgram("[3,9]\n", 30, 8), false, true},
    };
    size_t allLines = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        SetCutForward(c.Forward);
        folder.Write("Jobs/prog.iso", c.Program);
        ASSERT_TRUE(path.Compile(folder.File("Jobs/prog.iso"))) << folder.Read("Temp/iso.err");
        ASSERT_GT(path.GetCutList().Count(), 4 * 8192);
        ASSERT_TRUE(path.WriteElementFile(folder.Path()));
        const std::string whole = readLarge(folder, "Temp/inter.txt");
        ASSERT_TRUE(whole == path.GetCutList().ElementFileText());
        const size_t lines = size_t(std::count(whole.begin(), whole.end(), '\n'));
        if (allLines == 0)
            allLines = lines;
        EXPECT_EQ(lines < allLines, c.Fewer) << lines;
        std::filesystem::remove(folder.File("Temp/inter.txt"));

        TIsoPath ahead;
        ahead.SetLibraryLookup([](int) { return true; });
        ASSERT_TRUE(ahead.Compile(folder.File("Jobs/prog.iso"), folder.Path()));
        const std::vector<std::string> temps = tempFiles(folder);
        if (c.Forward) {
            // Written whole already, only waiting to be flushed and put in place.
            ASSERT_EQ(temps.size(), 1u);
            EXPECT_TRUE(readLarge(folder, "Temp/" + temps[0]) == whole);
        } else {
            EXPECT_TRUE(temps.empty());
        }
        EXPECT_FALSE(folder.Exists("Temp/inter.txt"));
        ASSERT_TRUE(ahead.WriteElementFile(folder.Path()));
        EXPECT_TRUE(readLarge(folder, "Temp/inter.txt") == whole);
        EXPECT_TRUE(tempFiles(folder).empty());
    }
}

int writesBeforeFull = 0;
int fullDisk(size_t bytes) {
    return bytes > 0 && writesBeforeFull-- <= 0 ? ENOSPC : 0;
}

// Every compile's element file is a new file: a reader holding the file of an earlier compile
// reads it unchanged through two later ones, written ahead or whole. A disk that fills during the
// save of the next one leaves the last good file byte for byte, and no temporary file.
TEST_F(IsoPathCompile, EarlierElementFileStaysAsItWas) {
    TIsoPath ahead;
    ahead.SetLibraryLookup([](int) { return true; });
    auto writeAhead = [&](const std::string &program) {
        folder.Write("Jobs/prog.iso", program);
        return ahead.Compile(folder.File("Jobs/prog.iso"), folder.Path()) &&
               ahead.WriteElementFile(folder.Path());
    };
    ASSERT_TRUE(writeAhead(circlesProgram("", 50, 8)));
    const std::string first = readLarge(folder, "Temp/inter.txt");
    ASSERT_GT(first.size(), size_t(4) << 20); // large: its blocks are let go of on a worker
    const int held = ::open(folder.File("Temp/inter.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_TRUE(writeAhead(circlesProgram("", 20, 8)));
    ASSERT_TRUE(compile(circlesProgram("", 10, 8)));
    ASSERT_TRUE(path.WriteElementFile(folder.Path()));
    std::string read(first.size() + 1, '\0');
    const ssize_t n = ::pread(held, read.data(), read.size(), 0);
    ::close(held);
    ASSERT_EQ(n, ssize_t(first.size()));
    read.resize(first.size());
    EXPECT_TRUE(read == first);

    const std::string last = readLarge(folder, "Temp/inter.txt");
    ASSERT_TRUE(last == path.GetCutList().ElementFileText());
    SetSaveFaultHook(fullDisk);
    for (int writes : {0, 3}) {
        SCOPED_TRACE(writes);
        writesBeforeFull = writes;
        folder.Write("Jobs/prog.iso", circlesProgram("", 30, 8));
        EXPECT_TRUE(ahead.Compile(folder.File("Jobs/prog.iso"), folder.Path()));
        EXPECT_FALSE(ahead.WriteElementFile(folder.Path()));
        EXPECT_TRUE(readLarge(folder, "Temp/inter.txt") == last);
        EXPECT_TRUE(tempFiles(folder).empty());
    }
    SetSaveFaultHook(nullptr);
}

// The file written ahead is used only for the list it was written from, in the folder it was
// written for; otherwise, and when no write follows, its temporary file goes.
TEST_F(IsoPathCompile, ElementFileWrittenAheadIsDroppedUnlessItFitsTheList) {
    const std::string first = circlesProgram("", 12, 8), second = circlesProgram("[2]\n", 12, 8);
    folder.Write("Jobs/first.iso", first);
    folder.Write("Jobs/second.iso", second);
    folder.Write("Jobs/broken.iso", "G92X0Y0\nG77X.1\nM02\n");
    auto wholeFile = [&](const std::string &program, const std::function<void(TIsoPath &)> &change) {
        TIsoPath apart;
        apart.SetLibraryLookup([](int) { return true; });
        EXPECT_TRUE(apart.Compile(folder.File("Jobs/" + program)));
        change(apart);
        return apart.GetCutList().ElementFileText();
    };
    auto nothing = [](TIsoPath &) {};

    struct Case {
        const char *Name;
        std::function<void(TIsoPath &)> Between; // after the compile with the folder
        std::string Expected;                    // the file WriteElementFile then gives
    };
    const Case cases[] = {
        {"same list", nothing, wholeFile("first.iso", nothing)},
        {"a second compile replaces the first",
         [&](TIsoPath &p) {
             ASSERT_TRUE(p.Compile(folder.File("Jobs/second.iso"), folder.Path()));
             EXPECT_EQ(tempFiles(folder).size(), 1u);
         },
         wholeFile("second.iso", nothing)},
        {"a compile without the folder",
         [&](TIsoPath &p) {
             ASSERT_TRUE(p.Compile(folder.File("Jobs/second.iso")));
             EXPECT_TRUE(tempFiles(folder).empty());
         },
         wholeFile("second.iso", nothing)},
        {"a compile whose check fails",
         [&](TIsoPath &p) {
             ASSERT_FALSE(p.Compile(folder.File("Jobs/broken.iso"), folder.Path()));
             EXPECT_EQ(tempFiles(folder).size(), 1u);
         },
         wholeFile("first.iso", nothing)},
        {"turned round", [](TIsoPath &p) { ASSERT_TRUE(p.ReversePath()); },
         wholeFile("first.iso", [](TIsoPath &p) { p.ReversePath(); })},
        {"a cavity left out",
         [](TIsoPath &p) { p.GetCutList().SetCavityMode(cmIgnore), p.GetCutList().SetCavity(1, 2); },
         wholeFile(
             "first.iso",
             [](TIsoPath &p) { p.GetCutList().SetCavityMode(cmIgnore), p.GetCutList().SetCavity(1, 2); })},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TIsoPath ahead;
        ahead.SetLibraryLookup([](int) { return true; });
        ASSERT_TRUE(ahead.Compile(folder.File("Jobs/first.iso"), folder.Path()));
        c.Between(ahead);
        ASSERT_TRUE(ahead.WriteElementFile(folder.Path()));
        EXPECT_TRUE(readLarge(folder, "Temp/inter.txt") == c.Expected);
        EXPECT_TRUE(tempFiles(folder).empty());
    }
    ASSERT_NE(wholeFile("first.iso", nothing), wholeFile("second.iso", nothing));

    // Another folder: the file goes there whole, and the one written ahead is removed.
    {
        TIsoPath ahead;
        ahead.SetLibraryLookup([](int) { return true; });
        ASSERT_TRUE(ahead.Compile(folder.File("Jobs/first.iso"), folder.Path()));
        ASSERT_TRUE(ahead.WriteElementFile(folder.File("Other/")));
        EXPECT_TRUE(readLarge(folder, "Other/Temp/inter.txt") == wholeFile("first.iso", nothing));
        EXPECT_TRUE(tempFiles(folder).empty());
    }
    // No write follows: the temporary file goes with the object.
    {
        TIsoPath ahead;
        ahead.SetLibraryLookup([](int) { return true; });
        ASSERT_TRUE(ahead.Compile(folder.File("Jobs/first.iso"), folder.Path()));
        EXPECT_EQ(tempFiles(folder).size(), 1u);
    }
    EXPECT_TRUE(tempFiles(folder).empty());
}

// Bytes the process has handed to write calls so far, on every thread and to every file.
int64_t bytesWritten() {
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value)
        if (key == "wchar:")
            return value;
    ADD_FAILURE() << "no write count";
    return 0;
}

// A program past the element bound is refused with nothing of its element file written: 300 full
// circles of 19000 inches, 69,000 chords each, pass a bound of a million elements at the 15th.
// Written ahead as it is built, its file would have reached 70 MB first.
TEST_F(IsoPathCompile, ProgramPastTheElementBoundWritesNoElementFile) {
    std::string program = "G92X0Y0\n";
    for (int k = 0; k < 300; ++k)
        program += "G03X0Y0I19000.J0\n";
    folder.Write("Jobs/prog.iso", program + "M02\n");
    folder.Write("Temp/inter.txt", "an earlier program's file");
    path.SetElementLimit(1'000'000);
    const int64_t before = bytesWritten();
    EXPECT_FALSE(path.Compile(folder.File("Jobs/prog.iso"), folder.Path()));
    EXPECT_LT(bytesWritten() - before, 64 << 20);
    EXPECT_EQ(folder.Read("Temp/iso.err"), "Error( Line  16 Col   0 ): Program is too large!\r\n");
    EXPECT_TRUE(tempFiles(folder).empty());
    EXPECT_FALSE(path.WriteElementFile(folder.Path()));
    EXPECT_FALSE(folder.Exists("Temp/inter.txt"));
}

// A compile that fails, in the cut list's builder or in a pass before it, leaves no temporary file
// and no element file.
TEST_F(IsoPathCompile, FailedCompileLeavesNoElementFileWrittenAhead) {
    struct Case {
        std::string Program;
        int ElementLimit;
    };
    std::string smallCircles = "H1=0.1\nG92X0Y0\nG42H1\n";
    for (int k = 0; k < 200; ++k)
        smallCircles += "G03X0Y0I.01J0\n";
    smallCircles += "G40\nG01X-.1\nM02\n";
    const Case cases[] = {
        {circlesProgram("", 12, 8), 10000}, // too large for the builder
        // Circles of 0.01 inch with the wire 0.1 inch outside: about 14,000 elements expected, so
        // written ahead, and over 30,000 made.
        {smallCircles, 20000},
        {circlesProgram("", 12, 8, "G02X.1Y0\n"), MaxCompileElements}, // an arc without a centre
        {"G92X0Y0\nG01X.1\nG51A90.\nG01X.2\nM02\n", MaxCompileElements},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Program.substr(c.Program.size() - 30));
        folder.Write("Temp/inter.txt", "an earlier program's file");
        folder.Write("Jobs/prog.iso", c.Program);
        path.SetElementLimit(c.ElementLimit);
        EXPECT_FALSE(path.Compile(folder.File("Jobs/prog.iso"), folder.Path()));
        EXPECT_TRUE(tempFiles(folder).empty());
        EXPECT_FALSE(path.WriteElementFile(folder.Path()));
        EXPECT_FALSE(folder.Exists("Temp/inter.txt"));
        EXPECT_TRUE(tempFiles(folder).empty());
    }
}
