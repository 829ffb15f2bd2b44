/*
 * Talks to the motion card through one device link and runs motion commands in a thread of its
 * own. A starter hands its request over under the command lock; the thread arms the motion behind
 * a closed gate, opens the gate, sleeps on the motion event and then reads the status. Results
 * found in the thread are collected and posted to the main window once the command counts as
 * ended. A stop is a flag set before the card is halted, so the woken thread can tell it from a
 * finished move. Port bytes are mirrored in a shadow, from which single bits are changed.
 */
#include "machine/WdmDriver.h"

#include "machine/GlobalSettings.h"
#include "machine/LogUnit.h"
#include "machine/SettingsTables.h"
#include "machine/SimulatedCard.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

constexpr uint16_t PortVersion = 0x123;
constexpr uint16_t PortUVProtect = 0x220;
constexpr uint16_t PortSignal = 0x226;
constexpr uint16_t PortWire = 0x229;
constexpr uint16_t PortSpeed = 0x236;
constexpr uint16_t PortZSpeed = 0x239;
constexpr uint16_t PortZSpeedFactor = 0x23B;
constexpr uint8_t BitWireRun = 0x04;
constexpr uint8_t BitBuzzer = 0x08;
constexpr uint8_t BitUVProtect = 0x40;

// Neutral answers when the card cannot be read.
constexpr TAxisCoor NeutralPosition{1100000, 400000, 10000, 10000, 0};
constexpr int32_t NeutralCutStatus = 100;
constexpr uint8_t NeutralPending = 255;
constexpr uint8_t NeutralVersion = 250;

// A file of the program folder, the folder given with or without its trailing separator.
std::string folderFileName(const std::string &appFolder, const char *name) {
    // An empty folder gets no separator, because "/" in front of the name would point to the root
    // of the disk.
    std::string folder = appFolder;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    return ResolvePath(folder + name);
}

std::string mainIniName(const std::string &appFolder) {
    return folderFileName(appFolder, "JQVidu.ini");
}

} // namespace

TWdmDriver::TWdmDriver() : pendantPort_(std::make_unique<TComPort>()) {}

TWdmDriver::~TWdmDriver() {
    // Nothing is posted to a window that may be going away with us.
    MainWindow = nullptr;
    // Set before the wake-up below, so that the loop in Execute finds it when the woken command
    // returns. WaitFor then keeps the members alive until the thread has left them.
    Terminate();
    // Wakes a command that waits for a motion end or sleeps the ready delay.
    StopState = StopRequested;
    MotionEvent.SetEvent();
    WaitFor();
}

// ---- Opening -------------------------------------------------------------------------------

bool TWdmDriver::Open(const std::string &appFolder) {
    if (IsOpen())
        return true;
    TIniFile ini(mainIniName(appFolder));
    // There is no kernel driver on this platform: the simulated card is the only device.
    int simulated = 0;
    // The text is read first so that a missing key stays silent: only a value that is present and
    // is neither 0 nor 1 gets a log line. Nothing but 1 goes on to create the card.
    const std::string text = ini.ReadString("Device", "Simulated", "");
    if (!text.empty() &&
        (!ini.TryReadInteger("Device", "Simulated", simulated) || simulated < 0 || simulated > 1))
        WriteLog(
            Format("sim : [Device] Simulated=%s is neither 0 nor 1, no simulated card", LogValueText(text)));
    if (simulated != 1)
        return false;
    auto card = std::make_unique<TSimulatedCard>();
    TAxisCoor travelBack, travelFor;
    GetTravelBack(travelBack);
    GetTravelFor(travelFor);
    card->ApplySettings(ini, travelBack, travelFor);
    return Open(appFolder, std::move(card));
}

// Takes over the device. A null one is refused and the driver stays closed; if it is already open,
// the present link is kept and the device passed in is destroyed on return. A pendant port that
// does not open is only logged and does not change the result.
bool TWdmDriver::Open(const std::string &appFolder, std::unique_ptr<TDeviceLink> device) {
    if (IsOpen())
        return true;
    if (!device)
        return false;
    device_ = std::move(device);
    const int comPort = TIniFile(mainIniName(appFolder)).ReadInteger("System", "ComPort", 1);
    if (!pendantPort_->Open(comPort, 1))
        WriteLog(Format("wdm : Open Comm Port %d Error", comPort));
    return true;
}

// ---- Wrappers ------------------------------------------------------------------------------

bool TWdmDriver::ioControl(uint32_t code, const void *in, size_t inSize, void *out, size_t outSize) {
    // Without a device the call fails with no log line. The wrappers test for this themselves too,
    // so that their error texts appear only when a card is there and the call failed.
    if (!device_)
        return false;
    // A call that expects no output passes size 0, so it has to report 0 bytes to count as done.
    size_t returned = 0;
    // A short answer is a failed call: the caller would otherwise read bytes the card never wrote.
    return device_->DeviceIoControl(code, in, inSize, out, outSize, returned) && returned == outSize;
}

// The value is written only after a full answer, so whatever the caller put there survives a
// failure. Callers that promise a neutral value have to look at the result and fill it in
// themselves.
bool TWdmDriver::GetInteger(uint32_t code, int32_t &value) {
    if (!device_)
        return false;
    uint8_t bytes[4] = {};
    if (!ioControl(code, nullptr, 0, bytes, sizeof bytes)) {
        WriteLog(Format("wdm : Get Integer Error  state =%d", code));
        return false;
    }
    value = GetInt32(bytes);
    return true;
}

bool TWdmDriver::SetInteger(uint32_t code, int32_t value) {
    if (!device_)
        return false;
    uint8_t bytes[4];
    PutInt32(bytes, value);
    if (!ioControl(code, bytes, sizeof bytes, nullptr, 0)) {
        WriteLog(Format("wdm : Set Integer Error  state =%d", code));
        return false;
    }
    return true;
}

// As in GetInteger, the position is left untouched on a failure; GetPosition, GetUVZero and
// GetShortData overwrite it with their own neutral values.
bool TWdmDriver::GetCoorData(uint32_t code, TAxisCoor &coor) {
    if (!device_)
        return false;
    uint8_t bytes[AxisCoorBytes] = {};
    if (!ioControl(code, nullptr, 0, bytes, sizeof bytes)) {
        WriteLog(Format("wdm : Get Coor Data Error  state =%d", code));
        return false;
    }
    coor = AxisCoorFromBytes(bytes);
    return true;
}

bool TWdmDriver::SetCoorData(uint32_t code, const TAxisCoor &coor) {
    if (!device_)
        return false;
    uint8_t bytes[AxisCoorBytes];
    AxisCoorToBytes(coor, bytes);
    if (!ioControl(code, bytes, sizeof bytes, nullptr, 0)) {
        WriteLog(Format("wdm : Set Coor Data Error  state =%d", code));
        return false;
    }
    return true;
}

