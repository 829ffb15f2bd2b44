/*
 * Turns the current E-parameter set into register codes and writes them to the driver. Output
 * entries mostly run through sequence, which holds sequence_ for the whole operation and mutex_
 * except during pauses, so getters and switch-offs get in while other sequences wait. A stop
 * raises stops_; a sequence that finds the count changed after a pause sets abandoned_, and its
 * remaining steps write nothing. The lower-case methods expect mutex_ to be held, and those that
 * pause must run inside sequence. Jobs from PostOutput also drop out when a stop came after they
 * were posted.
 */
#include "machine/EparPort.h"

#include "machine/Global.h"
#include "machine/WdmDriver.h"
#include "platform/Clock.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint8_t BitRelay = 0x80;
constexpr uint8_t CurrentBits = 0x79; // bits 0, 3, 4, 5, 6: all off when set
// Active low, like the drive bit of the wire register: SetCurrentSwitch2 clears it for on.
constexpr uint8_t BitCurrent2 = 0x04;
constexpr uint8_t BitWireSpeedLow = 0x02;
constexpr uint8_t BitWireSpeedHigh = 0x08;
constexpr uint8_t BitWireDrive = 0x04; // clear = running
constexpr uint8_t BitWayUp = 0x10;     // active low
constexpr uint8_t BitVoltageOff = 0x80;
constexpr uint8_t VoltageBits = 0x7F;
// Both bits are switched together; outputVoltage tests just BitOutputOn to learn whether the
// output is on.
constexpr uint8_t OutputBits = 0x30;
constexpr uint8_t BitOutputOn = 0x10;
constexpr uint8_t BitFan = 0x02;

// Indexed by I_Max. Entry 0 has no zero bit and selects nothing; entries 1 to 5 have one zero
// each, at bits 3, 4, 5, 6 and 0, which is the switch that outputCurrent pulls low.
constexpr uint8_t CurrentMasks[6] = {0xFF, 0xF7, 0xEF, 0xDF, 0xBF, 0xFE};
// Indexed by the speed level 0 to 10: a higher level has a smaller divisor and so a faster feed.
constexpr int SpeedDivisors[11] = {1024, 192, 96, 40, 20, 12, 8, 6, 4, 2, 1};

// Clamped before the cast, because a wider value would wrap to an unrelated code.
uint8_t clampByte(double value) {
    return static_cast<uint8_t>(std::clamp<int64_t>(Round(value), 0, 255));
}

std::string folderFile(const std::string &folder, const char *name) {
    if (folder.empty())
        return name;
    const char last = folder.back();
    return last == '/' || last == '\\' ? folder + name : folder + "/" + name;
}

// The stop count when the job that runs on this thread was posted (PostOutput's worker only).
struct TPostedJob {
    // Tells which port the count belongs to: an operation on another port from the same thread
    // takes its own current count.
    const TEparPort *Port = nullptr;
    uint32_t Stops = 0;
};
thread_local TPostedJob postedJob;

} // namespace

// Raises the driver's busy counter for a scope; nested scopes keep it raised until the outermost
// one ends.
class TEparPort::TBusyGuard {
public:
    explicit TBusyGuard(TWdmDriver *driver) : driver_(driver) {
        if (driver_)
            driver_->RegisterWriteBusy.fetch_add(1);
    }
    ~TBusyGuard() {
        if (driver_)
            driver_->RegisterWriteBusy.fetch_sub(1);
    }
    TBusyGuard(const TBusyGuard &) = delete;
    TBusyGuard &operator=(const TBusyGuard &) = delete;

private:
    // Kept from the constructor because SetDriver may change Driver during a pause; the count must
    // fall on the driver where it rose.
    TWdmDriver *driver_;
};

// ---- Codes ---------------------------------------------------------------------------------

