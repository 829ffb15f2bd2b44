// The Set page, the small dialogs (password, keypad, readme, status-file settings) and the status
// file, driven as the operator drives them.
#include "mainwindow/MainFrmFixture.h"

#include "common/ModalScript.h"

#include "cutting/IsoAnalyser.h"
#include "machine/LogUnit.h"
#include "machine/PassStore.h"
#include "machine/UserCoor.h"
#include "mainwindow/frame/InputNumUnit.h"
#include "mainwindow/frame/PassUnit.h"
#include "mainwindow/setup/CloudSetUnit.h"
#include "mainwindow/setup/CloudUnit.h"
#include "mainwindow/setup/HelpUnit.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>

#include <crypt.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

// Types a password into the open dialog and presses Ok (or Enter); true when the dialog closed.
bool TypePassword(QDialog &dialog, const QString &text, bool enter = false) {
    // Fields are found by object name, so renaming PasswordEdit or BtnCheck breaks every test that
    // types a password. The field is emptied first, which lets a second attempt follow a refused
    // one in the same dialog.
    auto *edit = dialog.findChild<QLineEdit *>("PasswordEdit");
    edit->clear();
    QTest::keyClicks(edit, text);
    if (enter)
        QTest::keyClick(edit, Qt::Key_Return);
    else
        QTest::mouseClick(dialog.findChild<QPushButton *>("BtnCheck"), Qt::LeftButton);
    // Acceptance is read from visibility alone. After false the dialog is still open, so the
    // caller has to try again or close it, or the call that opened it never returns.
    return !dialog.isVisible();
}

// Makes a yescrypt hash as the ini file holds it. The null random bytes let the library draw its
// own salt, so two calls with one text give different strings and a hash can only be checked, not
// compared. The result is copied into the string before the local data goes away.
std::string HashOf(const std::string &text) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    crypt_gensalt_rn("$y$", 0, nullptr, 0, salt, sizeof salt);
    crypt_data data{};
    return crypt_rn(text.c_str(), salt, &data, sizeof data);
}

