// Fills the output of a terminal whose peer does not read, until a write would wait: the kernel
// moves buffered bytes on after a short while, so the fill goes on until the line stays full.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

inline void fillLine(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    const std::string chunk(4096, 'x');
    for (;;) {
        while (write(fd, chunk.data(), chunk.size()) > 0) {
        }
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, 200) == 0)
            return;
    }
}
