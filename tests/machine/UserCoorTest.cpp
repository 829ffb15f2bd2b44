/*
 * Checks the numbered user frames through free functions: each has an origin, a value for A, a
 * rotation switch and an angle, and one of them is current. The tests set a frame, convert or turn
 * coordinates with it, and compare the integer results, including rounding and saturation. All
 * frames are state shared by the whole process, so the fixture resets them before and after each
 * test by reading a settings file that was never written. Rotate() prepares frame 1 for the
 * turning tests.
 */
#include "machine/UserCoor.h"
#include "machine/MainHooks.h"
#include "platform/IniFile.h"

#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

class UserCoorTest : public ::testing::Test {
protected:
    void SetUp() override {
        TIniFile empty(folder.File("none.ini")); // every frame back to its defaults, frame 1 current
        ReadUserCoors(empty);
    }
    void TearDown() override {
        // The hook installed by the last test captures a local variable by reference, so it must
        // be gone before another test can trigger it.
        ClearMainWindowHooks();
        TIniFile empty(folder.File("none.ini"));
        ReadUserCoors(empty);
    }
    // Frame 1 current with its rotation on at the angle.
    void Rotate(double angle) {
        SetUserRotateAngle(1, angle);
        SetUserRotateOn(1, true);
        SetCurrentUserCoor(1);
    }
    TTempFolder folder;
};

} // namespace

// The origin is stored with its sign changed, so converting is an addition: 100500 + (-100000) =
// 500 and 49000 + (-50000) = -1000. The getter changes the sign back, while the file shows the
// stored form.
TEST_F(UserCoorTest, WorkZeroIsHeldNegatedAndWritten) {
    const TAxisCoor zero = MakeAxisCoor(100000, 50000, 0, 0, 0);
    SetUserCoorOrigin(zero, 1);
    TAxisCoor work;
    MachineToWork(zero, 1, false, work);
    EXPECT_EQ(work, TAxisCoor{});
    MachineToWork(MakeAxisCoor(100500, 49000, 7, 8, 9), 1, false, work);
    EXPECT_EQ(work, MakeAxisCoor(500, -1000, 7, 8, 9));
    TAxisCoor back;
    GetUserCoorOrigin(1, back);
    EXPECT_EQ(back, zero);

    TIniFile ini(folder.File("JQVidu.ini"));
    WriteUserCoors(ini);
    EXPECT_EQ(ini.ReadString("UserCoor", "X1", ""), "-100000");
    EXPECT_EQ(ini.ReadString("UserCoor", "Y1", ""), "-50000");
    EXPECT_EQ(ini.ReadString("UserCoor", "Z1", ""), "0");
}

// Setters ignore a frame number outside 1 to 5 and getters answer with defaults. The conversion
// hands the point through unchanged, even with rotation asked for.
TEST_F(UserCoorTest, FramesOutsideOneToFiveChangeNothing) {
    const TAxisCoor p = MakeAxisCoor(1, 2, 3, 4, 5);
    SetUserCoorOrigin(p, 6);
    SetUserCoorA(p, 0);
    SetUserRotateOn(6, true);
    SetUserRotateAngle(0, 30);
    SetCurrentUserCoor(6);
    EXPECT_EQ(GetCurrentUserCoor(), 1);
    EXPECT_FALSE(GetUserRotateOn(6));
    EXPECT_EQ(GetUserRotateAngle(0), 0.0);
    TAxisCoor work;
    MachineToWork(p, 6, true, work);
    EXPECT_EQ(work, p);
    GetUserCoorOrigin(6, work);
    EXPECT_EQ(work, TAxisCoor{});
}

// Just the first value is kept, again negated in the file; the other four come back as 0.
TEST_F(UserCoorTest, AZeroInTheFirstValue) {
    SetUserCoorA(MakeAxisCoor(3600, 1, 2, 3, 4), 2);
    TAxisCoor a;
    GetUserCoorA(2, a);
    EXPECT_EQ(a, MakeAxisCoor(3600, 0, 0, 0, 0));
    TIniFile ini(folder.File("JQVidu.ini"));
    WriteUserCoors(ini);
    EXPECT_EQ(ini.ReadString("UserCoor", "A2", ""), "-3600");
}

