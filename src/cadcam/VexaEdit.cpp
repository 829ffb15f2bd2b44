// Clicks of the commands that select and change existing entities, measure them or change the
// view: selecting by click and window, delete, clip, corner, break, stretch, the transforms and
// arrays, copy and paste, the inquiries, and zoom with the return to the interrupted command.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "cadcam/VexaUnit.h"
#include "geometry/FigureUnit.h"
#include "platform/SysUtils.h"

namespace {

constexpr double ZoomFactor = 1.4;
// An array that would add more shapes than this is refused: a mistyped count would otherwise keep
// the window busy for minutes and fill the memory.
constexpr double MostArrayShapes = 100000;

} // namespace

// ---- Selecting ----

bool TVexa::windowClick(const TDoublePoint &w, bool tracesOnly) {
    // PreviewOn 1 means that the first corner is in P0 and the band is running. Otherwise the
    // click is left to the caller, which false tells it.
    if (PreviewOn != 1)
        return false;
    endBand();
    Draw->SelectByWindow(canvas(), tracesOnly, P0.X, P0.Y, w.X, w.Y);
    Draw->Paint(canvas());
    PreviewOn = 0;
    return true;
}

void TVexa::selectClick(const TDoublePoint &w) {
    if (windowClick(w, false))
        return;
    if (Command == cmNone || Command == cmDelete)
        Draw->DrawOrigin(canvas(), pmXor);
    // A hit is all this click is for; a negative index means that nothing was under it, and the
    // click then opens a selection window.
    if (Draw->PickNode(canvas(), pfAny, w.X, w.Y, Aperture, true) >= 0)
        return;
    // All four points start on the click, so the band begins with no size.
    P0 = P1 = P2 = P3 = w;
    startBand();
}

// ---- Rotate, move, mirror, array and copy ----

void TVexa::transformClick(const TDoublePoint &w) {
    // Step 0 gathers entities until the right click copies them into Selection and moves to step
    // 1; the clicks after that place the transform.
    if (Step == 0) {
        selectClick(w);
        return;
    }
    switch (Command) {
    case cmRotate:
    case cmMove:
        if (Step == 1) {
            // The first click after the selection is the base point; the second one does the work.
            P2 = w;
            ++Step;
            return;
        }
        if (Command == cmRotate) {
            Value2 = LineAngle(w.X, w.Y, P2.X, P2.Y);
            Draw->RotateNodes(Selection, RotateCopy, P2.X, P2.Y, Value2);
        } else {
            // The shift runs from the base point to this click: P2 (10, 10) and w (25, 14) move
            // the entities by (15, 4).
            Draw->MoveNodes(Selection, MoveCopy, w.X - P2.X, w.Y - P2.Y);
        }
        KeepStep = 0;
        break;
    case cmMirror: {
        P2 = w;
        const int axis = Draw->PickNode(canvas(), pfLine, w.X, w.Y, Aperture, false);
        // A click that misses every line leaves the step and the selection as they are, so the
        // user can click again.
        if (axis < 0)
            return;
        Draw->MirrorNodes(Selection, axis, MirrorCopy);
        break;
    }
    case cmArray:
        if (Step == 1) {
            P2 = w;
            // Without rotation two clicks are needed and P2 keeps the first of them; with rotation
            // P2 and w are the same point.
            if (PolarArrayNoRotate == 1) {
                ++Step; // the base point comes next
                return;
            }
        }
        // Counts copies, not items. In mode 0 a count of 6 makes 5 new ones; otherwise a total of
        // 180 with a step of 45 makes 4. A step of zero or less counts as none, which also avoids
        // the division. A refused array still ends the command below.
        if (arrayFits(PolarArrayMode == 0         ? double(PolarArrayCount) - 1
                      : PolarArrayStepAngle > 0.0 ? std::floor(PolarArrayTotalAngle / PolarArrayStepAngle)
                                                  : 0.0))
            Draw->PolarArray(Selection, PolarArrayNoRotate == 1, PolarArrayMode, PolarArrayCount, w.X, w.Y,
                             P2.X, P2.Y, PolarArrayStepAngle, PolarArrayTotalAngle);
        break;
    case cmCopy:
        P2 = w;
        // P6 keeps the base point for pasteClick, which measures its shift from there. The
        // entities are already in Clipboard from the right click, so the command can end here.
        P6 = P2;
        Step = 0;
        Command = cmNone;
        Draw->UnselectAll();
        SetPrompt(Command, Step, Prompt);
        RepaintRequest = 1;
        return;
    default:
        return;
    }
    Step = 0;
    Selection.Clear();
    RepaintRequest = 1;
}