uint8_t TEparPort::PulseWidthCode(uint16_t pulOn) {
    // Below 100 the code is the value itself, so 99 gives 0x63. From 100 on, bit 7 marks steps of
    // 5: 100 gives 0x80, 150 gives 0x8A, and 735 reaches the longest code 0xFF.
    if (pulOn < 100)
        return static_cast<uint8_t>(pulOn & 0x7F);
    // The coarse scale has 7 bits; a longer time keeps the longest code instead of wrapping.
    return static_cast<uint8_t>(std::min((pulOn - 100) / 5, 0x7F) | 0x80);
}

// Values above 5 use the last entry, so no I_Max can read past the table.
uint8_t TEparPort::CurrentMask(uint16_t iMax) {
    return CurrentMasks[std::min<uint16_t>(iMax, 5)];
}

// The code falls by one for each full 10 of voltage: 0 gives 127, 100 gives 117 and 1270 gives 0.
uint8_t TEparPort::VoltageCode(uint16_t voltage) {
    // 7 bits of code: a voltage beyond 1270 must not reach bit 7, which switches the output off.
    return static_cast<uint8_t>(127 - std::min(voltage / 10, 127));
}

// Level 3 has divisor 40, so the base is 39; at 50 percent it doubles to 78. Level 10 gives 0 at
// any percentage. A percentage of 0 or less leaves the base unscaled, which also avoids a division
// by zero.
int32_t TEparPort::FeedDivisor(int speed, int percent) {
    const int divisor = SpeedDivisors[std::clamp(speed, 0, 10)] - 1;
    const double factor = percent > 0 ? 100.0 / percent : 1.0;
    return static_cast<int32_t>(Round(divisor * factor));
}

// The sign of the height is dropped. A height of 0 gives 4.67, rounded to 5, and 100000 gives 13.
uint8_t TEparPort::HeightFactorCode(double taperHeightUm) {
    const double g = std::fabs(taperHeightUm) / 1000.0;
    return clampByte((g * 8 + 400) * 12.5 / 1200 + 0.5);
}

// 640 gives 100; from 1632 on the code stays at 255, and a negative speed gives 0.
uint8_t TEparPort::ShortBackCode(int shortBackSpeed) {
    return clampByte(shortBackSpeed / 6.4);
}

// ---- Construction --------------------------------------------------------------------------

TEparPort::TEparPort() {
    InitEparRecord(Current);
    Saved = Current;
    LastWireSpeed = Current.W_Sp;
}

TEparPort::~TEparPort() {
    {
        // The stop makes waiting jobs return at once and a pausing one give up. The lock must be
        // released before the queue is reset, since a job coming out of its pause needs mutex_ to
        // finish.
        std::lock_guard<std::mutex> lock(mutex_);
        markStop();
    }
    // The running job ends before the driver link goes.
    queue_.reset();
    std::lock_guard<std::mutex> lock(mutex_);
    Driver = nullptr;
}

// Takes just mutex_, so it can act during a pause; the sequence then finds a null driver and
// abandons its work.
void TEparPort::SetDriver(TWdmDriver *driver) {
    std::lock_guard<std::mutex> lock(mutex_);
    Driver = driver;
}

void TEparPort::ResetPercent() {
    SetPercent(100);
}

void TEparPort::SetPercent(int percent) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only stored here; the feed changes with the next outputSpeed.
    Percent = percent;
}

int TEparPort::GetPercent() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return Percent;
}

// ---- Lists ---------------------------------------------------------------------------------

void TEparPort::LoadLibraries(const std::string &appFolder) {
    // Read outside the lock; the files may be large and the cut must not wait for them.
    TEparList list;
    // The first file wins when both hold the same E number, because FindNumber returns the
    // earliest record. A file that cannot be loaded adds nothing and does not stop the other.
    list.LoadLibraryFile(folderFile(appFolder, "System\\PVM1Epar.jq"), true);
    list.LoadLibraryFile(folderFile(appFolder, "System\\User.jq"), true);
    std::lock_guard<std::mutex> lock(mutex_);
    Library = std::move(list);
}

