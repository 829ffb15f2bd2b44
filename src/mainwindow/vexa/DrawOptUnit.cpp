/*
 * Holds the tables that describe the drawing modes, typed values and radio groups, and the code
 * that checks values and passes options to the controller. Lookups by tag index the tables
 * directly, so a row's tag must equal its position. A typed text goes through CheckDrawOptionText
 * twice: when its input ends, to decide what the panel shows, and again in HandDrawOptions, which
 * reads the panel text back as a number. HandDrawOptions walks a fixed list of steps and calls the
 * setter stored in the matching row, fetching texts and item numbers through callbacks, so it
 * needs no widgets.
 */
#include "mainwindow/vexa/DrawOptUnit.h"

#include "cadcam/VexaUnit.h"
#include "platform/SysUtils.h"

#include <cstring>
#include <limits>

namespace {

// Stands for an open end of a range. As the bounds are exclusive, infinity itself still fails the
// test.
constexpr double None = std::numeric_limits<double>::infinity();
// Lengths and radii must stay clear of zero: the commands divide by them.
constexpr double MinLength = 0.0001;
// Two to the power 31, used as an exclusive bound: 2147483647 is the largest value let through, so
// the cast to int in HANDI stays in range.
constexpr double IntBelow = 2147483648.0;

using F = TDrawOptFilter;

// The tag also fixes the button's place in the grid, two per row, and DrawOptModeOfCommand repeats
// these numbers, so a reordering must be carried through there. A null command marks a mode that
// has options but nothing for Apply to start.
const TDrawOptMode Modes[DrawOptModeCount] = {
    {0, "CenterLineOptButton", "C-Line", "CenterLineOptTabSheet", "(Center line)", &TVexa::CmdCenterMark},
    {1, "LineOptButton", "Line", "LineOptTabSheet", "(Line)", &TVexa::CmdLine},
    {2, "ArcOptButton", "Arc", "ArcOptTabSheet", "(Circular arc)", &TVexa::CmdArc},
    {3, "CircleOptButton", "Circle", "CircleOptTabSheet", "(Circle)", &TVexa::CmdCircle},
    {4, "RectOptButton", "Rectangle", "RectOptTabSheet", "(Rectangle)", &TVexa::CmdRect},
    {5, "PolygonOptButton", "Polygon", "PolyOptTabSheet", "(Polygon)", &TVexa::CmdPolygon},
    {6, "CornerOptButton", "Corner", "CornerOptTabSheet", "(Corner)", &TVexa::CmdCorner},
    {7, "ArrayOptButton", "Array", "ArrayOptTabSheet", "(Array)", &TVexa::CmdArray},
    {8, "SPointOptButton", "S-Point", "SPointOptTabSheet", "(Special point)", &TVexa::CmdSpecialPoint},
    {9, "RotateOptButton", "Rotate", "RotateOptTabSheet", "(Rotate)", &TVexa::CmdRotate},
    {10, "MirrorOptButton", "Mirror", "MirrorOptTabSheet", "(Mirror)", nullptr},
    {11, "MoveOptButton", "Move", "MoveOptTabSheet", "(Move)", nullptr},
};

// Wraps a statement on the controller v and the checked value x into a lambda without captures, so
// a row can store it as its setter.
#define HAND(call) [](TVexa &v, double x) { call; }
// For whole-number rows. The cast is undefined outside the int range, so a row using this must be
// bounded by IntBelow, as the rows below are.
#define HANDI(setter) [](TVexa &v, double x) { v.setter(int(x)); }

const TDrawOptValue Values[DrawOptValueCount] = {
    {0, "Length", "CenterLineLen", "CenterLineOptTabSheet", nullptr, nullptr, "50", F::Positive, false,
     MinLength, None, HAND(v.CentreLineLength = x)},
    {1, "Length", "JustLineLen", "TwoPointLineTabSheet", "LineLenPanel", nullptr, "50", F::Positive, false,
     MinLength, None, HAND(v.SetOrthoLength(x))},
    {2, "Radius", "ArcRad", "ArcRadSeaTabSheet", nullptr, nullptr, "30", F::Positive, false, MinLength, None,
     HAND(v.SetArcRadius(x))},
    {3, "Start angle", "ArcSa", "ArcRadSeaTabSheet", nullptr, nullptr, "0", F::Positive, false, -None, None,
     HAND(v.SetArcStartAngle(x))},
    {4, "End angle", "ArcEa", "ArcRadSeaTabSheet", nullptr, nullptr, "60", F::Positive, false, -None, None,
     HAND(v.SetArcEndAngle(x))},
    {5, "Central Angle", "ArcCa", "ArcCenAngTabSheet", nullptr, nullptr, "60", F::Positive, false, 0, 360,
     HAND(v.SetArcCentralAngle(x))},
    {6, "Angle", "RectRa", "RectHWTabSheet", nullptr, nullptr, "0", F::Positive, false, -None, None,
     HAND(v.SetRectAngle(x))},
    {7, "Length", "RectLen", "RectHWTabSheet", nullptr, nullptr, "200", F::Positive, false, MinLength, None,
     HAND(v.SetRectLength(x))},
    {8, "Width", "RectWidth", "RectHWTabSheet", nullptr, nullptr, "100", F::Positive, false, MinLength, None,
     HAND(v.SetRectWidth(x))},
    {9, "Side number", "PolyNum", "PolyOptTabSheet", nullptr, nullptr, "8", F::Positive, true, 2, IntBelow,
     HANDI(SetPolygonSides)},
    {10, "Rotation Angle", "PolyRa", "PolyOptTabSheet", nullptr, nullptr, "0", F::Positive, false, -None,
     None, HAND(v.SetPolygonAngle(x))},
    {11, "Angle", "AngleLineAng", "AngleLineTabSheet", nullptr, nullptr, "45", F::Signed, false, -None, None,
     HAND(v.SetAngleLineAngle(x))},
    {12, "Number", "EquAngNum", "EqualAngleLineOptTabSheet", nullptr, nullptr, "2", F::Unsigned, true, 0,
     IntBelow, HANDI(SetBisectorCount)},
    {13, "Length", "EquAngLen", "EqualAngleLineOptTabSheet", nullptr, nullptr, "100", F::Positive, false,
     MinLength, None, HAND(v.SetBisectorLength(x))},
    {14, "Radius", "ArcCorRad", "ArcCorOptTabSheet", nullptr, nullptr, "0.2", F::Positive, false, MinLength,
     None, HAND(v.SetFilletRadius(x))},
    {15, "Radius", "MultiArcCorRad", "MultiArcCorOptTabSheet", nullptr, nullptr, "3", F::Positive, false,
     MinLength, None, HAND(v.SetMultiFilletRadius(x))},
    {16, "Length", "AngCorLen", "AngCorOptTabSheet", nullptr, nullptr, "2", F::Positive, false, MinLength,
     None, HAND(v.SetChamferLength(x))},
    {17, "Angle", "AngCorAng", "AngCorOptTabSheet", nullptr, nullptr, "45", F::Positive, false, -None, None,
     HAND(v.SetChamferAngle(x))},
    {18, "Length", "MultiAngCorLen", "MultiAngCorOptTabSheet", nullptr, nullptr, "2", F::Positive, false,
     MinLength, None, HAND(v.SetMultiChamferLength(x))},
    {19, "Angle", "MultiAngCorAng", "MultiAngCorOptTabSheet", nullptr, nullptr, "45", F::Positive, false,
     -None, None, HAND(v.SetMultiChamferAngle(x))},
    {20, "Number", "CirArrayNum", "CirArrayOptTabSheet", "CirArrayNumPanel", nullptr, "4", F::Unsigned, true,
     0, IntBelow, HANDI(SetPolarArrayCount)},
    {21, "Spacing", "CirArrayRa", "CirArrayOptTabSheet", "CirArrayAnglePanel", "Degrees", "30", F::Positive,
     false, 0, None, HAND(v.SetPolarArrayStepAngle(x))},
    {22, "Total", "CirArrayTa", "CirArrayOptTabSheet", "CirArrayAnglePanel", "Degrees", "360", F::Positive,
     false, -None, None, HAND(v.SetPolarArrayTotalAngle(x))},
    {23, "Number of rows", "RectArrayLNum", "RectArrayOptTabSheet", nullptr, nullptr, "1", F::Unsigned, true,
     0, IntBelow, HANDI(SetRectArrayRows)},
    {24, "Line spacing", "RectArrayLDist", "RectArrayOptTabSheet", nullptr, nullptr, "100", F::Signed, false,
     -None, None, HAND(v.SetRectArrayRowDistance(x))},
    {25, "Number of columns", "RectArrayCNum", "RectArrayOptTabSheet", nullptr, nullptr, "2", F::Unsigned,
     true, 0, IntBelow, HANDI(SetRectArrayColumns)},
    {26, "Column spacing", "RectArrayCDist", "RectArrayOptTabSheet", nullptr, nullptr, "100", F::Signed,
     false, -None, None, HAND(v.SetRectArrayColumnDistance(x))},
    {27, "Rotate angle", "RectArrayRa", "RectArrayOptTabSheet", nullptr, nullptr, "0", F::Positive, false,
     -None, None, HAND(v.SetRectArrayAngle(x))},
    {28, "Pause Time", "PauseSP", "PauseSPTabSheet", nullptr, "Sec", "1", F::Positive, false, -None, None,
     HAND(v.SetPausePointValue(x))},
    {29, "Taper", "TaperSP", "TaperSPTabSheet", nullptr, "（Degrees）", "0", F::Positive, false, -None, None,
     HAND(v.SetTaperPointAngle(x))},
    {30, "Radius", "TaperRadSP", "TaperSPTabSheet", "TaperRadPanel", "（MM）", "0", F::Positive, false, -None,
     None, HAND(v.SetTaperPointRadius(x))},
    {31, "E_No", "EparNoSP", "EparSPTabSheet", nullptr, nullptr, "890", F::Unsigned, true, -IntBelow,
     IntBelow, HANDI(SetEparPointNumber)},
};

// Passes the item's position to the setter as a small number, so the order of a group's items is
// part of what the controller receives.
#define SET(setter) [](TVexa &v, int i) { v.setter(uint8_t(i)); }

} // namespace

