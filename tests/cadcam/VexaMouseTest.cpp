// Clicks on the drawing box against the real document: the frame of a click, the line command in
// its modes and the shape commands, each scenario a sequence of clicks at world points.
#include "cadcam/VexaClickFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "drawing/ScriptedDialogs.h"
#include "geometry/FigureUnit.h"

using VexaMouse = VexaClicks;

// ---- The line command ----

TEST_F(VexaMouse, TwoPointLinesContinueOrNeedTwoClicksEach) {
    const struct {
        uint8_t Continue;
        std::vector<TClick> Clicks;
        int Lines;
        uint8_t CommandAfter;
    } cases[] = {
        // Continue: each click ends one line and starts the next; the right click ends the command.
        {1, {{0, 0}, {10, 0}, {10, 10}, {0, 0, mbRight}}, 2, cmNone},
        // Step: two clicks a line; the command waits for the next first point.
        {0, {{0, 0}, {10, 0}, {10, 10}, {20, 10}}, 2, cmLine},
    };
    for (const auto &c : cases) {
        v.Draw->Reset();
        v.SetLineContinue(c.Continue);
        v.CmdLine();
        clicks(c.Clicks);
        const std::vector<TSeg> made = lines();
        ASSERT_EQ(int(made.size()), c.Lines) << int(c.Continue);
        EXPECT_EQ(made[1].Sx, 10);
        EXPECT_EQ(made[1].Ey, 10);
        EXPECT_EQ(v.Command, c.CommandAfter);
        EXPECT_EQ(v.Step, 0);
        EXPECT_EQ(v.PreviewOn, 0);
    }
    // A second click on the first point makes no line of no length; the band goes on.
    v.Draw->Reset();
    v.CmdLine();
    clicks({{3, 3}, {3, 3}});
    EXPECT_EQ(v.NodeCount(), 0);
    EXPECT_EQ(v.PreviewOn, 1);
}

TEST_F(VexaMouse, TangentPointMissingTheEntityKeepsTheBandAndHittingItMakesTheTangent) {
    v.Draw->AddCircle(20, 0, 5);
    v.CmdLine();
    click(0, 0);
    v.PointKind = 'T';
    click(0, 30); // empty space
    EXPECT_EQ(v.NodeCount(), 1);
    EXPECT_EQ(v.PreviewOn, 1);
    EXPECT_EQ(v.Step, 1);
    EXPECT_EQ(v.Command, cmLine);

    click(20, 5); // on the circle, upper half
    const std::vector<TSeg> made = lines();
    ASSERT_EQ(made.size(), 1u);
    const TSeg &t = made[0];
    EXPECT_EQ(t.Sx, 0);
    EXPECT_EQ(t.Sy, 0);
    // The end touches the circle: on it, and square to its radius.
    EXPECT_NEAR(Distance(t.Ex, t.Ey, 20, 0), 5, 1e-9);
    EXPECT_NEAR((t.Ex - 20) * t.Ex + t.Ey * t.Ey, 0, 1e-9);
    EXPECT_GT(t.Ey, 0);
}

TEST_F(VexaMouse, PerpendicularPointEndsAtTheFootOnThePickedLine) {
    v.Draw->AddLine(0, 10, -20, 10, 20);
    v.CmdLine();
    click(0, 3);
    v.PointKind = 'P';
    click(10, 15);
    const std::vector<TSeg> made = lines();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_NEAR(made[1].Ex, 10, 1e-9);
    EXPECT_NEAR(made[1].Ey, 3, 1e-9);
    EXPECT_EQ(v.PreviewOn, 0); // no continuing from a picked end
}

