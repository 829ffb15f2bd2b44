/*
 * Computes the numbers for the coordinate read-outs from positions in whole micrometres. A tag is
 * first turned into a TReadoutFrame, ReadoutValues then picks the position for that frame, and
 * FormatCoor makes the inch text. The functions keep no state of their own.
 */
#include "mainwindow/frame/CoorUnit.h"

#include "machine/UserCoor.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <climits>
#include <cmath>

std::string FormatCoor(int32_t micrometres) {
    return Format("%10.5f", micrometres / MicrometresPerInch);
}

TAxisCoor WorkPosition(const TAxisCoor &machine, int frame) {
    TAxisCoor work{};
    MachineToWork(machine, frame, true, work);
    return work;
}

// With pos.X 5000, StartRecord.X 1000, StartU 200 and StartX 300, X is 3800 without the start and
// 4100 with it. U, V and Z are taken relative to the start record only, whatever `withStart` says.
TAxisCoor CutRelativePosition(const TAxisCoor &pos, const TCutReadoutSource &cut, bool withStart) {
    // Differences in 64 bits, held at the 32-bit limits, so a stray value cannot wrap.
    const auto diff = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    TAxisCoor r{};
    r.X = diff(int64_t(pos.X) - cut.StartRecord.X - cut.StartU + (withStart ? cut.StartX : 0));
    r.Y = diff(int64_t(pos.Y) - cut.StartRecord.Y - cut.StartV + (withStart ? cut.StartY : 0));
    r.U = diff(int64_t(pos.U) - cut.StartRecord.U);
    r.V = diff(int64_t(pos.V) - cut.StartRecord.V);
    r.Z = diff(int64_t(pos.Z) - cut.StartRecord.Z);
    return r;
}

// Unchanged returns the machine position just as Machine does, so a caller has to test for
// Unchanged itself before it overwrites a read-out.
TAxisCoor ReadoutValues(TReadoutFrame frame, const TReadoutSources &s) {
    switch (frame) {
    case TReadoutFrame::Work:
        return WorkPosition(s.Position, s.WorkFrame);
    case TReadoutFrame::CutWithStart:
        return s.Cut.Running ? CutRelativePosition(s.Position, s.Cut, true) : s.ProgramStart;
    case TReadoutFrame::CutWithoutStart:
        return s.Cut.Running ? CutRelativePosition(s.Position, s.Cut, false) : TAxisCoor{};
    case TReadoutFrame::Machine:
    case TReadoutFrame::Unchanged:
        break;
    }
    return s.Position;
}

TReadoutFrame RunCutFrameOfTag(int tag) {
    switch (tag) {
    case 1:
        return TReadoutFrame::Machine;
    case 2:
        return TReadoutFrame::CutWithStart;
    case 3:
        return TReadoutFrame::CutWithoutStart;
    default:
        // Tags 4 to 8 all give Work; which work frame is meant has to come separately, through
        // TReadoutSources::WorkFrame.
        return tag >= 4 && tag <= 8 ? TReadoutFrame::Work : TReadoutFrame::Unchanged;
    }
}

// Tags 2 and 3 mean the reverse of what they mean in RunCutFrameOfTag, so the two mappings cannot
// be merged.
TReadoutFrame RunLargeFrameOfTag(int tag) {
    switch (tag) {
    case 1:
        return TReadoutFrame::Machine;
    case 2:
        return TReadoutFrame::CutWithoutStart;
    case 3:
        return TReadoutFrame::CutWithStart;
    case 4:
        return TReadoutFrame::Work;
    default:
        return TReadoutFrame::Unchanged;
    }
}

TAxisCoor SimulationReadout(const TAxisCoor &pos, int32_t startX, int32_t startY, int32_t startU,
                            int32_t startV) {
    TAxisCoor r = pos;
    r.X = int32_t(std::clamp<int64_t>(int64_t(pos.X) - startU + startX, INT32_MIN, INT32_MAX));
    r.Y = int32_t(std::clamp<int64_t>(int64_t(pos.Y) - startV + startY, INT32_MIN, INT32_MAX));
    return r;
}

// 300 is shown as -60, while exactly 270 stays 270. On false `shown` is not written, so the caller
// must not use it.
bool ShownRotateAngle(double angle, double &shown) {
    if (std::fabs(angle) < 0.001 || std::fabs(angle - 360.0) < 0.001)
        return false;
    shown = angle > 270.0 ? angle - 360.0 : angle;
    return true;
}
