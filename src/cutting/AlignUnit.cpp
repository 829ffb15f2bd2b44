#include "cutting/AlignUnit.h"

#include "cutting/Offset.h"
#include "machine/EparPort.h"
#include "machine/Global.h"
#include "machine/Hardware.h"
#include "machine/MachineEvents.h"
#include "machine/MachineObjects.h"
#include "machine/MainHooks.h"
#include "machine/Panel.h"
#include "machine/UserCoor.h"
#include "machine/WdmDriver.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"
#include "platform/WorkQueue.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>

namespace AlignUnit {

namespace {

std::mutex hooksMutex;
TAlignPageHooks pageHooks;

// A copy of one hook, taken under the lock and called outside it.
template <class F> F hookOf(F TAlignPageHooks::*member) {
    std::lock_guard<std::mutex> lock(hooksMutex);
    return pageHooks.*member;
}

std::string pageText(std::function<std::string()> TAlignPageHooks::*member) {
    const std::function<std::string()> read = hookOf(member);
    return read ? read() : std::string();
}

void checkRadioButton(const char *name) {
    if (const auto check = hookOf(&TAlignPageHooks::CheckRadioButton))
        check(name);
}

int32_t clamp32(double value) {
    if (!std::isfinite(value))
        return 0;
    return int32_t(std::clamp(std::nearbyint(value), double(std::numeric_limits<int32_t>::min()),
                              double(std::numeric_limits<int32_t>::max())));
}

// An integer micrometre text, or the default.
int32_t integerOf(std::function<std::string()> TAlignPageHooks::*member, int32_t def) {
    return clamp32(double(StrToIntDef(Trim(pageText(member)), def)));
}

// An inch text in micrometres, or the default inches in micrometres.
int32_t inchesOf(std::function<std::string()> TAlignPageHooks::*member, double def) {
    return clamp32(StrToFloatDef(Trim(pageText(member)), def) * MicronsPerInch);
}

// The back distance of an edge find started from the Align page.
int32_t pageBackDistance() {
    return GetInchMode() ? inchesOf(&TAlignPageHooks::AlignBackDistPanel, 0.00079)
                         : integerOf(&TAlignPageHooks::AlignBackDistEdit, 20);
}

// The driver, unless a cut runs (the set-up commands would stop it) or there is none.
TWdmDriver *idleDriver() {
    return IsCutRunning() ? nullptr : MachineDriver();
}

void stopAndReleasePendant() {
    if (TWdmDriver *driver = MachineDriver())
        driver->Stop();
    EnableHandPanel(true);
}

// The set-up operations' port outputs and pauses run here in order, so that the main thread never
// waits for them; a stop routine's own switch-off goes to the card at once.
TWorkQueue &setupWorker() {
    static TWorkQueue worker;
    return worker;
}

// Counts the stop routines: a start whose preparation is still on its way when one comes starts
// nothing and switches nothing more on.
std::atomic<uint32_t> stopCount{0};

// Runs a job on the page's thread (the main window's event loop), or at once without a page.
void onPage(std::function<void()> job) {
    if (const auto post = hookOf(&TAlignPageHooks::RunOnPage))
        post(std::move(job));
    else
        job();
}

// Touch sensing on, then the command: the pendant is locked and motion stopped at once; the
// outputs with their pauses follow on the worker, and the command starts after them unless a stop
// routine ran meanwhile.
void startWithTouchSensing(TPendant pendant, std::function<void(TWdmDriver &)> start) {
    if (pendant != TPendant::Keep)
        EnableHandPanel(false);
    if (TWdmDriver *driver = MachineDriver())
        driver->Stop();
    const uint32_t stops = stopCount.load();
    setupWorker().Post([stops, start = std::move(start)] {
        const auto stopped = [stops] { return stopCount.load() != stops; };
        TEparPort *epar = MachineEparPort();
        THardware *hardware = MachineHardware();
        if (epar) {
            epar->SaveParams();
            epar->SetWireWayUp();
        }
        if (hardware)
            hardware->SetTouchMode(true);
        Sleep(50);
        if (epar && !stopped()) {
            const TEparRecord set = TouchSensingSet();
            const int values[] = {set.W_Sp,    set.I_Max,     set.Pul_On, set.P_Ratio,
                                  set.Voltage, set.Auxiliary, set.Speed,  set.ENumber};
            for (int index = 0; index < 8; ++index)
                epar->SetParam(index, values[index]);
            epar->Apply();
            if (!stopped()) {
                epar->SetGeneratorOutput(true);
                epar->SetFan(true);
                // A stop that came between the look and the switch-on.
                if (stopped())
                    epar->SetGeneratorOutput(false);
            }
        }
        if (stopped())
            return;
        Sleep(500);
        TWdmDriver *driver = idleDriver();
        if (!driver || stopped())
            return;
        start(*driver);
        if (stopped())
            driver->StopAlign();
    });
}

// Centring on one axis or both, in the driver's order of the numbers.
using TCentreStarter = bool (TWdmDriver::*)(uint8_t, uint8_t, int, int32_t, int32_t);
void startCentring(TCentreStarter start, uint8_t axis, uint8_t direction, const TCentring &centring) {
    if (!idleDriver())
        return;
    startWithTouchSensing(TPendant::Disable, [start, axis, direction, centring](TWdmDriver &driver) {
        (driver.*start)(axis, direction, centring.Repeat, centring.Distance, centring.BackDistance);
    });
}

// Touch sensing off: the generator goes off at once, the rest follows on the worker after whatever
// it still runs; the pendant is enabled again when everything is off.
void touchSensingOff() {
    ++stopCount;
    if (TEparPort *epar = MachineEparPort())
        epar->SetGeneratorOutput(false);
    setupWorker().Post([] {
        TEparPort *epar = MachineEparPort();
        if (epar)
            epar->SetGeneratorOutput(false);
        if (THardware *hardware = MachineHardware())
            hardware->SetTouchMode(false);
        if (epar) {
            epar->RestoreParams();
            epar->ClearCurrent();
        }
        onPage([] { EnableHandPanel(true); });
    });
}

} // namespace

void SetAlignPageHooks(const TAlignPageHooks &hooks) {
    std::lock_guard<std::mutex> lock(hooksMutex);
    pageHooks = hooks;
}

void ClearAlignPageHooks() {
    SetAlignPageHooks(TAlignPageHooks{});
}

TEparRecord TouchSensingSet() {
    TEparRecord set;
    set.ENumber = 0;
    set.W_Sp = 1;
    set.I_Max = 0;
    set.Pul_On = 32;
    set.P_Ratio = 20;
    set.Voltage = 100;
    set.Auxiliary = 0;
    set.Speed = 1;
    return set;
}

// ---- Start and stop routines ------------------------------------------------------------------

void StartZeroVerify(uint8_t axisCode) {
    TWdmDriver *driver = idleDriver();
    if (!driver)
        return;
    EnableHandPanel(false);
    driver->Stop();
    driver->StartZeroSearch(axisCode);
}

void StopZeroVerify() {
    if (TWdmDriver *driver = MachineDriver())
        driver->StopZeroSearch();
    EnableHandPanel(true);
}

void StartEdgeAlign(uint8_t axis, uint8_t direction, int32_t backDistance, TPendant pendant, int tolerance,
                    int repeat) {
    if (!idleDriver())
        return;
    startWithTouchSensing(pendant, [=](TWdmDriver &driver) {
        driver.StartAlign(axis, direction, tolerance, repeat, backDistance);
    });
}

void StartAlignFromPage(uint8_t axis, uint8_t direction) {
    if (IsCutRunning())
        return;
    const bool inch = GetInchMode();
    const int32_t back = pageBackDistance();
    const int repeat = integerOf(&TAlignPageHooks::AlignNumEdit, 1);
    const int tolerance = inch ? inchesOf(&TAlignPageHooks::AlignErrorEdit, 0.0079)
                               : integerOf(&TAlignPageHooks::AlignErrorEdit, 200);
    if (axis == AxisX)
        checkRadioButton(direction == 1 ? "AlignX1RadioButton" : "AlignX2RadioButton");
    else
        checkRadioButton(direction == 1 ? "AlignY1RadioButton" : "AlignY2RadioButton");
    // The driver holds the tolerance at 255 um.
    StartEdgeAlign(axis, direction, back, TPendant::Keep, tolerance, repeat);
}

void StopAlign() {
    if (TWdmDriver *driver = MachineDriver())
        driver->StopAlign();
    if (THandPanel *panel = MachineHandPanel())
        panel->ClearAlignPending();
    touchSensingOff();
}

void StartMiddle(uint8_t axis, uint8_t direction, const TCentring &centring) {
    startCentring(&TWdmDriver::StartMiddle, axis, direction, centring);
}

void StopMiddle() {
    StopAlign();
}

void StartCenter(uint8_t axis, uint8_t direction, const TCentring &centring) {
    startCentring(&TWdmDriver::StartCentre, axis, direction, centring);
}

void StartCenterFromPage(uint8_t axis, uint8_t direction) {
    if (IsCutRunning())
        return;
    TCentring centring;
    if (GetInchMode()) {
        centring.BackDistance = inchesOf(&TAlignPageHooks::AlignBackDistEdit, 0.00079);
        centring.Repeat = integerOf(&TAlignPageHooks::AlignNumEdit, 1);
        centring.Distance = inchesOf(&TAlignPageHooks::IgnoreShortDistEdit, 0.0079);
    } else {
        centring.BackDistance = integerOf(&TAlignPageHooks::AlignBackDistEdit, 20);
        centring.Repeat = 1;
        centring.Distance = integerOf(&TAlignPageHooks::IgnoreShortDistEdit, 200);
    }
    StartCenter(axis, direction, centring);
}

void StopCenter() {
    StopAlign();
    setupWorker().Post([] {
        Sleep(50);
        onPage([] {
            if (THandPanel *panel = MachineHandPanel()) {
                panel->FunctionMode = 0;
                panel->SetFunctionLamp(false);
            }
        });
    });
}

void StartLaserTest(const std::string &scriptFile, uint8_t axis, int speedLevel) {
    TWdmDriver *driver = idleDriver();
    if (!driver)
        return;
    if (!FileExists(scriptFile)) {
        SetMoveBusyState(0);
        return;
    }
    EnableHandPanel(false);
    driver->Stop();
    driver->SetSpeed(speedLevel);
    driver->StartMoveScript(scriptFile, axis);
    SetMoveBusyState(6);
}

void AbortLaserTest() {
    stopAndReleasePendant();
}

void StartTaperTest(uint8_t axis, uint8_t direction, int32_t backDistance, double heightMm, double lengthMm,
                    double angleDeg) {
    if (!idleDriver())
        return;
    startWithTouchSensing(TPendant::Disable, [=](TWdmDriver &driver) {
        driver.StartTaperTest(axis, direction, backDistance, heightMm, lengthMm, angleDeg);
    });
}

bool WaitSetupOperations(uint32_t timeoutMs) {
    return setupWorker().WaitIdle(timeoutMs);
}

void StopTaperTest() {
    StopAlign();
}

void StartAxisTest(int32_t axisMask) {
    TWdmDriver *driver = idleDriver();
    if (!driver)
        return;
    EnableHandPanel(false);
    driver->StartAxisTest(axisMask);
}

void StopAxisTest() {
    stopAndReleasePendant();
}

bool WatchIdleWireBreak() {
    if (IsCutRunning())
        return true;
    TEparPort *epar = MachineEparPort();
    THardware *hardware = MachineHardware();
    THandPanel *panel = MachineHandPanel();
    if (!epar || !hardware || !panel)
        return true;
    if (epar->IsWireRunning() && hardware->IsWireBroken()) {
        panel->SetWire(false);
        panel->SetWireLamp(false);
        if (TWdmDriver *driver = MachineDriver())
            driver->MainWindow.Post(hardware->IsReady() ? evWireBreak : evNoPower, skMove);
        return false;
    }
    if (!hardware->IsReady() && panel->Pump.load() != 0) {
        panel->SetPumpLamp(false);
        panel->SetPump(false);
        panel->Pump = 0;
    }
    return true;
}

// ---- Base points ------------------------------------------------------------------------------

std::string FormatBasePointLine(int kind, int32_t x, int32_t y) {
    const double inchX = x / MicronsPerInch, inchY = y / MicronsPerInch;
    if (kind == 1)
        return Format("X =%10.5f Y =%10.5f (%s)", inchX, inchY, "Center");
    if (kind != 0 && kind != 2)
        return std::string();
    uint8_t axis = 0, flag = 0;
    GetAlignDirection(axis, flag);
    static const char *const labels[] = {"x+", "x-", "y+", "y-"};
    const char *label = labels[(axis == 0 ? 0 : 2) + (flag == 0 ? 0 : 1)];
    double error = 0;
    if (kind == 0)
        if (TWdmDriver *driver = MachineDriver())
            error = driver->GetAlignError() / MicronsPerInch;
    return Format("X =%10.5f Y =%10.5f (%s) %s E=%.5f(in)", inchX, inchY, kind == 0 ? "Align" : "Current",
                  label, error);
}

void ParseBasePointLine(const std::string &line, TAxisCoor &point) {
    point = TAxisCoor{};
    char target = 0; // the value being read: 'X', 'Y' or none
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == 'X' || c == 'Y') {
            target = c;
        } else if (c == '=') {
            size_t start = i + 1;
            while (start < line.size() && line[start] == ' ')
                ++start;
            size_t end = start;
            while (end < line.size() && line[end] != ' ')
                ++end;
            const int32_t value = clamp32(StrToFloat(line.substr(start, end - start)) * MicronsPerInch);
            if (target == 'X')
                point.X = value;
            else if (target == 'Y')
                point.Y = value;
            // A value belongs to the letter before it only: "E=" must not overwrite Y.
            target = 0;
            i = end > 0 ? end - 1 : 0;
        } else if ((c == 'x' || c == 'y') && i + 1 < line.size() &&
                   (line[i + 1] == '+' || line[i + 1] == '-')) {
            point.Z = (c == 'x' ? 1 : 3) + (line[i + 1] == '-' ? 1 : 0);
        }
    }
}

