// TQ224 and TQ414 protocol drivers: CR-terminated binary frames, the two
// memory spaces of the loggers, the user-text conversion and the command
// sets. One link layer serves both models; `model` selects the TQ414's echo
// check, wake byte, after-write delay and its own constants.
#pragma once
#include <cstdint>
#include <cstdlib>

#include "common/err.h"
#include "common/comm/comm.h"
#include "common/log.h"
#include "common/records/tq224_records.h"
#include "common/records/tq414_records.h"
#include "server/drivers/proto_util.h"
#include "server/qvxs_comm_queue.h"
#include "server/qvxs_test_controls.h"

enum : uint8_t {
    TQ224_FRAME_START = 0x00,
    TQ224_FRAME_END = 0x0D,
    TQ414_WAKE_BYTE = 0x46,
};

enum : uint32_t {
    TQ224_RX_MAX = 1024,      // stored bytes of one answer
    TQ224_QUERY_BUFFER = 1024,  // room a caller of tq224_comm_query gives
    TQ224_CHUNK = 128,
    TQ224_NOISE_MAX = 30,     // bytes allowed before the start byte
    TQ224_NV_TEXT = 256,
    TQ224_NV_LOG = 512,
    TQ224_CONFIG_SIZE = 130,
    TQ224_LOG_BYTES = 65024,  // 508 blocks of 128 bytes
};

// Frame types.
enum : uint8_t {
    TQ224_T_WRITE_MODE = 1,
    TQ224_T_VERSION = 2,
    TQ224_T_RAM_WRITE = 3,
    TQ224_T_RAM_READ = 4,
    TQ224_T_NV_READ = 6,
    TQ224_T_NV_WRITE = 7,
    TQ224_T_CLEAR = 9,
    TQ224_T_START = 11,
    TQ224_T_STOP = 13,
};

enum : int32_t {
    TQ224_MODEL_224 = 224,
    TQ224_MODEL_414 = 414,
    TQ414_ECHO_UNKNOWN = 0,
    TQ414_ECHO_NONE = 1,
    TQ414_ECHO_PRESENT = 2,
};

struct tq224_comm_t {
    comm_channel_t *port;  // borrowed from the device group
    qvxs_progress_fn progress;
    void *progress_context;
    int32_t attempts;
    int32_t timeout_ms;
    int32_t retry_timeout_ms;
    int32_t long_timeout_ms;
    int32_t data_error_delay_ms;
    int32_t after_write_delay_ms;  // TQ414 only
    int32_t log_level;
    log_t *log;
    uint8_t timed_out;
    uint8_t version[3];  // build, minor, major
    uint8_t version_known;
    uint32_t text_length;
    uint8_t text[TQ224_TEXT_MAX];
    uint8_t text_cached;
    int32_t echo_state;  // TQ414 only
    int32_t model;
    uint8_t input_stale;  // the last query failed: the rest of its answer may wait
};
typedef tq224_comm_t tq414_comm_t;

// Link layer, shared by both models.
int tq224_comm_open(tq224_comm_t *c, comm_channel_t *port, const char *path, bool quick);
int tq414_comm_open(tq414_comm_t *c, comm_channel_t *port, const char *path, bool quick);
int tq224_comm_line_setup(tq224_comm_t *c);
int tq414_comm_line_setup(tq414_comm_t *c);
int tq224_comm_close(tq224_comm_t *c);
int tq414_comm_close(tq414_comm_t *c);
comm_trace_t tq224_trace_of(const tq224_comm_t *c);
uint8_t tq224_checksum(uint8_t length, uint8_t type, const uint8_t *data, uint32_t count);
int tq224_comm_tx_frame(tq224_comm_t *c, uint8_t type, const uint8_t *data, uint32_t count);
// Receives the answer to a command of `type` whose data were `sent`
// (for the TQ414 echo); data (TQ224_RX_MAX bytes) and *count get the
// answer's data.
int tq224_comm_rx_frame(tq224_comm_t *c, uint8_t type, const uint8_t *sent, uint32_t sent_count,
                        uint8_t *data, uint32_t *count, int32_t timeout_ms);
// One exchange with attempts; data (TQ224_QUERY_BUFFER bytes) carries the
// command's data in and the answer's out.
int tq224_comm_query(tq224_comm_t *c, uint8_t type, uint8_t *data, uint32_t count,
                     uint32_t answer_size, int32_t timeout_ms);
int tq224_comm_progress(tq224_comm_t *c, int64_t done, int64_t total);
int tq224_comm_read_ram(tq224_comm_t *c, uint16_t first, uint16_t last, uint8_t *buffer);
int tq224_comm_read_eeprom(tq224_comm_t *c, uint16_t first, uint16_t last, uint8_t *buffer,
                           bool log_mode);
int tq224_comm_write_ram(tq224_comm_t *c, uint16_t address, uint32_t count, const uint8_t *data);
int tq224_comm_write_eeprom(tq224_comm_t *c, uint16_t address, uint32_t count,
                            const uint8_t *data);
int tq224_comm_set_write_mode(tq224_comm_t *c);
// Forgets what the link knew about the logger (TQ414 after failures).
void tq224_comm_reset_link(tq224_comm_t *c);

