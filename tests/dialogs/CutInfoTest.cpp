/*
 * Tests the list of past cuts: reading the binary record file, filtering it by date, correcting
 * height and number of cuts, exporting it as text, and the window on top. TCutInfo holds the rows
 * and totals, and TCutInfoWin shows them and passes on date changes and double clicks. A fixture
 * writes four known records, and the tests open them, narrow the range, correct cells and then
 * compare both the shown text and the file after Close. Area is length times height divided by the
 * number of cuts, and most expected numbers follow from that.
 */
#include "dialogs/CutInfo.h"

#include "dialogs/DialogPrompt.h"

#include "common/ModalScript.h"
#include "common/TempFolder.h"
#include "mainwindow/frame/InputNumUnit.h"

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <sstream>

namespace {

// Seconds are left out, so the expected cell texts end in ":00".
TDateTime at(int y, int mo, int d, int h = 0, int mi = 0) {
    TDateParts p;
    p.Year = y, p.Month = mo, p.Day = d, p.Hour = h, p.Minute = mi;
    return EncodeDateTime(p);
}

// Times are in minutes: two records of 90 and 30 give totals of 3.00 and 1.00 hours. The area is
// stored without regard to `cuts`, so a record with several cuts would not match what a correction
// computes.
TCutFileInfo record(const std::string &name, TDateTime start, double length, double height, int cuts = 1) {
    TCutFileInfo r;
    r.FileName = name;
    r.StartTime = start;
    r.RunTime = 90;
    r.SparkTime = 30;
    r.CutLength = length;
    r.Thickness = height;
    r.CutArea = length * height;
    r.CutCount = uint8_t(cuts);
    return r;
}

// Records on three dates: 2026-03-01, 2026-03-05 (two, the second at 23:59) and 2026-03-09.
struct CutInfoFolder : TTempFolder {
    // The order of the records matters, as the tests address them by index: a.iso is 0, b.iso 1,
    // c.iso 2 and d.iso 3. c.iso has a cut count of 0 on purpose.
    CutInfoFolder() {
        TCutFileInfoList list;
        for (const TCutFileInfo &r :
             {record("a.iso", at(2026, 3, 1, 8), 1.0, 1.0), record("b.iso", at(2026, 3, 5, 9), 2.0, 1.5),
              record("c.iso", at(2026, 3, 5, 23, 59), 4.0, 0.5, 0),
              record("d.iso", at(2026, 3, 9, 12), 3.0, 1.0)}) {
            SetCutStartTime(r.StartTime);
            list.AddInfo(r);
        }
        // The temp folder starts without Note, and it has to exist before the list is saved into
        // it.
        std::filesystem::create_directories(File("Note"));
        list.SaveToFile(File("Note/CutInfo.dat"));
    }
};

std::vector<std::string> names(const TCutInfo &info) {
    std::vector<std::string> out;
    for (const TCutInfoRow &row : info.Rows())
        out.push_back(row.Cells[0]);
    return out;
}

} // namespace

// The range starts out from the date of the first record to the date handed to Open. Dates are
// plain numbers, year * 10000 + month * 100 + day, and both ends belong to the range.
TEST(CutInfo, ListsTheCutsOfTheRangeWithTheirTotals) {
    CutInfoFolder dir;
    TCutInfo info;
    info.Open("Note\\CutInfo.dat", at(2026, 3, 20, 10));
    EXPECT_EQ(info.StartDate(), 20260301);
    EXPECT_EQ(info.EndDate(), 20260320);
    EXPECT_EQ(names(info), (std::vector<std::string>{"a.iso", "b.iso", "c.iso", "d.iso"}));

    info.SetRange(20260302, 20260305); // the cut at 23:59 on the end date is listed
    EXPECT_EQ(names(info), (std::vector<std::string>{"b.iso", "c.iso"}));
    const TCutInfoRow &b = info.Rows()[0];
    // Position is the index in the file, not in the filtered rows. Corrections depend on it to
    // reach the right record when older cuts are hidden.
    EXPECT_EQ(b.Position, 1);
    EXPECT_EQ(b.Cells[1], "2026-03-05 09:00:00");
    EXPECT_EQ(b.Cells[2], "90");
    EXPECT_EQ(b.Cells[4], "   2.00000");
    EXPECT_EQ(b.Cells[5], "1");
    EXPECT_EQ(b.Cells[7], "   3.00000");
    // Totals cover the listed rows: length 2 + 4 = 6 and area 2 * 1.5 + 4 * 0.5 = 5.
    EXPECT_EQ(info.Totals(), (std::array<std::string, 5>{"2", "    3.00(h)", "    1.00(h)", "   6.00000(in)",
                                                         "   5.00000(sq.in)"}));

    info.SetRange(20260306, 20260308);
    EXPECT_TRUE(info.Rows().empty());
    EXPECT_EQ(info.Totals()[0], "0");

    // With no file the range falls back to the given day alone, the totals are bare zeros without
    // units, and Close still succeeds.
    TTempFolder empty; // no file at all
    TCutInfo none;
    none.Open("Note\\CutInfo.dat", at(2026, 3, 20));
    EXPECT_EQ(none.StartDate(), 20260320);
    EXPECT_EQ(none.Totals(), (std::array<std::string, 5>{"0", "0", "0", "0", "0"}));
    EXPECT_TRUE(none.Close());
}

