// The trace-parameter page on a parent widget of its own, driven as an operator drives it.
#include "mainwindow/vexa/TraceParaUnit.h"

#include "cadcam/VexaUnit.h"
#include "drawing/VexaGlobals.h"
#include "machine/Global.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include "common/TempFolder.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The E-parameter library's answer in its trace mode for that many cuts and offsets.
std::vector<std::string> LibraryLines(const std::vector<std::string> &offsets) {
    // The first three lines are fixed, and CUTNUM:2 in the head stays 2 for any number of offsets.
    // The cut number the tests expect comes from the position of the "H" line instead: one offset
    // puts it at index 4, which gives 4 - 3 = 1 cut.
    std::vector<std::string> lines = {"(MATERIAL:Cr12 THICKNESS:40 WIRE:0.18 FLUSH:1 MODE:A CUTNUM:2)",
                                      "(     W_Sp   I_Max   Pul_On    P_Ratio   Voltage   Auxiliary  Speed)",
                                      "E000= 001    002    012    006    000    001   007"};
    std::string h;
    for (size_t k = 1; k <= offsets.size(); ++k) {
        lines.push_back("E00" + std::to_string(k) + "=   003    004    015    006    100    000    008");
        h += "H00" + std::to_string(k) + "=" + offsets[k - 1] + "   ";
    }
    lines.push_back(h);
    lines.push_back("");
    // The offsets stand one to a line after the empty line, two places behind the "H" line. With
    // two offsets the list is three fixed lines, E001 and E002, "H" at index 5, the empty line at
    // 6 and the offsets at 7 and 8.
    lines.insert(lines.end(), offsets.begin(), offsets.end());
    return lines;
}

// Holds a page whose hooks are replaced by recorders, so a test reads what Apply or Cancel did
// from the calls list, in order. The option file is looked for under the temporary folder, and the
// values handed over are read from vexa and from the Trace globals. The constructor does not load
// the page: a test that wants loaded defaults calls InitTraceParaPage itself, the others start
// from the design-time state.
class TraceParaPageTest : public ::testing::Test {
protected:
    // The unit mode is global and several tests switch it, so the value found here is kept for the
    // destructor to put back.
    TraceParaPageTest() : inchBefore_(GetInchMode()) {
        SetInchMode(false);
        VexaAppPath = folder.Path();
        // These four values are static and outlive a test. Starting from -1 shows whether Apply
        // handed anything over: a refused Apply must leave -1, an accepted one replaces it.
        TVexa::SetRemainHeight(-1);
        TVexa::SetRemainWidth(-1);
        TVexa::SetOverCutPause(-1);
        TVexa::SetCutPause(-1);
        parent.resize(1000, 560);
        page = new TTraceParaPage(&parent);
        page->Vexa = &vexa;
        // The lambda reads answer when it is called, so a test can switch between yes and no from
        // one click to the next.
        page->Hooks.Ask = [this](const std::string &text) {
            questions.push_back(text);
            calls.push_back("Ask");
            return answer;
        };
        // Warnings go into the same list as the other hooks, which lets a test tell a refusal
        // before the question from one after it.
        page->Hooks.WarningBox = [this](const std::string &text) { calls.push_back("Warning " + text); };
        page->Hooks.ShowDrawPage = [this] { calls.push_back("ShowDrawPage"); };
        page->Hooks.StartTrace = [this] { calls.push_back("StartTrace"); };
    }
    ~TraceParaPageTest() override {
        SetInchMode(inchBefore_);
        // The path is global too; clearing it keeps later tests from using this test's folder.
        VexaAppPath.clear();
    }
    // The window shown and active, as the operator sees it (clicks, focus rules).
    void SetUp() override {
        parent.show();
        parent.activateWindow();
        // Without an active window hasFocus would be false and the rules that run on leaving an
        // edit could not be tested.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
    }
    // A click on the button's left part (a check box's indicator, a push button's inside).
    void Click(QAbstractButton *button) {
        // The centre of a wide check box can lie beyond its caption, where Qt does not count a
        // click as a hit.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }
    // Replaces an edit's text as typed keys (through its key filter).
    void Type(QLineEdit *edit, const char *keys) {
        edit->setFocus();
        edit->selectAll();
        // Backspace removes the selected text even when keys is empty; Type(edit, "") relies on
        // this to clear the edit.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QString::fromLatin1(keys));
    }
    std::string Written(const char *key) const {
        return TIniFile(OptionFileName()).ReadString("Trace_Last", key, "<none>");
    }
    // Gives the section as "key=value" lines in file order, so a comparison covers the order of
    // the keys as well as their values.
    std::vector<std::string> Section() const {
        return TIniFile(OptionFileName()).ReadSectionValues("Trace_Last");
    }
    static std::string Text(const QLabel *label) { return label->text().toStdString(); }
    static std::string Text(const QLineEdit *edit) { return edit->text().toStdString(); }

    TTempFolder folder;
    QWidget parent;
    TTraceParaPage *page = nullptr;
    TVexa vexa;
    // Yes unless a test says otherwise, so that Apply runs through to StartTrace.
    bool answer = true;
    // The texts asked are kept apart because calls notes just "Ask" for a question.
    std::vector<std::string> questions, calls;

private:
    bool inchBefore_;
};

TEST_F(TraceParaPageTest, LoadingWithoutOptionFileGivesTheDefaults) {
    // A leftover adjustment that loading has to put back to 0, checked further down.
    page->OffsetDeltaEdit->setText("5");
    page->InitTraceParaPage();
    // Row 0 is the head, row 1 the column captions, row 2 E000 and rows 3 to 8 E001 to E006. The
    // captions are there even with nothing loaded.
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(Text(page->EparStrLabels[i]), i == 1 ? "(     W_Sp   I_Max   Pul_On    P_Ratio   Voltage   "
                                                         "Auxiliary  Speed)"
                                                       : "")
            << i;
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(Text(page->OffsetLabels[k]), "");
        EXPECT_EQ(Text(page->TapOffLabels[k]), "");
    }
    EXPECT_EQ(Text(page->CutNumLabel), "4");
    // The cut number, 4 by default, is also the upper limit of both spin edits. They are disabled
    // because the blanking die is off.
    for (QSpinBox *box : {page->HoriNum, page->TaperNum}) {
        EXPECT_EQ(box->value(), 1);
        EXPECT_EQ(box->minimum(), 1);
        EXPECT_EQ(box->maximum(), 4);
        EXPECT_FALSE(box->isEnabled());
    }
    EXPECT_FALSE(page->FloatCheckBox->isChecked());
    EXPECT_TRUE(page->NoTaperRB->isChecked());
    EXPECT_FALSE(page->TaperDegEdit->isEnabled());
    EXPECT_FALSE(page->CutDownCheckBox->isEnabled());
    EXPECT_EQ(Text(page->HighEdit), "0");
    EXPECT_EQ(Text(page->WidthEdit), "0");
    EXPECT_EQ(Text(page->OffsetDeltaEdit), "0");
    // Loading replaces the design-time choice, which is 1.
    EXPECT_EQ(page->PrgModeItems->checkedId(), 0);
    // A zero width: the cut pause may be chosen, its distance not yet.
    EXPECT_TRUE(page->IsLeftCutCheckBox->isEnabled());
    EXPECT_FALSE(page->LeftCutWidthEdit->isEnabled());
    EXPECT_FALSE(page->EnoughCutEdit->isEnabled());
    EXPECT_FALSE(page->PauseCheckBox->isChecked()); // its key is read, with 0 as its default
    EXPECT_EQ(page->CutInMode(), 1);
}

