// Client library of the desktop program: one session with a server (the
// server library loaded in-process), the site session with its poll thread,
// and the readout context of each configured device. No GUI code.
//
// Every function returns 0 or an error code and leaves each failure as the
// calling thread's last error: code, cause (the record's extra value) and
// text.
#pragma once

#include <cstdint>

#include "common/bbuf.h"
#include "common/cfg_tree.h"
#include "common/comm/comm.h"
#include "common/dll.h"
#include "common/event.h"
#include "common/list.h"
#include "common/lock.h"
#include "common/marshal.h"
#include "common/thread.h"
#include "server/qvx700s.h"

enum : int32_t {
    QVXC_ERR_SERVER = 0x30000001,       // cause: the server library's code
    QVXC_ERR_INIT = 0x30000002,
    QVXC_ERR_CLOSE = 0x30000003,
    QVXC_ERR_SYSTEM = 0x30000005,
    QVXC_ERR_LOAD = 0x30000006,         // "cannot open: %s"
    QVXC_ERR_VERSION = 0x30000007,      // "invalid DLL version: %s"
    QVXC_ERR_CONNECT = 0x30000008,
    QVXC_ERR_ANSWER = 0x30000009,
    QVXC_ERR_CHANNEL = 0x3000000a,
    QVXC_ERR_ACCESS = 0x3000000b,
    QVXC_ERR_OWNER = 0x3000000c,        // cause: the owner callback's result
};

// The server library's file, in the program folder or on the library path.
#define QVXC_SERVER_LIBRARY "libqvx700s.so"

typedef qvxs_progress_fn qvxc_progress_fn_t;

// Scan (139) and port list (140) progress, passed by address.
struct qvxc_progress_pair_t {
    qvxc_progress_fn_t progress;
    void *context;
};

struct qvxc_session_t {
    uint8_t open;
    uint8_t in_process;
    dll_t library;
    comm_channel_t channel;  // remote sessions
    lock_t call_lock;        // one remote exchange at a time; remote only
    bbuf_t login_input;
    bbuf_t answer;  // banner, and the site session's 133/134/135 answers
    qvxs_open_fn server_open;
    qvxs_close_fn server_close;
    qvxs_call_fn server_call;
    qvxs_free_fn server_free;
    qvxs_get_error_fn server_get_error;
    char server_id[256];
    qvxs_version_t server_version;
    uint32_t bytes_sent;
    uint32_t bytes_received;
    uint32_t access_level;
};

const qvxs_version_t *qvxc_version();
int qvxc_set_error(int code, int cause, const char *format, ...) __attribute__((format(printf, 3, 4)));
void qvxc_get_error(int *code, int *cause, const char **text);

void qvxc_session_reset(qvxc_session_t *session);
// Loads the server library from the program folder, then by its bare name.
int qvxc_session_open_dll(qvxc_session_t *session, const char *config_folder,
                          const char *data_folder, const char *base_folder);
// The same with the library named by the caller.
int qvxc_session_open_file(qvxc_session_t *session, const char *library_file,
                           const char *config_folder, const char *data_folder,
                           const char *base_folder);
int qvxc_session_close(qvxc_session_t *session);
int qvxc_call(qvxc_session_t *session, qvxs_request_t *request);
int qvxc_free_answer(qvxc_session_t *session, bbuf_t *answer);
int qvxc_request_server_id(qvxc_session_t *session, bbuf_t *answer);
int qvxc_server_error(qvxc_session_t *session, int code, int rc);

// Remote session over a channel: greeting, login (130), binary frames.
int qvxc_session_open_remote(qvxc_session_t *session, const char *address, const char *user,
                             const char *password);
int qvxc_transports_acquire();
void qvxc_transports_release();
int qvxc_remote_call(qvxc_session_t *session, qvxs_request_t *request);
int qvxc_read_greeting(qvxc_session_t *session);
int qvxc_login(qvxc_session_t *session, const char *address, const char *user,
               const char *password);
// Exactly length bytes within timeout_ms in all (-1: the remote read
// time-out below).
int qvxc_channel_read(qvxc_session_t *session, uint32_t length, void *buffer, int32_t timeout_ms);
int qvxc_channel_write(qvxc_session_t *session, uint32_t length, const void *buffer);

