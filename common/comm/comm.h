// Channel layer: the one way every part of the system reaches a line to a
// device or a peer. A path's leading prefix ("serial:", "usb:") picks the
// registered driver; the layer gives every driver the same convention of
// lengths, time-outs and result codes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/lock.h"

struct comm_channel_t;

// One constant record per driver. Every operation gets the channel's driver
// context first and returns an error code (0 = success) unless said
// otherwise. lock_hook, unlock_hook and ready may be null (skipped; ready
// then counts as true); a null control answers 120. init, term, open,
// close, read, write and flush must be present; accept, stop_listening,
// attach_child and close_client only in a driver that serves connections.
struct comm_driver_t {
    const char *prefix;
    size_t context_size;
    int (*init)(void *context, const char *rest);
    int (*term)(void *context);
    int (*lock_hook)(void *context);
    int (*unlock_hook)(void *context);
    int (*open)(void *context, const char *rest);
    int (*close)(void *context);
    // A driver without connections answers 0 with *accepted false.
    int (*accept)(void *context, const char *rest, uint8_t *accepted);
    int (*stop_listening)(void *context);
    int (*attach_child)(void *context, void *parent_context);
    int (*close_client)(void *context);
    bool (*ready)(void *context);
    // length in: bytes wanted or to send; out: bytes done (also on failure).
    int (*read)(void *context, uint32_t *length, void *buffer, int32_t timeout_ms);
    int (*write)(void *context, uint32_t *length, const void *buffer, int32_t timeout_ms);
    int (*flush)(void *context);
    int (*control)(void *context, uint32_t code, uint32_t argument, void *record);
    // Optional: makes a read or write that is running now, or starts before
    // the next open, return at once. Called without the state lock, from
    // any thread, so that closing a channel never waits for a time-out.
    void (*cancel)(void *context);
};

// Control codes of comm_control.
enum : uint32_t {
    COMM_CONTROL_NAME = 1,          // argument: buffer size; record: char buffer
    COMM_CONTROL_NAME2 = 2,         // same as 1
    COMM_CONTROL_SET_DEFAULTS = 100,  // record: comm_serial_settings_t in; first call wins
    COMM_CONTROL_SET_SETTINGS = 101,  // record: comm_serial_settings_t in
    COMM_CONTROL_GET_SETTINGS = 102,  // record: comm_serial_settings_t out
    COMM_CONTROL_DTR_OFF = 103,
    COMM_CONTROL_DTR_ON = 104,
    COMM_CONTROL_RTS_OFF = 105,
    COMM_CONTROL_RTS_ON = 106,
    // Line break and purge for the 1-Wire line master; served by every
    // driver with a serial line, so callers never reach into a context.
    COMM_CONTROL_BREAK_ON = 200,
    COMM_CONTROL_BREAK_OFF = 201,
    COMM_CONTROL_PURGE_RX = 202,    // drop what was received and not read
    COMM_CONTROL_PURGE_TX = 203,    // drop what was written and not sent
};

// Line settings; also the result of parsing a path's settings text.
struct comm_serial_settings_t {
    uint32_t baud;
    int32_t data_bits;  // 0 = 5, 1 = 6, 2 = 7, 3 = 8
    int32_t parity;     // 0 none, 1 even, 2 odd
    int32_t stop_bits;  // 0 one, 1 two
    int32_t flow;       // 0 as the port has it, 1 none, 2 DTR and RTS on, 3 RTS/CTS
};

// Replaces the driver's open; normally connects by calling comm_open again.
typedef int (*comm_open_hook_t)(comm_channel_t *channel, const char *path, void *user_data);
// Serves one connection of a listening channel.
typedef int (*comm_handler_t)(comm_channel_t *channel, void *user_data);

struct comm_client_list;

