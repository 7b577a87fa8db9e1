// TQ212 protocol driver: the recorder's commands as Modbus RTU transactions
// (identification, status and settings registers, coils, the maker's block
// functions 66 and 67, log files as file records), with a cache of the 508
// log files that the status polls fill bit by bit.
#pragma once

#include <cstdint>

#include "common/comm/comm.h"
#include "common/log.h"
#include "common/records/tq212_records.h"
#include "server/drivers/modbus/modbus_client.h"
#include "server/qvxs_comm_queue.h"

constexpr uint32_t TQ212_FILES = 508;
constexpr uint32_t TQ212_FILE_VALUES = 61;
constexpr uint32_t TQ212_BLOCK_SIZE = 128;
constexpr uint32_t TQ212_USER_TEXT_SIZE = 256;
constexpr int64_t TQ212_EPOCH_2000 = 946684800;  // 2000-01-01 00:00 UTC in seconds since 1970

// Command ids of the dispatcher.
enum : uint32_t {
    TQ212_CMD_SETTINGS = 2,
    TQ212_CMD_CLOCK = 3,
    TQ212_CMD_STOP = 5,
    TQ212_CMD_CLEAR = 6,
    TQ212_CMD_LOG_NEW = 7,
    TQ212_CMD_STATUS = 9,
    TQ212_CMD_GET_USER_TEXT = 10,
    TQ212_CMD_SET_USER_TEXT = 11,
    TQ212_CMD_GET_SERVICE = 12,
    TQ212_CMD_SET_SERVICE = 13,
    TQ212_CMD_GET_CONFIG = 14,
    TQ212_CMD_SET_CONFIG = 15,
    TQ212_CMD_LEAVE_SERVICE = 16,
    TQ212_CMD_IDENTIFY = 17,
    TQ212_CMD_FORGET = 19,
    TQ212_CMD_LOG_ALL = 20,
};

// Log synchronisation states.
enum : int32_t {
    TQ212_SYNC_START = 0,
    TQ212_SYNC_CATCHING_UP = 1,
    TQ212_SYNC_FOLLOWING = 2,
};

struct dev_tq212_file_t {
    int32_t count;     // samples; 0 = empty
    int64_t start;     // seconds since 1970
    uint32_t period;   // seconds
    uint8_t flag_a;    // two extra values per sample
    uint8_t flag_b;    // humidity measured
    uint16_t values[TQ212_FILE_VALUES];
};

struct dev_tq212_version_t {
    uint8_t a[3];  // major, minor, build
    uint16_t generation;
    uint8_t b[3];
};

// Result of one synchronisation step: the log part of the status.
struct dev_tq212_sync_result_t {
    int16_t count;     // 0xFFFF while not synchronised
    int16_t progress;  // tenths of a percent
    int32_t earliest;  // -1 while not known
    int32_t latest;
};

struct dev_tq212_t {
    qvxs_progress_fn progress;
    void *progress_context;
    int32_t log_level;  // -1 silent
    log_t *log;
    modbus_client_t *modbus;
    uint8_t identified;
    dev_tq212_version_t version;
    // Log synchronisation.
    int32_t sync_state;
    uint32_t files_to_read;
    uint32_t next_file;
    uint32_t files_read;
    uint32_t current_file;
    int64_t last_time;
    int32_t total;
    int64_t earliest;
    int64_t latest;
    int64_t device_time;  // seconds since 1970, from the last status read
    dev_tq212_file_t files[TQ212_FILES];  // file n at index n - 1
    uint8_t user_text[TQ212_USER_TEXT_SIZE];
    uint8_t user_text_cached;
    uint8_t accept_any_firmware;
};

int dev_tq212_open(dev_tq212_t *context, comm_channel_t *port, const char *path);
int dev_tq212_line_setup(dev_tq212_t *context);
int dev_tq212_close(dev_tq212_t *context);
// The dispatcher that the request queue runs (data: the context).
int dev_tq212_call(void *context, qvxs_comm_request_t *request);

// Every Modbus call goes through here: a failure makes the next command
// identify the recorder again and restart the log synchronisation.
int dev_tq212_modbus(dev_tq212_t *context, uint32_t operation, void *argument1, void *argument2);
int dev_tq212_identify(dev_tq212_t *context);
int dev_tq212_get_status(dev_tq212_t *context, tq212_status_t *status);
int dev_tq212_read_settings(dev_tq212_t *context, tq212_settings_t *settings);
// Reads log file number 1-508 into entry.
int dev_tq212_read_file(dev_tq212_t *context, uint32_t number, dev_tq212_file_t *entry);
// Decodes the 128 bytes of a log file; false (count 0) for a file not in
// use or with an invalid header.
bool dev_tq212_decode_file(dev_tq212_t *context, uint32_t number, const uint8_t bytes[128],
                           dev_tq212_file_t *entry);
int dev_tq212_log_sync(dev_tq212_t *context, uint32_t current, int64_t device_time,
                       dev_tq212_sync_result_t *result);
void dev_tq212_log_consolidate(dev_tq212_t *context);
// Appends the records of one file to the read-out; 0x20000002 when they do
// not fit its buffer.
int dev_tq212_build_log(const dev_tq212_file_t *file, tq212_log_t *log);
// Resets what command 19 forgets.
void dev_tq212_forget(dev_tq212_t *context);

// Ring of the log files.
uint32_t dev_tq212_file_next(uint32_t file);
uint32_t dev_tq212_file_prev(uint32_t file);
