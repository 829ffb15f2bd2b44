// The drawing page of the main window: sub-pages, tool bars, the command edit, the file commands
// with their questions, the clicks on the draw box and the drawing's seams with the window.
#include "MainFrmFixture.h"

#include "cadcam/DrawBox.h"
#include "cadcam/VexaUnit.h"
#include "drawing/ScriptedDialogs.h"
#include "mainwindow/VexaPageUnit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

namespace {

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
