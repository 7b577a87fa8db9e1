// The TQ241 command set on its simulator's line, where it differs from the
// TQ231's (what the two do alike is in the ASCII family's meter command
// test).
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "common/err.h"
#include "common/tests/trace_file.h"
#include "server/drivers/ascii/tests/ascii_meter_fixture.h"

namespace {

// The boundary search starts from nothing.
class Tq241Test : public AsciiMeterCommand<Tq241Meter> {
protected:
    // With setup false the line is left as the fixture opened it, so a test can watch the meter
    // stay silent before tq241_comm_line_setup. The zero boundary checked here is what makes the
    // first memory fill search a full one.
    void Open(bool setup = true) {
        AsciiMeterCommand::Open(false);
        EXPECT_EQ(0, c_.boundary);
        if (setup) {
            ASSERT_EQ(0, tq241_comm_line_setup(&c_, true));
        }
    }
};

TEST_F(Tq241Test, AnswersOnlyAtTheHighSpeedAfterTheSwitch) {
    Open(false);
    // A single attempt is enough to see the timeout and saves waiting through the retries.
    c_.base.attempts = 1;
    tq241_version_t v{};
    EXPECT_EQ(ERR_TIMEOUT, Call(TQ241_CMD_GET_VERSION, nullptr, &v));
    ASSERT_EQ(0, tq241_comm_line_setup(&c_, true));
    EXPECT_EQ(115200u, LineBaud());
    ASSERT_EQ(0, Call(TQ241_CMD_GET_VERSION, nullptr, &v));
    EXPECT_EQ(2, v.minor);
    EXPECT_EQ(1, v.major);
    EXPECT_EQ('H', v.variant);
    EXPECT_EQ(3, v.vs);
}

TEST_F(Tq241Test, OpenDefaultsAndQuickMode) {
    Open();
    for (bool quick : {false, true}) {
        ASSERT_EQ(0, comm_close(&channel_));
        // Wiping the struct makes sure the values checked below come from tq241_comm_open and not
        // from the fixture's own opening.
        memset(&c_, 0, sizeof c_);
        ASSERT_EQ(0, tq241_comm_open(&c_, &channel_, path_.c_str(), quick));
        EXPECT_EQ(quick ? 2u : 4u, c_.base.attempts);
        EXPECT_EQ(quick ? 500u : 2000u, c_.base.timeout_ms);
        EXPECT_EQ(1000u, c_.base.retry_timeout_ms);
        EXPECT_EQ(25000u, c_.base.long_timeout_ms);
        EXPECT_EQ(1500u, c_.base.error_pause_ms);
        EXPECT_EQ(50u, c_.base.after_write_delay_ms);
        EXPECT_EQ(-1, c_.base.log_level);
        EXPECT_EQ(1, c_.base.timed_out);
        EXPECT_EQ(0, tq241_comm_close(&c_));
    }
}

// The version answer is cached, so each new firmware text needs TQ241_CMD_CLEAR_CACHES first;
// without it the call would give the previous meter's version again. The text carries the variant
// at index 6, then the major and the minor digit: "TQ-241P 34" reads as variant P, major 3, minor
// 4.
TEST_F(Tq241Test, VersionCheckByFirmware) {
    Open();
    tq241_version_t v{};
    ASSERT_EQ(0, Call(TQ241_CMD_GET_VERSION, nullptr, &v));
    ASSERT_EQ(0, Call(TQ241_CMD_GET_VERSION, nullptr, &v));
    EXPECT_EQ(1u, sim_.Count("VR"));  // cached

    // The input byte accept decides about a vs that is too new: 10 passes without it, 11 gives
    // ERR_FIRMWARE_VERSION unless accept is 1. A different model number in the text is refused as
    // the wrong device.
    struct Case {
        const char *text;
        unsigned vs;
        uint8_t accept;
        int result;
    } cases[] = {
        {"TQ-241P 34", 10, 0, 0},
        {"TQ-241H 34", 11, 0, static_cast<int>(ERR_FIRMWARE_VERSION)},
        {"TQ-241H 34", 11, 1, 0},
        {"TQ-246H 34", 3, 0, static_cast<int>(ERR_WRONG_DEVICE)},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        sim_.SetFirmware(k.text, k.vs);
        ASSERT_EQ(0, Call(TQ241_CMD_CLEAR_CACHES, nullptr, nullptr));
        EXPECT_EQ(k.result, Call(TQ241_CMD_GET_VERSION, &k.accept, &v));
        if (k.result == 0) {
            EXPECT_EQ(k.text[6], v.variant);
            EXPECT_EQ(4, v.minor);
            EXPECT_EQ(3, v.major);
            EXPECT_EQ(k.vs, v.vs);
        }
    }
    // A firmware answering with another length fails after the attempts.
    sim_.SetFirmware("TQ-241H 12", 3);
    // The text is a valid one again, so the wrong answer length alone must cause ERR_INVALID_DATA.
    sim_.SetAnswerLength("VR", 11);
    ASSERT_EQ(0, Call(TQ241_CMD_CLEAR_CACHES, nullptr, nullptr));
    c_.base.attempts = 2;
    EXPECT_EQ(ERR_INVALID_DATA, Call(TQ241_CMD_GET_VERSION, nullptr, &v));
    EXPECT_EQ(ERR_INVALID_PARAMETER, Call(99, nullptr, nullptr));
}

TEST_F(Tq241Test, StatusBodyAndItsCaches) {
    Open();
    sim_.SetFirmware("TQ-241P 12", 3);
    sim_.SetStatus(0x4, 0x0);  // probe connected
    sim_.SetValues(2150, -1890, 1020, 1510, 455);
    const int16_t stats[7] = {2500, 1800, 2000, -1500, 2100, 600, 300};
    sim_.SetStatistics(stats, 1600000000);
    // After the active byte come ten signed 16-bit limits as big-endian hex in two's complement:
    // FF38 is -200, 0BB8 is 3000 and FC18 is -1000. Lower and upper limit alternate for each
    // quantity, and 03E8 at the end is the upper limit 1000 of T2 minus dew point.
    sim_.SetRegister("A", "01" "FF38" "0BB8" "FC18" "0FA0" "0000" "01F4" "0064" "0320" "0000" "03E8");
    // 001E is the interval of 30, 02 the group, and 83 holds the flags. Logging, overwrite and
    // sound are all on here, so the test does not tell which bit belongs to which.
    sim_.SetRegister("I", "001E0283");
    sim_.SetRegister("R", "02");
    sim_.SetClock(1700000000, 1);
    // Twenty samples of two bytes and their header fit on page 0, so one page is in use and the
    // expected fill is 1000 >> 8 = 3.
    sim_.SetMemory(tq241_image_of({Tq241Block{1, false, false, 0, 1690000000, 60, tq241_series(20, 100, 1)}}));
    tq241_version_t v{};
    ASSERT_EQ(0, Call(TQ241_CMD_GET_VERSION, nullptr, &v));

    tq241_status_body_t s{};
    ASSERT_EQ(0, Call(TQ241_CMD_GET_STATUS, nullptr, &s));
    EXPECT_EQ((std::array<uint8_t, 6>{0, 0, 0, 0, 0, 1}), (std::array<uint8_t, 6>{s.flags[0], s.flags[1], s.flags[2], s.flags[3], s.flags[4], s.flags[5]}));
    EXPECT_EQ(2150, s.values.t1);
    EXPECT_EQ(-1890, s.values.t2);
    EXPECT_EQ(1020, s.values.dew_point);
    EXPECT_EQ(1510, s.values.wet_bulb);
    // The differences are computed by the driver and not sent by the simulator: 2150 - (-1890) =
    // 4040, and -1890 - 1020 = -2910.
    EXPECT_EQ(2150 + 1890, s.values.t1_t2);
    EXPECT_EQ(-1890 - 1020, s.values.t2_dew_point);
    EXPECT_EQ(455, s.values.rh);
    EXPECT_EQ(0, s.values.t1_invalid);
    EXPECT_EQ(0, s.values.t2_invalid);
    EXPECT_EQ(0, s.values.rh_invalid);
    EXPECT_EQ(1, s.values.t2_present);
    EXPECT_EQ(1, s.values.t2_dew_point_shown);
    EXPECT_EQ(1, s.values.rh_shown);
    EXPECT_EQ(2500, s.values.t1_max);
    EXPECT_EQ(1800, s.values.t1_min);
    EXPECT_EQ(-1500, s.values.t2_min);
    EXPECT_EQ(300, s.values.rh_min);
    EXPECT_EQ(1600000000, s.values.reset_time);
    EXPECT_EQ(1, s.alarms.active);
    EXPECT_EQ(-200, s.alarms.t1_lower);
    EXPECT_EQ(3000, s.alarms.t1_upper);
    EXPECT_EQ(-1000, s.alarms.t2_lower);
    EXPECT_EQ(4000, s.alarms.t2_upper);
    EXPECT_EQ(500, s.alarms.t1_t2_upper);
    EXPECT_EQ(100, s.alarms.rh_lower);
    EXPECT_EQ(1000, s.alarms.t2_dew_point_upper);
    EXPECT_EQ(30, s.log_settings.interval);
    EXPECT_EQ(2, s.log_settings.group);
    EXPECT_EQ(1, s.log_settings.logging_on);
    EXPECT_EQ(1, s.log_settings.overwrite);
    EXPECT_EQ(1, s.log_settings.sound);
    EXPECT_EQ((1 * 1000) >> 8, s.log_settings.memory_fill);
    EXPECT_EQ(2, s.resolution);
    EXPECT_EQ(1700000000u, s.clock.time);
    EXPECT_EQ(1, s.clock.digit);

    // Again within 30 s: alarms, resolution and log settings from the caches.
    sim_.SetStatus(0x0, 0x4);  // low voltage, probe gone
    ASSERT_EQ(0, Call(TQ241_CMD_GET_STATUS, nullptr, &s));
    // The counts tell cached answers from fresh ones: alarms, resolution and log settings were
    // asked for once in two status calls, while status, values, statistics and clock went over the
    // line both times.
    for (const char *once : {"A0", "RR", "IR"}) EXPECT_EQ(1u, sim_.Count(once)) << once;
    for (const char *twice : {"ST", "TE", "TM", "WR", "TR"}) EXPECT_EQ(2u, sim_.Count(twice)) << twice;
    EXPECT_EQ(1, s.flags[TQ241_LOW_VOLTAGE]);
    EXPECT_EQ(0, s.flags[TQ241_PROBE_CONNECTED]);
    // The simulator still holds the same numbers as before; the changed status bits alone turn T1,
    // T2 and the dew point invalid.
    EXPECT_EQ(1, s.values.t1_invalid);
    EXPECT_EQ(1, s.values.t2_invalid);
    EXPECT_EQ(1, s.values.dew_point_invalid);
    EXPECT_EQ(0, s.values.t2_present);
    EXPECT_EQ(0, s.values.t2_dew_point_shown);

    // A query that fails for good drops every cache.
    SimAsciiFaults silent;
    // The simulator leaves one request unanswered. With attempts at 1 that is a final failure;
    // with a retry the query would succeed and the caches would stay filled.
    silent.ignore = 1;
    sim_.SetFaults(silent);
    c_.base.attempts = 1;
    tq241_alarms_t a{};
    uint16_t serial = 0;
    EXPECT_EQ(ERR_TIMEOUT, Call(TQ241_CMD_GET_SERIAL, nullptr, &serial));
    ASSERT_EQ(0, Call(TQ241_CMD_GET_ALARMS, nullptr, &a));
    // Both answers were cached before the timeout, so a second request for each proves that the
    // failure dropped them. The version goes too, not just the settings.
    EXPECT_EQ(2u, sim_.Count("A0"));
    ASSERT_EQ(0, Call(TQ241_CMD_GET_VERSION, nullptr, &v));
    EXPECT_EQ(2u, sim_.Count("VR"));
}

// Variant T has no humidity: the driver must not send WR at all, and rh stays 0 although the
// simulator was given 455. The two temperatures lie outside the accepted range, one too high and
// one too low, and are flagged invalid although the status reports no fault.
TEST_F(Tq241Test, VariantWithoutHumidityAndOutOfRangeValues) {
    Open();
    sim_.SetFirmware("TQ-241T 12", 3);
    sim_.SetValues(8600, -5100, 0, 0, 455);
    tq241_version_t v{};
    ASSERT_EQ(0, Call(TQ241_CMD_GET_VERSION, nullptr, &v));
    tq241_status_body_t s{};
    ASSERT_EQ(0, Call(TQ241_CMD_GET_STATUS, nullptr, &s));
    EXPECT_EQ(0u, sim_.Count("WR"));
    EXPECT_EQ(0, s.values.rh);
    EXPECT_EQ(0, s.values.rh_shown);
    EXPECT_EQ(1, s.values.t1_invalid);
    EXPECT_EQ(1, s.values.t2_invalid);
}

TEST_F(Tq241Test, MemoryFillSearchAndBoundary) {
    Open();
    struct Case {
        // The fill is used * 1000 >> 8, per mille rounded down: 13 pages give 13000 >> 8 = 50. The
        // boundary is the last page in use, here 12, and it is 0 when the memory is empty.
        int used;  // pages 0..used-1 hold data
        uint16_t fill;
        uint16_t boundary;
    } cases[] = {{0, 0, 0}, {256, 1000, 255}, {13, (13 * 1000) >> 8, 12}, {12, (12 * 1000) >> 8, 11},
                 {1, (1 * 1000) >> 8, 0}, {255, (255 * 1000) >> 8, 254}, {128, 500, 127}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.used);
        std::vector<uint8_t> image(65536, 0xFF);
        // The first byte of a page is enough for the search: 0 means written and 0xFF empty, so
        // the rest of the page can stay 0xFF.
        for (int p = 0; p < k.used; ++p) image[p * 256] = 0;
        sim_.SetMemory(image);
        ASSERT_EQ(0, Call(TQ241_CMD_CLEAR_CACHES, nullptr, nullptr));
        // A boundary left from the previous case would start the short search, so it is reset to
        // force the full one.
        c_.boundary = 0;
        tq241_log_settings_t s{};
        ASSERT_EQ(0, Call(TQ241_CMD_GET_LOG_SETTINGS, nullptr, &s));
        EXPECT_EQ(k.fill, s.memory_fill);
        if (k.used != 1) {
            EXPECT_EQ(k.boundary, c_.boundary);
        }
        // With the boundary known the next fill costs two probes.
        if (c_.boundary >= 1 && c_.boundary <= 254) {
            ASSERT_EQ(0, Call(TQ241_CMD_CLEAR_CACHES, nullptr, nullptr));
            // Emptying the request list here makes the count below cover only the repeated search.
            sim_.ClearRequests();
            ASSERT_EQ(0, Call(TQ241_CMD_GET_LOG_SETTINGS, nullptr, &s));
            EXPECT_EQ(2u, sim_.Count("MN"));
            EXPECT_EQ(k.fill, s.memory_fill);
        }
    }
    // Wrong page echoes five times: 13, and the search is not endless.
    SimTq241Faults echo;
    echo.page_echo = -1;
    sim_.SetFaults241(echo);
    ASSERT_EQ(0, Call(TQ241_CMD_CLEAR_CACHES, nullptr, nullptr));
    sim_.ClearRequests();
    tq241_log_settings_t s{};
    EXPECT_EQ(ERR_INVALID_DATA, Call(TQ241_CMD_GET_LOG_SETTINGS, nullptr, &s));
    // The bound is five times TQ241_PAGE_TRIES. A search that started over after every failure
    // would never come back from this call.
    EXPECT_EQ(25u, sim_.Count("MN"));
    // A status other than 'P' is tried again at once.
    SimTq241Faults status;
    // Two bad statuses are fewer than the five tries a page gets, so the call still succeeds.
    status.page_status = 2;
    sim_.SetFaults241(status);
    EXPECT_EQ(0, Call(TQ241_CMD_GET_LOG_SETTINGS, nullptr, &s));
}

