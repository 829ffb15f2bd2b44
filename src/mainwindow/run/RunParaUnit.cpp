/*
 * Turns typed values and button presses of the parameter sheet into global machine settings,
 * driven by two constant tables. Opening an entry copies its panel text into the edit; closing it
 * goes through takeEntry, which reads, limits and stores the value. Taper entries differ: their
 * edits wait until actRunParaSaveExecute stores the six as one set. Option buttons step a state,
 * write it to the global settings and renew the panel text. Changes that alter the cutting path
 * set TraceOptionBoxTag, which RunCutTabSheetShow hands to the cut sheet once.
 */
#include "mainwindow/run/RunParaUnit.h"

#include "machine/GlobalSettings.h"
#include "machine/MainHooks.h"
#include "mainwindow/frame/InterfaceUnit.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>

namespace {

using R = TRunParaReading;

// The stores behind the clearance entries are a byte and 16 bits.
constexpr int ClearAngleMax = 255;
constexpr int ClearLenMax = 65535;

// The three numbers in a row are the default and the two limits. A pump text of "abc" becomes 100
// and a typed 300 is held at 250. Taper rows leave the limits at 0 because takeEntry does not test
// them for that reading.
constexpr TRunParaRow Rows[] = {
    {1, "HA", "RunHAButton", "RunHAPanel", "RunHAEdit", R::Taper, 0, 0, 0, "%10.5f", false},
    {2, "HB", "RunHBButton", "RunHBPanel", "RunHBEdit", R::Taper, 0, 0, 0, "%10.5f", false},
    {3, "HC", "RunHCButton", "RunHCPanel", "RunHCEdit", R::Taper, 0, 0, 0, "%10.5f", false},
    {4, "HD", "RunHDButton", "RunHDPanel", "RunHDEdit", R::Taper, 0, 0, 0, "%10.5f", false},
    {5, "HP", "RunHPButton", "RunHPPanel", "RunHPEdit", R::Taper, 0, 0, 0, "%10.5f", false},
    {6, "Clear Angle", "ClearAngleButton", "ClearAnglePanel", "ClearAngleEdit", R::Integer, 135, 0,
     ClearAngleMax, "%d", true},
    {7, "Clear Len", "ClearLenButton", "ClearLenPanel", "ClearLenEdit", R::Integer, 100, 100, ClearLenMax,
     "%d", true},
    {8, "Pump ", "spdbtnFlushWT", "pnlFlushWT", "edtFlushWT", R::Integer, 100, 1, 250, "%d", false},
    {9, "G00 Speed", "spdbtnG00Spd", "pnlG00Spd", "edtG00Spd", R::Integer, 100, 0, 10, "%d", false},
    {10, "Short Back ", "spdbtnShortBackSpd", "pnlShortBackSpd", "edtShortBackSpd", R::Integer, 100, 50, 1500,
     "%d", false},
    {11, "Scale", "spdbtnPathScale", "pnlPathScale", "edtPathScale", R::Coord, 0, 0.1, 10, "%5.3f", true},
    {12, "Rotate", "spdBtnPathAngle", "pnlPathAngle", "edtPathAngle", R::Coord, 0, -360, 360, "%5.2f", true},
    {13, "Guid-R", "GurdeSpeedButton", "GurdePanel", "GurdeEdit", R::Taper, 0, 0, 0, "%10.5f", false},
    {14, "G04 Time", "G04Button", "G04Panel", "G04Edit", R::Integer, 255, 1, 255, "%d", false},
};

// RunOptionRowOf indexes this table directly, so a row must stand at the position of its tag. The
// blank rows 4 and 13 hold the numbering in step.
constexpr TRunOptionRow Options[] = {
    {0, "Cut Type", "RunCutTypeButton", "RunCutTypePanel", false},
    {1, "M01 Ignore", "RunCutM01IgnButton", "RunCutM01IgnPanel", false},
    {2, "G00 Ignore", "RunCutG00IgnButton", "RunCutG00IgnPanel", false},
    {3, "Off-Angle", "OffsetAngleBtn", "RunCutParaAngPanel", true},
    {4, nullptr, nullptr, nullptr, false},
    {5, "Soft Limit", "RunCutCheckTravelButton", "RunCutCheckTravelPanel", false},
    {6, "Cut Dire", "spdbtnCutDire", "pnlCutDire", true},
    {7, "Corner-in", "CutInCornerBtn", "pnlCutInCorner", true},
    {8, "Mirror", "spdbtnMirro", "pnlMirror", true},
    {9, "Wire Drum 1", "spdbtnWireRoll", "pnlWireRoll", false},
    {10, "Arc Interfere", "spdbtnArcIgnore", "pnlArcIgnore", true},
    {11, "L-Step Cut", "spdbtnCutEndPause", "pnlCutEndPause", false},
    {12, "SparkWay", "CutWireWayButton", "CutWireWayPanel", true},
    {13, nullptr, nullptr, nullptr, false},
    {14, "TaperMode", "TaperModeButton", "TaperModePanel", false},
    {15, "Onekey Clear", "ClearAngleOnOffButton", "ClearAngleOnOffPanel", true},
    {16, "Arc Optimize", "ArcSpeedDecButton", "ArcSpeedDecPanel", true},
    {17, "Wire Drum 2", "spdbtnM00WireRoll", "pnlM00WireRoll", false},
    {18, "G00 Pump", "spdbtnG00Pump", "pnlG00Pump", false},
};

// Entry tags of the taper set in the order HA, HB, HC, HD, HP, guide.
constexpr int TaperTags[6] = {1, 2, 3, 4, 5, 13};
// ReadTaperEdits multiplies the guide value by this and showTaperSet divides by it, so both must
// keep the same factor.
constexpr double GuideScale = 25.4;
// Scale and rotation mark the path when they move by 0.01; they are stored as floats, so a typed
// step of exactly 0.01 must not miss the limit by the store's rounding.
constexpr double PathMoveLimit = 0.01 - 1e-6;

const char *onOff(bool on) {
    return on ? "ON" : "OFF";
}

const char *wireRollText(int value) {
    return value == 0 ? "Left" : value == 1 ? "Right" : "At once";
}

const char *wireWayText(int value) {
    return value == 0 ? "Down" : value == 1 ? "OFF" : "Up";
}

// Mode 9 is the off state in the toggle's cycle and is shown through the default branch, as is any
// mode outside 5, 6 and 8.
const char *mirrorText(int mode) {
    switch (mode) {
    case 5:
        return "X-Mirror";
    case 6:
        return "Y-Mirror";
    case 8:
        return "XY-Mirror";
    default:
        return "Mir Off";
    }
}

// The order must match TaperTags, because showTaperSet uses one index for both. The index must lie
// in 0 to 5.
double taperValue(const TTaperPar &set, int i) {
    const double values[6] = {set.HA, set.HB, set.HC, set.HD, set.HP, set.GUR};
    return values[i];
}

} // namespace