// Rows are addressed by their place in the filtered list, so row 0 is b.iso and row 1 is c.iso.
// The file is compared byte by byte to show that the hidden records were left alone.
TEST(CutInfo, CorrectionsChangeOnlyTheirRecord) {
    CutInfoFolder dir;
    const std::string before = dir.Read("Note/CutInfo.dat");
    TScriptedPrompt prompt;
    TCutInfo info;
    info.Open("Note\\CutInfo.dat", at(2026, 3, 20));
    info.SetRange(20260305, 20260305); // hides the older cut

    // The area becomes 2 * 1.5 / 3 = 1. The next correction sets the height to 3 and gives 2 * 3 /
    // 3 = 2, so both corrections start from the current values of the row.
    ASSERT_TRUE(info.CorrectCutCount(0, "3", prompt));
    EXPECT_EQ(info.Rows()[0].Cells[5], "3");
    EXPECT_EQ(info.Rows()[0].Cells[7], "   1.00000");
    ASSERT_TRUE(info.CorrectHeight(0, "3", prompt));
    // A corrected height shows its area with three decimals, while loading and a corrected count
    // show five.
    EXPECT_EQ(info.Rows()[0].Cells[7], "   2.000");
    // Totals follow at once: the corrected 2 plus the 2 of c.iso.
    EXPECT_EQ(info.Totals()[4], "   4.00000(sq.in)");

    // Refused entries leave the cells as they were.
    for (const char *bad : {"300", "-1", "x", ""})
        EXPECT_FALSE(info.CorrectCutCount(0, bad, prompt)) << bad;
    for (const char *bad : {"-1.5", "1,5", ""})
        EXPECT_FALSE(info.CorrectHeight(0, bad, prompt)) << bad;
    EXPECT_EQ(prompt.Shown,
              (std::vector<std::string>{"'300' is out of range (0 .. 255)", "'-1' is out of range (0 .. 255)",
                                        "'x' is not a valid integer value", "'' is not a valid integer value",
                                        "'-1.5' is out of range (0.00000 .. 393.70079)",
                                        "'1,5' is not a valid floating point value",
                                        "'' is not a valid floating point value"}));
    EXPECT_EQ(info.Rows()[0].Cells[5], "3");
    EXPECT_EQ(info.Rows()[0].Cells[6], "3");

    // A stored count of 0 counts as one cut; an entry of 0 becomes 1.
    ASSERT_TRUE(info.CorrectHeight(1, "2", prompt));
    // 4 * 2 / 1: the stored 0 must not be used as a divisor.
    EXPECT_EQ(info.Rows()[1].Cells[7], "   8.000");
    ASSERT_TRUE(info.CorrectCutCount(1, "0", prompt));
    EXPECT_EQ(info.Rows()[1].Cells[5], "1");

    ASSERT_TRUE(info.Close());
    const std::string after = dir.Read("Note/CutInfo.dat");
    ASSERT_EQ(after.size(), before.size());
    // Only the header's save time (bytes 24-31) and the two corrected records changed, and in
    // those only height, area and number of cuts (bytes 48-64).
    for (size_t i = 0; i < after.size(); ++i) {
        // A record takes 72 bytes and the header fills the first 72, so the record with index 1 is
        // block 2 and index 2 is block 3.
        const size_t rec = i / 72, off = i % 72;
        const bool mayChange =
            (rec == 0 && off >= 24 && off < 32) || ((rec == 2 || rec == 3) && off >= 48 && off <= 64);
        if (!mayChange) {
            EXPECT_EQ(after[i], before[i]) << "record " << rec << " byte " << off;
        }
    }
    TCutFileInfoList back;
    ASSERT_TRUE(back.LoadFromFile(dir.File("Note/CutInfo.dat")));
    TCutFileInfo b;
    back.Get(1, b);
    EXPECT_EQ(b.CutCount, 3);
    EXPECT_DOUBLE_EQ(b.Thickness, 3.0);
    EXPECT_DOUBLE_EQ(b.CutArea, 2.0);
    // The hidden a.iso keeps the area it was written with.
    back.Get(0, b);
    EXPECT_DOUBLE_EQ(b.CutArea, 1.0);
}

