#include "machine/CommUnit.h"

#include "platform/Clock.h"

#include "common/Eventually.h"
#include "common/FillLine.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <asm/ioctls.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The kernel's termios2, to read back rates that have no Bxxx constant.
struct KernelTermios2 {
    tcflag_t c_iflag, c_oflag, c_cflag, c_lflag;
    cc_t c_line;
    cc_t c_cc[19];
    speed_t c_ispeed, c_ospeed;
};

// A pseudo-terminal as the serial peer: the port opens its slave side, the test talks on the master.
class CommUnitTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[256] = {};
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        slaveName = name;
        folder.Write("JQVidu.ini", "[Ports]\nCOM1=" + slaveName + "\nCOM2=" + slaveName +
                                       "\nCOM4=" + folder.File("plain.txt") + "\n");
        folder.Write("plain.txt", "not a tty");
    }
    void TearDown() override {
        close(slave);
        if (master >= 0)
            close(master);
    }
    // Waits (bounded) until the port has input, so a read does not race the terminal's buffer.
    static bool inputArrived(const TComPort &port) {
        pollfd p{port.Handle, POLLIN, 0};
        return poll(&p, 1, int(WaitBoundMs)) == 1;
    }
    bool masterHasData() const {
        pollfd p{master, POLLIN, 0};
        return poll(&p, 1, 0) == 1;
    }
    speed_t outputSpeed() const {
        KernelTermios2 tio{};
        EXPECT_EQ(ioctl(slave, _IOR('T', 0x2A, KernelTermios2), &tio), 0);
        return tio.c_ospeed;
    }

    TTempFolder folder;
    int master = -1, slave = -1;
    std::string slaveName;
};

TEST_F(CommUnitTest, PortNumbersNameTheirDevices) {
    EXPECT_EQ(TComPort::DevicePath(2), slaveName);
    EXPECT_EQ(TComPort::DevicePath(3), "/dev/ttyS2");
    EXPECT_EQ(TComPort::DevicePath(7), "/dev/ttyS6");
    EXPECT_EQ(TComPort::DevicePath(9), slaveName); // any other number is port 1
    EXPECT_EQ(TComPort::DevicePath(0), slaveName);
    TComPort port;
    EXPECT_TRUE(port.Open(9, 1));
    EXPECT_TRUE(port.IsOpen());
}

TEST_F(CommUnitTest, BytesBothWaysAndTheTimeOutDefault) {
    TComPort port;
    ASSERT_TRUE(port.Open(2, 1));
    const char in[] = {'A', char(0xFF)};
    ASSERT_EQ(write(master, in, 2), 2);
    ASSERT_TRUE(inputArrived(port));
    EXPECT_EQ(port.ReadByte(99), 'A');
    EXPECT_EQ(port.ReadByte(99), 0xFF);
    EXPECT_EQ(port.ReadByte(99), 99); // nothing more within the time-out

    EXPECT_TRUE(port.WriteByte('z'));
    EXPECT_TRUE(port.WriteText("\r\n"));
    char out[3] = {};
    size_t have = 0;
    while (have < 3) {
        const ssize_t n = read(master, out + have, 3 - have);
        ASSERT_GT(n, 0);
        have += size_t(n);
    }
    EXPECT_EQ(std::string(out, 3), "z\r\n"); // raw: no line-end translation
}

TEST_F(CommUnitTest, LineIsEightNoneOneWithTheIndexedRate) {
    const struct {
        int index;
        speed_t rate;
    } cases[] = {{1, 9600}, {2, 14400}, {3, 19200}, {4, 38400}, {5, 115200}, {0, 9600}, {6, 9600}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        TComPort port;
        ASSERT_TRUE(port.Open(1, c.index));
        EXPECT_EQ(outputSpeed(), c.rate);
        termios tio{};
        ASSERT_EQ(tcgetattr(slave, &tio), 0);
        EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t(CS8));
        EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
        EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), 0u);
    }
}

TEST_F(CommUnitTest, OpenOnAnOpenPortKeepsItsSettings) {
    TComPort port;
    ASSERT_TRUE(port.Open(1, 5));
    const int handle = port.Handle;
    EXPECT_TRUE(port.Open(1, 1));
    EXPECT_EQ(port.Handle, handle);
    EXPECT_EQ(outputSpeed(), 115200u);
}

TEST_F(CommUnitTest, PortIsOpenedExclusively) {
    TComPort first, second;
    ASSERT_TRUE(first.Open(1, 1));
    EXPECT_FALSE(second.Open(2, 1)); // the same device under another number
    EXPECT_FALSE(second.IsOpen());
    first.Close();
    EXPECT_FALSE(first.IsOpen());
    EXPECT_TRUE(second.Open(2, 1));
}

