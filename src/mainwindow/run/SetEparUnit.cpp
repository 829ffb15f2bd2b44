/*
 * Holds the edit fields of the run page's machining parameters, keeps them within permitted
 * combinations and passes changes to the machine. TMachineRunEparPort looks up the port and hand
 * panel through callbacks and gives neutral results when they are absent. In TRunEparEditor a
 * changed text marks its field; SendRunEpar writes the marked fields, or the whole set for a newly
 * typed E number, and then clears the marks. StepRunEpar ends in ValidateRunEpar, which applies
 * the rules between fields, and UndoRunEpar refills the fields from the port. Parameter values are
 * written directly while outputs are queued, so values go first.
 */
#include "mainwindow/run/SetEparUnit.h"

#include "machine/EparPort.h"
#include "machine/Panel.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// The steps rise without a gap in order, which the stepping relies on. Indices elsewhere count
// from 1: index 35 is 96 and index 36 is 120.
constexpr int PulseWidthSteps[PulseWidthStepCount] = {
    1,  2,  3,  4,  5,  6,  8,  10, 12, 14, 16, 18, 20, 22,  24,  26,  28,  30,  32,  36,  40,  44,
    48, 52, 56, 60, 64, 68, 72, 76, 80, 84, 88, 92, 96, 120, 125, 130, 135, 140, 145, 150, 155, 160};

// The steps of I_Max 5 start at index 35; the others end there.
constexpr int PulseIndexSplit = 35;

// The order in which the fields go to the port.
constexpr int SendOrder[7] = {rePulOn, reWSp, reIMax, rePRatio, reVoltage, reAuxiliary, reSpeed};

int clampInt(int64_t value, int lo, int hi) {
    return int(std::clamp<int64_t>(value, lo, hi));
}

// Pads to three digits, 7 giving "007", the form in which numbers are looked up in the name list.
std::string eNumberText(int64_t number) {
    return Format("%0.3d", clampInt(number, INT_MIN, INT_MAX));
}

} // namespace

// Takes an index counted from 1; anything outside the table gives 0.
int PulseWidthAt(int index) {
    return index >= 1 && index <= PulseWidthStepCount ? PulseWidthSteps[index - 1] : 0;
}

// Finds the nearest step. The strict comparison lets the smaller step win a tie, so 7 gives index
// 6, the step 6. A value 9999 or more away from the whole table gives 0.
int PulseWidthIndex(int value) {
    int best = 0;
    int64_t bestDistance = 9999;
    for (int i = 1; i <= PulseWidthStepCount; ++i) {
        const int64_t distance = std::llabs(int64_t(value) - PulseWidthSteps[i - 1]);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// Matches by prefix and takes the first hit in list order, so a partly typed number is completed
// through found. Without a hit, found returns the text itself and the result is -1.
int FindEparNumber(const std::vector<std::string> &names, const std::string &text, std::string &found) {
    if (text.empty()) {
        found.clear();
        return -1;
    }
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].compare(0, text.size(), text) == 0) {
            found = names[i];
            return int(i);
        }
    found = text;
    return -1;
}

// ---- TMachineRunEparPort ---------------------------------------------------------------------

TMachineRunEparPort::TMachineRunEparPort(std::function<TEparPort *()> port,
                                         std::function<THandPanel *()> panel, std::function<bool()> cutting)
    : port_(std::move(port)), panel_(std::move(panel)), cutting_(std::move(cutting)) {}

// The port is asked for on each call instead of being kept, so these methods also work while there
// is none: reads give 0 and writes are dropped.
int TMachineRunEparPort::GetParam(int index) const {
    TEparPort *p = port();
    return p ? p->GetParam(index) : 0;
}

void TMachineRunEparPort::SetParam(int index, int value) {
    if (TEparPort *p = port())
        p->SetParam(index, value);
}

TEparRecord TMachineRunEparPort::GetCurrent() const {
    if (TEparPort *p = port())
        return p->GetCurrent();
    // Without a port the record carries NoENumber, so that the caller does not take it for a real
    // set.
    TEparRecord none;
    none.ENumber = NoENumber;
    return none;
}

