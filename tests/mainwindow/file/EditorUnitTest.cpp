// The program editor: status bar, typing, files and the save question, find and replace, the check
// with its error list, 3B conversion and the receive.
#include "mainwindow/file/EditorUnit.h"

#include "machine/Global.h"
#include "machine/GlobalData.h"
#include "machine/GlobalSettings.h"

#include "common/TempFolder.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <deque>

namespace {

// Drives the program editor through real Qt widgets, with each dialog it can raise replaced by a
// callback. The callbacks log what was asked and answer from fixture fields, so a test sets those
// fields, runs a command and then compares text, labels, files and logs. EditorInit() comes first
// in each editor test, after any recovery file it should find has been written. The file name and
// overwrite flag belong to the fixture and show the editor's changes to them. ErrorLineNumber,
// which turns an error message into a line for the double click, is checked on its own.
TEST(EditorUnitTest, ErrorLineNumberTable) {
    // A number is returned only when "Line" comes before "Col" with a plain number after it that
    // fits an int. 99999999999 does not fit, and "x1" is no number.
    const std::pair<const char *, int> cases[] = {
        {"Error( Line  12 Col   5 ): Unrecognized G code!", 12},
        {"Error( Line   6 Col   0 ): Code format error or data error!", 6},
        {"Error( Row  12 Col   5 ): no line word", -1},
        {"Error( Line  12 ): no column word", -1},
        {" Col 5 before Line 12", -1},
        {"Line Col", -1},
        {"Error( Line  x1 Col 2 )", -1},
        {"Error( Line 99999999999 Col 2 )", -1},
        {"", -1},
    };
    for (const auto &[text, want] : cases)
        EXPECT_EQ(ErrorLineNumber(text), want) << text;
}

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureMdiFile(folder.Path());
        // Hidden from the start, so that a visible list later proves the editor showed it.
        errors.hide();
        // The same list is passed for two parameters, so the tests see it both filled and shown or
        // hidden.
        editor = std::make_unique<TProgramEditor>(&edit, std::array<QLabel *, 3>{&name, &pos, &mode}, &errors,
                                                  &errors, fileName, overwrite);
        TEditorDialogs &d = editor->Dialogs;
        // Answers are used up in order. A question nobody planned for is answered No and still
        // logged, so it shows in asked.
        d.Question = [this](const std::string &text) {
            asked.push_back(text);
            const bool yes = !answers.empty() && answers.front();
            if (!answers.empty())
                answers.pop_front();
            return yes;
        };
        d.Information = [this](const std::string &text) { infos.push_back(text); };
        d.Warning = [this](const std::string &text) { warnings.push_back(text); };
        // An empty openName plays a cancelled dialog, and an empty saveName does the same below.
        d.OpenDialog = [this](int filter, std::string &chosen) {
            openFilters.push_back(filter);
            chosen = openName;
            return !openName.empty();
        };
        d.SaveDialog = [this](std::string &chosen) {
            ++saveDialogs;
            chosen = saveName;
            return !saveName.empty();
        };
        // The file is put in place before the answer is returned, as the editor may read it once
        // the dialog is over. It is written even when the answer is not OK, so a test can prove
        // that such a file is ignored.
        d.ShowTransDlg = [this](const std::string &file, bool receive) {
            transfers.push_back((receive ? "receive " : "send ") + file);
            if (receive && !received.empty())
                folder.Write("Temp/temp.iso", received);
            return transferAnswer;
        };
    }
    void TearDown() override {
        // Reset by hand so the editor is gone before the global data is cleared. The widgets it
        // works on are members and still exist.
        editor.reset();
        globaldata::ClearAll();
    }
    // Qt joins lines with a bare \n, so expected texts have no \r while expected files have \r\n.
    std::string Text() const { return edit.toPlainText().toStdString(); }
    // A text typed by the operator (modified), caret at the start.
    void Typed(const std::string &text) {
        edit.setPlainText(QString::fromStdString(text));
        // Must follow setPlainText, which leaves the document unmodified. Without the flag no save
        // question would come.
        edit.document()->setModified(true);
        edit.moveCursor(QTextCursor::Start);
    }
    // Goes through the editor's own load, so a modified text in the editor is subject to the save
    // question first.
    std::string Load(const std::string &relative, const std::string &bytes) {
        folder.Write(relative, bytes);
        EXPECT_TRUE(editor->EditorLoadFile(folder.File(relative)));
        return folder.File(relative);
    }

    TTempFolder folder;
    QPlainTextEdit edit;
    QLabel name, pos, mode;
    QListWidget errors;
    // The name of a text that has no file yet.
    std::string fileName = "noname";
    uint8_t overwrite = 0;
    // Declared after the widgets, so it is destroyed before them even without TearDown.
    std::unique_ptr<TProgramEditor> editor;
    std::vector<std::string> asked, infos, warnings, transfers;
    std::deque<bool> answers;
    std::vector<int> openFilters;
    std::string openName, saveName, received;
    int saveDialogs = 0;
    // Anything but 1 counts as a transfer that did not end well.
    int transferAnswer = 2;
};

