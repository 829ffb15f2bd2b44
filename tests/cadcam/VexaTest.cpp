/*
 * Drives the drawing object without a window. Mouse positions go from drawing units to pixels and
 * into its mouse handlers, and the results are read back from its public fields, the calls
 * recorded by a canvas and the texts and cursor moves recorded by scripted dialogs. Many tests
 * skip the clicks: they set the command, step and points directly and then call the one method
 * under test, so the fields must be set after any entry method or Init that would reset them. The
 * trace values and the application path are globals that outlive the object, which is why tests
 * spoil or clear them explicitly.
 */
#include "cadcam/VexaUnit.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/TempFolder.h"
#include "drawing/ScriptedDialogs.h"

namespace {

using TOp = TRecordingCanvas::TOp;

// Gives each test a fresh object with a view 800 pixels wide and 600 high. After Init the
// drawing's origin lies in the middle of the view, at pixel 400, 300, and the tests on panning and
// zooming count on that.
class Vexa : public ::testing::Test {
protected:
    Vexa() {
        // The option file, canvas and dialogs are in place before Init runs, so whatever Init
        // looks at belongs to the test. Init leaves the canvas pointer as it finds it.
        folder.Write("System/Option.ini", "[Trace_Last]\r\nCutNum=1\r\n");
        v.Canvas = &canvas;
        v.SetDialogs(&dialogs);
        v.Init(600, 800);
    }
    // The path is a global, so it is emptied here; otherwise a later test in the same process
    // would start with the folder of this one.
    ~Vexa() override { VexaAppPath.clear(); }

    // Converts with the view as it is at the moment of the call. After a pan or zoom the same
    // drawing point gives another pixel, so a stored result goes stale.
    TCanvasPoint pixel(double x, double y) const {
        TCanvasPoint p;
        WorldToScreen(p.X, p.Y, v.Draw->View, x, y);
        return p;
    }
    // Passes the position through pixels, as a real mouse would, so the object has to convert it
    // back itself.
    void moveTo(double x, double y, bool left = false) {
        const TCanvasPoint p = pixel(x, y);
        v.MouseMove(left, p.X, p.Y);
    }
    // What the first click of a two-point line leaves: the band starts at the point.
    void startLineAt(double x, double y) {
        // The command comes first because starting it sets the step and the band flag to 0; done
        // last, it would wipe out the state built below. P1 equals P0, so the band starts with no
        // length.
        v.CmdLine();
        v.P0 = v.RefPoint = {x, y};
        v.P1 = v.P0;
        v.Step = 1;
        v.PreviewOn = 1;
    }
    // Calls drawn with a pen of the colour (lines and figures; pen moves are not counted).
    int drawnIn(TColor color, TOp op) const {
        // Erasing in XOR mode uses the same pen as drawing, so a band that is erased and drawn
        // again counts as 2, and one that is only drawn counts as 1.
        int n = 0;
        for (const auto &c : canvas.Calls)
            n += c.Op == op && c.Pen.Color == color;
        return n;
    }

    TTempFolder folder;
    TRecordingCanvas canvas;
    TScriptedDialogs dialogs;
    // Declared last and so destroyed first: the canvas and dialogs it points to are still alive
    // while it goes.
    TVexa v;
};

} // namespace

// ---- Start values, entry methods, cancel and suspend ----

TEST_F(Vexa, InitPutsEveryFieldBackToItsStartValue) {
    // Every value set here differs from its start value, so a field that Init forgot would show up
    // below.
    v.Prompt = "x";
    v.Command = cmRotate;
    v.OffsetSide = 42;
    v.FilletRadius = 0.2;
    v.LastPoint = {1, 1};
    v.Pick2 = 4;
    v.Clipboard.Add(3);
    v.Draw->AddLine(0, 0, 0, 1, 1);
    v.Draw->SetColor(clRed);
    // These are globals, not members. A new object alone would not bring them back, so Init has
    // to.
    TracePartitionIndex = 5;
    TraceRemainHeight = TraceRemainWidth = TraceOverCutPause = TraceCutPause = 2;

    // The height comes before the width: 300, 500 gives a view 500 wide with its origin at 250,
    // 150.
    v.Init(300, 500);

    EXPECT_EQ(v.Prompt, "Prompt:");
    EXPECT_EQ(v.ReadOut, "0.000,  0.000");
    EXPECT_EQ(v.Title, "VEXA  -  Noname");
    EXPECT_EQ(v.OffsetSide, 41);
    EXPECT_EQ(TracePartitionIndex, -1);
    for (double value : {TraceRemainHeight, TraceRemainWidth, TraceOverCutPause, TraceCutPause})
        EXPECT_EQ(value, 0.0);
    EXPECT_EQ(v.Command, cmNone);
    EXPECT_EQ(v.FilletRadius, 10.0);
    // NoPoint marks a point that has not been given yet; zero would not do, as it is a valid
    // coordinate.
    EXPECT_EQ(v.LastPoint.X, NoPoint);
    EXPECT_EQ(v.Pick2, -1);
    EXPECT_EQ(v.Aperture, 7.0);
    EXPECT_EQ(v.SnapMode, 31);
    EXPECT_EQ(v.MarkShown, 1);
    EXPECT_EQ(v.EraseSkip, 1);
    EXPECT_EQ(v.PolygonSides, 8);
    EXPECT_EQ(v.EparPointNumber, 890);
    EXPECT_EQ(v.RotateCopy, 1);
    EXPECT_EQ(v.MoveCopy, 0);
    EXPECT_EQ(v.CutInMode, 1);
    EXPECT_EQ(v.ClipboardCount(), 0);
    EXPECT_EQ(v.Canvas, &canvas); // the owner's canvas stays
    EXPECT_EQ(v.ViewWidth, 500);
    EXPECT_EQ(v.ViewHeight, 300);
    EXPECT_EQ(v.Draw->View.OrgX, 250);
    EXPECT_EQ(v.Draw->View.OrgY, 150);
    EXPECT_EQ(v.Draw->CurColor, clWhite);
    EXPECT_EQ(v.Draw->CurWidth, 1);
    // The line added above had marked the drawing as modified. Init clears that mark but keeps the
    // line, so a test that needs an empty drawing must also call Reset on it.
    EXPECT_FALSE(v.IsModified());
    EXPECT_EQ(v.NodeCount(), 1); // the drawing itself is not emptied
}

