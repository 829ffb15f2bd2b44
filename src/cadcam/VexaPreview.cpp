// The rubber band between clicks: the mouse move with object snap, pick mark, pan drag and
// read-out, the update of the working points by command, and the figure drawn in XOR for the band
// or in the document's pen for good (which adds the entities).
#include <cmath>

#include "cadcam/VexaUnit.h"
#include "geometry/FigureUnit.h"
#include "platform/SysUtils.h"

namespace {

TCanvasPoint screenOf(const TViewInfo &view, const TDoublePoint &p) {
    TCanvasPoint s;
    WorldToScreen(s.X, s.Y, view, p.X, p.Y);
    return s;
}

// Commands whose band is the selection or zoom window.
bool windowBand(uint8_t command) {
    // Tested first in both updateBand and DrawPreview. A command listed here gets the plain window
    // rectangle and returns before the code that adds entities, so its band leaves nothing in the
    // drawing.
    switch (command) {
    case cmNone:
    case cmRotate:
    case cmMove:
    case cmMirror:
    case cmArray:
    case cmInquiry:
    case cmZoomWindow:
    case cmDelete:
    case cmTrace:
    case cmCode:
    case cmCopy:
        return true;
    default:
        return false;
    }
}

bool zoomOrPan(uint8_t command) {
    return command == cmPan || command == cmZoomIn || command == cmZoomOut;
}

} // namespace

void TVexa::MouseMove(bool Shift, int X, int Y) {
    int cx = X, cy = Y;
    // If the cursor position cannot be had, the box coordinates stand in for it, and the offset
    // handed to SnapPoint below becomes 0, 0. Otherwise a cursor at (740, 420) with the mouse at
    // (500, 300) in the box gives 240, 120.
    if (!Dialogs().GetCursorPos(cx, cy)) {
        cx = X;
        cy = Y;
    }
    CursorPos = {cx, cy};
    TDoublePoint w = worldOf(X, Y);
    TCanvas &c = canvas();
    const TViewInfo &view = Draw->View;

    // A snapped point holds until the mouse leaves its aperture.
    if (CaptureMode == 3 && Snapped) {
        // Dividing by the scale turns the aperture into world units: 10 at a scale of 2 reaches 5
        // units to each side. While the mouse is inside, the whole move is ignored, so mark,
        // read-out and band stay at the snapped point.
        const double half = Aperture / view.Scale;
        if (PointInRect(w.X, w.Y, SnapPoint.X - half, SnapPoint.Y - half, SnapPoint.X + half,
                        SnapPoint.Y + half))
            return;
    }
    if (!zoomOrPan(Command)) {
        // Two XOR drawings move the mark: the first removes it at the old point, the second shows
        // it at the new one. LastPoint must name what is on the screen, or the next move leaves a
        // trace.
        DrawPickMark(c, view, pmXor, MarkShown, Aperture, LastPoint.X, LastPoint.Y);
        DrawPickMark(c, view, pmXor, MarkShown, Aperture, w.X, w.Y);
        LastPoint = w;
    }
    if (CaptureMode == 3 && !zoomOrPan(Command)) {
        // Getting here with Snapped set means that the mouse has left the aperture, so the old
        // snap mark is erased before a new snap is tried.
        if (Snapped)
            DrawSnapMark(c, view, pmXor, Aperture, SnapPoint.X, SnapPoint.Y);
        Snapped = 0;
        double sx = 0, sy = 0;
        if (Draw->SnapPoint(X, Y, sx, sy, Intersections, cx - X, cy - Y, SnapMode, Aperture)) {
            SnapPoint = {sx, sy};
            w = SnapPoint;
            // The pick mark was drawn a few lines above. Drawing it once more removes it, as the
            // snap mark takes its place, and LastPoint is emptied to say that none is shown.
            DrawPickMark(c, view, pmXor, MarkShown, Aperture, LastPoint.X, LastPoint.Y);
            LastPoint = {NoPoint, NoPoint};
            DrawSnapMark(c, view, pmXor, Aperture, SnapPoint.X, SnapPoint.Y);
            Snapped = 1;
        }
    }
    if (Shift && Command == cmPan) {
        // The view is saved once, on the first move of the drag, so that going back undoes the
        // whole drag and not its last small step.
        if (FirstDrag) {
            Draw->PushZoom();
            FirstDrag = 0;
        }
        Draw->Pan(X - MouseX, Y - MouseY);
        if (RepaintHook)
            RepaintHook();
        else
            Redraw();
        // The base moves along with the mouse, so each step pans by the new part alone: a drag
        // from 100 over 103 to 110 pans by 3 and then by 7.
        MouseX = X;
        MouseY = Y;
    }
    // Written before the band is updated, because a line or a circle about a centre replaces the
    // coordinates by its own lengths.
    if (Command != cmPan)
        ReadOut = Format("%10.5f,  %10.5f", w.X, w.Y);
    // The order matters: erase with the old points, compute the new ones, draw again. If the
    // update finds no figure, nothing is drawn, and the next erase has to be skipped.
    if (PreviewOn == 1) {
        drawBand(pmXor);
        if (updateBand(w))
            drawBand(pmXor);
        else
            EraseSkip = 0; // nothing of the band is on the screen now
    }
}

