// The TQ241 model driver end to end, where it differs from the TQ231's:
// its log, its requests with their rights, and detection with the line
// set-up of function 19 (what the two do alike is in the ASCII family's
// meter driver test).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "server/drivers/ascii/tests/ascii_meter_fixture.h"
#include "common/comm/comm_serial.h"

namespace {

using Tq241Driver = AsciiMeterDriver<Tq241Meter>;

TEST_F(Tq241Driver, LogThroughTheServerEqualsTheSeeds) {
    std::vector<Tq241Block> blocks = {
        {1, true, true, 0, 1690000000, 60, {}},
        {2, false, false, 1, 1690100000, 10, {}},
    };
    for (int i = 0; i < 200; ++i)
        blocks[0].samples.push_back({static_cast<int16_t>(-300 + 7 * i), static_cast<int16_t>(-500 + i),
                                     static_cast<int16_t>(300 + i)});
    for (int i = 0; i < 300; ++i) blocks[1].samples.push_back({static_cast<int16_t>(2000 - 3 * i), 0, 0});
    sim_.SetMemory(tq241_image_of(blocks));
    OpenPolled();

    AsciiCall call(132, QVXS_RIGHT_READ, 1, 8);
    ASSERT_EQ(0, call.Run());
    auto log = std::make_unique<tq241_log_t>();
    ASSERT_EQ(0, call.Read(wrap<tq241_log_t, marshal_tq241_log_records>, log.get()));
    ASSERT_EQ(500, log->t1_count);
    ASSERT_EQ(200, log->t2_count);
    ASSERT_EQ(200, log->rh_count);
    ASSERT_EQ(500, log->event_count);
    uint32_t n = 0;
    for (const Tq241Block &b : blocks) {
        for (size_t i = 0; i < b.samples.size(); ++i, ++n) {
            SCOPED_TRACE(n);
            const uint32_t at = b.time + b.interval * static_cast<uint32_t>(i);
            ASSERT_EQ(at, log->t1[n].time);
            ASSERT_EQ(b.samples[i][0], log->t1[n].value);
            ASSERT_EQ(b.code, log->events[n].code);
            ASSERT_EQ(b.flag, log->events[n].flag);
            if (b.t2) {
                ASSERT_EQ(b.samples[i][1], log->t2[n].value);
                ASSERT_EQ(b.samples[i][2], log->rh[n].value);
                ASSERT_EQ(at, log->rh[n].time);
            }
        }
    }
    // The read-out's progress reached the client.
    EXPECT_FALSE(call.progress.Values().empty());
}

TEST_F(Tq241Driver, RequestsPassWithTheRightsTheyNeed) {
    OpenPolled();
    const uint32_t read = QVXS_RIGHT_READ, write = QVXS_RIGHT_READ | QVXS_RIGHT_WRITE;

    // Log settings: refused without write and never sent, then set and read back.
    tq241_log_settings_t in = {300, 0, 0, 1, 1, 0};
    AsciiCall refused(132, read | QVXS_RIGHT_SERVICE, 1, 12);
    refused.With(wrap<tq241_log_settings_t, marshal_tq241_log_settings>, &in);
    EXPECT_EQ(int(QVXS_ERR_ACCESS_DENIED), refused.Run());
    EXPECT_EQ(0u, sim_.Count("IW"));
    AsciiCall set(132, write, 1, 12);
    set.With(wrap<tq241_log_settings_t, marshal_tq241_log_settings>, &in);
    ASSERT_EQ(0, set.Run());
    EXPECT_EQ(1u, sim_.Count("IW"));
    AsciiCall get(132, read, 1, 11);
    ASSERT_EQ(0, get.Run());
    tq241_log_settings_t back = {};
    ASSERT_EQ(0, get.Read(wrap<tq241_log_settings_t, marshal_tq241_log_settings>, &back));
    EXPECT_EQ(300, back.interval);
    EXPECT_EQ(1, back.logging_on);

    // The version answer of request 1, and the power-off settings round trip.
    AsciiCall version(132, read, 1, 1);
    ASSERT_EQ(0, version.Run());
    tq241_version_t v = {};
    ASSERT_EQ(0, version.Read(wrap<tq241_version_t, marshal_tq241_status_head>, &v));
    EXPECT_EQ('H', v.variant);
    tq241_turn_off_t off = {1, 20};
    AsciiCall set_off(132, write, 1, 20);
    set_off.With(wrap<tq241_turn_off_t, marshal_tq241_turn_off>, &off);
    ASSERT_EQ(0, set_off.Run());
    AsciiCall get_off(132, read, 1, 19);
    ASSERT_EQ(0, get_off.Run());
    tq241_turn_off_t off_back = {};
    ASSERT_EQ(0, get_off.Read(wrap<tq241_turn_off_t, marshal_tq241_turn_off>, &off_back));
    EXPECT_EQ(1, off_back.enabled);
    EXPECT_EQ(20, off_back.minutes);

    // Reads need read, changes write, service work service; codes the
    // meter does not serve give 87 without traffic, undeclared ones need
    // every right first.
    struct row_t {
        uint32_t code, rights;
        int result;
    };
    const row_t rows[] = {
        {2, read, QVXS_ERR_ACCESS_DENIED},             // clock
        {4, read, QVXS_ERR_ACCESS_DENIED},             // alarms
        {9, read, QVXS_ERR_ACCESS_DENIED},             // memory erase
        {10, read, QVXS_ERR_ACCESS_DENIED},            // statistics reset
        {13, read, QVXS_ERR_ACCESS_DENIED},            // panel mode
        {14, write, QVXS_ERR_ACCESS_DENIED},           // service settings
        {17, write, QVXS_ERR_ACCESS_DENIED},           // panel calibration
        {18, write, QVXS_ERR_ACCESS_DENIED},           // checksum
        {24, write, QVXS_ERR_ACCESS_DENIED},           // memory test
        {6, write, QVXS_ERR_ACCESS_DENIED},            // not declared
        {6, QVXS_RIGHTS_ALL, ERR_INVALID_PARAMETER},   // not served
        {7, QVXS_RIGHTS_ALL, ERR_INVALID_PARAMETER},
        {21, QVXS_RIGHTS_ALL, ERR_INVALID_PARAMETER},
        {25, QVXS_RIGHTS_ALL, ERR_INVALID_PARAMETER},
        {3, read, 0},
        {5, read, 0},
        {15, read, 0},
        {16, read, 0},
        {22, read, 0},
    };
    const size_t lines = sim_.Requests().size();
    for (const row_t &row : rows) {
        SCOPED_TRACE(row.code);
        AsciiCall call(132, row.rights, 1, row.code);
        EXPECT_EQ(row.result, call.Run());
    }
    // Only the reads reached the meter (the poll adds its own lines).
    for (const char *never : {"TW", "A1", "MZ", "SS", "SW", "CW", "MT"}) EXPECT_EQ(0u, sim_.Count(never)) << never;
    EXPECT_GT(sim_.Requests().size(), lines);
    // A request with a short input record fails before any exchange.
    AsciiCall bad(132, write, 1, 2);
    bbuf_alloc(&bad.input, 2);
    bad.request.input = &bad.input;
    EXPECT_NE(0, bad.Run());
    EXPECT_EQ(0u, sim_.Count("TW"));
}

// A group that is not polled: detection, the raw call and the line set-up
// of function 19 on their own.
class Tq241Detect : public ::testing::Test {
protected:
    void SetUp() override {
        controls_.Set(ascii_fast);
        comm_registry_init();
        ASSERT_EQ(0, comm_register_driver(&comm_serial_driver));
        ASSERT_EQ(0, line_.Open());
        ASSERT_EQ(0, line_.Start(&sim_));
    }
    void TearDown() override {
        if (group_open_) qvxs_group_destroy(&group_);
        line_.Stop();
        comm_registry_free();
    }
    qvxs_device_t *Add() {
        if (group_open_) qvxs_group_destroy(&group_);
        EXPECT_EQ(0, qvxs_group_create(&group_, line_.ChannelPath().c_str()));
        group_open_ = true;
        qvxs_device_t *device = nullptr;
        EXPECT_EQ(0, qvxs_device_create(1, "meter", "TQ241", &device));
        qvxs_device_create_args_t args = {"TQ241", nullptr, nullptr, &group_.queue, &group_.channel,
                                          group_.path, nullptr};
        bool claimed = false;
        EXPECT_EQ(0, qvxs_driver_offer(device, &args, &claimed));
        EXPECT_TRUE(claimed);
        EXPECT_EQ(0, qvxs_group_attach(&group_, device));
        return device;
    }