// Time-outs of remote sessions: each read of a frame (60000 ms), and the
// whole greeting (10000 ms). A session whose exchange failed half way is
// closed: its next calls fail at once instead of reading a late answer.
// Aligned to its size, so that the atomic copy the sessions read is
// lock-free for every compiler (clang otherwise calls a library routine
// that is not linked).
struct alignas(8) qvxc_remote_timing_t {
    int32_t read_ms;
    int32_t greeting_ms;
};
// Null: the defaults.
void qvxc_remote_set_timing(const qvxc_remote_timing_t *timing);

// An access point that turns a connection away before its login (refused
// as full, or closed to make room for others) is tried again: attempts in
// all (3; 0 counts as 1), the first wait between them delay_ms (50),
// doubling.
struct alignas(8) qvxc_remote_retry_t {
    int32_t attempts;
    int32_t delay_ms;
};
// Null: the defaults.
void qvxc_remote_set_retry(const qvxc_remote_retry_t *retry);

// The folder of the running program, with a trailing '/'.
int qvxc_program_folder(char *buffer, uint32_t size);

// ---- Device readout context ----

// The kind code of each model: its place in the client's model table, as
// the server reports it. A new model takes the next code and moves the
// count; the code after the last stays "unrecognised".
enum qvxc_kind : uint32_t {
    QVXC_KIND_TQ205 = 0,
    QVXC_KIND_TQ211 = 1,
    QVXC_KIND_TQ212 = 2,
    QVXC_KIND_TQ217 = 3,
    QVXC_KIND_TQ226 = 4,
    QVXC_KIND_KAPSEL_21 = 5,
    QVXC_KIND_KAPSEL_22 = 6,
    QVXC_KIND_KAPSEL_23 = 7,
    QVXC_KIND_TQ421A = 8,
    QVXC_KIND_TQ224 = 9,
    QVXC_KIND_TQ231 = 10,
    QVXC_KIND_TQ237 = 11,
    QVXC_KIND_TQ241 = 12,
    QVXC_KIND_TQ246 = 13,
    QVXC_KIND_TQ251 = 14,
    QVXC_KIND_TQ251V2 = 15,
    QVXC_KIND_TQ414 = 16,
    QVXC_KIND_TQ423 = 17,
    QVXC_KIND_COUNT = 18,   // codes 0..17; 18 unrecognised
    QVXC_KIND_UNKNOWN = 18,
};

typedef int (*qvxc_marshal_fn)(bbuf_t *stream, marshal_mode_t mode, void *record);

struct qvxc_site_t;

struct qvxc_device_t {
    uint32_t device_number;
    const char *section;
    const char *name;
    const char *path;
    const char *kind_name;
    uint32_t kind_code;
    lock_t lock;
    int32_t link_state;
    uint32_t status_size;
    void *status;
    qvxc_site_t *site;
    qvxc_session_t *session;
    bbuf_t input;
    bbuf_t answer;
    qvxc_marshal_fn status_marshal;
    uint32_t server_kind_code;
    uint8_t second_flag;
    uint8_t first_flag;
};

// One device request (132).
struct DeviceRequest {
    uint32_t code;
    uint32_t request_size;
    void *request;
    uint32_t answer_size;
    void *answer;
    qvxc_marshal_fn marshal_request;
    qvxc_marshal_fn unmarshal_answer;
    qvxc_progress_fn_t progress;
    void *progress_context;
};

// Kind code of a kind name (exact match), 18 when unknown.
uint32_t qvxc_kind_code(const char *kind_name);
// Kind name of a code, NULL for 18 and above.
const char *qvxc_kind_name(uint32_t kind_code);

int qvxc_device_open(qvxc_device_t *device, uint32_t device_number, const char *name,
                     const char *kind_name, const char *section);
int qvxc_device_close(qvxc_device_t *device);
void qvxc_device_reset(qvxc_device_t *device);
int qvxc_device_lock(qvxc_device_t *device);
int qvxc_device_unlock(qvxc_device_t *device);
int32_t qvxc_device_get_state(qvxc_device_t *device);
int qvxc_device_update(qvxc_device_t *device, int32_t state, bbuf_t *stream);
int qvxc_device_call(qvxc_device_t *device, DeviceRequest *request);
int qvxc_device_request(qvxc_session_t *session, uint32_t device_number, uint32_t code,
                        bbuf_t *input, bbuf_t *answer, qvxc_progress_fn_t progress,
                        void *progress_context);

// ---- Site session ----

// Called by the poll thread; 0 means go on.
typedef int (*qvxc_site_owner_fn_t)(void *context);

enum : uint32_t { QVXC_SITE_VAR_SIZE = 243 };

