// The TQ231 command set on its simulator's line, where it differs from the
// TQ241's (what the two do alike is in the ASCII family's meter command
// test).
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/err.h"
#include "common/sys.h"
#include "server/drivers/ascii/tests/ascii_meter_fixture.h"

namespace {

class Tq231Test : public AsciiMeterCommand<Tq231Meter> {
protected:
    // A firmware and a fresh context view of it.
    void Firmware(const char *text, unsigned vs) {
        sim_.SetFirmware(text, vs);
        ASSERT_EQ(0, Call(TQ231_CMD_CLEAR_CACHES, nullptr, nullptr));
        sim_.ClearRequests();
    }
};

TEST_F(Tq231Test, VersionOfBothFirmwareLines) {
    Open();
    struct Case {
        const char *text;
        unsigned vs;
        const char *fr;
        uint8_t accept;
        int result;
        uint8_t expect_vs, precision;
        uint32_t vs_queries, fr_queries;
    } cases[] = {
        {"TQ-231C 38", 25, "0002", 0, 0, 0, 0, 0, 0},  // before 3.09: no VS, no FR
        {"TQ-231E 39", 20, "0002", 0, 0, 20, 1, 1, 1},
        {"TQ-231E 39", 20, "0000", 0, 0, 20, 0, 1, 1},
        {"TQ-231A 41", 19, "0002", 0, 0, 19, 0, 1, 0},
        {"TQ-231D 41", 21, "0002", 0, static_cast<int>(ERR_FIRMWARE_VERSION), 0, 0, 1, 0},
        {"TQ-231D 41", 21, "0002", 1, 0, 21, 1, 1, 1},
        {"TQ-241H 39", 20, "0002", 0, static_cast<int>(ERR_WRONG_DEVICE), 0, 0, 0, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.text) + " VS " + std::to_string(k.vs));
        Firmware(k.text, k.vs);
        sim_.SetRegister("F", k.fr);
        tq231_version_t v{};
        EXPECT_EQ(k.result, Call(TQ231_CMD_GET_VERSION, &k.accept, &v));
        EXPECT_EQ(k.vs_queries, sim_.Count("VS"));
        EXPECT_EQ(k.fr_queries, sim_.Count("FR"));
        if (k.result != 0) continue;
        EXPECT_EQ(k.text[9] - '0', v.minor);
        EXPECT_EQ(k.text[8] - '0', v.major);
        EXPECT_EQ(k.text[6], v.variant);
        EXPECT_EQ(k.expect_vs, v.vs);
        EXPECT_EQ(k.precision, v.precision);
        // Cached until cleared.
        ASSERT_EQ(0, Call(TQ231_CMD_GET_VERSION, nullptr, &v));
        EXPECT_EQ(1u, sim_.Count("VR"));
        EXPECT_EQ(k.expect_vs < TQ231_NEW_FIRMWARE, tq231_old_firmware(&c_));
    }
}

