// The Move page's Align sheet: its values and settings, and edge finds started and stopped from it
// on the simulated card.
#include "machine/EparPort.h"
#include "machine/Hardware.h"
#include "machine/MachineEvents.h"
#include "machine/Panel.h"
#include "mainwindow/frame/QtUtil.h"
#include "mainwindow/move/AlignPageUnit.h"

#include "common/Eventually.h"
#include "mainwindow/MainFrmFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

namespace {

// Lengths lose their sign and get five decimals, and the count is at least 1. The spread limit of
// 255 um is 255 / 25400 = 0.01004 in, so 0.011 is cut to it while 0.01, which is 254 um, stays.
// The two distances have no such limit: 12 is kept.
TEST(AlignPageUnitTest, EntryCaptions) {
    struct TCase {
        int tag;
        const char *text;
        bool ok;
        const char *caption;
    };
    const TCase cases[] = {
        {alBackDist, "-0.001", true, "0.00100"},
        {alCenterDist, " 0.0079 ", true, "0.00790"},
        // The card takes at most 255 um of spread.
        {alError, "12", true, "0.01004"},
        {alError, "-0.011", true, "0.01004"},
        {alError, "0.01", true, "0.01000"},
        {alCenterDist, "12", true, "12.00000"},
        {alNum, "0", true, "1"},
        {alNum, "-3", true, "1"},
        {alNum, "4", true, "4"},
        {alBackDist, "", false, ""},
        {alError, "-", false, ""},
        {alNum, "", false, ""},
        {alNum, "2.5", false, ""},
    };
    for (const TCase &c : cases) {
        // Fresh for every case, so a refused entry must leave it empty, without a caption from the
        // case before.
        std::string caption;
        EXPECT_EQ(AlignEntryCaption(c.tag, c.text, caption), c.ok) << c.tag << " '" << c.text << "'";
        EXPECT_EQ(caption, c.caption) << c.tag << " '" << c.text << "'";
    }
}

// Settings are stored in micrometres and shown in inches.
TEST(AlignPageUnitTest, StoredValuesDirectionsAndStartNumbers) {
    EXPECT_EQ(AlignSettingShown(alBackDist, "20"), "0.00079");
    // 0.00079 x 25400 = 20.066, not the 20 it was shown from. The stored number may shift through
    // rounding, but it shows as the same text again, so repeated saving does not drift.
    EXPECT_EQ(AlignSettingStored(alBackDist, "0.00079"), "20.066");
    EXPECT_EQ(AlignSettingShown(alBackDist, AlignSettingStored(alBackDist, "0.00079")), "0.00079");
    // Text that is no number falls back to the default distance.
    EXPECT_EQ(AlignSettingShown(alCenterDist, "junk"), "0.00787");
    EXPECT_EQ(AlignSettingShown(alNum, "3"), "3");
    EXPECT_EQ(AlignSettingShown(alError, "300"), "0.01004");
    EXPECT_EQ(AlignSettingShown(alError, "255"), "0.01004");
    EXPECT_EQ(AlignSettingStored(alNum, "3"), "3");

    const std::pair<uint8_t, uint8_t> directions[] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (int button = 0; button < 4; ++button) {
        // 9 is neither an axis nor a flag used here, so an output left unwritten is noticed.
        // Button -1, meaning none chosen, must leave both at 9.
        uint8_t axis = 9, minus = 9;
        AlignDirectionOf(button, axis, minus);
        EXPECT_EQ(std::make_pair(axis, minus), directions[button]) << button;
    }
    uint8_t axis = 9, minus = 9;
    AlignDirectionOf(-1, axis, minus);
    EXPECT_EQ(axis, 9);
    EXPECT_EQ(minus, 9);

    // Inches become whole micrometres, rounded to the nearest: 0.001 is 25.4 and gives 25, while
    // 0.002 is 50.8 and gives 51.
    const TAlignStart typed = AlignStartValues("0.001", "0.01", "3", "0.002");
    EXPECT_EQ(typed.Back, 25);
    EXPECT_EQ(typed.Centre, 254);
    EXPECT_EQ(typed.Count, 3);
    EXPECT_EQ(typed.Tolerance, 51);
    // Empty or unreadable fields take their defaults, a fractional count becomes 1, and an
    // oversized tolerance is cut to 255, so a start always has usable numbers.
    const TAlignStart defaults = AlignStartValues("", "x", "1.5", "99999999");
    EXPECT_EQ(defaults.Back, 20);
    EXPECT_EQ(defaults.Centre, 201);
    EXPECT_EQ(defaults.Count, 1);
    EXPECT_EQ(defaults.Tolerance, 255);
}

// Works through the real main window, with widgets looked up by object name.
class AlignPageTest : public MainFrmTest {
protected:
    // `align` is raw ini text; when it is empty, the page runs on its defaults.
    void StartWindow(const std::string &align = "") {
        WriteIni(true, align);
        Start();
    }
    // A missing name is reported as a failure and returned as null, so the names used in the tests
    // must match the form's object names.
    template <class W = QWidget> W *Child(const char *name) const {
        W *widget = frm->findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Keyboard focus works only in an active window, and the edits are taken when they lose focus,
    // so the window is activated before the sheet is opened.
    void ShowAlignSheet() {
        frm->show();
        frm->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frm.get()));
        QTest::mouseClick(frm->MoveButton, Qt::LeftButton);
        QTest::mouseClick(frm->AlignButton, Qt::LeftButton);
    }
    // Radio buttons take clicks on their indicator and text only.
    void ClickRadio(const char *name) {
        auto *radio = Child<QRadioButton>(name);
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, radio->height() / 2));
        EXPECT_TRUE(radio->isChecked()) << name;
    }
    // The driver's end, handled by the window (a start clears the message), and the bar's refresh.
    void FinishCommand() {
        // The driver ends on its own thread and its message is posted to the window, so each
        // attempt delivers the posted events before looking. The wait relies on CurrentMsg being 0
        // at the start; a message left from an earlier command would end it at once.
        ASSERT_TRUE(eventually([this] {
            QCoreApplication::sendPostedEvents(frm.get());
            return frm->CurrentMsg != 0;
        }));
        // The message alone does not show that the driver has finished, so idleness is awaited
        // before the ticks that refresh the bar.
        ASSERT_TRUE(MachineDriver()->WaitUntilIdle(WaitBoundMs));
        Ticks(4);
    }
};

