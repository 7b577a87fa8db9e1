#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/comm/comm.h"
#include "common/comm/comm_serial.h"
#include "common/err.h"
#include "common/time_calendar.h"
#include "server/drivers/kapsel/kapsel_ds1922_comm.h"
#include "server/drivers/kapsel/kapsel_ds1923_comm.h"
#include "sim/sim_ds1922.h"
#include "sim/sim_ds1923.h"
#include "sim/sim_line.h"
#include "sim/sim_onewire.h"
#include "sim/tests/sim_channel.h"

namespace {

uint8_t bcd(int v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); }

const uint32_t kStart = time_make_utc(2026, 3, 1, 12, 30, 0);
constexpr uint32_t kInterval = 120;  // 2 minutes

// Register pages of a mission: clock 2026-04-02 14:45:15, started kStart.
std::vector<uint8_t> Registers(uint32_t samples, uint8_t mission_control, uint8_t config,
                               uint8_t status = 0x02) {
    std::vector<uint8_t> r(64, 0);
    r[0x00] = bcd(15);
    r[0x01] = bcd(45);
    r[0x02] = bcd(14);
    r[0x03] = bcd(2);
    r[0x04] = static_cast<uint8_t>(bcd(4) | 0x80);
    r[0x05] = bcd(26);
    r[0x06] = kInterval / 60;
    r[0x08] = 72;   // -5.0 C on a DS1922L
    r[0x09] = 122;  // 20.0 C
    r[0x0A] = 48;
    r[0x0B] = 100;
    r[0x0C] = 0x80;
    r[0x0D] = 124;  // 21.0 C, 21.25 with the low byte
    r[0x0F] = 100;
    r[0x10] = 0x03;
    r[0x11] = 0x02;
    r[0x12] = 0x01;
    r[0x13] = mission_control;
    r[0x14] = 0x81;
    r[0x15] = status;
    r[0x16] = 0x10;
    r[0x19] = 1;  // a seconds value of 1 reads as 0
    r[0x1A] = bcd(30);
    r[0x1B] = bcd(12);
    r[0x1C] = bcd(1);
    r[0x1D] = static_cast<uint8_t>(bcd(3) | 0x80);
    r[0x1E] = bcd(26);
    r[0x20] = static_cast<uint8_t>(samples);
    r[0x21] = static_cast<uint8_t>(samples >> 8);
    r[0x22] = static_cast<uint8_t>(samples >> 16);
    r[0x23] = 0x40;
    r[0x24] = 0x42;
    r[0x25] = 0x0F;
    r[0x26] = config;
    return r;
}

class Ds1922Test : public SimChannelTest {
protected:
    void Connect(SimDs1922 *part, bool ds1923) {
        ds1923_ = ds1923;
        master_.AddPart(part);
        CreateChannel(&master_);
        if (HasFatalFailure()) return;
        ASSERT_EQ(0, ds1923 ? kapsel_ds1923_comm_open(&c_, &channel_, path_.c_str(), false)
                            : kapsel_ds1922_comm_open(&c_, &channel_, path_.c_str(), false));
        c_.interface_mode = OW_INTERFACE_ADAPTER;
        c_.timeout_ms = 300;
        ASSERT_EQ(0, Call(KAPSEL_DS1922_CMD_SEARCH));
        kapsel_ds1922_rom_id_t rom = {};
        ASSERT_EQ(0, Call(KAPSEL_DS1922_CMD_SERIAL, nullptr, &rom));
        EXPECT_EQ(0x41, rom.family);
    }
    int Call(uint32_t command, void *input = nullptr, void *output = nullptr) {
        qvxs_comm_request_t request = {command, input, output, nullptr, nullptr};
        return ds1923_ ? kapsel_ds1923_comm_call(&c_, &request)
                       : kapsel_ds1922_comm_call(&c_, &request);
    }

    SimOneWireMaster master_;
    ow_context_t c_;
    bool ds1923_ = false;
    SimDs1922 ds1922_;
    SimDs1923 ds1923_part_;
};