bool TWdmDriver::SetCommand(uint32_t code) {
    if (!device_)
        return false;
    if (!ioControl(code, nullptr, 0, nullptr, 0)) {
        WriteLog(Format("wdm : Set Command Error  state =%d", code));
        return false;
    }
    return true;
}

bool TWdmDriver::SetHandle(uint32_t code, uint32_t handle) {
    if (!device_)
        return false;
    uint8_t bytes[4];
    // The cast keeps all 32 bits; a handle above 0x7FFFFFFF merely looks negative on its way into
    // the bytes.
    PutInt32(bytes, static_cast<int32_t>(handle));
    if (!ioControl(code, bytes, sizeof bytes, nullptr, 0)) {
        WriteLog(Format("wdm : Set Handle Error  state = %d handle =%d", code, handle));
        return false;
    }
    return true;
}

bool TWdmDriver::GetWdmPort(uint16_t address, uint8_t &value) {
    if (!device_)
        return false;
    // Both directions use four bytes although a port holds one: the address goes in as a 32-bit
    // value, and only the first byte of the answer is used.
    uint8_t in[4], out[4] = {};
    PutInt32(in, address);
    if (!ioControl(IOCTL_READ_PORT, in, sizeof in, out, sizeof out)) {
        WriteLog(Format("wdm : Get WDM Port Error  addr =%d", address));
        return false;
    }
    value = out[0];
    return true;
}

bool TWdmDriver::SetWdmPort(uint16_t address, uint8_t data) {
    if (!device_)
        return false;
    // The address sits at offset 0 and the data at offset 4, each stored as a 32-bit value.
    uint8_t in[PortWriteBytes];
    PutInt32(in, address);
    PutInt32(in + 4, data);
    if (!ioControl(IOCTL_WRITE_PORT, in, sizeof in, nullptr, 0)) {
        WriteLog(Format("wdm : Set WDM Port Error  addr =%d data = %d", address, data));
        return false;
    }
    return true;
}

// The raw transfers log nothing and leave that to the caller: LoadPitchTables, for one, reports
// only some of its tables.
bool TWdmDriver::SendBytes(uint32_t code, const uint8_t *data, size_t size) {
    return ioControl(code, data, size, nullptr, 0);
}

bool TWdmDriver::ReceiveBytes(uint32_t code, uint8_t *data, size_t size) {
    return ioControl(code, nullptr, 0, data, size);
}

// ---- Typed operations ----------------------------------------------------------------------

bool TWdmDriver::SendEventHandle() {
    return SetHandle(IOCTL_SET_EVENT_HANDLE, MotionEvent.Handle());
}

bool TWdmDriver::PutStepCode(uint8_t code) {
    return SetInteger(IOCTL_PUT_STEP_CODE, code);
}

// After a failed read Status keeps its old value, so the caller has to act on the result;
// WaitMotion puts dsStatusError there instead.
bool TWdmDriver::ReadStatus() {
    int32_t value = 0;
    if (!GetInteger(IOCTL_READ_STATUS, value))
        return false;
    Status = value;
    return true;
}

// The neutral position looks like a real one, so code that stores the answer must test the result
// first, as SaveCoordinates does.
bool TWdmDriver::GetPosition(TAxisCoor &coor) {
    if (GetCoorData(IOCTL_GET_POSITION, coor))
        return true;
    coor = NeutralPosition;
    return false;
}

bool TWdmDriver::SetPosition(const TAxisCoor &coor) {
    return SetCoorData(IOCTL_SET_POSITION, coor);
}

// The A value travels in X with the other axes at 0. The record is cleared first, so a failed read
// answers all zeros.
bool TWdmDriver::GetAPosition(TAxisCoor &coor) {
    coor = TAxisCoor{};
    int32_t a = 0;
    if (!GetInteger(IOCTL_GET_A_POSITION, a))
        return false;
    coor.X = a;
    return true;
}

bool TWdmDriver::SetAPosition(const TAxisCoor &coor) {
    return SetInteger(IOCTL_SET_A_POSITION, coor.X);
}

bool TWdmDriver::SendMove(const TAxisCoor &move) {
    return SetCoorData(IOCTL_SEND_MOVE, move);
}

bool TWdmDriver::SendRotatedMove(const TAxisCoor &move) {
    return SetCoorData(IOCTL_SEND_ROTATED_MOVE, move);
}

bool TWdmDriver::SendZMove(int32_t distance) {
    return SetInteger(IOCTL_SEND_Z_MOVE, distance);
}

// For the modes listed below the gate is closed before the mode is sent, so that a gate left open
// by the last motion does not let the new one start at once. Whoever wants motion opens it
// afterwards, as WaitMotion and RestartMotion do.
bool TWdmDriver::SetMotionMode(int32_t mode) {
    // The cut (2) and the rotated move (4) manage the gate themselves.
    if (mode == 0 || mode == 1 || mode == 3 || mode == 5)
        SetMotionGate(false);
    return SetInteger(IOCTL_SET_MOTION_MODE, mode);
}

bool TWdmDriver::SetMotionGate(bool open) {
    return SetInteger(IOCTL_SET_MOTION_GATE, open ? 1 : 0);
}

bool TWdmDriver::GetUVZero(TAxisCoor &coor) {
    if (GetCoorData(IOCTL_GET_UV_ZERO, coor))
        return true;
    coor = TAxisCoor{};
    return false;
}

bool TWdmDriver::SetUVZero(const TAxisCoor &coor) {
    return SetCoorData(IOCTL_SET_UV_ZERO, coor);
}

bool TWdmDriver::GetShortData(TAxisCoor &coor) {
    if (GetCoorData(IOCTL_GET_SHORT_DATA, coor))
        return true;
    coor = TAxisCoor{};
    return false;
}

bool TWdmDriver::SetShortData(const TAxisCoor &coor) {
    return SetCoorData(IOCTL_SET_SHORT_DATA, coor);
}

// The mode follows the two limits, so the card has both values before it is told how to use them.
// The results are not passed on; a call the card refuses is only logged.
void TWdmDriver::SetSoftLimits(const TAxisCoor &forward, const TAxisCoor &back, uint8_t mode) {
    SetCoorData(IOCTL_SOFT_LIMIT_FORWARD, forward);
    SetCoorData(IOCTL_SOFT_LIMIT_BACK, back);
    SetInteger(IOCTL_SOFT_LIMIT_MODE, mode);
}

int TWdmDriver::TestSoftLimits(const TAxisCoor &extent) {
    uint8_t in[AxisCoorBytes], out[4] = {};
    AxisCoorToBytes(extent, in);
    if (!ioControl(IOCTL_TEST_SOFT_LIMITS, in, sizeof in, out, sizeof out))
        return 0;
    return GetInt32(out);
}

bool TWdmDriver::SetReturnMode(bool on) {
    return SetInteger(IOCTL_SET_RETURN_MODE, on ? 1 : 0);
}

bool TWdmDriver::SetTouchLatch(int32_t value) {
    return SetInteger(IOCTL_SET_TOUCH_LATCH, value);
}