TEST_F(TraceParaPageTest, ApplyWritesTheSectionInItsOrderAndHandsTheValuesOver) {
    page->InitTraceParaPage();
    // Two offsets make the cut number 2, so in the written section Epar1 and Epar2 have data and
    // Epar3 to Epar6 are empty.
    page->FillTraceParaFromLibrary(LibraryLines({"150", "120"}));
    page->ModeGroupItems->button(2)->setChecked(true);
    page->PrgModeItems->button(1)->setChecked(true);
    Click(page->LeftTaperRB);
    page->TaperDegEdit->setText("1.5");
    // Set before the scrapless click on purpose: that click puts the height back to 0, which is
    // why the question says 0.00000 and the file has High=0.
    page->HighEdit->setText("0.3");
    Click(page->NoScrCheckBox);
    page->StepEdit->setText("0.35");
    // An empty width is written as "0", and Last is then 0 as well.
    page->WidthEdit->setText("");
    Click(page->SameProcCheckBox);
    Click(page->TraceParaOkButton);

    // The question comes before anything is written, then the draw page is shown, and the trace
    // starts last.
    EXPECT_EQ(calls, (std::vector<std::string>{"Ask", "ShowDrawPage", "StartTrace"}));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "The remain height is set as   0.00000,if remain height is not set properly, the "
                            "workpiece may damage, are you sure?");
    // The order is part of what is checked: Offset5 and Offset6 come after TapOff1 to TapOff4, not
    // next to Offset4. EparLData repeats the E000 row under the number E007. Number keys are
    // written for unused cuts too, with empty data. Step is there because scrapless is on, and the
    // blanking die's HoriNum, TaperNum and CutDownMode are absent.
    const std::vector<std::string> golden = {
        "Head=(MATERIAL:Cr12 THICKNESS:40 WIRE:0.18 FLUSH:1 MODE:A CUTNUM:2)",
        "EparFNum=E000",
        "EparFData=E000= 001    002    012    006    000    001   007",
        "Epar1Num=E001",
        "Epar1Data=E001=   003    004    015    006    100    000    008",
        "Epar2Num=E002",
        "Epar2Data=E002=   003    004    015    006    100    000    008",
        "Epar3Num=E003",
        "Epar3Data=",
        "Epar4Num=E004",
        "Epar4Data=",
        "Epar5Num=E005",
        "Epar5Data=",
        "Epar6Num=E006",
        "Epar6Data=",
        "EparLNum=E007",
        "EparLData=E000= 001    002    012    006    000    001   007",
        "Offset1=150",
        "Offset2=120",
        "Offset3=",
        "Offset4=",
        "TapOff1=",
        "TapOff2=",
        "TapOff3=",
        "TapOff4=",
        "Offset5=",
        "Offset6=",
        "TapOff5=",
        "TapOff6=",
        "CodeMode=1",
        "FloatValue=0",
        "CutNumber=2",
        "CutJump=0",
        "FinishCut=0",
        "NoCLPause=0",
        "CLG00=0",
        "BackToStart=0",
        "IsM01Pause=0",
        "IsLeftCut=0",
        "CodeStyle=1",
        "Step=0.35",
        "Taper=51",
        "SameRadius=0",
        "SameRadData=0",
        "Degree=1.5",
        "High=0",
        "Width=0",
        "EnoughCut=0",
        "LeftCutWidth=0",
        "Last=0",
        "MachType=1",
        "FirstCutPause=1",
    };
    EXPECT_EQ(Section(), golden);
    // Scrapless machining set both remain values to 0 before the empty texts were normalised.
    EXPECT_EQ(TraceRemainHeight, 0.0);
    EXPECT_EQ(TraceRemainWidth, 0.0);
    EXPECT_EQ(TraceOverCutPause, 0.0);
    EXPECT_EQ(TraceCutPause, 0.0);
    // Mode button 2 gives CutInMode 2 and CutInPointMode 1; button 0 gives 0 for both, as a later
    // test shows.
    EXPECT_EQ(vexa.CutInMode, 2);
    EXPECT_EQ(vexa.CutInPointMode, 1);
    // The controller has 1 from the SameProcCheckBox click while the file says SameRadius=0: that
    // click does not set the file's key of the same name.
    EXPECT_EQ(vexa.SameRadius, 1);
}

TEST_F(TraceParaPageTest, KeysNotWrittenAgainKeepTheirValues) {
    page->InitTraceParaPage();
    page->FillTraceParaFromLibrary(LibraryLines({"150", "120", "100"}));
    // Taper has to be on first, since it enables the blanking die's check box, which in turn
    // enables the two spin edits.
    Click(page->RightTaperRB);
    Click(page->CutDownCheckBox);
    // Three offsets set the upper limit to 3, so this value is just within the range and is not
    // cut down.
    page->HoriNum->setValue(3);
    page->TaperNum->setValue(2);
    Click(page->CutDownMode2);
    Click(page->TraceParaOkButton);
    EXPECT_EQ(Written("CodeStyle"), "2");
    EXPECT_EQ(Written("HoriNum"), "3");
    EXPECT_EQ(Written("TaperNum"), "2");
    // The second mode button is stored as 1, so the stored value counts from zero.
    EXPECT_EQ(Written("CutDownMode"), "1");
    // The taper codes are 50 for none, 51 for left and 52 for right.
    EXPECT_EQ(Written("Taper"), "52");

    // Scrapless wins over the blanking die: the die's keys are not written again.
    Click(page->NoScrCheckBox);
    page->StepEdit->setText("0.4");
    // Differs from the stored 3, so a write of HoriNum by the second Apply would show below.
    page->HoriNum->setValue(1);
    Click(page->TraceParaOkButton);
    EXPECT_EQ(Written("CodeStyle"), "1");
    EXPECT_EQ(Written("Step"), "0.4");
    EXPECT_EQ(Written("HoriNum"), "3");
    EXPECT_EQ(Written("CutDownMode"), "1");
    // The keys stay where the first write put them.
    const std::vector<std::string> keys = TIniFile(OptionFileName()).ReadSection("Trace_Last");
    // The first Apply wrote no Step, and its section ended with MachType and FirstCutPause. The
    // new key is appended behind them, two places after MachType, and not put where a fresh
    // section has it, after CodeStyle.
    EXPECT_EQ(std::find(keys.begin(), keys.end(), "Step") - keys.begin(),
              std::find(keys.begin(), keys.end(), "MachType") - keys.begin() + 2);
}

