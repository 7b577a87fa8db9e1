#include "server/qvxs_test_controls.h"

#include <mutex>

namespace {

constexpr qvxs_test_controls_t kDefaults = {
    100,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    {5000, 3000, 100, 1000, 100},
    {5000, 3000},
    {50, 100, 15000},
    {200, 4000, 2200, 220, 100, 20},
    {10000, 1000},
    {2200, 220, 50},
    {100, 35, 20, 250, 500},
    {15000, 15000, 1200000, 10000},
    4000,
    {0, 0},
    {1000, 2500},
    100,
};

std::mutex g_lock;
qvxs_test_controls_t g_controls = kDefaults;

}  // namespace

qvxs_test_controls_t qvxs_test_controls_defaults() { return kDefaults; }

qvxs_test_controls_t qvxs_test_controls() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_controls;
}

void qvxs_test_controls_set(const qvxs_test_controls_t *controls) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_controls = controls != nullptr ? *controls : kDefaults;
}
