// Timer schedules, keys, pendant keys, machine events and the message bar.
#include "common/Eventually.h"
#include "mainwindow/MainFrmFixture.h"

#include "machine/AutoControllerUnit.h"
#include "machine/EparPort.h"
#include "machine/Hardware.h"
#include "machine/MachineEvents.h"
#include "machine/Panel.h"
#include "machine/UserCoor.h"
#include "mainwindow/frame/CoorUnit.h"
#include "mainwindow/frame/InterfaceUnit.h"
#include "mainwindow/frame/LabelEx.h"
#include "mainwindow/frame/MsgManUnit.h"
#include "mainwindow/frame/QtUtil.h"
#include "mainwindow/frame/TimerUnit.h"
#include "platform/StallWatch.h"

#include <QGroupBox>
#include <QToolButton>

#include <map>

namespace {

// ---- Schedules -----------------------------------------------------------------------------------

// The ticks (1-based) on which an action fired.
std::map<uint32_t, std::vector<int>> runSchedule(TSystemTimerSchedule &schedule, int ticks,
                                                 const std::function<bool(int)> &busy) {
    std::map<uint32_t, std::vector<int>> fired;
    for (int tick = 1; tick <= ticks; ++tick) {
        const uint32_t actions = schedule.Tick(busy(tick));
        // The walk over the bits ends at taClock, so an action with a higher bit would be missing
        // from the result without any failure here.
        for (uint32_t bit = 1; bit <= taClock; bit <<= 1)
            if (actions & bit)
                fired[bit].push_back(tick);
    }
    return fired;
}

// Motion fills ticks 1 to 12. The first idle tick, 13, refreshes the displays and the next one
// sends the full position. Running on to 16 proves that neither is repeated while the machine
// stays idle.
TEST(TimerScheduleTest, PendantEveryFourthTickOfAMotionAndOneFullPositionAfterIt) {
    TSystemTimerSchedule schedule;
    auto fired = runSchedule(schedule, 16, [](int tick) { return tick <= 12; });
    EXPECT_EQ(fired[taPendantChanged], (std::vector<int>{4, 8, 12}));
    EXPECT_EQ(fired[taMotionReadouts].size(), 12u);
    EXPECT_EQ(fired[taUpdateDisplays], (std::vector<int>{13}));
    EXPECT_EQ(fired[taPendantFull], (std::vector<int>{14}));
    EXPECT_EQ(schedule.AniIcoImage, 5);
    EXPECT_EQ(schedule.SpeedButton2Tag, 0);
}

TEST(TimerScheduleTest, PeriodsOfTheSlowerDisplays) {
    TSystemTimerSchedule schedule;
    // 402 ticks are two clock periods of 201, so the second entry shows that the counter starts
    // again after firing and does not fire just once.
    auto fired = runSchedule(schedule, 402, [](int) { return false; });
    EXPECT_EQ(fired[taClock], (std::vector<int>{201, 402}));
    // Building a list from begin() to begin() + 3 needs at least three entries. The run is long
    // enough: even a period of 10 ticks gives 40 of them in 402.
    EXPECT_EQ(std::vector<int>(fired[taShowMessage].begin(), fired[taShowMessage].begin() + 3),
              (std::vector<int>{4, 8, 12}));
    EXPECT_EQ(std::vector<int>(fired[taMetersAndRun].begin(), fired[taMetersAndRun].begin() + 3),
              (std::vector<int>{6, 12, 18}));
    EXPECT_EQ(std::vector<int>(fired[taRunMarker].begin(), fired[taRunMarker].begin() + 3),
              (std::vector<int>{10, 20, 30}));
    // No motion: no pendant and no display update.
    EXPECT_TRUE(fired[taPendantChanged].empty() && fired[taPendantFull].empty() &&
                fired[taUpdateDisplays].empty());
}

TEST(DwellCountdownTest, SecondsOf21TicksAKeyAndAStoppedWire) {
    struct TCase {
        int seconds;
        int keyAtTick; // 0: none
        int wireOffAt; // 0: never
        int endsAtTick;
    };
    // One second is 21 ticks, so 3 seconds end at tick 63. A dwell of 0 seconds still takes one
    // tick to end. A key after tick 10 ends it at 11, while a wire stopped at tick 30 ends it on
    // that very tick.
    const TCase cases[] = {{3, 0, 0, 63}, {1, 0, 0, 21}, {0, 0, 0, 1}, {3, 10, 0, 11}, {3, 0, 30, 30}};
    for (const TCase &c : cases) {
        TDwellCountdown dwell;
        dwell.Start(c.seconds);
        int ended = 0;
        // The bound of 200 lies well above the longest case, 63. A countdown that never ends
        // leaves ended at 0 and fails the comparison instead of hanging the test.
        for (int tick = 1; tick <= 200 && !ended; ++tick) {
            // The key falls between two ticks: with keyAtTick 10, EndSoon comes after tick 10 was
            // handled and before tick 11 is. The test for nonzero is needed because 0 means no key
            // and would otherwise match tick 1.
            if (tick == c.keyAtTick + 1 && c.keyAtTick)
                dwell.EndSoon();
            if (dwell.Tick(c.wireOffAt == 0 || tick < c.wireOffAt))
                ended = tick;
        }
        EXPECT_EQ(ended, c.endsAtTick) << c.seconds << " s, key " << c.keyAtTick << ", wire " << c.wireOffAt;
    }
}

TEST(KeyTableTest, ShortcutsAndTheirConditions) {
    TKeyContext drawing;
    drawing.OnDrawingSheet = drawing.VexaPageOnDrawing = true;
    TKeyContext drawingPreview = drawing;
    drawingPreview.VexaPreviewOn = true;
    TKeyContext cutting;
    cutting.OnRunCutSheet = cutting.CutRunning = cutting.PauseButtonEnabled = true;
    TKeyContext cuttingLocked = cutting;
    cuttingLocked.PauseButtonEnabled = false;
    const TKeyContext none;
    struct TCase {
        int key;
        bool ctrl, alt;
        // A reference, so the contexts above must be complete before the table is used and must
        // outlive it. They are locals of the same test declared earlier, which gives both.
        const TKeyContext &context;
        TKeyAction want;
    };
    // Rows come in pairs that differ in one condition, so that a dropped check shows up: Shift
    // with and without the preview, Z with and without Ctrl, F1 with the pause button enabled and
    // locked, F7 with Ctrl alone and with Alt as well.
    const TCase cases[] = {
        {Qt::Key_Return, false, false, drawing, TKeyAction::VexaEnter},
        {Qt::Key_Space, false, false, drawing, TKeyAction::VexaEnter},
        {Qt::Key_Return, false, false, none, TKeyAction::None},
        {Qt::Key_Escape, false, false, drawing, TKeyAction::VexaEscape},
        {Qt::Key_Shift, false, false, drawing, TKeyAction::None},
        {Qt::Key_Shift, false, false, drawingPreview, TKeyAction::VexaTangent1},
        {Qt::Key_Control, true, false, drawingPreview, TKeyAction::VexaTangent2},
        {Qt::Key_Delete, false, false, drawing, TKeyAction::VexaDelete},
        {Qt::Key_F5, false, false, drawing, TKeyAction::VexaRepaint},
        {Qt::Key_Z, true, false, drawing, TKeyAction::VexaUndo},
        {Qt::Key_F11, true, false, drawing, TKeyAction::VexaUndo},
        {Qt::Key_Z, false, false, drawing, TKeyAction::None},
        {Qt::Key_Y, true, false, drawing, TKeyAction::VexaRedo},
        {Qt::Key_F10, true, false, drawing, TKeyAction::VexaRedo},
        {Qt::Key_F1, false, false, cutting, TKeyAction::PauseCut},
        {Qt::Key_F1, false, false, cuttingLocked, TKeyAction::None},
        {Qt::Key_F1, false, false, none, TKeyAction::None},
        {Qt::Key_F7, true, true, none, TKeyAction::StopMotionAndMaybeClose},
        {Qt::Key_F6, true, true, none, TKeyAction::StopMotionAndMaybeClose},
        {Qt::Key_F8, true, true, cutting, TKeyAction::None},
        {Qt::Key_F7, true, false, none, TKeyAction::None},
        {Qt::Key_A, false, false, drawing, TKeyAction::None},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(KeyDownAction(c.key, c.ctrl, c.alt, c.context), c.want) << std::hex << c.key;

    // The virtual-terminal keys of X11 act as the Alt+Ctrl+F keys they stand for.
    const struct {
        uint32_t keysym;
        const TKeyContext &context;
        TKeyAction want;
    } terminals[] = {
        {0x1008FE07, none, TKeyAction::StopMotionAndMaybeClose}, // XF86Switch_VT_7
        {0x1008FE06, none, TKeyAction::StopMotionAndMaybeClose}, // XF86Switch_VT_6
        {0x1008FE08, cutting, TKeyAction::None},                 // XF86Switch_VT_8 while cutting
        {0x1008FE01, cutting, TKeyAction::PauseCut},             // XF86Switch_VT_1
        {0x1008FE0B, drawing, TKeyAction::None},                 // XF86Switch_VT_11: Alt too
        {0x1008FE0D, none, TKeyAction::None},                    // no terminal key
    };
    for (const auto &t : terminals) {
        // Key 0 says that Qt has no code for the key, and both modifiers go in as false. Since the
        // closing action needs Ctrl and Alt, the conversion has to supply them from the keysym.
        // The same modifiers turn F11 on the drawing from an undo into no action.
        const TKeyStroke stroke = WindowSystemKey(0, t.keysym, false, false);
        EXPECT_EQ(KeyDownAction(stroke.Key, stroke.Ctrl, stroke.Alt, t.context), t.want)
            << std::hex << t.keysym;
    }
    // A key Qt knows keeps its code and its modifiers.
    const TKeyStroke plain = WindowSystemKey(Qt::Key_F7, 0x1008FE07, false, true);
    EXPECT_EQ(plain.Key, Qt::Key_F7);
    EXPECT_FALSE(plain.Ctrl);
}

// ---- Message manager -------------------------------------------------------------------------------

class TRecordingActions : public TMessageActions {
public:
    // Calls are kept as text in the order they arrive, so one comparison of lists checks the
    // action, its argument, the sequence and that nothing else was called.
    void SetRunButtons(int state) override { Calls.push_back("RunButtons " + std::to_string(state)); }
    void SetResumeChoice(int choice) override { Calls.push_back("Resume " + std::to_string(choice)); }
    void ResetMoveButtons(int kind) override { Calls.push_back("MoveButtons " + std::to_string(kind)); }
    void Beep(uint32_t ms) override { Calls.push_back("Beep " + std::to_string(ms)); }
    void StartDwell(int seconds) override { Calls.push_back("Dwell " + std::to_string(seconds)); }
    void ShowTaperHeights() override { Calls.push_back("TaperHeights"); }
    void ZeroQuestion() override { Calls.push_back("ZeroQuestion"); }
    // Counted apart from Calls because nearly any event leads here; in the list it would have to
    // be repeated in each row of the table.
    void ClearDriverStatus() override { ++Cleared; }
    std::vector<std::string> Calls;
    int Cleared = 0;
};

TEST(MsgManTest, EventToMessageTable) {
    using V = std::vector<std::string>;
    struct TCase {
        int code, kind, before, after;
        V calls;
    };
    // The message standing before matters. Code 0 turns message 9 into 0 but leaves 32, the G04
    // dwell, alone, and so does the unknown code 77. Codes 37 and 112 do replace 32. The source
    // kind matters too: code 36 gives 21 for kind 4, 34 with two button calls for kind 2, and no
    // change for kind 1.
    const TCase cases[] = {
        {1, 1, 0, 4, {}},
        {5, 2, 0, 8, {}},
        {6, 1, 0, 10, {}},
        {11, 3, 0, 10, {}},
        {7, 1, 0, 11, {}},
        {15, 1, 0, 14, {}},
        {16, 1, 0, 15, {}},
        {21, 1, 0, 15, {}},
        {24, 1, 0, 18, {}},
        {20, 1, 0, 19, {}},
        {36, 4, 0, 21, {}},
        {36, 2, 0, 34, {"RunButtons 1", "Resume 3"}},
        {36, 1, 7, 7, {}},
        {37, 1, 0, 22, {}},
        {37, 2, 32, 22, {}},
        {38, 1, 0, 1, {"MoveButtons 0"}},
        {40, 1, 0, 2, {}},
        {41, 2, 0, 9, {}},
        {48, 1, 0, 39, {}},
        {50, 2, 0, 31, {"RunButtons 1"}},
        {51, 2, 0, 33, {}},
        {52, 2, 0, 35, {"RunButtons 1", "Resume 2"}},
        {53, 2, 0, 36, {"RunButtons 1"}},
        {59, 2, 5, 29, {"Beep 400", "RunButtons 2", "Resume 0"}},
        {60, 2, 0, 32, {"Dwell 4"}},
        {63, 2, 0, 30, {"RunButtons 2", "Resume 1"}},
        {65, 2, 0, 38, {"Beep 400", "RunButtons 2", "Resume 0"}},
        {98, 2, 0, 37, {}},
        {101, 4, 0, 20, {}},
        {102, 5, 0, 25, {}},
        {103, 5, 0, 26, {"ZeroQuestion"}},
        {104, 6, 0, 24, {}},
        {105, 7, 0, 23, {}},
        {106, 1, 9, 9, {}},
        {108, 3, 9, 9, {}},
        {107, 10, 0, 28, {"TaperHeights"}},
        {0, 0, 9, 0, {}},
        {0, 0, 32, 32, {}},
        {77, 1, 9, 0, {}},
        {77, 1, 32, 32, {}},
        {111, 0, 4, 0, {}},
        {112, 3, 0, 40, {}},
        {112, 3, 32, 40, {}},
    };
    for (const TCase &c : cases) {
        TRecordingActions actions;
        uint8_t message = uint8_t(c.before);
        // The message is changed in place. The 4 is the dwell time in seconds, which comes back as
        // "Dwell 4" in the row of code 60 and has no effect on the other rows.
        MapEventToMessage(c.code, c.kind, message, 4, actions);
        EXPECT_EQ(message, c.after) << "code " << c.code << " kind " << c.kind;
        EXPECT_EQ(actions.Calls, c.calls) << "code " << c.code << " kind " << c.kind;
        // One clearing is expected even where the message stays as it was or the code is unknown.
        // Losing it on such a path would not show in the message or in the calls.
        EXPECT_EQ(actions.Cleared, 1) << "code " << c.code;
    }
}

TEST(MsgManTest, ScriptNoticesLeaveTheDriverStatus) {
    // These two codes are the exception to the single clearing that the table above demands for
    // its rows.
    for (const int code : {int(evScriptStep), int(evScriptPause)}) {
        TRecordingActions actions;
        uint8_t message = 0;
        MapEventToMessage(code, 0, message, 4, actions);
        EXPECT_EQ(actions.Cleared, 0) << "code " << code;
    }
}

TEST(MsgManTest, MessageTextsColoursAndLamps) {
    TMessageContext context;
    // Positions count 25400 to the inch and the difference is taken axis by axis: X is (125400 -
    // 100000) / 25400 = 1 inch, Y is 50800 / 25400 = 2, and V is -12700 / 25400 = -0.5.
    context.MoveDelta = FormatMoveDelta({125400, 50800, 0, -12700, 0}, {100000, 0, 0, 0, 0});
    EXPECT_EQ(context.MoveDelta, "△X=1.00000 in,△Y=2.00000 in,△U=0.00000 in,△V=-0.50000 in,△Z=0.00000 in");
    context.DwellSeconds = 3;
    // Text without a number must still give a usable message. Message 20 below then shows 0.00079
    // in, which matches 20 um: 20 / 25400 = 0.000787, rounded to five places.
    context.BackDistance = "abc";

    struct TCase {
        int number;
        std::string text;
        bool red;
        int lamp;
    };
    const TCase cases[] = {
        {1, "No power!", true, 2},
        {2, "Move end!" + context.MoveDelta, false, 1},
        {3, "Move stopped." + context.MoveDelta, false, 1},
        {4, "X axis motor error!" + context.MoveDelta, true, 2},
        {8, "Z axis motor error!" + context.MoveDelta, true, 0},
        {12, "U axis limit pressed!" + context.MoveDelta, true, 2},
        {16, "Y axis motor overloaded！", true, 2},
        {20, "Align end!(Distance between wire and workpiece:0.00079 in）", false, 1},
        {22, "Wire break or drum middle limit pressed! Thread the wire to continue cutting.", true, 2},
        {31, "Pause", true, 1},
        {32, "G04 pasue,press any key continue!  3", false, 3},
        {37, "Wire winding drum returning. Please wait......", false, 3},
        {39, "UV protect has been opened, can not move. ", true, 2},
        {40, "Hand pendant connection lost! Jog stopped.", true, 2},
    };
    for (const TCase &c : cases) {
        const TMessageLook look = MessageLook(c.number, context);
        EXPECT_TRUE(look.Changes) << c.number;
        EXPECT_EQ(look.Text, c.text) << c.number;
        EXPECT_EQ(look.SetPanelColor, c.red) << c.number;
        // The colour is compared only where the look asks for one. In the other rows PanelColor
        // carries no meaning, because SetPanelColor is false.
        if (c.red) {
            EXPECT_EQ(look.PanelColor, MessageBarFault) << c.number;
        }
        EXPECT_EQ(look.Lamp, c.lamp) << c.number;
    }
    // No change means that the bar keeps what it shows. 28 and 33 are real results of the event
    // table, for codes 107 and 51, while 41 and 99 lie beyond the numbers used there.
    for (int unchanged : {28, 33, 41, 99})
        EXPECT_FALSE(MessageLook(unchanged, context).Changes) << unchanged;

    // The pause reason picks the text within one message number. The table above ran with the
    // context's initial reason and got the plain "Pause".
    context.PauseReason = 2;
    EXPECT_EQ(MessageLook(31, context).Text, "G00 end. Please thread the wire, then continue cutting.");
    context.PauseReason = 1;
    EXPECT_EQ(MessageLook(31, context).Text, "G00 code. Please unthread the wire, then continue.");
    // Leaving inch mode switches the same message 20 to micrometres, and a distance that is a
    // number is now shown as entered.
    context.InchMode = false;
    context.BackDistance = "35";
    EXPECT_EQ(MessageLook(20, context).Text, "Align end!(Distance between wire and workpiece:35 um）");
    // With no message standing, the lamp follows the generator: 3 while it is on. The last test of
    // the window clears its message without having switched the generator on and gets lamp 1.
    context.GeneratorOn = true;
    const TMessageLook cleared = MessageLook(0, context);
    EXPECT_EQ(cleared.Text, "");
    EXPECT_EQ(cleared.PanelColor, MessageBarNormal);
    EXPECT_EQ(cleared.Lamp, 3);
}

// ---- The window --------------------------------------------------------------------------------------

class TimersAndEventsTest : public MainFrmTest {
protected:
    // Starts the window with its hooks replaced by recorders that append to calls, so tests can
    // compare what was asked of the other pages and in which order. The ini values are used
    // further on: XZeroCoor by the zero question answered with yes, IMax and ON by the pendant's
    // generator key.
    void StartRecording(bool simulated = true) {
        WriteIni(simulated, "[Zero]\nXZeroCoor=12345\n[TestEpar]\nIMax=3\nON=150\n");
        Start([this](TMainFrm &f) {
            f.Hooks.SetRunButtons = [this](int s) { calls.push_back("RunButtons " + std::to_string(s)); };
            f.Hooks.SetMoveBusyState = [this](int k) { calls.push_back("MoveBusy " + std::to_string(k)); };
            f.Hooks.AddBasePointLine = [this](const TAxisCoor &, int k) {
                calls.push_back("BasePoint " + std::to_string(k));
            };
            f.Hooks.SetRunCutPauseEnabled = [this](bool on) { calls.push_back(on ? "PauseOn" : "PauseOff"); };
            // The enabled states are read from the fixture each time the hook is called, so a test
            // may change the two flags after the window has started.
            f.Hooks.RunCutStartEnabled = [this] { return startEnabled; };
            f.Hooks.RunCutPauseEnabled = [this] { return pauseEnabled; };
            f.Hooks.RunCutStart = [this] { calls.push_back("RunCutStart"); };
            f.Hooks.RunCutPause = [this] { calls.push_back("RunCutPause"); };
            f.Hooks.OpenVirtualPanel = [this](bool) { calls.push_back("VirtualPanel"); };
        });
    }
    // Posts through the queue, as a worker does, and lets the window handle it.
    void Post(int code, intptr_t value) {
        // sendPostedEvents delivers what is queued for the window before it returns, so the
        // effects can be checked on the next line without running the event loop.
        frm->PostEvent(code, value);
        QCoreApplication::sendPostedEvents(frm.get());
    }
    // Beeps sound on the hardware's worker.
    uint64_t Beeps() const {
        // The count is right only after the worker has finished, hence the wait. A beep shows up
        // as a sleep of 400 ms on the test clock, so no sound and no real time are needed.
        EXPECT_TRUE(MachineHardware()->WaitBeeps(WaitBoundMs));
        return clock.SleepCount(400);
    }

    bool startEnabled = true, pauseEnabled = true;
};

TEST_F(TimersAndEventsTest, ARecursiveSystemTimerTickOnlyCounts) {
    StartRecording();
    // Gives the ticks something to report, so that the empty call list below means the work was
    // skipped and not that there was nothing to do.
    Card()->SetPowerLost(true);
    // A nonzero tag makes the timer behave as if a tick were still being handled. The cut tick
    // counter must go on even then, while the schedule stands still.
    frm->MainFrmTag = 1;
    const uint32_t ticks = GetCutTicks();
    const TSystemTimerSchedule before = frm->Schedule;
    Ticks(60);
    EXPECT_EQ(GetCutTicks(), ticks + 60);
    EXPECT_EQ(frm->Schedule.MsgIcoImageTag, before.MsgIcoImageTag);
    EXPECT_EQ(frm->Schedule.TimePanelTag, before.TimePanelTag);
    EXPECT_TRUE(calls.empty());
    frm->MainFrmTag = 0;
    Ticks(1);
    // One tick after the release moves the schedule by exactly one: the 60 ticks passed over are
    // not made up for.
    EXPECT_EQ(frm->Schedule.TimePanelTag, before.TimePanelTag + 1);
}

TEST_F(TimersAndEventsTest, AMoveEndOfAPausedCutShowsThePause) {
    StartRecording();
    auto cut = std::make_unique<TFakeCut>(calls, 0);
    cut->SetSuspended();
    // The window takes over the fake cut and the local pointer is null from here on, so the cut
    // has to be suspended before this line.
    frm->RunCutThread = std::move(cut);
    SetCutRunning(true);
    Post(evMoveEnd, skCut);
    EXPECT_EQ(frm->CurrentMsg, 31);
    // The list keeps repeats: the run buttons are expected to be set to the same state twice for
    // this one event.
    EXPECT_EQ(calls, (std::vector<std::string>{"RunButtons 1", "RunButtons 1"}));
    // Handling the event sets the number, and the bar is drawn separately. Calling the drawing
    // directly saves waiting for the tick on which it is due.
    frm->ShowMessageNumber(frm->CurrentMsg);
    EXPECT_EQ(frm->MsgLabel->text(), "Pause");
    EXPECT_EQ(WidgetColor(frm->MessagePanel), VclColor(MessageBarFault));
    SetCutRunning(false);
}

TEST_F(TimersAndEventsTest, ADriverMoveEndDuringACutOnlySetsTheMessage) {
    StartRecording();
    SetCutRunning(true);
    Post(evMoveEnd, skMove);
    EXPECT_EQ(frm->CurrentMsg, 2);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(Beeps(), 0u);
    SetCutRunning(false);

    // The same event once more with no cut running. Now it also frees the move buttons, beeps and
    // leaves the hand panel enabled, which shows that the cut alone held these back.
    Post(evMoveEnd, skMove);
    EXPECT_EQ(calls, (std::vector<std::string>{"MoveBusy 0"}));
    EXPECT_EQ(Beeps(), 1u);
    EXPECT_EQ(MachineHandPanel()->Enabled.load(), 1);
}

TEST_F(TimersAndEventsTest, PanelEventsBeepButThePanelMoveEnd) {
    StartRecording();
    Post(evPanelMoveEnd, skPanel);
    EXPECT_EQ(Beeps(), 0u);
    Post(evLimitPlusX, skPanel);
    EXPECT_EQ(Beeps(), 1u);
    EXPECT_EQ(frm->CurrentMsg, 10);
}

TEST_F(TimersAndEventsTest, ALostPendantBeepsAndShowsItsMessage) {
    StartRecording();
    Post(evPendantLost, skPanel);
    EXPECT_EQ(Beeps(), 1u);
    ASSERT_EQ(frm->CurrentMsg, 40);
    // The schedule shows messages on every fourth tick, so four ticks are enough for the bar to be
    // written by the timer itself.
    Ticks(4);
    EXPECT_EQ(frm->MsgLabel->text(), "Hand pendant connection lost! Jog stopped.");
    EXPECT_EQ(WidgetColor(frm->MessagePanel), VclColor(MessageBarFault));
}

TEST_F(TimersAndEventsTest, ValueEventsAndBasePoints) {
    StartRecording();
    // The posted value is the number of the work frame here, not a source kind: 55 must appear as
    // G55 in the title.
    Post(evWorkCoordChanged, 55);
    EXPECT_EQ(frm->PrgCoorGroupBox->title(), "ProgCoor（G55）");
    // The frame holds the program's coordinates.
    frm->ShowRunSmallCoordinates(frm->CurrentPosition());
    // The five axes have a label in this box and another among the run page's small coordinates.
    // Both are filled from one position, so the captions must agree for each axis.
    for (int axis = 0; axis < 5; ++axis) {
        ASSERT_EQ(frm->PrgCoorLabels[size_t(axis)]->parentWidget(), frm->PrgCoorGroupBox);
        EXPECT_EQ(frm->PrgCoorLabels[size_t(axis)]->Caption(),
                  frm->CutSmallProgCoor[size_t(axis)]->Caption());
    }
    Post(evAlignEnd, skMove);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "BasePoint 4"), 0);
    // The source decides: an alignment end from skEdge adds a base point line, while the same
    // event from skMove just before added none.
    Post(evAlignEnd, skEdge);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "BasePoint 4"), 1);
    EXPECT_EQ(frm->CurrentMsg, 20);
    // Code 111 carries a value: it is no source kind.
    calls.clear();
    Post(evAxisAMove, skMove);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(frm->CurrentMsg, 0);
}

