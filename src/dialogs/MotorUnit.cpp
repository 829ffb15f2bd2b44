/*
 * Converts between "JQVidu.ini", which holds lengths as whole micrometres and choices as numbers,
 * and the texts and choices of a TMotorWinData. LoadMotorWin fills the structure, the two change
 * functions alter it while the dialog is open, and SaveMotorWin parses all texts into local
 * integers before it writes. The list functions translate stored values to item indexes and back.
 * No editing state is kept here: it lives in the caller's structure, where the load leaves
 * loadedMachine for the save to compare.
 */
#include "dialogs/MotorUnit.h"

#include "dialogs/DialogPrompt.h"
#include "machine/Global.h"
#include "machine/LogUnit.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include <cmath>

namespace {

// Index 0 to 4 means X, Y, U, V, Z in every five-element array here and in TMotorWinData. The
// letters also end the "Motor" key names, so their order must match the travel tables below.
const char *const kAxes = "XYUVZ";
const std::array<const char *, 5> kTravelFor{"XFor", "YFor", "UFor", "VFor", "ZFor"};
const std::array<const char *, 5> kTravelBack{"XBack", "YBack", "UBack", "VBack", "ZBack"};
// Micrometres, as in the file: 350000 is shown as "350.000".
const std::array<int, 5> kDefaultFor{500000, 400000, 350000, 350000, 270000};
const std::array<int, 5> kDefaultBack{0, 0, 35000, 35000, 0};
// Parallel to TMotorWinData::meter; LoadMotorWin fills that array in this order.
const std::array<const char *, 4> kMeterKeys{"A_SCALE", "V_SCALE", "A_OFF", "V_OFF"};

// An item's stored value is `first` plus its position, so the order of the items is part of the
// file format. A new item can only go at the end without changing what existing files mean.
struct TListInfo {
    int first; // stored value of item 0
    std::vector<std::string> items;
};

// The lists are built on first use and live until the program ends, so the references handed out
// stay valid. Text and stored value can differ: ZSpeed starts at 0 with the text " 1", so the
// default 6 appears as " 7". IntOffset starts at -1, so a stored 0 is item 1.
const TListInfo &ListInfo(TMotorList list) {
    static const TListInfo machine{
        0, {"KT21", "KT22", "KT23", "KW31", "KT21L", "KT21C", "KT22C", "KT23C", "KR21UP", "KT24", "KT22L"}};
    static const TListInfo zSpeed{
        0, {" 1", " 2", " 3", " 4", " 5", " 6", " 7", " 8", " 9", "10", "11", "12", "13", "14", "15"}};
    static const TListInfo dir{0, {"CW", "CCW"}};
    static const TListInfo pulse{1, {"1", "2", "3", "4", "5", "6", "7", "8"}};
    static const TListInfo offset{-1, {"-1", "0", "1", "2", "3"}};
    static const TListInfo overload{0, {"OFF", "ON"}};
    static const TListInfo zMode{0, {"Single", "Hybrid"}};
    switch (list) {
    case TMotorList::MachineType:
        return machine;
    case TMotorList::ZSpeed:
        return zSpeed;
    case TMotorList::ClockDir:
        return dir;
    case TMotorList::Pulse:
        return pulse;
    case TMotorList::IntOffset:
        return offset;
    case TMotorList::Overload:
        return overload;
    case TMotorList::ZMode:
        break;
    }
    return zMode;
}

// Three decimals show a micrometre exactly, so a loaded length that is not edited is saved as the
// same integer: 1500 becomes "1.500" and then 1500 again.
std::string Mm(int micrometres) {
    return Format("%.3f", micrometres / 1000.0);
}

// Millimetre text of a key to micrometres (halves to even); false, with the message of the refusal,
// for no number or one beyond the key's range (the start-up would not take it).
bool MmToUm(const std::string &text, const char *section, const char *key, int &um, std::string &message) {
    double mm = 0;
    if (!TryStrToFloat(text, mm) || !std::isfinite(mm)) {
        message = Format("'%s' is not a valid floating point value", text);
        return false;
    }
    // Rounding keeps a product that falls just below a whole number from losing a micrometre. A
    // half goes to the even neighbour: "0.0625" gives 62.5 and so 62. The range is checked on the
    // double, before the value is narrowed to int.
    const double v = std::nearbyint(mm * 1000.0);
    if (!InSettingRange(text, v, section, key, 1000, message))
        return false;
    um = int(v);
    return true;
}

// An integer text of a key: no integer gives `def`; false, with the message, beyond the key's range.
bool IntOf(const std::string &text, const char *section, const char *key, int def, int &value,
           std::string &message) {
    int64_t v = 0;
    // Unlike MmToUm, a text that is no integer is not refused here: an empty search speed is saved
    // as 10. The default skips the range check, which applies only to numbers typed in.
    if (!TryStrToInt(Trim(text), v)) {
        value = def;
        return true;
    }
    if (!InSettingRange(text, double(v), section, key, 1, message))
        return false;
    value = int(v);
    return true;
}

// Plain joining, hence the need for the trailing separator: "/cfg" would name "/cfgJQVidu.ini".
std::string IniName(const std::string &folder) {
    return folder + "JQVidu.ini";
}

} // namespace