// Runs each entry method over the same interrupted command and checks what the operator sees next.
// A new command needs a row here, with its exact prompt text.
TEST_F(Vexa, EntryMethodsSetCommandWordPromptAndBand) {
    struct Case {
        std::function<void(TVexa &)> Entry;
        uint8_t Command;
        const char *Word; // the word kept by copy and paste is "old"
        const char *Prompt;
        uint8_t PreviewOn;
    };
    // The comma in some lambdas runs two calls in order: the sub-type is chosen first, because the
    // entry method picks its prompt and band from it. Arc types 3 and 5 and rectangle type 1 show
    // a band at once, where the plain forms wait for a first point.
    const Case cases[] = {
        {[](TVexa &t) { t.CmdLine(); }, cmLine, "line", "First point(Tangential,Perpendicular):", 0},
        {[](TVexa &t) { t.CmdArc(); }, cmArc, "arc", "First point(tangential point):", 0},
        {[](TVexa &t) { t.SetArcType(3), t.CmdArc(); }, cmArc, "arc", "Center:", 1},
        {[](TVexa &t) { t.SetArcType(5), t.CmdArc(); }, cmArc, "arc", "Origin:", 1},
        {[](TVexa &t) { t.CmdCircle(); }, cmCircle, "cir", "Center point:", 0},
        {[](TVexa &t) { t.CmdRect(); }, cmRect, "rect", "First corner point:", 0},
        {[](TVexa &t) { t.SetRectType(1), t.CmdRect(); }, cmRect, "rect", "Anchor point :", 1},
        {[](TVexa &t) { t.CmdCenterMark(); }, cmCenterMark, "center", "Center:", 1},
        {[](TVexa &t) { t.CmdPolygon(); }, cmPolygon, "poly", "Central point:", 0},
        {[](TVexa &t) { t.CmdClip(); }, cmClip, "clip", "Select to cut curve:", 0},
        {[](TVexa &t) { t.CmdCorner(); }, cmCorner, "corner", "Select first object:", 0},
        {[](TVexa &t) { t.CmdBreak(); }, cmBreak, "break", "Select objects:", 0},
        {[](TVexa &t) { t.CmdStretch(); }, cmStretch, "stretch", "Select tensile object:", 0},
        {[](TVexa &t) { t.CmdRotate(); }, cmRotate, "rotate", "Select:", 0},
        {[](TVexa &t) { t.CmdMove(); }, cmMove, "move", "Select:", 0},
        {[](TVexa &t) { t.CmdMirror(); }, cmMirror, "mirror", "Select:", 0},
        {[](TVexa &t) { t.CmdArray(); }, cmArray, "array", "Select:", 0},
        {[](TVexa &t) { t.CmdDistance(); }, cmInquiry, "dist", "Select first point:", 0},
        {[](TVexa &t) { t.CmdAngle(); }, cmInquiry, "angle", "Select a arc:", 0},
        {[](TVexa &t) { t.CmdProperty(); }, cmInquiry, "property", "Select inquiries object:", 0},
        {[](TVexa &t) { t.CmdDelete(); }, cmDelete, "del", "Select you want to delete the object:", 0},
        {[](TVexa &t) { t.CmdTrace(); }, cmTrace, "trace", "Select first line or arc:", 0},
        {[](TVexa &t) { t.CmdUpDownTrace(); }, cmUpDownTrace, "ud", "Select first trace:", 0},
        {[](TVexa &t) { t.CmdCode(); }, cmCode, "code", "Select trace,Rmouse to finish:", 0},
        {[](TVexa &t) { t.CmdSpecialPoint(); }, cmSpecialPoint, "spoint", "Pause point:", 0},
        {[](TVexa &t) { t.CmdCopy(); }, cmCopy, "old", "Select:", 0},
        {[](TVexa &t) { t.CmdPaste(); }, cmPaste, "old", "Input base point:", 0},
    };
    for (const Case &c : cases) {
        // One object serves all the rows, so each starts again from Init before the interrupted
        // state is built.
        v.Init(600, 800);
        // A running command in the middle of its steps, with a band.
        v.CommandWord = "old";
        v.Command = cmRotate;
        // Neither the step nor the band flag is at 0 here, so finding 0 afterwards proves that the
        // entry method reset it.
        v.Step = 2;
        v.PreviewOn = 1;
        TracePartitionIndex = 3;
        c.Entry(v);
        SCOPED_TRACE(c.Prompt);
        EXPECT_EQ(v.Command, c.Command);
        EXPECT_EQ(v.CommandWord, c.Word);
        EXPECT_EQ(v.Prompt, c.Prompt);
        EXPECT_EQ(v.PreviewOn, c.PreviewOn);
        EXPECT_EQ(v.Step, c.Command == cmCenterMark ? 2 : 0); // the centre mark keeps the step
        if (c.Command == cmTrace) {
            // The partition index was set to 3 above. A value left from an earlier trace would
            // point to a piece of another contour, so starting a trace must forget it.
            EXPECT_EQ(TracePartitionIndex, -1);
        }
    }
}

