// The Move page's base-point sheet (touched points to middles, angles, centres and corners), the laser
// and taper tests, the off-rotate angle from the keypad and the Z lift, on the simulated card.
#include "common/Eventually.h"
#include "mainwindow/MainFrmFixture.h"

#include "cutting/AlignUnit.h"
#include "machine/GlobalSettings.h"
#include "machine/UserCoor.h"
#include "mainwindow/move/AlignPageUnit.h"
#include "mainwindow/move/BasePointUnit.h"
#include "platform/IniFile.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QToolButton>

#include <cmath>

namespace {

// Two layers of test share this code: plain cases call the calculation functions with no window,
// and BasePointTest cases click the real form as an operator would. Points go in as checked lines
// of a list, one button works out a result into labels and BasePointData, and a second one moves
// the machine or saves the angle. StartWindow has to come first in a fixture test, because the
// helpers use frm. Moves finish in the background, so FinishMove must pass before a card position
// is compared. Points and positions are whole micrometres, 25400 to the inch, while the coordinate
// labels show inches.
constexpr int32_t Inch = 25400;

// Indexes outside the wire list fall back to 130, below it as well as above; -1 is what a Qt combo
// box reports when nothing is selected.
TEST(BasePointUnitTest, CountsDiametersAndLineTypes) {
    EXPECT_EQ(BasePointWireDiameter(3), 200);
    EXPECT_EQ(BasePointWireDiameter(0), 100);
    EXPECT_EQ(BasePointWireDiameter(-1), 130);
    EXPECT_EQ(BasePointWireDiameter(5), 130);
    // Each row holds mode, flag and expected count. The flag brings a corner down from four points
    // to three, and a mode that is not known, such as 9, asks for two.
    const int counts[][3] = {{bpXMiddle, 0, 2}, {bpOffsetAngle, 1, 2}, {bpCentre, 0, 3},
                             {bpCorner, 1, 3},  {bpCorner, 0, 4},      {9, 0, 2}};
    for (const auto &c : counts)
        EXPECT_EQ(BasePointsRequired(c[0], c[1] != 0), c[2]) << c[0] << " " << c[1];
    // The results do not follow the order of the inputs: 0 gives 2, 7 gives 1, while 1 and 4 both
    // give 0.
    EXPECT_EQ(BasePointLineType(0), 2);
    EXPECT_EQ(BasePointLineType(4), 0);
    EXPECT_EQ(BasePointLineType(7), 1);
    EXPECT_EQ(BasePointLineType(1), 0);
}

TEST(BasePointUnitTest, RotatedMidpointAtAnyTurn) {
    struct TCase {
        double angle;
        TAxisCoor p1, p2;
        int32_t x, y;
    };
    // Two Y edges (code 3) 10 mm apart across a frame turned by the angle: the middle lies between
    // them on the frame's Y through P1.
    const double a = 30 * M_PI / 180;
    // The fifth value, the Z place of a coordinate, carries the edge code here and is not a
    // height: 1 marks an X edge and 3 a Y edge.
    const TAxisCoor base = MakeAxisCoor(1000, 2000, 0, 0, 3);
    // At 30 degrees this is (1000 - 5000, 2000 + 8660) = (-4000, 10660), so the middle between it
    // and the base is (-1500, 6330).
    const TAxisCoor across = MakeAxisCoor(1000 - int32_t(std::lround(10000 * std::sin(a))),
                                          2000 + int32_t(std::lround(10000 * std::cos(a))), 0, 0, 3);
    // In the quarter-turn rows the frame's X runs along machine Y. Code 1 therefore keeps P2's X
    // of 4000 and halves Y between 0 and 5000, giving 2500; code 3 keeps P1's Y of 5000 and halves
    // X between 0 and 4000, giving 2000.
    const TCase cases[] = {
        {30, base, across, 1000 - 2500, 2000 + 4330},
        // A quarter turn (no slope to overflow): X edges in P1 average P2 with its foot.
        {90, MakeAxisCoor(0, 5000, 0, 0, 1), MakeAxisCoor(4000, 0, 0, 0, 1), 4000, 2500},
        {90, MakeAxisCoor(0, 5000, 0, 0, 3), MakeAxisCoor(4000, 0, 0, 0, 3), 2000, 5000},
    };
    for (const TCase &c : cases) {
        TAxisCoor point{};
        RotatedMidpoint(c.p1, c.p2, c.angle, point);
        // One micrometre of tolerance is needed because the input points were themselves rounded
        // to whole micrometres.
        EXPECT_NEAR(point.X, c.x, 1) << c.angle;
        EXPECT_NEAR(point.Y, c.y, 1) << c.angle;
    }
}

TEST(BasePointUnitTest, LaserTextsTaperAngleAndZLift) {
    // The value is in micrometres for a move, so 12500 reads as 12.5 mm.
    EXPECT_EQ(LaserTestProgressText(1, 93, 12500), "Y轴移动   12.50000 (mm)");
    // An axis number without a name leaves the distance standing alone instead of failing.
    EXPECT_EQ(LaserTestProgressText(7, 93, -500), "  -0.50000 (mm)");
    // The pause shows whole seconds: the half second in 2500 is dropped.
    EXPECT_EQ(LaserTestProgressText(0, 94, 2500), "Pause 2 (s)");
    // An event with no text of its own gives nullopt, which a caller can tell from an empty text.
    EXPECT_EQ(LaserTestProgressText(0, 109, 0), std::nullopt);
    // Text already within 0 to 30 comes back as typed, so "3.00" keeps its two decimals; a clamped
    // value is rewritten with five. A number too large for a double is refused like text that is
    // no number, not clamped to 30.
    const std::pair<const char *, std::optional<std::string>> angles[] = {
        {"45", "30.00000"}, {"-1", "0.00000"},   {"30", "30"},       {"0", "0"},
        {"3.00", "3.00"},   {"-", std::nullopt}, {"", std::nullopt}, {"1e999", std::nullopt}};
    for (const auto &[text, expected] : angles)
        EXPECT_EQ(ClampedTaperAngle(text), expected) << text;
    // The wish is in inches and the room above in micrometres. The smaller of the two wins, and
    // negative room, a machine already past its limit, gives 0 and never a downward move.
    EXPECT_DOUBLE_EQ(LimitedZLift(10, 3 * Inch), 3.0);
    EXPECT_DOUBLE_EQ(LimitedZLift(2, 3 * Inch), 2.0);
    EXPECT_DOUBLE_EQ(LimitedZLift(1, -Inch), 0.0);
}

// Opens the form on the base-point sheet and holds the steps the tests share. The expected
// positions in the tests build on the start position written in StartWindow.
class BasePointTest : public MainFrmTest {
protected:
    // The machine at X 8 in, Y 1 in.
    void StartWindow() {
        WriteIni(true);
        // The position is in micrometres: 203200 is 8 times 25400. Both serial ports are mapped to
        // names inside the test's own folder, so no real port of the computer is opened.
        folder.Write("JQVidu.ini", "[Device]\nSimulated=1\n[System]\nComPort=7\nQP32Com=6\n[Ports]\nCOM7=" +
                                       folder.File("no-tty7") + "\nCOM6=" + folder.File("no-tty6") +
                                       "\n[AbsCoor]\nX=203200\nY=25400\nU=0\nV=0\nZ=0\n");
        Start();
        // The window has to be shown, since isVisible on a child widget is false while its window
        // is hidden.
        frm->show();
        QTest::mouseClick(frm->MoveButton, Qt::LeftButton);
        QTest::mouseClick(frm->BasePointFigureButton, Qt::LeftButton);
    }
    void TearDown() override {
        // Set-up operations are given up to 5 seconds to end before the base class takes the form
        // down. A test that failed before Start has no form, hence the check.
        if (frm)
            AlignUnit::WaitSetupOperations(5000);
        MainFrmTest::TearDown();
    }
    // Adds the points and checks them, leaving earlier lines unchecked.
    void Points(std::initializer_list<TAxisCoor> points, int kind = 0) {
        // The number of checked lines decides whether a calculation is accepted, so lines left
        // checked from an earlier step would spoil the next one.
        for (int i = 0; i < frm->BasePointCheckListBox->count(); ++i)
            frm->BasePointCheckListBox->item(i)->setCheckState(Qt::Unchecked);
        // Taken before the new lines are added, so the last loop checks those and leaves the older
        // ones alone.
        const int first = frm->BasePointCheckListBox->count();
        for (const TAxisCoor &p : points)
            frm->AddBasePointLine(p, kind);
        for (int i = first; i < frm->BasePointCheckListBox->count(); ++i)
            frm->BasePointCheckListBox->item(i)->setCheckState(Qt::Checked);
    }
    // The button ids of the group are the bp mode numbers themselves; QButtonGroup returns null
    // for an id it does not have.
    void Mode(int mode) { QTest::mouseClick(frm->BasePointFigureModeRG->button(mode), Qt::LeftButton); }
    void Click(QToolButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
    // An idle driver is not enough: the form enables its buttons again while handling posted
    // events, so these are delivered on each try. A failed ASSERT ends this helper but not the
    // test that called it.
    void FinishMove() {
        ASSERT_TRUE(eventually([this] {
            QCoreApplication::sendPostedEvents(frm.get());
            return !MachineDriver()->IsBusy() && frm->BPFigureButton->isEnabled();
        }));
    }
    // The text is in inches, padded on the left to ten places, so comparisons must include the
    // leading blanks.
    QString X() const { return frm->BasePointCoorXLabel->text(); }
    QString Y() const { return frm->BasePointCoorYLabel->text(); }
};

// The middle of (1, 2) and (3, 2) in is (2, 2), and the machine starts at (8, 1). The X middle
// takes it to (2, 1) and the Y middle then to (2, 2), so an axis moved by mistake shows at once.
TEST_F(BasePointTest, MiddlesMoveOneAxisAndBecomeTheWorkZero) {
    StartWindow();
    // No mode is chosen yet, so the one the sheet opens with applies, and that one moves X.
    Points({MakeAxisCoor(Inch, 2 * Inch, 0, 0, 0), MakeAxisCoor(3 * Inch, 2 * Inch, 0, 0, 0)});
    Click(frm->BPFigureButton);
    EXPECT_EQ(X(), "   2.00000");
    EXPECT_EQ(Y(), "   2.00000");
    EXPECT_EQ(frm->BasePointCoorLabel->text(), "Mid Coordinates:");
    ASSERT_TRUE(frm->SaveOrMoveButton->isEnabled());
    Click(frm->SaveOrMoveButton);
    // The stop button is shown for the length of the move, so this has to be checked before
    // FinishMove.
    EXPECT_TRUE(frm->BasePointMoveStopButton->isVisible());
    EXPECT_EQ(MachineDriver()->TargetLevel.load(), 14);
    FinishMove();
    EXPECT_FALSE(frm->BasePointMoveStopButton->isVisible());
    EXPECT_EQ(Card()->Position(AxisX), 2 * Inch);
    EXPECT_EQ(Card()->Position(AxisY), Inch);

    Mode(bpYMiddle);
    EXPECT_EQ(frm->BasePointCoorLabel->text(), "YMid Coordinates:");
    // Changing the mode drops the earlier result: the move stays locked until the points are
    // worked out again in the new mode.
    EXPECT_FALSE(frm->SaveOrMoveButton->isEnabled());
    Click(frm->BPFigureButton);
    Click(frm->SaveOrMoveButton);
    FinishMove();
    EXPECT_EQ(Card()->Position(AxisX), 2 * Inch);
    EXPECT_EQ(Card()->Position(AxisY), 2 * Inch);

    // The origin of work frame 1 is taken in machine micrometres, with both coordinates set even
    // though the last mode moved Y alone.
    Click(frm->SetBasePointUserCoorButton);
    TAxisCoor origin{};
    GetUserCoorOrigin(1, origin);
    EXPECT_EQ(origin.X, 2 * Inch);
    EXPECT_EQ(origin.Y, 2 * Inch);

    // A third checked point: the warning, the result as it was.
    frm->BasePointCheckListBox->item(0)->setCheckState(Qt::Checked);
    frm->AddBasePointLine(MakeAxisCoor(5 * Inch, 0, 0, 0, 0), 0);
    // Three lines are now checked where an X middle takes exactly two.
    frm->BasePointCheckListBox->item(2)->setCheckState(Qt::Checked);
    Mode(bpXMiddle);
    Click(frm->BPFigureButton);
    // Comparing the whole list also proves that none of the earlier steps raised a warning.
    EXPECT_EQ(warnings, std::vector<std::string>{"Number of base points is not correct!"});
    EXPECT_EQ(X(), "   2.00000");
    // The mode click had locked the move, and a refused calculation does not unlock it.
    EXPECT_FALSE(frm->SaveOrMoveButton->isEnabled());

    // "Add Current" takes the machine's position; "Clear All" empties the list.
    Click(frm->findChild<QToolButton *>("BasepointAddBtn"));
    // Two lines come from Points, one was added by hand and the fourth is the current position.
    ASSERT_EQ(frm->BasePointCheckListBox->count(), 4);
    TAxisCoor added{};
    // The line's text is parsed back, which shows that the position survives being written out and
    // read again.
    AlignUnit::ParseBasePointLine(frm->BasePointCheckListBox->item(3)->text().toStdString(), added);
    EXPECT_EQ(added.X, 2 * Inch);
    EXPECT_EQ(added.Y, 2 * Inch);
    EXPECT_TRUE(frm->BasePointCheckListBox->item(3)->text().contains("Current"));
    Click(frm->findChild<QToolButton *>("SpeedButton10"));
    EXPECT_EQ(frm->BasePointCheckListBox->count(), 0);
}

TEST_F(BasePointTest, CornerOfFourOrThreePointsAllowsForTheWireRadius) {
    StartWindow();
    // With the back distance at 0 in both the entry and its panel, the expected corner follows
    // from the touched points and the wire radius alone.
    frm->AlignSettingEdits[alBackDist]->setText("0");
    frm->AlignSettingPanels[alBackDist]->setText("0");
    Mode(bpCorner);
    EXPECT_TRUE(frm->AnglePosBox->isVisible());
    EXPECT_EQ(frm->BasePointNumLabel->text(), "(Four Points)");
    EXPECT_EQ(frm->WireRComboBox->currentText(), "0.18mm");
    // Index 3 is the 200 um wire, whose radius is the 100 um the points below stand off the edges.
    frm->WireRComboBox->setCurrentIndex(3);
    // Edges x = 0 and y = 0 touched from below, the wire's centre 100 um off each.
    frm->findChild<QRadioButton *>("AlignX2RadioButton")->setChecked(true);
    // The order matters: the two points of the X edge are added while the X2 button is checked,
    // and those of the Y edge after the switch to Y2.
    Points({MakeAxisCoor(-100, 2000, 0, 0, 0), MakeAxisCoor(-100, 8000, 0, 0, 0)}, 4);
    frm->findChild<QRadioButton *>("AlignY2RadioButton")->setChecked(true);
    // Added directly, because Points would uncheck the two lines of the X edge.
    frm->AddBasePointLine(MakeAxisCoor(3000, -100, 0, 0, 0), 4);
    frm->BasePointCheckListBox->item(2)->setCheckState(Qt::Checked);
    Click(frm->BPFigureButton);
    EXPECT_EQ(warnings, std::vector<std::string>{"Number of base points is not correct!"});

    // Index 0 is the three-point form, so the same three checked lines that were just refused are
    // now enough.
    frm->AnglePosModeCombobox->setCurrentIndex(0);
    EXPECT_EQ(frm->BasePointNumLabel->text(), "(Three Points)");
    Click(frm->BPFigureButton);
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_EQ(frm->BasePointCoorLabel->text(), "Corner of Points:");
    // The wire's centre lines cross at (-100, -100); moving by the radius of 100 um towards each
    // edge puts the corner at (0, 0).
    EXPECT_EQ(X(), "   0.00000");
    EXPECT_EQ(Y(), "   0.00000");

    frm->AnglePosModeCombobox->setCurrentIndex(1);
    // A second point on the Y edge makes up the four, and the corner must come out the same as
    // with three.
    frm->AddBasePointLine(MakeAxisCoor(9000, -100, 0, 0, 0), 4);
    frm->BasePointCheckListBox->item(3)->setCheckState(Qt::Checked);
    Click(frm->BPFigureButton);
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_EQ(X(), "   0.00000");
    EXPECT_EQ(Y(), "   0.00000");
    EXPECT_EQ(frm->BasePointData.V, 1);
    EXPECT_TRUE(frm->SetBasePointUserCoorButton->isEnabled());
}

TEST_F(BasePointTest, SavedSkewBecomesTheOffRotateAngle) {
    StartWindow();
    Mode(bpOffsetAngle);
    // This mode yields an angle and no target, so the button that otherwise moves the machine
    // saves instead.
    EXPECT_EQ(frm->SaveOrMoveButton->text(), "Save");
    // 1 m along X rising 8.727 mm: 0.5 degrees.
    Points({MakeAxisCoor(0, 0, 0, 0, 0), MakeAxisCoor(1000000, 8727, 0, 0, 0)});
    // Read beforehand, because working out an angle must leave the coordinate labels as they were.
    const QString x = X();
    Click(frm->BPFigureButton);
    EXPECT_TRUE(frm->BasePointCoorLabel->text().startsWith("Offset Angle:   0.500"))
        << frm->BasePointCoorLabel->text().toStdString();
    // In this mode U holds the angle in thousandths of a degree: atan(8727 / 1000000) is 0.50001
    // degrees, kept as 500. That is why exactly 0.5 is stored below.
    EXPECT_EQ(frm->BasePointData.U, 500);
    EXPECT_EQ(X(), x);
    EXPECT_FALSE(frm->BasePointCoorXBtn->isEnabled());
    // No point was worked out: no work zero from it.
    EXPECT_FALSE(frm->SetBasePointUserCoorButton->isEnabled());
    Click(frm->SaveOrMoveButton);
    EXPECT_DOUBLE_EQ(GetOffRotateAngle(), 0.5);
    EXPECT_EQ(frm->OffRotateAngleLabel->text(), "(   0.50000)");
    // An angle saved from points is shown with five decimals, while one from the keypad is shown
    // with three.
    EXPECT_EQ(frm->OffAngleChangeButton->text(), "(   0.50000)");
    // Saving uses the result up, so a second click cannot save it again.
    EXPECT_FALSE(frm->SaveOrMoveButton->isEnabled());
    EXPECT_TRUE(warnings.empty());
}

TEST_F(BasePointTest, OffRotateAngleAndZLiftFromTheKeypad) {
    StartWindow();
    std::string typed;
    frm->NumPad = [&typed](const std::string &, std::string &text, const auto &) {
        text = typed;
        return true;
    };
    typed = "1.5";
    Click(frm->OffAngleChangeButton);
    EXPECT_EQ(frm->OffAngleChangeButton->text(), "(   1.500)");
    EXPECT_DOUBLE_EQ(GetOffRotateAngle(), 1.5);
    EXPECT_EQ(frm->RunParaSet.TraceOptionBoxTag, 1);
    // A lone minus sign is no number: the form warns and both the angle and the button keep the
    // last good value.
    typed = "-";
    Click(frm->OffAngleChangeButton);
    EXPECT_EQ(warnings, std::vector<std::string>{"Input data error!"});
    EXPECT_EQ(frm->OffAngleChangeButton->text(), "(   1.500)");

    // Z travel forward limit 3 in above a machine at Z 0.
    TAxisCoor travel{};
    GetTravelFor(travel);
    // Puts Z exactly 3 in short of its limit without a move, so a wish of 10 in is cut to 3 and
    // the tag holds 76200 um.
    Card()->SetPositionDirect(AxisZ, travel.Z - 3 * Inch);
    // The form is the label's parent, so Qt deletes it together with the form.
    frm->DelteZValue = new QLabel(frm.get()); // the delta-Z tool's value label
    typed = "10";
    frm->QuickMoveZ(false);
    EXPECT_EQ(frm->DelteZValue->text(), "Z=3.00000");
    EXPECT_EQ(frm->DelteZValueTag, 3 * Inch);
    // One inch beyond the limit the room is negative, and the lift becomes 0.
    Card()->SetPositionDirect(AxisZ, travel.Z + Inch);
    frm->QuickMoveZ(false);
    EXPECT_EQ(frm->DelteZValue->text(), "Z=0.00000");
    // Here the machine still stands beyond the limit, so wish and room are both negative and the
    // result must not turn into a downward move.
    typed = "-1";
    frm->QuickMoveZ(false);
    EXPECT_EQ(frm->DelteZValueTag, 0);
}

// The operator types each entry in turn on the pad; a refused one is said on the pad and the next is
// typed there, until one is taken (OK) or none is left (Cancel).
TEST_F(BasePointTest, TheOffRotateAngleKeypadTakesOnlyATurnEitherWay) {
    StartWindow();
    std::vector<std::string> typed, onPad;
    std::string caption;
    // Plays the pad: refusal returns an empty string for an entry it accepts, and a pad given no
    // check accepts anything. Returning false is the operator's Cancel.
    frm->NumPad = [&](const std::string &asked, std::string &text, const auto &refusal) {
        caption = asked;
        for (const std::string &entry : typed) {
            const std::string refused = refusal ? refusal(entry) : std::string();
            if (refused.empty()) {
                text = entry;
                return true;
            }
            onPad.push_back(refused);
        }
        return false;
    };
    // About 1e45, beyond a float and any 64-bit integer. It must still be refused as out of range,
    // with its text quoted whole.
    const std::string digits45(45, '9');
    struct TCase {
        std::vector<std::string> typed;
        std::vector<std::string> onPad; // said on the pad, which stays open
        const char *warning;            // said after the pad closed
        double stored;                  // the angle afterwards (each case starts from 1.5)
        // Both bounds belong to the range, so 360 passes and 360.001 does not. The rows "-" and
        // "-." are not stopped on the pad, since they may be the start of a number; the form
        // refuses them once the pad has closed.
        const char *button;
    } const cases[] = {
        {{"12.25"}, {}, nullptr, 12.25, "(  12.250)"},
        {{"360"}, {}, nullptr, 360, "( 360.000)"},
        {{"-360"}, {}, nullptr, -360, "(-360.000)"},
        {{"0"}, {}, nullptr, 0, "(   0.000)"},
        {{"360.001"}, {"'360.001' is out of range (-360 .. 360)"}, nullptr, 1.5, "(   1.500)"},
        {{"-361"}, {"'-361' is out of range (-360 .. 360)"}, nullptr, 1.5, "(   1.500)"},
        {{digits45}, {"'" + digits45 + "' is out of range (-360 .. 360)"}, nullptr, 1.5, "(   1.500)"},
        // Corrected on the pad: the typed text was kept, one digit taken back.
        {{"3600", "360"}, {"'3600' is out of range (-360 .. 360)"}, nullptr, 360, "( 360.000)"},
        {{"-"}, {}, "Input data error!", 1.5, "(   1.500)"},
        {{"-."}, {}, "Input data error!", 1.5, "(   1.500)"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.typed.front());
        SetOffRotateAngle(1.5);
        // The button is reset by hand along with the angle, so that text left from the case before
        // cannot satisfy this one.
        frm->OffAngleChangeButton->setText("(   1.500)");
        typed = c.typed;
        onPad.clear();
        warnings.clear();
        Click(frm->OffAngleChangeButton);
        EXPECT_EQ(caption, "Input OffRotateAngle:");
        // When the last entry is refused the pad is cancelled, and a cancel must neither warn nor
        // change the angle.
        EXPECT_EQ(onPad, c.onPad);
        EXPECT_EQ(warnings, c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
        EXPECT_FLOAT_EQ(float(GetOffRotateAngle()), float(c.stored));
        EXPECT_EQ(frm->OffAngleChangeButton->text().toStdString(), c.button);
    }
    // What the pad took is what the next start reads.
    SetOffRotateAngle(-360);
    {
        TIniFile ini(folder.File("JQVidu.ini"));
        // The settings go into the ini object first; UpdateFile then puts them on disk, where the
        // second object below finds them.
        WriteSystemSettings(ini);
        ASSERT_TRUE(ini.UpdateFile());
    }
    // Clears the value in memory, so the -360 checked below can have come from the file alone.
    SetOffRotateAngle(0);
    TIniFile ini(folder.File("JQVidu.ini"));
    ReadSystemSettings(ini);
    EXPECT_EQ(GetOffRotateAngle(), -360.0);
}

TEST_F(BasePointTest, LaserScriptRunsToItsEndAndShowsItsSteps) {
    StartWindow();
    frm->LaserTestAxisRG->button(1)->setChecked(true);
    // The event is handed straight to the form, so the texts are checked without a running script;
    // the axis name comes from the checked radio button.
    frm->WMMachineEvent(93, 12500);
    EXPECT_EQ(frm->LaserTestInfoLabel->text(), "Y轴移动   12.50000 (mm)");
    frm->WMMachineEvent(94, 2500);
    EXPECT_EQ(frm->LaserTestInfoLabel->text(), "Pause 2 (s)");

    auto *start = frm->findChild<QToolButton *>("LaserTestStartButton");
    // No script has been chosen yet, so the start is refused with a warning.
    Click(start);
    EXPECT_EQ(warnings, std::vector<std::string>{"No *.LTD file!"});
    folder.Write("x.LTD", "[X\r\n1.5\r\n");
    std::string chosen = folder.File("x.LTD");
    // Replaces the file dialog. It returns chosen by reference, so emptying that string later
    // plays a cancelled dialog.
    frm->ChooseLaserTestFile = [&chosen] { return chosen; };
    Click(frm->findChild<QToolButton *>("LaserTestEditButton"));
    EXPECT_EQ(frm->LaserTestFileNameLabel->text().toStdString(), chosen);
    frm->LaserTestAxisRG->button(0)->setChecked(true);
    const int32_t x = Card()->Position(AxisX);
    Click(start);
    // The final text and the enabled button are waited for together, because the page is idle
    // again only when both are there.
    ASSERT_TRUE(eventually([&] {
        QCoreApplication::sendPostedEvents(frm.get());
        return frm->LaserTestInfoLabel->text() == "Measure finished!" && start->isEnabled();
    }));
    // The script's 1.5 is in millimetres, which makes 1500 um along X.
    EXPECT_EQ(Card()->Position(AxisX), x + 1500);
    EXPECT_EQ(frm->LaserTestMoveSpeedLabel->text(), "10");
    EXPECT_EQ(MachineDriver()->TargetLevel.load(), 10);
    EXPECT_EQ(warnings.size(), 1u);

    // A cancelled choice empties the file.
    chosen.clear();
    Click(frm->findChild<QToolButton *>("LaserTestEditButton"));
    EXPECT_TRUE(frm->LaserTestFileNameLabel->text().isEmpty());
}

TEST_F(BasePointTest, TaperTestClampsTheAngleAndPassesMillimetres) {
    StartWindow();
    QTest::mouseClick(frm->TaperTestButton, Qt::LeftButton);
    EXPECT_TRUE(frm->TaperHeightLabels[0]->text().startsWith("HA    "));
    // Bad text must be caught before anything starts: the button stays enabled and the driver
    // idle.
    frm->TestTaperEdits[0]->setText("abc");
    Click(frm->findChild<QToolButton *>("TestTaperStartButton"));
    EXPECT_EQ(warnings, std::vector<std::string>{"Input data error!"});
    EXPECT_TRUE(frm->findChild<QToolButton *>("TestTaperStartButton")->isEnabled());
    EXPECT_FALSE(MachineDriver()->IsBusy());

    // The entries are in inches and the driver takes millimetres: 40 times 25.4 is 1016.
    frm->TestTaperEdits[0]->setText("40");
    frm->TestTaperEdits[1]->setText("40");
    frm->TestTaperEdits[2]->setText("45");
    frm->findChild<QRadioButton *>("TaperY2RadioButton")->setChecked(true);
    Click(frm->findChild<QToolButton *>("TestTaperStartButton"));
    // The clamped angle is written back into the entry, so the operator sees the value that is
    // really used.
    EXPECT_EQ(frm->TestTaperEdits[2]->text(), "30.00000");
    // The driver's parameters can be read only after the set-up operation has ended.
    ASSERT_TRUE(AlignUnit::WaitSetupOperations(5000));
    EXPECT_DOUBLE_EQ(MachineDriver()->ParamLength.load(), 1016);
    EXPECT_DOUBLE_EQ(MachineDriver()->ParamHeight.load(), 270); // 1016 mm held by the driver
    EXPECT_DOUBLE_EQ(MachineDriver()->ParamAngle.load(), 30);
    EXPECT_EQ(MachineDriver()->ParamAxis.load(), 1);
    // The end of the set-up operation does not free the page; the start button comes back with the
    // abort.
    EXPECT_FALSE(frm->findChild<QToolButton *>("TestTaperStartButton")->isEnabled());
    Click(frm->findChild<QToolButton *>("TestTaperAbortButton"));
    EXPECT_TRUE(frm->findChild<QToolButton *>("TestTaperStartButton")->isEnabled());
    ASSERT_TRUE(AlignUnit::WaitSetupOperations(5000));
    ASSERT_TRUE(eventually([] { return !MachineDriver()->IsBusy(); }));

    // A paused cut owns the machine: neither test starts.
    std::vector<std::string> cutCalls;
    auto cut = std::make_unique<TFakeCut>(cutCalls, 0);
    cut->SetSuspended();
    frm->RunCutThread = std::move(cut);
    Click(frm->findChild<QToolButton *>("TestTaperStartButton"));
    // With a script name in place the start gets past the missing-file check, so it is the paused
    // cut that holds it back.
    frm->LaserTestFileNameLabel->setText(QString::fromStdString(folder.File("x.LTD")));
    Click(frm->findChild<QToolButton *>("LaserTestStartButton"));
    EXPECT_TRUE(frm->findChild<QToolButton *>("TestTaperStartButton")->isEnabled());
    EXPECT_TRUE(frm->findChild<QToolButton *>("LaserTestStartButton")->isEnabled());
    EXPECT_FALSE(frm->findChild<QToolButton *>("LaserTestAbortButton")->isEnabled());
    EXPECT_FALSE(MachineDriver()->IsBusy());
    frm->RunCutThread.reset();

    // Called directly, the clamp reports success for a corrected value: -1 becomes 0 without a
    // warning, and the count below still stands at the one from "abc".
    frm->TestTaperEdits[2]->setText("-1");
    EXPECT_TRUE(frm->ClampTaperTestAngle());
    EXPECT_EQ(frm->TestTaperEdits[2]->text(), "0.00000");
    EXPECT_EQ(warnings.size(), 1u);
}

} // namespace
