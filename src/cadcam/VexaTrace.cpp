// The trace command (contour, cut direction, offset side, wire start, partition and wire end), the
// code command and its program file, the upper/lower trace and the special points of a trace.
#include <cmath>

#include "cadcam/VexaUnit.h"
#include "drawing/OptionFile.h"
#include "drawing/VexaGlobals.h"
#include "geometry/FigureUnit.h"
#include "platform/Paths.h"

namespace {

// Two clicks closer than this in both coordinates give no direction.
constexpr double PickDistinct = 0.01;

} // namespace

TDoublePoint TVexa::rawMousePoint() const {
    return worldOf(MouseX, MouseY);
}

void TVexa::traceClick(const TDoublePoint &w) {
    TCanvas &c = canvas();
    switch (Step) {
    case 0: {
        if (windowClick(w, false)) {
            // Every closed contour of the window gets its trace.
            Draw->AutoTraces(Selection);
            Command = cmNone;
            RepaintRequest = 1;
            return;
        }
        TraceFirstClick = w;
        SavedCutInPointMode = CutInPointMode;
        // A new contour never inherits the partition of the one before.
        TracePartitionIndex = -1;
        const int hit = Draw->PickNode(c, pfNoTrace, w.X, w.Y, Aperture, true);
        if (hit < 0) {
            P0 = P1 = P2 = P3 = w;
            startBand();
            return;
        }
        ++Step;
        P0 = w;
        Draw->DrawTraceMarker(hit, P0, c, P3, P1);
        P2 = P1;
        TraceFirstIndex = hit;
        return;
    }
    case 1: {
        TraceDirClick = rawMousePoint();
        if (std::fabs(TraceDirClick.X - TraceFirstClick.X) < PickDistinct &&
            std::fabs(TraceDirClick.Y - TraceFirstClick.Y) < PickDistinct) {
            Dialogs().ShowWarning("Pick direction error!");
            return;
        }
        int direction = 0;
        ChainKind = Draw->ChainContour(TraceFirstIndex, P0, w.X, w.Y, P1.X, P1.Y, P1, Selection, direction);
        ChainClosed = uint8_t(direction);
        ++Step;
        P5 = w;
        RepaintRequest = 1;
        return;
    }
    case 2: {
        TraceOffsetClick = rawMousePoint();
        const bool nearDir = std::fabs(TraceOffsetClick.X - TraceDirClick.X) <= PickDistinct &&
                             std::fabs(TraceOffsetClick.Y - TraceDirClick.Y) <= PickDistinct;
        if (nearDir || IsPointNearLine(P2.X, P2.Y, P3.X, P3.Y, TraceOffsetClick.X, TraceOffsetClick.Y)) {
            Dialogs().ShowWarning("Pick offset error!");
            RepaintRequest = 1;
            return;
        }
        ++Step;
        // The wire goes to the side of the cut direction the operator clicked (world axes, Y up).
        double dx = 0, dy = 0;
        if (!Draw->CutDirectionAt(TraceFirstIndex, ChainClosed, P2, P3, dx, dy)) {
            dx = P5.X - P2.X;
            dy = P5.Y - P2.Y;
        }
        // A closed contour is cut on the side of it the click lies on, inside or outside, wherever
        // the click lies against the picked entity's own line; an open chain by the marker.
        uint8_t side = 0;
        bool inside = false;
        if (ChainKind == 2 && Draw->ClosedContourSide(Selection, P2, dx, dy, TraceOffsetClick, side, inside)) {
            OffsetSide = side;
            OffsetType = inside ? 1 : 0;
        } else {
            OffsetSide = OffsetSideOfClick(P2, dx, dy, TraceOffsetClick);
            OffsetType = Draw->ContourInsideTest(Selection, TraceOffsetClick.X, TraceOffsetClick.Y) ? 1 : 0;
        }
        RepaintRequest = 1;
        return;
    }
    case 3:
        if (ChainKind == 1) {
            P2 = w;
            DrawTracePointMark(c, Draw->View, P2.X, P2.Y);
            Step = 5; // an open chain has no partition
        } else if (CutInPointMode && CutInMode == 2) {
            double param = 0;
            if (Draw->PickTraceStart(Selection, c, param, P5.Y, P5.X, false, Aperture, w.X, w.Y)) {
                CutInPointMode = 0;
                DrawTracePointMark(c, Draw->View, P5.X, P5.Y);
            }
        } else {
            P2 = w;
            DrawTracePointMark(c, Draw->View, P2.X, P2.Y);
            ++Step;
        }
        return;
    case 4: {
        double param = 0;
        if (Draw->PickTraceStart(Selection, c, param, P4.Y, P4.X, true, Aperture, w.X, w.Y)) {
            ++Step;
            DrawTracePointMark(c, Draw->View, P4.X, P4.Y);
        }
        return;
    }
    case 5:
        P3 = w;
        MakeTrace(true);
        RepaintRequest = 1;
        return;
    default:
        return;
    }
}

