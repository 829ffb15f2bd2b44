/*
 * Runs the library dialog on record files and tables put into a temporary folder, first through
 * its logic object and then through the form laid over that object. A test writes the records,
 * opens the dialog, picks a condition and a library, and may edit, copy or delete rows. Finish
 * comes last: it writes changed files and fills the program lines. Its result is 1 for a confirmed
 * row, -1 for a changed user library, 2 for both and 0 for neither. Messages and answers go
 * through a scripted prompt, so no box waits for a user.
 */
#include "dialogs/EparLibUnit.h"

#include "EparLibFixture.h"
#include "common/FullDisk.h"
#include "cutting/IsoAnalyser.h"
#include "dialogs/DialogPrompt.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// Goes into P[0] to P[6] of a record. The values come back in this order in the program line and
// the grid, so 12 is P[2] and grid column 3.
const std::vector<int> Set7 = {1, 2, 12, 6, 0, 1, 7};

// The order of the members matters: lib is built with a reference to prompt, so prompt has to be
// constructed before it and destroyed after it.
struct EparLibTest : ::testing::Test {
    TEparLibFolder folder;
    TScriptedPrompt prompt;
    TEparLib lib{prompt};

    // The mode comes first here but third in Open, after the type and the folder. A failed ASSERT
    // leaves just this helper, so the calling test would still run on.
    void open(int mode = 0, int type = 7, bool inch = true) {
        std::string missing;
        ASSERT_TRUE(lib.Open(type, folder.Path(), mode, inch, missing)) << missing;
    }
    // Searches all messages since the start of the test, so it can't tell when or how often a text
    // was shown. Tests that need this look at the size of prompt.Shown.
    bool shown(const std::string &text) const {
        return std::find(prompt.Shown.begin(), prompt.Shown.end(), text) != prompt.Shown.end();
    }
};

} // namespace

// Both modes run on the same single record, each with a new dialog. Mode 1 differs by one more
// line at the end, after the empty one, with the offset alone.
TEST_F(EparLibTest, ConfirmedRowGivesProgramLines) {
    folder.Library({MakeEparLibRecord(TEparLibFolder::Key(), '1', 1, Set7)});
    for (int mode : {0, 1}) {
        TEparLib dialog(prompt);
        std::string missing;
        ASSERT_TRUE(dialog.Open(7, folder.Path(), mode, true, missing));
        ASSERT_TRUE(dialog.Found());
        EXPECT_EQ(dialog.Cell(1, 0), "  E001");
        dialog.Confirm();
        // Finish has to replace what the caller's vector holds. If it appended, "old" would still
        // stand in front of the material comment.
        std::vector<std::string> lines{"old"};
        EXPECT_EQ(dialog.Finish(lines), 1);
        std::vector<std::string> expected = {
            "(MATERIAL:Cr12 THICKNESS:0.394 inch WIRE:0.18 Mo FLUSH:Water MODE:Core CUTNUM:1)",
            "(     W_Sp   I_Max   Pul_On    P_Ratio   Voltage   Auxiliary  Speed)",
            "E000= 001    002    012    006    000    001   007",
            "E001=   001    002    012    006    000    001    007  ",
            "H001=0.00000   ",
            ""};
        if (mode == 1)
            expected.push_back("0.00000");
        EXPECT_EQ(lines, expected) << mode;
    }
    // The last choice is kept.
    EXPECT_NE(folder.Read("system/EparLib.ini").find("UserDef=50"), std::string::npos);
}

