#include "qvxcwin/controls/Clock.h"

#include <chrono>
#include <thread>

namespace {

class SystemClock : public Clock {
public:
    int64_t WallMs() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    }
    int64_t MonotonicMs() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    void Sleep(uint32_t milliseconds) override {
        if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
};

SystemClock g_system;
Clock *g_clock = &g_system;

}  // namespace

Clock::~Clock() = default;

Clock &GetClock() { return *g_clock; }

void SetClock(Clock *clock) { g_clock = clock != nullptr ? clock : &g_system; }
