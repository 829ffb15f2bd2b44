// The drawing option pages driven as an operator drives them, on a real controller.
#include "mainwindow/vexa/DrawOptForm.h"

#include "cadcam/VexaUnit.h"
#include "machine/Global.h"
#include "mainwindow/frame/MainFrm.h"
#include "mainwindow/frame/QtUtil.h"
#include "mainwindow/vexa/DrawOptUnit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Drives the drawing option page with real mouse clicks and key presses and compares what its
// widgets show with what the controller holds. A test usually picks a mode, which brings up that
// mode's option sheet, then clicks items of its groups or types values, and presses Apply or
// Cancel. Values typed into an edit end up in a panel, and the panels and groups are what Apply
// hands to the controller. The two callbacks set in the constructor record which command Apply
// asked for and how often the draw page was called for. Each test gets a new controller, window
// and page, so no choice carries over between tests.
class DrawOptPageTest : public ::testing::Test {
protected:
    // The callbacks are set before the window is shown, so they are in place before the first
    // click. The window must also be active before a test runs, because a widget in an inactive
    // window never reports the focus, and the input tests check it.
    DrawOptPageTest() {
        window.resize(1000, 560);
        page = std::make_unique<TDrawOptPage>(&window, v);
        // The line type is read before the command runs, so the record shows whether Apply had set
        // it by then. The command comes from the mode table and really starts on the controller,
        // which lets tests check v.Command as well.
        page->StartModeCommand = [this](int mode) {
            started.push_back({mode, v.GetLineType()});
            (v.*DrawOptModeOf(mode)->Command)();
        };
        page->ShowDrawPage = [this] { ++drawPageShown; };
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // A wrong name fails the test with that name in the message, but the check is not fatal and
    // null is returned to the caller.
    template <class W> W *Find(const QString &name) const {
        W *w = window.findChild<W *>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    // The radio buttons are found by object name, built from group and index: group "LineTypeRG"
    // with item 1 gives "LineTypeRGItem1".
    QRadioButton *Item(const char *group, int item) const {
        return Find<QRadioButton>(QStringLiteral("%1Item%2").arg(QLatin1String(group)).arg(item));
    }
    void ClickItem(const char *group, int item) { QTest::mouseClick(Item(group, item), Qt::LeftButton); }
    // A mode button is a toggle: clicking the one that is down lets it up and leaves the page
    // without a mode, so a repeated call is not a no-op.
    void ClickMode(int tag) { QTest::mouseClick(page->ModeButtons[size_t(tag)], Qt::LeftButton); }
    // Opens the value's input with its button, types over the text and presses Enter.
    void Type(int tag, const QString &text) {
        QTest::mouseClick(page->InputButtons[size_t(tag)], Qt::LeftButton);
        QLineEdit *edit = page->InputEdits[size_t(tag)];
        // A fatal check in a helper leaves just the helper; the calling test goes on after it.
        ASSERT_FALSE(edit->isHidden());
        edit->selectAll();
        // The old text is deleted separately so that an empty text can be entered: typing an empty
        // string over a selection would leave the selection in place.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // The panel holds the accepted value, which can differ from the text last typed into the edit.
    QString Panel(int tag) const { return page->InputPanels[size_t(tag)]->text(); }
    // Tests the widget's own hidden flag, not isVisible(), so the answer does not depend on
    // whether the sheets around it are showing. A name without a sheet counts as not shown.
    bool Shown(const char *name) const { return !page->Sheet(name) ? false : !page->Sheet(name)->isHidden(); }
    bool GroupShown(const char *name) const { return !page->Group(name)->isHidden(); }
    QWidget *Current(TPageControl *control) const { return control->ActivePage(); }

    // One call of StartModeCommand, with the controller's line type as it was at that moment.
    struct TStart {
        int Mode;
        int LineType;
    };
    // The declaration order matters: members are destroyed in reverse, so the page goes first,
    // while the window that owns the widgets and the controller it was given still exist.
    TVexa v;
    QWidget window;
    std::unique_ptr<TDrawOptPage> page;
    std::vector<TStart> started;
    // Raised by Apply and by Cancel alike, so it tells that the option page was left, not that
    // options were handed over.
    int drawPageShown = 0;
};

TEST_F(DrawOptPageTest, StartsWithTheCentreLinePageAndStartValues) {
    EXPECT_TRUE(page->ModeButtons[0]->isChecked());
    EXPECT_EQ(page->VexaDrawOptLabel->text(), QStringLiteral("(Center line)"));
    EXPECT_EQ(Current(page->VexaOptPageControl), page->Sheet("CenterLineOptTabSheet"));
    EXPECT_EQ(Panel(14), QStringLiteral("0.2"));
    EXPECT_EQ(Panel(31), QStringLiteral("890"));
    EXPECT_EQ(WidgetColor(page->InputPanels[0]), VclColor(0xFFBF80));
    EXPECT_TRUE(page->InputEdits[0]->isHidden());
    EXPECT_FALSE(GroupShown("LineModeRG"));
    EXPECT_FALSE(GroupShown("ParaLineTPOrTLRG"));
    // These two groups start on their second item, so a test that wants to see a change has to
    // choose item 0 first.
    EXPECT_EQ(page->Group("VexaMoveOptBox")->ItemIndex(), 1);
    EXPECT_EQ(page->Group("LineIsContRG")->ItemIndex(), 1);
    EXPECT_EQ(Current(page->ArcOptPageControl), nullptr); // no page
}

TEST_F(DrawOptPageTest, OtherTagsAndKeysDoNothing) {
    // 12 is one past the last mode used here, -1 is below the first, and 32 is one past the last
    // value tag, 31. The key call uses 13, the code of Enter, so that it is the tag 40 that makes
    // it do nothing.
    page->ShowDrawOptionPage(12);
    page->ShowDrawOptionPage(-1);
    page->DrawOptionInput(32);
    page->VexaOptionEditKey(13, 40);
    EXPECT_EQ(page->VexaDrawOptLabel->text(), QStringLiteral("(Center line)"));
    QTest::mouseClick(page->InputButtons[0], Qt::LeftButton);
    // Here the tag is valid and its input is open, so the key alone decides: the button stays down
    // and the edit stays up.
    page->VexaOptionEditKey('5', 0);
    EXPECT_TRUE(page->InputButtons[0]->isChecked()) << "only Enter ends the input";
    EXPECT_FALSE(page->InputEdits[0]->isHidden());
    // The fixture deletes the page before its widgets: the open edit then loses the focus.
}

TEST_F(DrawOptPageTest, ApplyWithLineModeSetsTheLineTypeBeforeTheLineCommand) {
    ClickMode(1);
    ClickItem("LineTypeRG", 1);
    EXPECT_EQ(Current(page->LineOptPageControl), page->Sheet("ParallelLineTabSheet"));
    EXPECT_EQ(v.GetLineType(), 0) << "chosen, not yet applied";
    QTest::mouseClick(page->VexaDrawOptApplyButton, Qt::LeftButton);
    EXPECT_EQ(drawPageShown, 1);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].Mode, 1);
    // The type was still 0 just before the click and is 1 in the record taken ahead of the
    // command, so Apply must have set it in between.
    EXPECT_EQ(started[0].LineType, 1);
    EXPECT_EQ(v.Command, cmLine);
}

// The line type is chosen first and the mode changed afterwards, so the group still stands on item
// 1 when Apply runs. The controller must keep 0 because the mode in force is no longer the line.
TEST_F(DrawOptPageTest, ApplyWithArcModeLeavesTheLineType) {
    ClickMode(1);
    ClickItem("LineTypeRG", 1);
    ClickMode(2);
    EXPECT_FALSE(page->ModeButtons[1]->isChecked());
    EXPECT_EQ(page->VexaDrawOptLabel->text(), QStringLiteral("(Circular arc)"));
    QTest::mouseClick(page->VexaDrawOptApplyButton, Qt::LeftButton);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].Mode, 2);
    EXPECT_EQ(v.GetLineType(), 0);
    EXPECT_EQ(v.Command, cmArc);
}

