/*
 * Keeps a table of work coordinate frames, numbered from 1, and converts machine positions to work
 * positions by adding a frame's stored offset and then, if asked, turning the XY and UV pairs. One
 * mutex guards the table and the current frame number; readers copy a whole frame under it and
 * calculate after it is released. Frame numbers outside the range are ignored by the setters and
 * give zeros, false or the unchanged position elsewhere. Loading fills the table from the settings
 * and makes frame 1 current; saving does not store which frame was current.
 */
#include "machine/UserCoor.h"

#include "machine/GlobalSettings.h"
#include "machine/MainHooks.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>

namespace {

struct TUserCoor {
    // Stored negated so that conversion is a plain addition: a work zero at machine 5000 is held
    // as -5000, and machine 7000 becomes work 2000.
    TAxisCoor Origin; // negated machine position of the work zero
    int32_t A = 0;    // negated A zero
    bool RotateOn = false;
    float RotateAngle = 0; // degrees
};

// The frames are edited on the main thread and read by the driver and pendant code.
std::mutex coorMutex;
std::array<TUserCoor, UserCoorCount> userCoors{};
// Always a valid frame number, since the setter refuses others; RotateByUserCoor relies on this
// and looks the frame up unchecked.
int currentUserCoor = 1;

constexpr double DegToRad = M_PI / 180.0;

bool ValidFrame(int frame) {
    return frame >= 1 && frame <= UserCoorCount;
}

// Sums and negations are done in 64 bits and clamped here, so an extreme position sticks at the
// 32-bit limit instead of wrapping to the opposite sign.
int32_t Saturate(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

int32_t Negate(int32_t value) {
    return Saturate(-int64_t(value));
}

// Returns a copy, so the caller sees one consistent frame. The number must already be valid. The
// mutex is not recursive: never call this while holding it.
TUserCoor Frame(int frame) {
    std::lock_guard<std::mutex> lock(coorMutex);
    return userCoors[size_t(frame - 1)];
}

// Round to the nearest micrometre, halves to even, held within 32 bits.
int32_t RoundMicrons(double value) {
    return Saturate(Round(value));
}

} // namespace

void SetUserCoorOrigin(const TAxisCoor &machine, int frame) {
    if (!ValidFrame(frame))
        return;
    std::lock_guard<std::mutex> lock(coorMutex);
    TAxisCoor &o = userCoors[size_t(frame - 1)].Origin;
    o = MakeAxisCoor(Negate(machine.X), Negate(machine.Y), Negate(machine.U), Negate(machine.V),
                     Negate(machine.Z));
}

void GetUserCoorOrigin(int frame, TAxisCoor &machine) {
    machine = TAxisCoor{};
    if (!ValidFrame(frame))
        return;
    const TAxisCoor o = Frame(frame).Origin;
    machine = MakeAxisCoor(Negate(o.X), Negate(o.Y), Negate(o.U), Negate(o.V), Negate(o.Z));
}

// The A position travels in the X field, both here and in GetUserCoorA; the other fields are
// ignored.
void SetUserCoorA(const TAxisCoor &position, int frame) {
    if (!ValidFrame(frame))
        return;
    std::lock_guard<std::mutex> lock(coorMutex);
    userCoors[size_t(frame - 1)].A = Negate(position.X);
}

void GetUserCoorA(int frame, TAxisCoor &position) {
    position = TAxisCoor{};
    if (ValidFrame(frame))
        position.X = Negate(Frame(frame).A);
}

bool GetUserRotateOn(int frame) {
    return ValidFrame(frame) && Frame(frame).RotateOn;
}

void SetUserRotateOn(int frame, bool on) {
    if (!ValidFrame(frame))
        return;
    std::lock_guard<std::mutex> lock(coorMutex);
    userCoors[size_t(frame - 1)].RotateOn = on;
}

double GetUserRotateAngle(int frame) {
    return ValidFrame(frame) ? double(Frame(frame).RotateAngle) : 0.0;
}

// One turn is added to a negative angle, so -90 is held as 270, but larger values are not reduced:
// -400 becomes -40 and 450 stays 450.
void SetUserRotateAngle(int frame, double degrees) {
    if (!ValidFrame(frame))
        return;
    if (degrees < 0)
        degrees += 360.0;
    // A damaged value must not turn every later conversion into garbage.
    if (!std::isfinite(degrees) || std::fabs(degrees) > FLT_MAX)
        degrees = 0.0;
    std::lock_guard<std::mutex> lock(coorMutex);
    userCoors[size_t(frame - 1)].RotateAngle = float(degrees);
}

int GetCurrentUserCoor() {
    std::lock_guard<std::mutex> lock(coorMutex);
    return currentUserCoor;
}

void SetCurrentUserCoor(int frame) {
    if (!ValidFrame(frame))
        return;
    std::lock_guard<std::mutex> lock(coorMutex);
    currentUserCoor = frame;
}

void ReadUserCoors(TIniFile &ini) {
    for (int n = 1; n <= UserCoorCount; ++n) {
        const std::string s = IntToStr(n);
        TUserCoor c;
        // Held as every position is: a damaged origin is said in the log, not taken as 0 unseen.
        const auto origin = [&](const char *axis) {
            return ReadAxisValue(ini, "UserCoor", (axis + s).c_str(), 0);
        };
        c.Origin.X = origin("X");
        c.Origin.Y = origin("Y");
        c.Origin.U = origin("U");
        c.Origin.V = origin("V");
        c.Origin.Z = origin("Z");
        c.RotateOn = ini.ReadBool("UserRotate", "Switch" + s, false);
        const double angle = ini.ReadFloat("UserRotate", "Angle" + s, 0.0);
        c.A = origin("A");
        {
            // This lock must end with its block, because SetUserRotateAngle takes the same mutex.
            // The angle goes through that setter to get its range checks; until then the frame
            // holds angle 0.
            std::lock_guard<std::mutex> lock(coorMutex);
            userCoors[size_t(n - 1)] = c;
        }
        SetUserRotateAngle(n, angle);
    }
    std::lock_guard<std::mutex> lock(coorMutex);
    currentUserCoor = 1;
}

void WriteUserCoors(TIniFile &ini) {
    for (int n = 1; n <= UserCoorCount; ++n) {
        const std::string s = IntToStr(n);
        const TUserCoor c = Frame(n);
        ini.WriteInteger("UserCoor", "X" + s, c.Origin.X);
        ini.WriteInteger("UserCoor", "Y" + s, c.Origin.Y);
        ini.WriteInteger("UserCoor", "U" + s, c.Origin.U);
        ini.WriteInteger("UserCoor", "V" + s, c.Origin.V);
        ini.WriteInteger("UserCoor", "Z" + s, c.Origin.Z);
        ini.WriteBool("UserRotate", "Switch" + s, c.RotateOn);
        ini.WriteFloat("UserRotate", "Angle" + s, double(c.RotateAngle));
        ini.WriteInteger("UserCoor", "A" + s, c.A);
    }
}

void MachineToWork(const TAxisCoor &machine, int frame, bool rotate, TAxisCoor &work) {
    if (!ValidFrame(frame)) {
        work = machine;
        return;
    }
    const TUserCoor c = Frame(frame);
    // Built in a local, so the caller may pass the same object as machine and work.
    TAxisCoor w;
    w.X = Saturate(int64_t(machine.X) + c.Origin.X);
    w.Y = Saturate(int64_t(machine.Y) + c.Origin.Y);
    w.U = Saturate(int64_t(machine.U) + c.Origin.U);
    w.V = Saturate(int64_t(machine.V) + c.Origin.V);
    w.Z = Saturate(int64_t(machine.Z) + c.Origin.Z);
    // The gate is the asked frame's switch; the angle is the current frame's (RotateByUserCoor).
    if (rotate && c.RotateOn) {
        // RotateByUserCoor also tests the current frame's switch, so a turn happens only when both
        // frames have rotation on.
        RotateByUserCoor(1, w.X, w.Y, w.X, w.Y);
        RotateByUserCoor(1, w.U, w.V, w.U, w.V);
    }
    work = w;
}

// Direction 1 subtracts the current frame's angle, any other value adds it back. With 90 degrees
// and direction 1, (1000, 0) goes from angle 0 to -90 and gives (0, -1000). The inputs are taken
// by value, so the outputs may be the same variables.
void RotateByUserCoor(uint8_t direction, int32_t x, int32_t y, int32_t &outX, int32_t &outY) {
    outX = x;
    outY = y;
    const TUserCoor c = Frame(GetCurrentUserCoor());
    if (!c.RotateOn || (x == 0 && y == 0))
        return;
    const double a = VectorAngleDeg(x, y);
    const double r = std::hypot(x / 1000.0, y / 1000.0); // millimetres
    const double turned = direction == 1 ? a - double(c.RotateAngle) : a + double(c.RotateAngle);
    outX = RoundMicrons(std::cos(turned * DegToRad) * r * 1000.0);
    outY = RoundMicrons(std::sin(turned * DegToRad) * r * 1000.0);
}

// Gives 0 up to 360 degrees. The arctangent covers only half a turn, so the sign of dy picks the
// half: (-1000, 1000) yields -45, then 135; (-1000, -1000) yields 45, then 225. The null vector
// gives 270, so callers that care must test for it first.
double VectorAngleDeg(int32_t dx, int32_t dy) {
    if (dx == 0)
        return dy > 0 ? 90.0 : 270.0;
    if (dy == 0)
        return dx > 0 ? 0.0 : 180.0;
    const double a = std::atan(double(dy) / double(dx)) / DegToRad;
    if (dy > 0)
        return a < 0 ? a + 180.0 : a;
    return a > 0 ? a + 180.0 : a + 360.0;
}

// Tells which way, by -1, 0 or 1, to nudge the end point back onto the rotated line through the
// start. Kinds 11 and 21 measure the error in Y, others in X; kinds above 20 use the perpendicular
// line. At 45 degrees, kind 11, from (0, 0) to (1000, 998), the line expects Y 1000, the error is
// 2 and the result is 1.
int RotatedJogCorrection(uint8_t kind, const TAxisCoor &end, const TAxisCoor &start) {
    constexpr double Tolerance = 0.0001;
    // Lines repeat every 180 degrees: -90 (held as 270) is as vertical as 90.
    double a = std::fmod(GetUserRotateAngle(GetCurrentUserCoor()), 180.0);
    if (!std::isfinite(a))
        return 0;
    if (a < 0)
        a += 180.0;
    // Tested before the perpendicular shift, so a frame turned by 90 degrees gets no correction
    // for any kind.
    if (std::fabs(a - 90.0) < Tolerance)
        return 0;
    if (kind > 20)
        a = std::fmod(a + 90.0, 180.0);
    const bool errorInY = kind == 11 || kind == 21;
    // A line parallel to the measured axis gives no error to correct (and no finite slope).
    if (errorInY ? std::fabs(a - 90.0) < Tolerance : (a < Tolerance || a > 180.0 - Tolerance))
        return 0;
    const double slope = std::tan(a * DegToRad);
    double c;
    if (errorInY)
        c = std::nearbyint(slope * (double(end.X) - start.X)) + (double(start.Y) - end.Y);
    else
        c = std::nearbyint((double(end.Y) - start.Y) / slope) + (double(start.X) - end.X);
    if (!std::isfinite(c))
        return 0;
    if (c >= 1.0)
        return 1;
    if (c <= -1.0)
        return -1;
    return 0;
}

void SelectUserCoor(int frame) {
    if (!ValidFrame(frame))
        return;
    SetCurrentUserCoor(frame);
    const double angle = GetUserRotateAngle(frame);
    // A small negative angle is held just below 360: it is as near 0 as its mirror image.
    if (std::fabs(angle) < 0.001 || std::fabs(angle - 360.0) < 0.001)
        SetUserRotateOn(frame, false);
    ShowUserCoor(frame);
}
