// Degenerate and hostile input through every crossing and construction routine: no NaN, no
// infinity, no crash and no hang.
#include "geometry/FigureUnit.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

// The routine table below reads input slots up to a[15] and writes output slots up to 29. The
// arrays are indexed without a bounds check, so an entry that needs more must raise these limits
// first.
constexpr int MaxIn = 16;
constexpr int MaxOut = 32;
// Preset for outputs that a routine may leave alone. It is finite, so a refused call passes, and
// the test catches only values that a routine has really written.
constexpr double Sentinel = 3.0;

using In = std::array<double, MaxIn>;
using Out = std::array<double, MaxOut>;

// The test puts bad values into the first "inputs" slots only, so this count must cover each slot
// that the call reads, or part of its parameters would only see ordinary values.
struct Routine {
    const char *name;
    int inputs;
    std::function<void(const In &, Out &)> call;
};

TDoublePoint pt(double x, double y) {
    return MakeDoublePoint(x, y);
}

// Writes the points' coordinates from slot n on.
int put(Out &o, int n, std::initializer_list<TDoublePoint> points) {
    for (const TDoublePoint &p : points) {
        o[size_t(n++)] = p.X;
        o[size_t(n++)] = p.Y;
    }
    // The next free slot is returned so that calls can be chained: four points from slot 0 fill 0
    // to 7 and return 8.
    return n;
}

