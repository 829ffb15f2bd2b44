// The operator tools: meters, notes, delta-Z lift, Z lock and the cut record of the line cut.
#include "mainwindow/MainFrmFixture.h"

#include "machine/DeviceLink.h"
#include "machine/EparPort.h"
#include "machine/Hardware.h"
#include "machine/Panel.h"
#include "mainwindow/setup/AddToolsUnit.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QToolButton>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>

namespace {

// The high half of c completes b for the current and its low half completes a for the voltage, so
// 0x31 gives 3 and 1. The calibration holds offset and scale of the current, then of the voltage:
// {1000, 100, 300, 1} gives (800 - 1000) / 100 = -2 and (272 - 300) / 1 = -28, shown without their
// signs.
TEST(AddToolsUnit, MetersReadTheDeviceBytesWithTheirCalibration) {
    struct Case {
        uint8_t a, b, c;
        bool generatorOn;
        TMeterCalibration cal;
        // False where b is 0x00 or 0xFF while the high part is not 7. The current columns of such
        // a row are fillers and are not compared.
        bool currentRead;
        // The value before the gauge's end is applied: the last row holds 20 for 20.47 A, and the
        // check below cuts it to 8.
        int aGauge;
        const char *aLabel;
        // Whole volts with the fraction dropped, so 27.20 V stands at 27, and 4095 V stops at 100.
        int vGauge;
        const char *vLabel;
    } cases[] = {
        // rawA = 3 * 256 + 0x20 = 800, rawV = 1 * 256 + 0x10 = 272.
        {0x10, 0x20, 0x31, true, {0, 100, 0, 0}, true, 8, "8.00 A", 0, "0.00 V"},
        {0x10, 0x20, 0x31, true, {0, 100, 0, 10}, true, 8, "8.00 A", 27, "27.20 V"},
        {0x10, 0x20, 0x31, false, {0, 100, 0, 10}, true, 0, "0.00 A", 0, "0.00 V"},
        // Scale 0 reads 0, never a division by zero.
        {0x10, 0x20, 0x31, true, {0, 0, 0, 0}, true, 0, "0.00 A", 0, "0.00 V"},
        // An offset above the reading: signed, shown as its size.
        {0x10, 0x20, 0x31, true, {1000, 100, 300, 1}, true, 2, "2.00 A", 28, "28.00 V"},
        // Beyond the gauges' ranges the gauges stop at their ends.
        {0xFF, 0x80, 0xFF, true, {0, 10, 0, 1}, true, 8, "396.80 A", 100, "4095.00 V"},
        // b at an end outside mid-scale: the ammeter keeps its value.
        {0x00, 0x00, 0x30, true, {0, 100, 0, 0}, false, 0, "0.00 A", 0, "0.00 V"},
        {0x00, 0xFF, 0x30, true, {0, 100, 0, 0}, false, 0, "0.00 A", 0, "0.00 V"},
        // rawA = 7 * 256 + 255 = 2047: mid-scale is read whatever b is.
        {0x00, 0xFF, 0x70, true, {0, 100, 0, 0}, true, 20, "20.47 A", 0, "0.00 V"},
    };
    for (const Case &c : cases) {
        const TMeterReading r = ComputeMeters(c.a, c.b, c.c, c.generatorOn, c.cal);
        SCOPED_TRACE(c.aLabel);
        EXPECT_EQ(r.CurrentRead, c.currentRead);
        if (c.currentRead) {
            EXPECT_EQ(r.AGauge, std::min(c.aGauge, 8));
            EXPECT_EQ(r.ALabel, c.aLabel);
        }
        EXPECT_EQ(r.VGauge, c.vGauge);
        EXPECT_EQ(r.VLabel, c.vLabel);
    }
}

// The prefix tells two batches apart, so a test can see which save a line came from and whether
// the order held.
std::vector<std::string> numberedLines(size_t count, const std::string &prefix) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < count; ++i)
        lines.push_back(prefix + std::to_string(i));
    return lines;
}

