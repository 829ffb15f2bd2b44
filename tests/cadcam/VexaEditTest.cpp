// Clicks of the editing, inquiry and view commands against the real document.
#include <gtest/gtest.h>

#include <cmath>

#include "cadcam/RoadCompile.h"
#include "cadcam/VexaClickFixture.h"

namespace {

// Each test draws entities straight into the document, starts a command, feeds it clicks through
// the inherited mouse path, then reads the graph and the command state back. The document, view
// and dialogs belong to the fixture, so a test that runs several cases clears the drawing between
// them or draws the next case elsewhere. A right click usually closes a selection or ends a
// command, which is why many click lists finish with one at (0, 0). The final Command, Step and
// PreviewOn are checked as closely as the geometry, because they decide what the next click will
// mean.
class VexaEdit : public VexaClicks {
protected:
    // Direction counts: a line stored from (20, 0) to (2, 0) does not match one asked for from (2,
    // 0) to (20, 0). Where a command may turn a line round, the tests ask for both orders.
    bool hasLine(TSeg s) const {
        for (const TSeg &l : lines())
            if (std::fabs(l.Sx - s.Sx) < 1e-9 && std::fabs(l.Sy - s.Sy) < 1e-9 &&
                std::fabs(l.Ex - s.Ex) < 1e-9 && std::fabs(l.Ey - s.Ey) < 1e-9)
                return true;
        return false;
    }
    // The four sides run head to tail and the last one ends on the first one's start, so a command
    // that follows the chain finds four corners, the one at (0, 0) included.
    void square() {
        v.Draw->AddLine(1, 0, 0, 10, 0);
        v.Draw->AddLine(1, 10, 0, 10, 10);
        v.Draw->AddLine(1, 10, 10, 0, 10);
        v.Draw->AddLine(1, 0, 10, 0, 0);
    }
};

} // namespace

TEST_F(VexaEdit, TransformsOfTwoSelectedLines) {
    // Counts include the originals: rotating two lines leaves 2 + 2 = 4, moving leaves 2, and
    // mirroring leaves 2 + 2 plus the axis = 5. Expected is the image of the first line, (10,
    // 0)-(20, 0).
    const struct {
        void (TVexa::*Start)();
        std::vector<TClick> Clicks; // after the selection's right click
        int LinesAfter;
        TSeg Expected;
    } cases[] = {
        // Rotate (copies): centre (0, 0), a point straight above it: 90 degrees.
        {&TVexa::CmdRotate, {{0, 0}, {0, 10}}, 4, {0, 10, 0, 20}},
        // Move (in place): base (0, 0) to (3, 4).
        {&TVexa::CmdMove, {{0, 0}, {3, 4}}, 2, {13, 4, 23, 4}},
        // Mirror (copies) about the vertical axis line.
        {&TVexa::CmdMirror, {{0, 7}}, 5, {-10, 0, -20, 0}},
    };
    for (const auto &c : cases) {
        v.Draw->Reset();
        v.Draw->AddLine(1, 10, 0, 20, 0);
        v.Draw->AddLine(1, 10, 5, 20, 5);
        // The axis is drawn for the mirror case alone, since it would raise the line count of the
        // others. It is picked at (0, 7) after the selection has been closed, so it is not
        // mirrored itself.
        if (c.Start == &TVexa::CmdMirror)
            v.Draw->AddLine(1, 0, -20, 0, 20);
        (v.*c.Start)();
        clicks({{15, 0}, {15, 5}, {0, 0, mbRight}});
        EXPECT_EQ(v.Step, 1);
        EXPECT_EQ(v.SelectionCount(), 2);
        clicks(c.Clicks);
        EXPECT_EQ(int(lines().size()), c.LinesAfter);
        EXPECT_TRUE(hasLine(c.Expected)) << int(v.Command);
        // Back at the selection, ready for the next one.
        EXPECT_NE(v.Command, cmNone);
        EXPECT_EQ(v.Step, 0);
        EXPECT_EQ(v.SelectionCount(), 0);
    }
    // A right click with nothing selected ends the command.
    v.CmdRotate();
    rightClick();
    EXPECT_EQ(v.Command, cmNone);
}

