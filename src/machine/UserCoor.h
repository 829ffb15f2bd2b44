// The five work coordinate frames: work zeros, A zeros and plane rotations, their keys in the main
// settings file, and the conversions between machine and work positions.
// Any thread may call the getters and conversions; the frames are edited on the main thread.
#pragma once

#include "machine/WdmDef.h"

#include <cstdint>

class TIniFile;

constexpr int UserCoorCount = 5; // frames 1..5

// The machine position becomes the frame's work zero (held negated, so work = machine + held).
// Frames outside 1..5 change nothing.
void SetUserCoorOrigin(const TAxisCoor &machine, int frame);
// The machine position of the frame's work zero; all zero for a frame outside 1..5.
void GetUserCoorOrigin(int frame, TAxisCoor &machine);
// The X value of the record becomes the frame's A zero (held negated).
void SetUserCoorA(const TAxisCoor &position, int frame);
// The A zero in X, the other values 0; all zero for a frame outside 1..5.
void GetUserCoorA(int frame, TAxisCoor &position);

bool GetUserRotateOn(int frame); // false outside 1..5
void SetUserRotateOn(int frame, bool on);
double GetUserRotateAngle(int frame); // 0 outside 1..5
// A negative angle gets 360 added once; held as single. A value that is no finite single is held
// as 0.
void SetUserRotateAngle(int frame, double degrees);

int GetCurrentUserCoor();
void SetCurrentUserCoor(int frame); // ignored outside 1..5

// [UserCoor] Xn..Zn, An and [UserRotate] Switchn, Anglen of n = 1..5; the read makes frame 1
// current. Origins are held as axis positions (ReadAxisValue): a damaged one is logged.
void ReadUserCoors(TIniFile &ini);
void WriteUserCoors(TIniFile &ini);

// Work position of a machine position in the frame; the position unchanged for a frame outside
// 1..5. With rotate and the frame's switch on, (X, Y) and (U, V) are turned by the current
// frame's angle. Values that would leave 32 bits are held at the limit.
void MachineToWork(const TAxisCoor &machine, int frame, bool rotate, TAxisCoor &work);

// Turns a vector by the current frame's angle: direction 1 machine to work, any other work to
// machine. Unchanged while the current frame's rotation is off or for the zero vector.
void RotateByUserCoor(uint8_t direction, int32_t x, int32_t y, int32_t &outX, int32_t &outY);

// Direction of a vector in degrees, 0..360; the zero vector answers 270.
double VectorAngleDeg(int32_t dx, int32_t dy);

// The step (-1, 0 or +1) that brings the end of a jog in the rotated current frame back onto the
// jog's line: kinds 11 and 21 answer the error in Y, 12 and 22 in X (kinds above 20 jog along the
// frame's Y axis). 0 when the line is parallel to the axis the error is measured on.
int RotatedJogCorrection(uint8_t kind, const TAxisCoor &end, const TAxisCoor &start);

// Makes frame 1..5 current, switches its rotation off when its angle is within 0.001 of 0 (or
// 360), and shows it on the main window.
void SelectUserCoor(int frame);
