/*
 * Exercises the pitch-correction dialog logic, the laser-calibration import, the report export and
 * the driver's transfer of saved tables. Each test runs in its own temporary folder, where
 * "Pitch.ini" links the parts: the dialog reads it at Open and writes it at Close, on an axis
 * change or at an import, and the driver later sends its tables to the card. A scripted prompt
 * supplies answers and records what was shown, so no window is needed. The event log and the
 * travel settings are global, so the fixtures clear or restore them. Edits need Open first, then
 * Unlock.
 */
#include "dialogs/PitchUnit.h"
#include "dialogs/DialogPrompt.h"

#include "common/DamagedBytes.h"
#include "common/FullDisk.h"
#include "common/TempFolder.h"
#include "machine/CallLogCard.h"
#include "machine/GlobalData.h"
#include "machine/LogUnit.h"
#include "machine/WdmDriver.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

namespace {

// Binary mode keeps CR LF pairs and non-text bytes as they are on disk, which the byte-for-byte
// comparisons rely on. A file that cannot be opened gives an empty string, not a failure.
std::string readBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Matches a part of a line, so callers need not know what else a log line holds.
bool logHas(const std::string &text) {
    for (const std::string &line : GetEventLog())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

// The prompt is declared before the dialog that uses it, so it is built first and destroyed last;
// swapping the two would hand TPitch an object not yet constructed. The event log outlives a test,
// hence the clearing in SetUp.
struct PitchTest : ::testing::Test {
    TTempFolder folder;
    TScriptedPrompt prompt;
    TPitch pitch{prompt};
    std::string Dir() const { return folder.Path(); }
    std::string Ini() const { return folder.File("Pitch.ini"); }
    void SetUp() override { ClearEventLog(); }
};

} // namespace

TEST_F(PitchTest, WithoutFileEverythingOffZeroDefaultsAndCloseWritesNothing) {
    pitch.Open(Dir());
    for (int i = 0; i < PitchSwitches; ++i)
        EXPECT_FALSE(pitch.SwitchOn(i));
    // Positions count from 1. ASSERT stops at the first wrong one instead of printing a failure
    // for each of the 1600.
    for (int p = 1; p <= PitchEntries; ++p)
        ASSERT_EQ(pitch.Entry(p), 0) << p;
    EXPECT_EQ(pitch.LengthText(), "100.000");
    EXPECT_EQ(pitch.OffsetText(), "0.000");
    EXPECT_EQ(pitch.DataLabel(), "1mm Data ：0");
    ASSERT_TRUE(pitch.Unlock("rovade"));
    EXPECT_TRUE(pitch.Close(Dir()));
    // Result tells the caller which kind of save came last: 0 for none, 1 for switches or the
    // verify table, 2 for a pitch table, 3 for an import.
    EXPECT_EQ(pitch.Result(), 0);
    EXPECT_FALSE(std::filesystem::exists(Ini()));
}

TEST_F(PitchTest, StoredValuesShowTheirLowByteAndBadVerifyTextsShowDefaults) {
    // The section is spelled in lower case here and must still be found. "abc" is no number and
    // 1e999 overflows a double, so both verify texts must fall back to their defaults.
    folder.Write("Pitch.ini", "[pitch]\r\nX1=300\r\nX2=-129\r\nX3=-5\r\n[State]\r\nAxisY=1\r\nAxisU=2\r\n"
                              "[PITCH_LEN]\r\nLength=abc\r\nOffSetLength=1e999\r\n");
    pitch.Open(Dir());
    // An entry is a signed byte: 300 is 256 + 44 and shows 44, while -129 has the low byte 0x7F
    // and shows 127. Values from -128 to 127, such as -5, pass unchanged.
    EXPECT_EQ(pitch.Entry(1), 44);
    EXPECT_EQ(pitch.Entry(2), 127);
    EXPECT_EQ(pitch.Entry(3), -5);
    EXPECT_EQ(pitch.CellText(0, 1, 1), "44");
    EXPECT_FALSE(pitch.SwitchOn(0));
    EXPECT_TRUE(pitch.SwitchOn(1));
    EXPECT_FALSE(pitch.SwitchOn(2)); // only 1 is on
    EXPECT_EQ(pitch.LengthText(), "100.000");
    EXPECT_EQ(pitch.OffsetText(), "0.000");
}

TEST_F(PitchTest, StepsChangeTheSelectedPositionWithinTheRangeOnlyWhileUnlocked) {
    // Both entries start at or next to a limit, so that a step too many would show up as a wrap
    // from 127 to -128 or the reverse.
    folder.Write("Pitch.ini", "[PITCH]\r\nX424=126\r\nX1=-128\r\n");
    pitch.Open(Dir());
    pitch.SetPage(2);
    // Arguments are page, row and column; rows and columns count from 1 because 0 is the header. A
    // page holds 200 positions in rows of ten, so page 2, row 3, column 4 is 2 * 200 + 2 * 10 + 4
    // = 424.
    pitch.SelectCell(2, 3, 4);
    EXPECT_EQ(pitch.DataLabel(), "424mm Data ：126");
    pitch.AdjustPitchCell(+1); // locked: nothing
    EXPECT_EQ(pitch.Entry(424), 126);
    EXPECT_FALSE(pitch.TableChanged());
    // The whole password is needed, but upper and lower case do not matter, as the next attempt
    // shows.
    EXPECT_FALSE(pitch.Unlock("ROVAD"));
    ASSERT_TRUE(pitch.Unlock("Rovade"));
    pitch.AdjustPitchCell(+1);
    EXPECT_EQ(pitch.DataLabel(), "424mm Data ：127");
    EXPECT_EQ(pitch.CellText(2, 3, 4), "127");
    // At 127 a further step is ignored: the entry stays at the limit.
    pitch.AdjustPitchCell(+1);
    EXPECT_EQ(pitch.Entry(424), 127);
    // No cell was selected on page 0, so the step goes to its first cell, position 1, which
    // already stands at the lower limit. The selection made on page 2 must not be used here.
    pitch.SetPage(0);
    pitch.AdjustPitchCell(-1);
    EXPECT_EQ(pitch.Entry(1), -128);
    // Still set because of the step at 424; the refused steps at the limits do not take it back.
    EXPECT_TRUE(pitch.TableChanged());
    EXPECT_TRUE(pitch.Close(Dir()));
    TIniFile ini(Ini());
    EXPECT_EQ(ini.ReadInteger("PITCH", "X424", 0), 127);
    EXPECT_EQ(ini.ReadInteger("PITCH", "X1", 0), -128);
    EXPECT_EQ(pitch.Result(), 2);
}

TEST_F(PitchTest, PagesAndLabelsFollowTheAxis) {
    pitch.Open(Dir());
    EXPECT_EQ(pitch.PageCaption(7), "1401-1600mm");
    EXPECT_EQ(pitch.RowHeader(2, 3), "420");
    EXPECT_EQ(pitch.ColumnHeader(4), "4");
    pitch.SelectCell(0, 3, 4);
    // The selected cell survives the axis change, but its meaning does not: for a straightness
    // axis columns count tens and rows hundreds of millimetres. Row 3, column 4, which was
    // position 24, becomes 200 + 40 = 240 mm.
    pitch.PickAxis(PitchAxisVerZ, Dir());
    EXPECT_EQ(PitchAxisCaption(pitch.Axis()), "Current Straight：Z");
    EXPECT_TRUE(pitch.PageVisible(1));
    EXPECT_FALSE(pitch.PageVisible(2));
    EXPECT_EQ(pitch.PageCaption(1), "V_PITCH");
    EXPECT_EQ(pitch.ColumnHeader(4), "40");
    // The second grid starts again from zero: row 3 is 200 here, without the page offset that the
    // pitch tables add.
    EXPECT_EQ(pitch.RowHeader(1, 3), "200");
    EXPECT_EQ(pitch.DataLabel(), "240mm Data ：0"); // millimetres of the first grid's cell
    pitch.PickAxis(PitchAxisVerX, Dir());
    // The same 200 cells now stand 10 mm apart, so a single page covers 2000 mm and the second one
    // is hidden.
    EXPECT_EQ(pitch.PageCaption(0), "1-2000mm");
    EXPECT_FALSE(pitch.PageVisible(1));
}

TEST_F(PitchTest, AxisChangeSavesTheChangedTableAndSwitchesAreWrittenAtClose) {
    pitch.Open(Dir());
    ASSERT_TRUE(pitch.Unlock("ROVADE"));
    pitch.AdjustPitchCell(-1);
    // Leaving an axis saves its changed table at once, under the old axis's name, before the new
    // table is loaded. Without that order the step made on X would be lost or end up in Y.
    pitch.PickAxis(PitchAxisY, Dir());
    EXPECT_TRUE(logHas("pitch : Axis X data change"));
    EXPECT_EQ(pitch.Result(), 2);
    EXPECT_EQ(TIniFile(Ini()).ReadInteger("PITCH", "X1", 0), -1);
    EXPECT_EQ(pitch.Entry(1), 0); // the Y table

    ClearEventLog();
    // Switching on and off again leaves no net change, so no change line may be logged; the
    // switches are written all the same, with a key for each of them.
    pitch.SetSwitch(3, true);
    pitch.SetSwitch(3, false);
    EXPECT_TRUE(pitch.Close(Dir()));
    EXPECT_FALSE(logHas("pitch : Switch"));
    TIniFile ini(Ini());
    for (const char *key : {"AxisX", "AxisY", "AxisU", "AxisV", "AxisVerX", "AxisVerY", "AxisVerZ"})
        EXPECT_TRUE(ini.ValueExists("State", key)) << key;
    EXPECT_EQ(pitch.Result(), 1); // the last save wins

    // A second dialog on the same folder starts from the saved state, so its one real switch
    // change is compared with the file and gets its log line.
    TPitch again(prompt);
    again.Open(Dir());
    ASSERT_TRUE(again.Unlock("ROVADE"));
    again.SetSwitch(4, true);
    EXPECT_TRUE(again.Close(Dir()));
    EXPECT_TRUE(logHas("pitch : Switch Ver X change"));
}

// The table holds the steps of a straight line, not its height. With 0.004 over 100 the line gains
// 0.00004 per position: 0.00048 at 12 still rounds to 0 thousandths, 0.00052 at 13 rounds to 1.
// From there a step follows every 25 positions, 1600 / 25 = 64 in all, with the sign opposite to
// the offset.
TEST(PitchVerify, StepsFollowTheLine) {
    TPitchTable t;
    for (int sign : {1, -1}) {
        ComputeVerifyOffset(100.0, 0.004 * sign, t);
        int steps = 0;
        for (int p = 1; p <= PitchEntries; ++p) {
            const bool at = p % 25 == 13;
            ASSERT_EQ(t[size_t(p - 1)], at ? -sign : 0) << p;
            steps += at;
        }
        EXPECT_EQ(steps, 64);
    }
    // A length of zero has no slope to divide out and must give an empty table. The array still
    // holds the steps of the last pass, so this also shows that old entries are overwritten.
    ComputeVerifyOffset(0.0, 0.004, t);
    for (int8_t e : t)
        ASSERT_EQ(e, 0);
}

TEST_F(PitchTest, CloseChecksVerifyTextsBeforeSavingAnything) {
    pitch.Open(Dir());
    ASSERT_TRUE(pitch.Unlock("ROVADE"));
    // Leaves a table change pending, so that the refused Close below has something it could
    // wrongly save.
    pitch.AdjustPitchCell(1);
    pitch.SetOffsetText("0.0x4");
    // The texts are checked before the first write. If the table were saved first, a refusal would
    // leave the file half updated while the dialog stays open.
    EXPECT_FALSE(pitch.Close(Dir()));
    ASSERT_EQ(prompt.Shown.size(), 1u);
    EXPECT_EQ(prompt.Shown[0], "'0.0x4' is not a valid floating point value");
    EXPECT_FALSE(std::filesystem::exists(Ini()));
    pitch.SetOffsetText("0.004");
    EXPECT_TRUE(pitch.Close(Dir()));
    TIniFile ini(Ini());
    EXPECT_EQ(ini.ReadString("PITCH_LEN", "OffSetLength", ""), "0.004");
    EXPECT_EQ(ini.ReadInteger("VerYPitch", "X13", 0), -1);
    // The default of 9 tells a stored 0 from a missing key: positions without a step are written
    // too.
    EXPECT_EQ(ini.ReadInteger("VerYPitch", "X14", 9), 0);
    EXPECT_EQ(ini.ReadInteger("PITCH", "X1", 0), 1);
    // Both the pitch table and the verify table were saved; the code of the verify save remains,
    // so it comes after the other.
    EXPECT_EQ(pitch.Result(), 1);
}

// ---- Laser-calibration import -------------------------------------------------------------------

namespace {

// The import reads the machine's travel from global variables. Their values are taken when the
// fixture is built and put back in the destructor, which also runs after a failed ASSERT, so later
// tests do not inherit a changed travel.
struct PitchImportTest : PitchTest {
    TAxisCoor savedFor = globaldata::TravelFor, savedBack = globaldata::TravelBack;
    ~PitchImportTest() override {
        globaldata::TravelFor = savedFor;
        globaldata::TravelBack = savedBack;
    }
    // Converts millimetres to the thousandths that the globals hold, giving the first four axes
    // the same travel and the fifth none.
    void Travel(int forMm, int backMm) {
        globaldata::TravelFor = {forMm * 1000, forMm * 1000, forMm * 1000, forMm * 1000, 0};
        globaldata::TravelBack = {backMm * 1000, backMm * 1000, backMm * 1000, backMm * 1000, 0};
    }
    // Builds a calibration file with a line to be skipped and a "Targets :" header padded with
    // blanks, so that each import also checks that headers are recognised despite surrounding
    // spaces.
    static std::string File(const std::string &targets, const std::vector<std::string> &readings) {
        std::string s = "Header line\r\n  Targets :  \r\n" + targets + "\r\nRun Target Data:\r\n";
        for (const std::string &r : readings)
            s += r + "\r\n";
        return s;
    }
};

} // namespace

TEST(PitchImportParse, TargetSpacingAndLastNumber) {
    // The spacing is the second target minus the first, rounded: 7.4 - 5 = 2.4 gives 2. U and V
    // count ten per unit, so 10 becomes 100. Fewer than three targets or an axis without a pitch
    // table give 0, which is not a parse error. A huge difference is held at 2000000000 in size,
    // so that the conversion to int cannot overflow.
    struct Case {
        const char *line;
        char axis;
        int spacing;
    } cases[] = {{"0.000 10.000 20.000", 'X', 10}, {"0.000 10.000 20.000", 'U', 100},
                 {"0.000 10.000", 'X', 0},         {"0.000 10.000 20.000", 'Z', 0},
                 {"  5   7.4 9 ", 'Y', 2},         {"1e300 -1e300 0", 'V', -2000000000}};
    for (const Case &c : cases) {
        // Starts at a value no case expects, so a call that leaves the result unset fails.
        int spacing = -1;
        std::string error;
        EXPECT_TRUE(ParseTargetSpacing(c.line, c.axis, spacing, error)) << c.line;
        EXPECT_EQ(spacing, c.spacing) << c.line << ' ' << c.axis;
    }
    int spacing = 0;
    std::string error;
    EXPECT_FALSE(ParseTargetSpacing("0.000 1o.0 20", 'X', spacing, error));
    EXPECT_EQ(error, "'1o.0' is not a valid floating point value");

    // Starts at 1 to show that an empty line sets the result to 0 and counts as success.
    double v = 1;
    EXPECT_TRUE(ParseLastNumber("", v, error));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(ParseLastNumber("1  3  -2.5", v, error));
    EXPECT_EQ(v, -2.5);
    EXPECT_TRUE(ParseLastNumber("3.25", v, error));
    EXPECT_EQ(v, 3.25);
    // Text, a number too large for a double and "nan" are all refused: none may reach the
    // subtraction of readings.
    for (const char *bad : {"1 2 x", "1 1e400", "1 nan"}) {
        EXPECT_FALSE(ParseLastNumber(bad, v, error)) << bad;
        EXPECT_NE(error.find("is not a valid floating point value"), std::string::npos);
    }
}

TEST(PitchImportParse, SpreadStaysInItsInterval) {
    // The 9s mark positions that must stay untouched, both index 0, which no table position uses,
    // and those after the interval.
    std::vector<int> t(21, 9);
    // The arguments are the total, the last position and the interval length. A total of -3 over
    // positions 1 to 10 gives single steps at 3, 6 and 10; the last one falls on the interval's
    // end, so the sum is exact.
    SpreadPitchStep(t, -3, 10, 10);
    EXPECT_EQ(t, (std::vector<int>{9, 0, 0, -1, 0, 0, -1, 0, 0, 0, -1, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}));
    // With more units than positions each gets the whole quotient and the last the remainder too:
    // 25 / 10 is 2, nine times 2 is 18, which leaves 7 for position 20.
    SpreadPitchStep(t, 25, 20, 10);
    EXPECT_EQ(t, (std::vector<int>{9, 0, 0, -1, 0, 0, -1, 0, 0, 0, -1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 7}));
}

// An entry is the negated difference of two successive readings, cut toward zero. In the first
// case 3.2 - 0.0 gives -3, spread over positions 1 to 10, and 2.7 - 3.2 = -0.5 gives 0 for the
// next ten. The line starting with 2 takes no part. In the second, 2.6 gives -2, not -3.
TEST_F(PitchImportTest, TableOfFiles) {
    struct Case {
        int travelFor, travelBack;
        std::string targets;
        std::vector<std::string> readings;
        std::vector<std::pair<int, int>> entries; // non-zero positions
        int add;
        int lastKey;
    } cases[] = {
        {10,
         10,
         "0.000 10.000 20.000 ",
         {"1 1 0.0", "2 1 5.0", "1 2 3.2", "1 3 2.7"},
         {{3, -1}, {6, -1}, {10, -1}},
         -3,
         20},
        {1, 1, "0 1 2", {"1 0.0", "1 2.6", "1 2.6"}, {{1, -2}}, -2, 2},
        {5,
         5,
         "0 10 20",
         {"1 0", "1 25"},
         {{1, -2}, {2, -2}, {3, -2}, {4, -2}, {5, -2}, {6, -2}, {7, -2}, {8, -2}, {9, -2}, {10, -7}},
         -25,
         10},
    };
    for (const Case &c : cases) {
        // An import leaves keys above its last position alone, so a file left by the case before
        // would break the check for lastKey + 1.
        std::filesystem::remove(Ini());
        Travel(c.travelFor, c.travelBack);
        folder.Write("cal.rtl", File(c.targets, c.readings));
        std::string error;
        ASSERT_TRUE(ImportRtlFile(folder.File("cal.rtl"), Dir(), 'X', error)) << error;
        TIniFile ini(Ini());
        // Travel in both directions is added: 10 + 10 mm gives keys 1 to 20. The default of 99
        // makes a missing key fail, since zeros have to be written as well.
        for (int p = 1; p <= c.lastKey; ++p) {
            int want = 0;
            for (auto [pos, value] : c.entries)
                if (pos == p)
                    want = value;
            EXPECT_EQ(ini.ReadInteger("PITCH", "X" + std::to_string(p), 99), want) << c.targets << " X" << p;
        }
        EXPECT_FALSE(ini.ValueExists("PITCH", "X" + std::to_string(c.lastKey + 1)));
        // The sum of the entries is stored beside the table and must equal what the spread steps
        // add up to.
        EXPECT_EQ(ini.ReadInteger("PitchAdd", "X", 99), c.add);
    }
}

TEST_F(PitchImportTest, RefusedFilesLeaveTheTablesAsTheyWere) {
    Travel(10, 10);
    const std::string before = "[PITCH]\r\nX1=5\r\nX30=4\r\n";
    // X1 lies inside the range an import would write and X30 beyond it, so a partial write as well
    // as a rewrite of the whole file would change these bytes.
    folder.Write("Pitch.ini", before);
    // Wrong structure and values out of range give the general message, while unreadable numbers
    // are quoted. Two targets give no spacing; a reading of 200 at spacing 1 would need the entry
    // -200, below the limit of -128.
    struct Case {
        std::string file;
        const char *error;
    } cases[] = {
        {File("0.000 10.000", {"1 0", "1 3"}), "RTL file error!！"},
        {File("0 1 2", {"1 0", "1 200"}), "RTL file error!！"}, // entry beyond the range
        {File("0 1 2", {"1 0", "1 1e30"}), "RTL file error!！"},
        {File("0 1 2", {"1 0", "1 x3"}), "'x3' is not a valid floating point value"},
        {File("0 a 2", {"1 0"}), "'a' is not a valid floating point value"},
    };
    for (const Case &c : cases) {
        folder.Write("cal.rtl", c.file);
        std::string error;
        EXPECT_FALSE(ImportRtlFile(folder.File("cal.rtl"), Dir(), 'X', error)) << c.file;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(readBytes(Ini()), before);
    }
    // A file that cannot be opened is reported like one with a wrong structure, and the tables
    // stay as they were.
    std::string error;
    EXPECT_FALSE(ImportRtlFile(folder.File("missing.rtl"), Dir(), 'X', error));
    EXPECT_EQ(error, "RTL file error!！");
    EXPECT_EQ(readBytes(Ini()), before);
}

TEST_F(PitchImportTest, AFullDiskIsSaidAsSuchAndNoSaveIsTakenForDone) {
    Travel(10, 10);
    const std::string before = "[PITCH]\r\nX1=5\r\n";
    // Both files have to be written before TFullDisk exists, since from then until the end of the
    // test writes fail.
    folder.Write("Pitch.ini", before);
    folder.Write("cal.rtl", File("0 1 2", {"1 0", "1 3"}));
    const std::string cannot = CannotWriteFileText(Ini());
    TFullDisk full;
    std::string error;
    EXPECT_FALSE(ImportRtlFile(folder.File("cal.rtl"), Dir(), 'X', error));
    EXPECT_EQ(error, cannot); // not "RTL file error!": the calibration file is fine

    // Switches and the verify table: each save says it failed, and nothing passes for saved.
    pitch.Open(Dir());
    ASSERT_TRUE(pitch.Unlock("ROVADE"));
    pitch.SetSwitch(0, true);
    pitch.SetLengthText("50");
    // Close stops at the first save that fails: switches and length are both changed, yet it shows
    // one message. The second in the list below comes from SaveVerifyOffset.
    EXPECT_FALSE(pitch.Close(Dir()));
    EXPECT_FALSE(pitch.SaveVerifyOffset(Dir()));
    EXPECT_EQ(prompt.Shown, (std::vector<std::string>{cannot, cannot}));
    // No code, no log line and a change flag still set: the dialog keeps its edits as unsaved, so
    // a later attempt can write them.
    EXPECT_EQ(pitch.Result(), 0);
    EXPECT_TRUE(pitch.SwitchChanged());
    EXPECT_FALSE(logHas("pitch : Switch X change"));
    EXPECT_EQ(readBytes(Ini()), before);
}

TEST_F(PitchImportTest, KeysAboveCountStayAndLongTravelsStopAtTheTable) {
    // 385 mm at ten U positions per millimetre would be 3850 entries, far more than the 1600 the
    // table holds. The many readings keep supplying data past that end, so only the table's size
    // can stop the import.
    Travel(350, 35);
    folder.Write("Pitch.ini", "[PITCH]\r\nU1601=7\r\n");
    std::string lines = "Targets :\r\n0 0.1 0.2\r\nRun Target Data:\r\n";
    // The readings jump by 0.4 at most, which cuts to 0, so no entry leaves its range and the
    // import succeeds.
    for (int i = 0; i < 5000; ++i)
        lines += "1 " + std::to_string(i % 3 == 0 ? 0.4 : 0.0) + "\r\n";
    folder.Write("cal.rtl", lines);
    std::string error;
    ASSERT_TRUE(ImportRtlFile(folder.File("cal.rtl"), Dir(), 'U', error)) << error;
    TIniFile ini(Ini());
    EXPECT_TRUE(ini.ValueExists("PITCH", "U1600"));
    EXPECT_EQ(ini.ReadInteger("PITCH", "U1601", 0), 7);
    EXPECT_FALSE(ini.ValueExists("PITCH", "U1602"));

    // Without a readings header: zeros, and success; keys above the travel keep earlier values.
    Travel(1, 1);
    folder.Write("Pitch.ini", "[PITCH]\r\nX1=3\r\nX3=4\r\n");
    folder.Write("cal.rtl", "Targets :\r\n0 1 2\r\n");
    ASSERT_TRUE(ImportRtlFile(folder.File("cal.rtl"), Dir(), 'X', error));
    TIniFile after(Ini());
    EXPECT_EQ(after.ReadInteger("PITCH", "X1", 9), 0);
    EXPECT_EQ(after.ReadInteger("PITCH", "X3", 9), 4);
}

// ---- Report ---------------------------------------------------------------------------------------

TEST_F(PitchTest, ReportPositionsEncodingAndNoFileWithoutEntries) {
    const std::string out = folder.File("report.txt");
    // Only position 1 belongs in the report: 101 and 102 hold corrections too, but lie beyond the
    // positions it lists.
    folder.Write("Pitch.ini", "[PITCH]\r\nX1=0\r\nY1=0\r\nU1=1\r\nV1=0\r\nU101=1\r\nV102=-2\r\n");
    // The machine number is split into two literals because a hex escape takes every hex digit
    // that follows; joined, the 7 would become part of the last byte. The four-byte character must
    // come out as a single question mark.
    ASSERT_TRUE(ExportPitchReport(out, Dir(),
                                  "M\xF0\x9F\x98\x80"
                                  "7")); // a character GBK lacks
    const std::string bytes = readBytes(out);
    EXPECT_NE(bytes.find("  Mach Num\xA3\xBA M?7        Mach Mode\xA3\xBA "), std::string::npos);
    EXPECT_NE(bytes.find("\r\n    1 (mm)  :     0          0          1          0\r\n"), std::string::npos);
    EXPECT_EQ(bytes.find(" 101 (mm)"), std::string::npos);
    EXPECT_EQ(bytes.find(" 102 (mm)"), std::string::npos);
    EXPECT_EQ(bytes.find('\xEF'), std::string::npos); // no UTF-8 left
    // Counts bare line feeds against CR LF pairs; equal numbers mean that each line ends in CR LF
    // and none was doubled or left bare.
    size_t lf = 0, crlf = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n') {
            ++lf;
            crlf += i > 0 && bytes[i - 1] == '\r';
        }
    EXPECT_EQ(lf, 6u);
    EXPECT_EQ(crlf, lf);