// Each corrected column fed a value in range, each bound, values out of range and text that is no
// number: what is said, the cells, the stored record and the exported area.
TEST(CutInfo, CorrectionsTakeOnlyValuesInRangeAndSayTheRange) {
    const std::string heights = "(0.00000 .. 393.70079)";
    const std::string digits30(30, '9');
    struct TCase {
        int column;
        std::string typed, warning; // warning empty: taken
        const char *cell;           // the corrected cell afterwards
        const char *area;           // column 7 afterwards
    } const cases[] = {
        {6, "2.5", "", "2.5", "   2.500"},
        {6, "0", "", "0", "   0.000"},
        {6, "393.70079", "", "393.70079", " 393.701"},
        {6, "393.7008", "'393.7008' is out of range " + heights, "   1.00000", "   1.00000"},
        {6, "99999999999999", "'99999999999999' is out of range " + heights, "   1.00000", "   1.00000"},
        {6, "-0.5", "'-0.5' is out of range " + heights, "   1.00000", "   1.00000"},
        {6, "-", "'-' is not a valid floating point value", "   1.00000", "   1.00000"},
        {5, "255", "", "255", "   0.00392"},
        {5, "0", "", "1", "   1.00000"},
        {5, "256", "'256' is out of range (0 .. 255)", "1", "   1.00000"},
        {5, digits30, "'" + digits30 + "' is out of range (0 .. 255)", "1", "   1.00000"},
        {5, "-", "'-' is not a valid integer value", "1", "   1.00000"},
    };
    // A fresh folder for each case, since Close writes the correction and the next case expects
    // the starting values again.
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.typed);
        CutInfoFolder dir; // a.iso: length 1 in, height 1 in, one cut
        TScriptedPrompt prompt;
        TCutInfo info;
        info.Open("Note\\CutInfo.dat", at(2026, 3, 20));
        // With length 1 and one cut the area equals the height, so 2.5 gives 2.500. With 255 cuts
        // it is 1 / 255 = 0.00392.
        const bool taken =
            c.column == 5 ? info.CorrectCutCount(0, c.typed, prompt) : info.CorrectHeight(0, c.typed, prompt);
        EXPECT_EQ(taken, c.warning.empty());
        EXPECT_EQ(prompt.Shown,
                  c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
        EXPECT_EQ(info.Rows()[0].Cells[size_t(c.column)], c.cell);
        EXPECT_EQ(info.Rows()[0].Cells[7], c.area);
        // The keypad refuses out of range before it closes; no number is for the correction.
        const std::string refused =
            c.column == 5 ? TCutInfo::CutCountOutOfRange(c.typed) : TCutInfo::HeightOutOfRange(c.typed);
        // The range check alone returns an empty text for input that is no number, such as "-",
        // although the correction itself refuses it.
        EXPECT_EQ(refused, c.warning.find("out of range") != std::string::npos ? c.warning : std::string());
        ASSERT_TRUE(info.Close());
        TCutFileInfoList back;
        ASSERT_TRUE(back.LoadFromFile(dir.File("Note/CutInfo.dat")));
        TCutFileInfo a;
        back.Get(0, a);
        if (c.column == 6) {
            EXPECT_DOUBLE_EQ(a.Thickness, c.warning.empty() ? std::stod(c.typed) : 1.0);
        }
        // Holds for refused heights too, because the record then keeps its area of 1.
        EXPECT_LE(a.CutArea, 393.70079); // one inch of cut
        const std::vector<std::string> lines = info.ExportLines();
        EXPECT_NE(lines[1].find(std::string(",") + c.area + ","), std::string::npos) << lines[1];
    }
}

