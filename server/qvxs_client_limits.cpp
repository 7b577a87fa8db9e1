/*
 * Keeps the default limits and, behind one mutex, three pieces of process-wide state: a byte
 * budget for request input, failed logins by address, and connections turned away by address. A
 * limits struct is copied out to the caller, so a later change of the defaults does not reach
 * copies already taken. Both address tables go through address_entry, which bounds their size.
 * Failed logins are timed by a steady clock read here, while turned-away connections use the
 * caller's clock, so every call must pass times of the same one. Due reports are returned rather
 * than logged.
 */
#include "server/qvxs_client_limits.h"

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/qvxs.h"

namespace {

constexpr qvxs_client_limits_t kBuiltIn = {
    64,            // sessions
    256,           // unauthenticated: more than the addresses of a flood usually hold at 4 each
    4,             // unauthenticated_per_address
    10000,         // login_ms
    10000,         // unit_ms
    1024,          // rate
    32u << 20,     // input_memory
    1024,          // login_input: a user name and a password
    60000,         // write_ms
    20,            // progress_ms
    250,           // login_delay_ms
    8000,          // login_delay_max_ms
    60000,         // report_ms
};

constexpr const char *kSection = "server/limits";
// Failures of an address are forgotten this long after its last one.
constexpr auto kFailureMemory = std::chrono::minutes(15);
// Addresses remembered at once; the one with the oldest failure goes first.
constexpr size_t kAddressesMax = 4096;

// Guards all the variables below. address_entry and take_report take no lock themselves and must
// be called with it held; it is not recursive, so no function here may call another locking one
// while holding it.
std::mutex g_lock;
qvxs_client_limits_t g_defaults = kBuiltIn;

// Only qvxs_input_budget_reset changes this limit; new defaults or settings do not reach it by
// themselves. The counters have 64 bits so that adding a 32-bit request to the bytes in use cannot
// wrap.
uint64_t g_budget_limit = kBuiltIn.input_memory;
uint64_t g_budget_used = 0;
uint64_t g_budget_peak = 0;

using Clock = std::chrono::steady_clock;
struct failures_t {
    uint32_t count;
    Clock::time_point last;
};
std::unordered_map<std::string, failures_t> g_failures;

struct turned_away_t {
    uint32_t refused;
    uint32_t dropped;  // both since the last report
    int64_t reported;  // ms
    int64_t last;      // the last one turned away
};
std::unordered_map<std::string, turned_away_t> g_turned_away;
// The lowest value makes the first call of qvxs_turn_away sweep, whatever its clock reads.
int64_t g_next_sweep = INT64_MIN;

// A positive whole number of the settings, else the default.
uint32_t setting(cfg_tree_t *settings, const char *key, uint32_t def, uint32_t scale) {
    const char *text = cfg_get(settings, kSection, key);
    if (text == nullptr) return def;
    char *end = nullptr;
    unsigned long value = strtoul(text, &end, 10);
    // strtoul would accept leading blanks and a sign, so the first character must be a digit; a
    // tail as in "10s" is refused too. Dividing the maximum by the scale keeps the product below
    // within 32 bits: with scale 1000 the largest value accepted is 4294967.
    if (*text < '0' || *text > '9' || *end != '\0' || value == 0 || value > UINT32_MAX / scale) {
        qvxs_log(LOG_LEVEL_WARNING, "conf: invalid value for /%s/%s, keeping %u", kSection, key,
                 def / scale);
        return def;
    }
    return uint32_t(value) * scale;
}

// The entry of an address, made (with made set) when missing. The table
// holds kAddressesMax at most: the ones stale() answers for go first, then
// the one seen longest ago.
template <class Entry, class Stale>
Entry &address_entry(std::unordered_map<std::string, Entry> &table, const char *address, Stale stale,
                     bool *made) {
    auto it = table.find(address);
    *made = it == table.end();
    if (!*made) return it->second;
    // The walk over the whole table is paid only by a new address that finds it full. Until then
    // stale entries stay, so callers must check the age of what they get back.
    if (table.size() >= kAddressesMax)
        for (auto i = table.begin(); i != table.end();) i = stale(i->second) ? table.erase(i) : std::next(i);
    if (table.size() >= kAddressesMax) {
        auto oldest = table.begin();
        for (auto i = table.begin(); i != table.end(); ++i)
            if (i->second.last < oldest->second.last) oldest = i;
        table.erase(oldest);
    }
    // A new entry starts with zero counts and times; the caller fills in the times before the lock
    // is let go. The reference holds until the entry is erased, also when the table grows.
    return table.emplace(address, Entry{}).first->second;
}

// Zeroing the counts makes each connection told once. The entry itself stays with its last time,
// which qvxs_turning_away still needs.
qvxs_turned_away_t take_report(const std::string &address, turned_away_t *entry, int64_t now) {
    qvxs_turned_away_t report = {address, entry->refused, entry->dropped};
    entry->refused = entry->dropped = 0;
    entry->reported = now;
    return report;
}

}  // namespace

void qvxs_client_limits_default(qvxs_client_limits_t *limits) {
    std::lock_guard<std::mutex> guard(g_lock);
    *limits = g_defaults;
}

void qvxs_client_set_limits(const qvxs_client_limits_t *limits) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_defaults = limits != nullptr ? *limits : kBuiltIn;
}

