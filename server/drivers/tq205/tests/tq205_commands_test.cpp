#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/tests/test_folder.h"
#include "common/err.h"
#include "common/list.h"
#include "tq205_fixture.h"
#include "tq205_log_seed.h"

namespace {

constexpr uint32_t k2018 = 1514764800;

SimTq205Head ThermoHygro() {
    SimTq205Head h;
    h.type[0] = 1;   // temperature in 0.01 degC
    h.type[1] = 3;   // humidity in 0.1 %
    h.value[0] = 2150;
    h.value[1] = 500;
    return h;
}

TEST_F(Tq205Link, StatusDecodesAndDerivesHumidity) {
    device_.SetHead(ThermoHygro());
    tq205_status_head_t head;
    uint8_t strict = 0;
    ASSERT_EQ(0, Call(TQ205_CMD_STATUS, &strict, &head));
    EXPECT_EQ(205, head.model);
    EXPECT_EQ(2, head.active_channels);
    EXPECT_EQ(2150, head.value[0]);
    EXPECT_EQ(1, head.valid);
    EXPECT_EQ(1, head.derived_present);
    EXPECT_EQ(0, head.derived_fault);
    // Psychrometric tables: air at 21.5 degC and 50 % has its dew point at
    // 10.8 degC, holds 8.1 g/kg at 1000 hPa and carries 42.2 kJ/kg.
    EXPECT_NEAR(108, head.dew_point, 2);
    EXPECT_NEAR(810, head.mixing_ratio, 10);
    EXPECT_NEAR(422, head.enthalpy, 5);

    SimTq205Head faulty = ThermoHygro();
    faulty.fault = 0x02;
    device_.SetHead(faulty);
    ASSERT_EQ(0, Call(TQ205_CMD_STATUS, &strict, &head));
    EXPECT_EQ(1, head.derived_fault);
}

TEST_F(Tq205Link, StatusRejectsOtherModelAndProtocol) {
    SimTq205Head h = ThermoHygro();
    h.model = 226;
    device_.SetHead(h);
    tq205_status_head_t head;
    uint8_t strict = 0, any = 1;
    EXPECT_EQ(ERR_OTHER_TYPE, Call(TQ205_CMD_STATUS, &strict, &head));
    h.model = 205;
    h.protocol = 2;
    device_.SetHead(h);
    EXPECT_EQ(ERR_FIRMWARE_VERSION, Call(TQ205_CMD_STATUS, &strict, &head));
    EXPECT_EQ(0, Call(TQ205_CMD_STATUS, &any, &head));
}

TEST_F(Tq205Link, Tq226HeadLayout) {
    tq205_comm_close(&comm_);
    comm_close(&channel_);
    ASSERT_EQ(0, tq205_comm_open_model(&comm_, 226, &channel_, kPath, false));
    SimTq205Head h = ThermoHygro();
    h.model = 226;
    h.fault = 0x01;
    device_.SetHead(h);
    tq226_status_head_t head;
    uint8_t strict = 0;
    ASSERT_EQ(0, Call(TQ205_CMD_STATUS, &strict, &head));
    EXPECT_EQ(226, head.model);
    EXPECT_EQ(1, head.channel_fault[0]);
    EXPECT_EQ(1, head.derived_fault);
}

// The firmware command asks the recorder to restart into its boot loader
// with its model's text; with no loader coming up the update fails, and
// the context starts the link anew.
TEST_F(Tq205Link, Tq226FirmwareRequest) {
    tq205_comm_close(&comm_);
    comm_close(&channel_);
    ASSERT_EQ(0, tq205_comm_open_model(&comm_, 226, &channel_, kPath, false));
    TestControls controls([](qvxs_test_controls_t &c) { c.bsl_pause_percent = 0; });
    TestFolder folder;
    std::string image = folder.File("tq226_firmware.txt");
    {
        FILE *f = std::fopen(image.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        std::fputs("@4400\r\n01 02 03 04\r\nq\r\n", f);
        std::fclose(f);
    }
    tq205_firmware_path_t path{};
    std::snprintf(path.path, sizeof path.path, "%s", image.c_str());
    uint32_t resets = comm_.link_resets;
    EXPECT_EQ(ERR_INTERNAL, Call(TQ205_CMD_FIRMWARE, &path, nullptr));
    EXPECT_EQ(resets + 1, comm_.link_resets);
    {
        std::lock_guard<std::mutex> guard(device_.Lock());
        EXPECT_EQ(1u, device_.upgrade_requests);
        EXPECT_EQ("TQ-226 USB Firmware Upgrade", device_.upgrade_text);
    }
    // A path that is not a regular file: the recorder is left alone.
    std::snprintf(path.path, sizeof path.path, "/dev/null");
    EXPECT_EQ(ERR_INVALID_DATA, Call(TQ205_CMD_FIRMWARE, &path, nullptr));
    tq205_firmware_path_t empty{};
    EXPECT_EQ(ERR_INVALID_PARAMETER, Call(TQ205_CMD_FIRMWARE, &empty, nullptr));
    std::lock_guard<std::mutex> guard(device_.Lock());
    EXPECT_EQ(1u, device_.upgrade_requests);
}

TEST_F(Tq205Link, SettingsWrittenAreReadBack) {
    tq205_settings_t settings{};
    settings.interval_min = 15;
    settings.w0_bit1 = 1;
    settings.w6 = 0xA1B2C3D4;
    settings.channel_w14[3] = 777;
    ASSERT_EQ(0, Call(TQ205_CMD_SET_SETTINGS, &settings, nullptr));
    {
        std::lock_guard<std::mutex> guard(device_.Lock());
        EXPECT_EQ(0, tq205_crc(device_.settings, 128));
        ASSERT_EQ(1u, device_.memory_commands.size());
        EXPECT_EQ(0, device_.memory_commands[0]);
    }
    tq205_settings_t back;
    ASSERT_EQ(0, Call(TQ205_CMD_GET_SETTINGS, nullptr, &back));
    EXPECT_EQ(0, std::memcmp(&settings, &back, sizeof(back)));
    // Start clears the flag first, then starts.
    ASSERT_EQ(0, Call(TQ205_CMD_START, nullptr, nullptr));
    ASSERT_EQ(0, Call(TQ205_CMD_GET_SETTINGS, nullptr, &back));
    EXPECT_EQ(0, back.w0_bit1);
    std::lock_guard<std::mutex> guard(device_.Lock());
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 1}), device_.memory_commands);
}

