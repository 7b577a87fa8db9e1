// The model drivers end to end: a device group on the libusb simulator, its
// poll thread, requests through the group's queue.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/err.h"
#include "common/list.h"
#include "server/drivers/tq205/tq205_comm.h"
#include "server/drivers/tq205/tq205_driver.h"
#include "server/drivers/tq217/tq217_driver.h"
#include "server/tests/group_fixture.h"
#include "sim/sim_tq205.h"
#include "tq205_fixture.h"
#include "tq205_log_seed.h"

namespace {

constexpr uint32_t k2018 = 1514764800;

class RecorderDriver : public DeviceGroupTest {
protected:
    void SetUp() override {
        DeviceGroupTest::SetUp();
        // Polls re-read only after a request.
        controls_.Set([](qvxs_test_controls_t &c) { c.tq205_read_ms = 60000; });
        if (HasFatalFailure()) return;
        Tune({{"timeout", "400"}, {"error_retries", "2"}});
        SimTq205Head h;
        h.type[0] = 1;
        h.type[1] = 3;
        h.value[0] = 2150;
        h.value[1] = 500;
        h.write_page = 1;
        head_ = h;
        sim_.SetHead(h);
        sim_.SetPage(0, 0xFC, 5, 60, {2000, 400, 2010, 410}, 2);
    }
    // The group reaches the recorder through its USB port.
    std::string GroupPath() override {
        EXPECT_EQ(0, comm_register_driver(&comm_usb_driver));
        EXPECT_EQ(0, line_.Start(&sim_));
        EXPECT_LE(0, usb_plug_recorder(line_));
        return kPath;
    }
    qvxs_device_t *Add(const char *type) { return Attach(type, nullptr, 1, "recorder"); }
    bool ReadStatus(qvxs_device_t *device, tq205_status_t *status) {
        return DeviceGroupTest::ReadStatus(device, marshal_tq205_status, status);
    }
    // Request 5: the samples and the interval of the log answer.
    int ReadLog(qvxs_device_t *device, uint8_t read_all, tq205_log_t *log) {
        tq205_log_request_t request{read_all};
        bbuf_t answer;
        bbuf_zero(&answer);
        int rc = Request(device, 5, wrap<tq205_log_request_t, marshal_tq205_log_request>,
                         &request, &answer);
        bbuf_rewind(&answer);
        if (rc == 0) rc = marshal_tq205_log_records(&answer, MARSHAL_READ, log);
        bbuf_free(&answer);
        return rc;
    }
    uint32_t Frames() {
        std::lock_guard<std::mutex> guard(sim_.Lock());
        return sim_.frames;
    }

