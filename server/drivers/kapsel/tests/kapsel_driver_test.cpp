// The Kapsel DS1922 and DS1923 model drivers end to end: a device group on
// the simulated line master's pseudo-terminal, its poll thread, requests
// through the group's queue.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/err.h"
#include "common/time_calendar.h"
#include "server/drivers/kapsel/kapsel_driver.h"
#include "server/drivers/kapsel/kapsel_ds1923_comm.h"
#include "server/tests/group_fixture.h"
#include "sim/sim_ds1921.h"
#include "sim/sim_ds1922.h"
#include "sim/sim_ds1923.h"
#include "sim/sim_line.h"
#include "sim/sim_onewire.h"

namespace {

uint8_t bcd(int v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); }

const uint32_t kStart = time_make_utc(2026, 3, 1, 12, 30, 0);

// A mission of `samples` samples every 10 minutes from kStart.
std::vector<uint8_t> Registers(uint32_t samples, uint8_t mission_control, uint8_t config) {
    std::vector<uint8_t> r(64, 0);
    r[0x00] = bcd(15);
    r[0x01] = bcd(45);
    r[0x02] = bcd(14);
    r[0x03] = bcd(2);
    r[0x04] = static_cast<uint8_t>(bcd(4) | 0x80);
    r[0x05] = bcd(26);
    r[0x06] = 10;
    r[0x12] = 0x01;
    r[0x13] = mission_control;
    r[0x15] = 0x02;
    r[0x1A] = bcd(30);
    r[0x1B] = bcd(12);
    r[0x1C] = bcd(1);
    r[0x1D] = static_cast<uint8_t>(bcd(3) | 0x80);
    r[0x1E] = bcd(26);
    r[0x20] = static_cast<uint8_t>(samples);
    r[0x21] = static_cast<uint8_t>(samples >> 8);
    r[0x22] = static_cast<uint8_t>(samples >> 16);
    r[0x26] = config;
    return r;
}

class KapselDriver : public DeviceGroupTest {
protected:
    void SetUp() override {
        DeviceGroupTest::SetUp();
        if (HasFatalFailure()) return;
        Tune({{"timeout", "2000"}});
        master_.SetReader(true, 0x4711);
        ASSERT_EQ(0, line_.Start(&master_));
    }
    qvxs_device_t *Add(const char *type) {
        qvxs_device_t *device = Attach(type);
        EXPECT_EQ(0, qvxs_group_start(&group_));
        return device;
    }

    SimOneWireMaster master_;
    // Parts live as long as the line thread that answers for them.
    SimDs1921 ds1921_;
    SimDs1922 ds1922_;
    SimDs1923 ds1923_;
};

TEST_F(KapselDriver, Ds1922NoPresenceThenPolledMissionAndFullLog) {
    SimDs1922 &part = ds1922_;
    const uint32_t samples = 9000;
    part.SetMemory(0x200, Registers(samples, 0x11, 0x40));
    std::vector<uint8_t> log(8192);
    for (uint32_t s = 0; s < samples; ++s) log[s % 8192] = static_cast<uint8_t>(s % 150 + 50);
    part.SetMemory(0x1000, log);
    const char names[] = "Cold room\0Shelf 3";
    part.SetMemory(0, std::vector<uint8_t>(names, names + sizeof names));

    // Nothing on the line: no presence pulse.
    qvxs_device_t *device = Add("KAPSEL_22");
    ASSERT_TRUE(WaitState(device, QVXS_STATE_NOT_CONNECTED));
    master_.AddPart(&part);
    ASSERT_TRUE(WaitState(device, QVXS_STATE_OK));

    bbuf_t out;
    bbuf_zero(&out);
    ASSERT_EQ(0, qvxs_device_call(device, QVXS_FN_GET_DATA, &out));
    bbuf_rewind(&out);
    auto status = std::make_unique<kapsel_ds1922_status_t>();
    ASSERT_EQ(0, marshal_kapsel_ds1922_status(&out, MARSHAL_READ, status.get()));
    bbuf_free(&out);
    EXPECT_EQ(0x41, status->rom_id.family);
    EXPECT_EQ(samples, status->block.mission_samples);
    EXPECT_EQ(600u, status->block.interval_s);
    EXPECT_STREQ("Cold room", status->name.name);
    EXPECT_STREQ("Shelf 3", status->name.description);

    // The full ring with rollover: the newest 8192 samples with their times.
    auto samples_out = std::make_unique<kapsel_ds1922_log_samples_t>();
    ASSERT_EQ(0, Answer(device, 6, marshal_kapsel_ds1922_log_samples, samples_out.get()));
    ASSERT_EQ(8192u, samples_out->count);
    for (uint32_t k = 0; k < 8192; k += 511) {
        uint32_t s = samples - 8192 + k;
        EXPECT_EQ(kStart + s * 600, samples_out->samples[k].time);
        EXPECT_EQ(static_cast<int16_t>((s % 150 + 50) * 5 - 410), samples_out->samples[k].value);
    }

    // Stop, then a new mission: the part runs it from a cleared memory.
    EXPECT_EQ(0, Request(device, 9, nullptr, nullptr, nullptr));
    kapsel_ds1922_mission_settings_t m = {};
    m.interval_s = 300;
    m.temperature_logging = 1;
    EXPECT_EQ(0, Request(device, 8,
                         wrap<kapsel_ds1922_mission_settings_t, marshal_kapsel_ds1922_mission_settings>,
                         &m, nullptr));
    std::vector<uint8_t> r = part.Memory(0x200, 64);
    EXPECT_EQ(0x02, r[0x15] & 0x02);
    EXPECT_EQ(5, r[0x06]);
    EXPECT_EQ(1u, part.ForcedConversions());

    // Names: written and read back.
    kapsel_ds1921_name_t name = {};
    strcpy(name.name, "Freezer");
    strcpy(name.description, "Door side");
    EXPECT_EQ(0, Request(device, 101, wrap<kapsel_ds1921_name_t, marshal_kapsel_ds1922_name>,
                         &name, nullptr));
    kapsel_ds1921_name_t back = {};
    ASSERT_EQ(0, Answer(device, 100, marshal_kapsel_ds1922_name, &back));
    EXPECT_STREQ("Freezer", back.name);
    EXPECT_STREQ("Door side", back.description);
    EXPECT_EQ(ERR_INVALID_PARAMETER, Request(device, 10, nullptr, nullptr, nullptr));

    // Rights: reads need read, changes write.
    qvxs_device_rights_args_t rights = {6, 0};
    EXPECT_EQ(0, qvxs_device_call(device, QVXS_FN_RIGHTS, &rights));
    EXPECT_EQ(uint32_t{QVXS_RIGHT_READ}, rights.needed);
    rights = {8, 0};
    EXPECT_EQ(0, qvxs_device_call(device, QVXS_FN_RIGHTS, &rights));
    EXPECT_EQ(uint32_t{QVXS_RIGHT_WRITE}, rights.needed);
}