TEST_F(Tq205Link, ClockFrom2018Only) {
    uint32_t time = k2018 + 60;
    ASSERT_EQ(0, Call(TQ205_CMD_SET_CLOCK, &time, nullptr));
    {
        std::lock_guard<std::mutex> guard(device_.Lock());
        EXPECT_EQ(60u, device_.clock);
    }
    time = k2018 - 1;
    EXPECT_EQ(ERR_INVALID_DATA, Call(TQ205_CMD_SET_CLOCK, &time, nullptr));
}

// A mission started through the driver: the clock set runs on, the
// settings written are read back with a new settings counter, and the
// samples due are logged from the start delay on, with their alarms.
TEST_F(Tq205Link, MissionWrittenRunsOnTheSetClockAndLogs) {
    device_.SetHead(ThermoHygro());
    uint32_t time = k2018 + 86400 + 30;
    ASSERT_EQ(0, Call(TQ205_CMD_SET_CLOCK, &time, nullptr));
    device_.AdvanceClock(100);
    uint8_t strict = 0;
    tq205_status_head_t head;
    ASSERT_EQ(0, Call(TQ205_CMD_STATUS, &strict, &head));
    EXPECT_EQ(time + 100, head.device_time);
    ASSERT_EQ(0, Call(TQ205_CMD_CLEAR_MEMORY, nullptr, nullptr));
    const uint8_t counter = head.settings_counter;

    tq205_settings_t settings{};
    settings.interval_min = 2;
    settings.w6 = 3;                // start after three minutes
    settings.w2_low_bits[0] = 1;    // T below 21.00 °C
    settings.channel_w14[0] = 2100;
    std::memcpy(settings.w64, "Hala", 4);
    ASSERT_EQ(0, Call(TQ205_CMD_SET_SETTINGS, &settings, nullptr));
    ASSERT_EQ(0, Call(TQ205_CMD_STATUS, &strict, &head));
    EXPECT_NE(counter, head.settings_counter);
    EXPECT_EQ(1, head.a23_bit2);      // the mission runs
    EXPECT_EQ(1, head.memory_empty);  // nothing logged yet
    // The first sample at the whole minute after the delay.
    const uint32_t first = (time + 100 + 180 + 59) / 60 * 60;
    EXPECT_EQ(first, head.time_a59);
    tq205_settings_t back;
    ASSERT_EQ(0, Call(TQ205_CMD_GET_SETTINGS, nullptr, &back));
    EXPECT_EQ(0, std::memcmp(&settings, &back, sizeof(back)));

    device_.AdvanceClock(first - (time + 100) + 2 * 120);  // three samples due
    ASSERT_EQ(0, Call(TQ205_CMD_STATUS, &strict, &head));
    {
        std::lock_guard<std::mutex> guard(device_.Lock());
        device_.head[31] = static_cast<uint8_t>(2050 & 0xFF);  // only the next one is low
        device_.head[32] = static_cast<uint8_t>(2050 >> 8);
    }
    EXPECT_EQ(0, head.memory_empty);
    EXPECT_EQ(first + 240, head.device_time);
    EXPECT_EQ(3, head.write_position);
    EXPECT_EQ(0, head.a19_even[0]);
    device_.AdvanceClock(120);
    ASSERT_EQ(0, Call(TQ205_CMD_STATUS, &strict, &head));
    EXPECT_EQ(1, head.a19_even[0]);
    EXPECT_EQ(1, head.a21_even[0]);
    EXPECT_EQ(0, head.a19_odd[0]);
    ASSERT_EQ(0, Call(TQ205_CMD_UPDATE_CACHE, nullptr, nullptr));
    ASSERT_EQ(4u, tq205_sample_count(&comm_));
    for (uint32_t i = 0; i < 4; ++i) {
        const tq205_sample_t *s = tq205_sample_at(&comm_, i);
        EXPECT_EQ(first + 120 * i, s->time);
        EXPECT_EQ(i < 3 ? 2150 : 2050, s->value[0]);
        EXPECT_EQ(500, s->value[1]);
        EXPECT_EQ(-1, s->value[2]);
    }
    // Stopped, it logs no more; the latched alarm is cleared on request.
    ASSERT_EQ(0, Call(TQ205_CMD_START, nullptr, nullptr));
    ASSERT_EQ(0, Call(TQ205_CMD_RESET_COUNTERS, nullptr, nullptr));
    device_.AdvanceClock(600);
    ASSERT_EQ(0, Call(TQ205_CMD_STATUS, &strict, &head));
    EXPECT_EQ(0, head.a23_bit2);
    EXPECT_EQ(0, head.a21_even[0]);
    EXPECT_EQ(4, head.write_position);
}

