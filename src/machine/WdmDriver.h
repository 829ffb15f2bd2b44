// TWdmDriver: the one object through which the program reaches the controller card. This part is
// its device side: opening the card, the wrappers around the device-control call with their log
// lines, the typed operations of each control code, the byte ports with their shadow copy, and the
// pendant's serial port. Without a card every operation gives its neutral answer.
//
// Threads: the main, driver and cutting threads call the device side at once. Each device call is
// atomic; the port shadow and every read-modify-write of an output register are done under one lock
// (ModifyPortBits), so writers of the same register on different threads do not lose bits.
// Open runs once at start-up before the other threads use the driver.
#pragma once

#include "machine/CommUnit.h"
#include "machine/DeviceLink.h"
#include "machine/Global.h"
#include "machine/WdmDef.h"
#include "platform/Event.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class TWdmDriver : public TGlobalMachineLink {
public:
    // The kernel device of the card on the original platform; kept for the log and the service page.
    static constexpr const char *DeviceName = "\\\\.\\Trv3Ch365Device0";

    TWdmDriver();
    ~TWdmDriver() override;
    TWdmDriver(const TWdmDriver &) = delete;
    TWdmDriver &operator=(const TWdmDriver &) = delete;

    // ---- Opening -------------------------------------------------------------------------------
    // Opens the card named by "JQVidu.ini" of the folder (`[Device] Simulated=1`: the simulated card;
    // otherwise there is none) and the pendant port `[System] ComPort` at 9600 baud.
    // True when a device is open, also when it was open before.
    bool Open(const std::string &appFolder);
    // Opens with a given device (the simulated card of a test, or another replacement).
    bool Open(const std::string &appFolder, std::unique_ptr<TDeviceLink> device);
    bool IsOpen() const { return device_ != nullptr; }
    // The open device; null without a card.
    TDeviceLink *Device() const { return device_.get(); }

    // ---- Wrappers: false at once without a device; a failed call logs its line --------------------
    bool GetInteger(uint32_t code, int32_t &value);
    bool SetInteger(uint32_t code, int32_t value);
    bool GetCoorData(uint32_t code, TAxisCoor &coor); // coor changed only on success
    bool SetCoorData(uint32_t code, const TAxisCoor &coor);
    bool SetCommand(uint32_t code);
    bool SetHandle(uint32_t code, uint32_t handle);
    bool GetWdmPort(uint16_t address, uint8_t &value);
    bool SetWdmPort(uint16_t address, uint8_t data);
    // Raw blocks (state block, pitch tables): no log line of their own.
    bool SendBytes(uint32_t code, const uint8_t *data, size_t size);
    bool ReceiveBytes(uint32_t code, uint8_t *data, size_t size);

    // ---- Typed operations ----------------------------------------------------------------------
    // Gives the card the handle of MotionEvent; false without a device.
    bool SendEventHandle();
    bool PutStepCode(uint8_t code);
    // Status of the last motion into Status.
    bool ReadStatus();
    // False with (1100000, 400000, 10000, 10000, 0) when the position cannot be read.
    bool GetPosition(TAxisCoor &coor);
    bool SetPosition(const TAxisCoor &coor);
    // A zeroed record whose X field holds the A position when it could be read.
    bool GetAPosition(TAxisCoor &coor);
    bool SetAPosition(const TAxisCoor &coor); // the X field
    bool SendMove(const TAxisCoor &move);
    bool SendRotatedMove(const TAxisCoor &move);
    bool SendZMove(int32_t distance);
    // Modes 0, 1, 3 and 5 close the motion gate first; 2 and 4 leave it.
    bool SetMotionMode(int32_t mode);
    bool SetMotionGate(bool open);
    bool GetUVZero(TAxisCoor &coor); // zeros when it cannot be read
    bool SetUVZero(const TAxisCoor &coor);
    bool GetShortData(TAxisCoor &coor); // zeros when it cannot be read
    bool SetShortData(const TAxisCoor &coor);
    void SetSoftLimits(const TAxisCoor &forward, const TAxisCoor &back, uint8_t mode) override;
    // 0 = inside, also without a device.
    int TestSoftLimits(const TAxisCoor &extent) override;
    bool SetReturnMode(bool on);
    bool SetTouchLatch(int32_t value);
    bool SetTouchStop(bool on);
    bool SetZeroLatch(const TAxisCoor &latch);
    bool SetOverloads(const TAxisCoor &overloads);
    bool SetZeroAxis(const TAxisCoor &axes);
    // 38 with a log line when it cannot be read.
    int32_t GetMotorState();
    bool IsTouching();
    bool IsReady();
    // Status 100 and pending byte 255 when it cannot be read.
    TDriverCutState GetCutState();
    bool SetLimitCheck(bool on);
    bool ClearStatus();
    bool SetFeedDivisor(int32_t divisor);
    bool CommitMotorSetup();
    // The card's state block to and from the ".DAT" companion of the current cut file.
    bool SaveDriverBlock();
    bool LoadDriverBlock();
    // Port 0x239 := the divisor of index 1..14 (80 for any other), then port 0x23B := 100.
    void SetZSpeed(int index);
    static uint8_t ZSpeedDivisor(int index);

    // ---- Byte ports and their shadow ---------------------------------------------------------
    // The device's byte; on failure 250 for the version byte 0x123 and 0 for the rest.
    int ReadPort(uint16_t address) override;
    // Writes the byte; the shadow follows only when the write succeeded and keepShadow is 1.
    bool WritePort(uint16_t address, uint8_t data, int keepShadow);
    // One read-modify-write of an output register under the port lock: clears `clearMask`, sets
    // `setMask`, writes the byte and keeps it in the shadow.
    bool ModifyPortBits(uint16_t address, uint8_t clearMask, uint8_t setMask);
    uint8_t ReadShadowPort(uint16_t address);
    // Shadow of 0x220-0x23F and 0x330-0x33F; other addresses give 0 / store nothing, with a log line.
    uint8_t GetShadowByte(uint16_t address);
    void SetShadowByte(uint16_t address, uint8_t data);
    void ClearPortShadow();
    void InitPorts();

    void SetWireRun(bool on);
    void SetBuzzer(bool on);
    void WriteSpeedLevel(int level);
    // True when the move has no U, V or Z part or the UV protection is closed.
    bool CheckUVProtect(const TAxisCoor &move);

    // ---- Pendant pass-through ------------------------------------------------------------------
    uint8_t PanelReadByte(); // 99 when nothing arrived
    bool PanelWriteByte(uint8_t value);
    bool PanelWriteText(std::string_view text);
    void PanelPurge();
    void PanelAlignLamp(bool on);
    TComPort &PendantPort() { return *pendantPort_; }

    // ---- Settings upload (filled by the settings-upload work) ----------------------------------
    void LoadMotorSettings(const std::string &iniFileName) override;
    void LoadPitchTables(const std::string &appPath) override;

    // ---- Device-side state ---------------------------------------------------------------------
    std::atomic<int32_t> Status{0};            // last driver status
    std::atomic<uint8_t> RegisterWriteBusy{0}; // set while the E-parameter port rewrites registers
    TEvent MotionEvent;                        // manual reset; the card sets it at a motion end

    // ---- Thread side ---------------------------------------------------------------------------
    // The driver thread, its command protocol (CommandMode, StopState, WaitMotion, the starters) and
    // the moves are added here by the driver-thread work; the device side above does not depend on them.

private:
    bool ioControl(uint32_t code, const void *in, size_t inSize, void *out, size_t outSize);
    // Port helpers for callers that hold portMutex_.
    bool writePortLocked(uint16_t address, uint8_t data, int keepShadow);
    uint8_t *shadowSlot(uint16_t address);

    std::unique_ptr<TDeviceLink> device_;
    std::unique_ptr<TComPort> pendantPort_;
    std::mutex portMutex_;
    std::array<uint8_t, 32> PortShadow{};     // ports 0x220-0x23F
    std::array<uint8_t, 16> PortShadowHigh{}; // ports 0x330-0x33F
};
