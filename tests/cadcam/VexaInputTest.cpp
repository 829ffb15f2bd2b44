// Typed lines of the command edit fed to the running command against the real document: each
// scenario a sequence of typed lines (and clicks where a command needs a pick), checked by the
// entities made and the state the command is left in.
#include "cadcam/VexaUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "VexaClickFixture.h"
#include "geometry/FigureUnit.h"

namespace {

class VexaInput : public VexaClicks {
protected:
    std::vector<const TCircleNode *> circles() const {
        std::vector<const TCircleNode *> out;
        for (int i = 0; i < v.Draw->Graph.Count(); ++i)
            if (const TCircleNode *c = v.Draw->Graph.GetCircle(i))
                out.push_back(c);
        return out;
    }
};

void expectSeg(const TSeg &s, double sx, double sy, double ex, double ey) {
    EXPECT_NEAR(s.Sx, sx, 1e-9);
    EXPECT_NEAR(s.Sy, sy, 1e-9);
    EXPECT_NEAR(s.Ex, ex, 1e-9);
    EXPECT_NEAR(s.Ey, ey, 1e-9);
}

} // namespace

TEST_F(VexaInput, WithoutCommandNothingHappensAndNothingIsShown) {
    const std::string prompt = v.Prompt;
    for (const char *text : {"10,20", "", "5@", "25"}) {
        v.RepaintRequest = 0;
        type({text});
        EXPECT_EQ(v.NodeCount(), 0) << text;
        EXPECT_EQ(v.Step, 0) << text;
        EXPECT_EQ(v.PreviewOn, 0) << text;
        EXPECT_EQ(v.RepaintRequest, 0) << text;
        EXPECT_EQ(v.Prompt, prompt) << text;
    }
    EXPECT_TRUE(dialogs.Texts.empty());
}

TEST_F(VexaInput, EmptyOrUnreadableLinesLeaveTheCommandWhereItWas) {
    v.CmdLine();
    type({"10,20"});
    const std::string prompt = v.Prompt;
    type({"5@", "1,@2", "10,", "1/0", ""});
    EXPECT_EQ(v.NodeCount(), 0);
    EXPECT_EQ(v.Step, 1);
    EXPECT_EQ(v.PreviewOn, 1);
    EXPECT_EQ(v.Prompt, prompt);
    ASSERT_EQ(dialogs.Texts.size(), 1u); // only the empty line says something
    EXPECT_EQ(dialogs.Texts[0], "Input error, please try again.");
}

TEST_F(VexaInput, TwoPointLineTakesAbsoluteAndRelativePoints) {
    const struct {
        uint8_t Continue;
        std::vector<std::string> Texts;
        std::vector<TSeg> Lines;
        int StepAfter;
    } cases[] = {
        {1, {"10,20", "@5,0"}, {{10, 20, 15, 20}}, 1},
        {1, {"10,20", "@5"}, {{10, 20, 15, 20}}, 1},
        // Each end becomes the reference of the next relative point.
        {1, {"10,20", "@5", "@0,-5", "0,0"}, {{10, 20, 15, 20}, {15, 20, 15, 15}, {15, 15, 0, 0}}, 1},
        // A relative first point is taken from the last point of the command before.
        {0, {"1,1", "2,2", "@3,3", "@1,0"}, {{1, 1, 2, 2}, {5, 5, 6, 5}}, 0},
        // A line of no length is not made; the band stays.
        {1, {"4,4", "@0,0", "4,4"}, {}, 1},
    };
    for (const auto &c : cases) {
        v.Draw->Reset();
        v.RefPoint = {};
        v.SetLineContinue(c.Continue);
        v.CmdLine();
        type(c.Texts);
        const std::vector<TSeg> made = lines();
        ASSERT_EQ(made.size(), c.Lines.size()) << c.Texts.back();
        for (size_t i = 0; i < made.size(); ++i)
            expectSeg(made[i], c.Lines[i].Sx, c.Lines[i].Sy, c.Lines[i].Ex, c.Lines[i].Ey);
        EXPECT_EQ(v.Step, c.StepAfter) << c.Texts.back();
        EXPECT_EQ(v.Command, cmLine);
        EXPECT_EQ(v.RepaintRequest, 1);
    }
}

