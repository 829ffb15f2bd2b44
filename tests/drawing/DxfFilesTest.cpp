/*
 * Feeds small DXF texts to the reader and drawings to the writer, and compares the results with
 * expected strings. For reading, dxf() turns a '|' list into lines, importBytes() imports them,
 * and describe() puts the resulting nodes into one string. For writing, written() joins the
 * writer's lines the same way. The later tests go through files on disk and through TDraw, whose
 * import replaces the drawing. Expected strings depend on the rounding in num() and on layer
 * numbers given out in order of appearance.
 */
#include "drawing/DxfFiles.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <numbers>
#include <random>

#include "common/TempFolder.h"
#include "geometry/TraceNode.h"
#include "platform/Paths.h"

namespace {

constexpr double Pi = std::numbers::pi;

// "0|LINE|8|A" -> the lines of a file, CR LF after each.
std::string dxf(const std::string &items, const char *eol = "\r\n") {
    std::string out;
    size_t start = 0;
    for (;;) {
        size_t bar = items.find('|', start);
        // The last item has no bar after it and runs to the end. A list ending in a bar therefore
        // gives one more, empty line, which would shift the pairs of code and value that follow.
        out += items.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        out += eol;
        if (bar == std::string::npos)
            return out;
        start = bar + 1;
    }
}

// Adds the bar after the items itself, so they must not end in one. The ENDSEC lets an import end
// as Complete; the tests of cut files build their text without it.
std::string entities(const std::string &items) {
    return dxf("0|SECTION|2|ENTITIES|" + items + "|0|ENDSEC|0|EOF");
}

// Nine significant digits hide rounding noise, and anything nearer to 0 than 5e-10 becomes a plain
// 0, so neither -0 nor a residue such as 1e-16 gets into the text.
std::string num(double v) {
    char buf[32];
    snprintf(buf, sizeof buf, "%.9g", std::fabs(v) < 5e-10 ? 0.0 : v);
    return buf;
}

// One word per entity: tag, layer and its values.
std::string describe(const std::vector<std::unique_ptr<TGraphNode>> &nodes) {
    std::string out;
    for (const auto &n : nodes) {
        if (!out.empty())
            out += ' ';
        out += n->Tag + std::to_string(n->Layer) + '(';
        // The first cast that matches decides, so a class derived from another has to be tried
        // before its base, or it would be described with the base's values alone.
        std::vector<double> v;
        if (auto *a = dynamic_cast<TArcNode *>(n.get()))
            v = {a->Sx, a->Sy, a->Ex, a->Ey, a->Cx, a->Cy, a->R};
        else if (auto *l = dynamic_cast<TLineNode *>(n.get()))
            v = {l->Sx, l->Sy, l->Ex, l->Ey};
        else if (auto *e = dynamic_cast<TEllipseNode *>(n.get()))
            v = {e->Cx, e->Cy, e->R, e->R1, e->Ra, e->Sa, e->Ea};
        else if (auto *c = dynamic_cast<TCircleNode *>(n.get()))
            v = {c->Cx, c->Cy, c->R};
        else if (auto *p = dynamic_cast<TPointNode *>(n.get()))
            v = {p->Cx, p->Cy};
        else if (auto *s = dynamic_cast<TSplineNode *>(n.get())) {
            // A spline goes straight into out, with knots after k, control points after c and fit
            // points after f. It leaves v empty, so the loop below adds nothing.
            int k = s->KnotCount(), c = s->CtrlCount();
            out += "k";
            for (int i = 0; i < k; ++i)
                out += ' ' + num(s->GetKnot(i));
            out += " c";
            for (int i = 0; i < c; ++i)
                out += ' ' + num(s->GetCtrlX(i)) + ',' + num(s->GetCtrlY(i));
            out += " f";
            for (int i = 0; i < s->Count(); ++i) {
                TDoublePoint p;
                s->GetPoint(i, p);
                out += ' ' + num(p.X) + ',' + num(p.Y);
            }
        }
        for (size_t i = 0; i < v.size(); ++i)
            out += (i ? "," : "") + num(v[i]);
        out += ')';
    }
    return out;
}

struct Imported {
    TDxfImportResult Result;
    std::string Text;
    std::string LeftOut;
};

// With inch at 1 the target unit is the inch, at 0 the millimetre; -1 leaves SetTargetUnit
// uncalled and the coordinates unscaled. The unit is set before the import, which builds the
// entities.
Imported importBytes(const std::string &bytes, int inch = -1) {
    TDxfReader reader;
    reader.OpenBytes(bytes);
    if (inch >= 0)
        reader.SetTargetUnit(inch != 0);
    TDxfEntityList list;
    TDxfImportReport report;
    TDxfImportResult result = ImportDxfEntities(reader, list, &report);
    return {result, describe(list.Nodes), report.Text()};
}

const auto Complete = TDxfImportResult::Complete;
const auto Stopped = TDxfImportResult::Stopped;
const auto NoEntities = TDxfImportResult::NoEntities;

// Name becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores. An empty LeftOut means that the report must be empty.
struct ReadCase {
    const char *Name;
    std::string Items; // between ENTITIES and ENDSEC
    // Layer numbers start at 1 and go up when the layer name differs from that of the entity
    // before, so A, B, A gives 1, 2, 3. An entity without a layer counts as on layer 0.
    std::string Expected;
    std::string LeftOut = "";
};

class DxfReadTable : public ::testing::TestWithParam<ReadCase> {};

// A refused entity does not make the import fail: rows with a LeftOut text must end as Complete
// too, with the good entities around it kept.
TEST_P(DxfReadTable, Entities) {
    const ReadCase &c = GetParam();
    Imported got = importBytes(entities(c.Items));
    EXPECT_EQ(got.Text, c.Expected);
    EXPECT_EQ(got.LeftOut, c.LeftOut);
    EXPECT_EQ(got.Result, Complete);
}

// Comment pairs, group 999, to put between the groups of an entity. Each ends in a bar, so the
// next group can follow directly.
std::string filler(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "999|x|";
    return s;
}

// An extrusion of 0,0,-1 mirrors x. In ArcMirrored the arc from 15,0 to 10,5 turns its direction
// round, so the ends are also swapped: -10,5 to -15,0. Ellipse parameters are brought to a start
// within the first turn and an end after it: 4 and 1 become 4 and 1 + 2 Pi. The unclamped spline
// is cut to its valid span, knots 3 to 4, where the first control point has x (0 + 4 * 6 + 6) / 6
// = 5.
const ReadCase readCases[] = {
    {"Line", "0|LINE|8|0|10|1.5|20|-2|11|10|21|5", "L1(1.5,-2,10,5)"},
    {"Point", "0|POINT|8|0|10|3|20|4", "P1(3,4)"},
    {"Circle", "0|CIRCLE|8|0|10|2|20|3|40|1.5", "C1(2,3,1.5)"},
    {"CircleMirrored", "0|CIRCLE|8|0|10|2|20|3|40|1.5|210|0|220|0|230|-1", "C1(-2,3,1.5)"},
    {"CircleInAnotherPlane", "0|CIRCLE|8|0|10|2|20|3|40|1.5|210|1|220|0|230|0", "",
     "Not imported: 1 CIRCLE (3D)."},
    {"ArcQuarter", "0|ARC|8|0|10|10|20|0|40|5|50|0|51|90", "A1(15,0,10,5,10,0,5)"},
    {"ArcMirrored", "0|ARC|8|0|10|10|20|0|40|5|210|0|220|0|230|-1.0|50|0|51|90", "A1(-10,5,-15,0,-10,0,5)"},
    {"LayersABA", "0|POINT|8|A|10|0|20|0|0|POINT|8|B|10|0|20|0|0|POINT|8|A|10|0|20|0",
     "P1(0,0) P2(0,0) P3(0,0)"},
    {"SameLayerKeepsNumber", "0|POINT|8|A|10|0|20|0|0|POINT|8|A|10|1|20|1", "P1(0,0) P1(1,1)"},
    {"NoLayerIsLayerZero", "0|POINT|8|A|10|0|20|0|0|POINT|10|1|20|1|0|POINT|8|0|10|2|20|2",
     "P1(0,0) P2(1,1) P2(2,2)"},
    {"ExponentReals",
     "0|POINT|8|0|10|1.0E+02|20|+2.5|0|LINE|8|0|10|-1.5e-1|20|25E-1|11|1e0|21|0.5E1|0|POINT|8|0|10|1e-400|20|"
     "0",
     "P1(100,2.5) L1(-0.15,2.5,1,5) P1(0,0)"},
    {"InvalidNumberRefusesEntity", "0|LINE|8|0|10|1.2.3|20|--1|11|12a|21|-.5|0|POINT|8|0|10|1|20|1",
     "P1(1,1)", "Not imported: 1 LINE (invalid number)."},
    {"NanInfAndHugeRefused",
     "0|POINT|8|0|10|nan|20|1|0|POINT|8|0|10|inf|20|1|0|POINT|8|0|10|1e300|20|0|0|POINT|8|0|10|-2e9|20|0|0|"
     "POINT|8|0|10|2|20|2",
     "P1(2,2)", "Not imported: 1 POINT (invalid number), 3 POINT (number out of range)."},
    {"ValueLikeCode", "0|LINE|8|0|10|20|20|11|11|21|21|4", "L1(20,11,21,4)"},
    {"ColourTenIsNoCoordinate", "0|LINE|8|0|62|10|10|1|20|2|11|3|21|4|0|CIRCLE|8|0|62|230|10|230|20|5|40|1",
     "L1(1,2,3,4) C1(230,5,1)"},
    {"TextNamedLikeEntities",
     "0|TEXT|8|LINE|10|1|20|2|11|3|21|4|1|LINE|0|TEXT|8|0|10|1|20|2|1|ARC|0|LINE|8|0|10|0|20|0|11|1|21|1",
     "L1(0,0,1,1)", "Not imported: 2 TEXT."},
    {"LeftOutKindsCounted",
     "0|DIMENSION|8|0|10|0|20|0|0|HATCH|8|0|10|0|20|0|0|3DFACE|8|0|10|0|20|0|0|MTEXT|8|0|1|x|0|DIMENSION|8|0",
     "", "Not imported: 1 3DFACE, 2 DIMENSION, 1 HATCH, 1 MTEXT."},
    {"CommentsAndUnknownGroups", "0|LINE|8|0|10|1|20|2|11|3|" + filler(40) + "1001|APP|1010|9|1020|9|21|4",
     "L1(1,2,3,4)"},
    {"MissingGroupsLeaveEntityOut", "0|LINE|8|0|10|1|20|2|11|3|0|POINT|8|0|21|4|0|POINT|8|0|10|5|20|6",
     "P1(5,6)", "Not imported: 1 LINE (incomplete), 1 POINT (incomplete)."},
    {"PaperSpaceNotImported", "0|LINE|8|0|67|1|10|0|20|0|11|1|21|1|0|POINT|8|0|67|0|10|5|20|5", "P1(5,5)"},
    {"OnlyTheEntitiesSection", "0|POINT|8|0|10|1|20|1|0|ENDSEC|0|SECTION|2|OBJECTS|0|POINT|8|0|10|2|20|2",
     "P1(1,1)"},
    {"EllipseRotated", "0|ELLIPSE|8|0|10|3|20|4|11|8.660254037844387|21|5|40|0.5|41|0.5|42|2.5",
     "E1(3,4,10,5,30,0.5,2.5)"},
    {"EllipseMirrored", "0|ELLIPSE|8|0|10|3|20|4|11|10|21|0|40|0.5|41|0.5|42|2.5|210|0|220|0|230|-1",
     "E1(3,4,10,5,0," + num(2 * Pi - 2.5) + "," + num(2 * Pi - 0.5) + ")"},
    {"EllipseFullRounded", "0|ELLIPSE|8|0|10|0|20|0|11|0|21|2|40|0.5|41|0|42|6.28318531",
     "E1(0,0,2,1,90,0," + num(2 * Pi) + ")"},
    {"EllipseFullRoundedDown", "0|ELLIPSE|8|0|10|0|20|0|11|2|21|0|40|1|41|6.2835|42|6.2825",
     "E1(0,0,2,2,0,0," + num(2 * Pi) + ")"},
    {"EllipseEndReduced", "0|ELLIPSE|8|0|10|0|20|0|11|2|21|0|40|1|41|0.5|42|7",
     "E1(0,0,2,2,0,0.5," + num(7 - 2 * Pi) + ")"},
    {"EllipseEndBelowStart", "0|ELLIPSE|8|0|10|0|20|0|11|2|21|0|40|1|41|4|42|1",
     "E1(0,0,2,2,0,4," + num(1 + 2 * Pi) + ")"},
    {"EllipseStartBeyondTwoTurns", "0|ELLIPSE|8|0|10|0|20|0|11|2|21|0|40|1|41|20|42|1",
     "E1(0,0,2,2,0," + num(20 - 6 * Pi) + "," + num(1 + 2 * Pi) + ")"},
    {"PolylineBulge",
     "0|POLYLINE|8|P|66|1|10|0|20|0|70|0|0|VERTEX|8|P|10|0|20|0|42|1|0|VERTEX|8|P|10|4|20|0|0|VERTEX|8|P|10|"
     "4|20|3|0|SEQEND|8|P",
     "A1(0,0,4,0,2,0,2) L1(4,0,4,3)"},
    {"PolylineNegativeBulge", "0|POLYLINE|8|P|70|0|0|VERTEX|10|0|20|0|42|-1|0|VERTEX|10|4|20|0|0|SEQEND",
     "A1(4,0,0,0,2,0,2)"},
    {"PolylineClosed",
     "0|POLYLINE|8|P|70|1|0|VERTEX|10|0|20|0|0|VERTEX|10|4|20|0|0|VERTEX|10|4|20|3|42|1|0|SEQEND",
     "L1(0,0,4,0) L1(4,0,4,3) A1(4,3,0,0,2,1.5,2.5)"},
    {"PolylineFlagsAreBits", "0|POLYLINE|8|P|70|129|0|VERTEX|10|0|20|0|0|VERTEX|10|4|20|0|0|SEQEND",
     "L1(0,0,4,0) L1(4,0,0,0)"},
    {"PolylineOneVertex", "0|POLYLINE|8|P|70|1|0|VERTEX|10|2|20|3|0|SEQEND", "L1(2,3,2,3)"},
    {"PolylineEmpty", "0|POLYLINE|8|P|70|0|0|SEQEND|0|LINE|8|0|10|0|20|0|11|1|21|1", "L1(0,0,1,1)"},
    {"Polyline3D", "0|POLYLINE|8|P|70|8|0|VERTEX|10|0|20|0|30|1|0|VERTEX|10|4|20|0|30|2|0|SEQEND", "",
     "Not imported: 1 POLYLINE (3D)."},
    {"Polyline3DLyingFlat",
     "0|POLYLINE|8|P|70|9|0|VERTEX|10|0|20|0|30|2|0|VERTEX|10|4|20|0|30|2|0|VERTEX|10|4|20|3|30|2|0|SEQEND",
     "L1(0,0,4,0) L1(4,0,4,3) L1(4,3,0,0)"},
    {"PolylineHandlesAndLayerLikeCodes",
     "0|POLYLINE|5|42|8|20|70|0|0|VERTEX|5|40|8|20|10|1|20|2|0|VERTEX|5|42|8|10|10|3|20|4|0|SEQEND|5|10",
     "L1(1,2,3,4)"},
    {"PolylineMirrored", "0|POLYLINE|8|P|230|-1|70|0|0|VERTEX|10|1|20|0|42|1|0|VERTEX|10|5|20|0|0|SEQEND",
     "A1(-5,0,-1,0,-3,0,2)"},
    {"PolylineWithoutSeqend", "0|POINT|8|0|10|1|20|1|0|POLYLINE|8|P|0|VERTEX|10|0|20|0|0|VERTEX|10|4|20|0",
     "P1(1,1) L2(0,0,4,0)"},
    {"LwSquareBulgeOnLast", "0|LWPOLYLINE|8|0|90|4|70|1|10|0|20|0|10|4|20|0|10|4|20|4|10|0|20|4|42|1",
     "L1(0,0,4,0) L1(4,0,4,4) L1(4,4,0,4) A1(0,4,0,0,0,2,2)"},
    {"LwFlagsAreBits", "0|LWPOLYLINE|8|0|90|3|70|129|10|0|20|0|10|1|20|0|10|1|20|1",
     "L1(0,0,1,0) L1(1,0,1,1) L1(1,1,0,0)"},
    {"LwThenLine", "0|LWPOLYLINE|8|0|90|2|70|0|10|0|20|0|10|1|20|1|0|LINE|8|0|10|5|20|5|11|6|21|6",
     "L1(0,0,1,1) L1(5,5,6,6)"},
    {"LwExtrusionAfterVertices", "0|LWPOLYLINE|8|0|90|2|70|0|10|1|20|0|42|0.5|10|3|20|0|210|0|220|0|230|-1",
     "A1(-3,0,-1,0,-2," + num(0.75) + "," + num(1.25) + ")"},
    {"LwAlmostStraightBulgeIsALine", "0|LWPOLYLINE|8|0|90|2|70|0|10|0|20|0|42|1e-12|10|100|20|0",
     "L1(0,0,100,0)"},
    {"LwVerticesAsWritten", "0|LWPOLYLINE|8|0|90|2|70|0|10|0|20|0|10|1|20|0|10|9|20|9",
     "L1(0,0,1,0) L1(1,0,9,9)"},
    {"SplineKnotsWinOverFit",
     "0|SPLINE|8|0|70|8|71|3|72|8|73|4|74|4|40|0|40|0|40|0|40|0|40|2|40|2|40|2|40|2|10|0|20|0|10|1|20|2|10|3|"
     "20|2|10|4|20|0|11|0|21|0|11|1|21|1|11|3|21|1|11|4|21|0|0|POINT|8|0|10|9|20|9",
     "S1(k 0 0 0 0 2 2 2 2 c 0,0 1,2 3,2 4,0 f) P1(9,9)"},
    {"SplineByFitPoints", "0|SPLINE|8|0|70|0|72|2|73|0|74|3|40|0|40|1|11|0|21|0|11|1|21|1|11|2|21|0",
     "S1(k 0 0 0 0 1.41421356 2.82842712 2.82842712 2.82842712 2.82842712 c 0,0 0,0 1,2 2,0 2,0 f 0,0 1,1 "
     "2,0)"},
    {"SplineDegreeOneBecomesCubic", "0|SPLINE|8|0|71|1|40|0|40|0|40|1|40|1|10|0|20|0|10|3|20|6",
     "S1(k 0 0 0 0 1 1 1 1 c 0,0 1,2 2,4 3,6 f)"},
    {"SplineUnclampedIsClamped",
     "0|SPLINE|8|0|71|3|40|0|40|1|40|2|40|3|40|4|40|5|40|6|40|7|10|0|20|0|10|6|20|0|10|6|20|6|10|0|20|6",
     "S1(k 3 3 3 3 4 4 4 4 c 5,1 6,2 6,4 5,5 f)"},
    {"SplineLeftOut",
     "0|SPLINE|8|0|72|0|73|4|10|0|20|0|10|1|20|1|10|2|20|0|10|1|20|-1|0|SPLINE|8|0|70|0|74|0|0|SPLINE|8|0|71|"
     "5|40|0|10|0|20|0|0|SPLINE|8|0|40|0|40|0|40|0|40|0|40|1|40|1|40|1|40|1|41|1|41|2|41|1|41|1|10|0|20|0|10|"
     "1|"
     "20|1|10|2|20|0|10|3|20|1|0|POINT|10|1|20|1",
     "P1(1,1)",
     "Not imported: 1 SPLINE (degree above 3), 1 SPLINE (incomplete), 1 SPLINE (no curve), 1 SPLINE "
     "(rational)."},
};

INSTANTIATE_TEST_SUITE_P(Dxf, DxfReadTable, ::testing::ValuesIn(readCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// The first two rows are scaled: unit 4 into inches divides by 25.4, so 76.2 becomes 3, and unit 1
// into millimetres multiplies, so 76.2 becomes 1935.48. Equal units, unit 6 or 0, no header and no
// target all leave the numbers as they are.
TEST(DxfReader, HeaderUnitsScaleIntoTheOperatorsUnit) {
    struct Case {
        const char *Unit; // $INSUNITS, or nothing for no header
        int Inch;         // the operator's unit: 1 inch, 0 mm, -1 none given
        std::string Expected;
    };
    const Case cases[] = {
        {"4", 1, "L1(0,1,2,3)"},          {"1", 0, "L1(0,645.16,1290.32,1935.48)"},
        {"4", 0, "L1(0,25.4,50.8,76.2)"}, {"1", 1, "L1(0,25.4,50.8,76.2)"},
        {"6", 1, "L1(0,25.4,50.8,76.2)"}, {"0", 1, "L1(0,25.4,50.8,76.2)"},
        {"", 1, "L1(0,25.4,50.8,76.2)"},  {"4", -1, "L1(0,25.4,50.8,76.2)"},
    };
    for (const Case &c : cases) {
        std::string header =
            *c.Unit ? std::string("0|SECTION|2|HEADER|9|$INSUNITS|70|") + c.Unit + "|0|ENDSEC|" : "";
        Imported got = importBytes(
            dxf(header + "0|SECTION|2|ENTITIES|0|LINE|8|0|10|0|20|25.4|11|50.8|21|76.2|0|ENDSEC"), c.Inch);
        EXPECT_EQ(got.Text, c.Expected) << c.Unit << " " << c.Inch;
    }
}

// A few lines of file can ask for endless nesting or billions of copies, so both have limits.
// Refused inserts are counted by reason, and the import still ends as Complete.
TEST(DxfReader, InsertsAreBoundedInDepthAndCopies) {
    std::string blocks = "0|SECTION|2|BLOCKS|";
    // Builds a chain: B0 inserts B1, B1 inserts B2 and so on to B40, which holds the point, with a
    // move of 1 in x at each step. From B9 the point is 31 steps away and lands at x 31; from B0
    // it is 40 steps away, beyond the depth allowed.
    for (int i = 0; i < 40; ++i)
        blocks += "0|BLOCK|2|B" + std::to_string(i) + "|10|0|20|0|0|INSERT|2|B" + std::to_string(i + 1) +
                  "|10|1|20|0|0|ENDBLK|";
    blocks += "0|BLOCK|2|B40|0|POINT|8|0|10|0|20|0|0|ENDBLK|";
    blocks += "0|BLOCK|2|DOT|0|POINT|8|0|10|0|20|0|0|ENDBLK|0|ENDSEC|";
    // DOT asks for 100000 by 100000 copies, 10^10, more than a 32-bit int can count, and yields no
    // point at all. The INSERT of B9 has no groups 10 and 20 and is placed at the origin.
    Imported got =
        importBytes(dxf(blocks + "0|SECTION|2|ENTITIES|0|INSERT|2|B9|0|INSERT|2|B0|0|INSERT|2|DOT|70|"
                                 "100000|71|100000|44|1|45|1|0|INSERT|2|NONE|0|ENDSEC"));
    EXPECT_EQ(got.Result, Complete);
    EXPECT_EQ(got.Text, "P1(31,0)"); // B9 holds 31 levels below it
    EXPECT_EQ(
        got.LeftOut,
        "Not imported: 1 INSERT (nested too deep), 1 INSERT (no such block), 1 INSERT (too many copies).");
}

// Numbers stay a single digit: the tenth new layer gets 0 and the eleventh 1 again, so different
// layer names can share a number.
TEST(DxfReader, LayerCounterWrapsFromNineToZero) {
    std::string items;
    for (int i = 0; i < 11; ++i)
        items += "0|POINT|8|L" + std::to_string(i) + "|10|" + std::to_string(i) + "|20|0|";
    // The bar after the last point has to go, because entities() adds its own.
    Imported got = importBytes(entities(items.substr(0, items.size() - 1)));
    EXPECT_EQ(got.Text,
              "P1(0,0) P2(1,0) P3(2,0) P4(3,0) P5(4,0) P6(5,0) P7(6,0) P8(7,0) P9(8,0) P0(9,0) P1(10,0)");
}

TEST(DxfReader, LineEndingsAndBlanks) {
    const std::string items = "0|SECTION|2|ENTITIES|  0|LINE|  8|0| 10|1|20 |2\t|11|3|21|4|0|ENDSEC";
    for (const char *eol : {"\r\n", "\n"}) {
        // The UTF-8 byte order mark sits directly before the first code; unless it is skipped,
        // that code is no number and the pairs break.
        Imported got = importBytes("\xEF\xBB\xBF" + dxf(items, eol));
        EXPECT_EQ(got.Text, "L1(1,2,3,4)") << (eol[0] == '\r' ? "CR LF" : "LF");
    }
}

// A missing file gives the same result as one without an ENTITIES section. In the second text the
// LINE stands inside HEADER, so it is not taken for an entity.
TEST(DxfReader, MissingFileOrSectionLeavesNothing) {
    TDxfEntityList list;
    EXPECT_EQ(ImportDxfFile("/nonexistent/none.dxf", list), NoEntities);
    EXPECT_EQ(importBytes(dxf("0|SECTION|2|HEADER|0|LINE|8|0|10|1|20|2|11|3|21|4")).Result, NoEntities);
    EXPECT_TRUE(list.Nodes.empty());
}

TEST(DxfReader, BulgeToArcBranches) {
    struct Case {
        double X1, Y1, X2, Y2, B;
    };
    // Chords run both ways along the axes and at a slant, with bulges of either sign below, at and
    // above 1. At 1 the arc is a half circle centred on the chord; above 1 the centre changes
    // sides.
    const Case cases[] = {
        {0, 0, 4, 0, 0.5}, {4, 0, 0, 0, 0.5},  {0, 0, 4, 0, -0.3}, {0, 0, 0, 4, 0.5},
        {0, 4, 0, 0, 2.0}, {0, 0, 0, 4, -0.7}, {1, 1, 4, 5, 0.5},  {1, 1, -2, 7, -0.4},
        {3, 2, 5, 1, 3.0}, {0, 0, 3, 3, 1.0},  {0, 0, 3, 3, -1.0}, {2, 5, -1, 5, 0.05},
    };
    for (const Case &c : cases) {
        double cx, cy, r;
        BulgeToArc(c.X1, c.Y1, c.X2, c.Y2, c.B, cx, cy, r);
        // Independent form: the centre lies off the chord's midpoint along its left normal.
        double dx = c.X2 - c.X1, dy = c.Y2 - c.Y1, chord = std::hypot(dx, dy);
        // A bulge is the tangent of a quarter of the included angle. For the chord 0,0 to 4,0 with
        // bulge 0.5, tan(half) is 4/3, so the centre lies 2 / (4/3) = 1.5 off the midpoint, at
        // 2,1.5, and the radius is 2 / 0.8 = 2.5. A negative bulge makes half negative, hence the
        // fabs below. A row with bulge 0 would divide by zero here.
        double half = 2.0 * std::atan(c.B); // half the included angle
        double off = chord / 2.0 / std::tan(half);
        double ex = (c.X1 + c.X2) / 2 - dy / chord * off, ey = (c.Y1 + c.Y2) / 2 + dx / chord * off;
        SCOPED_TRACE(testing::Message() << c.X1 << "," << c.Y1 << " " << c.X2 << "," << c.Y2 << " b " << c.B);
        EXPECT_NEAR(cx, ex, 1e-9);
        EXPECT_NEAR(cy, ey, 1e-9);
        EXPECT_NEAR(r, chord / 2.0 / std::fabs(std::sin(half)), 1e-9);
    }
}

// Groups 72, 73, 74 and 90 are claims by the file. Memory reserved for the largest 32-bit int
// would run out, so the groups that really follow decide.
TEST(DxfReader, ClaimedCountsBoundNothing) {
    // Knots, control points and vertices claimed far beyond the lines the file holds.
    Imported spline = importBytes(entities(
        "0|SPLINE|8|0|70|0|72|2147483647|73|2147483647|74|2147483647|40|0|40|1|10|1|20|2|10|3|20|4|11|5"));
    EXPECT_EQ(spline.Text, "");
    EXPECT_EQ(spline.LeftOut, "Not imported: 1 SPLINE (no curve).");
    Imported lw = importBytes(entities("0|LWPOLYLINE|8|0|90|2147483647|70|1|10|0|20|0|10|1|20|0"));
    EXPECT_EQ(lw.Text, "L1(0,0,1,0) L1(1,0,0,0)");
}

// An entity is whole once the next group 0 has been read, because until then more groups might
// follow. The point has that and is kept; what is cut is dropped.
TEST(DxfReader, CutShortFileStopsAfterTheWholeEntities) {
    const std::string before = "0|SECTION|2|ENTITIES|0|POINT|8|0|10|1|20|1|";
    // Five tails end on a code without its value, three after a complete pair. The read table
    // accepts a polyline without SEQEND, but there ENDSEC follows; here the file just ends.
    const std::string cut[] = {
        "0|LINE|8|0|10|1|20|2|11",
        "0|LINE|8",
        "0|LWPOLYLINE|8|0|90|3|70|0|10|1|20",
        "0|SPLINE|8|0|72",
        "0|POLYLINE|8|0|0|VERTEX|10",
        "0|POLYLINE|8|0|70|1|0|VERTEX|10|0|20|0",
        "0|ELLIPSE",
        "0|LINE|8|0|10|1|20|2|11|3|21|4", // no end of section: maybe more groups
    };
    for (const std::string &tail : cut) {
        for (const char *eol : {"\r\n", "\n"}) {
            Imported got = importBytes(dxf(before + tail, eol));
            EXPECT_EQ(got.Result, Stopped) << tail;
            EXPECT_EQ(got.Text, "P1(1,1)") << tail;
        }
    }
    // A code line that is no number breaks the pairs.
    EXPECT_EQ(importBytes(dxf(before + "LINE|8|0|0|POINT|8|0|10|2|20|2|0|ENDSEC")).Result, Stopped);
    // A bare value cut off at the file's last byte.
    EXPECT_EQ(importBytes("0\nSECTION\n2\nENTITIES\n0\nARC\n8\n0\n10\n1\n20\n1\n40\n1\n50\n0\n51").Result,
              Stopped);
}

TEST(DxfReader, ReadsInBlocksAcrossLongFiles) {
    // Some 3 MB of points: pairs and lines fall across the reader's blocks.
    std::string items;
    const int count = 60000;
    for (int i = 0; i < count; ++i)
        items += "0|POINT|8|0|10|" + std::to_string(i) + ".25|20|-" + std::to_string(i % 7) + "|";
    TDxfReader reader;
    reader.OpenBytes(dxf("999|" + std::string(1000, 'x') + "|0|SECTION|2|ENTITIES|" + items + "0|ENDSEC"));
    TDxfEntityList list;
    ASSERT_EQ(ImportDxfEntities(reader, list), Complete);
    ASSERT_EQ(list.Nodes.size(), size_t(count));
    // 997 leaves 3 when divided by 7, so the samples run through all seven y values. The
    // comparison can be exact, because a quarter is exact in binary and -0 equals 0.
    for (int i = 0; i < count; i += 997) {
        auto *p = dynamic_cast<TPointNode *>(list.Nodes[size_t(i)].get());
        ASSERT_TRUE(p);
        EXPECT_EQ(p->Cx, i + 0.25);
        EXPECT_EQ(p->Cy, -(i % 7));
    }
    // A line longer than any a DXF file has is damage, not a reason to hold it.
    EXPECT_EQ(importBytes(dxf("0|SECTION|2|ENTITIES|0|POINT|8|0|10|1|20|1|999|" + std::string(3 << 20, 'y') +
                              "|0|ENDSEC"))
                  .Result,
              Stopped);
}

// The fixed seed gives the same 200 texts on every run, so a failure can be repeated. The point is
// that each import returns; the entities it yields are not compared.
TEST(DxfReader, DamagedInputEndsInBoundedTime) {
    // Random text with the words the reader looks for sown in.
    std::mt19937 rng(38);
    const char *words[] = {"0",          "8",      "10",      "20",       "11", "21",     "40",
                           "42",         "70",     "72",      "73",       "74", "90",     "230",
                           "LINE",       "ARC",    "1",       "-1",       "x",  "SEQEND", "VERTEX",
                           "LWPOLYLINE", "SPLINE", "ELLIPSE", "POLYLINE", "",   "2.5",    "INSERT",
                           "BLOCK",      "ENDBLK", "2",       "41",       "1e5"};
    for (int round = 0; round < 200; ++round) {
        // The section start is left whole so that the reader gets into the entities, which is why
        // NoEntities must not be the result.
        std::string bytes = "0\nSECTION\n2\nENTITIES\n";
        int n = int(rng() % 400);
        for (int i = 0; i < n; ++i) {
            // About one line in eight is a single random byte, which may itself be a line feed or
            // a zero byte. Line ends are mixed within a text, about two LF to one CR LF.
            if (rng() % 8 == 0)
                bytes += char(rng() % 256);
            else
                bytes += words[rng() % std::size(words)];
            bytes += rng() % 3 ? "\n" : "\r\n";
        }
        Imported got = importBytes(bytes);
        EXPECT_NE(got.Result, NoEntities);
    }
}

// ---- Writer ----

// The writer's lines joined by '|'.
std::string written(const std::vector<TGraphNode *> &nodes) {
    // The calls follow the order of the file: BeginEntities gives the header and the section
    // start, EndFile closes both section and file. The lines are held without line ends.
    TDxfWriter w;
    w.BeginEntities();
    WriteDxfEntities(w, nodes);
    w.EndFile();
    std::string out;
    for (const std::string &line : w.Lines)
        out += (out.empty() ? "" : "|") + line;
    return out;
}

// These 16 lines and the 4 of sectionEnd frame the entities of an exported file; the line count in
// the locale test relies on them.
const std::string sectionStart =
    "999|QMTEDM|0|SECTION|2|HEADER|9|$ACADVER|1|AC1015|0|ENDSEC|0|SECTION|2|ENTITIES|";
const std::string sectionEnd = "0|ENDSEC|0|EOF";

// A trace has no lines in the file and a null pointer is passed over, so both drawings give the
// same empty section.
TEST(DxfWriter, EmptyAndTraceOnlyDrawings) {
    EXPECT_EQ(written({}), sectionStart + sectionEnd);
    TTraceNode trace;
    EXPECT_EQ(written({&trace, nullptr}), sectionStart + sectionEnd);
}

// Group 5 numbers the entities from 1 in the order of the list. Coordinates have eight decimals,
// and those not set here come out as 0.
TEST(DxfWriter, EntityLines) {
    TLineNode line;
    line.Layer = 3;
    line.Ex = 10;
    line.Ey = 5;
    TArcNode arc1, arc2;
    // Arcs are kept by their end points but written by angles: 5,0 to 0,5 gives 0 and 90 degrees,
    // and 0,-5 to 5,0 gives 270 and 0, not -90. Layer 12 is written as 0, whereas the circle's 10
    // stays 10.
    arc1.Sx = 5, arc1.Ey = 5, arc1.R = 5;
    arc2.Sy = -5, arc2.Ex = 5, arc2.R = 5, arc2.Layer = 12;
    TEllipseNode ellipse;
    ellipse.Cx = 1, ellipse.Cy = -2, ellipse.R = 10, ellipse.R1 = 5, ellipse.Ra = 30, ellipse.Sa = 0.25;
    ellipse.Ea = 2 * Pi;
    TEllipseNode upright; // the longer axis is written as the major one
    // With R1 twice R the long axis points along y, so 11 and 21 hold 0,10 and the ratio is 5 /
    // 10. The parameters then count from that axis and lose Pi / 2: 0 becomes 3 Pi / 2 and Pi
    // becomes Pi / 2.
    upright.R = 5, upright.R1 = 10, upright.Ea = Pi;
    TCircleNode circle;
    circle.Cx = -1.5, circle.Cy = 2, circle.R = 0.125, circle.Layer = 10;
    TPointNode point;
    // The y value rounds to 0 at eight decimals and must come out without a minus sign.
    point.Cx = 1e6 / 3, point.Cy = -0.000000004;
    EXPECT_EQ(
        written({&line, &arc1, &arc2, &ellipse, &upright, &circle, &point}),
        sectionStart +
            "0|LINE|5|1|100|AcDbEntity|8|3|100|AcDbLine|10|0.00000000|20|0.00000000|11|10.00000000|21|5."
            "00000000|"
            "0|ARC|5|2|100|AcDbEntity|8|0|100|AcDbArc|10|0.00000000|20|0.00000000|40|5.00000000|50|0."
            "00000000|"
            "51|90.00000000|"
            "0|ARC|5|3|100|AcDbEntity|8|0|100|AcDbArc|10|0.00000000|20|0.00000000|40|5.00000000|50|270."
            "00000000|51|0.00000000|"
            "0|ELLIPSE|5|4|100|AcDbEntity|8|0|100|AcDbEllipse|10|1.00000000|20|-2.00000000|11|8.66025404|21|"
            "5."
            "00000000|40|0.50000000|41|0.25000000|42|6.28318531|"
            "0|ELLIPSE|5|5|100|AcDbEntity|8|0|100|AcDbEllipse|10|0.00000000|20|0.00000000|11|0.00000000|21|"
            "10.00000000|40|0.50000000|41|4.71238898|42|1.57079633|"
            "0|CIRCLE|5|6|100|AcDbEntity|8|10|100|AcDbCircle|10|-1.50000000|20|2.00000000|40|0.12500000|"
            "0|POINT|5|7|100|AcDbEntity|8|0|100|AcDbPoint|10|333333.33333333|20|0.00000000|" +
            sectionEnd);
}

// Groups 71 to 74 hold the degree 3, the 8 knots, the 4 control points and no fit points. The
// knots come first, then the control points, both in index order.
TEST(DxfWriter, SplineByKnotsAndControlPoints) {
    TSplineNode s;
    s.SetKnotCount(8);
    for (int i = 0; i < 8; ++i)
        s.SetKnot(i, i < 4 ? 0 : 3);
    s.NormalizeKnots();
    s.SetCtrlCount(4);
    for (int i = 0; i < 4; ++i) {
        s.SetCtrlX(i, i);
        s.SetCtrlY(i, i % 2);
    }
    s.Dirty = 0;
    std::string knots, ctrl;
    for (int i = 0; i < 8; ++i)
        knots += i < 4 ? "40|0.00000000|" : "40|3.00000000|";
    for (int i = 0; i < 4; ++i)
        ctrl += "10|" + std::to_string(i) + ".00000000|20|" + std::to_string(i % 2) + ".00000000|";
    EXPECT_EQ(written({&s}), sectionStart +
                                 "0|SPLINE|5|1|100|AcDbEntity|8|0|100|AcDbSpline|70|0|71|3|72|8|73|4|74|0|" +
                                 knots + ctrl + sectionEnd);
}

TEST(DxfWriter, FileHasCrLfAndPointsUnderAnyLocale) {
    TTempFolder folder;
    std::string path = folder.File("out.dxf");
    TLineNode line;
    line.Sx = 0.5, line.Ey = -1234.25;
    const char *old = setlocale(LC_NUMERIC, nullptr);
    // The string that setlocale returns may be overwritten by the next call, so the name is copied
    // before the locale changes.
    std::string saved = old ? old : "C";
    // This locale has a decimal comma. If it is not installed, setlocale returns null and changes
    // nothing, so the skip needs no restore.
    if (!setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    // The result is checked after the locale is restored, because a failing ASSERT leaves the
    // function at once and would hand the changed locale on to later tests.
    bool ok = ExportDxfFile(path, {&line});
    setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_TRUE(ok);
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(path, bytes));
    EXPECT_NE(bytes.find("\r\n10\r\n0.50000000\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("\r\n21\r\n-1234.25000000\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n"), std::string::npos);
    EXPECT_EQ(bytes.find(','), std::string::npos);
    size_t lf = 0, crlf = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n') {
            ++lf;
            crlf += i > 0 && bytes[i - 1] == '\r';
        }
    EXPECT_EQ(lf, crlf);
    // The frame has 16 lines before and 4 after the entities, and a LINE takes nine pairs, 18
    // lines.
    EXPECT_EQ(lf, 20u + 18u);
    EXPECT_FALSE(ExportDxfFile(folder.File("missing/out.dxf"), {&line}));
}

// ---- Round trip ----

TEST(DxfRoundTrip, EntitiesComeBackWithinWritePrecision) {
    TDxfEntityList drawing;
    drawing.SetLayer(2);
    drawing.AddLine(1.25, -3.5, 7.125, 9.0625);
    drawing.AddArc(5, 0, 0, 5, 0, 0, 5);
    drawing.AddArc(-1.2071067811865475, 3.7071067811865475, 0.5, 3, -0.5, 3, 1);
    drawing.SetLayer(5);
    drawing.AddCircle(-4.5, 2.75, 1.125);
    drawing.AddPoint(12.5, -0.375);
    drawing.AddEllipse(3, 4, 10, 5, 30, 0.5, 2.5, 0.001);
    drawing.AddEllipse(-3, 1, 4, 1.5, 120, 0, 2 * Pi, 0.001);
    drawing.SetLayer(0);
    drawing.AddSpline();
    for (auto [x, y] : {std::pair{0.0, 0.0}, {2.0, 3.0}, {5.0, 3.5}, {8.0, 1.0}})
        drawing.AddSplinePoint(x, y);
    TSplineNode *byKnots = drawing.AddSpline();
    byKnots->Dirty = 0;
    byKnots->SetKnotCount(9);
    // Gives 0 0 0 0 1.5 3 3 3 3, a clamped cubic with two spans; its nine knots are the five
    // control points plus degree 3 plus 1.
    for (int i = 0; i < 9; ++i)
        byKnots->SetKnot(i, std::clamp(i - 3, 0, 2) * 1.5);
    byKnots->NormalizeKnots();
    byKnots->SetCtrlCount(5);
    for (int i = 0; i < 5; ++i) {
        byKnots->SetCtrlX(i, i * 2.5);
        byKnots->SetCtrlY(i, (i % 2) * 1.75);
    }

    TTempFolder folder;
    std::string path = folder.File("round.dxf");
    // These pointers are borrowed from drawing, which has to stay alive and unchanged while they
    // are used.
    std::vector<TGraphNode *> nodes;
    for (auto &n : drawing.Nodes)
        nodes.push_back(n.get());
    ASSERT_TRUE(ExportDxfFile(path, nodes));
    TDxfEntityList back;
    ASSERT_EQ(ImportDxfFile(path, back), Complete);
    ASSERT_EQ(back.Nodes.size(), drawing.Nodes.size());

    // Our own layer numbers come back as they were.
    const int layers[] = {2, 2, 2, 5, 5, 5, 5, 0, 0};
    // In the read table a first layer named 0 gets number 1, while the layer 0 exported here comes
    // back as 0: numbers in such a file are taken over, not counted anew.
    for (size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(back.Nodes[i]->Tag, nodes[i]->Tag) << i;
        EXPECT_EQ(back.Nodes[i]->Layer, layers[i]) << i;
    }
    // The fit-point spline comes back by the knots and control points computed from its fit points.
    auto values = [](TGraphNode *n) {
        // An axis end rounded to eight decimals can turn the ellipse with half axis 4 by about
        // 1e-7 degrees, too much for the tolerance of 1e-8 below, but by less than 2e-9 in
        // radians.
        std::vector<double> v;
        if (auto *a = dynamic_cast<TArcNode *>(n))
            v = {a->Sx, a->Sy, a->Ex, a->Ey, a->Cx, a->Cy, a->R};
        else if (auto *l = dynamic_cast<TLineNode *>(n))
            v = {l->Sx, l->Sy, l->Ex, l->Ey};
        else if (auto *e = dynamic_cast<TEllipseNode *>(n)) // the turn as radians: an axis end is written
            v = {e->Cx, e->Cy, e->R, e->R1, e->Ra * Pi / 180, e->Sa, e->Ea};
        else if (auto *c = dynamic_cast<TCircleNode *>(n))
            v = {c->Cx, c->Cy, c->R};
        else if (auto *p = dynamic_cast<TPointNode *>(n))
            v = {p->Cx, p->Cy};
        else if (auto *s = dynamic_cast<TSplineNode *>(n)) {
            for (int i = 0; i < s->KnotCount(); ++i)
                v.push_back(s->GetKnot(i));
            for (int i = 0; i < s->CtrlCount(); ++i) {
                v.push_back(s->GetCtrlX(i));
                v.push_back(s->GetCtrlY(i));
            }
        }
        return v;
    };
    for (size_t i = 0; i < nodes.size(); ++i) {
        std::vector<double> want = values(nodes[i]), got = values(back.Nodes[i].get());
        // Unequal lengths would make the loop below read past the end. A node type that values()
        // does not know would give two empty lists and pass unnoticed, hence the second check.
        ASSERT_EQ(got.size(), want.size()) << i;
        ASSERT_FALSE(want.empty()) << i;
        for (size_t k = 0; k < want.size(); ++k)
            EXPECT_NEAR(got[k], want[k], 1e-8) << "entity " << i << " value " << k;
    }
    // Entity 6 is the ellipse over a full turn. 2 Pi is written as 6.28318531, about 3e-9 too
    // large, so a match within 1e-12 shows that the reader sets a nearly full turn to 2 Pi.
    auto *full = dynamic_cast<TEllipseNode *>(back.Nodes[6].get());
    ASSERT_NE(full, nullptr);
    EXPECT_NEAR(full->Ea - full->Sa, 2 * Pi, 1e-12);
}

} // namespace

// ---- Drawing document ----

#include "drawing/DrawUnit.h"

namespace {

TEST(DrawDxf, ImportReplacesTheDrawingAndKeepsWhatWasReadBeforeAFault) {
    TTempFolder folder;
    folder.Write("a.dxf",
                 entities("0|LINE|8|A|10|0|20|0|11|10|21|5|0|SPLINE|8|B|70|0|72|0|73|0|74|3|11|0|21|0|11|1|"
                          "21|1|11|2|21|0|0|CIRCLE|8|A|10|1|20|2|40|3"));
    folder.Write("bad.dxf", dxf("0|SECTION|2|ENTITIES|0|POINT|8|A|10|1|20|2|0|LINE|8|A|10|0"));
    TDraw draw;
    draw.AddCircle(50, 50, 1);
    // The circle added before is gone afterwards: 3 nodes, not 4. Layer A gets two numbers, 1 and
    // 3, because B lies between, and CurLayer ends on the last number given.
    ASSERT_TRUE(draw.ImportDxf(folder.File("a.dxf")));
    ASSERT_EQ(draw.CountNodes(), 3);
    EXPECT_EQ(draw.Graph.GetKind(0), 'L');
    EXPECT_EQ(draw.Graph.GetNode(0)->Layer, 1);
    TSplineNode *spline = draw.Graph.GetSpline(1);
    ASSERT_NE(spline, nullptr);
    EXPECT_EQ(spline->Layer, 2);
    EXPECT_EQ(spline->Count(), 3);
    EXPECT_EQ(draw.Graph.GetNode(2)->Layer, 3);
    EXPECT_EQ(draw.CurLayer, 3);

    // A false result still changes the drawing: bad.dxf leaves its one point in place of the three
    // nodes, and a file that is not there leaves nothing. A caller that wants the old drawing back
    // has to save it first.
    EXPECT_FALSE(draw.ImportDxf(folder.File("bad.dxf")));
    EXPECT_EQ(draw.CountNodes(), 1);
    EXPECT_EQ(draw.Graph.GetKind(0), 'P');
    EXPECT_FALSE(draw.ImportDxf(folder.File("none.dxf")));
    EXPECT_EQ(draw.CountNodes(), 0);
}

// The trace takes index 1 in the drawing but is not exported, so the arc at index 2 comes back at
// index 1.
TEST(DrawDxf, ExportLeavesTracesOutAndReadsBack) {
    TTempFolder folder;
    TDraw draw;
    draw.CurLayer = 4;
    draw.AddLine(0, 1, 2, 3, 4);
    draw.AddTrace(std::make_unique<TTraceNode>(), false, 1);
    draw.AddArc(5, 0, 0, 5, 0, 0, 5);
    ASSERT_TRUE(draw.ExportDxf(folder.File("out.dxf")));
    TDraw back;
    ASSERT_TRUE(back.ImportDxf(folder.File("out.dxf")));
    ASSERT_EQ(back.CountNodes(), 2);
    EXPECT_EQ(back.Graph.GetKind(0), 'L');
    EXPECT_EQ(back.Graph.GetKind(1), 'A');
    EXPECT_NEAR(back.Graph.GetArc(1)->Ey, 5, 1e-8);
}

// Nodes 0 to 5 are two ellipses, a line, two traces and a circle, so the traces must be listed as
// 3 and 4. TraceIndexes is emptied and Scale set to 3 first, so the values checked afterwards come
// from RecalcExtents.
TEST(DrawDxf, RecalcExtentsHoldsEveryEntityAndListsEveryTrace) {
    TDraw draw;
    int ellipse = draw.AddEllipse(10, -20, 30, 8, 37, 0.3, 2.9, 0.001);
    draw.AddEllipse(-40, 5, 12, 4, 0, 0, 2 * Pi, 0.001);
    draw.AddLine(0, -3, 2, 4, 6);
    for (int i = 0; i < 2; ++i) {
        auto trace = std::make_unique<TTraceNode>();
        trace->MinX = 100 + i, trace->MinY = 100, trace->MaxX = 120, trace->MaxY = 130 + i;
        draw.AddTrace(std::move(trace), false, 1);
    }
    // Added last, so that deleting it leaves the indexes of the other nodes as they are.
    int removed = draw.AddCircle(500, 500, 1);
    draw.DeleteNode(removed, false, 1);
    draw.TraceIndexes.Clear();
    draw.View.Scale = 3;

    draw.RecalcExtents();
    EXPECT_EQ(draw.TraceIndexes.Count(), 2);
    EXPECT_EQ(draw.TraceIndexes.Get(0), 3);
    EXPECT_EQ(draw.TraceIndexes.Get(1), 4);
    EXPECT_EQ(draw.View.Scale, 8.0);
    // The traces set the upper limits, 120 and 130 + 1, and the full ellipse sets the left one,
    // -40 - 12 = -52.
    EXPECT_EQ(draw.View.MaxX, 120); // the deleted circle no longer counts
    EXPECT_EQ(draw.View.MaxY, 131);
    EXPECT_EQ(draw.View.MinX, -52);
    TEllipseNode *e = draw.Graph.GetEllipse(ellipse);
    ASSERT_NE(e, nullptr);
    // This ellipse is turned and covers part of a turn, so its limits are no simple sums. With its
    // centre at y -20 it reaches lowest of all nodes here and decides MinY.
    for (int k = 0; k <= 360; ++k) {
        double x, y;
        e->PointAt(x, y, k);
        EXPECT_LE(draw.View.MinX, x);
        EXPECT_GE(draw.View.MaxX, x);
        EXPECT_LE(draw.View.MinY, y);
        EXPECT_GE(draw.View.MaxY, y);
    }
}

} // namespace