// Also puts the current and the saved set back to the initial values, without writing them to the
// driver.
void TEparPort::LoadLibrariesOnly(const std::string &appFolder) {
    LoadLibraries(appFolder);
    TEparRecord init;
    InitEparRecord(init);
    std::lock_guard<std::mutex> lock(mutex_);
    Current = Saved = init;
}

void TEparPort::LoadJobFile(const std::string &appFolder) {
    TEparList list;
    // The result is not needed: after a failed load the empty list still replaces JobList, so no
    // sets of the previous job remain.
    list.LoadTextFile(folderFile(appFolder, "Temp\\Eparam.txt"));
    std::lock_guard<std::mutex> lock(mutex_);
    JobList = std::move(list);
}

// ---- Current set ---------------------------------------------------------------------------

int TEparPort::GetParam(int index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    switch (index) {
    case 0:
        return Current.W_Sp;
    case 1:
        return Current.I_Max;
    case 2:
        return Current.Pul_On;
    case 3:
        return Current.P_Ratio;
    case 4:
        return Current.Voltage;
    case 5:
        return Current.Auxiliary;
    case 6:
        return Current.Speed;
    case 7:
        return Current.ENumber;
    default:
        return 0;
    }
}

// Changes the set in memory; the registers follow with the next output call. Values are cut to 16
// bits, so 65537 becomes 1, and an unknown index is ignored.
void TEparPort::SetParam(int index, int value) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto word = static_cast<uint16_t>(value);
    switch (index) {
    case 0:
        Current.W_Sp = word;
        break;
    case 1:
        Current.I_Max = word;
        break;
    case 2:
        Current.Pul_On = word;
        break;
    case 3:
        Current.P_Ratio = word;
        break;
    case 4:
        Current.Voltage = word;
        break;
    case 5:
        Current.Auxiliary = word;
        break;
    case 6:
        Current.Speed = word;
        break;
    case 7:
        Current.ENumber = static_cast<int16_t>(value);
        break;
    default:
        break;
    }
}

TEparRecord TEparPort::GetCurrent() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return Current;
}

void TEparPort::SaveParams() {
    std::lock_guard<std::mutex> lock(mutex_);
    Saved = Current;
}

TEparRecord TEparPort::GetSaved() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return Saved;
}

void TEparPort::RestoreParams() {
    // The copy is made inside the sequence, so this restore cannot swap the set under another
    // sequence that is pausing. A posted restore overtaken by a stop leaves Current as it was.
    sequence([this] {
        Current = Saved;
        apply();
    });
}

// ---- Look-ups ------------------------------------------------------------------------------

void TEparPort::FindParams(int number, TEparRecord &record) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The library goes before the job list here, the reverse of SelectParams. A match that carries
    // NoENumber counts as not found. When both searches fail, the record holds the initial set,
    // which FindNumber fills in.
    if (!Library.FindNumber(number, record) || record.ENumber == NoENumber)
        JobList.FindNumber(number, record);
}

void TEparPort::SelectParams(int number) {
    // Sets of the loaded job take precedence over library sets with the same number. Current is
    // overwritten even when neither list has the number, then with the initial set.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!JobList.FindNumber(number, Current) || Current.ENumber == NoENumber)
        Library.FindNumber(number, Current);
}

bool TEparPort::InLibrary(int number) const {
    std::lock_guard<std::mutex> lock(mutex_);
    TEparRecord record;
    return Library.FindNumber(number, record) && record.ENumber != NoENumber;
}

void TEparPort::ListNumbers(std::vector<std::string> &strings) const {
    std::lock_guard<std::mutex> lock(mutex_);
    strings.clear();
    for (const TEparList *list : {&Library, &JobList}) {
        TEparRecord record;
        for (int i = 0; i < list->Count(); ++i) {
            // Library numbers come before job numbers, and a number found in both lists appears
            // twice. Negative numbers are left out; 7 is listed as 007.
            list->GetRecord(i, record);
            if (record.ENumber >= 0)
                strings.push_back(Format("%0.3d", record.ENumber));
        }
    }
}