// The limit is 2000 lines: exactly 2000 stay in Temp/note.txt, while 2001 go as a whole to the day
// file and leave both the notepad and Temp/note.txt empty.
TEST(AddToolsUnit, NotepadOfMoreThan2000LinesIsAppendedToTheDayFile) {
    TTempFolder folder;
    const TDateTime day = EncodeDateTime({2026, 3, 7, 10, 0, 0, 0});
    // Month and day are padded to two digits, so 7 March gives 0307. The name carries a backslash,
    // yet the file is found below under Note/ with a forward slash.
    EXPECT_EQ(NoteDayFileName(day), "Note\\20260307.txt");

    std::vector<std::string> lines = numberedLines(2000, "a");
    // SaveNotesFiles may empty the vector it is given, so the size is checked after the call and
    // not only the file.
    ASSERT_TRUE(SaveNotesFiles(lines, day));
    EXPECT_EQ(lines.size(), 2000u);
    EXPECT_FALSE(folder.Exists("Note/20260307.txt"));
    std::vector<std::string> kept;
    ASSERT_TRUE(LoadTextLines(folder.File("Temp/note.txt"), kept));
    EXPECT_EQ(kept, lines);

    lines = numberedLines(2001, "a");
    ASSERT_TRUE(SaveNotesFiles(lines, day));
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(folder.Read("Temp/note.txt"), "");
    // A second archive of the same day keeps the first before it.
    lines = numberedLines(2001, "b");
    // The save before emptied the vector, so it is filled anew. The prefix "b" shows that the
    // second batch lands behind the first, 4002 lines in all.
    ASSERT_TRUE(SaveNotesFiles(lines, day));
    std::vector<std::string> archived;
    ASSERT_TRUE(LoadTextLines(folder.File("Note/20260307.txt"), archived));
    std::vector<std::string> expected = numberedLines(2001, "a");
    const std::vector<std::string> second = numberedLines(2001, "b");
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(archived, expected);
}

// An archive edited elsewhere may end without a line end, or in a lone CR: its last line stays as
// it was and the new lines follow it.
TEST(AddToolsUnit, TheArchiveLastLineStaysWhateverItsEnding) {
    const TDateTime day = EncodeDateTime({2026, 3, 7, 10, 0, 0, 0});
    // With no ending at all, plain appending would join two lines into "earliera0". The four
    // endings must all give the same list, with "earlier" alone on its first line.
    for (const char *ending : {"", "\r", "\n", "\r\n"}) {
        // PrintToString writes the control characters as escapes, so a failure shows which ending
        // was in use.
        SCOPED_TRACE(::testing::PrintToString(std::string(ending)));
        TTempFolder folder;
        folder.Write("Note/20260307.txt", std::string("earlier") + ending);
        // One line above the limit of 2000, since a shorter notepad would not touch the archive.
        std::vector<std::string> lines = numberedLines(2001, "a");
        ASSERT_TRUE(SaveNotesFiles(lines, day));
        std::vector<std::string> archived;
        ASSERT_TRUE(LoadTextLines(folder.File("Note/20260307.txt"), archived));
        std::vector<std::string> expected{"earlier"};
        const std::vector<std::string> added = numberedLines(2001, "a");
        expected.insert(expected.end(), added.begin(), added.end());
        EXPECT_EQ(archived, expected);
    }
}

TEST(AddToolsUnit, NotesComeBackFromTheNoteFileAndTheNoteFolderIsMade) {
    TTempFolder folder;
    // An absent note file counts as an empty notepad, and the same call makes the Note folder that
    // the archive is later written to.
    EXPECT_TRUE(LoadNotesFile().empty());
    EXPECT_TRUE(folder.Exists("Note"));
    folder.Write("Temp/note.txt", "one\r\ntwo\r\n");
    // The line end after "two" closes that line and does not start a third, empty one.
    EXPECT_EQ(LoadNotesFile(), (std::vector<std::string>{"one", "two"}));
}