TEST(Ds1922Conversions, TemperatureAndThresholds) {
    EXPECT_EQ(-410, kapsel_ds1922_temperature(KAPSEL_DS1922_CONFIG_L, 0, 0, false));
    EXPECT_EQ(200, kapsel_ds1922_temperature(KAPSEL_DS1922_CONFIG_L, 122, 0, false));
    EXPECT_EQ(-10, kapsel_ds1922_temperature(KAPSEL_DS1922_CONFIG_T, 0, 0, false));
    EXPECT_EQ(2125, kapsel_ds1922_temperature(KAPSEL_DS1922_CONFIG_L, 124, 0x80, true));
    uint8_t raw = 0;
    EXPECT_EQ(0, kapsel_ds1922_tenths_to_raw(KAPSEL_DS1922_CONFIG_L, 200, &raw));
    EXPECT_EQ(122, raw);
    EXPECT_EQ(0, kapsel_ds1922_tenths_to_raw(KAPSEL_DS1922_CONFIG_T, 200, &raw));
    EXPECT_EQ(42, raw);
    EXPECT_EQ(ERR_INVALID_PARAMETER, kapsel_ds1922_tenths_to_raw(KAPSEL_DS1922_CONFIG_L, -420, &raw));
    EXPECT_EQ(ERR_INVALID_PARAMETER, kapsel_ds1922_tenths_to_raw(KAPSEL_DS1922_CONFIG_T, 1300, &raw));
}

TEST(Ds1923Conversions, Humidity) {
    EXPECT_EQ(326, kapsel_ds1923_humidity(100, 0, false));
    EXPECT_EQ(-5, kapsel_ds1923_humidity(48, 0, false));
    const struct {
        int32_t h;
        uint8_t raw;
    } thresholds[] = {{0, 48}, {500, 127}, {1000, 205}};
    for (const auto &k : thresholds) {
        uint8_t raw = 0;
        EXPECT_EQ(0, kapsel_ds1923_humidity_to_raw(k.h, &raw));
        EXPECT_EQ(k.raw, raw) << k.h;
    }
    uint8_t raw = 0;
    EXPECT_EQ(ERR_INVALID_PARAMETER, kapsel_ds1923_humidity_to_raw(20000, &raw));
}

TEST(Ds1922Timing, IntervalsInSecondsOrMinutes) {
    const struct {
        uint32_t s;
        int rc;
        uint32_t rate;
        bool high_speed;
    } cases[] = {{90, 0, 90, true},     {120, 0, 2, false},  {20000, 0, 333, false},
                 {0, 0, 1, true},       {0x3FFF * 60, 0, 0x3FFF, false},
                 {0x4000 * 60, ERR_INVALID_PARAMETER, 0, false}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.s);
        uint8_t img[64] = {};
        ASSERT_EQ(k.rc, kapsel_ds1922_set_timing(img, k.s, 0x123456, true));
        if (k.rc != 0) continue;
        EXPECT_EQ(k.rate, static_cast<uint32_t>(img[0x06] | img[0x07] << 8));
        EXPECT_EQ(k.high_speed, (img[0x12] & 0x02) != 0);
        EXPECT_EQ(0x01, img[0x12] & 0x01);
        EXPECT_EQ(0x10, img[0x13] & 0x10);
        EXPECT_EQ(0x56, img[0x16]);
        EXPECT_EQ(0x12, img[0x18]);
    }
}