TEST_F(Vexa, AnEditingCommandDropsTheBandAndTheSelectionWithoutMakingAnything) {
    v.Draw->AddLine(0, 0, 0, 10, 0);
    v.Draw->Graph.GetNode(0)->SetSelected(true);
    startLineAt(1, 1);
    v.Pick1 = 0;
    // Stretches the band from 1, 1 to 5, 5. The next command must throw it away and not finish it
    // as a line, so the node count stays at 1.
    moveTo(5, 5);
    v.CmdMove();
    EXPECT_EQ(v.PreviewOn, 0);
    EXPECT_EQ(v.NodeCount(), 1);
    EXPECT_FALSE(v.Draw->Graph.GetNode(0)->IsSelected());
    EXPECT_EQ(v.Pick1, -1);
}

// The same method has two behaviours: with nothing selected it waits for picks, with a selection
// it removes it and ends. The second call also shows that a waiting delete command is closed by
// this.
TEST_F(Vexa, DeleteRemovesTheSelectionAtOnceOrStartsTheDeleteCommand) {
    v.Draw->AddLine(0, 0, 0, 10, 0);
    v.Draw->AddLine(0, 0, 5, 10, 5);
    v.CmdDelete(); // nothing selected
    EXPECT_EQ(v.Command, cmDelete);
    EXPECT_EQ(v.NodeCount(), 2);

    v.Draw->Graph.GetNode(1)->SetSelected(true);
    // Zeroed so that the 1 expected below can only come from this delete and not from an earlier
    // call.
    v.RepaintRequest = 0;
    v.CmdDelete();
    EXPECT_EQ(v.Command, cmNone);
    EXPECT_EQ(v.Prompt, "Prompt:");
    EXPECT_EQ(v.NodeCount(), 1);
    EXPECT_EQ(v.RepaintRequest, 1);
    v.Undo();
    EXPECT_EQ(v.NodeCount(), 2);
}

TEST_F(Vexa, ViewCommandsKeepTheInterruptedCommandAndLeaveThePrompt) {
    // Uses a new object for each command, since the saved state of one view command would
    // otherwise hide that the next one saved nothing.
    for (auto entry : {&TVexa::CmdZoomIn, &TVexa::CmdZoomOut, &TVexa::CmdZoomWindow, &TVexa::CmdPan}) {
        TVexa fresh;
        fresh.Canvas = &canvas;
        fresh.Init(600, 800);
        fresh.CmdLine();
        // Four points with eight different coordinates. The view command copies P0 to P3 into P7
        // to P10 because it needs the working points itself; one coordinate of each copy is
        // checked, enough to notice a swapped pair.
        fresh.P0 = {1, 2};
        fresh.P1 = {7, 8};
        fresh.P2 = {3, 4};
        fresh.P3 = {5, 6};
        fresh.Step = 1;
        fresh.PreviewOn = 1;
        const std::string before = fresh.Prompt;
        (fresh.*entry)();
        EXPECT_EQ(fresh.PrevCommand, cmLine);
        EXPECT_EQ(fresh.SavedStep, 1);
        EXPECT_EQ(fresh.SavedPreview, 1);
        EXPECT_EQ(fresh.PreviewOn, 0);
        EXPECT_EQ(fresh.Prompt, before);
        EXPECT_EQ(fresh.P7.X, 1.0);
        EXPECT_EQ(fresh.P8.Y, 8.0);
        EXPECT_EQ(fresh.P9.X, 3.0);
        EXPECT_EQ(fresh.P10.Y, 6.0);
    }
    // Pan started during zoom in keeps the line, not the zoom, as the command to go back to.
    startLineAt(1, 2);
    const std::string prompt = v.Prompt;
    v.CmdZoomIn();
    // Stands for a point that the zoom has used for itself. If the pan saved the points again, P7
    // would become -5; it must still hold the 1 of the line.
    v.P0 = {-5, -5};
    v.CmdPan();
    EXPECT_EQ(v.Command, cmPan);
    EXPECT_EQ(v.PrevCommand, cmLine);
    EXPECT_EQ(v.P7.X, 1.0);
    EXPECT_EQ(v.Prompt, prompt);
}

