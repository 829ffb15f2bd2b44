// The File page in the window: its sub-pages, the editor's start-up and recovery file, files opened
// in the editor from elsewhere, and the hooks of the library, the graph preview and the cut.
#include "mainwindow/MainFrmFixture.h"

#include "mainwindow/frame/ElideLabel.h"
#include "mainwindow/frame/SetupDialogHooks.h"

#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {

// Starts the window with the editor's boxes replaced: questions are noted and answered no, and
// information is noted. A test can therefore show that something went through without asking by
// finding asked empty.
class FilePageTest : public MainFrmTest {
protected:
    void StartWithEditor(const std::function<void(TMainFrm &)> &prepare = nullptr) {
        WriteIni(false);
        Start([&](TMainFrm &f) {
            TEditorDialogs &d = f.Editor->Dialogs;
            d.Question = [this](const std::string &text) {
                asked.push_back(text);
                return false;
            };
            d.Information = [this](const std::string &text) { infos.push_back(text); };
            // Runs after the standard dialogs are set, so a test can replace them as well as add
            // its own hooks.
            if (prepare)
                prepare(f);
        });
    }
    std::string Text() const { return frm->RichEditor->toPlainText().toStdString(); }
    std::string NamePanel() const {
        return frm->findChild<QLabel *>("FileEditorNamePanel")->text().toStdString();
    }
    // Null when no sub-page is up, which is a valid state of the File page.
    QWidget *FileSheet() const { return frm->FileWinPageControl->ActivePage(); }
    // Finds the button by its object name and clicks it like a user. If the name is wrong, only
    // this helper stops; the test goes on and its later checks fail too.
    void Click(const char *button) {
        auto *b = frm->findChild<QToolButton *>(button);
        ASSERT_NE(b, nullptr) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    std::vector<std::string> asked, infos;
};

TEST_F(FilePageTest, SubButtonsShowTheirSheetsAndMayAllBeUp) {
    StartWithEditor();
    QTest::mouseClick(frm->FileButton, Qt::LeftButton);
    EXPECT_EQ(FileSheet(), frm->FileWinPageControl->Sheet("FileEditTabSheet"));
    QTest::mouseClick(frm->FileExploreButton, Qt::LeftButton);
    EXPECT_EQ(FileSheet(), frm->FileWinPageControl->Sheet("FileExploreTabSheet"));
    EXPECT_FALSE(frm->FileEditButton->isChecked());
    // A second click on the pressed button releases it, and no other sheet takes its place, so the
    // page may be left empty.
    QTest::mouseClick(frm->FileExploreButton, Qt::LeftButton);
    EXPECT_EQ(FileSheet(), nullptr);
    EXPECT_FALSE(frm->FileExploreButton->isChecked() || frm->FileEditButton->isChecked() ||
                 frm->FileGraphButton->isChecked());
    frm->actFileSubButtonClick(3, true); // its caption
    EXPECT_TRUE(frm->FileGraphButton->isChecked());
    EXPECT_EQ(FileSheet(), frm->FileWinPageControl->Sheet("FileGraphTabSheet"));
}

TEST_F(FilePageTest, StartUpLoadsAndDeletesTheRecoveryFileAndShutDownWritesIt) {
    // The file must be there before the window starts, because start-up reads it once and then
    // removes it.
    folder.Write("Temp/Editor.TMP", "G92X0Y0\r\nG01X1000\r\nM02\r\n");
    StartWithEditor();
    EXPECT_EQ(Text(), "G92X0Y0\nG01X1000\nM02");
    EXPECT_FALSE(folder.Exists("Temp/Editor.TMP"));
    EXPECT_EQ(NamePanel(), "noname");
    // The recovered text does not take over the path it was read from. It stays unnamed, so saving
    // cannot write to the recovery file as if that were the user's program.
    EXPECT_EQ(frm->EditorFileName, "noname");

    frm->SaveRecoveryFiles();
    // The editor held plain line feeds and no last line end. Saving puts CR LF back after every
    // line, M02 included, so the file equals the one read at the start.
    EXPECT_EQ(folder.Read("Temp/Editor.TMP"), "G92X0Y0\r\nG01X1000\r\nM02\r\n");
}

TEST_F(FilePageTest, OtherPagesOpenFilesInTheEditorAndMdiOpensItsFile) {
    StartWithEditor();
    folder.Write("Jobs/a.iso", "G92X0Y0\r\nM02\r\n");
    // The call comes while another page may be in front, so it has to press the File button,
    // change the main page and its sub-buttons, and bring up the editor sheet. Each of these is
    // checked, as they are separate controls.
    frm->RunHooks.OpenInEditor(folder.File("Jobs/a.iso"));
    EXPECT_TRUE(frm->FileButton->isChecked());
    EXPECT_EQ(frm->MainWinPageControl->ActivePage(), frm->MainWinPageControl->Sheet("FileWinTabSheet"));
    EXPECT_EQ(frm->SubButtonPageControl->ActivePage(),
              frm->SubButtonPageControl->Sheet("FileButtonTabSheet"));
    EXPECT_EQ(FileSheet(), frm->FileWinPageControl->Sheet("FileEditTabSheet"));
    EXPECT_EQ(Text(), "G92X0Y0\nM02");
    EXPECT_EQ(frm->EditorFileName, folder.File("Jobs/a.iso"));

    QTest::mouseClick(frm->MdiButton, Qt::LeftButton);
    EXPECT_TRUE(SameText(frm->EditorFileName, GetMdiFileName()));
    // The text from a.iso was not changed, so going on to the other file had no reason to ask
    // about saving.
    EXPECT_TRUE(asked.empty());
}

TEST_F(FilePageTest, ALongPathKeepsItsFileNameInTheStatusBar) {
    StartWithEditor();
    frm->resize(1024, 768);
    frm->show();
    // Before the window is exposed the layout has not given the status bar its real width, and
    // what the label shortens depends on that width.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    const std::string deep = "a_very_long_folder_name_for_the_explorer/second_level_folder_with_a_long_name/"
                             "third_level_folder_name_again_long/";
    const std::string name = deep + "a_generated_code_file_with_a_really_long_name.ISO";
    folder.Write(name, "G92X0Y0\r\nM02\r\n");
    frm->RunHooks.OpenInEditor(folder.File(name));
    QCoreApplication::processEvents();
    auto *panel = frm->findChild<TElideLabel *>("FileEditorNamePanel");
    ASSERT_NE(panel, nullptr);
    // The label keeps the whole path as its text and shortens only what it paints. The cut falls
    // before the end, so the file name can still be read.
    EXPECT_EQ(NamePanel(), folder.File(name));
    EXPECT_TRUE(panel->ShownText().endsWith("a_really_long_name.ISO")) << panel->ShownText().toStdString();
    // A plain label would ask for room for the whole path and push the bar past the edge of its
    // parent.
    EXPECT_LE(frm->FileEditorStatusBar->geometry().right(),
              frm->FileEditorStatusBar->parentWidget()->width());
}

TEST_F(FilePageTest, LibraryLinesGoToTheTopWithoutTheDefaultSet) {
    std::vector<std::string> call;
    StartWithEditor([&](TMainFrm &f) {
        // The hook plays the library dialog: it notes how it was called, fills in the chosen lines
        // and returns 1. The arguments become texts so that one comparison covers them all.
        f.FileHooks.ShowEparLibrary = [&](int type, const std::string &folderName, int mode, bool inch,
                                          std::vector<std::string> &lines) {
            call = {std::to_string(type), folderName, std::to_string(mode), inch ? "inch" : "mm"};
            lines = {"(comment)", "E001= 1", "E000= default", "E002= 2"};
            return 1;
        };
    });
    folder.Write("a.iso", "G92X0Y0\r\nM02\r\n");
    frm->OpenInEditor(folder.File("a.iso"), false);
    Click("BtnEditorEparLib");
    EXPECT_EQ(call, (std::vector<std::string>{"7", frm->AppFolder, "0", "inch"}));
    // The lines go in front of the program in their own order. Only the E000 line is left out; the
    // comment stays.
    EXPECT_EQ(Text(), "(comment)\nE001= 1\nE002= 2\nG92X0Y0\nM02");
}

TEST_F(FilePageTest, TheLibraryButtonOpensTheMachinesLibraryDialog) {
    std::vector<int> types;
    TSetupDialogHooks &dialogs = SetupDialogs();
    // These hooks are shared by the whole program and outlive the test. The replacement refers to
    // the local list types, so leaving it in place would let a later call write to a variable that
    // is gone.
    const TSetupDialogHooks kept = dialogs;
    dialogs.ShowEparLibrary = [&](int type, const std::string &, int, bool, std::vector<std::string> &lines) {
        types.push_back(type);
        lines = {"(set)", "E001= 1", "E000= default"};
        return 1;
    };
    // No library hook is set on the window this time, so the button has to find its way to the
    // shared dialog by itself.
    StartWithEditor();
    folder.Write("a.iso", "M02\r\n");
    frm->OpenInEditor(folder.File("a.iso"), false);
    Click("BtnEditorEparLib");
    dialogs = kept;
    EXPECT_EQ(types, std::vector<int>{7});
    EXPECT_EQ(Text(), "(set)\nE001= 1\nM02");
}

TEST_F(FilePageTest, GraphAndCutHandTheSavedFileToTheirHooks) {
    std::vector<std::string> previewed, cut;
    // The hook refers to this variable, so changing it later makes the same button succeed on its
    // second click.
    bool previewOk = false;
    StartWithEditor([&](TMainFrm &f) {
        f.FileHooks.LoadPreviewFile = [&](const std::string &name) {
            previewed.push_back(name);
            return previewOk;
        };
        f.FileHooks.RunProgramFile = [&](const std::string &name) { cut.push_back(name); };
    });
    folder.Write("a.iso", "G92X0Y0\r\nM02\r\n");
    folder.Write("Temp/iso.err", "Error( Line   1 Col   0 ): Unrecognized G code!\r\n");
    frm->OpenInEditor(folder.File("a.iso"), false);

    Click("BtnEditorDrawGraph");
    EXPECT_EQ(warnings, std::vector<std::string>{"File is wrong!"});
    // Asks for isHidden and not isVisible, because the window itself is never shown here and
    // isVisible would be false for everything in it. The one line of iso.err becomes one entry.
    EXPECT_FALSE(frm->VisoErrListBox->isHidden());
    EXPECT_EQ(frm->VisoErrListBox->count(), 1);

    previewOk = true;
    Click("BtnEditorDrawGraph");
    // A good preview has to clear away the error list of the failed try before it brings up the
    // graph sheet.
    EXPECT_TRUE(frm->VisoErrListBox->isHidden());
    EXPECT_EQ(FileSheet(), frm->FileWinPageControl->Sheet("FileGraphTabSheet"));
    EXPECT_TRUE(frm->FileGraphButton->isChecked());
    // Two clicks gave two calls with the same path, so the hook was also asked the time it failed.
    EXPECT_EQ(previewed, std::vector<std::string>(2, folder.File("a.iso")));

    // The graph sheet is in front after the preview, so the sub-page is changed before the
    // editor's cut button is clicked.
    frm->actFileSubButtonClick(2, true);
    Click("BtnEditorFileCut");
    EXPECT_EQ(cut, std::vector<std::string>{folder.File("a.iso")});
}

} // namespace
