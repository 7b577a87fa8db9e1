/*
 * Exercises the tq251v2 driver against a simulated meter, and its log decoder against memory
 * images built by hand. A line test sets registers, values, memory or faults in sim_, calls Open
 * and then sends commands through Call; it checks the decoded structures, the requests the meter
 * received and the cache fields in c_. Caches and the request list live on through a test, so the
 * order of calls matters, and ClearRequests marks where counting restarts. For the log, image_of
 * turns Blocks into page images, which are read over the line or handed straight to
 * tq251v2_log_decode through Decoded. Values the meter does not store, such as dew point or air
 * density, are compared with formulas coded here separately.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/err.h"
#include "server/drivers/ascii/ascii_driver.h"
#include "server/drivers/ascii/tests/ascii_fixture.h"
#include "server/drivers/tq251/tests/plausible_values.h"
#include "server/drivers/tq251/tq251v2_comm.h"
#include "server/tests/test_util.h"
#include "sim/sim_tq251.h"

namespace {

// Unix time of 2000-01-01 00:00 UTC. Log headers count seconds from here, so image_of subtracts it
// and the decoder has to add it back.
constexpr uint32_t kEpoch2000 = 946684800;
// The decoder gives this one mark for a missing value in each channel. In memory the mark depends
// on the form: image_of writes 0x400000 for the 3-byte temperature, 15000 for the 2-byte one and
// 0x4000 for the other quantities.
constexpr int32_t kNone = 0x7FFFFFFF;
// Channel indices as used in the status arrays, the alarm limits, the logged flags and the log
// channels. The order differs from that inside a Block's set, where temperature comes before
// pressure, so the two must not be mixed.
enum { P = 0, T = 1, V = 2, F = 3, RH = 4, DEW = 5, WET = 6, DENSITY = 7, RATIO = 8, ALT = 9, CHILL = 10 };

// One header of the log memory and its sample sets: per set the values of
// temperature, pressure, altitude, humidity, air speed and air flow as the
// decoding gives them (kNone: the no-value mark).
struct Block {
    // The group takes the low bits of the header word, from bit 4 down, and must stay below 32:
    // bit 5 already announces air flow.
    uint8_t group = 0, flag = 0;
    // Which quantities each set holds. The values of the others are still listed in sets, but
    // image_of skips them. With wide, temperature takes 3 bytes in 0.01 degrees, otherwise 2 bytes
    // in 0.1 degrees.
    bool t = false, wide = true, p = false, alt = false, rh = false, v = false, f = false;
    uint32_t time = kEpoch2000 + 1000;
    uint16_t interval = 60;
    std::vector<std::array<int32_t, 6>> sets;
};

// Writes the blocks as the meter would, starting at first_page. Memory is 2048 pages of 1024
// bytes; byte 0 of a page becomes 0 once the page is in use and data starts at byte 1. Untouched
// bytes stay 0xFF, which is how a blank page is told from a used one.
std::vector<uint8_t> image_of(const std::vector<Block> &blocks, uint32_t first_page = 0) {
    std::vector<uint8_t> image(SimTq251v2::kMemorySize, 0xFF);
    uint32_t page = first_page, pos = 1;
    image[page * 1024] = 0;
    // Moves to the next page when n bytes no longer fit, so a header or a set is never split.
    // After page 2047 it goes on at page 0. The rest of the old page stays 0xFF.
    auto room = [&](uint32_t n) {
        if (pos + n <= 1024) return;
        page = (page + 1) % 2048;
        pos = 1;
        image[page * 1024] = 0;
    };
    // Checks no bounds itself: room must have been called with the full size of the item first, or
    // the bytes would run into the next page's first byte.
    auto put = [&](uint32_t b) { image[page * 1024 + pos++] = static_cast<uint8_t>(b); };
    for (const Block &b : blocks) {
        room(8);
        // Bit 15 marks a header. Sample values are masked so that their first byte stays below
        // 0x80, which keeps the two apart. Temperature in wide form with humidity in group 2 gives
        // 0x8000 + 0x2000 + 0x400 + 0x200 + 2 = 0xA602.
        const uint32_t word = 0x8000 | b.flag << 14 | b.t << 13 | b.p << 12 | b.alt << 11 | b.wide << 10 | b.rh << 9 |
                              b.v << 7 | b.f << 5 | b.group;
        put(word >> 8);
        put(word & 0xFF);
        const uint32_t t = b.time - kEpoch2000;
        for (int shift : {24, 16, 8, 0}) put(t >> shift & 0xFF);
        put(b.interval >> 8);
        put(b.interval & 0xFF);
        // The order here is the order of the values in a set, and it must match both the arrays in
        // Block::sets and the decoder.
        const bool logged[6] = {b.t, b.p, b.alt, b.rh, b.v, b.f};
        uint32_t size = 0;
        // Six quantities with the wide temperature make 3 + 5 * 2 = 13 bytes, so a page without a
        // header holds 78 sets (1014 of 1023 bytes).
        for (int q = 0; q < 6; ++q) size += logged[q] ? (q == 0 && b.wide ? 3 : 2) : 0;
        for (const auto &s : b.sets) {
            room(size);
            for (int q = 0; q < 6; ++q) {
                if (!logged[q]) continue;
                const int32_t x = s[static_cast<size_t>(q)];
                if (q == 0 && b.wide) {
                    // Two's complement in 22 bits: -20.00 degrees is -2000 and becomes 0x3FF830,
                    // written as 3F F8 30. The no-value mark is the next bit up, so no masked
                    // value can collide with it.
                    uint32_t raw = x == kNone ? 0x400000 : static_cast<uint32_t>(x) & 0x3FFFFF;
                    put(raw >> 16);
                    put(raw >> 8 & 0xFF);
                    put(raw & 0xFF);
                } else if (q == 0) {
                    // Here the no-value mark lies inside the 15-bit range, so a real reading of
                    // 15000 cannot be expressed; 14999 is the nearest value below it.
                    uint32_t raw = x == kNone ? 15000 : static_cast<uint32_t>(x) & 0x7FFF;
                    put(raw >> 8);
                    put(raw & 0xFF);
                } else {
                    // Fourteen bits, whose sign depends on the quantity. Altitude -2 becomes
                    // 0x3FFE and is read back as negative, while pressure 10500 becomes 0x2904 and
                    // must be read as unsigned, being above 8191.
                    uint32_t raw = x == kNone ? 0x4000 : static_cast<uint32_t>(x) & 0x3FFF;
                    put(raw >> 8);
                    put(raw & 0xFF);
                }
            }
        }
    }
    return image;
}

struct Log : ascii_owned_lists<tq251v2_log_t, &tq251v2_log_t::records> {
    // Copies one channel into a vector for indexing. j is an index from the enum above, not a
    // position in a Block's set.
    std::vector<tq251_sample_t> Channel(int j) const { return list_items<tq251_sample_t>(log.channels[j]); }
};

// Independent references for moist air, from the published formulas, not
// from the conversions under test. Temperatures in degrees C. Below 0 the
// instruments take the humidity over ice, and the dew point is a frost point.
double vapour_pressure_hpa(double t) {  // Buck (1996), over water
    return 6.1121 * std::exp((18.678 - t / 234.5) * (t / (257.14 + t)));
}
double dew_point_ref(double t, double rh) {  // Magnus: water (Alduchov and Eskridge), ice (Sonntag)
    const double a = t < 0 ? 22.46 : 17.625, b = t < 0 ? 272.62 : 243.04;
    // Sum of the logarithm of the relative humidity and the Magnus exponent at t; the return line
    // solves for the temperature with that exponent. At 20 degrees and 50 % it is -0.693 + 1.340 =
    // 0.647, giving 9.3 degrees. At 100 % the logarithm is 0 and t itself comes back. rh must be
    // above 0.
    const double g = std::log(rh / 100.0) + a * t / (b + t);
    return b * g / (a - g);
}
// The psychrometer equation e = e_w(Tw) - A p (T - Tw), solved by bisection,
// with the coefficient A = 0.00073 / K of the instruments at 1013.25 hPa.
// (With the aspirated coefficient 0.00066 the published figure for 20
// degrees and 50 % is 13.7-13.8 degrees; 0.00073 gives 14.1.)
double wet_bulb_ref(double t, double rh) {
    // The air pressure is fixed at 1013.25 hPa, whatever the pressure of the case, so ap is about
    // 0.74 hPa per degree.
    const double e = vapour_pressure_hpa(t) * rh / 100.0, ap = 0.00073 * 1013.25;
    double low = -60, high = t;
    for (int i = 0; i < 100; ++i) {
        const double mid = (low + high) / 2;
        // The left side rises with mid, so a result above e means that the root lies lower. At mid
        // = t it equals the saturation pressure, which is at least e for humidities up to 100 %,
        // so t is a valid upper bound.
        if (vapour_pressure_hpa(mid) - ap * (t - mid) > e) high = mid;
        else low = mid;
    }
    return (low + high) / 2;
}
double mixing_ratio_ref(double t, double rh, double p_hpa) {  // g/kg
    const double e = vapour_pressure_hpa(t) * rh / 100.0;
    // At 20 degrees, 50 % and 1013.2 hPa, e is about 11.7 hPa, and 621.945 * 11.7 / 1001.5 gives
    // 7.3 g/kg.
    return 621.945 * e / (p_hpa - e);
}
double density_ref(double t, double rh, double p_hpa) {  // kg/m3, dry air and vapour as ideal gases
    // Percent times hPa is already Pa, since one percent of 1 hPa is 1 Pa: 23.4 hPa at 50 % is
    // about 1170 Pa. This is why the division by 100 of the other formulas is absent.
    const double e = vapour_pressure_hpa(t) * rh;  // Pa
    const double tk = t + 273.15;
    return (p_hpa * 100.0 - e) / (287.058 * tk) + e / (461.495 * tk);
}
double wind_chill_ref(double t, double v) {  // Siple and Passel, v in m/s
    // In still air the factor is 0.474, not 1, so the result can lie above the air temperature: 10
    // degrees at 0 m/s gives 33 - 23 * 0.474 = 22.1.
    return 33 + (t - 33) * (0.474 + 0.454 * std::sqrt(v) - 0.0454 * v);
}

// Fixture for the tests that go over the simulated line. Each test gets its own simulators and
// driver state, but calls Open itself, so that it can choose the device first.
class Tq251v2Test : public AsciiLineTest {
protected:
    void SetUp() override {
        AsciiLineTest::SetUp();
        controls_.Set([](qvxs_test_controls_t &c) { c.ascii.page_echo_pause_ms = 1; });
        // The status test expects this very time back, both as the meter's clock and as the time
        // of the last statistics reset.
        sim_.SetClock(1700000000, 0);
    }
    void Open(SimDevice *device = nullptr) {
        // c_ has no initialiser, so this is what starts the caches and their valid marks at zero.
        // Without it a stale mark could make the driver answer without asking the meter.
        memset(&c_, 0, sizeof c_);
        Connect(device != nullptr ? device : &sim_, &c_.base, &tq251v2_member, true);
    }
    // Sends one driver command and returns its error code, 0 for success. The request has one
    // untyped input pointer that is not const, hence the cast; in and out must point to the types
    // that belong to the command, or be null where it has none.
    int Call(uint32_t command, const void *in, void *out) {
        qvxs_comm_request_t r{command, const_cast<void *>(in), out, ProgressLog::Callback, &progress_};
        return tq251v2_comm_call(&c_, &r);
    }
    // Returns the requests that start with the two-letter command, oldest first, since the last
    // ClearRequests. Index 0 is therefore the first one sent, not the latest.
    std::vector<std::string> Of(const char *command) {
        std::vector<std::string> out;
        for (const std::string &r : sim_.Requests())
            if (r.compare(0, 2, command) == 0) out.push_back(r);
        return out;
    }

    SimTq251v2 sim_;
    SimTq251 v1_;  // the other generation on the line
    tq251v2_comm_t c_;
};

TEST_F(Tq251v2Test, VersionRecordAndItsChecks) {
    Open();
    EXPECT_EQ(460800u, LineBaud());
    tq251v2_version_t v{};
    ASSERT_EQ(0, Call(TQ251V2_CMD_GET_VERSION, nullptr, &v));
    EXPECT_EQ(1234, v.serial);
    EXPECT_EQ(2022, v.panel_year);
    EXPECT_EQ(3, v.panel_month);
    EXPECT_EQ(2023, v.year2);
    EXPECT_EQ(5, v.month2);
    EXPECT_EQ(251, v.model);
    EXPECT_EQ(1, v.bluetooth);
    EXPECT_EQ(2005, v.firmware);
    EXPECT_EQ(20, v.generation);
    EXPECT_EQ(1, c_.version_valid);

    // Generation 10 is refused even with accept set, 21 passes only with it, and 20 needs no
    // consent.
    struct Case {
        uint32_t generation;
        uint8_t accept;
        int result;
    } cases[] = {{10, 1, ERR_OTHER_TYPE}, {21, 0, ERR_FIRMWARE_VERSION}, {21, 1, 0}, {20, 0, 0}};
    for (const Case &k : cases) {
        sim_.SetGeneration(k.generation);
        EXPECT_EQ(k.result, Call(TQ251V2_CMD_GET_VERSION, &k.accept, &v)) << k.generation;
    }
    // Same layout as the values checked above: 04D2 is serial 1234, 1603 is March 2022 (0x16 = 22)
    // and 0014 is generation 20. Only the model differs, 00F6 = 246 instead of 251, so the
    // generation cannot be the reason for the error.
    sim_.SetRegister("SR", "04D2" "1603" "1705" "00F6" "08" "07D5" "0014");
    EXPECT_EQ(ERR_WRONG_DEVICE, Call(TQ251V2_CMD_GET_VERSION, nullptr, &v));
    // A number that is not one of the driver's commands must be refused, not sent on.
    EXPECT_EQ(ERR_INVALID_PARAMETER, Call(12, nullptr, nullptr));
}

// What the simulated meter measures is what a meter in a room gives: each
// channel in its quantity's range, between its minimum and maximum, and a
// charged battery.
TEST_F(Tq251v2Test, SimulatedReadingsArePlausible) {
    Open();
    // Pressure 0.1 hPa, temperature 0.01 °C, speed 0.01 m/s, flow, RH 0.1 %,
    // dew point and wet-bulb 0.1 °C, density 0.0001 kg/m³, mixing ratio
    // 0.01 g/kg, altitude m, wind chill 0.01 °C.
    const PlausibleRange ranges[11] = {{9000, 10800}, {1000, 3500}, {0, 500}, {0, 1000}, {100, 950}, {-200, 300},
                    {-100, 350},   {10000, 13500}, {0, 3000}, {-500, 1500}, {-1000, 3500}};
    tq251v2_status_body_t s{};
    ASSERT_EQ(0, Call(TQ251V2_CMD_GET_STATUS, nullptr, &s));
    ExpectPlausible(ranges, s.values);
    EXPECT_LT(0, s.flags.status);
    EXPECT_GE(100, s.flags.status);
}

TEST_F(Tq251v2Test, StatusBody) {
    Open();
    // The arguments are current, minimum, average and maximum. Temperature is given in 32 bits
    // here, so a minimum of 123456 must survive without being cut to 16 bits.
    sim_.SetValues(T, 0xFFFFF830, 0x0001E240, 2100, 2600);  // -20.00, 1234.56
    // A signed 16-bit value, 0xFFF6 = -10. The pressure below also has its top bit set but must
    // stay positive, 0xF000 = 61440, so the decoding has to choose the sign by channel.
    sim_.SetValues(DEW, 0xFFF6, 1, 2, 3);
    sim_.SetValues(P, 0xF000, 9900, 10000, 10200);
    sim_.SetValues(WET, 1600, 1601, 1602, 1603);
    sim_.SetValues(CHILL, 2000, 2001, 2002, 2003);
    // Two bit masks by channel index. 0x4FF sets bits 0 to 7 and 10, so mixing ratio and altitude
    // are absent; 0x12 sets bits 1 and 4, the errors of temperature and humidity.
    sim_.SetRegister("TA", "000004FF" "00000012");
    tq251v2_status_body_t s{};
    ASSERT_EQ(0, Call(TQ251V2_CMD_GET_STATUS, nullptr, &s));
    EXPECT_EQ(-2000, s.values.current[T]);
    EXPECT_EQ(123456, s.values.min[T]);
    EXPECT_EQ(2100, s.values.average[T]);
    EXPECT_EQ(2600, s.values.max[T]);
    EXPECT_EQ(-10, s.values.current[DEW]);
    EXPECT_EQ(0xF000, s.values.current[P]);  // unsigned
    EXPECT_EQ(1600 + 3, s.values.max[WET]);
    EXPECT_EQ(2000 + 2, s.values.average[CHILL]);
    const uint8_t present[11] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1};
    const uint8_t errors[11] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0};
    for (int j = 0; j < 11; ++j) {
        EXPECT_EQ(present[j], s.values.present[j]) << j;
        EXPECT_EQ(errors[j], s.values.error[j]) << j;
    }
    EXPECT_EQ(1700000000u, s.values.reset_time);
    EXPECT_EQ(0x0102, s.values.further);
    EXPECT_EQ(1, s.flags.flag[TQ251V2_PROBE_CONNECTED]);
    EXPECT_EQ(1, s.probe.present);
    EXPECT_EQ(0x123, s.probe.serial);
    EXPECT_EQ(4, s.probe.type);
    EXPECT_EQ(2, s.probe.subversion);
    EXPECT_EQ(2023, s.probe.temperature_year);
    EXPECT_EQ(5, s.probe.speed_month);
    EXPECT_EQ(10, s.settings.power_off_minutes);
    EXPECT_EQ(1, s.settings.power_off);
    EXPECT_EQ(1, s.settings.resolution);
    EXPECT_EQ(5, s.settings.backlight_minutes);
    EXPECT_EQ(10145u, s.settings.sea_level_pressure);
    EXPECT_EQ(100u, s.settings.cross_section);
    EXPECT_EQ(1, s.alarms.active);
    EXPECT_EQ(1, s.alarms.low_triggered[0]);
    EXPECT_EQ(1, s.alarms.low_triggered[1]);
    EXPECT_EQ(60, s.log_settings.interval);
    EXPECT_EQ(1, s.log_settings.logged[10]);
    EXPECT_EQ(100, s.log_settings.memory_fill);
    EXPECT_EQ(1700000000u, s.clock.time);

    // Bits 0-8, 10, 11, 13, 15, 16, 17 of the status word; low voltage marks
    // every value as erroneous; without a probe the probe-calibration error
    // goes and "S1" is not asked.
    sim_.SetRegister("ST", "0003DFFF" "5A");
    // Drops the requests of the first status call, so that the list compared below holds only
    // those of the second one.
    sim_.ClearRequests();
    ASSERT_EQ(0, Call(TQ251V2_CMD_GET_STATUS, nullptr, &s));
    // The two zeros have different causes. Entry 11 is bit 13, which is clear in 0x3DFFF. Entry 4
    // is bit 4, which is set in the word but suppressed because no probe is connected.
    const uint8_t flags[15] = {1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1};
    for (int i = 0; i < 15; ++i) EXPECT_EQ(flags[i], s.flags.flag[i]) << i;
    EXPECT_EQ(0x5A, s.flags.status);
    for (int j = 0; j < 11; ++j) EXPECT_EQ(1, s.values.error[j]) << j;
    EXPECT_EQ(0, s.probe.present);
    std::vector<std::string> want = {"ST:", "TA:", "TR:"};
    EXPECT_EQ(want, sim_.Requests());  // the rest from the caches
}

TEST_F(Tq251v2Test, LogSettingsCacheLifeFollowsTheInterval) {
    Open();
    tq251v2_log_settings_t l{};
    ASSERT_EQ(0, Call(TQ251V2_CMD_GET_LOG_SETTINGS, nullptr, &l));
    ASSERT_EQ(0, Call(TQ251V2_CMD_GET_LOG_SETTINGS, nullptr, &l));
    EXPECT_EQ(1u, sim_.Count("IR"));
    // Aged past 20 s: kept at a 60 s interval, read again at 10 s.
    c_.log_settings_time -= 25;
    ASSERT_EQ(0, Call(TQ251V2_CMD_GET_LOG_SETTINGS, nullptr, &l));
    EXPECT_EQ(1u, sim_.Count("IR"));
    // Changes the cached copy, not the meter. The entry is still 25 s old, so only the shorter
    // interval can cause the new read, which then brings back the meter's own interval and a fresh
    // time.
    c_.log_settings.interval = 10;
    ASSERT_EQ(0, Call(TQ251V2_CMD_GET_LOG_SETTINGS, nullptr, &l));
    EXPECT_EQ(2u, sim_.Count("IR"));
    // Setting the stored time back replaces waiting. At 61 s the entry is too old even for a 60 s
    // interval.
    c_.log_settings_time -= 61;
    ASSERT_EQ(0, Call(TQ251V2_CMD_GET_LOG_SETTINGS, nullptr, &l));
    EXPECT_EQ(3u, sim_.Count("IR"));
}

TEST_F(Tq251v2Test, SettingsRoundTrip) {
    Open();
    tq251v2_version_t version{};
    // Fills the version cache, so that the check after SET_SERVICE shows it being dropped and not
    // merely never filled.
    ASSERT_EQ(0, Call(TQ251V2_CMD_GET_VERSION, nullptr, &version));
    tq251v2_alarms_t a{};
    a.active = 1;
    a.low[T] = -1500;
    a.high[P] = 10600;
    a.high[CHILL] = -20;
    ASSERT_EQ(0, Call(TQ251V2_CMD_SET_ALARMS, &a, nullptr));
    // The active byte, then low and high limit by channel: pressure 0 and 0x2968 = 10600,
    // temperature 0xFA24 = -1500 and 0. The range starts at 2 to leave out the command letters.
    EXPECT_EQ("01" "0000" "2968" "FA24" "0000", Of("A1")[0].substr(2, 18));
    tq251v2_alarms_t back{};
    ASSERT_EQ(0, Call(TQ251V2_CMD_GET_ALARMS, nullptr, &back));
    EXPECT_EQ(-1500, back.low[T]);
    EXPECT_EQ(10600, back.high[P]);
    EXPECT_EQ(-20, back.high[CHILL]);
    // The structure sent had zeros here, so the 1 can only come from the meter: writing limits
    // does not reset which alarms have gone off.
    EXPECT_EQ(1, back.low_triggered[0]);  // the device's flags stay

    tq251v2_settings_t s{};
    s.power_off_minutes = 30;
    s.resolution = 0;
    s.backlight_minutes = 2;
    s.sea_level_pressure = 10250;
    s.cross_section = 0x1234;
    ASSERT_EQ(0, Call(TQ251V2_CMD_SET_SETTINGS, &s, nullptr));
    std::vector<std::string> order;
    for (const std::string &r : sim_.Requests()) order.push_back(r.substr(0, 2));
    // Earlier commands are still in the list, so only its end is compared. One SET_SETTINGS must
    // send these five writes in this order.
    std::vector<std::string> tail(order.end() - 5, order.end());
    EXPECT_EQ((std::vector<std::string>{"RW", "OW", "OL", "WP", "WK"}), tail);
    tq251v2_settings_t sb{};
    ASSERT_EQ(0, Call(TQ251V2_CMD_GET_SETTINGS, nullptr, &sb));
    EXPECT_EQ(30, sb.power_off_minutes);
    EXPECT_EQ(0, sb.resolution);
    EXPECT_EQ(2, sb.backlight_minutes);
    EXPECT_EQ(10250u, sb.sea_level_pressure);
    EXPECT_EQ(0x1234u, sb.cross_section);

    tq251v2_log_settings_t l{};
    l.interval = 30;
    l.group = 4;
    l.logging_on = 1;
    l.sound = 1;
    l.logged[T] = l.logged[RH] = l.logged[CHILL] = 1;
    ASSERT_EQ(0, Call(TQ251V2_CMD_SET_LOG_SETTINGS, &l, nullptr));
    // 001E is the interval of 30 s, 04 the group, 81 holds the two switches, and 0412 is the mask
    // of logged channels: bits 1, 4 and 10 for temperature, humidity and wind chill.
    EXPECT_EQ("IW001E04810412:", Of("IW")[0]);
    tq251v2_log_settings_t lb{};
    ASSERT_EQ(0, Call(TQ251V2_CMD_GET_LOG_SETTINGS, nullptr, &lb));
    EXPECT_EQ(30, lb.interval);
    EXPECT_EQ(1, lb.logged[RH]);
    EXPECT_EQ(0, lb.logged[P]);
    // The fill level was 0 in the structure written; 100 is the meter's own figure, which shows
    // that the settings were read again or merged and not just echoed.
    EXPECT_EQ(100, lb.memory_fill);

    tq251v2_display_t d{};
    // Thirty different bytes, 0xC0 to 0xDD, so any swap of rows or columns would show in the
    // comparison.
    for (int i = 0; i < 30; ++i) d.codes[i / 3][i % 3] = static_cast<uint8_t>(0xC0 + i);
    ASSERT_EQ(0, Call(TQ251V2_CMD_SET_DISPLAY, &d, nullptr));
    tq251v2_display_t db{};
    ASSERT_EQ(0, Call(TQ251V2_CMD_GET_DISPLAY, nullptr, &db));
    EXPECT_EQ(0, memcmp(&d, &db, sizeof d));

    tq251v2_service_settings_t service{};
    service.version.bluetooth = 0;
    service.version.panel_year = 2026;
    service.version.panel_month = 1;
    service.version.serial = 777;
    service.clock_correction = -5;
    ASSERT_EQ(0, Call(TQ251V2_CMD_SET_SERVICE, &service, nullptr));
    EXPECT_EQ("VW00:", Of("VW")[0]);
    // The service command changes serial number and date, which are part of the version record, so
    // the cached record must go. The next read then returns 777 and 2026.
    EXPECT_EQ(0, c_.version_valid);
    ASSERT_EQ(0, Call(TQ251V2_CMD_GET_VERSION, nullptr, &version));
    EXPECT_EQ(777, version.serial);
    EXPECT_EQ(2026, version.panel_year);
    EXPECT_EQ(0, version.bluetooth);
    int16_t correction = 0;
    ASSERT_EQ(0, Call(TQ251V2_CMD_GET_CLOCK_CORRECTION, nullptr, &correction));
    EXPECT_EQ(-5, correction);
    tq251v2_bt_service_t bi{};
    ASSERT_EQ(0, Call(TQ251V2_CMD_GET_SERVICE_BLUETOOTH, nullptr, &bi));
    EXPECT_EQ('b', bi.text[120]);
    EXPECT_EQ(777, bi.serial);

    tq251v2_probe_settings_t probe{};
    probe.type = 3;
    probe.subversion = 0x1F;
    probe.serial = 0x0ABC;
    ASSERT_EQ(0, Call(TQ251V2_CMD_SET_PROBE, &probe, nullptr));
    // S2 carries type and subversion only. The serial number 0ABC also has to reach the S1 record,
    // while the two calibration dates there, 1703 and 1805, stay although the structure held zeros
    // for them.
    EXPECT_EQ("S2031F:", Of("S2")[0]);
    EXPECT_EQ("0ABC" "1703" "1805" "03" "1F", sim_.Register("S1"));

    tq251v2_clock_t clock{};
    clock.time = 1750000000;
    ASSERT_EQ(0, Call(TQ251V2_CMD_SET_TIME, &clock, nullptr));
    EXPECT_EQ(1750000000u, sim_.Clock());
}

TEST_F(Tq251v2Test, BluetoothWaitsWhileFlag13IsUp) {
    Open();
    tq251v2_bluetooth_t b{};
    ASSERT_EQ(0, Call(TQ251V2_CMD_GET_BLUETOOTH, nullptr, &b));
    EXPECT_EQ(1, b.on);
    EXPECT_EQ(0x04D2u, b.pin);
    EXPECT_EQ(0x1234u, b.printer_pin);
    EXPECT_EQ(0, memcmp(b.address, "0011AABBCCDD", 12));
    EXPECT_EQ(0, b.after_power_off);
    b.on = 0;
    b.pin = 0x5555;
    b.printer_pin = 0x6666;
    b.after_power_off = 1;
    // Eight digits of status word and two of status byte. Flag 13 in the driver's numbering is bit
    // 16 of the word, the lowest bit of the fourth digit, which is what busy looks at.
    for (const char *status : {"0001200000", "0000200000"}) {
        const bool busy = status[3] == '1';
        sim_.SetRegister("ST", status);
        tq251v2_status_body_t s{};
        ASSERT_EQ(0, Call(TQ251V2_CMD_GET_STATUS, nullptr, &s));
        // Must follow the status call and precede the write, so that only what SET_BLUETOOTH
        // itself sends is counted.
        sim_.ClearRequests();
        ASSERT_EQ(0, Call(TQ251V2_CMD_SET_BLUETOOTH, &b, nullptr));
        // While the flag is up the call still succeeds but leaves BW out; B2, the setting for
        // after power-off, goes out in both cases.
        EXPECT_EQ(busy ? 0u : 1u, Of("BW").size()) << status;
        EXPECT_EQ((std::vector<std::string>{"B201:"}), Of("B2"));
    }
    // Relies on the idle case being the last of the loop, because the list was cleared before each
    // write. 00 is off, followed by the two PINs.
    EXPECT_EQ("BW0055556666:", Of("BW")[0]);
    tq251v2_bluetooth_t back{};
    ASSERT_EQ(0, Call(TQ251V2_CMD_GET_BLUETOOTH, nullptr, &back));
    EXPECT_EQ(0, back.on);
    EXPECT_EQ(0x6666u, back.printer_pin);
    EXPECT_EQ(1, back.after_power_off);
}

TEST_F(Tq251v2Test, CalibrationBlocksAndServiceCommands) {
    Open();
    tq251v2_probe_calibration_t probe{};
    // Each byte holds its own index, so the order in which the meter stored them can be read off:
    // address 0 must hold 127.
    for (int i = 0; i < 128; ++i) probe.bytes[i] = static_cast<uint8_t>(i);
    // Fills the alarm cache first; only then does alarms_valid = 0 after the probe calibration
    // prove that the write dropped it.
    tq251v2_alarms_t a{};
    ASSERT_EQ(0, Call(TQ251V2_CMD_GET_ALARMS, nullptr, &a));
    ASSERT_EQ(0, Call(TQ251V2_CMD_SET_PROBE_CALIBRATION, &probe, nullptr));
    EXPECT_EQ(127, sim_.Calibration(1)[0]);
    EXPECT_EQ(0, sim_.Calibration(1)[127]);
    EXPECT_EQ(0, c_.alarms_valid);
    tq251v2_probe_calibration_t back{};
    ASSERT_EQ(0, Call(TQ251V2_CMD_GET_PROBE_CALIBRATION, nullptr, &back));
    // The meter reads its highest address first: the block comes back as written.
    EXPECT_EQ(0, memcmp(probe.bytes, back.bytes, 128));
    tq251v2_panel_calibration_t panel{};
    panel.bytes[0] = 0x99;
    ASSERT_EQ(0, Call(TQ251V2_CMD_SET_PANEL_CALIBRATION, &panel, nullptr));
    // The panel block is 64 bytes and is reversed in the same way, so byte 0 ends at address 63.
    EXPECT_EQ(0x99, sim_.Calibration(0)[63]);
    tq251v2_panel_calibration_t pb{};
    ASSERT_EQ(0, Call(TQ251V2_CMD_GET_PANEL_CALIBRATION, nullptr, &pb));
    EXPECT_EQ(0, memcmp(panel.bytes, pb.bytes, sizeof pb.bytes));
    for (uint32_t cmd : {TQ251V2_CMD_STORE_CHECKSUM, TQ251V2_CMD_STORE_PROBE_CHECKSUM, TQ251V2_CMD_SET_DEFAULTS,
                         TQ251V2_CMD_RESET_STATISTICS, TQ251V2_CMD_CLEAR_MEMORY, TQ251V2_CMD_CLEAR_CACHES})
        EXPECT_EQ(0, Call(cmd, nullptr, nullptr)) << cmd;
    for (const char *command : {"SS", "S3", "DF", "TZ", "MZ"}) EXPECT_EQ(1u, sim_.Count(command)) << command;
    EXPECT_EQ(0, Call(TQ251V2_CMD_MEMORY_TEST, nullptr, nullptr));
    // An answer of F from the memory test is turned into an error code by the driver, though the
    // exchange itself worked.
    sim_.SetMemoryTest('F');
    EXPECT_EQ(ERR_UNKNOWN, Call(TQ251V2_CMD_MEMORY_TEST, nullptr, nullptr));
}

TEST_F(Tq251v2Test, LogEqualsTheSeedsWithDerivedChannels) {
    Open();
    tq251v2_log_settings_t l{};
    ASSERT_EQ(0, Call(TQ251V2_CMD_GET_LOG_SETTINGS, nullptr, &l));  // all eleven logged
    // A fixed seed makes each run use the same values. They are drawn inside braces, which C++
    // evaluates from left to right, so they also fall to the same quantities.
    std::mt19937 random(2512);
    auto draw = [&](int32_t low, int32_t high) {
        return low + static_cast<int32_t>(random() % static_cast<uint32_t>(high - low + 1));
    };
    std::vector<Block> blocks;
    uint32_t time = 1650000000;
    for (int n = 0; n < 6; ++n) {
        Block b;
        b.group = static_cast<uint8_t>(n);
        b.flag = n % 2;
        b.t = b.p = b.alt = b.rh = b.v = b.f = true;
        b.time = time;
        b.interval = 30;
        for (int i = 0; i < 400; ++i)
            b.sets.push_back({draw(-2000, 4000), draw(9000, 10500), draw(-500, 3000), draw(100, 1000),
                              draw(0, 2000), draw(0, 9000)});
        // Leaves a gap of 100 s after the 400 * 30 s of a block, so the start times rise strictly
        // and the oldest header is unambiguous.
        time += 400 * 30 + 100;
        blocks.push_back(b);
    }
    // The later half first in memory, the older half after it: the decoding
    // starts at the oldest header and wraps.
    std::vector<Block> later(blocks.begin() + 3, blocks.end()), older(blocks.begin(), blocks.begin() + 3);
    auto image = image_of(later);
    // Looks for the first page never written. Three blocks of 400 sets at 13 bytes fill pages 0 to
    // 15, so the older blocks start at page 16.
    uint32_t next = 0;
    while (image[next * 1024] != 0xFF) ++next;
    auto tail = image_of(older, next);
    // Only the pages from next on are taken over; copying the whole second image would erase the
    // later blocks with its 0xFF bytes.
    std::copy(tail.begin() + next * 1024, tail.end(), image.begin() + next * 1024);
    sim_.SetMemory(image);
    Log log;
    ASSERT_EQ(0, Call(TQ251V2_CMD_GET_LOG, nullptr, &log.log));
    auto recs = list_items<tq251_record_entry_t>(log.log.records);
    ASSERT_EQ(2400u, recs.size());
    // Maps the position in a Block's set to the channel index, as the two orders differ.
    const int order[6] = {T, P, ALT, RH, V, F};
    std::vector<tq251_sample_t> channel[6];
    for (int q = 0; q < 6; ++q) channel[q] = log.Channel(order[q]);
    size_t at = 0;
    for (const Block &b : blocks) {
        for (size_t i = 0; i < b.sets.size(); ++i, ++at) {
            // Samples carry no time of their own: it is the header's time plus the interval times
            // the position in the block, also across page borders.
            const uint32_t time_i = b.time + b.interval * static_cast<uint32_t>(i);
            ASSERT_EQ(time_i, recs[at].time);
            ASSERT_EQ(b.group, recs[at].group);
            ASSERT_EQ(b.flag, recs[at].flag);
            for (int q = 0; q < 6; ++q) {
                ASSERT_LT(at, channel[q].size());
                const tq251_sample_t s = channel[q][at];
                ASSERT_EQ(time_i, s.time);
                ASSERT_EQ(b.sets[i][static_cast<size_t>(q)], s.value) << q;
            }
        }
    }
    // One derived value for each record, so these channels stay in step with the measured ones.
    for (int j : {DEW, WET, DENSITY, RATIO, CHILL}) EXPECT_EQ(2400u, log.Channel(j).size()) << j;
    EXPECT_EQ(1, log.log.alarms.active);
}

TEST_F(Tq251v2Test, LogReadJumpsOverEmptyGroups) {
    Open();
    // Page 0 holds data, 1-2 empty; from the third (3) on each empty page
    // jumps to the next group (64, 128, 192): the sixth ends the read.
    Block a;
    a.p = true;
    a.sets = {{0, 9000, 0, 0, 0, 0}};
    sim_.SetMemory(image_of({a}));
    Log log;
    ASSERT_EQ(0, Call(TQ251V2_CMD_GET_LOG, nullptr, &log.log));
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3, 64, 128, 192}), sim_.PagesRead());
    ASSERT_EQ(1u, log.Channel(P).size());
    // Five wrong page numbers fail the read; four do not.
    SimTq251Faults f;
    f.page_echo = 4;
    sim_.SetFaults251(f);
    Log ok;
    ASSERT_EQ(0, Call(TQ251V2_CMD_GET_LOG, nullptr, &ok.log));
    f.page_echo = 5;
    sim_.SetFaults251(f);
    Log bad;
    EXPECT_EQ(ERR_INVALID_DATA, Call(TQ251V2_CMD_GET_LOG, nullptr, &bad.log));
}

TEST_F(Tq251v2Test, CheckForTheFirstGeneration) {
    Open(&v1_);
    tq251v2_version_t v{};
    // One attempt is enough, as the first-generation meter does not answer at this line speed;
    // further ones would only lengthen the wait for the same timeout.
    c_.base.attempts = 1;
    EXPECT_EQ(ERR_TIMEOUT, Call(TQ251V2_CMD_GET_VERSION, nullptr, &v));
    // Here the error code is the finding: a first-generation meter answered. The check leaves the
    // line at 115200 baud instead of the 460800 that Open sets.
    EXPECT_EQ(ERR_OTHER_TYPE, Call(TQ251V2_CMD_CHECK_V1, nullptr, nullptr));
    EXPECT_EQ(115200u, LineBaud());
}

// Decoding straight from an image.
struct Decoded {
    Log log;
    // Builds and decodes in the constructor, with every channel marked as logged so that the
    // derived ones are wanted too. EXPECT is used because the fatal ASSERT macros contain a return
    // that a constructor does not allow.
    explicit Decoded(const std::vector<Block> &blocks) {
        uint8_t logged[11];
        memset(logged, 1, sizeof logged);
        auto image = image_of(blocks);
        EXPECT_EQ(0, tq251v2_log_decode(image.data(), logged, &log.log));
    }
};

TEST(Tq251v2Decode, DerivedChannelsAgainstPublishedFormulas) {
    struct Case {
        double t, rh, p;  // degrees C, %, hPa
    } cases[] = {{20, 50, 1013.2}, {30, 70, 1000}, {5, 90, 980}, {-5, 60, 1020}, {35, 20, 950}};
    Block b;
    b.t = b.p = b.rh = true;
    // Scaled to the units of the log, 0.01 degrees, 0.1 hPa and 0.1 %. Rounding is needed because
    // a product such as 1013.2 * 10 may fall just below the whole number, and a plain cast would
    // then lose one unit.
    for (const Case &k : cases)
        b.sets.push_back({static_cast<int32_t>(std::lround(k.t * 100)), static_cast<int32_t>(std::lround(k.p * 10)), 0,
                          static_cast<int32_t>(std::lround(k.rh * 10)), 0, 0});
    Decoded d({b});
    auto dew = d.log.Channel(DEW), wet = d.log.Channel(WET), density = d.log.Channel(DENSITY),
         ratio = d.log.Channel(RATIO);
    ASSERT_EQ(5u, dew.size());
    ASSERT_EQ(5u, wet.size());
    ASSERT_EQ(5u, density.size());
    ASSERT_EQ(5u, ratio.size());
    EXPECT_EQ(0u, d.log.Channel(CHILL).size());  // no air speed logged
    for (size_t i = 0; i < 5; ++i) {
        const Case &k = cases[i];
        SCOPED_TRACE(i);
        EXPECT_NEAR(dew_point_ref(k.t, k.rh), dew[i].value / 10.0, 0.25);
        EXPECT_NEAR(wet_bulb_ref(k.t, k.rh), wet[i].value / 10.0, 0.15);
        EXPECT_NEAR(mixing_ratio_ref(k.t, k.rh, k.p), ratio[i].value / 100.0, 0.1);
        EXPECT_NEAR(density_ref(k.t, k.rh, k.p), density[i].value / 10000.0, 0.002);
    }
    // Published figures for 20 degrees, 50 % and 1013 hPa: dew point 9.3
    // degrees, 7.3 g/kg, 1.199 kg/m3; frost point of -5 degrees and 60 %
    // over ice: -10.9 degrees.
    EXPECT_NEAR(9.3, dew[0].value / 10.0, 0.15);
    EXPECT_NEAR(7.3, ratio[0].value / 100.0, 0.05);
    EXPECT_NEAR(1.199, density[0].value / 10000.0, 0.001);
    EXPECT_NEAR(-10.9, dew[3].value / 10.0, 0.15);
}

TEST(Tq251v2Decode, WindChillAgainstThePublishedFormula) {
    Block b;
    b.t = b.v = true;
    // Pairs of temperature in degrees and speed in m/s. The last one is still air, where the
    // formula gives 22.1 for 10 degrees and the decoder must not clamp the result to the air
    // temperature.
    const double cases[][2] = {{-10, 5.56}, {0, 10}, {-20, 2}, {10, 0}};
    for (const auto &k : cases)
        b.sets.push_back({static_cast<int32_t>(std::lround(k[0] * 100)), 0, 0, 0,
                          static_cast<int32_t>(std::lround(k[1] * 100)), 0});
    Decoded d({b});
    auto chill = d.log.Channel(CHILL);
    ASSERT_EQ(4u, chill.size());
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(wind_chill_ref(cases[i][0], cases[i][1]), chill[i].value / 100.0, 0.3) << i;
    // Without humidity there is no dew point. Without pressure there is no density either, as only
    // a missing humidity is replaced by a default.
    EXPECT_EQ(0u, d.log.Channel(DEW).size());
    EXPECT_EQ(0u, d.log.Channel(DENSITY).size());
}

TEST(Tq251v2Decode, MissingInputsAndTheShortTemperature) {
    // Temperature and pressure without humidity: only the air density, at 50 %.
    Block dry;
    dry.t = dry.p = true;
    dry.sets = {{2000, 10132, 0, 0, 0, 0}};
    Decoded a({dry});
    EXPECT_EQ(0u, a.log.Channel(DEW).size());
    EXPECT_EQ(0u, a.log.Channel(WET).size());
    EXPECT_EQ(0u, a.log.Channel(RATIO).size());
    ASSERT_EQ(1u, a.log.Channel(DENSITY).size());
    EXPECT_NEAR(density_ref(20, 50, 1013.2), a.log.Channel(DENSITY)[0].value / 10000.0, 0.002);

    // A set whose temperature has no value gives no value in every derived channel.
    Block all;
    all.t = all.p = all.rh = all.v = true;
    // The first set lacks the temperature, the second only the pressure, to separate what each
    // derived channel depends on.
    all.sets = {{kNone, 10132, 0, 500, 300, 0}, {2000, kNone, 0, 500, 300, 0}};
    Decoded b({all});
    for (int j : {DEW, WET, DENSITY, RATIO, CHILL}) {
        auto c = b.log.Channel(j);
        // Both sets keep an entry even when there is no value; leaving it out would shift the
        // channel against the records.
        ASSERT_EQ(2u, c.size()) << j;
        EXPECT_EQ(kNone, c[0].value) << j;
    }
    // Dew point needs only temperature and humidity, so it survives the missing pressure, whereas
    // density and mixing ratio do not.
    EXPECT_NE(kNone, b.log.Channel(DEW)[1].value);
    EXPECT_EQ(kNone, b.log.Channel(DENSITY)[1].value);
    EXPECT_EQ(kNone, b.log.Channel(RATIO)[1].value);

    // The 2-byte form keeps 0.1 degrees in its channel; the derived values
    // are those of the same air in the 3-byte form.
    Block wide, narrow;
    wide.t = wide.rh = narrow.t = narrow.rh = true;
    narrow.wide = false;
    wide.sets = {{2150, 0, 0, 455, 0, 0}};
    // 215 is the same 21.5 degrees as 2150 in the wide form. 14999 is the highest value below the
    // no-value mark, and kNone is written as that mark, 15000.
    narrow.sets = {{215, 0, 0, 455, 0, 0}, {15000 - 1, 0, 0, 455, 0, 0}, {kNone, 0, 0, 455, 0, 0}};
    Decoded w({wide}), n({narrow});
    EXPECT_EQ(215, n.log.Channel(T)[0].value);
    EXPECT_EQ(kNone, n.log.Channel(T)[2].value);
    EXPECT_EQ(w.log.Channel(DEW)[0].value, n.log.Channel(DEW)[0].value);
    EXPECT_EQ(w.log.Channel(WET)[0].value, n.log.Channel(WET)[0].value);
    // 1499.9 degrees is beyond the wet-bulb conversion: no value.
    EXPECT_EQ(kNone, n.log.Channel(WET)[1].value);
}

TEST(Tq251v2Decode, HeadersWithoutQuantitiesAndCutSets) {
    std::vector<uint8_t> image(SimTq251v2::kMemorySize, 0xFF);
    // Page 0: a header that announces nothing, then sample bytes.
    image[0] = 0;
    // Word 0x8003: header bit and group 3, no quantity bits, so its sets would be 0 bytes long.
    // The decoder must neither stall on them nor make records from the byte that follows.
    const uint8_t nothing[8] = {0x80, 0x03, 0, 0, 0, 10, 0, 60};
    memcpy(&image[1], nothing, 8);
    image[9] = 0x01;
    // Page 1 (later): altitude samples up to a set cut by the page's end.
    uint8_t *p = &image[1024];
    p[0] = 0;
    // Word 0x8801: header bit, altitude (bit 11) and group 1, then 20 s after the start of 2000
    // and an interval of 60 s.
    const uint8_t header[8] = {0x88, 0x01, 0, 0, 0, 20, 0, 60};
    memcpy(p + 1, header, 8);
    // Samples start after the 8 header bytes, at 9, and the last one starts at 1021: (1021 - 9) /
    // 2 + 1 = 507. This leaves byte 1023 as half a sample.
    for (uint32_t pos = 9; pos + 2 <= 1023; pos += 2) p[pos] = 0x3F, p[pos + 1] = 0xFE;  // -2
    p[1023] = 0x00;
    Log log;
    // No channel is marked as logged, and altitude still comes out, because the header announces
    // it.
    uint8_t logged[11] = {};
    ASSERT_EQ(0, tq251v2_log_decode(image.data(), logged, &log.log));
    // Exactly the whole samples of page 1: neither the empty header on page 0 nor the cut sample
    // at the end of page 1 adds a record.
    EXPECT_EQ(507u, list_count(&log.log.records));
    auto alt = log.Channel(ALT);
    ASSERT_EQ(507u, alt.size());
    EXPECT_EQ(-2, alt[0].value);
    EXPECT_EQ(kEpoch2000 + 20, alt[0].time);
}

}  // namespace
