/*
 * Provides time and delays through one replaceable global object. GetClock returns the built-in
 * system clock until SetClock installs another; only the pointer is kept, so the caller still owns
 * that object and must keep it alive while it is installed.
 */
#include "qvxcwin/controls/Clock.h"

#include <chrono>
#include <thread>

#include <wx/app.h>
#include <wx/evtloop.h>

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
    void Wait(uint32_t milliseconds) override {
        // The deadline uses the monotonic clock, so setting the wall clock cannot stretch or cut
        // the wait.
        const int64_t end = MonotonicMs() + milliseconds;
        // Supplies a temporary event loop when none is active, so that there is one to yield to.
        wxEventLoopGuarantor loop;
        for (;;) {
            // The display's input stays queued; events the program posted
            // itself (workers' answers, deferred calls) run.
            if (wxEventLoopBase *active = wxEventLoopBase::GetActive())
                active->YieldFor(wxEVT_CATEGORY_ALL & ~wxEVT_CATEGORY_USER_INPUT);
            if (wxTheApp != nullptr) wxTheApp->ProcessPendingEvents();
            // Checked after the events, so even a wait of 0 handles them once.
            const int64_t left = end - MonotonicMs();
            if (left <= 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(left < 20 ? left : 20));
        }
    }
};

SystemClock g_system;
Clock *g_clock = &g_system;

}  // namespace

Clock::~Clock() = default;

Clock &GetClock() { return *g_clock; }

void SetClock(Clock *clock) { g_clock = clock != nullptr ? clock : &g_system; }