// The skip is used up here for the band as a whole. The two-sided parallel draws two lines; if the
// test were left to DrawPreview, the first line would use up the skip and the second would be
// painted as a leftover.
void TVexa::drawBand(int penMode) {
    if (penMode == pmXor && EraseSkip == 0) {
        EraseSkip = 1;
        return;
    }
    DrawPreview(P0, P1, penMode);
    if (Command == cmLine && LineType == 1 && ParallelMode == 0 && ParallelBothSides == 1)
        DrawPreview(P4, P5, penMode);
}

// Moves the working points to the mouse for the running command, and draws nothing itself. False
// says that these points give no figure, and MouseMove then leaves the band off the screen.
bool TVexa::updateBand(const TDoublePoint &w) {
    if (windowBand(Command) || (Command == cmRect && RectType == 0)) {
        // P0 stays as the fixed corner and P1 is the opposite one. With P0 at (0, 0) and the mouse
        // at (4, 3), P2 becomes (4, 0) and P3 (0, 3), and the outline runs P0, P2, P1, P3 and
        // back.
        P1 = w;
        P2 = {P1.X, P0.Y};
        P3 = {P0.X, P1.Y};
        return true;
    }
    switch (Command) {
    case cmLine:
        return updateLineBand(w);
    case cmArc:
        return updateArcBand(w);
    case cmCircle:
        return updateCircleBand(w);
    case cmRect:
        // A rectangle of given size hangs on the mouse: all four corners are computed from
        // position, angle, length and width.
        if (RectType == 1) {
            P4 = w;
            RectangleCorners(P4, RectPosition, RectAngle, RectLength, RectWidth, P0, P1, P2, P3);
        }
        return true;
    case cmCenterMark: {
        // Half the length goes to each side: a length of 10 about (20, 5) runs from 15 to 25
        // across and from 0 to 10 upwards. P0-P1 is the level line, P2-P3 the upright one.
        const double h = CentreLineLength / 2;
        P0 = {w.X - h, w.Y};
        P1 = {w.X + h, w.Y};
        P2 = {w.X, w.Y - h};
        P3 = {w.X, w.Y + h};
        return true;
    }
    case cmPolygon:
        P1 = w;
        return true;
    case cmStretch:
        updateStretchBand(w);
        return true;
    default:
        return true;
    }
}