bool TWdmDriver::SetTouchStop(bool on) {
    return SetInteger(IOCTL_SET_TOUCH_STOP, on ? 1 : 0);
}

bool TWdmDriver::SetZeroLatch(const TAxisCoor &latch) {
    return SetCoorData(IOCTL_SET_ZERO_LATCH, latch);
}

bool TWdmDriver::SetOverloads(const TAxisCoor &overloads) {
    return SetCoorData(IOCTL_SET_OVERLOADS, overloads);
}

bool TWdmDriver::SetZeroAxis(const TAxisCoor &axes) {
    return SetCoorData(IOCTL_SET_ZERO_AXIS, axes);
}

// A card that does not answer counts as one without power.
int32_t TWdmDriver::GetMotorState() {
    int32_t value = 0;
    if (GetInteger(IOCTL_GET_MOTOR_STATE, value))
        return value;
    WriteLog("wdm : Get Motor State Error  state!");
    return dsNoPower;
}

bool TWdmDriver::IsTouching() {
    int32_t value = 0;
    return GetInteger(IOCTL_IS_TOUCHING, value) && value == dsTouch;
}

// A failed read counts as not ready, so armMove and armZMove refuse to start a motion on a card
// that does not answer.
bool TWdmDriver::IsReady() {
    int32_t value = 0;
    return GetInteger(IOCTL_IS_READY, value) && value != dsNoPower;
}

// The neutral pair is answered both without a device and after a failed call. The log line of the
// failure shows the last held status, not the code of the call.
TDriverCutState TWdmDriver::GetCutState() {
    const TDriverCutState neutral{NeutralCutStatus, NeutralPending};
    if (!device_)
        return neutral;
    uint8_t bytes[DriverCutStateBytes] = {};
    if (!ioControl(IOCTL_GET_CUT_STATE, nullptr, 0, bytes, sizeof bytes)) {
        WriteLog(Format("wdm : Get Coor Data Error  state =%d", Status.load()));
        return neutral;
    }
    return CutStateFromBytes(bytes);
}

bool TWdmDriver::SetLimitCheck(bool on) {
    return SetInteger(IOCTL_SET_LIMIT_CHECK, on ? 1 : 0);
}

// The held status is cleared even when the card refuses the command; the result tells only about
// the card.
bool TWdmDriver::ClearStatus() {
    const bool sent = SetCommand(IOCTL_CLEAR_STATUS);
    Status = 0;
    return sent;
}

bool TWdmDriver::SetFeedDivisor(int32_t divisor) {
    return SetInteger(IOCTL_SET_FEED_DIVISOR, divisor);
}

bool TWdmDriver::CommitMotorSetup() {
    return SetInteger(IOCTL_COMMIT_MOTOR_SETUP, 1);
}

// The block belongs to the current cut file, since its file name is derived from it; without a
// usable name nothing is read or written. LoadDriverBlock derives the name in the same way, so the
// two must be changed together.
bool TWdmDriver::SaveDriverBlock() {
    const std::string cutFile = GetCutFile();
    if (SafeFileName(cutFile).empty())
        return false;
    std::string block(DriverBlockBytes, '\0');
    // No file from a failed read: an empty companion would later pass for a saved state.
    if (!ReceiveBytes(IOCTL_SAVE_DRIVER_BLOCK, reinterpret_cast<uint8_t *>(block.data()), block.size()))
        return false;
    const std::string path = GetExitCutFileName(cutFile, 1);
    ForceDirectories(ExtractFilePath(path));
    return WriteFileAtomic(path, block);
}

bool TWdmDriver::LoadDriverBlock() {
    const std::string cutFile = GetCutFile();
    if (SafeFileName(cutFile).empty())
        return false;
    std::string block;
    // A short (damaged) file is not sent: the card would take a partial state.
    if (!ReadFileBytes(GetExitCutFileName(cutFile, 1), block) || block.size() < DriverBlockBytes)
        return false;
    // A file longer than the block is accepted, but only its first DriverBlockBytes are sent.
    return SendBytes(IOCTL_LOAD_DRIVER_BLOCK, reinterpret_cast<const uint8_t *>(block.data()),
                     DriverBlockBytes);
}

// Indexes count from 1: 1 gives 64, 4 (the default of the ZSpeed key) gives 32 and 14 gives 2. Any
// other index, 0 and 15 included, gives 80.
uint8_t TWdmDriver::ZSpeedDivisor(int index) {
    static constexpr uint8_t divisors[] = {64, 50, 40, 32, 25, 20, 16, 13, 10, 7, 5, 4, 3, 2};
    return index >= 1 && index <= 14 ? divisors[index - 1] : 80;
}

void TWdmDriver::SetZSpeed(int index) {
    WritePort(PortZSpeed, ZSpeedDivisor(index), 1);
    WritePort(PortZSpeedFactor, 100, 1);
}

// ---- Byte ports ----------------------------------------------------------------------------

int TWdmDriver::ReadPort(uint16_t address) {
    uint8_t value = 0;
    if (GetWdmPort(address, value))
        return value;
    // An unreadable version counts as 250, so LoadMotorSettings then takes the branch for version
    // 6 and above. The other ports read as 0.
    return address == PortVersion ? NeutralVersion : 0;
}

// Two address windows are mirrored: 0x236 is entry 22 of the first, 0x33F entry 15 of the second.
// The pointer leads into arrays shared between threads, so the caller must hold portMutex_ for as
// long as it uses it. Null means the address has no shadow.
uint8_t *TWdmDriver::shadowSlot(uint16_t address) {
    if (address >= 0x220 && address <= 0x23F)
        return &PortShadow[address - 0x220];
    if (address >= 0x330 && address <= 0x33F)
        return &PortShadowHigh[address - 0x330];
    return nullptr;
}

// Expects portMutex_ to be held. The shadow follows only after the card took the byte, so a failed
// write leaves it as it was. With keepShadow other than 1 the shadow is left alone; an address
// outside it is still written and answers true, with a log line when a shadow was asked for.
bool TWdmDriver::writePortLocked(uint16_t address, uint8_t data, int keepShadow) {
    if (!SetWdmPort(address, data))
        return false;
    if (keepShadow == 1) {
        if (uint8_t *slot = shadowSlot(address))
            *slot = data;
        else
            WriteLog(Format("wdm : Set Port Range Error  addr =%d data = %d", address, data));
    }
    return true;
}

bool TWdmDriver::WritePort(uint16_t address, uint8_t data, int keepShadow) {
    std::lock_guard<std::mutex> lock(portMutex_);
    return writePortLocked(address, data, keepShadow);
}

// Reading, changing and writing happen under one lock, so two threads that alter different bits of
// a port cannot undo each other. The old byte comes from the shadow, not from the card. A bit in
// both masks ends up set. Example: a held 0x07 with clear 0x04 and set 0 is written as 0x03.
bool TWdmDriver::ModifyPortBits(uint16_t address, uint8_t clearMask, uint8_t setMask) {
    std::lock_guard<std::mutex> lock(portMutex_);
    const uint8_t *slot = shadowSlot(address);
    if (!slot) {
        WriteLog(Format("wdm : Get Port Range Error  addr =%d", address));
        return false;
    }
    return writePortLocked(address, uint8_t((*slot & ~clearMask) | setMask), 1);
}

