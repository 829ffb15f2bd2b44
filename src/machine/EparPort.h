// TEparPort: turns an E-parameter set into the spark generator's byte registers on the card and the
// feed divisor of the cut; keeps the current and a saved set, a feed percentage, the sets of the
// E-parameter libraries and those defined by the program being cut.
// Unwired (no card) it keeps and answers its sets but writes nothing.
//
// Threads: the main and cutting threads call it at once. An output operation (Apply, the Output*
// routines, the switch-ons) runs whole under a sequence lock, so two register updates never
// interleave; its pauses (100 ms, 500 ms, the 3000 ms high-voltage switch-over) block only the
// thread that runs it. The pauses let go of the data lock, so reading or changing the sets never
// waits for them. The switch-offs (generator output, fan and high voltage off, ClearCurrent) never
// wait for a running operation: they go to the card at once. The high-voltage off and ClearCurrent
// are the stops of a cut: an operation running meanwhile writes nothing more (it only lets go of
// the motion gate) and queued outputs are dropped.
// The main thread must not wait for a pause: it hands its outputs to PostOutput, whose worker runs
// them in order. While it writes, the driver's RegisterWriteBusy counter is raised so that
// THardware's register refresh keeps away. SetDriver runs at start-up before other threads use the
// object.
#pragma once

#include "machine/EparList.h"
#include "machine/WdmDef.h"
#include "platform/WorkQueue.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TWdmDriver;

class TEparPort {
public:
    // Generator registers.
    static constexpr uint16_t PortRelay = 0x226;     // bit 7: high-voltage relay
    static constexpr uint16_t PortCurrent = 0x228;   // current switches, active low
    static constexpr uint16_t PortWire = 0x229;      // wire speed bits 1, 3; drive bit 2; way up bit 4
    static constexpr uint16_t PortHeight = 0x230;    // height factor
    static constexpr uint16_t PortShortBack = 0x231; // short-circuit back-off speed
    static constexpr uint16_t PortPulseOn = 0x232;
    static constexpr uint16_t PortRatio = 0x233;
    static constexpr uint16_t PortVoltage = 0x234; // bits 0-6 code, bit 7 output disabled
    static constexpr uint16_t PortOutput = 0x236;  // bits 4, 5: generator output
    static constexpr uint16_t PortAuxiliary = 0x237;
    static constexpr uint16_t PortSystem = 0x238; // bit 1: fan

    // The voltage that selects the high-voltage mode, and the pause of its switch-over.
    static constexpr uint16_t HighVoltage = 200;
    static constexpr uint32_t SwitchOverMs = 3000;

    TEparPort();
    ~TEparPort();
    TEparPort(const TEparPort &) = delete;
    TEparPort &operator=(const TEparPort &) = delete;

    void SetDriver(TWdmDriver *driver);

    // Feed percentage: 100 after creation; 50 doubles the feed divisor. A value of 0 or less
    // leaves the divisor unscaled.
    void ResetPercent();
    void SetPercent(int percent);
    int GetPercent() const;

    // ---- Lists ---------------------------------------------------------------------------------
    // Reloads the libraries "System\PVM1Epar.jq" and "System\User.jq" of the program folder, every
    // set with Voltage 100 and Auxiliary 0.
    void LoadLibraries(const std::string &appFolder);
    // LoadLibraries, then the current and saved sets become the initial set.
    void LoadLibrariesOnly(const std::string &appFolder);
    // Reloads the program's sets from "Temp\Eparam.txt" of the program folder.
    void LoadJobFile(const std::string &appFolder);

    // ---- Current set ---------------------------------------------------------------------------
    // Index 0 W_Sp, 1 I_Max, 2 Pul_On, 3 P_Ratio, 4 Voltage, 5 Auxiliary, 6 Speed, 7 E number;
    // any other index answers 0 / changes nothing. Nothing is written to the card.
    int GetParam(int index) const;
    void SetParam(int index, int value);
    TEparRecord GetCurrent() const;
    void SaveParams();
    // What RestoreParams will make current: a restore posted to the worker has not run yet when
    // the main thread shows its result.
    TEparRecord GetSaved() const;
    // The saved set becomes current and is applied.
    void RestoreParams();