TEST_F(TimersAndEventsTest, AnEventPostedDuringTheZeroQuestionIsHandledAfterIt) {
    StartRecording();
    // No message has the number -1, so the comparison below also fails if the question never
    // appeared and the timer never got to store a number.
    int messageWhileAsked = -1;
    // Post does not return while the question is open, so the test acts from a timer that the
    // question's own event loop keeps serving. It looks every 5 ms until the question is visible.
    auto *timer = new QTimer(frm.get());
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer, &messageWhileAsked] {
        if (!frm->SystemDlgFrm->isVisible())
            return;
        // Stopped before anything else, because the steps below handle events and a second timeout
        // would post the wire break again.
        timer->stop();
        barText = frm->SystemDlgFrm->MsgLabel->text().toStdString();
        frm->PostEvent(evWireBreak, skMove);
        QCoreApplication::sendPostedEvents(frm.get());
        // The wire break has been delivered by now but must wait: the number is still 26, the zero
        // question. It becomes 22 once the question is closed and Post returns.
        messageWhileAsked = frm->CurrentMsg;
        QTest::keyClick(frm->SystemDlgFrm, Qt::Key_Escape);
    });
    timer->start();
    const TAxisCoor before = frm->CurrentPosition();
    Post(evZeroDone, skZero);
    EXPECT_EQ(barText, "Zero correction over . Set zero point?");
    EXPECT_EQ(messageWhileAsked, 26);
    EXPECT_EQ(frm->CurrentMsg, 22);
    // Escape declines the question, so the stored zero is not applied and the position stays as it
    // was.
    EXPECT_EQ(frm->CurrentPosition(), before);
    EXPECT_EQ(MachineHandPanel()->Enabled.load(), 1);
}

