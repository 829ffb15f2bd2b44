/*
 * Decides what the main window's buttons, sliders and edits mean without touching a widget: tags
 * and slider positions become sheet indexes and levels, typed text becomes numbers, and unwanted
 * keys become 0. CheckTypedNumber reports its outcome and leaves the message to the caller, while
 * ParseCoordText shows its warning itself. No state is kept between calls.
 */
#include "mainwindow/frame/InterfaceUnit.h"

#include "machine/MainHooks.h"
#include "platform/SysUtils.h"

#include <charconv>
#include <cmath>
#include <cstdio>

TMainPageChoice ChooseMainPage(int tag, bool down) {
    TMainPageChoice choice;
    // Tags outside 1 to 7 are treated like tag 6, so the switch below needs no default.
    if (tag == 6 || tag < 1 || tag > 7) {
        choice.Changes = false;
        return choice;
    }
    // A button that goes up leads back to the main page with no sub-buttons, whichever tag it has.
    if (!down) {
        choice.MainSheet = pgMainWin;
        return choice;
    }
    switch (tag) {
    case 1:
        choice = {true, sbFile, pgFileWin};
        break;
    case 2:
        choice = {true, sbMove, pgMoveWin};
        break;
    case 3:
        choice = {true, NoSheet, pgSetWin};
        break;
    case 4:
        // The Test page was never made: its sub-buttons show over an empty page area.
        choice = {true, sbTest, NoSheet};
        break;
    case 5:
        choice = {true, sbVexa, pgVexaWin};
        break;
    case 7:
        choice = {true, sbRun, pgRunWin};
        break;
    }
    return choice;
}

int MoveSheetOfTag(int tag) {
    switch (tag) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 3:
        return 2;
    // Tag 4 has no sheet, so from here the index is the tag less 2.
    case 5:
        return 3;
    case 6:
        return 4;
    case 7:
        return 5;
    default:
        return NoMoveSheet;
    }
}

int TrackBarLevel(int tag, int position) {
    // For tag 0 position 0 gives level 15 and position 15 gives level 0.
    return tag == 0 ? 15 - position : position;
}

std::string NoNumberText(const std::string &text) {
    return "'" + text + "' is not a valid floating point value";
}

std::string RangeText(double low, double high, int decimals) {
    char text[96];
    std::snprintf(text, sizeof text, "%.*f .. %.*f", decimals, low, decimals, high);
    return text;
}

TTypedNumber CheckTypedNumber(const std::string &text, double low, double high, double &value) {
    double parsed = 0;
    if (!TryStrToFloat(text, parsed)) {
        // Digits beyond what a double holds are still a number, only a far too large one.
        std::string t = Trim(text);
        if (!t.empty() && (t[0] == '-' || t[0] == '+'))
            t.erase(0, 1);
        if (t.empty() || !((t[0] >= '0' && t[0] <= '9') || t[0] == '.'))
            return TTypedNumber::NoNumber;
        // The sign was removed above because from_chars takes no '+'. For "1e999" it reads to the
        // end and reports the range error; for "12abc" it stops at 'a', which is no number.
        const auto res = std::from_chars(t.data(), t.data() + t.size(), parsed, std::chars_format::general);
        return res.ec == std::errc::result_out_of_range && res.ptr == t.data() + t.size()
                   ? TTypedNumber::OutOfRange
                   : TTypedNumber::NoNumber;
    }
    // NaN would slip through both comparisons, so isfinite is tested first. The caller's value is
    // written on Ok and otherwise left as it was.
    if (!std::isfinite(parsed) || parsed < low || parsed > high)
        return TTypedNumber::OutOfRange;
    value = parsed;
    return TTypedNumber::Ok;
}

bool ParseCoordText(const std::string &text, double &value) {
    double parsed = 0;
    if (TryStrToFloat(text, parsed) && parsed <= CoordLimit && parsed >= -CoordLimit) {
        value = parsed;
        return true;
    }
    value = 0;
    ShowWarningMessage(MsgInputDataError, "Input data error!");
    return false;
}

bool ParseCoordRounded(const std::string &text, double &value) {
    if (!ParseCoordText(text, value))
        return false;
    // 1.234567 becomes 123456.7, then 123457, then 1.23457.
    value = double(Round(value * 100000.0)) / 100000.0;
    return true;
}

namespace {
bool isDigit(char key) {
    return key >= '0' && key <= '9';
}
bool pass(char &key, bool allowed) {
    if (!allowed)
        key = 0;
    return allowed;
}
} // namespace

bool FilterNumberKey(char &key, bool positiveOnly) {
    return pass(key, key == KeyBackspace || key == KeyEnter || key == '.' || isDigit(key) ||
                         (key == '-' && !positiveOnly));
}

bool FilterIntegerKey(char &key, bool noSign) {
    return pass(key, key == KeyBackspace || key == KeyEnter || isDigit(key) || (key == '-' && !noSign));
}

bool FilterEparKey(char &key) {
    return pass(key, key == KeyBackspace || key == KeyEnter || isDigit(key));
}