TEST_F(Tq241Test, FullLogEqualsTheSeeds) {
    Open();
    // The four blocks cover each combination of T2 and humidity, so samples of 2, 4 and 6 bytes
    // follow one another. The first lets T1 rise through zero, from -300 to 1793. In the third,
    // sample 10 reaches 12000, so the last 140 of its 150 samples have no T1. The 0x4100 in the
    // fourth has bit 14 set, which stands for no humidity value.
    std::vector<Tq241Block> blocks = {
        Tq241Block{1, true, true, 0, 1690000000, 60, tq241_series(300, -300, 7)},
        Tq241Block{2, false, false, 1, 1690100000, 10, tq241_series(900, 2000, -3)},
        Tq241Block{3, true, false, 0, 1690200000, 600, tq241_series(150, 11990, 1)},  // crosses 12000: no value
        Tq241Block{4, false, true, 1, 1690300000, 5, {{100, 0, 0x4100}, {200, 0, 450}}},
    };
    sim_.SetMemory(tq241_image_of(blocks));
    auto log = std::make_unique<tq241_log_t>();
    ASSERT_EQ(0, Call(TQ241_CMD_GET_LOG, nullptr, log.get()));
    tq241_expect_log(blocks, *log);
    // Pages 0 to used - 1 hold data: three more read empty, then the reading stops.
    uint32_t used = 0;
    while (sim_.Memory()[used * 256] != 0xFF) ++used;
    EXPECT_GT(used, 10u);
    EXPECT_EQ(used + 3, sim_.Count("MR"));
    auto values = progress_.Values();
    // Progress is reported once for every page read, the three empty ones included.
    ASSERT_EQ(used + 3, values.size());
    EXPECT_EQ(0, values.front());
    // Progress is the page index as a rounded percentage of 256 pages, in integer steps: for page
    // 19, 19000 / 256 = 74, plus 5 is 79, divided by 10 gives 7. The last page read has the index
    // used + 2.
    EXPECT_EQ(static_cast<int32_t>(((used + 2) * 1000 / 256 + 5) / 10), values.back());
}

