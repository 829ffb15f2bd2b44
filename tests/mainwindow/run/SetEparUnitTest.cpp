// The Run page's E-parameter editor: pulse steps, number look-up, the generator's rules, the step
// buttons and what a send writes to the port, in which order.
#include "mainwindow/run/SetEparUnit.h"

#include "machine/EparPort.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The port as the editor sees it: records every call in order.
class TSpyPort : public TRunEparPort {
public:
    // The record starts with the E number, followed by the seven fields, whereas parameter indexes
    // put the E number last, at 7. Set 8 differs from the current values in every field, so a set
    // that was loaded only in part would show.
    TSpyPort() {
        Current = {5, 2, 1, 12, 6, 100, 0, 7};
        Sets[5] = Current;
        Sets[8] = {8, 3, 2, 20, 10, 120, 4, 5};
    }
    // Reading functions write nothing to Calls, so the expected lists in the tests hold only what
    // the editor changes or puts out.
    int GetParam(int index) const override {
        const int values[8] = {Current.W_Sp,    Current.I_Max,     Current.Pul_On, Current.P_Ratio,
                               Current.Voltage, Current.Auxiliary, Current.Speed,  Current.ENumber};
        return index >= 0 && index < 8 ? values[index] : 0;
    }
    void SetParam(int index, int value) override {
        Calls.push_back("SetParam(" + std::to_string(index) + "," + std::to_string(value) + ")");
        uint16_t *fields[7] = {&Current.W_Sp,    &Current.I_Max,     &Current.Pul_On, &Current.P_Ratio,
                               &Current.Voltage, &Current.Auxiliary, &Current.Speed};
        if (index >= 0 && index < 7)
            *fields[index] = uint16_t(value);
        else if (index == 7)
            Current.ENumber = int16_t(value);
    }
    TEparRecord GetCurrent() const override { return Current; }
    // An unknown number is reported through NoENumber in the record, not by a return value, so the
    // caller has to look at that field before using the rest.
    void FindParams(int number, TEparRecord &record) const override {
        const auto it = Sets.find(number);
        record = it != Sets.end() ? it->second : TEparRecord{NoENumber, 1, 2, 12, 6, 100, 0, 7};
    }
    void LoadJobFile(const std::string &folder) override { Calls.push_back("LoadJobFile(" + folder + ")"); }
    void ListNumbers(std::vector<std::string> &names) const override { names = {"005", "008", "120"}; }
    void Apply() override { Calls.push_back("Apply"); }
    void OutputWireSpeed() override { Calls.push_back("OutputWireSpeed"); }
    void OutputCurrent() override { Calls.push_back("OutputCurrent"); }
    void OutputPulseWidth() override { Calls.push_back("OutputPulseWidth"); }
    void OutputPulseRatio() override { Calls.push_back("OutputPulseRatio"); }
    void OutputVoltage() override { Calls.push_back("OutputVoltage"); }
    void OutputAuxiliary() override { Calls.push_back("OutputAuxiliary"); }
    void OutputCurrentSpeed() override { Calls.push_back("OutputCurrentSpeed"); }
    void SetFan(bool on) override { Calls.push_back(on ? "Fan(on)" : "Fan(off)"); }
    void SetGeneratorOutput(bool on) override { Calls.push_back(on ? "Output(on)" : "Output(off)"); }
    void SetWireSpeedLamps(int level) override { Calls.push_back("Lamps(" + std::to_string(level) + ")"); }
    bool Cutting() const override { return IsCutting; }

    TEparRecord Current;
    std::map<int, TEparRecord> Sets;
    std::vector<std::string> Calls;
    bool IsCutting = false;
};

class RunEparEditorTest : public ::testing::Test {
protected:
    // The port must be set before the editor is shown from it. The log is cleared last, so that
    // nothing done while opening appears in a test's expected calls.
    void SetUp() override {
        editor.SetPort(&port);
        editor.ShowEparSet(port.GetParam(7), true);
        editor.ClearEparMarks();
        port.Calls.clear();
    }
    // The seven fields W_Sp, I_Max, Pul_On, P_Ratio, Voltage, Auxiliary, Speed as one text.
    std::string Fields() const {
        std::string text;
        for (int field = reWSp; field <= reSpeed; ++field)
            text += (field ? " " : "") + editor.Edit(field).Text;
        return text;
    }
    // Indexes the values by field number and so needs all seven. As SetText ignores an unchanged
    // text, only fields that really differ become marked.
    void Type(const std::vector<int> &values) {
        for (int field = reWSp; field <= reSpeed; ++field)
            editor.SetText(field, std::to_string(values[size_t(field)]));
    }