TEST_F(DrawOptPageTest, OrthogonalShowsThePointLengthGroupAndLengthModeTheLengthPanel) {
    ClickMode(1);
    ClickItem("LineIsJustRG", 1);
    EXPECT_TRUE(GroupShown("LineModeRG"));
    EXPECT_FALSE(Shown("LineLenPanel"));
    EXPECT_EQ(v.LineOrthogonal, 1) << "at once";
    ClickItem("LineModeRG", 1);
    EXPECT_TRUE(Shown("LineLenPanel"));
    // Unlike Shown(), isVisible() also needs every parent to be showing, so this proves the
    // operator can really see the panel.
    EXPECT_TRUE(page->InputPanels[1]->isVisible());
    EXPECT_EQ(v.LineLengthMode, 1);
    // The length group still stands on item 1 here. Its panel must go all the same, because it
    // depends on both groups.
    ClickItem("LineIsJustRG", 0);
    EXPECT_FALSE(GroupShown("LineModeRG"));
    EXPECT_FALSE(Shown("LineLenPanel"));
    EXPECT_EQ(v.LineOrthogonal, 0);
    EXPECT_TRUE(started.empty());
}

TEST_F(DrawOptPageTest, StepAndContinueActWithoutApply) {
    ClickMode(1);
    // Item 1 is the start value, so item 0 comes first; each of the two clicks then changes the
    // controller's field.
    ClickItem("LineIsContRG", 0);
    EXPECT_EQ(v.LineContinue, 0);
    ClickItem("LineIsContRG", 1);
    EXPECT_EQ(v.LineContinue, 1);
    EXPECT_EQ(drawPageShown, 0);
    // Set by code, a group runs its rule as a click does.
    page->Group("LineIsContRG")->SetItemIndex(0);
    EXPECT_EQ(v.LineContinue, 0);
}