TEST_F(TraceParaPageTest, LastIsZeroOnlyForAWidthOfExactlyZero) {
    // Last depends on the text and not on its number: "0.0" and "00" are zero as numbers and still
    // give 1.
    const struct {
        const char *Width;
        const char *Last;
    } cases[] = {{"0", "0"}, {"0.0", "1"}, {"00", "1"}, {"0.2", "1"}};
    for (const auto &c : cases) {
        page->WidthEdit->setText(c.Width);
        Click(page->TraceParaOkButton);
        EXPECT_EQ(Written("Last"), c.Last) << c.Width;
        EXPECT_EQ(Written("Width"), c.Width);
    }
}

TEST_F(TraceParaPageTest, ApplyAsksFirstAndANoChangesNothing) {
    // A height that is no number is said before the question and kept for the operator to mend.
    page->HighEdit->setText("1.2.3");
    Click(page->TraceParaOkButton);
    EXPECT_EQ(Text(page->HighEdit), "1.2.3");
    EXPECT_EQ(calls, std::vector<std::string>{"Warning Input data error!"});
    calls.clear();

    answer = false;
    page->HighEdit->setText("12.5");
    Click(page->TraceParaOkButton);
    EXPECT_EQ(calls, std::vector<std::string>{"Ask"});
    // The height is padded to nine characters, so 12.50000 follows two blanks where 0.00000
    // follows three. The first 38 characters end with the comma.
    EXPECT_EQ(questions.back().substr(0, 38), "The remain height is set as  12.50000,");
    // A No leaves no file behind and the remain height at the fixture's -1.
    EXPECT_FALSE(FileExists(OptionFileName()));
    EXPECT_EQ(TraceRemainHeight, -1.0);

    answer = true;
    page->WidthEdit->setText("0.15");
    page->ModeGroupItems->button(0)->setChecked(true);
    Click(page->TraceParaOkButton);
    // The first "Ask" is from the refused click; calls was not cleared in between.
    EXPECT_EQ(calls, (std::vector<std::string>{"Ask", "Ask", "ShowDrawPage", "StartTrace"}));
    EXPECT_EQ(TraceRemainHeight, 12.5);
    EXPECT_EQ(TraceRemainWidth, 0.15);
    EXPECT_EQ(vexa.CutInMode, 0);
    EXPECT_EQ(vexa.CutInPointMode, 0);
}

TEST_F(TraceParaPageTest, AValueThatIsNoNumberWritesAndStartsNothing) {
    struct TCase {
        QLineEdit *Edit;
        const char *Text;
    };
    // The first three are malformed numbers. The last two carry a line break, which in an ini file
    // would begin a new section or a new key.
    const TCase cases[] = {{page->WidthEdit, "1..2"},
                           {page->EnoughCutEdit, "0.1.5"},
                           {page->LeftCutWidthEdit, "."},
                           {page->RadEdit, "1\n[Option]"},
                           {page->StepEdit, "0.2\rX=1"}};
    for (const TCase &c : cases) {
        page->HighEdit->setFocus(); // the rules of leaving the width edit have run
        calls.clear();
        // Set to 0 while mode button 2, chosen below, would hand over 1. A 0 after the click
        // therefore proves that Apply stopped before the handover.
        page->Vexa->SetCutInPointMode(0);
        const QString before = c.Edit->text();
        // A disabled edit cannot take the focus, and the focus on the wrong field is part of what
        // is checked.
        c.Edit->setEnabled(true);
        c.Edit->setText(QString::fromLatin1(c.Text));
        page->FinishCutCheckBox->setChecked(true);
        page->ModeGroupItems->button(2)->setChecked(true);
        Click(page->TraceParaOkButton);
        // Said before the question.
        EXPECT_EQ(calls, (std::vector<std::string>{"Warning Input data error!"})) << c.Text;
        EXPECT_TRUE(c.Edit->hasFocus()) << c.Text;
        EXPECT_FALSE(FileExists(OptionFileName())) << c.Text;
        EXPECT_EQ(TraceRemainWidth, -1.0);
        EXPECT_EQ(vexa.CutInPointMode, 0);
        // Puts the old text back, so that the next case is refused for its own field and not for
        // this one.
        c.Edit->setText(before);
    }
}

TEST_F(TraceParaPageTest, AnOptionFileThatCannotBeWrittenIsSaidSoAndStartsNothing) {
    calls.clear();
    // Makes saving fail as on a full disk. The hook is global, so it is removed right after the
    // click, before any check that could end the test.
    SetSaveFaultHook([](size_t) { return ENOSPC; });
    Click(page->TraceParaOkButton);
    SetSaveFaultHook(nullptr);
    // The typed values are good, so the question is asked first and the failure appears on
    // writing. The draw page is not shown and no trace starts.
    EXPECT_EQ(calls, (std::vector<std::string>{"Ask", "Warning Cannot write file \"" + OptionFileName() + "\"."}));
    EXPECT_FALSE(FileExists(OptionFileName()));
}

TEST_F(TraceParaPageTest, ALibraryLineWithALineBreakIsRefused) {
    std::vector<std::string> lines = LibraryLines({"150"});
    // Written as it stands, this head would put a section of its own, with a cut number, into the
    // option file.
    lines[0] = "(MATERIAL:x\r\n[Trace_1]\r\nCutNumber=9)";
    page->FillTraceParaFromLibrary(lines);
    Click(page->TraceParaOkButton);
    // Library text is refused after the question, unlike typed values, which are refused before
    // it.
    EXPECT_EQ(calls, (std::vector<std::string>{"Ask", "Warning Input data error!"}));
    EXPECT_FALSE(FileExists(OptionFileName()));
}

