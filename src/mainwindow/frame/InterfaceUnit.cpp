#include "mainwindow/frame/InterfaceUnit.h"

#include "machine/MainHooks.h"
#include "platform/SysUtils.h"

TMainPageChoice ChooseMainPage(int tag, bool down) {
    TMainPageChoice choice;
    if (tag == 6 || tag < 1 || tag > 7) {
        choice.Changes = false;
        return choice;
    }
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
    return tag == 0 ? 15 - position : position;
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