bool TVexa::arrayFits(double copies) {
    // The limit itself is allowed: 400 copies of 250 shapes pass, 401 do not.
    if (copies * Selection.Count() <= MostArrayShapes) // false for no number too
        return true;
    Dialogs().ShowWarning("Too many array items: at most 100000 shapes can be made at once.");
    return false;
}

void TVexa::editRightClick() {
    switch (Command) {
    case cmDelete:
        Draw->DeleteSelected(canvas());
        dropStaleClipboard();
        return;
    case cmRotate:
    case cmMove:
    case cmMirror:
    case cmArray:
        // The right click only closes the selecting step; once the placing clicks have begun it
        // does nothing here.
        if (Step != 0)
            return;
        Draw->GetSelected(Selection);
        if (Selection.Count() == 0)
            return; // nothing chosen: the command ends
        // This array is described by its settings alone, so it is made at once and needs no
        // placing clicks.
        if (Command == cmArray && ArrayType == 1) {
            // 3 rows of 4 make 11 copies, since the original fills one place. The product is taken
            // in double because large counts could overflow an int.
            if (arrayFits(double(RectArrayRows) * RectArrayColumns - 1))
                Draw->RectArray(Selection, RectArrayRows, RectArrayColumns, RectArrayRowDistance,
                                RectArrayColumnDistance, RectArrayAngle);
            Step = 0;
            Selection.Clear();
            RepaintRequest = 1;
            clickEnded_ = true; // the command stays for the next selection
            return;
        }
        Step = 1;
        KeepStep = 1;
        return;
    case cmCopy:
        if (Step != 0)
            return;
        // Replaces the clipboard's contents; with nothing selected it stays empty and the step
        // does not advance.
        Draw->GetSelected(Clipboard);
        if (Clipboard.Count() > 0) {
            Step = 1;
            KeepStep = 1;
        }
        return;
    case cmInquiry:
        if (InquiryMode != 3)
            return;
        Draw->GetSelected(Selection);
        // The inquiry ends here even when nothing was selected; InquiryReady is raised only when
        // there are lines to show.
        Command = cmNone;
        if (Selection.Count() > 0) {
            Draw->ListProperties(Selection, InquiryLines);
            InquiryReady = 1;
        }
        return;
    default:
        return;
    }
}

// ---- Clip, corner, break, stretch, paste ----

void TVexa::clipClick(const TDoublePoint &w) {
    Draw->Trim(canvas(), w.X, w.Y, Aperture);
    Draw->Paint(canvas());
}

