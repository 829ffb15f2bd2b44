/*
 * Drives a Linux tty with poll as the source of its time-outs. Open takes the device without
 * blocking, locks it, configures the line and flushes it, and only then reports success. Each
 * transfer checks Handle, polls for readiness, then makes one read or write call, restarting both
 * when a signal interrupts them. Every way of closing ends in close(int), which differs only in
 * what it flushes and resets Handle, so a second close does nothing.
 */
#include "machine/CommUnit.h"

#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include <asm/ioctls.h>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The kernel's termios2 (arbitrary baud rates with BOTHER); <asm/termbits.h> clashes with
// <termios.h>, so the layout is spelled out here.
struct KernelTermios2 {
    tcflag_t c_iflag;
    tcflag_t c_oflag;
    tcflag_t c_cflag;
    tcflag_t c_lflag;
    cc_t c_line;
    cc_t c_cc[19];
    speed_t c_ispeed;
    speed_t c_ospeed;
};
// The request number encodes the size of the structure, here 44 bytes (16 of flags, 20 of
// characters, 8 of speeds), so a changed field would make the kernel refuse the call.
constexpr unsigned long KernelTCGETS2 = _IOR('T', 0x2A, KernelTermios2);
constexpr unsigned long KernelTCSETS2 = _IOW('T', 0x2B, KernelTermios2);
constexpr tcflag_t KernelCBAUD = 0010017;
constexpr tcflag_t KernelBOTHER = 0010000;
constexpr int KernelIBSHIFT = 16;

// 14400 lands in the default: the line is first set to 9600, and setCustomBaud then replaces the
// rate.
speed_t speedConstant(int baud) {
    switch (baud) {
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 115200:
        return B115200;
    default:
        return B9600;
    }
}

// Rates without a Bxxx constant (14400) go through termios2.
bool setCustomBaud(int fd, int baud) {
    // The settings are read back first, so that the raw mode and character size already set
    // survive and only the speeds change.
    KernelTermios2 tio{};
    if (ioctl(fd, KernelTCGETS2, &tio) != 0)
        return false;
    // The input rate has its own selector 16 bits above the output one; both must say BOTHER for
    // the two numeric speeds to count.
    tio.c_cflag &= ~(KernelCBAUD | (KernelCBAUD << KernelIBSHIFT));
    tio.c_cflag |= KernelBOTHER | (KernelBOTHER << KernelIBSHIFT);
    tio.c_ispeed = tio.c_ospeed = static_cast<speed_t>(baud);
    return ioctl(fd, KernelTCSETS2, &tio) == 0;
}

} // namespace

TComPort::~TComPort() {
    Close();
}

int TComPort::BaudRate(int baudIndex) {
    switch (baudIndex) {
    case 2:
        return 14400;
    case 3:
        return 19200;
    case 4:
        return 38400;
    case 5:
        return 115200;
    default:
        return 9600;
    }
}

std::string TComPort::DevicePath(int portNumber) {
    // Port 3 reads the key COM3 and defaults to /dev/ttyS2; 0 or 8 is treated as port 1.
    if (portNumber < 1 || portNumber > 7)
        portNumber = 1;
    TIniFile ini(ResolvePath("JQVidu.ini"));
    return ini.ReadString("Ports", Format("COM%d", portNumber), Format("/dev/ttyS%d", portNumber - 1));
}

bool TComPort::Open(int portNumber, int baudIndex) {
    if (IsOpen())
        return true;
    const std::string path = DevicePath(portNumber);
    // O_NONBLOCK keeps the open from waiting for a carrier signal; setLine removes the flag once
    // CLOCAL is set.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // No sharing: the lock keeps out other programs and other ports of this one; TIOCEXCL keeps out
    // programs that do not lock.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // Stored before the line is set, because setLine and Close both work on Handle.
    Handle = fd;
    if (!setLine(baudIndex)) {
        Close(); // never leave an unconfigured port open: the next Open would report success
        return false;
    }
    ioctl(fd, TIOCEXCL);
    Purge();
    return true;
}

