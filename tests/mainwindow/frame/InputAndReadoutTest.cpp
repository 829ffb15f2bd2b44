// Typed coordinates, key filters, the confirm bar, the read-outs and the work frames.
#include "mainwindow/MainFrmFixture.h"

#include "machine/EparPort.h"
#include "machine/Global.h"
#include "machine/MachineObjects.h"
#include "machine/UserCoor.h"
#include "mainwindow/frame/CoorUnit.h"
#include "mainwindow/frame/ElideLabel.h"
#include "mainwindow/frame/InterfaceUnit.h"
#include "mainwindow/frame/KeyFilter.h"
#include "mainwindow/frame/LabelEx.h"
#include "mainwindow/frame/SetupDialogHooks.h"
#include "platform/SysUtils.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <clocale>
#include <filesystem>

namespace {

// ParseCoordText reports a refusal through the main window hooks, so the fixture installs one that
// collects the warnings. The hook captures this and the hooks outlive a single test, which is why
// TearDown has to clear them before the fixture is destroyed.
class ParseCoordTest : public ::testing::Test {
protected:
    void SetUp() override {
        TMainWindowHooks hooks;
        hooks.ShowWarningMessage = [this](int, const char *text) { warnings.push_back(text); };
        SetMainWindowHooks(hooks);
    }
    void TearDown() override { ClearMainWindowHooks(); }
    std::vector<std::string> warnings;
};

TEST_F(ParseCoordTest, LimitsAndTextThatIsNoNumber) {
    struct TCase {
        const char *text;
        bool ok;
        double value;
    };
    // The bounds themselves are accepted and the check comes before any rounding: 1999.999991
    // would round to the upper bound at five decimals but is refused. Spaces around a number are
    // allowed, a decimal comma is not.
    const TCase cases[] = {
        {"1999.99999", true, 1999.99999},
        {"-1999.99999", true, -1999.99999},
        {" 1.5 ", true, 1.5},
        {"-0.25", true, -0.25},
        {"2000", false, 0},
        {"-2000", false, 0},
        {"1999.999991", false, 0},
        {"abc", false, 0},
        {"", false, 0},
        {"1,5", false, 0},
    };
    for (const TCase &c : cases) {
        warnings.clear();
        // Starting from 77 shows that a refused text sets the value to 0 and does not leave it as
        // it was.
        double value = 77;
        EXPECT_EQ(ParseCoordText(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(warnings, c.ok ? std::vector<std::string>{} : std::vector<std::string>{"Input data error!"})
            << c.text;
    }
}

TEST(TypedNumberTest, NumbersAgainstTheirRange) {
    // 400 digits exceed the largest double, which is about 1.8e308. Such a text must still count
    // as a number out of range, while the same digits followed by a letter are no number at all.
    const std::string huge(400, '9');
    struct TCase {
        std::string text;
        TTypedNumber check;
        // The range in the loop is -1 to 2 with both bounds allowed. The words inf and nan are
        // refused as text, although the C library's own conversion would accept them.
        double value; // when taken
    } const cases[] = {
        {"1.5", TTypedNumber::Ok, 1.5},
        {" 2 ", TTypedNumber::Ok, 2},
        {"-1", TTypedNumber::Ok, -1}, // the bounds
        {"2.00001", TTypedNumber::OutOfRange, 0},
        {"-1.00001", TTypedNumber::OutOfRange, 0},
        {"1e400", TTypedNumber::OutOfRange, 0},
        {huge, TTypedNumber::OutOfRange, 0}, // beyond a double, still a number
        {"-" + huge, TTypedNumber::OutOfRange, 0},
        {"abc", TTypedNumber::NoNumber, 0},
        {"", TTypedNumber::NoNumber, 0},
        {"-", TTypedNumber::NoNumber, 0},
        {"1.2.3", TTypedNumber::NoNumber, 0},
        {huge + "x", TTypedNumber::NoNumber, 0},
        {"inf", TTypedNumber::NoNumber, 0},
        {"nan", TTypedNumber::NoNumber, 0},
    };
    for (const TCase &c : cases) {
        double value = 77;
        EXPECT_EQ(CheckTypedNumber(c.text, -1, 2, value), c.check) << c.text;
        // Unlike ParseCoordText, this check leaves the caller's value alone when it refuses, so 77
        // must still be there.
        EXPECT_EQ(value, c.check == TTypedNumber::Ok ? c.value : 77) << c.text;
    }
    // The last argument is the number of decimals, so 0 prints whole numbers without a point.
    EXPECT_EQ(RangeText(-1999.99999, 1999.99999, 5), "-1999.99999 .. 1999.99999");
    EXPECT_EQ(RangeText(-360, 360, 0), "-360 .. 360");
    EXPECT_EQ(OutOfRangeText("99999", "0 .. 1"), "'99999' is out of range (0 .. 1)");
}

TEST_F(ParseCoordTest, UnderAGermanLocaleThePointStaysTheDecimalSeparator) {
    // setlocale returns null and changes nothing when the locale is not installed, so the test is
    // skipped there.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale";
    double value = 0;
    const bool point = ParseCoordText("12.25", value);
    // The first result is copied because the second parse writes to the same variable.
    const double pointValue = value;
    const bool comma = ParseCoordText("12,25", value);
    // The locale belongs to the whole process, so it is set back before the checks and later tests
    // run under C again.
    std::setlocale(LC_ALL, "C");
    EXPECT_TRUE(point);
    EXPECT_EQ(pointValue, 12.25);
    EXPECT_FALSE(comma);
}

TEST_F(ParseCoordTest, RoundedToFiveDecimals) {
    double value = 0;
    // In units of the fifth decimal 0.123456 is 12345.6, which rounds to 12346, and -1.000004 is
    // -100000.4, which rounds to -100000. A refused text gives 0 here too.
    ASSERT_TRUE(ParseCoordRounded("0.123456", value));
    EXPECT_EQ(value, 0.12346);
    ASSERT_TRUE(ParseCoordRounded("-1.000004", value));
    EXPECT_EQ(value, -1.0);
    EXPECT_FALSE(ParseCoordRounded("x", value));
    EXPECT_EQ(value, 0);
}

TEST(KeyFilterTest, WhichKeysEachFilterLetsPass) {
    // Keys: Backspace, Enter, '5', '.', '-', 'a', '+', ' '.
    const char keys[] = {KeyBackspace, KeyEnter, '5', '.', '-', 'a', '+', ' '};
    struct TCase {
        const char *name;
        std::function<bool(char &)> filter;
        const char *passes; // one '1' or '0' per key above
    };
    const TCase cases[] = {
        {"number", [](char &k) { return FilterNumberKey(k, false); }, "11111000"},
        {"positive number", [](char &k) { return FilterNumberKey(k, true); }, "11110000"},
        {"integer", [](char &k) { return FilterIntegerKey(k, false); }, "11101000"},
        {"unsigned integer", [](char &k) { return FilterIntegerKey(k, true); }, "11100000"},
        {"E-parameter", [](char &k) { return FilterEparKey(k); }, "11100000"},
    };
    for (const TCase &c : cases)
        for (size_t i = 0; i < sizeof keys; ++i) {
            char key = keys[i];
            const bool passed = c.filter(key);
            EXPECT_EQ(passed, c.passes[i] == '1') << c.name << " key " << int(keys[i]);
            // A filter takes the key by reference and sets it to 0 when it refuses it, so both the
            // return value and the key are checked.
            EXPECT_EQ(key, passed ? keys[i] : 0) << c.name << " key " << int(keys[i]);
        }
}

TEST(KeyFilterTest, AnEditDropsTheKeysItsFilterRefusesAndEnterRunsItsAction) {
    QLineEdit edit;
    int enters = 0;
    TKeyFilter::Install(&edit, TKeyFilter::PositiveNumber, [&enters] { ++enters; });
    // The letters and the minus sign are dropped one by one as they are typed, which leaves 1.5 of
    // the six keys.
    QTest::keyClicks(&edit, "1a-.5x");
    EXPECT_EQ(edit.text(), "1.5");
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "1.");
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(enters, 1);
}

// ---- Confirm bar -----------------------------------------------------------------------------

class ConfirmBarTest : public MainFrmTest {
protected:
    // Runs the bar with the text and mode; `act` runs once it is up.
    int Ask(int mode, const std::function<void(TSystemDlgFrm &)> &act,
            const std::string &text = "Question?") {
        // ShowSystemDlg returns only when the bar has been answered, so the test's actions have to
        // run from a timer while it waits. The timer polls every 5 ms until the bar is visible,
        // and the function then returns the bar's answer, 1 for yes and 2 for no.
        TSystemDlgFrm &bar = *frm->SystemDlgFrm;
        auto *timer = new QTimer(frm.get());
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, timer, [&bar, timer, act] {
            if (!bar.isVisible())
                return;
            // The timer is stopped before act runs, so events handled during act cannot start it a
            // second time. deleteLater is needed because this code runs inside the timer's own
            // signal.
            timer->stop();
            timer->deleteLater();
            act(bar);
        });
        timer->start();
        return ShowSystemDlg(bar, text, mode);
    }
};

TEST_F(ConfirmBarTest, EnterAnswersYesAndEscapeNo) {
    WriteIni(false);
    Start();
    EXPECT_EQ(Ask(0, [](TSystemDlgFrm &bar) { QTest::keyClick(&bar, Qt::Key_Return); }), 1);
    EXPECT_EQ(Ask(0, [](TSystemDlgFrm &bar) { QTest::keyClick(&bar, Qt::Key_Escape); }), 2);
    EXPECT_EQ(Ask(0, [](TSystemDlgFrm &bar) { bar.CancelButton->click(); }), 2);
    // The distance edits belong to mode 1, the line cut, so a plain question must leave them
    // hidden.
    EXPECT_TRUE(frm->SystemDlgFrm->XEdit->isHidden());
    // Mode 2 is a bar with OK only.
    EXPECT_EQ(Ask(2,
                  [](TSystemDlgFrm &bar) {
                      EXPECT_TRUE(bar.CancelButton->isHidden());
                      bar.OkButton->click();
                  }),
              1);
}

TEST_F(ConfirmBarTest, ALongQuestionIsShownWhole) {
    // The longest question of the drawing page's trace parameters, with the widest height.
    const std::string question =
        "The remain height is set as-9999.99999,if remain height is not set properly, "
        "the workpiece may damage, are you sure?";
    WriteIni(false);
    Start();
    // The width of the window decides how much text fits, so the size is fixed before the question
    // is measured.
    frm->resize(1024, 768);
    frm->show();
    QFont shown;
    EXPECT_EQ(Ask(
                  0,
                  [&shown](TSystemDlgFrm &bar) {
                      auto *label = static_cast<TElideLabel *>(bar.MsgLabel);
                      EXPECT_FALSE(label->IsElided()) << label->ShownText().toStdString();
                      EXPECT_TRUE(bar.rect().contains(bar.OkButton->geometry()));
                      // The font is copied while the bar is up, because the next question sets the
                      // label's font anew.
                      shown = label->font();
                      bar.OkButton->click();
                  },
                  question),
              1);
    // A short question keeps the large type.
    QFont again;
    // Asking a short question after the long one shows that the smaller type is chosen for each
    // text and does not stick to the label.
    Ask(0, [&again](TSystemDlgFrm &bar) {
        again = bar.MsgLabel->font();
        bar.OkButton->click();
    });
    EXPECT_LT(shown.pointSize(), again.pointSize());
}

TEST_F(ConfirmBarTest, TheLineCutWritesItsProgramInInches) {
    WriteIni(false);
    Start();
    // Mode 1 shows the two distance edits. OK writes a small program with G91, so the typed values
    // are a relative move, printed with five decimals and with CR LF line ends.
    const int answer = Ask(1, [](TSystemDlgFrm &bar) {
        EXPECT_FALSE(bar.XEdit->isHidden());
        bar.XEdit->setText("1.5");
        bar.YEdit->setText("-0.25");
        bar.OkButton->click();
    });
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(folder.Read("Temp/fLine.iso"), "G92X0Y0\r\nG91\r\nG01X1.50000Y-0.25000\r\nM02\r\n");
}

TEST_F(ConfirmBarTest, ALibrarySetPutsItsLinesButTheThirdAndItsNumberIntoTheProgram) {
    WriteIni(false);
    Start();
    frm->SystemDlgFrm->ShowEparLibrary = [](std::vector<std::string> &lines) {
        // The third entry is left out whatever it holds; the other three go in ahead of G92 in
        // their order. The set's number E001 is then called between G91 and the motion.
        lines = {"(E-parameters)", "E001=4,2,12,6,100,0,7", "(skipped)", "H000=0"};
        return 1;
    };
    const int answer = Ask(1, [](TSystemDlgFrm &bar) {
        bar.FastLIBButton->click();
        bar.XEdit->setText("2");
        bar.YEdit->setText("0");
        bar.OkButton->click();
    });
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(folder.Read("Temp/fLine.iso"),
              "(E-parameters)\r\nE001=4,2,12,6,100,0,7\r\nH000=0\r\nG92X0Y0\r\nG91\r\n"
              "E001\r\nG01X2.00000Y0.00000\r\nM02\r\n");
}

TEST_F(ConfirmBarTest, TheLibraryButtonOpensTheLibraryHookAndReloadsAChangedUserLibrary) {
    WriteIni(false);
    Start();
    struct {
        int type = -1, mode = -1;
        std::string folder;
        bool inch = false;
    } asked;
    // The hook stands in for the library dialog and notes what it was asked with. The -1 defaults
    // show a hook that was not called. Its result 2 means that the user library was changed and
    // must be read again.
    frm->SetHooks.ShowEparLibrary = [&](int type, const std::string &appFolder, int mode, bool inch,
                                        std::vector<std::string> &lines) {
        asked = {type, mode, appFolder, inch};
        // The dialog saved a user row E051.
        WriteUserLibraryRow(51);
        lines = {"(MATERIAL:Cr12)", "(header)", "E000= 001", "E001=   001  ", "H001=0.00000   ", ""};
        return 2;
    };
    ASSERT_FALSE(MachineEparPort()->InLibrary(51));
    // The list is emptied so that a 051 found later can only have come from filling it again.
    frm->EparNames.clear();
    const int answer = Ask(1, [](TSystemDlgFrm &bar) {
        bar.FastLIBButton->click();
        bar.XEdit->setText("1");
        bar.YEdit->setText("0");
        bar.OkButton->click();
    });
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(asked.type, 7);
    EXPECT_EQ(asked.mode, 0);
    EXPECT_EQ(asked.folder, frm->AppFolder);
    EXPECT_EQ(asked.inch, GetInchMode());
    EXPECT_TRUE(MachineEparPort()->InLibrary(51));
    // The window's E-number list follows the reloaded library.
    EXPECT_NE(std::find(frm->EparNames.begin(), frm->EparNames.end(), "051"), frm->EparNames.end());
    // The third entry, E000, is left out again. The others keep their trailing spaces, and the
    // empty last entry becomes an empty line in the program.
    EXPECT_EQ(folder.Read("Temp/fLine.iso"),
              "(MATERIAL:Cr12)\r\n(header)\r\nE001=   001  \r\nH001=0.00000   \r\n\r\n"
              "G92X0Y0\r\nG91\r\nE001\r\nG01X1.00000Y0.00000\r\nM02\r\n");
}

TEST_F(ConfirmBarTest, TheLibraryIsReloadedOnlyWhenTheDialogSaysItChanged) {
    WriteIni(false);
    Start();
    const struct {
        int result, row;
        bool reloaded;
    } cases[] = {{1, 52, false}, {0, 53, false}, {-1, 54, true}, {2, 55, true}};
    for (const auto &c : cases) {
        TSetupDialogHooks hooks;
        hooks.ShowEparLibrary = [&](int, const std::string &, int, bool, std::vector<std::string> &) {
            WriteUserLibraryRow(c.row);
            return c.result;
        };
        std::vector<std::string> lines, numbers;
        EXPECT_EQ(ShowMachineEparLibrary(hooks, frm->AppFolder, 1, lines, numbers), c.result);
        EXPECT_EQ(MachineEparPort()->InLibrary(c.row), c.reloaded) << c.result;
        // The format pads to three digits, so row 52 is looked up as 052. The list of numbers
        // starts empty and must hold the new row exactly when the library was reloaded.
        const bool listed = std::find(numbers.begin(), numbers.end(), Format("%.3d", c.row)) != numbers.end();
        EXPECT_EQ(listed, c.reloaded) << c.result;
    }
}

TEST_F(ConfirmBarTest, NothingToCutAnswersNoAndABadNumberKeepsTheBarOnItsEdit) {
    WriteIni(false);
    Start();
    // Two zero distances give no move, so pressing OK is answered as no and no program file is
    // written.
    EXPECT_EQ(Ask(1,
                  [](TSystemDlgFrm &bar) {
                      bar.XEdit->setText("0");
                      bar.YEdit->setText("0");
                      bar.OkButton->click();
                  }),
              2);
    EXPECT_FALSE(folder.Exists("Temp/fLine.iso"));

    bool stayedOpen = false;
    QWidget *focused = nullptr;
    EXPECT_EQ(Ask(1,
                  [&](TSystemDlgFrm &bar) {
                      bar.XEdit->setText("1");
                      bar.YEdit->setText("abc");
                      bar.OkButton->click();
                      // Visibility and focus are read inside the action, while the bar is still
                      // up. The Cancel click after them is needed because a refused number keeps
                      // the bar open and Ask would otherwise not return.
                      stayedOpen = bar.isVisible();
                      focused = bar.focusWidget();
                      bar.CancelButton->click();
                  }),
              2);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(focused, frm->SystemDlgFrm->YEdit);
    EXPECT_FALSE(folder.Exists("Temp/fLine.iso"));
}

// Each distance of the line cut fed a value in range, each bound, values beyond the reach of any
// axis and text that is no number: a refused one is said, the bar stays open on its edit with the
// text as typed, and no program is written.
TEST_F(ConfirmBarTest, TheLineCutSaysAnyDistanceItRefuses) {
    WriteIni(false);
    Start();
    const std::string range = "(-393.70079 .. 393.70079)";
    struct TCase {
        const char *x, *y;
        std::string warning; // empty: taken
        int focused;         // 0 X, 1 Y
        const char *line;    // the motion line written
    } const cases[] = {
        {"1.5", "-0.25", "", 0, "G01X1.50000Y-0.25000"},
        {"393.70079", "-393.70079", "", 0, "G01X393.70079Y-393.70079"},
        {"0", "0.0001", "", 0, "G01X0.00000Y0.00010"},
        {"393.7008", "0", "'393.7008' is out of range " + range, 0, nullptr},
        {"99999999999", "1", "'99999999999' is out of range " + range, 0, nullptr},
        {"1", "-9999", "'-9999' is out of range " + range, 1, nullptr},
        {"1", "abc", "'abc' is not a valid floating point value", 1, nullptr},
        {"", "1", "'' is not a valid floating point value", 0, nullptr},
        {"1.2.3", "abc", "'1.2.3' is not a valid floating point value", 0, nullptr},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.x) + " " + c.y);
        // Each case starts without the file, so a program found afterwards was written by this
        // case and a refused one cannot pass or fail on an older file.
        std::filesystem::remove(folder.File("Temp/fLine.iso"));
        warnings.clear();
        bool stayedOpen = false;
        QWidget *focused = nullptr;
        QString x, y;
        const int answer = Ask(1, [&](TSystemDlgFrm &bar) {
            bar.XEdit->setText(c.x);
            bar.YEdit->setText(c.y);
            bar.OkButton->click();
            stayedOpen = bar.isVisible();
            focused = bar.focusWidget();
            x = bar.XEdit->text();
            y = bar.YEdit->text();
            // An accepted pair has already closed the bar, so Cancel is clicked just for the
            // refused ones, which would otherwise wait for ever.
            if (stayedOpen)
                bar.CancelButton->click();
        });
        // The comparison is with the whole list, so a refusal gives exactly one message. In the
        // last case both texts are bad, yet just X is reported and focused, because X is checked
        // first.
        EXPECT_EQ(warnings,
                  c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
        if (c.line) {
            EXPECT_EQ(answer, 1);
            EXPECT_EQ(folder.Read("Temp/fLine.iso"),
                      std::string("G92X0Y0\r\nG91\r\n") + c.line + "\r\nM02\r\n");
        } else {
            EXPECT_EQ(answer, 2);
            EXPECT_TRUE(stayedOpen);
            EXPECT_EQ(focused, c.focused == 0 ? frm->SystemDlgFrm->XEdit : frm->SystemDlgFrm->YEdit);
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(y, c.y);
            EXPECT_FALSE(folder.Exists("Temp/fLine.iso"));
        }
    }
}