TEST_F(EditorTest, StatusShowsPositionAndModeAndTypingIsUpperCaseInBothModes) {
    editor->EditorInit();
    Load("a.iso", "XY\r\n");
    EXPECT_EQ(pos.text().toStdString(), "1Row     1Col     2Total");
    EXPECT_EQ(mode.text().toStdString(), "INSERT");
    EXPECT_EQ(name.text().toStdString(), folder.File("a.iso"));

    QTest::keyClicks(&edit, "g");
    EXPECT_EQ(Text(), "GXY");
    // The total stays at 2 although the text has grown by a letter, so it does not count
    // characters.
    EXPECT_EQ(pos.text().toStdString(), "1Row     2Col     2Total");
    EXPECT_EQ(name.text().toStdString(), folder.File("a.iso") + "*");

    QTest::keyClick(&edit, Qt::Key_Insert);
    EXPECT_EQ(overwrite, 1);
    EXPECT_EQ(mode.text().toStdString(), "OVERWRITE");
    // The caret stands behind the G, so the letter takes the place of the X: GXY becomes GAY.
    QTest::keyClicks(&edit, "a");
    EXPECT_EQ(Text(), "GAY");
    QTest::keyClick(&edit, Qt::Key_Insert);
    EXPECT_EQ(mode.text().toStdString(), "INSERT");
    EXPECT_FALSE(edit.overwriteMode());
}

TEST_F(EditorTest, StartUpRestoresTheRecoveryFileAndTheNextOpenAsks) {
    folder.Write("Temp/Editor.TMP", "G92X0Y0\r\nM02\r\n");
    editor->EditorInit();
    EXPECT_EQ(Text(), "G92X0Y0\nM02");
    EXPECT_FALSE(folder.Exists("Temp/Editor.TMP"));
    // With the recovery file deleted, the text exists only in the editor and has to count as
    // unsaved.
    EXPECT_TRUE(editor->IsModified());
    EXPECT_EQ(name.text().toStdString(), "noname");

    folder.Write("b.iso", "M02\r\n");
    openName = folder.File("b.iso");
    // No drops the restored text and lets the open go on.
    answers = {false};
    EXPECT_TRUE(editor->EditorOpen());
    EXPECT_EQ(asked, std::vector<std::string>{"File has been changed, should save?"});
    EXPECT_EQ(Text(), "M02");
    EXPECT_EQ(fileName, openName);
    EXPECT_FALSE(editor->IsModified());
}

TEST_F(EditorTest, WithoutRecoveryFileStartUpShowsTheDefaultProgramUnmodified) {
    editor->EditorInit();
    std::vector<std::string> defaults;
    AddDefaultMdiLines(defaults);
    EXPECT_EQ(editor->Lines(), defaults);
    EXPECT_FALSE(editor->IsModified());
    EXPECT_EQ(name.text().toStdString(), "noname");
}

TEST_F(EditorTest, TheMdiFileIsSavedWithoutAQuestion) {
    editor->EditorInit();
    const std::string mdi = GetMdiFileName();
    ASSERT_TRUE(editor->EditorLoadFile(mdi));
    // Changes the text while the MDI file stays the current one, so the next load has something to
    // save.
    Typed("G92X0Y0\nG01X1000\nM02");
    Load("b.iso", "M02\r\n");
    EXPECT_TRUE(asked.empty());
    // The last line was typed without a line end and gets one in the file.
    EXPECT_EQ(folder.Read("TRV3MDI.ISO"), "G92X0Y0\r\nG01X1000\r\nM02\r\n");
}

TEST_F(EditorTest, YesThenCancelInTheSaveDialogKeepsTheText) {
    editor->EditorInit();
    folder.Write("b.iso", "M02\r\n");
    openName = folder.File("b.iso");
    // Each of these commands would replace the text or needs it saved, so each has to stop when
    // the save is called off.
    const std::pair<const char *, std::function<bool()>> actions[] = {
        {"New", [&] { return editor->EditorNew(); }},
        {"Open", [&] { return editor->EditorOpen(); }},
        {"Load", [&] { return editor->EditorLoadFile(folder.File("b.iso")); }},
        {"Verify", [&] { return editor->VerifyFile(); }},
        {"Send", [&] { return editor->EditorSendFile(); }},
        {"Receive", [&] { return editor->EditorReceiveFile(); }},
    };
    for (const auto &[what, action] : actions) {
        Typed("G92X0Y0\nM02");
        // Yes leads to the save dialog because the text has no file, and the empty saveName then
        // cancels it.
        answers = {true};
        saveDialogs = 0;
        EXPECT_FALSE(action()) << what;
        EXPECT_EQ(saveDialogs, 1) << what;
        EXPECT_EQ(Text(), "G92X0Y0\nM02") << what;
        EXPECT_EQ(fileName, "noname") << what;
        EXPECT_TRUE(editor->IsModified()) << what;
    }
    // The commands stopped before their own work: no transfer, no open dialog and no failed read.
    EXPECT_TRUE(transfers.empty());
    EXPECT_TRUE(openFilters.empty());
    EXPECT_TRUE(warnings.empty());
}