// User text: the logger's 256 bytes (reversed lines of at most 24
// characters, Mazovia) and the PC's form (code page 1250), in place.
void tq224_comm_text_from_device(uint8_t *text);
void tq224_comm_text_to_device(uint8_t *text);
uint8_t tq224_mazovia_to_1250(uint8_t b);
uint8_t tq224_1250_to_mazovia(uint8_t b);

// Command sets.
enum : uint32_t {
    TQ224_CMD_GET_VERSION = 1,
    TQ224_CMD_GET_USER_DATA = 2,
    TQ224_CMD_SET_USER_DATA = 3,
    TQ224_CMD_SET_TIME = 4,
    TQ224_CMD_SET_SETTINGS = 5,
    TQ224_CMD_SET_ALARMS = 6,
    TQ224_CMD_SET_DESC = 7,
    TQ224_CMD_GET_STATUS = 8,
    TQ224_CMD_GET_SN = 9,
    TQ224_CMD_GET_LOG = 10,
    TQ224_CMD_CLEAR_MEMORY = 11,
    TQ224_CMD_SET_START = 12,
    TQ224_CMD_STOP_MISSION = 13,

    TQ414_CMD_GET_VERSION = 1,
    TQ414_CMD_GET_USER_DATA = 2,
    TQ414_CMD_SET_USER_DATA = 3,
    TQ414_CMD_SET_TIME = 4,
    TQ414_CMD_SET_CONFIG = 5,
    TQ414_CMD_GET_STATUS = 6,
    TQ414_CMD_GET_SN = 7,
    TQ414_CMD_GET_LOG = 8,
    TQ414_CMD_CLEAR_MEMORY = 9,
    TQ414_CMD_SET_START = 10,
    TQ414_CMD_STOP_MISSION = 11,
};

int tq224_comm_call(void *context, qvxs_comm_request_t *request);
int tq414_comm_call(void *context, qvxs_comm_request_t *request);
int tq224_comm_read_config(tq224_comm_t *c, tq224_config_t *out);
int tq414_comm_read_config(tq414_comm_t *c, tq414_config_t *out);
// The log memory read whole and handed to decode(memory); 8 without memory.
template <class Decode>
int tq224_comm_read_log(tq224_comm_t *c, Decode decode) {
    auto *memory = static_cast<uint8_t *>(calloc(65568, 1));
    if (memory == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    int rc = tq224_comm_read_eeprom(c, TQ224_NV_LOG, 0xFFFF, memory, true);
    if (rc == 0) decode(memory);
    free(memory);
    return rc;
}

// The memory cleared, with progress: a mission that running(&yes) finds
// is stopped first; pause_after_write pauses the after-write delay after
// each change.
template <class Running>
int tq224_comm_clear_memory(tq224_comm_t *c, Running running, bool pause_after_write) {
    auto after_write = [&] {
        if (pause_after_write) proto_pause(c->port, static_cast<uint32_t>(c->after_write_delay_ms));
    };
    int rc;
    if ((rc = tq224_comm_progress(c, 0, 10)) != 0) return rc;
    bool yes = false;
    if ((rc = running(&yes)) != 0) return rc;
    if ((rc = tq224_comm_progress(c, 2, 10)) != 0) return rc;
    uint8_t buf[TQ224_QUERY_BUFFER] = {};
    if (yes) {
        if ((rc = tq224_comm_set_write_mode(c)) != 0) return rc;
        if ((rc = tq224_comm_progress(c, 4, 10)) != 0) return rc;
        if ((rc = tq224_comm_query(c, TQ224_T_STOP, buf, 0, 1, c->timeout_ms)) != 0) return rc;
        after_write();
    }
    if ((rc = tq224_comm_progress(c, 5, 10)) != 0) return rc;
    if ((rc = tq224_comm_set_write_mode(c)) != 0) return rc;
    if ((rc = tq224_comm_progress(c, 6, 10)) != 0) return rc;
    if ((rc = tq224_comm_query(c, TQ224_T_CLEAR, buf, 0, 0, c->long_timeout_ms)) != 0) return rc;
    after_write();
    return tq224_comm_progress(c, 10, 10);
}

// Commands both command sets share, in the command table's form (context,
// input, output).
int tq224_comm_get_version(void *context, void *input, void *output);
int tq224_comm_get_user_data(void *context, void *input, void *output);
int tq224_comm_set_user_data(void *context, void *input, void *output);
int tq224_comm_set_time(void *context, void *input, void *output);
int tq224_comm_get_sn(void *context, void *input, void *output);
int tq224_comm_stop_mission(void *context, void *input, void *output);
uint32_t tq224_clock_of(const uint8_t *second_to_year);
// A read of working memory addressed by memory address: m[a] is address a.
struct tq224_ram_view_t {
    const uint8_t *bytes;
    uint32_t base;
    uint8_t operator[](uint32_t a) const { return bytes[a - base]; }
    const uint8_t *operator+(uint32_t a) const { return bytes + (a - base); }
};
uint32_t tq224_block_samples(const uint8_t *block);
uint32_t tq224_oldest_block(const uint8_t *memory);
uint32_t tq224_block_time(const uint8_t *header);
// Decodes a log memory image (TQ224_LOG_BYTES) into out.
void tq224_decode_log(const uint8_t *memory, const tq224_config_t *config, bool newer_firmware,
                      tq224_log_t *out);
void tq414_decode_log(const uint8_t *memory, const tq414_config_t *config, tq414_log_t *out);