TEST(AddToolsUnit, NotepadLinesOfCoordinatesAndEParameters) {
    // Coordinates are whole micrometres, 25400 to the inch: -12700 reads -0.50000 inch or -12.700
    // mm, and 1000 reads 0.03937 inch.
    const TAxisCoor pos = MakeAxisCoor(25400, -12700, 0, 1000, 254000);
    // True asks for inches with five decimals, false for millimetres with three. The empty line at
    // the end parts this block from whatever is added next.
    EXPECT_EQ(NotepadCoordinateLines(pos, true),
              (std::vector<std::string>{"X =    1.00000", "Y =   -0.50000", "U =    0.00000",
                                        "V =    0.03937", "Z =   10.00000", ""}));
    EXPECT_EQ(NotepadCoordinateLines(pos, false),
              (std::vector<std::string>{"X =    25.400", "Y =   -12.700", "U =     0.000", "V =     1.000",
                                        "Z =   254.000", ""}));
    // The eight fields get eight different values, so two fields swapped in the text would show.
    TEparRecord e;
    e.ENumber = 12, e.W_Sp = 3, e.I_Max = 5, e.Pul_On = 40, e.P_Ratio = 6, e.Voltage = 1, e.Auxiliary = 2,
    e.Speed = 7;
    EXPECT_EQ(NotepadEparLines(e),
              (std::vector<std::string>{"E_No.:  12   WS  :   3", "IMax  :   5   ON  :  40",
                                        "PRATIO:   6   VOLTAGE:   1", "AUX:   2   SPEED  :   7", ""}));
}

TEST(AddToolsUnit, ToolProgramsStartOnlyFromAnAbsolutePathThatExists) {
    TTempFolder folder;
    TToolProgram program;
    EXPECT_FALSE(program.Launch("", {}));
    // A bare name is refused even though the system could find it on its search path; only a full
    // path counts.
    EXPECT_FALSE(program.Launch("sleep", {"60"}));
    EXPECT_FALSE(program.Launch(folder.File("missing"), {}));
    EXPECT_FALSE(program.IsRunning());
    EXPECT_EQ(program.Handle(), 0);

    // A live program is one still running; once it ended the next use starts it again.
    ASSERT_TRUE(program.Launch("/bin/sleep", {"60"}));
    // The handle is the process id, which lets the test end the program from outside. Sleeping for
    // 60 seconds keeps it from ending by itself before that.
    const int64_t pid = program.Handle();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(program.IsRunning());
    ::kill(pid_t(pid), SIGKILL);
    // The end of a killed process is noticed a little later, so the state is polled. Once it is
    // seen the handle is back at 0, the value for no program.
    EXPECT_TRUE(eventually([&] { return !program.IsRunning(); }));
    EXPECT_EQ(program.Handle(), 0);
}

class AddToolsTest : public MainFrmTest {
protected:
    // The ini must be complete before Start reads it. Both COM ports point to files absent from
    // the test folder, which keeps real serial ports out of the test. The extra text follows the
    // [AbsCoor] keys, so it has to open with its own section header.
    void StartWindow(const std::string &extra = "") {
        folder.Write("JQVidu.ini",
                     "[Device]\nSimulated=1\n[System]\nAxisZMode=1\nComPort=7\nQP32Com=6\n[Ports]\nCOM7=" +
                         folder.File("no-tty7") + "\nCOM6=" + folder.File("no-tty6") +
                         "\n[AbsCoor]\nX=100000\nY=150000\nU=0\nV=0\nZ=0\n" + extra);
        Start();
    }
    // Until the move's end has reached the window (it gives the pendant back).
    void FinishMove() {
        // An idle driver alone is not enough, because the window gets the end of the move as a
        // posted event. The poll delivers such events itself and waits for the pendant to be
        // enabled too.
        ASSERT_TRUE(eventually([] {
            QCoreApplication::sendPostedEvents();
            return !MachineDriver()->IsBusy() && MachineHandPanel()->Enabled == 1;
        }));
    }
    // A move must be exactly one coordinate record. EXPECT_EQ does not leave the method, so a
    // wrong size returns zeros instead of reading past the bytes.
    TAxisCoor LastMove() const {
        const std::vector<uint8_t> bytes = Card()->LastInput(IOCTL_SEND_MOVE);
        EXPECT_EQ(bytes.size(), size_t(AxisCoorBytes));
        return bytes.size() == AxisCoorBytes ? AxisCoorFromBytes(bytes.data()) : TAxisCoor{};
    }
    // Longer inputs are accepted here and only their leading coordinates are read. A code that was
    // not sent yet gives all zeros, so a test should expect other values.
    TAxisCoor LastCoor(uint32_t code) const {
        const std::vector<uint8_t> bytes = Card()->LastInput(code);
        return bytes.size() >= AxisCoorBytes ? AxisCoorFromBytes(bytes.data()) : TAxisCoor{};
    }
};