void TMachineRunEparPort::FindParams(int number, TEparRecord &record) const {
    if (TEparPort *p = port())
        p->FindParams(number, record);
    else
        record = GetCurrent();
}

void TMachineRunEparPort::LoadJobFile(const std::string &appFolder) {
    if (TEparPort *p = port())
        p->LoadJobFile(appFolder);
}

// The list is cleared when there is no port, so that no names from an earlier one stay in it.
void TMachineRunEparPort::ListNumbers(std::vector<std::string> &names) const {
    if (TEparPort *p = port())
        p->ListNumbers(names);
    else
        names.clear();
}

// The outputs pause (up to the 3 s high-voltage switch-over): they run in order on the port's
// worker, never on the main thread.
#define QMT_FORWARD(name)                                                                                    \
    void TMachineRunEparPort::name() {                                                                       \
        if (TEparPort *p = port())                                                                           \
            p->PostOutput([](TEparPort &port) { port.name(); });                                             \
    }
// Each line defines one method that queues the port's output of the same name and does nothing
// without a port.
QMT_FORWARD(Apply)
QMT_FORWARD(OutputWireSpeed)
QMT_FORWARD(OutputCurrent)
QMT_FORWARD(OutputPulseWidth)
QMT_FORWARD(OutputPulseRatio)
QMT_FORWARD(OutputVoltage)
QMT_FORWARD(OutputAuxiliary)
QMT_FORWARD(OutputCurrentSpeed)
#undef QMT_FORWARD

// Queued as well, so that they keep their place between the outputs.
void TMachineRunEparPort::SetFan(bool on) {
    // The flag is captured by value, because the worker may run the lambda after this call has
    // returned.
    if (TEparPort *p = port())
        p->PostOutput([on](TEparPort &port) { port.SetFan(on); });
}

void TMachineRunEparPort::SetGeneratorOutput(bool on) {
    if (TEparPort *p = port())
        p->PostOutput([on](TEparPort &port) { port.SetGeneratorOutput(on); });
}

// Goes straight to the hand panel instead of through the port's queue, so the lamps can change
// before a queued output has run.
void TMachineRunEparPort::SetWireSpeedLamps(int level) {
    if (THandPanel *panel = panel_ ? panel_() : nullptr)
        panel->SetWireSpeedLamps(level);
}

// An unset callback counts as not cutting.
bool TMachineRunEparPort::Cutting() const {
    return cutting_ && cutting_();
}

// ---- TRunEparEditor ---------------------------------------------------------------------------

TRunEparEditor::TRunEparEditor(std::vector<std::string> &names) : names_(names) {
    // Written past SetText so that the starting number carries no mark.
    edits_[reENo].Text = "999";
}

bool TRunEparEditor::IsMarked(int field) const {
    const TRunEparEdit &edit = edits_[size_t(field)];
    return edit.Tag == 1 || edit.FontColor != PlainColor;
}

void TRunEparEditor::changed() {
    if (OnChange)
        OnChange();
}

// Unchanged text returns before the marking, so refilling a field with its present value does not
// make SendRunEpar send it.
void TRunEparEditor::SetText(int index, const std::string &text) {
    if (index < 0 || index >= reEditCount)
        return;
    TRunEparEdit &edit = edits_[size_t(index)];
    if (edit.Text == text)
        return;
    edit.Text = text;
    // The E number keeps its list index in its tag: only the font tells that it was changed.
    edit.FontColor = MarkColor;
    if (index != reENo) {
        edit.Tag = 1;
        // This replaces the MarkColor of a typed number. From then on SendRunEpar treats the
        // change as single parameters and sends just the marked ones.
        edits_[reENo].FontColor = SetColor;
    }
    changed();
}

int TRunEparEditor::fieldValue(int field, int def) const {
    return clampInt(StrToIntDef(edits_[size_t(field)].Text, def), INT_MIN, INT_MAX);
}

void TRunEparEditor::setField(int field, int value) {
    SetText(field, IntToStr(value));
}

int TRunEparEditor::indexOf(const std::string &text) const {
    const auto it = std::find(names_.begin(), names_.end(), text);
    return it == names_.end() ? -1 : int(it - names_.begin());
}