TEST_F(VexaEdit, ArraysRunOnTheirLastInput) {
    v.Draw->AddLine(1, 10, 0, 20, 0);
    // Rectangular: at once on the right click that ends the selection; the command stays selecting.
    v.SetArrayType(1);
    v.SetRectArrayColumns(3);
    v.CmdArray();
    click(15, 0);
    rightClick();
    EXPECT_EQ(int(lines().size()), 3);
    EXPECT_EQ(v.Command, cmArray);
    EXPECT_EQ(v.Step, 0);
    // SetPrompt fills this string with the text for the selecting step, so the shown prompt is
    // compared with the program's own wording rather than a copy of it.
    std::string selecting;
    v.SetPrompt(cmArray, 0, selecting);
    EXPECT_EQ(v.Prompt, selecting);
    // Circular, four items round the full turn about (0, 0).
    v.Draw->Reset();
    v.Draw->AddLine(1, 10, 0, 20, 0);
    v.SetArrayType(0);
    v.CmdArray();
    // The circular array needs one more click than the rectangular one: the centre, after the
    // right click. The original stays as one of the four items, and the copy a quarter turn on
    // runs from (0, 10) to (0, 20).
    clicks({{15, 0}, {0, 0, mbRight}, {0, 0}});
    EXPECT_EQ(int(lines().size()), 4);
    EXPECT_TRUE(hasLine({0, 10, 0, 20}) || hasLine({-0.0, 10, 0, 20}));
}

TEST_F(VexaEdit, AMistypedArrayCountIsRefusedWithAWarning) {
    // Counts an operator can type in the option page's seven-digit edits.
    struct TCase {
        int Type, Mode, Count, Rows, Columns;
        double Step, Total;
    };
    // Each row passes the limit of 100000 in its own way: 1000 rows by 1000 columns make 1000000,
    // the second gives its count of 1234567 directly, and the third asks for steps of 0.0001
    // degrees over 360, which is 3600000 items although its count field says 4.
    for (const TCase &c : {TCase{1, 0, 4, 1000, 1000, 0, 0}, TCase{0, 0, 1234567, 1, 2, 0, 0},
                           TCase{0, 1, 4, 1, 2, 0.0001, 360}}) {
        v.Draw->Reset();
        // The warnings of earlier cases must go, because exactly one is expected from each case.
        dialogs.Texts.clear();
        v.Draw->AddLine(1, 10, 0, 20, 0);
        v.SetArrayType(c.Type);
        v.SetPolarArrayMode(uint8_t(c.Mode));
        v.SetPolarArrayCount(c.Count);
        v.SetPolarArrayStepAngle(c.Step);
        v.SetPolarArrayTotalAngle(c.Total);
        v.SetRectArrayRows(c.Rows);
        v.SetRectArrayColumns(c.Columns);
        v.CmdArray();
        clicks({{15, 0}, {0, 0, mbRight}});
        // A circular array is refused only once its centre is given; a rectangular one has already
        // run on the right click.
        if (c.Type == 0)
            click(0, 0);
        EXPECT_EQ(int(lines().size()), 1) << c.Count;
        ASSERT_EQ(dialogs.Texts.size(), 1u);
        EXPECT_EQ(dialogs.Texts[0], "Too many array items: at most 100000 shapes can be made at once.");
        EXPECT_EQ(v.Step, 0);
        EXPECT_EQ(v.SelectionCount(), 0);
    }
}

TEST_F(VexaEdit, CopyThenEveryPasteAddsOneUndoableCopy) {
    v.Draw->AddLine(1, 0, 0, 5, 0);
    v.CmdCopy();
    clicks({{2, 0}, {0, 0, mbRight}});
    EXPECT_EQ(v.ClipboardCount(), 1);
    // The base point is the line's own start, so each paste puts the start on the clicked point: a
    // click at (10, 0) gives (10, 0)-(15, 0).
    click(0, 0); // base point
    EXPECT_EQ(v.Command, cmNone);
    v.CmdPaste();
    clicks({{10, 0}, {20, 0}});
    EXPECT_EQ(v.Command, cmPaste);
    EXPECT_TRUE(hasLine({10, 0, 15, 0}));
    EXPECT_TRUE(hasLine({20, 0, 25, 0}));
    EXPECT_EQ(int(lines().size()), 3);
    // One undo takes back the last paste alone; the original and the first copy remain.
    v.Undo();
    EXPECT_EQ(int(lines().size()), 2);
    EXPECT_FALSE(hasLine({20, 0, 25, 0}));
}