uint8_t TWdmDriver::ReadShadowPort(uint16_t address) {
    return GetShadowByte(address);
}

uint8_t TWdmDriver::GetShadowByte(uint16_t address) {
    std::lock_guard<std::mutex> lock(portMutex_);
    if (const uint8_t *slot = shadowSlot(address))
        return *slot;
    WriteLog(Format("wdm : Get Port Range Error  addr =%d", address));
    return 0;
}

// Changes only the held byte. The card sees it when a later ModifyPortBits of the same address
// builds on it.
void TWdmDriver::SetShadowByte(uint16_t address, uint8_t data) {
    std::lock_guard<std::mutex> lock(portMutex_);
    if (uint8_t *slot = shadowSlot(address))
        *slot = data;
    else
        WriteLog(Format("wdm : Set Port Range Error  addr =%d data = %d", address, data));
}

// The ports themselves keep what they hold; only the mirror goes to 0, and the next bit change
// starts from there.
void TWdmDriver::ClearPortShadow() {
    std::lock_guard<std::mutex> lock(portMutex_);
    PortShadow.fill(0);
    PortShadowHigh.fill(0);
}

void TWdmDriver::InitPorts() {
    WritePort(0x236, 0, 1);
    // These two ports are not written here. Their shadow is set to all ones so that later bit
    // changes start from that value.
    SetShadowByte(0x222, 0xFF);
    SetShadowByte(0x224, 0xFF);
    WritePort(0x22C, 0, 1);
    WritePort(0x234, 0xF7, 1);
    WritePort(0x238, 0, 1);
}

void TWdmDriver::SetWireRun(bool on) {
    // Active low: a cleared bit runs the wire.
    ModifyPortBits(PortWire, on ? BitWireRun : 0, on ? 0 : BitWireRun);
}

// Active high, the opposite of the wire bit.
void TWdmDriver::SetBuzzer(bool on) {
    ModifyPortBits(PortSignal, on ? 0 : BitBuzzer, on ? BitBuzzer : 0);
}

// The low four bits hold the level inverted: level 0 is written as 15, level 10 as 5 and level 15
// as 0. The upper four bits stay as the shadow has them. TargetLevel and RampLevel are not
// touched; the speed methods below keep them in step under rampMutex_.
void TWdmDriver::WriteSpeedLevel(int level) {
    const int clamped = level < 0 ? 0 : (level > 15 ? 15 : level);
    ModifyPortBits(PortSpeed, 0x0F, uint8_t(15 - clamped));
}

// A move in X and Y alone is allowed without reading the port. As soon as U, V or Z takes part, a
// set protection bit forbids the whole move.
bool TWdmDriver::CheckUVProtect(const TAxisCoor &move) {
    if (move.U == 0 && move.V == 0 && move.Z == 0)
        return true;
    return (ReadPort(PortUVProtect) & BitUVProtect) == 0;
}

// ---- Pendant pass-through ------------------------------------------------------------------

uint8_t TWdmDriver::PanelReadByte() {
    // Polled by the main thread's timer: a byte still on its way is read at the next tick.
    uint8_t value = 0;
    // The timeout of 0 keeps the caller from waiting. Any outcome other than a received byte
    // answers 99.
    return pendantPort_->TryReadByte(value, 0) == TComPort::TReadResult::Byte ? value : 99;
}

bool TWdmDriver::PanelWriteByte(uint8_t value) {
    if (!pendantPort_->IsOpen())
        return false;
    // True means queued, not sent: the delayed write runs in the writer, so the caller does not
    // sit through the delay.
    pendantWriter_.Post([this, value] { pendantPort_->WriteByteDelayed(value); });
    return true;
}

void TWdmDriver::PanelPause(uint32_t ms) {
    // The sleep is a job of the writer like the writes themselves, so it spaces them out without
    // holding up the caller.
    if (pendantPort_->IsOpen())
        pendantWriter_.Post([ms] { Sleep(ms); });
}

bool TWdmDriver::PanelWriteText(std::string_view text) {
    if (!pendantPort_->IsOpen())
        return false;
    // The job gets its own copy of the text, because the characters behind the view may be gone by
    // the time the writer reaches it.
    pendantWriter_.Post(
        [this, text = std::string(text)] { pendantTakesText_ = pendantPort_->WriteText(text); });
    // This is the outcome of the last text the writer has finished, usually an earlier one, since
    // the text just posted may still be waiting. A pendant that takes no text is therefore noticed
    // at a later call.
    return pendantTakesText_.load();
}

bool TWdmDriver::WaitPanelWrites(uint32_t timeoutMs) {
    return pendantWriter_.WaitIdle(timeoutMs);
}

void TWdmDriver::PanelPurge() {
    pendantPort_->Purge();
}

void TWdmDriver::PanelAlignLamp(bool on) {
    PanelWriteByte(on ? 'K' : 'k');
}

// ---- Settings upload -----------------------------------------------------------------------

bool TWdmDriver::UploadSettings(const std::string &appFolder) {
    // The handle goes first: the card signals the end of a motion through it, and its acceptance
    // decides whether the settings are sent at all. The speed state is reset in either case.
    const bool accepted = SendEventHandle();
    if (accepted) {
        {
            TIniFile ini(mainIniName(appFolder));
            LoadSoftLimits(ini);
            LoadCoordinates(ini);
            LoadMotorSettings(ini);
            InitPorts();
        }
        LoadPitchTables(appFolder);
        SetTouchLatch(0);
        SetTouchStop(false);
    }
    TargetLevel = 0;
    EndSpeedRamp();
    return accepted;
}

void TWdmDriver::LoadSoftLimits(TIniFile &ini) {
    const TLockLimits limits = ReadLockLimits(ini);
    SetSoftLimits(limits.Forward, limits.Back, limits.Mode);
}

void TWdmDriver::LoadCoordinates(TIniFile &ini) {
    // The defaults are micrometres, so a file without these keys puts X at 300 mm, Y at 200 mm and
    // Z at 120 mm. SaveCoordinates writes the same keys, so names and units have to stay the same
    // in both.
    SetPosition(MakeAxisCoor(ReadAxisValue(ini, "AbsCoor", "X", 300000),
                             ReadAxisValue(ini, "AbsCoor", "Y", 200000),
                             ReadAxisValue(ini, "AbsCoor", "U", 0), ReadAxisValue(ini, "AbsCoor", "V", 0),
                             ReadAxisValue(ini, "AbsCoor", "Z", 120000)));
    // SetAPosition takes the A value from X and ignores the rest of the record.
    SetAPosition(MakeAxisCoor(ReadAxisValue(ini, "AbsCoor", "A", 3600), 0, 0, 0, 0));
    SetUVZero(MakeAxisCoor(0, 0, ReadAxisValue(ini, "Zero", "U", -12000),
                           ReadAxisValue(ini, "Zero", "V", -12000), 0));
}