// ---- Output: public entries ----------------------------------------------------------------

void TEparPort::Apply() {
    sequence([this] { apply(); });
}

void TEparPort::OutputWireSpeed() {
    sequence([this] { outputWireSpeed(); });
}

void TEparPort::OutputCurrent() {
    sequence([this] { outputCurrent(); });
}

void TEparPort::ClearCurrent() {
    {
        // Takes mutex_ but not sequence_, so it can cut in while another sequence pauses. The stop
        // is marked before the driver is tested, so pending jobs are dropped even with no driver.
        std::lock_guard<std::mutex> lock(mutex_);
        markStop();
        if (!Driver)
            return;
        TBusyGuard busy(Driver);
        Driver->ModifyPortBits(PortCurrent, 0, CurrentBits);
    }
    // The switches settle before the caller goes on; no lock is held meanwhile.
    Sleep(100);
}

void TEparPort::OutputPulseWidth() {
    sequence([this] { outputPulseWidth(); });
}

void TEparPort::OutputPulseRatio() {
    sequence([this] { outputPulseRatio(); });
}

void TEparPort::OutputVoltage() {
    sequence([this] { outputVoltage(); });
}

void TEparPort::OutputAuxiliary() {
    sequence([this] { outputAuxiliary(); });
}

void TEparPort::OutputSpeed(int speed) {
    sequence([this, speed] { outputSpeed(speed); });
}

void TEparPort::OutputCurrentSpeed() {
    sequence([this] { outputSpeed(Current.Speed); });
}

void TEparPort::SetGeneratorOutput(bool on) {
    if (on) {
        sequence([this] { setGeneratorOutput(true); });
        return;
    }
    // Switching off does not queue behind a running sequence; it gets in at the next pause.
    // Switching on waits its turn.
    std::lock_guard<std::mutex> lock(mutex_);
    setGeneratorOutput(false);
}

void TEparPort::SetFan(bool on) {
    if (on) {
        sequence([this] { setFan(true); });
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    setFan(false);
}

void TEparPort::SetHighVoltage(bool on) {
    if (on) {
        sequence([this] { setHighVoltage(true); });
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Unlike switching off the fan or the generator output, this counts as a stop: a pausing
    // sequence ends and jobs already posted are dropped.
    markStop();
    setHighVoltage(false);
}

void TEparPort::SetCurrentSwitch2(bool on) {
    sequence([&] {
        if (!Driver)
            return;
        TBusyGuard busy(Driver);
        Driver->ModifyPortBits(PortCurrent, on ? BitCurrent2 : 0, on ? 0 : BitCurrent2);
    });
}

void TEparPort::SetWireWayUp() {
    sequence([&] {
        if (!Driver)
            return;
        TBusyGuard busy(Driver);
        Driver->ModifyPortBits(PortWire, BitWayUp, 0);
    });
}

void TEparPort::OutputHeightFactor() {
    sequence([&] {
        if (!Driver)
            return;
        TTaperGeometry geometry;
        GetTaperGeometry(geometry);
        TBusyGuard busy(Driver);
        Driver->WritePort(PortHeight, HeightFactorCode(geometry.G2), 1);
    });
}

void TEparPort::OutputShortBackSpeed() {
    sequence([&] {
        if (!Driver)
            return;
        TBusyGuard busy(Driver);
        Driver->WritePort(PortShortBack, ShortBackCode(GetShortBackSpeed()), 1);
    });
}

bool TEparPort::IsWireRunning() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return isWireRunning();
}

void TEparPort::HoldMotion(bool release) {
    sequence([this, release] { holdMotion(release); });
}

void TEparPort::PostOutput(std::function<void(TEparPort &)> job) {
    if (!job)
        return;
    // Read when the job is posted, not when it runs, so a stop that comes while it waits in the
    // queue cancels it.
    const uint32_t stops = stops_.load();
    queue_->Post([this, stops, job = std::move(job)] {
        if (stops_.load() != stops)
            return;
        // Its operations are measured against the post, not against their own start: one that
        // waited for another operation while a stop came must not run after the stop.
        postedJob = TPostedJob{this, stops};
        job(*this);
        // Cleared after the job, so that the thread does not carry an old stop count into later
        // work.
        postedJob = TPostedJob{};
    });
}

bool TEparPort::WaitOutputs(uint32_t timeoutMs) {
    return queue_->WaitIdle(timeoutMs);
}

int TEparPort::GetHoldCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return HoldCount;
}