TEST_F(DrawOptPageTest, InputButtonOfAnotherValueEndsTheRunningInputAndCopiesItsText) {
    ClickMode(4);
    ClickItem("RectTypeRG", 1);
    ASSERT_TRUE(page->InputButtons[7]->isVisible());
    QTest::mouseClick(page->InputButtons[7], Qt::LeftButton);
    QLineEdit *first = page->InputEdits[7];
    ASSERT_TRUE(first->isVisible());
    EXPECT_TRUE(first->hasFocus());
    EXPECT_EQ(first->text(), QStringLiteral("200"));
    EXPECT_EQ(WidgetColor(page->InputPanels[7]), VclColor(0xFFFFFF));
    // The start text 200 is selected, so typing replaces it: 2, 5, x, 0 with the x dropped leaves
    // 250, which the panel takes over when the other button is clicked.
    first->selectAll();
    QTest::keyClicks(first, QStringLiteral("25x0")); // the filter drops the letter
    QTest::mouseClick(page->InputButtons[8], Qt::LeftButton);
    EXPECT_FALSE(page->InputButtons[7]->isChecked());
    EXPECT_TRUE(first->isHidden());
    EXPECT_EQ(Panel(7), QStringLiteral("250"));
    EXPECT_EQ(WidgetColor(page->InputPanels[7]), VclColor(0xFFBF80));
    EXPECT_TRUE(page->InputButtons[8]->isChecked());
    EXPECT_TRUE(page->InputEdits[8]->hasFocus());
    // The edit opens with its text selected; a second click on the button ends the input too.
    QTest::keyClicks(page->InputEdits[8], QStringLiteral("55"));
    QTest::mouseClick(page->InputButtons[8], Qt::LeftButton);
    EXPECT_TRUE(page->InputEdits[8]->isHidden());
    EXPECT_EQ(Panel(8), QStringLiteral("55"));
}

// Value 0 belongs to the centre line, not to mirror or move, so finding 12.5 in the controller
// shows that Apply hands over the panels of other modes too.
TEST_F(DrawOptPageTest, MirrorAndMoveHandOverTheOptionsAndStartNoCommand) {
    for (int mode : {10, 11}) {
        SCOPED_TRACE(mode);
        ClickMode(mode);
        ClickItem(mode == 10 ? "VexaMirrorOptBox" : "VexaMoveOptBox", 0);
        Type(0, QStringLiteral("12.5"));
        // Set after the clicks and to the opposite of what the page shows, so that 0 and 12.5 can
        // have come from nothing but Apply.
        v.MirrorCopy = v.MoveCopy = 1;
        v.CentreLineLength = 50;
        QTest::mouseClick(page->VexaDrawOptApplyButton, Qt::LeftButton);
        EXPECT_EQ(mode == 10 ? v.MirrorCopy : v.MoveCopy, 0);
        EXPECT_DOUBLE_EQ(v.CentreLineLength, 12.5);
        EXPECT_TRUE(started.empty());
        EXPECT_EQ(v.Command, cmNone);
    }
    // With no mode button down too.
    ClickMode(11);
    // The loop left mode 11 down, so this further click releases it.
    EXPECT_FALSE(page->ModeButtons[11]->isChecked());
    EXPECT_TRUE(page->VexaDrawOptLabel->text().isEmpty());
    EXPECT_EQ(Current(page->VexaOptPageControl), nullptr);
    QTest::mouseClick(page->VexaDrawOptApplyButton, Qt::LeftButton);
    EXPECT_TRUE(started.empty());
}