struct comm_channel_t {
    char *path;                 // owned copy of the path given at creation
    const char *rest;           // after the prefix; only while creating
    lock_t user_lock;           // comm_lock / comm_unlock
    lock_t state_lock;          // held around every driver operation
    void *context;              // the driver's, owned
    const comm_driver_t *driver;
    uint8_t connected;
    uint8_t shared;
    uint8_t closing;            // turns failures of a running operation into 0x20000000
    comm_client_list *clients;  // accepted connections of a listening channel
    comm_open_hook_t open_hook;
    void *open_hook_data;
    uint8_t in_hook;
    int wake;                   // signalled by a close: cuts a comm_pause short
    uint32_t opens;             // successful opens so far; comm_open_count
    uint8_t gone;               // a read, write or flush found the device gone (1117); until the next open
};

// Accepted connection of a listening channel; lives until its thread ends.
struct comm_client_t;

// Registry: filled once at start-up, before any channel exists.
int comm_registry_init();
int comm_register_driver(const comm_driver_t *driver);
void comm_registry_free();

void comm_zero(comm_channel_t *channel);
// 67 when no registered prefix starts the path; on failure the channel is
// left empty.
int comm_create(comm_channel_t *channel, const char *path);
int comm_destroy(comm_channel_t *channel);
// path is the full path again. 5 when already connected unless both this
// and the connecting open passed shared.
int comm_open(comm_channel_t *channel, const char *path, bool shared);
// How many times the channel has been opened: what a protocol set up on
// the line holds only for the open it was done on.
uint32_t comm_open_count(const comm_channel_t *channel);
// Safe from another thread: a read or write running meanwhile returns at
// once with 0x20000000.
int comm_close(comm_channel_t *channel);
// The first step of a close, for a caller that still changes the line
// before it closes: reads, writes and pauses running or to come end at once
// with 0x20000000, and so give the channel up; controls still reach the
// port. Until the channel is opened again.
int comm_cancel(comm_channel_t *channel);
// length in: bytes wanted (to send); out: bytes read (sent), also when the
// call fails, so bytes that arrived before a time-out (1460) are kept.
int comm_read(comm_channel_t *channel, uint32_t *length, void *buffer, int32_t timeout_ms);
int comm_write(comm_channel_t *channel, uint32_t *length, const void *buffer, int32_t timeout_ms);
int comm_flush(comm_channel_t *channel);
// A protocol's pause on the channel: ms, or less when the channel is closed
// meanwhile (0x20000000 then, and at once when it is closing already), so
// that no pause of a driver holds a close back. On a channel whose device
// has gone, 1117 at once: no attempt after it can reach the device.
int comm_pause(comm_channel_t *channel, uint32_t ms);
int comm_control(comm_channel_t *channel, uint32_t code, uint32_t argument, void *record);
// False once the device has gone (a read, write or flush answered 1117, or
// the driver's ready says so): the channel needs to be opened again.
bool comm_ready(comm_channel_t *channel);
int comm_lock(comm_channel_t *channel);
int comm_unlock(comm_channel_t *channel);
int comm_set_open_hook(comm_channel_t *channel, comm_open_hook_t hook, void *user_data);

// Accept loop on the caller's thread; each accepted connection runs the
// handler on a thread of its own. A driver without connections runs the
// handler once, here, with the channel itself.
int comm_serve(comm_channel_t *channel, const char *path, comm_handler_t handler,
               void *user_data);
// Ends the accept loop and every accepted connection; returns once every
// client thread has been joined.
int comm_stop_server(comm_channel_t *channel);
// At most limit connections served at once (0: no limit): while that many
// client threads live (an ended one counts until it is joined), the accept
// loop waits for one to end. Each accepted connection is
// first put to admit (may be null) on the accept loop's thread, before its
// own thread starts; one that admit answers with non-zero is handed to
// refuse (may be null) on the same thread and closed at once. Neither may
// block.
int comm_set_client_limit(comm_channel_t *channel, uint32_t limit, comm_handler_t admit,
                          comm_handler_t refuse);
// Ends an accepted connection from any thread without waiting: a read or
// write of its own thread, running or to come, fails with 0x20000000. The
// channel stays until that thread ends.
int comm_hang_up(comm_channel_t *connection);

// Parses "baud/data bits/parity/stop bits/flow" over settings (empty or
// missing fields keep their value). 67 for an invalid text, settings
// unchanged.
int comm_settings_parse(const char *text, comm_serial_settings_t *settings);