TEST_F(VexaInput, OtherCommandsTakeTheNumbersAfterAtAsAbsolute) {
    v.RefPoint = {100, 100};
    v.CmdCircle();
    type({"@5,0"});
    EXPECT_EQ(v.P5.X, 5);
    EXPECT_EQ(v.P5.Y, 0);
    EXPECT_EQ(v.Step, 1);

    v.CancelCommand();
    v.CmdRect();
    type({"@1,1", "@3,2"});
    const std::vector<TSeg> made = lines();
    ASSERT_EQ(made.size(), 4u);
    for (const TSeg &s : made) {
        EXPECT_TRUE(s.Sx == 1 || s.Sx == 3);
        EXPECT_TRUE(s.Sy == 1 || s.Sy == 2);
    }
    EXPECT_EQ(v.Step, 0);
}

TEST_F(VexaInput, TypedRadiusMakesCirclesAboutTheSameCentre) {
    const struct {
        uint8_t Diameter;
        std::vector<std::string> Texts;
        std::vector<double> Radii;
    } cases[] = {
        {0, {"3,4", "25"}, {25}},
        {1, {"3,4", "25"}, {12.5}},
        {0, {"3,4", "25", "10"}, {25, 10}},
        // No radius, or a negative one, adds nothing and keeps the band.
        {0, {"3,4", "0"}, {}},
        {0, {"3,4", "-5", "0.0001"}, {}},
        {1, {"3,4", "0.0002"}, {}},
        // A point gives the radius by its distance from the centre.
        {0, {"3,4", "6,8"}, {5}},
    };
    for (const auto &c : cases) {
        v.Draw->Reset();
        v.SetCircleDiameterInput(c.Diameter);
        v.CmdCircle();
        type(c.Texts);
        const std::vector<const TCircleNode *> made = circles();
        ASSERT_EQ(made.size(), c.Radii.size()) << c.Texts.back();
        for (size_t i = 0; i < made.size(); ++i) {
            EXPECT_NEAR(made[i]->R, c.Radii[i], 1e-9);
            EXPECT_EQ(made[i]->Cx, 3);
            EXPECT_EQ(made[i]->Cy, 4);
        }
        EXPECT_EQ(v.Command, cmCircle);
        EXPECT_EQ(v.Step, 1);
        EXPECT_EQ(v.PreviewOn, 1);
    }
}

TEST_F(VexaInput, CircleByDiameterAndByThreePointsOrRadius) {
    v.SetCircleType(1);
    v.CmdCircle();
    type({"0,0", "10,0"});
    std::vector<const TCircleNode *> made = circles();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NEAR(made[0]->Cx, 5, 1e-9);
    EXPECT_NEAR(made[0]->R, 5, 1e-9);
    EXPECT_EQ(v.Step, 0);

    v.Draw->Reset();
    v.SetCircleType(2);
    v.CmdCircle();
    type({"-10,0", "10,0", "0,10"});
    made = circles();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NEAR(made[0]->Cx, 0, 1e-9);
    EXPECT_NEAR(made[0]->Cy, 0, 1e-9);
    EXPECT_NEAR(made[0]->R, 10, 1e-9);

    // A radius on the chord: too small for it makes nothing, a fitting one the circle.
    v.Draw->Reset();
    v.CmdCircle();
    type({"-3,0", "3,0", "2"});
    EXPECT_TRUE(circles().empty());
    EXPECT_EQ(v.Step, 2);
    type({"5"});
    made = circles();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NEAR(made[0]->R, 5, 1e-9);
    EXPECT_NEAR(std::fabs(made[0]->Cy), 4, 1e-9);
    EXPECT_EQ(v.Step, 0);
}

