// Serial program transfer over a pseudo-terminal: the test plays the peer on the master side while
// the port opens the slave side as "COM1"; "COM2" names no device.
#include "mainwindow/file/ComThreadUnit.h"
#include "mainwindow/file/TransDlgUnit.h"

#include "platform/Clock.h"
#include "platform/Paths.h"

#include "common/Eventually.h"
#include "common/TempFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs the transfer thread, bare or behind its dialog, against a pseudo-terminal whose other end
// the test holds. A send goes in lock-step: one byte out, then a wait for '*', until the end mark
// 255, which gets no answer. A receive is the mirror image, with the port answering. Dialog tests
// turn the event loop until Busy() is false before they read the outcome, and bare-thread tests
// call WaitFor() before Result(). The test clock replaces program time, so the ten-second resend
// rule is checked without waiting for it.
class ComThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[256] = {};
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        // COM2 points into the temp folder at a file that SetUp does not create, so opening that
        // port must fail.
        folder.Write("JQVidu.ini",
                     std::string("[Ports]\nCOM1=") + name + "\nCOM2=" + folder.File("no-tty") + "\n");
    }
    void TearDown() override {
        close(slave);
        // A test that closes the master itself sets it to -1. A second close could hit a
        // descriptor that has been reused since.
        if (master >= 0)
            close(master);
    }
    // The next byte from the port, -1 when none comes within `ms` (real time).
    int PeerRead(int ms = int(WaitBoundMs)) const {
        // The timeout runs in real time whatever the test clock says. With 0 it only looks at what
        // has already arrived.
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, ms) != 1)
            return -1;
        // Unsigned, so the end mark comes back as 255 and stays distinct from the -1 for no byte.
        uint8_t byte = 0;
        return read(master, &byte, 1) == 1 ? byte : -1;
    }
    void PeerWrite(uint8_t byte) const { ASSERT_EQ(write(master, &byte, 1), 1); }
    // A peer that receives a file: answers every byte with '*' until 255.
    std::string PeerReceive() const {
        std::string got;
        for (;;) {
            const int byte = PeerRead();
            // Returning what came so far, with a marker, lets the comparison fail readably and the
            // peer thread end, instead of blocking join().
            if (byte < 0)
                return got + "<timeout>";
            got.push_back(char(byte));
            // The end mark is part of the result and is not answered, so expected strings end in
            // \xFF.
            if (byte == 255)
                return got;
            PeerWrite('*');
        }
    }
    bool TurnUntil(const std::function<bool()> &condition) const {
        return eventually([&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            return condition();
        });
    }
    static std::string Msg(const TTransDlgWin &dialog) { return dialog.MsgLabel->text().toStdString(); }

    TTestClock clock;
    // Built from clock, so it must stay declared after it: members are destroyed in reverse order
    // and clock outlives it.
    TScopedClock scopedClock{clock};
    TTempFolder folder;
    // The slave stays open here for the whole test, so the master sees no hang-up when the port
    // closes its own descriptor.
    int master = -1, slave = -1;
};

TEST_F(ComThreadTest, AProgramArrivesByteForByteAndTheDialogSaysSo) {
    folder.Write("a.iso", "G92X0Y0\r\n");
    TTransDlgWin dialog(folder.File("a.iso"), false);
    EXPECT_EQ(dialog.FNameLabel->text().toStdString(), folder.File("a.iso"));
    std::string got;
    // The peer needs its own thread because this one has to turn events for the dialog. Only the
    // peer writes got, and it is read after join().
    std::thread peer([&] { got = PeerReceive(); });
    dialog.OkButtonClick();
    EXPECT_EQ(Msg(dialog), "Please wait.");
    EXPECT_FALSE(dialog.OkButton->isEnabled());
    EXPECT_TRUE(TurnUntil([&] { return !dialog.Busy(); }));
    peer.join();
    EXPECT_EQ(got, "G92X0Y0\r\n\xFF");
    EXPECT_EQ(Msg(dialog), "Send file Ok.");
    EXPECT_EQ(dialog.ProgressBar1->value(), 100);
    EXPECT_TRUE(dialog.OkButton->isEnabled());
    EXPECT_EQ(dialog.result(), 0); // a send leaves the dialog open
}

TEST_F(ComThreadTest, AnEmptyFileSendsTheEndMarkAtOnce) {
    folder.Write("empty.iso", "");
    TTransDlgWin dialog(folder.File("empty.iso"), false);
    dialog.OkButtonClick();
    // The end mark needs no answer, so a single read is the whole peer and no thread is needed.
    EXPECT_EQ(PeerRead(), 255);
    EXPECT_TRUE(TurnUntil([&] { return !dialog.Busy(); }));
    EXPECT_EQ(Msg(dialog), "Send file Ok.");
}