TEST_F(Tq231Test, StatusOfNewFirmware) {
    Open();
    Firmware("TQ-231E 39", 20);
    sim_.SetStatus(0x5, 0x0);  // probe connected, probe error
    sim_.SetValues231(-12345, 0, 0);
    const int32_t stats[5] = {30123, -19999, 0, 0, 5432};
    sim_.SetStatistics231(stats, 1600000000);
    sim_.SetRegister("A", "0001" "FFB1E0" "00C350");  // active, -20000 and 50000
    sim_.SetRegister("I", "001E0283");
    sim_.SetRegister("R", "01");
    sim_.SetRegister("S4", "03");
    sim_.SetRegister("S2", "1807");
    sim_.SetRegister("S1", "BEEF");
    sim_.SetRegister("P3", "01");
    sim_.SetClock(1700000000, 2);
    std::vector<uint8_t> memory(65536, 0xFF);
    for (int p = 0; p < 13; ++p) memory[p * 256] = 0;
    sim_.SetMemory(memory);

    tq231_status_body_t s{};
    ASSERT_EQ(0, Call(TQ231_CMD_GET_STATUS, nullptr, &s));
    EXPECT_EQ((std::array<uint8_t, 8>{0, 0, 0, 0, 1, 0, 1, 1}),
              (std::array<uint8_t, 8>{s.flags[0], s.flags[1], s.flags[2], s.flags[3], s.flags[4], s.flags[5],
                                      s.flags[6], s.flags[7]}));
    const tq231_values_t &v = s.values;
    EXPECT_EQ(-12345, v.t1);
    EXPECT_EQ(0, v.t1_invalid);
    EXPECT_EQ(30123, v.t1_max);
    EXPECT_EQ(-19999, v.t1_min);
    EXPECT_EQ(5432, v.t1_mean);
    EXPECT_EQ(1600000000, v.reset_time);
    EXPECT_EQ(1, v.t2_invalid);
    EXPECT_EQ(1, v.humidity_invalid);
    EXPECT_EQ(0, v.rh);
    EXPECT_EQ(0, v.rh_read);
    EXPECT_EQ(0, v.humidity_kind1);
    EXPECT_EQ((std::array<uint8_t, 4>{1, 1, 1, 1}),
              (std::array<uint8_t, 4>{v.t2_present1, v.t2_present2, v.t2_present3, v.t2_present4}));
    EXPECT_EQ(3, s.probe.version);
    EXPECT_EQ(2024, s.probe.year);
    EXPECT_EQ(7, s.probe.month);
    EXPECT_EQ(0xBEEF, s.probe.serial);
    EXPECT_EQ(1, s.probe.present);
    EXPECT_EQ(1, s.alarms.active);
    EXPECT_EQ(-20000, s.alarms.t1_lower);
    EXPECT_EQ(50000, s.alarms.t1_upper);
    EXPECT_EQ(0, s.alarms.t2_upper);
    EXPECT_EQ(30, s.log_settings.interval);
    EXPECT_EQ((13 * 1000) >> 8, s.log_settings.memory_fill);
    EXPECT_EQ(1700000000u, s.clock.time);
    EXPECT_EQ(2, s.clock.digit);
    EXPECT_EQ(0u, sim_.Count("WR"));

    // Again: flags, values and clock afresh; probe, psychrometer, alarms and
    // log settings from the caches. An error bit or a value out of range
    // marks T1; variant D without a probe too.
    sim_.SetValues231(21000, 0, 0, true);
    ASSERT_EQ(0, Call(TQ231_CMD_GET_STATUS, nullptr, &s));
    for (const char *once : {"VR", "S4", "S2", "S1", "P3", "A0", "IR"}) EXPECT_EQ(1u, sim_.Count(once)) << once;
    for (const char *twice : {"ST", "RR", "TE", "TM", "TR"}) EXPECT_EQ(2u, sim_.Count(twice)) << twice;
    EXPECT_EQ(1, s.values.t1_invalid);
    struct Case {
        const char *version;
        uint8_t high, low;
        int32_t t1;
        uint8_t invalid, present;
    } cases[] = {
        {"TQ-231E 39", 0x4, 0x0, 55000, 0, 1}, {"TQ-231E 39", 0x4, 0x0, 55001, 1, 1},
        {"TQ-231E 39", 0x4, 0x4, 20000, 1, 1},  // low voltage
        {"TQ-231D 39", 0x0, 0x0, 20000, 1, 0},  // D without probe
        {"TQ-231D 39", 0x5, 0x0, 20000, 1, 1},  // D with a probe error
        {"TQ-231D 39", 0x4, 0x0, 20000, 0, 1},
        {"TQ-231A 39", 0x5, 0x0, -20000, 0, 1},  // A has no probe flags
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.version) + " " + std::to_string(k.t1));
        Firmware(k.version, 20);
        sim_.SetStatus(k.high, k.low);
        sim_.SetValues231(k.t1, 0, 0);
        ASSERT_EQ(0, Call(TQ231_CMD_GET_STATUS, nullptr, &s));
        EXPECT_EQ(k.t1, s.values.t1);
        EXPECT_EQ(k.invalid, s.values.t1_invalid);
        EXPECT_EQ(k.present, s.values.t2_present1);
        EXPECT_EQ(k.present, s.values.t2_present4);
        if (k.version[6] == 'A') {
            EXPECT_EQ(0, s.flags[TQ231_FLAG_PROBE_CONNECTED]);
            EXPECT_EQ(0, s.probe.present);
        }
    }
}