TEST_F(VexaInput, ArcTypes) {
    // Centre, start, then the end as an angle about the centre.
    v.SetArcType(1);
    v.CmdArc();
    type({"0,0", "10,0", "90"});
    const TArcNode *a = lastArc();
    ASSERT_NE(a, nullptr);
    EXPECT_NEAR(a->R, 10, 1e-9);
    EXPECT_NEAR(a->Sx, 10, 1e-9);
    EXPECT_NEAR(a->Ex, 0, 1e-9);
    EXPECT_NEAR(a->Ey, 10, 1e-9);
    EXPECT_EQ(v.Step, 0);

    // Three points; a second point on the first is ignored.
    v.Draw->Reset();
    v.SetArcType(0);
    v.CmdArc();
    type({"10,0", "10,0"});
    EXPECT_EQ(v.Step, 1);
    type({"0,10", "-10,0"});
    a = lastArc();
    ASSERT_NE(a, nullptr);
    EXPECT_NEAR(a->Cx, 0, 1e-9);
    EXPECT_NEAR(a->Cy, 0, 1e-9);
    EXPECT_NEAR(a->R, 10, 1e-9);

    // Start, end, then the radius.
    v.Draw->Reset();
    v.SetArcType(2);
    v.CmdArc();
    type({"0,0", "8,0", "3"});
    EXPECT_EQ(lastArc(), nullptr); // below half the chord
    type({"5"});
    a = lastArc();
    ASSERT_NE(a, nullptr);
    EXPECT_NEAR(a->R, 5, 1e-9);
    EXPECT_NEAR(a->Cx, 4, 1e-9);
    EXPECT_NEAR(std::fabs(a->Cy), 3, 1e-9);

    // Centre with the radius and angles of the options; the band goes on for the next one.
    v.Draw->Reset();
    v.SetArcType(3);
    v.SetArcRadius(7);
    v.SetArcStartAngle(0);
    v.SetArcEndAngle(90);
    v.CmdArc();
    type({"1,1", "20,1"});
    ASSERT_EQ(v.NodeCount(), 2);
    a = lastArc();
    EXPECT_NEAR(a->Cx, 20, 1e-9);
    EXPECT_NEAR(a->Sx, 27, 1e-9);
    EXPECT_NEAR(a->Ey, 8, 1e-9);
    EXPECT_EQ(v.PreviewOn, 1);
}

TEST_F(VexaInput, AngleAndParallelLinesTakeDistances) {
    // From a typed point, a length along the 45 degree line.
    v.SetLineType(2);
    v.SetAngleLineAngle(45);
    v.CmdLine();
    type({"1,1", "10"});
    std::vector<TSeg> made = lines();
    ASSERT_EQ(made.size(), 1u);
    const double d = 10 / std::sqrt(2.0);
    expectSeg(made[0], 1, 1, 1 + d, 1 + d);
    EXPECT_EQ(v.Step, 0);

    // A parallel at a typed distance on the side of the pick, both sides on demand.
    for (uint8_t both : {0, 1}) {
        v.Draw->Reset();
        v.Draw->AddLine(0, -20, 0, 20, 0);
        v.SetLineType(1);
        v.SetParallelMode(0);
        v.SetParallelBothSides(both);
        v.CmdLine();
        type({"3"}); // no line picked yet: nothing
        EXPECT_EQ(v.NodeCount(), 1);
        click(5, 0.5); // just above the line
        type({"3"});
        made = lines();
        ASSERT_EQ(made.size(), 2u + both);
        EXPECT_NEAR(made[1].Sy, 3, 1e-9);
        EXPECT_NEAR(made[1].Ey, 3, 1e-9);
        if (both) {
            EXPECT_NEAR(made[2].Sy, -3, 1e-9);
        }
        EXPECT_EQ(v.PreviewOn, 1); // further distances from the same line
    }
}