TEST_F(AddToolsTest, MetersOfTheWindowReadTheCardAndShowZeroWithTheGeneratorOff) {
    StartWindow("[Meter]\nA_OFF=0\nA_SCALE=100\n");
    // Ports 0x222, 0x223 and 0x224 carry the bytes a, b and c of ComputeMeters, here with its
    // worked values: rawA 800 and rawV 272.
    Card()->SetInputPort(0x222, 0x10);
    Card()->SetInputPort(0x223, 0x20);
    Card()->SetInputPort(0x224, 0x31);
    frm->UpdateMeters();
    EXPECT_EQ(frm->ShowALabel->text(), "0.00 A");
    EXPECT_EQ(frm->ShowVLabel->text(), "0.00 V");

    TEparPort &epar = *MachineEparPort();
    epar.SetGeneratorOutput(true);
    // The output is switched in the background; without the wait the meters could be read while
    // the generator still counts as off.
    ASSERT_TRUE(epar.WaitOutputs(5000));
    ASSERT_TRUE(MachineHardware()->IsGeneratorOn());
    frm->UpdateMeters();
    EXPECT_EQ(frm->ShowALabel->text(), "8.00 A");
    EXPECT_EQ(frm->AGauge->value(), 8);
    // The ini calibrates only the current, so the voltage stays at 0.00 although its raw value is
    // 272.
    EXPECT_EQ(frm->ShowVLabel->text(), "0.00 V");
    EXPECT_EQ(frm->VGauge->value(), 0);

    epar.SetGeneratorOutput(false);
    ASSERT_TRUE(epar.WaitOutputs(5000));
    frm->UpdateMeters();
    EXPECT_EQ(frm->ShowALabel->text(), "0.00 A");
    EXPECT_EQ(frm->AGauge->value(), 0);
}

TEST_F(AddToolsTest, TheMovePageButtonsStayWholeBesideTheZTools) {
    StartWindow();
    frm->FitToScreen(QRect(0, 0, 1024, 768));
    frm->show();
    QTest::mouseClick(frm->MoveButton, Qt::LeftButton);
    // Positions are valid only after the page change has been laid out, so pending events are run
    // before measuring.
    QCoreApplication::processEvents();
    ASSERT_TRUE(frm->pnlDelteZ->isVisible());
    EXPECT_LE(frm->minimumSizeHint().width(), 1024);
    // All edges are taken in the coordinates of Panel38, because the buttons and the Z tools need
    // not share a direct parent.
    const int zTools = frm->pnlDelteZ->mapTo(frm->Panel38, QPoint(0, 0)).x();
    int right = 0;
    // The buttons must be listed from left to right, since each one is compared with the right
    // edge of the one before.
    for (QToolButton *button :
         {frm->PrgMoveButton, frm->AlignButton, frm->ZeroVerButton, frm->BasePointFigureButton, frm->LaserTestButton}) {
        const QRect at(button->mapTo(frm->Panel38, QPoint(0, 0)), button->size());
        EXPECT_GE(at.left(), right) << button->text().toStdString() << " overlaps the button before it";
        // The text needs its full width plus 8 pixels, otherwise the button would cut its caption.
        EXPECT_GE(at.width(), button->fontMetrics().horizontalAdvance(button->text()) + 8)
            << button->text().toStdString();
        // QRect::right() is the last pixel inside, so the next button may start one further: from
        // 10 with width 80, right() is 89 and the next may begin at 90.
        right = at.right() + 1;
    }
    EXPECT_LE(right, zTools);
}