TEST_F(KapselDriver, Ds1923HumidityAndModelCheck) {
    SimDs1923 &part = ds1923_;
    part.SetMemory(0x200, Registers(3, 0x03, 0x20));
    part.SetMemory(0x1000, {122, 123, 124});
    part.SetMemory(0x1000 + 4096, {100, 48, 127});
    master_.AddPart(&part);
    qvxs_device_t *device = Add("KAPSEL_23");
    ASSERT_TRUE(WaitState(device, QVXS_STATE_OK));
    auto log = std::make_unique<kapsel_ds1923_log_samples_t>();
    ASSERT_EQ(0, Answer(device, 6, marshal_kapsel_ds1923_log_samples, log.get()));
    ASSERT_EQ(3u, log->count);
    EXPECT_EQ(kStart + 600, log->samples[1].time);
    EXPECT_EQ(326, log->samples[0].humidity);
    EXPECT_EQ(-5, log->samples[1].humidity);
    EXPECT_EQ(200, log->samples[0].temperature);
    qvxs_device_detect_args_t detect = {0, 0};
    EXPECT_EQ(0, qvxs_device_call(device, QVXS_FN_DETECT, &detect));
    EXPECT_EQ(1, detect.answered);
    // A DS1922 on the DS1923 entry is not this model.
    part.SetMemory(0x226, {0x40});
    detect = {0, 0};
    EXPECT_EQ(ERR_CALL_NOT_IMPLEMENTED, qvxs_device_call(device, QVXS_FN_DETECT, &detect));
    EXPECT_EQ(0, detect.answered);
}

TEST_F(KapselDriver, Ds1921PolledAndWrongFamily) {
    SimDs1921 &part = ds1921_;
    const char names[] = "Truck 7\0Rear";
    part.SetMemory(0, std::vector<uint8_t>(names, names + sizeof names));
    part.SetMemory(0x211, {120});  // 20.0 on a DS1921G
    master_.AddPart(&part);
    qvxs_device_t *device = Add("KAPSEL_21");
    ASSERT_TRUE(WaitState(device, QVXS_STATE_OK));
    bbuf_t out;
    bbuf_zero(&out);
    ASSERT_EQ(0, qvxs_device_call(device, QVXS_FN_GET_DATA, &out));
    bbuf_rewind(&out);
    auto status = std::make_unique<kapsel_ds1921_status_t>();
    ASSERT_EQ(0, marshal_kapsel_ds1921_status(&out, MARSHAL_READ, status.get()));
    bbuf_free(&out);
    EXPECT_EQ(0x21, status->rom_id.family);
    EXPECT_EQ(200, status->block.temperature);
    EXPECT_STREQ("Truck 7", status->name.name);
    EXPECT_STREQ("Rear", status->name.description);
    qvxs_device_rights_args_t rights = {7, 0};
    EXPECT_EQ(0, qvxs_device_call(device, QVXS_FN_RIGHTS, &rights));
    EXPECT_EQ(uint32_t{QVXS_RIGHT_READ}, rights.needed);
}

TEST_F(KapselDriver, Ds1922OnTheDs1921EntryIsTheWrongDevice) {
    SimDs1922 &part = ds1922_;
    master_.AddPart(&part);
    qvxs_device_t *device = Add("KAPSEL_21");
    ASSERT_TRUE(WaitState(device, QVXS_STATE_WRONG_DEVICE));
}

}  // namespace
