// The set-up pages' machine operations on the simulated card (touch sensing, refusals during a cut,
// the Align page's values, the idle wire watch) and the base-point geometry.
#include "cutting/AlignUnit.h"

#include "machine/EparPort.h"
#include "machine/Global.h"
#include "machine/GlobalData.h"
#include "machine/LogUnit.h"
#include "machine/MachineEvents.h"
#include "machine/MachineObjects.h"
#include "machine/MainHooks.h"
#include "machine/Panel.h"
#include "machine/SimulatedCard.h"
#include "machine/UserCoor.h"
#include "machine/WdmDriver.h"
#include "platform/Clock.h"
#include "platform/MachineEvent.h"

#include "common/Eventually.h"
#include "common/HeldClockSteps.h"
#include "common/SimulatedMachine.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace AlignUnit;

// Runs the set-up operations against a simulated card on a test clock. The hooks take the place of
// the main window and the Align page: they record what the operations report and answer from the
// fixture's own fields. They capture this, so TearDown clears them before the fixture goes away.
class AlignUnitTest : public ::testing::Test {
protected:
    // The order matters. Process-wide state left by an earlier test goes first, the hooks are in
    // place before the machine starts, and the recorders are emptied last.
    void SetUp() override {
        FreeMachineObjects();
        globaldata::ClearAll();
        ClearEventLog();
        SetCutRunning(false);
        SetInchMode(false);
        SetCurrentUserCoor(1);
        SetUserRotateOn(1, false);
        TMainWindowHooks hooks;
        // Each call is appended, so a test can check the number and order of the switches as well
        // as the last state.
        hooks.EnableHandPanel = [this](bool on) { pendant.push_back(on); };
        hooks.SetMoveBusyState = [this](int kind) { busy.push_back(kind); };
        hooks.GetAlignDirection = [this](uint8_t &axis, uint8_t &flag) {
            axis = alignAxis;
            flag = alignFlag;
        };
        SetMainWindowHooks(hooks);
        TAlignPageHooks page;
        // operator[] adds an empty string for a name a test has not set, so an edit left out of
        // texts reads as an empty one and the page's default applies.
        page.AlignBackDistEdit = [this] { return texts["AlignBackDistEdit"]; };
        page.AlignBackDistPanel = [this] { return texts["AlignBackDistPanel"]; };
        page.AlignNumEdit = [this] { return texts["AlignNumEdit"]; };
        page.AlignErrorEdit = [this] { return texts["AlignErrorEdit"]; };
        page.IgnoreShortDistEdit = [this] { return texts["IgnoreShortDistEdit"]; };
        page.CheckRadioButton = [this](const char *name) { radio = name; };
        SetAlignPageHooks(page);
        card = StartSimulatedMachine(folder, &events);
        ASSERT_NE(card, nullptr);
        // Moves wait until the test lets the clock run: a started command stays put.
        card->SetRunMode(TSimulatedCard::TRunMode::Clocked);
        // Drops whatever start-up reported. The tests compare these vectors exactly, so a leftover
        // entry would fail them.
        pendant.clear();
        busy.clear();
        events.Clear();
    }
    void TearDown() override {
        // The worker must be finished before the objects it uses are freed. This is an EXPECT
        // because an ASSERT would leave TearDown on a timeout and skip the clean-up below.
        EXPECT_TRUE(WaitSetupOperations(WaitBoundMs));
        FreeMachineObjects();
        ClearAlignPageHooks();
        ClearMainWindowHooks();
        SetCutRunning(false);
        SetInchMode(false);
        globaldata::ClearAll();
        ClearEventLog();
    }
    TWdmDriver &driver() { return *MachineDriver(); }
    // Until the worker has run the preparations and switch-offs asked so far.
    void Settle() { ASSERT_TRUE(WaitSetupOperations(WaitBoundMs)); }
    // Port writes and motions the card has seen.
    int cardActivity() {
        // A sum to compare before and after an action; its absolute value depends on what start-up
        // did.
        return card->CallCount(IOCTL_WRITE_PORT) + card->CallCount(IOCTL_SEND_MOVE) +
               card->CallCount(IOCTL_SET_MOTION_MODE) + card->CallCount(IOCTL_SET_LIMIT_CHECK);
    }
    // Both bits of 0x30 must be set; one bit alone counts as off.
    bool generatorOn() { return (card->OutputPort(TEparPort::PortOutput) & 0x30) == 0x30; }

