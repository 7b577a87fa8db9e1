// The embedded log of a recorder that does not answer: its fetch waits for
// the request's time-out on a worker while the window keeps painting and
// the device's refresh returns at once; the failed fetch leaves an empty
// log and no message.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include "common/tests/test_wait.h"
#include "qvxcwin/devices/framework/RequestWorkers.h"
#include "qvxcwin/devices/recorders/CDeviceTQ205.h"
#include "qvxcwin/devices/recorders/tests/tq205_test_util.h"
#include "qvxcwin/testing/ScriptedPrompt.h"
#include "qvxcwin/testing/WindowTest.h"

namespace {

using Clock = std::chrono::steady_clock;

// Refreshes the panel and runs the GUI loop until its paint has come;
// false when it never comes (the bound only keeps a broken build from
// hanging).
bool Paints(wxPanel &panel) {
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
        if (painted || Clock::now() - start > std::chrono::seconds(60)) loop.Exit();
    });
    timer.Start(1);
    loop.Run();
    timer.Stop();
    panel.Unbind(wxEVT_PAINT, done);
    return painted;
}

// Every request waits until the test lets it fail (or it is cancelled), as
// the client library's call to a silent recorder waits for its time-out.
class SilentRecorder : public CDeviceTQ205 {
public:
    explicit SilentRecorder(qvxc_device_t *context) : CDeviceTQ205(context, nullptr) {}
    bool Execute(DeviceRequest *request) override {
        requests++;
        waiting = true;
        while (!time_out && !RequestWorkers::CancelRequested(request))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        waiting = false;
        return false;
    }
    std::atomic<int> requests{0};
    std::atomic<bool> waiting{false};
    std::atomic<bool> time_out{false};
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
        // The request never answers until told to: every refresh returns
        // and every paint comes while it still waits. A refresh or a paint
        // that waited for it would wait until the bound lets it time out,
        // and then find it no longer waiting.
        std::atomic<bool> checked{false};
        std::thread bound([&] {
            const auto until = Clock::now() + std::chrono::seconds(60);
            while (!checked && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            device.time_out = true;
        });
        device.OnRefresh();
        ASSERT_TRUE(device.Live().Busy());
        ASSERT_TRUE(eventually([&] { return device.waiting.load(); }));
        for (int i = 0; i < 10; i++) {
            SCOPED_TRACE(i);
            device.OnRefresh();
            EXPECT_TRUE(device.waiting);
            EXPECT_TRUE(Paints(*panel));
            EXPECT_TRUE(device.waiting);
            EXPECT_TRUE(device.Live().Busy());
        }
        EXPECT_EQ(1, device.requests.load());
        checked = true;
        bound.join();
        // The time-out: the fetch fails, leaving an empty log and no message.
        EXPECT_TRUE(eventually([&] { return device.Live().TakeFinished(); }));
        EXPECT_FALSE(device.Live().Busy());
        EXPECT_EQ(1, device.requests.load());
        EXPECT_EQ(0u, qdb_dir_count(&device.EmbeddedLog()));
        EXPECT_TRUE(prompt.Messages().empty());
    }
    frame->Destroy();
    PumpEvents();
    qvxc_device_close(&context);
}