TEST_F(VexaMouse, BisectorDividesTheAngleBetweenThePickedHalves) {
    const struct {
        int Count;
        TSeg Second;
        std::vector<double> Angles; // of the lines made, degrees
        const char *Prompt;
    } cases[] = {
        {2, {0, -20, 0, 20}, {45}, nullptr},
        {3, {0, -20, 0, 20}, {30, 60}, nullptr},
        {1, {0, -20, 0, 20}, {}, nullptr},
        {0, {0, -20, 0, 20}, {}, nullptr},
        {2,
         {-20, 5, 20, 5},
         {},
         "Two straight line no intersections, please try again pick first straight line:"},
    };
    for (const auto &c : cases) {
        v.Draw->Reset();
        v.Draw->AddLine(0, -20, 0, 20, 0);
        v.Draw->AddLine(0, c.Second.Sx, c.Second.Sy, c.Second.Ex, c.Second.Ey);
        v.SetLineType(3);
        v.SetBisectorCount(c.Count);
        v.CmdLine();
        click(10, 0);
        EXPECT_EQ(v.Step, 1);
        click(c.Second.Sx == 0 ? 0 : 10, c.Second.Sx == 0 ? 10 : 5);
        const std::vector<TSeg> made = lines();
        ASSERT_EQ(made.size(), 2 + c.Angles.size()) << c.Count;
        for (size_t i = 0; i < c.Angles.size(); ++i) {
            const TSeg &l = made[2 + i];
            EXPECT_NEAR(l.Sx, 0, 1e-9);
            EXPECT_NEAR(l.Sy, 0, 1e-9);
            EXPECT_NEAR(LineAngle(l.Ex, l.Ey, 0, 0), c.Angles[i], 1e-9);
            EXPECT_NEAR(Distance(l.Ex, l.Ey, 0, 0), 100, 1e-9);
        }
        EXPECT_EQ(v.Step, 0);
        for (int i = 0; i < v.Draw->Graph.Count(); ++i)
            EXPECT_FALSE(v.Draw->Graph.GetNode(i)->IsSelected());
        EXPECT_EQ(v.RepaintRequest, 1);
        if (c.Prompt) {
            EXPECT_EQ(v.Prompt, c.Prompt);
        }
        // The bisector lines are one undo step.
        if (!c.Angles.empty()) {
            v.Undo();
            EXPECT_EQ(v.NodeCount(), 2);
        }
    }
}

TEST_F(VexaMouse, ParallelAngleAndNormalLinesKeepTheirPickedLine) {
    const struct {
        std::function<void(TVexa &)> Setup;
        std::vector<TClick> Clicks;
        TSeg Made;
        int StepAfter;
    } cases[] = {
        // Offset through the click, ends projected from the line's ends; the band starts again.
        {[](TVexa &t) { t.SetLineType(1); }, {{5, 0}, {3, 4}}, {0, 4, 10, 4}, 1},
        // Through two points: the end is the foot of the click on the parallel through the start.
        {[](TVexa &t) { t.SetLineType(1), t.SetParallelMode(1); }, {{5, 0}, {2, 3}, {7, 9}}, {2, 3, 7, 3}, 1},
        // 90 degrees from the X axis.
        {[](TVexa &t) { t.SetLineType(2), t.SetAngleLineAngle(90); }, {{2, 2}, {9, 7}}, {2, 2, 2, 7}, 0},
        // 90 degrees from the picked line: the line is kept for the next one.
        {[](TVexa &t) { t.SetLineType(2), t.SetAngleMode(2), t.SetAngleLineAngle(90); },
         {{5, 0}, {2, 2}, {9, 7}},
         {2, 2, 2, 7},
         1},
        // Normal to the picked line through the point, ending at the foot of the click.
        {[](TVexa &t) { t.SetLineType(4), t.SetTangentNormal(1); },
         {{5, 0}, {3, 2}, {8, 6}},
         {3, 2, 3, 6},
         1},
    };
    for (const auto &c : cases) {
        v.Init(600, 800);
        resetView();
        v.Draw->Reset();
        v.Draw->AddLine(0, 0, 0, 10, 0);
        c.Setup(v);
        v.CmdLine();
        clicks(c.Clicks);
        const std::vector<TSeg> made = lines();
        ASSERT_EQ(made.size(), 2u) << int(v.LineType);
        EXPECT_NEAR(made[1].Sx, c.Made.Sx, 1e-9);
        EXPECT_NEAR(made[1].Sy, c.Made.Sy, 1e-9);
        EXPECT_NEAR(made[1].Ex, c.Made.Ex, 1e-9);
        EXPECT_NEAR(made[1].Ey, c.Made.Ey, 1e-9);
        EXPECT_EQ(v.Step, c.StepAfter) << int(v.LineType);
    }
    // The right click during a parallel's band drops the picked line; the first click kept the command.
    v.Init(600, 800);
    resetView();
    v.Draw->Reset();
    v.Draw->AddLine(0, 0, 0, 10, 0);
    v.SetLineType(1);
    v.CmdLine();
    click(5, 0);
    ASSERT_TRUE(v.Draw->Graph.GetNode(0)->IsSelected());
    rightClick();
    EXPECT_EQ(v.Command, cmLine);
    EXPECT_EQ(v.Step, 0);
    EXPECT_EQ(v.PreviewOn, 0);
    EXPECT_FALSE(v.Draw->Graph.GetNode(0)->IsSelected());
    EXPECT_EQ(v.NodeCount(), 1);
}

