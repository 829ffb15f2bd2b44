// The axis test window on the simulated card: the selection sent to the driver, the V/Z pair, the
// elapsed time over several runs and the stop on every way out.
#include "dialogs/TestAxis.h"

#include "dialogs/DialogHooks.h"
#include "mainwindow/frame/SetupDialogHooks.h"

#include "machine/LogUnit.h"
#include "machine/MachineObjects.h"
#include "machine/MainHooks.h"
#include "machine/SimulatedCard.h"
#include "machine/WdmDriver.h"
#include "mainwindow/frame/LabelEx.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/MachineEvent.h"

#include "common/Eventually.h"
#include "common/SimulatedMachine.h"
#include "common/TempFolder.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Runs the window against the driver on a simulated card. The pendant list records in order each
// switching of the hand panel, so a test can compare the whole sequence and not just the last
// state.
class TestAxisTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeMachineObjects();
        ClearEventLog();
        TMainWindowHooks hooks;
        // The hook keeps a pointer to the fixture, so TearDown has to clear it before the fixture
        // goes away.
        hooks.EnableHandPanel = [this](bool on) { pendant.push_back(on); };
        SetMainWindowHooks(hooks);
        card = StartSimulatedMachine(folder, &events);
        ASSERT_NE(card, nullptr);
        // A started test stays on its first move until the test lets the clock run.
        card->SetRunMode(TSimulatedCard::TRunMode::Clocked);
        // The hook is set before the machine starts, so calls made during the start are dropped
        // here.
        pendant.clear();
    }
    void TearDown() override {
        FreeMachineObjects();
        ClearMainWindowHooks();
        ClearEventLog();
    }
    TWdmDriver &driver() { return *MachineDriver(); }
    // The tag is the index in the axis order X, Y, U, V, Z, which is also the order of the digits
    // in the selection number.
    void press(TfrmTestAxis &win, int tag) {
        QTest::mouseClick(win.AxisButtons[size_t(tag)], Qt::LeftButton);
    }
    // Both must hold: the driver has taken up the axis test and the card really moves. The tests
    // poll this through eventually, because the click does not wait for either.
    bool running() { return driver().GetMode() == TWdmDriver::cmAxisTest && card->IsMoving(); }
    // The log's lines of the window.
    std::vector<std::string> testAxisLines() {
        std::vector<std::string> lines;
        for (const std::string &line : GetEventLog())
            if (line.rfind("TestAxis : ", 0) == 0)
                lines.push_back(line);
        return lines;
    }

    TTestClock clock;
    TScopedClock scopedClock{clock};
    TTempFolder folder;
    TRecordingEventTarget events;
    TSimulatedCard *card = nullptr;
    std::vector<bool> pendant;
};

TEST(AxisSelection, NumberAndTimeText) {
    // Each flag is one decimal digit, the first axis the highest: X and U give 10000 + 100 =
    // 10100.
    EXPECT_EQ(AxisSelectionNumber({true, false, true, false, false}), 10100);
    EXPECT_EQ(AxisSelectionNumber({true, true, false, false, false}), 11000);
    EXPECT_EQ(AxisSelectionNumber({false, false, false, false, true}), 1);
    EXPECT_EQ(AxisSelectionNumber({}), 0);
    EXPECT_EQ(AxisTestTimeText(0), "00 : 00");
    EXPECT_EQ(AxisTestTimeText(2), "00 : 02");
    EXPECT_EQ(AxisTestTimeText(61), "01 : 01");
    // The argument is in minutes and is split into hours and minutes. Hours are not wrapped or cut
    // to two digits: 6000 / 60 = 100.
    EXPECT_EQ(AxisTestTimeText(6000), "100 : 00");
}

