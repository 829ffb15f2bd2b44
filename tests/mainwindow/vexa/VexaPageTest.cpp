// The drawing page of the main window: sub-pages, tool bars, the command edit, the file commands
// with their questions, the clicks on the draw box and the drawing's seams with the window.
#include "mainwindow/MainFrmFixture.h"

#include "mainwindow/vexa/DrawOptForm.h"

#include "cadcam/DrawBox.h"
#include "cadcam/VexaUnit.h"
#include "drawing/ScriptedDialogs.h"
#include "drawing/VexaGlobals.h"
#include "mainwindow/vexa/VexaPageUnit.h"
#include "platform/Paths.h"

#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <filesystem>

namespace {

struct TClick {
    double X, Y;
    TMouseButton Button = mbLeft;
};

// Save dialogs answer with a chosen filter as well.
class TPageDialogs : public TScriptedDialogs {
public:
    int SaveFilter = 1;
    bool SaveFileDialog(TFileRequest &Request) override {
        const bool chosen = TScriptedDialogs::SaveFileDialog(Request);
        if (chosen)
            Request.FilterIndex = SaveFilter;
        return chosen;
    }
};

class VexaPageTest : public MainFrmTest {
protected:
    // The window started and shown on its drawing page, with scripted dialogs on the controller.
    void StartOnDrawing(const std::function<void(TMainFrm &)> &prepare = nullptr) {
        WriteIni(false);
        WriteOptionFile();
        Start([&](TMainFrm &f) {
            f.Vexa->SetDialogs(&dialogs);
            if (prepare)
                prepare(f);
        });
        frm->resize(1024, 768);
        frm->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
        QTest::mouseClick(frm->VexaButton, Qt::LeftButton);
    }
    QToolButton *Button(const char *name) const { return frm->findChild<QToolButton *>(name); }
    // A drawing of one line, saved to the file and opened from it (named, unmodified).
    void SaveOneLine(const std::string &file) {
        frm->Vexa->Draw->AddLine(0, 0, 0, 10, 10);
        frm->Vexa->Draw->SetModified(true);
        ASSERT_TRUE(frm->Vexa->SaveFile(file));
    }

    // 20 pixels a unit, the origin at (100, 300) of the box.
    void SetPlainView() {
        TViewInfo &view = frm->Vexa->Draw->View;
        view.Scale = 20;
        view.OrgX = 100;
        view.OrgY = 300;
        view.OffX = view.OffY = 0;
    }
    // Drawings are saved with a copy of the option file.
    void WriteOptionFile() { folder.Write("system/Option.ini", "[Trace_Last]\r\nCutMode=1\r\n"); }

    TPageDialogs dialogs;
};

} // namespace

TEST_F(VexaPageTest, TheRecoveryDrawingIsRestoredUnsavedAndItsFileDeleted) {
    WriteIni(false);
    WriteOptionFile();
    {
        TVexa::SetAppPath(folder.File(""));
        TVexa source;
        source.Init(300, 400);
        source.Draw->AddLine(0, 0, 0, 20, 0);
        source.Draw->AddLine(0, 20, 0, 20, 20);
        ForceDirectories(folder.File("Temp"));
        ASSERT_TRUE(source.SaveFile(folder.File("Temp/Vexa.TMP")));
    }
    Start([&](TMainFrm &f) { f.Vexa->SetDialogs(&dialogs); });
    EXPECT_EQ(frm->Vexa->NodeCount(), 2);
    EXPECT_TRUE(frm->Vexa->IsModified());
    EXPECT_FALSE(folder.Exists("Temp/Vexa.TMP"));

    // Shut-down writes it back while it is modified, under its old title.
    const std::string title = frm->Vexa->Title;
    frm->SaveRecoveryFiles();
    EXPECT_TRUE(folder.Exists("Temp/Vexa.TMP"));
    EXPECT_EQ(frm->Vexa->Title, title);
    EXPECT_TRUE(frm->Vexa->IsModified());
}