// Searches by tag, so the order of the rows is free. The result points into the constant table and
// stays valid for the whole run.
const TRunParaRow *RunParaRowOf(int tag) {
    for (const TRunParaRow &row : Rows)
        if (row.Tag == tag)
            return &row;
    return nullptr;
}

// The range test comes first so that the table is not read outside its bounds. A blank row is
// recognised by its null Button.
const TRunOptionRow *RunOptionRowOf(int tag) {
    return tag >= 0 && tag < RunOptionTagCount && Options[tag].Button ? &Options[tag] : nullptr;
}

// Sets the texts that RunParaSetTabSheetShow does not refill; the other options get theirs from
// the global state when the sheet is shown.
TRunParaSet::TRunParaSet() {
    OptionText[0] = "CUT_ALL";
    for (int tag : {1, 2, 3, 11, 15})
        OptionText[size_t(tag)] = "OFF";
    OptionText[5] = "ON";
}

// Equal text returns before the flag is touched, so refilling a taper entry with what it already
// holds does not enable Save. The row is dereferenced without a test, so callers must pass a tag
// that has one.
void TRunParaSet::setEdit(int tag, const std::string &text) {
    TRunParaEntry &entry = Entries[size_t(tag)];
    if (entry.Edit == text)
        return;
    entry.Edit = text;
    if (RunParaRowOf(tag)->Reading == R::Taper)
        SaveEnabled = true;
}