// The commands are started on the controller directly, as if from elsewhere in the program, and
// the page learns of them through SyncDrawOptionPage.
TEST_F(DrawOptPageTest, OpeningDuringACommandShowsItsMode) {
    const struct {
        void (TVexa::*Start)();
        int Mode;
        const char *Label;
    } cases[] = {
        {&TVexa::CmdRect, 4, "(Rectangle)"},
        {&TVexa::CmdCenterMark, 0, "(Center line)"},
        {&TVexa::CmdPolygon, 5, "(Polygon)"},
        {&TVexa::CmdCorner, 6, "(Corner)"},
        {&TVexa::CmdMirror, 10, "(Mirror)"},
        {&TVexa::CmdMove, 11, "(Move)"},
        {&TVexa::CmdSpecialPoint, 8, "(Special point)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Label);
        (v.*c.Start)();
        page->SyncDrawOptionPage();
        // Checks every button, not just the expected one, so a button left down from the previous
        // case is noticed.
        for (int tag = 0; tag < DrawOptModeCount; ++tag)
            EXPECT_EQ(page->ModeButtons[size_t(tag)]->isChecked(), tag == c.Mode) << tag;
        EXPECT_EQ(page->VexaDrawOptLabel->text(), QLatin1String(c.Label));
        EXPECT_EQ(Current(page->VexaOptPageControl), page->Sheet(DrawOptModeOf(c.Mode)->Page));
    }
    // A command without an option page leaves buttons and page.
    v.CmdClip();
    // The last case left the special point showing, and that is what must survive; adding a case
    // at the end of the table changes what is expected here.
    page->SyncDrawOptionPage();
    EXPECT_TRUE(page->ModeButtons[8]->isChecked());
    EXPECT_EQ(page->VexaDrawOptLabel->text(), QStringLiteral("(Special point)"));
}

// The rows run in order on the same page, and a rejected text leaves the value accepted before it.
// For tag 9, 2 and 8.5 leave the start value 8, then 3 is taken, so the 2 typed after the loop
// leaves 3. Accepted text is also tidied: 007.50 becomes 7.5.
TEST_F(DrawOptPageTest, RejectedValuesKeepThePanelValueThatApplyUses) {
    const struct {
        int Tag;
        const char *Typed;
        const char *Shown;
    } cases[] = {
        {9, "2", "8"},         {9, "8.5", "8"},  {9, "3", "3"},       {5, "360", "60"}, {5, "0", "60"},
        {5, "359.5", "359.5"}, {0, "", "50"},    {0, "0.0001", "50"}, {0, ".", "50"},   {0, "1..2", "50"},
        {0, "007.50", "7.5"},  {12, "0", "2"},   {20, "", "4"},       {21, "0", "30"},  {24, "-2.5", "-2.5"},
        {11, "-30", "-30"},    {31, "12", "12"},
    };
    ClickMode(5);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Typed) + " in " + std::to_string(c.Tag));
        Type(c.Tag, QString::fromLatin1(c.Typed));
        EXPECT_EQ(Panel(c.Tag), QLatin1String(c.Shown));
        EXPECT_TRUE(page->InputEdits[size_t(c.Tag)]->isHidden());
    }
    // The side number "2" after "3" again: Apply uses what the panels show.
    Type(9, QStringLiteral("2"));
    QTest::mouseClick(page->VexaDrawOptApplyButton, Qt::LeftButton);
    EXPECT_EQ(v.PolygonSides, 3);
    EXPECT_DOUBLE_EQ(v.ArcCentralAngle, 359.5);
    EXPECT_DOUBLE_EQ(v.CentreLineLength, 7.5);
    // The 0 typed for tag 21 was rejected, so Apply hands over the start value 30.
    EXPECT_DOUBLE_EQ(v.PolarArrayStepAngle, 30);
    EXPECT_EQ(v.Command, cmPolygon);
}