namespace {

// The deviation from the nearest axis of the line along (dx, dy), degrees in (-45, 45].
double skewAngle(double dx, double dy) {
    double a = Offset::LineDirection(dx, dy) * 180.0 / M_PI;
    if (a >= 90)
        a -= 90;
    if (a > 45)
        a -= 90;
    return a;
}

using Offset::TPoint;

TPoint millimetres(const TAxisCoor &p) {
    return {p.X / 1000.0, p.Y / 1000.0};
}

// The offset of an edge along (dx, dy): r in a rotated work frame, else r times the cosine of its
// skew, so that an edge touched askew is not over-corrected.
double edgeOffset(double r, double dx, double dy) {
    if (GetUserRotateOn(GetCurrentUserCoor()))
        return r;
    const double a = skewAngle(dx, dy);
    return a == 0 ? r : std::fabs(std::cos(a * M_PI / 180.0)) * r;
}

// The side of the wire's centre to move a touched point to the edge, from its edge code and the
// direction from the other point of its edge to it.
uint8_t edgeSide(int32_t code, double dx, double dy) {
    switch (code) {
    case 1:
        return dy <= 0 ? 1 : 2;
    case 2:
        return dy <= 0 ? 2 : 1;
    case 3:
        return dx <= 0 ? 2 : 1;
    case 4:
        return dx <= 0 ? 1 : 2;
    default:
        return 0;
    }
}

// The touched point p moved onto its edge through `other`.
TPoint moveOntoEdge(const TAxisCoor &p, const TPoint &other, double offset) {
    const TPoint mp = millimetres(p);
    const double dx = mp.X - other.X, dy = mp.Y - other.Y;
    return Offset::OffsetLinePoint(edgeSide(p.Z, dx, dy), offset, dx, dy, mp);
}

} // namespace

