// The controller card as the driver sees it: one device-control call with a control code, bytes in
// and bytes out, plus the control codes and the sizes of what each one carries.
// A device link may be called from the main, driver and cutting threads at once; each call is atomic.
#pragma once

#include <cstddef>
#include <cstdint>

class TDeviceLink {
public:
    virtual ~TDeviceLink() = default;
    // True when the device accepted the call; `returned` is the number of bytes written to `out`.
    virtual bool DeviceIoControl(uint32_t code, const void *in, size_t inSize, void *out, size_t outSize,
                                 size_t &returned) = 0;
};

// Control codes: device type 0x22 shifted left 16, plus function x 4 (buffered, any access).
constexpr uint32_t WdmControlCode(uint32_t function) {
    return (0x22u << 16) + function * 4;
}

enum : uint32_t {
    IOCTL_SET_EVENT_HANDLE = 0x222000,
    IOCTL_PUT_STEP_CODE = 0x222004,
    IOCTL_READ_STATUS = 0x222008,
    IOCTL_GET_POSITION = 0x22200C,
    IOCTL_SEND_MOVE = 0x222010,
    IOCTL_WRITE_PORT = 0x222014,
    IOCTL_READ_PORT = 0x222018,
    IOCTL_SET_UV_ZERO = 0x22201C,
    IOCTL_SET_SHORT_DATA = 0x222024,
    IOCTL_GET_SHORT_DATA = 0x222028,
    IOCTL_LOAD_DRIVER_BLOCK = 0x22202C,
    IOCTL_SAVE_DRIVER_BLOCK = 0x222030,
    IOCTL_SET_RETURN_MODE = 0x222034,
    IOCTL_MOTOR_INT_OFFSET = 0x222038,
    IOCTL_MOTOR_MOVE_DIR = 0x22203C,
    IOCTL_MOTOR_CLOCK_DIR = 0x222040,
    IOCTL_MOTOR_PULSE_UM = 0x222044,
    IOCTL_PITCH_STATE = 0x222048,
    IOCTL_PITCH_X = 0x22204C,
    IOCTL_PITCH_Y = 0x222050,
    IOCTL_PITCH_U = 0x222054,
    IOCTL_PITCH_V = 0x222058,
    IOCTL_MOTOR_SETUP_DONE = 0x22205C,
    IOCTL_SET_TOUCH_LATCH = 0x222060,
    IOCTL_SET_TOUCH_STOP = 0x222064,
    IOCTL_SET_ZERO_LATCH = 0x222068,
    IOCTL_SET_OVERLOADS = 0x22206C,
    IOCTL_SET_ZERO_AXIS = 0x222070,
    IOCTL_SET_POSITION = 0x222078,
    IOCTL_IS_READY = 0x22207C,
    IOCTL_SET_MOTION_MODE = 0x222080,
    IOCTL_GET_MOTOR_STATE = 0x222084,
    IOCTL_SET_LIMIT_CHECK = 0x22208C,
    IOCTL_SET_MOTION_GATE = 0x222090,
    IOCTL_GET_CUT_STATE = 0x222094,
    IOCTL_CLEAR_STATUS = 0x222098,
    IOCTL_IS_TOUCHING = 0x22209C,
    IOCTL_SOFT_LIMIT_FORWARD = 0x2220A0,
    IOCTL_SOFT_LIMIT_BACK = 0x2220A4,
    IOCTL_SOFT_LIMIT_MODE = 0x2220A8,
    IOCTL_TEST_SOFT_LIMITS = 0x2220AC,
    IOCTL_GET_UV_ZERO = 0x2220B0,
    IOCTL_SET_FEED_DIVISOR = 0x2220B4,
    IOCTL_AXIS_MODES = 0x2220B8,
    IOCTL_AXIS_EXCHANGE = 0x2220BC,
    IOCTL_SEND_ROTATED_MOVE = 0x2220C0,
    IOCTL_MACHINE_FLAG = 0x2220C4,
    IOCTL_PITCH_VER_Y_X = 0x2220C8,
    IOCTL_PITCH_VER_STATE = 0x2220CC,
    IOCTL_PITCH_VER_X = 0x2220D0,
    IOCTL_PITCH_VER_Y = 0x2220D4,
    IOCTL_PITCH_VER_Z = 0x2220D8,
    IOCTL_SET_A_POSITION = 0x2220DC,
    IOCTL_GET_A_POSITION = 0x2220E0,
    IOCTL_MOTOR_A = 0x2220E4,
    IOCTL_PITCH_A = 0x2220E8,
    IOCTL_SEND_Z_MOVE = 0x2220EC,
    IOCTL_COMMIT_MOTOR_SETUP = 0x222104,
};

static_assert(WdmControlCode(0x800) == IOCTL_SET_EVENT_HANDLE);
static_assert(WdmControlCode(0x841) == IOCTL_COMMIT_MOTOR_SETUP);

// Sizes of the records that cross the device.
constexpr size_t DriverCutStateBytes = 8;
constexpr size_t PortWriteBytes = 8;
constexpr size_t DriverBlockBytes = 1281;
constexpr size_t PitchTableBytes = 1600;

// What the controller reports during a cut: status (0 running) and the step code it accepted but has
// not executed yet (0 = ready for the next).
struct TDriverCutState {
    int32_t Status = 0;
    uint8_t Pending = 0;
    bool operator==(const TDriverCutState &) const = default;
};
// Little-endian, field by field: status at 0, pending byte at 4, three unused bytes.
void CutStateToBytes(const TDriverCutState &state, uint8_t bytes[DriverCutStateBytes]);
TDriverCutState CutStateFromBytes(const uint8_t bytes[DriverCutStateBytes]);

void PutInt32(uint8_t *bytes, int32_t value);
int32_t GetInt32(const uint8_t *bytes);

// Driver status values shared by the card and the driver.
enum : int32_t {
    dsNone = 0,
    dsLimitMinusBase = 6, // + axis X..V
    dsLimitPlusZ = 10,
    dsLimitPlusBase = 11, // + axis X..V
    dsLimitMinusZ = 15,
    dsZeroSignalBase = 31, // + axis X..Z
    dsTouch = 36,
    dsNoPower = 38,
    dsMoveEnd = 40,
    dsBeyondWorkArea = 41,
    dsUVProtect = 48,
    dsStatusError = 100,
};