TEST_F(VexaEdit, DistanceInquiryShowsTheDistanceAndBothDifferences) {
    v.CmdDistance();
    clicks({{0, 0}, {3, 4}});
    ASSERT_FALSE(dialogs.Texts.empty());
    EXPECT_EQ(dialogs.Texts.back(), "Distance =   5.00000，ΔX=  3.00000，ΔY=  4.00000");
    EXPECT_DOUBLE_EQ(v.MeasuredDistance, 5);
    EXPECT_EQ(v.Command, cmNone);
}

TEST_F(VexaEdit, LineAngleIsTheSameWhereverTheLinesArePicked) {
    // The second line's picks fall between pixels: at fraction 0.8 its y is 6.928, or 55.4 pixels
    // at 8 a unit. The click therefore lands beside the line, and picking has to allow for that.
    const double c60 = std::cos(M_PI / 3) * 10, s60 = std::sin(M_PI / 3) * 10;
    const struct {
        double X1, X2; // fractions along the first and the second line
    } picks[] = {{0.2, 0.8}, {0.9, 0.3}, {0.5, 0.5}, {0.05, 0.95}};
    for (const auto &p : picks) {
        v.Draw->Reset();
        v.Draw->AddLine(1, 0, 0, 10, 0);
        v.Draw->AddLine(1, 0, 0, c60, s60);
        v.SetAngleInquiryMode(1);
        v.CmdAngle();
        clicks({{10 * p.X1, 0}, {c60 * p.X2, s60 * p.X2}});
        EXPECT_NEAR(v.Value1, 60, 0.5) << p.X1 << " " << p.X2;
        EXPECT_EQ(v.InquiryReady, 1);
        EXPECT_EQ(v.Command, cmNone);
        ASSERT_EQ(v.InquiryLines.size(), 1u);
        // Only the start of the text is compared, because the angle itself is checked with a
        // tolerance above.
        EXPECT_EQ(v.InquiryLines[0].rfind("Angle of two lines：", 0), 0u) << v.InquiryLines[0];
    }
}

TEST_F(VexaEdit, PropertyInquiryListsTheSelectionOnTheRightClick) {
    v.Draw->AddLine(1, 0, 0, 5, 0);
    v.CmdProperty();
    clicks({{2, 0}, {0, 0, mbRight}});
    EXPECT_EQ(v.Command, cmNone);
    EXPECT_EQ(v.InquiryReady, 1);
    EXPECT_FALSE(v.InquiryLines.empty());
}

TEST_F(VexaEdit, ZoomWindowOfNoHeightChangesNothingAndKeepsItsBand) {
    // A copy, not a reference, so it still holds the old view after the clicks.
    const TViewInfo before = v.Draw->View;
    v.CmdZoomWindow();
    // Both corners have the same y, so there is no height to fit a scale to. The first corner must
    // survive the refused click, since the next one completes the window from it.
    clicks({{0, 0}, {10, 0}});
    EXPECT_EQ(v.Draw->View.Scale, before.Scale);
    EXPECT_EQ(v.Draw->View.OrgX, before.OrgX);
    EXPECT_EQ(v.Draw->View.OrgY, before.OrgY);
    EXPECT_EQ(v.PreviewOn, 1);
    EXPECT_EQ(v.Command, cmZoomWindow);
    // A proper window fills the box: (0, 0)-(10, 10) in 800 x 600 gives 60 pixels a unit, centred.
    click(10, 10);
    // The smaller of 800 / 10 = 80 and 600 / 10 = 60 is taken, so the whole window fits.
    EXPECT_DOUBLE_EQ(v.Draw->View.Scale, 60);
    int sx = 0, sy = 0;
    WorldToScreen(sx, sy, v.Draw->View, 5, 5);
    EXPECT_EQ(sx, 400);
    EXPECT_EQ(sy, 300);
    EXPECT_EQ(v.PreviewOn, 0);
}

