// What an access point lets a client take: sessions at once, connections
// waiting for their login, time to send a whole line or frame, request
// input held by all sessions together, and the slowing down of repeated
// failed logins. Every byte before a login comes from anyone who can reach
// the port.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/cfg_tree.h"

struct qvxs_client_limits_t {
    uint32_t sessions;            // logged-in sessions served at once by one access point
    // Connections not logged in, held at once, and of them from one address;
    // a newcomer over either makes the one idle longest give way, never one
    // in the middle of a line or frame (the newcomer goes when all are).
    uint32_t unauthenticated;
    uint32_t unauthenticated_per_address;
    uint32_t login_ms;            // a session without rights is closed after this
    uint32_t unit_ms;             // a text line or a frame header arrives whole within this
    uint32_t rate;                // least average rate of request data, bytes per second
    uint32_t input_memory;        // request input bytes held by all sessions together
    uint32_t login_input;         // longest request input before a login
    uint32_t write_ms;            // writes of greetings, answers and replies
    uint32_t progress_ms;         // writes of progress frames; a slow client loses them
    uint32_t login_delay_ms;      // delay after the second failed login in a row; doubles
    uint32_t login_delay_max_ms;
    uint32_t report_ms;           // connections turned away: one log line per address this often
};

// The limits sessions start with: the built-in ones, unless a test put its
// own in place (null: the built-in ones again).
void qvxs_client_limits_default(qvxs_client_limits_t *limits);
void qvxs_client_set_limits(const qvxs_client_limits_t *limits);
// The defaults with what the settings' section "server/limits" changes:
// "sessions", "unauthenticated", "unauthenticated_per_address",
// "login_timeout" (seconds) and "input_memory" (KiB).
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

// Connections turned away from an address (a peer without its port):
// refused at the door, or dropped before their login to make room. The
// first of a report interval is told at once, the others with the first of
// a later interval (of any address) or the flush.
struct qvxs_turned_away_t {
    std::string address;
    uint32_t refused;
    uint32_t dropped;
};
// Counts one at now_ms (a monotonic clock); the reports now due, this
// address's among them when its interval has passed.
std::vector<qvxs_turned_away_t> qvxs_turn_away(const char *address, bool dropped, uint32_t interval_ms,
                                               int64_t now_ms);
// True while the address had a connection turned away within the interval:
// its connections are then not logged one by one.
bool qvxs_turning_away(const char *address, uint32_t interval_ms, int64_t now_ms);
// Every count not yet reported; forgets them all.
std::vector<qvxs_turned_away_t> qvxs_turned_away_flush();