TEST_F(Tq231Test, StatusOfOldFirmwareByVariantAndProbe) {
    Open();
    struct Case {
        char variant;
        bool probe;
        uint8_t probe_version;
        bool psychro;
        int16_t rh;
        // expected
        uint8_t second_probe, shown, kinds, rh_read, humidity_invalid, t_invalid, present;
    } cases[] = {
        {'A', false, 0, false, 455, 0, 1, 0, 0, 0, 0, 1},
        {'C', true, 1, false, 455, 0, 1, 0, 0, 0, 0, 1},
        {'C', false, 0, false, 455, 0, 0, 0, 0, 1, 1, 0},
        {'E', false, 0, false, 455, 0, 0, 0, 0, 1, 1, 0},
        {'E', true, 1, false, 455, 0, 0, 0, 0, 0, 0, 1},
        {'E', true, 2, false, 455, 1, 0, 1, 0, 0, 0, 1},
        {'E', true, 2, true, 455, 1, 0, 1, 1, 0, 0, 1},
        {'E', true, 3, false, 455, 1, 0, 1, 1, 0, 0, 1},
        {'E', true, 4, false, 1000, 1, 0, 1, 1, 1, 0, 1},
        {'E', true, 4, false, 0, 1, 0, 1, 1, 1, 0, 1},
        {'D', false, 0, false, 455, 0, 0, 0, 0, 0, 0, 1},
        {'D', true, 3, false, 455, 0, 0, 1, 0, 0, 0, 1},
    };
    const int32_t stats[5] = {30120, -5000, 12340, -1230, 21000};
    sim_.SetStatistics231(stats, 1650000000);
    sim_.SetRegister("A", "01" "FF38" "0BB8" "FC18" "0FA0" "0000" "01F4" "0064" "0320");
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(1, k.variant) + (k.probe ? " probe " : " no probe ") +
                     std::to_string(k.probe_version) + (k.psychro ? " psychro" : ""));
        std::string version = std::string("TQ-231") + k.variant + " 41";
        Firmware(version.c_str(), 12);
        sim_.SetStatus(k.probe ? 0x4 : 0x0, 0x0);
        sim_.SetRegister("S4", std::string("0") + static_cast<char>('0' + k.probe_version));
        sim_.SetRegister("P3", k.psychro ? "01" : "00");
        sim_.SetValues231(21550, -3120, k.rh);
        tq231_status_body_t s{};
        ASSERT_EQ(0, Call(TQ231_CMD_GET_STATUS, nullptr, &s));
        const tq231_values_t &v = s.values;
        EXPECT_EQ(0u, sim_.Count("RR"));
        EXPECT_EQ(0, s.flags[TQ231_FLAG_RESOLUTION]);
        EXPECT_EQ(21550, v.t1);
        EXPECT_EQ(-3120, v.t2);
        EXPECT_EQ(21550 - -3120, v.t1_t2);
        EXPECT_EQ(30120, v.t1_max);
        EXPECT_EQ(-5000, v.t1_min);
        EXPECT_EQ(12340, v.t2_max);
        EXPECT_EQ(-1230, v.t2_min);
        EXPECT_EQ(21000, v.t1_mean);
        EXPECT_EQ(1650000000, v.reset_time);
        EXPECT_EQ(k.t_invalid, v.t1_invalid);
        EXPECT_EQ(k.t_invalid, v.t2_invalid);
        EXPECT_EQ(k.second_probe, v.second_probe);
        EXPECT_EQ(k.present, v.t2_present1);
        EXPECT_EQ(k.present, v.t2_present3);
        EXPECT_EQ(k.shown, v.t2_present2);  // the humidity-shown flag in old records
        EXPECT_EQ(k.kinds, v.humidity_kind1);
        EXPECT_EQ(k.kinds, v.humidity_kind2);
        EXPECT_EQ(k.rh_read, v.rh_read);
        EXPECT_EQ(k.rh_read ? k.rh : 0, v.rh);
        EXPECT_EQ(k.rh_read ? 1u : 0u, sim_.Count("WR"));
        EXPECT_EQ(k.humidity_invalid, v.humidity_invalid);
        // The old alarm form: 0.01 degrees on the wire.
        EXPECT_EQ(1, s.alarms.active);
        EXPECT_EQ(-2000, s.alarms.t1_lower);
        EXPECT_EQ(30000, s.alarms.t1_upper);
        EXPECT_EQ(-10000, s.alarms.t2_lower);
        EXPECT_EQ(40000, s.alarms.t2_upper);
        EXPECT_EQ(0, s.alarms.t1_t2_lower);
        EXPECT_EQ(5000, s.alarms.t1_t2_upper);
        EXPECT_EQ(100, s.alarms.rh_lower);
        EXPECT_EQ(800, s.alarms.rh_upper);
    }
    // A circuit error marks both temperatures and the humidity.
    Firmware("TQ-231A 41", 12);
    sim_.SetStatus(0x0, 0x2);
    tq231_status_body_t s{};
    ASSERT_EQ(0, Call(TQ231_CMD_GET_STATUS, nullptr, &s));
    EXPECT_EQ(1, s.values.t1_invalid);
    EXPECT_EQ(1, s.values.t2_invalid);
    EXPECT_EQ(1, s.values.humidity_invalid);
}