TEST_F(VexaEdit, ZoomInDuringALineBandGivesTheLineBack) {
    v.CmdLine();
    click(5, 5);
    ASSERT_EQ(v.Step, 1);
    // The zoom is started three times over, yet the right click must give back the line command
    // and not an earlier zoom. Each click is converted with the view of that moment, so its world
    // point stays right as the scale grows.
    for (int i = 0; i < 3; ++i) {
        v.CmdZoomIn();
        click(5 + i, 5);
    }
    EXPECT_NEAR(v.Draw->View.Scale, 8 * 1.4 * 1.4 * 1.4, 1e-9);
    int sx = 0, sy = 0;
    WorldToScreen(sx, sy, v.Draw->View, 7, 5);
    EXPECT_EQ(sx, 400); // the last click's point in the middle
    rightClick();
    EXPECT_EQ(v.Command, cmLine);
    EXPECT_EQ(v.Step, 1);
    EXPECT_EQ(v.PreviewOn, 1);
    EXPECT_EQ(v.ViewChanged, 1);
    EXPECT_EQ(v.P0.X, 5);
    EXPECT_EQ(v.P0.Y, 5);
    click(8, 5);
    const std::vector<TSeg> made = lines();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].Sx, 5);
    EXPECT_EQ(made[0].Sy, 5);
    // At a scale of about 21.95 a pixel is some 0.046 units wide, so the new end is only near 8.
    // The start is exact because it was stored before the zoom.
    EXPECT_NEAR(made[0].Ex, 8, 0.1);
}

TEST_F(VexaEdit, RightClickEndsTheZoomWindowThenGivesTheCommandBack) {
    v.CmdLine();
    click(5, 5);
    v.CmdZoomWindow();
    click(0, 0);
    ASSERT_EQ(v.PreviewOn, 1);
    // The first right click drops the half-drawn window but stays in the zoom; the second leaves
    // it and restores the line with its first point and band.
    rightClick();
    EXPECT_EQ(v.Command, cmZoomWindow);
    EXPECT_EQ(v.PreviewOn, 0);
    rightClick();
    EXPECT_EQ(v.Command, cmLine);
    EXPECT_EQ(v.Step, 1);
    EXPECT_EQ(v.PreviewOn, 1);
    EXPECT_EQ(v.RepaintRequest, 1);
    EXPECT_EQ(v.P0.X, 5);
}

TEST_F(VexaEdit, MultiRoundAngleRoundsEveryCornerOfAClosedSquare) {
    square();
    v.SetCornerMode(1);
    v.CmdCorner();
    // One click on any side is enough in this mode, as the whole chain is worked.
    click(5, 0);
    EXPECT_EQ(countOf('A'), 4);
    EXPECT_EQ(v.Command, cmCorner);
    EXPECT_EQ(v.Step, 0);
    EXPECT_EQ(v.RepaintRequest, 1);
}

TEST_F(VexaEdit, RoundAngleOfTwoPickedLines) {
    v.Draw->AddLine(1, 0, 0, 20, 0);
    v.Draw->AddLine(1, 0, 0, 0, 20);
    v.SetCornerMode(0);
    v.SetFilletRadius(5);
    v.CmdCorner();
    clicks({{10, 0}, {0, 10}});
    ASSERT_NE(lastArc(), nullptr);
    EXPECT_NEAR(lastArc()->R, 5, 1e-9);
    EXPECT_EQ(v.Step, 0);
    EXPECT_EQ(v.Command, cmCorner);
}

// Until the option page is applied a round corner has the start radius of the drawing's unit:
// 10 millimetres, or 0.4 inch (not 10 inches).
TEST_F(VexaEdit, RoundAngleStartsWithTheRadiusOfTheDrawingsUnit) {
    for (const bool inch : {false, true}) {
        SCOPED_TRACE(inch ? "inch" : "mm");
        TInchRun run(inch);
        // Init comes after the unit is switched so that the start radius is taken for that unit;
        // the view is then set again for the clicks.
        v.Init(600, 800);
        resetView();
        // The drawing is not reset between the passes, so the inch lines are drawn 100 units away
        // from the millimetre ones.
        const double x = inch ? 100 : 0;
        v.Draw->AddLine(1, x, 0, x + 20, 0);
        v.Draw->AddLine(1, x, 0, x, 20);
        v.SetCornerMode(0);
        v.CmdCorner();
        clicks({{x + 15, 0}, {x, 15}});
        ASSERT_NE(lastArc(), nullptr);
        EXPECT_NEAR(lastArc()->R, inch ? 0.4 : 10, 1e-9);
    }
}