void TVexa::cornerClick(const TDoublePoint &w) {
    TCanvas &c = canvas();
    // Modes 1 and 3 work on the whole chain of lines around one clicked line, so a single click is
    // enough. The remaining modes take two clicks.
    const bool multi = CornerMode == 1 || CornerMode == 3;
    if (Step == 0 && multi) {
        const int hit = Draw->PickNode(c, pfLine, w.X, w.Y, Aperture, false);
        if (hit < 0)
            return;
        if (Draw->CollectLineChain(hit, Selection) != 0) {
            if (CornerMode == 1)
                Draw->CornerChain(Selection, CornerMode, MultiFilletRadius, 0);
            else
                Draw->CornerChain(Selection, CornerMode, MultiChamferLength, MultiChamferAngle);
            RepaintRequest = 1;
        }
        return;
    }
    if (multi || CornerMode > 4)
        return;
    // Chamfers join lines only; their second line is not highlighted.
    const bool chamfer = CornerMode == 2;
    if (Step == 0) {
        const int hit = Draw->PickNode(c, chamfer ? pfLine : pfAny, w.X, w.Y, Aperture, true);
        if (hit < 0)
            return;
        // Both the entity and the place where it was clicked are kept, because Corner receives the
        // two click points as well.
        Pick1 = hit;
        P2 = w;
        ++Step;
        return;
    }
    const int hit = Draw->PickNode(c, chamfer ? pfLine : pfAny, w.X, w.Y, Aperture, !chamfer);
    if (hit < 0)
        return;
    P3 = w;
    switch (CornerMode) {
    case 0:
        Draw->Corner(Pick1, hit, CornerMode, FilletTrimMode, P2, P3, FilletRadius, 0);
        break;
    case 2:
        Draw->Corner(Pick1, hit, CornerMode, ChamferTrimMode, P2, P3, ChamferLength, ChamferAngle);
        break;
    default:
        // Mode 4 arrives here and passes no trim mode and no size.
        Draw->Corner(Pick1, hit, CornerMode, 0, P2, P3, 0, 0);
        break;
    }
    RepaintRequest = 1;
    // Command is left alone, so the next click starts another pair.
    Step = 0;
    markSuppressed_ = true;
}

void TVexa::breakClick(const TDoublePoint &w) {
    if (Step == 0) {
        const int hit = Draw->PickNode(canvas(), pfAny, w.X, w.Y, Aperture, true);
        if (hit >= 0) {
            Pick1 = hit;
            ++Step;
        }
        return;
    }
    // When the break fails, the step stays at 1 and another point on the same entity can be tried.
    if (Draw->BreakNode(Pick1, Intersections, w.X, w.Y, BreakMode)) {
        Step = 0;
        RepaintRequest = 1;
    }
}

void TVexa::stretchClick(const TDoublePoint &w) {
    // PreviewOn, not Step, tells the two clicks apart: the first takes hold of a handle, the
    // second drops it.
    if (PreviewOn == 0) {
        const int hit = Draw->PickNode(canvas(), pfAny, w.X, w.Y, Aperture, true);
        if (hit < 0)
            return;
        // Also fills P5, Value1 and P2 for the band; 0 means that the click took hold of no
        // handle.
        const int handle = Draw->StretchPick(hit, P5.X, P5.Y, Value1, P2, w.X, w.Y);
        if (handle == 0)
            return;
        // Pick1 holds the handle here and Pick2 the entity, unlike in the corner and break
        // commands, where Pick1 is the entity.
        Pick1 = handle;
        Pick2 = hit;
        P3 = P2;
        circleBox();
        ++Step;
        startBand();
        KeepCommand = 1;
        return;
    }
    endBand();
    TDoublePoint target = w;
    // Handle 3 goes to the click itself; for other handles the click is first brought to the
    // nearest point on the entity.
    if (Pick1 != 3) {
        double param = 0;
        Draw->NearestPointOnNode(Pick2, target.X, w.X, w.Y, target.Y, param, false);
    }
    Draw->StretchEndpoint(Pick2, Pick1, canvas(), target.X, target.Y);
    PreviewOn = 0;
    Draw->UnselectAll();
    RepaintRequest = 1;
}

void TVexa::pasteClick(const TDoublePoint &w) {
    // The shift is measured from the copy's base point: P6 (5, 5) and w (20, 5) give (15, 0). The
    // 1 stands where transformClick passes MoveCopy. The clipboard is not emptied, so further
    // clicks paste again.
    Draw->MoveNodes(Clipboard, 1, w.X - P6.X, w.Y - P6.Y);
    Step = 0;
    Redraw();
    RepaintRequest = 1;
}

// ---- Inquiries ----