TEST_F(Tq231Test, AlarmsInTheFormOfTheFirmware) {
    Open();
    // Before any version read the new form is used.
    tq231_alarms_t a{};
    a.active = 1;
    a.t1_lower = -40000;
    a.t1_upper = 125000;
    a.t2_upper = 777;
    ASSERT_EQ(0, Call(TQ231_CMD_SET_ALARMS, &a, nullptr));
    EXPECT_EQ("0001" "FF63C0" "01E848", sim_.Register("A"));
    tq231_alarms_t back{};
    ASSERT_EQ(0, Call(TQ231_CMD_GET_ALARMS, nullptr, &back));
    EXPECT_EQ(1, back.active);
    EXPECT_EQ(-40000, back.t1_lower);
    EXPECT_EQ(125000, back.t1_upper);
    EXPECT_EQ(0, back.t2_upper);
    ASSERT_EQ(0, Call(TQ231_CMD_GET_ALARMS, nullptr, &back));
    EXPECT_EQ(1u, sim_.Count("A0"));  // cached

    // Old firmware: eight groups, temperatures in 0.01 degrees.
    Firmware("TQ-231E 41", 10);
    tq231_version_t v{};
    ASSERT_EQ(0, Call(TQ231_CMD_GET_VERSION, nullptr, &v));
    sim_.SetRegister("A", "00" + std::string(32, '0'));
    a = {0, -2000, -327680, 5000, 30000, 327670, -10, 100, 950};
    ASSERT_EQ(0, Call(TQ231_CMD_SET_ALARMS, &a, nullptr));
    EXPECT_EQ("00" "FF38" "0BB8" "8000" "7FFF" "01F4" "FFFF" "0064" "03B6", sim_.Register("A"));
    ASSERT_EQ(0, Call(TQ231_CMD_GET_ALARMS, nullptr, &back));
    EXPECT_EQ(0, back.active);
    EXPECT_EQ(-2000, back.t1_lower);
    EXPECT_EQ(30000, back.t1_upper);
    EXPECT_EQ(-327680, back.t2_lower);
    EXPECT_EQ(327670, back.t2_upper);
    EXPECT_EQ(5000, back.t1_t2_lower);
    EXPECT_EQ(-10, back.t1_t2_upper);
    EXPECT_EQ(100, back.rh_lower);
    EXPECT_EQ(950, back.rh_upper);
}