namespace {

// One motor key for each of X, Y, U, V, Z ("MoveDirX".."MoveDirZ").
TAxisCoor readMotorRecord(const TIniFile &ini, const char *name, const int (&defaults)[5]) {
    static const char axes[5] = {'X', 'Y', 'U', 'V', 'Z'};
    int32_t values[5];
    for (int i = 0; i < 5; ++i)
        values[i] = ini.ReadInteger("Motor", std::string(name) + axes[i], defaults[i]);
    return MakeAxisCoor(values[0], values[1], values[2], values[3], values[4]);
}

} // namespace

void TWdmDriver::LoadMotorSettings(TIniFile &ini) {
    const bool exchange = ini.ReadBool("System", "AxisExchange", false);
    // The card and the program's own setting both take the flag here; changing one without the
    // other would leave them with different ideas of the axes.
    SetInteger(IOCTL_AXIS_EXCHANGE, exchange ? 1 : 0);
    SetAxisExchange(exchange);

    const int zMode = ini.ReadInteger("System", "AxisZMode", 0);
    // Cards before version 6 know only the Z mode.
    if (ReadPort(PortVersion) >= 6)
        SetCoorData(IOCTL_AXIS_MODES, MakeAxisCoor(0, 0, ini.ReadInteger("System", "AxisUMode", 0),
                                                   ini.ReadInteger("System", "AxisVMode", 0), zMode));
    else
        SetInteger(IOCTL_AXIS_MODES, zMode);

    // Kept in a variable because its Z value goes out twice: in its own record and again in the
    // last field of the A motor's record.
    const TAxisCoor pulseUm = readMotorRecord(ini, "PulseUm", {1, 1, 2, 2, 1});
    SetCoorData(IOCTL_MOTOR_INT_OFFSET, readMotorRecord(ini, "IntOffset", {0, 0, 0, 0, 0}));
    SetCoorData(IOCTL_MOTOR_MOVE_DIR, readMotorRecord(ini, "MoveDir", {1, 1, 1, 1, 1}));
    SetCoorData(IOCTL_MOTOR_CLOCK_DIR, readMotorRecord(ini, "ClockDir", {0, 1, 0, 0, 0}));
    SetCoorData(IOCTL_MOTOR_PULSE_UM, pulseUm);
    // The A motor has one record for all its values, so the fields lose their axis meaning: X
    // carries the move direction, Y the clock direction, U the pulse size, V the offset and Z the
    // pulse size of the Z motor.
    SetCoorData(IOCTL_MOTOR_A, MakeAxisCoor(ini.ReadInteger("Motor", "MoveDirA", 1),
                                            ini.ReadInteger("Motor", "ClockDirA", 0),
                                            ini.ReadInteger("Motor", "PulseUmA", 1),
                                            ini.ReadInteger("Motor", "IntOffsetA", 0), pulseUm.Z));
    // Closes the motor records sent above. The overloads, the Z speed and the machine flag follow,
    // and CommitMotorSetup ends the whole sequence.
    SetCommand(IOCTL_MOTOR_SETUP_DONE);
    SetOverloads(
        MakeAxisCoor(ini.ReadInteger("Motor", "OverloadX", 0), ini.ReadInteger("Motor", "OverloadY", 0),
                     ini.ReadInteger("Motor", "OverloadU", 0), ini.ReadInteger("Motor", "OverloadV", 0), 0));
    SetZSpeed(ini.ReadInteger("Motor", "ZSpeed", 4));
    SetInteger(IOCTL_MACHINE_FLAG, ini.ReadInteger("System", "Machine", 0) == 3 ? 1 : 0);
    CommitMotorSetup();
}

void TWdmDriver::LoadMotorSettings(const std::string &iniFileName) {
    TIniFile ini(iniFileName);
    LoadMotorSettings(ini);
}

void TWdmDriver::LoadPitchTables(const std::string &appPath) {
    // Only the keys of the tables; a damaged file is not sent, so the card keeps its last good tables.
    const TIniFile ini(folderFileName(appPath, "Pitch.ini"), SettingsTableKeys(TSettingsTable::Pitch));
    if (SettingsTableDamaged(TSettingsTable::Pitch, ini)) {
        WriteLog("wdm : Pitch.ini damaged, pitch tables not sent");
        return;
    }

    // The record has no A field, so the state of the A table travels in Z. In the record after it
    // Z stands for the Z axis itself.
    SetCoorData(IOCTL_PITCH_STATE,
                MakeAxisCoor(ini.ReadInteger("State", "AxisX", 0), ini.ReadInteger("State", "AxisY", 0),
                             ini.ReadInteger("State", "AxisU", 0), ini.ReadInteger("State", "AxisV", 0),
                             ini.ReadInteger("State", "AxisA", 0)));
    SetCoorData(IOCTL_PITCH_VER_STATE,
                MakeAxisCoor(ini.ReadInteger("State", "AxisVerX", 0), ini.ReadInteger("State", "AxisVerY", 0),
                             0, 0, ini.ReadInteger("State", "AxisVerZ", 0)));

    // Ties a card code to the keys that fill its table: entry n is the key made of the prefix and
    // n, counted from 1.
    struct TPitchTable {
        uint32_t Code;
        const char *Section;
        const char *Prefix;
        const char *LogAxis; // null: a failure is not logged
    };
    static constexpr TPitchTable tables[] = {
        {IOCTL_PITCH_X, "Pitch", "X", "X"},
        {IOCTL_PITCH_Y, "Pitch", "Y", "Y"},
        {IOCTL_PITCH_U, "Pitch", "U", "U"},
        {IOCTL_PITCH_V, "Pitch", "V", "V"},
        {IOCTL_PITCH_A, "Pitch", "A", "A"},
        {IOCTL_PITCH_VER_Y_X, "VerYPitch", "X", nullptr},
        {IOCTL_PITCH_VER_X, "Pitch", "Ver_X", nullptr},
        {IOCTL_PITCH_VER_Y, "Pitch", "Ver_Y", nullptr},
        {IOCTL_PITCH_VER_Z, "Pitch", "Ver_Z", nullptr},
    };
    std::vector<uint8_t> bytes(PitchTableBytes);
    for (const TPitchTable &table : tables) {
        const bool hasSection = ini.SectionExists(table.Section);
        // The first byte of the X table comes from key X1, the next from X2, and so on. Only the
        // low byte of a value is sent, so -3 goes out as 253. Without the section the table is
        // sent as zeros rather than skipped, which overwrites what the card held.
        for (size_t n = 0; n < PitchTableBytes; ++n)
            bytes[n] =
                hasSection
                    ? uint8_t(ini.ReadInteger(table.Section, table.Prefix + std::to_string(n + 1), 0) & 0xFF)
                    : 0;
        // The send stands first in the test so that it also runs for the tables whose failure is
        // not logged.
        if (!SendBytes(table.Code, bytes.data(), bytes.size()) && table.LogAxis)
            WriteLog(Format("wdm : Init Pitch Data Error Axis:%s", table.LogAxis));
    }
}