TEST_F(TimersAndEventsTest, TheZeroQuestionAnsweredYesSetsTheStoredZero) {
    StartRecording();
    frm->ZeroVerStartButtonTag = 0;
    // The answer has to be arranged before the event is posted, since Post returns only after the
    // question has been closed.
    AnswerConfirmBar(Qt::Key_Return);
    Post(evZeroDone, skZero);
    // 12345 is the XZeroCoor that StartRecording wrote to the ini file.
    EXPECT_EQ(frm->CurrentPosition().X, 12345);
    EXPECT_EQ(frm->MainWinCoorLabels[0]->Caption(), FormatCoor(12345));
}

TEST_F(TimersAndEventsTest, AG04DwellResumesTheCutAfterItsSecondsOrAKey) {
    StartRecording();
    frm->RunCutThread = std::make_unique<TFakeCut>(calls, 0);
    // The dwell needs a running wire, because a stopped one ends the countdown on the next tick.
    MachineHandPanel()->SetWire(true);
    ASSERT_TRUE(MachineEparPort()->IsWireRunning());
    SetG04Time(3);
    Post(evDwell, skCut);
    EXPECT_EQ(frm->CurrentMsg, 32);
    EXPECT_EQ(calls, (std::vector<std::string>{"PauseOff"}));
    // 3 seconds of 21 ticks make 63. The loop stops after 62, so the dwell still stands and its
    // last second is shown as 1. The single tick after it ends the dwell and resumes the cut.
    for (int tick = 1; tick < 63; ++tick)
        frm->TmpTimerTimer();
    EXPECT_EQ(frm->CurrentMsg, 32);
    frm->ShowMessageNumber(32);
    EXPECT_EQ(frm->MsgLabel->text(), "G04 pasue,press any key continue!  1");
    frm->TmpTimerTimer();
    EXPECT_EQ(frm->CurrentMsg, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"PauseOff", "PauseOn", "Resume"}));

    // Any key ends it at the next tick; events meanwhile do not clear it.
    calls.clear();
    Post(evDwell, skCut);
    // An event without a code normally clears the message. During a dwell it must not, as the
    // table of events also has it for message 32.
    Post(evNone, 0);
    EXPECT_EQ(frm->CurrentMsg, 32);
    frm->TmpTimerTimer();
    EXPECT_EQ(frm->CurrentMsg, 0);
    Post(evDwell, skCut);
    frm->TmpTimerTimer();
    QTest::keyClick(frm.get(), Qt::Key_A);
    frm->TmpTimerTimer();
    EXPECT_EQ(frm->CurrentMsg, 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Resume"), 2);
}