    // The editor works on this very list: tests change it later and the editor sees the change,
    // and the editor fills it in turn. It is declared before the editor so that it exists first
    // and is destroyed after it.
    std::vector<std::string> names{"005", "008", "120"};
    TSpyPort port;
    TRunEparEditor editor{names};
};

// Widths are numbered from 1 to 44, with a wide gap between 96 at step 35 and 120 at step 36.
// Numbers outside give 0, which is not a width.
TEST(PulseWidthTest, StepsAndNearestIndex) {
    EXPECT_EQ(PulseWidthAt(1), 1);
    EXPECT_EQ(PulseWidthAt(6), 6);
    EXPECT_EQ(PulseWidthAt(7), 8);
    EXPECT_EQ(PulseWidthAt(19), 32);
    EXPECT_EQ(PulseWidthAt(20), 36);
    EXPECT_EQ(PulseWidthAt(35), 96);
    EXPECT_EQ(PulseWidthAt(36), 120);
    EXPECT_EQ(PulseWidthAt(44), 160);
    EXPECT_EQ(PulseWidthAt(0), 0);
    EXPECT_EQ(PulseWidthAt(45), 0);
    // Finding each step's own number again also proves that no width occurs twice.
    for (int i = 1; i <= PulseWidthStepCount; ++i)
        EXPECT_EQ(PulseWidthIndex(PulseWidthAt(i)), i) << i;

    // At equal distance the shorter width wins: 108 lies 12 from both 96 and 120 and gives 96, 109
    // gives 120. Values below the list end at its first step.
    const struct {
        int value, step;
    } nearest[] = {{7, 6}, {34, 32}, {98, 96}, {108, 96}, {109, 120}, {0, 1}, {-40, 1}, {400, 160}};
    for (const auto &c : nearest)
        EXPECT_EQ(PulseWidthAt(PulseWidthIndex(c.value)), c.step) << c.value;
    // Nothing is nearer than 9999.
    EXPECT_EQ(PulseWidthIndex(160 + 9998), 44);
    // Index 0 stands for no step found, and PulseWidthAt(0) is 0, so a caller must not take the
    // result as a valid step unchecked.
    EXPECT_EQ(PulseWidthIndex(160 + 9999), 0);
}

// A match needs only the beginning, so "12" finds "120" and returns the full name. Of several
// matches the first in the list counts: "005" also fits entries 1 and 3. Without a match the typed
// text is handed back with -1, and an empty text matches nothing although every name begins with
// it.
TEST(FindEparNumberTest, FirstEntryBeginningWithTheText) {
    const std::vector<std::string> names{"005", "0050", "120", "005"};
    const struct {
        const char *text;
        int index;
        const char *found;
    } cases[] = {{"005", 0, "005"}, {"12", 2, "120"}, {"0050", 1, "0050"}, {"777", -1, "777"}, {"", -1, ""}};
    for (const auto &c : cases) {
        std::string found = "old";
        EXPECT_EQ(FindEparNumber(names, c.text, found), c.index) << c.text;
        EXPECT_EQ(found, c.found) << c.text;
    }
    std::string found;
    EXPECT_EQ(FindEparNumber({}, "005", found), -1);
    EXPECT_EQ(found, "005");
}