TEST_F(DrawOptPageTest, ApplyHandsEveryPanelAndGroupToItsSetter) {
    using R = double (*)(const TVexa &);
    // Indexed by value tag, so the order of the entries is the tag order. A new value needs its
    // reader at the same position; an entry left out at the end would be a null pointer that the
    // check loop calls.
    const R fields[DrawOptValueCount] = {
        [](const TVexa &v) { return v.CentreLineLength; },
        [](const TVexa &v) { return v.OrthoLength; },
        [](const TVexa &v) { return v.ArcRadius; },
        [](const TVexa &v) { return v.ArcStartAngle; },
        [](const TVexa &v) { return v.ArcEndAngle; },
        [](const TVexa &v) { return v.ArcCentralAngle; },
        [](const TVexa &v) { return v.RectAngle; },
        [](const TVexa &v) { return v.RectLength; },
        [](const TVexa &v) { return v.RectWidth; },
        [](const TVexa &v) { return double(v.PolygonSides); },
        [](const TVexa &v) { return v.PolygonAngle; },
        [](const TVexa &v) { return v.AngleLineAngle; },
        [](const TVexa &v) { return double(v.BisectorCount); },
        [](const TVexa &v) { return v.BisectorLength; },
        [](const TVexa &v) { return v.FilletRadius; },
        [](const TVexa &v) { return v.MultiFilletRadius; },
        [](const TVexa &v) { return v.ChamferLength; },
        [](const TVexa &v) { return v.ChamferAngle; },
        [](const TVexa &v) { return v.MultiChamferLength; },
        [](const TVexa &v) { return v.MultiChamferAngle; },
        [](const TVexa &v) { return double(v.PolarArrayCount); },
        [](const TVexa &v) { return v.PolarArrayStepAngle; },
        [](const TVexa &v) { return v.PolarArrayTotalAngle; },
        [](const TVexa &v) { return double(v.RectArrayRows); },
        [](const TVexa &v) { return v.RectArrayRowDistance; },
        [](const TVexa &v) { return double(v.RectArrayColumns); },
        [](const TVexa &v) { return v.RectArrayColumnDistance; },
        [](const TVexa &v) { return v.RectArrayAngle; },
        [](const TVexa &v) { return v.PausePointValue; },
        [](const TVexa &v) { return v.TaperPointAngle; },
        [](const TVexa &v) { return v.TaperPointRadius; },
        [](const TVexa &v) { return double(v.EparPointNumber); },
    };
    using G = int (*)(const TVexa &);
    // Pairs each group with the controller field its setter fills. Rows are looked up by name, so
    // their order is free.
    const struct {
        const char *Group;
        G Field;
    } groups[] = {
        {"LineIsJustRG", [](const TVexa &v) { return int(v.LineOrthogonal); }},
        {"LineModeRG", [](const TVexa &v) { return int(v.LineLengthMode); }},
        {"TPOrOffModeRG", [](const TVexa &v) { return int(v.ParallelMode); }},
        {"OneOrTwoWayRG", [](const TVexa &v) { return int(v.ParallelBothSides); }},
        {"ParaLineTPOrTLRG", [](const TVexa &v) { return int(v.ParallelToLine); }},
        {"AngleModeRG", [](const TVexa &v) { return int(v.AngleMode); }},
        {"AngleLineTPOrTLRG", [](const TVexa &v) { return int(v.AngleLineToLine); }},
        {"TanOrNorLineRG", [](const TVexa &v) { return int(v.TangentNormal); }},
        {"TanOrNorLineIsSymRG", [](const TVexa &v) { return int(v.TangentSymmetric); }},
        {"TanOrNorLineTPOrTLRG", [](const TVexa &v) { return int(v.TangentToLine); }},
        {"ArcTypeRG", [](const TVexa &v) { return int(v.ArcType); }},
        {"CircleTypeRG", [](const TVexa &v) { return int(v.CircleType); }},
        {"CircleRadModeRG", [](const TVexa &v) { return int(v.CircleDiameterInput); }},
        {"RectTypeRG", [](const TVexa &v) { return int(v.RectType); }},
        {"RectPosModeRG", [](const TVexa &v) { return int(v.RectPosition); }},
        {"PolyPosRG", [](const TVexa &v) { return int(v.PolygonPosition); }},
        {"PolyRadOrLenRG", [](const TVexa &v) { return int(v.PolygonSideInput); }},
        {"PolyInOrOutRG", [](const TVexa &v) { return int(v.PolygonCircumscribed); }},
        {"CornerModeRG", [](const TVexa &v) { return int(v.CornerMode); }},
        {"ArcCorClipRG", [](const TVexa &v) { return int(v.FilletTrimMode); }},
        {"AngCorClipRG", [](const TVexa &v) { return int(v.ChamferTrimMode); }},
        {"ArrayTypeRG", [](const TVexa &v) { return int(v.ArrayType); }},
        {"CirArrayRotRG", [](const TVexa &v) { return int(v.PolarArrayNoRotate); }},
        {"CirArrayModeRG", [](const TVexa &v) { return int(v.PolarArrayMode); }},
        {"SPointTypeRG", [](const TVexa &v) { return int(v.SpecialPointType); }},
        {"TaperDirRG", [](const TVexa &v) { return int(v.TaperPointDirection); }},
        {"TaperOptRG", [](const TVexa &v) { return int(v.TaperPointRadiusMode); }},
        {"ClearAngleRG", [](const TVexa &v) { return int(v.ClearAnglePoint); }},
        {"VexaRotateOptBox", [](const TVexa &v) { return int(v.RotateCopy); }},
        {"VexaMirrorOptBox", [](const TVexa &v) { return int(v.MirrorCopy); }},
        {"VexaMoveOptBox", [](const TVexa &v) { return int(v.MoveCopy); }},
    };
    // Mirror mode makes Apply hand over the options without starting a command.
    ClickMode(10); // options only
    // Each tag gets a number of its own, so two setters that were swapped would show. Tag 0 gives
    // 10.25 and the whole-number tag 9 gives 19; the quarter is exact in binary and also reveals a
    // value cut to an integer.
    const auto valueOf = [](int tag) { return DrawOptValueOf(tag)->Integer ? tag + 10 : tag + 10.25; };
    // Written straight into the panels, past the checks that typed input goes through, since just
    // the handing over is tested.
    for (int tag = 0; tag < DrawOptValueCount; ++tag)
        page->InputPanels[size_t(tag)]->setText(QString::number(valueOf(tag)));
    // Picks an item other than the start item, so an unchanged group cannot pass: the last one, or
    // 0 if the group starts on the last. With two items, a start of 0 gives 1 and a start of 1
    // gives 0.
    const auto itemOf = [](const TDrawOptGroup &g) {
        return g.Start == int(g.Items.size()) - 1 ? 0 : int(g.Items.size()) - 1;
    };
    for (const auto &g : groups)
        page->Group(g.Group)->SetItemIndex(itemOf(*DrawOptGroupOf(g.Group)));
    // Every group with a setter is in the table.
    int handed = 0;
    for (int i = 0; i < DrawOptGroupCount; ++i)
        handed += DrawOptGroups[i].Hand != nullptr;
    // A group that gains a setter but no row in the table makes this count differ.
    EXPECT_EQ(handed, int(std::size(groups)));

    TVexa fresh; // what setting the groups told the controller at once is undone
    // Without the reset, the checks of these two fields would pass even if Apply skipped them.
    v.LineOrthogonal = fresh.LineOrthogonal;
    v.LineLengthMode = fresh.LineLengthMode;
    QTest::mouseClick(page->VexaDrawOptApplyButton, Qt::LeftButton);
    for (int tag = 0; tag < DrawOptValueCount; ++tag)
        EXPECT_DOUBLE_EQ(fields[tag](v), valueOf(tag)) << "tag " << tag;
    for (const auto &g : groups)
        EXPECT_EQ(g.Field(v), itemOf(*DrawOptGroupOf(g.Group))) << g.Group;
    EXPECT_EQ(v.GetLineType(), 0) << "not handed over by Apply";
    EXPECT_TRUE(started.empty());
}