TEST_F(Ds1922Test, StatusBlockAndModelCheck) {
    SimDs1922 &part = ds1922_;
    part.SetMemory(0x200, Registers(500, 0x11, KAPSEL_DS1922_CONFIG_L));
    Connect(&part, false);
    kapsel_ds1922_status_block_t s = {};
    ASSERT_EQ(0, Call(KAPSEL_DS1922_CMD_STATUS, nullptr, &s));
    EXPECT_EQ(time_make_utc(2026, 4, 2, 14, 45, 15), s.clock);
    EXPECT_EQ(210, s.temperature);
    EXPECT_EQ(-50, s.low_threshold);
    EXPECT_EQ(200, s.high_threshold);
    EXPECT_EQ(kInterval, s.interval_s);
    EXPECT_EQ(0x10u, s.start_delay_min);
    EXPECT_EQ(kStart, s.mission_start);
    EXPECT_EQ(500u, s.mission_samples);
    EXPECT_EQ(8192u, s.capacity);
    EXPECT_EQ(0x0F4240u, s.device_samples);
    EXPECT_EQ(1, s.rollover);
    EXPECT_EQ(1, s.temperature_logging);
    EXPECT_EQ(1, s.mission_running);
    EXPECT_EQ(1, s.low_alarm_enable);
    EXPECT_EQ(1, s.high_alarm_enable);
    EXPECT_EQ(1, s.low_alarm);
    EXPECT_EQ(0, s.high_alarm);
    EXPECT_EQ(1, s.battery_on_reset);
    EXPECT_EQ(0, s.format16);
    EXPECT_EQ(1, s.ds1922_part);
    // A DS1923 on a DS1922 entry.
    part.SetMemory(0x226, {KAPSEL_DS1923_CONFIG});
    EXPECT_EQ(ERR_CALL_NOT_IMPLEMENTED, Call(KAPSEL_DS1922_CMD_STATUS, nullptr, &s));
}

TEST_F(Ds1922Test, FullLogWithRolloverGivesTheNewestSamples) {
    SimDs1922 &part = ds1922_;
    const uint32_t samples = 10000;
    part.SetMemory(0x200, Registers(samples, 0x11, KAPSEL_DS1922_CONFIG_L));
    std::vector<uint8_t> log(8192);
    for (uint32_t s = 0; s < samples; ++s) log[s % 8192] = static_cast<uint8_t>(s % 200 + 20);
    part.SetMemory(0x1000, log);
    Connect(&part, false);
    std::vector<int32_t> percents;
    c_.progress = [](void *ctx, int32_t value, uint32_t, const void *) {
        static_cast<std::vector<int32_t> *>(ctx)->push_back(value);
        return 0;
    };
    auto out = std::make_unique<kapsel_ds1922_log_samples_t>();
    qvxs_comm_request_t request = {KAPSEL_DS1922_CMD_LOG, nullptr, out.get(),
                                   c_.progress, &percents};
    ASSERT_EQ(0, kapsel_ds1922_comm_call(&c_, &request));
    ASSERT_EQ(8192u, out->count);
    EXPECT_EQ(kInterval, out->interval_s);
    for (uint32_t k = 0; k < out->count; k += 97) {
        uint32_t s = samples - 8192 + k;
        SCOPED_TRACE(k);
        EXPECT_EQ(kStart + s * kInterval, out->samples[k].time);
        EXPECT_EQ((s % 200 + 20) * 5 - 410, out->samples[k].value);
    }
    EXPECT_EQ(kStart + (samples - 1) * kInterval, out->samples[8191].time);
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(100, percents.back());
}

TEST_F(Ds1922Test, SixteenBitLogAndLoggingOff) {
    SimDs1922 &part = ds1922_;
    part.SetMemory(0x200, Registers(3, 0x05, KAPSEL_DS1922_CONFIG_T));
    part.SetMemory(0x1000, {100, 0x00, 101, 0x80, 102, 0x40});
    Connect(&part, false);
    auto out = std::make_unique<kapsel_ds1922_log_samples_t>();
    ASSERT_EQ(0, Call(KAPSEL_DS1922_CMD_LOG, nullptr, out.get()));
    ASSERT_EQ(3u, out->count);
    EXPECT_EQ(1, out->format16);
    EXPECT_EQ(4900, out->samples[0].value);
    EXPECT_EQ(4975, out->samples[1].value);
    EXPECT_EQ(5012, out->samples[2].value);
    part.SetMemory(0x213, {0x00});
    ASSERT_EQ(0, Call(KAPSEL_DS1922_CMD_LOG, nullptr, out.get()));
    EXPECT_EQ(0u, out->count);
    EXPECT_EQ(kInterval, out->interval_s);
}