TEST_F(TraceParaPageTest, ANegativeWidthBecomesTheOverCutPauseDistance) {
    page->InitTraceParaPage();
    // Finish cut and cut pause are both on before the width is typed, so the checks below can see
    // the negative width take them away.
    Click(page->FinishCutCheckBox);
    Click(page->IsLeftCutCheckBox);
    page->LeftCutWidthEdit->setText("0.3");
    Type(page->WidthEdit, "-0.5x");
    EXPECT_EQ(Text(page->WidthEdit), "-0.5"); // the filter drops what is no number key
    page->HighEdit->setFocus();               // the edit is left
    // The distance is the width without its sign: -0.5 gives 0.5.
    EXPECT_EQ(Text(page->EnoughCutEdit), "0.5");
    EXPECT_TRUE(page->EnoughCutEdit->isEnabled() && page->EnoughCutLabel->isEnabled());
    // The focus was sent to the height edit, but the rules of leaving the width move it on to the
    // distance they have just opened.
    EXPECT_TRUE(page->EnoughCutEdit->hasFocus());
    EXPECT_FALSE(page->IsLeftCutCheckBox->isChecked() || page->IsLeftCutCheckBox->isEnabled());
    EXPECT_FALSE(page->LeftCutWidthEdit->isEnabled());
    EXPECT_EQ(Text(page->LeftCutWidthEdit), "0");
    EXPECT_FALSE(page->FinishCutCheckBox->isChecked());
    // This edit's key filter refuses a minus sign, although the width edit takes one.
    QTest::keyClicks(page->EnoughCutEdit, "-");
    EXPECT_EQ(Text(page->EnoughCutEdit), "0.5");

    // Even after this click Apply writes FinishCut=0, because the width is negative.
    Click(page->FinishCutCheckBox);
    Click(page->TraceParaOkButton);
    EXPECT_EQ(Written("Width"), "-0.5");
    EXPECT_EQ(Written("EnoughCut"), "0.5");
    EXPECT_EQ(Written("FinishCut"), "0");
    EXPECT_EQ(Written("Last"), "1");
    // The width is handed over with its sign, and the distance beside it as a positive number.
    EXPECT_EQ(TraceRemainWidth, -0.5);
    EXPECT_EQ(TraceOverCutPause, 0.5);

    // Enter runs the rules too: a positive width closes both pause distances.
    Type(page->WidthEdit, "0.2");
    QTest::keyClick(page->WidthEdit, Qt::Key_Return);
    EXPECT_EQ(Text(page->EnoughCutEdit), "0");
    EXPECT_FALSE(page->EnoughCutEdit->isEnabled() || page->IsLeftCutCheckBox->isEnabled());
    // An emptied width becomes "0" on Enter. The sign decides which pause is open: negative opens
    // the over-cut distance, zero the cut pause, and a positive width neither.
    Type(page->WidthEdit, "");
    QTest::keyClick(page->WidthEdit, Qt::Key_Return);
    EXPECT_EQ(Text(page->WidthEdit), "0");
    EXPECT_TRUE(page->IsLeftCutCheckBox->isEnabled());
}

TEST_F(TraceParaPageTest, G00CutInAlwaysPausesWithM00) {
    // The box is checked by design, so it is cleared first; otherwise the check after the G00
    // click would pass without the rule.
    page->PauseCheckBox->setChecked(false);
    Click(page->g00CheckBox);
    EXPECT_TRUE(page->PauseCheckBox->isChecked());
    // The rule runs both ways: taking the pause off takes G00 off too. Putting the pause back on
    // does not bring G00 back.
    Click(page->PauseCheckBox);
    EXPECT_FALSE(page->g00CheckBox->isChecked());
    Click(page->PauseCheckBox);
    EXPECT_FALSE(page->g00CheckBox->isChecked());
}

TEST_F(TraceParaPageTest, TaperAndBlankingDieControlsFollowTheirSwitches) {
    Click(page->LeftTaperRB);
    EXPECT_TRUE(page->TaperDegEdit->isEnabled() && page->TaperCheckBox->isEnabled() &&
                page->CutDownCheckBox->isEnabled());
    // Taper opens the blanking die's check box but not its cut numbers, which wait for that box to
    // be checked.
    EXPECT_FALSE(page->HoriNum->isEnabled());
    Click(page->CutDownCheckBox);
    for (QWidget *w :
         std::initializer_list<QWidget *>{page->HoriNum, page->TaperNum, page->CutDownMode1,
                                          page->CutDownMode2, page->HoriLabel, page->TaperNumLabel})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    Click(page->CutDownCheckBox);
    EXPECT_FALSE(page->HoriNum->isEnabled() || page->CutDownMode2->isEnabled());
    EXPECT_TRUE(page->CutDownCheckBox->isEnabled()); // taper is still on

    // These switches form a chain: taper enables TaperCheckBox, that enables SpecifyRadCheckBox,
    // and that the radius edit. Unchecking one clears and disables what follows it.
    Click(page->TaperCheckBox);
    EXPECT_TRUE(page->SpecifyRadCheckBox->isEnabled());
    Click(page->SpecifyRadCheckBox);
    EXPECT_TRUE(page->RadEdit->isEnabled());
    Click(page->TaperCheckBox);
    EXPECT_FALSE(page->SpecifyRadCheckBox->isChecked() || page->SpecifyRadCheckBox->isEnabled() ||
                 page->RadEdit->isEnabled());

    // Both branches are switched on again so that NoTaperRB has something to clear in each;
    // without this the checks below would pass on boxes already off.
    Click(page->CutDownCheckBox);
    Click(page->TaperCheckBox);
    Click(page->NoTaperRB);
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(page->CutDownCheckBox),
                               static_cast<QAbstractButton *>(page->TaperCheckBox),
                               static_cast<QAbstractButton *>(page->SpecifyRadCheckBox)})
        EXPECT_FALSE(b->isChecked() || b->isEnabled()) << b->objectName().toStdString();
    EXPECT_FALSE(page->TaperDegEdit->isEnabled() || page->TaperDegLabel->isEnabled() ||
                 page->HoriNum->isEnabled() || page->RadEdit->isEnabled());

    // Scrapless machining takes the remain height and width away.
    page->HighEdit->setText("0.2");
    Click(page->NoScrCheckBox);
    EXPECT_TRUE(page->StepEdit->isEnabled() && page->StepLabel->isEnabled());
    EXPECT_FALSE(page->HighEdit->isEnabled() || page->WidthEdit->isEnabled() ||
                 page->WidthLabel->isEnabled());
    // The height is set to 0 as well as disabled, so an old 0.2 cannot be handed over.
    EXPECT_EQ(Text(page->HighEdit), "0");
    Click(page->NoScrCheckBox);
    EXPECT_TRUE(page->HighEdit->isEnabled() && page->WidthEdit->isEnabled());
    EXPECT_FALSE(page->StepEdit->isEnabled());

    // Same circle same trace (and the M01 pause's click) goes to the controller at once.
    Click(page->SameProcCheckBox);
    EXPECT_EQ(vexa.SameRadius, 1);
    // Changes the controller behind the page's back. SameProcCheckBox is still checked, so the M01
    // click hands its state over again and the value returns to 1.
    vexa.SetSameRadius(0);
    Click(page->IsM01PauseCheckBox);
    EXPECT_EQ(vexa.SameRadius, 1);
}