TEST_F(DrawOptPageTest, PageRulesOfTheGroups) {
    ClickMode(8);
    ClickItem("SPointTypeRG", 1);
    EXPECT_EQ(Current(page->SPointOptPageControl), page->Sheet("TaperSPTabSheet"));
    EXPECT_TRUE(Shown("TaperOptPanel"));
    EXPECT_FALSE(Shown("TaperRadPanel"));
    ClickItem("TaperOptRG", 1);
    EXPECT_TRUE(page->InputPanels[30]->isVisible());
    // The option group still stands on item 1, yet the other direction hides its whole panel.
    ClickItem("TaperDirRG", 1);
    EXPECT_FALSE(Shown("TaperOptPanel"));
    // The clear-angle page takes the controller's current mode.
    v.SetClearAnglePoint(1);
    // The mode is set before the click because the group takes it over when the sheet is opened.
    ClickItem("SPointTypeRG", 4);
    EXPECT_EQ(Current(page->SPointOptPageControl), page->Sheet("ClearSPTabSheet"));
    EXPECT_EQ(page->Group("ClearAngleRG")->ItemIndex(), 1);
    ClickItem("SPointTypeRG", 3);
    EXPECT_EQ(Current(page->SPointOptPageControl), nullptr); // no page

    ClickMode(5);
    ClickItem("PolyRadOrLenRG", 1);
    EXPECT_FALSE(GroupShown("PolyInOrOutRG"));
    ClickItem("PolyPosRG", 1);
    EXPECT_FALSE(GroupShown("PolyRadOrLenRG"));
    // Going back to position 0 brings the radius or length group back still on item 1, so the
    // group below it must stay hidden: the rule looks at both choices, not just at the one
    // clicked.
    ClickItem("PolyPosRG", 0);
    EXPECT_TRUE(GroupShown("PolyRadOrLenRG"));
    EXPECT_FALSE(GroupShown("PolyInOrOutRG"));

    ClickMode(7);
    ClickItem("CirArrayModeRG", 1);
    EXPECT_FALSE(Shown("CirArrayNumPanel"));
    EXPECT_TRUE(Shown("CirArrayAnglePanel"));
    ClickItem("ArrayTypeRG", 1);
    EXPECT_EQ(Current(page->ArrayOptPageControl), page->Sheet("RectArrayOptTabSheet"));

    ClickMode(2);
    ClickItem("ArcTypeRG", 4);
    EXPECT_EQ(Current(page->ArcOptPageControl), page->Sheet("ArcCenAngTabSheet"));
    ClickItem("ArcTypeRG", 5);
    EXPECT_EQ(Current(page->ArcOptPageControl), page->Sheet("ArcRadSeaTabSheet"));
}

