// The Explorer sub-page in the window: the list of a folder with its order, sizes and sorting,
// opening files, renaming, deleting to a trash folder, copy and paste, and the process's folder.
#include "mainwindow/MainFrmFixture.h"

#include "common/ModalScript.h"

#include "cadcam/VexaUnit.h"
#include "drawing/ScriptedDialogs.h"
#include "machine/Global.h"
#include "mainwindow/file/FileExploreUnit.h"
#include "mainwindow/file/FileListView.h"
#include "platform/Drives.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <filesystem>
#include <unistd.h>

namespace {

// Gives an empty text when the system cannot tell the folder, so a comparison before and after
// never reads an unfilled buffer.
std::string CurrentFolder() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// Starts each test on the Explorer sub-page with the drives listed. Below the temporary folder,
// drives/D/Work holds programs, an options file, a text file outside the mask, a subfolder and a
// real drawing. The dialogs record instead of asking, and the trash lies in the temporary folder
// too.
class FileExplorerTest : public MainFrmTest {
protected:
    void SetUp() override {
        MainFrmTest::SetUp();
        // Ends in a slash, so the tests append a name directly and can compare it with
        // ExplorerFolder, which also carries the slash.
        work = folder.File("drives/D/Work/");
        for (const char *name : {"A.ISO", "b.nc", "c.txt", "x.opt"})
            folder.Write(std::string("drives/D/Work/") + name, "G92X0Y0\r\nM02\r\n");
        folder.Write("drives/D/Work/Sub/deep.iso", "");
        WriteIni(false);
        // A drawing of one line.
        folder.Write("system/Option.ini", "[Trace_Last]\r\nCutMode=1\r\n");
        {
            TVexa::SetAppPath(folder.File(""));
            // The drawing is made by a separate TVexa in its own block, so it is gone before the
            // window starts. The single line it holds is the one node that the opening test counts
            // later.
            TVexa source;
            source.Init(300, 400);
            source.Draw->AddLine(0, 0, 0, 20, 0);
            EXPECT_TRUE(source.SaveFile(work + "D.VXA"));
        }
        // The default mask takes .OPT files, so D.OPT would appear as an extra row and upset every
        // expected list of this folder.
        std::filesystem::remove(work + "D.OPT"); // the options saved beside it
        Start([this](TMainFrm &f) {
            f.Vexa->SetDialogs(&drawingDialogs);
            // Deleted files go below the temporary folder, so running the tests leaves the user's
            // own trash alone.
            f.ExplorerTrashFolder = folder.File("Trash");
            f.ExplorerDialogs.Question = [this](const std::string &text) {
                questions.push_back(text);
                return true;
            };
            f.ExplorerDialogs.OpenImage = [this](const std::string &name) {
                opened.push_back("image " + name);
            };
        });
        QTest::mouseClick(frm->FileButton, Qt::LeftButton);
        QTest::mouseClick(frm->FileExploreButton, Qt::LeftButton);
    }
    // Reads the captions from the list widget, not from ExplorerItems, so the tests compare what
    // is shown.
    std::vector<std::string> Captions() const {
        std::vector<std::string> out;
        for (int row = 0; row < frm->FileListView->RowCount(); ++row)
            out.push_back(frm->FileListView->Caption(row).toStdString());
        return out;
    }
    std::string Cell(int row, int column) const {
        return frm->FileListView->Model->item(row, column)->text().toStdString();
    }
    // Gives -1 for a caption that is not listed. A row number holds only until the next sort or
    // refill, so the tests look it up again for each use instead of keeping it.
    int Row(const std::string &caption) const {
        const std::vector<std::string> captions = Captions();
        const auto it = std::find(captions.begin(), captions.end(), caption);
        return it == captions.end() ? -1 : int(it - captions.begin());
    }
    // A failed assertion leaves only this helper; the test that called it goes on with whatever
    // was selected before.
    void Select(const std::string &caption) {
        ASSERT_GE(Row(caption), 0) << caption;
        frm->FileListView->SelectRow(Row(caption));
    }