// The number after the sheet is the start item, and the setter gets the item's position.
// Reordering items therefore changes their meaning: in CirArrayRotRG ON comes first, so OFF sends
// 1 to SetPolarArrayNoRotate. LineTypeRG and LineIsContRG have no setter and reach the controller
// through the page instead. A group may name a sheet or a frame as its holder, as TaperOptRG does.
const TDrawOptGroup DrawOptGroups[DrawOptGroupCount] = {
    {"LineTypeRG",
     "Mode",
     "LineOptTabSheet",
     0,
     {"Two points line", "Parallel line", "Angle line", "Angle bisectrix", "Tangent/normal line"},
     nullptr},
    {"LineIsContRG", "Step/Continue", "LineOptTabSheet", 1, {"Step", "Continue"}, nullptr},
    {"LineIsJustRG", "Orthogonal", "TwoPointLineTabSheet", 0, {"OFF", "ON"}, SET(SetLineOrthogonal)},
    {"LineModeRG",
     "Point Mode/Length Mode",
     "TwoPointLineTabSheet",
     0,
     {"Point Mode", "Length Mode"},
     SET(SetLineLengthMode)},
    {"TPOrOffModeRG",
     "Mode",
     "ParallelLineTabSheet",
     0,
     {"Given offset", "Given two points"},
     SET(SetParallelMode)},
    {"OneOrTwoWayRG",
     "Mode",
     "ParallelLineTabSheet",
     0,
     {"Unidirectional", "Bidirectional"},
     SET(SetParallelBothSides)},
    {"ParaLineTPOrTLRG", "Mode", "ParallelLineTabSheet", 0, {"To point", "To line"}, SET(SetParallelToLine)},
    {"AngleModeRG",
     "Angle Mode",
     "AngleLineTabSheet",
     0,
     {"X Axis Angle", "Y Axis Angle", "Line Angle"},
     SET(SetAngleMode)},
    {"AngleLineTPOrTLRG",
     "To Point/To Line",
     "AngleLineTabSheet",
     0,
     {"To Point", "To Line"},
     SET(SetAngleLineToLine)},
    {"TanOrNorLineRG",
     "Tangent/Normal ",
     "TanOrNorLineOptTabSheet",
     0,
     {"Tangent", "Normal"},
     SET(SetTangentNormal)},
    {"TanOrNorLineIsSymRG",
     "Symmetry Mode",
     "TanOrNorLineOptTabSheet",
     0,
     {"OFF", "ON"},
     SET(SetTangentSymmetric)},
    {"TanOrNorLineTPOrTLRG",
     "To Point/To Line",
     "TanOrNorLineOptTabSheet",
     0,
     {"To Point", "To Line"},
     SET(SetTangentToLine)},
    {"ArcTypeRG",
     "Mode",
     "ArcOptTabSheet",
     0,
     {"Three points arc", "Center_start point_central angle", "Two points_radius",
      "Center_radius_start end angle", "Start point_end point_central angle",
      "Start point_radius_Start end Angle"},
     SET(SetArcType)},
    {"CircleTypeRG",
     "Mode",
     "CircleOptTabSheet",
     0,
     {"Central, Radius", "Two points", "Three points", "Two points, Radius"},
     SET(SetCircleType)},
    {"CircleRadModeRG",
     "Input Data",
     "CircleOptTabSheet",
     0,
     {"Radius", "Diameter"},
     SET(SetCircleDiameterInput)},
    {"RectTypeRG", "Mode", "RectOptTabSheet", 0, {"Two angular point", "Length and width"}, SET(SetRectType)},
    {"RectPosModeRG", "Mode", "RectHWTabSheet", 0, {"Center position", "Top position"}, SET(SetRectPosition)},
    {"PolyPosRG",
     "Mode",
     "PolyOptTabSheet",
     0,
     {"Center position", "Bottom position"},
     SET(SetPolygonPosition)},
    {"PolyRadOrLenRG", "Input Data", "PolyOptTabSheet", 0, {"Radius", "Length"}, SET(SetPolygonSideInput)},
    {"PolyInOrOutRG",
     "Mode",
     "PolyOptTabSheet",
     0,
     {"Inscribed", "Circumscribed"},
     SET(SetPolygonCircumscribed)},
    {"CornerModeRG",
     "Mode",
     "CornerOptTabSheet",
     0,
     {"Round angle", "Multi round angle", "Chamfering", "Multi chamfering", "Pointed angle"},
     SET(SetCornerMode)},
    {"ArcCorClipRG", "Mode", "ArcCorOptTabSheet", 0, {"Trim", "Trim start", "None"}, SET(SetFilletTrimMode)},
    {"AngCorClipRG",
     "Trim Mode",
     "AngCorOptTabSheet",
     0,
     {"Trim", "Trim start", "None"},
     SET(SetChamferTrimMode)},
    {"ArrayTypeRG", "Mode", "ArrayOptTabSheet", 0, {"Circular", "Rectangular"}, SET(SetArrayType)},
    {"CirArrayRotRG", "Rotate Mode", "CirArrayOptTabSheet", 0, {"ON", "OFF"}, SET(SetPolarArrayNoRotate)},
    {"CirArrayModeRG",
     "Array Mode",
     "CirArrayOptTabSheet",
     0,
     {"Evenly distributed", "Given Included Angle"},
     SET(SetPolarArrayMode)},
    {"SPointTypeRG",
     "Type",
     "SPointOptTabSheet",
     0,
     {"Pause Point", "Var Taper Point", "Var EPAR Point", "Corresponding Point", "Clear Angle Point",
      "Delete Point"},
     SET(SetSpecialPointType)},
    {"TaperDirRG", "Taper", "TaperSPTabSheet", 0, {"Left", "Off", "Right"}, SET(SetTaperPointDirection)},
    {"TaperOptRG",
     "Radius",
     "TaperOptPanel",
     0,
     {"Same radius", "Specify radius", "Not same radius"},
     SET(SetTaperPointRadiusMode)},
    {"ClearAngleRG", "Clear Angle", "ClearSPTabSheet", 0, {"Off", "On"}, SET(SetClearAnglePoint)},
    {"VexaRotateOptBox", "Mode", "RotateOptTabSheet", 1, {"Rotate", "Copy"}, SET(SetRotateCopy)},
    {"VexaMirrorOptBox", "Mode", "MirrorOptTabSheet", 1, {"Mirror", "Copy"}, SET(SetMirrorCopy)},
    {"VexaMoveOptBox", "Mode", "MoveOptTabSheet", 1, {"Move", "Copy"}, SET(SetMoveCopy)},
};