TEST_F(DrawOptPageTest, TaperRadiusUnitFollowsTheOperatorsUnit) {
    ClickMode(8);
    ClickItem("SPointTypeRG", 1);
    EXPECT_EQ(page->TaperRadUnitLabel->text(), QStringLiteral("（MM）"));
    SetInchMode(true);
    // The label is rewritten when the mode is opened. The first click releases the button that is
    // already down, the second opens the mode again with the new unit.
    ClickMode(8);
    ClickMode(8);
    EXPECT_EQ(page->TaperRadUnitLabel->text(), QStringLiteral("（in）"));
    // The unit is not part of the fixture and would stay in inches for the tests that follow. The
    // check above is not fatal, so this line is reached even if it fails.
    SetInchMode(false);
}

TEST_F(DrawOptPageTest, CancelHandsNothingOverAndKeepsWhatWasTyped) {
    ClickMode(5);
    Type(9, QStringLiteral("6"));
    QTest::mouseClick(page->VexaDrawOptCancelButton, Qt::LeftButton);
    EXPECT_EQ(drawPageShown, 1);
    // The controller keeps its start value 8 while the panel keeps the 6, which a later Apply
    // would hand over.
    EXPECT_EQ(v.PolygonSides, 8);
    EXPECT_EQ(Panel(9), QStringLiteral("6"));
    EXPECT_EQ(v.Command, cmNone);
}

} // namespace