struct qvxc_site_var_t {
    char name[100];
    char alias[100];
    char text1[20];
    char text2[20];
    uint8_t present;
    uint8_t flag2;
    uint8_t flag3;
};

struct qvxc_site_var_table_t {
    list_t records;  // owning, of qvxc_site_var_t
    lock_t lock;
};

struct qvxc_site_t {
    lock_t error_lock;
    qvxc_session_t session;
    uint8_t open;
    uint32_t connection_time;
    const char *site_name;
    cfg_tree_t config;
    list_t devices;  // not owning, of qvxc_device_t *
    qvxc_site_var_table_t variables;
    event_t wake;
    thread_t poll_thread;
    int32_t error_code;
    int32_t error_cause;
    char error_text[256];
    qvxc_site_owner_fn_t owner;
    void *owner_context;
};

int qvxc_site_init(qvxc_site_t *site, qvxc_site_owner_fn_t owner, void *context);
void qvxc_site_reset(qvxc_site_t *site);
int qvxc_site_open_dll(qvxc_site_t *site, qvxc_site_owner_fn_t owner, void *context,
                       const char *config_folder, const char *data_folder,
                       const char *base_folder);
int qvxc_site_open_remote(qvxc_site_t *site, qvxc_site_owner_fn_t owner, void *context,
                          const char *address, const char *user, const char *password);
int qvxc_site_close(qvxc_site_t *site);
int qvxc_site_load(qvxc_site_t *site);
int qvxc_site_unload(qvxc_site_t *site, bool stop_thread);
int qvxc_site_poll_step(qvxc_site_t *site);
uint32_t qvxc_site_poll_thread(void *site);
int qvxc_site_read_states(qvxc_site_t *site);
int qvxc_site_read_variables(qvxc_site_t *site);
int qvxc_site_get_config(qvxc_site_t *site, cfg_tree_t *tree);
int qvxc_site_set_config(qvxc_site_t *site, cfg_tree_t *tree);
int qvxc_site_save_config(qvxc_site_t *site, cfg_tree_t *tree);
int qvxc_site_scan(qvxc_site_t *site, qvxc_progress_pair_t *progress, cfg_tree_t *tree,
                   const uint8_t *count);
int qvxc_site_get_ports(qvxc_site_t *site, qvxc_progress_pair_t *progress, char *buffer,
                        uint16_t size);
bool qvxc_site_take_error(qvxc_site_t *site);
qvxc_device_t *qvxc_site_device_first(qvxc_site_t *site, list_node_t **cursor);
qvxc_device_t *qvxc_site_device_next(qvxc_site_t *site, list_node_t **cursor);

void qvxc_site_var_table_zero(qvxc_site_var_table_t *table);
int qvxc_site_var_table_init(qvxc_site_var_table_t *table);
int qvxc_site_var_table_free(qvxc_site_var_table_t *table);
int qvxc_site_var_table_clear(qvxc_site_var_table_t *table);
int qvxc_site_var_lock(qvxc_site_var_table_t *table);
int qvxc_site_var_unlock(qvxc_site_var_table_t *table);
qvxc_site_var_t *qvxc_site_var_find(qvxc_site_var_table_t *table, const char *name);
qvxc_site_var_t *qvxc_site_var_first(qvxc_site_var_table_t *table, list_node_t **cursor);
qvxc_site_var_t *qvxc_site_var_next(qvxc_site_var_table_t *table, list_node_t **cursor);
int qvxc_site_var_set(qvxc_site_var_table_t *table, const qvxc_site_var_t *record);
// Marks every record absent, then sets each of count records.
int qvxc_site_var_update(qvxc_site_var_table_t *table, const qvxc_site_var_t *records,
                         uint32_t count);

int qvxc_request_device_states(qvxc_session_t *session, bbuf_t *answer);
int qvxc_request_variables(qvxc_session_t *session, bbuf_t *answer);
int qvxc_request_site_config(qvxc_session_t *session, bbuf_t *answer);
int qvxc_write_config(qvxc_session_t *session, bbuf_t *input, bool rebuild);
int qvxc_request_clients(qvxc_session_t *session, bbuf_t *answer);
int qvxc_request_scan(qvxc_session_t *session, qvxc_progress_pair_t *progress, bbuf_t *input,
                      bbuf_t *answer);
int qvxc_request_ports(qvxc_session_t *session, qvxc_progress_pair_t *progress, bbuf_t *answer);