TEST_F(AddToolsTest, LiftSendsTheLiftAndALoweringAfterZMovedSendsNothing) {
    StartWindow("[DelteZ]\nValue=5000\n");
    ASSERT_TRUE(frm->pnlDelteZ->isVisibleTo(frm.get()));
    // The lift is stored in micrometres and shown in inches: 5000 / 25400 = 0.19685.
    EXPECT_EQ(frm->DelteZValue->text(), "Z=0.19685");
    const int32_t z0 = Card()->Position(AxisZ);

    QTest::mouseClick(frm->MoveUpDelteZ, Qt::LeftButton);
    // These states are read before FinishMove, because the pendant is given back when the move
    // ends. Up and down lock each other, and the height cannot change between a lift and its
    // lowering.
    EXPECT_EQ(MachineHandPanel()->Enabled, 0);
    EXPECT_FALSE(frm->MoveUpDelteZ->isEnabled());
    EXPECT_TRUE(frm->MoveDownDelteZ->isEnabled());
    EXPECT_FALSE(frm->DelteZValue->isEnabled());
    FinishMove();
    // The card gets a relative move with zeros for the other four axes, so only Z travels.
    EXPECT_EQ(LastMove(), MakeAxisCoor(0, 0, 0, 0, 5000));
    EXPECT_EQ(Card()->Position(AxisZ), z0 + 5000);

    // Straight back down when Z stayed where the lift left it.
    QTest::mouseClick(frm->MoveDownDelteZ, Qt::LeftButton);
    FinishMove();
    EXPECT_EQ(LastMove(), MakeAxisCoor(0, 0, 0, 0, -5000));
    EXPECT_EQ(Card()->Position(AxisZ), z0);

    QTest::mouseClick(frm->MoveUpDelteZ, Qt::LeftButton);
    FinishMove();
    // The operator moved Z in between: the lowering moves nothing, but the buttons switch back.
    Card()->SetPositionDirect(AxisZ, z0 + 7000);
    // The driver ends a move of 0 at once without a motion on the card.
    const int moves = Card()->CallCount(IOCTL_SEND_MOVE);
    QTest::mouseClick(frm->MoveDownDelteZ, Qt::LeftButton);
    // The buttons switch on the click itself and do not depend on a motion. Otherwise an operator
    // who had moved Z would be left with the lift button off.
    EXPECT_TRUE(frm->MoveUpDelteZ->isEnabled());
    EXPECT_FALSE(frm->MoveDownDelteZ->isEnabled());
    EXPECT_TRUE(frm->DelteZValue->isEnabled());
    // A move of 0 still has to end in the usual way, or the pendant would stay disabled.
    FinishMove();
    EXPECT_EQ(Card()->CallCount(IOCTL_SEND_MOVE), moves);
    // Z keeps the operator's height; lowering by 5000 from here would have ended at z0 + 2000.
    EXPECT_EQ(Card()->Position(AxisZ), z0 + 7000);
    EXPECT_EQ(frm->DeltaZ.DownTag, 1);
    EXPECT_EQ(frm->DeltaZ.UpTag, 1);
}

TEST_F(AddToolsTest, ZLockSendsStartUpLimitsWithOnlyZBackChanged) {
    StartWindow("[Lock]\nMode=1\nUFor=30000\nUBack=-20000\nVFor=40000\nVBack=-50000\nZFor=300000\n");
    // Unlocked at start: the button is down.
    EXPECT_TRUE(frm->LockZSpeedButton->isChecked());
    EXPECT_FALSE(frm->LockZImage->isVisibleTo(frm.get()));
    Card()->SetPositionDirect(AxisZ, 50800);

    // The button works as a toggle: up means locked, down means unlocked. Locking takes the
    // present Z, 50800, as the back limit, which is shown as 50800 / 25400 = 2.00000 in ten
    // places.
    QTest::mouseClick(frm->LockZSpeedButton, Qt::LeftButton);
    ASSERT_FALSE(frm->LockZSpeedButton->isChecked());
    EXPECT_EQ(Key("Lock", "ZBack"), "50800");
    EXPECT_EQ(frm->LockZPanel->text(), "   2.00000");
    // The card takes a limit record for all axes at once, so the values of U, V and ZFor from the
    // ini must go along unchanged. X and Y, not given in [Lock], go out as 2000000 and -10000.
    EXPECT_EQ(LastCoor(IOCTL_SOFT_LIMIT_FORWARD), MakeAxisCoor(2000000, 2000000, 30000, 40000, 300000));
    EXPECT_EQ(LastCoor(IOCTL_SOFT_LIMIT_BACK), MakeAxisCoor(-10000, -10000, -20000, -50000, 50800));
    const std::vector<uint8_t> mode = Card()->LastInput(IOCTL_SOFT_LIMIT_MODE);
    ASSERT_FALSE(mode.empty());
    EXPECT_EQ(mode[0], 1);

    QTest::mouseClick(frm->LockZSpeedButton, Qt::LeftButton);
    // There is no separate flag for the lock: a ZBack of -1000000 stands for unlocked, and the
    // window reads its state back from that value.
    EXPECT_EQ(Key("Lock", "ZBack"), "-1000000");
    EXPECT_EQ(frm->LockZPanel->text(), " ");
    EXPECT_EQ(LastCoor(IOCTL_SOFT_LIMIT_BACK).Z, -1000000);
    // The next start shows it unlocked.
    frm->ShowZLockState();
    EXPECT_TRUE(frm->LockZSpeedButton->isChecked());
    EXPECT_TRUE(frm->UnlockZImage->isVisibleTo(frm.get()));
}

