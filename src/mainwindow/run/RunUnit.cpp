/*
 * Turns numbers and flags from the caller into the run page's captions, questions and warnings,
 * and works out where the marker of a running cut is drawn. Lengths come in micrometres and are
 * divided by 25400 for display in inches. OptimizeText supplies the optimisation part that
 * CurrentStateQuestion and TransformStateTexts take as input; nothing is kept between calls.
 */
#include "mainwindow/run/RunUnit.h"

#include "platform/SysUtils.h"

#include <algorithm>
#include <climits>
#include <cmath>

// An index outside the list gives an empty text. Item 3 stands for 30 mm and reads "1.18110 inch".
std::string CutHeightItemText(int index) {
    if (index < 0 || index >= CutHeightItems)
        return std::string();
    const double mm = index == 0 ? 5.0 : 10.0 * index;
    return Format("%.5f inch", mm / 25.4);
}

// 30 gives item 3, while 35 and 250 both give 20, the 200 mm item. Items above 20 are not
// returned, although the list holds them.
int CutHeightIndex(int thickness) {
    if (thickness == 0 || thickness == 5)
        return 0;
    if (thickness >= 10 && thickness <= 200 && thickness % 10 == 0)
        return thickness / 10;
    return 20;
}

std::string OptimizeText(bool cutInCorner, bool arcIgnore) {
    std::string text;
    if (cutInCorner)
        text += "Cutin optimize ";
    if (arcIgnore)
        text += "Interference optimize ";
    return text;
}

// The closing question is appended even when nothing needs asking, so the caller must go by the
// result and not by the text. With both conditions met, the two parts stand one after the other.
bool AskUVOffsetStart(const TAxisCoor &position, bool offAngleOn, double offAngle, std::string &text) {
    text.clear();
    bool ask = false;
    // Absolute values are added, so opposite offsets cannot cancel: U 100 with V -100 still asks.
    if (int64_t(std::llabs(position.U)) + std::llabs(position.V) != 0) {
        ask = true;
        text = "UV coordinates:" + Format("(%10.5f,%10.5f),", position.U / 25400.0, position.V / 25400.0);
    }
    if (offAngleOn && std::fabs(offAngle) >= 0.0001) {
        ask = true;
        text += "Offset Angle for compensation:" + Format("%8.3f,", offAngle);
    }
    text += "Whether to cut?";
    return ask;
}

std::string CurrentStateQuestion(const std::string &transforms, const std::string &optimize) {
    const std::string state = transforms + optimize;
    return state.empty() ? std::string() : "Current state: " + state + ",Confirm start cutting?";
}

std::string WorkAreaMessage(int result) {
    return result == 41 ? "Out of work area!" : "Out of travel range!";
}

std::string CutSpeedText(double inchesPerMinute) {
    return Format("%10.5f", inchesPerMinute);
}

std::string CutLengthText(bool running, double doneMicrometres, double totalMicrometres) {
    double done = 0, percent = 0;
    if (running) {
        const double total = totalMicrometres / 25400;
        done = doneMicrometres / 25400;
        // This test comes first, so a cut longer than the program reads 100 percent even when the
        // total is zero. The next test keeps a near-zero total out of the division.
        if (done > total)
            percent = 100;
        else if (std::fabs(total) < 0.0001)
            percent = 0;
        else
            percent = done / total * 100;
    }
    return Format("%10.5f in(%5.1f%s)", done, percent, "%");
}

std::string ProgramLengthText(double micrometres) {
    return Format("%10.5f in", micrometres / 25400);
}

std::string OffsetStateText(int code, int h) {
    switch (code) {
    case 81:
        return "Offset off";
    case 82:
        return "G41  H" + IntToStr(h);
    case 83:
        return "G42  H" + IntToStr(h);
    default:
        return std::string();
    }
}

// An angle of 1500 shows as A1.5. Codes outside 84 to 86 give an empty text.
std::string TaperStateText(int code, int a) {
    switch (code) {
    case 84:
        return "Taper off";
    case 85:
        return "G51  A" + FloatToStr(a / 1000.0);
    case 86:
        return "G52  A" + FloatToStr(a / 1000.0);
    default:
        return std::string();
    }
}

std::string PumpLevelText(int code) {
    switch (code) {
    case 87:
        return "Low";
    case 88:
        return "High";
    case 89:
        return "Wth";
    default:
        return std::string();
    }
}

std::string MinutesText(int minutes) {
    return IntToStr(minutes) + " min";
}

std::array<const char *, 4> LargeCoorLetters(int kind) {
    switch (kind) {
    case 1:
        return {"A", "B", "S", ""};
    case 2:
        return {"I", "N", "C", "R"};
    case 3:
        return {"P", "A", "R", "T"};
    case 4:
        return {"W", "O", "R", "K"};
    default:
        return {"", "", "", ""};
    }
}

// The cut label takes the transforms when there are some, and the optimisations otherwise; the
// trace label is cleared in the second case so that no old text remains.
void TransformStateTexts(const std::string &transforms, const std::string &optimize, std::string &cutState,
                         std::string &traceState) {
    if (!transforms.empty()) {
        cutState = transforms;
        traceState = optimize;
    } else {
        cutState = optimize;
        traceState.clear();
    }
}

// With machine X 5000, start record 2000, program start 1000 and delta 300, the marker stands at X
// 3700. U, V and Z are taken relative to the start record alone.
TAxisCoor RunMarkerPosition(const TAxisCoor &machine, const TAxisCoor &programStart, int32_t deltaX,
                            int32_t deltaY, const TAxisCoor &startRecord) {
    // In 64 bits and held at the 32-bit limits: stray values never wrap round.
    const auto held = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    TAxisCoor p{};
    p.X = held(int64_t(machine.X) - startRecord.X + programStart.X - deltaX);
    p.Y = held(int64_t(machine.Y) - startRecord.Y + programStart.Y - deltaY);
    p.U = held(int64_t(machine.U) - startRecord.U);
    p.V = held(int64_t(machine.V) - startRecord.V);
    p.Z = held(int64_t(machine.Z) - startRecord.Z);
    return p;
}
