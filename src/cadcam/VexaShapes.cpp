// The clicks of the shape commands: arc, circle, rectangle, centre mark and polygon. Option values
// that make no shape (no radius, no central angle, fewer than three sides) are refused at the click
// that would make it: nothing is added and the band stays.
#include <cmath>

#include "cadcam/VexaUnit.h"
#include "geometry/FigureUnit.h"

namespace {

// Below this a radius or a side counts as none.
constexpr double minSize = 0.0001;

} // namespace

// ---- Arc ----

void TVexa::arcClick(const TDoublePoint &w) {
    // Without a band the click collects defining points and returns; the code after this block
    // handles the click that completes the arc.
    if (PreviewOn == 0) {
        switch (ArcType) {
        case 0:
            if (Step == 0) {
                // Drops the second entity of an earlier arc, since a plain second point would not
                // overwrite it.
                Pick2 = -1;
                // With PointKind 'S' the click counts as a plain point; otherwise it must hit an
                // entity. A miss returns before Step advances, so the operator can click again.
                if (PointKind != 'S') {
                    const int hit = pickAny(w);
                    if (hit < 0)
                        return;
                    Pick1 = hit;
                }
                P2 = w;
                ++Step;
            } else if (PointKind == 'S') {
                P4 = w;
                if (SameClickPoint(w, P2))
                    return;
                P0 = P1 = {};
                ++Step;
                startBand();
            } else {
                // A lone entity belongs in Pick1: after a plain first point Pick1 is still
                // negative and takes the hit, after a picked entity the hit goes to Pick2.
                const int hit = pickAny(w);
                if (hit < 0)
                    return;
                (Pick1 < 0 ? Pick1 : Pick2) = hit;
                ++Step;
                startBand();
                P4 = P2;
            }
            return;
        case 1:
            if (Step == 0) {
                P5 = w;
                ++Step;
            } else if (!SameClickPoint(w, P5)) {
                P2 = P3 = w;
                // The radius is fixed by the start point and kept for the finishing click: centre
                // (0,0) and start (3,4) give 5.
                Value1 = Distance(P5.X, P5.Y, w.X, w.Y);
                circleBox();
                ++Step;
                startBand();
            }
            return;
        case 2:
            if (Step == 0) {
                P2 = w;
                ++Step;
            } else if (!SameClickPoint(w, P2)) {
                P3 = P4 = w;
                P0 = P1 = {};
                ++Step;
                startBand();
            }
            return;
        case 4:
            P2 = w;
            P0 = P1 = {};
            ++Step;
            startBand();
            return;
        // Types 3 and 5 end up here. They have no points to collect, so a click without a band
        // does nothing.
        default:
            return;
        }
    }

    // The band is taken down first, so each refusal below has to go through keepBand before it
    // returns.
    endBand();
    bool ok = true;
    switch (ArcType) {
    case 0:
    case 2:
        if (!updateArcBand(w)) {
            // False because the band's own geometry could not be computed for this point, so there
            // is nothing to show again.
            keepBand(false);
            return;
        }
        break;
    case 1:
        // The click gives the direction of the end from the centre.
        P3 = PolarPoint(LineAngle(w.X, w.Y, P5.X, P5.Y), Value1, P5.X, P5.Y);
        ok = !SameClickPoint(P2, P3);
        break;
    case 3:
    case 5:
        // An infinite radius would pass the size comparison, and the angles have no range test at
        // all, hence the isfinite checks.
        ok = ArcRadius > minSize && std::isfinite(ArcRadius) && std::isfinite(ArcStartAngle) &&
             std::isfinite(ArcEndAngle);
        if (ok)
            updateArcBand(w);
        break;
    case 4:
        // Both bounds are exclusive: 0 degrees leaves no arc and 360 would be a full circle.
        ok = ArcCentralAngle > 0 && ArcCentralAngle < 360 && !SameClickPoint(w, P2);
        if (ok)
            updateArcBand(w);
        break;
    default:
        ok = false;
        break;
    }
    // Written as a negated comparison so that a radius that is not a number is refused too.
    if (!ok || !(Value1 > minSize)) {
        keepBand();
        return;
    }
    DrawPreview(P0, P1, pmCopy);
    if (ArcType == 3 || ArcType == 5)
        startBand();
}

// ---- Circle ----