// Cuts text into lines that must each end in CR LF: "a\r\nb\r\n" gives "a" and "b", without an
// empty line at the end. A tail without its CR LF is kept but marked, so "a\r\nb" gives "a" and
// "<no CR LF>b" and a comparison with the expected line fails.
std::vector<std::string> SplitCrLf(const std::string &bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back("<no CR LF>" + bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Both sides are put in upper case, so a password that leaked in another case is found too.
bool Contains(const std::string &haystack, const std::string &needle) {
    return UpperCase(haystack).find(UpperCase(needle)) != std::string::npos;
}

class SetPageTest : public MainFrmTest {
protected:
    // Drive D: of the machine is the folder drives/D inside the test's own folder. The settings
    // dialog shows this same file as D:\CloudData\JQ_Input.txt.
    std::string StatusPath() const { return folder.File("drives/D/CloudData/JQ_Input.txt"); }
    std::string StatusText() const { return folder.Read("drives/D/CloudData/JQ_Input.txt"); }
    // Each line gets its own line end, so a search cannot match across two log entries.
    std::string LogText() const {
        std::string all;
        for (const std::string &line : GetEventLog())
            all += line + "\n";
        return all;
    }
};

// ---- Password dialog ----------------------------------------------------------------------------

TEST_F(SetPageTest, PasswordDialogTakesTheDefaultExactlyAndKeepsItNowhere) {
    WriteIni(false);
    // Both flags start at the value that fails the test, so a script that never ran cannot pass
    // for a good result.
    bool wrongClosed = true, rightClosed = false;
    // The script has to exist before the dialog is opened, because ShowPasswordDialog does not
    // return until the dialog closes. What it does to the dialog happens inside that call.
    TModalScript script([&](QDialog &dialog) {
        wrongClosed = TypePassword(dialog, "vavozazo");
        // The wrong text stays selected, to be typed over.
        EXPECT_EQ(dialog.findChild<QLineEdit *>("PasswordEdit")->selectedText(), QStringLiteral("vavozazo"));
        rightClosed = TypePassword(dialog, "VAVOZAZO", true);
    });
    // One dialog takes both attempts: the lower-case text is refused and leaves it open, then the
    // upper-case one closes it by Enter and gives the true result.
    EXPECT_TRUE(ShowPasswordDialog(CheckServicePassword));
    EXPECT_TRUE(script.Ran());
    EXPECT_FALSE(wrongClosed);
    EXPECT_TRUE(rightClosed);
    FlushEventLog();
    for (const std::string &path : {folder.File("JQVidu.ini")})
        EXPECT_FALSE(Contains(folder.Read("JQVidu.ini"), "VAVOZAZO")) << path;
    EXPECT_FALSE(Contains(LogText(), "VAVOZAZO"));
    // "$y$" is how a yescrypt hash begins, so this catches a logged hash where the check above
    // catches the plain text.
    EXPECT_FALSE(Contains(LogText(), "$y$"));
}

TEST_F(SetPageTest, PasswordDialogWithAConfiguredHashTakesOnlyItsOwnPassword) {
    folder.Write("JQVidu.ini", "[Security]\nServicePassword=" + HashOf("Tool#42") + "\n");
    // Once a hash is configured the default password no longer opens anything. The other refused
    // rows show that case counts and that a trailing blank is not trimmed away.
    struct TCase {
        const char *typed;
        bool accepted;
    } const cases[] = {{"VAVOZAZO", false}, {"tool#42", false}, {"Tool#42 ", false}, {"Tool#42", true}};
    for (const TCase &c : cases) {
        // Each row opens a new dialog and so needs a new script. A refused password leaves the
        // dialog open, and SpeedButton1 closes it so that the call can answer false.
        TModalScript script([&](QDialog &dialog) {
            if (!TypePassword(dialog, c.typed))
                QTest::mouseClick(dialog.findChild<QPushButton *>("SpeedButton1"), Qt::LeftButton);
        });
        EXPECT_EQ(ShowPasswordDialog(CheckServicePassword), c.accepted) << c.typed;
    }
}

// ---- Keypad ---------------------------------------------------------------------------------------

TEST(NumPadValueTest, KeysBuildTheValue) {
    // The value starts as "0" and the first digit replaces that zero. In "0.5<<" the value goes
    // 0.5, 0., 0 and the point is free again, which is why "0.5<<.25" ends as 0.25. A second point
    // is dropped (1.2.3 gives 1.23), a repeated minus changes nothing, a plus takes the sign away,
    // and deleting the last digit of -7 gives "0", not "-".
    struct TCase {
        const char *keys; // '<' Backspace, '~' the sign button, 'C' Clear
        bool allowPoint;
        const char *value;
        bool hasPoint;
    } const cases[] = {
        {"0.5", true, "0.5", true},    {"0.5<<", true, "0", false}, {"0.5<<.25", true, "0.25", true},
        {"1.2.3", true, "1.23", true}, {".5", false, "5", false},   {"12.", false, "12", false},
        {"-", true, "-", false},       {"-5-", true, "-5", false},  {"-5+", true, "5", false},
        {"+", true, "0", false},       {"~", true, "-", false},     {"~~", true, "0", false},
        {"7~", true, "-7", false},     {"-7<", true, "0", false},   {"00012", true, "12", false},
        {"3.5C", true, "0", false},    {"<<", true, "0", false},
    };
    for (const TCase &c : cases) {
        TNumPadValue v(c.allowPoint);
        // Key answers true for a key it knows even when that key has no effect, such as a second
        // point or a point where none is allowed.
        for (const char *k = c.keys; *k; ++k) {
            if (*k == '<')
                v.Backspace();
            else if (*k == '~')
                v.ToggleSign();
            else if (*k == 'C')
                v.Clear();
            else
                EXPECT_TRUE(v.Key(*k)) << c.keys;
        }
        EXPECT_EQ(v.Value(), c.value) << c.keys;
        EXPECT_EQ(v.HasPoint(), c.hasPoint) << c.keys;
    }
    // Only a character that is no keypad key is answered with false, and it leaves the value as it
    // was.
    TNumPadValue v(true);
    EXPECT_FALSE(v.Key('a'));
    EXPECT_EQ(v.Value(), "0");
}

TEST(NumPadWindowTest, ShowNumPadAnswersTheTypedValue) {
    struct TCase {
        bool allowPoint;
        std::function<void(QDialog &)> act;
        bool ok;
        // The text comes back exactly as typed and is not checked as a number: "0." and "-" are
        // both accepted with Ok. Whoever uses the answer has to cope with them.
        const char *text;
    } const cases[] = {
        {true,
         [](QDialog &d) {
             // Four keys less two backspaces leave "0.", and the trailing point survives the
             // Return.
             QTest::keyClicks(&d, "0.50");
             QTest::keyClick(&d, Qt::Key_Backspace);
             QTest::keyClick(&d, Qt::Key_Backspace);
             QTest::keyClick(&d, Qt::Key_Return);
         },
         true, "0."},
        {true,
         [](QDialog &d) {
             QTest::mouseClick(d.findChild<QPushButton *>("NumBtn0"), Qt::LeftButton);
             QTest::mouseClick(d.findChild<QPushButton *>("dotBtn"), Qt::LeftButton);
             QTest::mouseClick(d.findChild<QPushButton *>("NumBtn5"), Qt::LeftButton);
             // The read-out puts one blank behind the value; the answer itself comes back without
             // it.
             EXPECT_EQ(d.findChild<QLabel *>("DataPanel")->text(), QStringLiteral("0.5 "));
             QTest::mouseClick(d.findChild<QPushButton *>("OkBtn"), Qt::LeftButton);
         },
         true, "0.5"},
        {true,
         [](QDialog &d) {
             QTest::keyClick(&d, '-');
             QTest::mouseClick(d.findChild<QPushButton *>("OkBtn"), Qt::LeftButton);
         },
         true, "-"},
        {false,
         [](QDialog &d) {
             // Without a point allowed, the disabled button ignores the click and the typed point
             // is skipped, so "2.5" becomes "25".
             EXPECT_FALSE(d.findChild<QPushButton *>("dotBtn")->isEnabled());
             QTest::mouseClick(d.findChild<QPushButton *>("dotBtn"), Qt::LeftButton);
             QTest::keyClicks(&d, "2.5");
             QTest::keyClick(&d, Qt::Key_Enter);
         },
         true, "25"},
        {true,
         [](QDialog &d) {
             // Escape drops the 42 that was typed: the answer is false and the text is empty.
             QTest::keyClicks(&d, "42");
             QTest::keyClick(&d, Qt::Key_Escape);
         },
         false, ""},
    };
    for (const TCase &c : cases) {
        TModalScript script(c.act);
        // The text starts as "old" to show that it is overwritten in each case. Even a cancelled
        // pad empties it, so a caller must not count on its earlier value after false.
        std::string text = "old";
        EXPECT_EQ(ShowNumPad(c.allowPoint, "Value", 0, 0, text), c.ok);
        EXPECT_EQ(text, c.text);
    }
}

TEST(NumPadWindowTest, ALongValueNeitherWidensThePadNorMovesItsKeys) {
    TGetNumWin pad(true, QStringLiteral("Input OffRotateAngle:"), nullptr);
    pad.show();
    // Sizes and positions are settled only once the window is on the screen, so they are measured
    // after this wait.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pad));
    const QSize size = pad.size();
    const QRect ok = pad.OkBtn->geometry(), three = pad.DigitBtns[3]->geometry();
    // Forty-five digits are more than the read-out can be expected to hold, so the shown text has
    // to be cut while the value keeps all of them.
    const std::string digits(45, '9');
    for (const char *typed : {"-12345.678", digits.c_str(), "1234567890123456789012345678901234567890"}) {
        QTest::keyClicks(&pad, typed);
        // Lets a pending layout run first. Otherwise the old geometry would be compared with
        // itself and a pad that grows would go unseen.
        QApplication::processEvents();
        EXPECT_EQ(pad.size(), size) << typed;
        EXPECT_EQ(pad.OkBtn->geometry(), ok) << typed;
        EXPECT_EQ(pad.DigitBtns[3]->geometry(), three) << typed;
        // The read-out shows the end of the value, where the digits go in, within its frame.
        const QString shown = pad.DataPanel->text();
        // For "-12345.678" the read-out must end in "45.678" and the blank. Checking only the end
        // leaves open how the front is shortened.
        EXPECT_TRUE(shown.endsWith(QString::fromLatin1(typed).right(6) + " ")) << shown.toStdString();
        EXPECT_LE(pad.DataPanel->fontMetrics().horizontalAdvance(shown),
                  pad.DataPanel->contentsRect().width());
        // Each round starts again from "0"; without this the next text would be added to the last
        // one.
        pad.ClearBtn->click();
    }
    // The value itself is whole.
    QTest::keyClicks(&pad, digits.c_str());
    EXPECT_EQ(pad.Value.Value(), digits);
}

TEST(NumPadWindowTest, AValueTheFieldRefusesIsSaidAndStaysOnThePad) {
    TGetNumWin pad(true, QStringLiteral("Input OffRotateAngle:"), nullptr);
    std::vector<std::string> warned;
    // Replaces the message box by a list, so a refusal is recorded and no second modal window
    // stops the test.
    pad.WarningBox = [&warned](const std::string &text) { warned.push_back(text); };
    // The refusal rule answers with the message to show, or with an empty string when the value is
    // fine. This one turns down anything longer than three characters.
    pad.Refusal = [](const std::string &value) {
        return value.size() > 3 ? "'" + value + "' is out of range (-360 .. 360)" : std::string();
    };
    pad.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pad));
    // "1234" is refused twice, once by the Ok button and once by the Return key, so the same
    // message is expected two times and both ways out are shown to be checked.
    QTest::keyClicks(&pad, "1234");
    QTest::mouseClick(pad.OkBtn, Qt::LeftButton);
    QTest::keyClick(&pad, Qt::Key_Return);
    EXPECT_EQ(warned, (std::vector<std::string>(2, "'1234' is out of range (-360 .. 360)")));
    EXPECT_TRUE(pad.isVisible());
    EXPECT_EQ(pad.Value.Value(), "1234");
    // One digit less gives "123", which the rule takes, so Ok now closes the pad without a third
    // warning.
    QTest::keyClick(&pad, Qt::Key_Backspace);
    QTest::mouseClick(pad.OkBtn, Qt::LeftButton);
    EXPECT_EQ(warned.size(), 2u);
    EXPECT_FALSE(pad.isVisible());
    EXPECT_EQ(pad.result(), QDialog::Accepted);

    // ShowNumPad hands the refusal and the warning to its pad.
    warned.clear();
    // "500" is refused and the pad stays open with its value. Two backspaces leave "5", which the
    // second Return gets through.
    TModalScript script([](QDialog &d) {
        QTest::keyClicks(&d, "500");
        QTest::keyClick(&d, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        QTest::keyClick(&d, Qt::Key_Backspace);
        QTest::keyClick(&d, Qt::Key_Backspace);
        QTest::keyClick(&d, Qt::Key_Return);
    });
    std::string text;
    EXPECT_TRUE(ShowNumPad(
        true, "Value", 0, 0, text, nullptr,
        [](const std::string &value) { return value == "500" ? std::string("refused") : std::string(); },
        [&warned](const std::string &message) { warned.push_back(message); }));
    EXPECT_EQ(text, "5");
    EXPECT_EQ(warned, std::vector<std::string>{"refused"});
}

TEST(NumPadWindowTest, TheKeypadAndThePasswordDialogShowTheirQuestionInside) {
    // No window manager on the machine's screen: a title alone is never seen.
    const char *const captions[] = {"Input OffRotateAngle:", "Input move distance(inc)",
                                    "输入Z轴快速移动距离(毫米)"};
    for (const char *caption : captions) {
        QStringList shown;
        // The script only reads the labels; what the pad answers does not matter here.
        TModalScript script([&](QDialog &d) { shown = ShownLabelTexts(d); });
        std::string text;
        ShowNumPad(true, caption, 0, 0, text);
        EXPECT_TRUE(script.Ran());
        // One caption holds Chinese characters, so the bytes are read as UTF-8 before the
        // comparison.
        EXPECT_TRUE(shown.contains(QString::fromUtf8(caption))) << caption;
    }
    QStringList shown;
    TModalScript script([&](QDialog &d) { shown = ShownLabelTexts(d); });
    ShowPasswordDialog([](std::string_view) { return false; });
    EXPECT_TRUE(shown.contains("Password confirm"));
    EXPECT_TRUE(shown.contains("Input password :"));
}

// ---- Readme ------------------------------------------------------------------------------------------

TEST(HelpWinTest, IndexLinesFindTheirWordInTheReadme) {
    // The readme is laid out with traps before the right places: G920 stands before G92 and a
    // lower-case g01 before G01, so a plain or case-blind search would stop too early. The two
    // escaped bytes are one Chinese character in code page 936 and are checked in the text below.
    TTempFolder folder;
    folder.Write(
        "System/CodeInfo.rtf",
        R"({\rtf1\ansi\ansicpg936{\fonttbl{\f0 SimSun;}}\f0 G920 is no code.\par G92 sets the zero.\par)"
        R"(g01 lower.\par G01 line move \'b2\'e2.\par M02\par})");
    // G04 has an index line but no entry in the readme, which makes it the row that is not found.
    folder.Write("System/CodeInfo.txt", "G92\r\nG01 line move\r\nM02 end\r\nG04\r\n");
    THelpWin win(folder.Path() + "System\\", nullptr);
    ASSERT_EQ(win.IndexListBox->count(), 4);
    EXPECT_TRUE(win.RichEdit1->isReadOnly());
    EXPECT_TRUE(win.RichEdit1->toPlainText().contains(QStringLiteral("line move \u6D4B")));
    struct TCase {
        int row;
        bool found;
        const char *selected;
        const char *following;
    } const cases[] = {
        {0, true, "G92", " sets"}, // a line without a blank is searched whole, as a whole word
        {1, true, "G01", " line"}, // up to the first blank, case-sensitive
        {2, true, "M02", ""},
        {3, false, "", ""},
    };
    for (const TCase &c : cases) {
        // A click searches the readme and leaves the word selected there, so the cursor tells
        // which place was found.
        EXPECT_EQ(win.IndexListBoxClick(c.row), c.found) << c.row;
        if (!c.found)
            continue;
        const QTextCursor cursor = win.RichEdit1->textCursor();
        EXPECT_EQ(cursor.selectedText().toStdString(), c.selected);
        // The five characters after the selection tell the right place from a wrong one, as the
        // selected word alone would be the same anywhere. Trimming makes the line end after M02
        // count as nothing.
        EXPECT_EQ(win.RichEdit1->toPlainText().mid(cursor.selectionEnd(), 5).trimmed(),
                  QString::fromLatin1(c.following).trimmed());
    }
    EXPECT_EQ(ReadmeIndexWord(QStringLiteral("X")), QStringLiteral("X"));
}

// A readme file that is missing is said in the window, each by its name.
TEST(HelpWinTest, MissingFilesAreSaid) {
    TTempFolder folder;
    // The messages name the resolved path, not the one with backslashes that the window was given.
    const std::string rtf =
        "The code readme \"" + ResolvePath(folder.Path() + "System\\CodeInfo.rtf") + "\" does not exist.";
    const std::string index =
        "The readme's index \"" + ResolvePath(folder.Path() + "System\\CodeInfo.txt") + "\" does not exist.";
    // The label carries zero-width spaces (U+200B), which are taken out before the text is
    // compared. isHidden is asked because the window is never shown, and isVisible would then be
    // false in any case.
    const auto said = [](const THelpWin &win) {
        return win.MissingLabel->isHidden() ? std::string()
                                            : win.MissingLabel->text().remove(QChar(0x200B)).toStdString();
    };
    {
        THelpWin win(folder.Path() + "System\\", nullptr);
        EXPECT_EQ(win.IndexListBox->count(), 0);
        EXPECT_TRUE(win.RichEdit1->toPlainText().isEmpty());
        // With an empty list, row 0 does not exist; the click has to answer false and not fail.
        EXPECT_FALSE(win.IndexListBoxClick(0));
        EXPECT_EQ(said(win), rtf + "\n" + index);
    }
    // With the index in place only the readme's own message is left, which shows that the two
    // files are checked separately.
    folder.Write("System/CodeInfo.txt", "G92 zero\r\n");
    {
        THelpWin win(folder.Path() + "System\\", nullptr);
        EXPECT_EQ(said(win), rtf);
    }
    folder.Write("System/CodeInfo.rtf", R"({\rtf1\ansi G92 sets the zero.\par})");
    {
        THelpWin win(folder.Path() + "System\\", nullptr);
        EXPECT_EQ(said(win), "");
    }
}

// The readme that the trial folder ships: every index line finds the entry that starts with its
// word, and the index names exactly the G, M and T codes that the program check takes.
TEST(HelpWinTest, TheShippedReadmeIndexesEveryCodeTheReaderTakes) {
    TTempFolder folder;
    // The path is built from this source file's place, three folders up to the root of the tree.
    // Moving the test or the shipped folder means changing it.
    const std::filesystem::path shipped =
        std::filesystem::path(__FILE__).parent_path() / "../../../scripts/program/System";
    for (const char *name : {"CodeInfo.rtf", "CodeInfo.txt"}) {
        std::ifstream in(shipped / name, std::ios::binary);
        ASSERT_TRUE(in) << name;
        folder.Write(std::string("System/") + name,
                     std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    THelpWin win(folder.Path() + "System\\", nullptr);
    EXPECT_TRUE(win.MissingLabel->isHidden());
    // An empty index would let the loop below pass without checking a single line.
    ASSERT_GT(win.IndexListBox->count(), 0);
    std::set<std::string> indexed;
    for (int row = 0; row < win.IndexListBox->count(); ++row) {
        const QString word = ReadmeIndexWord(win.IndexListBox->item(row)->text());
        SCOPED_TRACE(word.toStdString());
        ASSERT_TRUE(win.IndexListBoxClick(row));
        const QTextCursor cursor = win.RichEdit1->textCursor();
        // The cursor stands at the end of the selection, so taking off the word's length gives
        // where it starts: for "G92" at the head of a paragraph 3 - 3 = 0. A mention inside a
        // sentence gives more than 0 and fails.
        EXPECT_EQ(cursor.positionInBlock() - cursor.selectedText().size(), 0)
            << cursor.block().text().toStdString();
        indexed.insert(word.toStdString());
    }
    // What the check takes: the code alone, or an M code inside a subprogram (its end).
    const auto accepted = [&folder](const std::string &code) {
        // A new analyser for each code keeps one program's result from reaching the next.
        TIsoAnalyser analyser;
        std::vector<std::string> programs = {code + "\r\nM02\r\n"};
        // M98P1 calls the subprogram that starts at N1, and the code under test closes it. One
        // program that passes is enough for the code to count as taken.
        if (code[0] == 'M')
            programs.push_back("M98P1\r\nM02\r\nN1\r\n" + code + "\r\n");
        for (const std::string &program : programs) {
            folder.Write("code.iso", program);
            if (analyser.Analyse(folder.File("code.iso")))
                return true;
        }
        return false;
    };
    for (const auto &[letter, last] : {std::pair{'G', 199}, {'M', 99}, {'T', 99}}) {
        for (int number = 0; number <= last; ++number) {
            // Numbers below ten get a leading zero: 4 with G is "G04", 100 is "G100". The index
            // has to use the same spelling to be matched.
            const std::string code =
                std::string(1, letter) + (number < 10 ? "0" : "") + std::to_string(number);
            // The comparison works both ways: a code that the check takes but the index lacks
            // fails, and so does an indexed code that the check refuses.
            EXPECT_EQ(accepted(code), indexed.count(code) == 1) << code;
        }
    }
}

TEST_F(SetPageTest, TheTitleBarsHelpButtonOpensTheReadmeOfTheSystemFolder) {
    folder.Write("System/CodeInfo.rtf", R"({\rtf1\ansi G92 sets the zero.\par M02 ends.\par})");
    folder.Write("System/CodeInfo.txt", "G92 zero\r\nM02 end\r\n");
    WriteIni(true);
    Start();
    ASSERT_NE(frm->HelpButton, nullptr);
    // isVisibleTo asks whether the button would show together with its window, so it does not
    // depend on the window being on the screen.
    EXPECT_TRUE(frm->HelpButton->isVisibleTo(frm.get()));
    QString shown;
    int lines = -1;
    bool closeSeen = false, closed = false;
    TModalScript script([&](QDialog &dialog) {
        // Any other dialog is left alone; lines then stays at -1 and the checks below fail.
        auto *win = dynamic_cast<THelpWin *>(&dialog);
        if (!win)
            return;
        lines = win->IndexListBox->count();
        shown = win->RichEdit1->toPlainText();
        // Without a window manager the window's own button is the way out.
        closeSeen = win->CloseBtn->isVisible();
        QTest::mouseClick(win->CloseBtn, Qt::LeftButton);
        closed = !win->isVisible();
    });
    QTest::mouseClick(frm->HelpButton, Qt::LeftButton);
    EXPECT_TRUE(script.Ran());
    EXPECT_TRUE(closeSeen);
    EXPECT_TRUE(closed);
    EXPECT_EQ(lines, 2);
    EXPECT_TRUE(shown.contains(QStringLiteral("G92 sets the zero."))) << shown.toStdString();
}

TEST_F(SetPageTest, TheTitleBarsAreaAndTheSetPagesWorkAreaOpenTheWorkArea) {
    WriteIni(true);
    Start();
    for (QToolButton *button : {frm->SetWorkAreaSCButton, frm->SetWorkAreaBtn}) {
        ASSERT_NE(button, nullptr);
        QString title;
        TModalScript script([&](QDialog &dialog) {
            // The title is enough to know the dialog, and reject closes it so that the click
            // returns.
            title = dialog.windowTitle();
            dialog.reject();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(script.Ran()) << button->objectName().toStdString();
        EXPECT_EQ(title.toStdString(), "Work Area Setting") << button->objectName().toStdString();
    }
}

// ---- Set page ------------------------------------------------------------------------------------

TEST_F(SetPageTest, PitchOpensOnlyBehindTheServicePasswordAndUploadsWhatWasSaved) {
    WriteIni(true);
    Start();
    int opened = 0;
    bool saves = false;
    // Stands in for the pitch dialog: it counts how often it is opened and answers whether the
    // operator saved.
    frm->SetHooks.ShowPitchWin = [&](const std::string &appFolder) {
        EXPECT_EQ(appFolder, folder.Path());
        ++opened;
        return saves;
    };
    // A wrong password never reaches the dialog, even with a save waiting. The right one opens it,
    // and only a save sends the data to the card, once.
    struct TCase {
        const char *password;
        bool saves;
        int opened, uploads;
    } const cases[] = {{"vavozazo", true, 0, 0}, {"VAVOZAZO", false, 1, 0}, {"VAVOZAZO", true, 1, 1}};
    for (const TCase &c : cases) {
        opened = 0;
        saves = c.saves;
        // Only the difference is checked, because the card's count runs on through all rows.
        const int before = Card()->CallCount(IOCTL_PITCH_X);
        TModalScript script([&](QDialog &dialog) {
            if (!TypePassword(dialog, c.password))
                QTest::mouseClick(dialog.findChild<QPushButton *>("SpeedButton1"), Qt::LeftButton);
        });
        QTest::mouseClick(frm->PitchDataBtn, Qt::LeftButton);
        EXPECT_TRUE(script.Ran());
        EXPECT_EQ(opened, c.opened) << c.password << c.saves;
        EXPECT_EQ(Card()->CallCount(IOCTL_PITCH_X) - before, c.uploads) << c.password << c.saves;
    }
}

TEST_F(SetPageTest, MachineParametersAreReloadedOnlyWhenTheDialogSaved) {
    WriteIni(true, "[System]\nMachine=0\n");
    Start();
    // Both passes write the ini file, and only the answer differs. After false the file holds 9
    // but the model is still KT21 from Machine=0; after true the 3 is loaded and the model becomes
    // KW31.
    for (const bool saves : {false, true}) {
        // The dialog writes its settings; the window loads them only after a save.
        frm->SetHooks.ShowMotorWin = [&](const std::string &appFolder) {
            TIniFile ini(appFolder + "JQVidu.ini");
            ini.WriteInteger("System", "Machine", saves ? 3 : 9);
            ini.UpdateFile();
            return saves;
        };
        TModalScript script([](QDialog &dialog) { TypePassword(dialog, "VAVOZAZO"); });
        QTest::mouseClick(frm->MachParaBtn, Qt::LeftButton);
        std::string model;
        GetMachineModelName(model);
        EXPECT_EQ(model, saves ? "KW31" : "KT21");
        EXPECT_EQ(frm->MachTypeLabel->text().toStdString(), model);
    }
}

TEST_F(SetPageTest, ButtonsOpenTheirDialogsWithTheirArguments) {
    WriteIni(false, "[System]\nAxisZMode=0\n");
    Start();
    // Each hook adds its name and its argument to one list, so the order of the clicks, the
    // arguments and any missing or doubled call are checked in a single comparison.
    std::vector<std::string> opened;
    TSetupDialogHooks &h = frm->SetHooks;
    h.ShowInfoWin = [&] { opened.push_back("Info"); };
    h.ShowInputWin = [&] { opened.push_back("Input"); };
    h.ShowOutputWin = [&] { opened.push_back("Output"); };
    h.ShowTestEparWin = [&](int mode) { opened.push_back("TestEpar " + std::to_string(mode)); };
    h.ShowTestAxisForm = [&](bool z) { opened.push_back(std::string("TestAxis ") + (z ? "Z" : "-")); };
    h.BackupFolder = [&](const std::string &f) {
        opened.push_back("Backup " + std::to_string(f == folder.Path()));
    };
    h.ShowExpendWin = [&] { opened.push_back("Expend"); };
    h.ShowCornerSetWin = [&](int height) { opened.push_back("Corner " + std::to_string(height)); };
    h.ShowClearnLenSetWin = [&] { opened.push_back("ClearnLen"); };
    // The corner dialog receives the index chosen here, seen below as "Corner 2".
    frm->ComboBoxCutHeight->setCurrentIndex(2);
    for (QToolButton *b :
         {frm->SetDogBtn, frm->TestInputBtn, frm->TestOuputBtn, frm->TestEparBtn, frm->TestAxisBtn,
          frm->DataBackupBtn, frm->ConsumablesButton, frm->SpeedButton28, frm->SpeedButton29, frm->ZDLButton})
        QTest::mouseClick(b, Qt::LeftButton);
    // The Run page's consumables alarm reaches the same dialog.
    frm->RunHooks.ShowExpendWin();
    // "Expend" is expected twice, from the Set page's button and from the Run page's hook. "Backup
    // 1" means that the folder handed over was the test's own.
    EXPECT_EQ(opened, (std::vector<std::string>{"Info", "Input", "Output", "TestEpar 0", "TestAxis -",
                                                "Backup 1", "Expend", "Corner 2", "ClearnLen", "Expend"}));

    // Without their dialogs the buttons do nothing.
    frm->SetHooks = TSetupDialogHooks{};
    // The pitch and machine buttons ask for the password before their hook, and the work area
    // opens a window of its own. No script is waiting here to close such windows, so those buttons
    // are left out.
    for (QToolButton *b : frm->SetWinPanel->findChildren<QToolButton *>())
        if (b != frm->PitchDataBtn && b != frm->MachParaBtn && b != frm->CloudSpeedButton &&
            b != frm->SetWorkAreaBtn)
            QTest::mouseClick(b, Qt::LeftButton);
}

TEST_F(SetPageTest, SavedWorkCoordinatesSelectTheFrameOfThePanel) {
    WriteIni(false);
    Start();
    for (const bool saved : {false, true}) {
        // Both values are set again in each pass, with the current frame 1 and the panel's frame 3
        // kept apart, so that a switch can be seen.
        SetCurrentUserCoor(1);
        frm->MainWinWorkCoorPanelTag = 3;
        int opened = 0;
        frm->SetHooks.ShowCoorSetWin = [&] {
            ++opened;
            return saved;
        };
        // Two buttons lead to the same dialog; one is tried with the unsaved answer, the other
        // with the saved one.
        QTest::mouseClick(saved ? frm->SpeedButton50 : frm->UserCoorBtn, Qt::LeftButton);
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(GetCurrentUserCoor(), saved ? 3 : 1);
    }
}

TEST(EnoughCutKeyTest, TakesPositiveNumbersOnly) {
    TMainFrm frm;
    QLineEdit edit;
    // One call before the typing sets the limit on the field. Of "-1a.5+" the signs and the letter
    // are dropped and 1.5 is left.
    frm.EnoughCutEditKeyPress(&edit);
    QTest::keyClicks(&edit, "-1a.5+");
    EXPECT_EQ(edit.text(), QStringLiteral("1.5"));
}

// ---- Status file -----------------------------------------------------------------------------------

TEST_F(SetPageTest, StatusFileHasItsLinesAndKeepsTheStartLines) {
    // These settings come back in the file: machine 3 and its number form the ID "KW31_M-07", and
    // the PowerOff time becomes the LastStopRun line.
    WriteIni(true, "[System]\nCloudSwitch=1\nMachineNumber=M-07\nMachine=3\nPowerOff=2026-01-02 03:04:05\n");
    Start();
    EXPECT_TRUE(GetCloudSwitch());
    frm->WriteStatusFile();
    const std::vector<std::string> first = SplitCrLf(StatusText());
    // The count is asserted first, because the checks below reach up to index 55.
    ASSERT_EQ(first.size(), 56u);
    EXPECT_EQ(first[0], "[Message]");
    EXPECT_EQ(first[1], "SystemID=KW31_M-07");
    EXPECT_EQ(first[3], "LastStopRun=2026-01-02 03:04:05");
    // No program loaded: the empty run path.
    EXPECT_EQ(first[7], "TotalLength=0.000");
    EXPECT_EQ(first[12], "X_Coor=100.0000");
    EXPECT_EQ(first[13], "Y_Coor=150.0000");
    EXPECT_EQ(first[23], "SystemMaintenance=0");
    EXPECT_EQ(first[33], "ExName1=None");
    EXPECT_EQ(first[34], "ExData1=Usage time:/Service lifespan:/Last replacement time:Not set");
    EXPECT_EQ(first[53], "ExName11=");
    // rfind with position 0 tests only for the start of the line, so the rest of it is left open.
    EXPECT_EQ(first[55].rfind("Epar=KW31_M-07_", 0), 0u) << first[55];

    // A second write: the every-write lines follow the machine, the start lines stay.
    Card()->SetPositionDirect(0, 123456);
    // The PowerOff time is changed behind the running program. The LastStopRun line must still
    // hold the 2026 time, so it cannot have been read again at the second write.
    TIniFile ini(folder.File("JQVidu.ini"));
    ini.WriteString("System", "PowerOff", "2027-01-01 00:00:00");
    ini.UpdateFile();
    SetCloudMode(1);
    frm->WriteStatusFile();
    const std::vector<std::string> second = SplitCrLf(StatusText());
    ASSERT_EQ(second.size(), 56u);
    EXPECT_EQ(second[2], first[2]);
    EXPECT_EQ(second[3], first[3]);
    // The position 123456 set on the card is shown divided by 1000 with four decimals.
    EXPECT_EQ(second[12], "X_Coor=123.4560");
    // Mode 1 gives the last line another form, which starts with "E_NO.:" and no longer with the
    // machine's ID.
    EXPECT_EQ(second[55].rfind("Epar=E_NO.:", 0), 0u) << second[55];
}

TEST_F(SetPageTest, StatusFileIsNotWrittenWithTheSwitchOff) {
    WriteIni(true);
    Start();
    // With an interval of 0 each tick would write, so only the switch can be what holds the file
    // back, for the timer and for the direct call alike. Not even the folder may be made.
    SetCloudTime(0);
    for (int i = 0; i < 3; ++i)
        frm->TmpTimerTimer();
    frm->WriteStatusFile();
    EXPECT_FALSE(std::filesystem::exists(folder.File("drives/D/CloudData")));
}

TEST_F(SetPageTest, LockedStatusFileIsWrittenAtTheNextIntervalAfterItIsFree) {
    WriteIni(true, "[System]\nCloudSwitch=1\nCloudTime=1\n");
    Start();
    folder.Write("drives/D/CloudData/JQ_Input.txt", "held\r\n");
    // A flock lock belongs to the opened file, not to the process, so this lock also holds against
    // the program's own attempts to open the file from the same process. Reading rights are enough
    // to take it.
    const int fd = open(StatusPath().c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    EXPECT_TRUE(IsFileLocked(StatusPath()));
    frm->ShowALabelTag = 0;
    // CloudTime=1 comes to 1200 ticks, so a write falls due within this loop, meets the lock and
    // leaves the file as it is.
    for (int i = 0; i < 1200; ++i)
        frm->TmpTimerTimer();
    EXPECT_EQ(StatusText(), "held\r\n");
    flock(fd, LOCK_UN);
    close(fd);
    EXPECT_FALSE(IsFileLocked(StatusPath()));
    // The missed write is not made up as soon as the lock is gone. A whole interval passes again:
    // 1199 ticks change nothing and the next one writes.
    for (int i = 0; i < 1199; ++i)
        frm->TmpTimerTimer();
    EXPECT_EQ(StatusText(), "held\r\n");
    frm->TmpTimerTimer();
    EXPECT_EQ(SplitCrLf(StatusText()).size(), 56u);

    // An interval of 0 writes on every tick.
    SetCloudTime(0);
    // The old text is put back so that the write of the following single tick can be told from the
    // one before.
    folder.Write("drives/D/CloudData/JQ_Input.txt", "old\r\n");
    frm->TmpTimerTimer();
    EXPECT_EQ(SplitCrLf(StatusText()).size(), 56u);
}

// The status file's save killed in its middle (a power cut, `kill -9`) leaves a temporary file
// beside it; the next start removes it, and those that earlier releases left, and keeps the rest.
TEST_F(SetPageTest, TemporaryFilesOfAKilledStatusFileSaveGoAtTheNextStart) {
    WriteIni(true, "[System]\nCloudSwitch=1\n");
    folder.Write("drives/D/CloudData/JQ_Input.txt", "old\r\n");
    const std::string path = StatusPath();
    // The save runs in a child process, so the kill and the fault hook hit only the child and the
    // test itself lives on to look at the folder.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The process dies as the disk takes the new file's first piece.
        SetSaveFaultHook([](size_t) {
            ::raise(SIGKILL);
            return 0;
        });
        WriteStatusLines(path, {"[Message]", "RunStatus=1"});
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that got through the save would leave by _exit and not by a signal, and there would
    // be no half-written file to test.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save ended before the kill";
    const std::string cloud = folder.File("drives/D/CloudData");
    // The two entries are the old status file and the temporary one beside it.
    ASSERT_EQ(EntryNames(cloud).size(), 2u);
    folder.Write("drives/D/CloudData/.JQ_Input.txt.Ab3xYz", "half");
    // A file that is not a temporary one of the status file must survive the cleaning.
    folder.Write("drives/D/CloudData/notes.txt", "kept");

    Start();
    EXPECT_EQ(EntryNames(cloud), (std::vector<std::string>{"JQ_Input.txt", "notes.txt"}));
    // The old text is still whole, because the killed save had written only to its temporary file.
    EXPECT_EQ(StatusText(), "old\r\n");
}

TEST_F(SetPageTest, LinkAtTheStatusFileNameIsReplacedNotFollowed) {
    WriteIni(true, "[System]\nCloudSwitch=1\n");
    Start();
    folder.Write("elsewhere/target.txt", "keep");
    std::filesystem::create_directories(folder.File("drives/D/CloudData"));
    // Making the link fails if the name is already taken, so this relies on the start not having
    // written a status file yet.
    std::filesystem::create_symlink(folder.File("elsewhere/target.txt"), StatusPath());
    EXPECT_FALSE(IsFileLocked(StatusPath()));
    frm->WriteStatusFile();
    // Writing through the link would have changed this target. The write puts a real file in the
    // place of the link instead.
    EXPECT_EQ(folder.Read("elsewhere/target.txt"), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(StatusPath()));
    EXPECT_EQ(SplitCrLf(StatusText()).size(), 56u);
}

// ---- Status-file settings dialog -------------------------------------------------------------------

TEST(CloudMinutesTest, TextThatIsNoWholeNumberIsOneMinute) {
    // Zero is a valid answer and is kept, since it means a write on every tick. Blanks around a
    // number are ignored, while a fraction, a minus sign or a number too large for 32 bits falls
    // back to 1.
    struct TCase {
        const char *text;
        uint32_t minutes;
    } const cases[] = {{"abc", 1}, {"", 1},    {"2.5", 1}, {"-3", 1},
                       {"0", 0},   {" 7 ", 7}, {"55", 55}, {"99999999999", 1}};
    for (const TCase &c : cases)
        EXPECT_EQ(CloudMinutesFromText(c.text), c.minutes) << c.text;
}

TEST_F(SetPageTest, CloudDialogShowsAndSavesTheSettings) {
    WriteIni(false, "[System]\nMachineNumber=A1\nMachine=0\n");
    Start();
    // The settings are set before the dialog is built, which then shows them as they stand.
    SetCloudMode(0);
    SetCloudTime(5);
    SetCloudSwitch(false);
    TCloudWin win(frm.get());
    win.show();
    EXPECT_EQ(win.DataPathLabel->text(), QStringLiteral("D:\\CloudData\\JQ_Input.txt"));
    EXPECT_EQ(win.CloudIDLabel->text(), QStringLiteral("KT21_A1"));
    EXPECT_EQ(win.Edit1->text(), QStringLiteral("5"));
    EXPECT_FALSE(win.Panel1->isVisible());
    // Button 1 of this group is the switch's off position and button 0 its on position.
    EXPECT_TRUE(win.CloudCheckItems->button(1)->isChecked());
    EXPECT_TRUE(win.SaveBtn->isVisible());

    QTest::mouseClick(win.ModeItems->button(1), Qt::LeftButton);
    EXPECT_TRUE(win.Panel1->isVisible());
    // Text that is no number is saved as one minute, without stopping the save.
    win.Edit1->setText("abc");
    QTest::mouseClick(win.CloudCheckItems->button(0), Qt::LeftButton);
    QTest::mouseClick(win.SaveBtn, Qt::LeftButton);
    // The interval is read back in timer ticks and not in minutes: one minute is 1200.
    EXPECT_EQ(GetCloudTime(), 1200u);
    EXPECT_EQ(GetCloudMode(), 1);
    EXPECT_TRUE(GetCloudSwitch());
    // Saving does not close the dialog.
    EXPECT_TRUE(win.isVisible());
}

} // namespace
