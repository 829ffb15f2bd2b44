/*
 * Runs the motor settings dialog through its widgets, against an ini file in a temporary folder.
 * The save page opens only after a right password, and only a save with valid texts may change the
 * file. Picking a machine or the axis exchange rewrites the travel fields at once, but on screen
 * only. The event log is global, so the fixture empties it before and after each test.
 */
#include "dialogs/MotorForm.h"

#include "dialogs/DialogPrompt.h"
#include "dialogs/PasswordPage.h"
#include "machine/LogUnit.h"

#include "common/TempFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <gtest/gtest.h>

namespace {

// Travel is stored in thousandths: 300000 is shown as 300.000. The tests compare the whole text to
// prove that the file was left alone.
const std::string kIni = "[System]\r\nMachine=0\r\nAxisExchange=0\r\n[Travel]\r\nXFor=300000\r\n";

struct MotorFormTest : ::testing::Test {
    TTempFolder folder;
    TScriptedPrompt prompt;
    MotorFormTest() {
        ClearEventLog();
        folder.Write("JQVidu.ini", kIni);
    }
    ~MotorFormTest() override { ClearEventLog(); }
    // Enters a password and presses the check button, so the page's own handler decides whether to
    // turn the page.
    static void Type(TMotorWin &form, const char *text) {
        form.PasswordPage->PasswordEdit->setText(QString::fromLatin1(text));
        form.PasswordPage->BtnCheck->click();
    }
};

TEST_F(MotorFormTest, PasswordsUnlockTheSavePageAndLeaveNoTrace) {
    for (const char *good : {"ROVADE", "rovade"}) {
        // A new form for each spelling starts locked again on page 0; letter case must not matter.
        TMotorWin form(folder.Path(), nullptr, &prompt);
        EXPECT_EQ(form.PageControl->currentIndex(), 0);
        Type(form, "wrong-one");
        EXPECT_EQ(form.PageControl->currentIndex(), 0);
        Type(form, good);
        EXPECT_EQ(form.PageControl->currentIndex(), 1);
        EXPECT_TRUE(form.PasswordPage->PasswordEdit->text().isEmpty());
    }
    EXPECT_TRUE(prompt.Shown.empty());
    EXPECT_EQ(folder.Read("JQVidu.ini"), kIni);
    for (const std::string &line : GetEventLog())
        EXPECT_EQ(line.find("wrong-one"), std::string::npos);
}

TEST_F(MotorFormTest, MachinePickAndBadTextAndClose) {
    TMotorWin form(folder.Path(), nullptr, &prompt);
    EXPECT_EQ(form.TravelForward[0]->text(), "300.000");
    form.MachineType->setCurrentIndex(kMachineKW31);
    // In Qt, setCurrentIndex does not emit activated, which stands for a pick by the user, so the
    // test emits it itself.
    emit form.MachineType->activated(kMachineKW31);
    EXPECT_EQ(form.TravelForward[0]->text(), "110.000");
    EXPECT_EQ(form.TravelForward[1]->text(), "1000.000");
    EXPECT_FALSE(form.AxisExchangeBox->isEnabled());

    form.MachineType->setCurrentIndex(1);
    emit form.MachineType->activated(1);
    form.AxisExchangeBox->setChecked(true); // swaps X and Y forward
    EXPECT_EQ(form.TravelForward[0]->text(), "400.000");
    // Picking the same machine again with the box still checked must give the swapped 400 and 600
    // once more, not swap them back.
    emit form.MachineType->activated(1);
    EXPECT_EQ(form.TravelForward[0]->text(), "400.000");
    EXPECT_EQ(form.TravelForward[1]->text(), "600.000");

    Type(form, "ROVADE");
    // One bad field stops the whole save: the message names the text, and the dialog is not
    // accepted.
    form.TravelBackward[2]->setText("abc");
    form.SaveBtn->click();
    ASSERT_EQ(prompt.Shown.size(), 1u);
    EXPECT_EQ(prompt.Shown[0], "'abc' is not a valid floating point value");
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(folder.Read("JQVidu.ini"), kIni);

    form.ExitBtn->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(folder.Read("JQVidu.ini"), kIni);
    EXPECT_TRUE(GetEventLog().empty());
}

TEST_F(MotorFormTest, SaveStoresWhatIsShown) {
    // The list has entries 0 to 10, so machine 11 selects nothing (index -1), yet the save must
    // keep 11 rather than write the index.
    folder.Write("JQVidu.ini", "[System]\r\nMachine=11\r\n[Motor]\r\nPulseUmU=2\r\nIntOffsetX=-1\r\n");
    TMotorWin form(folder.Path(), nullptr, &prompt);
    EXPECT_EQ(form.MachineType->currentIndex(), -1);
    EXPECT_EQ(form.Pulse[2]->currentText(), "2");
    EXPECT_EQ(form.IntOffset[0]->currentText(), "-1");
    form.TravelForward[0]->setText("350.25");
    Type(form, "ROVADE");
    form.SaveBtn->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Reads the file into fresh data, so the values come from what was stored: 350.25 went in as
    // 350250 and comes back as 350.250.
    TMotorWinData d;
    LoadMotorWin(folder.Path(), d);
    EXPECT_EQ(d.machine, 11);
    EXPECT_EQ(d.travelFor[0], "350.250");
    EXPECT_EQ(d.intOffset[0], -1);
}

} // namespace