TEST_F(Tq231Test, SettingsRoundTrip) {
    Open();
    tq231_log_settings_t ls{};
    ls.interval = 60;
    ls.group = 1;
    ls.logging_on = 1;
    ls.overwrite = 1;
    ls.sound = 1;
    ASSERT_EQ(0, Call(TQ231_CMD_SET_LOG_SETTINGS, &ls, nullptr));
    EXPECT_EQ("003C0183", sim_.Register("I"));
    tq231_log_settings_t lb{};
    ASSERT_EQ(0, Call(TQ231_CMD_GET_LOG_SETTINGS, nullptr, &lb));
    EXPECT_EQ(60, lb.interval);
    EXPECT_EQ(1, lb.group);
    EXPECT_EQ(1, lb.logging_on);
    EXPECT_EQ(1, lb.overwrite);
    EXPECT_EQ(1, lb.sound);
    EXPECT_EQ(0, lb.memory_fill);
    // A short interval keeps the 60 s lifetime.
    ls.interval = 5;
    ASSERT_EQ(0, Call(TQ231_CMD_SET_LOG_SETTINGS, &ls, nullptr));
    ASSERT_EQ(0, Call(TQ231_CMD_GET_LOG_SETTINGS, nullptr, &lb));
    ASSERT_EQ(0, Call(TQ231_CMD_GET_LOG_SETTINGS, nullptr, &lb));
    EXPECT_EQ(2u, sim_.Count("IR"));

    // Service settings of new firmware write the P mark.
    tq231_version_t v{};
    ASSERT_EQ(0, Call(TQ231_CMD_GET_VERSION, nullptr, &v));
    tq231_service_settings_t ss{};
    ss.version.variant = 'D';
    ss.version.precision = 0;
    ss.date = {2023, 11};
    ss.serial = 0xBEEF;
    ss.clock_correction = -12;
    ASSERT_EQ(0, Call(TQ231_CMD_SET_SERVICE, &ss, nullptr));
    EXPECT_EQ("D", sim_.Register("V"));
    EXPECT_EQ("0000", sim_.Register("F"));
    EXPECT_EQ("170B", sim_.Register("D"));
    EXPECT_EQ("BEEF", sim_.Register("S"));
    EXPECT_EQ("FFF4", sim_.Register("C"));
    ASSERT_EQ(0, Call(TQ231_CMD_GET_VERSION, nullptr, &v));
    EXPECT_EQ(2u, sim_.Count("VR"));  // dropped by "VW"
    EXPECT_EQ('D', v.variant);
    EXPECT_EQ(0, v.precision);
    tq231_date_t date{};
    ASSERT_EQ(0, Call(TQ231_CMD_GET_DATE, nullptr, &date));
    EXPECT_EQ(2023, date.year);
    EXPECT_EQ(11, date.month);
    uint16_t serial = 0;
    ASSERT_EQ(0, Call(TQ231_CMD_GET_SERIAL, nullptr, &serial));
    EXPECT_EQ(0xBEEF, serial);
    int16_t correction = 0;
    ASSERT_EQ(0, Call(TQ231_CMD_GET_CLOCK_CORRECTION, nullptr, &correction));
    EXPECT_EQ(-12, correction);
    // Old firmware sends no "FW".
    Firmware("TQ-231E 41", 12);
    ASSERT_EQ(0, Call(TQ231_CMD_GET_VERSION, nullptr, &v));
    ss.version.precision = 1;
    ASSERT_EQ(0, Call(TQ231_CMD_SET_SERVICE, &ss, nullptr));
    EXPECT_EQ(0u, sim_.Count("FW"));

    // Probe service settings.
    tq231_probe_settings_t probe{};
    probe.version = 4;
    probe.serial = 0x1234;
    ASSERT_EQ(0, Call(TQ231_CMD_SET_PROBE, &probe, nullptr));
    EXPECT_EQ((std::vector<std::string>{"S304:"}), Of("S3"));
    EXPECT_EQ("04", sim_.Register("S4"));
    EXPECT_EQ("1234", sim_.Register("S1"));

    // Psychrometer.
    tq231_psychro_t psy{1, 0x0321};
    ASSERT_EQ(0, Call(TQ231_CMD_SET_PSYCHRO, &psy, nullptr));
    EXPECT_EQ("0321", sim_.Register("P1"));
    EXPECT_EQ("01", sim_.Register("P3"));
    psy = {};
    ASSERT_EQ(0, Call(TQ231_CMD_GET_PSYCHRO, nullptr, &psy));
    EXPECT_EQ(1, psy.active);
    EXPECT_EQ(0x0321, psy.constant);
    psy = {0, 7};
    ASSERT_EQ(0, Call(TQ231_CMD_SET_PSYCHRO, &psy, nullptr));
    EXPECT_EQ("00", sim_.Register("P3"));

    // Power-off and resolution.
    tq231_settings_t off{1, 15};
    ASSERT_EQ(0, Call(TQ231_CMD_SET_SETTINGS, &off, nullptr));
    EXPECT_EQ("0F", sim_.Register("O"));
    off = {};
    ASSERT_EQ(0, Call(TQ231_CMD_GET_SETTINGS, nullptr, &off));
    EXPECT_EQ(1, off.enabled);
    EXPECT_EQ(15, off.minutes);
    uint8_t resolution = 1;
    ASSERT_EQ(0, Call(TQ231_CMD_SET_RESOLUTION, &resolution, nullptr));
    EXPECT_EQ("01", sim_.Register("R"));

    ASSERT_EQ(0, Call(TQ231_CMD_CLEAR_MEMORY, nullptr, nullptr));
    ASSERT_EQ(0, Call(TQ231_CMD_RESET_STATISTICS, nullptr, nullptr));
    ASSERT_EQ(0, Call(TQ231_CMD_STORE_CHECKSUM, nullptr, nullptr));
    ASSERT_EQ(0, Call(TQ231_CMD_STORE_PROBE_CHECKSUM, nullptr, nullptr));
    ASSERT_EQ(0, Call(TQ231_CMD_MEMORY_TEST, nullptr, nullptr));
    sim_.SetMemoryTest('F');
    EXPECT_EQ(static_cast<int>(ERR_UNKNOWN), Call(TQ231_CMD_MEMORY_TEST, nullptr, nullptr));
    EXPECT_EQ(ERR_INVALID_PARAMETER, Call(TQ231_CMD_SET_PROBE, nullptr, nullptr));
    EXPECT_EQ(ERR_INVALID_PARAMETER, Call(13, nullptr, nullptr));
}