TEST_F(TimersAndEventsTest, PendantStartNeedsTheRunCutViewAndPauseItsButton) {
    StartRecording();
    struct TCase {
        bool runCutView, enabled;
        int code;
        const char *want;
    };
    // The start key needs both the run view and an enabled button. The pause key needs its button
    // alone: the last row pauses a cut while another page is shown. Where want is null, no hook
    // may be called at all.
    const TCase cases[] = {
        {false, true, pcRunPageKey, nullptr},      {true, false, pcRunPageKey, nullptr},
        {true, true, pcRunPageKey, "RunCutStart"}, {false, false, pcPauseCut, nullptr},
        {true, false, pcPauseCut, nullptr},        {false, true, pcPauseCut, "RunCutPause"}};
    for (const TCase &c : cases) {
        calls.clear();
        TPageControl &main = *frm->MainWinPageControl;
        main.SetActivePage(main.Sheet(c.runCutView ? pgRunWin : pgMoveWin));
        frm->RunWinPageControl->SetActivePage(frm->RunWinPageControl->Sheet("RunCutTabSheet"));
        // Both flags get the same value, so a key that asked for the other button's state would
        // not be told apart here; the code and the view are what the rows vary.
        startEnabled = pauseEnabled = c.enabled;
        frm->DispatchPanelKey(c.code);
        EXPECT_EQ(calls, c.want ? std::vector<std::string>{c.want} : std::vector<std::string>{})
            << c.code << c.runCutView << c.enabled;
    }
}