TEST_F(TestAxisTest, XAndUStartTheDriversTestAndStopEndsIt) {
    TfrmTestAxis win;
    win.show();
    EXPECT_EQ(win.Label1->text(), "00 : 00");
    press(win, 0);
    press(win, 2);
    // Y is not selected, so the running test leaves this position alone and the text checked below
    // is predictable.
    card->SetPositionDirect(AxisY, -12345);
    EXPECT_EQ(win.CoorLabels[0]->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(win.CoorLabels[1]->palette().color(QPalette::WindowText), QColor(0xC0, 0xC0, 0xC0));
    QTest::mouseClick(win.btnMoveStart, Qt::LeftButton);
    EXPECT_EQ(driver().ParamValue.load(), 10100);
    ASSERT_TRUE(eventually([&] { return running(); }));
    EXPECT_TRUE(win.Timer1->isActive());
    EXPECT_FALSE(win.btnMoveStart->isEnabled());
    EXPECT_TRUE(win.btnMoveStop->isEnabled());
    EXPECT_EQ(pendant, std::vector<bool>{false});

    // The positions in millimetres with five decimals.
    win.Timer1Timer();
    // -12345 is in micrometres, so it shows as -12.34500 mm, padded to ten characters by one
    // leading blank.
    EXPECT_EQ(win.CoorLabels[1]->Caption(), " -12.34500");

    QTest::mouseClick(win.btnMoveStop, Qt::LeftButton);
    // The click only asks for the stop, so the card is checked once the driver is idle again.
    ASSERT_TRUE(driver().WaitUntilIdle(WaitBoundMs));
    EXPECT_FALSE(card->IsMoving());
    EXPECT_FALSE(win.Timer1->isActive());
    EXPECT_TRUE(win.btnMoveStart->isEnabled());
    EXPECT_FALSE(win.btnMoveStop->isEnabled());
    EXPECT_EQ(pendant, (std::vector<bool>{false, true}));
    const auto lines = testAxisLines();
    ASSERT_EQ(lines.size(), 2u);
    // Only the beginning is compared, because the bracket that follows holds changing text such as
    // the date.
    EXPECT_EQ(lines[0].rfind("TestAxis : TextAxisStart  [", 0), 0u);
    EXPECT_EQ(lines[1].rfind("TestAxis : TextAxisStop  [", 0), 0u);
}

TEST_F(TestAxisTest, ZReleasesVAndNothingStartsWithoutAnAxis) {
    TfrmTestAxis win;
    win.show();
    QTest::mouseClick(win.btnMoveStart, Qt::LeftButton); // no axis: nothing at all
    EXPECT_FALSE(win.Timer1->isActive());
    EXPECT_TRUE(win.btnMoveStart->isEnabled());
    EXPECT_EQ(driver().GetMode(), TWdmDriver::cmIdle);
    EXPECT_TRUE(testAxisLines().empty());

    press(win, 3);
    EXPECT_EQ(win.SelectionNumber(), 10);
    // Z takes V's place instead of joining it: the number goes from 10 to 1, not to 11.
    press(win, 4);
    EXPECT_FALSE(win.AxisButtons[3]->isChecked());
    EXPECT_EQ(win.CoorLabels[3]->palette().color(QPalette::WindowText), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(win.SelectionNumber(), 1);
    press(win, 3);
    EXPECT_EQ(win.SelectionNumber(), 10);
    press(win, 3); // both may be released
    EXPECT_EQ(win.SelectionNumber(), 0);
    press(win, 1);
    press(win, 4);
    EXPECT_EQ(win.SelectionNumber(), 1001);
}

TEST_F(TestAxisTest, ElapsedTimeAddsUpOverRuns) {
    TfrmTestAxis win;
    win.show();
    press(win, 1);
    QTest::mouseClick(win.btnMoveStart, Qt::LeftButton);
    // The handler is called directly, one call for each tenth of a second, so 90 s pass without
    // waiting.
    for (int tick = 0; tick < 900; ++tick) // 90 s
        win.Timer1Timer();
    EXPECT_EQ(win.Label1->text(), "00 : 01");
    QTest::mouseClick(win.btnMoveStop, Qt::LeftButton);
    QTest::mouseClick(win.btnMoveStart, Qt::LeftButton);
    for (int tick = 0; tick < 400; ++tick) // 40 s
        win.Timer1Timer();
    EXPECT_EQ(win.Label1->text(), "00 : 02");
    // Ticks that fill no whole minute carry over to the next run. The first run leaves 900 - 600 =
    // 300, the second makes it 700, which adds one minute and leaves 100.
    EXPECT_EQ(win.Timer1Tag, 100);
    QTest::mouseClick(win.btnMoveStop, Qt::LeftButton);
}

TEST_F(TestAxisTest, ExitWithoutStartStillStopsAndLogs) {
    const std::string today = DateTimeToStr(Now()).substr(0, 10);
    TfrmTestAxis win;
    win.show();
    QTest::mouseClick(win.SpeedButton3, Qt::LeftButton);
    EXPECT_FALSE(win.isVisible());
    // Exit enables the hand panel even when no start had disabled it, and logs a single line of
    // its own without a stop line.
    EXPECT_EQ(pendant, std::vector<bool>{true});
    const auto lines = testAxisLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("TestAxis : TextAxisExit  [", 0), 0u);
    EXPECT_NE(lines[0].find(today), std::string::npos) << lines[0];
}

TEST_F(TestAxisTest, EscAndCloseWhileRunningStopTheAxes) {
    for (bool byEsc : {true, false}) {
        SCOPED_TRACE(byEsc ? "Esc" : "close");
        // Each pass counts its own two lines, the start and the exit, so the log must be empty
        // again.
        ClearEventLog();
        TfrmTestAxis win;
        win.show();
        press(win, 0);
        QTest::mouseClick(win.btnMoveStart, Qt::LeftButton);
        ASSERT_TRUE(eventually([&] { return running(); }));
        if (byEsc)
            QTest::keyClick(&win, Qt::Key_Escape);
        else
            win.close();
        EXPECT_FALSE(win.isVisible());
        EXPECT_FALSE(win.Timer1->isActive());
        ASSERT_TRUE(driver().WaitUntilIdle(WaitBoundMs));
        EXPECT_FALSE(card->IsMoving());
        const auto lines = testAxisLines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1].rfind("TestAxis : TextAxisExit  [", 0), 0u);
    }
}

TEST_F(TestAxisTest, ZButtonFollowsTheCallersFlag) {
    // The modal window closes itself through Exit once it is shown.
    for (bool zEnabled : {false, true}) {
        // Starts as the opposite of the expected state, so a button that was never looked at fails
        // the check.
        bool seen = false, enabled = !zEnabled;
        // Queued before the modal call blocks; the window's own event loop runs it. The click on
        // Exit is what lets ShowTestAxisForm return.
        QTimer::singleShot(0, [&] {
            auto *win = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!win)
                return;
            seen = true;
            enabled = win->findChild<QToolButton *>("spdbtnZ")->isEnabled();
            QTest::mouseClick(win->findChild<QPushButton *>("SpeedButton3"), Qt::LeftButton);
        });
        EXPECT_FALSE(ShowTestAxisForm(zEnabled));
        EXPECT_TRUE(seen);
        EXPECT_EQ(enabled, zEnabled);
    }
}

TEST(SetPageHooks, TheAxisTestAndTheBackupAreFilled) {
    TSetupDialogHooks hooks;
    FillDialogHooks(hooks);
    EXPECT_TRUE(hooks.ShowTestAxisForm);
    EXPECT_TRUE(hooks.BackupFolder);
}

} // namespace