TEST_F(Ds1922Test, StartMissionWithForcedConversion) {
    SimDs1922 &part = ds1922_;
    part.SetMemory(0x200, Registers(77, 0x00, KAPSEL_DS1922_CONFIG_L, 0x00));
    Connect(&part, false);
    kapsel_ds1922_mission_settings_t m = {};
    m.interval_s = 90;
    m.start_delay_min = 5;
    m.low_threshold = -50;
    m.high_threshold = 300;
    m.temperature_logging = 1;
    m.low_alarm_enable = 1;
    m.high_alarm_enable = 1;
    m.rollover = 1;
    ASSERT_EQ(0, Call(KAPSEL_DS1922_CMD_START, &m));
    EXPECT_EQ(1u, part.ForcedConversions());
    std::vector<uint8_t> r = part.Memory(0x200, 64);
    EXPECT_EQ(90, r[0x06]);
    EXPECT_EQ(0x03, r[0x12]);  // oscillator, high-speed
    EXPECT_EQ(0x11, r[0x13]);  // temperature logging, rollover
    EXPECT_EQ(72, r[0x08]);
    EXPECT_EQ(142, r[0x09]);
    EXPECT_EQ(0x03, r[0x10]);
    EXPECT_EQ(0x00, r[0x11] & 0x03);
    EXPECT_EQ(5, r[0x16]);
    EXPECT_EQ(0x02, r[0x15] & 0x02);
    EXPECT_EQ(0u, static_cast<uint32_t>(r[0x20] | r[0x21] | r[0x22]));
    // A running mission is not restarted; stop, then stop again.
    EXPECT_EQ(ERR_GEN_FAILURE, Call(KAPSEL_DS1922_CMD_START, &m));
    EXPECT_EQ(0, Call(KAPSEL_DS1922_CMD_STOP));
    EXPECT_EQ(ERR_INVALID_DATA, Call(KAPSEL_DS1922_CMD_STOP));
    // An interval the part cannot count is refused before anything is written.
    m.interval_s = 0x4000 * 60;
    uint32_t copies = part.Copies();
    EXPECT_EQ(ERR_INVALID_PARAMETER, Call(KAPSEL_DS1922_CMD_START, &m));
    EXPECT_EQ(copies, part.Copies());
}

TEST_F(Ds1922Test, SetTimeStopsTheMission) {
    SimDs1922 &part = ds1922_;
    part.SetMemory(0x200, Registers(10, 0x01, KAPSEL_DS1922_CONFIG_L));
    part.SetMemory(0x212, {0x00});
    Connect(&part, false);
    uint32_t t = time_make_utc(2031, 7, 9, 23, 58, 7);
    ASSERT_EQ(0, Call(KAPSEL_DS1922_CMD_SET_TIME, &t, nullptr));
    std::vector<uint8_t> r = part.Memory(0x200, 0x27);
    EXPECT_EQ((std::vector<uint8_t>{0x07, 0x58, 0x23, 0x09, 0x87, 0x31}),
              std::vector<uint8_t>(r.begin(), r.begin() + 6));
    EXPECT_EQ(0x01, r[0x12] & 0x01);
    EXPECT_EQ(0x00, r[0x15] & 0x02);
}

TEST_F(Ds1922Test, SramAndFailures) {
    SimDs1922 &part = ds1922_;
    part.SetMemory(0x200, Registers(0, 0x01, KAPSEL_DS1922_CONFIG_L, 0x00));
    Connect(&part, false);
    kapsel_ds1922_block512_t in = {}, out = {};
    for (uint32_t i = 0; i < sizeof in.bytes; ++i) in.bytes[i] = static_cast<uint8_t>(i * 3);
    ASSERT_EQ(0, Call(KAPSEL_DS1922_CMD_SET_SRAM, &in, nullptr));
    ASSERT_EQ(0, Call(KAPSEL_DS1922_CMD_GET_SRAM, nullptr, &out));
    EXPECT_EQ(0, memcmp(in.bytes, out.bytes, sizeof in.bytes));
    // Three bad page reads are retried; a fourth in a row fails the read.
    part.CorruptReads(3);
    EXPECT_EQ(0, Call(KAPSEL_DS1922_CMD_GET_SRAM, nullptr, &out));
    part.CorruptReads(4);
    EXPECT_EQ(ERR_INVALID_DATA, Call(KAPSEL_DS1922_CMD_GET_SRAM, nullptr, &out));
    // A copy the part does not confirm fails the write.
    in.bytes[0x40] ^= 0xFF;
    part.FailCopyAt(0x40);
    EXPECT_EQ(ERR_INVALID_DATA, Call(KAPSEL_DS1922_CMD_SET_SRAM, &in, nullptr));
    EXPECT_NE(in.bytes[0x40], part.Memory(0x40, 1)[0]);
    // Clear memory is confirmed by the memory-cleared bit.
    ASSERT_EQ(0, Call(KAPSEL_DS1922_CMD_CLEAR));
    EXPECT_EQ(0x08, part.Memory(0x215, 1)[0] & 0x08);
}

