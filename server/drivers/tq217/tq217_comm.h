// TQ217 protocol driver: the seven-bit frame link layer (frames that only
// start with 0x80 and end with 0x8D have bit 7 set, an optional echo of
// what was sent, attempts with negative progress, the wake-up at 9600 baud)
// and the command set the model driver runs through the request queue.
#pragma once
#include <cstdint>
#include "common/comm/comm.h"
#include "common/log.h"
#include "common/records/tq217_records.h"
#include "server/drivers/proto_util.h"
#include "server/qvxs_comm_queue.h"
#include "server/qvxs_test_controls.h"

enum : uint8_t {
    TQ217_FRAME_START = 0x80,
    TQ217_FRAME_END = 0x8D,
    TQ217_WAKE_BYTE = 0x60,
};

enum : uint32_t {
    TQ217_DATA_MAX = 130,
    TQ217_QUERY_BUFFER = 131,  // room a caller of tq217_query gives
    TQ217_STRAY_MAX = 50,      // bytes read before a frame start
    TQ217_LOG_FIRST = 992,
    TQ217_LOG_FIRST_V5 = 1184,
    TQ217_LOG_LAST = 65503,
};

// Frame types.
enum : uint8_t {
    TQ217_T_VERSION = 49,
    TQ217_T_CLOCK = 50,
    TQ217_T_MISSION = 51,
    TQ217_T_USER_WRITE = 52,
    TQ217_T_USER_READ = 53,
    TQ217_T_LOG_READ = 54,
    TQ217_T_CONFIG = 56,
    TQ217_T_CLOCK_SET1 = 57,
    TQ217_T_CLOCK_SET2 = 97,
    TQ217_T_CLOCK_SET3 = 98,
    TQ217_T_STATUS = 99,
    TQ217_T_CONFIG_BYTE = 100,  // variant 1: high temperature threshold
    TQ217_T_T_LOW = 101,
    TQ217_T_RH_HIGH = 102,
    TQ217_T_RH_LOW = 103,
    TQ217_T_START_DELAY = 104,
    TQ217_T_FLAGS = 105,
    TQ217_T_RATE = 106,
    TQ217_T_INTERVAL = 107,
    TQ217_T_CLEAR = 108,
    TQ217_T_LOG_READ128 = 110,
};

// Commands of tq217_comm_call.
enum : uint32_t {
    TQ217_CMD_GET_VERSION = 1,
    TQ217_CMD_GET_USER_DATA = 2,
    TQ217_CMD_SET_USER_DATA = 3,
    TQ217_CMD_GET_TIME = 4,
    TQ217_CMD_SET_TIME = 5,
    TQ217_CMD_GET_RATE = 6,
    TQ217_CMD_SET_RATE = 7,
    TQ217_CMD_GET_STATUS = 8,
    TQ217_CMD_GET_LOG_EXT = 9,
    TQ217_CMD_GET_LOG = 10,
    TQ217_CMD_CLEAR_MEMORY = 11,
    TQ217_CMD_START_MISSION = 12,
    TQ217_CMD_STOP_MISSION = 13,
};

// Echo states.
enum : int32_t {
    TQ217_ECHO_UNKNOWN = 0,
    TQ217_ECHO_NONE = 1,
    TQ217_ECHO_PRESENT = 2,
};

// The frame being sent with the bytes expected as its echo; a received
// frame is kept in the same record.
struct tq217_frame_t {
    uint8_t start;
    uint8_t type;
    uint8_t length;
    uint8_t data[TQ217_DATA_MAX];
    uint8_t checksum;
    uint8_t end;
    uint8_t echo[TQ217_DATA_MAX + 4];
    uint8_t echo_length;
};

struct tq217_comm_t {
    comm_channel_t *port;  // borrowed from the device group
    qvxs_progress_fn progress;
    void *progress_context;
    int32_t attempts;
    int32_t timeout_ms;
    int32_t retry_timeout_ms;
    int32_t mem_clear_timeout_ms;
    int32_t data_error_delay_ms;
    int32_t before_write_delay_ms;
    int32_t after_write_delay_ms;
    int32_t block_pause_ms;
    int32_t log_level;
    log_t *log;
    uint8_t retry_timeout_next;
    uint8_t identified;
    int32_t echo_state;
    uint16_t firmware_version;
    int32_t variant;
    uint8_t old_firmware;
    uint8_t fine_resolution;
    uint8_t user_memory_valid;
    uint32_t user_memory_length;
    uint8_t user_memory[TQ217_USER_BYTES];
    // The accept flag of the last get-version command, so that identifying
    // again after a link reset accepts the same firmware.
    uint8_t accept;
};

// Link layer.
int tq217_comm_open(tq217_comm_t *c, comm_channel_t *port, const char *path, bool quick);
int tq217_comm_close(tq217_comm_t *c);
int tq217_comm_line_setup(tq217_comm_t *c);
void tq217_link_reset(tq217_comm_t *c);
int tq217_frame_send(tq217_comm_t *c, tq217_frame_t *frame, uint8_t type, const uint8_t *data,
                     uint8_t length);
int tq217_frame_receive(tq217_comm_t *c, tq217_frame_t *frame, uint32_t expected_size,
                        int32_t timeout_ms);
// One exchange with attempts; data (TQ217_QUERY_BUFFER bytes) carries the
// request's bytes in and the answer's out.
int tq217_query(tq217_comm_t *c, uint8_t type, uint8_t *data, uint8_t data_length,
                uint32_t answer_size, int32_t timeout_ms);
int tq217_progress_step(tq217_comm_t *c, int64_t step, int64_t total);
int tq217_user_memory_read(tq217_comm_t *c, uint32_t first, uint32_t last, uint8_t *destination);
int tq217_log_memory_read(tq217_comm_t *c, uint32_t first, uint32_t last, uint8_t *destination,
                          int32_t percent_from, int32_t percent_to);
comm_trace_t tq217_trace_of(const tq217_comm_t *c);

// Nibble coding of values in data bytes.
void tq217_put_nibbles8(uint8_t value, uint8_t *out);
void tq217_put_nibbles16(uint16_t value, uint8_t *out);
uint8_t tq217_get_nibbles8(const uint8_t *in);
uint16_t tq217_get_nibbles16(const uint8_t *in);
// The checksum byte of a frame of type and data.
uint8_t tq217_checksum(uint8_t type, const uint8_t *data, uint32_t length);

// The configuration as the commands use it.
struct tq217_config_t {
    int32_t t_low;
    int32_t t_high;
    int32_t rh_low;
    int32_t rh_high;
    int32_t start_delay;
    int32_t stop_delay;
    int32_t interval_s;
    int32_t flags;
    int32_t rollover;
    int32_t high_resolution;
    int32_t start_key;
    int32_t rate_min;
};

// Command set.
int tq217_comm_call(void *context, qvxs_comm_request_t *request);
int tq217_identify(tq217_comm_t *c, tq217_status_head_t *version, uint8_t accept);
int tq217_user_data_load(tq217_comm_t *c, tq217_byte_list_t *out);
int tq217_config_read(tq217_comm_t *c, tq217_config_t *out);
int tq217_mission_info_read(tq217_comm_t *c, uint32_t *start, uint32_t *value, uint32_t *count);
int32_t tq217_counter_unbias(int32_t w);
int32_t tq217_counter_bias(int32_t v);