void TRunParaSet::SetEditText(int tag, const std::string &text) {
    if (RunParaRowOf(tag))
        setEdit(tag, text);
}

// Going down replaces the edit with the panel text, which drops anything typed while the entry was
// closed.
void TRunParaSet::RunParaEntry(int tag, bool down) {
    if (!RunParaRowOf(tag))
        return;
    TRunParaEntry &entry = Entries[size_t(tag)];
    entry.Open = down;
    if (down)
        setEdit(tag, entry.Panel);
    else
        takeEntry(tag);
}

// Goes through RunParaEntry rather than takeEntry so that the entry is also marked as closed.
void TRunParaSet::CommitRunParaEntry(int key, int tag) {
    if (key == KeyEnter)
        RunParaEntry(tag, false);
}

// An integer entry ends in a stored value whatever was typed. A taper or coordinate text that
// cannot be read is replaced by the panel's text and nothing is stored.
void TRunParaSet::takeEntry(int tag) {
    const TRunParaRow &row = *RunParaRowOf(tag);
    TRunParaEntry &entry = Entries[size_t(tag)];
    // The clamp works in 64 bits before the cast to int, so a huge number lands on the limit
    // instead of wrapping. For tag 10, a typed 5000 gives 1500.
    if (row.Reading == R::Integer) {
        const int value =
            int(std::clamp<int64_t>(StrToIntDef(entry.Edit, row.Default), int64_t(row.Lo), int64_t(row.Hi)));
        // The panel alone gets the held value; the edit keeps the typed text until it is next
        // filled.
        entry.Panel = Format("%d", value);
        // SetClearPar takes angle and length as a pair, so both are read first and the one not
        // being edited is passed back unchanged. They also tell whether the entry changed at all,
        // as an equal value leaves the path unmarked.
        int angle = 0, length = 0;
        GetClearPar(angle, length);
        switch (tag) {
        case 6:
            if (value != angle)
                markPath();
            SetClearPar(value, length);
            break;
        case 7:
            if (value != length)
                markPath();
            SetClearPar(angle, value);
            break;
        case 8:
            SetPumpTime(value);
            break;
        case 9:
            SetJumpSpeed(value);
            break;
        case 10:
            SetShortBackSpeed(value);
            break;
        case 14:
            SetG04Time(value);
            break;
        }
        return;
    }

    // Must be read before the setters below replace it, since the size of the change is measured
    // at the end.
    const double old = tag == 11 ? GetPathScale() : tag == 12 ? GetPathAngle() : 0;
    double value = 0;
    if (!ParseCoordText(entry.Edit, value) ||
        (row.Reading == R::Coord && (value < row.Lo || value > row.Hi))) {
        // A refused text is put back to the last accepted one. A scale of 12, above its limit of
        // 10, ends here.
        setEdit(tag, entry.Panel);
        return;
    }
    entry.Panel = Format(row.PanelFormat, value);
    // A readable taper value updates its panel and stops; storing it is left to
    // actRunParaSaveExecute, which reads the edits.
    if (row.Reading == R::Taper)
        return;
    if (tag == 11)
        SetPathScale(value);
    else
        SetPathAngle(value);
    // The edit follows the panel's rounding, while the setter was given the parsed value. A scale
    // of 1.2346 is passed on as typed and shown as 1.235.
    setEdit(tag, entry.Panel);
    // A smaller move is stored without marking the path: from 1 to 1.005 leaves the mark alone,
    // from 1 to 1.01 sets it.
    if (std::fabs(value - old) >= PathMoveLimit)
        markPath();
}