void TVexa::circleClick(const TDoublePoint &w) {
    if (PreviewOn == 0) {
        P0 = P1 = {};
        switch (CircleType) {
        case 0:
            P5 = w;
            ++Step;
            startBand();
            KeepCommand = 1;
            return;
        case 1:
            if (PointKind != 'S') {
                const int hit = pickAny(w);
                if (hit < 0)
                    return;
                Pick1 = hit;
            }
            P2 = w;
            ++Step;
            startBand();
            return;
        case 2:
        case 3: {
            // Past the next test a negative hit can only mean a plain point, because a missed
            // entity has already returned.
            const int hit = PointKind == 'S' ? -1 : pickAny(w);
            if (PointKind != 'S' && hit < 0)
                return;
            if (Step == 0) {
                P2 = w;
                if (hit >= 0)
                    Pick1 = hit;
                ++Step;
                return;
            }
            P3 = w;
            if (hit >= 0) {
                // Point first, entity second: the entity moves into Pick1 and the point into P3.
                // That is the same layout as entity first, point second, so the finishing click
                // can use Pick1 and P3 without knowing the order.
                if (Pick1 < 0) {
                    Pick1 = hit;
                    P3 = P2;
                } else {
                    Pick2 = hit;
                }
            }
            ++Step;
            startBand();
            return;
        }
        default:
            return;
        }
    }

    endBand();
    bool ok = false;
    bool drawable = true; // whether the band can be shown again after a failure
    switch (CircleType) {
    case 0: {
        double r = Distance(w.X, w.Y, P5.X, P5.Y);
        ok = true;
        if (PointKind != 'S') {
            const int hit = pickAny(w);
            // These three only receive results that are not used; the tangent radius r is what
            // counts, and circleBox sets the box for the fixed centre.
            TDoublePoint c, topLeft, bottomRight;
            ok = hit >= 0 && Draw->CircleTangentTo1(hit, 0, false, P5, w, TangentSel1, TangentSel2, r, c,
                                                    topLeft, bottomRight);
        }
        ok = ok && r > minSize;
        if (ok) {
            Value1 = r;
            circleBox();
        }
        break;
    }
    case 1:
        P4 = w;
        if (PointKind == 'S') {
            // With no entity picked, the two points are the ends of a diameter: (0,0) and (6,0)
            // give radius 3 about (3,0).
            if (Pick1 < 0) {
                CircleFromDiameter(P2, P4, Value1, P5, P0, P1);
                ok = true;
            } else {
                ok = Draw->CircleTangentTo1(Pick1, 1, false, P4, P4, TangentSel1, TangentSel2, Value1, P5, P0,
                                            P1);
            }
        } else if (const int hit = pickAny(w); hit >= 0) {
            // With an earlier entity the circle touches both; otherwise it touches this one and
            // passes through the first point P2.
            ok = Pick1 >= 0 ? Draw->CircleTangentTo2(Pick1, hit, 1, false, P4, P4, TangentSel1, TangentSel2,
                                                     Value1, P5, P0, P1)
                            : Draw->CircleTangentTo1(hit, 1, false, P2, P4, TangentSel1, TangentSel2, Value1,
                                                     P5, P0, P1);
        }
        break;
    case 2:
    case 3:
        if (PointKind == 'S') {
            ok = updateCircleBand(w);
            if (!ok && Pick1 >= 0 && Pick2 < 0) {
                // No circle through the two points touches the entity: start over.
                Step = 0;
                // A plain first point does not overwrite Pick1, so the old entity would otherwise
                // be carried into the next circle.
                Pick1 = -1;
                return;
            }
            drawable = ok;
        } else if (const int hit = pickAny(w); hit >= 0) {
            P4 = w;
            if (Pick2 < 0) {
                ok = Draw->CircleTangentTo2(Pick1, hit, 2, false, P3, P3, TangentSel1, TangentSel2, Value1,
                                            P5, P0, P1);
            } else {
                Pick3 = hit;
                ok = Draw->CircleTangentTo3(Pick1, Pick2, Pick3, P2, P3, w, TangentSel1, TangentSel2, P5,
                                            Value1);
                if (ok)
                    circleBox();
            }
        }
        break;
    default:
        break;
    }
    if (!ok || !(Value1 > minSize)) {
        keepBand(drawable);
        return;
    }
    DrawPreview(P0, P1, pmCopy);
    if (CircleType == 0)
        startBand(); // the next circle about the same centre
}

// ---- Rectangle, centre mark, polygon ----

void TVexa::rectClick(const TDoublePoint &w) {
    if (RectType == 1) {
        if (PreviewOn == 0)
            return;
        endBand();
        updateBand(w);
        // Magnitudes are compared, so a length of -20 is accepted while 0.00005 is refused.
        if (!(std::fabs(RectLength) > minSize && std::fabs(RectWidth) > minSize) ||
            !std::isfinite(RectLength) || !std::isfinite(RectWidth) || !std::isfinite(RectAngle)) {
            keepBand();
            return;
        }
        makeAndRestart();
        return;
    }
    if (PreviewOn == 0) {
        // All the points start at the first corner, so nothing of the previous rectangle shows in
        // the new band.
        P0 = P1 = P2 = P3 = w;
        ++Step;
        startBand();
        return;
    }
    endBand();
    updateBand(w);
    if (IsEqual(P0.X, P1.X, minSize) || IsEqual(P0.Y, P1.Y, minSize)) {
        keepBand(); // a rectangle without area would be made of lines of no length
        return;
    }
    DrawPreview(P0, P1, pmCopy);
}

void TVexa::centreMarkClick(const TDoublePoint &w) {
    if (PreviewOn == 0)
        return;
    endBand();
    updateBand(w);
    if (!(CentreLineLength > minSize) || !std::isfinite(CentreLineLength)) {
        keepBand();
        return;
    }
    DrawPreview(P0, P1, pmCopy);
    // One mark per command: unlike the other shapes here, a placed mark ends it.
    Command = cmNone;
}

void TVexa::polygonClick(const TDoublePoint &w) {
    if (PreviewOn == 0) {
        P0 = P1 = w;
        ++Step;
        startBand();
        return;
    }
    endBand();
    P1 = w;
    // The vertices are computed only to see whether there are any; an empty result means the
    // options make no polygon. Coinciding points are ruled out first.
    if (SameClickPoint(P0, P1) || !std::isfinite(PolygonAngle) ||
        PolygonVertices(P0, P1, PolygonSides, PolygonPosition, PolygonSideInput == 1,
                        PolygonCircumscribed == 1, PolygonAngle)
            .empty()) {
        keepBand();
        return;
    }
    DrawPreview(P0, P1, pmCopy);
}