// The rules build on each other's results, so their order matters. I_Max 9 is first held to 5, and
// only then is Pul_On 12 too short and raised to 120. With I_Max 5 a Pul_On of 100 first snaps to
// 96 and is then lifted to 120. A voltage of 250 is held to 200, which in turn raises P_Ratio from
// 6 to 8 and cuts Pul_On from 12 to 4.
TEST_F(RunEparEditorTest, RulesOfTheGenerator) {
    // W_Sp, I_Max, Pul_On, P_Ratio, Voltage, Auxiliary, Speed typed, and what the check leaves.
    const struct {
        std::vector<int> typed;
        const char *want;
    } cases[] = {
        {{2, 1, 7, 6, 100, 0, 7}, "2 1 6 6 100 0 7"},       // Pul_On to the nearer step, the first of two
        {{2, 1, 98, 6, 100, 0, 7}, "2 1 96 6 100 0 7"},     //
        {{2, 5, 109, 6, 100, 0, 7}, "2 5 120 6 100 0 7"},   // 109 is nearer 120
        {{2, 5, 137, 6, 100, 0, 7}, "2 5 137 6 100 0 7"},   // from 110 on no snapping
        {{2, 2, 60, 6, 100, 0, 7}, "2 2 1 6 100 0 7"},      // too long for I_Max 2
        {{2, 4, 12, 6, 100, 0, 7}, "2 4 12 6 100 0 7"},     // the longest of I_Max 4
        {{2, 5, 100, 6, 100, 0, 7}, "2 5 120 6 100 0 7"},   // I_Max 5 from 120
        {{2, 5, 300, 6, 100, 0, 7}, "2 5 260 6 100 0 7"},   //
        {{2, 0, 2, 6, 100, 0, 7}, "2 0 1 6 100 0 7"},       //
        {{2, 9, 12, 6, 100, 0, 7}, "2 5 120 6 100 0 7"},    // I_Max within 0..5
        {{0, 1, 0, 1, 100, 0, 11}, "1 1 1 2 100 0 10"},     // W_Sp, P_Ratio, Speed ranges; Aux = P_Ratio - 2
        {{9, 1, 12, 25, 100, 30, 7}, "4 1 12 20 100 18 7"}, //
        {{2, 1, 12, 10, 100, 9, 7}, "2 1 12 10 100 8 7"},   // P_Ratio - Auxiliary at least 2
        {{2, 1, 12, 6, 65, 0, 7}, "2 1 12 6 60 0 7"},       // halves to the even ten
        {{2, 1, 12, 6, 75, 0, 7}, "2 1 12 6 80 0 7"},       //
        {{2, 1, 12, 6, 123, 0, 7}, "2 1 12 6 120 0 7"},     //
        {{2, 1, 12, 6, 250, 0, 7}, "2 1 4 8 200 0 7"},      // high voltage: P_Ratio at least 8
        {{2, 1, 10, 5, 200, 0, 7}, "2 1 4 8 200 0 7"},      // and Pul_On 4..99 becomes 4
        {{2, 1, 2, 9, 200, 0, 7}, "2 1 2 9 200 0 7"},       //
        {{2, 1, 12, 6, 30, 0, 7}, "2 1 12 6 60 0 7"},       //
    };
    for (const auto &c : cases) {
        // All seven texts are replaced in every case, so nothing the last check corrected carries
        // over.
        Type(c.typed);
        editor.ValidateRunEpar();
        EXPECT_EQ(Fields(), c.want) << c.typed[2] << " " << c.typed[4];
    }
}

// Zero then goes through the ordinary rules and ends at each field's lowest value: W_Sp 1, Pul_On
// 1, Voltage 60. A number too large to read counts as zero too, not as a very large one.
TEST_F(RunEparEditorTest, TextThatIsNoNumberIsReadAsZero) {
    editor.SetText(reWSp, "x");
    editor.SetText(reVoltage, "");
    editor.SetText(rePulOn, "99999999999999999999");
    editor.ValidateRunEpar();
    EXPECT_EQ(Fields(), "1 1 1 6 60 0 7");
}

// Typing only marks the E number; its set is loaded by the check. The text is taken as a number
// here, since no listed name begins with "8", and is written back in the list's form "008".
TEST_F(RunEparEditorTest, TypedENumberLoadsItsSetAndAnUnknownOneFallsBack) {
    editor.SetText(reENo, "8");
    EXPECT_EQ(editor.Edit(reENo).FontColor, TRunEparEditor::MarkColor);
    editor.ValidateRunEpar();
    EXPECT_EQ(editor.Edit(reENo).Text, "008");
    EXPECT_EQ(editor.RunENoEditTag(), 1);
    EXPECT_EQ(editor.Edit(reENo).FontColor, TRunEparEditor::PlainColor);
    EXPECT_EQ(Fields(), "3 2 20 10 120 4 5");
    // The loaded fields count as changed because the port still has the old values.
    EXPECT_TRUE(editor.IsMarked(rePulOn));

    editor.SetText(reENo, "777");
    editor.ValidateRunEpar();
    // The check never wrote number 8 to the port, so the fallback is still 5 and not the set shown
    // last.
    EXPECT_EQ(editor.Edit(reENo).Text, "005"); // the port's number
    EXPECT_EQ(editor.Edit(reENo).FontColor, TRunEparEditor::MarkColor);
}