// Serves the mouse move and the clicks alike: a click handler ends the band and calls this with
// the click point, so the line added follows the same rule as the band. Change a mode here and
// both change.
bool TVexa::updateLineBand(const TDoublePoint &w) {
    switch (LineType) {
    case 0:
        if (Pick1 >= 0) {
            // The first point slides on its entity.
            P1 = w;
            if (FirstPointKind == 'P') {
                double param = 0;
                Draw->NearestPointOnNode(Pick1, P0.X, w.X, w.Y, P0.Y, param, false);
            } else if (FirstPointKind == 'T') {
                TDoublePoint t;
                // If there is no tangent from the mouse point, P0 keeps its last place and the
                // band goes on from there.
                if (Draw->TangentLineFromPoint(Pick1, t, w, P0))
                    P0 = t;
            }
        } else if (LineOrthogonal == 1) {
            OrthoPoint(w.X, w.Y, P0.X, P0.Y, OrthoLength, LineLengthMode == 1, P1);
        } else {
            P1 = w;
        }
        ReadOut = Format("△X = %9.5f, △Y = %9.5f", P1.X - P0.X, P1.Y - P0.Y);
        return true;
    case 1:
        if (ParallelMode == 0) {
            // The mouse position is remembered because a single typed distance is laid off on the
            // side where the band was last.
            Value1 = w.X;
            Value2 = w.Y;
            ParallelLineThroughPoint(P2.X, P2.Y, P3.X, P3.Y, w.X, w.Y, P0.X, P0.Y, P1.X, P1.Y);
            if (ParallelBothSides == 1) {
                TDoublePoint m;
                // The second line passes through the mouse point mirrored in the picked line. With
                // that line on the x axis and the mouse at (3, 2), the mirrored point is (3, -2),
                // and the parallels lie at 2 and -2.
                MirrorPoint(w.X, w.Y, P2.X, P2.Y, P3.X, P3.Y, m.X, m.Y);
                ParallelLineThroughPoint(P2.X, P2.Y, P3.X, P3.Y, m.X, m.Y, P4.X, P4.Y, P5.X, P5.Y);
            }
        } else {
            // P0 is fixed and the mouse sets only the length: with the picked line along the x
            // axis, P0 at (0, 5) and the mouse at (7, 9), the end is (7, 5).
            PerpendicularFootOnParallel(P2.X, P2.Y, P3.X, P3.Y, P0.X, P0.Y, w.X, w.Y, P1.X, P1.Y);
        }
        return true;
    case 2: {
        P4 = w;
        TDoublePoint r1, r2;
        angleReference(r1, r2);
        FootOnAngledLine(r1.X, r1.Y, r2.X, r2.Y, AngleLineAngle, P0.X, P0.Y, w.X, w.Y, P1.X, P1.Y);
        return true;
    }
    case 4: {
        // The line starts at the point given and ends at the foot of the mouse; laid symmetric,
        // the end is the point reflected through that foot.
        P4 = w;
        TDoublePoint e = P1;
        // On failure P0 and P1 stay as they are, so the band remains at its last good position and
        // is still erased correctly on the next move.
        if (Draw->LineParallelPerpendicular(Pick1, P5, P4, TangentNormal, TangentSymmetric == 1, e, P5)) {
            P0 = P5;
            P1 = e;
        }
        return true;
    }
    default:
        return true;
    }
}

// Gives two points of the line from which the angle is measured: the y axis in mode 1, the picked
// line in mode 2, otherwise the x axis. Typed input uses just their direction, shifting the turned
// point from r1 to P0. Mode 2 needs P2 and P3 filled by the pick first.
void TVexa::angleReference(TDoublePoint &r1, TDoublePoint &r2) const {
    if (AngleMode == 1) {
        r1 = {0, 50};
        r2 = {0, 100};
    } else if (AngleMode == 2) {
        r1 = P2;
        r2 = P3;
    } else {
        r1 = {50, 0};
        r2 = {100, 0};
    }
}

