// The mouse-down on the drawing box: the frame every click goes through (world point, snap, pick
// mark, the two buttons, the end of a click) and the line command in its five modes.
#include <cmath>

#include "cadcam/VexaUnit.h"
#include "geometry/FigureUnit.h"

namespace {

constexpr uint8_t anyEntity = 0xFF;
constexpr uint8_t linesOnly = 0x40;

// While one of these runs, MouseDown and MouseMove draw no pick mark, so they ask this before
// drawing one and before erasing one. The window zoom is not among them and keeps its mark.
bool zoomOrPan(uint8_t command) {
    return command == cmPan || command == cmZoomIn || command == cmZoomOut;
}

// Commands whose band a right click simply ends.
bool rightClickEndsBand(uint8_t command) {
    switch (command) {
    case cmNone:
    case cmLine:
    case cmArc:
    case cmCircle:
    case cmRect:
    case cmCenterMark:
    case cmPolygon:
    case cmRotate:
    case cmMove:
    case cmMirror:
    case cmArray:
    case cmInquiry:
    case cmZoomWindow:
    case cmDelete:
    case cmCopy:
    case cmPaste:
    case cmStretch:
    case cmTrace: // their selection windows too: no band may outlive its command
    case cmCode:
        return true;
    default:
        return false;
    }
}

} // namespace

// Runs one click from start to end: erase the pick mark, let the command's handler work on the
// world point, then settle Step, draw the mark at the new place and set the prompt. Handlers
// report back through PreviewOn, KeepCommand, KeepStep, markSuppressed_ and clickEnded_, so the
// first lines reset the flags that hold for a single click.
void TVexa::MouseDown(TMouseButton Button, bool Shift, int X, int Y) {
    (void)Shift;
    RepaintRequest = 0;
    IdleRightClick = 0;
    markSuppressed_ = false;
    clickEnded_ = false;
    TDoublePoint w = worldOf(X, Y);
    MouseX = X;
    MouseY = Y;
    // A click while a snap holds takes the snapped point, not the spot under the mouse, so the
    // entity gets the exact coordinates shown by the snap mark.
    if (CaptureMode == 3 && Snapped)
        w = SnapPoint;
    TCanvas &c = canvas();
    // The mark is drawn in XOR, so drawing it again at LastPoint takes it off. This has to be
    // decided before the handler runs, since Command and Snapped may differ afterwards; the end of
    // the function needs to know what was erased here.
    const bool markErased = !zoomOrPan(Command) && !Snapped;
    if (markErased)
        DrawPickMark(c, Draw->View, pmXor, MarkShown, Aperture, LastPoint.X, LastPoint.Y);

    if (Button == mbLeft) {
        // PreviewOn is read before the handler changes it. A click that found a band and left none
        // has finished the figure, and Step goes back. A click that starts a band, or finishes a
        // line and starts the next band at once, leaves Step to the handler.
        const bool completing = PreviewOn == 1;
        leftClick(w);
        if (completing && PreviewOn == 0) {
            // A picked line stays chosen for the next line.
            const bool keepLine =
                Command == cmLine && (LineType == 1 || LineType == 4 || (LineType == 2 && AngleMode == 2));
            Step = keepLine ? 1 : 0;
        }
    } else if (Button == mbRight) {
        // Ending a zoom window keeps it, so that the next right click gives the interrupted command back.
        const bool keepWindow = PreviewOn == 1 && Command == cmZoomWindow;
        // With a band on the screen a right click takes the band off instead of running the
        // command's own action. The band must be erased while PreviewOn is still 1, because
        // DrawPreview picks the pen by it and adds entities when it is 0.
        if (PreviewOn == 1) {
            if (rightClickEndsBand(Command)) {
                drawBand(pmXor);
                PreviewOn = 0;
                if (Command == cmStretch) {
                    Draw->UnselectAll();
                    RepaintRequest = 1;
                }
                // These two modes hold a picked entity over several lines. Ending the band drops
                // it too: the highlight goes, the points are zeroed and Step 0 asks for a new
                // pick.
                if (Command == cmLine && (LineType == 1 || LineType == 4)) {
                    Draw->UnselectAll();
                    P0 = P1 = P4 = P5 = {};
                    Step = 0;
                }
            }
        } else {
            if (Command == cmNone) {
                IdleRightClick = 1;
                return;
            }
            // Without a band the command's own right click runs, and KeepCommand is cleared after
            // it. A parallel line therefore takes two right clicks to leave: the first ends the
            // band and keeps the command, the second gets here and lets the command go.
            rightClickAction();
            KeepCommand = 0;
            // A handler that has ended the click itself skips the step, mark and prompt work
            // below. If the mark was erased above, LastPoint must still be emptied, or the next
            // move would draw a stray mark while trying to erase one.
            if (clickEnded_) {
                if (markErased)
                    LastPoint = {NoPoint, NoPoint};
                return;
            }
        }
        if (!KeepCommand && !KeepStep && !keepWindow && Command != cmCode) {
            Command = cmNone;
            ClearPicks();
        }
        // KeepStep holds for one right click and is used up here; otherwise the sequence starts
        // over at Step 0.
        if (KeepStep)
            KeepStep = 0;
        else
            Step = 0;
    }

    // The mark follows the click; where it is not drawn, the remembered point must not name a
    // mark the next move would erase.
    if (!zoomOrPan(Command) && !Snapped && !markSuppressed_) {
        DrawPickMark(c, Draw->View, pmXor, MarkShown, Aperture, w.X, w.Y);
        LastPoint = w;
    } else if (markErased) {
        LastPoint = {NoPoint, NoPoint};
    }
    // The prompt is set before the picks are cleared, so the -2 that bisectorClick leaves in Pick1
    // is still there while SetPrompt runs.
    SetPrompt(Command, Step, Prompt);
    if (Step == 0)
        ClearPicks();
}

