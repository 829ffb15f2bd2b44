/*
 * Checks the logic of the coordinate window without the window itself. Load fills the panel texts
 * from the user frames and the machine position, cell edits change them in memory, and
 * ApplyCoorSetWin writes them to the frames and sends a pending UV zero to the card. Tags 1 to 25
 * are work values, five to a frame, tags 26 to 50 the matching origins, and the angles start at
 * 51. Frames hold whole micrometres while panels show inches, so many cases turn on rounding. The
 * fixture resets the shared machine state around a test.
 */
#include "dialogs/CoorSetUnit.h"

#include "machine/DeviceLink.h"
#include "machine/GlobalData.h"
#include "machine/MachineObjects.h"
#include "machine/MainHooks.h"
#include "machine/SimulatedCard.h"
#include "machine/UserCoor.h"
#include "machine/WdmDriver.h"
#include "platform/IniFile.h"

#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <array>

namespace {

struct CoorSetTest : ::testing::Test {
    TTempFolder folder;
    std::vector<std::string> warnings;
    TCoorSet set;
    CoorSetTest() {
        FreeMachineObjects();
        globaldata::ClearAll();
        folder.Write("JQVidu.ini", "[Device]\nSimulated=1\n[System]\nComPort=7\n[Ports]\nCOM7=" +
                                       folder.File("no-tty") + "\n");
        CreateMachineObjects();
        // The frames as at a first start: another test may have left a rotation or an origin set.
        TIniFile none(folder.File("none.ini"));
        ReadUserCoors(none);
        EXPECT_TRUE(MachineDriver()->Open(folder.Path()));
        TMainWindowHooks hooks;
        hooks.ShowWarningMessage = [this](int, const char *text) { warnings.push_back(text); };
        SetMainWindowHooks(hooks);
        // A new card is put at zero, so a test that does not move it has work values that are
        // simply the negated origins.
        MoveTo(TAxisCoor{});
    }
    ~CoorSetTest() override {
        ClearMainWindowHooks();
        FreeMachineObjects();
        globaldata::ClearAll();
    }
    static void MoveTo(const TAxisCoor &pos) {
        for (int a = 0; a < 5; ++a)
            Card()->SetPositionDirect(a, GetAxisValue(a, pos));
    }
    static TSimulatedCard *Card() { return dynamic_cast<TSimulatedCard *>(MachineDriver()->Device()); }
    // Follows the order the window uses: open the cell, set the text, then commit with 13, the
    // Enter key. StartCellEdit comes first because a commit does nothing for a tag that is not
    // being edited.
    void Type(int tag, const std::string &text) {
        set.StartCellEdit(tag);
        set.EditText = text;
        set.CommitCellEdit(13, tag);
    }
};

TEST_F(CoorSetTest, WorkValueMovesTheOriginAndConfirmStoresIt) {
    MoveTo(MakeAxisCoor(127000, 0, 0, 0, 0));
    set.Load();
    // The machine stands at 127000 / 25400 = 5 inches, so a work value of 1 puts the origin at 5 -
    // 1 = 4.
    Type(6, "1.00000"); // frame 2, X
    EXPECT_EQ(set.PanelText(6), "   1.00000");
    EXPECT_EQ(set.PanelText(31), "   4.00000");
    // The link works the other way as well: with Y at 0, an origin of -2 gives a work value of 0 -
    // (-2) = 2.
    Type(32, "-2"); // frame 2, Y origin
    EXPECT_EQ(set.PanelText(7), "   2.00000");
    set.ApplyCoorSetWin();
    TAxisCoor origin{};
    GetUserCoorOrigin(2, origin);
    // 4 inches times 25400 is 101600 micrometres, and -2 inches is -50800.
    EXPECT_EQ(origin.X, 101600);
    EXPECT_EQ(origin.Y, -50800);
    EXPECT_TRUE(warnings.empty());
}

// Confirm stores what the panels show: a value typed finer than the micrometre the frame holds is
// shown as it is stored, and read back the same, wherever the machine stands.
TEST_F(CoorSetTest, ConfirmStoresWhatThePanelsShow) {
    // 0.999195 inch is 25379.55 micrometres, stored as 25380 and shown as 25380 / 25400 = 0.99921.
    // Likewise 0.00002 is 0.508, stored as 1 and shown as 0.00004. 1999.99999 would round up to
    // 50800000, which is 2000 inches and out of range, so it is held at 50799999 and shown as
    // 1999.99996.
    const struct {
        int tag;
        const char *typed;
        const char *shown;
    } cases[] = {
        {2, "0.999195", "   0.99921"}, {2, "-0.999195", "  -0.99921"},  {31, "1.0000196", "   1.00000"},
        {8, "0.00002", "   0.00004"},  {1, "1999.99999", "1999.99996"}, {26, "-1999.99999", "-1999.99996"},
    };
    // The second position is no whole number of hundred-thousandths of an inch, so an origin
    // worked out from the rounded panel text could be off by a micrometre there.
    for (const TAxisCoor &pos : {TAxisCoor{}, MakeAxisCoor(127003, -55551, 0, 0, 0)}) {
        MoveTo(pos);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.typed);
            set.Load();
            Type(c.tag, c.typed);
            EXPECT_EQ(set.PanelText(c.tag), c.shown);
            // Tags start at 1, so the array has one more place and index 0 stays unused.
            std::array<std::string, kCoorSetPanels + 1> shown;
            for (int t = 1; t <= kCoorSetPanels; ++t)
                shown[size_t(t)] = set.PanelText(t);
            set.ApplyCoorSetWin();
            // A second object has no panel texts of its own, so what it shows can come just from
            // the stored frames.
            TCoorSet again;
            again.Load();
            for (int t = 1; t <= 50; ++t)
                EXPECT_EQ(again.PanelText(t), shown[size_t(t)]) << t;
        }
    }
    EXPECT_TRUE(warnings.empty());
}