// Rows added to an empty user library get one record per cut of the condition, here two, numbered
// from 51. Closing without Confirm still writes them but gives no program lines.
TEST_F(EparLibTest, AddedUserRowsAreWrittenOnClose) {
    open();
    lib.Select(lbRoughness, 6); // "1+1": code '7', two cuts
    lib.SetLibrary(true);
    EXPECT_FALSE(lib.Found());
    EXPECT_TRUE(lib.Enables().Add);
    EXPECT_FALSE(lib.Enables().Confirm);
    // An empty condition keeps one blank row in the grid, so RowCount is 1 although Found is
    // false. Found is the one to ask before using a row.
    EXPECT_EQ(lib.RowCount(), 1);
    lib.AddRows();
    ASSERT_TRUE(lib.Found());
    EXPECT_EQ(lib.RowCount(), 2);
    EXPECT_FALSE(lib.Enables().Add);
    std::vector<std::string> lines;
    EXPECT_EQ(lib.Finish(lines), -1);
    EXPECT_TRUE(lines.empty());
    const auto user = folder.UserRecords();
    ASSERT_EQ(user.size(), 2u);
    EXPECT_EQ(user[0].CutNum, '1');
    EXPECT_EQ(user[1].CutNum, '2');
    EXPECT_EQ(user[0].ENo, 51);
    EXPECT_EQ(user[1].ENo, 52);
    EXPECT_EQ(std::string(user[0].Key, 12), TEparLibFolder::Key('7'));
    // The file is nothing but records of 72 bytes, without a header or an end mark, so two rows
    // make 144 bytes.
    EXPECT_EQ(folder.Read("system/User.JQ").size(), 2 * 72u);
}

// Copies the standard rows of the chosen condition behind the existing user rows and switches to
// the user library. The copies keep their parameters and cut numbers but get new E numbers: 1 and
// 3 become 52 and 53, as 51 is taken.
TEST_F(EparLibTest, CopyToUserLibrary) {
    // The rows of key '7' stand apart, with one of key '1' between them, so the copy has to pick
    // rows by key and can't take a run of neighbours.
    folder.Library({MakeEparLibRecord(TEparLibFolder::Key('7'), '1', 1, Set7),
                    MakeEparLibRecord(TEparLibFolder::Key('1'), '1', 2),
                    MakeEparLibRecord(TEparLibFolder::Key('7'), '2', 3, Set7),
                    MakeEparLibRecord(TEparLibFolder::Key('7'), '3', 4)}); // beyond the two cuts
    folder.User({MakeEparLibRecord(TEparLibFolder::Key('1'), '1', 51)});
    open();
    lib.Select(lbRoughness, 6);
    ASSERT_TRUE(lib.Enables().AddToUser);
    lib.CopyToUser();
    EXPECT_TRUE(lib.Custom());
    ASSERT_TRUE(lib.Found());
    EXPECT_EQ(lib.Field(14), "52"); // the number already used is skipped
    lib.Confirm();
    std::vector<std::string> lines;
    EXPECT_EQ(lib.Finish(lines), 2);
    // A second cut adds a single line to the six that one cut gives in mode 0.
    EXPECT_EQ(lines.size(), 7u);
    const auto user = folder.UserRecords();
    ASSERT_EQ(user.size(), 3u);
    EXPECT_EQ(user[1].ENo, 52);
    EXPECT_EQ(user[2].ENo, 53);
    EXPECT_EQ(user[2].CutNum, '2');
    EXPECT_EQ(user[2].P[2], 12);

    // A condition that has user rows already: nothing is added.
    TEparLib again(prompt);
    std::string missing;
    ASSERT_TRUE(again.Open(7, folder.Path(), 0, true, missing));
    again.Select(lbRoughness, 6);
    again.CopyToUser();
    EXPECT_TRUE(shown("Paramater has been existed!"));
    EXPECT_FALSE(again.Changed());
    EXPECT_EQ(again.Finish(lines), 0);
    EXPECT_EQ(folder.UserRecords().size(), 3u);
}