TEST_F(Tq241Test, EmptyPagesAndFaultyPages) {
    Open();
    // The data starts at page 3, behind three empty pages. The reading stops after those three, so
    // the samples are never reached and the log comes back empty without an error.
    std::vector<uint8_t> image = tq241_image_of({Tq241Block{1, false, false, 0, 1690000000, 60, tq241_series(100, 100, 1)}}, 3);
    sim_.SetMemory(image);
    auto log = std::make_unique<tq241_log_t>();
    ASSERT_EQ(0, Call(TQ241_CMD_GET_LOG, nullptr, log.get()));
    EXPECT_EQ(0, log->t1_count);
    EXPECT_EQ(3u, sim_.Count("MR"));

    // A page that keeps a bad status is skipped; wrong echoes end with 13.
    std::vector<Tq241Block> blocks = {Tq241Block{1, false, false, 0, 1690000000, 60, tq241_series(100, 100, 1)}};
    sim_.SetMemory(tq241_image_of(blocks));
    SimTq241Faults status;
    // Five bad statuses use up all TQ241_PAGE_TRIES, so the page is given up while the call still
    // returns 0. Four, as set further down, leave the fifth try to succeed and the whole log
    // arrives.
    status.page_status = 5;
    sim_.SetFaults241(status);
    ASSERT_EQ(0, Call(TQ241_CMD_GET_LOG, nullptr, log.get()));
    EXPECT_EQ(0, log->t1_count);  // page 0 skipped
    status.page_status = 4;
    sim_.SetFaults241(status);
    ASSERT_EQ(0, Call(TQ241_CMD_GET_LOG, nullptr, log.get()));
    tq241_expect_log(blocks, *log);
    SimTq241Faults echo;
    // Wrong echoes as many as the tries end the whole read-out with an error, unlike bad statuses,
    // which only cost the page.
    echo.page_echo = 5;
    sim_.SetFaults241(echo);
    EXPECT_EQ(ERR_INVALID_DATA, Call(TQ241_CMD_GET_LOG, nullptr, log.get()));
    // Cancel at the second page.
    sim_.SetFaults241(SimTq241Faults{});
    progress_.cancel_at = (1 * 1000 / 256 + 5) / 10;
    EXPECT_EQ(995, Call(TQ241_CMD_GET_LOG, nullptr, log.get()));
}