// ---- The frame: right clicks, KeepCommand, marks ----

TEST_F(VexaMouse, RightClickEndsTheBandAndTheCommandUnlessACentreRadiusCircleKeptIt) {
    v.SetCircleType(0);
    v.CmdCircle();
    clicks({{0, 0}, {5, 0}});
    ASSERT_NE(lastCircle(), nullptr);
    EXPECT_EQ(lastCircle()->R, 5);
    EXPECT_EQ(v.PreviewOn, 1); // the next circle about the same centre
    click(8, 0);
    EXPECT_EQ(v.NodeCount(), 2);
    rightClick();
    EXPECT_EQ(v.Command, cmCircle);
    EXPECT_EQ(v.Step, 0);

    // The flag outlives the circle: a line's band ended by the right click keeps the line command.
    v.CmdLine();
    click(1, 1);
    rightClick();
    EXPECT_EQ(v.Command, cmLine);
    EXPECT_EQ(v.Step, 0);
    EXPECT_EQ(v.PreviewOn, 0);
    EXPECT_EQ(v.NodeCount(), 2);
    // A right click without a band clears it and ends the command.
    rightClick();
    EXPECT_EQ(v.Command, cmNone);
    EXPECT_EQ(v.KeepCommand, 0);
    // With no command the right click is an idle click.
    rightClick();
    EXPECT_EQ(v.IdleRightClick, 1);
}

TEST_F(VexaMouse, EveryClickMovesThePickMarkAndSnappedClicksTakeTheSnapPoint) {
    v.CmdLine();
    canvas.Calls.clear();
    click(2, 3);
    EXPECT_EQ(v.LastPoint.X, 2);
    EXPECT_EQ(v.LastPoint.Y, 3);

    v.CaptureMode = 3;
    v.Snapped = 1;
    v.SnapPoint = {4.25, -1.5};
    v.LastPoint = {NoPoint, NoPoint};
    // Pressed where the last move left it, without a move that would snap afresh.
    int sx = 0, sy = 0;
    WorldToScreen(sx, sy, v.Draw->View, 9, 9);
    v.MouseDown(mbLeft, false, sx, sy);
    const std::vector<TSeg> made = lines();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].Ex, 4.25);
    EXPECT_EQ(made[0].Ey, -1.5);
    // No mark is left at a snapped point for the next move to erase.
    EXPECT_EQ(v.LastPoint.X, NoPoint);
}

// ---- Shapes ----