TEST_F(VexaEdit, ChamferPointedAndMultiChamferCorners) {
    // Chamfer: a line across the corner of two picked lines, both trimmed to it.
    v.Draw->AddLine(1, 0, 0, 20, 0);
    v.Draw->AddLine(1, 0, 0, 0, 20);
    v.SetCornerMode(2);
    v.SetChamferLength(2);
    v.CmdCorner();
    clicks({{10, 0}, {0, 10}});
    // The two trimmed lines and the chamfer make three. With length 2 the horizontal line now
    // begins at (2, 0).
    EXPECT_EQ(int(lines().size()), 3);
    EXPECT_TRUE(hasLine({2, 0, 20, 0}) || hasLine({20, 0, 2, 0}));
    // Pointed: two lines that stop short meet at their corner.
    v.Draw->Reset();
    v.Draw->AddLine(1, 2, 0, 20, 0);
    v.Draw->AddLine(1, 0, 2, 0, 20);
    v.SetCornerMode(4);
    v.CmdCorner();
    clicks({{10, 0}, {0, 10}});
    EXPECT_TRUE(hasLine({0, 0, 20, 0}) || hasLine({20, 0, 0, 0}));
    EXPECT_TRUE(hasLine({0, 0, 0, 20}) || hasLine({0, 20, 0, 0}));
    // Multi chamfering: a chamfer line at each corner of the square.
    v.Draw->Reset();
    square();
    v.SetCornerMode(3);
    v.CmdCorner();
    click(5, 0);
    // Four trimmed sides and four chamfers.
    EXPECT_EQ(int(lines().size()), 8);
    EXPECT_EQ(v.Command, cmCorner);
}

TEST_F(VexaEdit, CentralAngleOfAPickedArc) {
    v.Draw->AddArc(10, 0, 0, 10, 0, 0, 10);
    v.SetAngleInquiryMode(0);
    v.CmdAngle();
    click(20, 20); // no arc: nothing
    EXPECT_EQ(v.Command, cmInquiry);
    // The middle of the quarter arc, at 45 degrees, well away from both its ends.
    click(10 * std::cos(M_PI / 4), 10 * std::sin(M_PI / 4));
    EXPECT_NEAR(v.Value1, 90, 1e-9);
    ASSERT_EQ(v.InquiryLines.size(), 1u);
    EXPECT_EQ(v.InquiryLines[0], "Central angle：90");
    EXPECT_EQ(v.InquiryReady, 1);
    EXPECT_EQ(v.Command, cmNone);
}

TEST_F(VexaEdit, StretchMovesTheGrabbedEndAlongItsLine) {
    v.Draw->AddLine(1, 0, 0, 10, 0);
    v.CmdStretch();
    click(9, 0);
    EXPECT_EQ(v.PreviewOn, 1);
    // The click lies off the line; only its place along the line counts, so (15, 3) moves the end
    // to (15, 0). The grab at (9, 0) chose the end at 10, and the start stays put.
    click(15, 3);
    EXPECT_TRUE(hasLine({0, 0, 15, 0}));
    EXPECT_EQ(v.Command, cmStretch);
    EXPECT_EQ(v.PreviewOn, 0);
    EXPECT_EQ(v.Step, 0);
}

TEST_F(VexaEdit, BreakAndClipEditTheEntityUnderTheClick) {
    v.Draw->AddLine(1, 0, 0, 10, 0);
    v.CmdBreak();
    // The first click picks the line and the second gives the break point, so the pieces meet at x
    // 4, not at 2.
    clicks({{2, 0}, {4, 0}});
    EXPECT_TRUE(hasLine({0, 0, 4, 0}) || hasLine({4, 0, 10, 0}));
    EXPECT_EQ(int(lines().size()), 2);
    EXPECT_EQ(v.Step, 0);
    // Clip: the piece of the horizontal line right of the vertical one goes.
    v.Draw->Reset();
    v.Draw->AddLine(1, 0, 0, 10, 0);
    v.Draw->AddLine(1, 5, -5, 5, 5);
    v.CmdClip();
    // The lines cross at (5, 0) and the click at x 8 names the right-hand piece, leaving (0,
    // 0)-(5, 0).
    click(8, 0);
    EXPECT_TRUE(hasLine({0, 0, 5, 0}));
    EXPECT_EQ(v.Command, cmClip);
}

TEST_F(VexaEdit, DeleteEndsWithTheSelectedEntitiesGone) {
    v.Draw->AddLine(1, 0, 0, 5, 0);
    v.Draw->AddLine(1, 0, 20, 5, 20);
    v.CmdDelete();
    // A window round the first line only.
    clicks({{-1, -1}, {6, 1}, {0, 0, mbRight}});
    EXPECT_EQ(v.NodeCount(), 1);
    EXPECT_TRUE(hasLine({0, 20, 5, 20}));
    EXPECT_EQ(v.Command, cmNone);
}