TEST_F(TimersAndEventsTest, PendantKeysForZeroGeneratorWireSpeedAndThreading) {
    StartRecording();
    // Work zero of X in the current frame at the present position.
    frm->DispatchPanelKey(pcZeroFirst);
    TAxisCoor origin{};
    GetUserCoorOrigin(1, origin);
    // The new origin is the present position, 100000, and so the work coordinate of X reads zero
    // further down.
    EXPECT_EQ(origin.X, 100000);
    // The lamp blinks on in the system timer; the key returns at once.
    EXPECT_EQ(clock.SleepCount(500), 0u);
    EXPECT_TRUE(frm->ZeroBlinkRunning());
    frm->StepZeroBlink();
    EXPECT_TRUE(frm->ZeroBlinkRunning());
    // The blink lasts by the clock and not by the number of steps: a step without time passing
    // leaves it running, and one after 2000 ms ends it.
    clock.Advance(2000);
    frm->StepZeroBlink();
    EXPECT_FALSE(frm->ZeroBlinkRunning());
    EXPECT_EQ(frm->MainWinUserCoors[0]->Caption(), "   0.00000");

    TEparPort &epar = *MachineEparPort();
    // Kept for comparison, because switching the generator off has to bring back the current that
    // was set before.
    const int current = epar.GetParam(1);
    frm->DispatchPanelKey(pcPowerOn);
    // The outputs are written by a worker, so the values may be read only after it has caught up.
    ASSERT_TRUE(epar.WaitOutputs(WaitBoundMs));
    // The hand-edited set is checked first: a pulse of 150 is beyond the limit of current 3.
    EXPECT_EQ(epar.GetParam(1), 3);
    EXPECT_EQ(epar.GetParam(2), 1);
    EXPECT_EQ(epar.GetParam(4), 60);
    EXPECT_TRUE(MachineHardware()->IsGeneratorOn());
    frm->DispatchPanelKey(pcPowerOff);
    ASSERT_TRUE(epar.WaitOutputs(WaitBoundMs));
    EXPECT_FALSE(MachineHardware()->IsGeneratorOn());
    EXPECT_EQ(epar.GetParam(1), current);

    // 4 is the top speed: up leaves it there without wrapping round, and down gives 3.
    epar.SetParam(0, 4);
    frm->DispatchPanelKey(pcWireSpeedUp);
    EXPECT_EQ(epar.GetParam(0), 4);
    frm->DispatchPanelKey(pcWireSpeedDown);
    EXPECT_EQ(epar.GetParam(0), 3);

    // Threading opens the on-screen panel only with the pendant enabled.
    frm->EnableHandPanel(false);
    frm->DispatchPanelKey(pcPreWireOn);
    EXPECT_TRUE(calls.empty());
    frm->EnableHandPanel(true);
    frm->DispatchPanelKey(pcPreWireOn);
    EXPECT_EQ(calls, (std::vector<std::string>{"VirtualPanel"}));
    EXPECT_EQ(frm->TmpTimerBusy, 0);
}