// Each group is written only when its read succeeded. After a failure the keys of the last good
// save stay in the file, instead of the neutral position that GetPosition answers.
void TWdmDriver::SaveCoordinates(TIniFile &ini) {
    TAxisCoor position;
    if (GetPosition(position)) {
        ini.WriteInteger("AbsCoor", "X", position.X);
        ini.WriteInteger("AbsCoor", "Y", position.Y);
        ini.WriteInteger("AbsCoor", "U", position.U);
        ini.WriteInteger("AbsCoor", "V", position.V);
        ini.WriteInteger("AbsCoor", "Z", position.Z);
    }
    TAxisCoor a;
    if (GetAPosition(a))
        ini.WriteInteger("AbsCoor", "A", a.X);
    TAxisCoor uvZero;
    if (GetUVZero(uvZero)) {
        ini.WriteInteger("Zero", "U", uvZero.U);
        ini.WriteInteger("Zero", "V", uvZero.V);
    }
}

// ---- Thread side ---------------------------------------------------------------------------

bool TWdmDriver::handOver(const char *starter, std::function<void()> take) {
    if (IsCurrentThread()) {
        // A command that needs another motion uses MoveAndWait; waiting for ourselves would hang.
        WriteLog(Format("wdm : %s refused in the driver thread", starter));
        return false;
    }
    // The closure fills in request, flags and mode while this lock is held, so Execute finds
    // either a complete command or none.
    std::lock_guard<std::mutex> lock(commandMutex_);
    // Pending lasts from the hand-over until Execute picks the command up, running from there
    // until its end. Only when both are clear may the request fields be filled right away.
    if (!commandPending_ && !commandRunning_) {
        take();
        commandPending_ = true;
        Resume();
        return true;
    }
    // A stopped command lets go soon: the thread takes the new one then, so the caller never waits.
    // One that was not stopped keeps the machine, and so does a command already waiting.
    if (StopState.load() != StopRequested || nextCommand_) {
        WriteLog(Format("wdm : %s refused, driver busy (mode %d)", starter, int(CommandMode.load())));
        return false;
    }
    // Only stored, not run: the closure clears StopState and sets a new mode, and doing so now
    // would hide the stop from the command that is still ending. Execute runs it once that command
    // is over.
    nextCommand_ = std::move(take);
    NextPending = true;
    return true;
}

// Expects commandMutex_ to be held. NextPending repeats whether the slot is filled, so the two
// must change together.
void TWdmDriver::dropNextCommand() {
    nextCommand_ = nullptr;
    NextPending = false;
}

// Returns without waiting; true means taken or put in line, not that anything moves. A refusal
// found later by armMove is reported even for a silent move, while the end of a silent move is
// not.
bool TWdmDriver::StartMove(const TAxisCoor &move, bool silent, bool rotated) {
    return handOver("StartMove", [this, move, silent, rotated] {
        moveRequest_ = TMoveRequest{false, move, 0, rotated};
        // Marks the request as fresh. In a move mode without this mark runCommand arms nothing and
        // only waits.
        hasMoveRequest_ = true;
        // Cleared here, not when the thread takes the command, so that a Stop arriving between this
        // hand-over and the thread's wait is kept.
        StopState = 0;
        // The alarm of the last motion was reported when it ended; the pendant's watch must not take
        // it for an alarm of this one (a jog away from a limit switch would stop at once).
        Status = 0;
        Moving = true;
        CommandMode = silent ? cmSilentMove : cmMove;
    });
}

bool TWdmDriver::StartZMove(int32_t distance, bool silent) {
    return handOver("StartZMove", [this, distance, silent] {
        moveRequest_ = TMoveRequest{true, TAxisCoor{}, distance, false};
        hasMoveRequest_ = true;
        StopState = 0;
        Status = 0;
        Moving = true;
        // A silent Z move shares its mode with other silent moves; the ZOnly field of the request,
        // not the mode, leads runMove to armZMove.
        CommandMode = silent ? cmSilentMove : cmZMove;
    });
}

void TWdmDriver::Execute() {
    while (!Terminated()) {
        uint8_t mode;
        bool hasRequest;
        TMoveRequest request;
        {
            // Pending turns into running in one locked step, so a starter cannot find a gap in
            // which the thread looks free. The request is copied out because the next starter may
            // overwrite the member.
            std::lock_guard<std::mutex> lock(commandMutex_);
            commandPending_ = false;
            commandRunning_ = true;
            mode = CommandMode.load();
            hasRequest = hasMoveRequest_;
            request = moveRequest_;
            hasMoveRequest_ = false;
        }
        // WaitMotion compares with this after a stop, so that it does not turn a mode set by
        // someone else into idle.
        runningMode_ = mode;
        results_.clear();
        runCommand(mode, hasRequest ? &request : nullptr);
        {
            std::lock_guard<std::mutex> lock(commandMutex_);
            // EnterCutMode or Idle during the command keep the mode they set.
            uint8_t expected = mode;
            CommandMode.compare_exchange_strong(expected, cmIdle);
            // Cleared in the same locked step that ends the command, so a stop meant for it does
            // not reach the next one.
            StopState = 0;
            commandRunning_ = false;
            if (nextCommand_) {
                // A starter's command that came after a stop of this one.
                const std::function<void()> take = std::move(nextCommand_);
                // The closure was moved out because this call empties the slot. Running it now
                // sets mode and request as if the starter had only just come, and the pending flag
                // keeps WaitUntilIdle waiting across the change.
                dropNextCommand();
                take();
                commandPending_ = true;
            } else {
                // Marked before the results go out: a starter called on their arrival resumes us.
                MarkSuspended();
            }
        }
        idleChanged_.notify_all();
        for (const TMachineEvent &event : results_)
            MainWindow.Post(event.Code, event.Value);
        results_.clear();
        // After taking a next command the thread was not marked suspended, so it goes straight
        // into another round.
        WaitWhileSuspended();
    }
}

void TWdmDriver::runCommand(uint8_t mode, const TMoveRequest *request) {
    switch (mode) {
    // The thread was resumed with nothing to arm: it opens the gate and waits for the motion
    // event.
    case cmIdle:
        WaitMotion();
        break;
    case cmMove:
    case cmSilentMove:
    case cmZMove:
        if (request)
            runMove(mode, *request);
        else
            WaitMotion();
        break;
    case cmAlign:
        DoAlign();
        break;
    case cmZeroSearch:
        DoZeroSearch();
        break;
    case cmMiddle:
        DoMiddle();
        break;
    case cmCentre:
        DoCentre();
        break;
    case cmMoveScript:
        DoMoveScript();
        break;
    case cmTaperTest:
        DoTaperTest();
        break;
    case cmAxisTest:
        DoAxisTest();
        break;
    default:
        break; // the cut runs in the cutting thread
    }
}

