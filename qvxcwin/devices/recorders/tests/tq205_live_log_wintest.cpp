// The embedded log of a recorder that does not answer: its fetch waits for
// the request's time-out on a worker while the window keeps painting and
// the device's refresh returns at once; the failed fetch leaves an empty
// log and no message.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include "qvxcwin/app/RequestWorkers.h"
#include "qvxcwin/devices/recorders/CDeviceTQ205.h"
#include "qvxcwin/devices/recorders/tests/tq205_test_util.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/WindowTest.h"

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds from a Refresh of the panel to its paint, through the GUI
// loop; -1 when it never came within a second.
int PaintDelayMs(wxPanel &panel) {
    bool painted = false;
    auto done = [&painted](wxPaintEvent &event) {
        painted = true;
        event.Skip();
    };
    panel.Bind(wxEVT_PAINT, done);
    const auto start = Clock::now();
    panel.Refresh();
    wxGUIEventLoop loop;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent &) {
        if (painted || Clock::now() - start > std::chrono::seconds(1)) loop.Exit();
    });
    timer.Start(1);
    loop.Run();
    timer.Stop();
    panel.Unbind(wxEVT_PAINT, done);
    if (!painted) return -1;
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Every request waits for a time-out of 3 s (cut short by a cancel) and
// fails, as the client library's call to a silent recorder does.
class SilentRecorder : public CDeviceTQ205 {
public:
    explicit SilentRecorder(qvxc_device_t *context) : CDeviceTQ205(context, nullptr) {}
    bool Execute(DeviceRequest *request) override {
        requests++;
        const auto until = Clock::now() + std::chrono::seconds(3);
        while (Clock::now() < until && !RequestWorkers::CancelRequested(request))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return false;
    }
    std::atomic<int> requests{0};
};

}  // namespace

TEST(Tq205SilentLog, TheWindowPaintsWhileTheLogOfASilentRecorderIsFetched) {
    ScriptedPrompt prompt;
    qvxc_device_t context;
    memset(&context, 0, sizeof context);
    ASSERT_EQ(0, qvxc_device_open(&context, 1, "rejestrator", "TQ205", "1"));
    // A memory with a new last sample: its log is to be fetched.
    Tq205Record r = ValidRecord({1});
    PutU32(r, k_tq205_first_time, 1000);
    PutU32(r, k_tq205_last_time, 1240);
    r[k_tq205_range_valid] = 1;
    ASSERT_EQ(0, SetContextRecord(context, r));
    auto *frame = new wxFrame(nullptr, wxID_ANY, "okno", wxDefaultPosition, wxSize(300, 200));
    auto *panel = new wxPanel(frame);
    frame->Show();
    PumpEvents();
    {
        SilentRecorder device(&context);
        // The refreshes return at once and the window repaints within 100
        // ms while the request waits; a refresh that waited for it would
        // take its 3 s. The median stands against a busy machine's spikes.
        std::vector<int> refreshes, delays;
        auto refresh = [&] {
            const auto start = Clock::now();
            device.OnRefresh();
            refreshes.push_back(static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()));
        };
        refresh();
        ASSERT_TRUE(device.Live().Busy());
        while (device.Live().Busy() && delays.size() < 10) {
            refresh();
            delays.push_back(PaintDelayMs(*panel));
            wxMilliSleep(100);
        }
        ASSERT_EQ(10u, delays.size());
        for (std::vector<int> *times : {&refreshes, &delays}) {
            std::sort(times->begin(), times->end());
            EXPECT_GE(times->front(), 0);
            EXPECT_LT((*times)[times->size() / 2], 100);
            EXPECT_LT(times->back(), 1000);
        }
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (!device.Live().TakeFinished() && Clock::now() < until) wxMilliSleep(10);
        EXPECT_FALSE(device.Live().Busy());
        EXPECT_EQ(1, device.requests.load());
        EXPECT_EQ(0u, qdb_dir_count(&device.EmbeddedLog()));
        EXPECT_TRUE(prompt.Messages().empty());
    }
    frame->Destroy();
    PumpEvents();
    qvxc_device_close(&context);
}
