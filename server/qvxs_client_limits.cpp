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
    60000,         // login_ms
    10000,         // unit_ms
    1024,          // rate
    32u << 20,     // input_memory
    1024,          // login_input: a user name and a password
    60000,         // write_ms
    20,            // progress_ms
    250,           // login_delay_ms
    8000,          // login_delay_max_ms
};

constexpr const char *kSection = "server/limits";
// Failures of an address are forgotten this long after its last one.
constexpr auto kFailureMemory = std::chrono::minutes(15);
// Addresses remembered at once; the one with the oldest failure goes first.
constexpr size_t kAddressesMax = 4096;

std::mutex g_lock;
qvxs_client_limits_t g_defaults = kBuiltIn;

uint64_t g_budget_limit = kBuiltIn.input_memory;
uint64_t g_budget_used = 0;
uint64_t g_budget_peak = 0;

using Clock = std::chrono::steady_clock;
struct failures_t {
    uint32_t count;
    Clock::time_point last;
};
std::unordered_map<std::string, failures_t> g_failures;

// A positive whole number of the settings, else the default.
uint32_t setting(cfg_tree_t *settings, const char *key, uint32_t def, uint32_t scale) {
    const char *text = cfg_get(settings, kSection, key);
    if (text == nullptr) return def;
    char *end = nullptr;
    unsigned long value = strtoul(text, &end, 10);
    if (*text < '0' || *text > '9' || *end != '\0' || value == 0 || value > UINT32_MAX / scale) {
        qvxs_log(LOG_LEVEL_WARNING, "conf: invalid value for /%s/%s, keeping %u", kSection, key,
                 def / scale);
        return def;
    }
    return uint32_t(value) * scale;
}

void forget_old(Clock::time_point now) {
    for (auto it = g_failures.begin(); it != g_failures.end();)
        it = now - it->second.last > kFailureMemory ? g_failures.erase(it) : std::next(it);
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
    limits->login_ms = setting(settings, "login_timeout", limits->login_ms, 1000);
    limits->input_memory = setting(settings, "input_memory", limits->input_memory, 1024);
}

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
    if (g_budget_used + bytes > g_budget_limit) return false;
    g_budget_used += bytes;
    if (g_budget_used > g_budget_peak) g_budget_peak = g_budget_used;
    return true;
}

void qvxs_input_release(uint32_t bytes) {
    if (bytes == 0) return;
    std::lock_guard<std::mutex> guard(g_lock);
    g_budget_used = bytes < g_budget_used ? g_budget_used - bytes : 0;
}

uint64_t qvxs_input_peak() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_budget_peak;
}

uint32_t qvxs_login_delay(const qvxs_client_limits_t *limits, uint32_t failures) {
    if (failures < 2) return 0;
    uint64_t delay = limits->login_delay_ms;
    for (uint32_t i = 2; i < failures && delay < limits->login_delay_max_ms; ++i) delay *= 2;
    return uint32_t(delay < limits->login_delay_max_ms ? delay : limits->login_delay_max_ms);
}

uint32_t qvxs_login_failed_from(const char *address) {
    std::lock_guard<std::mutex> guard(g_lock);
    Clock::time_point now = Clock::now();
    auto it = g_failures.find(address);
    if (it == g_failures.end()) {
        if (g_failures.size() >= kAddressesMax) forget_old(now);
        if (g_failures.size() >= kAddressesMax) {
            auto oldest = g_failures.begin();
            for (auto i = g_failures.begin(); i != g_failures.end(); ++i)
                if (i->second.last < oldest->second.last) oldest = i;
            g_failures.erase(oldest);
        }
        it = g_failures.emplace(address, failures_t{0, now}).first;
    } else if (now - it->second.last > kFailureMemory) {
        it->second.count = 0;
    }
    it->second.last = now;
    return ++it->second.count;
}

void qvxs_login_failures_clear() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_failures.clear();
}