    // Must be declared before scopedClock, which is built from it. Members are destroyed in
    // reverse order, so the scope ends while the clock still exists.
    TTestClock clock;
    TScopedClock scopedClock{clock};
    TTempFolder folder;
    TRecordingEventTarget events;
    // Comes from StartSimulatedMachine and is not deleted here. It must not be used after
    // FreeMachineObjects.
    TSimulatedCard *card = nullptr;
    std::vector<bool> pendant;
    std::vector<int> busy;
    // What the Align page's edits hold, by control name.
    std::map<std::string, std::string> texts;
    std::string radio;
    // The answer of the GetAlignDirection hook, which the base point lines turn into x+, x-, y+ or
    // y-.
    uint8_t alignAxis = 0, alignFlag = 0;
};

// ---- Start and stop routines ------------------------------------------------------------------

TEST_F(AlignUnitTest, EdgeFindRunsWithTouchSensingAndStopPutsEverythingBack) {
    TEparPort &epar = *MachineEparPort();
    const TEparRecord previous = epar.GetCurrent();
    // If the record were already the touch sensing one, the comparison after the stop could not
    // show that anything was put back.
    ASSERT_NE(previous, TouchSensingSet());
    card->SetWorkEdge(AxisX, 900000, 1);

    StartEdgeAlign(0, 0, 20, TPendant::Disable, 3, 1);
    Settle();
    EXPECT_EQ(epar.GetCurrent(), TouchSensingSet());
    EXPECT_EQ(card->OutputPort(TEparPort::PortPulseOn), TEparPort::PulseWidthCode(32));
    EXPECT_EQ(card->OutputPort(TEparPort::PortRatio), 20);
    // The mask leaves the top bit of the voltage port out of the comparison.
    EXPECT_EQ(card->OutputPort(TEparPort::PortVoltage) & 0x7F, TEparPort::VoltageCode(100));
    EXPECT_TRUE(generatorOn());
    EXPECT_NE(card->OutputPort(TEparPort::PortSystem) & 0x02, 0); // fan
    // One entry: the pendant has been locked once and not yet released.
    EXPECT_EQ(pendant, std::vector<bool>{false});
    // Settle covers the worker's preparations, while the driver carries out the command itself
    // afterwards, so the start of the move needs a wait of its own.
    ASSERT_TRUE(eventually([&] { return driver().Waiting.load() && card->IsMoving(); }));
    EXPECT_EQ(driver().GetMode(), TWdmDriver::cmAlign);
    // The start takes this long pause once, after the generator has come on.
    EXPECT_EQ(clock.SleepCount(500), 1u);

    // Set by hand so that the reset to 0 by the stop can be seen.
    MachineHandPanel()->AlignPending = 1;
    StopAlign();
    Settle();
    // Two waits are needed: Settle for the switch-offs, this one for the driver to leave its
    // command. Before that the card may still be moving.
    ASSERT_TRUE(driver().WaitUntilIdle(WaitBoundMs));
    EXPECT_FALSE(card->IsMoving());
    EXPECT_EQ(epar.GetCurrent(), previous);
    EXPECT_FALSE(generatorOn());
    EXPECT_NE(card->OutputPort(TEparPort::PortCurrent), 0x7F); // touch mode off
    EXPECT_EQ(MachineHandPanel()->AlignPending, 0);
    // The stop adds exactly one release to the one lock made by the start.
    EXPECT_EQ(pendant, (std::vector<bool>{false, true}));

    // A kept pendant stays enabled.
    pendant.clear();
    StartEdgeAlign(1, 1, 20, TPendant::Keep, 3, 1);
    Settle();
    // With Keep the start must not call the hook at all, not even to enable the pendant again.
    EXPECT_TRUE(pendant.empty());
    StopAlign();
}

