// The Run page's parameter sheet: entry rows with their reading, rule and store, the option steps,
// the taper Save and Undo, and the mark that recompiles the run file.
#include "mainwindow/run/RunParaUnit.h"

#include "machine/Global.h"
#include "machine/GlobalData.h"
#include "machine/MainHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The values under test live in process-wide stores and not in the sheet, so each test has to
// start from a cleared store and leave a cleared one behind. What the sheet tells the outside is
// logged: warnings through the main window hooks, calls to the page through its three callbacks.
// The hook captures the fixture itself and must be gone before the fixture is.
class RunParaSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        globaldata::ClearAll();
        ResetCutInfo();
        TMainWindowHooks hooks;
        hooks.ShowWarningMessage = [this](int, const char *text) { warnings.push_back(text); };
        SetMainWindowHooks(hooks);
        sheet.SetWireWay = [this](int mode) { calls.push_back("SetWireWay(" + std::to_string(mode) + ")"); };
        sheet.SetPathOffAngle = [this](bool on) { calls.push_back(on ? "OffAngle(on)" : "OffAngle(off)"); };
        sheet.ShowArcCornerState = [this] { calls.push_back("ShowArcCornerState"); };
        // Comes last because showing the sheet fills its panels from the store, which has to be
        // cleared by then, with the callbacks and the warning hook already in place.
        sheet.RunParaSetTabSheetShow(false);
    }
    void TearDown() override {
        ClearMainWindowHooks();
        globaldata::ClearAll();
    }
    // Opens the entry, types the text and takes it with Enter.
    void Enter(int tag, const std::string &text) {
        // Opening must come first, as it loads the panel's text into the edit and would overwrite
        // a text typed before. Code 13 is the Enter key.
        sheet.RunParaEntry(tag, true);
        sheet.SetEditText(tag, text);
        sheet.CommitRunParaEntry(13, tag);
    }
    const std::string &Panel(int tag) const { return sheet.Entries[size_t(tag)].Panel; }

    TRunParaSet sheet;
    std::vector<std::string> warnings, calls;
};

// GetClearPar hands out both numbers through references. These two wrappers give each the plain
// int() form that the case table needs beside getters such as GetPumpTime.
int clearAngle() {
    int angle = 0, length = 0;
    GetClearPar(angle, length);
    return angle;
}
int clearLen() {
    int angle = 0, length = 0;
    GetClearPar(angle, length);
    return length;
}

// An integer outside its row's range is taken at the nearest limit without a warning: 300 in row 8
// becomes 250, 20 in row 10 becomes 50. Text that cannot be read gives the row's default and not
// the value before it: row 8 holds 250 when "x" turns it into 100. Too many digits count as
// unreadable, so the twenty nines in row 6 give 135 and not the limit 255.
TEST_F(RunParaSetTest, IntegerRowsHoldTheirLimits) {
    const struct {
        int tag;
        const char *typed;
        const char *panel;
        int (*stored)();
    } cases[] = {
        {8, "0", "1", GetPumpTime},
        {8, "300", "250", GetPumpTime},
        {8, "x", "100", GetPumpTime},
        {8, "17", "17", GetPumpTime},
        {9, "12", "10", GetJumpSpeed},
        {9, "", "10", GetJumpSpeed},
        {9, "0", "0", GetJumpSpeed},
        {10, "20", "50", GetShortBackSpeed},
        {10, "2000", "1500", GetShortBackSpeed},
        {14, "0", "1", GetG04Time},
        {14, "300", "255", GetG04Time},
        {14, "abc", "255", GetG04Time},
        {14, "30", "30", GetG04Time},
        {6, "300", "255", clearAngle},
        {6, "-5", "0", clearAngle},
        {6, "x", "135", clearAngle},
        {6, "99999999999999999999", "135", clearAngle},
        {7, "40", "100", clearLen},
        {7, "70000", "65535", clearLen},
        {7, "250", "250", clearLen},
    };
    for (const auto &c : cases) {
        Enter(c.tag, c.typed);
        EXPECT_EQ(Panel(c.tag), c.panel) << c.tag << " " << c.typed;
        // Panel and store are held against the same text, so the panel must show the value after
        // limiting and not what was typed.
        EXPECT_EQ(std::to_string(c.stored()), c.panel) << c.tag << " " << c.typed;
        EXPECT_FALSE(sheet.Entries[size_t(c.tag)].Open);
    }
    EXPECT_TRUE(warnings.empty());
}

