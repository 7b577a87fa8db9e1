// What every simulated instrument's clock and mission share: a clock the
// program sets, which runs on from then with a time source (the computer's
// for trying by hand, a test's to move time), and the schedule of a
// mission's samples on that clock.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "sim/sim_mission_chip.h"

class SimClock {
public:
    // Seconds since 1970; the time that went by before it is forgotten.
    void Set(int64_t t) {
        ticks_.Elapsed();
        now_ = t;
    }
    // The time, moved on by what went by since it was last asked.
    int64_t Now() {
        now_ += ticks_.Elapsed();
        return now_;
    }
    // Runs with this source from now on (seconds since 1970 or any count).
    void Follow(std::function<int64_t()> source) { ticks_.Follow(std::move(source)); }
    void Advance(int64_t seconds) { ticks_.Advance(seconds); }

private:
    SimTicks ticks_;
    int64_t now_ = 0;
};

// A mission's samples: the first at its time, then one every interval.
class SimSchedule {
public:
    void Start(int64_t first, int64_t interval) {
        next_ = first;
        interval_ = interval > 0 ? interval : 60;
    }
    // The whole minute at or after t (seconds since any whole minute):
    // the instruments take a mission's first sample there.
    static int64_t WholeMinute(int64_t t) { return (t + 59) / 60 * 60; }
    void Stop() { next_ = -1; }
    bool Running() const { return next_ >= 0; }
    int64_t Next() const { return next_; }
    int64_t Interval() const { return interval_; }
    // Takes the samples due by now in turn; take(t) returns false when the
    // mission ends with that sample (memory full, its end reached).
    template <class Take>
    void Run(int64_t now, Take &&take) {
        while (next_ >= 0 && next_ <= now) {
            const int64_t t = next_;
            next_ += interval_;
            if (!take(t)) next_ = -1;
        }
    }

private:
    int64_t next_ = -1;
    int64_t interval_ = 60;
};