// Hands the point to the running command. The typed input comes in here as well through
// typedClick, without the frame of MouseDown, so a handler may not count on the mark or on the
// Step reset around it. Commands not listed ignore the left button.
void TVexa::leftClick(const TDoublePoint &w) {
    switch (Command) {
    case cmLine:
        lineClick(w);
        break;
    case cmArc:
        arcClick(w);
        break;
    case cmCircle:
        circleClick(w);
        break;
    case cmRect:
        rectClick(w);
        break;
    case cmCenterMark:
        centreMarkClick(w);
        break;
    case cmPolygon:
        polygonClick(w);
        break;
    case cmNone:
    case cmDelete:
        selectClick(w);
        break;
    case cmRotate:
    case cmMove:
    case cmMirror:
    case cmArray:
    case cmCopy:
        transformClick(w);
        break;
    case cmClip:
        clipClick(w);
        break;
    case cmCorner:
        cornerClick(w);
        break;
    case cmBreak:
        breakClick(w);
        break;
    case cmStretch:
        stretchClick(w);
        break;
    case cmInquiry:
        inquiryClick(w);
        break;
    case cmPaste:
        pasteClick(w);
        break;
    case cmZoomIn:
    case cmZoomOut:
        zoomClick(w);
        break;
    case cmZoomWindow:
        zoomWindowClick(w);
        break;
    case cmTrace:
        traceClick(w);
        break;
    case cmCode:
        codeClick(w);
        break;
    case cmUpDownTrace:
        upDownTraceClick(w);
        break;
    case cmSpecialPoint:
        specialPointClick(w);
        break;
    default:
        break;
    }
}

void TVexa::rightClickAction() {
    // The drawing commands have no action of their own: the frame ends them.
    if (IsViewCommand(Command))
        viewRightClick();
    else if (Command == cmTrace)
        traceRightClick();
    else
        editRightClick();
}

// ---- Band helpers ----

void TVexa::startBand() {
    // Nothing of the new band is on the screen yet. EraseSkip 0 makes the next XOR drawing a
    // no-op, which is the erase that opens the next mouse move; without it that erase would paint
    // a band instead.
    PreviewOn = 1;
    EraseSkip = 0;
}

// Must come before the working points change, since XOR takes the band off only when it is drawn
// with the same points. Afterwards PreviewOn is 0, and the next DrawPreview uses the document's
// pen and adds the entities.
void TVexa::endBand() {
    drawBand(pmXor);
    PreviewOn = 0;
}

// Puts the band back after a click that could not finish the figure, to be called after endBand. A
// band that can be drawn is shown again at once; for one that cannot, the next erase is skipped.
void TVexa::keepBand(bool drawable) {
    PreviewOn = 1;
    if (drawable)
        drawBand(pmXor);
    else
        EraseSkip = 0;
}

// Expects the old band to be ended already: DrawPreview adds the figure only while PreviewOn is 0.
void TVexa::makeAndRestart() {
    DrawPreview(P0, P1, pmCopy);
    startBand();
}