// Only two keys are in the ini; the centre distance and the tolerance therefore show their
// defaults.
TEST_F(AlignPageTest, SettingsAreReadShownEditedAndWrittenBack) {
    StartWindow("[Align]\nBackDist=20\nNum=2\n");
    EXPECT_EQ(Child<QLabel>("AlignBackDistPanel")->text(), "0.00079");
    EXPECT_EQ(Child<QLineEdit>("AlignBackDistEdit")->text(), "0.00079");
    EXPECT_EQ(Child<QLabel>("IgnoreShortDistPanel")->text(), "0.00787");
    EXPECT_EQ(Child<QLabel>("AlignNumPanel")->text(), "2");
    EXPECT_EQ(Child<QLabel>("AlignErrorPanel")->text(), "0.00079");
    ShowAlignSheet();
    ASSERT_EQ(frm->MoveWinPageControl->ActivePage(), frm->MoveWinPageControl->Sheet("AlignTabSheet"));

    // Entries opened with their button, typed and taken with Enter (or by leaving the edit).
    const auto enter = [this](const char *button, QLineEdit *edit, const char *typed, bool leave) {
        // The button opens the edit, and both ways of taking the entry must close the edit and
        // release the button.
        QTest::mouseClick(Child<QToolButton>(button), Qt::LeftButton);
        EXPECT_TRUE(edit->isVisible()) << button;
        edit->clear();
        QTest::keyClicks(edit, typed);
        if (leave)
            frm->TimePanel->setFocus();
        else
            QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_FALSE(edit->isVisible()) << button;
        EXPECT_FALSE(Child<QToolButton>(button)->isChecked()) << button;
    };
    auto *edit = Child<QLineEdit>("AlignBackDistEdit");
    // Opening and closing without typing must not change the value; the panel is white only while
    // its edit is open.
    QTest::mouseClick(Child<QToolButton>("AlignBackDistButton"), Qt::LeftButton);
    EXPECT_EQ(WidgetColor(Child("AlignBackDistPanel")), VclColor(0xFFFFFF));
    QTest::mouseClick(Child<QToolButton>("AlignBackDistButton"), Qt::LeftButton);
    enter("AlignBackDistButton", edit, "-0.001", false);
    EXPECT_EQ(Child<QLabel>("AlignBackDistPanel")->text(), "0.00100");
    EXPECT_EQ(edit->text(), "0.00100");
    EXPECT_EQ(WidgetColor(Child("AlignBackDistPanel")), VclColor(0xFFBF80));

    // The repeat count takes no sign; 0 becomes 1.
    enter("AlignNumButton", Child<QLineEdit>("AlignNumEdit"), "-0", true);
    EXPECT_EQ(Child<QLabel>("AlignNumPanel")->text(), "1");

    // A text that is no number keeps the old value, with a warning.
    auto *error = Child<QLineEdit>("AlignErrorEdit");
    enter("AlignErrorButton", error, "-", false);
    EXPECT_EQ(Child<QLabel>("AlignErrorPanel")->text(), "0.00079");
    EXPECT_EQ(error->text(), "0.00079");
    EXPECT_EQ(warnings, std::vector<std::string>{"Input data error!"});

    // Destroying the window writes the settings, so the ini is read only afterwards.
    frm.reset();
    // The stored numbers come from the shown inches: 0.001 x 25400 = 25.4, 0.00787 x 25400 =
    // 199.898 and 0.00079 x 25400 = 20.066. Untouched fields are written too.
    EXPECT_EQ(Key("Align", "BackDist"), "25.4");
    EXPECT_EQ(Key("Align", "CenterDist"), "199.898");
    EXPECT_EQ(Key("Align", "Num"), "1");
    EXPECT_EQ(Key("Align", "Error"), "20.066");
}

