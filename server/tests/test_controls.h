// The server library's test controls for the life of a fixture: a change
// of the defaults put in force when it is made, the defaults back in force
// when it goes.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>

#include "server/qvxs_test_controls.h"
#include "server/tests/test_util.h"

class TestControls {
public:
    TestControls() = default;
    template <class Change>
    explicit TestControls(Change change) {
        Set(change);
    }
    ~TestControls() { qvxs_test_controls_set(nullptr); }
    TestControls(const TestControls &) = delete;
    TestControls &operator=(const TestControls &) = delete;
    // Changes the controls in force: change(qvxs_test_controls_t &).
    template <class Change>
    void Set(Change change) {
        qvxs_test_controls_t c = qvxs_test_controls();
        change(c);
        qvxs_test_controls_set(&c);
    }

    // The drivers' calendar second and millisecond clock stand still from
    // now on, at the values given, until the test steps them.
    void HoldClocks(int64_t second = 1700000000, uint64_t ms = 1000000) {
        held_second_ = second;
        held_ms_ = ms;
        Set([](qvxs_test_controls_t &c) {
            c.second = [] { return held_second_.load(); };
            c.now_ms = [] { return held_ms_.load(); };
        });
    }
    // Moves the held clocks on.
    void StepClocks(int64_t seconds, uint64_t ms) {
        held_ms_ += ms;
        held_second_ += seconds;
    }

    // Counts the polls of every device (numbers below 64) from now on.
    void CountPolls() {
        for (auto &n : polls_) n = 0;
        Set([](qvxs_test_controls_t &c) {
            c.polled = [](uint32_t device) {
                if (device < polls_.size()) ++polls_[device];
            };
        });
    }
    // The polls of the device ended since CountPolls.
    uint32_t Polls(uint32_t device) const { return polls_.at(device); }
    // Waits until n polls of the device have run whole, after the one that
    // may be under way; false when they never come.
    bool PollsPass(uint32_t device, uint32_t n) {
        const uint32_t from = polls_.at(device);
        return eventually([&] { return polls_[device] >= from + n + 1; });
    }

private:
    static inline std::atomic<int64_t> held_second_{0};
    static inline std::atomic<uint64_t> held_ms_{0};
    static inline std::array<std::atomic<uint32_t>, 64> polls_{};
};