// Builds the table that the test walks. Each entry spreads the flat input array over the
// parameters of one or more routines and collects whatever they produce in the output array.
// Return codes are mostly dropped, since only finite results matter here and not right ones.
// Within an entry each result needs slots of its own, or a later call would overwrite a bad value
// before it is checked.
std::vector<Routine> routines() {
    std::vector<Routine> r;
    r.push_back({"SegmentIntersect", 8, [](const In &a, Out &o) {
                     o[0] = SegmentIntersect(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], o[1], o[2]);
                 }});
    r.push_back({"LineCircleIntersect", 7, [](const In &a, Out &o) {
                     LineCircleIntersect(a[0], a[1], a[2], a[3], a[4], a[5], a[6], o[0], o[1], o[2], o[3]);
                 }});
    r.push_back({"SegmentCircleIntersect", 7, [](const In &a, Out &o) {
                     SegmentCircleIntersect(a[0], a[1], a[2], a[3], a[4], a[5], a[6], o[0], o[1], o[2], o[3]);
                 }});
    r.push_back({"SegmentArcIntersect", 11, [](const In &a, Out &o) {
                     SegmentArcIntersect(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10],
                                         o[0], o[1], o[2], o[3]);
                 }});
    r.push_back({"SegmentEllipseIntersect", 11, [](const In &a, Out &o) {
                     SegmentEllipseIntersect(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9],
                                             a[10], o[0], o[1], o[2], o[3]);
                 }});
    r.push_back({"CircleCircleIntersect", 6, [](const In &a, Out &o) {
                     CircleCircleIntersect(a[0], a[1], a[2], a[3], a[4], a[5], o[0], o[1], o[2], o[3]);
                 }});
    r.push_back({"NearestPointOnCircle", 5, [](const In &a, Out &o) {
                     NearestPointOnCircle(a[0], a[1], a[2], a[3], a[4], o[0], o[1]);
                 }});
    r.push_back({"NearestPointOnEllipse", 9, [](const In &a, Out &o) {
                     NearestPointOnEllipse(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], o[0], o[1],
                                           o[2]);
                 }});
    r.push_back({"EllipsePointToward", 6, [](const In &a, Out &o) {
                     EllipsePointToward(a[0], a[1], a[2], a[3], a[4], a[5], o[0], o[1]);
                 }});
    r.push_back({"EllipseTangentPoints", 7, [](const In &a, Out &o) {
                     EllipseTangentPoints(a[0], a[1], a[2], a[3], a[4], a[5], a[6], o[0], o[1], o[2], o[3]);
                 }});
    r.push_back({"hit tests", 10, [](const In &a, Out &o) {
                     // A yes or no stored as a double is finite whatever the input, so this entry
                     // guards only against a crash or a hang.
                     o[0] = SegmentNearPoint(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
                     o[1] = CircleNearPoint(a[0], a[1], a[2], a[3], a[4], a[5]);
                     o[2] = ArcNearPoint(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
                     o[3] = EllipseNearPoint(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
                 }});
    r.push_back({"CircleCenter3P", 6, [](const In &a, Out &o) {
                     // The point is copied out even if the routine refuses, so it has to start
                     // with finite values.
                     TDoublePoint c = pt(Sentinel, Sentinel);
                     CircleCenter3P(a[0], a[1], a[2], a[3], a[4], a[5], c);
                     put(o, 0, {c});
                 }});
    r.push_back({"ArcThreePoints and OrderArcEnds", 6, [](const In &a, Out &o) {
                     TDoublePoint tl = pt(Sentinel, Sentinel), br = tl, c = tl, s = tl, e = tl;
                     ArcThreePoints(pt(a[0], a[1]), pt(a[2], a[3]), pt(a[4], a[5]), tl, br, c, o[0]);
                     OrderArcEnds(pt(a[0], a[1]), pt(a[2], a[3]), pt(a[4], a[5]), s, e);
                     put(o, 1, {tl, br, c, s, e});
                 }});
    r.push_back({"ArcFromChordRadius", 7, [](const In &a, Out &o) {
                     TDoublePoint c = pt(Sentinel, Sentinel), tl = c, br = c;
                     ArcFromChordRadius(a[0], a[1], a[2], a[3], a[4], a[5], a[6], c, tl, br);
                     put(o, 0, {c, tl, br});
                 }});
    r.push_back({"arcs from angles", 5, [](const In &a, Out &o) {
                     TDoublePoint tl = pt(Sentinel, Sentinel), br = tl, p1 = tl, p2 = tl, c = tl, e = tl;
                     ArcFromCentreAngles(pt(a[0], a[1]), a[2], a[3], a[4], tl, br, p1, p2);
                     int n = put(o, 0, {tl, br, p1, p2});
                     // Here n is 8: the single number goes to slot 8 and the points follow from 9.
                     // The variables tl, br and c are used again by the later calls, so each put
                     // must come before the next call.
                     ArcFromChordAngle(pt(a[0], a[1]), pt(a[2], a[3]), a[4], c, o[size_t(n)], tl, br);
                     n = put(o, n + 1, {c, tl, br});
                     ArcFromStartRadiusAngles(pt(a[0], a[1]), a[2], a[3], a[4], c, e, tl, br);
                     n = put(o, n, {c, e, tl, br});
                     CircleFromDiameter(pt(a[0], a[1]), pt(a[2], a[3]), o[size_t(n)], c, tl, br);
                     // By now n is 23, so the number takes slot 23 and the points take 24 to 29,
                     // the highest slots used in the table.
                     put(o, n + 1, {c, tl, br});
                 }});
    r.push_back({"ArcCentreByAngle and ArcMidPoint", 7, [](const In &a, Out &o) {
                     int n = put(o, 0, {ArcCentreByAngle(a[0], a[1], a[2], a[3], a[4])});
                     put(o, n, {ArcMidPoint(a[0], a[1], a[2], a[3], a[4], a[5], a[6])});
                 }});
    r.push_back({"RectangleCorners", 5, [](const In &a, Out &o) {
                     int n = 0;
                     for (int mode = 0; mode < 3; ++mode) {
                         // Declared inside the loop, so no mode starts from the corners of the one
                         // before. The three modes take eight slots each, 0 to 23.
                         TDoublePoint p1 = pt(Sentinel, 1), p2 = pt(2, Sentinel), p3 = p1, p4 = p2;
                         RectangleCorners(pt(a[0], a[1]), mode, a[2], a[3], a[4], p1, p2, p3, p4);
                         n = put(o, n, {p1, p2, p3, p4});
                     }
                 }});
    r.push_back({"FootOnAngledLine", 9, [](const In &a, Out &o) {
                     FootOnAngledLine(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], o[0], o[1]);
                 }});
    r.push_back({"OrthoPoint", 5, [](const In &a, Out &o) {
                     TDoublePoint p = pt(Sentinel, Sentinel), q = p;
                     OrthoPoint(a[0], a[1], a[2], a[3], a[4], false, p);
                     OrthoPoint(a[0], a[1], a[2], a[3], a[4], true, q);
                     put(o, 0, {p, q});
                 }});
    r.push_back({"circles through points touching lines", 11, [](const In &a, Out &o) {
                     // Flags are made from numbers by comparing with 0. NaN compares false, so a
                     // bad value in a flag slot simply selects one of the two branches.
                     CircleThrough2PTangentLine(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8] > 0,
                                                o[0], o[1], o[2]);
                     CircleRadiusThroughPTangentLine(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8],
                                                     o[3], o[4]);
                     CircleThroughPTangent2Lines(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9],
                                                 a[10] > 0, o[5], o[6], o[7]);
                     CircleBetweenLineCircle(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], o[8], o[9],
                                             o[10]);
                     CircleThroughPTangentCircleLine(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8],
                                                     a[9] > 0, a[10] > 0, o[11], o[12], o[13]);
                     // This routine takes twelve numbers and the entry has eleven, so a[0] is
                     // passed twice and a bad value there reaches two parameters at once.
                     FilletLineCircle(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[0],
                                      o[14], o[15]);
                 }});
    r.push_back({"circles through points touching circles", 10, [](const In &a, Out &o) {
                     CircleThrough2PTangentCircle(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7] > 0, o[0],
                                                  o[1], o[2]);
                     CircleRadiusThroughPTangentCircle(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7],
                                                       a[8] > 0, o[3], o[4]);
                     CircleThroughPTangent2Circles(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8] > 0,
                                                   a[9] > 0, o[5], o[6], o[7]);
                     CircleBetween2Circles(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9] > 0,
                                           o[8], o[9], o[10]);
                     FilletCircleCircle(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[0],
                                        o[11], o[12]);
                     std::array<TDoublePoint, 4> t1{}, t2{};
                     // Only the first n pairs are copied. Each tangent takes four slots from 13
                     // on, so a fourth one ends at slot 28, and the arrays have room for no more
                     // than four.
                     int n = CircleCommonTangents(a[0], a[1], a[2], a[3], a[4], a[5], t1, t2);
                     for (int i = 0; i < n; ++i)
                         put(o, 13 + 4 * i, {t1[size_t(i)], t2[size_t(i)]});
                 }});
    // Solvers whose X, Y (and R) carry a hint in: checked when they answer True.
    r.push_back(
        {"solvers with a hint", 16, [](const In &a, Out &o) {
             // The hint slots are themselves filled with NaN and infinity. A solver that refuses
             // may leave such a hint in place, so a result is copied only on success.
             double x = a[12], y = a[13], rr = a[14];
             if (CircleRadiusTangent2Circles(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], x, y))
                 put(o, 0, {pt(x, y)});
             // The hint is loaded afresh, because the solver before may have replaced x and y with
             // its answer.
             x = a[12], y = a[13];
             if (CircleRadiusTangent2Lines(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], x, y))
                 put(o, 2, {pt(x, y)});
             x = a[12], y = a[13];
             if (CircleTangent3Circles(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], x, y, rr))
                 o[4] = rr, put(o, 5, {pt(x, y)});
             x = a[12], y = a[13], rr = a[14];
             // The comparison turns the last input into a mode of 0 or 2, which keeps a NaN from
             // being converted to int, an undefined conversion.
             if (CircleTangentCircle2Lines(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10],
                                           int(a[15] > 0) * 2, x, y, rr))
                 o[7] = rr, put(o, 8, {pt(x, y)});
             x = a[12], y = a[13];
             if (CircleTangent3Lines(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11],
                                     x, y, rr))
                 o[10] = rr, put(o, 11, {pt(x, y)});
             // These outputs start as Sentinel and carry no hint from the inputs, so they are
             // checked whatever the routine answers. Modes 0 to 3 fill slots 13 to 24, three each,
             // which leaves 25 for the polygon test.
             for (int mode = 0; mode < 4; ++mode)
                 CircleTangent2CirclesLine(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], mode,
                                           o[size_t(13 + 3 * mode)], o[size_t(14 + 3 * mode)],
                                           o[size_t(15 + 3 * mode)]);
             // The first corner is repeated at the end to close the triangle.
             TDoublePoint poly[] = {pt(a[0], a[1]), pt(a[2], a[3]), pt(a[4], a[5]), pt(a[0], a[1])};
             o[25] = PointInPolygon(std::span<const TDoublePoint>(poly), a[6], a[7]);
         }});
    return r;
}

} // namespace

