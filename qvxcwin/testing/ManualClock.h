// A Clock for tests: time moves only when the test moves it (or a sleep
// does).
#pragma once

#include "qvxcwin/controls/Clock.h"

class ManualClock : public Clock {
public:
    // Sets itself as the clock in force until destroyed.
    explicit ManualClock(int64_t wall_ms = 0) : m_wall(wall_ms) { SetClock(this); }
    ~ManualClock() override { SetClock(nullptr); }

    int64_t WallMs() const override { return m_wall; }
    int64_t MonotonicMs() const override { return m_mono; }
    void Sleep(uint32_t milliseconds) override { Advance(milliseconds); }

    void Advance(int64_t milliseconds) {
        m_wall += milliseconds;
        m_mono += milliseconds;
    }
    void SetWall(int64_t wall_ms) { m_wall = wall_ms; }

private:
    int64_t m_wall;
    int64_t m_mono = 0;
};