// The E number is settled first, since a newly typed one loads its set into the other fields; the
// limits then apply to whatever the fields hold.
void TRunEparEditor::ValidateRunEpar() {
    const int eNo = port_ ? port_->GetParam(7) : NoENumber;
    std::string found;
    const int idx = FindEparNumber(names_, eNumberText(StrToIntDef(edits_[reENo].Text, NoENumber)), found);
    SetText(reENo, found);
    // A number that was just changed loads its set. In any other colour the fields may hold edits
    // of their own, which loading would overwrite.
    if (idx >= 0 && edits_[reENo].FontColor == MarkColor) {
        eNoIndex_ = idx;
        ShowEparSet(clampInt(StrToIntDef(found, NoENumber), INT16_MIN, INT16_MAX), false);
        // Cleared so that the next validation does not load the same set again over later edits.
        edits_[reENo].FontColor = PlainColor;
    }
    // An unknown number goes back to the one the port holds, or to NoENumber without a port.
    if (idx == -1)
        SetText(reENo, eNumberText(eNo));

    int wSp = fieldValue(reWSp, 0), iMax = fieldValue(reIMax, 0), pulOn = fieldValue(rePulOn, 0);
    int pRatio = fieldValue(rePRatio, 0), voltage = fieldValue(reVoltage, 0);
    int auxiliary = fieldValue(reAuxiliary, 0), speed = fieldValue(reSpeed, 0);
    // Shorter pulses snap to the nearest table step, 45 becoming 44; from 110 on the value is left
    // to the range test of I_Max 5.
    if (pulOn < 110)
        pulOn = PulseWidthAt(PulseWidthIndex(pulOn));

    // Must be held before it indexes PulseLimit. Level 5 has its own branch below, so the table
    // needs entries for 0 to 4 alone.
    iMax = std::clamp(iMax, 0, 5);
    // The longest pulse each current level allows; beyond it the pulse falls back to the shortest.
    static constexpr int PulseLimit[5] = {1, 96, 56, 24, 12};
    // At level 2 a pulse of 60 exceeds 56 and becomes 1. At level 5 a pulse of 1 becomes 120.
    if (pulOn < 1)
        pulOn = 1;
    else if (iMax == 5)
        pulOn = std::clamp(pulOn, 120, 260);
    else if (pulOn > PulseLimit[iMax])
        pulOn = 1;
    wSp = std::clamp(wSp, 1, 4);
    pRatio = std::clamp(pRatio, 2, 20);
    auxiliary = std::clamp(auxiliary, 0, 20);
    speed = std::clamp(speed, 0, 10);
    // Keeps the auxiliary value at least 2 below the ratio: ratio 10 with auxiliary 9 gives 8. As
    // the ratio is at least 2 by now, the result cannot be negative.
    if (pRatio - auxiliary <= 2)
        auxiliary = pRatio - 2;
    // Values inside the range are rounded to tens, 87 becoming 90.
    if (voltage < 60)
        voltage = 60;
    else if (voltage > 200)
        voltage = 200;
    else if (voltage % 10 != 0)
        voltage = int(Round(voltage / 10.0)) * 10;
    // At 200 the pulses from 4 to 99 are cut to 4, and a ratio below 9 becomes 8. Raising the
    // ratio here only widens its distance to the auxiliary value, so the rule above still holds.
    if (voltage == 200) {
        if (pulOn >= 4 && pulOn <= 99)
            pulOn = 4;
        if (pRatio < 9)
            pRatio = 8;
    }

    // Written back through setField, so a field that was corrected gets marked and one that was
    // already right does not.
    setField(reWSp, wSp);
    setField(reIMax, iMax);
    setField(rePulOn, pulOn);
    setField(rePRatio, pRatio);
    setField(reVoltage, voltage);
    setField(reAuxiliary, auxiliary);
    setField(reSpeed, speed);
    changed();
}

