// Typed input: a line of the command edit fed to the running command as its next point or value.
// A typed point goes the way a click at that point goes, except that it never picks an entity;
// single values give radii, distances, angles and sizes where the command takes one.
#include <cmath>

#include "cadcam/VexaUnit.h"
#include "drawing/CoordInput.h"
#include "geometry/FigureUnit.h"

namespace {

// Below this a radius, a diameter or a size counts as none.
constexpr double minSize = 0.0001;

} // namespace

void TVexa::ProcessInput() {
    if (Command == cmNone)
        return;
    double x = 0, y = 0;
    bool relative = false;
    const int kind = ParseCoordInput(x, y, relative, InputText, Dialogs());
    if (kind < 0)
        return;
    EraseSkip = 1;
    const TDoublePoint p{x, y};
    const bool single = kind == 1;
    switch (Command) {
    case cmLine:
        typedLine(p, single, relative);
        break;
    case cmArc:
        typedArc(p, single);
        break;
    case cmCircle:
        typedCircle(p, single);
        break;
    case cmRect:
    case cmCenterMark:
        typedClick(p);
        break;
    case cmPolygon:
        typedPolygon(p, single);
        break;
    case cmBreak:
        if (Step == 1)
            breakClick(p);
        break;
    case cmRotate:
    case cmMove:
        typedTransform(p);
        break;
    case cmCopy:
        if (Step == 1)
            transformClick(p); // the base point
        break;
    case cmTrace:
        // Steps 0-2 pick the contour, its direction and side; a partition pick waits for a click.
        if ((Step == 3 && !CutInPointMode) || Step == 4 || Step == 5)
            traceClick(p);
        break;
    default:
        break;
    }
    RepaintRequest = 1;
    Draw->CollectIntersections(Intersections);
    SetPrompt(Command, Step, Prompt);
    if (Step == 0)
        ClearPicks();
}

void TVexa::typedClick(const TDoublePoint &p) {
    // A typed point is a plain point, whatever the point kind of the clicks.
    const char kind = PointKind;
    PointKind = 'S';
    const bool completing = PreviewOn == 1;
    leftClick(p);
    PointKind = kind;
    if (completing && PreviewOn == 0)
        Step = 0;
}

void TVexa::typedLine(TDoublePoint p, bool single, bool relative) {
    switch (LineType) {
    case 0:
        // Only here does '@' count: the offset from the last point taken.
        if (relative)
            p = {RefPoint.X + p.X, RefPoint.Y + p.Y};
        if (PreviewOn == 0) {
            if (Step != 0)
                return;
            P0 = P1 = RefPoint = p;
            ++Step;
            startBand();
            return;
        }
        endBand();
        if (Pick1 >= 0)
            updateLineBand(p); // the first point, on its entity, follows the end
        else
            P1 = p;
        RefPoint = P1;
        if (!addBandLine(p, false))
            return;
        ClearPicks();
        if (LineContinue == 1) {
            P0 = P1;
            Step = 1;
            startBand();
        } else {
            Step = 0;
        }
        return;
    case 1:
        if (PreviewOn == 0) {
            // Step 0 wants the line picked: typed input cannot give it.
            if (ParallelMode == 1 && Step == 1)
                typedClick(p);
            return;
        }
        if (ParallelMode == 0) {
            if (single) {
                // The offset point on the side of the pick (or of the last band position).
                TDoublePoint a, b;
                NormalOffsetPoints(P2.X, P2.Y, P3.X, P3.Y, P2.X, P2.Y, p.X, a.X, a.Y, b.X, b.Y);
                const bool side = PointAboveLine(P2.X, P2.Y, P3.X, P3.Y, Value1, Value2);
                p = PointAboveLine(P2.X, P2.Y, P3.X, P3.Y, a.X, a.Y) == side ? a : b;
            }
            typedClick(p);
            return;
        }
        endBand();
        updateLineBand(p);
        if (addBandLine(p, false)) {
            ClearPicks();
            Step = 1; // the next line parallel to the same one
        }
        return;
    case 2:
        if (PreviewOn == 0) {
            if (!(AngleMode == 2 && Step == 0))
                typedClick(p);
            return;
        }
        endBand();
        if (single) {
            TDoublePoint r1, r2, d;
            angleReference(r1, r2);
            RotatePoint(r2.X, r2.Y, r1.X, r1.Y, AngleLineAngle, d.X, d.Y);
            const TDoublePoint ahead{P0.X + d.X - r1.X, P0.Y + d.Y - r1.Y};
            P1 = PointAlongLine(ahead.X, ahead.Y, P0.X, P0.Y, p.X);
        } else {
            updateLineBand(p);
        }
        if (addBandLine(p, false)) {
            ClearPicks();
            Step = 0;
        }
        return;
    default:
        return; // the bisector and the tangent line want picks
    }
}