TEST_F(VexaPageTest, ADrawingFromTheExplorerShowsTheDrawSheetBeforeTheQuestion) {
    StartOnDrawing();
    const std::string file = folder.File("part.vxa");
    SaveOneLine(file);
    frm->Vexa->Draw->AddLine(0, 5, 5, 6, 6);
    frm->Vexa->Draw->SetModified(true);
    // Another page and sub-page are shown when the explorer opens the drawing.
    QTest::mouseClick(frm->RunButton, Qt::LeftButton);
    frm->VexaTraceParaButton->setChecked(true);
    frm->VexaWinPageControl->SetActivePage(frm->VexaParaTabSheet);

    bool shownAtQuestion = false;
    struct TAsking : TPageDialogs {
        std::function<void()> OnAsk;
        TAnswer AskYesNoCancel(const std::string &Text) override {
            OnAsk();
            return TPageDialogs::AskYesNoCancel(Text);
        }
    } asking;
    asking.OnAsk = [&] {
        shownAtQuestion = frm->MainWinPageControl->ActivePage() == frm->VexaWinTabSheet &&
                          frm->SubButtonPageControl->ActivePage() == frm->VexaButtonTabSheet &&
                          frm->VexaWinPageControl->ActivePage() == frm->VexaDrawTabSheet &&
                          frm->VexaDrawButton->isChecked() && frm->VexaButton->isChecked();
    };
    asking.ThreeWay = {TDrawDialogs::TAnswer::No};
    frm->Vexa->SetDialogs(&asking);
    frm->OpenVexaDrawing(file);
    EXPECT_TRUE(shownAtQuestion);
    EXPECT_EQ(asking.Texts, (std::vector<std::string>{"File has been changed, should save?"}));
    EXPECT_EQ(frm->Vexa->NodeCount(), 1);
    EXPECT_EQ(frm->Vexa->FileName, file);
    EXPECT_EQ(frm->MainWinLabel->text().toStdString(), frm->Vexa->Title);
}

TEST_F(VexaPageTest, TheToolBarModeButtonCyclesDrawEditTrace) {
    StartOnDrawing();
    const auto shown = [this] {
        return frm->VexaToolPageControl->ActivePage()->objectName().toStdString() + "/" +
               frm->BtnVexaToolBarMode->text().toStdString() + "/" +
               std::to_string(frm->BtnVexaToolBarModeTag) + "/" +
               std::to_string(frm->VexaToolBarMenuItems[size_t(frm->BtnVexaToolBarModeTag)]->isChecked());
    };
    EXPECT_EQ(shown(), "VexaDrawToolsTabSheet/Draw/0/1");
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(frm->BtnVexaToolBarMode, Qt::LeftButton);
        seen.push_back(shown());
    }
    EXPECT_EQ(seen,
              (std::vector<std::string>{"VexaEditToolsTabSheet/Edit/1/1", "VexaTraceToolsTabSheet/Trace/2/1",
                                        "VexaDrawToolsTabSheet/Draw/0/1"}));
    // A menu item chooses its tool bar directly.
    frm->VexaToolBarMenuItems[2]->trigger();
    EXPECT_EQ(shown(), "VexaTraceToolsTabSheet/Trace/2/1");
    EXPECT_FALSE(frm->VexaTBLButton->isEnabled());
    EXPECT_FALSE(frm->VexaTBRButton->isEnabled());
}

TEST_F(VexaPageTest, TheEditToolBarShowsOneOfDeleteAndArrayWithOneScrollButtonEnabled) {
    StartOnDrawing();
    const auto state = [this] {
        const bool del = frm->BtnVexaCurveDel->isVisible(), array = frm->BtnVexaCurveArray->isVisible();
        const bool left = frm->VexaTBLButton->isEnabled(), right = frm->VexaTBRButton->isEnabled();
        EXPECT_NE(del, array);
        EXPECT_NE(left, right);
        return std::string(del ? "delete" : "array") + (left ? "/left" : "/right");
    };
    frm->VexaToolBarMenuItems[1]->trigger();
    EXPECT_EQ(state(), "delete/right");
    QTest::mouseClick(frm->VexaTBRButton, Qt::LeftButton);
    EXPECT_EQ(state(), "array/left");
    // Choosing the tool bar again keeps what is shown, and its scroll button.
    frm->VexaToolBarMenuItems[0]->trigger();
    frm->VexaToolBarMenuItems[1]->trigger();
    EXPECT_EQ(state(), "array/left");
    QTest::mouseClick(frm->VexaTBLButton, Qt::LeftButton);
    EXPECT_EQ(state(), "delete/right");
}

