// Protocol driver of the TQ211 recorder: its memory chip read and written
// through the maker's reader with three byte commands, and the twelve
// commands of the model driver.
#pragma once

#include <cstdint>

#include "common/comm/comm.h"
#include "common/records/tq211_records.h"
#include "server/drivers/mission_chip.h"
#include "server/drivers/proto_util.h"
#include "server/qvxs_comm_queue.h"

enum : uint32_t {
    TQ211_CMD_SERIAL = 1,
    TQ211_CMD_GET_NVRAM = 2,
    TQ211_CMD_SET_NVRAM = 3,
    TQ211_CMD_STATUS = 4,
    TQ211_CMD_SET_TIME = 5,
    TQ211_CMD_ALARMS = 6,
    TQ211_CMD_HISTOGRAM = 8,
    TQ211_CMD_LOG = 10,
    TQ211_CMD_CLEAR = 11,
    TQ211_CMD_START = 12,
    TQ211_CMD_STOP = 13,
    TQ211_CMD_HANDSHAKE = 14,
};

struct tq211_comm_t {
    comm_channel_t *channel;  // borrowed
    qvxs_progress_fn progress;
    void *progress_context;
    uint32_t attempts;
    uint32_t timeout_ms;
    comm_trace_t trace;
    uint16_t reader_id;
    uint8_t special;
};

// The register block 0x00-0x3F, decoded, with its bytes.
struct tq211_registers_t : mission_chip_registers_t {
    uint8_t raw[64];
};

int tq211_comm_open(tq211_comm_t *c, comm_channel_t *channel, const char *path, bool detection,
                    uint8_t special);
int tq211_comm_line_setup(tq211_comm_t *c);
int tq211_comm_close(tq211_comm_t *c);
int tq211_comm_call(tq211_comm_t *c, qvxs_comm_request_t *request);

int tq211_query(tq211_comm_t *c, const uint8_t *out, uint32_t count_out, uint32_t count_in,
                uint8_t *in);
// Bytes first..last into out, one exchange per page.
int tq211_read_page(tq211_comm_t *c, uint32_t first, uint32_t last, uint8_t *out);
// Addresses 0x00-0x7F only (87 otherwise).
int tq211_write_byte(tq211_comm_t *c, uint32_t address, uint8_t byte);
int tq211_clear_memory(tq211_comm_t *c);
int tq211_get_version(tq211_comm_t *c, uint8_t *version);
int tq211_read_registers(tq211_comm_t *c, tq211_registers_t *r);
// BCD fields (century bit set: 19xx) to calendar seconds, -1 outside
// 1970-2038.
inline int32_t tq211_calendar(uint8_t seconds, uint8_t minutes, uint8_t hours, uint8_t date, uint8_t month,
                              uint8_t year) {
    return mission_chip_calendar(MISSION_CHIP_CENTURY_1900, seconds, minutes, hours, date, month, year);
}