// A full memory wraps with rollover, else it ends the mission.
TEST_F(Tq205Link, FullMemoryWrapsOrStops) {
    for (const bool rollover : {false, true}) {
        SCOPED_TRACE(rollover);
        device_.SetHead(ThermoHygro());
        uint32_t time = k2018 + 600;
        ASSERT_EQ(0, Call(TQ205_CMD_SET_CLOCK, &time, nullptr));
        tq205_settings_t settings{};
        settings.interval_min = 1;
        settings.w0_bit2_clear = rollover ? 1 : 0;
        ASSERT_EQ(0, Call(TQ205_CMD_SET_SETTINGS, &settings, nullptr));
        // 126 samples of two channels a page, 128 pages, and 10 more.
        constexpr uint32_t kCapacity = 126 * 128;
        device_.AdvanceClock(60 * (kCapacity + 10));
        uint8_t strict = 0;
        tq205_status_head_t head;
        ASSERT_EQ(0, Call(TQ205_CMD_STATUS, &strict, &head));
        EXPECT_EQ(rollover ? 1 : 0, head.a23_bit2);
        EXPECT_EQ(rollover ? 1 : 0, head.memory_wrapped);
        EXPECT_EQ(rollover ? 0 : 127, head.write_page);
        ASSERT_EQ(0, Call(TQ205_CMD_UPDATE_CACHE, nullptr, nullptr));
        tq205_memory_summary_t summary;
        ASSERT_EQ(0, Call(TQ205_CMD_MEMORY_SUMMARY, nullptr, &summary));
        EXPECT_EQ(10000, summary.fill);
        const uint32_t first = time;
        const uint32_t last = rollover ? first + 60 * (kCapacity + 10) : first + 60 * (kCapacity - 1);
        EXPECT_EQ(last, summary.last_time);
        EXPECT_EQ(rollover ? kCapacity + 11 : kCapacity, summary.samples);
        ASSERT_EQ(0, Call(TQ205_CMD_CLEAR_MEMORY, nullptr, nullptr));
    }
}