// Leaves the arc in a common form for drawArcFigure: P0 and P1 the corners of the circle's box, P5
// the centre, Value1 the radius, P2 and P3 the ends. The types differ in which point follows the
// mouse and which values are worked out from it.
bool TVexa::updateArcBand(const TDoublePoint &w) {
    switch (ArcType) {
    case 0: {
        P3 = w;
        bool ok = false;
        if (Pick1 < 0) {
            ok = ArcThreePoints(P2, P4, P3, P0, P1, P5, Value1);
        } else if (Pick2 < 0) {
            // Tangent to the picked line at its first end, through the second point and the mouse.
            ok = Draw->CircleTangentTo1(Pick1, 2, false, P4, P3, TangentSel1, TangentSel2, Value1, P5, P0,
                                        P1) &&
                 Draw->PickedLineIntersection(Pick1, P2, P5.X, P5.Y, Value1);
        } else {
            // With two lines picked the circle touches both and goes through the mouse point. The
            // touching points become P2 and P4, and each call relies on the centre and radius
            // found by the first, so the order of the chain must stay.
            ok = Draw->CircleTangentTo2(Pick1, Pick2, 2, false, P3, P3, TangentSel1, TangentSel2, Value1, P5,
                                        P0, P1) &&
                 Draw->PickedLineIntersection(Pick1, P2, P5.X, P5.Y, Value1) &&
                 Draw->PickedLineIntersection(Pick2, P4, P5.X, P5.Y, Value1);
        }
        if (!ok)
            P0 = P1 = {};
        return ok;
    }
    case 1:
        // Only the end moves; box, centre, radius and start are left as they stand.
        P3 = w;
        return true;
    case 2:
        // The same three-point arc as type 0 with the roles changed: here the ends P2 and P3 are
        // fixed and the mouse is the point between them. Three points in one line give no circle,
        // so the box is emptied and no band is shown.
        P4 = w;
        if (!ArcThreePoints(P2, P4, P3, P0, P1, P5, Value1)) {
            P0 = P1 = {};
            return false;
        }
        return true;
    case 3:
        P5 = w;
        Value1 = ArcRadius;
        ArcFromCentreAngles(P5, ArcRadius, ArcStartAngle, ArcEndAngle, P0, P1, P2, P3);
        return true;
    case 4:
        P3 = w;
        ArcFromChordAngle(P2, P3, ArcCentralAngle, P5, Value1, P0, P1);
        return true;
    case 5:
        P2 = w;
        Value1 = ArcRadius;
        ArcFromStartRadiusAngles(P2, ArcRadius, ArcStartAngle, ArcEndAngle, P5, P3, P0, P1);
        return true;
    default:
        return true;
    }
}

// Corners of the square around the circle, from centre P5 and radius Value1, which must both be
// set before. Centre (10, 10) and radius 4 give P0 (6, 14) and P1 (14, 6). Typed circles and arcs
// use it too.
void TVexa::circleBox() {
    P0 = {P5.X - Value1, P5.Y + Value1};
    P1 = {P5.X + Value1, P5.Y - Value1};
}

bool TVexa::updateCircleBand(const TDoublePoint &w) {
    switch (CircleType) {
    case 0:
        Value1 = Distance(w.X, w.Y, P5.X, P5.Y);
        circleBox();
        ReadOut = Format("R =%9.5f", Value1);
        return true;
    case 1:
        P4 = w;
        if (Pick1 < 0)
            CircleFromDiameter(P2, P4, Value1, P5, P0, P1);
        else if (!Draw->CircleTangentTo1(Pick1, 1, false, P4, P4, TangentSel1, TangentSel2, Value1, P5, P0,
                                         P1))
            P1 = P0;
        return true;
    case 2:
    case 3: {
        P4 = w;
        bool ok = false;
        // The picks decide what the circle must meet: three points, one picked entity and two
        // points, or two picked entities and the mouse point. Pick2 counts only once Pick1 is set.
        if (Pick1 < 0)
            ok = ArcThreePoints(P2, P3, P4, P0, P1, P5, Value1);
        else if (Pick2 < 0)
            ok =
                Draw->CircleTangentTo1(Pick1, 2, false, P3, P4, TangentSel1, TangentSel2, Value1, P5, P0, P1);
        else
            ok = Draw->CircleTangentTo2(Pick1, Pick2, 2, false, P4, P4, TangentSel1, TangentSel2, Value1, P5,
                                        P0, P1);
        if (!ok)
            P0 = P1 = {};
        return ok;
    }
    default:
        return true;
    }
}