    std::filesystem::remove(out);
    // The only correction is at 101, outside the report, so the export fails and creates no file.
    folder.Write("Pitch.ini", "[PITCH]\r\nX1=0\r\nU101=3\r\n");
    EXPECT_FALSE(ExportPitchReport(out, Dir(), "M7"));
    EXPECT_FALSE(std::filesystem::exists(out));

    // Dots and both kinds of slash are removed, so a machine number used as a file name cannot
    // lead to another folder.
    EXPECT_EQ(PitchReportFileName("../a/..\\b..c"), "abc");
}

TEST_F(PitchImportTest, LoadAndExportFlowsAskFirstAndNeedTheUnlock) {
    Travel(1, 1);
    folder.Write("cal.rtl", File("0 1 2", {"1 0", "1 2.6"}));
    pitch.Open(Dir());
    prompt.Answers = {true};
    // This path stays queued through the locked and the declined attempt and is used by the
    // accepted one, which shows that neither of them opened the file dialog.
    prompt.Inputs = {folder.File("cal.rtl")};
    pitch.LoadRtl(Dir()); // locked: nothing asked
    EXPECT_TRUE(prompt.Shown.empty());
    ASSERT_TRUE(pitch.Unlock("ROVADE"));

    prompt.Answers = {false};
    pitch.LoadRtl(Dir());
    EXPECT_EQ(prompt.Shown, (std::vector<std::string>{"Load x-rtl file, are you sure?"}));
    EXPECT_EQ(pitch.Result(), 0);

    prompt.Shown.clear();
    prompt.Answers = {true};
    pitch.LoadRtl(Dir());
    // Three texts in order: the question, the file dialog and the success message. The table is
    // then reloaded, so entry and label show the import without a new Open.
    ASSERT_EQ(prompt.Shown.size(), 3u);
    EXPECT_EQ(prompt.Shown[2], "RTL file has been opened!!");
    EXPECT_EQ(pitch.Entry(1), -2);
    EXPECT_EQ(pitch.DataLabel(), "1mm Data ：-2");
    EXPECT_EQ(pitch.Result(), 3);
    EXPECT_TRUE(logHas("pitch : Load rtl file"));

    prompt.Shown.clear();
    // The slash stays in the printed machine number, and the typed path without an extension gets
    // ".txt".
    prompt.Inputs = {"M/7", folder.File("out")};
    pitch.ExportReport(Dir());
    EXPECT_EQ(prompt.Shown[0], "Machine No.：");
    EXPECT_NE(readBytes(folder.File("out.txt")).find("Mach Num\xA3\xBA M/7 "), std::string::npos);

    prompt.Shown.clear();
    pitch.PickAxis(PitchAxisVerX, Dir());
    prompt.Answers = {true};
    pitch.LoadRtl(Dir()); // no import for the straightness tables
    EXPECT_TRUE(prompt.Shown.empty());
}

