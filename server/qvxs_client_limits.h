// What an access point lets a client take: sessions at once, time to send
// a whole line or frame, request input held by all sessions together, and
// the slowing down of repeated failed logins. Every byte before a login
// comes from anyone who can reach the port.
#pragma once
#include <cstdint>

#include "common/cfg_tree.h"

struct qvxs_client_limits_t {
    uint32_t sessions;            // sessions served at once by one access point
    uint32_t login_ms;            // a session without rights is closed after this
    uint32_t unit_ms;             // a text line or a frame header arrives whole within this
    uint32_t rate;                // least average rate of request data, bytes per second
    uint32_t input_memory;        // request input bytes held by all sessions together
    uint32_t login_input;         // longest request input before a login
    uint32_t write_ms;            // writes of greetings, answers and replies
    uint32_t progress_ms;         // writes of progress frames; a slow client loses them
    uint32_t login_delay_ms;      // delay after the second failed login in a row; doubles
    uint32_t login_delay_max_ms;
};

// The limits sessions start with: the built-in ones, unless a test put its
// own in place (null: the built-in ones again).
void qvxs_client_limits_default(qvxs_client_limits_t *limits);
void qvxs_client_set_limits(const qvxs_client_limits_t *limits);
// The defaults with what the settings' section "server/limits" changes:
// "sessions", "login_timeout" (seconds) and "input_memory" (KiB).
void qvxs_client_limits_read(cfg_tree_t *settings, qvxs_client_limits_t *limits);

// Request input of all sessions: reserved before it is read, released when
// its request is done. False when the budget cannot hold it.
void qvxs_input_budget_reset(uint32_t limit);
bool qvxs_input_reserve(uint32_t bytes);
void qvxs_input_release(uint32_t bytes);
// The most held at once since the last reset.
uint64_t qvxs_input_peak();

// The delay before answering a failed login, by the failures in a row.
uint32_t qvxs_login_delay(const qvxs_client_limits_t *limits, uint32_t failures);
// Counts a failed login from the address (a peer without its port) and
// answers its failures in the last quarter of an hour.
uint32_t qvxs_login_failed_from(const char *address);
void qvxs_login_failures_clear();