TEST_F(VexaPageTest, SmartPressesTheCaptureButtonAndReleasingItChoosesAny) {
    StartOnDrawing();
    // Start-up leaves "Smart" chosen; the VEXA button ran its rule.
    EXPECT_EQ(frm->VexaPointComboBox->currentText(), "Smart");
    EXPECT_TRUE(frm->CapturePointButton->isChecked());
    EXPECT_TRUE(frm->CaptureComboBox->isEnabled());
    EXPECT_EQ(frm->CaptureComboBox->currentText(), "All");

    frm->VexaPointComboBox->setCurrentIndex(1);
    emit frm->VexaPointComboBox->activated(1);
    EXPECT_FALSE(frm->CapturePointButton->isChecked());
    EXPECT_FALSE(frm->CaptureComboBox->isEnabled());
    EXPECT_EQ(frm->Vexa->PointKind, 'T');
    EXPECT_EQ(frm->Vexa->PointKindActive, 'T');

    frm->VexaPointComboBox->setCurrentIndex(3);
    emit frm->VexaPointComboBox->activated(3);
    EXPECT_TRUE(frm->CapturePointButton->isChecked());
    EXPECT_TRUE(frm->CaptureComboBox->isEnabled());
    EXPECT_EQ(frm->Vexa->PointKind, 'S');
    EXPECT_EQ(frm->Vexa->CaptureMode, 3);
    frm->CaptureComboBox->setCurrentIndex(3);
    emit frm->CaptureComboBox->activated(3);
    EXPECT_EQ(frm->Vexa->SnapMode, 2); // "Midpoint"

    QTest::mouseClick(frm->CapturePointButton, Qt::LeftButton);
    EXPECT_EQ(frm->VexaPointComboBox->currentText(), "Any");
    EXPECT_FALSE(frm->CaptureComboBox->isEnabled());
    EXPECT_EQ(frm->Vexa->CaptureMode, 0);
    QTest::mouseClick(frm->CapturePointButton, Qt::LeftButton);
    EXPECT_EQ(frm->VexaPointComboBox->currentText(), "Smart");
    EXPECT_TRUE(frm->CaptureComboBox->isEnabled());
}

TEST_F(VexaPageTest, ResettingThePagesSetsTheCombosWithoutTheirRules) {
    StartOnDrawing();
    frm->VexaPointComboBox->setCurrentIndex(0);
    frm->CaptureComboBox->setCurrentIndex(0);
    frm->Vexa->SnapMode = 77;
    frm->Vexa->CaptureMode = 66;
    frm->ResetAllPages();
    EXPECT_EQ(frm->VexaPointComboBox->currentIndex(), 3);
    EXPECT_EQ(frm->CaptureComboBox->currentIndex(), 5);
    // The drawing page's rules run when the page is chosen, not here.
    EXPECT_EQ(frm->Vexa->SnapMode, 77);
    EXPECT_EQ(frm->Vexa->CaptureMode, 66);
}