// ---- Read-outs --------------------------------------------------------------------------------

TEST(LabelExTest, PaintsOnlyTheCellsThatChanged) {
    // The coordinate is in units of 1/25400 inch: -1234567 divided by 25400 is -48.605, padded to
    // ten characters.
    EXPECT_EQ(FormatCoor(-1234567), " -48.60500");
    // The result lists the positions where the new text differs from the old one, at most as many
    // as the third argument. Here the sign replaces a space at position 1. Cells past the end of
    // the new text are not counted, so 12 over ten stars gives 0 and 1.
    EXPECT_EQ(ChangedCells("  48.60500", " -48.60500", 10), std::vector<int>{1});
    EXPECT_EQ(ChangedCells("**********", "12", 10), (std::vector<int>{0, 1}));
    EXPECT_EQ(ChangedCells("", "123", 2), (std::vector<int>{0, 1}));

    TLabelEx label("Readout", nullptr);
    label.SetDecimal(5);
    label.resize(200, 30);
    label.SetCaption(FormatCoor(1234567));
    label.show();
    // Painting is counted, so the window must be on screen before the counts mean anything.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    label.RedrawAll();
    EXPECT_EQ(label.LastPaintedCells(), 10);
    EXPECT_EQ(label.Cache(), "  48.60500");
    // One unit more is 48.60504, so a single digit changes. Going on to -48.60500 changes that
    // digit back and adds the sign, which makes two cells.
    label.SetCaption(FormatCoor(1234568));
    label.repaint();
    EXPECT_EQ(label.LastPaintedCells(), 1);
    EXPECT_EQ(label.Cache(), "  48.60504");
    label.SetCaption(FormatCoor(-1234567));
    label.repaint();
    EXPECT_EQ(label.LastPaintedCells(), 2);
    EXPECT_EQ(label.Cache(), " -48.60500");
    // A new number of decimals paints every cell again.
    label.SetDecimal(4);
    // The cache is filled with stars, which match no character of a reading, so the next paint
    // finds all nine cells changed.
    EXPECT_EQ(label.Cache(), std::string(9, '*'));
    label.repaint();
    EXPECT_EQ(label.LastPaintedCells(), 9);
}