// Save tests the cells of all rows before it takes over any of them. One bad cell therefore leaves
// the library unchanged, even where other rows hold good edits.
TEST_F(EparLibTest, SaveChecksEveryCellFirst) {
    folder.User({MakeEparLibRecord(TEparLibFolder::Key('7'), '1', 51, Set7),
                 MakeEparLibRecord(TEparLibFolder::Key('7'), '2', 52, Set7)});
    open();
    lib.Select(lbRoughness, 6);
    lib.SetLibrary(true);
    lib.Modify();
    ASSERT_TRUE(lib.Enables().Save);
    EXPECT_FALSE(lib.Enables().Condition);
    // The bad value goes into row 2 and the good one into row 1, which is then the current row.
    // Save has to find the error in a row that isn't selected and move the selection there.
    lib.SelectRow(2);
    lib.FieldEdited(0, "1.5");
    lib.SelectRow(1);
    lib.FieldEdited(12, "0.001"); // inches
    EXPECT_FALSE(lib.Save());
    EXPECT_TRUE(shown("Data error, please input again."));
    EXPECT_EQ(lib.CurrentRow(), 2);
    // Grid column 0 holds the row's name, so field 0 is column 1.
    EXPECT_EQ(lib.BadColumn(), 1);
    EXPECT_FALSE(lib.Changed());

    // The failed Save has left row 2 selected, so this edit and the next go to the same bad cell
    // without another SelectRow. The largest value a cell can take is 32767.
    lib.FieldEdited(0, "40000"); // no 16-bit value
    EXPECT_FALSE(lib.Save());
    lib.FieldEdited(0, "9");
    ASSERT_TRUE(lib.Save());
    EXPECT_TRUE(lib.Enables().Condition);
    std::vector<std::string> lines;
    EXPECT_EQ(lib.Finish(lines), -1);
    const auto user = folder.UserRecords();
    ASSERT_EQ(user.size(), 2u);
    // The offset is stored in whole micrometres: 0.001 inch is 0.0254 mm, that is 25.4, kept as
    // 25.
    EXPECT_EQ(user[0].Offset, 25);
    EXPECT_EQ(user[1].P[0], 9);
    EXPECT_EQ(user[1].ENo, 52);
}

// Field 0 takes whole numbers within 16 bits, while fields 12 and 13 take decimals. Field 12 is
// checked after conversion to micrometres: 1.2 inch gives 30480 and fits, 1.5 inch gives 38100 and
// is refused, yet 1.5 mm is just 1500.
TEST_F(EparLibTest, InputCheckOfTheItemFields) {
    folder.User({MakeEparLibRecord(TEparLibFolder::Key(), '1', 51, Set7)});
    struct Case {
        bool inch;
        int field;
        const char *text;
        bool accepted;
    } cases[] = {
        {false, 0, "1.5", false},  {false, 0, "12", true},  {false, 11, "x", false},
        {false, 12, "1.5", true},  {true, 12, "1.2", true}, {true, 12, "1.5", false}, // beyond 16-bit um
        {false, 13, "0.25", true}, {false, 13, "", false},  {false, 0, "-32769", false},
    };
    for (const Case &c : cases) {
        // Each case has its own prompt, so the count below is that of one check: one message for a
        // refused text, none for an accepted one.
        TScriptedPrompt answers;
        TEparLib dialog(answers);
        std::string missing;
        ASSERT_TRUE(dialog.Open(7, folder.Path(), 0, c.inch, missing));
        // The fields open for input after both steps, the change to the user library and Modify.
        // Nothing is saved or finished, so the next case finds the same file.
        dialog.SetLibrary(true);
        dialog.Modify();
        ASSERT_TRUE(dialog.Enables().ItemGroup);
        dialog.FieldEdited(c.field, c.text);
        EXPECT_EQ(dialog.CheckField(c.field), c.accepted) << c.field << " " << c.text;
        EXPECT_EQ(answers.Shown.size(), c.accepted ? 0u : 1u);
    }
}

// Delete takes away the rows that the condition shows, one per cut. With two cuts these are 51 and
// 52; row 54 has the same key but is third in line, so it stays and moves up into view. Row 53
// belongs to another condition.
TEST_F(EparLibTest, DeleteRemovesEveryRowOfTheCondition) {
    folder.User({MakeEparLibRecord(TEparLibFolder::Key('7'), '1', 51),
                 MakeEparLibRecord(TEparLibFolder::Key('7'), '2', 52),
                 MakeEparLibRecord(TEparLibFolder::Key('1'), '1', 53),
                 MakeEparLibRecord(TEparLibFolder::Key('7'), '1', 54)});
    open();
    lib.Select(lbRoughness, 6);
    lib.SetLibrary(true);
    // The first Delete is answered with no and must change nothing, the second with yes.
    prompt.Answers = {false, true};
    lib.Delete();
    EXPECT_FALSE(lib.Changed());
    lib.Delete();
    EXPECT_TRUE(lib.Changed());
    EXPECT_TRUE(lib.Found()); // the third row of the condition is beyond its two cuts
    std::vector<std::string> lines;
    lib.Finish(lines);
    const auto user = folder.UserRecords();
    ASSERT_EQ(user.size(), 2u);
    EXPECT_EQ(user[0].ENo, 53);
    EXPECT_EQ(user[1].ENo, 54);
}

