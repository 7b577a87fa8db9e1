// Services of the server's global state for the rest of the library: the
// one error reporter, the settings and nvs trees under their lock, the log.
#pragma once
#include <cstdarg>
#include <cstdint>
#include "common/cfg_tree.h"
#include "common/log.h"
#include "server/qvx700s.h"

// Server error codes.
enum : int32_t {
    QVXS_ERR_INTERNAL = 0x30000002,
    QVXS_ERR_SYSTEM = 0x30000003,
    QVXS_ERR_MEMORY = 0x30000004,
    QVXS_ERR_ACCESS_POINT = 0x30000005,
    QVXS_ERR_COMM_DEVICE = 0x30000006,
    QVXS_ERR_CONFIG_FILE = 0x30000007,
    QVXS_ERR_DATA_FILE = 0x30000008,
    QVXS_ERR_CONFIGURATION = 0x30000009,
    QVXS_ERR_LOG_FILE = 0x3000000a,
    QVXS_ERR_COMMAND = 0x3000000b,
    QVXS_ERR_END_OF_SESSION = 0x3000000d,
    QVXS_ERR_ACCESS_DENIED = 0x3000000e,
};

constexpr uint32_t QVXS_PROTOCOL_MAJOR = 1;
constexpr uint32_t QVXS_PROTOCOL_MINOR = 2;

// Logs the message at error level (with inner's text), sets the calling
// thread's last error to (code, inner, text) and returns code. A null
// format sets the error without a line; code 0 only logs and clears the
// last error's code.
int qvxs_report_error(int code, int inner, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// The tree with the settings lock held; unlock saves a modified tree to its
// file first. nvs uses the same lock.
cfg_tree_t *qvxs_settings_lock();
int qvxs_settings_unlock();
cfg_tree_t *qvxs_nvs_lock();
int qvxs_nvs_unlock();

// True while qvxs_close runs: long requests (the device scan, remote
// device requests) end early instead of holding the close.
bool qvxs_closing();

// Log lines of the server; control characters of the text are written as
// \xHH.
void qvxs_log(int32_t level, const char *format, ...) __attribute__((format(printf, 2, 3)));
void qvxs_debug(int32_t debug_level, const char *format, ...) __attribute__((format(printf, 2, 3)));
log_t *qvxs_log_get();
const char *qvxs_get_banner();

// What the lifecycle starts after its files and stops before them: the site
// (devices, groups, poll threads, site thread) and the client manager
// (access points). The library carries defaults that build an empty site
// and serve no access point until those modules are linked in.
struct qvxs_site_t;
int qvxs_site_create(cfg_tree_t *settings);
int qvxs_site_destroy();
qvxs_site_t *qvxs_get_site();
// One byte of the site, 0 in this system; the model drivers pass it to
// their first status read.
uint8_t qvxs_get_global_flag();
int qvxs_client_manager_open(cfg_tree_t *settings, qvxs_call_fn handler);
int qvxs_client_manager_close();

// Requests served by the device scan, the serial-port list and the client
// manager, after the dispatch checked the rights; the scan runs with the
// site to itself. The library's defaults refuse them as unknown commands
// until those modules are linked in.
int qvxs_scan_request(qvxs_request_t *request);
int qvxs_port_list_request(qvxs_request_t *request);
int qvxs_client_list_request(qvxs_request_t *request);