TEST_F(VexaPageTest, TheCommandEditTakesTypedTextButNoPaste) {
    StartOnDrawing();
    QGuiApplication::clipboard()->setText("999");
    // Without a clipboard the keys below would prove nothing.
    ASSERT_EQ(QGuiApplication::clipboard()->text(), "999");
    QLineEdit *edit = frm->VexaCommEdit;
    QTest::mouseClick(frm->findChild<QToolButton *>("BtnVexaDrawLine"), Qt::LeftButton);
    QTest::keyClicks(edit, "12,5");
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
    QTest::mouseClick(edit, Qt::MiddleButton);
    EXPECT_EQ(edit->text(), "12,5");
    EXPECT_EQ(frm->Vexa->InputText, "12,5");
    EXPECT_EQ(frm->VexaMsgLabel->text().toStdString(), frm->Vexa->Prompt + "12,5");

    // The edit's own menu offers no paste.
    QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(edit, &menuEvent);
    auto *menu = edit->findChild<QMenu *>("VexaCommEditMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->actions().isEmpty());
    for (QAction *action : menu->actions())
        EXPECT_NE(action->objectName(), "edit-paste");
    menu->close();
    EXPECT_EQ(edit->maxLength(), 100);
}

TEST_F(VexaPageTest, SaveAskForANameOnlyWhileTheDrawingHasNone) {
    StartOnDrawing();
    // New: the save dialog comes up, and a cancelled one writes nothing.
    ASSERT_TRUE(frm->actVexaNewFileExecute());
    frm->Vexa->Draw->AddLine(0, 0, 0, 5, 5);
    frm->Vexa->Draw->SetModified(true);
    EXPECT_FALSE(frm->actVexaSaveFileExecute());
    ASSERT_EQ(dialogs.FileRequests.size(), 1u);
    EXPECT_EQ(dialogs.FileRequests[0].Filter, "VXA Files  (*.vxa)|*.VXA|DXF Files  (*.dxf)|*.DXF");
    EXPECT_EQ(dialogs.FileRequests[0].DefaultExt, "VXA");
    // It starts in the program folder, whatever folder the program was started from.
    EXPECT_EQ(dialogs.FileRequests[0].Folder, ResolvePath(""));

    // Named: the name typed gets the drawing extension.
    dialogs.Files = {folder.File("part.txt")};
    ASSERT_TRUE(frm->actVexaSaveFileExecute());
    EXPECT_TRUE(folder.Exists("part.VXA"));
    EXPECT_EQ(frm->Vexa->FileName, folder.File("part.VXA"));
    EXPECT_EQ(frm->MainWinLabel->text().toStdString(), frm->Vexa->Title);

    // Named and unmodified: nothing is written, no dialog comes up.
    std::filesystem::remove(folder.File("part.VXA"));
    EXPECT_TRUE(frm->actVexaSaveFileExecute());
    EXPECT_FALSE(folder.Exists("part.VXA"));
    EXPECT_EQ(dialogs.FileRequests.size(), 2u);
    // Modified again: written to its file without a dialog.
    frm->Vexa->Draw->SetModified(true);
    EXPECT_TRUE(frm->actVexaSaveFileExecute());
    EXPECT_TRUE(folder.Exists("part.VXA"));
    EXPECT_EQ(dialogs.FileRequests.size(), 2u);
}

TEST_F(VexaPageTest, AFreshProgramFolderGetsAnEmptyOptionFileSoDrawingsCanBeSaved) {
    WriteIni(false);
    Start([&](TMainFrm &f) { f.Vexa->SetDialogs(&dialogs); });
    // The resolver finds the folder whatever its case.
    ASSERT_TRUE(std::filesystem::exists(OptionFileName()));
    EXPECT_EQ(std::filesystem::file_size(OptionFileName()), 0u);
    SaveOneLine(folder.File("first.VXA"));
    EXPECT_TRUE(folder.Exists("first.VXA"));
    EXPECT_TRUE(folder.Exists("first.OPT"));
}

TEST_F(VexaPageTest, AnExistingOptionFileIsLeftAsItIs) {
    StartOnDrawing();
    EXPECT_EQ(folder.Read("system/Option.ini"), "[Trace_Last]\r\nCutMode=1\r\n");
}

TEST_F(VexaPageTest, SaveAsTakesTheExtensionOfTheFilterAndAsksBeforeReplacing) {
    StartOnDrawing();
    frm->Vexa->Draw->AddLine(0, 0, 0, 5, 5);
    dialogs.SaveFilter = 2;
    dialogs.Files = {folder.File("a.vxa")};
    ASSERT_TRUE(frm->actVexaSaveAsFileExecute());
    EXPECT_TRUE(folder.Exists("a.DXF"));
    EXPECT_FALSE(folder.Exists("a.vxa"));
    EXPECT_FALSE(folder.Exists("a.VXA"));

    // An existing drawing is replaced only after Yes.
    folder.Write("b.VXA", "old");
    dialogs.SaveFilter = 1;
    dialogs.Files = {folder.File("b.dxf")};
    dialogs.Answers = {false};
    EXPECT_FALSE(frm->actVexaSaveAsFileExecute());
    EXPECT_EQ(folder.Read("b.VXA"), "old");
    EXPECT_EQ(dialogs.Texts.back(),
              folder.File("b.VXA") + "\u5df2\u7ecf\u5b58\u5728\u3002\u8981\u66ff\u6362\u5417\uff1f");
    dialogs.Files = {folder.File("b.dxf")};
    dialogs.Answers = {true};
    EXPECT_TRUE(frm->actVexaSaveAsFileExecute());
    EXPECT_NE(folder.Read("b.VXA"), "old");
}

TEST_F(VexaPageTest, YesWithACancelledSaveDialogKeepsTheDrawing) {
    StartOnDrawing();
    frm->Vexa->Draw->AddLine(0, 0, 0, 5, 5);
    frm->Vexa->Draw->SetModified(true);
    const std::string other = folder.File("other.vxa");
    {
        TVexa source;
        source.Init(300, 400);
        source.Draw->AddLine(0, 1, 1, 2, 2);
        source.Draw->AddLine(0, 3, 3, 4, 4);
        ASSERT_TRUE(source.SaveFile(other));
    }
    using A = TDrawDialogs::TAnswer;
    // New, Open and the explorer's open: Yes, then no name given.
    dialogs.ThreeWay = {A::Yes, A::Yes, A::Yes, A::Cancel};
    EXPECT_FALSE(frm->actVexaNewFileExecute());
    EXPECT_FALSE(frm->actVexaOpenFileExecute());
    frm->OpenVexaDrawing(other);
    // Cancel ends the command as well.
    EXPECT_FALSE(frm->actVexaNewFileExecute());
    EXPECT_EQ(frm->Vexa->NodeCount(), 1);
    EXPECT_TRUE(frm->Vexa->IsModified());
    // Three save dialogs, no open dialog.
    EXPECT_EQ(dialogs.FileRequests.size(), 3u);

    // No discards the changes.
    dialogs.ThreeWay = {A::No};
    dialogs.Files = {other};
    EXPECT_TRUE(frm->actVexaOpenFileExecute());
    EXPECT_EQ(frm->Vexa->NodeCount(), 2);
    EXPECT_EQ(frm->Vexa->FileName, other);
}

TEST_F(VexaPageTest, ARectangleOfTwoClicksAddsFourLinesAndAsksForTheNextOne) {
    StartOnDrawing();
    QTest::mouseClick(frm->BtnVexaDrawRect, Qt::LeftButton);
    EXPECT_TRUE(frm->BtnVexaDrawRect->isChecked());
    EXPECT_EQ(frm->VexaMsgLabel->text(), "First corner point:");
    const QPoint a(100, 80), b(260, 200);
    QTest::mouseMove(frm->VexaDrawBox, a);
    QTest::mouseClick(frm->VexaDrawBox, Qt::LeftButton, {}, a);
    QTest::mouseMove(frm->VexaDrawBox, b);
    QTest::mouseClick(frm->VexaDrawBox, Qt::LeftButton, {}, b);
    EXPECT_EQ(frm->Vexa->NodeCount(), 4);
    EXPECT_EQ(frm->VexaMsgLabel->text(), "First corner point:");
    EXPECT_TRUE(frm->BtnVexaDrawRect->isChecked());
    EXPECT_EQ(frm->VexaCoorPanel->text().toStdString(), frm->Vexa->ReadOut);
    // The drawing is on the box: some pixel is not black.
    const QImage image = frm->VexaDrawBox->Canvas.Image();
    EXPECT_NE(image.pixel(a.x(), (a.y() + b.y()) / 2) & 0xFFFFFF, 0u);
    // Undo and copy follow the drawing.
    EXPECT_TRUE(frm->actVexaUndo->isEnabled());
    EXPECT_TRUE(frm->actVexaCopy->isEnabled());
    EXPECT_FALSE(frm->actVexaPaste->isEnabled());

    // Esc ends the command and releases its button; a left click with no command releases all.
    QTest::keyClick(frm->VexaCommEdit, Qt::Key_Escape);
    EXPECT_EQ(frm->Vexa->Command, cmNone);
    EXPECT_FALSE(frm->BtnVexaDrawRect->isChecked());
    // Ctrl+Z takes the rectangle back.
    QTest::keyClick(frm->VexaCommEdit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(frm->Vexa->NodeCount(), 0);
}

TEST_F(VexaPageTest, EscInAZoomGivesBackTheInterruptedCommand) {
    StartOnDrawing();
    QTest::mouseClick(frm->BtnVexaDrawLine, Qt::LeftButton);
    const QPoint a(120, 90);
    QTest::mouseMove(frm->VexaDrawBox, a);
    QTest::mouseClick(frm->VexaDrawBox, Qt::LeftButton, {}, a);
    const int step = frm->Vexa->Step;
    const TDoublePoint p0 = frm->Vexa->P0;
    QTest::mouseClick(frm->BtnVexaZoomIn, Qt::LeftButton);
    EXPECT_EQ(frm->Vexa->Command, cmZoomIn);
    EXPECT_TRUE(frm->BtnVexaZoomIn->isChecked());
    QTest::keyClick(frm->VexaCommEdit, Qt::Key_Escape);
    EXPECT_EQ(frm->Vexa->Command, cmLine);
    EXPECT_EQ(frm->Vexa->Step, step);
    EXPECT_EQ(frm->Vexa->P0.X, p0.X);
    EXPECT_EQ(frm->Vexa->P0.Y, p0.Y);
    EXPECT_FALSE(frm->BtnVexaZoomIn->isChecked());
    EXPECT_TRUE(frm->BtnVexaDrawLine->isChecked());
}

TEST_F(VexaPageTest, TheSubButtonsChooseTheirSheetsAndMakeTraceLeadsToTheParameters) {
    StartOnDrawing([](TMainFrm &f) {
        f.VexaHooks.SyncDrawOptionPage = [&f] { f.VexaDrawOptTabSheet->setProperty("synced", true); };
    });
    EXPECT_EQ(frm->VexaDrawTabSheetTag, 1);
    QTest::mouseClick(frm->VexaOptButton, Qt::LeftButton);
    EXPECT_EQ(frm->VexaWinPageControl->ActivePage(), frm->VexaDrawOptTabSheet);
    EXPECT_TRUE(frm->VexaDrawOptTabSheet->property("synced").toBool());
    EXPECT_EQ(frm->VexaDrawTabSheetTag, 0);
    QTest::mouseClick(frm->VexaDrawButton, Qt::LeftButton);
    EXPECT_EQ(frm->VexaWinPageControl->ActivePage(), frm->VexaDrawTabSheet);
    EXPECT_EQ(frm->VexaDrawTabSheetTag, 1);

    frm->VexaToolBarMenuItems[2]->trigger();
    QTest::mouseClick(frm->BtnVexaMakeTrace, Qt::LeftButton);
    EXPECT_TRUE(frm->VexaTraceParaButton->isChecked());
    EXPECT_EQ(frm->VexaWinPageControl->ActivePage(), frm->VexaParaTabSheet);
    // The title shows while the page is shown, and goes with another page.
    EXPECT_EQ(frm->MainWinLabel->text().toStdString(), frm->Vexa->Title);
    QTest::mouseClick(frm->RunButton, Qt::LeftButton);
    EXPECT_NE(frm->MainWinLabel->text().toStdString(), frm->Vexa->Title);
}

TEST_F(VexaPageTest, TheCodeFileAlwaysEndsInIsoAndOpensInTheEditor) {
    StartOnDrawing();
    folder.Write("system/Option.ini", "[Trace_Last]\r\nCutNumber=1\r\nOffset1=150\r\n"
                                      "Epar1Data=E001= 1 2 3 4 5 6 7\r\n");
    TVexa &v = *frm->Vexa;
    // A square traced on the controller: picked on its bottom side, cut to the right, offset
    // inside, wire start inside, ended by the right click.
    SetPlainView();
    v.Draw->AddLine(1, 0, 0, 10, 0);
    v.Draw->AddLine(1, 10, 0, 10, 10);
    v.Draw->AddLine(1, 10, 10, 0, 10);
    v.Draw->AddLine(1, 0, 10, 0, 0);
    const auto click = [&](double x, double y, TMouseButton button) {
        int sx = 0, sy = 0;
        WorldToScreen(sx, sy, v.Draw->View, x, y);
        v.MouseMove(false, sx, sy);
        frm->VexaDrawBoxMouseDown(button, false, sx, sy);
    };
    v.CmdTrace();
    for (const TClick &c : std::vector<TClick>{{5, 0}, {6, 0.02}, {5, 1}, {5, 3}, {1, 1, mbRight}})
        click(c.X, c.Y, c.Button);
    ASSERT_EQ(v.Draw->CountNodes(), 5);

    frm->VexaToolBarMenuItems[2]->trigger();
    QTest::mouseClick(frm->BtnVexaMakeCode, Qt::LeftButton);
    EXPECT_TRUE(frm->BtnVexaMakeCode->isChecked());
    // A right click with no trace chosen only refreshes the prompt.
    click(20, 20, mbRight);
    EXPECT_TRUE(dialogs.FileRequests.empty());
    click(5, 10, mbLeft);
    ASSERT_EQ(v.SelectionCount(), 1);

    // Cancelled: the command goes on.
    click(20, 20, mbRight);
    ASSERT_EQ(dialogs.FileRequests.size(), 1u);
    EXPECT_EQ(dialogs.FileRequests[0].Title, "Make ISO Code");
    EXPECT_EQ(dialogs.FileRequests[0].Filter, "Iso Files  (*.ISO)|*.ISO");
    EXPECT_EQ(dialogs.FileRequests[0].DefaultExt, "ISO");
    EXPECT_EQ(dialogs.FileRequests[0].Folder, ResolvePath(""));
    EXPECT_EQ(v.Command, cmCode);

    // An existing file answered No: the command ends, the file stays.
    folder.Write("job.ISO", "old");
    dialogs.Files = {folder.File("job.txt")};
    click(20, 20, mbRight);
    EXPECT_EQ(dialogs.Texts.back(), folder.File("job.ISO") + "already exist,should save? ");
    EXPECT_EQ(folder.Read("job.ISO"), "old");
    EXPECT_EQ(v.Command, cmNone);
    EXPECT_FALSE(frm->BtnVexaMakeCode->isChecked());

    // Written under ".ISO" whatever was typed, and opened in the editor.
    QTest::mouseClick(frm->BtnVexaMakeCode, Qt::LeftButton);
    click(5, 10, mbLeft);
    dialogs.Files = {folder.File("part.nc")};
    click(20, 20, mbRight);
    ASSERT_TRUE(folder.Exists("part.ISO"));
    EXPECT_FALSE(folder.Exists("part.nc"));
    EXPECT_EQ(frm->EditorFileName, folder.File("part.ISO"));
    EXPECT_EQ(frm->MainWinPageControl->ActivePage(), frm->MainWinPageControl->Sheet("FileWinTabSheet"));
    EXPECT_TRUE(frm->MainWinLabel->text().isEmpty());
    EXPECT_FALSE(frm->RichEditor->toPlainText().isEmpty());
}

TEST_F(VexaPageTest, APropertyInquiryShowsItsLinesInTheInquiryWindow) {
    StartOnDrawing();
    TVexa &v = *frm->Vexa;
    SetPlainView();
    v.Draw->AddLine(0, 0, 0, 10, 0);
    int sx = 0, sy = 0;
    WorldToScreen(sx, sy, v.Draw->View, 5, 0);
    QTest::mouseClick(frm->findChild<QToolButton *>("ToolButton24"), Qt::LeftButton);
    EXPECT_EQ(v.Command, cmInquiry);
    frm->VexaDrawBoxMouseDown(mbLeft, false, sx, sy);

    std::string shown;
    bool stayedOnEsc = false;
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != "QueryFrm")
            return;
        closer.stop();
        shown = modal->findChild<QPlainTextEdit *>("Memo1")->toPlainText().toStdString();
        QTest::keyClick(modal, Qt::Key_Escape);
        stayedOnEsc = modal->isVisible();
        QTest::mouseClick(modal->findChild<QPushButton *>("Button1"), Qt::LeftButton);
    });
    closer.start();
    frm->VexaDrawBoxMouseDown(mbRight, false, sx, sy);
    EXPECT_FALSE(shown.empty());
    EXPECT_TRUE(stayedOnEsc);
    EXPECT_EQ(v.InquiryReady, 0);
    EXPECT_EQ(v.Command, cmNone);
}