// While stretching, Pick1 is no entity index but the kind of figure, and Pick2 is the entity. Kind
// 3 changes the radius, which lives in the box corners alone; -2 moves P2, and the other kinds
// move P3. The moved end is held on the entity by taking its nearest point to the mouse.
void TVexa::updateStretchBand(const TDoublePoint &w) {
    if (Pick1 == 3) {
        // The circle's radius follows the mouse.
        const double r = Distance(w.X, w.Y, P5.X, P5.Y);
        P0 = {P5.X - r, P5.Y + r};
        P1 = {P5.X + r, P5.Y - r};
        return;
    }
    TDoublePoint n = w;
    double param = 0;
    Draw->NearestPointOnNode(Pick2, n.X, w.X, w.Y, n.Y, param, false);
    if (Pick1 == -2)
        P2 = n;
    else
        P3 = n;
}

// Draws the running command's figure, and PreviewOn decides what that means: 1 is the thin lime
// band, 0 the document's pen together with adding the entities. A and B stand for the first two
// points; P2, P3, the centre and the radius are read from the fields, so they must be up to date
// before the call.
void TVexa::DrawPreview(const TDoublePoint &A, const TDoublePoint &B, int PenMode) {
    if (EraseSkip == 0 && PenMode == pmXor) {
        EraseSkip = 1;
        return;
    }
    TCanvas &c = canvas();
    if (PreviewOn == 1) {
        c.Pen.Color = clLime;
        c.Pen.Width = 1;
        c.Pen.Style = psSolid;
    } else {
        c.Pen.Color = Draw->CurColor;
        c.Pen.Width = Draw->CurWidth;
        c.Pen.Style = Draw->CurStyle;
    }
    c.Pen.Mode = PenMode;
    // Without a clear brush, ellipses would be filled and hide the drawing beneath.
    c.Brush.Style = bsClear;
    const TViewInfo &view = Draw->View;
    const TCanvasPoint a = screenOf(view, A), b = screenOf(view, B);
    const TCanvasPoint p2 = screenOf(view, P2), p3 = screenOf(view, P3);
    const bool add = PreviewOn == 0;

    if (windowBand(Command)) {
        c.Polyline({a, p2, b, p3, a});
        return;
    }
    switch (Command) {
    case cmLine: {
        c.MoveTo(a.X, a.Y);
        c.LineTo(b.X, b.Y);
        if (add) {
            // The first argument of AddLine is 0 for the inner lines of a group and the number of
            // lines for the last. A bisector count of 4 makes three lines with 0, 0 and 3. The
            // marker in Pick1 is used up here, so the next line is a plain one again.
            int group = 0;
            if (Pick1 == -999) {
                // The last line of the bisector closes its undo group.
                group = BisectorCount - 1;
                Pick1 = 0;
            }
            Draw->AddLine(group, A.X, A.Y, B.X, B.Y);
        }
        break;
    }
    case cmArc:
        drawArcFigure(a, b, add);
        break;
    case cmCircle:
        drawCircleFigure(a, b, add);
        break;
    case cmRect:
        c.Polyline({a, p2, b, p3, a});
        if (add) {
            Draw->AddLine(0, A.X, A.Y, P2.X, P2.Y);
            Draw->AddLine(0, P2.X, P2.Y, B.X, B.Y);
            Draw->AddLine(0, B.X, B.Y, P3.X, P3.Y);
            // The fourth side carries the count 4 and must be added last, so that the four lines
            // make one group.
            Draw->AddLine(4, P3.X, P3.Y, A.X, A.Y);
        }
        break;
    case cmCenterMark:
        c.MoveTo(a.X, a.Y);
        c.LineTo(b.X, b.Y);
        c.MoveTo(p2.X, p2.Y);
        c.LineTo(p3.X, p3.Y);
        if (add) {
            Draw->AddLine(0, A.X, A.Y, B.X, B.Y);
            Draw->AddLine(2, P2.X, P2.Y, P3.X, P3.Y);
        }
        break;
    case cmPolygon:
        drawPolygonFigure(A, B, add);
        break;
    case cmStretch:
        drawStretchFigure(a, b);
        break;
    default:
        break;
    }
}