// Tags come in pairs, one pair for each field: the odd tag steps up and the even one down. Tag 5
// raises I_Max, tag 4 lowers it.
void TRunEparEditor::StepRunEpar(int tag) {
    if (tag < 0 || tag > 15)
        return;
    const bool up = (tag & 1) != 0;
    const int delta = up ? 1 : -1;
    switch (tag / 2) {
    case 0:
        if (!names_.empty()) {
            eNoIndex_ = std::clamp(eNoIndex_ + delta, 0, int(names_.size()) - 1);
            // The new text marks the number, which makes the validation at the end load its set.
            SetText(reENo, names_[size_t(eNoIndex_)]);
        }
        break;
    case 1:
        setField(reWSp, std::clamp(fieldValue(reWSp, 1) + delta, 1, 4));
        break;
    case 2:
        setField(reIMax, std::clamp(fieldValue(reIMax, 1) + delta, 0, 5));
        // The permitted pulse depends on the current level, so the pulse restarts at the shortest;
        // validation lifts it to 120 for level 5.
        setField(rePulOn, 1);
        break;
    case 3: {
        // Steps along the table, not by one unit: 30 goes up to 32. Validation then applies the
        // level's limit, so at level 3 a step up from 24 reaches 26 and falls back to 1.
        const bool highCurrent = fieldValue(reIMax, 0) == 5;
        const int index =
            std::clamp(PulseWidthIndex(fieldValue(rePulOn, 0)) + delta, highCurrent ? PulseIndexSplit : 1,
                       highCurrent ? PulseWidthStepCount : PulseIndexSplit);
        setField(rePulOn, PulseWidthAt(index));
        break;
    }
    case 4: {
        const int pRatio = std::clamp(fieldValue(rePRatio, 0) + delta, 2, 20);
        setField(rePRatio, pRatio);
        // Lowering the ratio pulls the auxiliary value down with it: from ratio 10 and auxiliary
        // 8, a step gives 9 and 7.
        if (!up && pRatio - fieldValue(reAuxiliary, 0) < 3)
            setField(reAuxiliary, pRatio - 2);
        break;
    }
    case 5: {
        // 140 and 200 are neighbours: the high-voltage mode is one step above 140.
        const int voltage = fieldValue(reVoltage, 60);
        int next = voltage + 10 * delta;
        if (voltage == 140 && up)
            next = 200;
        else if (voltage == 200)
            next = up ? 200 : 140;
        setField(reVoltage, std::clamp(next, 60, 200));
        break;
    }
    case 6: {
        int auxiliary = std::max(fieldValue(reAuxiliary, 0) + delta, 0);
        auxiliary = std::min(auxiliary, fieldValue(rePRatio, 0) - 2);
        setField(reAuxiliary, auxiliary);
        break;
    }
    case 7:
        setField(reSpeed, std::clamp(fieldValue(reSpeed, 0) + delta, 0, 10));
        break;
    }
    // The cases above limit mostly their own field; the rules across fields are applied here.
    ValidateRunEpar();
}

// Needs a port, which SendRunEpar has checked. When no cut is running, fan and generator output
// stay as the caller left them.
void TRunEparEditor::powerBackWhenCutting() {
    if (port_->Cutting()) {
        port_->SetFan(true);
        port_->SetGeneratorOutput(true);
    }
}

void TRunEparEditor::SendRunEpar() {
    if (!port_) {
        ClearEparMarks();
        return;
    }
    const int eNumber = clampInt(StrToIntDef(edits_[reENo].Text, NoENumber), INT16_MIN, INT16_MAX);
    if (edits_[reENo].FontColor == MarkColor) {
        // A typed E number: its whole set is written.
        port_->SetParam(7, eNumber);
        // Loads the set of the number the port now reports, so the loop below writes that set and
        // not the values left in the fields.
        ShowEparSet(port_->GetParam(7), false);
        for (int field : SendOrder)
            port_->SetParam(field, fieldValue(field, 0));
        // Fan and generator output go off before Apply is queued and return afterwards during a
        // cut. The queue keeps this order.
        port_->SetFan(false);
        port_->SetGeneratorOutput(false);
        port_->Apply();
        powerBackWhenCutting();
    } else {
        // The marked values are all written before the first output is queued, so an output
        // running on the worker finds the other new values in place.
        port_->SetParam(7, eNumber);
        for (int field : SendOrder)
            if (IsMarked(field))
                port_->SetParam(field, fieldValue(field, 0));
        for (int field : SendOrder) {
            if (!IsMarked(field))
                continue;
            switch (field) {
            case rePulOn:
                port_->OutputPulseWidth();
                break;
            case reWSp:
                port_->OutputWireSpeed();
                port_->SetWireSpeedLamps(fieldValue(reWSp, 0));
                break;
            case reIMax:
                // A change of current level is made with fan and generator output off, as for a
                // whole set.
                port_->SetFan(false);
                port_->SetGeneratorOutput(false);
                port_->OutputCurrent();
                powerBackWhenCutting();
                break;
            case rePRatio:
                port_->OutputPulseRatio();
                break;
            case reVoltage:
                port_->OutputVoltage();
                powerBackWhenCutting();
                break;
            case reAuxiliary:
                port_->OutputAuxiliary();
                break;
            case reSpeed:
                port_->OutputCurrentSpeed();
                break;
            }
        }
    }
    ClearEparMarks();
}