TEST(CoorUnitTest, FramesOfTheRunReadouts) {
    const std::pair<int, TReadoutFrame> cutTags[] = {
        {0, TReadoutFrame::Unchanged},       {1, TReadoutFrame::Machine}, {2, TReadoutFrame::CutWithStart},
        {3, TReadoutFrame::CutWithoutStart}, {4, TReadoutFrame::Work},    {8, TReadoutFrame::Work},
        {9, TReadoutFrame::Unchanged}};
    for (const auto &[tag, frame] : cutTags)
        EXPECT_EQ(RunCutFrameOfTag(tag), frame) << tag;
    // The large read-out numbers its frames differently: tag 2 is the cut without the start and
    // tag 3 with it, the reverse of the cut page's tags, so the two mappings cannot be shared.
    const std::pair<int, TReadoutFrame> largeTags[] = {{1, TReadoutFrame::Machine},
                                                       {2, TReadoutFrame::CutWithoutStart},
                                                       {3, TReadoutFrame::CutWithStart},
                                                       {4, TReadoutFrame::Work},
                                                       {5, TReadoutFrame::Unchanged}};
    for (const auto &[tag, frame] : largeTags)
        EXPECT_EQ(RunLargeFrameOfTag(tag), frame) << tag;
}

TEST(CoorUnitTest, CutRelativeValuesAndWhatShowsWithoutACut) {
    TReadoutSources s;
    s.Position = {100000, 200000, 30, 40, 5000};
    s.ProgramStart = {1, 2, 0, 0, 0};
    // With no cut there is nothing to measure from, so the frame with the start shows the
    // program's start point and the one without it shows zeros. The machine frame does not depend
    // on a cut.
    EXPECT_EQ(ReadoutValues(TReadoutFrame::CutWithStart, s), s.ProgramStart);
    EXPECT_EQ(ReadoutValues(TReadoutFrame::CutWithoutStart, s), TAxisCoor{});
    EXPECT_EQ(ReadoutValues(TReadoutFrame::Machine, s), s.Position);

    s.Cut = {true, {90000, 150000, 10, 20, 1000}, 700, 800, 7, 8};
    // X is 100000 - 90000 - 7 = 9993 and Y is 200000 - 150000 - 8 = 49992, while the other axes
    // are plain differences. The frame with the start adds 700 and 800, giving 10693 and 50792.
    EXPECT_EQ(ReadoutValues(TReadoutFrame::CutWithoutStart, s), (TAxisCoor{9993, 49992, 20, 20, 4000}));
    EXPECT_EQ(ReadoutValues(TReadoutFrame::CutWithStart, s), (TAxisCoor{10693, 50792, 20, 20, 4000}));
    // Values far apart are held at the 32-bit limits, not wrapped.
    s.Position.X = INT32_MAX;
    s.Cut.StartRecord.X = INT32_MIN;
    // The true difference is 4294967295, about twice what 32 bits with a sign can hold.
    EXPECT_EQ(ReadoutValues(TReadoutFrame::CutWithoutStart, s).X, INT32_MAX);
    // For the simulation X is 1000 + 100 - 10 = 1090 and Y is 2000 + 200 - 20 = 2180; the
    // remaining axes pass through.
    EXPECT_EQ(SimulationReadout({1000, 2000, 3, 4, 5}, 100, 200, 10, 20), (TAxisCoor{1090, 2180, 3, 4, 5}));
}