int TVexa::pickAny(const TDoublePoint &w) {
    return Draw->PickNode(canvas(), anyEntity, w.X, w.Y, Aperture, false);
}

// Makes the line P0-P1 after endBand, first cut at the entity under w if asked. The cut moves P1,
// so the length is tested after it. False means that no line was added and the band is back;
// callers then keep their picks for another try.
bool TVexa::addBandLine(const TDoublePoint &w, bool cut) {
    if ((cut && !cutAtPickedEntity(w)) || SameClickPoint(P0, P1)) {
        keepBand(); // no crossing, or a line of no length
        return false;
    }
    DrawPreview(P0, P1, pmCopy);
    return true;
}

// Replaces P1 by the crossing of the line P0-P1 with the entity under w. With no entity hit or no
// crossing it returns false and leaves P1 as it was.
bool TVexa::cutAtPickedEntity(const TDoublePoint &w) {
    const int hit = pickAny(w);
    double x = 0, y = 0;
    if (hit < 0 || !Draw->LineLineIntersection(hit, x, y, P0.X, P0.Y, P1.X, P1.Y))
        return false;
    P1 = {x, y};
    return true;
}

// ---- Line ----

void TVexa::lineClick(const TDoublePoint &w) {
    switch (LineType) {
    case 0:
        twoPointLineClick(w);
        break;
    case 1:
        parallelLineClick(w);
        break;
    case 2:
        angleLineClick(w);
        break;
    case 3:
        bisectorClick(w);
        break;
    case 4:
        tangentNormalLineClick(w);
        break;
    default:
        break;
    }
}

void TVexa::twoPointLineClick(const TDoublePoint &w) {
    if (PreviewOn == 0) {
        if (PointKind == 'S') {
            if (Step == 0) {
                // RefPoint is the base of typed '@' offsets: after a click at (10, 10), typing an
                // offset of 5, 0 ends the line at (15, 10).
                P0 = RefPoint = w;
                ++Step;
            }
        } else {
            const int hit = pickAny(w);
            if (hit < 0)
                return;
            P0 = w;
            P6 = w; // the pick point tells the common tangent which side is meant
            Pick1 = hit;
            FirstPointKind = PointKind;
            ++Step;
        }
        P1 = P0;
        startBand();
        return;
    }
    endBand();
    // A plain end point. If the line is orthogonal and no entity was picked, nothing is set here:
    // P1 keeps the position the last mouse move gave it.
    if (PointKind == 'S') {
        if (Pick1 >= 0)
            updateLineBand(w); // the first point slides on its entity
        else if (LineOrthogonal == 0)
            P1 = w;
    } else {
        const int hit = pickAny(w);
        bool ok = hit >= 0;
        if (ok && Pick1 < 0) {
            if (PointKind == 'P') {
                double param = 0;
                Draw->NearestPointOnNode(hit, P1.X, P0.X, P0.Y, P1.Y, param, false);
            } else {
                TDoublePoint t;
                ok = Draw->TangentLineFromPoint(hit, t, P0, w);
                if (ok)
                    P1 = t;
            }
        } else if (ok) {
            TDoublePoint a, b;
            // Both ends lie on entities. The picks are tried in both orders, and the two result
            // points are swapped along with them, so P0 still belongs to the first pick and P1 to
            // the second.
            if (PointKind == 'P') {
                if (Draw->LineArcTangentPoint(Pick1, hit, a, b))
                    P0 = a, P1 = b;
                else if (Draw->LineArcTangentPoint(hit, Pick1, b, a))
                    P0 = a, P1 = b;
                else
                    ok = false;
            } else {
                ok = Draw->CommonTangents(Pick1, hit, a, b, P6, w);
                if (ok)
                    P0 = a, P1 = b;
            }
        }
        if (!ok) {
            keepBand();
            return;
        }
    }
    // Worked out before ClearPicks touches the picks. Going on starts the next line where this one
    // ended: clicks at (0, 0), (10, 0) and (10, 5) make two lines that share (10, 0). The band is
    // on again, so MouseDown leaves Step alone.
    const bool goOn = PointKind == 'S' && Pick1 < 0 && LineContinue == 1;
    if (!addBandLine(w, false))
        return;
    ClearPicks();
    if (goOn) {
        P0 = P1;
        startBand();
    }
}