void qvxs_client_limits_read(cfg_tree_t *settings, qvxs_client_limits_t *limits) {
    qvxs_client_limits_default(limits);
    limits->sessions = setting(settings, "sessions", limits->sessions, 1);
    limits->unauthenticated = setting(settings, "unauthenticated", limits->unauthenticated, 1);
    limits->unauthenticated_per_address =
        setting(settings, "unauthenticated_per_address", limits->unauthenticated_per_address, 1);
    // An address may not hold more than the whole access point: with "unauthenticated" set to 2
    // and the built-in 4 per address, both end up as 2.
    if (limits->unauthenticated_per_address > limits->unauthenticated)
        limits->unauthenticated_per_address = limits->unauthenticated;
    limits->login_ms = setting(settings, "login_timeout", limits->login_ms, 1000);
    limits->input_memory = setting(settings, "input_memory", limits->input_memory, 1024);
}

// Belongs at a time when no request holds input: bytes still held are forgotten here, and their
// later release would be taken off what others have reserved since.
void qvxs_input_budget_reset(uint32_t limit) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_budget_limit = limit;
    g_budget_used = 0;
    g_budget_peak = 0;
}

bool qvxs_input_reserve(uint32_t bytes) {
    // Most requests carry no input; they need no share of the budget.
    if (bytes == 0) return true;
    std::lock_guard<std::mutex> guard(g_lock);
    // All or nothing: a refused request has taken no share and must not release one. With the
    // built-in 32 MiB, 32 requests of the longest input, 1 MiB, fit at once.
    if (g_budget_used + bytes > g_budget_limit) return false;
    g_budget_used += bytes;
    if (g_budget_used > g_budget_peak) g_budget_peak = g_budget_used;
    return true;
}

void qvxs_input_release(uint32_t bytes) {
    if (bytes == 0) return;
    std::lock_guard<std::mutex> guard(g_lock);
    // Stops at zero, since an unsigned wrap would leave a huge count and every later reservation
    // would be refused.
    g_budget_used = bytes < g_budget_used ? g_budget_used - bytes : 0;
}

uint64_t qvxs_input_peak() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_budget_peak;
}

uint32_t qvxs_login_delay(const qvxs_client_limits_t *limits, uint32_t failures) {
    if (failures < 2) return 0;
    uint64_t delay = limits->login_delay_ms;
    // With the built-in limits the second failure waits 250 ms, the third 500, the fourth 1000,
    // and from the seventh on 8000. The loop ends at the maximum, so a large count neither
    // overflows nor takes longer.
    for (uint32_t i = 2; i < failures && delay < limits->login_delay_max_ms; ++i) delay *= 2;
    return uint32_t(delay < limits->login_delay_max_ms ? delay : limits->login_delay_max_ms);
}

uint32_t qvxs_login_failed_from(const char *address) {
    std::lock_guard<std::mutex> guard(g_lock);
    Clock::time_point now = Clock::now();
    auto stale = [now](const failures_t &entry) { return now - entry.last > kFailureMemory; };
    bool made = false;
    failures_t &entry = address_entry(g_failures, address, stale, &made);
    // Each failure renews the quarter of an hour, so only a pause longer than that starts the
    // count again at 1.
    if (made || stale(entry)) entry.count = 0;
    entry.last = now;
    return ++entry.count;
}

void qvxs_login_failures_clear() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_failures.clear();
}

std::vector<qvxs_turned_away_t> qvxs_turn_away(const char *address, bool dropped, uint32_t interval_ms,
                                               int64_t now) {
    std::vector<qvxs_turned_away_t> reports;
    std::lock_guard<std::mutex> guard(g_lock);
    const int64_t interval = interval_ms;
    auto quiet = [&](const turned_away_t &entry) {
        return now - entry.last >= interval && entry.refused == 0 && entry.dropped == 0;
    };
    bool made = false;
    turned_away_t &entry = address_entry(g_turned_away, address, quiet, &made);
    // Dates the last report one interval back, so that the first connection is due at once. With
    // 60000 ms and refusals at 0, 10, 20 and 60 seconds, the first is reported alone and the last
    // brings a report of 3.
    if (made) entry.reported = now - interval;
    ++(dropped ? entry.dropped : entry.refused);
    entry.last = now;
    if (now - entry.reported >= interval) reports.push_back(take_report(address, &entry, now));
    // Counts left from a burst that has ended are told by a later one, a few
    // times an interval at most.
    if (now >= g_next_sweep) {
        g_next_sweep = now + interval / 4;
        for (auto it = g_turned_away.begin(); it != g_turned_away.end();) {
            turned_away_t &other = it->second;
            if ((other.refused != 0 || other.dropped != 0) && now - other.reported >= interval)
                reports.push_back(take_report(it->first, &other, now));
            // An entry goes only when its counts are told and it has been still for an interval;
            // the sweep just above may have told them a moment ago.
            it = quiet(other) ? g_turned_away.erase(it) : std::next(it);
        }
    }
    return reports;
}

// Ask before qvxs_turn_away counts the same connection; afterwards the answer is true even for the
// first one.
bool qvxs_turning_away(const char *address, uint32_t interval_ms, int64_t now) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = g_turned_away.find(address);
    return it != g_turned_away.end() && now - it->second.last < int64_t(interval_ms);
}

std::vector<qvxs_turned_away_t> qvxs_turned_away_flush() {
    std::vector<qvxs_turned_away_t> reports;
    std::lock_guard<std::mutex> guard(g_lock);
    for (auto &[address, entry] : g_turned_away)
        if (entry.refused != 0 || entry.dropped != 0)
            reports.push_back(take_report(address, &entry, entry.last));
    g_turned_away.clear();
    g_next_sweep = INT64_MIN;
    return reports;
}