// A tag outside the table gives null, which callers use as their range check.
const TDrawOptMode *DrawOptModeOf(int tag) {
    return tag >= 0 && tag < DrawOptModeCount ? &Modes[tag] : nullptr;
}

// Translates the controller's command code into a mode tag, or -1 for a command with no option
// page. Mirror and move are found here too, although their rows have no command to start.
int DrawOptModeOfCommand(uint8_t command) {
    switch (command) {
    case cmLine:
        return 1;
    case cmArc:
        return 2;
    case cmCircle:
        return 3;
    case cmRect:
        return 4;
    case cmCenterMark:
        return 0;
    case cmPolygon:
        return 5;
    case cmCorner:
        return 6;
    case cmRotate:
        return 9;
    case cmMove:
        return 11;
    case cmMirror:
        return 10;
    case cmArray:
        return 7;
    case cmSpecialPoint:
        return 8;
    default:
        return -1;
    }
}

// The pointer refers to the static table, so it stays valid and must not be freed.
const TDrawOptValue *DrawOptValueOf(int tag) {
    return tag >= 0 && tag < DrawOptValueCount ? &Values[tag] : nullptr;
}

// Compares the characters, not the pointers, since equal names may come from different literals.
// An unknown name gives null.
const TDrawOptGroup *DrawOptGroupOf(const char *name) {
    for (const TDrawOptGroup &g : DrawOptGroups)
        if (std::strcmp(g.Name, name) == 0)
            return &g;
    return nullptr;
}