// Each routine runs on four ordinary inputs and on copies of them with one slot replaced by a bad
// value. With eight inputs that makes 4 * (1 + 8 * 7) = 228 calls.
TEST(FigureDegenerate, NoRoutineAnswersNaNOrInfinity) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The large values are finite, but their squares overflow to infinity, and a difference of two
    // such squares is NaN. The square of 1e-300 underflows to 0, so a length can vanish although
    // its parts are not 0.
    const double bad[] = {nan, inf, -inf, 1e300, -1e300, 0.0, 1e-300};
    In allZero{}, allOne{}, spread{}, doubled{};
    for (int i = 0; i < MaxIn; ++i) {
        // With all slots at 1 every point falls on (1, 1), so segments have no length and centres
        // coincide. The spread values, -2, -1.3, -0.6 and so on, are all different and give the
        // routines a normal figure to be spoiled.
        allOne[size_t(i)] = 1.0;
        spread[size_t(i)] = 0.7 * i - 2.0;
        doubled[size_t(i)] = double(i / 2); // pairs of equal values: coincident points
    }
    for (const Routine &r : routines()) {
        SCOPED_TRACE(r.name);
        for (const In &base : {allZero, allOne, spread, doubled}) {
            std::vector<In> inputs{base};
            for (int i = 0; i < r.inputs; ++i)
                for (double v : bad) {
                    // Each copy starts from the untouched base, so exactly one slot is bad and a
                    // failure can be traced to one parameter.
                    In in = base;
                    in[size_t(i)] = v;
                    inputs.push_back(in);
                }
            for (const In &in : inputs) {
                Out out;
                // Refilled before each call, so a value left by an earlier input cannot be taken
                // for a result of this one.
                out.fill(Sentinel);
                r.call(in, out);
                // All slots are checked, including unused ones, which still hold Sentinel. The
                // slot number in a failure leads back to the routine through the layout in its
                // table entry, which matters where one entry calls several.
                for (size_t k = 0; k < out.size(); ++k)
                    ASSERT_TRUE(std::isfinite(out[k]))
                        << "output " << k << " input " << in[0] << "," << in[1] << "," << in[2] << ","
                        << in[3] << "," << in[4] << "," << in[5] << "," << in[6];
            }
        }
    }
}