void TVexa::traceRightClick() {
    if (Step != 4)
        return; // the frame ends the command
    MakeTrace(false);
    Redraw();
    SetPrompt(Command, Step, Prompt);
    KeepCommand = 1;
    clickEnded_ = true;
}

void TVexa::MakeTrace(bool WithEndPoint) {
    TCanvas &c = canvas();
    if (WithEndPoint)
        DrawTracePointMark(c, Draw->View, P3.X, P3.Y);
    NewTrace = std::make_unique<TTraceNode>();
    if (Draw->MakeTrace(P2, P5, P4, P3, P0, P1, ChainKind, ChainClosed, Selection, WithEndPoint, CutInMode,
                        OffsetSide, *NewTrace)) {
        NewTrace->OffType = OffsetType;
        const int index = Draw->AddTrace(std::move(NewTrace), false, 1);
        if (index >= 0) {
            // A trace without its own section would be cut with whatever the slot's section holds.
            bool optionsKept = CopyTraceOption(-1, index);
            if (SameRadius && !Draw->CopyTraceToSameRadius(Selection, index))
                optionsKept = false;
            if (!optionsKept)
                Dialogs().ShowWarning(CannotWriteFileText(OptionFileName()));
            if (TGraphNode *node = Draw->Graph.GetNode(index)) {
                static_cast<TTraceNode *>(node)->OptionIndex = index;
                node->Draw(c, Draw->View, false);
            }
        }
    }
    Step = 0;
    CutInPointMode = SavedCutInPointMode;
    NewTrace.reset();
}

void TVexa::DrawCutArrow() {
    Draw->DrawArrow(P2, P3, canvas());
}

void TVexa::codeClick(const TDoublePoint &w) {
    if (windowClick(w, true)) {
        Draw->GetSelected(Selection);
        return;
    }
    const int hit = Draw->PickNode(canvas(), pfTrace, w.X, w.Y, Aperture, true);
    if (hit >= 0) {
        Selection.Add(hit);
        return;
    }
    P0 = P1 = P2 = P3 = w;
    startBand();
}

bool TVexa::SaveCode(const std::string &File) {
    if (Selection.Count() == 0)
        return false;
    if (!Draw->MakeCode(Selection, File, VexaAppPath))
        return false;
    Draw->UnselectAll();
    Command = cmNone;
    Step = 0;
    SetPrompt(Command, Step, Prompt);
    return true;
}

void TVexa::upDownTraceClick(const TDoublePoint &w) {
    const int hit = Draw->PickNode(canvas(), pfTrace, w.X, w.Y, Aperture, true);
    if (hit < 0)
        return;
    if (Step == 0) {
        Pick2 = hit;
        ++Step;
        return;
    }
    Step = 0;
    if (Draw->CombineTraces(Pick2, hit)) {
        Command = cmNone;
        Draw->UnselectAll();
        Draw->Paint(canvas());
    }
}

void TVexa::specialPointClick(const TDoublePoint &w) {
    const int hit = Draw->PickNode(canvas(), pfTrace, w.X, w.Y, Aperture, false);
    if (hit < 0)
        return;
    int value = 0, radiusMode = 0;
    double amount = 0, radius = 0;
    switch (SpecialPointType) {
    case 0:
        amount = PausePointValue;
        break;
    case 1:
        value = TaperPointDirection;
        amount = TaperPointAngle;
        radius = TaperPointRadius;
        radiusMode = TaperPointRadiusMode;
        break;
    case 2:
        value = EparPointNumber;
        break;
    case 4:
        value = ClearAnglePoint;
        break;
    default:
        break;
    }
    Draw->EditTrace(hit, value, w.X, w.Y, radiusMode, amount, radius, canvas(), SpecialPointType);
}