// A changed field carries its mark in both Tag and font colour. The E number keeps the colour of a
// shown set meanwhile, since its own text has not changed.
TEST_F(RunEparEditorTest, MarksOfFieldsAndOfTheENumber) {
    EXPECT_EQ(Fields(), "2 1 12 6 100 0 7");
    EXPECT_EQ(editor.Edit(reENo).Text, "005");
    for (int field = reWSp; field <= reSpeed; ++field)
        EXPECT_FALSE(editor.IsMarked(field)) << field;

    editor.SetText(reSpeed, "7"); // same text: no change
    EXPECT_FALSE(editor.IsMarked(reSpeed));
    editor.SetText(reSpeed, "8");
    EXPECT_TRUE(editor.IsMarked(reSpeed));
    EXPECT_EQ(editor.Edit(reSpeed).Tag, 1);
    EXPECT_EQ(editor.Edit(reSpeed).FontColor, TRunEparEditor::MarkColor);
    EXPECT_EQ(editor.Edit(reENo).FontColor, TRunEparEditor::SetColor);

    // A listed number keeps the colour of a shown set; an unlisted one turns black.
    editor.ClearEparMarks();
    EXPECT_FALSE(editor.IsMarked(reSpeed));
    EXPECT_EQ(editor.Edit(reENo).FontColor, TRunEparEditor::SetColor);
    // The list is replaced while "005" is still shown. The colour follows only when the marks are
    // cleared, as that is when the number is looked up again.
    names = {"008"};
    editor.SetText(reSpeed, "9");
    editor.ClearEparMarks();
    EXPECT_EQ(editor.Edit(reENo).FontColor, TRunEparEditor::PlainColor);
}

// Buttons come in pairs, and of the tags used here the even ones step down and the odd ones up. A
// step starts from the text in the edit, typed or not, and its result has to satisfy the same
// rules as typed values.
TEST_F(RunEparEditorTest, StepButtons) {
    // Voltage: 130, 140, then the high-voltage mode; down from it to 140.
    editor.SetText(reVoltage, "130");
    std::vector<std::string> seen;
    for (int tag : {11, 11, 11, 10, 10})
        editor.StepRunEpar(tag), seen.push_back(editor.Edit(reVoltage).Text);
    // Nothing between 140 and 200 can be reached by stepping, in either direction, and a further
    // step up stays at 200.
    EXPECT_EQ(seen, (std::vector<std::string>{"140", "200", "200", "140", "130"}));
    editor.SetText(reVoltage, "x");
    editor.StepRunEpar(10);
    // The unreadable text counts as zero, and the step down from there ends at the lowest voltage,
    // 60.
    EXPECT_EQ(editor.Edit(reVoltage).Text, "60");

    // I_Max up to 5 resets Pul_On to 1, which the rules raise to 120; Pul_On then steps from 35.
    editor.SetText(reIMax, "4");
    editor.StepRunEpar(5);
    EXPECT_EQ(editor.Edit(reIMax).Text, "5");
    EXPECT_EQ(editor.Edit(rePulOn).Text, "120");
    editor.StepRunEpar(6);
    EXPECT_EQ(editor.Edit(rePulOn).Text, "120"); // 96 is below I_Max 5's range
    editor.StepRunEpar(7);
    EXPECT_EQ(editor.Edit(rePulOn).Text, "125");
    // 160 is the last step in the list, so the button stops there although the rules accept up to
    // 260 with I_Max 5. Longer widths have to be typed.
    editor.SetText(rePulOn, "160");
    editor.StepRunEpar(7);
    EXPECT_EQ(editor.Edit(rePulOn).Text, "160");
    editor.SetText(reIMax, "1");
    editor.SetText(rePulOn, "96");
    editor.StepRunEpar(7);
    // The next step would be 120, which belongs to I_Max 5. The button stays at 96, whereas a
    // typed width that is too long for its I_Max drops to 1.
    EXPECT_EQ(editor.Edit(rePulOn).Text, "96");
    editor.StepRunEpar(6);
    EXPECT_EQ(editor.Edit(rePulOn).Text, "92");

    // P_Ratio down pulls Auxiliary along; Auxiliary up stops at P_Ratio - 2.
    editor.SetText(rePRatio, "8");
    editor.SetText(reAuxiliary, "5");
    editor.StepRunEpar(8);
    EXPECT_EQ(editor.Edit(rePRatio).Text, "7");
    // 7 - 5 still leaves the required 2, so Auxiliary is untouched; the next step to 6 forces it
    // down to 4.
    EXPECT_EQ(editor.Edit(reAuxiliary).Text, "5");
    editor.StepRunEpar(8);
    EXPECT_EQ(editor.Edit(reAuxiliary).Text, "4");
    editor.StepRunEpar(13);
    EXPECT_EQ(editor.Edit(reAuxiliary).Text, "4");
    editor.SetText(reAuxiliary, "0");
    editor.StepRunEpar(12);
    EXPECT_EQ(editor.Edit(reAuxiliary).Text, "0");

    // W_Sp and Speed stop at their ends.
    editor.SetText(reWSp, "4");
    editor.StepRunEpar(3);
    EXPECT_EQ(editor.Edit(reWSp).Text, "4");
    editor.SetText(reSpeed, "0");
    editor.StepRunEpar(14);
    EXPECT_EQ(editor.Edit(reSpeed).Text, "0");
}

