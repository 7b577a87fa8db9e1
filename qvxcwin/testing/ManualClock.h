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
    // The wait passes at once; what it was asked for stays to be seen.
    void Wait(uint32_t milliseconds) override {
        m_waited += milliseconds;
        Advance(milliseconds);
    }
    int64_t Waited() const { return m_waited; }

    void Advance(int64_t milliseconds) {
        m_wall += milliseconds;
        m_mono += milliseconds;
    }
    void SetWall(int64_t wall_ms) { m_wall = wall_ms; }

private:
    int64_t m_wall;
    int64_t m_mono = 0;
    int64_t m_waited = 0;
};