TEST_F(TraceParaPageTest, LoadingRunsTheRulesOfWhatItSets) {
    // The section name is in lower case here, and STEP in upper case further down: names are found
    // whatever their case. The values are chosen to meet the rules, such as TaperNum=5 against
    // CutNumber=2, and G00 together with its pause.
    folder.Write("System/Option.ini",
                 "[trace_last]\r\nOffset1=150\r\nOffset2=130\r\nCutNumber=2\r\nTaper=51\r\nDegree=2\r\n"
                 "CodeStyle=2\r\nHoriNum=2\r\nTaperNum=5\r\nCutDownMode=1\r\nCLG00=1\r\nNoCLPause=1\r\n"
                 "Width=0.00005\r\nIsLeftCut=1\r\nLeftCutWidth=0.7\r\nFloatValue=1\r\nCodeMode=1\r\n");
    // Must not survive the load. If it did, the Apply below would write 150 - 5 = 145 instead of
    // 150.
    page->OffsetDeltaEdit->setText("-5");
    page->LastParaButton->click();
    EXPECT_EQ(Text(page->OffsetLabels[0]), "150");
    // The tags hold the offsets as whole micrometres, apart from the captions the operator sees.
    EXPECT_EQ(page->OffsetLabelTags[1], 130);
    EXPECT_EQ(Text(page->OffsetDeltaEdit), "0");
    EXPECT_TRUE(page->LeftTaperRB->isChecked() && page->TaperDegEdit->isEnabled());
    EXPECT_EQ(Text(page->TaperDegEdit), "2");
    EXPECT_TRUE(page->CutDownCheckBox->isChecked() && page->HoriNum->isEnabled());
    EXPECT_EQ(page->HoriNum->value(), 2);
    EXPECT_EQ(page->TaperNum->value(), 2); // held to the cut number
    EXPECT_TRUE(page->CutDownMode2->isChecked());
    EXPECT_TRUE(page->g00CheckBox->isChecked() && page->PauseCheckBox->isChecked());
    // Within 0.0001 of zero counts as zero when loading: the cut pause distance is open.
    EXPECT_TRUE(page->IsLeftCutCheckBox->isChecked() && page->LeftCutWidthEdit->isEnabled());
    EXPECT_EQ(Text(page->LeftCutWidthEdit), "0.7");
    EXPECT_TRUE(page->FloatCheckBox->isChecked());
    EXPECT_EQ(page->PrgModeItems->checkedId(), 1);

    // Applying again adds no adjustment that the stored offsets already hold.
    Click(page->TraceParaOkButton);
    EXPECT_EQ(Written("Offset1"), "150");

    // This file leaves out most keys, so what the first load switched on has to go back to its
    // default and not stay as it was. Taper=50 also closes the blanking die.
    folder.Write("System/Option.ini", "[Trace_Last]\r\nCodeStyle=1\r\nSTEP=0.45\r\nTaper=50\r\n");
    page->LastParaButton->click();
    EXPECT_TRUE(page->NoScrCheckBox->isChecked() && page->StepEdit->isEnabled());
    EXPECT_EQ(Text(page->StepEdit), "0.45");
    EXPECT_TRUE(page->NoTaperRB->isChecked());
    EXPECT_FALSE(page->CutDownCheckBox->isChecked() || page->CutDownCheckBox->isEnabled());
    EXPECT_FALSE(page->IsLeftCutCheckBox->isChecked() || page->LeftCutWidthEdit->isEnabled());
    EXPECT_EQ(Text(page->LeftCutWidthEdit), "0");
}

TEST_F(TraceParaPageTest, OffsetsAreMicrometreSumsShownInTheOperatorsUnit) {
    SetInchMode(true);
    page->FillTraceParaFromLibrary(LibraryLines({"0.00500", "0.00300"}));
    // 0.005 inch times 25400 is 127 micrometres; 0.003 inch is 76.2, rounded to 76.
    EXPECT_EQ(page->OffsetLabelTags[0], 127);
    EXPECT_EQ(page->OffsetLabelTags[1], 76);
    EXPECT_EQ(Text(page->OffsetLabels[0]), "0.00500");
    Type(page->OffsetDeltaEdit, "0.001");
    QTest::keyClick(page->OffsetDeltaEdit, Qt::Key_Return);
    // The adjustment is rounded before it is added: 0.001 inch is 25.4, so 25 micrometres. 127 +
    // 25 = 152 gives 0.00598 inch and 76 + 25 = 101 gives 0.00398, not the 0.00600 and 0.00400 a
    // sum in inches would give.
    EXPECT_EQ(Text(page->OffsetLabels[0]), "0.00598");
    EXPECT_EQ(Text(page->OffsetLabels[1]), "0.00398");
    EXPECT_EQ(Text(page->OffsetLabels[2]), ""); // beyond the cut number

    SetInchMode(false);
    page->FillTraceParaFromLibrary(LibraryLines({"150"}));
    // A new library list puts the adjustment back to 0, so an old one is not added to new offsets.
    EXPECT_EQ(Text(page->OffsetDeltaEdit), "0");
    page->OffsetDeltaEdit->setText("-5");
    page->ApplyOffsetDelta();
    EXPECT_EQ(Text(page->OffsetLabels[0]), "145");
    page->OffsetDeltaEdit->setText("10");
    page->ApplyOffsetDelta();
    EXPECT_EQ(Text(page->OffsetLabels[0]), "160"); // relative to the base, not to the caption
}