TEST_F(Tq231Test, ClockAndDaylightDigit) {
    Open();
    // New firmware (and no version read yet): digit 2.
    tq231_clock_t summer{1688212800, 0, 0};  // 2023-07-01 12:00 UTC
    ASSERT_EQ(0, Call(TQ231_CMD_SET_TIME, &summer, nullptr));
    EXPECT_EQ(1688212800u, sim_.Clock());
    EXPECT_EQ(2, sim_.ClockDigit());
    EXPECT_EQ("TW2C32D1C02:", Of("TW").back());
    // The oldest firmware: 1 while the computer is at most an hour off UTC.
    Firmware("TQ-231C 38", 0);
    tq231_version_t v{};
    ASSERT_EQ(0, Call(TQ231_CMD_GET_VERSION, nullptr, &v));
    ASSERT_EQ(0, Call(TQ231_CMD_SET_TIME, &summer, nullptr));
    const bool near = static_cast<uint16_t>(time_utc_offset()) <= 3600;
    EXPECT_EQ(near ? 1 : 0, sim_.ClockDigit());
    tq231_clock_t early{946684799, 0, 0};
    EXPECT_EQ(ERR_INVALID_PARAMETER, Call(TQ231_CMD_SET_TIME, &early, nullptr));

    // The daylight digit: the device's own time plus one second.
    sim_.SetClock(1700000000, 0);
    uint8_t digit = 1;
    ASSERT_EQ(0, Call(TQ231_CMD_SET_DAYLIGHT, &digit, nullptr));
    EXPECT_EQ(1700000001u, sim_.Clock());
    EXPECT_EQ(1, sim_.ClockDigit());
    digit = 10;
    EXPECT_EQ(ERR_INVALID_PARAMETER, Call(TQ231_CMD_SET_DAYLIGHT, &digit, nullptr));
}

