/*
 * Turns machine event codes into message numbers, and message numbers into what the bar shows.
 * MapEventToMessage writes the number into the caller's currentMsg and carries out the event's
 * page effects at once through TMessageActions. MessageLook works from such a number and a
 * TMessageContext alone and has no side effects. The two are tied only by the numbers, so a number
 * set in the first needs its case in the second. Nothing is kept here between calls: the current
 * number lives with the caller.
 */
#include "mainwindow/frame/MsgManUnit.h"

#include "machine/MachineEvents.h"
#include "machine/WdmDef.h"
#include "platform/SysUtils.h"

namespace {
constexpr double MicrometresPerInch = 25400.0;
constexpr uint8_t DwellMessage = 32;
// Also the upper bound in MessageLook: a message numbered above it is ignored there until the
// bound is raised.
constexpr uint8_t PendantLostMessage = 40;

// Message of a motor, limit or overload code 1-24.
int axisMessage(int code) {
    // The order X, Y, U, V, Z must hold, because MessageLook takes the axis letter at number - 4:
    // code 3 gives 6, which is U.
    if (code >= 1 && code <= 5)
        return code + 3;
    if (code == 20)
        return 19;
    // Two codes per axis share one message: 6 and 11 both give 10 (X), 10 and 15 both give 14 (Z).
    if (code >= 6 && code <= 15)
        return (code - 6) % 5 + 10;
    // Folded in the same way: 16 and 21 give 15 (X), 19 and 24 give 18 (V).
    if (code >= 16 && code <= 24)
        return (code - 16) % 5 + 15;
    return -1;
}
} // namespace

// Axis codes are tried first, so a switch case with a value from 1 to 24 would never be reached.
// The page effects run while the number is still being chosen, so currentMsg holds the previous
// message during those calls.
void MapEventToMessage(int code, int kind, uint8_t &currentMsg, int g04Seconds, TMessageActions &a) {
    int message = -1; // -1: unlisted, -2: unchanged
    const int axis = axisMessage(code);
    if (axis >= 0) {
        a.IsMoveMessageMuted(code);
        message = axis;
    } else {
        switch (code) {
        case evTouch:
            if (kind == skEdge) {
                a.IsMoveMessageMuted(code);
                message = 21;
            } else if (kind == skCut) {
                message = 34;
                a.SetRunButtons(1);
                a.SetResumeChoice(3);
            } else {
                // A touch from any other source leaves the number as it is: -2 passes both
                // branches after the switch.
                message = -2;
            }
            break;
        case evWireBreak:
            a.IsMoveMessageMuted(code);
            message = 22;
            break;
        case evNoPower:
            a.IsMoveMessageMuted(code);
            a.ResetMoveButtons(0);
            message = 1;
            break;
        case evMoveEnd:
            message = 2;
            break;
        case evBeyondWorkArea:
            a.IsMoveMessageMuted(code);
            message = 9;
            break;
        case evUVProtect:
            a.IsMoveMessageMuted(code);
            message = 39;
            break;
        case evPause:
            message = 31;
            a.SetRunButtons(1);
            break;
        // The number 33 is stored, but MessageLook returns Changes false for it, as it does for 28
        // of the taper calibration.
        case 51:
            message = 33;
            break;
        case evZMoved:
            message = 35;
            a.SetRunButtons(1);
            a.SetResumeChoice(2);
            break;
        case evAbsMove:
            message = 36;
            a.SetRunButtons(1);
            break;
        case evCutEnd:
            message = 29;
            a.Beep(400);
            a.SetRunButtons(2);
            a.SetResumeChoice(0);
            break;
        case evDwell:
            message = DwellMessage;
            a.StartDwell(g04Seconds);
            break;
        // Idle buttons as after evCutEnd, but with the offer to continue, which a finished cut or
        // a changed file takes away.
        case evCutStopped:
            message = 30;
            a.SetRunButtons(2);
            a.SetResumeChoice(1);
            break;
        case evFileChanged:
            message = 38;
            a.Beep(400);
            a.SetRunButtons(2);
            a.SetResumeChoice(0);
            break;
        case evDrumReturn:
            message = 37;
            break;
        case evAlignEnd:
            message = 20;
            break;
        case evZeroNotFound:
            a.IsMoveMessageMuted(code);
            message = 25;
            break;
        case evZeroDone:
            message = 26;
            break;
        case evMiddleEnd:
            message = 24;
            break;
        case evCenterEnd:
            message = 23;
            break;
        // Listed to keep the current message; left to the default branch they would reset it to 0.
        case 106:
        case evPanelMoveEnd:
            message = -2;
            break;
        case evTaperCalEnd:
            message = 28;
            a.ShowTaperHeights();
            break;
        case evPendantLost:
            message = PendantLostMessage;
            break;
        default:
            break;
        }
    }
    // An unlisted code turns 31 into 0 but leaves 32, so stray events do not wipe the countdown of
    // a running dwell. A listed event replaces 32 like any other number.
    if (message >= 0)
        currentMsg = uint8_t(message);
    else if (message == -1 && currentMsg != DwellMessage)
        currentMsg = 0;
    // The question comes after the number is set, so the bar shows the result behind it.
    if (code == evZeroDone)
        a.ZeroQuestion();
    // A script posts these while its motion runs: a clear could wipe the motion's end before the
    // driver reads it, and the script would stop without its end.
    if (code != evScriptStep && code != evScriptPause)
        a.ClearDriverStatus();
}

