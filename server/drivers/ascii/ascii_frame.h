// ASCII command lines of the meters and transmitters (TQ231, TQ241, TQ246,
// TQ251, TQ251v2): a request is two letters, hex data, ':' and a CRC-8 in
// hex, ended by CR LF; the answer is '+', the echoed letters, data, ':' and
// a CRC-8 or CRC-16 in hex (or, in form 2, raw memory bytes with a raw
// CRC-16). This layer holds what the family shares: the context, the line
// set-up with the baud switch, the query with attempts and time-outs, the
// dispatcher and the trace. Each member gives its differences as an
// ascii_member_t and wraps these operations under its own prefix.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/comm/comm.h"
#include "common/log.h"
#include "server/drivers/proto_util.h"
#include "server/qvxs_comm_queue.h"
#include "server/qvxs_test_controls.h"

enum : uint32_t {
    ASCII_DATA_ROOM_FORM1 = 1024,  // an answer has fewer data characters than this
    ASCII_DATA_ROOM_FORM2 = 1040,
    ASCII_NOISE_MAX = 30,          // the '+' must be among the first 30 bytes
    ASCII_REQUEST_MAX = 255,       // data characters of a request
    ASCII_BINARY_EMPTY = 3,        // binary answer of an empty page
    ASCII_BINARY_FULL = 1026,
};

enum : uint8_t {
    ASCII_FORM1 = 1,  // bytes sent one at a time, text CRC-16 answers
    ASCII_FORM2 = 2,  // line sent at once, binary CRC-16 answers
};

struct ascii_comm_t;

// What a member of the family fixes.
struct ascii_member_t {
    const char *module;                   // trace tag, as "tq241comm"
    uint8_t form;
    const char *const *setting_commands;  // commands with the long pre-delay
    size_t setting_count;
    comm_serial_settings_t line_low;      // before the baud switch
    comm_serial_settings_t line_high;     // after it
    uint32_t long_timeout_ms;
    bool late_byte_invalid;               // a byte missing within an answer gives 13, not 1460
    // Drops the member's cached answers (a query that failed for good).
    void (*clear_caches)(ascii_comm_t *c);
    // The input is purged after an answer that failed, before the next attempt.
    bool purge_after_bad_answer = false;
    // The member's commands, for the call that takes them from here.
    const proto_command_t *commands = nullptr;
    size_t command_count = 0;
};

// The protocol driver's context; a member's context begins with it.
struct ascii_comm_t {
    const ascii_member_t *member;
    comm_channel_t *channel;  // owned by the device group
    qvxs_progress_fn progress;
    void *progress_context;
    uint32_t attempts;
    uint32_t timeout_ms;
    uint32_t retry_timeout_ms;
    uint32_t long_timeout_ms;
    uint32_t error_pause_ms;
    uint32_t after_write_delay_ms;
    uint8_t panel_mode;
    uint16_t panel_mode_value;
    int32_t log_level;
    log_t *log;
    uint8_t timed_out;
};

// One request line, then its answer.
struct ascii_frame_t {
    char name[16];
    uint16_t length;
    char data[ASCII_DATA_ROOM_FORM2];
};

// The fixed waits of the protocol and of the members' command sets.
ascii_timing_t ascii_timing();

// Defaults (quick mode: 2 attempts, 500 ms), then opens the channel.
int ascii_comm_open(ascii_comm_t *c, const ascii_member_t *member, comm_channel_t *channel,
                    const char *path, bool quick);
int ascii_comm_close(ascii_comm_t *c);
// Panel mode: RTS cleared only. Full: low line, RTS toggled, "BH". Then the
// high line in any case.
int ascii_comm_line_setup(ascii_comm_t *c, bool full);

// Runs the request's command from a member's table (handlers over the
// member's context; 87 for a command it lacks) with the request's progress.
int ascii_comm_call(ascii_comm_t *c, const proto_command_t *table, size_t count,
                    qvxs_comm_request_t *request);
// The same over the commands of the member the context was opened for.
int ascii_comm_call(ascii_comm_t *c, qvxs_comm_request_t *request);

// Entries of a member whose context C begins with its ascii_comm_t base.
template <class C>
int ascii_member_close(C *c) {
    return ascii_comm_close(&c->base);
}
template <class C>
int ascii_member_call(C *c, qvxs_comm_request_t *request) {
    return ascii_comm_call(&c->base, request);
}

// One request and its answer with attempts. data holds the request's
// characters and receives exactly the answer's (room: ASCII_DATA_ROOM_FORM1,
// form 2 ASCII_DATA_ROOM_FORM2). The answer is accepted when its length is
// answer_length or other_length.
int ascii_comm_query(ascii_comm_t *c, const char *command, char *data, uint32_t request_length,
                     uint32_t answer_length, uint32_t other_length, uint32_t timeout_ms, bool crc16);
int ascii_comm_baud_high(ascii_comm_t *c);

int ascii_comm_tx_frame(ascii_comm_t *c, const ascii_frame_t *frame);
int ascii_comm_rx_frame(ascii_comm_t *c, ascii_frame_t *frame, uint32_t timeout_ms, bool crc16);
comm_trace_t ascii_trace_of(const ascii_comm_t *c);

// Share done/total of a long operation; the callback's answer.
int ascii_comm_progress(ascii_comm_t *c, int64_t done, int64_t total);
// value with no data; the callback's answer, 0 without a callback.
int ascii_comm_notify(ascii_comm_t *c, int32_t value);

// CRC-8 of a request or text answer (start 0xFF), and CRC-16 (start 0xFFFF).
uint8_t ascii_crc8(const void *bytes, size_t size);
uint16_t ascii_crc16(const void *bytes, size_t size);

// Hex fields: n digits from text, most significant first.
uint32_t ascii_hex(const char *text, unsigned n);
// n digits of value written "%0nX".
void ascii_put_hex(char *out, uint32_t value, unsigned n);