bool TEparPort::IsHighVoltageApplied() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return HighVoltageApplied;
}

int TEparPort::GetLastVoltage() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return LastVoltage;
}

int TEparPort::GetLastWireSpeed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return LastWireSpeed;
}

// ---- Output: the work, under sequence_ and mutex_ ------------------------------------------

void TEparPort::sequence(const std::function<void()> &body) {
    // The order is sequence_ first, then mutex_. Neither may be taken again by the same thread, so
    // a body calls the lower-case methods; a public entry such as Apply would block on itself.
    std::lock_guard<std::mutex> order(sequence_);
    std::unique_lock<std::mutex> lock(mutex_);
    // A direct call takes the count only once it has both locks, so an earlier stop does not
    // cancel it. A posted job brings the count from its posting and returns here if a stop came
    // since.
    sequenceStops_ = postedJob.Port == this ? postedJob.Stops : stops_.load();
    if (stops_.load() != sequenceStops_)
        return;
    // Lends the lock to pause, which must release exactly this one.
    held_ = &lock;
    abandoned_ = false;
    body();
    held_ = nullptr;
}

// Releases mutex_ for the wait but leaves sequence_ locked, so a stop can act and no other
// sequence can start. On false the caller must not write its next step; abandoned_ stays set until
// the next sequence begins.
bool TEparPort::pause(uint32_t ms) {
    held_->unlock();
    Sleep(ms);
    held_->lock();
    if (stops_.load() != sequenceStops_ || !Driver)
        abandoned_ = true;
    return !abandoned_;
}

// Called with mutex_ held, so a sequence that gets the lock back after its pause is sure to see
// the new count.
void TEparPort::markStop() {
    ++stops_;
}

void TEparPort::apply() {
    if (!Driver || abandoned_)
        return;
    // One busy span for the whole set: the refresh must not rewrite a register between steps.
    TBusyGuard busy(Driver);
    // Taken before the first change and released on both ways out below, so the hold count stays
    // balanced.
    holdMotion(false);
    outputWireSpeed();
    // Both registers are read before the output is switched off below; afterwards the previous
    // state could no longer be told from them.
    const uint8_t voltage = Driver->ReadShadowPort(PortVoltage);
    const uint8_t output = Driver->ReadShadowPort(PortOutput);
    // The pulse and current change with the generator output off; then it returns as it was.
    setFan(false);
    setGeneratorOutput(false);
    outputPulseWidth();
    outputCurrent();
    if (abandoned_) {
        // A cut stop came during the pause: the output stays as the stop left it.
        holdMotion(true);
        return;
    }
    // Written back with its off bit as it was, and before outputVoltage, which reads both
    // registers again to choose its steps.
    Driver->WritePort(PortVoltage, voltage, 1);
    // Only the output bits: the speed level shares the register, and the driver and the jog change
    // it meanwhile (outputCurrent pauses).
    Driver->ModifyPortBits(PortOutput, OutputBits, output & OutputBits);
    outputPulseRatio();
    outputVoltage();
    outputAuxiliary();
    outputSpeed(Current.Speed);
    // Reached after a stop as well: the steps above then return without writing, but the hold must
    // still be released.
    holdMotion(true);
}