// These two rows refuse a value outside their range where the integer rows would limit it. The
// ends belong to the range: 0.1 and 10 for the scale, -360 and 360 for the angle.
TEST_F(RunParaSetTest, ScaleAndRotateAcceptOnlyTheirRange) {
    // Gives both rows a known value, so the first refused scale has 2.000 to fall back to.
    Enter(11, "2");
    Enter(12, "0");
    const struct {
        int tag;
        const char *typed;
        bool accepted;
        const char *panel;
    } cases[] = {
        {11, "0.09", false, "2.000"},   {11, "10.01", false, "2.000"}, {11, "0.1", true, "0.100"},
        {11, "10", true, "10.000"},     {12, "-360", true, "-360.00"}, {12, "360", true, "360.00"},
        {12, "360.5", false, "360.00"}, {12, "12.345", true, "12.35"},
    };
    for (const auto &c : cases) {
        // Read before each entry, since the cases build on one another and a refusal must leave
        // exactly this value.
        const double before = c.tag == 11 ? GetPathScale() : GetPathAngle();
        Enter(c.tag, c.typed);
        const double after = c.tag == 11 ? GetPathScale() : GetPathAngle();
        EXPECT_EQ(Panel(c.tag), c.panel) << c.typed;
        // A refused value leaves the store and puts the panel's text back into the edit.
        EXPECT_EQ(sheet.Entries[size_t(c.tag)].Edit, c.panel) << c.typed;
        // The store keeps more digits than the panel shows: 12.345 appears as 12.35, but within
        // 1e-5 it is still 12.345 that is stored.
        EXPECT_NEAR(after, c.accepted ? std::stod(c.typed) : before, 1e-5) << c.typed;
    }

    Enter(11, "abc");
    // Exactly one warning after the whole test: text that is no number warns, while the
    // out-of-range values above were refused silently.
    EXPECT_EQ(warnings, std::vector<std::string>{"Input data error!"});
    EXPECT_EQ(Panel(11), "10.000");
}

// A changed scale or angle marks the path only when the step is large enough: from 1 to 1.005 does
// not, from 1.015 to 1.025 does. The clearing angle and length mark on a new value but not when
// the same one is typed again. Pump time does not touch the path, and a taper height in row 1
// waits for Save.
TEST_F(RunParaSetTest, PathIsMarkedOnlyByAChangeThatMatters) {
    Enter(11, "1");
    // Takes any mark the line above left, so the first case starts unmarked.
    sheet.RunCutTabSheetShow();
    const struct {
        int tag;
        const char *typed;
        bool marks;
    } cases[] = {
        {11, "1.005", false}, {11, "1.015", true}, {11, "1.025", true},  {11, "1.030", false},
        {12, "0.005", false}, {12, "0.015", true}, {12, "0.016", false}, {6, "135", true},
        {6, "135", false},    {7, "200", true},    {7, "200", false},    {8, "5", false},
        {1, "2", false},
    };
    for (const auto &c : cases) {
        Enter(c.tag, c.typed);
        // RunCutTabSheetShow reports the mark and clears it in one call, so the result must be
        // used at once; the second call proves that it is gone.
        EXPECT_EQ(sheet.RunCutTabSheetShow(), c.marks) << c.tag << " " << c.typed;
        EXPECT_FALSE(sheet.RunCutTabSheetShow()) << "the mark is taken once";
    }
}

TEST_F(RunParaSetTest, EntryOpensWithThePanelsTextAndOnlyEnterTakesIt) {
    Enter(8, "42");
    sheet.RunParaEntry(8, true);
    EXPECT_TRUE(sheet.Entries[8].Open);
    EXPECT_EQ(sheet.Entries[8].Edit, "42");
    sheet.SetEditText(8, "7");
    // 27 is the Escape key: it neither stores the 7 nor closes the entry, so the typed text is
    // still there for the Enter that follows.
    sheet.CommitRunParaEntry(27, 8);
    EXPECT_TRUE(sheet.Entries[8].Open);
    EXPECT_EQ(GetPumpTime(), 42);
    sheet.CommitRunParaEntry(13, 8);
    EXPECT_FALSE(sheet.Entries[8].Open);
    EXPECT_EQ(GetPumpTime(), 7);
    // No expectation follows these two calls; they have to return without reaching into a row.
    sheet.RunParaEntry(0, true); // no such row
    sheet.RunParaEntry(15, false);
}