TEST(CoorUnitTest, TheAngleShownInTheTitleBar) {
    const struct {
        double angle;
        bool shown;
        // Angles above 270 are shown as negative, so 270.5 becomes -89.5 while 270 stays. Angles
        // within a thousandth of a full turn, from either side, count as no rotation and are not
        // shown.
        double value;
    } cases[] = {{300, true, -60},   {270, true, 270},     {270.5, true, -89.5}, {0, false, 0},
                 {0.0009, false, 0}, {359.9995, false, 0}, {45, true, 45}};
    for (const auto &c : cases) {
        double shown = 0;
        EXPECT_EQ(ShownRotateAngle(c.angle, shown), c.shown) << c.angle;
        if (c.shown) {
            EXPECT_DOUBLE_EQ(shown, c.value) << c.angle;
        }
    }
}

TEST_F(MainFrmTest, IncReadoutsShowZeroWithoutACutAndTheCutsOffsetWithOne) {
    WriteIni(true);
    Start();
    frm->actRunCutCoorSwitchMenuItemClickExecute(3);
    EXPECT_EQ(frm->CoorTypeSwitchButton->text(), " Inc Coor");
    for (TLabelEx *label : frm->RunCutCoorLabels)
        EXPECT_EQ(label->Caption(), "   0.00000");

    auto cut = std::make_unique<TFakeCut>(calls, 0);
    // The start is set before the cut is moved into the window, since the local pointer is empty
    // afterwards. It lies 25400 units, one inch, before the current X of 100000, so the relative
    // read-outs show 1.00000 and the absolute one 100000 / 25400 = 3.93701.
    cut->StartRecord = {100000 - 25400, 150000, 0, 0, 0};
    frm->RunCutThread = std::move(cut);
    SetCutRunning(true);
    frm->UpdateCoordinateDisplays(frm->CurrentPosition());
    EXPECT_EQ(frm->RunCutCoorLabels[0]->Caption(), "   1.00000");
    EXPECT_EQ(frm->CutSmallPartCoor[0]->Caption(), "   1.00000");
    EXPECT_EQ(frm->CutSmallAbsCoor[0]->Caption(), "   3.93701");
    // The running state is set back before the window is torn down.
    SetCutRunning(false);
}

