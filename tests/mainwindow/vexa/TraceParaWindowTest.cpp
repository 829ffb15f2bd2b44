// The trace-parameter page in the main window: filled at start-up, reached from Make Trace, Apply
// with the confirm bar starting the trace command, and the library's reloads.
#include "mainwindow/MainFrmFixture.h"

#include "cadcam/VexaDefUnit.h"
#include "cadcam/VexaUnit.h"
#include "drawing/VexaGlobals.h"
#include "machine/EparPort.h"
#include "mainwindow/vexa/TraceParaUnit.h"
#include "mainwindow/vexa/VexaPageUnit.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// Drives the trace-parameter page inside a started main window and checks what its buttons do to
// the shown sheet, the drawing controller and Option.ini. Each test calls StartOnTracePage first,
// which writes the option file, starts the window and clicks through to the page; Page and Sheet
// can be used only after that. Stored values are read back from disk through a new TIniFile, so a
// test sees what was written and not only what the window holds.
class TraceParaWindowTest : public MainFrmTest {
protected:
    void StartOnTracePage(const std::function<void(TMainFrm &)> &prepare = nullptr) {
        WriteIni(false);
        // Written before Start because the page is filled during start-up. The tests expect these
        // values back as the texts 0.25, 3 and 150.
        folder.Write("System/Option.ini",
                     "[Trace_Last]\r\nHigh=0.25\r\nWidth=0\r\nCutNumber=3\r\nOffset1=150\r\n");
        Start(prepare);
        WatchUnexpectedQuestions(unexpected);
        frm->resize(1024, 768);
        frm->show();
        // A failed ASSERT here returns from this helper only, so the calling test would still run
        // on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
        QTest::mouseClick(frm->VexaButton, Qt::LeftButton);
        frm->findChild<QToolButton *>("BtnVexaMakeTrace")->click();
    }
    TTraceParaPage &Page() const { return *frm->TracePara; }
    QWidget *Sheet() const { return frm->VexaWinPageControl->ActivePage(); }

    std::vector<std::string> unexpected;
};

