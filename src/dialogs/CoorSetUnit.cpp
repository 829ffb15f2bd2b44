/*
 * Holds the dialog's values as panel texts, so an edit changes nothing outside this object until
 * ApplyCoorSetWin parses the texts back and writes them to the frames. Load fills the texts,
 * StartCellEdit copies one into EditText, and CommitCellEdit reads that back and recalculates the
 * paired panel. Load has to come before ApplyCoorSetWin, because a blank panel parses as 0 and
 * would be stored as such.
 */
#include "dialogs/CoorSetUnit.h"

#include "machine/MachineObjects.h"
#include "machine/MainHooks.h"
#include "machine/UserCoor.h"
#include "machine/WdmDriver.h"
#include "mainwindow/frame/InterfaceUnit.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>

namespace {

TAxisCoor ReadPosition() {
    TAxisCoor pos{};
    if (TWdmDriver *driver = MachineDriver())
        driver->GetPosition(pos);
    return pos;
}

std::string Inch(double inches) {
    return Format("%10.5f", inches);
}
std::string InchOf(int32_t um) {
    return Inch(um / MicronsPerInch);
}

} // namespace

bool ParseAngle90(const std::string &text, double &angle) {
    double v = 0;
    if (!TryStrToFloat(text, v) || !std::isfinite(v)) {
        angle = 0;
        ShowWarningMessage(MsgInputDataError, "Input data error!");
        return false;
    }
    // The finite check above matters here: NaN fails both comparisons and would pass through
    // unlimited. A typed 120 becomes 90.
    angle = v > 90.0 ? 90.0 : v < -90.0 ? -90.0 : v;
    return true;
}

std::string CoorSetAngleText(double degrees) {
    // A negative angle is held plus 360: -90 comes back as 270 and is shown as the -90 it was.
    return Format("%9.3f", degrees >= 270.0 ? degrees - 360.0 : degrees);
}

void TCoorSet::Load() {
    const TAxisCoor pos = ReadPosition();
    for (int n = 1; n <= 5; ++n) {
        TAxisCoor work{}, origin{};
        MachineToWork(pos, n, true, work);
        GetUserCoorOrigin(n, origin);
        for (int a = 0; a < 5; ++a) {
            // Tags run frame by frame: frame 2, axis 0 has its work value at tag 6, its origin at
            // 31, and the frame's angle is at 52.
            panels_[size_t((n - 1) * 5 + a + 1)] = InchOf(GetAxisValue(a, work));
            panels_[size_t(25 + (n - 1) * 5 + a + 1)] = InchOf(GetAxisValue(a, origin));
        }
        panels_[size_t(50 + n)] = CoorSetAngleText(GetUserRotateAngle(n));
    }
    editing_ = 0;
}

const std::string &TCoorSet::PanelText(int tag) const {
    static const std::string none;
    return tag >= 1 && tag <= kCoorSetPanels ? panels_[size_t(tag)] : none;
}

void TCoorSet::StartCellEdit(int tag) {
    if (tag < 1 || tag > kCoorSetPanels || editing_ == tag)
        return;
    editing_ = tag;
    EditText = panels_[size_t(tag)];
}

void TCoorSet::CommitCellEdit(char key, int tag) {
    // Enter hides the edit, so the leaving that follows finds nothing open.
    if (key != KeyEnter || tag != editing_ || tag == 0)
        return;
    // Closed before the text is parsed, so rejected input also ends the edit and leaves the panels
    // as they were.
    editing_ = 0;
    const TAxisCoor pos = ReadPosition();
    double value = 0;
    if (tag <= 50) {
        if (!ParseCoordText(EditText, value))
            return;
        // Work and origin panels of one axis lie 25 tags apart: tag 33 gives axis 2 and partner 8.
        const int axis = (tag - 1) % 5;
        const int other = tag <= 25 ? tag + 25 : tag - 25;
        // Whole micrometres, as the frame holds them, so that both panels show what Confirm stores
        // (held inside the typing limit, which the nearest micrometre may cross).
        const int32_t limit = int32_t(CoordLimit * MicronsPerInch);
        const int32_t um = int32_t(std::clamp<int64_t>(Round(value * MicronsPerInch), -limit, limit));
        panels_[size_t(tag)] = InchOf(um);
        // Work value and origin add up to the machine position, so one subtraction serves both
        // directions. At 50800 um, typing 0.5 gives 12700 and the partner shows 1.50000. The
        // 64-bit operand keeps the difference from overflowing.
        panels_[size_t(other)] = Inch((int64_t(GetAxisValue(axis, pos)) - um) / MicronsPerInch);
    } else if (Trim(EditText) == Trim(panels_[size_t(tag)])) {
        // Nothing typed: a stored angle beyond the typing limit stays as it is.
        return;
    } else if (ParseAngle90(EditText, value)) {
        panels_[size_t(tag)] = Format("%9.3f", value);
    }
}

bool TCoorSet::PollAbsPosition() {
    const TAxisCoor pos = ReadPosition();
    if (pos == abs_)
        return false;
    abs_ = pos;
    return true;
}

void TCoorSet::UVSetZero() {
    const TAxisCoor pos = ReadPosition();
    if (pos.U != 0 || pos.V != 0)
        uvMarks_ = true;
}

void TCoorSet::Undo() {
    Load();
    uvMarks_ = false;
}

void TCoorSet::ReadWorkOrigin(int frame, TAxisCoor &origin) const {
    int32_t v[5]{};
    for (int a = 0; a < 5; ++a) {
        double inches = StrToFloatDef(Trim(PanelText(25 + (frame - 1) * 5 + a + 1)), 0);
        // Five decimals of an inch are off by at most 0.127 um, so rounding recovers the exact
        // micrometre behind the text.
        v[a] = int32_t(Round(inches * MicronsPerInch));
    }
    MakeAxisCoor(v[0], v[1], v[2], v[3], v[4], origin);
}

void TCoorSet::ApplyCoorSetWin() const {
    for (int n = 1; n <= 5; ++n) {
        TAxisCoor origin{};
        ReadWorkOrigin(n, origin);
        SetUserCoorOrigin(origin, n);
    }
    for (int n = 1; n <= 5; ++n) {
        const double angle = TextToFloatDef(Trim(PanelText(50 + n)), 0);
        SetUserRotateAngle(n, angle);
        if (std::fabs(angle) < 0.001)
            SetUserRotateOn(n, false);
    }
    if (!uvMarks_)
        return;
    TWdmDriver *driver = MachineDriver();
    if (!driver)
        return;
    TAxisCoor pos = ReadPosition();
    // U and V go to the driver as read, before they are cleared for SetPosition; the other axes
    // keep their values.
    driver->SetUVZero(MakeAxisCoor(0, 0, pos.U, pos.V, 1));
    pos.U = pos.V = 0;
    driver->SetPosition(pos);
}