TEST_F(AlignUnitTest, AStartReturnsAtOnceAndAStopDuringItsPausesReachesTheCardAtOnce) {
    // A sleeping thread stays in its pause until the test lets it go on, so the start sequence can
    // be examined half way. The inner scope covers this test body and ends before TearDown.
    THeldClock held;
    TScopedClock scoped{held};
    TEparPort &epar = *MachineEparPort();
    const TEparRecord previous = epar.GetCurrent();
    card->SetWorkEdge(AxisX, 900000, 1);

    // The caller is back while the worker sits in touch sensing's first pause.
    StartEdgeAlign(0, 0, 20, TPendant::Disable, 3, 1);
    // Read without any wait, so the pendant has to be locked before StartEdgeAlign returns and not
    // later by the worker.
    EXPECT_EQ(pendant, std::vector<bool>{false});
    // (Other threads' short pauses, the pendant's letters, may come first.)
    ASSERT_TRUE(RunUntilSleep(held, 50));
    EXPECT_EQ(card->OutputPort(TEparPort::PortCurrent), 0x7F); // touch mode on

    // Pause by pause up to the last one (generator on), where a stop comes.
    ASSERT_TRUE(RunUntilSleep(held, 500));
    ASSERT_TRUE(generatorOn());
    // The preparations are still in their last pause, so the driver has not been given the edge
    // find yet.
    EXPECT_FALSE(driver().IsBusy());
    StopAlign();
    // Checked before the clock is released: the switch-off may not depend on the worker, which is
    // still asleep. Moving this line below ReleaseAll would lose that proof.
    EXPECT_FALSE(generatorOn()); // no clock time has passed
    // Without this the worker would stay in its pause and Settle would run into its time bound.
    held.ReleaseAll();
    Settle();
    // The edge find never started; everything is back.
    ASSERT_TRUE(driver().WaitUntilIdle(WaitBoundMs));
    // The worker wakes after the stop and must notice it. Going on with the old start would set
    // cmAlign here.
    EXPECT_NE(driver().GetMode(), TWdmDriver::cmAlign);
    EXPECT_FALSE(card->IsMoving());
    EXPECT_FALSE(generatorOn());
    EXPECT_EQ(epar.GetCurrent(), previous);
    EXPECT_EQ(card->OutputPort(TEparPort::PortCurrent), 0xFF); // touch mode off
    EXPECT_EQ(pendant, (std::vector<bool>{false, true}));
}

TEST_F(AlignUnitTest, StartsDoNothingDuringACut) {
    // The script exists, so the laser test cannot be refused for a missing file; the running cut
    // has to be the reason.
    folder.Write("laser.txt", "[X\n1\n");
    SetCutRunning(true);
    // Taken after start-up, which writes ports as well, so that the starts below are measured
    // alone.
    const int before = cardActivity();
    StartEdgeAlign(0, 0, 20, TPendant::Disable, 3, 1);
    StartAlignFromPage(0, 1);
    StartMiddle(0, 0, {});
    StartCenter(1, 0, {});
    StartCenterFromPage(0, 0);
    StartZeroVerify(0);
    StartLaserTest(folder.File("laser.txt"), 0, 5);
    StartTaperTest(0, 0, 20, 50, 60, 10);
    StartAxisTest(11010);
    EXPECT_EQ(cardActivity(), before);
    EXPECT_TRUE(pendant.empty());
    EXPECT_TRUE(busy.empty());
    // The page's start has to refuse before it ticks a direction button, or the page would show a
    // direction that is not in use.
    EXPECT_TRUE(radio.empty());
    EXPECT_FALSE(driver().IsBusy());
}