TEST_F(MainFrmTest, UpdatingTheDisplaysOverwritesUnconfirmedMoveEntries) {
    WriteIni(true);
    Start();
    // These texts are typed but not confirmed. The refresh must replace them with the position in
    // the absolute edit and with zero in the distance edit.
    frm->MoveACEdits[0]->setText("9.9");
    frm->MoveADEdits[1]->setText("1");
    frm->UpdateCoordinateDisplays(frm->CurrentPosition());
    EXPECT_EQ(frm->MoveACEdits[0]->text(), "3.93701");
    EXPECT_EQ(frm->MoveADEdits[1]->text(), "0.00000");
    EXPECT_EQ(frm->MoveCoorLabels[1]->Caption(), "   5.90551");
}

TEST_F(MainFrmTest, AFrameChosenFromTheRunMenuIsCurrentEverywhere) {
    WriteIni(true);
    Start();
    // Frame 3 gets an origin one inch before the current X, so its read-outs can be told from
    // those of frame 1, which show 3.93701.
    SetUserCoorOrigin({100000 - 25400, 150000, 0, 0, 0}, 3);
    // Three numberings meet here: the run menu's item 5 is work frame 3, its button tag is the
    // index plus one, 6, and the frame menu counts from 0, so the same frame is item 2 there.
    frm->RunCutCoorSwitchMenuItems[5]->trigger();
    EXPECT_EQ(GetCurrentUserCoor(), 3);
    EXPECT_EQ(frm->MainWinWorkCoorPanelTag, 3);
    EXPECT_EQ(frm->CoorTypeSwitchButtonTag, 6);
    EXPECT_TRUE(frm->WorkCoorMenuItems[2]->isChecked());
    EXPECT_TRUE(frm->RunCutCoorSwitchMenuItems[5]->isChecked());
    EXPECT_EQ(frm->CoorRotateBtn->text(), "R3");
    for (QWidget *w :
         std::initializer_list<QWidget *>{frm->MainWinWorkCoorButton, frm->MoveWinWorkCoorButton,
                                          frm->CoorTypeSwitchButton, frm->CutSmallWorkCoorButton})
        EXPECT_EQ(static_cast<QToolButton *>(w)->text(), " Work Coor 3");
    EXPECT_EQ(frm->MoveEndCoorLabel->text(), " Work Coor 3");
    EXPECT_EQ(frm->MainWinUserCoors[0]->Caption(), "   1.00000");
    EXPECT_EQ(frm->RunCutCoorLabels[0]->Caption(), "   1.00000");

    // The frame menu does the same.
    frm->WorkCoorMenuItems[0]->trigger();
    EXPECT_EQ(GetCurrentUserCoor(), 1);
    EXPECT_TRUE(frm->RunCutCoorSwitchMenuItems[3]->isChecked());
    EXPECT_EQ(frm->MainWinUserCoors[0]->Caption(), "   3.93701");
}