// Export writes what is listed, so with the range set to one day the file holds two cuts, then the
// captions and values of the totals.
TEST(CutInfo, ExportWritesTheListAndTotals) {
    CutInfoFolder dir;
    TCutInfo info;
    info.Open("Note\\CutInfo.dat", at(2026, 3, 20));
    info.SetRange(20260305, 20260305);
    const std::string out = dir.File("out.txt");

    TScriptedPrompt prompt;
    prompt.Inputs.push_back(out); // the save dialog
    ASSERT_TRUE(info.Export(prompt));
    EXPECT_EQ(prompt.Shown, std::vector<std::string>{"Save as"});
    const std::string text = dir.Read("out.txt");
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        // getline strips the LF and leaves the CR, which is checked and then cut off. Testing for
        // an empty line first keeps back() off an empty string.
        ASSERT_FALSE(l.empty() || l.back() != '\r') << "line without CR LF";
        lines.push_back(l.substr(0, l.size() - 1));
    }
    // Header, two cuts, total captions, total values and an empty last line. It has to be an
    // ASSERT, as the lines below index up to 5.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].substr(0, 20), "Filename,Start_Date,");
    EXPECT_EQ(lines[1], "b.iso,2026-03-05 09:00:00,90,30,   2.00000,1,   1.50000,   3.00000,");
    for (size_t i = 2; i < 5; ++i)
        EXPECT_EQ(lines[i].back(), ',');
    EXPECT_EQ(lines[3].substr(0, 13), "Total Number,");
    EXPECT_EQ(lines[4].substr(0, 2), "2,");
    EXPECT_TRUE(lines[5].empty());

    // An existing file is replaced only after Yes.
    dir.Write("out.txt", "keep");
    prompt.Inputs.push_back(out);
    prompt.Answers.push_back(false);
    // No counts as a failed export, and the old content survives.
    EXPECT_FALSE(info.Export(prompt));
    EXPECT_EQ(dir.Read("out.txt"), "keep");
    EXPECT_EQ(prompt.Shown.back(), out + "already exists and needs to be replaced?");

    // A name without an extension gets "txt", and the replace question is asked once, for it.
    prompt.Shown.clear();
    prompt.Inputs.push_back(dir.File("out"));
    prompt.Answers.push_back(true);
    ASSERT_TRUE(info.Export(prompt));
    EXPECT_EQ(prompt.Shown,
              (std::vector<std::string>{"Save as", out + "already exists and needs to be replaced?"}));
    EXPECT_EQ(dir.Read("out.txt").substr(0, 9), "Filename,");
    // The extension is added before the file is looked up or written, so nothing appears under the
    // bare name.
    EXPECT_FALSE(std::filesystem::exists(dir.File("out")));
}

// Moving a picker is enough to refill both grids. The total grid keeps its captions in row 0 and
// its values in row 1, while the list grid starts with a cut in row 0.
TEST(CutInfoWin, DatePickersRefillTheGrids) {
    CutInfoFolder dir;
    TScriptedPrompt prompt;
    TCutInfo info;
    info.Open("Note\\CutInfo.dat", at(2026, 3, 20));
    TCutInfoWin form(info, prompt);
    EXPECT_EQ(form.StartDatePicker->date(), QDate(2026, 3, 1));
    EXPECT_EQ(form.ListGrid->rowCount(), 4);
    EXPECT_EQ(form.TotalGrid->item(1, 0)->text(), QStringLiteral("4"));
    form.EndDatePicker->setDate(QDate(2026, 3, 5));
    form.StartDatePicker->setDate(QDate(2026, 3, 2));
    ASSERT_EQ(form.ListGrid->rowCount(), 2);
    EXPECT_EQ(form.ListGrid->item(1, 0)->text(), QStringLiteral("c.iso"));
    EXPECT_EQ(form.TotalGrid->item(0, 4)->text(), QStringLiteral("Total Cut-Area"));
    EXPECT_EQ(form.TotalGrid->item(1, 0)->text(), QStringLiteral("2"));
    form.CellDoubleClicked(0, 2); // not a corrected column: no keypad
    EXPECT_TRUE(prompt.Shown.empty());
}

// The range is checked while the keypad is still open, so a wrong number can be replaced without
// opening it again.
TEST(CutInfoWin, AHeightOutOfRangeIsSaidOnTheKeypadWhichKeepsIt) {
    CutInfoFolder dir;
    TScriptedPrompt prompt;
    TCutInfo info;
    info.Open("Note\\CutInfo.dat", at(2026, 3, 20));
    TCutInfoWin form(info, prompt);
    bool stayed = false;
    std::string kept;
    // Has to be set up before the double click, because that call blocks until the keypad closes
    // and the script runs inside it. Results are carried out in variables and checked afterwards.
    TModalScript script([&](QDialog &d) {
        auto &pad = static_cast<TGetNumWin &>(d);
        QTest::keyClicks(&pad, "99999999999999");
        QTest::keyClick(&pad, Qt::Key_Return);
        stayed = pad.isVisible();
        kept = pad.Value.Value();
        // The refused digits are still in the keypad, and without clearing them 2.5 would be added
        // to their end.
        pad.ClearBtn->click();
        QTest::keyClicks(&pad, "2.5");
        QTest::keyClick(&pad, Qt::Key_Return);
    });
    form.CellDoubleClicked(0, 6);
    EXPECT_TRUE(script.Ran());
    EXPECT_TRUE(stayed);
    EXPECT_EQ(kept, "99999999999999");
    // One message in all: the refused value is reported once, and the accepted one adds nothing.
    EXPECT_EQ(prompt.Shown,
              std::vector<std::string>{"'99999999999999' is out of range (0.00000 .. 393.70079)"});
    EXPECT_EQ(form.ListGrid->item(0, 6)->text(), QStringLiteral("2.5"));
    EXPECT_EQ(form.ListGrid->item(0, 7)->text(), QStringLiteral("   2.500"));
}