TEST_F(CoorSetTest, BadValuesKeepThePanelAndCommitOnce) {
    set.Load();
    const std::string before = set.PanelText(1);
    // The limit itself is refused: 2000 is out of range, and -1999.999995 is too close to -2000 to
    // be told from it at five decimals. The linked origin in panel 26 must stay put along with the
    // work value.
    for (const char *bad : {"abc", "2000", "-1999.999995"}) {
        Type(1, bad);
        EXPECT_EQ(set.PanelText(1), before) << bad;
        EXPECT_EQ(set.PanelText(26), "   0.00000") << bad;
    }
    EXPECT_EQ(warnings.size(), 3u);
    set.StartCellEdit(53);
    set.EditText = "x";
    set.CommitCellEdit('5', 53); // an ordinary key only edits
    EXPECT_EQ(set.EditingTag(), 53);
    set.CommitCellEdit(13, 53); // Enter
    // The first Enter has already ended the edit, so this call finds no open cell and adds no
    // fourth-and-a-half message: the count goes from 3 to 4, not 5.
    set.CommitCellEdit(13, 53); // the leaving that follows
    EXPECT_EQ(set.EditingTag(), 0);
    EXPECT_EQ(warnings.size(), 4u);
}

TEST_F(CoorSetTest, AnglesAndRotationSwitch) {
    SetUserRotateAngle(1, 300);
    for (int n = 1; n <= 3; ++n)
        SetUserRotateOn(n, true);
    set.Load();
    // Angles from 270 up are shown less a full turn: 300 - 360 = -60.
    EXPECT_EQ(set.PanelText(51), "  -60.000");
    Type(52, "120");
    EXPECT_EQ(set.PanelText(52), "   90.000");
    Type(53, "0.002");
    Type(54, "-95");
    EXPECT_EQ(set.PanelText(54), "  -90.000");
    set.ApplyCoorSetWin();
    EXPECT_NEAR(GetUserRotateAngle(1), 300.0, 1e-4);
    // -95 is limited to -90, which is stored as -90 + 360 = 270.
    EXPECT_NEAR(GetUserRotateAngle(4), 270.0, 1e-4);
    EXPECT_TRUE(GetUserRotateOn(1));
    EXPECT_TRUE(GetUserRotateOn(3));  // 0.002 leaves the switch
    EXPECT_FALSE(GetUserRotateOn(5)); // 0.000 turns it off
}

// The 90 degree limit is for newly typed values. An angle stored beyond it, such as 120, must
// survive an Enter on the unchanged text, or just opening and leaving the cell would turn the
// frame.
TEST_F(CoorSetTest, AnUnchangedAngleKeepsItsRotation) {
    const struct {
        double stored; // as set
        const char *shown;
        double kept; // held after Enter without typing and Confirm
    } cases[] = {{-90, "  -90.000", 270}, {-30, "  -30.000", 330}, {90, "   90.000", 90},
                 {120, "  120.000", 120}, {180, "  180.000", 180}, {269.5, "  269.500", 269.5}};
    for (const auto &c : cases) {
        SetUserRotateAngle(2, c.stored);
        set.Load();
        EXPECT_EQ(set.PanelText(52), c.shown) << c.stored;
        Type(52, set.PanelText(52));
        EXPECT_EQ(set.PanelText(52), c.shown) << c.stored;
        set.ApplyCoorSetWin();
        EXPECT_NEAR(GetUserRotateAngle(2), c.kept, 1e-4) << c.stored;
    }
    Type(52, "95"); // typed: limited as before
    EXPECT_EQ(set.PanelText(52), "   90.000");
    EXPECT_TRUE(warnings.empty());
}

TEST_F(CoorSetTest, UVZeroRequest) {
    set.Load();
    // With U and V already at zero there is nothing to clear, so no mark appears and Confirm sends
    // no request.
    set.UVSetZero();
    EXPECT_FALSE(set.UVMarksShown());
    set.ApplyCoorSetWin();
    EXPECT_TRUE(Card()->LastInput(IOCTL_SET_UV_ZERO).empty());

    MoveTo(MakeAxisCoor(1000, 2000, 300, -400, 500));
    set.UVSetZero();
    EXPECT_TRUE(set.UVMarksShown());
    // Undo drops the pending request with its marks, so it has to be asked for again before
    // Confirm.
    set.Undo();
    EXPECT_FALSE(set.UVMarksShown());
    set.UVSetZero();
    set.ApplyCoorSetWin();
    uint8_t bytes[AxisCoorBytes];
    // The request carries the U and V values at the time, with X and Y left at 0.
    AxisCoorToBytes(MakeAxisCoor(0, 0, 300, -400, 1), bytes);
    EXPECT_EQ(Card()->LastInput(IOCTL_SET_UV_ZERO), std::vector<uint8_t>(bytes, bytes + AxisCoorBytes));
    TAxisCoor pos{};
    MachineDriver()->GetPosition(pos);
    // The card clears U and V and leaves the other axes where they were.
    EXPECT_EQ(pos, MakeAxisCoor(1000, 2000, 0, 0, 500));
}

TEST_F(CoorSetTest, PollSeesAChangedPosition) {
    // The poll compares with the position it saw last. The start position is no change, a move is
    // reported once, and the next poll is quiet again.
    EXPECT_FALSE(set.PollAbsPosition());
    MoveTo(MakeAxisCoor(0, 0, 0, 0, 7));
    EXPECT_TRUE(set.PollAbsPosition());
    EXPECT_EQ(set.AbsPosition().Z, 7);
    EXPECT_FALSE(set.PollAbsPosition());
}

} // namespace