TEST_F(RunEparEditorTest, ENumberStepsThroughTheListAndLoadsTheSet) {
    editor.StepRunEpar(1);
    EXPECT_EQ(editor.Edit(reENo).Text, "008");
    EXPECT_EQ(editor.RunENoEditTag(), 1);
    EXPECT_EQ(Fields(), "3 2 20 10 120 4 5");
    editor.StepRunEpar(0);
    // The second step down finds itself at the first entry and stays there, without wrapping to
    // the end.
    editor.StepRunEpar(0);
    EXPECT_EQ(editor.Edit(reENo).Text, "005");
    EXPECT_EQ(editor.RunENoEditTag(), 0);

    // With an empty list there is nothing to step to, and the shown number has to survive.
    names.clear();
    editor.StepRunEpar(1);
    EXPECT_EQ(editor.Edit(reENo).Text, "005");
}

// A send writes the parameter before calling the output that belongs to it, and wire speed also
// sets the lamps. The E number is written first in every send, even when no field is marked.
// Sending clears the marks, which is why the second send has nothing else to write.
TEST_F(RunEparEditorTest, SendOfOneFieldCallsOnlyItsOutput) {
    editor.SetText(reWSp, "3");
    editor.SendRunEpar();
    EXPECT_EQ(port.Calls,
              (std::vector<std::string>{"SetParam(7,5)", "SetParam(0,3)", "OutputWireSpeed", "Lamps(3)"}));
    EXPECT_FALSE(editor.IsMarked(reWSp));

    // Nothing marked: only the E number.
    port.Calls.clear();
    editor.SendRunEpar();
    EXPECT_EQ(port.Calls, (std::vector<std::string>{"SetParam(7,5)"}));
}

// All parameters are written before the first output, Pul_On ahead of the rest. Fan and generator
// output are switched off before the current changes. They come back on only while cutting, once
// after the current and again after the voltage; otherwise they stay off.
TEST_F(RunEparEditorTest, SendOfEveryFieldInTheGeneratorsOrder) {
    for (bool cutting : {false, true}) {
        SCOPED_TRACE(cutting);
        port.IsCutting = cutting;
        port.Calls.clear();
        // Each value differs from the shown one and already obeys the rules, so all seven fields
        // are marked and none is corrected on the way out.
        Type({3, 2, 14, 8, 110, 1, 6});
        editor.SendRunEpar();
        std::vector<std::string> want{"SetParam(7,5)",    "SetParam(2,14)",  "SetParam(0,3)", "SetParam(1,2)",
                                      "SetParam(3,8)",    "SetParam(4,110)", "SetParam(5,1)", "SetParam(6,6)",
                                      "OutputPulseWidth", "OutputWireSpeed", "Lamps(3)",      "Fan(off)",
                                      "Output(off)",      "OutputCurrent"};
        if (cutting)
            want.insert(want.end(), {"Fan(on)", "Output(on)"});
        want.insert(want.end(), {"OutputPulseRatio", "OutputVoltage"});
        if (cutting)
            want.insert(want.end(), {"Fan(on)", "Output(on)"});
        want.insert(want.end(), {"OutputAuxiliary", "OutputCurrentSpeed"});
        EXPECT_EQ(port.Calls, want);
        // Back to the port's first values for the next round.
        Type({2, 1, 12, 6, 100, 0, 7});
        // Without going back to the first values the second round would type the same texts, mark
        // nothing and send only the E number.
        editor.ClearEparMarks();
    }
}