double EdgeSkewAngle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return skewAngle(double(x2) - x1, double(y2) - y1);
}

void BasePointCircleCentre(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t &x,
                           int32_t &y) {
    // Twice the signed area, exact: zero for coincident or collinear points.
    const __int128 d = __int128(x1) * (int64_t(y2) - y3) + __int128(x2) * (int64_t(y3) - y1) +
                       __int128(x3) * (int64_t(y1) - y2);
    if (d == 0) {
        x = x3;
        y = y3;
        return;
    }
    const long double s1 = (long double)x1 * x1 + (long double)y1 * y1;
    const long double s2 = (long double)x2 * x2 + (long double)y2 * y2;
    const long double s3 = (long double)x3 * x3 + (long double)y3 * y3;
    const long double twice = 2.0L * (long double)d;
    const long double cx =
        (s1 * ((long double)y2 - y3) + s2 * ((long double)y3 - y1) + s3 * ((long double)y1 - y2)) / twice;
    const long double cy =
        (s1 * ((long double)x3 - x2) + s2 * ((long double)x1 - x3) + s3 * ((long double)x2 - x1)) / twice;
    x = clamp32(double(cx));
    y = clamp32(double(cy));
}

void CornerBasePoint(const TAxisCoor &a, const TAxisCoor &b, const TAxisCoor &c, const TAxisCoor &d, int mode,
                     double wireRadius, int32_t &x, int32_t &y) {
    x = y = 0;
    const double r = (wireRadius + pageBackDistance()) / 1000.0;
    const TPoint pa = millimetres(a), pb = millimetres(b), pc = millimetres(c), pd = millimetres(d);

    const double offset1 = edgeOffset(r, pb.X - pa.X, pb.Y - pa.Y);
    const TPoint a1 = moveOntoEdge(a, pb, offset1), b1 = moveOntoEdge(b, pa, offset1);
    const TPoint along1{b1.X - a1.X, b1.Y - a1.Y};

    TPoint corner;
    if (mode != 1) {
        const double offset2 = edgeOffset(r, pd.X - pc.X, pd.Y - pc.Y);
        const TPoint c1 = moveOntoEdge(c, pd, offset2), d1 = moveOntoEdge(d, pc, offset2);
        if (!Offset::LineLineCross(a1, along1, c1, {d1.X - c1.X, d1.Y - c1.Y}, corner))
            return;
    } else {
        // Edge 2 touched once: square to edge 1 through c.
        TPoint foot;
        if (std::fabs(along1.X) < Offset::DefaultEps) {
            foot = {a1.X, pc.Y};
        } else if (std::fabs(along1.Y) < Offset::DefaultEps) {
            foot = {pc.X, a1.Y};
        } else {
            const double t = ((pc.X - a1.X) * along1.X + (pc.Y - a1.Y) * along1.Y) /
                             (along1.X * along1.X + along1.Y * along1.Y);
            foot = {a1.X + t * along1.X, a1.Y + t * along1.Y};
        }
        const double dx = pc.X - foot.X, dy = pc.Y - foot.Y;
        const double offset2 = edgeOffset(r, dx, dy);
        // Moved square to edge 2, that is along edge 1, to the work's side of c.
        corner = Offset::OffsetLinePoint(edgeSide(c.Z, dx, dy), offset2, dx, dy, foot);
    }
    if (!std::isfinite(corner.X) || !std::isfinite(corner.Y))
        return;
    x = clamp32(corner.X * 1000.0);
    y = clamp32(corner.Y * 1000.0);
}

} // namespace AlignUnit