TEST_F(Tq231Test, CalibrationBlocksGoOutInReverse) {
    Open();
    tq231_panel_calibration_t panel{};
    for (int i = 0; i < 64; ++i) panel.bytes[i] = static_cast<uint8_t>(0xA0 + i);
    ASSERT_EQ(0, Call(TQ231_CMD_SET_CALIBRATION, &panel, nullptr));
    auto writes = Of("M2");
    ASSERT_EQ(64u, writes.size());
    EXPECT_EQ("M200DF:", writes.front());
    tq231_panel_calibration_t panel_back{};
    ASSERT_EQ(0, Call(TQ231_CMD_GET_CALIBRATION, nullptr, &panel_back));
    // The meter reads its highest address first: the block comes back as written.
    EXPECT_EQ(0, memcmp(panel.bytes, panel_back.bytes, 64));

    tq231_version_t v{};
    ASSERT_EQ(0, Call(TQ231_CMD_GET_VERSION, nullptr, &v));
    progress_.values.clear();
    tq231_probe_calibration_t probe{};
    for (int i = 0; i < 48; ++i) probe.bytes[i] = static_cast<uint8_t>(i * 5);
    ASSERT_EQ(0, Call(TQ231_CMD_SET_PROBE_CALIBRATION, &probe, nullptr));
    writes = Of("M3");
    ASSERT_EQ(48u, writes.size());
    EXPECT_EQ("M300EB:", writes.front());  // address 0 gets block byte 47
    EXPECT_EQ("M32F00:", writes.back());
    auto device = sim_.ProbeCalibration();
    for (int i = 0; i < 48; ++i) EXPECT_EQ(probe.bytes[47 - i], device[i]);
    auto values = progress_.Values();
    ASSERT_EQ(48u, values.size());
    EXPECT_EQ(0, values.front());
    EXPECT_EQ((47 * 1000 / 48 + 5) / 10, values.back());
    tq231_probe_calibration_t back{};
    ASSERT_EQ(0, Call(TQ231_CMD_GET_PROBE_CALIBRATION, nullptr, &back));
    EXPECT_EQ(0, memcmp(probe.bytes, back.bytes, 48));
    // A completed writing dropped the version.
    ASSERT_EQ(0, Call(TQ231_CMD_GET_VERSION, nullptr, &v));
    EXPECT_EQ(2u, sim_.Count("VR"));

    // A writing that fails ends at once with the version dropped.
    SimAsciiFaults silent;
    silent.ignore = -1;
    sim_.SetFaults(silent);
    c_.base.attempts = 1;
    sim_.ClearRequests();
    EXPECT_EQ(ERR_TIMEOUT, Call(TQ231_CMD_SET_PROBE_CALIBRATION, &probe, nullptr));
    EXPECT_EQ(1u, sim_.Count("M3"));
    EXPECT_EQ(0, c_.version_valid);
}