TEST_F(AddToolsTest, AZLockThatCannotBeSavedIsSaidSoAndStillSent) {
    StartWindow("");
    Card()->SetPositionDirect(AxisZ, 50800);
    warnings.clear();
    // The hook makes saving fail with "no space left" and applies beyond this window, so it is
    // taken out right after the click.
    SetSaveFaultHook([](size_t) { return ENOSPC; });
    QTest::mouseClick(frm->LockZSpeedButton, Qt::LeftButton);
    SetSaveFaultHook(nullptr);
    EXPECT_EQ(warnings, std::vector<std::string>{"Cannot write file \"" + folder.File("JQVidu.ini") + "\"."});
    // The lock protects the machine now, so the card gets it even when the ini cannot keep it for
    // the next start.
    EXPECT_EQ(LastCoor(IOCTL_SOFT_LIMIT_BACK).Z, 50800);
    EXPECT_NE(Key("Lock", "ZBack"), "50800");
}

TEST_F(AddToolsTest, ALockedZShowsItsHeightAtStart) {
    // A ZBack other than the unlocked value is enough to start locked; 25400 shows as 1.00000.
    StartWindow("[Lock]\nZBack=25400\n");
    EXPECT_FALSE(frm->LockZSpeedButton->isChecked());
    EXPECT_EQ(frm->LockZPanel->text(), "   1.00000");
    EXPECT_TRUE(frm->LockZImage->isVisibleTo(frm.get()));
    EXPECT_FALSE(frm->UnlockZImage->isVisibleTo(frm.get()));
}

TEST_F(AddToolsTest, NotesSurviveARestartAndTheMenuAppendsLines) {
    folder.Write("Temp/note.txt", "first\r\n");
    StartWindow();
    EXPECT_EQ(frm->NotepadLines(), std::vector<std::string>{"first"});
    SetInchMode(true);
    frm->NotepadCommand(0);
    std::vector<std::string> lines = frm->NotepadLines();
    // One old line, five axis lines and the closing empty line make 7. X is 100000 / 25400 =
    // 3.93701.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1], "X =    3.93701");
    EXPECT_EQ(lines[6], "");
    // The file dialog is a replaceable function, so the test gives the name directly and no modal
    // window blocks it.
    frm->NotepadSaveDialog = [this] { return folder.File("saved.TXT"); };
    frm->NotepadCommand(4);
    std::vector<std::string> saved;
    ASSERT_TRUE(LoadTextLines(folder.File("saved.TXT"), saved));
    EXPECT_EQ(saved, lines);
    frm->NotepadCommand(3);
    EXPECT_TRUE(frm->NotepadLines().empty());
    frm->NotepadMemo->setPlainText("kept");
    frm->SaveNotes();
    // The text has no line end of its own, and saving adds CR LF to the last line as well.
    EXPECT_EQ(folder.Read("Temp/note.txt"), "kept\r\n");
}