TEST_F(TraceParaWindowTest, MakeTraceShowsThePageFilledAtStartUpAndApplyStartsTheTrace) {
    StartOnTracePage();
    EXPECT_EQ(Sheet(), frm->VexaParaTabSheet);
    EXPECT_TRUE(frm->VexaTraceParaButton->isChecked());
    EXPECT_EQ(Page().HighEdit->text(), "0.25");
    EXPECT_EQ(Page().CutNumLabel->text(), "3");
    EXPECT_EQ(Page().OffsetLabels[0]->text(), "150");

    // The drawing page reads the cut-in mode the page shows.
    EXPECT_EQ(VexaCutInMode(frm->VexaHooks), ciPerpendicular);
    QTest::mouseClick(Page().ModeGroupItems->button(ciCutInPoint), Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(VexaCutInMode(frm->VexaHooks), ciCutInPoint);

    // No: the page stays, nothing is written.
    AnswerConfirmBar(Qt::Key_Escape);
    // The answer is arranged before this click because the bar's text and the outcome are checked
    // directly after it.
    QTest::mouseClick(Page().TraceParaOkButton, Qt::LeftButton);
    EXPECT_EQ(barText, "The remain height is set as   0.25000,if remain height is not set properly, the "
                       "workpiece may damage, are you sure?");
    EXPECT_EQ(Sheet(), frm->VexaParaTabSheet);
    EXPECT_NE(frm->Vexa->Command, cmTrace);
    EXPECT_EQ(TIniFile(folder.File("System/Option.ini")).ReadString("Trace_Last", "Last", "<none>"),
              "<none>");

    AnswerConfirmBar(Qt::Key_Return);
    QTest::mouseClick(Page().TraceParaOkButton, Qt::LeftButton);
    EXPECT_EQ(Sheet(), frm->VexaDrawTabSheet);
    EXPECT_TRUE(frm->VexaDrawButton->isChecked());
    EXPECT_FALSE(frm->VexaTraceParaButton->isChecked());
    EXPECT_EQ(frm->Vexa->Command, cmTrace);
    EXPECT_EQ(frm->Vexa->CutInMode, ciCutInPoint);
    EXPECT_EQ(frm->Vexa->CutInPointMode, 1);
    EXPECT_EQ(TraceRemainHeight, 0.25);
    EXPECT_EQ(TIniFile(folder.File("System/Option.ini")).ReadString("Trace_Last", "Last", "<none>"), "0");
    // The trace's first prompt is shown.
    EXPECT_FALSE(frm->Vexa->Prompt.empty());
    EXPECT_EQ(frm->findChild<QLabel *>("VexaMsgLabel")->text().toStdString(), frm->Vexa->Prompt);
    EXPECT_TRUE(unexpected.empty());

    // Cancel goes back without writing.
    frm->findChild<QToolButton *>("BtnVexaMakeTrace")->click();
    // The edit now differs from the stored 0.25, so a Cancel that wrote the page would show up as
    // 0.5 in the file.
    Page().HighEdit->setText("0.5");
    QTest::mouseClick(Page().TraceParaCancelButton, Qt::LeftButton);
    EXPECT_EQ(Sheet(), frm->VexaDrawTabSheet);
    EXPECT_EQ(TIniFile(folder.File("System/Option.ini")).ReadString("Trace_Last", "High", ""), "0.25");
}

// The page is filled from the folder of this start, also when the drawing side still holds the
// folder of an earlier start in the same process.
TEST_F(TraceParaWindowTest, TheStartFillsThePageFromItsOwnFolder) {
    {
        // Its three values differ from those of StartOnTracePage, so a page filled from the wrong
        // folder fails on every check. The block ends before the start, leaving only the path set
        // on TVexa.
        TTempFolder earlier;
        earlier.Write("system/Option.ini", "[Trace_Last]\r\nHigh=9\r\nCutNumber=1\r\nOffset1=7\r\n");
        TVexa::SetAppPath(earlier.Path());
    }
    StartOnTracePage();
    EXPECT_EQ(Page().HighEdit->text(), "0.25");
    EXPECT_EQ(Page().CutNumLabel->text(), "3");
    EXPECT_EQ(Page().OffsetLabels[0]->text(), "150");
}

TEST_F(TraceParaWindowTest, TheLibraryFillsThePageAndAChangedLibraryIsReloaded) {
    struct {
        // No expected argument is -1, so a hook that is not called fails the checks on type and
        // mode.
        int type = -1, mode = -1;
        std::string folder;
        bool inch = false;
    } asked;
    // Captured by reference, so the second click gets another return value from the same hook: 2
    // reports a changed library, 1 a set chosen from an unchanged one.
    int result = 2;
    StartOnTracePage([&](TMainFrm &f) {
        f.SetHooks.ShowEparLibrary = [&](int type, const std::string &appFolder, int mode, bool inch,
                                         std::vector<std::string> &lines) {
            asked = {type, mode, appFolder, inch};
            // The dialog saved a user row E051.
            WriteUserLibraryRow(51);
            // The E001 row has index 3 and must appear in EparStrLabels[3] with its trailing
            // blanks, while the cut number goes from 3 to 1.
            lines = {"(MATERIAL:Cr12)", "(header)", "E000= 001", "E001=   001  ",
                     "H001=0.00500   ", "",         "0.00500"};
            return result;
        };
    });
    frm->EparNames.clear();
    // Row 51 must be absent beforehand, or finding it after the click would not prove a reload.
    // The list is emptied for the same reason; the row appears there as "051".
    ASSERT_FALSE(MachineEparPort()->InLibrary(51));
    QTest::mouseClick(Page().VexaEparLibButton, Qt::LeftButton);
    EXPECT_EQ(asked.type, 7);
    EXPECT_EQ(asked.mode, 1);
    EXPECT_EQ(asked.folder, frm->AppFolder);
    EXPECT_EQ(asked.inch, GetInchMode());
    EXPECT_EQ(Page().CutNumLabel->text(), "1");
    EXPECT_EQ(Page().EparStrLabels[3]->text(), "E001=   001  ");
    EXPECT_TRUE(MachineEparPort()->InLibrary(51));
    EXPECT_NE(std::find(frm->EparNames.begin(), frm->EparNames.end(), "051"), frm->EparNames.end());

    // A set chosen from an unchanged library reloads nothing.
    result = 1;
    // The hook writes row 51 on this click too, so a list that stays empty shows that the returned
    // 1 decides against reloading.
    frm->EparNames.clear();
    QTest::mouseClick(Page().VexaEparLibButton, Qt::LeftButton);
    EXPECT_TRUE(frm->EparNames.empty());
    EXPECT_TRUE(unexpected.empty());
}

} // namespace