// The stored codes run 5, 6, 8, 9, so a step cannot simply add one: Y-Mirror goes from 6 to 8. The
// fifth step shows that the cycle closes, from Mir Off back to X-Mirror.
TEST_F(RunParaSetTest, MirrorCyclesThroughItsFourStates) {
    std::vector<std::string> texts;
    std::vector<int> modes;
    for (int i = 0; i < 5; ++i) {
        sheet.ToggleRunOption(8);
        texts.push_back(sheet.OptionText[8]);
        modes.push_back(GetMirrorMode());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"X-Mirror", "Y-Mirror", "XY-Mirror", "Mir Off", "X-Mirror"}));
    EXPECT_EQ(modes, (std::vector<int>{5, 6, 8, 9, 5}));
    EXPECT_TRUE(sheet.RunCutTabSheetShow());
}

TEST_F(RunParaSetTest, CutEndPauseShowsTheG04ControlsOnlyAtG04) {
    // Written straight to the store after the sheet was shown. Row 14 can show 45 below only if
    // the step to G04 reads the time again.
    SetG04Time(45);
    const struct {
        const char *text;
        int stored;
        bool g04;
    } steps[] = {{"M00", 1, false}, {"G04", 2, true}, {"OFF", 0, false}, {"M00", 1, false}};
    for (const auto &s : steps) {
        sheet.ToggleRunOption(11);
        EXPECT_EQ(sheet.OptionText[11], s.text);
        EXPECT_EQ(GetCutEndPause(), s.stored);
        EXPECT_EQ(sheet.G04Shown, s.g04) << s.text;
        if (s.g04) {
            EXPECT_EQ(Panel(14), "45");
            EXPECT_EQ(sheet.Entries[14].Edit, "45");
        }
    }
    // The pause at the cut's end leaves the path as it is, so the run file needs no recompiling.
    EXPECT_FALSE(sheet.RunCutTabSheetShow());
}

// Each option is stepped twice. The mark is checked after the first step and must tell options
// that alter the path from those that do not.
TEST_F(RunParaSetTest, OptionStepsTextsStoresAndPathMarks) {
    const struct {
        int tag;
        const char *first, *second;
        bool marks;
    } cases[] = {
        {0, "CUT_MOVE", "CUT_ALL", false},
        {1, "ON", "OFF", false},
        {2, "ON", "OFF", false},
        {3, "ON", "OFF", true},
        {5, "OFF", "ON", false},
        {6, "Backward", "Forward", true},
        {7, "ON", "OFF", true},
        {9, "Right", "At once", false},
        {10, "ON", "OFF", true},
        {12, "Up", "Down", true},
        {15, "ON", "OFF", true},
        {16, "ON", "OFF", true},
        {17, "Right", "At once", false},
        {18, "ON", "OFF", false},
        {14, "GUIDE-R", "GUIDE", false},
    };
    // Fixes the start of tags 12 and 6, whose first texts depend on it. Tag 12 goes from 1 to 2,
    // "Up", and then to 0, "Down", so it does not come back to its start.
    SetWireCutPos(1);
    SetCutForward(true);
    for (const auto &c : cases) {
        sheet.ToggleRunOption(c.tag);
        EXPECT_EQ(sheet.OptionText[size_t(c.tag)], c.first) << c.tag;
        EXPECT_EQ(sheet.RunCutTabSheetShow(), c.marks) << c.tag;
        sheet.ToggleRunOption(c.tag);
        EXPECT_EQ(sheet.OptionText[size_t(c.tag)], c.second) << c.tag;
        // Drops the mark of the second step, which would otherwise show up in the next case.
        sheet.RunCutTabSheetShow();
    }
    // Each step stored its value: two steps of a two-state option give the start again.
    EXPECT_EQ(GetCutType(), 1);
    EXPECT_FALSE(GetM01Ignore());
    EXPECT_TRUE(GetSoftLimitOn());
    EXPECT_EQ(GetWireRollPos(), 2);
    EXPECT_EQ(GetWireCutPos(), 0);
    // A single further step leaves both options in their other state, so the getters are seen with
    // either value.
    sheet.ToggleRunOption(0);
    sheet.ToggleRunOption(1);
    EXPECT_EQ(GetCutType(), 0);
    EXPECT_TRUE(GetM01Ignore());
    EXPECT_EQ(sheet.OptionPanelTag[0], 0);
    EXPECT_EQ(sheet.OptionPanelTag[1], 1);
    // The log was never cleared since SetUp, so it also proves that the other options and the
    // first showing of the sheet called none of these callbacks.
    EXPECT_EQ(calls, (std::vector<std::string>{"OffAngle(on)", "OffAngle(off)", "SetWireWay(2)",
                                               "SetWireWay(0)", "ShowArcCornerState", "ShowArcCornerState"}));

    // Tags without an option change nothing.
    sheet.ToggleRunOption(4);
    sheet.ToggleRunOption(13);
    sheet.ToggleRunOption(19);
    EXPECT_FALSE(sheet.RunCutTabSheetShow());
}

