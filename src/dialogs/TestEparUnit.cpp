/*
 * Keeps the eight field texts of the discharge test and moves them between the dialog, the
 * generator port and the ini file. Changes run through SetText, which marks a field whose text
 * differs, and Apply uses those marks to decide what to write. Field 0 is the E number, so port
 * parameter i belongs to field i + 1 throughout. Open must run first, since it saves the port's
 * set that Close restores in mode 0. Output to the generator is mostly handed to the port with
 * PostOutput, after the parameters have been set.
 */
#include "dialogs/TestEparUnit.h"

#include "machine/EparPort.h"
#include "machine/Hardware.h"
#include "machine/MachineObjects.h"
#include "machine/Panel.h"
#include "machine/PassStore.h"
#include "mainwindow/frame/TestEparValues.h"
#include "mainwindow/run/SetEparUnit.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include <algorithm>

namespace {

constexpr int PulseIndexSplit = 35; // the last step below the high-current range

// Numbers are padded here before they are looked up in names_, where the comparison is by text.
std::string eNumberText(int number) {
    return Format("%0.3d", number);
}

} // namespace

void TTestEpar::Open(int mode) {
    port_.ListNumbers(names_);
    // The set is saved before anything is written, so that Close can bring it back in mode 0.
    port_.SaveParams();
    mode_ = mode;
    if (mode_ == 1) {
        enterTestMode();
        texts_[tfENo] = eNumberText(NoENumber);
        // A hand-edited file goes out only after the check.
        const TIniFile ini(ResolvePath("JQVidu.ini"));
        const std::array<int, 7> values = ReadTestEparSettings(ini).AsArray();
        for (size_t i = 0; i < values.size(); ++i) {
            texts_[i + 1] = std::to_string(values[i]);
            port_.SetParam(int(i), values[i]);
        }
        port_.PostOutput([](TEparPort &port) { port.Apply(); });
        // In mode 1 the power switch is offered only if the wire is running when the dialog opens;
        // mode 0 keeps the default, shown.
        powerShown_ = port_.IsWireRunning();
    } else {
        showSet(port_.GetParam(7));
    }
    // showSet goes through SetText and leaves marks; they are cleared so that a freshly opened
    // dialog shows nothing as changed.
    changed_.fill(false);
}

// Mode 1 saves the texts and returns, leaving the generator with the values it has. Mode 0 turns
// the output and the fan off before the saved set goes back.
void TTestEpar::Close() {
    if (mode_ == 1) {
        TIniFile ini(ResolvePath("JQVidu.ini"));
        for (size_t i = 0; i < TestEparKeys.size(); ++i)
            ini.WriteString(TestEparSection, TestEparKeys[i], texts_[i + 1]);
        ini.UpdateFile();
        return;
    }
    port_.SetGeneratorOutput(false);
    port_.SetFan(false);
    if (THandPanel *panel = MachineHandPanel())
        panel->PowerOn = 0;
    port_.PostOutput([](TEparPort &port) { port.RestoreParams(); });
}

// Test mode is not left again once entered: the password is looked at only while it is off, and
// later calls answer true whatever is typed.
bool TTestEpar::Unlock(std::string_view typed) {
    if (!testMode_ && CheckServicePassword(UpperCase(typed)))
        enterTestMode();
    return testMode_;
}

void TTestEpar::enterTestMode() {
    testMode_ = true;
}

// An equal text leaves the mark alone, and typing the old text back does not remove it; Open and
// Apply clear the marks.
void TTestEpar::SetText(int field, const std::string &text) {
    if (field < 0 || field >= tfCount || texts_[size_t(field)] == text)
        return;
    texts_[size_t(field)] = text;
    changed_[size_t(field)] = true;
}

// Text that is not a number gives none. Larger values are clamped before the cast, so they cannot
// wrap round to a wrong int.
int TTestEpar::fieldValue(int field, int none) const {
    return int(std::clamp<int64_t>(StrToIntDef(texts_[size_t(field)], none), INT32_MIN, INT32_MAX));
}

void TTestEpar::showSet(int number) {
    TEparRecord record;
    port_.FindParams(number, record);
    SetText(tfENo, eNumberText(record.ENumber));
    // If the number is not in the list, nameIndex_ stays where it was and the step buttons go on
    // from there.
    const auto found = std::find(names_.begin(), names_.end(), texts_[tfENo]);
    if (found != names_.end())
        nameIndex_ = int(found - names_.begin());
    const int values[7] = {record.W_Sp,    record.I_Max,     record.Pul_On, record.P_Ratio,
                           record.Voltage, record.Auxiliary, record.Speed};
    for (int i = 0; i < 7; ++i)
        setValue(i + 1, values[i]);
}

void TTestEpar::Validate() {
    std::string found;
    const int index = FindEparNumber(names_, eNumberText(fieldValue(tfENo, NoENumber)), found);
    SetText(tfENo, found);
    // An E number found in the list loads its whole set. Values that differ from the shown ones
    // become marked through SetText, and Apply then writes those one by one.
    if (index >= 0 && changed_[tfENo]) {
        nameIndex_ = index;
        showSet(fieldValue(tfENo, NoENumber));
        changed_[tfENo] = false;
    }
    std::array<int, 7> read{};
    for (size_t i = 0; i < read.size(); ++i)
        read[i] = TestEparTextValue(texts_[i + 1]);
    // The seven values are checked together, because the limits of one may hang on another, and
    // written back; a corrected value is thereby marked as changed.
    TTestEparValues values = TTestEparValues::FromArray(read);
    ValidateTestEparValues(values);
    const std::array<int, 7> checked = values.AsArray();
    for (size_t i = 0; i < checked.size(); ++i)
        setValue(int(i + 1), checked[i]);
}

