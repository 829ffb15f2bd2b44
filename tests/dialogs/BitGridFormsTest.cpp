// The input monitor and output test windows on the simulated card: the pendant off while they are
// up, a changed input painted yellow once, and the output registers given back however the window
// is closed.
#include "dialogs/BitGridForms.h"

#include "dialogs/InputUnit.h"
#include "dialogs/OutputUnit.h"
#include "machine/MachineObjects.h"
#include "machine/MainHooks.h"
#include "machine/SimulatedCard.h"
#include "machine/WdmDriver.h"

#include "common/SimulatedMachine.h"
#include "common/TempFolder.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Both windows run modally, so a test cannot act after opening one. WithWindow gets in from a
// timer that fires inside the window's own event loop. The simulated card stands for the hardware,
// and the hook writes down the pendant's on and off calls in their order.
class BitGridFormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeMachineObjects();
        TMainWindowHooks hooks;
        hooks.EnableHandPanel = [this](bool on) { pendant.push_back(on); };
        SetMainWindowHooks(hooks);
        card = StartSimulatedMachine(folder, nullptr);
        ASSERT_NE(card, nullptr);
        // Start-up may have switched the pendant too. Emptying the list here lets WithWindow
        // compare it whole, not just its tail.
        pendant.clear();
    }
    void TearDown() override {
        FreeMachineObjects();
        ClearMainWindowHooks();
    }
    // Runs `show` with `act` called on its window once it is up; `act` must close it.
    void WithWindow(const std::function<void()> &show, const std::function<void(QDialog &)> &act) {
        bool acted = false;
        // show() returns after the window has closed, so the timer must be running before it is
        // called.
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto *win = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // The guard on `acted` matters because `act` may itself run the event loop: a 450 ms
            // wait lets this 20 ms timer fire again, and `act` would otherwise be entered a second
            // time.
            if (!win || acted)
                return;
            acted = true;
            EXPECT_EQ(pendant, std::vector<bool>{false}) << "the pendant is off while the window is up";
            act(*win);
            // A failed ASSERT inside `act` leaves just that lambda, with the window still open.
            // Rejecting it here lets show() return and the test end as a failure, not hang.
            if (win->isVisible())
                win->reject();
        });
        timer.start();
        show();
        EXPECT_TRUE(acted);
        EXPECT_EQ(pendant, (std::vector<bool>{false, true}));
    }
    // The colour of a cell away from its text.
    static QColor CellColour(QTableWidget &grid, int row, int column) {
        // The grab makes the viewport paint, so reading a colour counts as one showing of a mark.
        // The point two pixels in from the corner is background, clear of the digits.
        const QImage image = grid.viewport()->grab().toImage();
        return image.pixelColor(grid.visualRect(grid.model()->index(row, column)).topLeft() + QPoint(2, 2));
    }

    TTempFolder folder;
    TSimulatedCard *card = nullptr;
    std::vector<bool> pendant;
};

TEST_F(BitGridFormsTest, AChangedInputIsPaintedYellowOnceAndThePendantComesBack) {
    const uint16_t port = InputRegisters[0];
    WithWindow(ShowInputWin, [&](QDialog &win) {
        auto *grid = win.findChild<QTableWidget *>("StringGrid1");
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(CellColour(*grid, 0, 1), QColor(Qt::white));
        const std::string before = grid->item(0, 1)->text().toStdString();
        // Flipping bit 0 guarantees a change whatever the port held, for example 0x00 to 0x01 or
        // 0xFF to 0xFE.
        card->SetInputPort(port, uint8_t(card->InputPort(port) ^ 0x01));
        // The 200 ms poll reads the card; its paint is held back so the grab below is the next one.
        grid->viewport()->setUpdatesEnabled(false);
        QTest::qWait(450);
        grid->viewport()->setUpdatesEnabled(true);
        EXPECT_NE(grid->item(0, 1)->text().toStdString(), before);
        EXPECT_EQ(CellColour(*grid, 0, 1), QColor(Qt::yellow));
        EXPECT_EQ(CellColour(*grid, 0, 1), QColor(Qt::white)) << "a mark is shown once";
        EXPECT_EQ(CellColour(*grid, 0, 3), QColor(Qt::white));
        QTest::mouseClick(win.findChild<QPushButton *>("BtnClose"), Qt::LeftButton);
    });
}

TEST_F(BitGridFormsTest, TheOutputRegistersComeBackWhetherClosedOrEscaped) {
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Esc" : "Close");
        const uint16_t port = OutputRegisters[1];
        const uint8_t kept = MachineDriver()->ReadShadowPort(port);
        // The second round shares the fixture with the first, whose {false, true} would still be
        // in the list.
        pendant.clear();
        WithWindow(ShowOutputWin, [&](QDialog &win) {
            auto *grid = win.findChild<QTableWidget *>("StringGrid1");
            ASSERT_NE(grid, nullptr);
            grid->setCurrentCell(1, 1);
            QTest::mouseClick(win.findChild<QPushButton *>("BtnEdit"), Qt::LeftButton);
            // The edit reaches the register at once, before the window closes: with 0x00 kept, the
            // shadow reads 0x01 and the cell "1".
            EXPECT_EQ(MachineDriver()->ReadShadowPort(port), uint8_t(kept ^ 0x01));
            EXPECT_EQ(grid->item(1, 1)->text(), (kept & 0x01) ? "0" : "1");
            if (byEscape)
                QTest::keyClick(&win, Qt::Key_Escape);
            else
                QTest::mouseClick(win.findChild<QPushButton *>("BtnClose"), Qt::LeftButton);
        });
        EXPECT_EQ(MachineDriver()->ReadShadowPort(port), kept);
    }
}

} // namespace
