/*
 * Turns stop signals into bytes in a pipe: the handler writes the signal number, and the event
 * loop drains the pipe through TakeStopSignal. The closing flag is separate and is set by the
 * caller.
 */
#include "platform/StopSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>

namespace {

int readEnd = -1;
int writeEnd = -1;
bool stopClosing = false;

void onStopSignal(int signal) {
    // The handler can interrupt code that is about to read errno, so its value is put back.
    const int saved = errno;
    const unsigned char code = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal that the window will see.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &code, 1);
    errno = saved;
}

} // namespace

int WatchStopSignals() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        int ends[2];
        // Non-blocking ends keep the handler from hanging on a full pipe and let the reader stop
        // at an empty one.
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        readEnd = ends[0];
        writeEnd = ends[1];
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGHUP, &action, nullptr);
    });
    return readEnd;
}

int TakeStopSignal(int fd) {
    int last = 0;
    unsigned char codes[16];
    for (;;) {
        const ssize_t n = ::read(fd, codes, sizeof codes);
        if (n > 0) {
            // Later bytes replace earlier ones: 15 and then 1 gives 1.
            last = codes[n - 1];
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return last;
    }
}

void SetStopClosing(bool closing) {
    stopClosing = closing;
}

bool StopClosing() {
    return stopClosing;
}
