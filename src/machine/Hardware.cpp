/*
 * Each member loads Driver once into a local and tests that copy, so without a card outputs do
 * nothing and inputs give fixed answers. Switching outputs mostly go through ModifyPortBits, which
 * takes the mask to clear and then the mask to set, so other bits in the byte keep their state;
 * InitPorts and SetTouchMode write whole bytes instead. Beeps leave the calling thread: they run
 * on a work queue that must end before the driver pointer is dropped.
 */
#include "machine/Hardware.h"

#include "machine/WdmDriver.h"
#include "platform/Clock.h"

namespace {

constexpr uint8_t LampBits = 0x07;
constexpr uint8_t BitPulse = 0x01;
constexpr uint8_t BitFan = 0x02;
constexpr uint8_t BitReady = 0x08;
constexpr uint8_t BitPowerOff = 0x10;
constexpr uint8_t BitWireError = 0x08;
constexpr uint8_t BitPower = 0x04;
// Inputs and outputs at one address are unrelated: 0x10 on PortWire is the wire-up output when
// written and the wire-intact input when read.
constexpr uint8_t BitWireOk = 0x10;
constexpr uint8_t BitDrum = 0x20;
constexpr uint8_t BitWayUp = 0x10;   // active low
constexpr uint8_t BitWayDown = 0x40; // active low
constexpr uint8_t BitGenerator = 0x10;
constexpr uint8_t TouchOn = 0x7F;
constexpr uint8_t TouchOff = 0xFF;

// The addresses skip 0x235, so index 7 is 0x236 and a port cannot be computed as 0x228 plus the
// index.
constexpr uint16_t RefreshPorts[THardware::RegisterCount] = {0x228, 0x229, 0x230, 0x231, 0x232,
                                                             0x233, 0x234, 0x236, 0x237};

} // namespace

THardware::~THardware() {
    beeper_.reset(); // a beep still sounding ends first
    Driver = nullptr;
}

void THardware::InitPorts() {
    TWdmDriver *d = Driver;
    if (!d)
        return;
    d->WritePort(PortSignal, 0, 1);
    d->WritePort(PortWire, 0xEE, 1);
    // 0xFF equals TouchOff, so touch sensing starts switched off.
    d->WritePort(PortCurrent, 0xFF, 1);
    d->WritePort(PortInit, 0xFF, 1);
    d->WritePort(PortSignal, 0x0A, 1);
    d->WritePort(PortInit, 0x82, 1);
}

void THardware::SetSystemReady(bool on) {
    // Switching on leaves the pulse bit as it is; switching off clears mask 0x09.
    if (TWdmDriver *d = Driver)
        d->ModifyPortBits(PortSystem, on ? 0 : BitReady | BitPulse, on ? BitReady : 0);
}

void THardware::SwitchPowerOff() {
    if (TWdmDriver *d = Driver)
        d->ModifyPortBits(PortSystem, 0, BitPowerOff);
}

void THardware::SetFan(bool on) {
    if (TWdmDriver *d = Driver)
        d->ModifyPortBits(PortSystem, on ? 0 : BitFan, on ? BitFan : 0);
}

void THardware::SetLamp(int colour) {
    if (TWdmDriver *d = Driver) {
        uint8_t bit = 0;
        switch (colour) {
        case 1:
            bit = 0x02;
            break;
        case 2:
            bit = 0x04;
            break;
        case 3:
            bit = 0x01;
            break;
        default:
            break;
        }
        // Clearing all three bits and setting one in a single call never leaves two lamps lit.
        // Colour 3, for example, clears 0x07 and sets 0x01.
        d->ModifyPortBits(PortSignal, LampBits, bit);
    }
    // Noted even without a card, so GetLamp still follows the requests.
    Lamp = static_cast<uint8_t>(colour);
}

void THardware::Beep(uint32_t milliseconds) {
    if (!Driver)
        return;
    beeper_->Post([this, milliseconds] {
        // Loaded again on the worker, because this beep may start long after it was posted.
        TWdmDriver *d = Driver;
        if (!d)
            return;
        d->SetBuzzer(true);
        Sleep(milliseconds);
        d->SetBuzzer(false);
    });
}

bool THardware::WaitBeeps(uint32_t timeoutMs) {
    return beeper_->WaitIdle(timeoutMs);
}

void THardware::SetTouchMode(bool on) {
    TWdmDriver *d = Driver;
    if (!d)
        return;
    d->WritePort(PortCurrent, on ? TouchOn : TouchOff, 1);
    Sleep(50);
}

void THardware::SetWireWay(int mode) {
    TWdmDriver *d = Driver;
    if (!d)
        return;
    if (mode == 0)
        d->ModifyPortBits(PortWire, 0, BitWayUp | BitWayDown);
    else if (mode == 1)
        d->ModifyPortBits(PortWire, BitWayUp, 0);
    else
        d->ModifyPortBits(PortWire, BitWayDown, BitWayUp);
}

bool THardware::IsGeneratorOn() const {
    TWdmDriver *d = Driver;
    // The shadow holds what was last sent, so this tells the commanded state and not a measured
    // one.
    return d && (d->ReadShadowPort(PortSpeed) & BitGenerator) != 0;
}

bool THardware::IsReady() const {
    TWdmDriver *d = Driver;
    return !d || d->IsReady();
}

bool THardware::IsPowerPresent() const {
    TWdmDriver *d = Driver;
    return !d || (d->ReadPort(PortWire) & BitPower) != 0;
}

bool THardware::IsWireError() const {
    TWdmDriver *d = Driver;
    return !d || (d->ReadPort(PortCurrent) & BitWireError) != 0;
}

int THardware::DrumPositionInput() const {
    TWdmDriver *d = Driver;
    return d && (d->ReadPort(PortWire) & BitDrum) != 0 ? 1 : 0;
}

bool THardware::IsWireBroken() const {
    TWdmDriver *d = Driver;
    return d && (d->ReadPort(PortWire) & BitWireOk) == 0;
}

uint16_t THardware::RefreshPort(int index) {
    return index >= 0 && index < RegisterCount ? RefreshPorts[index] : 0;
}

int THardware::RefreshRegister(int index) {
    TWdmDriver *d = Driver;
    // The unchanged index makes the caller's next call retry the same register, so a busy moment
    // skips none.
    if (!d || d->RegisterWriteBusy.load() != 0)
        return index;
    if (index < 0 || index >= RegisterCount)
        return 0;
    // Rewriting under the port lock sends the shadow as it is at that moment, so a refresh can
    // never put back a value that another thread has just replaced.
    d->ModifyPortBits(RefreshPorts[index], 0, 0);
    return index + 1 < RegisterCount ? index + 1 : 0;
}