    std::string work;
    std::vector<std::string> questions, opened;
    TScriptedDialogs drawingDialogs;
};

TEST_F(FileExplorerTest, ListsTheFolderFirstAndTheMaskedFilesAndLeavesTheProcessFolder) {
    // The process's working folder is shared by the whole program, so browsing must not change it.
    // It is noted before the first step and compared after the last.
    const std::string before = CurrentFolder();
    // The list starts with the drives, the drive letter first.
    EXPECT_EQ(frm->ExplorerFolder, "Drives");
    ASSERT_GE(Row(" (D:)  D"), 0);
    EXPECT_EQ(Cell(Row(" (D:)  D"), 1), "Fixed Disk");

    frm->FileListViewDblClick(Row(" (D:)  D"));
    EXPECT_EQ(frm->ExplorerFolder, folder.File("drives/D/"));
    EXPECT_EQ(Captions(), std::vector<std::string>{"Work"}); // a drive's root has no parent entry
    frm->FileListViewDblClick(Row("Work"));
    EXPECT_EQ(frm->ExplorerFolder, work);
    // Sub leads as a folder and the files follow by name without regard to case, which puts D.VXA
    // between b.nc and x.opt rather than in the order of the mask's patterns. c.txt is on disk but
    // outside the mask.
    EXPECT_EQ(Captions(), (std::vector<std::string>{".. Parent", "Sub", "A.ISO", "b.nc", "D.VXA", "x.opt"}));
    // Opening a folder from the list must move the tree along, otherwise the two halves of the
    // page would show different places.
    EXPECT_EQ(frm->FileTreeView->currentItem()->text(0).toStdString(), "Work");

    // ".OPT" is listed but opens nothing.
    const std::string editorFile = frm->EditorFileName;
    frm->FileListViewDblClick(Row("x.opt"));
    EXPECT_EQ(frm->EditorFileName, editorFile);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(frm->ExplorerFolder, work);

    frm->FileListViewDblClick(Row("Sub"));
    EXPECT_EQ(Captions(), (std::vector<std::string>{".. Parent", "deep.iso"}));
    frm->FileListViewDblClick(Row(".. Parent"));
    EXPECT_EQ(frm->ExplorerFolder, work);
    // A folder that does not exist is turned down and the page stays where it was, so the list
    // never stands for a path that cannot be read.
    frm->SetExplorerFolder(folder.File("drives/D/Missing/"));
    EXPECT_EQ(frm->ExplorerFolder, work);
    // Folders that differ in case only are two folders here.
    folder.Write("drives/D/WORK/other.iso", "");
    // The path is given without a closing slash and works the same. WORK holds only other.iso, so
    // a lookup that ignored case could be caught showing Work instead.
    frm->SetExplorerFolder(folder.File("drives/D/WORK"));
    EXPECT_EQ(Captions(), (std::vector<std::string>{".. Parent", "other.iso"}));
    EXPECT_EQ(CurrentFolder(), before);
}

TEST_F(FileExplorerTest, TheSystemVolumeOpenedFromTheListIsTheTreesSelection) {
    // These are the drives of the machine running the test, so a system that lists no volume at
    // "/" skips the test instead of failing.
    const std::vector<TDriveInfo> drives = ListDrives();
    const auto system =
        std::find_if(drives.begin(), drives.end(), [](const TDriveInfo &d) { return d.Root == "/"; });
    if (system == drives.end())
        GTEST_SKIP() << "no volume mounted at /";
    const std::string caption = DriveCaption(*system);
    ASSERT_EQ(frm->ExplorerFolder, "Drives");
    frm->FileListViewDblClick(Row(caption));
    EXPECT_EQ(frm->ExplorerFolder, "/");
    QTreeWidgetItem *current = frm->FileTreeView->currentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->text(0).toStdString(), caption);
    // In Qt the current item and the selected items are separate states. Both are checked, since
    // the tree could move its current item and still leave the top entry highlighted.
    EXPECT_TRUE(current->isSelected());
    EXPECT_FALSE(frm->FileTreeView->topLevelItem(0)->isSelected()) << "not \"Computer\"";
}