// Suspending remembers the command and its step for a later return, while cancelling leaves no
// command running and drops the picks.
TEST_F(Vexa, CancelEndsAnyCommandAndSuspendKeepsIt) {
    startLineAt(0, 0);
    v.Pick2 = 3;
    v.SuspendCommand();
    EXPECT_EQ(v.Command, cmNone);
    EXPECT_EQ(v.PrevCommand, cmLine);
    EXPECT_EQ(v.SavedStep, 1);
    EXPECT_EQ(v.PreviewOn, 0);
    v.CmdCircle();
    v.CancelCommand();
    EXPECT_EQ(v.Command, cmNone);
    // Cancelling leaves a different text from the "Prompt:" that Init and an immediate delete
    // show.
    EXPECT_EQ(v.Prompt, "Command:");
    EXPECT_EQ(v.Pick2, -1);
}

// ---- Prompts ----

TEST_F(Vexa, PromptFollowsCommandSubModeAndStep) {
    using Setup = std::function<void(TVexa &)>;
    // For rows where the command and step alone decide the prompt and every sub-mode keeps its
    // start value.
    const Setup none = [](TVexa &) {};
    struct Case {
        Setup Prepare;
        uint8_t Command;
        int Step;
        const char *Prompt; // nullptr: the prompt stays as it was
    };
    // The same command and step can give several prompts, depending on the sub-mode. Trace step 3
    // asks for the cut in point while that is being picked and for the wire start otherwise. In
    // the angle line of type 3, a first pick of -2 means that the last two lines did not meet, so
    // the operator is told to try again.
    const Case cases[] = {
        {none, cmNone, 5, "Prompt:"},
        {none, cmLine, 1, "Next point(Tangential,Perpendicular):"},
        {none, cmLine, 2, nullptr},
        {[](TVexa &t) { t.LineType = 1; }, cmLine, 1, "Input distance or point:"},
        {[](TVexa &t) { t.LineType = 1, t.ParallelMode = 1; }, cmLine, 1,
         "Input start point of parallel line:"},
        {[](TVexa &t) { t.LineType = 1, t.ParallelToLine = 1; }, cmLine, 2, "Select objects:"},
        {[](TVexa &t) { t.LineType = 2, t.AngleMode = 2; }, cmLine, 1, "First point(tangential point):"},
        {[](TVexa &t) { t.LineType = 2; }, cmLine, 1, "Second point（tangential point）or length:"},
        {[](TVexa &t) { t.LineType = 2, t.AngleLineToLine = 1; }, cmLine, 2, "Select objects:"},
        {[](TVexa &t) { t.LineType = 3, t.Pick1 = -2; }, cmLine, 0,
         "Two straight line no intersections, please try again pick first straight line:"},
        {[](TVexa &t) { t.LineType = 3; }, cmLine, 0, "Select first line:"},
        {[](TVexa &t) { t.LineType = 4, t.TangentToLine = 1; }, cmLine, 2, "Select objects:"},
        {[](TVexa &t) { t.ArcType = 2; }, cmArc, 2, "Third point(tangential point)or radius:"},
        {[](TVexa &t) { t.ArcType = 1; }, cmArc, 2, "Central angle or end (tangential point):"},
        {[](TVexa &t) { t.ArcType = 4; }, cmArc, 1, "Destination:"},
        {[](TVexa &t) { t.ArcType = 4; }, cmArc, 2, nullptr},
        {[](TVexa &t) { t.CircleDiameterInput = 1; }, cmCircle, 1, "Input diameter or a point on circle:"},
        {[](TVexa &t) { t.CircleType = 3; }, cmCircle, 2, "Third point(tangential point)or radius:"},
        {[](TVexa &t) { t.CircleType = 1; }, cmCircle, 2, nullptr},
        {none, cmRect, 1, "Another corner point:"},
        {none, cmCenterMark, 7, "Center:"},
        {[](TVexa &t) { t.PolygonCircumscribed = 1; }, cmPolygon, 1, "Point or radius of inscribed circle:"},
        {[](TVexa &t) { t.PolygonSideInput = 1; }, cmPolygon, 1,
         "Polygon side length or a point on circumcircle:"},
        {[](TVexa &t) { t.PolygonPosition = 1; }, cmPolygon, 1, "Second point or length:"},
        {[](TVexa &t) { t.CornerMode = 3; }, cmCorner, 4, "Select end to end lines:"},
        {none, cmCorner, 1, "Select second object:"},
        {none, cmStretch, 1, "Extend to:"},
        {none, cmRotate, 2, "Give angle:"},
        {none, cmMove, 2, "Give offset:"},
        {none, cmMirror, 2, nullptr},
        {none, cmArray, 2, "Base:"},
        {[](TVexa &t) { t.InquiryMode = 2, t.AngleInquiryMode = 1; }, cmInquiry, 1, "Select second line:"},
        {none, cmInquiry, 0, nullptr}, // no inquiry mode chosen
        {[](TVexa &t) { t.CutInPointMode = 1; }, cmTrace, 3, "Input cut in point:"},
        {none, cmTrace, 3, "Input wire start point:"},
        {none, cmTrace, 4, "Select partition point or RMouse to finish:"},
        {none, cmTrace, 6, nullptr},
        {none, cmUpDownTrace, 1, "Select second trace:"},
        {[](TVexa &t) { t.SpecialPointType = 5; }, cmSpecialPoint, 0, "Remove:"},
        {[](TVexa &t) { t.SpecialPointType = 6; }, cmSpecialPoint, 0, nullptr},
        {none, cmCopy, 1, "Base point:"},
        {none, cmZoomWindow, 0, nullptr},
        {none, cmZoomIn, 1, nullptr},
        {none, cmDelete, 3, "Select you want to delete the object:"},
    };
    for (const Case &c : cases) {
        // A new object without Init is enough, and it keeps the sub-modes set by one row away from
        // the next.
        TVexa t;
        c.Prepare(t);
        std::string prompt = "old prompt";
        // The command and step are passed in and not read from the object. The text goes in as
        // well as out, so a combination without a prompt of its own leaves "old prompt" standing.
        t.SetPrompt(c.Command, c.Step, prompt);
        // The command is a uint8_t, which a stream would print as a character; the cast shows its
        // number.
        EXPECT_EQ(prompt, c.Prompt ? c.Prompt : "old prompt") << int(c.Command) << " step " << c.Step;
    }
}