TEST_F(UserCoorTest, RotateAngleSetter) {
    struct Case {
        // A negative angle gets 360 added once and no more: -30 becomes 330, but -400 only -40.
        // Angles above 360 stay, and a huge value or NaN is held as 0.
        double set, held;
    } cases[] = {{-30, 330}, {-400, -40}, {45.5, 45.5}, {720, 720}, {1e300, 0}, {NAN, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set);
        SetUserRotateAngle(2, c.set);
        EXPECT_DOUBLE_EQ(GetUserRotateAngle(2), c.held);
    }
}

TEST_F(UserCoorTest, FramesRoundTripThroughTheSettingsFile) {
    for (int n = 1; n <= 5; ++n) {
        SetUserCoorOrigin(MakeAxisCoor(n * 1000, -n, n, 2 * n, 3 * n), n);
        SetUserCoorA(MakeAxisCoor(n * 10, 0, 0, 0, 0), n);
        SetUserRotateOn(n, n % 2 == 1);
        SetUserRotateAngle(n, n * 10.25);
    }
    SetCurrentUserCoor(4);
    {
        TIniFile ini(folder.File("JQVidu.ini"));
        WriteUserCoors(ini);
    }
    // Back to the defaults, so what is compared below can only come from the file. Which frame was
    // current is not restored: frame 4 was, yet 1 is expected.
    SetUp();
    TIniFile ini(folder.File("JQVidu.ini"));
    ReadUserCoors(ini);
    EXPECT_EQ(GetCurrentUserCoor(), 1);
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        TAxisCoor o, a;
        GetUserCoorOrigin(n, o);
        GetUserCoorA(n, a);
        EXPECT_EQ(o, MakeAxisCoor(n * 1000, -n, n, 2 * n, 3 * n));
        EXPECT_EQ(a.X, n * 10);
        EXPECT_EQ(GetUserRotateOn(n), n % 2 == 1);
        EXPECT_DOUBLE_EQ(GetUserRotateAngle(n), n * 10.25);
    }
}