TEST_F(CommUnitTest, DeviceThatIsNoTerminalIsClosedAgain) {
    TComPort port;
    EXPECT_FALSE(port.Open(4, 1));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.Open(4, 1)); // never reports success for the unconfigured port
    // The failed open left no lock behind.
    const int fd = open(folder.File("plain.txt").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    close(fd);
}

TEST_F(CommUnitTest, MissingDeviceFails) {
    folder.Write("JQVidu.ini", "[Ports]\nCOM5=" + folder.File("absent") + "\n");
    TComPort port;
    EXPECT_FALSE(port.Open(5, 1));
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(CommUnitTest, ClosedPortAnswersAtOnce) {
    TComPort port;
    EXPECT_EQ(port.ReadByte(99), 99);
    EXPECT_EQ(port.ReadByte(0), 0);
    EXPECT_FALSE(port.WriteByte('a'));
    EXPECT_FALSE(port.WriteText("ab"));
    EXPECT_TRUE(port.WriteText(""));
    port.Purge();
    port.Close();
}

TEST_F(CommUnitTest, EmptyTextWritesNothing) {
    TComPort port;
    ASSERT_TRUE(port.Open(1, 1));
    EXPECT_TRUE(port.WriteText(""));
    EXPECT_FALSE(masterHasData());
}

TEST_F(CommUnitTest, DelayedWritePausesTenMilliseconds) {
    TTestClock clock;
    TScopedClock scoped(clock);
    TComPort port;
    ASSERT_TRUE(port.Open(1, 1));
    EXPECT_TRUE(port.WriteByteDelayed('K'));
    EXPECT_EQ(clock.SleepCount(10), 1u);
    char c = 0;
    ASSERT_EQ(read(master, &c, 1), 1);
    EXPECT_EQ(c, 'K');
}

TEST_F(CommUnitTest, ReadsTellATimeOutFromALineThatIsGone) {
    TComPort closed;
    uint8_t value = 0;
    EXPECT_EQ(closed.TryReadByte(value), TComPort::TReadResult::Failed);
    uint8_t buffer[8];
    EXPECT_EQ(closed.ReadWaiting(buffer, 8), -1);

    TComPort port;
    ASSERT_TRUE(port.Open(1, 1));
    EXPECT_EQ(port.TryReadByte(value), TComPort::TReadResult::TimedOut);
    EXPECT_EQ(port.ReadWaiting(buffer, 8), 0);
    ASSERT_EQ(write(master, "abcdefghij", 10), 10);
    ASSERT_TRUE(inputArrived(port));
    EXPECT_EQ(port.TryReadByte(value), TComPort::TReadResult::Byte);
    EXPECT_EQ(value, 'a');
    // Everything waiting, without a wait, in pieces of the buffer's size.
    std::string got;
    for (int n; (n = port.ReadWaiting(buffer, 4)) > 0;)
        got.append(reinterpret_cast<char *>(buffer), size_t(n));
    EXPECT_EQ(got, "bcdefghij");

    // The peer hangs up: no more time-outs that read like "no key".
    close(master);
    master = -1;
    EXPECT_EQ(port.TryReadByte(value), TComPort::TReadResult::Failed);
    EXPECT_EQ(port.ReadWaiting(buffer, 8), -1);
    EXPECT_EQ(port.ReadByte(99), 99);
}

TEST_F(CommUnitTest, TextToAPeerThatStoppedReadingEndsAtTheFirstFailedByte) {
    TComPort port;
    ASSERT_TRUE(port.Open(1, 1));
    // Fill the line's buffer through the other descriptor of the same terminal.
    fillLine(slave);
    const std::string position(51, 'X');
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(port.WriteText(position));
    // One write time-out, not one for each of the 51 bytes. A time-out never ends early, so a try
    // of every byte takes at least 51 of them; the bound sits just below that, leaving a loaded
    // machine almost two seconds for the one time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - begin,
              std::chrono::milliseconds((position.size() - 1) * TComPort::WriteTimeoutMs));
}

TEST_F(CommUnitTest, PurgeDiscardsWaitingInput) {
    TComPort port;
    ASSERT_TRUE(port.Open(1, 1));
    ASSERT_EQ(write(master, "xyz", 3), 3);
    ASSERT_TRUE(inputArrived(port));
    port.Purge();
    EXPECT_EQ(port.ReadByte(99), 99);
}

} // namespace