void TRunEparEditor::ClearEparMarks() {
    // Relies on the parameter fields being numbered below reENo; the E number's colour is handled
    // separately.
    for (int field = 0; field < reENo; ++field) {
        edits_[size_t(field)].Tag = 0;
        edits_[size_t(field)].FontColor = PlainColor;
    }
    if (indexOf(eNumberText(StrToIntDef(edits_[reENo].Text, NoENumber))) < 0)
        edits_[reENo].FontColor = PlainColor;
    changed();
}

// The refill marks the fields it changes, so the marks are cleared last. Without a port the texts
// stay and just the marks go.
void TRunEparEditor::UndoRunEpar() {
    if (port_) {
        for (int field : SendOrder)
            setField(field, port_->GetParam(field));
        SetText(reENo, eNumberText(port_->GetParam(7)));
        eNoIndex_ = indexOf(edits_[reENo].Text);
    }
    ClearEparMarks();
}

// With fromPort the number passed in is ignored and the port's current set is shown. Marks from
// the refill are left for the caller to deal with.
void TRunEparEditor::ShowEparSet(int eNumber, bool fromPort) {
    if (!port_)
        return;
    TEparRecord record;
    if (fromPort)
        record = port_->GetCurrent();
    else
        port_->FindParams(eNumber, record);
    SetText(reENo, eNumberText(record.ENumber));
    // Keeps stepping in line with the shown number. An unlisted number gives -1, from which a step
    // in either direction leads to the first entry.
    eNoIndex_ = indexOf(edits_[reENo].Text);
    setField(rePulOn, record.Pul_On);
    setField(reWSp, record.W_Sp);
    port_->SetWireSpeedLamps(record.W_Sp);
    setField(reIMax, record.I_Max);
    setField(rePRatio, record.P_Ratio);
    setField(reVoltage, record.Voltage);
    setField(reAuxiliary, record.Auxiliary);
    setField(reSpeed, record.Speed);
}

// The file is loaded before the numbers are listed, so that the list reflects the job's sets.
void TRunEparEditor::LoadJobEparNames(const std::string &appFolder) {
    if (!port_)
        return;
    port_->LoadJobFile(appFolder);
    port_->ListNumbers(names_);
}

// setField marks a changed speed, so the mark is taken off again; otherwise the next SendRunEpar
// would send a speed that is merely being shown.
void TRunEparEditor::ShowRunWireSpeed(int speed) {
    setField(reWSp, speed);
    edits_[reWSp].Tag = 0;
    edits_[reWSp].FontColor = PlainColor;
    if (port_)
        port_->SetWireSpeedLamps(speed);
    changed();
}

// Takes effect at once, without SendRunEpar. A speed the port already holds causes no output.
void TRunEparEditor::SetRunWireSpeed(int speed) {
    if (!port_ || speed == port_->GetParam(0))
        return;
    port_->SetParam(0, speed);
    port_->OutputWireSpeed();
    ShowRunWireSpeed(speed);
}

// Steps from the port's speed and not from the edit, so a typed but unsent speed has no influence.
// At 1 or 4 a step outwards changes nothing.
void TRunEparEditor::StepWireSpeed(bool up) {
    if (port_)
        SetRunWireSpeed(std::clamp(port_->GetParam(0) + (up ? 1 : -1), 1, 4));
}
