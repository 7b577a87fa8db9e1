// The model drivers end to end: a device group on a simulator's
// pseudo-terminal, its poll thread, requests through the group's queue.
#include <gtest/gtest.h>

#include <memory>

#include "common/err.h"
#include "common/time_calendar.h"
#include "server/drivers/tq217/tq217_driver.h"
#include "server/drivers/tq421a/tq421a_comm.h"
#include "server/tests/group_fixture.h"
#include "sim/sim_tq217.h"
#include "sim/sim_tq421a.h"
#include "tq217_fixture.h"

namespace {

// Common ground of both logger models: shortened waits, one attempt per query, and helpers that
// put a simulator on the line and send requests through the group's queue.
class LoggerDriver : public DeviceGroupTest {
protected:
    void SetUp() override {
        DeviceGroupTest::SetUp();
        controls_.Set([](qvxs_test_controls_t &c) {
            tq217_fast(c);
            // Set after tq217_fast so that these values win. With them a polled status stays fresh
            // for 10 s; tests that need every poll to reach the device set both to 0.
            c.tq217_driver = {10000, 1000};
        });
        // One attempt and a line that echoes: a failure shows at once.
        Tune({{"timeout", "400"},
              {"error_retries", "1"},
              {"data_error_delay", "1"},
              {"before_8b_delay", "0"},
              {"after_write_delay", "0"},
              {"mem_clear_timeout", "600"}});
    }
    // The simulator goes on the line before the device is attached. Nothing is polled yet: a test
    // either starts the group's thread or polls by hand.
    qvxs_device_t *Add(SimDevice *sim, const char *type) {
        EXPECT_EQ(0, line_.Start(sim));
        return Attach(type);
    }
    using DeviceGroupTest::Request;
    // An overload declared here would hide the base's Request; the using-declaration above keeps
    // the shorter form callable. This one also records the progress that the queue and the driver
    // report.
    int Request(qvxs_device_t *device, uint32_t code, marshal_fn_t in_fn, void *in, bbuf_t *answer,
                ProgressLog *progress) {
        return DeviceGroupTest::Request(device, code, in_fn, in, answer, ProgressLog::Callback, progress);
    }
};

class Tq217Driver : public LoggerDriver {
protected:
    void SetUp() override {
        LoggerDriver::SetUp();
        seed_tq217(&sim_);
    }
    // Binds the base's status read to the TQ217 record layout, so tests get a decoded structure
    // instead of a buffer.
    bool ReadStatus(qvxs_device_t *device, tq217_status_t *status) {
        return DeviceGroupTest::ReadStatus(device, marshal_tq217_status, status);
    }
    SimTq217 sim_;
};

TEST_F(Tq217Driver, PolledToStateZeroWithTheSimulatorsValues) {
    qvxs_device_t *device = Add(&sim_, "TQ217");
    // Until the poll thread runs, the device has not been contacted and stays in the establishing
    // state.
    EXPECT_EQ(QVXS_STATE_ESTABLISHING, qvxs_device_get_state(device));
    ASSERT_EQ(0, qvxs_group_start(&group_));
    ASSERT_TRUE(WaitState(device, QVXS_STATE_OK));
    EXPECT_EQ(115200u, line_.Baud());
    // The status record is kept on the heap, as are the sample arrays further down.
    auto status = std::make_unique<tq217_status_t>();
    ASSERT_TRUE(ReadStatus(device, status.get()));
    EXPECT_EQ(4, status->head.variant);
    EXPECT_EQ(3u, status->head.hardware_version);
    EXPECT_EQ(time_make_utc(2026, 4, 1, 9, 30, 20), status->device_time);
    EXPECT_EQ(234, status->block.temperature);
    EXPECT_EQ(777, status->block.serial_number);
    EXPECT_EQ(120, status->block.interval_s);
    EXPECT_STREQ("Cellar", status->ident.name);
    EXPECT_STREQ("North wall", status->ident.description);
}

TEST_F(Tq217Driver, FullLogReadOutOfAWrappedMemory) {
    qvxs_device_t *device = Add(&sim_, "TQ217");
    const uint32_t start = time_make_utc(2026, 3, 1, 0, 0, 0);
    const uint32_t capacity = (TQ217_LOG_LAST - TQ217_LOG_FIRST + 1) / 2;
    // 32256 + 12345 = 44601 records were taken, so record 12345 is the oldest still in memory. Its
    // value is 12345 % 1000 - 300 = 45.
    const uint32_t count = capacity + 12345;
    const std::vector<std::vector<uint8_t>> records = tq217_log_records();
    sim_.SetMission(start, count, TQ217_LOG_FIRST, 2, records);
    sim_.SetConfigByte(13, 0x18);
    sim_.SetConfigByte(14, 1);
    ASSERT_EQ(0, qvxs_group_start(&group_));
    ASSERT_TRUE(WaitState(device, QVXS_STATE_OK));

    tq217_log_info_t in = {start, start + count * 60, 0, 0, 0, 0, 0};
    bbuf_t answer;
    bbuf_zero(&answer);
    ProgressLog progress;
    ASSERT_EQ(0, Request(device, 10, wrap<tq217_log_info_t, marshal_tq217_log_info>, &in, &answer,
                         &progress));
    auto samples = std::make_unique<tq217_log_samples_t>();
    // The queue leaves the buffer at the end of what it wrote; decoding has to begin at its start.
    bbuf_rewind(&answer);
    ASSERT_EQ(0, marshal_tq217_log_samples(&answer, MARSHAL_READ, samples.get()));
    bbuf_free(&answer);
    ASSERT_EQ(capacity, samples->count);
    for (uint32_t k = 0; k < samples->count; ++k) {
        const uint32_t i = count - capacity + k;
        ASSERT_EQ(static_cast<int32_t>(i % 1000) - 300, samples->samples[k].value) << k;
        ASSERT_EQ(start + i * 60, samples->samples[k].time) << k;
    }
    // The queue's 1001, then 1 without data, then 2 with a percentage
    // after every block, ending at 100, then the queue's 1002.
    std::vector<int32_t> values;
    // Entries of 2 carry the percentages, which are checked on their own below; without them the
    // order of the phases remains.
    for (int32_t v : progress.values)
        if (v != 2) values.push_back(v);
    EXPECT_EQ((std::vector<int32_t>{1001, 1, 1002}), values);
    // The full area is 64512 bytes, which makes 504 blocks of 128 bytes with a percentage after
    // each.
    EXPECT_GT(progress.percents.size(), 500u);
    EXPECT_EQ(100, progress.percents.back());
}

TEST_F(Tq217Driver, MissionNamesAndRequestCodes) {
    qvxs_device_t *device = Add(&sim_, "TQ217");
    qvxs_device_poll_args_t poll;
    ASSERT_EQ(0, Poll(device, &poll));  // brings the line up
    bbuf_t answer;
    bbuf_zero(&answer);
    // The last field asks for fine resolution, which adds bit 0 to the start key and rollover
    // bits: 0x10 + 0x08 + 0x01 = 0x19.
    tq217_settings_t s = {-50, 250, 0, 0, 0, 0, 1, 1, 5, 1};
    ASSERT_EQ(0, Request(device, 12, wrap<tq217_settings_t, marshal_tq217_settings>, &s, &answer));
    EXPECT_TRUE(sim_.Logging());
    EXPECT_EQ(5, sim_.ConfigByte(14));
    EXPECT_EQ(0x19, sim_.ConfigByte(13));  // fine resolution kept on this firmware
    ASSERT_EQ(0, Request(device, 13, nullptr, nullptr, &answer));
    EXPECT_FALSE(sim_.Logging());

    tq217_ident_t ident = {};
    // A name of 250 characters and its 0 byte take 251 of the 256 bytes. Five are left for the
    // description, so "description" is cut to "descr" and fills the memory to its last byte
    // without a 0 after it.
    std::string name(250, 'n');
    memcpy(ident.name, name.c_str(), name.size() + 1);
    strcpy(ident.description, "description");
    ASSERT_EQ(0, Request(device, 101, wrap<tq217_ident_t, marshal_tq217_ident>, &ident, &answer));
    std::vector<uint8_t> user = sim_.UserMemory();
    EXPECT_EQ(0, user[250]);
    EXPECT_EQ(std::string("descr"), std::string(user.begin() + 251, user.end()));
    ASSERT_EQ(0, Request(device, 100, nullptr, nullptr, &answer));
    tq217_ident_t back = {};
    bbuf_rewind(&answer);
    ASSERT_EQ(0, marshal_tq217_ident(&answer, MARSHAL_READ, &back));
    EXPECT_EQ(name, back.name);
    EXPECT_STREQ("descr", back.description);

    ASSERT_EQ(0, Request(device, 4, nullptr, nullptr, &answer));
    EXPECT_EQ(4u, answer.length);
    // Code 14 goes through the queue and function 8 straight to the driver; both must come back
    // with the parameter error.
    EXPECT_EQ(ERR_INVALID_PARAMETER, Request(device, 14, nullptr, nullptr, &answer));
    EXPECT_EQ(ERR_INVALID_PARAMETER, qvxs_device_call(device, 8, nullptr));
    bbuf_free(&answer);
}

TEST_F(Tq217Driver, PollsReadTheDeviceOnlyWhenDue) {
    sim_.SetFirmware(1, 3, 0);  // H1S3: interval forced to 10 s
    // Byte 12 counts in units of 10 s, so the logger starts at 60 s and the first poll must bring
    // it down to 1.
    sim_.SetConfigByte(12, 6);
    qvxs_device_t *device = Add(&sim_, "TQ217");
    qvxs_device_poll_args_t args;
    ASSERT_EQ(0, Poll(device, &args));
    EXPECT_EQ(QVXS_STATE_OK, qvxs_device_get_state(device));
    // Polls follow each other every quarter of a second, far more often than the device is read;
    // the clock frames counted below tell the two apart.
    EXPECT_EQ(0u, args.interval_sec);
    EXPECT_EQ(250000u, args.interval_usec);
    EXPECT_EQ(1u, sim_.FramesOfType(TQ217_T_CLOCK));
    EXPECT_EQ(1, sim_.ConfigByte(12));
    ASSERT_EQ(0, Poll(device, &args));
    EXPECT_EQ(1u, sim_.FramesOfType(TQ217_T_CLOCK));  // fresh for 10 s
    bbuf_t answer;
    bbuf_zero(&answer);
    ASSERT_EQ(0, Request(device, 6, nullptr, nullptr, &answer));
    bbuf_free(&answer);
    ASSERT_EQ(0, Poll(device, &args));  // a request makes the next poll read
    EXPECT_EQ(2u, sim_.FramesOfType(TQ217_T_CLOCK));
    // Three polls and a request have passed with a single version query: the logger is identified
    // once and then remembered.
    EXPECT_EQ(1u, sim_.FramesOfType(TQ217_T_VERSION));

    // Another logger on the line (another serial number): identified again.
    controls_.Set([](qvxs_test_controls_t &c) { c.tq217_driver = {0, 0}; });
    sim_.SetSerial(778);
    ASSERT_EQ(0, Poll(device, &args));
    EXPECT_EQ(QVXS_STATE_OK, qvxs_device_get_state(device));
    EXPECT_EQ(2u, sim_.FramesOfType(TQ217_T_VERSION));
}

TEST_F(Tq217Driver, NewerFirmwareGetsALongerInterval) {
    sim_.SetFirmware(1, 6, 0);  // H1S6 with 20 s gets 120 s
    sim_.SetConfigByte(12, 2);
    qvxs_device_t *device = Add(&sim_, "TQ217");
    qvxs_device_poll_args_t args;
    ASSERT_EQ(0, Poll(device, &args));
    // Byte 12 goes from 2 to 12, that is from 20 s to 120 s.
    EXPECT_EQ(12, sim_.ConfigByte(12));
}

TEST_F(Tq217Driver, FaultsGiveTheirStatesAndTheDeviceRecovers) {
    qvxs_device_t *device = Add(&sim_, "TQ217");
    // Each poll now reads the device, so a fault shows in the state at once instead of after the
    // 10 s of freshness.
    controls_.Set([](qvxs_test_controls_t &c) { c.tq217_driver = {0, 0}; });
    ASSERT_EQ(0, qvxs_group_start(&group_));
    ASSERT_TRUE(WaitState(device, QVXS_STATE_OK));

    SimFaults silent;
    silent.silent = true;
    line_.SetFaults(silent);
    EXPECT_TRUE(WaitState(device, QVXS_STATE_TIMEOUT));
    line_.SetFaults(SimFaults());
    EXPECT_TRUE(WaitState(device, QVXS_STATE_OK));

    SimTq217Faults bad;
    // With -1 every answer has a bad checksum, and as the line is tuned to one attempt the first
    // one already gives the transmission state.
    bad.bad_checksum = -1;
    sim_.SetFaults(bad);
    EXPECT_TRUE(WaitState(device, QVXS_STATE_TRANSMISSION));
    sim_.SetFaults(SimTq217Faults());
    EXPECT_TRUE(WaitState(device, QVXS_STATE_OK));

    sim_.SetFirmware(1, 0xFF, 0);  // a firmware no variant fits
    // The serial number has to change together with the firmware: it is what makes the driver
    // identify the logger again, and the remembered variant would otherwise hide the new version.
    sim_.SetSerial(4000);
    EXPECT_TRUE(WaitState(device, QVXS_STATE_FIRMWARE));
    // The serial number stays at 4000 here, so leaving the firmware state must not depend on yet
    // another logger appearing.
    sim_.SetFirmware(3, 1, 0);
    EXPECT_TRUE(WaitState(device, QVXS_STATE_OK));
}

TEST_F(Tq217Driver, DetectionAndLineSetupAgain) {
    qvxs_device_t *device = Add(&sim_, "TQ217");
    qvxs_device_detect_args_t detect = {7, 0};
    ASSERT_EQ(0, qvxs_device_call(device, QVXS_FN_DETECT, &detect));
    EXPECT_EQ(1, detect.answered);
    sim_.Sleep();  // the logger needs its wake byte again
    EXPECT_EQ(0, qvxs_device_call(device, QVXS_FN_SPECIFIC, nullptr));
    qvxs_device_poll_args_t args;
    ASSERT_EQ(0, Poll(device, &args));
    EXPECT_EQ(QVXS_STATE_OK, qvxs_device_get_state(device));

    sim_.SetFirmware(1, 0xFF, 0);
    qvxs_device_t *other = nullptr;
    // A second device is built by hand on the same queue and channel. It is created, offered to
    // the drivers and only then attached to the group, since it needs a driver to answer its
    // calls.
    ASSERT_EQ(0, qvxs_device_create(2, "other", "TQ217", &other));
    qvxs_device_create_args_t create = {"TQ217", nullptr, nullptr, &group_.queue, &group_.channel,
                                        group_.path, nullptr};
    bool claimed = false;
    ASSERT_EQ(0, qvxs_driver_offer(other, &create, &claimed));
    ASSERT_EQ(0, qvxs_group_attach(&group_, other));
    EXPECT_EQ(ERR_CALL_NOT_IMPLEMENTED, qvxs_device_call(other, QVXS_FN_DETECT, &detect));
    // The structure still holds the 1 from the first detection, so the failed call must have
    // cleared it.
    EXPECT_EQ(0, detect.answered);
    EXPECT_EQ(QVXS_STATE_FIRMWARE, qvxs_device_get_state(other));
}

TEST(Tq217Names, DecodeAndEncode) {
    // The first text ends at the 0 byte and the second at 0xFF, so the "x" behind it is not read.
    const uint8_t user[] = {'N', 'a', 'm', 'e', 0, 'D', 'e', 's', 'c', 0xFF, 0xFF, 'x'};
    tq217_ident_t ident;
    tq217_names_decode(user, sizeof user, &ident);
    EXPECT_STREQ("Name", ident.name);
    EXPECT_STREQ("Desc", ident.description);
    memset(&ident, 0, sizeof ident);
    // 256 characters fill the whole image and leave no room for a 0 byte or the description.
    // Decoding must stop at the image's end, and the description is lost.
    memset(ident.name, 'a', 256);
    strcpy(ident.description, "lost");
    uint8_t image[TQ217_USER_BYTES];
    tq217_names_encode(&ident, image);
    EXPECT_EQ('a', image[255]);
    tq217_ident_t back;
    tq217_names_decode(image, sizeof image, &back);
    EXPECT_EQ(256u, strlen(back.name));
    EXPECT_STREQ("", back.description);
}

// The same end-to-end checks for the TQ421A, whose line runs at 38400 baud and whose times are
// local rather than UTC.
class Tq421aDriver : public LoggerDriver {
protected:
    SimTq421a sim_;
};

TEST_F(Tq421aDriver, PolledStatusAndLogReadOut) {
    seed_tq421a(&sim_);
    std::vector<uint8_t> recs;
    for (int i = 0; i < 40; ++i) {
        // The sum comes to i + 2010, the stored form of value i. For i = 5 that is 2015 = 0x7DF,
        // written as 0xDF, 0x07 and a third byte of 0.
        const int32_t v = i - 2010 + 2010 + 2010;  // raw of value i
        recs.insert(recs.end(), {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>((v >> 8) & 0x0F), 0});
    }
    sim_.SetLogBlock(0, 2026, 2, 10, 6, 0, recs, 40, 40, 40);
    sim_.SetClock(time_make_local(2026, 2, 10, 8, 0, 0));
    qvxs_device_t *device = Add(&sim_, "TQ421A");
    ASSERT_EQ(0, qvxs_group_start(&group_));
    ASSERT_TRUE(WaitState(device, QVXS_STATE_OK));
    EXPECT_EQ(38400u, line_.Baud());
    bbuf_t out;
    bbuf_zero(&out);
    ASSERT_EQ(0, qvxs_device_call(device, QVXS_FN_GET_DATA, &out));
    auto status = std::make_unique<tq421a_status_t>();
    bbuf_rewind(&out);
    ASSERT_EQ(0, marshal_tq421a_status(&out, MARSHAL_READ, status.get()));
    EXPECT_EQ(4242, status->config.serial);
    EXPECT_EQ(-183, status->config.value_a[0]);
    EXPECT_STREQ("Freezer", status->ident.name);
    EXPECT_EQ(static_cast<uint32_t>(time_make_local(2026, 2, 10, 8, 0, 0)), status->device_time);

    bbuf_t answer;
    bbuf_zero(&answer);
    ASSERT_EQ(0, Request(device, 8, nullptr, nullptr, &answer));
    std::unique_ptr<tq421a_log_record_t[]> room(new tq421a_log_record_t[TQ421A_LOG_RECORDS_MAX]);
    tq421a_log_records_t log = {};
    log.records = room.get();
    // The caller provides the room for the records, and the capacity tells the decoder how many
    // fit.
    log.capacity = TQ421A_LOG_RECORDS_MAX;
    bbuf_rewind(&answer);
    ASSERT_EQ(0, marshal_tq421a_log_records(&answer, MARSHAL_READ, &log));
    ASSERT_EQ(40u, log.count);
    const uint32_t t0 = static_cast<uint32_t>(time_make_local(2026, 2, 10, 6, 0, 0));
    for (uint32_t k = 0; k < 40; ++k) {
        EXPECT_EQ(static_cast<int32_t>(k), log.records[k].value);
        // Records follow the block's start time at intervals of five minutes.
        EXPECT_EQ(t0 + k * 300, log.records[k].time);
        EXPECT_EQ(12, log.records[k].channel);
    }
    tq421a_mission_start_t m = {1, {1, 1, 0, 0, 0, 0}};
    ASSERT_EQ(0, Request(device, 10, wrap<tq421a_mission_start_t, marshal_tq421a_mission_start>,
                         &m, &answer));
    EXPECT_TRUE(sim_.Logging());
    ASSERT_EQ(0, Request(device, 11, nullptr, nullptr, &answer));
    EXPECT_FALSE(sim_.Logging());
    bbuf_free(&answer);
    bbuf_free(&out);

    SimFaults silent;
    silent.silent = true;
    line_.SetFaults(silent);
    EXPECT_TRUE(WaitState(device, QVXS_STATE_TIMEOUT));
    line_.SetFaults(SimFaults());
    EXPECT_TRUE(WaitState(device, QVXS_STATE_OK));
}

TEST_F(Tq421aDriver, ReadAtMostOncePerInterval) {
    qvxs_device_t *device = Add(&sim_, "TQ421A");
    qvxs_device_poll_args_t args;
    ASSERT_EQ(0, Poll(device, &args));
    EXPECT_EQ(QVXS_STATE_OK, qvxs_device_get_state(device));
    ASSERT_EQ(0, Poll(device, &args));
    // Two polls but one status frame: the second is served from the fresh status. With both times
    // at 0 the third poll reads again.
    EXPECT_EQ(1u, sim_.FramesOfType('A'));
    controls_.Set([](qvxs_test_controls_t &c) { c.tq217_driver = {0, 0}; });
    ASSERT_EQ(0, Poll(device, &args));
    EXPECT_EQ(2u, sim_.FramesOfType('A'));
}

}  // namespace
