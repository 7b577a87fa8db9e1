// The waits every channel driver and simulator shares: the monotonic
// clock, deadlines, and a wait on a descriptor that another thread can cut
// short through a wake descriptor (an eventfd) at any time.
#pragma once
#include <cstdint>

// Nanoseconds of the monotonic clock.
int64_t comm_now_ns();
// The point timeout_ms from now on that clock; -1 (no deadline) for a
// negative time-out.
int64_t comm_deadline_ns(int32_t timeout_ms);

// A wake descriptor, not signalled; -1 with the system's error when none
// can be made.
int comm_wake_open();
// Safe from any thread and from a signal handler.
void comm_wake_signal(int wake);
// Takes back what was signalled.
void comm_wake_drain(int wake);
void comm_wake_close(int *wake);

// Waits until fd is ready for events (*revents, when given, gets what the
// system saw on it), the deadline (ns, < 0: none) passes (1460), or wake
// (-1: none) is signalled (0x20000000); the system's error otherwise.
int comm_wait_fd(int fd, short events, int wake, int64_t deadline_ns, short *revents);

// Waits until what was written to the terminal fd has left it, at most
// twice its time on the line at baud and 100 ms: a new line rate must not
// catch bytes still going out, and a line held back by its handshake must
// not hang the caller.
void comm_wait_output(int fd, uint32_t baud);