void TTestEpar::Step(int field, int delta) {
    delta = delta < 0 ? -1 : 1;
    switch (field) {
    case tfENo:
        if (!names_.empty()) {
            // nameIndex_ starts at -1; the clamp takes a first step in either direction to entry 0
            // and stops at both ends of the list.
            nameIndex_ = std::clamp(nameIndex_ + delta, 0, int(names_.size()) - 1);
            SetText(tfENo, names_[size_t(nameIndex_)]);
        }
        break;
    case tfWsp:
        setValue(tfWsp, std::clamp(fieldValue(tfWsp, 1) + delta, 1, 4));
        break;
    case tfImax:
        setValue(tfImax, std::clamp(fieldValue(tfImax, 1) + delta, 0, 5));
        // The range of Pul_On depends on I_Max, so a new current starts again from the shortest
        // setting before Validate runs.
        SetText(tfPul, "1");
        break;
    // Steps go along the table of pulse widths, not by 1 in the value. At I_Max 5 the indexes run
    // from 35 up, otherwise from 1 to 35, so "+" at index 35 with I_Max 3 stays there.
    case tfPul: {
        const bool high = fieldValue(tfImax, 0) == 5;
        const int index =
            std::clamp(PulseWidthIndex(fieldValue(tfPul, 1)) + delta, high ? PulseIndexSplit : 1,
                       high ? PulseWidthStepCount : PulseIndexSplit);
        setValue(tfPul, PulseWidthAt(index));
        break;
    }
    case tfPra: {
        const int ratio = std::clamp(fieldValue(tfPra, 0) + delta, 2, 20);
        setValue(tfPra, ratio);
        // Auxiliary is held at least 2 below the ratio. Lowering the ratio from 6 to 5 with
        // Auxiliary 4 leaves a gap of 1, so Auxiliary becomes 3; raising the ratio only widens the
        // gap.
        if (delta < 0 && ratio - fieldValue(tfGra, 0) < 3)
            setValue(tfGra, ratio - 2);
        break;
    }
    case tfGrp:
        // Steps of 10 from 60 to 180; a field at 0 goes to 60 on the first step.
        setValue(tfGrp, std::clamp(fieldValue(tfGrp, 0) + 10 * delta, 60, 180));
        break;
    case tfGra:
        // With a ratio of 6 the range is 0 to 4. The max keeps the upper limit from falling below
        // 0, which std::clamp does not allow.
        setValue(tfGra, std::clamp(fieldValue(tfGra, 0) + delta, 0, std::max(0, fieldValue(tfPra, 0) - 2)));
        break;
    case tfSpd:
        setValue(tfSpd, std::clamp(fieldValue(tfSpd, 0) + delta, 0, 10));
        break;
    default:
        return;
    }
    Validate();
}

void TTestEpar::Apply() {
    if (!testMode_)
        return;
    Validate();
    if (changed_[tfENo]) {
        port_.SetParam(7, fieldValue(tfENo, NoENumber));
        showSet(port_.GetParam(7));
        for (int i = 0; i < 7; ++i)
            port_.SetParam(i, fieldValue(i + 1, 0));
        port_.PostOutput([](TEparPort &port) { port.Apply(); });
    } else {
        using TOutput = void (TEparPort::*)();
        // Indexed by port parameter 0 to 6, so each changed value sends only its own output.
        static constexpr TOutput outputs[7] = {&TEparPort::OutputWireSpeed,   &TEparPort::OutputCurrent,
                                               &TEparPort::OutputPulseWidth,  &TEparPort::OutputPulseRatio,
                                               &TEparPort::OutputVoltage,     &TEparPort::OutputAuxiliary,
                                               &TEparPort::OutputCurrentSpeed};
        for (int i = 0; i < 7; ++i) {
            if (!changed_[size_t(i + 1)])
                continue;
            port_.SetParam(i, fieldValue(i + 1, 0));
            // Parameter 1, the current, comes earlier in this loop, so a current changed in the
            // same Apply already counts here. A limited width is shown in the field too.
            if (i == 2 && port_.GetParam(1) == 5) {
                port_.SetParam(2, std::clamp(port_.GetParam(2), 101, 145));
                setValue(tfPul, port_.GetParam(2));
            }
            const TOutput output = outputs[i];
            port_.PostOutput([output](TEparPort &port) { (port.*output)(); });
        }
    }
    changed_.fill(false);
}

// Refused only when there is a hardware object that is not ready; without one the switch goes
// through.
bool TTestEpar::SetPower(bool on) {
    if (const THardware *hardware = MachineHardware(); hardware && !hardware->IsReady())
        return false;
    THandPanel *panel = MachineHandPanel();
    // Switching on is posted, generator before fan; switching off calls the port directly in the
    // reverse order.
    if (on) {
        port_.PostOutput([](TEparPort &port) {
            port.SetGeneratorOutput(true);
            port.SetFan(true);
        });
    } else {
        port_.SetFan(false);
        port_.SetGeneratorOutput(false);
    }
    if (panel) {
        panel->SetPowerLamp(on);
        // PowerFlag reads this back, so the next dialog opens with the switch in the right
        // position.
        panel->PowerOn = on ? 1 : 0;
    }
    return true;
}

bool TTestEpar::PowerFlag() const {
    const THandPanel *panel = MachineHandPanel();
    return panel && panel->PowerOn != 0;
}
