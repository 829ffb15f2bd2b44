// THardware: the single machine inputs and outputs that live as bits in the card's byte registers
// (tower lamp, buzzer, system ready, power off, fan, wire way, touch sensing, the wire and power
// inputs), and the round-robin rewrite of the generator registers during a cut.
// Unwired (no card) every output does nothing and every input gives its neutral answer.
//
// Threads: SetDriver runs at start-up before other threads use the object. After that the main and
// cutting threads call any member at once: each output is one read-modify-write of a shadowed byte
// under the driver's port lock, and inputs are single device reads.
#pragma once

#include "platform/WorkQueue.h"

#include <atomic>
#include <cstdint>
#include <memory>

class TWdmDriver;

class THardware {
public:
    // Port addresses and the bits this unit owns.
    static constexpr uint16_t PortSignal = 0x226;  // lamp bits 0-2, buzzer bit 3
    static constexpr uint16_t PortCurrent = 0x228; // out: touch mode; in: wire error, version
    static constexpr uint16_t PortWire = 0x229;    // out: wire way; in: power, wire, drum
    static constexpr uint16_t PortInit = 0x22D;
    static constexpr uint16_t PortSpeed = 0x236;  // bit 4: generator output
    static constexpr uint16_t PortSystem = 0x238; // pulse, fan, ready, power off
    static constexpr int RegisterCount = 9;

    THardware() = default;
    ~THardware();
    THardware(const THardware &) = delete;
    THardware &operator=(const THardware &) = delete;

    void SetDriver(TWdmDriver *driver) { Driver = driver; }
    TWdmDriver *GetDriver() const { return Driver; }
    // The colour last given to SetLamp.
    uint8_t GetLamp() const { return Lamp; }

    // Start-up values of the I/O registers, once the card has accepted the settings.
    void InitPorts();
    // Off also clears the pulse output (bit 0).
    void SetSystemReady(bool on);
    void SwitchPowerOff();
    void SetFan(bool on);
    // Colour 1, 2 or 3 lights one lamp; any other colour switches all three off.
    void SetLamp(int colour);
    // Sounds the buzzer for the given time on the unit's worker (beeps in order); the caller goes on.
    void Beep(uint32_t milliseconds);
    // Waits (real time, bounded) until the beeps are over; true when they are.
    bool WaitBeeps(uint32_t timeoutMs);
    // Touch sensing on or off, then 50 ms for the card to settle.
    void SetTouchMode(bool on);
    // 0 both ways off, 1 up, any other value down.
    void SetWireWay(int mode);

    bool IsGeneratorOn() const;    // false without a card
    bool IsReady() const;          // true without a card
    bool IsPowerPresent() const;   // true without a card
    bool IsWireError() const;      // true without a card
    int DrumPositionInput() const; // 1 or 0; 0 without a card
    bool IsWireBroken() const;     // false without a card

    // Rewrites the generator register of `index` (0..8) from its shadow and answers the next index,
    // 0 after 8. While the E-parameter port is writing, or without a card, nothing is written and
    // the index comes back unchanged. An index outside 0..8 writes nothing and answers 0.
    int RefreshRegister(int index);
    // The shadowed register that RefreshRegister rewrites for an index; 0 outside 0..8.
    static uint16_t RefreshPort(int index);

    // This machine has no pump switch of its own.
    void SwitchPump() {}
    void StopPump() {}
    bool HasPumpSwitch() const { return false; }

private:
    std::atomic<TWdmDriver *> Driver{nullptr};
    std::atomic<uint8_t> Lamp{0};
    std::unique_ptr<TWorkQueue> beeper_ = std::make_unique<TWorkQueue>();
};
