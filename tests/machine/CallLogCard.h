// Test helper: a simulated card that logs every device call it accepts, in order, with the bytes it
// was sent, so a test can compare whole call sequences (the settings upload, the start-up).
#pragma once

#include "machine/DeviceLink.h"
#include "machine/SimulatedCard.h"
#include "machine/WdmDef.h"

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

// One accepted call as the tests compare it. Port stays 0 for calls that are not port reads or
// writes, which matches the 0 that UploadCallSequence lists for them.
struct TLoggedCall {
    uint32_t Code = 0;
    uint16_t Port = 0; // port reads and writes
    std::vector<uint8_t> In;
};

class TCallLogCard : public TSimulatedCard {
public:
    // Runs the simulated card first and logs afterwards, so a refused call is passed back to the
    // caller and leaves no entry.
    bool DeviceIoControl(uint32_t code, const void *in, size_t inSize, void *out, size_t outSize,
                         size_t &returned) override {
        const bool ok = TSimulatedCard::DeviceIoControl(code, in, inSize, out, outSize, returned);
        if (ok) {
            const auto *bytes = static_cast<const uint8_t *>(in);
            // The input is copied because the caller's buffer may be gone when the test looks at
            // the log. A null input gives an empty In.
            TLoggedCall call{code, 0,
                             bytes ? std::vector<uint8_t>(bytes, bytes + inSize) : std::vector<uint8_t>{}};
            // The port number is taken from the first four input bytes, so a shorter input keeps
            // port 0. A write to 0x239 is logged with Port 0x239.
            if ((code == IOCTL_WRITE_PORT || code == IOCTL_READ_PORT) && inSize >= 4)
                call.Port = uint16_t(GetInt32(bytes));
            // The lock covers just the append and is not held while the base class handles the
            // call. With several threads the log therefore has the order in which calls finished.
            std::lock_guard<std::mutex> lock(mutex_);
            calls_.push_back(std::move(call));
        }
        return ok;
    }
    // Returns a copy made under the lock, so a test can walk through it while other threads go on
    // logging.
    std::vector<TLoggedCall> Calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    // Lets a test drop the calls of its preparation and compare just what follows.
    void ClearCalls() {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<TLoggedCall> calls_;
};

// The bytes of one coordinate set as a call would carry them, for comparison with TLoggedCall::In.
inline std::vector<uint8_t> CoorBytes(const TAxisCoor &c) {
    uint8_t b[AxisCoorBytes];
    AxisCoorToBytes(c, b);
    return {b, b + AxisCoorBytes};
}

inline std::vector<uint8_t> IntBytes(int32_t value) {
    uint8_t b[4];
    PutInt32(b, value);
    return {b, b + 4};
}

// The device calls of the settings upload in their fixed order: (control code, port for port calls).
inline std::vector<std::pair<uint32_t, uint16_t>> UploadCallSequence() {
    // The order is part of the expectation: a test that compares against this list fails on a
    // swapped, missing or additional call. IOCTL_WRITE_PORT occurs several times, so the port is
    // needed to tell those entries apart.
    return {
        {IOCTL_SET_EVENT_HANDLE, 0},
        {IOCTL_SOFT_LIMIT_FORWARD, 0},
        {IOCTL_SOFT_LIMIT_BACK, 0},
        {IOCTL_SOFT_LIMIT_MODE, 0},
        {IOCTL_SET_POSITION, 0},
        {IOCTL_SET_A_POSITION, 0},
        {IOCTL_SET_UV_ZERO, 0},
        {IOCTL_AXIS_EXCHANGE, 0},
        {IOCTL_READ_PORT, 0x123},
        {IOCTL_AXIS_MODES, 0},
        {IOCTL_MOTOR_INT_OFFSET, 0},
        {IOCTL_MOTOR_MOVE_DIR, 0},
        {IOCTL_MOTOR_CLOCK_DIR, 0},
        {IOCTL_MOTOR_PULSE_UM, 0},
        {IOCTL_MOTOR_A, 0},
        {IOCTL_MOTOR_SETUP_DONE, 0},
        {IOCTL_SET_OVERLOADS, 0},
        {IOCTL_WRITE_PORT, 0x239},
        {IOCTL_WRITE_PORT, 0x23B},
        {IOCTL_MACHINE_FLAG, 0},
        {IOCTL_COMMIT_MOTOR_SETUP, 0},
        {IOCTL_WRITE_PORT, 0x236},
        {IOCTL_WRITE_PORT, 0x22C},
        {IOCTL_WRITE_PORT, 0x234},
        {IOCTL_WRITE_PORT, 0x238},
        {IOCTL_PITCH_STATE, 0},
        {IOCTL_PITCH_VER_STATE, 0},
        {IOCTL_PITCH_X, 0},
        {IOCTL_PITCH_Y, 0},
        {IOCTL_PITCH_U, 0},
        {IOCTL_PITCH_V, 0},
        {IOCTL_PITCH_A, 0},
        {IOCTL_PITCH_VER_Y_X, 0},
        {IOCTL_PITCH_VER_X, 0},
        {IOCTL_PITCH_VER_Y, 0},
        {IOCTL_PITCH_VER_Z, 0},
        {IOCTL_SET_TOUCH_LATCH, 0},
        {IOCTL_SET_TOUCH_STOP, 0},
    };
}