TEST_F(VexaPageTest, TheDrawingKeysActOnlyOnTheDrawSheet) {
    StartOnDrawing();
    QLineEdit *edit = frm->VexaCommEdit;
    QTest::mouseClick(frm->BtnVexaDrawLine, Qt::LeftButton);
    // Enter and Space give the typed line to the controller and empty the edit.
    QTest::keyClicks(edit, "0,0");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(frm->VexaMsgLabel->text().toStdString(), frm->Vexa->Prompt);
    QTest::keyClicks(edit, "30,0");
    QTest::keyClick(edit, Qt::Key_Space);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(frm->Vexa->NodeCount(), 1);
    // Shift and Ctrl choose the tangent sides while a band is shown.
    ASSERT_EQ(frm->Vexa->PreviewOn, 1);
    const uint8_t side1 = frm->Vexa->TangentSel1, side2 = frm->Vexa->TangentSel2;
    QTest::keyClick(edit, Qt::Key_Shift);
    QTest::keyClick(edit, Qt::Key_Control);
    EXPECT_NE(frm->Vexa->TangentSel1, side1);
    EXPECT_NE(frm->Vexa->TangentSel2, side2);
    QTest::keyClick(edit, Qt::Key_Escape);
    // Undo and redo.
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(frm->Vexa->NodeCount(), 0);
    QTest::keyClick(edit, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(frm->Vexa->NodeCount(), 1);

    // On the option sheet the same keys leave the drawing alone.
    QTest::mouseClick(frm->VexaOptButton, Qt::LeftButton);
    ASSERT_EQ(frm->VexaDrawTabSheetTag, 0);
    QTest::keyClick(frm->VexaOptButton, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(frm->Vexa->NodeCount(), 1);
    frm->Vexa->CmdLine();
    QTest::keyClick(frm->VexaOptButton, Qt::Key_Escape);
    EXPECT_EQ(frm->Vexa->Command, cmLine);
}

// Apply on the option page starts its command on the drawing page: the tool bar that holds the
// command's button comes up, scrolled so that the pressed button shows.
TEST_F(VexaPageTest, ACommandFromTheOptionPageShowsItsToolButton) {
    StartOnDrawing();
    const struct {
        int mode;
        const char *sheet, *mode_text;
        QToolButton *TMainFrm::*button;
    } cases[] = {
        {7, "VexaEditToolsTabSheet", "Edit", &TMainFrm::BtnVexaCurveArray},
        {0, "VexaDrawToolsTabSheet", "Draw", &TMainFrm::BtnVexaDrawCenterLine},
        {8, "VexaTraceToolsTabSheet", "Trace", &TMainFrm::BtnVexaSPoint},
    };
    // Another tool bar up, and on the edit tool bar the array button scrolled away.
    for (const auto &c : cases) {
        frm->VexaToolBarMenuItems[c.mode == 8 ? 1 : 2]->trigger();
        frm->Vexa->CancelCommand();
        for (QToolButton *mode : frm->DrawOptPage->ModeButtons)
            mode->setChecked(false);
        frm->DrawOptPage->ModeButtons[size_t(c.mode)]->setChecked(true);
        frm->DrawOptPage->ShowDrawOptionPage(c.mode);
        QTest::mouseClick(frm->DrawOptPage->VexaDrawOptApplyButton, Qt::LeftButton);
        EXPECT_EQ(frm->VexaToolPageControl->ActivePage()->objectName().toStdString(), c.sheet) << c.mode;
        EXPECT_EQ(frm->BtnVexaToolBarMode->text().toStdString(), c.mode_text) << c.mode;
        QToolButton *button = frm.get()->*c.button;
        EXPECT_TRUE(button->isVisible()) << c.mode;
        EXPECT_TRUE(button->isChecked()) << c.mode;
    }
}