// Covers a whole find on X: the controls lock during the run, the wire backs off the edge by the
// set distance, and the controls unlock at the end.
TEST_F(AlignPageTest, StartFindsTheEdgeAndTheEndShowsItsText) {
    StartWindow();
    ShowAlignSheet();
    Card()->SetWorkEdge(AxisX, 150000, 1);
    ClickRadio("AlignX2RadioButton");
    QTest::mouseClick(frm->AlignStartButton, Qt::LeftButton);
    // While a find runs, only Stop may be used: a second start, a program run and the pendant
    // would all compete for the same axes.
    EXPECT_FALSE(frm->AlignStartButton->isEnabled());
    EXPECT_TRUE(frm->AlignAbortButton->isEnabled());
    EXPECT_FALSE(frm->RunButton->isEnabled());
    EXPECT_EQ(MachineHandPanel()->Enabled, 0);

    FinishCommand();
    // The edge is at 150000 and the default back-off is 20 um, which the message gives as 0.00079
    // in.
    EXPECT_EQ(Card()->Position(AxisX), 150000 - 20);
    EXPECT_EQ(frm->CurrentMsg, 20);
    EXPECT_EQ(frm->MsgLabel->text(), "Align end!(Distance between wire and workpiece:0.00079 in）");
    EXPECT_TRUE(frm->AlignStartButton->isEnabled());
    EXPECT_FALSE(frm->AlignAbortButton->isEnabled());
    EXPECT_TRUE(frm->RunButton->isEnabled());
    EXPECT_EQ(MachineHandPanel()->Enabled, 1);
    EXPECT_FALSE(MachineHardware()->IsGeneratorOn());

    // Touching at the start: the short message, the page idle again.
    Card()->SetPositionDirect(AxisX, 150000);
    QTest::mouseClick(frm->AlignStartButton, Qt::LeftButton);
    FinishCommand();
    EXPECT_EQ(frm->MsgLabel->text(), "Align short!");
    EXPECT_TRUE(frm->AlignStartButton->isEnabled());
}

TEST_F(AlignPageTest, StopEndsARunningEdgeFind) {
    StartWindow();
    ShowAlignSheet();
    // In this mode the move takes time, so it is still under way when Stop is pressed.
    Card()->SetRunMode(TSimulatedCard::TRunMode::Clocked);
    ClickRadio("AlignY1RadioButton");
    QTest::mouseClick(frm->AlignStartButton, Qt::LeftButton);
    TWdmDriver &driver = *MachineDriver();
    // Both conditions are needed: the driver must be waiting on the command and the axis really
    // moving, or Stop would not interrupt anything.
    ASSERT_TRUE(eventually([&] { return driver.Waiting.load() && Card()->IsMoving(); }));
    EXPECT_EQ(driver.GetMode(), TWdmDriver::cmAlign);

    QTest::mouseClick(frm->AlignAbortButton, Qt::LeftButton);
    // The stop is carried out on the driver's side, so the card and the buttons are checked only
    // once it is idle.
    ASSERT_TRUE(driver.WaitUntilIdle(WaitBoundMs));
    EXPECT_FALSE(Card()->IsMoving());
    EXPECT_TRUE(frm->AlignStartButton->isEnabled());
    EXPECT_FALSE(frm->AlignAbortButton->isEnabled());
    EXPECT_EQ(MachineHandPanel()->Enabled, 1);
}

// The pendant gives axis and direction, and the page turns them into its own radio button before
// starting: Y with Direction 1 selects Y1. The back-off goes the other way from the X test, ending
// at 100000 + 20.
TEST_F(AlignPageTest, PendantAlignKeyUsesThePageAndChecksItsEdge) {
    StartWindow();
    Card()->SetWorkEdge(AxisY, 100000, -1);
    THandPanel &panel = *MachineHandPanel();
    panel.JogKey = AxisY;
    panel.Direction = 1;
    frm->DispatchPanelKey(pcAlignStart);
    EXPECT_TRUE(Child<QRadioButton>("AlignY1RadioButton")->isChecked());
    FinishCommand();
    EXPECT_EQ(Card()->Position(AxisY), 100000 + 20);
    EXPECT_EQ(frm->MsgLabel->text(), "Align end!(Distance between wire and workpiece:0.00079 in）");
}

TEST_F(AlignPageTest, TheShortTimerReportsAWireBrokenWhileIdle) {
    StartWindow();
    MachineHandPanel()->SetWire(true);
    // A first pass with the wire intact, its events delivered, shows that the timer alone raises
    // no message.
    frm->TmpTimerTimer();
    QCoreApplication::sendPostedEvents(frm.get());
    EXPECT_EQ(frm->CurrentMsg, 0);

    Card()->SetWireBroken(true);
    frm->TmpTimerTimer();
    ASSERT_TRUE(eventually([this] {
        QCoreApplication::sendPostedEvents(frm.get());
        return frm->CurrentMsg != 0;
    }));
    // The break must be reported and must also stop the wire drive, although no command is
    // running.
    EXPECT_EQ(frm->CurrentMsg, 22);
    EXPECT_FALSE(MachineEparPort()->IsWireRunning());
}

} // namespace