TEST_F(VexaInput, RectangleCentreMarkAndPolygon) {
    v.CmdCenterMark();
    type({"3,4"});
    EXPECT_EQ(v.NodeCount(), 2);
    EXPECT_EQ(v.Command, cmNone);

    const struct {
        uint8_t Position, SideInput;
        std::string Size;
        double Side; // length of each side made; 0: none made
    } cases[] = {
        {0, 0, "10", 2 * 10 * std::sin(M_PI / 6)},
        {0, 1, "10", 10},
        {1, 0, "10", 10},
        {0, 0, "0", 0},
        {1, 0, "-4", 0},
    };
    for (const auto &c : cases) {
        v.Draw->Reset();
        v.SetPolygonSides(6);
        v.SetPolygonPosition(c.Position);
        v.SetPolygonSideInput(c.SideInput);
        v.CmdPolygon();
        type({"2,2", c.Size});
        const std::vector<TSeg> made = lines();
        if (c.Side == 0) {
            EXPECT_TRUE(made.empty()) << c.Size;
            EXPECT_EQ(v.PreviewOn, 1);
            continue;
        }
        ASSERT_EQ(made.size(), 6u);
        for (const TSeg &s : made)
            EXPECT_NEAR(Distance(s.Sx, s.Sy, s.Ex, s.Ey), c.Side, 1e-9);
        EXPECT_EQ(v.Step, 0);
    }
}

TEST_F(VexaInput, EditCommandsTakeTypedCentresAnglesOffsetsAndBreakPoints) {
    const struct {
        void (TVexa::*Start)();
        std::vector<std::string> Texts; // after the selection's right click
        size_t LinesAfter;
        TSeg Expected;
    } cases[] = {
        // Rotate (copies) about the typed centre by the typed angle.
        {&TVexa::CmdRotate, {"0,0", "90"}, 4, {0, 10, 0, 20}},
        // Move (in place): the second point is the offset itself, whatever the base point.
        {&TVexa::CmdMove, {"100,100", "3,4"}, 2, {13, 4, 23, 4}},
    };
    for (const auto &c : cases) {
        v.Draw->Reset();
        v.Draw->AddLine(1, 10, 0, 20, 0);
        v.Draw->AddLine(1, 10, 5, 20, 5);
        (v.*c.Start)();
        type({"15,0"}); // selecting wants a pick: nothing
        EXPECT_EQ(v.SelectionCount(), 0);
        clicks({{15, 0}, {15, 5}, {0, 0, mbRight}});
        ASSERT_EQ(v.Step, 1);
        type(c.Texts);
        const std::vector<TSeg> made = lines();
        ASSERT_EQ(made.size(), c.LinesAfter);
        bool found = false;
        for (const TSeg &s : made)
            found =
                found || (std::fabs(s.Sx - c.Expected.Sx) < 1e-9 && std::fabs(s.Sy - c.Expected.Sy) < 1e-9 &&
                          std::fabs(s.Ex - c.Expected.Ex) < 1e-9 && std::fabs(s.Ey - c.Expected.Ey) < 1e-9);
        EXPECT_TRUE(found) << int(v.Command);
        EXPECT_EQ(v.Step, 0);
        EXPECT_EQ(v.SelectionCount(), 0);
        EXPECT_NE(v.Command, cmNone);
    }

    // Break: the picked line at the typed point.
    v.Draw->Reset();
    v.Draw->AddLine(1, 0, 0, 10, 0);
    v.CmdBreak();
    type({"2,0"}); // the line must be picked first
    EXPECT_EQ(v.Step, 0);
    click(2, 0);
    type({"4,0"});
    const std::vector<TSeg> pieces = lines();
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_TRUE(pieces[0].Ex == 4 || pieces[1].Sx == 4 || pieces[0].Sx == 4 || pieces[1].Ex == 4);
    EXPECT_EQ(v.Step, 0);

    // Copy: the typed base point ends the command.
    v.CmdCopy();
    click(5, 0);
    click(0, 0, mbRight);
    ASSERT_EQ(v.Step, 1);
    type({"7,8"});
    EXPECT_EQ(v.P6.X, 7);
    EXPECT_EQ(v.P6.Y, 8);
    EXPECT_EQ(v.Command, cmNone);
}