    UsbBus bus_;
    SimTq205 sim_;
    SimTq205Head head_;
};

TEST_F(RecorderDriver, DetectsAndPollsToStateZero) {
    controls_.CountPolls();
    qvxs_device_t *device = Add("TQ205");
    qvxs_device_detect_args_t detect{};
    ASSERT_EQ(0, qvxs_device_call(device, QVXS_FN_DETECT, &detect));
    EXPECT_EQ(1, detect.answered);
    ASSERT_EQ(0, qvxs_group_start(&group_));
    ASSERT_TRUE(WaitState(device, QVXS_STATE_OK));
    auto status = std::make_unique<tq205_status_t>();
    ASSERT_TRUE(eventually([&] { return ReadStatus(device, status.get()); }));
    EXPECT_EQ(205, status->head.model);
    EXPECT_EQ(2150, status->head.value[0]);
    EXPECT_EQ(500, status->head.value[1]);
    EXPECT_EQ(1, status->head.derived_present);
    // 21.5 degC and 50 %: dew point 10.8 degC by the psychrometric tables.
    EXPECT_NEAR(108, status->head.dew_point, 2);
    // A charged battery (0.01 V) and the USB supply.
    EXPECT_EQ(360, status->head.a47);
    EXPECT_EQ(500, status->head.a49);
    // The summary is copied before the poll brings the cache up to date, so
    // the next read shows it; a request makes the next poll read again.
    bbuf_t answer;
    bbuf_zero(&answer);
    ASSERT_EQ(0, Request(device, 1, nullptr, nullptr, &answer));
    bbuf_free(&answer);
    ASSERT_TRUE(eventually([&] { return ReadStatus(device, status.get()) && status->memory.valid; }));
    EXPECT_EQ(2, status->memory.samples);
    EXPECT_EQ(k2018 + 3600, status->memory.first_time);
    // Polls without a request in between do not read the device again.
    ASSERT_TRUE(controls_.PollsPass(device->number, 0));
    uint32_t frames = Frames();
    ASSERT_TRUE(controls_.PollsPass(device->number, 2));
    EXPECT_EQ(frames, Frames());
    // Request 9 is not one of the model's.
    bbuf_zero(&answer);
    EXPECT_EQ(ERR_INVALID_PARAMETER, Request(device, 9, nullptr, nullptr, &answer));
    bbuf_free(&answer);
}

TEST_F(RecorderDriver, WrongModelAndWrongProtocol) {
    struct Case {
        uint16_t model;
        uint8_t protocol;
        int32_t state;
    } cases[] = {{226, 1, QVXS_STATE_OTHER_TYPE}, {205, 7, QVXS_STATE_FIRMWARE}};
    qvxs_device_t *device = Add("TQ205");
    ASSERT_EQ(0, qvxs_group_start(&group_));
    for (const auto &c : cases) {
        SimTq205Head h = head_;
        h.model = c.model;
        h.protocol = c.protocol;
        sim_.SetHead(h);
        bbuf_t answer;
        bbuf_zero(&answer);
        tq205_settings_t settings{};
        settings.interval_min = 1;
        // Any request makes the next poll read the device again.
        Request(device, 3, wrap<tq205_settings_t, marshal_tq205_mission_settings>, &settings,
                &answer);
        bbuf_free(&answer);
        EXPECT_TRUE(WaitState(device, c.state)) << c.model;
    }
}

TEST_F(RecorderDriver, SettingsAndLogThroughRequests) {
    qvxs_device_t *device = Add("TQ205");
    ASSERT_EQ(0, qvxs_group_start(&group_));
    ASSERT_TRUE(WaitState(device, QVXS_STATE_OK));
    tq205_settings_t settings{};
    settings.interval_min = 5;
    settings.w10 = 424242;
    settings.w0_bit1 = 1;  // waits for the key: the log stays as it is
    bbuf_t answer;
    bbuf_zero(&answer);
    ASSERT_EQ(0, Request(device, 3, wrap<tq205_settings_t, marshal_tq205_mission_settings>,
                         &settings, &answer));
    bbuf_free(&answer);
    tq205_settings_t back{};
    ASSERT_EQ(0, Answer(device, 2, marshal_tq205_mission_settings, &back));
    EXPECT_EQ(5, back.interval_min);
    EXPECT_EQ(424242u, back.w10);

    tq205_log_request_t all{1};
    bbuf_zero(&answer);
    ASSERT_EQ(0, Request(device, 5, wrap<tq205_log_request_t, marshal_tq205_log_request>, &all,
                         &answer));
    tq205_log_t log;
    ASSERT_EQ(0, tq205_log_init(&log));
    bbuf_rewind(&answer);
    ASSERT_EQ(0, marshal_tq205_log_records(&answer, MARSHAL_READ, &log));
    bbuf_free(&answer);
    ASSERT_EQ(2u, list_count(&log.samples));
    auto *first = static_cast<tq205_sample_t *>(list_first_data(&log.samples));
    auto *last = static_cast<tq205_sample_t *>(list_last_data(&log.samples));
    EXPECT_EQ(k2018 + 3600, first->time);
    EXPECT_EQ(2000, first->value[0]);
    EXPECT_EQ(k2018 + 3600 + 300, last->time);
    EXPECT_EQ(410, last->value[1]);
    tq205_log_free(&log);
}

// A full memory that has wrapped: the polls keep its 128 pages in the cache,
// and the read-out gives every sample back in time order, without those of
// the page whose CRC is wrong.
TEST_F(RecorderDriver, FullReadOutOfWrappedLog) {
    std::vector<tq205_seed::Sample> expected = tq205_seed::SeedWrappedLog(sim_, head_, 40, 77);
    tq205_settings_t settings{};
    settings.interval_min = 10;
    {
        std::lock_guard<std::mutex> guard(sim_.Lock());
        tq205_settings_encode(&settings, sim_.settings);
    }
    qvxs_device_t *device = Add("TQ205");
    ASSERT_EQ(0, qvxs_group_start(&group_));
    ASSERT_TRUE(WaitState(device, QVXS_STATE_OK));

    // What the polls read.
    tq205_log_t log;
    ASSERT_EQ(0, tq205_log_init(&log));
    ASSERT_EQ(0, ReadLog(device, 0, &log));
    EXPECT_TRUE(tq205_seed::SameSamples(&log.samples, expected));
    EXPECT_EQ(600, log.interval_s);
    tq205_log_free(&log);
    // The request makes the next poll copy the summary of the cache.
    auto status = std::make_unique<tq205_status_t>();
    ASSERT_TRUE(eventually([&] { return ReadStatus(device, status.get()) && status->memory.valid; }));
    EXPECT_EQ(expected.size(), status->memory.samples);
    EXPECT_EQ(expected.front().time, status->memory.first_time);
    EXPECT_EQ(expected.back().time, status->memory.last_time);
    EXPECT_EQ(10000, status->memory.fill);

    // The whole memory read again.
    uint32_t frames = Frames();
    ASSERT_EQ(0, tq205_log_init(&log));
    ASSERT_EQ(0, ReadLog(device, 1, &log));
    EXPECT_TRUE(tq205_seed::SameSamples(&log.samples, expected));
    EXPECT_EQ(600, log.interval_s);
    tq205_log_free(&log);
    EXPECT_LE(frames + 129, Frames());
}

// Right after open the exchanges wait only the short time, as after a
// time-out, whatever the time-out setting: a detection that tries these USB
// ids does not wait long for a device that is not there, and does not hear
// one slower than that.
TEST_F(RecorderDriver, DetectionAfterOpenWaitsBriefly) {
    ASSERT_EQ(0, cfg_set(&settings_, "device", "timeout", "2000"));
    SimFaults slow;
    slow.delay_ms = 300;
    line_.SetFaults(slow);
    qvxs_device_t *device = Add("TQ205");
    qvxs_device_detect_args_t detect{};
    qvxs_device_call(device, QVXS_FN_DETECT, &detect);
    EXPECT_EQ(0, detect.answered);
    EXPECT_EQ(2u, Frames());  // both attempts of "error_retries"
    std::vector<qvxsim_usb_transfer> record(256);
    int n = qvxsim_usb_transfers(record.data(), static_cast<int>(record.size()));
    ASSERT_LT(0, n);
    for (int i = 0; i < n && i < static_cast<int>(record.size()); ++i) {
        if ((record[i].endpoint & 0x80) != 0) {
            EXPECT_GE(100u, record[i].timeout) << i;
        }
    }
}

TEST_F(RecorderDriver, RightsAndTypeTable) {
    qvxs_device_t *device = Add("TQ226");
    EXPECT_EQ(static_cast<uint32_t>(QVXS_RIGHT_SERVICE), qvxs_driver_needed_rights(device, 11));
    EXPECT_EQ(static_cast<uint32_t>(QVXS_RIGHT_READ), qvxs_driver_needed_rights(device, 1));
    EXPECT_EQ(static_cast<uint32_t>(QVXS_RIGHT_WRITE), qvxs_driver_needed_rights(device, 3));
    EXPECT_EQ(QVXS_RIGHTS_UNDECLARED, qvxs_driver_needed_rights(device, 9));
    // In the table's order: TQ205 first, TQ226 after TQ217.
    const qvxs_driver_entry *table = qvxs_device_types_get();
    int at205 = -1, at217 = -1, at226 = -1;
    for (int i = 0; table[i] != nullptr; ++i) {
        if (table[i] == tq205_model_driver) at205 = i;
        if (table[i] == tq217_model_driver) at217 = i;
        if (table[i] == tq226_model_driver) at226 = i;
    }
    EXPECT_EQ(0, at205);
    EXPECT_LT(at217, at226);
    EXPECT_GT(at217, at205);
}

}  // namespace
