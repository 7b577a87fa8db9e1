/*
 * Identifies a reader on the line by a fixed sequence of commands: probe, intermediate steps, id,
 * challenge, close. Every step runs through the caller's exchange function, with pauses on its
 * channel in between. The id has to be read before the challenge, because the expected answer is
 * computed from both. The caller's id is written only once the close is acknowledged, so a failure
 * at any step leaves it untouched.
 */
#include "server/drivers/reader/reader.h"

#include <cstring>
#include <ctime>

#include "common/err.h"
#include "server/drivers/proto_util.h"
#include "server/drivers/reader/reader_tables.h"

namespace rt = reader_tables;

void reader_challenge(int64_t now, uint8_t challenge[2]) {
    uint8_t low = static_cast<uint8_t>(now & 0xFF);
    // A time ending in 0x7A, for example, sends 0x35 0xC9 instead of 0x7A 0x7A.
    for (uint8_t r : rt::reserved) {
        if (low == r) {
            challenge[0] = rt::fixed_pair[0];
            challenge[1] = rt::fixed_pair[1];
            return;
        }
    }
    challenge[0] = low;
    challenge[1] = low;
}

namespace {

int exchange1(const reader_io_t *io, uint8_t command, uint32_t count_in, uint8_t *in) {
    return io->exchange(io->context, &command, 1, count_in, in);
}

// Returns 0 whenever the exchange itself succeeds, even on a wrong answer; callers must also test
// matched, which is not written on an error.
int challenge_step(const reader_io_t *io, uint8_t command, uint16_t id, bool pause_first,
                   bool *matched) {
    // The pause falls either before or after the clock is read, but always before sending.
    if (pause_first) proto_pause(io->channel, 50);
    uint8_t out[3] = {command, 0, 0};
    reader_challenge(static_cast<int64_t>(time(nullptr)), out + 1);
    if (!pause_first) proto_pause(io->channel, 50);
    uint8_t answer[2] = {0, 0};
    int rc = io->exchange(io->context, out, 3, 2, answer);
    if (rc != 0) return rc;
    uint8_t want[2];
    // Id 0x1234 with challenge 0x10 0x10 sums to 0x2244, so the wanted bytes are answer(0x22) =
    // 0xDB and answer(0x44) = 0xE9.
    rt::expected(id, out[1], out[2], want);
    *matched = answer[0] == want[0] && answer[1] == want[1];
    return 0;
}

}  // namespace

int reader_handshake_kapsel(const reader_io_t *io, uint16_t *id) {
    uint8_t b[2] = {0, 0};
    bool acked = false;
    // An exchange error and a wrong acknowledgement both use up a try; after two, the result is
    // ERR_NO_DEVICE and the exchange error is not passed on.
    for (int probe = 0; probe < 2 && !acked; ++probe) {
        proto_pause(io->channel, 200);
        comm_flush(io->channel);
        acked = exchange1(io, rt::kapsel_probe, 1, b) == 0 && b[0] == rt::kapsel_probe_ack;
    }
    if (!acked) return ERR_NO_DEVICE;
    proto_pause(io->channel, 50);
    int rc = exchange1(io, rt::kapsel_second, 1, b);
    if (rc != 0) return rc;
    if (b[0] != rt::kapsel_second_ack) return ERR_NO_DEVICE;
    proto_pause(io->channel, 50);
    if ((rc = exchange1(io, rt::kapsel_third, 1, b)) != 0) return rc;
    proto_pause(io->channel, 50);
    if ((rc = exchange1(io, rt::kapsel_id, 2, b)) != 0) return rc;
    // High byte first: 0x12 0x34 gives 0x1234.
    uint16_t reader = static_cast<uint16_t>(b[0] << 8 | b[1]);
    bool matched = false;
    if ((rc = challenge_step(io, rt::kapsel_challenge, reader, true, &matched)) != 0) return rc;
    if (!matched) return ERR_NO_DEVICE;
    proto_pause(io->channel, 50);
    if ((rc = exchange1(io, rt::kapsel_close, 1, b)) != 0) return rc;
    if (b[0] != rt::kapsel_close_ack) return ERR_NO_DEVICE;
    proto_pause(io->channel, 20);
    *id = reader;
    return 0;
}

int reader_handshake_zi211(const reader_io_t *io, uint16_t *id) {
    uint8_t b[2] = {0, 0};
    int set = 0;
    proto_pause(io->channel, 200);
    comm_flush(io->channel);
    int rc = exchange1(io, rt::zi_probe[0], 1, b);
    // Only a failed exchange selects the alternative set; a wrong acknowledgement to the first
    // probe ends the handshake below.
    if (rc != 0) {
        proto_pause(io->channel, 50);
        set = 1;
        if ((rc = exchange1(io, rt::zi_probe[1], 1, b)) != 0) return rc;
    }
    if (b[0] != rt::zi_probe_ack[set]) return ERR_INVALID_DATA;
    // The alternative set has no second step.
    if (set == 0) {
        proto_pause(io->channel, 50);
        if ((rc = exchange1(io, rt::zi_second, 1, b)) != 0) return rc;
        if (b[0] != rt::zi_second_ack) return ERR_INVALID_DATA;
    }
    proto_pause(io->channel, 50);
    if ((rc = exchange1(io, rt::zi_third[set], 1, b)) != 0) return rc;
    proto_pause(io->channel, 50);
    if ((rc = exchange1(io, rt::zi_id[set], 2, b)) != 0) return rc;
    uint16_t reader = static_cast<uint16_t>(b[0] << 8 | b[1]);
    bool matched = false;
    if ((rc = challenge_step(io, rt::zi_challenge[set], reader, false, &matched)) != 0) return rc;
    if (!matched) return ERR_INVALID_DATA;
    proto_pause(io->channel, 50);
    if ((rc = exchange1(io, rt::zi_close[set], 1, b)) != 0) return rc;
    if (b[0] != rt::zi_close_ack[set]) return ERR_INVALID_DATA;
    *id = reader;
    proto_pause(io->channel, 20);
    return 0;
}