void TVexa::inquiryClick(const TDoublePoint &w) {
    TCanvas &c = canvas();
    if (InquiryMode == 1) {
        if (Step == 0) {
            P2 = w;
            ++Step;
            return;
        }
        P3 = w;
        // The command is ended before the message, because a modal box runs its own event loop and
        // other code can see this state meanwhile.
        Step = 0;
        Command = cmNone;
        MeasuredDistance = Distance(P2.X, P2.Y, P3.X, P3.Y);
        Dialogs().ShowInformation(
            Format("Distance = %9.5f，ΔX=%9.5f，ΔY=%9.5f", MeasuredDistance, P3.X - P2.X, P3.Y - P2.Y));
        return;
    }
    if (InquiryMode == 3) {
        selectClick(w);
        return;
    }
    if (InquiryMode != 2)
        return;
    if (AngleInquiryMode == 0) {
        P2 = w;
        const int hit = Draw->PickNode(c, pfArc, w.X, w.Y, Aperture, true);
        if (hit < 0)
            return;
        Value1 = Draw->ArcCentralAngle(hit);
        // The angle and property inquiries do not open a window here; they leave their text in
        // InquiryLines and raise InquiryReady.
        InquiryLines.assign({"Central angle：" + FloatToStr(Value1)});
        InquiryReady = 1;
        Command = cmNone;
        return;
    }
    const int hit = Draw->PickNode(c, pfLine, w.X, w.Y, Aperture, true);
    if (hit < 0)
        return;
    if (Step == 0) {
        Pick2 = hit;
        P2 = w;
        ++Step;
        return;
    }
    P3 = w;
    Value1 = Draw->AngleOfTwoLines(Pick2, hit, P2, P3);
    InquiryLines.assign({"Angle of two lines：" + FloatToStr(Value1)});
    Step = 0;
    InquiryReady = 1;
    Command = cmNone;
}

// ---- View ----

// The world point w comes to the middle of the paint box.
void TVexa::zoomClick(const TDoublePoint &w) {
    // The old view is stored before anything changes, so that it can be returned to.
    Draw->PushZoom();
    Draw->SetScale(Command == cmZoomIn ? Draw->View.Scale * ZoomFactor : Draw->View.Scale / ZoomFactor);
    int sx = 0, sy = 0;
    // Converted after the new scale is set, because the point's pixel moves with it. In a view 800
    // wide, a point now at 500 needs a pan of -100.
    WorldToScreen(sx, sy, Draw->View, w.X, w.Y);
    Draw->Pan(ViewWidth / 2 - sx, ViewHeight / 2 - sy);
}

void TVexa::zoomWindowClick(const TDoublePoint &w) {
    if (PreviewOn == 0) {
        P0 = P1 = P2 = P3 = w;
        startBand();
        return;
    }
    const double dx = std::fabs(w.X - P0.X), dy = std::fabs(w.Y - P0.Y);
    if (dx < 0.0001 || dy < 0.0001)
        return; // a window of no width or height: the band stays
    // Comes after the size test, so a refused window stores no view.
    Draw->PushZoom();
    endBand();
    // The smaller ratio fits the whole window: 40 by 10 units in 800 by 600 pixels give 20 and 60,
    // and 20 is used.
    Draw->SetScale(std::min(ViewWidth / dx, ViewHeight / dy));
    int sx = 0, sy = 0;
    WorldToScreen(sx, sy, Draw->View, (w.X + P0.X) / 2, (w.Y + P0.Y) / 2);
    Draw->Pan(ViewWidth / 2 - sx, ViewHeight / 2 - sy);
    PreviewOn = 0;
}

void TVexa::viewRightClick() {
    ViewChanged = 1;
    // Tested before EndViewCommand, which replaces Command.
    if (Command == cmZoomWindow)
        RepaintRequest = 1;
    EndViewCommand();
    KeepCommand = 1;
    clickEnded_ = true;
}

void TVexa::EndViewCommand() {
    if (!IsViewCommand(Command))
        return;
    // Gives back what startViewCommand stored; a view command is never resumed, so the result is
    // then no command.
    Command = IsViewCommand(PrevCommand) ? uint8_t(cmNone) : PrevCommand;
    Step = SavedStep;
    PreviewOn = SavedPreview;
    P0 = P7;
    P1 = P8;
    P2 = P9;
    P3 = P10;
    // The view is painted afresh: the band comes back with the next move, nothing to erase.
    EraseSkip = 0;
}
