// The Run page's rules without a window: the cut-height list, the start questions' texts, the texts
// of the run displays and the position marker of a running cut.
// Every routine is pure. Main thread only.
#pragma once

#include "machine/WdmDef.h"

#include <array>
#include <cstdint>
#include <string>

// ---- Cut height -----------------------------------------------------------------------------------
constexpr int CutHeightItems = 36;
// Item 0 "0.19685 inch" (5 mm), item k the height 10·k mm in inches ("0.39370 inch" ...).
std::string CutHeightItemText(int index);
// The item of a declared height in whole millimetres: 0 and 5 give 0, 10·k (k 1..20) gives k, any
// other value (none declared included) 20.
int CutHeightIndex(int thickness);

// ---- Start questions ----------------------------------------------------------------------------------
// The active path optimisations: "Cutin optimize ", "Interference optimize ".
std::string OptimizeText(bool cutInCorner, bool arcIgnore);
// The question about a tilted wire or a compensation angle; true when it must be asked.
bool AskUVOffsetStart(const TAxisCoor &position, bool offAngleOn, double offAngle, std::string &text);
// "Current state: ...,Confirm start cutting?" for the transforms and optimisations; empty when none.
std::string CurrentStateQuestion(const std::string &transforms, const std::string &optimize);
// The warning of a work-area test result r > 0.
std::string WorkAreaMessage(int result);

// ---- Displays -----------------------------------------------------------------------------------------
std::string CutSpeedText(double inchesPerMinute);
// "%10.5f in(%5.1f%)" of the inches cut and their share of the program's length.
std::string CutLengthText(bool running, double doneMicrometres, double totalMicrometres);
std::string ProgramLengthText(double micrometres);
std::string OffsetStateText(int code, int h);
// `a` in thousandths of a degree.
std::string TaperStateText(int code, int a);
std::string PumpLevelText(int code);
// Minutes as the time read-outs show them.
std::string MinutesText(int minutes);
// The four letters of the large read-out for its type 1-4 (others: none).
std::array<const char *, 4> LargeCoorLetters(int kind);
// The transform caption and the optimisations as the two state labels show them.
void TransformStateTexts(const std::string &transforms, const std::string &optimize, std::string &cutState,
                         std::string &traceState);
// Where the marker of a running cut stands on the drawn program: the machine position relative to
// the cut's start record, moved to the program's start point less the thread's G98 deltas.
TAxisCoor RunMarkerPosition(const TAxisCoor &machine, const TAxisCoor &programStart, int32_t deltaX,
                            int32_t deltaY, const TAxisCoor &startRecord);