TEST(TraceParaUnit, OffsetConversions) {
    const bool before = GetInchMode();
    // In inches the text is multiplied by 25400 and rounded, so 0.001 becomes 25 and comes back as
    // 0.00098. In millimetre mode the text is a whole number of micrometres, and "0.15" gives 0.
    // Text that is no number gives 0, and a value too large for 32 bits is held at INT32_MAX.
    const struct {
        bool Inch;
        const char *Text;
        int32_t Um;
        const char *Back;
    } cases[] = {
        {true, "0.00500", 127, "0.00500"},
        {true, "0.001", 25, "0.00098"},
        {true, "x", 0, "0"},
        {true, "0.000001", 0, "0"},
        {true, "-0.01", -254, "-0.01000"},
        {true, "99999999", INT32_MAX, ""},
        {false, "150", 150, "150"},
        {false, "0.15", 0, "0"},
        {false, "-7", -7, "-7"},
        {false, "99999999999", INT32_MAX, "2147483647"},
    };
    for (const auto &c : cases) {
        SetInchMode(c.Inch);
        EXPECT_EQ(OffsetTextToUm(c.Text), c.Um) << c.Text;
        // An empty Back means that the way back is not checked for this case.
        if (*c.Back) {
            EXPECT_EQ(UmToOffsetText(c.Um), c.Back) << c.Text;
        }
    }
    SetInchMode(true);
    // 2 / 25400 is 0.00008, below the limit and shown as "0"; 3 / 25400 is 0.00012 and is shown.
    EXPECT_EQ(UmToOffsetText(2), "0"); // within 0.0001 inch of zero
    EXPECT_EQ(UmToOffsetText(3), "0.00012");
    // This test has no fixture to restore the unit mode, so it does so itself.
    SetInchMode(before);
}

TEST(TraceParaUnit, LibraryLinesGiveRowsCutsAndOffsets) {
    // The rows end at the "H" line or at the end of the list, and the cut number is that index
    // less three, not below zero. "H" at index 1 gives no cut, and then the "5" after it is not
    // taken as an offset. With eight offsets "H" is at index 11: eight cuts are counted, but the
    // rows stop at nine and the offsets at six.
    const struct {
        std::vector<std::string> Lines;
        size_t Rows;
        int Cuts;
        int Offsets;
    } cases[] = {
        {LibraryLines({"150", "120"}), 5, 2, 2},
        {LibraryLines({"150"}), 4, 1, 1},                                    // "H" at index 4: one cut
        {{"head", "H001=1", "", "5"}, 1, 0, 0},                              // "H" at index 1: no cut
        {{"head", "header", "E000", "E001", "E002"}, 5, 2, 0},               // no "H": no offsets
        {{"head", "header", "E000", "E001", "E002", "H", ""}, 5, 2, 0},      // no offset lines
        {{"head", "header", "E000", "E001", "E002", "H", "", "7"}, 5, 2, 1}, // one of two
        {LibraryLines({"1", "2", "3", "4", "5", "6", "7", "8"}), 9, 8, 6},   // six labels only
        {{}, 0, 0, 0},
        {{"", "", "", "", "h"}, 5, 2, 0}, // only an upper-case "H" ends the rows
    };
    for (const auto &c : cases) {
        const TTraceLibraryFill fill = ReadTraceLibraryLines(c.Lines);
        EXPECT_EQ(fill.Rows.size(), c.Rows) << c.Lines.size();
        EXPECT_EQ(fill.CutCount, c.Cuts) << c.Lines.size();
        // HasOffset tells a cut without an offset line from one that has a value, so its true
        // entries are the offsets really read.
        EXPECT_EQ(std::count(fill.HasOffset.begin(), fill.HasOffset.end(), true), c.Offsets)
            << c.Lines.size();
    }
    const TTraceLibraryFill fill = ReadTraceLibraryLines(LibraryLines({"150", "120"}));
    // Offsets count from zero, so index 1 is the second cut. Its row is at index 4, behind the
    // three leading lines and E001.
    EXPECT_EQ(fill.Offsets[1], "120");
    EXPECT_EQ(fill.Rows[4], "E002=   003    004    015    006    100    000    008");
}

TEST_F(TraceParaPageTest, ALibraryListSetsTheCutNumberAndSpinEdits) {
    page->FillTraceParaFromLibrary(LibraryLines({"150"}));
    EXPECT_EQ(Text(page->CutNumLabel), "1");
    EXPECT_EQ(Text(page->EparStrLabels[3]), "E001=   003    004    015    006    100    000    008");
    EXPECT_EQ(Text(page->EparStrLabels[4]), "");
    EXPECT_EQ(Text(page->OffsetLabels[0]), "150");
    EXPECT_EQ(Text(page->OffsetLabels[1]), "");
    // The limit follows the new cut number down as well as up.
    EXPECT_EQ(page->HoriNum->maximum(), 1);

    page->FillTraceParaFromLibrary(LibraryLines({"150", "140", "130"}));
    EXPECT_EQ(page->HoriNum->maximum(), 3);
    // A library list puts the taper cuts at the cut number, here 3, whereas loading without an
    // option file gives 1.
    EXPECT_EQ(page->TaperNum->value(), 3);

    // "H" at index 1 gives a cut number of 0. The spin edits still keep 1 as both minimum and
    // maximum, so stepping up changes nothing, and the earlier offset's tag is cleared to 0.
    page->FillTraceParaFromLibrary({"head", "H001=150", "", "150"});
    EXPECT_EQ(Text(page->CutNumLabel), "0");
    EXPECT_EQ(Text(page->EparStrLabels[0]), "head");
    EXPECT_EQ(page->HoriNum->value(), 1);
    EXPECT_EQ(page->HoriNum->maximum(), 1);
    EXPECT_EQ(page->OffsetLabelTags[0], 0);
    page->HoriNum->stepUp();
    EXPECT_EQ(page->HoriNum->value(), 1);

    // Twenty cuts: six rows and offsets shown, the whole number written.
    std::vector<std::string> many(20, "100");
    page->FillTraceParaFromLibrary(LibraryLines(many));
    EXPECT_EQ(Text(page->CutNumLabel), "20");
    EXPECT_EQ(Text(page->OffsetLabels[5]), "100");
    Click(page->TraceParaOkButton);
    // "H" stands at index 23 here, and 23 - 3 = 20 is written in full although six offsets are
    // shown.
    EXPECT_EQ(Written("CutNumber"), "20");
}

TEST_F(TraceParaPageTest, TheLibraryButtonFillsOnAChoice) {
    const struct {
        int Result;
        bool Fills;
    } cases[] = {{1, true}, {2, true}, {0, false}, {-1, false}};
    for (const auto &c : cases) {
        // A mark the page would not write itself; if it is still there, the list was not filled
        // in.
        page->CutNumLabel->setText("x");
        page->Hooks.ShowEparLibrary = [&](std::vector<std::string> &lines) {
            // The lines are handed back for every result, so the returned number alone decides:
            // above zero fills the page, 0 and -1 leave it as it was.
            lines = LibraryLines({"150", "120"});
            return c.Result;
        };
        Click(page->VexaEparLibButton);
        EXPECT_EQ(Text(page->CutNumLabel), c.Fills ? "2" : "x") << c.Result;
    }
}

TEST_F(TraceParaPageTest, CancelWritesNothing) {
    Click(page->TraceParaCancelButton);
    // Cancel shows the draw page without a question and does not start the trace.
    EXPECT_EQ(calls, std::vector<std::string>{"ShowDrawPage"});
    EXPECT_FALSE(FileExists(OptionFileName()));
}