TEST_F(VexaMouse, ArcTypesMakeTheirArcs) {
    const struct {
        uint8_t Type;
        std::vector<TClick> Clicks;
        double Cx, Cy, R;
        double Sx, Sy, Ex, Ey;
    } cases[] = {
        {0, {{10, 0}, {5, 5}, {0, 0}}, 5, 0, 5, 10, 0, 0, 0},
        {1, {{0, 0}, {5, 0}, {0, 9}}, 0, 0, 5, 5, 0, 0, 5},
        {2, {{10, 0}, {0, 0}, {5, 5}}, 5, 0, 5, 10, 0, 0, 0},
        // Centre (2, 1), radius 30, from 0 to 60 degrees.
        {3, {{2, 1}}, 2, 1, 30, 32, 1, 2 + 15, 1 + 30 * std::sqrt(3.0) / 2},
        // A half turn is exact: the centre is the chord's middle.
        {4, {{0, 0}, {2, 0}}, 1, 0, 1, 0, 0, 2, 0},
        // Start (2, 1) at 0 degrees of a circle of 30: the centre lies 30 to the left.
        {5, {{2, 1}}, -28, 1, 30, 2, 1, -28 + 15, 1 + 30 * std::sqrt(3.0) / 2},
    };
    for (const auto &c : cases) {
        v.Draw->Reset();
        v.SetArcType(c.Type);
        v.SetArcCentralAngle(c.Type == 4 ? 180 : 60);
        v.CmdArc();
        clicks(c.Clicks);
        const TArcNode *a = lastArc();
        ASSERT_NE(a, nullptr) << int(c.Type);
        EXPECT_EQ(v.NodeCount(), 1) << int(c.Type);
        EXPECT_NEAR(a->Cx, c.Cx, 1e-9) << int(c.Type);
        EXPECT_NEAR(a->Cy, c.Cy, 1e-9) << int(c.Type);
        EXPECT_NEAR(a->R, c.R, 1e-9) << int(c.Type);
        EXPECT_NEAR(a->Sx, c.Sx, 1e-9) << int(c.Type);
        EXPECT_NEAR(a->Sy, c.Sy, 1e-9) << int(c.Type);
        EXPECT_NEAR(a->Ex, c.Ex, 1e-9) << int(c.Type);
        EXPECT_NEAR(a->Ey, c.Ey, 1e-9) << int(c.Type);
    }
    // Types 3 and 5 go on placing arcs, one a click.
    click(40, 1);
    EXPECT_EQ(v.NodeCount(), 2);
    EXPECT_EQ(v.PreviewOn, 1);
}

TEST_F(VexaMouse, ThreePointArcTouchingAPickedLine) {
    v.Draw->AddLine(0, -20, 0, 20, 0);
    v.CmdArc();
    v.PointKind = 'T';
    click(5, 0);
    EXPECT_EQ(v.Pick1, 0);
    v.PointKind = 'S';
    clicks({{-4, 8}, {4, 8}});
    const TArcNode *a = lastArc();
    ASSERT_NE(a, nullptr);
    EXPECT_NEAR(a->Cx, 0, 1e-9);
    EXPECT_NEAR(a->Cy, 5, 1e-9);
    EXPECT_NEAR(a->R, 5, 1e-9);
    // It runs from the touch point through the second click to the third.
    EXPECT_NEAR(a->Sx, 4, 1e-9);
    EXPECT_NEAR(a->Sy, 8, 1e-9);
    EXPECT_NEAR(a->Ex, 0, 1e-9);
    EXPECT_NEAR(a->Ey, 0, 1e-9);
}