const std::vector<std::string> &MotorListItems(TMotorList list) {
    return ListInfo(list).items;
}

// IntOffset has five items from -1, so 3 gives index 4, while 4 gives 5 and therefore -1.
int MotorListIndex(TMotorList list, int value) {
    const TListInfo &info = ListInfo(list);
    const int index = value - info.first;
    return index >= 0 && index < int(info.items.size()) ? index : -1;
}

// The reverse of MotorListIndex, without a range check: the "no selection" index -1 of the Pulse
// list would come out as 0, so callers must test for it first.
int MotorListValue(TMotorList list, int index) {
    return ListInfo(list).first + index;
}

void LoadMotorWin(const std::string &folder, TMotorWinData &data) {
    const TIniFile ini(IniName(folder));
    data = TMotorWinData{};
    data.machine = ini.ReadInteger("System", "Machine", 0);
    // The machine type is needed first, because KW31 has no axis exchange: its box is off and
    // disabled whatever the file says.
    if (data.machine == kMachineKW31) {
        data.axisExchange = false;
        data.axisExchangeEnabled = false;
    } else if (ini.ReadBool("System", "AxisExchange", false)) {
        // Checking the box is a change of its state (the values it touches are loaded below).
        AxisExchangeChange(data, true);
    }
    data.uBackUnitEnabled = data.machine >= 5;
    // These reads must stay below the AxisExchangeChange call. That call flips directions and
    // swaps travels, and here the file's values, which already include the exchange, replace its
    // result. In the other order each load would turn the stored set-up round.
    for (int a = 0; a < 5; ++a) {
        const std::string axis(1, kAxes[a]);
        data.intOffset[size_t(a)] = ini.ReadInteger("Motor", "IntOffset" + axis, 0);
        data.clockDir[size_t(a)] = ini.ReadInteger("Motor", "ClockDir" + axis, a == 1 ? 1 : 0);
        data.pulse[size_t(a)] = ini.ReadInteger("Motor", "PulseUm" + axis, a == 2 || a == 3 ? 2 : 1);
        data.overload[size_t(a)] = ini.ReadInteger("Motor", "Overload" + axis, 0);
    }
    for (size_t a = 0; a < 5; ++a) {
        data.travelFor[a] = Mm(ini.ReadInteger("Travel", kTravelFor[a], kDefaultFor[a]));
        data.travelBack[a] = Mm(ini.ReadInteger("Travel", kTravelBack[a], kDefaultBack[a]));
    }
    data.zeroX = Mm(ini.ReadInteger("Zero", "XZeroCoor", 0));
    data.zeroY = Mm(ini.ReadInteger("Zero", "YZeroCoor", 0));
    data.zBackDist = Mm(ini.ReadInteger("Zero", "ZBackDist", 1500));
    // The key spellings "SeachSpeed" and "BackDisk" are the file's own and recur in SaveMotorWin
    // for the range check and the write. A change in one place only would make the load fall back
    // to its default.
    data.searchSpeed = Format("%d", ini.ReadInteger("Zero", "SeachSpeed", 10));
    data.searchDist = Mm(ini.ReadInteger("Zero", "SearchDist", 5000));
    // Stays in whole micrometres, so 200 is shown as "200", while the search distance 5000 above
    // becomes "5.000".
    data.backDist = Format("%d", ini.ReadInteger("Zero", "BackDisk", 200));
    const std::array<int, 3> speedDefaults{0, 6, 15};
    for (size_t i = 0; i < 3; ++i)
        data.moveSpeed[i] = ini.ReadInteger("System", "MoveSpeed" + std::to_string(i + 1), speedDefaults[i]);
    // An argument of 1 supplies the two scales and 0 the two offsets, matching the order of
    // kMeterKeys.
    data.meter = {IntToStr(GetMeterA(1)), IntToStr(GetMeterV(1)), IntToStr(GetMeterA(0)),
                  IntToStr(GetMeterV(0))};
    data.zSpeed = ini.ReadInteger("Motor", "ZSpeed", 6);
    data.zMode = ini.ReadInteger("System", "AxisZMode", 0);
    data.moveSpeedUp = ini.ReadBool("System", "MoveSpeedUp", false);
    data.loadedMachine = data.machine;
}