TEST_F(MainFrmTest, RotationAnglesAndTheRotationSwitch) {
    WriteIni(true);
    Start();
    SetUserRotateAngle(2, 300);
    SetUserRotateAngle(3, 270);
    SetUserRotateAngle(4, 0);
    // Frame 4 has its rotation switched on with an angle of 0. Choosing the frame must switch it
    // off, and a click on the button must not bring it back, since there is no angle to turn by.
    SetUserRotateOn(4, true);

    frm->actWorkCoorIndexMenuClickExecute(2);
    EXPECT_FALSE(frm->ShowAngleLabel->isHidden());
    EXPECT_EQ(frm->ShowAngleLabel->text(), "-60.000");
    EXPECT_FALSE(frm->CoorRotateBtn->isChecked());
    // The reading is kept so that the check after the click proves the switch changes the
    // coordinates and not just the button.
    const std::string unrotated = frm->MainWinUserCoors[0]->Caption();
    QTest::mouseClick(frm->CoorRotateBtn, Qt::LeftButton);
    EXPECT_TRUE(frm->CoorRotateBtn->isChecked());
    EXPECT_TRUE(GetUserRotateOn(2));
    EXPECT_NE(frm->MainWinUserCoors[0]->Caption(), unrotated);

    frm->actWorkCoorIndexMenuClickExecute(3);
    EXPECT_EQ(frm->ShowAngleLabel->text(), "270.000");

    frm->actWorkCoorIndexMenuClickExecute(4);
    EXPECT_TRUE(frm->ShowAngleLabel->isHidden());
    EXPECT_FALSE(GetUserRotateOn(4));
    QTest::mouseClick(frm->CoorRotateBtn, Qt::LeftButton);
    EXPECT_FALSE(frm->CoorRotateBtn->isChecked());
    EXPECT_FALSE(GetUserRotateOn(4));
}

TEST_F(MainFrmTest, RecentFilesAndTheControllerModel) {
    WriteIni(false);
    Start();
    AddRecentFile("C:\\Jobs\\A.ISO");
    AddRecentFile("C:\\Jobs\\B.ISO");
    // The last file added comes first, and places without a file show an empty text.
    frm->ShowRecentFiles();
    EXPECT_EQ(frm->RecentFiles[0]->text(), "C:\\Jobs\\B.ISO");
    EXPECT_EQ(frm->RecentFiles[1]->text(), "C:\\Jobs\\A.ISO");
    EXPECT_EQ(frm->RecentFiles[2]->text(), "");
    EXPECT_EQ(frm->ControllerLabel->text(), "PVM2");
}

} // namespace