// Taper rows are typed in inches and gathered in the sheet until Save stores them together.
// Heights are multiplied by 25400, so 0.5 gives 12700, while the guide radius in row 13 is
// multiplied by 25.4.
TEST_F(RunParaSetTest, TaperSaveStoresMicrometresAndTheGuideTimes25_4) {
    EXPECT_FALSE(sheet.SaveEnabled);
    Enter(1, "1");
    EXPECT_TRUE(sheet.SaveEnabled);
    EXPECT_EQ(Panel(1), "   1.00000");
    Enter(13, "1");
    Enter(2, "0.5");
    TTaperPar before;
    GetTaperPar(before);
    EXPECT_EQ(before.HA, 0) << "the entry alone stores nothing";

    // Asserted because everything after it compares with the set stored here.
    ASSERT_TRUE(sheet.actRunParaSaveExecute());
    TTaperPar set;
    GetTaperPar(set);
    EXPECT_DOUBLE_EQ(set.HA, 25400);
    EXPECT_DOUBLE_EQ(set.HB, 12700);
    EXPECT_DOUBLE_EQ(set.GUR, 25.4);
    TTaperGeometry geometry;
    GetTaperGeometry(geometry);
    // Save also renews the derived geometry: G1 is HA plus HB here, 25400 + 12700 = 38100.
    EXPECT_DOUBLE_EQ(geometry.G1, 38100);
    EXPECT_FALSE(sheet.SaveEnabled);
    EXPECT_TRUE(sheet.RunCutTabSheetShow());

    // A text that is no number stores nothing.
    sheet.RunParaEntry(3, true);
    // The entry is left open without Enter, so the refusal shows that Save reads the text of open
    // edits too.
    sheet.SetEditText(3, "1.2.3");
    EXPECT_FALSE(sheet.actRunParaSaveExecute());
    EXPECT_EQ(warnings, std::vector<std::string>{"Input data error!"});
    TTaperPar after;
    GetTaperPar(after);
    EXPECT_EQ(after, set);
    // Save stays available after a refusal, so the text can be corrected and saved again.
    EXPECT_TRUE(sheet.SaveEnabled);

    // A set the next start would not keep is refused the same way: a negative height or guide
    // radius, HP below -HD (the upper guide under the table). HP between -HD and 0 is kept.
    const auto type = [this](int tag, const char *text) {
        sheet.RunParaEntry(tag, true);
        sheet.SetEditText(tag, text);
    };
    // Replaces the unreadable text and sets HD to 2 inches, which puts the lower limit of HP at
    // -2. Neither reaches the store before the last case, the only one that saves.
    type(3, "0");
    type(4, "2");
    const struct {
        int tag;
        const char *typed, *sound;
        bool saved;
    } cases[] = {{1, "-0.1", "1", false}, {4, "-0.5", "2", false}, {13, "-1", "1", false},
                 {5, "-2.1", "0", false}, {5, "-1.5", "-1.5", true}};
    for (const auto &c : cases) {
        TTaperPar stored;
        GetTaperPar(stored);
        warnings.clear();
        type(c.tag, c.typed);
        EXPECT_EQ(sheet.actRunParaSaveExecute(), c.saved) << c.tag << " " << c.typed;
        TTaperPar now;
        GetTaperPar(now);
        if (c.saved) {
            EXPECT_TRUE(warnings.empty());
            // -1.5 times 25400 is -38100. HD is checked with it because its 2 inches are stored by
            // this same Save.
            EXPECT_DOUBLE_EQ(now.HP, -38100);
            EXPECT_DOUBLE_EQ(now.HD, 50800);
        } else {
            EXPECT_EQ(warnings, std::vector<std::string>{"Input data error!"}) << c.tag << " " << c.typed;
            EXPECT_EQ(now, stored) << c.tag << " " << c.typed;
        }
        // Puts a valid text back, so the next case is refused for its own value alone.
        type(c.tag, c.sound);
    }

    // Undo shows the stored set again.
    sheet.actTaperParaCancelExecute();
    EXPECT_EQ(Panel(2), "   0.50000");
    EXPECT_EQ(sheet.Entries[3].Edit, "   0.00000");
    EXPECT_EQ(Panel(13), "   1.00000");
    EXPECT_FALSE(sheet.SaveEnabled);
}