TEST_F(FileExplorerTest, SizesInKilobytesAndAColumnClickedTwiceReversesWithTheParentInPlace) {
    const struct {
        const char *name;
        size_t bytes;
        const char *text;
    } sizes[] = {{"s0.nc", 0, "0 KB"},
                 {"s1.nc", 1, "1 KB"},
                 {"s1023.nc", 1023, "1 KB"},
                 {"s2047.nc", 2047, "1 KB"},
                 {"s2048.nc", 2048, "2 KB"}};
    // The files go into Sub, which already holds the empty deep.iso, so two files of 0 KB and
    // three of 1 KB give the size sort equal items to keep in order.
    for (const auto &s : sizes)
        folder.Write(std::string("drives/D/Work/Sub/") + s.name, std::string(s.bytes, 'x'));
    frm->SetExplorerFolder(work + "Sub");
    frm->actFExpViewMenuSelected(3);
    EXPECT_EQ(frm->FileListView->currentWidget(), frm->FileListView->ReportView);
    EXPECT_TRUE(frm->FileExploreViewItems[3]->isChecked());
    EXPECT_EQ(frm->FileListView->Model->headerData(1, Qt::Horizontal).toString().toStdString(), "Size");
    for (const auto &s : sizes)
        EXPECT_EQ(Cell(Row(s.name), 1), s.text) << s.name;

    // The name column is the sort column: its header clicked twice.
    const std::vector<std::string> ascending = Captions();
    // Names are compared as text, not as numbers: s1.nc precedes s1023.nc because the dot sorts
    // before the digit 0.
    EXPECT_EQ(ascending, (std::vector<std::string>{".. Parent", "deep.iso", "s0.nc", "s1.nc", "s1023.nc",
                                                   "s2047.nc", "s2048.nc"}));
    QHeaderView *header = frm->FileListView->ReportView->header();
    // The list is already sorted by name, so the first click reverses it and the second brings it
    // back. Sending the header's signal also tests its connection, which calling the handler
    // directly would pass by.
    emit header->sectionClicked(0);
    std::vector<std::string> descending = Captions();
    EXPECT_EQ(descending.front(), ".. Parent");
    // The reversal starts after the first row, because the parent does not take part in the turn.
    // The names are all different, so the rest must be an exact mirror image.
    std::reverse(descending.begin() + 1, descending.end());
    EXPECT_EQ(descending, ascending);
    emit header->sectionClicked(0);
    EXPECT_EQ(Captions(), ascending);

    // Another column: first descending, then ascending; the parent stays first.
    frm->FileListViewColumnClick(1);
    // A column not sorted before starts with the largest. s1.nc, s1023.nc and s2047.nc all read 1
    // KB and keep the name order left by the previous click; deep.iso and s0.nc do the same at 0
    // KB.
    EXPECT_EQ(Captions(), (std::vector<std::string>{".. Parent", "s2048.nc", "s1.nc", "s1023.nc", "s2047.nc",
                                                    "deep.iso", "s0.nc"}));
    frm->FileListViewColumnClick(1);
    EXPECT_EQ(Captions(), (std::vector<std::string>{".. Parent", "deep.iso", "s0.nc", "s1.nc", "s1023.nc",
                                                    "s2047.nc", "s2048.nc"}));
}