void TWdmDriver::runMove(uint8_t mode, const TMoveRequest &request) {
    // A motion that was not armed must clear Moving itself, since the starter has set it and
    // WaitMotion, which normally clears it, does not run. The reason was already queued by the
    // arming method, or there was a stop, which is not reported.
    const TArmResult armed = request.ZOnly ? armZMove(request) : armMove(request);
    if (armed != TArmResult::Armed) {
        Moving = false;
        return;
    }
    // WaitMotion has to stand first in this test, because the silent mode needs the wait as well
    // and skips only the report.
    if (WaitMotion() == StopRequested || mode == cmSilentMove || !MainWindow.load())
        return;
    queueResult(Status.load(), mode == cmZMove ? skZMove : statusKind());
}

bool TWdmDriver::sleepReadyDelay() {
    uint32_t delay = 0;
    {
        // Held only while the delay is fetched; sleeping with it would block SetReadyDelaySource
        // for the whole time.
        std::lock_guard<std::mutex> lock(readyDelayMutex_);
        if (readyDelay_)
            delay = readyDelay_();
    }
    // Slept in slices so that a stop or the end of the thread is noticed after at most about one
    // slice.
    while (delay > 0 && StopState.load() != StopRequested && !Terminated()) {
        // The smaller of the two, as the unsigned remainder would wrap to a huge wait if a full
        // slice were taken from less.
        const uint32_t slice = std::min(delay, ReadyDelaySliceMs);
        Sleep(slice);
        delay -= slice;
    }
    // Tested once more, because a stop may have come during the last slice or with no delay at
    // all.
    return StopState.load() != StopRequested && !Terminated();
}

TWdmDriver::TArmResult TWdmDriver::armMove(const TMoveRequest &request) {
    if (StopState.load() == StopRequested)
        return TArmResult::Stopped;
    // Readiness before the settle time: a machine without power is refused at once, not after
    // the delay that its readiness watch gives it.
    if (!IsReady()) {
        queueResult(dsNoPower, statusKind());
        return TArmResult::Refused;
    }
    // The settle time runs here, not in the caller, so the main thread never waits for it.
    if (!sleepReadyDelay())
        return TArmResult::Stopped;
    // Read after the settle time, so an error that appears while the machine gets ready is still
    // caught. The code of the failing motor is passed on as the result.
    const int32_t motor = GetMotorState();
    if (motor >= evMotorErrorX && motor <= evMotorErrorZ) {
        queueResult(motor, statusKind());
        return TArmResult::Refused;
    }
    const TAxisCoor &move = request.Move;
    if (!CheckUVProtect(move)) {
        queueResult(dsUVProtect, statusKind());
        return TArmResult::Refused;
    }
    // Summed in 64 bits: five 32-bit distances can exceed 32 bits, and the amount of the lowest
    // 32-bit value does not fit there either. The sum is 0 only when each axis is 0.
    const int64_t travel = std::llabs(move.X) + std::llabs(move.Y) + std::llabs(move.U) + std::llabs(move.V) +
                           std::llabs(move.Z);
    if (travel == 0) {
        // There is nothing to wait for, but the receiver still gets its motion end. Refused here
        // only tells runMove not to wait.
        queueResult(dsMoveEnd, statusKind());
        return TArmResult::Refused;
    }
    BeginSpeedRamp();
    Moving = true;
    // Z alone has no part in the plane that is turned, so such a move goes out as a plain one even
    // when a rotated one was asked for.
    const bool zOnly = move.X == 0 && move.Y == 0 && move.U == 0 && move.V == 0;
    sendMove(move, request.Rotated && !zOnly);
    return TArmResult::Armed;
}

// Follows armMove in short: no settle time, no speed ramp, and a distance sent by its own call
// with mode 5 instead of a five-axis record.
TWdmDriver::TArmResult TWdmDriver::armZMove(const TMoveRequest &request) {
    if (StopState.load() == StopRequested)
        return TArmResult::Stopped;
    if (!IsReady()) {
        queueResult(dsNoPower, statusKind());
        return TArmResult::Refused;
    }
    if (GetMotorState() == evMotorErrorA) {
        queueResult(evMotorErrorA, skMove);
        return TArmResult::Refused;
    }
    if (request.Distance == 0) {
        queueResult(dsMoveEnd, skZMove);
        return TArmResult::Refused;
    }
    Moving = true;
    armMotionEnd();
    // The gate may still be open from the last motion: hold the new one until WaitMotion.
    SetMotionGate(false);
    SendZMove(request.Distance);
    SetMotionMode(5);
    return TArmResult::Armed;
}

void TWdmDriver::armMotionEnd() {
    // Reset before the arm, not in WaitMotion: others open the gate too (the pendant after its
    // starter, the E-parameter port's release, a stall restart), so an armed motion may start and
    // end before WaitMotion, and its end must not be wiped out.
    MotionEvent.ResetEvent();
    motionArmed_ = true;
}

uint8_t TWdmDriver::WaitMotion() {
    // For an armed motion the event is kept, as it may already carry the end of that motion.
    // Without an arm a leftover signal is wiped out, or the wait below would return at once.
    if (!motionArmed_.exchange(false))
        MotionEvent.ResetEvent();
    Waiting = true;
    // Stop sets StopState before it looks at Waiting, and we set Waiting before we look at
    // StopState: one of the two always sees the other, so no stop is lost.
    if (StopState.load() != StopRequested) {
        SetMotionGate(true);
        // There is no time limit, so code that ends a motion from outside has to signal the event
        // while Waiting is set, as Stop and StopAlign do.
        MotionEvent.WaitFor(TEvent::InfiniteWait);
    } else {
        // Stopped before the gate opened: leave the armed motion idle.
        SetMotionMode(0);
    }
    Waiting = false;
    Moving = false;
    // After a stop the card's status is not read, and the mode goes idle before the command has
    // returned. If the mode was changed meanwhile, for example by EnterCutMode, the exchange fails
    // and leaves it alone.
    if (StopState.load() == StopRequested) {
        uint8_t expected = runningMode_.load();
        CommandMode.compare_exchange_strong(expected, cmIdle);
    } else if (!ReadStatus()) {
        // Without this the value held from before would pass for the outcome of the motion.
        Status = dsStatusError;
    }
    // The flag stays set until Execute ends the command, so a command made of several moves can
    // still find it after this returns.
    return StopState.load();
}

void TWdmDriver::sendMove(const TAxisCoor &move, bool rotated) {
    sendMotion(move, rotated ? 4 : 1);
}

void TWdmDriver::sendMotion(const TAxisCoor &move, int32_t mode) {
    armMotionEnd();
    // The gate may still be open from the last motion: hold the new one until WaitMotion opens it.
    SetMotionGate(false);
    if (mode == 4)
        SendRotatedMove(move);
    else
        SendMove(move);
    // The mode goes last, when the distances are already with the card. For mode 4 SetMotionMode
    // leaves the gate alone, so it is the closing above that holds a rotated move back.
    SetMotionMode(mode);
}