// Holds nest. The first one closes the motion gate (0 to 1), a second just counts (1 to 2), and
// the gate opens again when the last release brings the count back to 0. Outside a cut no hold is
// taken.
void TEparPort::holdMotion(bool release) {
    if (!Driver)
        return;
    if (!release) {
        if (!IsCutRunning())
            return;
        if (HoldCount <= 0) {
            HoldCount = 0;
            Driver->SetMotionGate(false);
        }
        ++HoldCount;
        return;
    }
    // A hold taken during the cut is released even when the cut ended meanwhile, so that the
    // count does not stay raised into the next cut.
    if (!IsCutRunning() && HoldCount <= 0)
        return;
    // During a cut a release without a hold takes the count from 0 to -1; the gate is opened and
    // the count put back to 0.
    --HoldCount;
    if (HoldCount <= 0) {
        Driver->SetMotionGate(true);
        HoldCount = 0;
    }
}

bool TEparPort::isWireRunning() const {
    return Driver && (Driver->ReadShadowPort(PortWire) & BitWireDrive) == 0;
}

void TEparPort::outputWireSpeed() {
    if (!Driver || abandoned_)
        return;
    TBusyGuard busy(Driver);
    // Levels outside 1 to 4 take the nearest end, so 0 runs as 1. Level 1 sets both speed bits and
    // level 4 none.
    const uint16_t level = std::clamp<uint16_t>(Current.W_Sp, 1, 4);
    uint8_t wire = 0;
    switch (level) {
    case 1:
        wire |= BitWireSpeedLow | BitWireSpeedHigh;
        break;
    case 2:
        wire |= BitWireSpeedHigh;
        break;
    case 3:
        wire |= BitWireSpeedLow;
        break;
    default:
        break;
    }
    // An equal level is skipped only while the wire runs; for a stopped wire the bits are written
    // every time.
    const bool running = isWireRunning();
    if (running && level == LastWireSpeed)
        return;
    // Each register is changed in one step under the driver's port lock: pump, tension, wire way and
    // the speed level share these registers and other threads switch them meanwhile.
    Driver->ModifyPortBits(PortWire, BitWireSpeedLow | BitWireSpeedHigh, wire);
    // The drive is asserted again after a speed change of the running wire.
    if (running)
        Driver->SetWireRun(true);
    Driver->ModifyPortBits(PortCurrent, 0, 0);
    Driver->ModifyPortBits(PortOutput, 0, 0);
    LastWireSpeed = level;
}

void TEparPort::outputCurrent() {
    if (!Driver || abandoned_)
        return;
    TBusyGuard busy(Driver);
    // The second argument of ModifyPortBits clears bits and the third sets them. For I_Max 1 the
    // mask 0xF7 clears 0x08 and sets 0x71, so one switch is on and the other four are off; bits
    // outside CurrentBits are left alone.
    const uint8_t mask = CurrentMask(Current.I_Max);
    Driver->ModifyPortBits(PortCurrent, static_cast<uint8_t>(~mask), CurrentBits & mask);
    // The result is not tested here: a stop sets abandoned_, which apply checks before it restores
    // the output.
    pause(100);
}

void TEparPort::outputPulseWidth() {
    if (!Driver || abandoned_)
        return;
    TBusyGuard busy(Driver);
    Driver->WritePort(PortPulseOn, PulseWidthCode(Current.Pul_On), 1);
}

void TEparPort::outputPulseRatio() {
    if (!Driver || abandoned_)
        return;
    TBusyGuard busy(Driver);
    // The register takes the low byte, so a ratio of 300 is written as 44.
    Driver->WritePort(PortRatio, static_cast<uint8_t>(Current.P_Ratio & 0xFF), 1);
}

void TEparPort::outputAuxiliary() {
    if (!Driver || abandoned_)
        return;
    TBusyGuard busy(Driver);
    Driver->WritePort(PortAuxiliary, static_cast<uint8_t>(Current.Auxiliary & 0xFF), 1);
}