TEST_F(UserCoorTest, VectorAngles) {
    struct Case {
        // Angles run from 0 up to 360, and the zero vector counts as 270. The INT32_MIN case lies
        // about 3e-8 degrees past 180, within the tolerance.
        int32_t dx, dy;
        double degrees;
    } cases[] = {{0, 0, 270}, {0, 5, 90},   {0, -5, 270},  {5, 0, 0},    {-5, 0, 180},
                 {1, 1, 45},  {-1, 1, 135}, {-1, -1, 225}, {1, -1, 315}, {INT32_MIN, -1, 180.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        EXPECT_NEAR(VectorAngleDeg(c.dx, c.dy), c.degrees, 1e-6);
    }
}

// Mode 1 turns by minus the angle and mode 2 by plus the angle, so at 90 degrees (1000, 0) goes to
// (0, -1000) and (0, 1000).
TEST_F(UserCoorTest, RotateByTheCurrentFrame) {
    int32_t x = 0, y = 0;
    RotateByUserCoor(1, 1000, 0, x, y); // rotation off: unchanged
    EXPECT_EQ(x, 1000);
    EXPECT_EQ(y, 0);

    Rotate(90);
    RotateByUserCoor(1, 1000, 0, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, -1000);
    RotateByUserCoor(2, 1000, 0, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 1000);
    RotateByUserCoor(1, 0, 0, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    Rotate(30);
    // 100000 * cos 30 is 86602.54, so the result is rounded, not cut off.
    RotateByUserCoor(1, 100000, 0, x, y);
    EXPECT_EQ(x, 86603);
    EXPECT_EQ(y, -50000);

    // A vector that leaves 32 bits when turned is held at the limit, not wrapped.
    Rotate(315);
    RotateByUserCoor(1, INT32_MAX, INT32_MAX, x, y);
    EXPECT_EQ(y, INT32_MAX);
}

// Rotation needs both the argument and the frame's switch. After the origin, X is 1000 and turns
// into Y -1000; U and V turn as a pair in the same way, and Z stays 7.
TEST_F(UserCoorTest, MachineToWorkRotatesWhenTheFrameSwitchIsOn) {
    SetUserCoorOrigin(MakeAxisCoor(10000, 0, 0, 0, 0), 1);
    Rotate(90);
    TAxisCoor work;
    MachineToWork(MakeAxisCoor(11000, 0, 500, 0, 7), 1, true, work);
    EXPECT_EQ(work, MakeAxisCoor(0, -1000, 0, -500, 7));
    MachineToWork(MakeAxisCoor(11000, 0, 500, 0, 7), 1, false, work);
    EXPECT_EQ(work, MakeAxisCoor(1000, 0, 500, 0, 7));
    SetUserRotateOn(1, false);
    MachineToWork(MakeAxisCoor(11000, 0, 500, 0, 7), 1, true, work);
    EXPECT_EQ(work, MakeAxisCoor(1000, 0, 500, 0, 7));
}

TEST_F(UserCoorTest, MachineToWorkSaturates) {
    SetUserCoorOrigin(MakeAxisCoor(-10, 0, 0, 0, 0), 2);
    TAxisCoor work;
    MachineToWork(MakeAxisCoor(INT32_MAX, 0, 0, 0, 0), 2, false, work);
    EXPECT_EQ(work.X, INT32_MAX);
}

// At 45 degrees the path is Y = X, so kind 11 at (1000, 1001) answers -1 for Y and kind 12 at
// (999, 1000) answers 1 for X. The answer is one step at most, even when the end is 1000 off.
TEST_F(UserCoorTest, RotatedJogCorrection) {
    const TAxisCoor start{};
    struct Case {
        double angle;
        uint8_t kind;
        int32_t endX, endY;
        int expected;
    } cases[] = {
        {45, 11, 1000, 1001, -1},    {45, 11, 1000, 999, 1},  {45, 11, 1000, 1000, 0},
        {45, 11, 1000, 0, 1},        {45, 12, 999, 1000, 1},  {45, 12, 1001, 1000, -1},
        {135, 21, 1000, 1002, -1},   {225, 11, 1000, 999, 1}, {-90, 11, 10, 5000, 0},
        {90, 12, 3, 5000, 0},        {270, 11, 1000, 0, 0},   {89.99999, 11, 5, 0, 0},
        {89.9, 11, INT32_MAX, 0, 1}, {0, 12, 5, 1000, 0},     {0, 22, 5, 1000, -1},
        {180, 21, 0, 1000, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.angle << " kind " << int(c.kind) << " " << c.endX << "," << c.endY);
        Rotate(c.angle);
        EXPECT_EQ(RotatedJogCorrection(c.kind, MakeAxisCoor(c.endX, c.endY, 0, 0, 0), start), c.expected);
    }
}

TEST_F(UserCoorTest, SelectUserCoorSwitchesNearZeroAnglesOff) {
    int shown = 0;
    TMainWindowHooks hooks;
    hooks.ShowUserCoor = [&](int frame) { shown = frame; };
    SetMainWindowHooks(hooks);
    struct Case {
        // The setter holds -0.0005 as 359.9995, so closeness to zero has to be judged from both
        // ends of the turn.
        double angle;
        bool stays;
    } cases[] = {{0.0005, false}, {-0.0005, false}, {0.0, false}, {0.002, true}, {30, true}, {-30, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        shown = 0;
        SetCurrentUserCoor(1);
        SetUserRotateAngle(3, c.angle);
        SetUserRotateOn(3, true);
        SelectUserCoor(3);
        EXPECT_EQ(GetCurrentUserCoor(), 3);
        EXPECT_EQ(GetUserRotateOn(3), c.stays);
        EXPECT_EQ(shown, 3);
    }
    shown = 0;
    SelectUserCoor(6);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(GetCurrentUserCoor(), 3);
}