TEST_F(AlignUnitTest, AlignPageValues) {
    // The page's texts and the start's arguments, followed by the driver parameters and the radio
    // button they must lead to.
    struct TCase {
        const char *name;
        bool inch;
        std::map<std::string, std::string> texts;
        uint8_t axis, direction;
        int32_t back;
        int tolerance, repeat;
        const char *radio;
    };
    // Inches are multiplied by 25400 and rounded: 0.001 gives 25.4, so 25, and 0.0118 gives
    // 299.72, which is held at 255. Blanks around a number are ignored, and text that is no number
    // gives the default. Direction 1 ticks the button with 1 in its name and direction 0 the one
    // with 2.
    const TCase cases[] = {
        {"defaults", false, {}, 0, 1, 20, 200, 1, "AlignX1RadioButton"},
        {"typed micrometres",
         false,
         {{"AlignBackDistEdit", " 35 "}, {"AlignNumEdit", "4"}, {"AlignErrorEdit", "7"}},
         0,
         0,
         35,
         7,
         4,
         "AlignX2RadioButton"},
        {"a tolerance beyond a byte is held",
         false,
         {{"AlignErrorEdit", "300"}},
         1,
         1,
         20,
         255,
         1,
         "AlignY1RadioButton"},
        {"inch defaults", true, {}, 1, 0, 20, 201, 1, "AlignY2RadioButton"},
        {"inches",
         true,
         {{"AlignBackDistPanel", "0.001"}, {"AlignErrorEdit", "0.0118"}, {"AlignNumEdit", "3"}},
         0,
         1,
         25,
         255,
         3,
         "AlignX1RadioButton"},
        {"not a number",
         false,
         {{"AlignBackDistEdit", "abc"}, {"AlignNumEdit", "x"}},
         0,
         1,
         20,
         200,
         1,
         "AlignX1RadioButton"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        SetInchMode(c.inch);
        // Replaces the whole map, so no text of the previous case is left.
        texts = c.texts;
        radio.clear();
        StartAlignFromPage(c.axis, c.direction);
        Settle();
        EXPECT_EQ(radio, c.radio);
        EXPECT_EQ(driver().ParamValue.load(), c.back);
        EXPECT_EQ(driver().Tolerance.load(), c.tolerance);
        EXPECT_EQ(driver().RepeatCount.load(), c.repeat);
        EXPECT_EQ(driver().ParamAxis.load(), c.axis);
        EXPECT_EQ(driver().ParamDirection.load(), c.direction);
        // The page's start leaves the pendant alone, unlike StartEdgeAlign with TPendant::Disable.
        EXPECT_TRUE(pendant.empty()); // kept
        StopAlign();
        Settle();
        ASSERT_TRUE(driver().WaitUntilIdle(WaitBoundMs));
        // Removes what the stop recorded, or the check for an empty vector would fail in the next
        // case.
        pendant.clear();
    }

    // Centring from the page: the move-away distance; inches convert the back distance edit.
    texts = {{"AlignBackDistEdit", "30"}, {"IgnoreShortDistEdit", "350"}, {"AlignNumEdit", "5"}};
    SetInchMode(false);
    StartCenterFromPage(1, 0);
    Settle();
    EXPECT_EQ(driver().GetMode(), TWdmDriver::cmCentre);
    EXPECT_EQ(driver().ParamDistance.load(), 350);
    EXPECT_EQ(driver().ParamValue.load(), 30);
    // The typed 5 is not used by this start, which runs once; the one in inches below does take
    // it.
    EXPECT_EQ(driver().RepeatCount.load(), 1);
    StopCenter();
    Settle();
    ASSERT_TRUE(driver().WaitUntilIdle(WaitBoundMs));
    texts = {{"AlignBackDistEdit", "0.002"}, {"AlignNumEdit", "5"}};
    SetInchMode(true);
    StartCenterFromPage(0, 1);
    Settle();
    // texts was replaced without the move-away distance, so this is the inch default and not the
    // 350 typed before.
    EXPECT_EQ(driver().ParamDistance.load(), 201);
    // 0.002 inch is 50.8 micrometres, rounded to 51. Cutting off the fraction would give 50.
    EXPECT_EQ(driver().ParamValue.load(), 51);
    EXPECT_EQ(driver().RepeatCount.load(), 5);
    // Set by hand so that the reset by StopCenter can be seen.
    MachineHandPanel()->FunctionMode = 1;
    StopCenter();
    Settle();
    EXPECT_EQ(MachineHandPanel()->FunctionMode, 0);
}

TEST_F(AlignUnitTest, CentringTakesTheNumbersByName) {
    // Three different values, so that two of them swapped on the way to the driver would show.
    StartMiddle(1, 1, {.BackDistance = 40, .Repeat = 3, .Distance = 700});
    Settle();
    EXPECT_EQ(driver().GetMode(), TWdmDriver::cmMiddle);
    EXPECT_EQ(driver().ParamAxis.load(), 1);
    EXPECT_EQ(driver().ParamValue.load(), 40);
    EXPECT_EQ(driver().RepeatCount.load(), 3);
    EXPECT_EQ(driver().ParamDistance.load(), 700);
    // The call names no pendant choice, and the pendant is locked.
    EXPECT_EQ(pendant, std::vector<bool>{false});
    StopMiddle();
    Settle();
    EXPECT_EQ(pendant, (std::vector<bool>{false, true}));
}

TEST_F(AlignUnitTest, LaserTestZeroVerifyTaperAndAxisTest) {
    // A missing script starts nothing.
    StartLaserTest(folder.File("missing.txt"), 0, 5);
    // The busy state is set to 0 and never to 6, the value a laser test that really starts reports
    // below.
    EXPECT_EQ(busy, std::vector<int>{0});
    EXPECT_TRUE(pendant.empty());
    EXPECT_FALSE(driver().IsBusy());

    // Moves now finish without the clock, so the script can run to its end event.
    card->SetRunMode(TSimulatedCard::TRunMode::Immediate);
    folder.Write("laser.txt", "[Y\n0.25\n");
    StartLaserTest(folder.File("laser.txt"), 1, 7);
    ASSERT_TRUE(events.WaitFor(evMeasureEnd));
    // The 0 is still the one from the missing script; this start adds the 6.
    EXPECT_EQ(busy, (std::vector<int>{0, 6}));
    EXPECT_EQ(pendant, std::vector<bool>{false});
    EXPECT_EQ(driver().TargetLevel.load(), 7);
    // The script's 0.25 is in millimetres and becomes 250 micrometres on the Y axis.
    EXPECT_EQ(card->Position(AxisY), 200000 + 250); // from the start-up position
    AbortLaserTest();
    EXPECT_EQ(pendant, (std::vector<bool>{false, true}));

    // Zero verification with the pendant locked.
    pendant.clear();
    card->SetLimitSwitches(AxisX, -50000, 50000);
    // The zero signal lies 3000 inside the negative limit switch, so the search can come upon
    // both.
    card->SetZeroSignal(AxisX, -47000);
    StartZeroVerify(0);
    // The event comes from the running search, so the stop has to wait for it; an earlier stop
    // would cut the search short.
    ASSERT_TRUE(events.WaitFor(evZeroDone));
    StopZeroVerify();
    EXPECT_EQ(pendant, (std::vector<bool>{false, true}));
    EXPECT_TRUE(card->LimitCheck());

    // The taper calibration starts with touch sensing.
    pendant.clear();
    // Back to held moves, so that the taper test is still under way when it is checked and
    // stopped.
    card->SetRunMode(TSimulatedCard::TRunMode::Clocked);
    card->SetWorkEdge(AxisX, 90000, 1);
    StartTaperTest(0, 0, 20, 50, 60, 10);
    Settle();
    EXPECT_EQ(driver().GetMode(), TWdmDriver::cmTaperTest);
    EXPECT_TRUE(generatorOn());
    StopTaperTest();
    // Read before Settle: as with the edge find, the generator goes off within the stop call
    // itself.
    EXPECT_FALSE(generatorOn()); // at once
    Settle();
    EXPECT_EQ(pendant, (std::vector<bool>{false, true}));

    // The axis test: the limit check is off while it runs and back after the stop.
    pendant.clear();
    // Settle does not cover the driver's command, so the taper test must have ended before the
    // next start is given.
    ASSERT_TRUE(driver().WaitUntilIdle(WaitBoundMs));
    StartAxisTest(10000);
    ASSERT_TRUE(eventually([&] { return driver().Waiting.load() && card->IsMoving(); }));
    // Read once the card is moving, because the check is switched off as part of the run and not
    // by the time StartAxisTest returns.
    EXPECT_FALSE(card->LimitCheck());
    StopAxisTest();
    ASSERT_TRUE(driver().WaitUntilIdle(WaitBoundMs));
    EXPECT_TRUE(card->LimitCheck());
    EXPECT_EQ(pendant, (std::vector<bool>{false, true}));
}

TEST_F(AlignUnitTest, IdleWireWatch) {
    THandPanel &panel = *MachineHandPanel();
    const uint8_t pumpBit = THardPanel::BitPump;
    // The state of the machine, then the watch's answer, the events it posts and what it switches
    // off.
    struct TCase {
        const char *name;
        bool cut, running, broken, powerLost, pump;
        bool answer;
        std::vector<TMachineEvent> posted;
        bool wireOff, pumpOff;
    };
    // A broken wire counts while the wire runs and no cut is on; lost power then changes the event
    // from evWireBreak to evNoPower. With the wire standing, lost power stops the pump but the
    // answer stays true. During a cut the watch leaves everything as it is, even with every fault
    // set.
    const TCase cases[] = {
        {"healthy", false, true, false, false, false, true, {}, false, false},
        {"broken while running",
         false,
         true,
         true,
         false,
         false,
         false,
         {{evWireBreak, skMove}},
         true,
         false},
        {"broken without power", false, true, true, true, false, false, {{evNoPower, skMove}}, true, false},
        {"broken but standing", false, false, true, false, false, true, {}, false, false},
        {"not ready with the pump on", false, false, false, true, true, true, {}, false, true},
        {"during a cut", true, true, true, true, true, true, {}, false, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one machine, so the events and each input are set anew every time.
        events.Clear();
        SetCutRunning(c.cut);
        panel.SetWire(c.running);
        panel.SetPump(c.pump);
        panel.Pump = c.pump ? 1 : 0;
        card->SetWireBroken(c.broken);
        card->SetPowerLost(c.powerLost);
        EXPECT_EQ(WatchIdleWireBreak(), c.answer);
        EXPECT_EQ(events.Events(), c.posted);
        EXPECT_EQ(MachineEparPort()->IsWireRunning(), c.running && !c.wireOff);
        EXPECT_EQ(panel.Wire.load(), c.running && !c.wireOff ? 1 : 0);
        EXPECT_EQ(panel.Pump.load(), c.pump && !c.pumpOff ? 1 : 0);
        // The pump output is active low: a cleared bit means the pump runs. This compares the
        // card's port, while the line above compares the panel's own flag.
        EXPECT_EQ((card->OutputPort(THardPanel::PortPump) & pumpBit) == 0, c.pump && !c.pumpOff);
    }
}

// ---- Base points ------------------------------------------------------------------------------

TEST_F(AlignUnitTest, BasePointLines) {
    // 25400 micrometres make one inch. The kinds 0, 1 and 2 give Align, Center and Current; a kind
    // outside that range gives an empty line.
    EXPECT_EQ(FormatBasePointLine(1, 25400, 0), "X =   1.00000 Y =   0.00000 (Center)");
    EXPECT_EQ(FormatBasePointLine(3, 25400, 0), "");
    EXPECT_EQ(FormatBasePointLine(-1, 25400, 0), "");
    // Shown as E in the Align lines: 127 / 25400 = 0.00500. The Current lines show 0 in spite of
    // it.
    driver().ParamValue = 127;
    struct TCase {
        int kind;
        uint8_t axis, flag;
        int32_t x, y;
        const char *line;
        int32_t edge;
    };
    // Five decimals are enough to get the micrometres back if the reader rounds: 12345 is written
    // as 0.48602, which reads as 12344.91 and so as 12345. The edge number is 2 * axis + flag + 1,
    // so y- gives 4.
    const TCase cases[] = {
        {0, 0, 0, 12345, -67890, "X =   0.48602 Y =  -2.67283 (Align) x+ E=0.00500(in)", 1},
        {0, 0, 1, -1, 1, "X =  -0.00004 Y =   0.00004 (Align) x- E=0.00500(in)", 2},
        {2, 1, 0, 254000, 0, "X =  10.00000 Y =   0.00000 (Current) y+ E=0.00000(in)", 3},
        {2, 1, 1, 0, 2540000, "X =   0.00000 Y = 100.00000 (Current) y- E=0.00000(in)", 4},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.line);
        alignAxis = c.axis;
        alignFlag = c.flag;
        const std::string line = FormatBasePointLine(c.kind, c.x, c.y);
        EXPECT_EQ(line, c.line);
        TAxisCoor point;
        ParseBasePointLine(line, point);
        // The full circle from numbers to text and back; E is not kept in the point.
        EXPECT_EQ(point, MakeAxisCoor(c.x, c.y, 0, 0, c.edge));
    }
    TAxisCoor point;
    ParseBasePointLine("X =   1.00000 Y =   0.00000 (Center)", point);
    // A centre line names no direction, so the edge is 0.
    EXPECT_EQ(point, MakeAxisCoor(25400, 0, 0, 0, 0));
    ParseBasePointLine("garbage = x y= X=", point);
    // The point still held 25400 from the line before, so an unreadable line has to clear it and
    // not just leave it alone.
    EXPECT_EQ(point, TAxisCoor{});
}

TEST(AlignGeometryTest, SkewAnglesAndCircleCentres) {
    // The angle is in degrees from the nearer axis: (1000, 10) gives atan(0.01) = 0.5729 and (10,
    // 1000) the same with a minus sign. The change comes just past 45 degrees, where (1000, 1001)
    // already gives -44.9714. Two equal points give 0.
    const struct {
        int32_t x1, y1, x2, y2;
        double angle;
    } skews[] = {
        {0, 0, 1000, 10, 0.5729}, {0, 0, 10, 1000, -0.5729}, {0, 0, 1000, 0, 0}, {0, 0, 0, -1000, 0},
        {0, 0, 1000, 1000, 45},   {0, 0, -1000, 1000, 45},   {5, 5, 5, 5, 0},    {0, 0, 1000, 1001, -44.9714},
    };
    for (const auto &s : skews)
        EXPECT_NEAR(EdgeSkewAngle(s.x1, s.y1, s.x2, s.y2), s.angle, 0.0001) << s.x2 << " " << s.y2;

    // Three points that define no circle give the third point as the centre. In the last case the
    // X values lie 4294967295 apart, which does not fit 32 bits, so the differences need a wider
    // type.
    const struct {
        int32_t p[6];
        int32_t x, y;
    } circles[] = {
        {{0, 1000, 1000, 0, 0, -1000}, 0, 0},
        {{0, 0, 1000, 1000, 2000, 2000}, 2000, 2000}, // on a line
        {{5, 5, 5, 5, 9, 1}, 9, 1},                   // two equal points
        {{7, 0, 7, 100, 7, -50}, 7, -50},             // on a vertical line
        {{0, 0, 2000, 0, 0, 2000}, 1000, 1000},       // two points share a Y
        {{3000, 1000, 1000, 3000, -1000, 1000}, 1000, 1000},
        {{INT32_MAX, 0, INT32_MIN, 0, 0, INT32_MAX}, 0, 0},
    };
    for (const auto &c : circles) {
        // No case expects -1, so an output that was never written shows up.
        int32_t x = -1, y = -1;
        BasePointCircleCentre(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], x, y);
        EXPECT_EQ(x, c.x) << c.p[0] << " " << c.p[1];
        EXPECT_EQ(y, c.y) << c.p[0] << " " << c.p[1];
    }
}