    TestControls controls_;
    SimLine line_;
    WatchedSim<SimTq241> sim_{"VR"};
    qvxs_group_t group_;
    bool group_open_ = false;
};

TEST_F(Tq241Detect, AnswersForAMeterAndMarksAnIncompatibleOne) {
    // A firmware too new: state 19 and 120, then taken as communicating.
    sim_.SetFirmware("TQ-241H 12", 11);
    qvxs_device_t *device = Add();
    qvxs_device_detect_args_t detect = {7, 0};
    EXPECT_EQ(ERR_CALL_NOT_IMPLEMENTED, qvxs_device_call(device, QVXS_FN_DETECT, &detect));
    EXPECT_EQ(0, detect.answered);
    EXPECT_EQ(QVXS_STATE_FIRMWARE, qvxs_device_get_state(device));
    EXPECT_EQ(115200u, line_.Baud());
    const uint32_t versions = sim_.Count("VR");
    EXPECT_EQ(0, qvxs_device_call(device, QVXS_FN_DETECT, &detect));
    EXPECT_EQ(1, detect.answered);
    EXPECT_EQ(versions, sim_.Count("VR"));

    // A meter of a known firmware answers; the raw call reaches it too.
    sim_.SetFirmware("TQ-241H 12", 3);
    sim_.SetHighSpeed(false);
    device = Add();
    detect = {7, 0};
    EXPECT_EQ(0, qvxs_device_call(device, QVXS_FN_DETECT, &detect));
    EXPECT_EQ(1, detect.answered);
    uint16_t serial = 0;
    qvxs_device_call_args_t call = {&group_.queue, &device->waiter, nullptr, nullptr,
                                    TQ241_CMD_GET_SERIAL, nullptr, &serial};
    ASSERT_EQ(0, qvxs_device_call(device, QVXS_FN_CALL, &call));
    EXPECT_EQ(1234, serial);
    // Function 19 switches the line again, also when the meter runs fast.
    const uint32_t switches = sim_.Count("BH");
    EXPECT_EQ(0, qvxs_device_call(device, QVXS_FN_SPECIFIC, nullptr));
    EXPECT_EQ(switches, sim_.Count("BH"));  // not heard at the high speed
    EXPECT_EQ(115200u, line_.Baud());
    ASSERT_EQ(0, qvxs_device_call(device, QVXS_FN_CALL, &call));
}

}  // namespace