TEST_F(FileExplorerTest, ALongNameIsShortenedAndKeepsTheOtherColumnsInSight) {
    const std::string longName = std::string(150, 'n') + ".ISO";
    folder.Write("drives/D/Work/Sub/" + longName, "G92X0Y0\nM02");
    // The window is shown so that the widgets get their real sizes before column widths are
    // compared with the width of the list.
    frm->show();
    frm->SetExplorerFolder(work + "Sub");
    frm->actFExpViewMenuSelected(3);
    TFileListView *list = frm->FileListView;
    int columns = 0;
    for (int c = 0; c < list->Model->columnCount(); ++c)
        columns += list->ReportView->columnWidth(c);
    EXPECT_LE(columns, list->width()) << "Size, Type and Date stay in the report";
    EXPECT_GT(list->ReportView->columnWidth(1), 0);
    // Row finds the file by its whole name, so Caption must keep returning the full text although
    // the cell shows a shortened one. Opening and renaming depend on that.
    const QModelIndex name = list->Model->index(Row(longName), 0);
    EXPECT_EQ(list->Model->data(name, Qt::ToolTipRole).toString().toStdString(), longName);
    // A tool tip is set only where the name was cut; a short name has none, as it would just
    // repeat the cell.
    EXPECT_TRUE(list->Model->data(list->Model->index(Row("deep.iso"), 0), Qt::ToolTipRole).isNull());
    // Small icons and list: an item is no wider than its shortened name.
    for (const int style : {1, 2}) {
        // The report and the icon view share one model, so the index taken above stays good when
        // the style changes.
        frm->actFExpViewMenuSelected(style);
        EXPECT_LE(list->IconView->sizeHintForIndex(name).width(), 300) << style;
    }
}

TEST_F(FileExplorerTest, ProgramsOpenInTheEditorAndDrawingsOnTheDrawingPage) {
    frm->SetExplorerFolder(work);
    frm->FileListViewDblClick(Row("A.ISO"));
    EXPECT_EQ(frm->EditorFileName, work + "A.ISO");
    // The file has CR LF line ends and one after M02; the editor's text has plain line feeds and
    // none at the end.
    EXPECT_EQ(frm->RichEditor->toPlainText().toStdString(), "G92X0Y0\nM02");
    EXPECT_EQ(frm->FileWinPageControl->ActivePage(), frm->FileWinPageControl->Sheet("FileEditTabSheet"));
    // Recent files count from 1, but the buttons that show them from 0, so both lines speak of the
    // newest entry. The button's text may hold more than the path, hence the search within it.
    EXPECT_EQ(GetRecentFile(1), work + "A.ISO");
    EXPECT_EQ(frm->RecentFiles[0]->text().toStdString().find(work + "A.ISO") != std::string::npos, true);

    EXPECT_EQ(frm->Vexa->NodeCount(), 0);
    frm->FileListViewDblClick(Row("D.VXA"));
    EXPECT_EQ(frm->MainWinPageControl->ActivePage(), frm->VexaWinTabSheet);
    EXPECT_EQ(frm->VexaWinPageControl->ActivePage(), frm->VexaDrawTabSheet);
    EXPECT_EQ(frm->Vexa->NodeCount(), 1);
    EXPECT_TRUE(opened.empty());
    folder.Write("drives/D/Work/p.PNG", "");
    // The picture was written after the folder had been listed, so without filling the list again
    // Row would give -1 and nothing would open.
    frm->FillFileList();
    frm->FileListViewDblClick(Row("p.PNG"));
    EXPECT_EQ(opened, std::vector<std::string>{"image " + work + "p.PNG"});
}