// Add twice, then Export: the report holds the table as the dialog shows it, before any save; a
// report without corrections is said, and nothing is asked or written.
TEST_F(PitchTest, TheReportTakesTheTableAsShownOrSaysWhyNot) {
    folder.Write("Pitch.ini", "[PITCH]\r\nY3=5\r\n");
    const std::string before = readBytes(Ini());
    pitch.Open(Dir());
    ASSERT_TRUE(pitch.Unlock("ROVADE"));
    pitch.SelectCell(0, 1, 2); // X, position 2
    pitch.AdjustPitchCell(1);
    pitch.AdjustPitchCell(1);
    ASSERT_EQ(pitch.Entry(2), 2);
    prompt.Inputs = {"M7", folder.File("out")};
    // X is the axis on screen and comes from memory; Y comes from the file. Reading all axes from
    // disk would miss the two unsaved steps at position 2.
    pitch.ExportReport(Dir());
    EXPECT_EQ(prompt.Shown, (std::vector<std::string>{"Machine No.：", "Save As"}));
    const std::string report = readBytes(folder.File("out.txt"));
    EXPECT_NE(report.find("\r\n    2 (mm)  :     2          0          0          0\r\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find("\r\n    3 (mm)  :     0          5          0          0\r\n"), std::string::npos)
        << report;
    EXPECT_EQ(readBytes(Ini()), before); // still saved only at Close

    // Dec twice: the table as shown holds no correction of X, and Y's comes from the file.
    pitch.AdjustPitchCell(-1);
    pitch.AdjustPitchCell(-1);
    prompt.Shown.clear();
    prompt.Inputs = {"M7", folder.File("second")};
    pitch.ExportReport(Dir());
    EXPECT_EQ(readBytes(folder.File("second.txt")).find("    2 (mm)"), std::string::npos);

    // The file's Y table edited to zeros on the screen: nothing to report, and that is said.
    ASSERT_TRUE(pitch.PickAxis(PitchAxisY, Dir()));
    pitch.SelectCell(0, 1, 3);
    // Five steps down from the stored 5 bring the only Y correction to 0 on the screen, while the
    // file keeps it.
    for (int i = 0; i < 5; ++i)
        pitch.AdjustPitchCell(-1);
    prompt.Shown.clear();
    prompt.Inputs = {"M7", folder.File("third")};
    pitch.ExportReport(Dir());
    EXPECT_EQ(prompt.Shown,
              std::vector<std::string>{"Nothing to export: the X, Y, U and V tables hold no correction."});
    EXPECT_FALSE(std::filesystem::exists(folder.File("third.txt")));
    EXPECT_EQ(TIniFile(Ini()).ReadInteger("PITCH", "Y3", 0), 5);
}

TEST_F(PitchTest, TheReportSaysWhenItCannotWriteAndAsksOnceBeforeReplacing) {
    folder.Write("Pitch.ini", "[PITCH]\r\nU1=1\r\n");
    folder.Write("out.txt", "keep");
    pitch.Open(Dir());
    ASSERT_TRUE(pitch.Unlock("ROVADE"));
    const std::string replace = folder.File("out.txt") + " already exists.\nDo you want to replace it?";
    // The order matters: the first two cases must leave "keep" in place, and the last one replaces
    // it. A missing folder gives the write error and is not created.
    const struct {
        const char *typed;
        std::deque<bool> answers;
        std::vector<std::string> shown; // after the machine number and the save dialog
        const char *kept;               // what "out.txt" holds afterwards
    } cases[] = {
        {"no-such-folder/out", {}, {CannotWriteFileText(folder.File("no-such-folder/out.txt"))}, "keep"},
        {"out", {false}, {replace}, "keep"},
        {"out", {true}, {replace}, nullptr},
    };
    for (const auto &c : cases) {
        prompt.Shown.clear();
        prompt.Inputs = {"M7", folder.File(c.typed)};
        prompt.Answers = c.answers;
        pitch.ExportReport(Dir());
        // Drops the machine number and save dialog texts, which come first in every case, and
        // leaves what the write itself caused.
        std::vector<std::string> shown(prompt.Shown.begin() + 2, prompt.Shown.end());
        EXPECT_EQ(shown, c.shown) << c.typed;
        if (c.kept)
            EXPECT_EQ(readBytes(folder.File("out.txt")), c.kept) << c.typed;
        else
            EXPECT_NE(readBytes(folder.File("out.txt")).find("Mach Num"), std::string::npos);
    }
}

// ---- What the driver sends of a saved dialog ----------------------------------------------------

TEST_F(PitchTest, SavedTablesReachTheCard) {
    // COM1 is pointed at a path that does not exist, so opening the driver cannot touch a serial
    // port of the computer running the test.
    folder.Write("JQVidu.ini", "[Ports]\nCOM1=" + folder.File("no-such-port") + "\n");
    pitch.Open(Dir());
    ASSERT_TRUE(pitch.Unlock("ROVADE"));
    pitch.SelectCell(0, 1, 2);
    pitch.AdjustPitchCell(-1);
    pitch.SetSwitch(0, true);
    pitch.SetOffsetText("0.004");
    ASSERT_TRUE(pitch.Close(Dir()));

    TWdmDriver driver;
    auto owned = std::make_unique<TCallLogCard>();
    // The driver takes ownership of the card, so the plain pointer is fetched before the move and
    // is valid only while the driver lives.
    TCallLogCard *card = owned.get();
    ASSERT_TRUE(driver.Open(Dir(), std::move(owned)));
    // Forgets the calls made while opening, so that what is checked below was sent by
    // LoadPitchTables.
    card->ClearCalls();
    driver.LoadPitchTables(Dir());
    // The card takes entries as unsigned bytes from index 0: position 2 is x[1] and -1 travels as
    // 255. The verify steps at positions 13, 38 and so on stand at index 12 and every 25 after it.
    std::vector<uint8_t> x(PitchTableBytes, 0), ver(PitchTableBytes, 0);
    x[1] = 255; // -1
    for (size_t i = 12; i < ver.size(); i += 25)
        ver[i] = 255;
    bool sentX = false, sentVer = false, sentState = false;
    for (const TLoggedCall &c : card->Calls()) {
        if (c.Code == IOCTL_PITCH_X)
            sentX = c.In == x;
        if (c.Code == IOCTL_PITCH_VER_Y_X)
            sentVer = c.In == ver;
        // Switch 0, the X axis, is the first byte of the state block.
        if (c.Code == IOCTL_PITCH_STATE)
            sentState = c.In.size() >= 4 && c.In[0] == 1;
    }
    EXPECT_TRUE(sentX);
    EXPECT_TRUE(sentVer);
    EXPECT_TRUE(sentState);
}

// A damaged "Pitch.ini" is not sent: the card keeps the tables it has. A file of a great many other
// keys sends the tables it holds.
TEST_F(PitchTest, DamagedTablesAreNotSentAndOtherKeysAreNotKept) {
    folder.Write("JQVidu.ini", "[Ports]\nCOM1=" + folder.File("no-such-port") + "\n");
    std::string many = "[State]\r\nAxisX=1\r\n[PITCH]\r\nX2=-1\r\n";
    // Adds 200000 keys that no table uses; the size of a file alone must not make it count as
    // damaged, nor hide the X2 entry placed before them.
    for (int i = 0; i < 200000; ++i)
        many += "Q" + std::to_string(i) + "=1\r\n";
    struct Case {
        std::string file;
        bool sent;
    } cases[] = {
        {many, true},
        {"[PITCH]\r\nX1=3\r\n\x01\x9A\xF3garbage\r\n", false},
        {"[PITCH]\r\nX1=nan\r\n", false},
        {"[State]\r\nAxisX=on\r\n", false},
        // The tables in UTF-16 without a byte order mark, or NUL bytes, send no zero tables.
        {Utf16Le("[State]\r\nAxisX=1\r\n[PITCH]\r\nX2=-1\r\n"), false},
        {std::string(30000, '\0'), false},
    };
    for (const Case &c : cases) {
        folder.Write("Pitch.ini", c.file);
        // Each case gets an empty log and a new driver and card, so a "damaged" line or a call
        // from the case before cannot satisfy the checks.
        ClearEventLog();
        TWdmDriver driver;
        auto owned = std::make_unique<TCallLogCard>();
        TCallLogCard *card = owned.get();
        ASSERT_TRUE(driver.Open(Dir(), std::move(owned)));
        card->ClearCalls();
        driver.LoadPitchTables(Dir());
        std::vector<uint8_t> x(PitchTableBytes, 0);
        x[1] = 255;
        // Counts calls of every pitch code, not just X: a damaged file must send none at all,
        // since even a table of zeros would replace the corrections the card holds.
        int sends = 0;
        for (const TLoggedCall &c2 : card->Calls())
            if (std::set<uint32_t>{IOCTL_PITCH_STATE, IOCTL_PITCH_VER_STATE, IOCTL_PITCH_X, IOCTL_PITCH_Y,
                                   IOCTL_PITCH_U, IOCTL_PITCH_V, IOCTL_PITCH_A, IOCTL_PITCH_VER_Y_X,
                                   IOCTL_PITCH_VER_X, IOCTL_PITCH_VER_Y, IOCTL_PITCH_VER_Z}
                    .count(c2.Code)) {
                ++sends;
                if (c2.Code == IOCTL_PITCH_X) {
                    EXPECT_EQ(c2.In, x);
                }
            }
        // The two checks belong together: either tables are sent without a log line, or nothing is
        // sent and the log says why.
        EXPECT_EQ(sends > 0, c.sent) << c.file.substr(0, 40);
        EXPECT_EQ(logHas("wdm : Pitch.ini damaged, pitch tables not sent"), !c.sent);
    }
}