TEST_F(AlignUnitTest, CornersOfTouchedEdges) {
    // The Align page's back distance (20) and the wire radius (50) bring the touched wire centres
    // 70 um off the work onto its edges.
    struct TCase {
        const char *name;
        TAxisCoor a, b, c, d;
        int mode;
        int32_t x, y;
    };
    // Each offset points towards the work: edge 1 gives -70 + 70 = 0 and edge 2 gives 1070 - 70 =
    // 1000, while edge 4 gives 2070 - 70 = 2000. Mode 1 has to manage without the fourth point.
    // Edges that do not cross give 0, 0.
    const TCase cases[] = {
        {"x+ and y+", MakeAxisCoor(-70, 5000, 0, 0, 1), MakeAxisCoor(-70, 10000, 0, 0, 1),
         MakeAxisCoor(5000, -70, 0, 0, 3), MakeAxisCoor(10000, -70, 0, 0, 3), 0, 0, 0},
        {"mode 1: the second edge touched once", MakeAxisCoor(-70, 5000, 0, 0, 1),
         MakeAxisCoor(-70, 10000, 0, 0, 1), MakeAxisCoor(5000, -70, 0, 0, 3), TAxisCoor{}, 1, 0, 0},
        {"x- and y-, points in the other order", MakeAxisCoor(1070, 9000, 0, 0, 2),
         MakeAxisCoor(1070, 4000, 0, 0, 2), MakeAxisCoor(-4000, 2070, 0, 0, 4),
         MakeAxisCoor(-9000, 2070, 0, 0, 4), 0, 1000, 2000},
        {"mode 1, x- and y-", MakeAxisCoor(1070, 9000, 0, 0, 2), MakeAxisCoor(1070, 4000, 0, 0, 2),
         MakeAxisCoor(-4000, 2070, 0, 0, 4), TAxisCoor{}, 1, 1000, 2000},
        {"parallel edges do not cross", MakeAxisCoor(-70, 5000, 0, 0, 1), MakeAxisCoor(-70, 10000, 0, 0, 1),
         MakeAxisCoor(930, 5000, 0, 0, 2), MakeAxisCoor(930, 10000, 0, 0, 2), 0, 0, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        int32_t x = -1, y = -1;
        // Just the wire radius is passed in; the 20 comes through the page hook, whose empty text
        // gives the default.
        CornerBasePoint(c.a, c.b, c.c, c.d, c.mode, 50, x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }

    // Edge 1 skewed by atan(0.5): its offset shrinks with the cosine of the skew, which brings the
    // corner exactly onto the axis-wise 70 um; a rotated work frame takes the full 70 um along the
    // normal (-70 + 70 * sqrt(1.25) = 8.26).
    auto onEdge1 = [](int32_t t) { return MakeAxisCoor(-70 - t / 2, t, 0, 0, 1); };
    // The skewed edge is touched at (-2570, 5000) and (-5070, 10000), a line that meets Y = 0 at X
    // = -70. The second edge becomes Y = 0, so the X of the corner shows the first edge's offset
    // directly.
    const TAxisCoor c = MakeAxisCoor(5000, -70, 0, 0, 3), d = MakeAxisCoor(10000, -70, 0, 0, 3);
    int32_t x = -1, y = -1;
    CornerBasePoint(onEdge1(5000), onEdge1(10000), c, d, 0, 50, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    SetUserRotateAngle(1, 0.5);
    // SetUp made frame 1 the current one, so its rotation applies to this call and not to the one
    // above.
    SetUserRotateOn(1, true);
    CornerBasePoint(onEdge1(5000), onEdge1(10000), c, d, 0, 50, x, y);
    // Undone before the checks, so that no later test inherits a rotated frame.
    SetUserRotateOn(1, false);
    SetUserRotateAngle(1, 0);
    EXPECT_EQ(x, 8);
    EXPECT_EQ(y, 0);
}

} // namespace