TEST_F(FileExplorerTest, RenameRefusesExistingAndInvalidNamesAndIgnoresACaseChange) {
    frm->SetExplorerFolder(work);
    // Calls the handler that the list's in-place edit ends in, so names can be tried without
    // typing. The warning must leave both the file and the caption in the row unchanged.
    frm->FileListViewEdited(Row("b.nc"), "A.ISO");
    EXPECT_EQ(warnings, std::vector<std::string>{"ERROR - \"A.ISO\" already exists !"});
    EXPECT_TRUE(folder.Exists("drives/D/Work/b.nc"));
    EXPECT_EQ(frm->FileListView->Caption(Row("b.nc")).toStdString(), "b.nc");

    warnings.clear();
    // The new name differs only in case, so a check that ignores case would find the file itself
    // and report it as existing. The rename is dropped without a message, and the file keeps its
    // spelling.
    frm->FileListViewEdited(Row("A.ISO"), "a.iso");
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(EntryNames(work),
              (std::vector<std::string>{"A.ISO", "D.VXA", "Sub", "b.nc", "c.txt", "x.opt"}));
    EXPECT_GE(Row("A.ISO"), 0);

    for (const char *bad : {"../a", "a/b", "..", ""}) {
        warnings.clear();
        frm->FileListViewEdited(Row("b.nc"), bad);
        EXPECT_EQ(warnings, std::vector<std::string>{"Invalid name!"}) << bad;
    }
    // From Work, "../a" would have landed one level up, so that place is checked as well as the
    // folder itself.
    EXPECT_FALSE(folder.Exists("drives/D/a"));
    EXPECT_EQ(EntryNames(work),
              (std::vector<std::string>{"A.ISO", "D.VXA", "Sub", "b.nc", "c.txt", "x.opt"}));

    // Through the list's own edit: the caption typed in place.
    frm->show();
    Select("b.nc");
    frm->actBtnFileRenameExecute();
    // The line edit exists only while a caption is being edited, as a child of the view now in
    // front, so it has to be looked up after the rename has begun.
    auto *edit = frm->FileListView->CurrentView()->findChild<QLineEdit *>();
    ASSERT_NE(edit, nullptr);
    edit->setText("e.nc");
    QTest::keyClick(edit, Qt::Key_Return);
    // The typed name is handled in a later turn of the event loop, not inside the key press, so
    // the test waits for the result on disk.
    EXPECT_TRUE(TurnUntil([&] { return folder.Exists("drives/D/Work/e.nc"); }));
    EXPECT_FALSE(folder.Exists("drives/D/Work/b.nc"));
    EXPECT_GE(Row("e.nc"), 0);
    // The items behind the list must follow the rename too, because opening and deleting take the
    // path from there, not from the caption.
    EXPECT_EQ(frm->ExplorerItems[size_t(Row("e.nc"))].FullName(), work + "e.nc");

    // A list sorted again before the typed name arrives holds another item at that row.
    Select("e.nc");
    frm->actBtnFileRenameExecute();
    edit = frm->FileListView->CurrentView()->findChild<QLineEdit *>();
    ASSERT_NE(edit, nullptr);
    edit->setText("f.nc");
    QTest::keyClick(edit, Qt::Key_Return);
    // The click comes before the event loop turns, so the sort happens while the name is still on
    // its way. e.nc was row 4; reversed, row 4 is A.ISO, and going by the row alone would rename
    // that file to f.nc.
    frm->FileListViewColumnClick(0);
    // Gives the waiting edit time to arrive. Without the pause the folder would look unchanged
    // simply because nothing had been handled yet.
    QTest::qWait(50);
    EXPECT_EQ(EntryNames(work),
              (std::vector<std::string>{"A.ISO", "D.VXA", "Sub", "c.txt", "e.nc", "x.opt"}));
}

TEST_F(FileExplorerTest, DeleteAsksAndMovesToTheTrashAndCopyPastesIntoAnotherFolder) {
    frm->SetExplorerFolder(work);
    Select("x.opt");
    frm->actBtnFileDelExecute();
    EXPECT_EQ(questions, std::vector<std::string>{"Are you sure you want to move \"x.opt\" to the trash?"});
    EXPECT_FALSE(folder.Exists("drives/D/Work/x.opt"));
    EXPECT_TRUE(folder.Exists("Trash/files/x.opt"));
    EXPECT_TRUE(folder.Exists("Trash/info/x.opt.trashinfo"));
    EXPECT_EQ(Row("x.opt"), -1);

    // No question answered yes: nothing moves.
    questions.clear();
    frm->ExplorerDialogs.Question = [this](const std::string &text) {
        questions.push_back(text);
        return false;
    };
    Select("b.nc");
    frm->actBtnFileDelExecute();
    // The list was emptied beforehand, so one entry shows that the question was asked again and
    // that the answer, not a skipped delete, kept the file.
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_TRUE(folder.Exists("drives/D/Work/b.nc"));

    // Paste follows the clip mode: off at 0, on once something is copied and off again after the
    // paste, so one copy is pasted once.
    EXPECT_FALSE(frm->actBtnFilePaste->isEnabled());
    Select("A.ISO");
    EXPECT_TRUE(frm->actBtnFileCopy->isEnabled());
    frm->actBtnFileCopy->trigger();
    EXPECT_EQ(frm->FileClipMode, 1);
    EXPECT_TRUE(frm->actBtnFilePaste->isEnabled());
    frm->FileListViewDblClick(Row("Sub"));
    frm->actBtnFilePaste->trigger();
    // The bytes are compared with their CR LF line ends, so a copy made through text conversion
    // would be noticed.
    EXPECT_EQ(folder.Read("drives/D/Work/Sub/A.ISO"), "G92X0Y0\r\nM02\r\n");
    EXPECT_TRUE(folder.Exists("drives/D/Work/A.ISO"));
    EXPECT_GE(Row("A.ISO"), 0);
    EXPECT_EQ(frm->FileClipMode, 0);
    EXPECT_FALSE(frm->actBtnFilePaste->isEnabled());

    // Cut and paste into the same folder leaves the file where it is.
    Select("A.ISO");
    // A cut ends in a move, and here source and target are the same file. It must neither vanish
    // nor get a second name, as a copy onto itself would.
    frm->actBtnFileCut->trigger();
    frm->actBtnFilePaste->trigger();
    EXPECT_EQ(EntryNames(work + "Sub"), (std::vector<std::string>{"A.ISO", "deep.iso"}));
}