// P2-P3 holds the line picked at Step 0. In mode 0 the band starts with that pick and the next
// click gives the offset; in mode 1 one click gives the start and another the end. Value1 and
// Value2 remember the pick point, from which typed input knows the side for a single distance.
void TVexa::parallelLineClick(const TDoublePoint &w) {
    if (PreviewOn == 0) {
        if (Step == 0) {
            const int hit = Draw->PickNode(canvas(), linesOnly, w.X, w.Y, Aperture, true);
            if (hit < 0 || !Draw->LineEndpoints(hit, P2, P3))
                return;
            ++Step;
            if (ParallelMode == 0) {
                P0 = P1 = {};
                if (ParallelBothSides == 1)
                    P4 = P5 = {};
                Value1 = w.X;
                Value2 = w.Y;
                startBand();
                KeepCommand = 1;
            }
        } else if (ParallelMode == 1) {
            P0 = P1 = w;
            ++Step;
            startBand();
            KeepCommand = 1;
        }
        return;
    }
    endBand();
    updateLineBand(w);
    if (ParallelMode == 0) {
        DrawPreview(P0, P1, pmCopy);
        if (ParallelBothSides == 1)
            DrawPreview(P4, P5, pmCopy);
        if (PointKind == 'S' && Pick1 < 0) {
            // Further clicks give further offsets of the same line.
            P0 = P1 = P4 = P5 = {};
            startBand();
        }
        ClearPicks();
        return;
    }
    if (addBandLine(w, ParallelToLine == 1))
        ClearPicks();
}

// In mode 2 the first click picks the reference line into P2-P3, which angleReference reads later.
// MouseDown then returns to Step 1 after a finished line, so the same reference serves again.
void TVexa::angleLineClick(const TDoublePoint &w) {
    if (PreviewOn == 0) {
        if (AngleMode == 2 && Step == 0) {
            const int hit = Draw->PickNode(canvas(), linesOnly, w.X, w.Y, Aperture, true);
            if (hit >= 0 && Draw->LineEndpoints(hit, P2, P3))
                ++Step;
            return;
        }
        P0 = P1 = w;
        ++Step;
        startBand();
        return;
    }
    endBand();
    updateLineBand(w);
    if (addBandLine(w, AngleLineToLine == 1))
        ClearPicks();
}

// Works without a band: the second pick makes the lines at once. PreviewOn stays 0, so DrawPreview
// adds them, and Step is reset here because MouseDown sees no band end.
void TVexa::bisectorClick(const TDoublePoint &w) {
    const int hit = Draw->PickNode(canvas(), linesOnly, w.X, w.Y, Aperture, true);
    if (Step == 0) {
        if (hit >= 0) {
            Pick1 = hit;
            P5 = w;
            ++Step;
        }
        return;
    }
    P4 = w;
    if (hit < 0)
        return;
    double angle = 0;
    if (!Draw->TangentArcTwoLines(Pick1, hit, P5, P4, BisectorLength, P1, P0, angle)) {
        Pick1 = -2; // the prompt asks for the first line again
    } else if (BisectorCount > 1) {
        // The angle is cut into BisectorCount parts, which takes one line fewer: 90 with a count
        // of 3 gives a part of 30 and lines at 30 and 60. Each line is turned from the same start
        // point, so rounding errors do not add up.
        const double part = angle / BisectorCount;
        const TDoublePoint start = P1;
        for (int i = 1; i < BisectorCount; ++i) {
            RotatePoint(start.X, start.Y, P0.X, P0.Y, part * i, P1.X, P1.Y);
            if (i == BisectorCount - 1)
                Pick1 = -999; // the last line closes the undo group
            DrawPreview(P0, P1, pmCopy);
        }
    }
    Step = 0;
    Draw->UnselectAll();
    RepaintRequest = 1;
}

void TVexa::tangentNormalLineClick(const TDoublePoint &w) {
    if (PreviewOn == 0) {
        if (Step == 0) {
            const int hit = Draw->PickNode(canvas(), anyEntity, w.X, w.Y, Aperture, true);
            if (hit >= 0) {
                Pick1 = hit;
                ++Step;
            }
            return;
        }
        P5 = w;
        P0 = P1 = {};
        ++Step;
        startBand();
        return;
    }
    endBand();
    // The end is worked out in a copy, so P0 and P1 still describe the old band if the call fails
    // and keepBand needs them.
    TDoublePoint e = P1;
    P4 = w;
    if (!Draw->LineParallelPerpendicular(Pick1, P5, w, TangentNormal, TangentSymmetric == 1, e, P5)) {
        keepBand();
        return;
    }
    P0 = P5;
    P1 = e;
    addBandLine(w, TangentToLine == 1); // the picked entity stays for the next line
}