TEST_F(VexaMouse, CircleTypesWithPointsAndTangentPicks) {
    const double inradius = 20 - 10 * std::sqrt(2.0);
    const struct {
        uint8_t Type;
        std::vector<char> Kinds; // of each click
        std::vector<TClick> Clicks;
        double Cx, Cy, R;
    } cases[] = {
        // About the centre, touching the line picked with the second click.
        {0, {'S', 'T'}, {{0, 0}, {5, -10}}, 0, 0, 10},
        {1, {'S', 'S'}, {{0, 0}, {6, 8}}, 3, 4, 5},
        {2, {'S', 'S', 'S'}, {{10, 0}, {5, 5}, {0, 0}}, 5, 0, 5},
        // The diameter from the click to its foot on the picked line.
        {1, {'T', 'S'}, {{5, -10}, {0, 0}}, 0, -5, 5},
        // Touching the line, through two points.
        {2, {'T', 'S', 'S'}, {{5, -10}, {-4, -2}, {4, -2}}, 0, -5, 5},
        // Inscribed in the right triangle of the three picked lines y = -10, x = 0, y = 10 - x.
        {2, {'T', 'T', 'T'}, {{10, -10}, {0, -5}, {10, 0}}, inradius, -10 + inradius, inradius},
    };
    for (const auto &c : cases) {
        v.Init(600, 800);
        resetView();
        v.Draw->Reset();
        v.Draw->AddLine(0, -20, -10, 20, -10);
        v.Draw->AddLine(0, 0, -30, 0, 30);
        v.Draw->AddLine(0, -10, 20, 30, -20);
        v.SetCircleType(c.Type);
        v.CmdCircle();
        for (size_t i = 0; i < c.Clicks.size(); ++i) {
            v.PointKind = c.Kinds[i];
            click(c.Clicks[i].X, c.Clicks[i].Y);
        }
        const TCircleNode *k = lastCircle();
        ASSERT_NE(k, nullptr) << int(c.Type) << c.Kinds[0];
        EXPECT_NEAR(k->Cx, c.Cx, 1e-6) << int(c.Type) << c.Kinds[0];
        EXPECT_NEAR(k->Cy, c.Cy, 1e-6) << int(c.Type) << c.Kinds[0];
        EXPECT_NEAR(k->R, c.R, 1e-6) << int(c.Type) << c.Kinds[0];
        EXPECT_EQ(v.Step, c.Type == 0 ? 1 : 0); // type 0 goes on about the same centre
        EXPECT_EQ(v.Pick1, -1);
    }
}

TEST_F(VexaMouse, RectanglesAreOneUndoStepAndPlacedByTheirOptions) {
    v.CmdRect();
    clicks({{0, 0}, {4, 2}});
    ASSERT_EQ(lines().size(), 4u);
    v.Undo();
    EXPECT_EQ(v.NodeCount(), 0);

    // 200 along X, 100 along Y about the click, placed on every click.
    v.SetRectType(1);
    v.CmdRect();
    click(0, 0);
    const std::vector<TSeg> made = lines();
    ASSERT_EQ(made.size(), 4u);
    for (const TSeg &l : made) {
        EXPECT_NEAR(std::fabs(l.Sx), 100, 1e-9);
        EXPECT_NEAR(std::fabs(l.Sy), 50, 1e-9);
    }
    EXPECT_EQ(v.PreviewOn, 1);
    click(300, 0);
    EXPECT_EQ(v.NodeCount(), 8);
    v.Undo();
    EXPECT_EQ(v.NodeCount(), 4);
}

TEST_F(VexaMouse, PolygonAboutItsCentreOrOnItsBottomSide) {
    v.SetPolygonSides(3);
    v.CmdPolygon();
    clicks({{0, 0}, {0, 10}});
    std::vector<TSeg> made = lines();
    ASSERT_EQ(made.size(), 3u);
    EXPECT_NEAR(made[0].Sx, -8.660254, 1e-6);
    EXPECT_NEAR(made[0].Sy, -5.0, 1e-9);
    v.Undo();
    EXPECT_EQ(v.NodeCount(), 0);

    v.SetPolygonSides(4);
    v.SetPolygonPosition(1);
    v.CmdPolygon();
    clicks({{0, 0}, {6, 3}});
    made = lines();
    ASSERT_EQ(made.size(), 4u);
    EXPECT_NEAR(made[0].Sx, 0, 1e-9);
    EXPECT_NEAR(made[0].Sy, 0, 1e-9);
    EXPECT_NEAR(made[0].Ex, 6, 1e-9);
    EXPECT_NEAR(made[0].Ey, 0, 1e-9);
}