// An item counts as available when the library has a record for it together with the other
// choices. The two records differ in material alone, 00 and 02 in the fourth and fifth characters
// of the key, so material 1 has none.
TEST_F(EparLibTest, CandidatesAndMaterials) {
    folder.Library(
        {MakeEparLibRecord("000020100011", '1', 1), MakeEparLibRecord(TEparLibFolder::Key(), '1', 2)});
    open();
    EXPECT_TRUE(lib.ItemAvailable(lbMaterial, 0));
    EXPECT_FALSE(lib.ItemAvailable(lbMaterial, 1));
    EXPECT_TRUE(lib.ItemAvailable(lbMaterial, 2));
    EXPECT_TRUE(lib.ItemAvailable(lbThickness, 1));
    EXPECT_FALSE(lib.ItemAvailable(lbThickness, 0));
    EXPECT_FALSE(lib.ItemAvailable(lbRoughness, 1));

    // The bracket that could open a comment is turned into "[", a name already in the list is not
    // added twice, and an empty input adds nothing. Three materials thus become four.
    prompt.Inputs = {"Ti(", "Cr12", ""};
    for (int i = 0; i < 3; ++i)
        lib.AddMaterial();
    EXPECT_EQ(lib.Items(lbMaterial).back(), "Ti[");
    EXPECT_EQ(lib.Items(lbMaterial).size(), 4u);
    std::vector<std::string> lines;
    lib.Finish(lines);
    // Names already in the table are written back as they were, even one with a bracket in it.
    // Such a bracket is replaced later, in the program line.
    EXPECT_EQ(folder.Read("system/mattrv3.txt"), "Cr12\r\nCu)G00X50\r\nAl\r\nTi[\r\n");
}

// Open names the missing table by its path within the folder, with a backslash, and fails before
// it has created the settings file.
TEST_F(EparLibTest, MissingTableKeepsTheDialogShut) {
    std::filesystem::remove(folder.File("system/WaterType.txt"));
    std::string missing;
    EXPECT_FALSE(lib.Open(7, folder.Path(), 0, true, missing));
    EXPECT_EQ(missing, "system\\WaterType.txt");
    EXPECT_FALSE(folder.Exists("system/EparLib.ini"));
}

// Material 1 is "Cu)G00X50". Put into the program as it stands, its bracket would close the
// comment and leave G00X50 behind as a move.
TEST_F(EparLibTest, MaterialTextCannotEndTheComment) {
    folder.Library({MakeEparLibRecord("000010100011", '1', 1, Set7)});
    open();
    lib.Select(lbMaterial, 1);
    ASSERT_TRUE(lib.Found());
    lib.Confirm();
    std::vector<std::string> lines;
    ASSERT_EQ(lib.Finish(lines), 1);
    ASSERT_EQ(lines[0].rfind("(MATERIAL:Cu]G00X50 ", 0), 0u) << lines[0];

    // Adds a short program to the given lines and counts the blocks the analyser finds. The lines
    // are taken by value, so the caller's vector stays free of the added blocks.
    const auto blocks = [this](std::vector<std::string> program) {
        program.insert(program.end(), {"G92X0Y0", "E001", "G01X1.", "M02"});
        std::string text;
        for (const std::string &l : program)
            text += l + "\r\n";
        folder.Write("Jobs/p.iso", text);
        TIsoAnalyser check;
        EXPECT_TRUE(check.Analyse(folder.File("Jobs/p.iso")));
        return check.BlockCount();
    };
    // The same program with a harmless material comment gives the count to compare with. Equal
    // counts mean that nothing of the name was read as a block.
    std::vector<std::string> plain = lines;
    plain[0] = "(MATERIAL:Cu)";
    EXPECT_EQ(blocks(lines), blocks(plain));
}