TEST_F(FileExplorerTest, TheNewFolderBoxShowsItsCaptionAndPromptInside) {
    frm->SetExplorerFolder(work);
    QStringList shown;
    // The script has to be in place before the action is triggered, because that call does not
    // return until the box is closed. Asking whether it ran then tells a box that never opened
    // from one that was answered.
    TModalScript script([&](QDialog &d) {
        shown = ShownLabelTexts(d);
        auto *edit = d.findChild<QLineEdit *>();
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, "Typed");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    frm->actBtnAddFolder->trigger();
    EXPECT_TRUE(script.Ran());
    EXPECT_TRUE(shown.contains("Create Folder"));
    EXPECT_TRUE(shown.contains("Input New Folder:"));
    EXPECT_TRUE(std::filesystem::is_directory(work + "Typed"));
}

// A name longer than the system takes: the error box wraps it within the screen, all of it seen.
TEST_F(FileExplorerTest, TheBoxOfANameTooLongWrapsItWithinTheScreen) {
    frm->SetExplorerFolder(work);
    // Common Linux file systems allow 255 bytes in a name, so the system itself refuses 300. The
    // name has no blanks, so ordinary wrapping at words could not break it.
    const std::string name(300, 'a');
    // The input box is replaced by a function, so the only real box that opens, and that the
    // script meets, is the error box.
    frm->ExplorerDialogs.InputBox = [&](const std::string &, const std::string &, std::string &value) {
        value = name;
        return true;
    };
    int boxWidth = 0;
    bool allSeen = false;
    QString text;
    TModalScript script([&](QDialog &d) {
        boxWidth = d.width();
        // This is the object name Qt gives to the text label of its message boxes.
        const QLabel *label = d.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        text = label->text();
        // The text is seen whole when the height it needs at the label's present width fits, and
        // its preferred width fits too. Either one alone would miss text cut off in the other
        // direction.
        allSeen = label->heightForWidth(label->width()) <= label->height() &&
                  label->sizeHint().width() <= label->width();
        // Closes the box; until then the call that opened it is still waiting.
        d.reject();
    });
    frm->actBtnAddFolderExecute();
    ASSERT_TRUE(script.Ran());
    const int screenWidth = QApplication::primaryScreen()->availableGeometry().width();
    EXPECT_LT(boxWidth, screenWidth * 3 / 4);
    EXPECT_TRUE(allSeen);
    // The message carries zero-width spaces that allow a line break inside the name. They are
    // invisible, and taking them out gives back the plain text.
    EXPECT_EQ(text.remove(QChar(0x200B)).toStdString(), "Cannot create the folder \"" + name + "\".");
    EXPECT_FALSE(std::filesystem::exists(work + name.substr(0, 200)));
}

TEST_F(FileExplorerTest, NewFolderRefreshAndTheHiddenNetworkButtons) {
    frm->SetExplorerFolder(work);
    // One answer for each of the three calls below, taken from the front: the first makes the
    // folder, the second meets it again and the third is not a valid name. A fourth call would
    // find the list empty.
    std::vector<std::string> typed = {"New", "New", "a/b"};
    frm->ExplorerDialogs.InputBox = [&](const std::string &caption, const std::string &prompt,
                                        std::string &value) {
        EXPECT_EQ(caption, "Create Folder");
        EXPECT_EQ(prompt, "Input New Folder:");
        value = typed.front();
        typed.erase(typed.begin());
        return true;
    };
    frm->actBtnAddFolderExecute();
    EXPECT_TRUE(std::filesystem::is_directory(work + "New"));
    EXPECT_GE(Row("New"), 0);
    frm->actBtnAddFolderExecute();
    EXPECT_EQ(warnings,
              (std::vector<std::string>{"ERROR - \"New\" already exists !", work + "New already exists"}));
    warnings.clear();
    frm->actBtnAddFolderExecute();
    EXPECT_EQ(warnings, std::vector<std::string>{"Invalid name!"});

    EXPECT_FALSE(frm->actBtnConnect->isVisible());
    EXPECT_FALSE(frm->actBtnDisConnect->isVisible());
    frm->actBtnFileRefresh->trigger();
    // Refresh does not reload the open folder but goes back to the list of drives, so a test that
    // refreshes has to open its folder again.
    EXPECT_EQ(frm->ExplorerFolder, "Drives");
    EXPECT_GE(Row(" (D:)  D"), 0);
}

} // namespace