TEST_F(Tq231Test, LogEqualsTheSeeds) {
    Open();
    std::vector<Tq231Block> blocks = {
        Tq231Block{1, true, true, true, 0, 1690000000, 60, tq231_series(300, -30000, 70)},
        Tq231Block{2, false, false, false, 1, 1690100000, 10, tq231_series(900, 2000, -3)},
        Tq231Block{3, false, true, false, 0, 1690200000, 600, {{8191, -8192, 0}, {kTq231None, 100, 0}, {100, kTq231None, 0}}},
        Tq231Block{4, true, false, true, 1, 1690300000, 5, {{2097151, 0, 0x7FFF}, {-2097152, 0, 450}, {kTq231None, 0, 999}}},
    };
    sim_.SetMemory(tq231_image_of(blocks));
    auto log = std::make_unique<tq231_log_t>();
    ASSERT_EQ(0, Call(TQ231_CMD_GET_LOG, nullptr, log.get()));
    tq231_expect_log(blocks, *log);
    // The pages in use, then three empty ones.
    uint32_t used = 0;
    while (sim_.Memory()[used * 256] != 0xFF) ++used;
    EXPECT_EQ(used + 3, sim_.Count("MR"));

    // An empty log: only the alarms.
    sim_.SetMemory(std::vector<uint8_t>(65536, 0xFF));
    ASSERT_EQ(0, Call(TQ231_CMD_GET_LOG, nullptr, log.get()));
    EXPECT_EQ(0, log->t1_count + log->t2_count + log->t1_t2_count + log->rh_count + log->event_count);
}

TEST_F(Tq231Test, FaultsOfTheLine) {
    Open();
    uint16_t serial = 0;
    // A byte that arrives late inside an answer is a transmission error here.
    SimAsciiFaults late;
    late.late_byte = 1;
    sim_.SetFaults(late);
    c_.base.attempts = 1;
    EXPECT_EQ(ERR_INVALID_DATA, Call(TQ231_CMD_GET_SERIAL, nullptr, &serial));
    Drain();
    c_.base.attempts = 4;
    SimAsciiFaults bad;
    bad.bad_crc = 2;
    sim_.SetFaults(bad);
    ASSERT_EQ(0, Call(TQ231_CMD_GET_SERIAL, nullptr, &serial));
    EXPECT_EQ(0x04D2, serial);
    // A query that fails for good drops every cache.
    tq231_alarms_t a{};
    ASSERT_EQ(0, Call(TQ231_CMD_GET_ALARMS, nullptr, &a));
    tq231_version_t v{};
    ASSERT_EQ(0, Call(TQ231_CMD_GET_VERSION, nullptr, &v));
    SimAsciiFaults silent;
    silent.ignore = 1;
    sim_.SetFaults(silent);
    c_.base.attempts = 1;
    EXPECT_EQ(ERR_TIMEOUT, Call(TQ231_CMD_GET_SERIAL, nullptr, &serial));
    ASSERT_EQ(0, Call(TQ231_CMD_GET_ALARMS, nullptr, &a));
    EXPECT_EQ(2u, sim_.Count("A0"));
    ASSERT_EQ(0, Call(TQ231_CMD_GET_VERSION, nullptr, &v));
    EXPECT_EQ(2u, sim_.Count("VR"));
    // Wrong page echoes end the log read-out with 13.
    SimTq241Faults echo;
    echo.page_echo = 5;
    sim_.SetFaults241(echo);
    auto log = std::make_unique<tq231_log_t>();
    EXPECT_EQ(ERR_INVALID_DATA, Call(TQ231_CMD_GET_LOG, nullptr, log.get()));
}

}  // namespace