TEST_F(Ds1922Test, Ds1923StatusLogAndMission) {
    SimDs1923 &part = ds1923_part_;
    // Both channels in 8-bit format: 4096 samples each, humidity at 4096.
    part.SetMemory(0x200, Registers(3, 0x03, KAPSEL_DS1923_CONFIG));
    part.SetMemory(0x1000, {122, 123, 124});
    part.SetMemory(0x1000 + 4096, {100, 48, 127});
    Connect(&part, true);
    kapsel_ds1923_status_block_t s = {};
    ASSERT_EQ(0, Call(KAPSEL_DS1922_CMD_STATUS, nullptr, &s));
    EXPECT_EQ(4096u, s.capacity);
    EXPECT_EQ(326, s.humidity);
    EXPECT_EQ(-5, s.low_humidity);
    EXPECT_EQ(326, s.high_humidity);
    EXPECT_EQ(1, s.humidity_logging);
    EXPECT_EQ(0, s.low_humidity_enable);
    EXPECT_EQ(1, s.high_humidity_enable);
    EXPECT_EQ(1, s.ds1923_part);
    auto log = std::make_unique<kapsel_ds1923_log_samples_t>();
    ASSERT_EQ(0, Call(KAPSEL_DS1922_CMD_LOG, nullptr, log.get()));
    ASSERT_EQ(3u, log->count);
    EXPECT_EQ(kStart + kInterval, log->samples[1].time);
    EXPECT_EQ(200, log->samples[0].temperature);
    EXPECT_EQ(210, log->samples[2].temperature);
    EXPECT_EQ(326, log->samples[0].humidity);
    EXPECT_EQ(-5, log->samples[1].humidity);
    // Humidity alone: 8192 samples from offset 0.
    part.SetMemory(0x213, {0x02});
    part.SetMemory(0x1000, {48});
    ASSERT_EQ(0, Call(KAPSEL_DS1922_CMD_LOG, nullptr, log.get()));
    ASSERT_EQ(3u, log->count);
    EXPECT_EQ(-5, log->samples[0].humidity);
    EXPECT_EQ(0, log->samples[0].temperature);
    ASSERT_EQ(0, Call(KAPSEL_DS1922_CMD_STOP));

    kapsel_ds1923_mission_settings_t m = {};
    m.interval_s = 600;
    m.temperature_logging = 1;
    m.humidity_logging = 1;
    m.humidity_format16 = 1;
    m.low_humidity_enable = 1;
    m.low_humidity = 0;
    m.high_humidity_enable = 1;
    m.high_humidity = 1000;
    ASSERT_EQ(0, Call(KAPSEL_DS1922_CMD_START, &m));
    std::vector<uint8_t> r = part.Memory(0x200, 64);
    EXPECT_EQ(0x0B, r[0x13] & 0x2F);
    EXPECT_EQ(48, r[0x0A]);
    EXPECT_EQ(205, r[0x0B]);
    EXPECT_EQ(0x03, r[0x11]);
    EXPECT_EQ(0x00, r[0x10] & 0x02);  // the dummy high alarm is withdrawn
    EXPECT_EQ(42, r[0x09]);           // ... and its threshold stays
    EXPECT_EQ(10, r[0x06]);
    EXPECT_EQ(1u, part.ForcedConversions());
    // A DS1922 on a DS1923 entry.
    part.SetMemory(0x226, {KAPSEL_DS1922_CONFIG_T});
    EXPECT_EQ(ERR_CALL_NOT_IMPLEMENTED, Call(KAPSEL_DS1922_CMD_STATUS, nullptr, &s));
}

}  // namespace