namespace {

TEST_F(FileExplorerTest, TreeClicksShowTheirFolderAndTheDiskCheckStopsAtAMissingDisk) {
    QTreeWidgetItem *root = frm->FileTreeView->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0).toStdString(), "Computer");
    QTreeWidgetItem *drive = root->child(0);
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->text(0).toStdString(), " (D:)  D");
    frm->FileTreeView->setCurrentItem(drive);
    // Setting the current item from code is not a mouse click, so the handler is called as well.
    // The item is set first, as it would be when the user presses on it.
    frm->FileTreeViewMouseDown(drive);
    EXPECT_EQ(frm->ExplorerFolder, folder.File("drives/D/"));
    drive->setExpanded(true);
    // A drive's folders are looked for once it is expanded. The count is asserted because the next
    // line uses child 0, and only the folder Work may be there.
    ASSERT_EQ(drive->childCount(), 1);
    EXPECT_EQ(drive->child(0)->text(0).toStdString(), "Work");
    frm->FileTreeView->setCurrentItem(drive->child(0));
    frm->FileTreeViewMouseDown(drive->child(0));
    EXPECT_EQ(frm->ExplorerFolder, work);
    EXPECT_GE(Row("A.ISO"), 0);
    frm->FileTreeView->setCurrentItem(root);
    frm->FileTreeViewMouseDown(root);
    EXPECT_EQ(frm->ExplorerFolder, "Drives");

    std::vector<std::string> errors;
    int beeps = 0;
    // Errors are caught in a list of their own here, apart from the warnings, which shows which of
    // the two ways each failed check takes.
    frm->ExplorerDialogs.Error = [&](const std::string &text) { errors.push_back(text); };
    frm->ExplorerDialogs.Beep = [&] { ++beeps; };
    EXPECT_TRUE(frm->DiskCheck("D:", folder.File("drives/D/")));
    // No folder drives/E was made, so the disk counts as missing: one message with the letter in
    // capitals, one beep, and false to stop the caller.
    EXPECT_FALSE(frm->DiskCheck("e:", folder.File("drives/E/")));
    EXPECT_EQ(errors, std::vector<std::string>{"Please insert disk E:"});
    EXPECT_EQ(beeps, 1);
    // The folder exists, but "1" is not a drive letter. That is a warning and not a missing disk,
    // so no further error is recorded.
    EXPECT_FALSE(frm->DiskCheck("1:", folder.File("drives/D/")));
    EXPECT_EQ(warnings, std::vector<std::string>{"Not a valid Drive ID"});
}

} // namespace