TEST_F(EparLibTest, ConcaveClearanceLinesInModeOne) {
    folder.Write("system/matvq.txt", "Cr12\n");
    folder.Write("system/RouConVq.txt", "1\n2\n");
    folder.Write("system/VqEpar.JQ", EncodeEparLibRecords({MakeEparLibRecord("000000200012", '1', 1),
                                                           MakeEparLibRecord("000000200012", '2', 2)}));
    // One record of 20 bytes: eleven characters of key without the roughness, the cut number, then
    // eight bytes of which the first is v. They come out as four numbers, so 11 reads "11,0,0,0".
    const auto vq = [](char cut, int v) {
        return std::string("00000020001") + cut + char(v) + std::string(7, '\0');
    };
    // The records stand out of order and one has cut 9, which the condition lacks. The output must
    // follow the cuts, 11 before 22, and leave 99 out.
    folder.Write("system/VqCpar.JQ", vq('2', 22) + vq('9', 99) + vq('1', 11));
    std::string missing;
    ASSERT_TRUE(lib.Open(1, folder.Path(), 1, false, missing)) << missing;
    lib.Select(lbThickness, 2); // "20 mm"
    lib.Select(lbRoughness, 1);
    ASSERT_TRUE(lib.Found());
    lib.Confirm();
    std::vector<std::string> lines;
    lib.Finish(lines);
    ASSERT_GE(lines.size(), 3u);
    const std::vector<std::string> tail(lines.end() - 3, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"ConcaveClearPara", "11,0,0,0", "22,0,0,0"}));
    EXPECT_EQ(lines[3], "C001= 000  000  000  000  000  000  000  000  000  000  000  000  ");
}