// Options 0 to 3 step from the value in OptionPanelTag, the others from the global setting itself.
// A tag without a row does nothing.
void TRunParaSet::ToggleRunOption(int tag) {
    const TRunOptionRow *row = RunOptionRowOf(tag);
    if (!row)
        return;
    std::string &text = OptionText[size_t(tag)];
    switch (tag) {
    case 0:
    case 1:
    case 2:
    case 3: {
        // Cut type starts at 1, so its first press gives 0 and the text CUT_MOVE.
        int &value = OptionPanelTag[size_t(tag)];
        value = value == 0 ? 1 : 0;
        if (tag == 0) {
            text = value ? "CUT_ALL" : "CUT_MOVE";
            SetCutType(value);
        } else {
            text = onOff(value);
            if (tag == 1)
                SetM01Ignore(value);
            else if (tag == 2)
                SetG00Ignore(value);
            else {
                // The callback may be unset, and calling an empty std::function would throw.
                if (SetPathOffAngle)
                    SetPathOffAngle(value);
                SetOffAngleOn(value);
            }
        }
        break;
    }
    case 5:
        SetSoftLimitOn(!GetSoftLimitOn());
        // The setting is read again after the write, so the text shows what the store now reports.
        // The other two-state options below do the same.
        text = onOff(GetSoftLimitOn());
        break;
    case 6:
        SetCutForward(!GetCutForward());
        text = GetCutForward() ? "Forward" : "Backward";
        break;
    case 7:
        SetCutInCorner(!GetCutInCorner());
        text = onOff(GetCutInCorner());
        break;
    case 8: {
        const int mode = GetMirrorMode();
        // The cycle is 9, 5, 6, 8 and back to 9, that is off, X, Y, XY. A mode outside it stays as
        // it is and keeps its panel text.
        const int next = mode == 9 ? 5 : mode == 5 ? 6 : mode == 6 ? 8 : mode == 8 ? 9 : mode;
        if (next != mode)
            text = mirrorText(next);
        SetMirrorMode(next);
        break;
    }
    case 9:
    case 17: {
        const int value = tag == 9 ? GetWireRollPos() : GetM00WireRollPos();
        // Runs 0, 1, 2 and back to 0; any value outside that range also goes to 0.
        const int next = value == 0 ? 1 : value == 1 ? 2 : 0;
        text = wireRollText(next);
        if (tag == 9)
            SetWireRollPos(next);
        else
            SetM00WireRollPos(next);
        break;
    }
    case 10:
        SetArcIgnore(!GetArcIgnore());
        text = onOff(GetArcIgnore());
        break;
    case 11: {
        const int value = GetCutEndPause();
        // A stored value outside 0 to 2 ends the step with nothing changed.
        if (value < 0 || value > 2)
            return;
        const int next = (value + 1) % 3;
        text = next == 1 ? "M00" : next == 2 ? "G04" : "OFF";
        SetCutEndPause(next);
        // The G04 time entry belongs to state 2 alone. It is filled here because
        // RunParaSetTabSheetShow does not fill entry 14.
        G04Shown = next == 2;
        if (G04Shown) {
            TRunParaEntry &g04 = Entries[14];
            g04.Panel = Format("%d", GetG04Time());
            g04.Edit = g04.Panel;
        }
        break;
    }
    case 12: {
        const int value = GetWireCutPos();
        const int next = value == 0 ? 1 : value == 1 ? 2 : 0;
        text = wireWayText(next);
        SetWireCutPos(next);
        if (SetWireWay)
            SetWireWay(next);
        break;
    }
    case 14: {
        SetTaperMode(!GetTaperMode());
        text = GetTaperMode() ? "GUIDE-R" : "GUIDE";
        // The newly active set is written back, which recomputes the taper geometry from it.
        TTaperPar set;
        // Must follow SetTaperMode, since the mode decides which set is read.
        GetTaperPar(set);
        showTaperSet();
        SetTaperPar(set);
        break;
    }
    case 15:
        SetOneKeyClear(!GetOneKeyClear());
        text = onOff(GetOneKeyClear());
        break;
    case 16:
        SetArcCornerSwitch(!GetArcCornerSwitch());
        text = onOff(GetArcCornerSwitch());
        if (ShowArcCornerState)
            ShowArcCornerState();
        break;
    case 18:
        SetG00Flush(!GetG00Flush());
        text = onOff(GetG00Flush());
        break;
    }
    // The table decides this, so a new option asks for a new compilation through its row and needs
    // no code here.
    if (row->MarksPath)
        markPath();
}

