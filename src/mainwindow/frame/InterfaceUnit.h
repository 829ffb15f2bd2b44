// Logic of the main window's small routines that needs no window: the page choice of the main and
// sub-buttons and the speed level of the track bars.
#pragma once

// OutOfRangeText goes with the pages' range checks below.
#include "platform/RangeText.h"

#include <string>

// Sheet indexes of the main page control.
enum : int {
    pgMoveWin = 0,
    pgFileWin = 1,
    pgRunWin = 2,
    pgMainWin = 3,
    pgVexaWin = 4,
    pgSetWin = 5,
};
// Sheet indexes of the sub-button page control.
enum : int {
    sbFile = 0,
    sbMove = 1,
    sbRun = 2,
    sbTest = 3,
    sbVexa = 4,
};
constexpr int NoSheet = -1;

// What a main button shows: the sub-button sheet and the page (NoSheet: none). Tag 6 changes no page
// (Changes false).
struct TMainPageChoice {
    bool Changes = true;
    int SubSheet = NoSheet;
    int MainSheet = NoSheet;
};
TMainPageChoice ChooseMainPage(int tag, bool down);

// The Move sheet of a Move sub-button tag (1, 2, 3, 5, 6, 7); -2 for tags without a sheet (which
// change nothing).
constexpr int NoMoveSheet = -2;
int MoveSheetOfTag(int tag);

// Move speed level of a track bar: the Move page's (tag 0, top = fast) or the laser test's (tag 1).
int TrackBarLevel(int tag, int position);

// ---- Typed values ----------------------------------------------------------------------------
// Message number of the input error box.
constexpr int MsgInputDataError = 65294;
constexpr double CoordLimit = 1999.99999;

// The warning for typed text that is no number.
std::string NoNumberText(const std::string &text);
// A field's range as the operator types it: "-1999.99999 .. 1999.99999" (`decimals` places).
std::string RangeText(double low, double high, int decimals);

// A typed number against its field's range low .. high (blanks trimmed, '.' as decimal point).
// A number too large even for a double is out of range, not "no number".
enum class TTypedNumber { Ok, NoNumber, OutOfRange };
TTypedNumber CheckTypedNumber(const std::string &text, double low, double high, double &value);

// A typed coordinate (inches, '.' as decimal point whatever the locale). Text that is no number,
// or a value beyond +-1999.99999, gives 0, the warning "Input data error!" and false: a mistyped
// target must never become a move to 0.
bool ParseCoordText(const std::string &text, double &value);
// The same, rounded to five decimals (ties to even).
bool ParseCoordRounded(const std::string &text, double &value);

// ---- Key filters of numeric edits --------------------------------------------------------------
// Each lets its keys pass and turns any other into 0 (dropped); the answer is false for a dropped
// key, and the caller beeps.
constexpr char KeyBackspace = 8;
constexpr char KeyEnter = 13;
// Backspace, Enter, '.', digits, and '-' unless positiveOnly.
bool FilterNumberKey(char &key, bool positiveOnly);
// Backspace, Enter, digits, and '-' unless noSign.
bool FilterIntegerKey(char &key, bool noSign);
// Backspace and digits; Enter passes too and the caller then checks and applies the values.
bool FilterEparKey(char &key);