// Each taper mode keeps its own set, and SetTaperPar writes to the one active at that moment, so
// the mode has to be switched before each store.
TEST_F(RunParaSetTest, TaperModeChoosesTheActiveSet) {
    SetTaperMode(false);
    SetTaperPar({25400, 0, 0, 0, 0, 0});
    SetTaperMode(true);
    SetTaperPar({50800, 0, 0, 0, 0, 25.4});
    SetTaperMode(false);
    // The sets went in behind the sheet's back, so it must be shown again to pick them up.
    sheet.RunParaSetTabSheetShow(false);
    EXPECT_EQ(sheet.OptionText[14], "GUIDE");
    EXPECT_EQ(Panel(1), "   1.00000");
    sheet.ToggleRunOption(14);
    EXPECT_EQ(sheet.OptionText[14], "GUIDE-R");
    EXPECT_EQ(Panel(1), "   2.00000");
    EXPECT_EQ(sheet.Entries[13].Edit, "   1.00000");
    TTaperGeometry geometry;
    GetTaperGeometry(geometry);
    // The step to GUIDE-R renews the geometry as well as the rows: G1 now follows the second set's
    // HA of 50800.
    EXPECT_DOUBLE_EQ(geometry.G1, 50800);
}

// Showing the sheet can format a value differently from an entry. Row 7 turns a stored 254 into
// 0.01000 inch, while a typed 250 stays "250"; the angle gets three decimals here and two after an
// entry.
TEST_F(RunParaSetTest, SheetShowsTheStoredValues) {
    SetClearPar(120, 254);
    SetPumpTime(9);
    SetJumpSpeed(4);
    SetShortBackSpeed(300);
    SetPathScale(1.5);
    SetPathAngle(-12.5);
    SetCutInCorner(true);
    SetMirrorMode(6);
    SetCutForward(false);
    SetWireRollPos(1);
    SetM00WireRollPos(2);
    SetWireCutPos(2);
    sheet.RunParaSetTabSheetShow(true);
    const struct {
        int tag;
        const char *text;
    } panels[] = {{6, "120"},  {7, "0.01000"}, {8, "9"},       {9, "4"},
                  {10, "300"}, {11, "1.500"},  {12, "-12.500"}};
    for (const auto &p : panels)
        EXPECT_EQ(Panel(p.tag), p.text) << p.tag;
    EXPECT_EQ(sheet.Entries[6].Edit, "120");
    const struct {
        int tag;
        const char *text;
    } options[] = {{7, "ON"},       {8, "Y-Mirror"}, {6, "Backware"}, {9, "Right"},
                   {17, "At once"}, {12, "Up"},      {10, "OFF"},     {0, "CUT_ALL"}};
    for (const auto &o : options)
        EXPECT_EQ(sheet.OptionText[size_t(o.tag)], o.text) << o.tag;
    EXPECT_FALSE(sheet.PathButtonsEnabled);
    // The argument works in reverse: false enables the buttons, just as showing the sheet with
    // true disabled them.
    sheet.EnablePathOptionButtons(false);
    EXPECT_TRUE(sheet.PathButtonsEnabled);
}

TEST(RunParaRowsTest, EveryTagHasItsComponents) {
    for (int tag = 1; tag < RunParaTagCount; ++tag) {
        const TRunParaRow *row = RunParaRowOf(tag);
        // Has to stop the test here, since the next line reads through the pointer.
        ASSERT_NE(row, nullptr) << tag;
        EXPECT_EQ(row->Tag, tag);
    }
    EXPECT_EQ(RunParaRowOf(0), nullptr);
    EXPECT_STREQ(RunParaRowOf(8)->Edit, "edtFlushWT");
    for (int tag = 0; tag < RunOptionTagCount; ++tag) {
        const TRunOptionRow *row = RunOptionRowOf(tag);
        // Tags 4 and 13 are gaps within the option numbers, so callers have to expect a null row
        // there and not only past the end.
        EXPECT_EQ(row == nullptr, tag == 4 || tag == 13) << tag;
        if (row) {
            EXPECT_EQ(row->Tag, tag);
        }
    }
}

} // namespace