// ---- Rubber band, marks and read-out ----

TEST_F(Vexa, TwoPointLineBandReadsItsDeltas) {
    startLineAt(0, 0);
    moveTo(3, 4);
    EXPECT_EQ(v.ReadOut, "△X =   3.00000, △Y =   4.00000");
    EXPECT_EQ(v.P1.X, 3.0);
    EXPECT_EQ(v.P1.Y, 4.0);

    // Without a band there is nothing to measure from, so the read-out changes from differences to
    // the position itself.
    v.CancelCommand();
    moveTo(-3, 12.5);
    EXPECT_EQ(v.ReadOut, "  -3.00000,    12.50000");
}

// Marks and bands are drawn in XOR, where drawing a second time erases. After a repaint the old
// band is already gone, so "erasing" it would paint a stray line; the first move must only draw.
TEST_F(Vexa, AfterARepaintTheFirstMoveDrawsThePickMarkOnceAndErasesNoBand) {
    startLineAt(0, 0);
    moveTo(1, 1);
    v.Redraw();
    // Drops the calls made so far, so that the counts below belong to the next move alone.
    canvas.Clear();

    moveTo(3, 4);
    EXPECT_EQ(drawnIn(clWhite, TOp::Rectangle), 1);
    EXPECT_EQ(drawnIn(clLime, TOp::LineTo), 1); // the band drawn, none erased
    for (const auto &c : canvas.Calls)
        EXPECT_EQ(c.Pen.Mode, pmXor);

    canvas.Clear();
    moveTo(5, 4);
    EXPECT_EQ(drawnIn(clWhite, TOp::Rectangle), 2); // erased and drawn again
    EXPECT_EQ(drawnIn(clLime, TOp::LineTo), 2);
}

TEST_F(Vexa, RedrawUnselectsOnlyWhileACommandOtherThanTraceRuns) {
    v.Draw->AddLine(0, 0, 0, 10, 0);
    v.Clipboard.Add(0);
    // Trace builds on the selected contour between its clicks, so a repaint must leave that
    // selected; with no command running the selection is the operator's own.
    const struct {
        uint8_t Command;
        bool StaysSelected;
    } cases[] = {{cmNone, true}, {cmTrace, true}, {cmRotate, false}, {cmLine, false}};
    for (const auto &c : cases) {
        // Selected again for each row, as the row before may have cleared it. The command is then
        // set directly, because entry methods such as CmdMove drop the selection themselves.
        v.Draw->Graph.GetNode(0)->SetSelected(true);
        v.Command = c.Command;
        v.Redraw();
        EXPECT_EQ(v.Draw->Graph.GetNode(0)->IsSelected(), c.StaysSelected) << int(c.Command);
        EXPECT_EQ(v.PasteReady, 1);
        EXPECT_EQ(v.MarkShown, 0);
        EXPECT_EQ(v.EraseSkip, 0);
    }
}