bool TComPort::setLine(int baudIndex) {
    termios tio{};
    if (tcgetattr(Handle, &tio) != 0)
        return false;
    cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // Reads never block in the driver: poll() gives the time-out.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    const int baud = BaudRate(baudIndex);
    cfsetispeed(&tio, speedConstant(baud));
    cfsetospeed(&tio, speedConstant(baud));
    if (tcsetattr(Handle, TCSANOW, &tio) != 0)
        return false;
    // Must follow tcsetattr, which would put the 9600 placeholder back over the custom rate.
    if (baud == 14400 && !setCustomBaud(Handle, baud))
        return false;
    const int flags = fcntl(Handle, F_GETFL);
    return flags >= 0 && fcntl(Handle, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

void TComPort::Close() {
    close(TCIOFLUSH);
}

void TComPort::DrainAndClose() {
    if (IsOpen())
        tcdrain(Handle);
    close(TCIFLUSH);
}

void TComPort::close(int flush) {
    if (!IsOpen())
        return;
    tcflush(Handle, flush);
    // The exclusive mark belongs to the terminal, not to this descriptor, so it is taken off while
    // the descriptor is still valid.
    ioctl(Handle, TIOCNXCL);
    ::close(Handle); // releases the lock
    Handle = InvalidHandle;
}

void TComPort::Purge() {
    if (IsOpen())
        tcflush(Handle, TCIOFLUSH);
}

bool TComPort::WriteByte(uint8_t value) {
    if (!IsOpen())
        return false;
    pollfd p{Handle, POLLOUT, 0};
    int ready;
    do
        ready = poll(&p, 1, WriteTimeoutMs);
    while (ready < 0 && errno == EINTR);
    // poll also returns a positive count for a hang-up or an error, hence the separate test of
    // POLLOUT.
    if (ready <= 0 || !(p.revents & POLLOUT))
        return false;
    ssize_t n;
    do
        n = ::write(Handle, &value, 1);
    while (n < 0 && errno == EINTR);
    return n == 1;
}

// A received byte equal to def cannot be told from no byte; TryReadByte makes that difference.
uint8_t TComPort::ReadByte(uint8_t def) {
    uint8_t value = 0;
    return TryReadByte(value) == TReadResult::Byte ? value : def;
}

TComPort::TReadResult TComPort::TryReadByte(uint8_t &value, int timeoutMs) {
    if (!IsOpen())
        return TReadResult::Failed;
    pollfd p{Handle, POLLIN, 0};
    int ready;
    do
        ready = poll(&p, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    if (ready < 0)
        return TReadResult::Failed;
    if (ready == 0)
        return TReadResult::TimedOut;
    if (!(p.revents & POLLIN))
        return TReadResult::Failed; // hung up or in error, nothing left to read
    ssize_t n;
    do
        n = ::read(Handle, &value, 1);
    while (n < 0 && errno == EINTR);
    // Readable but no byte: end of file, the line is gone.
    return n == 1 ? TReadResult::Byte : TReadResult::Failed;
}

int TComPort::ReadWaiting(uint8_t *buffer, int capacity) {
    if (!IsOpen())
        return -1;
    pollfd p{Handle, POLLIN, 0};
    int ready;
    do
        ready = poll(&p, 1, 0);
    while (ready < 0 && errno == EINTR);
    if (ready < 0)
        return -1;
    // A lost line is reported only when poll flags it; with a capacity of 0 a hang-up still gives
    // 0.
    if (ready == 0 || capacity <= 0)
        return 0;
    if (!(p.revents & POLLIN))
        return -1;
    ssize_t n;
    do
        n = ::read(Handle, buffer, size_t(capacity));
    while (n < 0 && errno == EINTR);
    return n > 0 ? int(n) : -1;
}

bool TComPort::WriteByteDelayed(uint8_t value) {
    const bool written = WriteByte(value);
    // The pause follows a failed write too, so the spacing of the bytes does not depend on the
    // result.
    Sleep(10);
    return written;
}

bool TComPort::WriteText(std::string_view text) {
    for (char c : text)
        if (!WriteByte(static_cast<uint8_t>(c)))
            return false;
    return true;
}