std::string FormatMoveDelta(const TAxisCoor &p, const TAxisCoor &s) {
    // Widened to 64 bits before subtracting, since two int32_t positions far apart could overflow.
    // A move from 0 to 12700 gives 0.50000, a move back is negative, and five decimals still show
    // one micrometre (0.00004).
    const auto inches = [](int32_t a, int32_t b) { return (int64_t(a) - b) / MicrometresPerInch; };
    return Format("△X=%.5f %s,△Y=%.5f %s,△U=%.5f %s,△V=%.5f %s,△Z=%.5f %s", inches(p.X, s.X), "in",
                  inches(p.Y, s.Y), "in", inches(p.U, s.U), "in", inches(p.V, s.V), "in", inches(p.Z, s.Z),
                  "in");
}

TMessageLook MessageLook(int number, const TMessageContext &c) {
    TMessageLook look;
    // The default look has Changes false, so these numbers ask for no repaint at all.
    if (number < 0 || number > PendantLostMessage || number == 28 || number == 33)
        return look;
    look.Changes = true;
    // A text without the fault flag leaves SetPanelColor false, so the panel keeps its colour,
    // even a fault's, until message 0 asks for the normal one. The flag governs colour only; the
    // lamp is chosen separately, as in 31 and 36, which pair the fault colour with the standby
    // lamp.
    const auto set = [&look](std::string text, bool fault, int lamp) {
        look.Text = std::move(text);
        if (fault) {
            look.SetPanelColor = true;
            look.PanelColor = MessageBarFault;
        }
        look.Lamp = lamp;
    };
    const char *const axisNames = "XYUVZ";
    // The Z axis message, 8, passes lamp 0 and so leaves the lamp as it was, unlike the other four
    // axes.
    if (number >= 4 && number <= 8) {
        set(Format("%s axis motor error!", std::string(1, axisNames[number - 4])) + c.MoveDelta, true,
            number == 8 ? 0 : 2);
        return look;
    }
    if (number >= 10 && number <= 14) {
        set(Format("%s axis limit pressed!", std::string(1, axisNames[number - 10])) + c.MoveDelta, true, 2);
        return look;
    }
    // Each number that gets this far has a case. Changes is already true, so one without a case
    // would blank the bar's text.
    switch (number) {
    // With the generator off the lamp is left unchanged, not switched to standby.
    case 0:
        set("", false, c.GeneratorOn ? 3 : 0);
        look.SetPanelColor = true;
        look.PanelColor = MessageBarNormal;
        break;
    case 1:
        set("No power!", true, 2);
        break;
    case 2:
        set("Move end!" + c.MoveDelta, false, 1);
        break;
    case 3:
        set("Move stopped." + c.MoveDelta, false, 1);
        break;
    case 9:
        set("Beyond work area!", true, 2);
        break;
    case 15:
        set("X axis motor overloaded!", true, 2);
        break;
    case 16:
        set("Y axis motor overloaded！", true, 2);
        break;
    case 17:
        set("U axis motor overloaded！", true, 2);
        break;
    case 18:
        set("V axis motor overloaded！", true, 2);
        break;
    case 19:
        set("A axis motor error!", true, 2);
        break;
    // Both fallbacks mean the same distance: 0.00079 in is 20 / 25400 rounded. The closing bracket
    // comes with the distance text, which is why the sentence below ends without one.
    case 20: {
        std::string distance;
        if (c.InchMode) {
            distance = Format("%.5f in）", TextToFloatDef(c.BackDistance, 0.00079));
        } else {
            int64_t um = 0;
            distance = Format("%d um）", TryStrToInt(Trim(c.BackDistance), um) ? um : 20);
        }
        set("Align end!(Distance between wire and workpiece:" + distance, false, 1);
        break;
    }
    case 21:
        set("Align short!", false, 1);
        break;
    case 22:
        set("Wire break or drum middle limit pressed! Thread the wire to continue cutting.", true, 2);
        break;
    case 23:
        set("Center end.", false, 1);
        break;
    case 24:
        set("Middle end.", false, 1);
        break;
    case 25:
        set("Zero point not found.", true, 2);
        break;
    case 26:
        set("Zero correction over!", false, 1);
        break;
    case 27:
        set("Zero correction stopped!", false, 1);
        break;
    case 29:
        set("Cut end!", false, 1);
        break;
    case 30:
        set("Cut stopped!", true, 2);
        break;
    // Any reason other than 1 or 2 shows the plain pause text, including the default 0.
    case 31:
        set(c.PauseReason == 1   ? "G00 code. Please unthread the wire, then continue."
            : c.PauseReason == 2 ? "G00 end. Please thread the wire, then continue cutting."
                                 : "Pause",
            true, 1);
        break;
    // The seconds are formatted into the text, so the countdown moves only when the look is made
    // again with a new DwellSeconds.
    case 32:
        set("G04 pasue,press any key continue!" + Format("  %d", c.DwellSeconds), false, 3);
        break;
    case 34:
        set("Short circuit!", true, 2);
        break;
    case 35:
        set("Z axis has been moved!", true, 2);
        break;
    case 36:
        set("G98. Will move to the designated absolute coordinates.", true, 1);
        break;
    case 37:
        set("Wire winding drum returning. Please wait......", false, 3);
        break;
    case 38:
        set("File has been changed, can not continue to cut!", true, 2);
        break;
    case 39:
        set("UV protect has been opened, can not move. ", true, 2);
        break;
    case PendantLostMessage:
        set("Hand pendant connection lost! Jog stopped.", true, 2);
        break;
    }
    return look;
}