void TVexa::drawArcFigure(const TCanvasPoint &a, const TCanvasPoint &b, bool add) {
    // For the arcs through three points the ends may have to change places, so that the sweep from
    // start to end passes through P4. The drawing and the added arc use the same ordered ends; the
    // other types run from P2 to P3.
    TDoublePoint s = P2, e = P3;
    if (ArcType == 0 || ArcType == 2)
        OrderArcEnds(P2, P4, P3, s, e);
    // Beyond the device's 16-bit range the arc is neither drawn nor made.
    if (!ScreenBoxFits(a.X, a.Y, b.X, b.Y))
        return;
    const TCanvasPoint ss = screenOf(Draw->View, s), se = screenOf(Draw->View, e);
    canvas().Arc(a.X, a.Y, b.X, b.Y, ss.X, ss.Y, se.X, se.Y);
    if (add)
        Draw->AddArc(s.X, s.Y, e.X, e.Y, P5.X, P5.Y, Value1);
}

void TVexa::drawCircleFigure(const TCanvasPoint &a, const TCanvasPoint &b, bool add) {
    // Returning here also skips AddCircle, so a circle too large for the screen at the present
    // zoom is not added to the drawing either.
    if (!ScreenBoxFits(a.X, a.Y, b.X, b.Y))
        return;
    canvas().Ellipse(a.X, a.Y, b.X, b.Y);
    if (add)
        Draw->AddCircle(P5.X, P5.Y, Value1);
}

void TVexa::drawPolygonFigure(const TDoublePoint &a, const TDoublePoint &b, bool add) {
    const std::vector<TDoublePoint> vertices = PolygonVertices(
        a, b, PolygonSides, PolygonPosition, PolygonSideInput == 1, PolygonCircumscribed == 1, PolygonAngle);
    if (vertices.empty())
        return;
    std::vector<TCanvasPoint> points;
    points.reserve(vertices.size());
    for (const TDoublePoint &v : vertices)
        points.push_back(screenOf(Draw->View, v));
    canvas().Polyline(points);
    if (!add)
        return;
    // The list ends with its first vertex again, as the open polyline needs it to close the
    // figure. Seven points therefore make six lines, with group values of 0 for five of them and 6
    // for the last.
    const int sides = int(vertices.size()) - 1;
    for (int i = 0; i < sides; ++i)
        Draw->AddLine(i == sides - 1 ? sides : 0, vertices[i].X, vertices[i].Y, vertices[i + 1].X,
                      vertices[i + 1].Y);
}

// Draws the band alone and adds nothing, whatever PreviewOn says. Kind 3 is a circle in the box
// a-b, 2 and -2 an arc in that box between P2 and P3, and 1 and -1 a straight line from P2 to P3.
void TVexa::drawStretchFigure(const TCanvasPoint &a, const TCanvasPoint &b) {
    TCanvas &c = canvas();
    const TCanvasPoint p2 = screenOf(Draw->View, P2), p3 = screenOf(Draw->View, P3);
    switch (Pick1) {
    case 3:
        if (ScreenBoxFits(a.X, a.Y, b.X, b.Y))
            c.Ellipse(a.X, a.Y, b.X, b.Y);
        break;
    case 2:
    case -2:
        if (ScreenBoxFits(a.X, a.Y, b.X, b.Y))
            c.Arc(a.X, a.Y, b.X, b.Y, p2.X, p2.Y, p3.X, p3.Y);
        break;
    case 1:
    case -1:
        c.MoveTo(p2.X, p2.Y);
        c.LineTo(p3.X, p3.Y);
        break;
    default:
        break;
    }
}