TEST_F(ComThreadTest, ASlowPeerPastTenSecondsGetsEachByteOnce) {
    folder.Write("a.iso", "G92X0Y0\r\nM02\r\n");
    TComThread thread;
    // Idle polls return at once, so thousands of them cost little real time.
    thread.PollTimeoutMs = 0;
    ASSERT_TRUE(thread.Start(1, 1, false, folder.File("a.iso")));
    std::string got;
    for (;;) {
        const int byte = PeerRead();
        ASSERT_GE(byte, 0) << got;
        got.push_back(char(byte));
        if (byte == 255)
            break;
        // Two seconds and many polls pass before the answer: the sender must not repeat the byte.
        clock.Advance(2000);
        // Read after the clock has moved, so the polls counted from here on run with the later
        // time.
        const uint64_t polls = thread.IdlePolls();
        ASSERT_TRUE(eventually([&] { return thread.IdlePolls() > polls + 2 * TComThread::ResendPolls; }));
        // The 14 bytes of the file take 28 seconds of clock time in all but 2 seconds each, so a
        // wait that was not restarted for each byte would show up here as a repeat.
        ASSERT_EQ(PeerRead(0), -1) << "sent twice after " << got;
        PeerWrite('*');
    }
    thread.WaitFor();
    EXPECT_EQ(got, "G92X0Y0\r\nM02\r\n\xFF");
    EXPECT_EQ(thread.Result(), trDone);
}

TEST_F(ComThreadTest, ASilentPeerGetsTheUnansweredByteAgainAfterTenSeconds) {
    folder.Write("a.iso", "G1");
    TComThread thread;
    thread.PollTimeoutMs = 0;
    ASSERT_TRUE(thread.Start(1, 1, false, folder.File("a.iso")));
    EXPECT_EQ(PeerRead(), 'G');
    const uint64_t polls = thread.IdlePolls();
    // The clock stands still while the idle polls go well past ResendPolls: polls alone must not
    // trigger a repeat.
    ASSERT_TRUE(eventually([&] { return thread.IdlePolls() > polls + 2 * TComThread::ResendPolls; }));
    EXPECT_EQ(PeerRead(0), -1); // not before ten seconds
    clock.Advance(TComThread::ResendAfterMs);
    EXPECT_EQ(PeerRead(), 'G');
    PeerWrite('*');
    // One answer settles the byte although it was sent twice, and the sender moves on to the next
    // one.
    EXPECT_EQ(PeerRead(), '1');
    // '1' is still unanswered, so the transfer is cancelled in the middle of its wait.
    thread.Terminate();
    thread.WaitFor();
    EXPECT_EQ(thread.Result(), trCancel);
}

TEST_F(ComThreadTest, CloseStopsARunningTransferAndThenClosesTheDialog) {
    folder.Write("a.iso", "G92X0Y0\r\n");
    TTransDlgWin dialog(folder.File("a.iso"), false);
    dialog.OkButtonClick();
    // Reading the byte without answering it keeps the transfer running when the button is clicked.
    EXPECT_EQ(PeerRead(), 'G');
    dialog.CancelButtonClick();
    EXPECT_EQ(dialog.result(), 0); // the dialog waits for the thread
    EXPECT_TRUE(TurnUntil([&] { return !dialog.Busy(); }));
    EXPECT_EQ(Msg(dialog), "User cancel!");
    EXPECT_EQ(dialog.Thread(), nullptr);
    dialog.CancelButtonClick();
    EXPECT_EQ(dialog.result(), 2);
}

// Send and receive alike: the port error stays what the dialog says once the thread has ended.
TEST_F(ComThreadTest, APortThatDoesNotOpenIsWhatTheDialogSays) {
    folder.Write("a.iso", "G92X0Y0\r\n");
    for (const bool receive : {false, true}) {
        SCOPED_TRACE(receive ? "receive" : "send");
        const std::string file = receive ? folder.File("Temp/temp.iso") : folder.File("a.iso");
        TTransDlgWin dialog(file, receive);
        // The second entry is COM2, the port without a device.
        dialog.ComPortBox->setCurrentIndex(1);
        dialog.OkButtonClick();
        EXPECT_EQ(Msg(dialog), "Open serial port error!");
        EXPECT_TRUE(TurnUntil([&] { return !dialog.Busy(); }));
        // Checked again after the thread has ended, since the handling of its end could overwrite
        // the message.
        EXPECT_EQ(Msg(dialog), "Open serial port error!");
        EXPECT_EQ(dialog.Thread(), nullptr);
        EXPECT_TRUE(dialog.OkButton->isEnabled());
        EXPECT_EQ(dialog.result(), 0); // still open
    }
    EXPECT_FALSE(FileExists(folder.File("Temp/temp.iso")));
    EXPECT_EQ(folder.Read("a.iso"), "G92X0Y0\r\n");
}