// Takes the form through a whole edit: the user library, Modify, a refused and an accepted value,
// Save and insert. Focus changes drive the field checks, so the window must be active before the
// typing starts.
TEST_F(EparLibTest, FormShowsAndChecksFields) {
    folder.User({MakeEparLibRecord(TEparLibFolder::Key(), '1', 51, Set7)});
    open();
    TEparLibFrm form(lib);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    // The standard library has nothing for the condition.
    EXPECT_FALSE(form.InsertCodeButton->isEnabled());
    EXPECT_EQ(form.StringGrid1->rowCount(), 1);
    EXPECT_EQ(form.StringGrid1->item(0, 1)->text(), "");
    EXPECT_FALSE(form.ButtonPanel->isVisible());
    EXPECT_EQ(form.MateComboBox->itemData(0, Qt::ForegroundRole).value<QColor>(), QColor(0xC0, 0xC0, 0xC0));

    QTest::mouseClick(form.CustomRadio, Qt::LeftButton);
    EXPECT_TRUE(form.ButtonPanel->isVisible());
    EXPECT_TRUE(form.InsertCodeButton->isEnabled());
    // Grid rows count from 0 here, while Cell and SelectRow of the logic object count from 1.
    EXPECT_EQ(form.StringGrid1->item(0, 3)->text(), "12");
    EXPECT_EQ(form.findChild<QLineEdit *>("ENoEdit")->text(), "51");
    EXPECT_FALSE(form.Edits[0]->isEnabled());
    QTest::mouseClick(form.ModifyButton, Qt::LeftButton);
    ASSERT_TRUE(form.Edits[0]->isEnabled());
    EXPECT_FALSE(form.MateComboBox->isEnabled());

    // A field is checked when it loses the focus, so the helper types and then moves on to
    // Edits[1]. Events are processed before it returns because the form may send the focus back to
    // the refused field.
    const auto typeAndLeave = [&](QLineEdit *edit, const QString &text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        form.Edits[1]->setFocus();
        QApplication::processEvents();
    };
    typeAndLeave(form.Edits[0], "1.5");
    // The grid shows the typed text even when the check refuses it; the focus goes back so that it
    // can be corrected.
    EXPECT_EQ(form.StringGrid1->item(0, 1)->text(), "1.5");
    EXPECT_EQ(prompt.Shown, std::vector<std::string>{"Data error, please input again."});
    EXPECT_TRUE(form.Edits[0]->hasFocus());
    typeAndLeave(form.Edits[0], "3");
    typeAndLeave(form.findChild<QLineEdit *>("OffsetEdit"), "0.5");
    EXPECT_EQ(prompt.Shown.size(), 1u) << prompt.Shown.back();

    QTest::mouseClick(form.SaveButton, Qt::LeftButton);
    EXPECT_TRUE(form.MateComboBox->isEnabled());
    QTest::mouseClick(form.InsertCodeButton, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    std::vector<std::string> lines;
    EXPECT_EQ(lib.Finish(lines), 2);
    ASSERT_EQ(lines.size(), 6u);
    // Program lines are numbered by cut, so the user row with number 51 still gives E001.
    EXPECT_EQ(lines[3], "E001=   003    002    012    006    000    001    007  ");
    EXPECT_EQ(lines[4], "H001=0.50000   ");
}

// Measures the six boxes and the form with short names and again with a name of 300 letters. A box
// sized by its contents would grow with the name and push the others or widen the form.
TEST_F(EparLibTest, ALongMaterialNameLeavesTheSelectionBoxesTheirWidths) {
    const auto widths = [](TEparLibFolder &f) {
        TScriptedPrompt p;
        TEparLib l(p);
        std::string missing;
        EXPECT_TRUE(l.Open(7, f.Path(), 0, true, missing)) << missing;
        TEparLibFrm form(l);
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        std::vector<int> out;
        for (QComboBox *box : {form.MateComboBox, form.ThickComboBox, form.WireComboBox, form.FlushComboBox,
                               form.ConComboBox, form.RouComboBox})
            out.push_back(box->width());
        out.push_back(form.width());
        return out;
    };
    const std::vector<int> plain = widths(folder);
    folder.Write("system/mattrv3.txt", "Cr12\r\n" + std::string(300, 'W') + "\r\nAl\r\n");
    EXPECT_EQ(widths(folder), plain);
}

// A confirm that can't write the user library must leave the dialog open with its changes, so that
// the same click works once there is room.
TEST_F(EparLibTest, FilesThatCannotBeWrittenAreSaidAndKeepTheDialogOpen) {
    folder.Library({MakeEparLibRecord(TEparLibFolder::Key(), '1', 1, Set7)});
    open();
    TEparLibFrm form(lib);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    lib.CopyToUser(); // the user library changes
    lib.SetLibrary(false);
    // The library was changed directly, not through the form's controls, so the form has to be
    // told to show the new state.
    form.Refresh();
    ASSERT_TRUE(form.InsertCodeButton->isEnabled());
    const std::string cannot = CannotWriteFileText(folder.File("system/User.JQ"));

    // Held in an optional so that the full disk can be ended halfway through the test.
    std::optional<TFullDisk> full(std::in_place);
    QTest::mouseClick(form.InsertCodeButton, Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(prompt.Shown, std::vector<std::string>{cannot});
    EXPECT_FALSE(folder.Exists("system/User.JQ"));

    full.reset(); // room again: the same confirm writes the library and answers "changed"
    QTest::mouseClick(form.InsertCodeButton, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    std::vector<std::string> lines;
    EXPECT_EQ(lib.Finish(lines), 2);
    EXPECT_EQ(folder.UserRecords().size(), 1u);
    EXPECT_EQ(prompt.Shown.size(), 1u);
}

// The first failed close keeps the window open, the second lets it go so that the user isn't
// locked in. The added rows are then lost, and Finish must answer 0, not -1, without a third
// message.
TEST_F(EparLibTest, ClosedAgainOnAFullDiskItLeavesWithoutAnsweringChanged) {
    open();
    lib.Select(lbRoughness, 6);
    lib.SetLibrary(true);
    lib.AddRows();
    TEparLibFrm form(lib);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    TFullDisk full;
    form.close();
    EXPECT_TRUE(form.isVisible()); // said once, the edits still there
    ASSERT_EQ(prompt.Shown.size(), 1u);
    EXPECT_EQ(prompt.Shown[0].rfind("Cannot write file", 0), 0u) << prompt.Shown[0];
    form.close(); // said again, and the window is not held
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(prompt.Shown.size(), 2u);
    std::vector<std::string> lines;
    EXPECT_EQ(lib.Finish(lines), 0); // the machine's libraries need no reload
    EXPECT_EQ(prompt.Shown.size(), 2u);
    EXPECT_FALSE(folder.Exists("system/User.JQ"));
}