TEST_F(AddToolsTest, TheLineCutLeavesNoCutRecordInAnyCase) {
    StartWindow();
    // Both spellings must count as the line cut's own file, because the name is compared without
    // regard to case.
    for (const char *name : {"fLine.iso", "FLINE.ISO"}) {
        SetCutFile(folder.File(std::string("Temp/") + name));
        frm->AddCutRecord();
        EXPECT_FALSE(folder.Exists("Note/CutInfo.dat")) << name;
    }
    // An ordinary job does write the record, which shows that the two rounds above were left out
    // by name and not through a failed write.
    SetCutFile(folder.File("JOB.ISO"));
    frm->AddCutRecord();
    EXPECT_TRUE(folder.Exists("Note/CutInfo.dat"));
}

TEST_F(AddToolsTest, ToolButtonsFollowTheInstalledPrograms) {
    // The button is decided while the window starts, so the program file must be there before
    // that. Being present is enough, even when empty.
    folder.Write("QMT_ZDL_H_Eng.exe", "");
    StartWindow();
    EXPECT_FALSE(frm->ZDLButton->isHidden());
    EXPECT_TRUE(frm->VxaButton->isHidden());
    folder.Write("drives/D/VEXA/VEXA.exe", "");
    // Looks for the program again in the running window; the test's drive D is the folder
    // drives/D.
    frm->ShowVexaButton();
    EXPECT_FALSE(frm->VxaButton->isHidden());
    // Not executable: nothing starts, the tag stays 0 and the operator is told.
    warnings.clear();
    frm->LaunchVexaProgram(0);
    EXPECT_EQ(frm->VxaButtonTag, 0);
    EXPECT_EQ(frm->GetVexaProgramWindow(), 0);
    EXPECT_EQ(warnings, std::vector<std::string>{"Cannot start the program \"" +
                                                 folder.File("drives/D/VEXA/VEXA.exe") + "\"."});

    // Started without a shell with "QMT_VIDU" and the window's id as its arguments.
    const std::string program = folder.File("drives/D/VEXA/VEXA.exe");
    // The script writes its arguments to a file beside itself, since the test cannot see them in
    // another process.
    folder.Write("drives/D/VEXA/VEXA.exe", "#!/bin/sh\necho \"$1 $2\" > \"$0.args\"\n");
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    warnings.clear();
    frm->LaunchVexaProgram(0);
    EXPECT_TRUE(warnings.empty());
    // "QMT_VIDU " alone is 9 characters, so more than 9 means the id has begun to arrive as well.
    EXPECT_TRUE(eventually([&] { return folder.Read("drives/D/VEXA/VEXA.exe.args").size() > 9; }));
    EXPECT_EQ(folder.Read("drives/D/VEXA/VEXA.exe.args"),
              "QMT_VIDU " + std::to_string(qulonglong(frm->winId())) + "\n");
}

TEST_F(AddToolsTest, ACalculatorThatCannotStartIsSaidOnScreenEachTime) {
    const std::string missing = folder.File("no-calculator");
    StartWindow("[Tools]\nCalculator=" + missing + "\n");
    warnings.clear();
    QTest::mouseClick(frm->CalculatorButton, Qt::LeftButton);
    const std::vector<std::string> told{"Cannot start the program \"" + missing + "\"."};
    EXPECT_EQ(warnings, told);
    EXPECT_EQ(frm->CalculatorButtonTag, 0);
    // The next click tries again, and says so again.
    QTest::mouseClick(frm->CalculatorButton, Qt::LeftButton);
    // A failed start leaves the tag at 0, so the second click is a new attempt with its own
    // message.
    EXPECT_EQ(warnings.size(), 2u);

    // Installed: it starts and nothing is said.
    const std::string calculator = folder.File("calc.sh");
    folder.Write("calc.sh", "#!/bin/sh\necho started > \"$0.ran\"\n");
    ASSERT_EQ(::chmod(calculator.c_str(), 0755), 0);
    // The ini changes while the window is open, and the next click already uses the new path, so
    // the path is not kept from the start.
    TIniFile ini(folder.File("JQVidu.ini"));
    ini.WriteString("Tools", "Calculator", calculator);
    ASSERT_TRUE(ini.UpdateFile());
    warnings.clear();
    QTest::mouseClick(frm->CalculatorButton, Qt::LeftButton);
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(eventually([&] { return folder.Read("calc.sh.ran") == "started\n"; }));
}

} // namespace