// Checks that the picture and the drawing agree: a shape too far out for the device is neither
// painted nor added, so no invisible entity is left behind.
TEST_F(Vexa, ArcsAndCirclesBeyondTheSixteenBitRangeAreNeitherDrawnNorMade) {
    const struct {
        uint8_t Command;
        double CentreX;
        bool Made;
    } cases[] = {{cmCircle, 100, true}, {cmCircle, 3000, false}, {cmArc, 100, true}, {cmArc, 3000, false}};
    for (const auto &c : cases) {
        v.Init(600, 800);
        // Init keeps the entities, so the drawing is emptied separately; otherwise the counts
        // would add up from row to row.
        v.Draw->Reset();
        canvas.Clear();
        v.Command = c.Command;
        v.ArcType = 1;
        v.PreviewOn = 0;
        // One set of fields serves both shapes. With the centre at 100, 0 and radius 10, P0 90, 10
        // and P1 110, -10 are corners of the surrounding box, while P2 110, 0 and P3 100, 10 lie
        // on the circle, a quarter turn apart.
        v.P5 = {c.CentreX, 0};
        v.Value1 = 10;
        v.P0 = {c.CentreX - 10, 10};
        v.P1 = {c.CentreX + 10, -10};
        v.P2 = {c.CentreX + 10, 0};
        v.P3 = {c.CentreX, 10};
        // Drawing in pmCopy finishes the shape: it paints it for good and also adds the entity,
        // unlike the XOR band.
        v.DrawPreview(v.P0, v.P1, pmCopy);
        EXPECT_EQ(v.NodeCount(), c.Made ? 1 : 0) << c.CentreX;
        EXPECT_EQ(canvas.CountOf(TOp::Ellipse) + canvas.CountOf(TOp::Arc), c.Made ? 1 : 0);
    }
}

TEST_F(Vexa, FinishedShapesAreOneUndoStepEach) {
    // Entities is the number of separate nodes a finished shape adds: four sides, two crossing
    // lines, six polygon sides.
    const struct {
        std::function<void(TVexa &)> Setup;
        int Entities;
    } cases[] = {
        {[](TVexa &t) {
             t.Command = cmRect, t.P0 = {0, 0}, t.P1 = {4, 3}, t.P2 = {4, 0}, t.P3 = {0, 3};
         },
         4},
        {[](TVexa &t) {
             t.Command = cmCenterMark, t.P0 = {-1, 0}, t.P1 = {1, 0}, t.P2 = {0, -1}, t.P3 = {0, 1};
         },
         2},
        {[](TVexa &t) {
             t.Command = cmPolygon, t.PolygonSides = 6, t.P0 = {0, 0}, t.P1 = {0, 10};
         },
         6},
    };
    for (const auto &c : cases) {
        v.Init(600, 800);
        v.Draw->Reset();
        // A line from before the shape. One undo must take back the whole shape and stop there:
        // for the polygon the count goes from 7 to 1, not to 6 or 0.
        v.Draw->AddLine(0, 50, 50, 60, 60);
        c.Setup(v);
        v.DrawPreview(v.P0, v.P1, pmCopy);
        EXPECT_EQ(v.NodeCount(), 1 + c.Entities);
        v.Undo();
        EXPECT_EQ(v.NodeCount(), 1);
    }
}

TEST_F(Vexa, ObjectSnapHoldsItsPointWhileTheMouseStaysInTheAperture) {
    v.Draw->AddLine(0, 0, 0, 10, 0);
    v.CaptureMode = 3;
    v.SnapMode = cpEndPoint;
    dialogs.HasCursor = true;
    // A quarter unit off the line's end at 10, 0, so the read-out of exactly 10 and 0 can only
    // come from the snap.
    const TCanvasPoint near = pixel(10.25, 0.25);
    dialogs.CursorX = near.X + 30; // the box lies 30, 40 pixels into the screen
    dialogs.CursorY = near.Y + 40;
    v.MouseMove(false, near.X, near.Y);
    ASSERT_EQ(v.Snapped, 1);
    EXPECT_EQ(v.SnapPoint.X, 10.0);
    EXPECT_EQ(v.ReadOut, "  10.00000,     0.00000");
    EXPECT_EQ(drawnIn(clYellow, TOp::Rectangle), 1);
    const TCanvasPoint end = pixel(10, 0);
    ASSERT_EQ(dialogs.Warps.size(), 1u);
    // The cursor is moved in screen coordinates. The object finds the box's offset by comparing
    // the cursor with the mouse position, here 30, 40, and adds it to the pixel of the snapped
    // end.
    EXPECT_EQ(dialogs.Warps[0], std::make_pair(end.X + 30, end.Y + 40));

    canvas.Clear();
    // Two pixels across and one up stay within the aperture of 7, so nothing is redrawn and the
    // read-out keeps the end point, not the mouse position.
    v.MouseMove(false, near.X + 2, near.Y - 1);
    EXPECT_TRUE(canvas.Calls.empty());
    EXPECT_EQ(v.ReadOut, "  10.00000,     0.00000");
}

