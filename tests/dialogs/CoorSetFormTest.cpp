/*
 * Drives the coordinate window through real clicks, keys and focus changes, and reads the results
 * back from its panels. A click on a panel opens its edit; Enter or the loss of focus commits the
 * text, and the panels that depend on it follow. The fixture puts the simulated card at a known
 * position before a test begins and collects warnings through a main window hook. Machine objects,
 * global data and the cut flag are shared by the whole process, so the fixture resets them on both
 * sides of a test.
 */
#include "dialogs/CoorSetForm.h"

#include "machine/Global.h"
#include "machine/GlobalData.h"
#include "machine/MachineObjects.h"
#include "machine/MainHooks.h"
#include "machine/SimulatedCard.h"
#include "machine/UserCoor.h"
#include "machine/WdmDriver.h"
#include "mainwindow/frame/LabelEx.h"
#include "platform/IniFile.h"

#include "common/TempFolder.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct CoorSetFormTest : ::testing::Test {
    TTempFolder folder;
    std::vector<std::string> warnings;
    CoorSetFormTest() {
        FreeMachineObjects();
        globaldata::ClearAll();
        // The port is mapped to a file in the temporary folder that is not created, so no real
        // serial line is opened.
        folder.Write("JQVidu.ini", "[Device]\nSimulated=1\n[System]\nComPort=7\n[Ports]\nCOM7=" +
                                       folder.File("no-tty") + "\n");
        CreateMachineObjects();
        // The frames as at a first start: another test may have left a rotation or an origin set.
        TIniFile none(folder.File("none.ini"));
        ReadUserCoors(none);
        EXPECT_TRUE(MachineDriver()->Open(folder.Path()));
        auto *card = dynamic_cast<TSimulatedCard *>(MachineDriver()->Device());
        // Positions are in micrometres and the window shows inches: 127000 / 25400 = 5.00000 for
        // the first axis.
        for (int a = 0; a < 5; ++a)
            card->SetPositionDirect(a, a == 0 ? 127000 : 0);
        TMainWindowHooks hooks;
        hooks.ShowWarningMessage = [this](int, const char *text) { warnings.push_back(text); };
        SetMainWindowHooks(hooks);
    }
    ~CoorSetFormTest() override {
        SetCutRunning(false);
        ClearMainWindowHooks();
        FreeMachineObjects();
        globaldata::ClearAll();
    }
};

TEST_F(CoorSetFormTest, TypedValueCommitsOnceAndConfirmIsOffDuringACut) {
    TCoorSetWin form;
    form.show();
    form.Prepare();
    EXPECT_TRUE(form.BitBtn1->isEnabled());
    EXPECT_EQ(form.Panels[6]->objectName(), "XCoorPanel2");
    QTest::mouseClick(form.Panels[6], Qt::LeftButton);
    QLineEdit *edit = form.Panels[6]->Edit;
    ASSERT_TRUE(edit->isVisible());
    edit->clear();
    QTest::keyClicks(edit, "1.0a0000"); // the letter is filtered out
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(form.Panels[6]->text(), "   1.00000");
    // The origin is the position less the work value: 5 - 1 = 4.
    EXPECT_EQ(form.Panels[31]->text(), "   4.00000");

    QTest::mouseClick(form.Panels[51], Qt::LeftButton);
    // A lone minus is no number, so the commit warns and the panel keeps its value. Enter hides
    // the edit, and the focus change after it must not commit again, hence a single warning.
    form.Panels[51]->Edit->setText("-");
    QTest::keyClick(form.Panels[51]->Edit, Qt::Key_Return); // Enter, then the focus leaves
    form.BitBtn3->setFocus();
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_EQ(form.Panels[51]->text(), "    0.000");

    // Clicking another panel leaves the open edit: it commits.
    QTest::mouseClick(form.Panels[54], Qt::LeftButton);
    // An angle typed above 90 is limited to 90.
    form.Panels[54]->Edit->setText("120");
    QTest::mouseClick(form.Panels[21], Qt::LeftButton);
    EXPECT_FALSE(form.Panels[54]->Edit->isVisible());
    EXPECT_EQ(form.Panels[54]->text(), "   90.000");
    EXPECT_TRUE(form.Panels[21]->Edit->isVisible());

    EXPECT_EQ(form.AbsCoor[0]->Caption(), "   5.00000");
    // The cut flag is read by Prepare, so it is called again before the button is looked at.
    SetCutRunning(true);
    form.Prepare();
    EXPECT_FALSE(form.BitBtn1->isEnabled());
}

} // namespace