// One leg of a longer command, run in the driver thread. True only when the motion ended with
// dsMoveEnd; a stop answers false without a report, and any other end is queued under the given
// kind. None of armMove's checks are made here.
bool TWdmDriver::MoveAndWait(const TAxisCoor &move, int kind, bool rotated) {
    sendMove(move, rotated);
    if (WaitMotion() == StopRequested)
        return false;
    if (Status.load() == dsMoveEnd)
        return true;
    if (MainWindow.load())
        queueResult(Status.load(), kind);
    return false;
}

// In the driver thread results wait in a list that Execute posts after the command has ended, so a
// receiver can start the next move right away. Other threads post directly and do not touch the
// list, which therefore needs no lock.
void TWdmDriver::queueResult(int code, int kind) {
    if (IsCurrentThread())
        results_.push_back({code, kind});
    else
        MainWindow.Post(code, kind);
}

int TWdmDriver::statusKind() const {
    return IsCutRunning() ? skCut : skMove;
}

void TWdmDriver::PostStatus(int code) {
    // Goes out at once, even from the driver thread, and so can overtake results still waiting in
    // the queue.
    MainWindow.Post(code, statusKind());
}

void TWdmDriver::Stop() {
    // Whole under the command lock, so that a stop lands wholly before or after a hand-over: one
    // whose request a starter overwrote must not halt and wake the new command as if it had ended.
    std::lock_guard<std::mutex> lock(commandMutex_);
    // The request comes first: the card may signal the motion end as soon as the mode is 0, and
    // the woken thread must see the stop, not take the halt for a finished move.
    StopState = StopRequested;
    // A command waiting in line goes too, or it would start as soon as the stopped one ends. A
    // starter called after this stop can take the free place.
    dropNextCommand();
    SetMotionMode(0);
    // Locks nest here in the order command, ramp, port. Code that holds a later one must not take
    // an earlier one, or two threads could block each other.
    EndSpeedRamp();
    Moving = false;
    // The halt need not bring a signal from the card, so a sleeping thread is woken here. If it is
    // not waiting yet, the flag is enough: WaitMotion looks at it before it sleeps.
    if (Waiting.load())
        MotionEvent.SetEvent();
}

void TWdmDriver::StopAlign() {
    std::lock_guard<std::mutex> lock(commandMutex_); // as in Stop
    StopState = StopRequested;
    dropNextCommand();
    SetMotionMode(0);
    // The touch functions are switched off so that they do not act on the next motion, and
    // clearing the held status keeps HasAlarm from reporting what the search left behind.
    SetTouchStop(false);
    SetTouchLatch(0);
    Status = 0;
    if (Waiting.load())
        MotionEvent.SetEvent();
}

void TWdmDriver::EnterCutMode() {
    {
        std::lock_guard<std::mutex> lock(commandMutex_);
        // Set under the lock, so it falls before or after the step in which Execute ends a
        // command, not in the middle of it.
        CommandMode = cmCut;
        StopState = 0;
    }
    // Clears an old alarm before the cut mode goes to the card, so that it is not taken for one of
    // the cut.
    ClearStatus();
    SetMotionMode(2);
}

// Makes no stop request and does not signal the event, so a command asleep in WaitMotion is not
// woken by this method itself. Stop is the call that ends a command.
void TWdmDriver::Idle() {
    {
        std::lock_guard<std::mutex> lock(commandMutex_);
        CommandMode = cmIdle;
    }
    SetMotionMode(0);
}

bool TWdmDriver::HasAlarm() const {
    const int32_t status = Status.load();
    return status != dsNone && status != dsMoveEnd;
}

bool TWdmDriver::WaitUntilIdle(uint32_t timeoutMs) {
    // The condition is tested under the lock, so an end that comes just before the wait is not
    // missed. False means the time ran out. Called from within a command it could only time out,
    // since that command itself counts as running.
    std::unique_lock<std::mutex> lock(commandMutex_);
    return idleChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [this] { return !commandPending_ && !commandRunning_; });
}

void TWdmDriver::SetReadyDelaySource(std::function<uint32_t()> source) {
    std::lock_guard<std::mutex> lock(readyDelayMutex_);
    readyDelay_ = std::move(source);
}

// ---- Speed ---------------------------------------------------------------------------------

void TWdmDriver::SetSpeed(int level) {
    // Limited before it is narrowed to a byte: 300 becomes 15, where a plain cast would make it
    // 44.
    const uint8_t clamped = uint8_t(std::clamp(level, 0, 15));
    std::lock_guard<std::mutex> lock(rampMutex_);
    WriteSpeedLevel(clamped);
    TargetLevel = clamped;
}

// With the ramp on, a move starts at level 10 at most. A target of 14 starts at 10 and is reached
// after four steps; a target of 6 starts at 6. With it off the target is written at once.
void TWdmDriver::BeginSpeedRamp() {
    std::lock_guard<std::mutex> lock(rampMutex_);
    const uint8_t target = TargetLevel.load();
    if (GetMoveSpeedUp()) {
        RampLevel = std::min<uint8_t>(target, 10);
        RampOn = true;
    } else {
        RampLevel = target;
        RampOn = false;
    }
    WriteSpeedLevel(RampLevel.load());
}

void TWdmDriver::StepSpeedRamp() {
    std::lock_guard<std::mutex> lock(rampMutex_);
    if (!RampOn.load())
        return;
    // The ramp ends one step after the target is reached: at 14 of 14 the next level would be 15,
    // so 14 is written again and RampOn goes off. This also brings the level down if the target
    // was lowered meanwhile.
    uint8_t level = uint8_t(RampLevel.load() + 1);
    if (level > TargetLevel.load()) {
        level = TargetLevel.load();
        RampOn = false;
    }
    RampLevel = level;
    WriteSpeedLevel(level);
}

// Jumps to the target if the ramp was cut short: stopped at 12 of 14, the port gets 14. The level
// goes back to 0 to mark that no ramp is under way.
void TWdmDriver::EndSpeedRamp() {
    std::lock_guard<std::mutex> lock(rampMutex_);
    if (TargetLevel.load() != RampLevel.load())
        WriteSpeedLevel(TargetLevel.load());
    RampLevel = 0;
    RampOn = false;
}

void TWdmDriver::RestartMotion() {
    {
        // Keeps a ramp step from falling into the rewrite. With both masks 0 the speed byte is
        // sent again unchanged.
        std::lock_guard<std::mutex> lock(rampMutex_);
        // The shadow as it stands under the port lock: a separate read and write would put back
        // generator bits that the E-parameter port changed in between.
        ModifyPortBits(PortSpeed, 0, 0);
    }
    // Both mode calls close the gate, so it has to be opened again at the end. The motion event is
    // left alone, so a thread asleep in WaitMotion goes on waiting for the end of the restarted
    // motion.
    SetMotionMode(0);
    SetMotionMode(1);
    SetMotionGate(true);
}