// Returns true when the text is a number within the row's bounds; value and shown are written just
// in that case, so a caller keeps its old contents on failure. An unknown tag, unreadable text and
// a number out of range all return false.
bool CheckDrawOptionText(int tag, const std::string &text, double &value, std::string &shown) {
    const TDrawOptValue *row = DrawOptValueOf(tag);
    if (!row)
        return false;
    double parsed = 0;
    if (row->Integer) {
        // Parsed in 64 bits, so a number too large for int can still be read and is then refused
        // by the bounds below rather than wrapped.
        int64_t whole = 0;
        if (!TryStrToInt(text, whole))
            return false;
        parsed = double(whole);
    } else if (!TryStrToFloat(text, parsed)) {
        return false;
    }
    // Written as a negated "inside" test so that a NaN, for which both comparisons are false, is
    // refused as well. For tag 9, 2 fails because 2 > 2 is false, and 3 passes.
    if (!(parsed > row->Above && parsed < row->Below))
        return false;
    value = parsed;
    // The panel gets the number written out afresh rather than the typed characters, so the
    // display has one form for equal values.
    shown = row->Integer ? IntToStr(int64_t(parsed)) : FloatToStr(parsed);
    // Apply reads the panel again: its text must give this very value.
    double again = 0;
    // Formatting may drop digits. If the new text does not read back as exactly the same number,
    // the typed text is kept without its outer spaces.
    if (!TryStrToFloat(shown, again) || again != parsed)
        shown = Trim(text);
    return true;
}