    // ---- Look-ups ------------------------------------------------------------------------------
    // The libraries first, then the program's sets; the initial set when neither has it.
    void FindParams(int number, TEparRecord &record) const;
    // The program's sets first, then the libraries; the result becomes current (not applied).
    void SelectParams(int number);
    bool InLibrary(int number) const;
    // "%0.3d" of every non-negative E number of the libraries, then of the program's sets.
    void ListNumbers(std::vector<std::string> &strings) const;

    // ---- Output --------------------------------------------------------------------------------
    // Writes the whole current set; the motion gate is held meanwhile during a cut.
    void Apply();
    void OutputWireSpeed();
    void OutputCurrent();
    // All current switches off, then 100 ms.
    void ClearCurrent();
    void OutputPulseWidth();
    void OutputPulseRatio();
    void OutputVoltage();
    void OutputAuxiliary();
    // Feed divisor of speed level 0..10, scaled by the percentage.
    void OutputSpeed(int speed);
    void OutputCurrentSpeed();

    void SetGeneratorOutput(bool on);
    // An off request is ignored while the fan mode is zero.
    void SetFan(bool on);
    // Off also forgets that the high-voltage switch-over ran.
    void SetHighVoltage(bool on);
    void SetCurrentSwitch2(bool on);
    void SetWireWayUp();
    // From the taper geometry (cut start).
    void OutputHeightFactor();
    // From the short-circuit back-off setting (cut start).
    void OutputShortBackSpeed();

    // Runs `job` on the port's worker, after the jobs posted before it; dropped when a cut stop
    // (SetHighVoltage off or ClearCurrent) comes between the post and its turn.
    void PostOutput(std::function<void(TEparPort &)> job);
    // Waits (real time, bounded) until every posted job has run; true when none is left.
    bool WaitOutputs(uint32_t timeoutMs);

    // True when the wire drive runs (shadow of 0x229 bit 2 clear); false without a card.
    bool IsWireRunning() const;
    // Nested hold of the motion gate, only while a cut runs: the first hold closes the gate, the
    // release of the last opens it. A release without a hold opens it and leaves the count at 0.
    void HoldMotion(bool release);

    // State for the service pages and tests.
    int GetHoldCount() const;
    bool IsHighVoltageApplied() const;
    int GetLastVoltage() const;
    int GetLastWireSpeed() const;

    // Register codes of the current set's fields.
    static uint8_t PulseWidthCode(uint16_t pulOn);
    static uint8_t CurrentMask(uint16_t iMax);
    static uint8_t VoltageCode(uint16_t voltage);
    // Feed divisor of a speed level at a percentage.
    static int32_t FeedDivisor(int speed, int percent);
    static uint8_t HeightFactorCode(double taperHeightUm);
    static uint8_t ShortBackCode(int shortBackSpeed);

private:
    class TBusyGuard;

    // Runs `body` as one output operation: under the sequence lock and the data lock.
    void sequence(const std::function<void()> &body);
    // A pause inside an operation: the data lock is let go meanwhile. False when a cut stop came
    // during it (the operation then writes nothing more).
    bool pause(uint32_t ms);
    // A cut stop: operations running or queued write nothing more. Under mutex_.
    void markStop();

    void holdMotion(bool release);
    void outputWireSpeed();
    void outputCurrent();
    void outputPulseWidth();
    void outputPulseRatio();
    void outputVoltage();
    void outputAuxiliary();
    void outputSpeed(int speed);
    void setGeneratorOutput(bool on);
    void setFan(bool on);
    void setHighVoltage(bool on);
    bool switchOver(uint8_t voltageShadow);
    void apply();
    bool isWireRunning() const;

    std::mutex sequence_;
    mutable std::mutex mutex_;
    std::unique_lock<std::mutex> *held_ = nullptr; // data lock of the running operation
    std::atomic<uint32_t> stops_{0};               // cut stops so far
    uint32_t sequenceStops_ = 0;                   // stops_ when the running operation began
    bool abandoned_ = false;                       // a stop came during the running operation
    TWdmDriver *Driver = nullptr;
    TEparRecord Current;
    TEparRecord Saved;
    int HoldCount = 0;
    int Percent = 100;
    TEparList Library;
    TEparList JobList;
    uint16_t LastWireSpeed = 0;
    bool HighVoltageApplied = false;
    int32_t LastVoltage = 0;
    std::unique_ptr<TWorkQueue> queue_ = std::make_unique<TWorkQueue>();
};
