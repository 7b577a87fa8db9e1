/*
 * Holds received bytes in a flat buffer, not a ring: fill and recv append at tail, take removes
 * from head. Room in front of head comes back only when the two meet and return to 0, so a caller
 * should take everything before it fills again.
 */
#include "common/comm/comm_rx.h"

#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include "common/comm/comm_wait.h"

namespace {
constexpr int64_t kSettleMaxNs = 10 * 1000000;
}

void comm_rx_clear(comm_rx_t *rx) { rx->head = rx->tail = 0; }

uint32_t comm_rx_held(const comm_rx_t *rx) { return rx->tail - rx->head; }

uint32_t comm_rx_take(comm_rx_t *rx, uint8_t *out, uint32_t count) {
    uint32_t n = comm_rx_held(rx);
    if (n > count) n = count;
    if (n == 1) *out = rx->bytes[rx->head];
    else if (n != 0) memcpy(out, rx->bytes + rx->head, n);
    rx->head += n;
    if (rx->head == rx->tail) rx->head = rx->tail = 0;
    return n;
}

ssize_t comm_rx_fill(comm_rx_t *rx, int fd) {
    ssize_t n = read(fd, rx->bytes + rx->tail, sizeof rx->bytes - rx->tail);
    if (n > 0) rx->tail += static_cast<uint32_t>(n);
    return n;
}

ssize_t comm_rx_recv(comm_rx_t *rx, int sock, int flags) {
    ssize_t n = recv(sock, rx->bytes + rx->tail, sizeof rx->bytes - rx->tail, flags);
    if (n > 0) rx->tail += static_cast<uint32_t>(n);
    return n;
}

int64_t comm_rx_settle_ns(uint32_t count, uint32_t baud, int64_t deadline_ns) {
    if (count < 2 || baud == 0) return 0;
    // Ten bits a byte, in nanoseconds: 10 bytes at 115200 baud give 868055 ns, while at 9600 they
    // give 10416666 ns, which the cap cuts to 10 ms.
    int64_t ns = static_cast<int64_t>(count) * 10000000000LL / baud;
    if (ns > kSettleMaxNs) ns = kSettleMaxNs;
    if (deadline_ns >= 0) {
        int64_t left = deadline_ns - comm_now_ns();
        if (ns > left) ns = left;
    }
    return ns > 0 ? ns : 0;
}

uint32_t comm_rx_missing(uint32_t wanted, uint32_t got, uint32_t expect) {
    const uint32_t missing = wanted - got;
    // With wanted 4, got 1 and expect 10 the rests are 3 and 9, so 9 is returned. The expect > got
    // test keeps the unsigned subtraction from wrapping.
    return expect > got && expect - got > missing ? expect - got : missing;
}