TEST_F(EditorTest, SavesAreWholeWithCrLfAndAFailedWriteOrReadChangesNothing) {
    editor->EditorInit();
    Typed("G92X0Y0\nM02\n");
    saveName = folder.File("new.iso");
    ASSERT_TRUE(editor->EditorSave());
    // A text that already ends in a line break gets no second one.
    EXPECT_EQ(folder.Read("new.iso"), "G92X0Y0\r\nM02\r\n");
    EXPECT_EQ(fileName, saveName);
    EXPECT_EQ(name.text().toStdString(), saveName);

    // A folder that is a file cannot take the save; a missing file cannot be read.
    folder.Write("plain", "x");
    Typed("G01X1\n");
    saveName = folder.File("plain/x.iso");
    EXPECT_FALSE(editor->EditorSaveAs());
    // The text is still modified and no answer is queued, so a save question here would be
    // answered No and not hide the failed read.
    EXPECT_FALSE(editor->EditorLoadFile(folder.File("missing.iso")));
    // One for the failed save and one for the failed load.
    EXPECT_EQ(warnings.size(), 2u);
    EXPECT_EQ(fileName, folder.File("new.iso"));
    EXPECT_EQ(Text(), "G01X1\n");
    EXPECT_EQ(folder.Read("new.iso"), "G92X0Y0\r\nM02\r\n");
}

TEST_F(EditorTest, FindAndReplace) {
    struct TCase {
        const char *text, *find, *replace;
        TEditorSearchMode mode;
        bool matchCase, wholeWord;
        const char *want;
    };
    // In the first case the replacement contains the search text, so the search must go on behind
    // what it inserted or it would never end. An empty search text changes nothing. In the last
    // case no match is selected yet, so replace-one replaces nothing.
    const TCase cases[] = {
        {"X1 X2", "X", "XX", TEditorSearchMode::ReplaceAll, false, false, "XX1 XX2"},
        {"X1 X2", "", "Y", TEditorSearchMode::ReplaceAll, false, false, "X1 X2"},
        {"ab AB", "ab", "c", TEditorSearchMode::ReplaceAll, false, false, "c c"},
        {"ab AB", "AB", "c", TEditorSearchMode::ReplaceAll, true, false, "ab c"},
        {"G1 G10 G1", "G1", "G2", TEditorSearchMode::ReplaceAll, false, true, "G2 G10 G2"},
        {"X1 X2", "X", "Y", TEditorSearchMode::ReplaceOne, false, false, "X1 X2"},
    };
    editor->EditorInit();
    for (const TCase &c : cases) {
        // Also puts the caret back at the start, so each case searches the whole text.
        Typed(c.text);
        TEditorSearch search{c.find, c.replace, c.matchCase, c.wholeWord, c.mode};
        editor->EditorSearch(search);
        EXPECT_EQ(Text(), c.want) << c.text << " " << c.find;
    }
    // Replace-one replaces the match that a search selected, and selects the next.
    Typed("X1 X2");
    editor->EditorSearch({"X", "", false, false, TEditorSearchMode::Find});
    EXPECT_EQ(edit.textCursor().selectedText().toStdString(), "X");
    editor->EditorSearch({"X", "Y", false, false, TEditorSearchMode::ReplaceOne});
    EXPECT_EQ(Text(), "Y1 X2");
    // In "Y1 X2" the next X is at position 3, counted from 0.
    EXPECT_EQ(edit.textCursor().selectionStart(), 3);
    EXPECT_TRUE(infos.empty());
    // The only search here that finds nothing, and the only one that gives a message.
    editor->EditorSearch({"Q", "", false, false, TEditorSearchMode::Find});
    EXPECT_EQ(infos, std::vector<std::string>{"I have to file search tail."});
}