TEST_F(Tq241Test, SettingsWrittenAsTheDeviceExpects) {
    Open();
    tq241_alarms_t a{};
    a.active = 1;
    a.t1_lower = -200;
    a.t1_upper = 3000;
    a.t2_lower = -32768;
    a.t2_dew_point_upper = 1000;
    // This read fills the alarms cache and overwrites a, which is why the fields are set again
    // before the write.
    ASSERT_EQ(0, Call(TQ241_CMD_GET_ALARMS, nullptr, &a));
    a.active = 1;
    a.t1_lower = -200;
    a.t1_upper = 3000;
    a.t2_lower = -32768;
    a.t2_dew_point_upper = 1000;
    ASSERT_EQ(0, Call(TQ241_CMD_SET_ALARMS, &a, nullptr));
    // The written text shows the limits at both ends of the range: -32768 goes out as 8000 and
    // -200 as FF38.
    EXPECT_EQ("01" "FF38" "0BB8" "8000" "0000" "0000" "0000" "0000" "0000" "0000" "03E8", sim_.Register("A"));
    tq241_alarms_t back{};
    ASSERT_EQ(0, Call(TQ241_CMD_GET_ALARMS, nullptr, &back));
    // The second A0 request proves that writing the alarms dropped the cached copy; otherwise the
    // read would return the old limits.
    EXPECT_EQ(2u, sim_.Count("A0"));
    EXPECT_EQ(-32768, back.t2_lower);
    EXPECT_EQ(1000, back.t2_dew_point_upper);

    tq241_log_settings_t ls{};
    ls.interval = 60;
    ls.group = 1;
    ls.logging_on = 1;
    ls.overwrite = 1;
    ls.sound = 1;
    ASSERT_EQ(0, Call(TQ241_CMD_SET_LOG_SETTINGS, &ls, nullptr));
    // The interval 60 is 003C, the group 01, and the three flags together give 83.
    EXPECT_EQ("003C0183", sim_.Register("I"));

    tq241_service_settings_t ss{};
    ss.version.variant = 'P';
    ss.date = {2023, 11};
    ss.serial = 0xBEEF;
    ss.clock_correction = -12;
    // One service call writes four registers. The year goes out as years since 2000, so 2023 and
    // 11 become 17 and 0B, and the correction -12 becomes FFF4 in two's complement.
    ASSERT_EQ(0, Call(TQ241_CMD_SET_SERVICE, &ss, nullptr));
    EXPECT_EQ("P", sim_.Register("V"));
    EXPECT_EQ("170B", sim_.Register("D"));
    EXPECT_EQ("BEEF", sim_.Register("S"));
    EXPECT_EQ("FFF4", sim_.Register("C"));
    tq241_date_t date{};
    ASSERT_EQ(0, Call(TQ241_CMD_GET_DATE, nullptr, &date));
    EXPECT_EQ(2023, date.year);
    EXPECT_EQ(11, date.month);
    uint16_t serial = 0;
    ASSERT_EQ(0, Call(TQ241_CMD_GET_SERIAL, nullptr, &serial));
    EXPECT_EQ(0xBEEF, serial);
    int16_t correction = 0;
    ASSERT_EQ(0, Call(TQ241_CMD_GET_CLOCK_CORRECTION, nullptr, &correction));
    EXPECT_EQ(-12, correction);

    tq241_turn_off_t off{1, 15};
    ASSERT_EQ(0, Call(TQ241_CMD_SET_TURN_OFF, &off, nullptr));
    // There is no separate enable flag in the register: the minutes alone are stored, 15 as 0F,
    // and 00 reads back as disabled.
    EXPECT_EQ("0F", sim_.Register("O"));
    // Clearing the struct makes sure the values checked next were read from the meter.
    off = {};
    ASSERT_EQ(0, Call(TQ241_CMD_GET_TURN_OFF, nullptr, &off));
    EXPECT_EQ(1, off.enabled);
    EXPECT_EQ(15, off.minutes);
    sim_.SetRegister("O", "00");
    ASSERT_EQ(0, Call(TQ241_CMD_GET_TURN_OFF, nullptr, &off));
    EXPECT_EQ(0, off.enabled);

    uint8_t resolution = 3;
    ASSERT_EQ(0, Call(TQ241_CMD_SET_RESOLUTION, &resolution, nullptr));
    resolution = 0;
    ASSERT_EQ(0, Call(TQ241_CMD_GET_RESOLUTION, nullptr, &resolution));
    EXPECT_EQ(3, resolution);

    // The clock: seconds since 2000 and the daylight-saving digit of local time.
    tq241_clock_t summer{1688212800, 0, 0};  // 2023-07-01 12:00 UTC
    // The digit passed in is 0 and the meter receives 1, so the driver works it out from the time
    // itself. The expected digits need a local time zone that has summer time in July and not in
    // January.
    ASSERT_EQ(0, Call(TQ241_CMD_SET_TIME, &summer, nullptr));
    EXPECT_EQ(1688212800u, sim_.Clock());
    EXPECT_EQ(1, sim_.ClockDigit());
    tq241_clock_t winter{1704110400, 0, 0};  // 2024-01-01 12:00 UTC
    auto now = std::make_shared<std::atomic<int64_t>>(100);
    // The simulated clock has to follow now before the winter time is set, so that the 95 added
    // later count from that moment.
    sim_.FollowClock([now] { return now->load(); });
    ASSERT_EQ(0, Call(TQ241_CMD_SET_TIME, &winter, nullptr));
    EXPECT_EQ(0, sim_.ClockDigit());
    // The clock runs on from the time set, and the status carries it.
    *now += 95;
    tq241_status_body_t running{};
    ASSERT_EQ(0, Call(TQ241_CMD_GET_STATUS, nullptr, &running));
    EXPECT_EQ(1704110400u + 95, running.clock.time);
    auto requests = Of("TW");
    ASSERT_EQ(2u, requests.size());
    // 1704110400 less the 946684800 seconds up to 2000 is 757425600, in hex 2D2565C0; the last 0
    // is the daylight-saving digit.
    EXPECT_EQ("TW2D2565C00:", requests.back());

    ASSERT_EQ(0, Call(TQ241_CMD_CLEAR_MEMORY, nullptr, nullptr));
    ASSERT_EQ(0, Call(TQ241_CMD_RESET_STATISTICS, nullptr, nullptr));
    ASSERT_EQ(0, Call(TQ241_CMD_STORE_CHECKSUM, nullptr, nullptr));
    ASSERT_EQ(0, Call(TQ241_CMD_MEMORY_TEST, nullptr, nullptr));
    sim_.SetMemoryTest('F');
    EXPECT_EQ(static_cast<int>(ERR_UNKNOWN), Call(TQ241_CMD_MEMORY_TEST, nullptr, nullptr));
    // A get command without an output pointer is refused with ERR_INVALID_PARAMETER.
    EXPECT_EQ(ERR_INVALID_PARAMETER, Call(TQ241_CMD_GET_SERIAL, nullptr, nullptr));
}

