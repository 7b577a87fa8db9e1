// The receive side a port driver keeps between reads: the bytes the port
// delivered beyond what its reader asked for. A protocol reads a byte at a
// time; the port is asked once for everything it holds and the following
// reads are served from here, without a call to the system.
#pragma once
#include <cstdint>
#include <sys/types.h>

struct comm_rx_t {
    uint32_t head;  // next byte to hand out
    uint32_t tail;  // end of what is held
    uint8_t bytes[4096];
};

// Forgets what is held (a purge, a close).
void comm_rx_clear(comm_rx_t *rx);
uint32_t comm_rx_held(const comm_rx_t *rx);
// Moves up to count held bytes to out; the number moved.
uint32_t comm_rx_take(comm_rx_t *rx, uint8_t *out, uint32_t count);
// Reads what fd holds into the empty buffer, as read(2) does: the number
// read, 0 at end of file, -1 with errno.
ssize_t comm_rx_fill(comm_rx_t *rx, int fd);
// The same from a socket, with recv's flags (MSG_DONTWAIT: without waiting).
ssize_t comm_rx_recv(comm_rx_t *rx, int sock, int flags);

// How long a reader still missing count bytes lets the line fill before it
// looks again, so that a frame arriving at the line rate wakes it a few
// times instead of once a byte: their line time at baud (ten bit times a
// byte), at most 10 ms and never past the deadline (ns, < 0: none). 0 when
// waiting for the first byte is as good (one byte missing, baud unknown).
int64_t comm_rx_settle_ns(uint32_t count, uint32_t baud, int64_t deadline_ns);
// The bytes still on their way to a read that has got of wanted, when a
// reader announced expect (comm_expect): the larger of the two rests.
uint32_t comm_rx_missing(uint32_t wanted, uint32_t got, uint32_t expect);