TEST_F(VexaMouse, CentreMarkEndsAfterOneClickAndTheNextClickIsIdle) {
    v.CmdCenterMark();
    click(3, 4);
    const std::vector<TSeg> made = lines();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].Sx, 3 - 25);
    EXPECT_EQ(made[0].Ex, 3 + 25);
    EXPECT_EQ(made[1].Sy, 4 - 25);
    EXPECT_EQ(made[1].Ey, 4 + 25);
    EXPECT_EQ(v.Command, cmNone);
    EXPECT_EQ(v.PreviewOn, 0);
    click(10, 10);
    EXPECT_EQ(v.NodeCount(), 2);
    EXPECT_EQ(v.Command, cmNone);
    v.Undo();
    EXPECT_EQ(v.NodeCount(), 0);
}

TEST_F(VexaMouse, OptionsThatMakeNoShapeAddNothing) {
    const struct {
        const char *Name;
        std::function<void(TVexa &)> Start;
        std::vector<TClick> Clicks;
    } cases[] = {
        {"two sides", [](TVexa &t) { t.SetPolygonSides(2), t.CmdPolygon(); }, {{0, 0}, {0, 10}}},
        {"no sides", [](TVexa &t) { t.SetPolygonSides(0), t.CmdPolygon(); }, {{0, 0}, {0, 10}}},
        {"full turn",
         [](TVexa &t) { t.SetArcType(4), t.SetArcCentralAngle(360), t.CmdArc(); },
         {{0, 0}, {2, 0}}},
        {"no turn", [](TVexa &t) { t.SetArcType(4), t.SetArcCentralAngle(0), t.CmdArc(); }, {{0, 0}, {2, 0}}},
        {"chord of nothing", [](TVexa &t) { t.SetArcType(4), t.CmdArc(); }, {{1, 1}, {1, 1}}},
        {"arc radius 0", [](TVexa &t) { t.SetArcType(3), t.SetArcRadius(0), t.CmdArc(); }, {{0, 0}}},
        {"arc radius tiny", [](TVexa &t) { t.SetArcType(5), t.SetArcRadius(0.00005), t.CmdArc(); }, {{0, 0}}},
        {"circle on its centre", [](TVexa &t) { t.SetCircleType(0), t.CmdCircle(); }, {{1, 1}, {1, 1}}},
        {"collinear circle", [](TVexa &t) { t.SetCircleType(2), t.CmdCircle(); }, {{0, 0}, {1, 0}, {2, 0}}},
        {"flat rectangle", [](TVexa &t) { t.SetRectType(0), t.CmdRect(); }, {{0, 0}, {5, 0}}},
        {"rectangle turned by no number",
         [](TVexa &t) { t.SetRectType(1), t.SetRectAngle(std::nan("")), t.CmdRect(); },
         {{0, 0}}},
        {"polygon turned by no number",
         [](TVexa &t) { t.SetPolygonAngle(std::nan("")), t.CmdPolygon(); },
         {{0, 0}, {0, 10}}},
        {"arc of infinite radius",
         [](TVexa &t) { t.SetArcType(3), t.SetArcRadius(HUGE_VAL), t.CmdArc(); },
         {{0, 0}}},
        {"rectangle of no width",
         [](TVexa &t) { t.SetRectType(1), t.SetRectWidth(0), t.CmdRect(); },
         {{0, 0}}},
    };
    for (const auto &c : cases) {
        v.Init(600, 800);
        resetView();
        v.Draw->Reset();
        c.Start(v);
        clicks(c.Clicks);
        EXPECT_EQ(v.NodeCount(), 0) << c.Name;
        EXPECT_EQ(v.PreviewOn, 1) << c.Name; // the band stays for another try
        rightClick();
        EXPECT_EQ(v.NodeCount(), 0) << c.Name;
    }
}