TEST_F(Tq205Link, PageSamplesAndSkippedPages) {
    SimTq205Head h = ThermoHygro();
    h.write_page = 3;
    device_.SetHead(h);
    // Two channels present (the others absent), 5 minutes, from 2018-01-01.
    device_.SetPage(0, 0xFC, 5, 0, {2000, 400, 2010, 410, 2020, 420}, 3);
    device_.SetPage(1, 0x00, 5, 100, {1, 2}, 1);                    // unused page
    device_.SetPage(2, 0xFC, 5, 200, {2100, 500}, 1, true);         // bad CRC
    device_.SetPage(3, 0xFC, 5, 300, {-20000, 1200}, 1);            // out of range
    uint8_t strict = 0;
    tq205_status_head_t head;
    ASSERT_EQ(0, Call(TQ205_CMD_STATUS, &strict, &head));
    ASSERT_EQ(0, Call(TQ205_CMD_UPDATE_CACHE, nullptr, nullptr));
    ASSERT_EQ(4u, tq205_sample_count(&comm_));
    for (uint32_t i = 0; i < 3; ++i) {
        const tq205_sample_t *s = tq205_sample_at(&comm_, i);
        EXPECT_EQ(k2018 + 300 * i, s->time);
        EXPECT_EQ(2000 + 10 * static_cast<int>(i), s->value[0]);
        EXPECT_EQ(400 + 10 * static_cast<int>(i), s->value[1]);
        EXPECT_EQ(1, s->present[0]);
        EXPECT_EQ(0, s->present[2]);
        EXPECT_EQ(-1, s->value[2]);
    }
    const tq205_sample_t *s = tq205_sample_at(&comm_, 3);
    EXPECT_EQ(0x7FFF, s->value[0]);
    EXPECT_EQ(0x7FFF, s->value[1]);
    tq205_memory_summary_t summary;
    ASSERT_EQ(0, Call(TQ205_CMD_MEMORY_SUMMARY, nullptr, &summary));
    EXPECT_EQ(1, summary.valid);
    EXPECT_EQ(4, summary.samples);
    EXPECT_EQ(k2018, summary.first_time);
    EXPECT_EQ(k2018 + 300 * 60, summary.last_time);
    EXPECT_EQ(static_cast<uint16_t>(3 * 252.0 / 32508 * 10000), summary.fill);
    // Clearing the memory forgets the summary.
    ASSERT_EQ(0, Call(TQ205_CMD_CLEAR_MEMORY, nullptr, nullptr));
    ASSERT_EQ(0, Call(TQ205_CMD_MEMORY_SUMMARY, nullptr, &summary));
    EXPECT_EQ(0, summary.valid);
}

// Once an exchange has succeeded the next ones wait the whole time-out;
// after an exchange that timed out they wait the short time, so a device
// slower than that is heard first and not heard then.
TEST_F(Tq205Link, SlowDeviceHeardFirstNotAfterATimeOut) {
    SimFaults slow;
    slow.delay_ms = 300;
    line_.SetFaults(slow);
    device_.SetHead(ThermoHygro());
    uint8_t strict = 0;
    tq205_status_head_t head;
    ASSERT_EQ(0, Call(TQ205_CMD_STATUS, &strict, &head));
    EXPECT_EQ(205, head.model);
    {
        std::lock_guard<std::mutex> guard(device_.Lock());
        EXPECT_EQ(1u, device_.frames);  // no second attempt
        device_.silent = 1;
    }
    // One attempt per exchange: no retry meets a late answer.
    comm_.attempts = 1;
    EXPECT_EQ(ERR_TIMEOUT, Call(TQ205_CMD_STATUS, &strict, &head));
    EXPECT_EQ(1, comm_.timed_out);
    // The device answers this one, but later than the short wait.
    EXPECT_EQ(ERR_TIMEOUT, Call(TQ205_CMD_STATUS, &strict, &head));
    EXPECT_EQ(1, comm_.timed_out);
}

TEST_F(Tq205Link, FullReadOutOfWrappedLog) {
    std::vector<tq205_seed::Sample> expected =
        tq205_seed::SeedWrappedLog(device_, ThermoHygro(), 40, 77);
    uint8_t strict = 0;
    tq205_status_head_t head;
    ASSERT_EQ(0, Call(TQ205_CMD_STATUS, &strict, &head));
    tq205_log_request_t all{1};
    tq205_log_t log;
    ASSERT_EQ(0, tq205_log_init(&log));
    ASSERT_EQ(0, Call(TQ205_CMD_READ_LOG, &all, &log));
    EXPECT_TRUE(tq205_seed::SameSamples(&log.samples, expected));
    tq205_log_free(&log);
    std::lock_guard<std::mutex> guard(device_.Lock());
    EXPECT_LE(129u, device_.frames);
}

}  // namespace