// A snap that outlived the repaint would replace the clicked point, and the zoom would centre on
// the line's end at 10, 0.
TEST_F(Vexa, ARepaintForgetsTheSnapSoTheNextZoomCentresOnTheClick) {
    v.Draw->AddLine(0, 0, 0, 10, 0);
    v.CaptureMode = 3;
    v.SnapMode = cpEndPoint;
    moveTo(10.25, 0.25);
    ASSERT_EQ(v.Snapped, 1);
    // The page repaints (the snap mark is gone with it), then zooms in at a point far from it.
    v.Redraw();
    EXPECT_EQ(v.Snapped, 0);
    v.CmdZoomIn();
    // Taken before the zoom, as it is the place to click. The same drawing point is converted
    // again afterwards because the view has changed by then, and it may miss the middle by one
    // pixel of rounding.
    const TCanvasPoint at = pixel(-20, 15);
    v.MouseMove(false, at.X, at.Y);
    v.MouseDown(mbLeft, false, at.X, at.Y);
    // The clicked point is now in the middle of the box.
    const TCanvasPoint middle = pixel(-20, 15);
    EXPECT_NEAR(middle.X, 400, 1);
    EXPECT_NEAR(middle.Y, 300, 1);
}

TEST_F(Vexa, PanDragPushesTheViewOnlyOnTheFirstDrag) {
    int repaints = 0;
    v.RepaintHook = [&] { ++repaints; };
    v.CmdPan();
    // The drag moves the view by the distance from the last mouse position, so that position is
    // set first. Each of the two drags adds 10, -5, which makes 20, -10 in all.
    v.MouseX = 100;
    v.MouseY = 100;
    v.MouseMove(true, 110, 95);
    v.MouseMove(true, 120, 90);
    v.MouseMove(false, 130, 90); // no button: no drag
    // One entry for the whole drag, so going back once returns to the view before it and not to a
    // step in its middle.
    EXPECT_EQ(v.Draw->ZoomStack.Count(), 1);
    EXPECT_EQ(v.Draw->View.OrgX, 400 + 20);
    EXPECT_EQ(v.Draw->View.OrgY, 300 - 10);
    EXPECT_EQ(repaints, 2);
    EXPECT_EQ(v.ReadOut, "0.000,  0.000"); // pan shows no position
}

// Uses the drawing functions directly on a default view, without the object. The range must be
// tested before the coordinates become whole pixels, since numbers this large do not fit.
TEST(VexaMarks, MarksOutsideTheDeviceRangeDrawNothing) {
    TRecordingCanvas canvas;
    TViewInfo view;
    uint8_t shown = 1;
    DrawPickMark(canvas, view, pmXor, shown, 7.4, NoPoint, NoPoint);
    DrawSnapMark(canvas, view, pmXor, 7, 1e9, 0);
    DrawTracePointMark(canvas, view, 3000, 0); // 2 * 24100 pixels is beyond the range
    EXPECT_TRUE(canvas.Calls.empty());

    // The default view puts 0, 0 at pixel 100, 400. An aperture of 7.4 is cut to 7 whole pixels,
    // giving a box from 93 to 107 and from 393 to 407; the clear brush leaves the drawing under it
    // visible.
    DrawPickMark(canvas, view, pmXor, shown, 7.4, 0, 0);
    ASSERT_EQ(canvas.CountOf(TOp::Rectangle), 1);
    EXPECT_EQ(canvas.Calls[0].Args, (std::vector<int>{93, 393, 107, 407}));
    EXPECT_EQ(canvas.Calls[0].Brush.Style, bsClear);
    EXPECT_EQ(canvas.CountOf(TOp::LineTo), 2);
    DrawTracePointMark(canvas, view, 0, 0);
    // The trace point's mark keeps its own size of 3 pixels each way, from 97 to 103, whatever the
    // aperture.
    EXPECT_EQ(canvas.Calls.back().Args, (std::vector<int>{97, 397, 103, 403}));
    EXPECT_EQ(canvas.Calls.back().Pen.Color, clYellow);
}

TEST(VexaPolygon, VerticesFromCentreOrBottomSide) {
    // With the centre at 0, 0 and a corner distance of 10, the bottom corners lie at 10 * sin 60 =
    // 8.660254 to each side and 10 * cos 60 = 5 below. Four points come back for three sides
    // because the last repeats the first and closes the outline.
    const auto tri = PolygonVertices({0, 0}, {0, 10}, 3, 0, false, false, 0);
    ASSERT_EQ(tri.size(), 4u);
    // Below the centre, half a side to the left.
    EXPECT_NEAR(tri[0].X, -8.660254, 1e-6);
    EXPECT_NEAR(tri[0].Y, -5.0, 1e-9);
    EXPECT_NEAR(tri[1].X, 8.660254, 1e-6);
    EXPECT_NEAR(tri[3].X, tri[0].X, 1e-12);

    // Here the two points give the bottom side and not the centre. Only the distance across
    // counts: -10, 3 still gives a level side of length 10. The corners turn counter-clockwise, so
    // a side drawn to the left puts the square below it.
    const struct {
        TDoublePoint P1;
        TDoublePoint Third; // the vertex opposite P0
    } cases[] = {{{10, 0}, {10, 10}}, {{-10, 3}, {-10, -10}}};
    for (const auto &c : cases) {
        const auto square = PolygonVertices({0, 0}, c.P1, 4, 1, false, false, 0);
        ASSERT_EQ(square.size(), 5u);
        EXPECT_NEAR(square[2].X, c.Third.X, 1e-9);
        EXPECT_NEAR(square[2].Y, c.Third.Y, 1e-9);
    }
    // Fewer than three sides make no polygon, and a count of two thousand million is refused
    // before any room is made for its corners; both give an empty list, which callers must expect.
    EXPECT_TRUE(PolygonVertices({0, 0}, {1, 1}, 2, 0, false, false, 0).empty());
    EXPECT_TRUE(PolygonVertices({0, 0}, {1, 1}, 2000000000, 0, false, false, 0).empty());
}

