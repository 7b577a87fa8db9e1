// TQ421A (ZO-421V) protocol driver: frames of nibble characters ended by CR
// at 38400 baud, without echo; memory read and written in blocks; the
// configuration, the clock, the mission and the log memory decoded by the
// probe types of the two channels. Shapes and codes follow the TQ217 driver.
#pragma once
#include <cstdint>
#include "common/comm/comm.h"
#include "common/log.h"
#include "common/records/tq421a_records.h"
#include "server/drivers/proto_util.h"
#include "server/qvxs_comm_queue.h"

enum : uint32_t {
    TQ421A_ANSWER_MAX = 512,    // data bytes of one answer
    TQ421A_CHARS_MAX = 1024,    // data characters of one answer
    TQ421A_STRAY_MAX = 30,      // bytes read before a frame start
    TQ421A_CHUNK_MAX = 58,      // bytes of one memory write
    TQ421A_USER_FIRST = 128,
    TQ421A_USER_LAST = 383,
    TQ421A_LOG_FIRST = 384,
    TQ421A_LOG_BLOCKS = 509,
    TQ421A_LOG_RECORDS_MAX = 101800,
};

// Frame types.
enum : uint8_t {
    TQ421A_T_CLOCK = 'A',
    TQ421A_T_CLOCK_SET = 'B',
    TQ421A_T_CLEAR = 'C',
    TQ421A_T_STATE = 'D',
    TQ421A_T_VALUES = 'E',
    TQ421A_T_STOP = 'P',
    TQ421A_T_READ = 'R',
    TQ421A_T_START = 'S',
    TQ421A_T_VERSION = 'V',
    TQ421A_T_WRITE = 'W',
};

// Commands of tq421A_comm_call.
enum : uint32_t {
    TQ421A_CMD_GET_VERSION = 1,
    TQ421A_CMD_GET_USER_DATA = 2,
    TQ421A_CMD_SET_USER_DATA = 3,
    TQ421A_CMD_GET_TIME = 4,
    TQ421A_CMD_SET_TIME = 5,
    TQ421A_CMD_SET_CONFIG = 6,
    TQ421A_CMD_GET_STATUS = 7,
    TQ421A_CMD_GET_LOG = 8,
    TQ421A_CMD_CLEAR_MEMORY = 9,
    TQ421A_CMD_START_MISSION = 10,
    TQ421A_CMD_STOP_MISSION = 11,
    TQ421A_CMD_MEMORY_PROGRESS = 12,
};

struct tq421A_comm_t {
    comm_channel_t *port;  // borrowed from the device group
    qvxs_progress_fn progress;
    void *progress_context;
    int32_t attempts;
    int32_t timeout_ms;
    int32_t retry_timeout_ms;
    int32_t mem_clear_timeout_ms;
    int32_t data_error_delay_ms;
    int32_t before_write_delay_ms;  // kept from the settings, no effect
    int32_t after_write_delay_ms;   // kept from the settings, no effect
    int32_t log_level;
    log_t *log;
    uint8_t retry_timeout_next;
    uint8_t user_memory_valid;
    uint8_t user_memory[256];
};

int tq421A_comm_open(tq421A_comm_t *c, comm_channel_t *port, const char *path, bool quick);
int tq421A_comm_close(tq421A_comm_t *c);
int tq421A_comm_line_setup(tq421A_comm_t *c);
comm_trace_t tq421A_trace_of(const tq421A_comm_t *c);

// One exchange with attempts: data_length request bytes out, answer_size
// answer bytes into answer (room for TQ421A_ANSWER_MAX).
int tq421A_query(tq421A_comm_t *c, uint8_t type, const uint8_t *data, uint32_t data_length,
                 uint8_t *answer, uint32_t answer_size, int32_t timeout_ms);
// Receives one answer of type; *length gets its data bytes.
int tq421A_frame_receive(tq421A_comm_t *c, uint8_t type, uint8_t *data, uint32_t *length,
                         int32_t timeout_ms);
int tq421A_memory_read(tq421A_comm_t *c, uint32_t first, uint32_t last, uint8_t *destination,
                       bool stop_at_unused);
int tq421A_memory_write(tq421A_comm_t *c, uint32_t first, uint32_t length, const uint8_t *source);
int tq421A_config_read(tq421A_comm_t *c, tq421a_alarms_t *out);
int tq421A_config_write(tq421A_comm_t *c, const tq421a_alarms_t *in);
// The configuration memory image of a record and back (128 bytes).
void tq421A_config_encode(const tq421a_alarms_t *in, uint8_t image[128]);
void tq421A_config_decode(const uint8_t image[128], tq421a_alarms_t *out);
// Decodes the log memory (blocks from address 384) into out, whose array
// the caller provides.
int tq421A_log_decode(const uint8_t *memory, size_t size, const tq421a_alarms_t *config,
                      tq421a_log_records_t *out);

int tq421A_comm_call(void *context, qvxs_comm_request_t *request);