TEST_F(Tq241Test, CalibrationBlockGoesOutInReverse) {
    Open();
    tq241_calibration_t block{};
    // The bytes run from A0 to DF without a repeat, so any swapped or shifted position shows up.
    // Address 00 receives the last byte, DF, and address 3F the first, A0.
    for (int i = 0; i < 64; ++i) block.bytes[i] = static_cast<uint8_t>(0xA0 + i);
    ASSERT_EQ(0, Call(TQ241_CMD_SET_CALIBRATION, &block, nullptr));
    auto writes = Of("M2");
    ASSERT_EQ(64u, writes.size());
    EXPECT_EQ("M200DF:", writes.front());
    EXPECT_EQ("M23FA0:", writes.back());
    auto device = sim_.Calibration();
    for (int i = 0; i < 64; ++i) EXPECT_EQ(block.bytes[63 - i], device[i]);
    // Each of the 64 bytes is a write of its own and reports progress once.
    EXPECT_EQ(64u, progress_.Values().size());
    tq241_calibration_t back{};
    ASSERT_EQ(0, Call(TQ241_CMD_GET_CALIBRATION, nullptr, &back));
    // The meter reads its highest address first: the block comes back as written.
    EXPECT_EQ(0, memcmp(block.bytes, back.bytes, 64));
}

