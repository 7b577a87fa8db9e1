/*
 * Keeps time on the monotonic clock and waits with ppoll on a descriptor together with an eventfd.
 * A deadline is a fixed point made once by comm_deadline_ns, so a caller can wait against it
 * repeatedly without the total growing. A signal on the wake descriptor ends the wait and stays
 * pending until comm_wake_drain takes it back.
 */
#include "common/comm/comm_wait.h"

#include <cerrno>
#include <ctime>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "common/err.h"
#include "common/sys.h"

int64_t comm_now_ns() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t comm_deadline_ns(int32_t timeout_ms) {
    if (timeout_ms < 0) return -1;
    return comm_now_ns() + static_cast<int64_t>(timeout_ms) * 1000000;
}

int comm_wake_open() { return eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

void comm_wake_signal(int wake) {
    uint64_t one = 1;
    if (wake >= 0 && write(wake, &one, sizeof one) < 0) {
        // A full counter is signalled all the same.
    }
}

void comm_wake_drain(int wake) {
    uint64_t value;
    // The descriptor is non-blocking: the first read takes the whole counter and resets it, the
    // next one fails and ends the loop.
    while (wake >= 0 && read(wake, &value, sizeof value) > 0) {
    }
}

void comm_wake_close(int *wake) {
    if (*wake >= 0) close(*wake);
    *wake = -1;
}

int comm_wait_fd(int fd, short events, int wake, int64_t deadline_ns, short *revents) {
    for (;;) {
        struct pollfd fds[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
        struct timespec ts;
        struct timespec *limit = nullptr;
        if (deadline_ns >= 0) {
            int64_t left = deadline_ns - comm_now_ns();
            if (left <= 0) return ERR_TIMEOUT;
            ts.tv_sec = left / 1000000000;
            ts.tv_nsec = left % 1000000000;
            limit = &ts;
        }
        int n = ppoll(fds, 2, limit, nullptr);
        if (n < 0) {
            if (errno == EINTR) continue;
            return err_from_errno(errno);
        }
        // The wake is looked at before fd, so a cancel wins over data that arrived at the same
        // moment.
        if (fds[1].revents != 0) return ERR_CLOSED;
        // Nothing yet: the deadline is looked at again above.
        if (n == 0) continue;
        if (revents != nullptr) *revents = fds[0].revents;
        return 0;
    }
}

void comm_wait_output(int fd, uint32_t baud) {
    int pending = 0;
    if (baud == 0 || ioctl(fd, TIOCOUTQ, &pending) != 0 || pending <= 0) return;
    // At ten bits a byte, 96 bytes at 9600 baud take 100 ms; the limit is 96 * 20000 / 9600 + 100
    // = 300 ms.
    const int64_t limit = comm_now_ns() + (static_cast<int64_t>(pending) * 20000 / baud + 100) * 1000000;
    while (pending > 0 && comm_now_ns() < limit) {
        sys_sleep(1);
        if (ioctl(fd, TIOCOUTQ, &pending) != 0) return;
    }
}
