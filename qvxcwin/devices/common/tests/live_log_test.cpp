// The live log of a device: fetched on the device's workers while the
// caller goes on, swapped in only when whole, a failure leaving an empty
// log, and a device that goes away cancelling its fetch.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "qvxcwin/devices/framework/CDeviceModel.h"
#include "qvxcwin/devices/framework/RequestWorkers.h"
#include "qvxcwin/devices/common/DeviceReadout.h"

namespace {

constexpr DeviceCommandRow k_rows[] = {CommandRow(1, 1058, 268, 0, 1), EndRow()};
constexpr DeviceModelInfo k_model{.commands = k_rows, .status_command = 1, .status_view = "none"};

// A device whose requests wait until the test lets them answer (or they
// are cancelled), like a recorder that is slow to answer.
class SlowDevice : public CDeviceModel {
public:
    SlowDevice() : CDeviceModel(nullptr, nullptr, k_model) {}
    bool Execute(DeviceRequest *request) override {
        calls++;
        while (!release && !RequestWorkers::CancelRequested(request))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!release) cancelled++;
        if (!release || !ok) return false;
        *static_cast<int32_t *>(request->answer) = value;
        return true;
    }
    std::atomic<bool> release{false};
    std::atomic<bool> ok{true};
    std::atomic<int> calls{0};
    std::atomic<int> cancelled{0};  // requests that ended by their cancel
    int32_t value = 0;
};

// A read-out whose answer is one number, written as a header text.
class NumberReadout : public LogReadout {
public:
    std::string DocumentName() const override { return "odczyt"; }
    std::string FileName() const override { return "odczyt.qdm"; }
    DeviceRequest Request(bool) override {
        DeviceRequest request{};
        request.code = 5;
        request.answer_size = sizeof m_answer;
        request.answer = &m_answer;
        return request;
    }
    void WriteRecords(CLogData &log) override { log.WriteText("value", "%d", m_answer); }
    void WriteHeader(CLogData &log) override { log.WriteText("type", "%s", "fake"); }

private:
    int32_t m_answer = 0;
};

std::map<std::string, std::string> Texts(CLogData &log) {
    std::map<std::string, std::string> texts;
    qdb_entry_t *position = log.GetFirstEntry();
    while (qdb_entry_t *e = log.GetNextEntry(&position)) {
        std::string key, value;
        if (e->type == QDM_TEXT) log.ReadText(e, &key, &value);
        texts[key] = value;
    }
    return texts;
}

template <typename Done>
bool Eventually(Done done) {
    for (int i = 0; i < 5000; i++) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

}  // namespace

TEST(LiveLog, FetchesOnAWorkerAndSwapsInWhenWhole) {
    SlowDevice device;
    LiveLog live(device.Workers());
    live.Reset("dev_1");
    const uint64_t first = live.Generation();
    const std::shared_ptr<CLogDataNoFile> before = live.Shared();
    EXPECT_FALSE(live.HasData());

    device.value = 42;
    ASSERT_TRUE(live.Start(device, "dev_1", std::make_shared<NumberReadout>()));
    // The caller is not held: the request waits on its worker.
    EXPECT_TRUE(live.Busy());
    EXPECT_FALSE(live.Start(device, "dev_1", std::make_shared<NumberReadout>()));
    ASSERT_TRUE(Eventually([&] { return device.calls == 1; }));
    EXPECT_FALSE(live.TakeFinished());
    EXPECT_EQ(before.get(), &live.Log());

    device.release = true;
    ASSERT_TRUE(Eventually([&] { return live.TakeFinished(); }));
    EXPECT_FALSE(live.Busy());
    EXPECT_GT(live.Generation(), first);
    EXPECT_NE(before.get(), &live.Log());
    EXPECT_EQ("dev_1", live.Log().m_name);
    EXPECT_EQ("42", Texts(live.Log())["value"]);
    EXPECT_TRUE(live.HasData());
    // Whoever held the earlier log still has it, whole and empty.
    EXPECT_TRUE(before->IsOpen());
    EXPECT_EQ(0u, qdb_dir_count(before.get()));
}

TEST(LiveLog, AFailedFetchLeavesAnEmptyLog) {
    SlowDevice device;
    LiveLog live(device.Workers());
    device.value = 7;
    device.release = true;
    ASSERT_TRUE(live.Start(device, "dev_2", std::make_shared<NumberReadout>()));
    ASSERT_TRUE(Eventually([&] { return live.TakeFinished(); }));
    ASSERT_TRUE(live.HasData());
    device.ok = false;
    ASSERT_TRUE(live.Start(device, "dev_2", std::make_shared<NumberReadout>()));
    ASSERT_TRUE(Eventually([&] { return live.TakeFinished(); }));
    EXPECT_EQ("dev_2", live.Log().m_name);
    EXPECT_TRUE(live.Log().IsOpen());
    EXPECT_EQ(0u, qdb_dir_count(&live.Log()));
}

TEST(LiveLog, ADeviceThatGoesCancelsItsFetch) {
    auto device = std::make_unique<SlowDevice>();
    auto live = std::make_unique<LiveLog>(device->Workers());
    ASSERT_TRUE(live->Start(*device, "dev_3", std::make_shared<NumberReadout>()));
    ASSERT_TRUE(Eventually([&] { return device->calls == 1; }));
    // The request would wait for ever: only its cancel ends it. Should the
    // fetch be waited for instead, the release at the bound ends the wait
    // and the request is not counted as cancelled.
    SlowDevice *slow = device.get();
    std::atomic<bool> gone{false};
    std::thread bound([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!gone && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        slow->release = true;
    });
    live.reset();
    gone = true;
    bound.join();
    EXPECT_EQ(1, device->cancelled.load());
    EXPECT_EQ(0u, device->Workers().Count());
    device.reset();
    EXPECT_EQ(0, RequestWorkers::Live());
}