TEST_F(TraceParaPageTest, DesignTimeState) {
    // Nothing has been loaded here, so these are the values the page is built with. Some differ
    // after a load: the checked PrgModeItems id goes from 1 to 0 and the height from 0.2 to 0.
    EXPECT_EQ(page->CutInMode(), 1);
    EXPECT_EQ(page->PrgModeItems->checkedId(), 1);
    EXPECT_EQ(Text(page->HighEdit), "0.2");
    EXPECT_EQ(Text(page->StepEdit), "0.2");
    EXPECT_EQ(page->OffsetDeltaEdit->maxLength(), 8);
    EXPECT_TRUE(page->FloatCheckBox->isChecked() && page->PauseCheckBox->isChecked() &&
                page->FirstCutEndStopCheckBox->isChecked());
    EXPECT_TRUE(page->CutDownMode1->isChecked());
    EXPECT_FALSE(page->EparStrLabels[2]->isVisible());
    EXPECT_FALSE(page->StepEdit->isEnabled() || page->EnoughCutEdit->isEnabled() ||
                 page->CutDownCheckBox->isEnabled());
    EXPECT_EQ(parent.findChild<QPushButton *>("TraceParaOkButton")->text(), "Apply");
    EXPECT_EQ(parent.findChild<QLabel *>("StepLabel")->text(), QString::fromUtf8("Step："));
}

} // namespace

// ---- Typed values against the ranges a wire path can have ----

// Every typed value of the page against the range of its field, in the drawing's unit: a value the
// range takes is written as typed; one outside it, or text that is no number, is said (the text
// kept, the focus on it) before the question, and nothing is written or handed over.
TEST_F(TraceParaPageTest, TypedValuesAreCheckedAgainstTheRangeOfTheirField) {
    enum TSwitch { None, Taper, Radius, Scrapless, OverCut, CutPause };
    struct TCase {
        bool Inch;
        QLineEdit *Edit;
        TSwitch Needs; // what enables the field
        const char *Key;
        const char *Typed;
        std::string Said; // empty: taken
    };
    // Builds the whole message expected, with the typed text quoted as it was typed and the limits
    // in the unit of the drawing.
    const auto out = [](const std::string &typed, const char *range) {
        return "'" + typed + "' is out of range (" + range + ")";
    };
    const std::string noNumber = "Input data error!";
    // The limits themselves are taken, and the cases beside them lie just outside. Lengths go up
    // to 1000 mm or 40 inches. The width may be negative, and the step has a lower limit of its
    // own, 0.1 mm or 0.004 inch. The offset adjustment is in whole micrometres in a millimetre
    // drawing, so 12.5 counts as no number there, while 1000 micrometres are 0.03937 inch in the
    // other unit.
    const TCase cases[] = {
        {false, page->HighEdit, None, "High", "0", ""},
        {false, page->HighEdit, None, "High", "1000", ""},
        {false, page->HighEdit, None, "High", "-0.1", out("-0.1", "0 .. 1000")},
        {false, page->HighEdit, None, "High", "1000.1", out("1000.1", "0 .. 1000")},
        {false, page->HighEdit, None, "High", "1.2.3", noNumber},
        {true, page->HighEdit, None, "High", "40", ""},
        {true, page->HighEdit, None, "High", "40.5", out("40.5", "0 .. 40")},
        {false, page->WidthEdit, None, "Width", "-1000", ""},
        {false, page->WidthEdit, None, "Width", "1000", ""},
        {false, page->WidthEdit, None, "Width", "-1000.5", out("-1000.5", "-1000 .. 1000")},
        {true, page->WidthEdit, None, "Width", "41", out("41", "-40 .. 40")},
        {false, page->EnoughCutEdit, OverCut, "EnoughCut", "1000", ""},
        {false, page->EnoughCutEdit, OverCut, "EnoughCut", "1000.5", out("1000.5", "0 .. 1000")},
        {false, page->LeftCutWidthEdit, CutPause, "LeftCutWidth", "0.5", ""},
        {false, page->LeftCutWidthEdit, CutPause, "LeftCutWidth", "2000", out("2000", "0 .. 1000")},
        {false, page->LeftCutWidthEdit, CutPause, "LeftCutWidth", "-5", out("-5", "0 .. 1000")},
        {false, page->TaperDegEdit, Taper, "Degree", "45", ""},
        {false, page->TaperDegEdit, Taper, "Degree", "45.5", out("45.5", "0 .. 45")},
        {false, page->TaperDegEdit, Taper, "Degree", "-1", out("-1", "0 .. 45")},
        {false, page->TaperDegEdit, Taper, "Degree", "abc", noNumber},
        {false, page->TaperDegEdit, None, "Degree", "99", ""}, // taper off: not used, written as it stands
        {false, page->RadEdit, Radius, "SameRadData", "0.5", ""},
        {false, page->RadEdit, Radius, "SameRadData", "1001", out("1001", "0 .. 1000")},
        {false, page->StepEdit, Scrapless, "Step", "0.1", ""},
        {false, page->StepEdit, Scrapless, "Step", "0.05", out("0.05", "0.1 .. 1000")},
        {true, page->StepEdit, Scrapless, "Step", "0.004", ""},
        {true, page->StepEdit, Scrapless, "Step", "0.003", out("0.003", "0.004 .. 40")},
        {false, page->OffsetDeltaEdit, None, "Offset1", "-1000", ""},
        {false, page->OffsetDeltaEdit, None, "Offset1", "1000", ""},
        {false, page->OffsetDeltaEdit, None, "Offset1", "1001", out("1001", "-1000 .. 1000")},
        {false, page->OffsetDeltaEdit, None, "Offset1", "99999999", out("99999999", "-1000 .. 1000")},
        {false, page->OffsetDeltaEdit, None, "Offset1", "12.5", noNumber},
        {true, page->OffsetDeltaEdit, None, "Offset1", "0.03937", ""},
        {true, page->OffsetDeltaEdit, None, "Offset1", "1e12", out("1e12", "-0.03937 .. 0.03937")},
        {true, page->OffsetDeltaEdit, None, "Offset1", "99999999", out("99999999", "-0.03937 .. 0.03937")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Key) + " " + c.Typed + (c.Inch ? " inch" : " mm"));
        // Removes the file of the case before, so that FileExists speaks for this case alone.
        std::remove(OptionFileName().c_str());
        SetInchMode(c.Inch);
        TVexa::SetRemainHeight(-1);
        // Comes after the unit is set, because the offset text is converted in the current unit.
        // It also gives each case the same base, 150 or 127 micrometres.
        page->FillTraceParaFromLibrary(LibraryLines({c.Inch ? "0.00500" : "150"}));
        (c.Needs == Taper || c.Needs == Radius ? page->LeftTaperRB : page->NoTaperRB)->setChecked(true);
        // Set after the taper and before the radius box, in the order in which each switch enables
        // the next.
        page->TaperCheckBox->setChecked(c.Needs == Radius);
        page->SpecifyRadCheckBox->setChecked(c.Needs == Radius);
        page->NoScrCheckBox->setChecked(c.Needs == Scrapless);
        // Every other field gets a value its range takes, so a refusal can come from the field
        // under test alone. The step is set apart because 0 is below its lower limit.
        for (QLineEdit *edit : {page->HighEdit, page->WidthEdit, page->EnoughCutEdit, page->LeftCutWidthEdit,
                                page->TaperDegEdit, page->RadEdit, page->OffsetDeltaEdit})
            edit->setText("0");
        page->StepEdit->setText("0.2");
        // Takes the focus away from the edits, so that finding it on the wrong field later is the
        // work of Apply.
        page->TraceParaCancelButton->setFocus();
        if (c.Needs == OverCut) {
            page->WidthEdit->setText("-1"); // left: the over-cut pause distance is asked for
            // Called directly because setText does not run the rules of leaving the edit.
            page->WidthEditExit();
        }
        page->IsLeftCutCheckBox->setChecked(c.Needs == CutPause);
        // The taper angle is excepted for the "99" case, where taper is off and the edit is
        // disabled on purpose.
        ASSERT_TRUE(c.Edit->isEnabled() || c.Edit == page->TaperDegEdit);
        c.Edit->setText(QString::fromLatin1(c.Typed));
        calls.clear();
        Click(page->TraceParaOkButton);

        EXPECT_EQ(Text(c.Edit), c.Typed); // never changed into another value
        if (!c.Said.empty()) {
            EXPECT_EQ(calls, std::vector<std::string>{"Warning " + c.Said});
            EXPECT_TRUE(c.Edit->hasFocus());
            EXPECT_FALSE(FileExists(OptionFileName()));
            EXPECT_EQ(TraceRemainHeight, -1.0);
            continue;
        }
        EXPECT_EQ(calls, (std::vector<std::string>{"Ask", "ShowDrawPage", "StartTrace"}));
        if (c.Edit == page->OffsetDeltaEdit) {
            // The adjustment goes into the offset written, in the operator's unit.
            const double um = c.Inch ? 127 + std::nearbyint(StrToFloat(c.Typed) * 25400) : 150 + StrToFloat(c.Typed);
            // With 150 as the base, -1000 gives -850, so a negative result is written too. In
            // inches 0.03937 is 1000 micrometres, and 127 + 1000 = 1127 is written as 0.04437.
            EXPECT_EQ(Written("Offset1"), UmToOffsetText(int64_t(um)));
        } else {
            // The typed text is written as it stands and not as a reformatted number.
            EXPECT_EQ(Written(c.Key), c.Typed);
        }
    }
}

