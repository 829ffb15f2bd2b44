// The Move page: the coupling of the program-move entries, moves started from them on the simulated
// card, the page's busy state, zero verification, fast zero and the pendant's cut start.
#include "common/Eventually.h"
#include "mainwindow/MainFrmFixture.h"

#include "cutting/CutThread.h"
#include "machine/Panel.h"
#include "machine/UserCoor.h"
#include "mainwindow/frame/InterfaceUnit.h"
#include "mainwindow/frame/QtUtil.h"
#include "mainwindow/move/MovePageUnit.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QToolButton>

#include <map>

namespace {

// Two unit tests feed the coupling and move-vector functions with a rotation passed in as a
// function, so no window or stored frame is needed. The MovePageTest cases type into the entries
// of a real form: a committed value updates the panels of the other two forms, and Start turns the
// panels into one card move. StartWindow comes first, and ShowMovePage before any typing, since
// keys need an active window. Positions are read after FinishMove. Values are whole micrometres,
// while the panels show inches.
constexpr int32_t Inch = 25400;

// The current frame's rotation by a quarter turn: frame X lies along machine Y.
void quarterTurn(uint8_t mode, int32_t x, int32_t y, int32_t &ox, int32_t &oy) {
    // The other direction is the exact inverse: machine (2, 0) becomes frame (0, -2), and that
    // turns back into (2, 0).
    if (mode == 1) { // machine to frame
        ox = y;
        oy = -x;
    } else {
        ox = -y;
        oy = x;
    }
}
// The same for both directions, so rows using it show the coupling without any turn.
void noTurn(uint8_t, int32_t x, int32_t y, int32_t &ox, int32_t &oy) {
    ox = x;
    oy = y;
}

// Tags run 0 to 4 for the absolute entries, 5 to 9 for work and 10 to 14 for distance, in the
// order X, Y, U, V, Z. An empty optional in the result means that the panel is left alone.
TEST(MovePageUnitTest, CouplingTable) {
    // Machine at (8, 1, 0.5, -0.5, 2) in; frame origin at X 2 in, so work = machine - (2, 0, 0, 0, 0).
    TMoveEntryInput base;
    base.Machine = MakeAxisCoor(8 * Inch, Inch, Inch / 2, -Inch / 2, 2 * Inch);
    base.Work = MakeAxisCoor(6 * Inch, Inch, Inch / 2, -Inch / 2, 2 * Inch);
    base.Absolute = {8 * Inch, Inch, Inch / 2, -Inch / 2, 2 * Inch};
    base.WorkPanel = {6 * Inch, Inch, Inch / 2, -Inch / 2, 2 * Inch};
    using TOpt = std::optional<int32_t>;
    struct TCase {
        const char *what;
        int tag;
        int32_t value;
        bool rotated;
        // Changes the shared input for one row, for instance to give the partner axis a value that
        // is still pending.
        std::function<void(TMoveEntryInput &)> panels;
        int32_t delta;
        std::array<TOpt, 5> absolute, work, distance;
    };
    const TOpt n;
    // An absolute entry writes both work panels of its pair but only its own distance: 10 - 8
    // gives 2, so work X is 6 + 2 = 8. Work entries write both absolute panels, and distance
    // entries both absolute panels and their own work panel. Turned, a distance of 1 in along X
    // runs along machine Y, so absolute Y goes from 1 to 2 and absolute X stays at 8. Z has no
    // partner and ignores the turn. Tags outside 0 to 14 change nothing.
    const TCase cases[] = {
        {"absolute X",
         0,
         10 * Inch,
         false,
         nullptr,
         2 * Inch,
         {n, n, n, n, n},
         {TOpt(8 * Inch), TOpt(Inch), n, n, n},
         {TOpt(2 * Inch), n, n, n, n}},
        // A quarter turn: the machine X increment lands on frame -Y; only distance X is written.
        {"absolute X rotated",
         0,
         10 * Inch,
         true,
         nullptr,
         2 * Inch,
         {n, n, n, n, n},
         {TOpt(6 * Inch), TOpt(-Inch), n, n, n},
         {TOpt(2 * Inch), n, n, n, n}},
        // The partner's panel counts: absolute Y typed 1 in further than the machine stands.
        {"absolute X with Y pending, rotated",
         0,
         8 * Inch,
         true,
         [](TMoveEntryInput &in) { in.Absolute[1] = 2 * Inch; },
         0,
         {n, n, n, n, n},
         {TOpt(7 * Inch), TOpt(Inch), n, n, n},
         {TOpt(0), n, n, n, n}},
        {"work V takes work U",
         8,
         0,
         false,
         [](TMoveEntryInput &in) { in.WorkPanel[2] = Inch; },
         Inch / 2,
         {n, n, TOpt(Inch), TOpt(0), n},
         {n, n, n, n, n},
         {n, n, n, TOpt(Inch / 2), n}},
        {"distance Y",
         11,
         -Inch,
         false,
         [](TMoveEntryInput &in) { in.Distance[0] = 3 * Inch; },
         -Inch,
         {TOpt(11 * Inch), TOpt(0), n, n, n},
         {n, TOpt(0), n, n, n},
         {n, n, n, n, n}},
        {"distance X rotated",
         10,
         Inch,
         true,
         nullptr,
         Inch,
         {TOpt(8 * Inch), TOpt(2 * Inch), n, n, n},
         {TOpt(7 * Inch), n, n, n, n},
         {n, n, n, n, n}},
        {"absolute Z",
         4,
         3 * Inch,
         true,
         nullptr,
         Inch,
         {n, n, n, n, n},
         {n, n, n, n, TOpt(3 * Inch)},
         {n, n, n, n, TOpt(Inch)}},
        {"work Z",
         9,
         0,
         false,
         nullptr,
         -2 * Inch,
         {n, n, n, n, TOpt(0)},
         {n, n, n, n, n},
         {n, n, n, n, TOpt(-2 * Inch)}},
        {"distance Z",
         14,
         Inch,
         false,
         nullptr,
         Inch,
         {n, n, n, n, TOpt(3 * Inch)},
         {n, n, n, n, TOpt(3 * Inch)},
         {n, n, n, n, n}},
        {"no entry", 15, Inch, false, nullptr, 0, {}, {}, {}},
        {"negative tag", -1, Inch, false, nullptr, 0, {}, {}, {}},
    };
    for (const TCase &c : cases) {
        // A fresh copy for each row, so one row's changed panels do not reach the next.
        TMoveEntryInput in = base;
        in.Tag = c.tag;
        in.Value = c.value;
        // Rows with nullptr hold an empty std::function, and calling that would throw.
        if (c.panels)
            c.panels(in);
        const TMoveEntryCoupling out = CoupleMoveEntry(in, c.rotated ? quarterTurn : noTurn);
        EXPECT_EQ(out.Delta, c.delta) << c.what;
        // Whole arrays are compared, so a panel that is written needlessly fails the row just as a
        // wrong value does.
        EXPECT_EQ(out.Absolute, c.absolute) << c.what;
        EXPECT_EQ(out.Work, c.work) << c.what;
        EXPECT_EQ(out.Distance, c.distance) << c.what;
    }
}

// Turns the panels into the increments sent to the card, one case for each start mode.
TEST(MovePageUnitTest, MoveVectors) {
    const std::array<int32_t, 5> distance{100, 200, 300, 400, 500};
    const std::array<int32_t, 5> absolute{1000, 1000, 1000, 1000, 1000};
    const TAxisCoor machine = MakeAxisCoor(10, 20, 30, -40, 50);
    TAxisCoor v{};
    ASSERT_TRUE(MoveVectorOf(mmDistance, distance, absolute, machine, noTurn, v));
    EXPECT_EQ(v, MakeAxisCoor(100, 200, 300, 400, 500));
    // Distances are in frame directions and have to be turned: (100, 200) becomes (-200, 100) and
    // the U, V pair (300, 400) becomes (-400, 300). Z passes through.
    ASSERT_TRUE(MoveVectorOf(mmDistance, distance, absolute, machine, quarterTurn, v));
    EXPECT_EQ(v, MakeAxisCoor(-200, 100, -400, 300, 500));
    // Absolute targets are machine coordinates already, so the turn is ignored and the position
    // subtracted: V is 1000 - (-40) = 1040.
    ASSERT_TRUE(MoveVectorOf(mmAbsolute, distance, absolute, machine, quarterTurn, v));
    EXPECT_EQ(v, MakeAxisCoor(990, 980, 970, 1040, 950));
    // Clearing U and V takes the negative of their position and leaves X, Y and Z at 0, whatever
    // the panels hold.
    ASSERT_TRUE(MoveVectorOf(mmUVZero, distance, absolute, machine, quarterTurn, v));
    EXPECT_EQ(v, MakeAxisCoor(0, 0, -30, 40, 0));
    // A mode outside the three gives false, so the caller must not use the vector.
    EXPECT_FALSE(MoveVectorOf(3, distance, absolute, machine, noTurn, v));
}

// Runs the form on the simulated card and fails a test if a question came up that it had not
// prepared an answer for.
class MovePageTest : public MainFrmTest {
protected:
    // The machine at X 8 in, Y 1 in.
    void StartWindow(const std::string &extra = "") {
        // The extra text follows the position section, so it may add keys there or open a section
        // of its own.
        folder.Write("JQVidu.ini", "[Device]\nSimulated=1\n[System]\nComPort=7\nQP32Com=6\n[Ports]\nCOM7=" +
                                       folder.File("no-tty7") + "\nCOM6=" + folder.File("no-tty6") +
                                       "\n[AbsCoor]\nX=203200\nY=25400\nU=0\nV=0\nZ=0\n" + extra);
        Start();
        WatchUnexpectedQuestions(unexpected);
    }
    void TearDown() override {
        // A cut left by a test is dropped before the base class takes the form down.
        if (frm)
            frm->RunCutThread.reset();
        MainFrmTest::TearDown();
        // Checked last, so a question raised while the form closes counts too. The streamed
        // front() is evaluated only on failure, when the list is not empty.
        EXPECT_TRUE(unexpected.empty()) << unexpected.front();
    }
    // EXPECT is used because ASSERT cannot leave a function that returns a value. A wrong name is
    // thus reported by name before the caller uses the null pointer.
    template <class W = QWidget> W *Child(const QString &name) const {
        W *widget = frm->findChild<W *>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    // An entry consists of three widgets sharing one prefix: the button that opens it, the edit
    // for typing and the panel with the taken value.
    QLabel *Panel(const char *name) const { return Child<QLabel>(QString::fromLatin1(name) + "Panel"); }
    void ShowMovePage() {
        frm->show();
        frm->activateWindow();
        // Typed keys and the focus checks depend on an active window, so the activation is waited
        // for.
        EXPECT_TRUE(QTest::qWaitForWindowActive(frm.get()));
        QTest::mouseClick(frm->MoveButton, Qt::LeftButton);
        QTest::mouseClick(frm->PrgMoveButton, Qt::LeftButton);
    }
    // Opens an entry with its button, types and takes it with Enter.
    void Enter(const char *name, const char *typed) {
        auto *button = Child<QToolButton>(QString::fromLatin1(name) + "Button");
        auto *edit = Child<QLineEdit>(QString::fromLatin1(name) + "Edit");
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(edit->isVisible()) << name;
        // The edit may still hold earlier text, and the typed characters would be added to it.
        edit->clear();
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
        // An entry closes on a good value and also on text that is no number, but stays open on a
        // value out of range. Such values must therefore be typed without this helper.
        EXPECT_FALSE(edit->isVisible()) << name;
        EXPECT_FALSE(button->isChecked()) << name;
    }
    // The move is over for the page when the driver is idle and the form has handled the posted
    // event that enables Start again; checking positions earlier would race with the move.
    void FinishMove() {
        ASSERT_TRUE(eventually([this] {
            QCoreApplication::sendPostedEvents(frm.get());
            return !MachineDriver()->IsBusy() && frm->StartMoveButton->isEnabled();
        }));
    }
    std::vector<std::string> unexpected;
};

TEST_F(MovePageTest, CommittedEntriesCoupleTheThreeForms) {
    StartWindow();
    // Shifts frame 1 by 2 in along X before the page opens, so work X is absolute X minus 2.
    SetUserCoorOrigin(MakeAxisCoor(2 * Inch, 0, 0, 0, 0), 1);
    ShowMovePage();
    Enter("MoveACX", "10");
    EXPECT_EQ(Panel("MoveACX")->text(), "  10.00000");
    // The machine stands at 8, so a target of 10 leaves a distance of 2.
    EXPECT_EQ(Panel("MoveADX")->text(), "   2.00000");
    // VCL colours are stored blue, green, red, so 0x0000FF is red: a distance that is waiting to
    // be moved.
    EXPECT_EQ(WidgetColor(Panel("MoveADX")), VclColor(0x0000FF));
    EXPECT_EQ(Panel("MoveWCX")->text(), "   8.00000");
    EXPECT_EQ(Panel("MoveWCY")->text(), "   1.00000");
    // The form last taken decides what Start will do: 1 after an absolute entry, 0 after a
    // distance entry.
    EXPECT_EQ(frm->StartMoveButtonTag, 1);

    // A distance of 0 rests light blue.
    Enter("MoveADX", "0");
    EXPECT_EQ(WidgetColor(Panel("MoveADX")), VclColor(0xFFBF80));
    // A distance of 0 brings the target back to where the machine stands.
    EXPECT_EQ(Panel("MoveACX")->text(), "   8.00000");
    EXPECT_EQ(frm->StartMoveButtonTag, 0);

    // Turned a quarter: absolute X moves work X and work Y; only distance X follows.
    SetUserRotateOn(1, true);
    // The switch and the angle are separate settings, and the turn needs both.
    SetUserRotateAngle(1, 90);
    const QString distanceY = Panel("MoveADY")->text();
    const QString workX = Panel("MoveWCX")->text(), workY = Panel("MoveWCY")->text();
    Enter("MoveACX", "9");
    EXPECT_EQ(Panel("MoveADX")->text(), "   1.00000");
    EXPECT_EQ(Panel("MoveADY")->text(), distanceY);
    // It is enough here that both work panels changed; the exact sums of a turned frame are
    // checked in CouplingTable.
    EXPECT_NE(Panel("MoveWCX")->text(), workX);
    EXPECT_NE(Panel("MoveWCY")->text(), workY);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(MovePageTest, EachStartModeMovesToTheTargetsShown) {
    StartWindow();
    ShowMovePage();
    EXPECT_EQ(frm->MoveSpeedLabel->text(), "10");
    // Half an inch is 12700 um and the quarter inch back is 6350 um; both axes go in one move.
    Enter("MoveADX", "0.5");
    Enter("MoveADY", "-0.25");
    QTest::mouseClick(frm->StartMoveButton, Qt::LeftButton);
    EXPECT_EQ(MachineDriver()->TargetLevel.load(), 10);
    // Checked before FinishMove, because the buttons swap back when the move ends.
    EXPECT_FALSE(frm->StartMoveButton->isEnabled());
    EXPECT_TRUE(frm->AbortMoveButton->isEnabled());
    FinishMove();
    EXPECT_EQ(Card()->Position(AxisX), 203200 + 12700);
    EXPECT_EQ(Card()->Position(AxisY), 25400 - 6350);

    // Both absolute entries are carried by a single start. X is not typed, yet it takes part in
    // the absolute move, so its panel must already show the position the first move reached or the
    // axis would travel back.
    Enter("MoveACZ", "0.1");
    Enter("MoveACY", "3");
    QTest::mouseClick(frm->StartMoveButton, Qt::LeftButton);
    FinishMove();
    EXPECT_EQ(Card()->Position(AxisY), 3 * Inch);
    EXPECT_EQ(Card()->Position(AxisZ), 2540);
    EXPECT_EQ(Card()->Position(AxisX), 203200 + 12700);

    // Sets the two axes without a move; the clear button then has to travel -1234 and +777 to
    // bring them to 0.
    Card()->SetPositionDirect(AxisU, 1234);
    Card()->SetPositionDirect(AxisV, -777);
    QTest::mouseClick(frm->UVClearButton, Qt::LeftButton);
    FinishMove();
    EXPECT_EQ(Card()->Position(AxisU), 0);
    EXPECT_EQ(Card()->Position(AxisV), 0);
    EXPECT_EQ(Card()->Position(AxisY), 3 * Inch);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(MovePageTest, TextThatIsNoNumberIsRefusedAtCommitAndAtStart) {
    StartWindow();
    ShowMovePage();
    const QString before = Panel("MoveADX")->text();
    // The entry closes, the panel keeps its old value and the edit keeps the bad text. Start reads
    // that text again, which is why it refuses below.
    Enter("MoveADX", "1.2.3");
    EXPECT_EQ(warnings, std::vector<std::string>{"Input data error!"});
    EXPECT_EQ(Panel("MoveADX")->text(), before);
    EXPECT_EQ(Child<QLineEdit>("MoveADXEdit")->text(), "1.2.3");
    // Counted before the click, so that the comparison shows no move was sent to the card.
    const int moves = Card()->CallCount(IOCTL_SEND_MOVE);
    QTest::mouseClick(frm->StartMoveButton, Qt::LeftButton);
    EXPECT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings.back(), "Input data error!");
    EXPECT_EQ(Card()->CallCount(IOCTL_SEND_MOVE), moves);
    // A refused start must not leave the page busy.
    EXPECT_TRUE(frm->StartMoveButton->isEnabled());
    EXPECT_FALSE(frm->AbortMoveButton->isEnabled());
    // Four integer digits with their sign and five decimals stay whole in the coupled forms.
    Enter("MoveACY", "-1998.5");
    EXPECT_EQ(Panel("MoveACY")->text(), "-1998.50000");
    // No origin was set, so the work coordinate equals the absolute one, and the long text must
    // fit in the panel and in the edit.
    EXPECT_EQ(Panel("MoveWCY")->text(), "-1998.50000");
    EXPECT_EQ(Child<QLineEdit>("MoveWCYEdit")->text(), "-1998.50000");
}

// Every entry of the three forms fed each bound, a value beyond them, then corrected, and text that
// is no number: out of range is said with the range and the entry stays open on the typed text; no
// number is the "Input data error!" of old; only a taken value reaches the panel.
TEST_F(MovePageTest, EachEntryTakesItsRangeAndKeepsARefusedValueForCorrection) {
    StartWindow();
    ShowMovePage();
    const std::string range = "(-1999.99999 .. 1999.99999)";
    // The prefixes join with an axis letter to form the widget names, fifteen entries in all.
    const char *const forms[3] = {"MoveAC", "MoveWC", "MoveAD"};
    for (const char *form : forms)
        for (const char axis : std::string("XYUVZ")) {
            const std::string name = form + std::string(1, axis);
            SCOPED_TRACE(name);
            auto *button = Child<QToolButton>(QString::fromStdString(name) + "Button");
            auto *edit = Child<QLineEdit>(QString::fromStdString(name) + "Edit");
            QLabel *panel = Panel(name.c_str());
            warnings.clear();
            // Both bounds are part of the range and are taken as typed.
            Enter(name.c_str(), "1999.99999");
            EXPECT_EQ(panel->text(), "1999.99999");
            Enter(name.c_str(), "-1999.99999");
            EXPECT_EQ(panel->text(), "-1999.99999");
            // Leaves a known value in the panel, against which the refusals below are compared.
            Enter(name.c_str(), "0.5");
            EXPECT_EQ(panel->text(), "   0.50000");
            EXPECT_TRUE(warnings.empty());

            // Backspace removes the last digit: 2000 becomes 200 and 19999 becomes 1999, both in
            // range. Eleven nines become ten, still too large, and the null marks that the entry
            // stays open.
            const struct {
                const char *beyond, *corrected; // the panel after one Backspace and Enter
            } refused[] = {{"2000", " 200.00000"},
                           {"-19999", "-1999.00000"},
                           {"19999", "1999.00000"},
                           {"99999999999", nullptr}};
            for (const auto &[beyond, corrected] : refused) {
                warnings.clear();
                // Typed by hand, because Enter expects the entry to close.
                QTest::mouseClick(button, Qt::LeftButton);
                edit->clear();
                QTest::keyClicks(edit, beyond);
                QTest::keyClick(edit, Qt::Key_Return);
                // The whole list is compared, so a refusal is said exactly once and quotes the
                // text as typed.
                EXPECT_EQ(warnings,
                          std::vector<std::string>{"'" + std::string(beyond) + "' is out of range " + range});
                EXPECT_TRUE(edit->isVisible()) << beyond;
                EXPECT_TRUE(button->isChecked()) << beyond;
                // The focus has to stay in the edit, so that the correction can be typed without
                // another click.
                EXPECT_TRUE(edit->hasFocus()) << beyond;
                EXPECT_EQ(edit->text(), beyond);
                EXPECT_EQ(panel->text(), "   0.50000");
                // Corrected in place: the last digit taken back, Enter.
                QTest::keyClick(edit, Qt::Key_Backspace);
                QTest::keyClick(edit, Qt::Key_Return);
                // The edit stays visible, and its button checked, exactly when the shortened text
                // is refused as well.
                EXPECT_EQ(edit->isVisible(), corrected == nullptr);
                EXPECT_EQ(button->isChecked(), corrected == nullptr);
                EXPECT_EQ(panel->text().toStdString(), corrected ? corrected : "   0.50000");
                if (!corrected) {
                    // The second refusal quotes the shortened text, ten nines. The entry is then
                    // closed with a good value, because the next round starts by clicking its
                    // button to open it.
                    EXPECT_EQ(warnings.back(), "'9999999999' is out of range " + range);
                    edit->setText("0.5");
                    QTest::keyClick(edit, Qt::Key_Return);
                    EXPECT_FALSE(edit->isVisible());
                }
                // Puts 0.5 back in the panel, since a corrected value such as 200 would fail the
                // next row's comparison.
                Enter(name.c_str(), "0.5");
            }

            warnings.clear();
            Enter(name.c_str(), "1.2.3");
            EXPECT_EQ(warnings, std::vector<std::string>{"Input data error!"});
            EXPECT_EQ(panel->text(), "   0.50000");
            // Leaves the entry at 0 before the next one is tried, since the forms are coupled and
            // a pending value carries over into the other panels.
            Enter(name.c_str(), "0");
        }
    // A value refused at its entry and left open is refused by Start with its range, and no move.
    warnings.clear();
    auto *edit = Child<QLineEdit>("MoveADXEdit");
    QTest::mouseClick(Child<QToolButton>("MoveADXButton"), Qt::LeftButton);
    edit->clear();
    QTest::keyClicks(edit, "99999");
    QTest::keyClick(edit, Qt::Key_Return);
    // Counted after the refusal at the entry, so the comparison covers the click on Start alone.
    const int moves = Card()->CallCount(IOCTL_SEND_MOVE);
    QTest::mouseClick(frm->StartMoveButton, Qt::LeftButton);
    // The same warning comes twice, once from Enter and once from Start, because the refused text
    // is still in the open entry.
    EXPECT_EQ(warnings, std::vector<std::string>(2, "'99999' is out of range " + range));
    EXPECT_EQ(Card()->CallCount(IOCTL_SEND_MOVE), moves);
    EXPECT_TRUE(frm->StartMoveButton->isEnabled());
}

TEST_F(MovePageTest, BusyStateSwitchesTheButtonsOfEachKind) {
    StartWindow();
    // Kind by kind from idle: the page's buttons the tables name (those this page has).
    const char *const names[] = {"StartMoveButton",   "AbortMoveButton",  "UVClearButton",
                                 "AlignStartButton",  "AlignAbortButton", "ZeroVerStartButton",
                                 "ZeroVerAbortButton"};
    // The flags follow the order of names. Kinds 1, 2 and 3 leave just their own abort button on.
    // Kinds 4 and 6 turn off all seven, as the abort buttons of the taper and laser tests are not
    // among them. Kinds 5 and 7 look like idle here.
    const std::map<int, std::vector<bool>> want = {{0, {true, false, true, true, false, true, false}},
                                                   {1, {false, true, false, false, false, false, false}},
                                                   {2, {false, false, false, false, true, false, false}},
                                                   {3, {false, false, false, false, false, false, true}},
                                                   {4, {false, false, false, false, false, false, false}},
                                                   {5, {true, false, true, true, false, true, false}},
                                                   {6, {false, false, false, false, false, false, false}},
                                                   {7, {true, false, true, true, false, true, false}}};
    for (const auto &[kind, enabled] : want) {
        // Each kind starts from idle, so a button left over from the kind before cannot pass as
        // set by this one.
        frm->SetMoveBusyState(0);
        frm->SetMoveBusyState(kind);
        for (size_t i = 0; i < std::size(names); ++i)
            EXPECT_EQ(Child(names[i])->isEnabled(), enabled[i]) << kind << " " << names[i];
        // This is where kinds 5 and 7 differ from idle: the main buttons and the hand panel stay
        // off although the page's own start buttons are on.
        const bool idle = kind == 0;
        for (QWidget *w : {static_cast<QWidget *>(frm->RunButton), static_cast<QWidget *>(frm->SetButton),
                           static_cast<QWidget *>(frm->ExitButton)})
            EXPECT_EQ(w->isEnabled(), idle) << kind << " " << w->objectName().toStdString();
        EXPECT_EQ(MachineHandPanel()->Enabled, idle ? 1 : 0) << kind;
    }
    // The pure table names the operations' other buttons too.
    const auto has = [](const TButtonStates &s, const char *name, bool enabled) {
        // Name and state must both match, so a false result means that the table has no entry
        // putting the button in that state.
        return std::any_of(s.begin(), s.end(), [&](const TButtonState &b) {
            return std::string(b.Name) == name && b.Enabled == enabled;
        });
    };
    EXPECT_TRUE(has(MoveBusyButtons(4), "TestTaperAbortButton", true));
    EXPECT_TRUE(has(MoveBusyButtons(4), "TestTaperStartButton", false));
    EXPECT_TRUE(has(MoveBusyButtons(6), "LaserTestAbortButton", true));
    EXPECT_TRUE(has(MoveBusyButtons(6), "LaserTestEditButton", false));
    EXPECT_TRUE(has(MoveBusyButtons(0), "LaserTestEditButton", true));
    // The idle table does not switch the taper abort button off.
    EXPECT_FALSE(has(MoveBusyButtons(0), "TestTaperAbortButton", false));

    // A stop clears the page with "Move stopped.".
    frm->SetMoveBusyState(1);
    QTest::mouseClick(frm->AbortMoveButton, Qt::LeftButton);
    EXPECT_EQ(frm->CurrentMsg, 3);
    EXPECT_TRUE(frm->StartMoveButton->isEnabled());

    // A paused cut keeps the Run page's Exit state when the page goes idle.
    std::vector<std::string> cutCalls;
    auto cut = std::make_unique<TFakeCut>(cutCalls, 0);
    cut->SetSuspended();
    frm->RunCutThread = std::move(cut);
    // The Run page sets its buttons first, so the idle call that follows would enable Exit again
    // if it took no notice of the paused cut.
    frm->SetRunButtons(1);
    frm->SetMoveBusyState(0);
    EXPECT_FALSE(frm->ExitButton->isEnabled());
}

// With a paused cut in place, both set-up starts must come back without touching the buttons, the
// driver or the card.
TEST_F(MovePageTest, SetUpStartsDuringAPausedCutLeaveThePageIdle) {
    StartWindow();
    std::vector<std::string> cutCalls;
    auto cut = std::make_unique<TFakeCut>(cutCalls, 0);
    cut->SetSuspended();
    frm->RunCutThread = std::move(cut);
    const int moves = Card()->CallCount(IOCTL_SEND_MOVE);
    QTest::mouseClick(frm->AlignStartButton, Qt::LeftButton);
    EXPECT_TRUE(frm->AlignStartButton->isEnabled());
    EXPECT_FALSE(frm->AlignAbortButton->isEnabled());
    EXPECT_TRUE(frm->StartMoveButton->isEnabled());
    // The answer has to be prepared before the click that raises the question. It is a yes, so
    // what stops the start is the paused cut and not a cancelled question.
    AnswerConfirmBar(Qt::Key_Return);
    QTest::mouseClick(frm->ZeroVerStartButton, Qt::LeftButton);
    EXPECT_TRUE(frm->ZeroVerStartButton->isEnabled());
    EXPECT_FALSE(frm->ZeroVerAbortButton->isEnabled());
    EXPECT_FALSE(MachineDriver()->IsBusy());
    EXPECT_EQ(Card()->CallCount(IOCTL_SEND_MOVE), moves);
}

TEST_F(MovePageTest, ZeroVerificationAsksFirstAndRunsTheSearch) {
    StartWindow();
    ShowMovePage();
    QTest::mouseClick(frm->ZeroVerButton, Qt::LeftButton);
    // Escape declines, and then nothing may change: the buttons stay as they were and the driver
    // idle.
    AnswerConfirmBar(Qt::Key_Escape);
    QTest::mouseClick(frm->ZeroVerStartButton, Qt::LeftButton);
    EXPECT_EQ(barText, "Make sure to fixture location before the zero, that it does not hinder the zero.");
    EXPECT_TRUE(frm->ZeroVerStartButton->isEnabled());
    EXPECT_FALSE(frm->ZeroVerAbortButton->isEnabled());
    EXPECT_TRUE(frm->RunButton->isEnabled());
    EXPECT_FALSE(MachineDriver()->IsBusy());

    // In clocked mode the search takes time, so the busy state can be seen and the abort arrives
    // while it is still running.
    Card()->SetRunMode(TSimulatedCard::TRunMode::Clocked);
    frm->ZeroRadioItems->button(1)->setChecked(true);
    AnswerConfirmBar(Qt::Key_Return);
    QTest::mouseClick(frm->ZeroVerStartButton, Qt::LeftButton);
    // The start button's tag takes the number of the radio item chosen above.
    EXPECT_EQ(frm->ZeroVerStartButtonTag, 1);
    EXPECT_FALSE(frm->ZeroVerStartButton->isEnabled());
    EXPECT_TRUE(frm->ZeroVerAbortButton->isEnabled());
    EXPECT_TRUE(MachineDriver()->IsBusy());
    QTest::mouseClick(frm->ZeroVerAbortButton, Qt::LeftButton);
    // The abort is a request; the driver needs a moment to stop, and the wait for it is bounded.
    ASSERT_TRUE(MachineDriver()->WaitUntilIdle(WaitBoundMs));
    EXPECT_EQ(frm->CurrentMsg, 27);
    EXPECT_TRUE(frm->ZeroVerStartButton->isEnabled());
}

TEST_F(MovePageTest, FastZeroSetsThePairInARotatedFrame) {
    StartWindow();
    Card()->SetPositionDirect(AxisU, 500);
    Card()->SetPositionDirect(AxisV, 600);
    // The buttons are indexed X, Y, U, V, Z. Without a turn, index 2 sets U alone and V's 600 is
    // left out of the origin.
    QTest::mouseClick(frm->FastZeroButtons[2], Qt::LeftButton);
    TAxisCoor origin{};
    GetUserCoorOrigin(1, origin);
    EXPECT_EQ(origin, MakeAxisCoor(0, 0, 500, 0, 0));

    SetUserRotateOn(1, true);
    SetUserRotateAngle(1, 30);
    // In a turned frame one axis cannot be zeroed without its partner, so the same button now
    // takes V as well. The values stored are plain machine positions, not turned ones.
    QTest::mouseClick(frm->FastZeroButtons[2], Qt::LeftButton);
    GetUserCoorOrigin(1, origin);
    EXPECT_EQ(origin, MakeAxisCoor(0, 0, 500, 600, 0));
    // The Y button sets X too, and the U, V origin set before stays as it was.
    QTest::mouseClick(frm->FastZeroButtons[1], Qt::LeftButton);
    GetUserCoorOrigin(1, origin);
    EXPECT_EQ(origin, MakeAxisCoor(203200, 25400, 500, 600, 0));
    EXPECT_EQ(frm->FastZeroButtons[3]->toolTip(), "V coordinate zero");
}

TEST_F(MovePageTest, PendantStartBeginsANewCutOnlyFromTheRunCutView) {
    StartWindow();
    // A square with sides of 0.1 in, or 2540 um. M00 comes before M02, so the cut pauses with the
    // square complete and can be examined while its thread object still exists.
    folder.Write("Jobs/square.iso", "G92X0Y0\nG01X.1\nG01Y.1\nG01X0\nG01Y0\nM00\nM02\n");
    ASSERT_TRUE(LoadRun(folder.File("Jobs/square.iso")));
    ShowMovePage();
    // With the Move page in front, the pendant key must start nothing, though a program is loaded.
    frm->DispatchPanelKey(pcRunPageKey);
    EXPECT_EQ(frm->RunCutThread, nullptr);
    EXPECT_FALSE(MachineDriver()->IsBusy());

    QTest::mouseClick(frm->RunButton, Qt::LeftButton);
    QTest::mouseClick(frm->RunCutButton, Qt::LeftButton);
    // The Run button compiles the program again.
    ASSERT_TRUE(WaitRunLoaded());
    // The key acts according to the sheet in front, so these conditions are asserted first;
    // otherwise a missing cut below would not tell what went wrong.
    ASSERT_EQ(frm->RunWinPageControl->ActivePage(), frm->RunWinPageControl->Sheet("RunCutTabSheet"));
    ASSERT_EQ(frm->MainWinPageControl->ActivePage(), frm->MainWinPageControl->Sheet(pgRunWin));
    ASSERT_TRUE(frm->RunCutStartButton->isEnabled());
    // The pendant start asks for confirmation like any other, so the answer is prepared before the
    // key.
    AnswerConfirmBar(Qt::Key_Return);
    frm->DispatchPanelKey(pcRunPageKey);
    EXPECT_EQ(barText, "Current state: Interference optimize ,Confirm start cutting?");
    ASSERT_NE(frm->RunCutThread, nullptr);
    // The cut runs the square to its M00 and stands there: its length is the square's, and the
    // machine is back at the corner it started from. (The card runs at once: the far corner is
    // passed too briefly to be watched for.)
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return frm->CutThread() && frm->CutThread()->Suspended() && !MachineDriver()->IsBusy(); },
        int(WaitBoundMs)));
    // The length is in micrometres, four sides of 2540.
    EXPECT_DOUBLE_EQ(frm->CutThread()->GetCutLength(), 4 * 2540.0);
    EXPECT_EQ(Card()->Position(AxisX), 203200);
    EXPECT_EQ(Card()->Position(AxisY), 25400);
}

} // namespace
