// The Run page's E-parameter editor without its widgets: the eight edits (E number and the seven
// generator values) with their marks, the generator's rules, the step buttons, the send of the
// changed values, the list of known E numbers and the wire-speed step of the pendant.
// Threads: the main thread only. The port it sends to is shared with the cutting thread; every
// call into TEparPort takes the port's own lock.
#pragma once

#include "machine/WdmDef.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TEparPort;
class THandPanel;

// Steps of the pulse-on time, index 1..44.
constexpr int PulseWidthStepCount = 44;
// The step of index 1..44, else 0.
int PulseWidthAt(int index);
// The index of the step equal to value, else of the nearest one (the first of equally near ones);
// 0 when no step is nearer than 9999.
int PulseWidthIndex(int value);

// The first entry of `names` that begins with `text`: its index, and the entry in `found`. Empty
// text gives an empty `found` and -1; no match gives `found` = text and -1.
int FindEparNumber(const std::vector<std::string> &names, const std::string &text, std::string &found);

// What the editor reaches: the E-parameter port, the pendant's wire-speed lamps and whether the
// cutting thread is cutting.
class TRunEparPort {
public:
    virtual ~TRunEparPort() = default;
    // Index 0 W_Sp, 1 I_Max, 2 Pul_On, 3 P_Ratio, 4 Voltage, 5 Auxiliary, 6 Speed, 7 E number.
    virtual int GetParam(int index) const = 0;
    virtual void SetParam(int index, int value) = 0;
    virtual TEparRecord GetCurrent() const = 0;
    virtual void FindParams(int number, TEparRecord &record) const = 0;
    virtual void LoadJobFile(const std::string &appFolder) = 0;
    virtual void ListNumbers(std::vector<std::string> &names) const = 0;
    virtual void Apply() = 0;
    virtual void OutputWireSpeed() = 0;
    virtual void OutputCurrent() = 0;
    virtual void OutputPulseWidth() = 0;
    virtual void OutputPulseRatio() = 0;
    virtual void OutputVoltage() = 0;
    virtual void OutputAuxiliary() = 0;
    virtual void OutputCurrentSpeed() = 0;
    virtual void SetFan(bool on) = 0;
    virtual void SetGeneratorOutput(bool on) = 0;
    virtual void SetWireSpeedLamps(int level) = 0;
    // A cut runs and its thread is cutting (not paused or stopped).
    virtual bool Cutting() const = 0;
};

// The machine's port and pendant, looked up at each call (either may be missing: its calls then
// do nothing and its readings are neutral).
class TMachineRunEparPort : public TRunEparPort {
public:
    TMachineRunEparPort(std::function<TEparPort *()> port, std::function<THandPanel *()> panel,
                        std::function<bool()> cutting);
    int GetParam(int index) const override;
    void SetParam(int index, int value) override;
    TEparRecord GetCurrent() const override;
    void FindParams(int number, TEparRecord &record) const override;
    void LoadJobFile(const std::string &appFolder) override;
    void ListNumbers(std::vector<std::string> &names) const override;
    void Apply() override;
    void OutputWireSpeed() override;
    void OutputCurrent() override;
    void OutputPulseWidth() override;
    void OutputPulseRatio() override;
    void OutputVoltage() override;
    void OutputAuxiliary() override;
    void OutputCurrentSpeed() override;
    void SetFan(bool on) override;
    void SetGeneratorOutput(bool on) override;
    void SetWireSpeedLamps(int level) override;
    bool Cutting() const override;

private:
    TEparPort *port() const { return port_ ? port_() : nullptr; }

    std::function<TEparPort *()> port_;
    std::function<THandPanel *()> panel_;
    std::function<bool()> cutting_;
};

// Edits of the editor: the seven fields by their port index, then the E number.
enum : int {
    reWSp = 0,
    reIMax = 1,
    rePulOn = 2,
    rePRatio = 3,
    reVoltage = 4,
    reAuxiliary = 5,
    reSpeed = 6,
    reENo = 7,
    reEditCount = 8,
};

struct TRunEparEdit {
    std::string Text;
    int Tag = 0;
    uint32_t FontColor = 0;
};

class TRunEparEditor {
public:
    // Font colours: a changed value, the E number of a shown set, unmarked.
    static constexpr uint32_t MarkColor = 0x0000FF;
    static constexpr uint32_t SetColor = 0x977500;
    static constexpr uint32_t PlainColor = 0;

    // `names` is the main window's list of known E numbers ("%0.3d"), kept by the caller.
    explicit TRunEparEditor(std::vector<std::string> &names);

    // The port is set before any other call; without one the editor changes only its edits.
    void SetPort(TRunEparPort *port) { port_ = port; }

    const TRunEparEdit &Edit(int index) const { return edits_[size_t(index)]; }
    // The index of the shown E number in the list, -1 when absent.
    int RunENoEditTag() const { return eNoIndex_; }
    // A field with Tag 1 or a coloured font is sent by the next send.
    bool IsMarked(int field) const;

    // New text of an edit, typed or set by the program: a change marks it.
    void SetText(int index, const std::string &text);

    // The rules of the generator applied to the eight edits (Enter, leaving the E number, Apply).
    void ValidateRunEpar();
    // Step buttons 0..15: even down, odd up; E number, W_Sp, I_Max, Pul_On, P_Ratio, Voltage,
    // Auxiliary, Speed in pairs.
    void StepRunEpar(int tag);
    // The marked values to the generator; then the marks are cleared.
    void SendRunEpar();
    void UndoRunEpar();
    void ClearEparMarks();
    // The set of an E number (libraries first, then the job), or the port's current set.
    void ShowEparSet(int eNumber, bool fromPort);
    // The job's sets from the program folder, then the list of E numbers.
    void LoadJobEparNames(const std::string &appFolder);

    // Wire speed from the pendant and the on-screen panel.
    void ShowRunWireSpeed(int speed);
    void SetRunWireSpeed(int speed);
    void StepWireSpeed(bool up);

    // Called after any change of the edits, so the widgets follow.
    std::function<void()> OnChange;

private:
    int fieldValue(int field, int def) const;
    void setField(int field, int value);
    void setENumber(const std::string &text);
    int indexOf(const std::string &text) const;
    void powerBackWhenCutting();
    void changed();

    std::vector<std::string> &names_;
    TRunEparPort *port_ = nullptr;
    std::array<TRunEparEdit, reEditCount> edits_;
    int eNoIndex_ = -1;
};
