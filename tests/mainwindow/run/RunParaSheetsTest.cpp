// The Run page's parameter and E-parameter sheets driven as an operator drives them.
#include "mainwindow/MainFrmFixture.h"

#include "machine/EparPort.h"
#include "machine/MachineObjects.h"
#include "machine/Panel.h"
#include "mainwindow/frame/QtUtil.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// Operates the Run page through synthetic mouse and key events, then compares what the widgets
// show with the values held by the machine. Each test calls StartShown first, because it builds
// the frame and installs the hooks that log into calls. ShowSheet then switches sheets by number:
// 2 holds the options and parameter entries, 4 the cut sheet with the E-parameters. Widgets are
// found by object name, so renaming one in the frame breaks these tests at run time, not at
// compile time.
class RunParaSheetsTest : public MainFrmTest {
protected:
    void StartShown() {
        WriteIni(true);
        Start([this](TMainFrm &f) {
            f.Hooks.RecompileRunFile = [this] { calls.push_back("RecompileRunFile"); };
            f.Hooks.OpenVirtualPanel = [this](bool threading) {
                calls.push_back(threading ? "Panel(threading)" : "Panel");
                // Imitates an operator changing the wire speed on the panel, so a test can tell
                // whether the sheet picks up the new 4 afterwards.
                MachineEparPort()->SetParam(0, 4);
            };
        });
        frm->resize(1024, 768);
        frm->show();
        frm->activateWindow();
        // Focus changes reach an edit only in an active window, and the entries depend on them to
        // take a value when left.
        EXPECT_TRUE(QTest::qWaitForWindowActive(frm.get()));
        QTest::mouseClick(frm->RunButton, Qt::LeftButton);
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; the streamed
    // name tells which lookup failed.
    template <class W> W *Find(const char *name) const {
        W *widget = frm->findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QString Text(const char *name) const { return Find<QLabel>(name)->text(); }
    void Click(const char *name) { QTest::mouseClick(Find<QToolButton>(name), Qt::LeftButton); }
    void ShowSheet(int runSubTag) { frm->actRunSubButtonClickExecute(runSubTag); }
    // Opens an entry with its button, types over its text and presses Enter.
    void Type(const char *button, const char *edit, const char *text) {
        Click(button);
        QLineEdit *line = Find<QLineEdit>(edit);
        EXPECT_TRUE(line->isVisible());
        // Selecting first makes the typed keys replace the old text instead of adding to it.
        line->selectAll();
        QTest::keyClicks(line, QString::fromLatin1(text));
        QTest::keyClick(line, Qt::Key_Return);
    }
    QColor TextColor(const char *edit) const {
        return Find<QLineEdit>(edit)->palette().color(QPalette::Text);
    }
};

TEST_F(RunParaSheetsTest, EntriesTakeTypedValuesWithTheirRules) {
    StartShown();
    ShowSheet(2);
    EXPECT_TRUE(Find<QGroupBox>("RunOptionGroupBox")->isVisible());
    EXPECT_TRUE(Find<QGroupBox>("TraceOptionBox")->isVisible());
    EXPECT_TRUE(Find<QGroupBox>("TaperParaGroupBox")->isVisible());

    // A value over the limit is pulled down, not refused: 300 becomes 250 in both the label and
    // the stored pump time. Enter also closes the edit and releases its button.
    Type("spdbtnFlushWT", "edtFlushWT", "300");
    EXPECT_EQ(Text("pnlFlushWT"), "250");
    EXPECT_EQ(GetPumpTime(), 250);
    EXPECT_FALSE(Find<QLineEdit>("edtFlushWT")->isVisible());
    EXPECT_FALSE(Find<QToolButton>("spdbtnFlushWT")->isChecked());
    EXPECT_EQ(WidgetColor(Find<QLabel>("pnlFlushWT")), VclColor(TRunParaSet::ClosedColor));

    // Letters are dropped by the key filter; leaving the edit takes the value as Enter does.
    Click("spdbtnShortBackSpd");
    QLineEdit *edit = Find<QLineEdit>("edtShortBackSpd");
    EXPECT_EQ(WidgetColor(Find<QLabel>("pnlShortBackSpd")), VclColor(TRunParaSet::OpenColor));
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("2x0"));
    EXPECT_EQ(edit->text(), "20");
    // Moving the focus away commits the entry, and the 20 left after filtering is raised to the
    // minimum of 50.
    frm->TimePanel->setFocus();
    EXPECT_EQ(Text("pnlShortBackSpd"), "50");
    EXPECT_EQ(GetShortBackSpeed(), 50);

    // A refused scale shows the old value again and stores nothing.
    Type("spdbtnPathScale", "edtPathScale", "10.01");
    EXPECT_EQ(Text("pnlPathScale"), "1.000");
    EXPECT_DOUBLE_EQ(GetPathScale(), 1.0);
    EXPECT_TRUE(warnings.empty());
    // The upper bound is inclusive: 10 is accepted where 10.01 was turned down without a warning.
    Type("spdbtnPathScale", "edtPathScale", "10");
    EXPECT_EQ(Text("pnlPathScale"), "10.000");
}

TEST_F(RunParaSheetsTest, PathOptionsRecompileAtTheNextShowingOfTheCutSheet) {
    StartShown();
    ShowSheet(2);
    // Baseline: switching sheets with no option changed must not recompile.
    ShowSheet(4);
    EXPECT_TRUE(calls.empty());

    ShowSheet(2);
    Click("spdbtnMirro");
    EXPECT_EQ(Text("pnlMirror"), "X-Mirror");
    Click("spdbtnG00Pump"); // not a path option
    ShowSheet(4);
    EXPECT_EQ(calls, std::vector<std::string>{"RecompileRunFile"});
    // The first recompile cleared the mark, so a second round trip adds no call.
    ShowSheet(2);
    ShowSheet(4);
    EXPECT_EQ(calls.size(), 1u);

    // The mark also waits while another main page is shown.
    ShowSheet(2);
    Type("RunHAButton", "RunHAEdit", "1");
    EXPECT_TRUE(Find<QToolButton>("TaperParaSaveButton")->isEnabled());
    Click("TaperParaSaveButton");
    TTaperPar set;
    GetTaperPar(set);
    // The entry and the stored value differ in scale: a typed 1 is saved as 25400.
    EXPECT_DOUBLE_EQ(set.HA, 25400);
    EXPECT_FALSE(Find<QToolButton>("TaperParaSaveButton")->isEnabled());
    QTest::mouseClick(frm->MoveButton, Qt::LeftButton);
    // Makes the cut sheet current while the Run page is hidden; the recompile must hold off until
    // RunButton brings the page into view.
    frm->RunWinPageControl->SetActivePage(frm->RunWinPageControl->Sheet("RunCutTabSheet"));
    EXPECT_EQ(calls.size(), 1u);
    QTest::mouseClick(frm->RunButton, Qt::LeftButton);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(RunParaSheetsTest, G04ControlsAndRunningCutLocks) {
    StartShown();
    // Set before the sheet is shown, so that G04Panel has 30 to display once the mode is reached.
    SetG04Time(30);
    ShowSheet(2);
    EXPECT_FALSE(Find<QToolButton>("G04Button")->isVisible());
    Click("spdbtnCutEndPause");
    Click("spdbtnCutEndPause");
    EXPECT_EQ(Text("pnlCutEndPause"), "G04");
    EXPECT_TRUE(Find<QToolButton>("G04Button")->isVisible());
    EXPECT_TRUE(Find<QLabel>("G04Label")->isVisible());
    EXPECT_EQ(Text("G04Panel"), "30");
    // One more click moves on from G04 to OFF, which hides the G04 controls again.
    Click("spdbtnCutEndPause");
    EXPECT_EQ(Text("pnlCutEndPause"), "OFF");
    EXPECT_FALSE(Find<QToolButton>("G04Button")->isVisible());

    SetCutRunning(true);
    // Leaving and reopening the options sheet makes it show the locks for the running state just
    // set.
    ShowSheet(4);
    ShowSheet(2);
    for (const char *name :
         {"ClearAngleButton", "ClearLenButton", "OffsetAngleBtn", "spdbtnCutDire", "CutInCornerBtn",
          "spdbtnPathScale", "spdBtnPathAngle", "spdbtnMirro", "spdbtnArcIgnore"})
        EXPECT_FALSE(Find<QToolButton>(name)->isEnabled()) << name;
    EXPECT_TRUE(Find<QToolButton>("spdbtnG00Pump")->isEnabled());
    SetCutRunning(false);
}

TEST_F(RunParaSheetsTest, EparSheetMarksStepsAndSendsTheChangedValue) {
    StartShown();
    ShowSheet(4);
    TEparPort &port = *MachineEparPort();
    // Kept as a copy, so later sends cannot alter the values that undo and send are compared with.
    const TEparRecord start = port.GetCurrent();
    EXPECT_EQ(Find<QLineEdit>("RunENoEdit")->text().toStdString(), Format("%0.3d", start.ENumber));
    EXPECT_EQ(Find<QLineEdit>("RunEPulEdit")->text().toInt(), start.Pul_On);
    EXPECT_EQ(TextColor("RunEPulEdit"), VclColor(0));

    // Voltage steps: 130, 140, 200, each shown in red until sent.
    QLineEdit *voltage = Find<QLineEdit>("RunEGrpEdit");
    voltage->selectAll();
    QTest::keyClicks(voltage, QStringLiteral("130"));
    QTest::keyClick(voltage, Qt::Key_Return);
    Click("RunEGrpIncButton");
    EXPECT_EQ(voltage->text(), "140");
    // The steps are uneven, +10 and then +60, so the button cannot be adding a fixed amount.
    Click("RunEGrpIncButton");
    EXPECT_EQ(voltage->text(), "200");
    EXPECT_EQ(TextColor("RunEGrpEdit"), VclColor(TRunEparEditor::MarkColor));
    Click("RunCutUndoEparButton");
    EXPECT_EQ(voltage->text().toInt(), start.Voltage);
    EXPECT_EQ(TextColor("RunEGrpEdit"), VclColor(0));

    // Picks a speed that differs from the current one, since an equal value would be no change to
    // mark: 4 gives 3, anything else gives 4.
    const int speed = start.W_Sp == 4 ? 3 : 4;
    QLineEdit *wire = Find<QLineEdit>("RunEWspEdit");
    wire->selectAll();
    QTest::keyClicks(wire, QString::number(speed));
    // The mark appears while typing, before Enter is pressed.
    EXPECT_EQ(TextColor("RunEWspEdit"), VclColor(TRunEparEditor::MarkColor));
    Click("RunCutSendEparButton");
    EXPECT_EQ(port.GetParam(0), speed);
    // The undone voltage edits must not travel along with the wire speed.
    EXPECT_EQ(port.GetParam(4), start.Voltage);
    // The register writes run on the port's worker.
    ASSERT_TRUE(port.WaitOutputs(WaitBoundMs));
    EXPECT_EQ(port.GetLastWireSpeed(), speed);
    EXPECT_EQ(TextColor("RunEWspEdit"), VclColor(0));
}

TEST_F(RunParaSheetsTest, PendantWireSpeedAndThePanelShowInTheSheet) {
    StartShown();
    MachineEparPort()->SetParam(0, 2);
    frm->ShowPortEparSet();
    frm->DispatchPanelKey(pcWireSpeedUp);
    EXPECT_EQ(MachineEparPort()->GetParam(0), 3);
    EXPECT_EQ(Find<QLineEdit>("RunEWspEdit")->text(), "3");
    // The key has already changed the port from 2 to 3, so nothing is left to send and the text
    // stays unmarked.
    EXPECT_EQ(TextColor("RunEWspEdit"), VclColor(0));

    frm->EnableHandPanel(false);
    // With the hand panel disabled this key must be ignored, leaving calls empty.
    frm->DispatchPanelKey(pcPreWireOn);
    EXPECT_TRUE(calls.empty());
    frm->EnableHandPanel(true);
    frm->OpenVirtualPanel(false);
    EXPECT_EQ(calls, std::vector<std::string>{"Panel"});
    // The hook wrote 4 to the port while the panel was open, so the sheet must reload after the
    // hook returns.
    EXPECT_EQ(Find<QLineEdit>("RunEWspEdit")->text(), "4");
    // The busy count must be back at zero once the panel call is over.
    EXPECT_EQ(frm->TmpTimerBusy, 0);
}

} // namespace