void TVexa::typedArc(const TDoublePoint &p, bool single) {
    if (PreviewOn == 0 || !single || ArcType > 2) {
        typedClick(p);
        return;
    }
    switch (ArcType) {
    case 0:
        typedClick(P3); // the arc as the band last showed it
        return;
    case 1: {
        // The end: the start turned about the centre by the angle typed.
        TDoublePoint e;
        RotatePoint(P2.X, P2.Y, P5.X, P5.Y, p.X, e.X, e.Y);
        typedClick(e);
        return;
    }
    default: {
        // The radius on the chord P2-P3, the centre on the side of the last mouse point.
        const double r = p.X;
        TDoublePoint c, a, b;
        if (!(r > minSize) || !ArcFromChordRadius(P2.X, P2.Y, P3.X, P3.Y, r, P4.X, P4.Y, c, a, b) ||
            SameClickPoint(c, P3))
            return;
        addRound(c, r);
        Step = 0;
        return;
    }
    }
}

void TVexa::typedCircle(const TDoublePoint &p, bool single) {
    if (PreviewOn == 0 || !single || CircleType == 1) {
        typedClick(p);
        return;
    }
    double r = p.X;
    if (CircleType == 0) {
        if (CircleDiameterInput == 1)
            r /= 2;
        if (!(r > minSize))
            return;
        addRound(P5, r);
        startBand(); // the next circle about the same centre
        return;
    }
    // Types 2 and 3: a radius through the two points, or touching what was picked.
    if (!(r > minSize))
        return;
    TDoublePoint c, a, b;
    bool ok = false;
    if (Pick1 < 0)
        ok = ArcFromChordRadius(P2.X, P2.Y, P3.X, P3.Y, r, P4.X, P4.Y, c, a, b);
    else if (Pick2 < 0)
        ok = Draw->CircleTangentTo1(Pick1, 2, true, P3, P4, TangentSel1, TangentSel2, r, c, a, b);
    else
        ok = Draw->CircleTangentTo2(Pick1, Pick2, 2, true, P4, P4, TangentSel1, TangentSel2, r, c, a, b);
    if (!ok || !(r > minSize))
        return;
    addRound(c, r);
    Step = 0;
}

void TVexa::addRound(const TDoublePoint &c, double r) {
    endBand();
    P5 = c;
    Value1 = r;
    circleBox();
    DrawPreview(P0, P1, pmCopy);
}

void TVexa::typedPolygon(const TDoublePoint &p, bool single) {
    if (PreviewOn == 0 || !single) {
        typedClick(p);
        return;
    }
    double d = p.X;
    if (!(d > minSize) || PolygonSides < 3)
        return;
    // About the centre a side length becomes the circumradius.
    if (PolygonPosition == 0 && PolygonSideInput == 1)
        d /= 2 * std::sin(M_PI / PolygonSides);
    typedClick({P0.X + d, P0.Y});
}

void TVexa::typedTransform(const TDoublePoint &p) {
    if (Step == 1) {
        transformClick(p); // the centre or the base point
        return;
    }
    if (Step != 2)
        return;
    // The first number is the angle, or the point the offset.
    if (Command == cmRotate)
        Draw->RotateNodes(Selection, RotateCopy, P2.X, P2.Y, p.X);
    else
        Draw->MoveNodes(Selection, MoveCopy, p.X, p.Y);
    KeepStep = 0;
    Step = 0;
    Selection.Clear();
}
