// The clock and sleeps of the desktop program, behind one object that tests
// replace by a manual clock.
#pragma once

#include <cstdint>

class Clock {
public:
    virtual ~Clock();
    // Milliseconds since 1970-01-01 00:00:00 UTC.
    virtual int64_t WallMs() const = 0;
    // Milliseconds of a clock that never goes back.
    virtual int64_t MonotonicMs() const = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;
    // A wait on the GUI thread: windows keep painting and the program's own
    // events keep coming, but no user input is taken, so no command can
    // start in the middle of the one that waits.
    virtual void Wait(uint32_t milliseconds) = 0;
};

Clock &GetClock();
// nullptr brings the system clock back.
void SetClock(Clock *clock);