// The six texts are parsed into a local array before the set is written, so a bad sixth text
// cannot leave it half filled. An edit of 1 for HA gives 25400, and a guide value of 2 gives 50.8.
bool TRunParaSet::ReadTaperEdits(TTaperPar &set) const {
    double values[6];
    for (int i = 0; i < 6; ++i)
        if (!TryStrToFloat(Entries[size_t(TaperTags[i])].Edit, values[i]))
            return false;
    set.HA = values[0] * MicronsPerInch;
    set.HB = values[1] * MicronsPerInch;
    set.HC = values[2] * MicronsPerInch;
    set.HD = values[3] * MicronsPerInch;
    set.HP = values[4] * MicronsPerInch;
    set.GUR = values[5] * GuideScale;
    return true;
}

// After a refusal the edits and SaveEnabled stay as they were, so the typing can be corrected and
// saved again.
bool TRunParaSet::actRunParaSaveExecute() {
    TTaperPar set;
    // A set the next start would not keep (a negative height) is refused like a text that is no number.
    if (!ReadTaperEdits(set) || !TaperParInReach(set)) {
        ShowWarningMessage(MsgInputDataError, "Input data error!");
        return false;
    }
    SetTaperPar(set);
    SaveEnabled = false;
    markPath();
    return true;
}

// Overwrites panels and edits, so unsaved typing is lost. The refill goes through setEdit and can
// enable Save as a side effect.
void TRunParaSet::showTaperSet() {
    TTaperPar set;
    GetTaperPar(set);
    for (int i = 0; i < 6; ++i) {
        TRunParaEntry &entry = Entries[size_t(TaperTags[i])];
        entry.Panel = Format("%10.5f", taperValue(set, i) / (i < 5 ? MicronsPerInch : GuideScale));
        setEdit(TaperTags[i], entry.Panel);
    }
}

void TRunParaSet::actTaperParaCancelExecute() {
    showTaperSet();
    // Cleared after the refill, because showTaperSet may just have set it.
    SaveEnabled = false;
}

// The taper entries are refilled through Undo, so unsaved taper typing is dropped whenever the
// sheet is shown.
void TRunParaSet::RunParaSetTabSheetShow(bool cutRunning) {
    OptionText[14] = GetTaperMode() ? "GUIDE-R" : "GUIDE";
    actTaperParaCancelExecute();

    int angle = 0, length = 0;
    GetClearPar(angle, length);
    const auto fill = [this](int tag, const std::string &text) {
        setEdit(tag, text);
        Entries[size_t(tag)].Panel = text;
    };
    fill(6, Format("%d", angle));
    fill(7, Format("%.5f", length / MicronsPerInch));
    fill(8, Format("%d", GetPumpTime()));
    fill(9, Format("%d", GetJumpSpeed()));
    fill(10, Format("%d", GetShortBackSpeed()));
    // Scale and rotation fill the panel alone; RunParaEntry copies it into the edit on opening.
    Entries[11].Panel = Format("%5.3f", GetPathScale());
    Entries[12].Panel = Format("%5.3f", GetPathAngle());

    OptionText[7] = onOff(GetCutInCorner());
    OptionText[10] = onOff(GetArcIgnore());
    OptionText[16] = onOff(GetArcCornerSwitch());
    OptionText[18] = onOff(GetG00Flush());
    OptionText[8] = mirrorText(GetMirrorMode());
    OptionText[6] = GetCutForward() ? "Forward" : "Backware";
    OptionText[9] = wireRollText(GetWireRollPos());
    OptionText[17] = wireRollText(GetM00WireRollPos());
    OptionText[12] = wireWayText(GetWireCutPos());
    EnablePathOptionButtons(cutRunning);
}

void TRunParaSet::EnablePathOptionButtons(bool running) {
    PathButtonsEnabled = !running;
}

// Asking also clears the mark, so a caller that gets true has to see the compilation through.
// Later calls return false until markPath runs again.
bool TRunParaSet::RunCutTabSheetShow() {
    if (TraceOptionBoxTag != 1)
        return false;
    TraceOptionBoxTag = 0;
    return true;
}
