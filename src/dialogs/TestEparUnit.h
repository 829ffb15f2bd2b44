// The discharge test: one E-parameter set shown in eight fields and, in test mode, written to the
// spark generator with its power switch, so that a technician can try settings by hand.
// Mode 0 (Set page): the generator gets back the set it had when the dialog opened, and test mode
// waits for the service password. Mode 1 (on-screen panel): test mode at once, the `[TestEpar]`
// set of "JQVidu.ini" goes out checked and the fields are stored there on closing.
// TTestEpar is the dialog's logic without widgets; TTestEparWin the form over it.
// Threads: the main thread only.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

class TEparPort;

// E number, then W_Sp, I_Max, Pul_On, P_Ratio, Voltage, Auxiliary, Speed (port indexes 0-6).
enum TTestEparField { tfENo, tfWsp, tfImax, tfPul, tfPra, tfGrp, tfGra, tfSpd, tfCount };

class TTestEpar {
public:
    explicit TTestEpar(TEparPort &port) : port_(port) {}

    // Fills the E-number list, keeps the port's set and shows the mode's set.
    void Open(int mode);
    // Stores the fields (mode 1) or switches the generator off and restores the kept set (mode 0).
    void Close();
    // The typed text, upper-cased, against the service password; true when test mode is on.
    bool Unlock(std::string_view typed);

    // A field's text as typed; a different text marks the field changed.
    void SetText(int field, const std::string &text);
    const std::string &Text(int field) const { return texts_[size_t(field)]; }
    bool Changed(int field) const { return changed_[size_t(field)]; }

    void Validate();
    // The decrease (-1) and increase (+1) buttons; the check runs after.
    void Step(int field, int delta);
    // Test mode: writes the changed values (or the whole set of a new E number) to the generator.
    void Apply();
    // The power switch: false when it pops up again (machine not ready).
    bool SetPower(bool on);
    bool PowerFlag() const;

    bool TestMode() const { return testMode_; }
    bool PowerSwitchShown() const { return testMode_ && powerShown_; }
    int Mode() const { return mode_; }

private:
    void showSet(int number);
    int fieldValue(int field, int none) const;
    void setValue(int field, int value) { SetText(field, std::to_string(value)); }
    void enterTestMode();

    TEparPort &port_;
    std::vector<std::string> names_;
    int nameIndex_ = -1;
    int mode_ = 0;
    bool testMode_ = false, powerShown_ = true;
    std::array<std::string, tfCount> texts_{"999", "4", "2", "12", "6", "0", "1", "7"};
    std::array<bool, tfCount> changed_{};
};

void ShowTestEparWin(int mode);