// Offset Adjust typed and left: a value out of range leaves the offsets as they were and says so;
// "1e12" typed in an inch drawing is 112 inches (the key filter takes no 'e'), out of range too.
TEST_F(TraceParaPageTest, OffsetAdjustOutOfRangeLeavesTheOffsetsAndSaysSo) {
    for (const bool inch : {false, true}) {
        SetInchMode(inch);
        page->FillTraceParaFromLibrary(LibraryLines({inch ? "0.00500" : "150", inch ? "0.00450" : "140"}));
        // The captions before any typing; a refused adjustment must leave both as they are.
        const std::string first = Text(page->OffsetLabels[0]), second = Text(page->OffsetLabels[1]);
        // "1e12" is 112 micrometres in a millimetre drawing, within the range.
        for (const char *keys : {"99999999", inch ? "1e12" : "1001"}) {
            SCOPED_TRACE(std::string(keys) + (inch ? " inch" : " mm"));
            calls.clear();
            Type(page->OffsetDeltaEdit, keys);
            // Read back from the edit because the key filter may have dropped a key: "1e12" is
            // shown as "112", and the message quotes what is shown.
            const std::string shown = Text(page->OffsetDeltaEdit);
            page->HighEdit->setFocus(); // the edit is left
            const std::string range = inch ? "-0.03937 .. 0.03937" : "-1000 .. 1000";
            EXPECT_EQ(calls, std::vector<std::string>{"Warning '" + shown + "' is out of range (" + range + ")"});
            EXPECT_EQ(Text(page->OffsetDeltaEdit), shown);
            // The focus had gone to the height edit and is brought back to the value that needs
            // mending.
            EXPECT_TRUE(page->OffsetDeltaEdit->hasFocus());
            EXPECT_EQ(Text(page->OffsetLabels[0]), first);
            EXPECT_EQ(Text(page->OffsetLabels[1]), second);
        }
        calls.clear();
        // A good value still works after the refusals and counts from the original base: 150 - 5 =
        // 145, or 127 + 25 = 152 micrometres, shown as 0.00598.
        Type(page->OffsetDeltaEdit, inch ? "0.001" : "-5");
        QTest::keyClick(page->OffsetDeltaEdit, Qt::Key_Return);
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(Text(page->OffsetLabels[0]), inch ? "0.00598" : "145");
    }
}

// The blanking die's vertical and taper cuts take typed numbers within the cut number.
TEST_F(TraceParaPageTest, BlankingDieCutsTakeTypedNumbers) {
    // Four offsets make 4 the upper limit, which leaves 3 inside and 7 outside.
    page->FillTraceParaFromLibrary(LibraryLines({"150", "140", "130", "120"}));
    Click(page->LeftTaperRB);
    page->CutDownCheckBox->setChecked(true);
    ASSERT_TRUE(page->HoriNum->isEnabled());
    for (QSpinBox *box : {page->HoriNum, page->TaperNum}) {
        box->setFocus();
        // With the old number selected the typed digit replaces it; otherwise it would be added to
        // the digits already there.
        box->selectAll();
        QTest::keyClicks(box, "3");
        EXPECT_EQ(box->value(), 3);
        box->selectAll();
        QTest::keyClicks(box, "7"); // above the cut number: the key is refused
        EXPECT_EQ(box->value(), 3);
    }
    page->TaperDegEdit->setText("1.5");
    Click(page->TraceParaOkButton);
    // The refused 7 has left no trace: the file has the last number accepted.
    EXPECT_EQ(Written("HoriNum"), "3");
    EXPECT_EQ(Written("TaperNum"), "3");
}