// Disables the voltage and the generator output, waits SwitchOverMs, then writes the given
// register value with its off bit cleared. Needs a driver and a running sequence, since it pauses.
// False means that the caller must stop without recording the new voltage.
bool TEparPort::switchOver(uint8_t voltageShadow) {
    Driver->WritePort(PortVoltage, voltageShadow | BitVoltageOff, 1);
    setGeneratorOutput(false);
    // After a stop the voltage output stays disabled.
    if (!pause(SwitchOverMs))
        return false;
    Driver->WritePort(PortVoltage, voltageShadow & VoltageBits, 1);
    return true;
}

void TEparPort::outputVoltage() {
    if (!Driver || abandoned_)
        return;
    TBusyGuard busy(Driver);
    const uint16_t v = Current.Voltage;
    // Taken before any switching, because switchOver changes both registers and the steps below
    // need the earlier state.
    const uint8_t b = Driver->ReadShadowPort(PortVoltage);
    const bool outputOn = (Driver->ReadShadowPort(PortOutput) & BitOutputOn) != 0;
    if (v == HighVoltage) {
        if (GetCutPowerOn()) {
            setHighVoltage(true);
            // The switch-over is made once per change to high voltage. If a stop cuts it short,
            // the flag stays false and the next call repeats it.
            if (!HighVoltageApplied) {
                if (!switchOver(b))
                    return;
                HighVoltageApplied = true;
            }
        }
    } else {
        if (GetCutPowerOn()) {
            setHighVoltage(false);
            // LastVoltage has to tell whether high voltage was in use, because setHighVoltage has
            // just cleared HighVoltageApplied.
            if (LastVoltage == HighVoltage && !switchOver(b))
                return;
        }
        const uint8_t code = VoltageCode(v);
        // The old code is first written with the off bit, so the output is already disabled when
        // the code changes.
        Driver->WritePort(PortVoltage, b | BitVoltageOff, 1);
        if (outputOn) {
            if (!pause(100))
                return;
            Driver->WritePort(PortVoltage, code, 1);
            if (!pause(500))
                return;
            Driver->ModifyPortBits(PortVoltage, BitVoltageOff, 0);
        } else {
            // With the output off, the new code is stored behind the off bit: 100 is written as
            // 0xF5. Switching the generator on later clears just that bit and so uses the stored
            // code.
            Driver->WritePort(PortVoltage, code | BitVoltageOff, 1);
        }
    }
    // Not reached when a pause was cut short, so the next call still sees the earlier voltage and
    // switches over again if needed.
    LastVoltage = v;
}

void TEparPort::outputSpeed(int speed) {
    if (!Driver || abandoned_)
        return;
    TBusyGuard busy(Driver);
    // Uses the speed passed in, not the one in Current, scaled by the percentage in force at this
    // moment.
    Driver->SetFeedDivisor(FeedDivisor(speed, Percent));
}

void TEparPort::setGeneratorOutput(bool on) {
    // abandoned_ is not tested, because the off path also runs outside a sequence, where the flag
    // belongs to some earlier one.
    if (!Driver)
        return;
    TBusyGuard busy(Driver);
    if (on) {
        Driver->ModifyPortBits(PortVoltage, BitVoltageOff, 0);
        Driver->ModifyPortBits(PortOutput, 0, OutputBits);
    } else {
        Driver->ModifyPortBits(PortVoltage, 0, BitVoltageOff);
        Driver->ModifyPortBits(PortOutput, OutputBits, 0);
    }
}

void TEparPort::setFan(bool on) {
    // In fan mode zero a request to switch off is ignored, while switching on still works.
    if (!Driver || (!on && IsFanModeZero()))
        return;
    TBusyGuard busy(Driver);
    Driver->ModifyPortBits(PortSystem, on ? 0 : BitFan, on ? BitFan : 0);
}

void TEparPort::setHighVoltage(bool on) {
    if (!Driver)
        return;
    TBusyGuard busy(Driver);
    // Switching on moves just the relay; outputVoltage sets HighVoltageApplied after its
    // switch-over has finished. Switching off clears the flag at once.
    Driver->ModifyPortBits(PortRelay, on ? 0 : BitRelay, on ? BitRelay : 0);
    if (!on)
        HighVoltageApplied = false;
}