bool SaveMotorWin(const std::string &folder, const TMotorWinData &data, std::string &message) {
    message.clear();
    // Every text is converted before anything is written, so a bad one leaves the file as it was.
    std::array<int, 5> travelFor{}, travelBack{};
    // Checking stops at the first bad text, so the message concerns that one alone.
    for (size_t a = 0; a < 5; ++a)
        if (!MmToUm(data.travelFor[a], "Travel", kTravelFor[a], travelFor[a], message))
            return false;
    for (size_t a = 0; a < 5; ++a)
        if (!MmToUm(data.travelBack[a], "Travel", kTravelBack[a], travelBack[a], message))
            return false;
    int searchSpeed = 0, searchDist = 0, backDist = 0, zeroX = 0, zeroY = 0, zBack = 0;
    // The || chain ends at the first failure, which keeps a later conversion from replacing its
    // message.
    if (!IntOf(data.searchSpeed, "Zero", "SeachSpeed", 10, searchSpeed, message) ||
        !MmToUm(data.searchDist, "Zero", "SearchDist", searchDist, message) ||
        !IntOf(data.backDist, "Zero", "BackDisk", 200, backDist, message) ||
        !MmToUm(data.zeroX, "Zero", "XZeroCoor", zeroX, message) ||
        !MmToUm(data.zeroY, "Zero", "YZeroCoor", zeroY, message) ||
        !MmToUm(data.zBackDist, "Zero", "ZBackDist", zBack, message))
        return false;
    // The meter values are the card's unsigned 16-bit registers: a value that does not fit is
    // refused rather than wrapped.
    std::array<int, 4> meter{};
    for (size_t i = 0; i < 4; ++i) {
        int64_t v = 0;
        if (!TryStrToInt(Trim(data.meter[i]), v)) {
            message = Format("'%s' is not a valid integer value", data.meter[i]);
            return false;
        }
        if (v < 0 || v > 65535) {
            message = OutOfRangeText(data.meter[i], "0 .. 65535");
            return false;
        }
        meter[i] = int(v);
    }

    // From here on only the file write itself can fail. The choices are written as they are, so a
    // value outside its list goes back unchanged.
    TIniFile ini(IniName(folder));
    ini.WriteInteger("System", "Machine", data.machine);
    ini.WriteBool("System", "AxisExchange", data.axisExchange);
    ini.WriteInteger("Zero", "SeachSpeed", searchSpeed);
    ini.WriteInteger("Motor", "ZSpeed", data.zSpeed);
    // The U and V modes are not fields of the structure; both follow from the machine number: 4
    // writes 0, 5 writes 1.
    ini.WriteInteger("System", "AxisUMode", data.machine >= 5 ? 1 : 0);
    ini.WriteInteger("System", "AxisVMode", data.machine >= 5 ? 1 : 0);
    ini.WriteInteger("System", "AxisZMode", data.zMode);
    ini.WriteInteger("Zero", "SearchDist", searchDist);
    ini.WriteInteger("Zero", "BackDisk", backDist);
    for (size_t a = 0; a < 5; ++a)
        ini.WriteInteger("Travel", kTravelFor[a], travelFor[a]);
    for (size_t a = 0; a < 5; ++a)
        ini.WriteInteger("Travel", kTravelBack[a], travelBack[a]);
    ini.WriteInteger("Zero", "XZeroCoor", zeroX);
    ini.WriteInteger("Zero", "YZeroCoor", zeroY);
    ini.WriteInteger("Zero", "ZBackDist", zBack);
    // Builds the same keys that LoadMotorWin reads, for example "ClockDir" and 'U' to "ClockDirU".
    const auto perAxis = [&](const char *prefix, const std::array<int, 5> &values) {
        for (size_t a = 0; a < 5; ++a)
            ini.WriteInteger("Motor", std::string(prefix) + kAxes[a], values[a]);
    };
    perAxis("IntOffset", data.intOffset);
    perAxis("ClockDir", data.clockDir);
    perAxis("PulseUm", data.pulse);
    perAxis("Overload", data.overload);
    for (size_t i = 0; i < 3; ++i)
        ini.WriteInteger("System", "MoveSpeed" + std::to_string(i + 1), data.moveSpeed[i]);
    for (size_t i = 0; i < 4; ++i)
        ini.WriteInteger("Meter", kMeterKeys[i], meter[i]);
    ini.WriteBool("System", "MoveSpeedUp", data.moveSpeedUp);
    // On failure the function leaves before the flag and the log lines below, so neither reports
    // settings that were not stored.
    if (!ini.UpdateFile()) {
        message = CannotWriteFileText(ini.FileName());
        return false;
    }
    SetMoveSpeedUp(data.moveSpeedUp);
    // Compares the end state with the loaded one: picking another type and then going back logs
    // nothing. The exchange flag below records any change instead, so switching the box on and off
    // again still logs "Axis Exchange Off".
    if (data.machine != data.loadedMachine)
        WriteLog("motor : Machine type change");
    if (data.axisExchangeChanged)
        WriteLog(data.axisExchange ? "Axis Exchange On" : "Axis Exchange Off");
    return true;
}