TEST_F(EditorTest, VerifyShowsTheErrorsAndADoubleClickSelectsTheErrorsOwnLine) {
    editor->EditorInit();
    // Lines 1 and 3 hold the same start point; only the second one is a fault.
    Load("bad.iso", "G92X0Y0\r\nG01X1000Y0\r\nG92X0Y0\r\nM02\r\n");
    EXPECT_FALSE(editor->VerifyFile());
    EXPECT_EQ(warnings, std::vector<std::string>{"File is wrong!"});
    EXPECT_FALSE(errors.isHidden());
    ASSERT_GE(errors.count(), 1);
    ASSERT_EQ(ErrorLineNumber(errors.item(0)->text().toStdString()), 3);

    editor->SelectErrorLine(0);
    // textCursor() returns a copy, so it keeps this selection for the comparison further down.
    const QTextCursor selected = edit.textCursor();
    EXPECT_EQ(selected.selectedText().toStdString(), "G92X0Y0");
    EXPECT_EQ(edit.document()->findBlock(selected.selectionStart()).blockNumber(), 2);

    // Lines without a number, or beyond the text, leave the selection.
    errors.addItem("Error( Line  99 Col   0 ): beyond");
    errors.addItem("no number here");
    editor->SelectErrorLine(errors.count() - 2);
    editor->SelectErrorLine(errors.count() - 1);
    EXPECT_EQ(edit.textCursor().selectionStart(), selected.selectionStart());

    Load("good.iso", "G92X0Y0\r\nG01X1000Y0\r\nM02\r\n");
    EXPECT_TRUE(editor->VerifyFile());
    // A clean check hides the list that the failed one left open.
    EXPECT_TRUE(errors.isHidden());
    EXPECT_EQ(infos, std::vector<std::string>{"File verify is finished!"});
}

TEST_F(EditorTest, VerifyOfATextWithoutFileSaysSo) {
    editor->EditorInit();
    // The default program is unmodified, so no save question comes before the missing file is
    // noticed.
    EXPECT_FALSE(editor->VerifyFile());
    EXPECT_EQ(warnings, std::vector<std::string>{"File does not exist!"});
}

TEST_F(EditorTest, ThreeBToIsoLoadsTheConvertedProgram) {
    editor->EditorInit();
    folder.Write("Jobs/part.3b", "B1B3B1000GYL1\r\nB1000B2000B2000GYL4\r\nE\r\n");
    openName = folder.File("Jobs/part.3b");
    ASSERT_TRUE(editor->Convert3BFile());
    EXPECT_EQ(openFilters, std::vector<int>{2});
    // The result lies beside its source, with the extension replaced by ISO.
    EXPECT_TRUE(folder.Exists("Jobs/part.ISO"));
    EXPECT_EQ(fileName, folder.File("Jobs/part.ISO"));
    EXPECT_FALSE(Text().empty());

    folder.Write("Jobs/bad.3b", "not a 3B line\r\n");
    openName = folder.File("Jobs/bad.3b");
    EXPECT_FALSE(editor->Convert3BFile());
    EXPECT_EQ(warnings, std::vector<std::string>{"3B code conversion error!"});
    // A failed conversion leaves the program loaded before as the current one.
    EXPECT_EQ(fileName, folder.File("Jobs/part.ISO"));
}

TEST_F(EditorTest, ReceiveAsksFirstThenReplacesTheTextAsANewOne) {
    editor->EditorInit();
    Typed("G92X0Y0\nM02");
    received = "G92X0Y0\r\nG01X5\r\nM02\r\n";
    transferAnswer = 1;
    answers = {false};
    ASSERT_TRUE(editor->EditorReceiveFile());
    EXPECT_EQ(asked.size(), 1u);
    // The file is named by its resolved path, the same one the callback fills.
    EXPECT_EQ(transfers, std::vector<std::string>{"receive " + ResolvePath("Temp\\temp.iso")});
    EXPECT_EQ(Text(), "G92X0Y0\nG01X5\nM02");
    // The transfer file does not become the text's file. The program is unsaved under no name, so
    // the modified mark must be set.
    EXPECT_EQ(fileName, "noname");
    EXPECT_TRUE(editor->IsModified());
    EXPECT_EQ(name.text().toStdString(), "noname*");

    // A transfer that does not end well leaves the text.
    transferAnswer = 2;
    received = "M02\r\n";
    // The received text is itself unsaved, so the second receive asks again.
    answers = {false};
    EXPECT_FALSE(editor->EditorReceiveFile());
    // The callback did write the new file this time, yet the answer 2 keeps it from being loaded.
    EXPECT_EQ(Text(), "G92X0Y0\nG01X5\nM02");
}

TEST_F(EditorTest, MenuCommandsActOnTheSelection) {
    editor->EditorInit();
    Typed("G92X0Y0");
    // Command 5 selects the whole text, which command 4 then deletes and command 0 brings back by
    // undoing, so the order of the three matters.
    editor->EditorMenuCommand(5);
    EXPECT_EQ(edit.textCursor().selectedText().toStdString(), "G92X0Y0");
    editor->EditorMenuCommand(4);
    EXPECT_EQ(Text(), "");
    editor->EditorMenuCommand(0);
    EXPECT_EQ(Text(), "G92X0Y0");
}

} // namespace