// A changed E number makes the send load that set first, so the 9 typed for Speed gives way to the
// set's 5. All seven parameters are then written, changed or not, and a single Apply replaces the
// separate outputs. It stands between switching off and, as the machine is cutting, switching on
// again.
TEST_F(RunEparEditorTest, SendOfATypedENumberWritesItsWholeSet) {
    port.IsCutting = true;
    editor.SetText(reSpeed, "9"); // overridden by the set
    editor.SetText(reENo, "008");
    editor.SendRunEpar();
    EXPECT_EQ(port.Calls, (std::vector<std::string>{
                              "SetParam(7,8)", "Lamps(3)", "SetParam(2,20)", "SetParam(0,3)", "SetParam(1,2)",
                              "SetParam(3,10)", "SetParam(4,120)", "SetParam(5,4)", "SetParam(6,5)",
                              "Fan(off)", "Output(off)", "Apply", "Fan(on)", "Output(on)"}));
    EXPECT_EQ(Fields(), "3 2 20 10 120 4 5");
    EXPECT_FALSE(editor.IsMarked(reSpeed));
}

// Nothing typed here was sent, so the port still holds its first values, and undo takes fields, E
// number and list position from there.
TEST_F(RunEparEditorTest, UndoShowsThePortsValues) {
    Type({4, 3, 20, 9, 150, 2, 3});
    editor.SetText(reENo, "008");
    editor.UndoRunEpar();
    EXPECT_EQ(Fields(), "2 1 12 6 100 0 7");
    EXPECT_EQ(editor.Edit(reENo).Text, "005");
    EXPECT_EQ(editor.RunENoEditTag(), 0);
    for (int field = reWSp; field <= reSpeed; ++field)
        EXPECT_FALSE(editor.IsMarked(field)) << field;
}

// This step bypasses the send: it writes and puts out the new speed at once, without the E number,
// and leaves the field unmarked because edit and port agree.
TEST_F(RunEparEditorTest, WireSpeedStepsWithinOneToFour) {
    editor.StepWireSpeed(true);
    EXPECT_EQ(port.Calls, (std::vector<std::string>{"SetParam(0,3)", "OutputWireSpeed", "Lamps(3)"}));
    EXPECT_EQ(editor.Edit(reWSp).Text, "3");
    EXPECT_FALSE(editor.IsMarked(reWSp));
    editor.StepWireSpeed(true);
    port.Calls.clear();
    editor.StepWireSpeed(true); // already 4: nothing is written
    EXPECT_TRUE(port.Calls.empty());
    // The edit still shows 4 at this point. No write follows, so the step starts from the port's
    // speed and not from the edit.
    port.Current.W_Sp = 1;
    editor.StepWireSpeed(false);
    EXPECT_TRUE(port.Calls.empty());
}

// The editor has the port read the job's file first and then asks it for the names, which arrive
// in the list the fixture shares with it.
TEST_F(RunEparEditorTest, JobNamesComeFromThePort) {
    names.clear();
    editor.LoadJobEparNames("/prog/");
    EXPECT_EQ(port.Calls, (std::vector<std::string>{"LoadJobFile(/prog/)"}));
    EXPECT_EQ(names, (std::vector<std::string>{"005", "008", "120"}));
}

// The link gets its port and cutting state through functions and asks again on each call, so the
// change of the cutting flag is seen at once. With no functions at all it must still be callable:
// reads give 0, NoENumber or false, and writes do nothing.
TEST(MachineRunEparPortTest, ForwardsToThePortAndAnswersNeutrallyWithout) {
    TEparPort port;
    bool cutting = false;
    TMachineRunEparPort link([&] { return &port; }, nullptr, [&] { return cutting; });
    link.SetParam(4, 130);
    link.SetParam(7, 12);
    EXPECT_EQ(port.GetParam(4), 130);
    EXPECT_EQ(link.GetParam(7), 12);
    EXPECT_EQ(link.GetCurrent(), port.GetCurrent());
    EXPECT_FALSE(link.Cutting());
    cutting = true;
    EXPECT_TRUE(link.Cutting());
    link.SetWireSpeedLamps(2); // no pendant: nothing

    TMachineRunEparPort none(nullptr, nullptr, nullptr);
    none.Apply();
    EXPECT_EQ(none.GetParam(0), 0);
    EXPECT_EQ(none.GetCurrent().ENumber, NoENumber);
    EXPECT_FALSE(none.Cutting());
    std::vector<std::string> names{"001"};
    none.ListNumbers(names);
    // The old entry has to go, as a list left unchanged would offer numbers that no port knows.
    EXPECT_TRUE(names.empty());
}

} // namespace