// Each trace level adds detail: 1 shows the calls and their status, 2 the attempts and frame
// errors, 5 the raw bytes. The checks for absent text matter as much as the others, since they
// keep the lower levels short.
TEST_F(Tq241Test, TraceLinesFollowTheDriversLevel) {
    TraceFile trace;
    ASSERT_TRUE(trace.ok());
    Open();
    c_.base.log = trace.log();
    c_.base.log_level = 1;
    uint16_t serial = 0;
    ASSERT_EQ(0, Call(TQ241_CMD_GET_SERIAL, nullptr, &serial));
    EXPECT_EQ(ERR_INVALID_PARAMETER, Call(77, nullptr, nullptr));
    std::string lines = trace.Text();
    for (const char *line : {"tq241comm: ", "call: command 7", "call: get serial number", "call: status 0",
                             "call: command 77", "call: unknown command"})
        EXPECT_NE(std::string::npos, lines.find(line)) << line;
    EXPECT_EQ(std::string::npos, lines.find("query: attempt"));
    c_.base.log_level = 2;
    SimAsciiFaults lower;
    // One answer arrives with its checksum in lower case. This shows only because B0 contains a
    // letter; a checksum of digits alone would pass on the first attempt. The driver rejects the
    // frame and the second attempt succeeds.
    lower.lower_crc = 1;
    sim_.SetFaults(lower);
    ASSERT_EQ(0, Call(TQ241_CMD_GET_SERIAL, nullptr, &serial));  // "+SR04D2:" has the CRC-8 0xB0
    lines = trace.Text();
    for (const char *line : {"  query: attempt #1/4", "  query: attempt #2/4", "  rx frame: timeout 300 ms",
                             "  rx frame: checksum error"})
        EXPECT_NE(std::string::npos, lines.find(line)) << line;
    EXPECT_EQ(std::string::npos, lines.find("    rx: 0x"));
    c_.base.log_level = 5;
    ASSERT_EQ(0, Call(TQ241_CMD_GET_SERIAL, nullptr, &serial));
    lines = trace.Text();
    // 0x53 is the S that starts the request and 0x2b the plus sign that starts the answer.
    EXPECT_NE(std::string::npos, lines.find("    tx: 0x53"));
    EXPECT_NE(std::string::npos, lines.find("    rx: 0x2b"));
    // trace is local and ends before the fixture does, so the driver must not keep a pointer to
    // its log.
    c_.base.log = nullptr;
}

}  // namespace