// Replaces the travels and the U and V pulse units with the type's defaults, overwriting what was
// typed there. The table is in whole millimetres; `uv` serves U and V, forward and backward. Type
// 6 without exchange gives forward travels of 600, 400, 20, 20, 200 and backward travels of 0, 0,
// 20, 20, 0.
void MachineTypAndInchChange(TMotorWinData &data, int machine) {
    struct TTypeTravel {
        int xFor, yFor, zFor, uv;
    };
    data.machine = machine;
    // Common values are set before the switch, so nothing of the previously picked type remains in
    // these fields; the cases then change only what differs.
    data.axisExchangeEnabled = true;
    data.uBackUnitEnabled = false;
    data.pulse[2] = data.pulse[3] = 2;
    TTypeTravel t{400, 300, 220, 45};
    switch (machine) {
    // Type 4 shares the travels of type 0 and also sets the Z mode to 1, "Hybrid".
    case 0:
    case 4:
        t = {400, 300, 250, 45};
        if (machine == 4)
            data.zMode = 1;
        break;
    case 1:
    case 10:
        t = {600, 400, 350, 45};
        break;
    case 2:
        t = {800, 600, 450, 45};
        break;
    case kMachineKW31:
        t = {110, 1000, 450, 0};
        data.axisExchangeEnabled = false;
        break;
    case 5:
    case 6:
    case 7:
        t = {machine == 5   ? 400
             : machine == 6 ? 600
                            : 800,
             machine == 5   ? 300
             : machine == 6 ? 400
                            : 600,
             200, 20};
        data.uBackUnitEnabled = true;
        data.pulse[2] = data.pulse[3] = 1;
        break;
    case 8:
        t = {400, 320, 200, 20};
        data.uBackUnitEnabled = true;
        break;
    case 9:
        t = {1200, 900, 750, 45};
        break;
    default:
        break;
    }
    // The table gives the travels without exchange. With the box on, type 1 gets X 400 and Y 600;
    // KW31 keeps its order.
    if (data.axisExchange && machine != kMachineKW31)
        std::swap(t.xFor, t.yFor);
    const int u = t.uv;
    // KW31 is the one type where U and V differ: its `uv` of 0 applies to U, while V gets 300 both
    // ways.
    const int v = machine == kMachineKW31 ? 300 : t.uv;
    const std::array<int, 5> forward{t.xFor, t.yFor, u, v, t.zFor};
    const std::array<int, 5> backward{0, 0, u, v, 0};
    for (size_t a = 0; a < 5; ++a) {
        data.travelFor[a] = Mm(forward[a] * 1000);
        data.travelBack[a] = Mm(backward[a] * 1000);
    }
}

// Turns the current state round instead of computing it from `checked`, so it must run exactly
// once for each real change; a second call with the same value would undo the first. Only the
// forward travels of X and Y swap; the backward ones stay.
void AxisExchangeChange(TMotorWinData &data, bool checked) {
    data.axisExchange = checked;
    data.axisExchangeChanged = true;
    // X and V reverse. The test lets only 0 and 1 through, as 1 - value has no meaning for others:
    // a stored 5 stays 5 and does not become -4.
    for (size_t a : {size_t(0), size_t(3)})
        if (MotorListIndex(TMotorList::ClockDir, data.clockDir[a]) >= 0)
            data.clockDir[a] = 1 - data.clockDir[a];
    std::swap(data.travelFor[0], data.travelFor[1]);
}