namespace {

// Apply's order: value tags, and groups by name.
struct TStep {
    // Used when Group is null; group steps carry -1 here, which no value has.
    int Tag;
    const char *Group;
};
// Makes a value step; the null group is what HandDrawOptions tests to tell the two kinds apart.
constexpr TStep V(int tag) {
    return {tag, nullptr};
}
// Makes a group step. The name must match a row of DrawOptGroups, since an unknown one is silently
// skipped.
constexpr TStep G(const char *name) {
    return {-1, name};
}
// Each value tag appears once, and so does each group that has a setter. A new row in either table
// needs a step here, or Apply will not hand it over. The steps do not follow tag order: the
// central angle (5) goes before the start angle, end angle and radius (3, 4, 2), and the column
// count (25) before the row distance (24).
const TStep ApplyOrder[] = {
    V(0),
    G("LineIsJustRG"),
    G("LineModeRG"),
    V(1),
    G("TPOrOffModeRG"),
    G("OneOrTwoWayRG"),
    G("ParaLineTPOrTLRG"),
    G("AngleModeRG"),
    G("AngleLineTPOrTLRG"),
    V(11),
    V(12),
    V(13),
    G("TanOrNorLineRG"),
    G("TanOrNorLineIsSymRG"),
    G("TanOrNorLineTPOrTLRG"),
    G("ArcTypeRG"),
    V(5),
    V(3),
    V(4),
    V(2),
    G("CircleTypeRG"),
    G("CircleRadModeRG"),
    G("RectTypeRG"),
    G("RectPosModeRG"),
    V(6),
    V(7),
    V(8),
    G("PolyPosRG"),
    G("PolyRadOrLenRG"),
    G("PolyInOrOutRG"),
    V(9),
    V(10),
    G("CornerModeRG"),
    G("ArcCorClipRG"),
    V(14),
    V(15),
    G("AngCorClipRG"),
    V(16),
    V(17),
    V(18),
    V(19),
    G("ArrayTypeRG"),
    G("CirArrayRotRG"),
    G("CirArrayModeRG"),
    V(20),
    V(21),
    V(22),
    V(23),
    V(25),
    V(24),
    V(26),
    V(27),
    G("SPointTypeRG"),
    V(28),
    V(29),
    G("TaperDirRG"),
    G("TaperOptRG"),
    V(30),
    V(31),
    G("ClearAngleRG"),
    G("VexaRotateOptBox"),
    G("VexaMirrorOptBox"),
    G("VexaMoveOptBox"),
};

} // namespace

// Hands over the options of every mode, not just the chosen one. Both callbacks must be set; they
// are called once per matching step, in step order, so the setters run in the order of the list.
void HandDrawOptions(TVexa &vexa, const std::function<std::string(int tag)> &panelText,
                     const std::function<int(const char *group)> &itemOf) {
    for (const TStep &step : ApplyOrder) {
        if (step.Group) {
            const TDrawOptGroup *group = DrawOptGroupOf(step.Group);
            const int item = itemOf(step.Group);
            // Skips a group that is unknown, has no setter or has no item checked (-1); the
            // controller then keeps its former setting.
            if (group && group->Hand && item >= 0)
                group->Hand(vexa, item);
            continue;
        }
        double value = 0;
        std::string shown;
        // Text that fails the check is passed over and the controller keeps its former value.
        // After a success the row is known to exist, so the lookup needs no null test. The text
        // for shown is not used here.
        if (CheckDrawOptionText(step.Tag, panelText(step.Tag), value, shown))
            DrawOptValueOf(step.Tag)->Hand(vexa, value);
    }
}