TEST_F(ComThreadTest, AFileWithAByteTheProtocolCannotCarryIsRefused) {
    // The length 4 is needed because the literal holds a zero and would otherwise stop at "G1". In
    // the second one the X ends the hex escape, as it is no hex digit.
    for (const std::string &bytes : {std::string("G1\0X", 4), std::string("G1\xFFX")}) {
        folder.Write("a.iso", bytes);
        TTransDlgWin dialog(folder.File("a.iso"), false);
        std::vector<std::string> warnings;
        dialog.WarningBox = [&](const std::string &text) { warnings.push_back(text); };
        dialog.OkButtonClick();
        EXPECT_EQ(warnings, std::vector<std::string>{"File cannot be sent: it holds a byte 0 or 255!"});
        EXPECT_EQ(dialog.Thread(), nullptr);
        EXPECT_FALSE(dialog.Busy());
    }
    // The refusal comes before anything is sent: not even the bytes ahead of the bad one reach the
    // line.
    EXPECT_EQ(PeerRead(0), -1);
}

TEST_F(ComThreadTest, AReceivedFileIsStoredWholeAndTheDialogClosesWithOk) {
    TTransDlgWin dialog(folder.File("Temp/temp.iso"), true);
    EXPECT_TRUE(dialog.FNameLabel->text().isEmpty());
    dialog.OkButtonClick();
    const std::string file = "G92X0Y0\r\nG01X12345Y678\r\nM02\r\n";
    std::thread peer([&] {
        for (char c : file) {
            PeerWrite(uint8_t(c));
            EXPECT_EQ(PeerRead(), '*');
        }
        PeerWrite(0); // dropped, not answered
        PeerWrite(255);
    });
    EXPECT_TRUE(TurnUntil([&] { return !dialog.Busy(); }));
    peer.join();
    EXPECT_EQ(Msg(dialog), "Send file Ok.");
    // Unlike a send, a completed receive closes the dialog by itself.
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(folder.Read("Temp/temp.iso"), file);
    // Neither the zero nor the end mark was answered.
    EXPECT_EQ(PeerRead(0), -1);
}

TEST_F(ComThreadTest, ALongReceiveRunsTheProgressBarRound) {
    TTransDlgWin dialog(folder.File("Temp/temp.iso"), true);
    std::vector<int> values;
    QObject::connect(dialog.ProgressBar1, &QProgressBar::valueChanged, [&](int v) { values.push_back(v); });
    dialog.OkButtonClick();
    // Drops whatever the start did to the bar. The peer starts later, so no step of the transfer
    // is lost.
    values.clear();
    // A step every 11 bytes: 111 steps go up to 100, back to 0 and on to 10.
    const std::string file(111 * 11, 'X');
    std::thread peer([&] {
        for (char c : file) {
            PeerWrite(uint8_t(c));
            EXPECT_EQ(PeerRead(), '*');
        }
    });
    // The end mark is held back until the steps are counted, so what the end does to the bar does
    // not mix with them.
    EXPECT_TRUE(TurnUntil([&] { return values.size() >= 111; }));
    // Joined before the ASSERT below, because leaving the test with a joinable std::thread would
    // terminate the program.
    peer.join();
    ASSERT_EQ(values.size(), 111u);
    // Step 100 sits at index 99, step 101 wraps to 0, and step 111 at index 110 shows 10.
    EXPECT_EQ(values[99], 100);
    EXPECT_EQ(values[100], 0);
    EXPECT_EQ(values.back(), 10);
    PeerWrite(255);
    EXPECT_TRUE(TurnUntil([&] { return !dialog.Busy(); }));
    EXPECT_EQ(folder.Read("Temp/temp.iso"), file);
}

TEST_F(ComThreadTest, ALineThatGoesAwayEndsWithAPortError) {
    folder.Write("Temp/temp.iso", "old");
    TTransDlgWin dialog(folder.File("Temp/temp.iso"), true);
    dialog.OkButtonClick();
    PeerWrite('G');
    // The answer proves that the transfer is under way before the line is cut.
    EXPECT_EQ(PeerRead(), '*');
    close(master);
    master = -1;
    EXPECT_TRUE(TurnUntil([&] { return !dialog.Busy(); }));
    EXPECT_EQ(Msg(dialog), "Serial port error!");
    EXPECT_EQ(dialog.result(), 0);
    // The byte already received did not touch the earlier file, which is replaced only by a
    // complete transfer.
    EXPECT_EQ(folder.Read("Temp/temp.iso"), "old");
}

TEST(ReceiveBufferTest, KeepsAllButZeroAndEndsAtTheEndMark) {
    TReceiveBuffer buffer;
    EXPECT_EQ(buffer.Take('G'), TReceiveBuffer::TStep::Stored);
    EXPECT_EQ(buffer.Take(0), TReceiveBuffer::TStep::Ignored);
    EXPECT_EQ(buffer.Take('1'), TReceiveBuffer::TStep::Stored);
    EXPECT_EQ(buffer.Take(255), TReceiveBuffer::TStep::End);
    // Of the four bytes taken, neither the zero nor the end mark is in the data.
    EXPECT_EQ(buffer.Data(), "G1");
}

} // namespace
