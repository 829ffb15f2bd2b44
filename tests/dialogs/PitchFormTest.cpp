/*
 * Operates the pitch table window with keys and clicks, and checks the labels, the cells and the
 * saved Pitch.ini. The pitch object holds the tables and the lock, and the window shows them and
 * passes the input on. Edits stay in memory until the axis is changed or the dialog is closed,
 * which are the points where a save can fail. A failed save must keep the axis, the edits and the
 * open window, so that the user can try again.
 */
#include "dialogs/DialogPrompt.h"
#include "dialogs/PitchUnit.h"

#include "common/FullDisk.h"
#include "common/TempFolder.h"
#include "platform/IniFile.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

namespace {

// The order of the members matters: the pitch object uses the prompt and the window uses the pitch
// object, and members are destroyed from the last to the first.
struct PitchFormTest : ::testing::Test {
    TTempFolder folder;
    TScriptedPrompt prompt;
    TPitch pitch{prompt};
    std::unique_ptr<TPitchWin> form;
    // A test must write its Pitch.ini before this, since the table is loaded here. A failed ASSERT
    // leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
    void Show() {
        pitch.Open(folder.Path());
        form = std::make_unique<TPitchWin>(pitch, folder.Path());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
};

} // namespace

TEST_F(PitchFormTest, KeysUnlockStepSwitchAndClose) {
    // An entry is kept as one byte: 300 - 256 = 44 is what the first cell shows.
    folder.Write("Pitch.ini", "[PITCH]\r\nX1=300\r\n");
    ASSERT_NO_FATAL_FAILURE(Show());
    TPitchWin &form = *this->form;

    EXPECT_EQ(form.Label1->text(), "Current Axis : X");
    EXPECT_EQ(form.Grids[0]->item(0, 0)->text(), "44");
    EXPECT_EQ(form.StateBoxes[0]->currentText(), "OFF");
    EXPECT_EQ(form.LengthEdit->text(), "100.000");
    EXPECT_FALSE(form.LoadBtn->isEnabled());
    EXPECT_EQ(form.PageControl1->tabText(2), "401-600mm");

    form.PageControl1->setCurrentIndex(2);
    // The page starts at 401 mm with ten cells a row, so row 2, column 3 is 401 + 20 + 3 = 424 mm.
    form.Grids[2]->setCurrentCell(2, 3);
    EXPECT_EQ(form.Label2->text(), "424mm Data ：0");
    QTest::keyClick(form.Grids[2], Qt::Key_F4); // locked: nothing
    EXPECT_EQ(pitch.Entry(424), 0);

    QTest::keyClicks(form.PasswordEdit, "rovade");
    QTest::keyClick(form.PasswordEdit, Qt::Key_Return);
    EXPECT_EQ(form.PageControl2->currentIndex(), 1);
    EXPECT_TRUE(form.PasswordEdit->text().isEmpty());
    EXPECT_TRUE(form.LoadBtn->isEnabled());
    // F4 adds one and F5 takes one off: 0 + 1 + 1 - 1 = 1.
    QTest::keyClick(form.Grids[2], Qt::Key_F4);
    QTest::keyClick(form.Grids[2], Qt::Key_F4);
    QTest::keyClick(form.Grids[2], Qt::Key_F5);
    EXPECT_EQ(form.Label2->text(), "424mm Data ：1");
    EXPECT_EQ(form.Grids[2]->item(2, 3)->text(), "1");

    // Leaving the X axis saves its table, so X424 is in the file while the dialog is still open.
    // Axis Z has fewer pages, so the third tab is hidden.
    form.AxisButtons[6]->click();
    EXPECT_EQ(form.Label1->text(), "Current Straight：Z");
    EXPECT_EQ(form.PageControl1->tabText(1), "V_PITCH");
    EXPECT_FALSE(form.PageControl1->isTabVisible(2));
    EXPECT_EQ(TIniFile(folder.File("Pitch.ini")).ReadInteger("PITCH", "X424", 0), 1);

    // Emits the user's pick directly; entry 0 is stored as state 1.
    form.StateBoxes[1]->activated(0);
    QTest::keyClick(form.Grids[0], Qt::Key_F9);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(TIniFile(folder.File("Pitch.ini")).ReadInteger("State", "AxisY", 0), 1);
    EXPECT_EQ(pitch.Result(), 1);
}

TEST_F(PitchFormTest, BadVerifyTextKeepsTheDialogOpen) {
    ASSERT_NO_FATAL_FAILURE(Show());
    TPitchWin &form = *this->form;
    // Unlocks the pitch object behind the window's back, so Refresh is needed for the widgets to
    // follow.
    ASSERT_TRUE(pitch.Unlock("ROVADE"));
    form.Refresh();
    form.LengthEdit->clear();
    // The comma is not taken as a decimal point, so closing must report the text, stay open and
    // create no file.
    QTest::keyClicks(form.LengthEdit, "1,5");
    form.CloseBtn->click();
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(prompt.Shown.size(), 1u);
    EXPECT_EQ(prompt.Shown[0], "'1,5' is not a valid floating point value");
    EXPECT_FALSE(std::filesystem::exists(folder.File("Pitch.ini")));
}

TEST_F(PitchFormTest, ATableThatCannotBeSavedIsSaidAndKeptWithTheDialogOpen) {
    folder.Write("Pitch.ini", "[PITCH]\r\nX1=3\r\n");
    ASSERT_NO_FATAL_FAILURE(Show());
    TPitchWin &form = *this->form;
    ASSERT_TRUE(pitch.Unlock("ROVADE"));
    form.Refresh();
    form.Grids[0]->setFocus();
    // Raises the first entry from 3 to 4; together with the state picked next, this is the unsaved
    // work that the failures below must not lose.
    QTest::keyClick(form.Grids[0], Qt::Key_F4);
    form.StateBoxes[2]->activated(0);
    const std::string cannot = CannotWriteFileText(folder.File("Pitch.ini"));

    // Held in an optional so that the full disk can be ended in the middle of the test.
    std::optional<TFullDisk> full(std::in_place);
    form.AxisButtons[1]->click(); // to Y: the X table must be saved first
    // One message for one failed save. Had the switch gone on, the Y table would have replaced the
    // unsaved X entries.
    EXPECT_EQ(prompt.Shown, std::vector<std::string>{cannot});
    EXPECT_EQ(form.Label1->text(), "Current Axis : X");
    EXPECT_TRUE(form.AxisButtons[0]->isChecked());
    EXPECT_EQ(form.Grids[0]->item(0, 0)->text(), "4");

    QTest::keyClick(form.Grids[0], Qt::Key_F9);
    EXPECT_TRUE(form.isVisible());
    // Closing tries the save again and reports the same failure a second time; the file still
    // holds the old 3.
    EXPECT_EQ(prompt.Shown, (std::vector<std::string>{cannot, cannot}));
    EXPECT_EQ(pitch.Result(), 0);
    EXPECT_EQ(TIniFile(folder.File("Pitch.ini")).ReadInteger("PITCH", "X1", 0), 3);

    full.reset(); // room again: the same Close saves the edits
    QTest::keyClick(form.Grids[0], Qt::Key_F9);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Still two messages, so the save that worked said nothing.
    EXPECT_EQ(prompt.Shown.size(), 2u);
    const TIniFile ini(folder.File("Pitch.ini"));
    EXPECT_EQ(ini.ReadInteger("PITCH", "X1", 0), 4);
    EXPECT_EQ(ini.ReadInteger("State", "AxisU", 0), 1);
    EXPECT_NE(pitch.Result(), 0);
}