// ---- Files, undo and the clipboard ----

TEST_F(Vexa, OpeningAMissingOrUnknownFileChangesNothing) {
    v.Draw->AddLine(0, 0, 0, 10, 0);
    folder.Write("note.txt", "text");
    // One file does not exist and the other has an unknown extension. Both must be refused before
    // the current drawing is touched, so its line and its modified mark remain.
    for (const std::string &file : {folder.File("missing.vxa"), folder.File("note.txt")}) {
        EXPECT_FALSE(v.OpenFile(file));
        EXPECT_EQ(v.NodeCount(), 1);
        EXPECT_EQ(v.Title, "VEXA  -  Noname");
        EXPECT_TRUE(v.FileName.empty());
        EXPECT_TRUE(v.IsModified());
    }
}

TEST_F(Vexa, SaveOpenAndRecoveryKeepTitleAndModifiedFlagTrue) {
    v.Draw->AddLine(0, 0, 0, 10, 0);
    v.Draw->AddCircle(5, 5, 2);
    const std::string file = folder.File("part.vxa");
    ASSERT_TRUE(v.SaveFile(file));
    EXPECT_FALSE(v.IsModified());
    EXPECT_EQ(v.Title, "VEXA  -  " + file);
    EXPECT_EQ(v.FileName, file);

    // Empties the drawing, so the two nodes found after opening must come from the file.
    v.NewFile();
    EXPECT_EQ(v.Title, "VEXA  -  noname file");
    EXPECT_EQ(v.NodeCount(), 0);

    ASSERT_TRUE(v.OpenFile(file));
    EXPECT_EQ(v.NodeCount(), 2);
    EXPECT_FALSE(v.IsModified());
    EXPECT_EQ(v.Title, "VEXA  -  " + file);

    v.NewFile();
    // Reads the same file as OpenFile but does not take over its name, and marks the drawing as
    // modified, so the recovered work still counts as unsaved.
    ASSERT_TRUE(v.LoadRecovery(file));
    EXPECT_EQ(v.NodeCount(), 2);
    EXPECT_TRUE(v.IsModified());
    EXPECT_EQ(v.Title, "VEXA  -  noname file");
}

TEST_F(Vexa, AFailedSaveLeavesTheDrawingModifiedAndSaysSo) {
    v.Draw->AddLine(0, 0, 0, 10, 0);
    // Two ways to fail: a folder that does not exist and an extension that cannot be saved. In
    // neither case may the file name, title or modified mark suggest that the work is on disk.
    for (const std::string &file : {folder.File("no/such/folder/part.vxa"), folder.File("part.txt")}) {
        // Cleared for each file, so exactly one message has to come from each failed save.
        dialogs.Texts.clear();
        EXPECT_FALSE(v.SaveFile(file));
        EXPECT_TRUE(v.IsModified());
        EXPECT_EQ(v.Title, "VEXA  -  Noname");
        EXPECT_TRUE(v.FileName.empty());
        ASSERT_EQ(dialogs.Texts.size(), 1u);
        EXPECT_EQ(dialogs.Texts[0], "Cannot save " + file + ".");
    }
}

TEST_F(Vexa, TheClipboardIsDroppedOnceOneOfItsEntitiesIsRemoved) {
    v.Draw->AddLine(0, 0, 0, 10, 0);
    v.Draw->AddLine(0, 0, 5, 10, 5);
    // The clipboard holds the slot number of an entity and not a copy of it, so it becomes useless
    // once that entity is removed.
    v.Clipboard.Add(0);

    v.Draw->Graph.GetNode(1)->SetSelected(true);
    v.CmdDelete(); // another entity
    EXPECT_EQ(v.ClipboardCount(), 1);
    v.Undo();
    EXPECT_EQ(v.ClipboardCount(), 1);

    v.Draw->Graph.GetNode(0)->SetSelected(true);
    v.CmdDelete();
    EXPECT_EQ(v.ClipboardCount(), 0);

    // Slot 1 still names the second line although slot 0 was emptied: removing an entity does not
    // renumber the others.
    v.Clipboard.Add(1);
    v.Undo(); // brings the first line back: the clipboard still names a live slot
    EXPECT_EQ(v.ClipboardCount(), 1);
    // Removes the first line again. The clipboard names slot 1, so it must survive this just as it
    // survived the undo.
    v.Redo();
    EXPECT_EQ(v.ClipboardCount(), 1);
    // The returned slot is used because the new line need not land behind the last one.
    const int added = v.Draw->AddLine(0, 0, 9, 1, 9);
    v.Clipboard.Clear();
    v.Clipboard.Add(added);
    v.Undo(); // removes the line just added
    EXPECT_EQ(v.ClipboardCount(), 0);
}