TEST_F(TimersAndEventsTest, StallWatchOnTheEventLoopNamesTheTimerTickThatHeldIt) {
    StartRecording();
    TStallWatch watch(PostToMainLoop, 1);
    watch.Start();
    // A turn must already be queued before the loop is held up, or the watch would have no waiting
    // time to measure.
    ASSERT_TRUE(watch.WaitPosted(WaitBoundMs));
    // A tick whose meters take 150 ms holds the loop for that long.
    frm->Hooks.UpdateMeters = [this] {
        TStallMark mark("UpdateMeters");
        clock.Advance(150);
    };
    // The meters are due on every sixth tick. With the counter at 5 the next tick is that one, so
    // a single call reaches the hook.
    frm->Schedule.SystemTimerTag = 5;
    frm->SystemTimerTimer();
    ASSERT_TRUE(eventually([&] {
        QCoreApplication::processEvents();
        return watch.Turns() > 0;
    }));
    // The machine's workers share the test clock and may add their own sleeps.
    EXPECT_GE(watch.LongestGap(), 150u);
    // The mark set inside the hook is joined to the timer's own, so the name shows the way to the
    // slow part and not just the outer call.
    EXPECT_EQ(watch.LongestCall(), "SystemTimer > UpdateMeters");
}

TEST_F(TimersAndEventsTest, AltCtrlF7ClosesOnlyFromTheHomePageInFrame5) {
    StartRecording();
    frm->show();
    frm->ResetAllPages();
    // No answer is prepared here, since no question is expected: the home page alone is not enough
    // while the frame is not 5.
    QTest::keyClick(frm.get(), Qt::Key_F7, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(frm->isVisible());

    frm->actWorkCoorIndexMenuClickExecute(5);
    AnswerConfirmBar(Qt::Key_Escape);
    QTest::keyClick(frm.get(), Qt::Key_F7, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(barText, "The system will be closed, confirmed?");
    EXPECT_TRUE(frm->isVisible());

    // The same keys as X11 delivers them: the terminal switch keys, without a Qt key.
    for (uint32_t keysym : {0x1008FE06u, 0x1008FE07u, 0x1008FE08u}) {
        // Emptied for each key, or the text of the round before would satisfy the comparison even
        // if no question came.
        barText.clear();
        AnswerConfirmBar(Qt::Key_Escape);
        // The Qt key is 0 and the keysym travels as the native virtual key. The event goes to a
        // child panel, so the keys must work whichever widget receives them.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::ControlModifier | Qt::AltModifier, 0, keysym, 0);
        QApplication::sendEvent(frm->TimePanel, &press);
        EXPECT_EQ(barText, "The system will be closed, confirmed?") << std::hex << keysym;
        EXPECT_TRUE(frm->isVisible());
    }
}

TEST_F(TimersAndEventsTest, TheMessageBarBlinksAndIsReset) {
    StartRecording();
    frm->CurrentMsg = 1;
    frm->ShowMessageNumber(1);
    EXPECT_EQ(frm->MsgLabel->text(), "No power!");
    EXPECT_EQ(MachineHardware()->GetLamp(), 2);
    const QColor first = WidgetColor(frm->MsgIcoPanel);
    // The icon changes colour with each showing of the same number, so two calls in a row are
    // enough to see it blink.
    frm->ShowMessageNumber(1);
    EXPECT_NE(WidgetColor(frm->MsgIcoPanel), first);

    QTest::mouseClick(frm->MsgLabel, Qt::LeftButton);
    EXPECT_EQ(frm->CurrentMsg, 0);
    EXPECT_EQ(frm->MsgLabel->text(), "");
    EXPECT_EQ(WidgetColor(frm->MessagePanel), VclColor(MessageBarNormal));
    EXPECT_EQ(WidgetColor(frm->MsgIcoPanel), VclColor(0x00FF00));
    EXPECT_EQ(MachineHardware()->GetLamp(), 1);
}

} // namespace
