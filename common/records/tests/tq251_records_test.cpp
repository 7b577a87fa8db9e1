/*
 * Checks the TQ251 records, whose log struct holds only counts, alarms and a pointer to a separate
 * area with the entries. Fixed records are round-tripped from a table, and literal bytes pin the
 * field order of the main ones. For the log a fixture joins a log with its own area; this must
 * happen before filling or decoding, because the marshal function reaches the entries through that
 * pointer. The stream holds six two-byte counts, five sample parts, the records and the alarms.
 * Cut input, a count above the room or a missing area must return 13.
 */
#include "common/records/tq251_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "common/records/tests/model_record_check.h"

namespace {

using record_check::boxed;
using record_check::bytes_t;
using record_check::decode;
using record_check::encode;

// Single numbers get a struct of their own so that the scalar marshal functions can run through
// check_fixed; word_t does the same for two bytes.
struct one_byte_t {
    uint8_t v;
};
struct word_t {
    uint16_t v;
};

TEST(Tq251Records, FixedRecordsRoundTripAtTheirSizes)
{
    using record_check::check_fixed;
    struct fixed_case {
        const char *name;
        std::function<void()> check;
    };
    // Both calibration functions take the same record type, so each has its own row. The status
    // consists of panel mode, head and body: 3 + 4 + 250 = 257.
    const fixed_case cases[] = {
        {"status", [] { check_fixed<tq251_status_t>(marshal_tq251_status, 257); }},
        {"status head", [] { check_fixed<tq251_version_t>(marshal_tq251_status_head, 4); }},
        {"status body", [] { check_fixed<tq251_status_body_t>(marshal_tq251_status_body, 250); }},
        {"values", [] { check_fixed<tq251_values_t>(marshal_tq251_values, 132); }},
        {"flags10", [] { check_fixed<tq251_flags_t>(marshal_tq251_flags10, 10); }},
        {"clock", [] { check_fixed<tq251_clock_t>(marshal_tq251_clock, 9); }},
        {"alarms", [] { check_fixed<tq251_alarms_t>(marshal_tq251_alarms, 71); }},
        {"log settings", [] { check_fixed<tq251_log_settings_t>(marshal_tq251_log_settings, 13); }},
        {"probe settings", [] { check_fixed<tq251_probe_t>(marshal_tq251_probe_settings, 10); }},
        {"word byte", [] { check_fixed<tq251_date_t>(marshal_tq251_word_byte, 3); }},
        {"service settings", [] { check_fixed<tq251_service_settings_t>(marshal_tq251_service_settings, 11); }},
        {"panel mode", [] { check_fixed<tq251_panel_mode_t>(marshal_tq251_panel_mode, 3); }},
        {"settings", [] { check_fixed<tq251_settings_t>(marshal_tq251_settings, 2); }},
        {"setting flag",
         [] {
             check_fixed<one_byte_t>(
                 [](bbuf_t *s, marshal_mode_t m, one_byte_t *r) { return marshal_tq251_setting_flag(s, m, &r->v); },
                 1);
         }},
        {"byte",
         [] {
             check_fixed<one_byte_t>(
                 [](bbuf_t *s, marshal_mode_t m, one_byte_t *r) { return marshal_tq251_byte(s, m, &r->v); }, 1);
         }},
        {"word",
         [] {
             check_fixed<word_t>([](bbuf_t *s, marshal_mode_t m, word_t *r) { return marshal_tq251_word(s, m, &r->v); },
                                 2);
         }},
        {"panel calibration", [] { check_fixed<tq251_calibration_t>(marshal_tq251_panel_calibration, 64); }},
        {"probe calibration", [] { check_fixed<tq251_calibration_t>(marshal_tq251_probe_calibration, 64); }},
        {"log sample", [] { check_fixed<tq251_sample_t>(marshal_tq251_log_sample, 8); }},
        {"log entry", [] { check_fixed<tq251_record_entry_t>(marshal_tq251_log_entry, 6); }},
    };
    for (const auto &c : cases) {
        // Without the name a failure would only point into the shared check.
        SCOPED_TRACE(c.name);
        c.check();
    }
}

TEST(Tq251Records, StatusValuesLogSettingsAndProbeBytes)
{
    boxed<tq251_status_t> st;
    st->panel_mode.on = 1;
    st->panel_mode.counter = 300;
    st->version.minor = 4, st->version.major = 1, st->version.variant = 'B', st->version.vs = 2;
    st->body.serial = 0x0102;
    st->body.panel_calibration.year = 2025, st->body.panel_calibration.month = 1;
    bytes_t b = encode(marshal_tq251_status, st.p);
    ASSERT_EQ(b.size(), 257u);
    // The counter 300 = 0x012C travels as 2C 01. The four version bytes follow, then the body with
    // its serial at offset 7.
    EXPECT_EQ(bytes_t(b.begin(), b.begin() + 9), (bytes_t{1, 0x2C, 1, 4, 1, 'B', 2, 2, 1}));
    // There is no date after the body here, so the status ends with the body's panel calibration:
    // month 1, then 2025 = 0x07E9.
    EXPECT_EQ(bytes_t(b.end() - 3, b.end()), (bytes_t{1, 0xE9, 0x07}));

    boxed<tq251_values_t> v;
    v->current[1] = 2150;
    v->min[1] = -1;
    v->average[1] = 7;
    v->present[1] = 1;
    v->error[6] = 1;
    v->reset_time = 0x0A0B0C0D;
    v->auto_stop = 600;
    bytes_t vb = encode(marshal_tq251_values, v.p);
    // A channel takes 18 bytes: current, min, max and average of four bytes each, then the error
    // and present flags. Channel 1 starts at 18 with 2150 = 0x0866 as 66 08.
    EXPECT_EQ(bytes_t(vb.begin() + 18, vb.begin() + 36),
              (bytes_t{0x66, 8, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 7, 0, 0, 0, 0, 1}));
    // The error flag comes before the present flag, at offset 16 of its channel. Setting it on
    // channel 6 alone tells the two apart.
    EXPECT_EQ(vb[6 * 18 + 16], 1);
    // Seven channels fill 126 bytes; the reset time and the auto stop of 600 = 0x0258 make up the
    // last six of 132.
    EXPECT_EQ(bytes_t(vb.end() - 6, vb.end()), (bytes_t{0x0D, 0x0C, 0x0B, 0x0A, 0x58, 0x02}));

    tq251_log_settings_t ls{};
    ls.interval = 30, ls.memory_fill = 1000, ls.group = 5, ls.logging_on = 1, ls.log_pressure = 1;
    // The memory fill is written before the interval, and the pressure flag is the last of the 13
    // bytes.
    EXPECT_EQ(encode(marshal_tq251_log_settings, &ls), (bytes_t{0xE8, 3, 30, 0, 5, 1, 0, 0, 0, 0, 0, 0, 1}));

    // Both dates: month before year.
    tq251_probe_t p{};
    p.type = 3;
    p.temperature_calibration.year = 2022, p.temperature_calibration.month = 4;
    p.flow_calibration.year = 2023, p.flow_calibration.month = 10;
    p.serial = 0x4321;
    p.present = 1;
    EXPECT_EQ(encode(marshal_tq251_probe_settings, &p), (bytes_t{4, 0xE6, 0x07, 10, 0xE7, 0x07, 0x21, 0x43, 3, 1}));

    boxed<tq251_alarms_t> a;
    a->active = 1;
    a->high_triggered[0] = 1;
    a->low[0] = -20;
    a->high[6] = 0x01020304;
    bytes_t ab = encode(marshal_tq251_alarms, a.p);
    // Each channel has two one-byte flags and two four-byte limits. The high flag is the second
    // one, and the low limit of -20 follows as EC FF FF FF.
    EXPECT_EQ(bytes_t(ab.begin(), ab.begin() + 11), (bytes_t{1, 0, 1, 0xEC, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
    EXPECT_EQ(bytes_t(ab.end() - 4, ab.end()), (bytes_t{4, 3, 2, 1}));
}

// Owns the area and points the log at it. The two stay together for the whole test, so the pointer
// remains valid as long as the log is used.
struct log_fixture {
    boxed<tq251_log_area_t> area;
    tq251_log_t log{};
    log_fixture() { log.area = area.p; }
};

// Writes samples into the area and their numbers into the log, so log->area must be set. Index p
// ties a part to its count, and the two arrays must keep the same order. Pressure gets only n / 4
// samples, which gives it a length of its own once n is 1 or more.
void fill_log(tq251_log_t *log, uint32_t n)
{
    tq251_sample_t *parts[5] = {log->area->internal, log->area->temperature, log->area->pressure,
                                log->area->humidity, log->area->flow};
    uint16_t *counts[5] = {&log->internal_count, &log->temperature_count, &log->pressure_count,
                           &log->humidity_count, &log->flow_count};
    for (int p = 0; p < 5; p++) {
        uint32_t count = p == 2 ? n / 4 : n;
        *counts[p] = static_cast<uint16_t>(count);
        for (uint32_t i = 0; i < count; i++) {
            // The part number in the last digit keeps times distinct between parts.
            parts[p][i].time = 10000 + i * 10 + static_cast<uint32_t>(p);
            // Every fifth value is the largest 32-bit number. The rest depend on the part and can
            // go below zero: i = 1 in part 4 gives 3 - 4 = -1.
            parts[p][i].value = i % 5 ? static_cast<int32_t>(i * 3) - p : 0x7FFFFFFF;
        }
    }
    log->record_count = static_cast<uint16_t>(n / 2);
    for (uint32_t i = 0; i < n / 2; i++) {
        log->area->records[i].time = 20000 + i;
        log->area->records[i].group = static_cast<int8_t>(i % 4);
        log->area->records[i].flag = 1;
    }
    log->alarms.active = 1;
    log->alarms.high[4] = 10500;
}

TEST(Tq251Records, LogRoundTripsWithNoneOneAndManyEntries)
{
    for (uint32_t n : {0u, 1u, 40u, 32768u}) {
        SCOPED_TRACE(n);
        log_fixture in, out;
        fill_log(&in.log, n);
        bytes_t bytes = encode(marshal_tq251_log_records, &in.log);
        // Twelve count bytes, eight per sample, six per record and 71 for the alarms. For n = 40
        // that is 12 + 8 * 170 + 6 * 20 + 71 = 1563.
        EXPECT_EQ(bytes.size(), 12 + 8 * (4 * n + n / 4) + 6 * (n / 2) + 71);
        ASSERT_EQ(decode(marshal_tq251_log_records, bytes, &out.log), 0);
        EXPECT_EQ(encode(marshal_tq251_log_records, &out.log), bytes);
        EXPECT_EQ(out.log.pressure_count, n / 4);
        EXPECT_EQ(out.log.alarms.high[4], 10500);
        if (n <= 40) {
            // Each proper prefix is read into the same log, which still holds the full result of
            // the read above.
            for (size_t cut = 0; cut < bytes.size(); cut++) {
                EXPECT_EQ(decode(marshal_tq251_log_records, bytes_t(bytes.begin(), bytes.begin() + static_cast<long>(cut)),
                                 &out.log),
                          13);
                // A failed read must reset the count left by the earlier success, even when the
                // cut falls in the alarms at the very end.
                EXPECT_EQ(out.log.internal_count, 0);
            }
        }
    }
}

TEST(Tq251Records, LogBytesPartsAndBadCounts)
{
    log_fixture log, back;
    // Without entries only the 12 count bytes and the 71 alarm bytes remain.
    EXPECT_EQ(encode(marshal_tq251_log_records, &log.log).size(), 83u);

    log.log.temperature_count = 1;
    log.area->temperature[0] = {0x01020304, -1};
    log.log.pressure_count = 1;
    log.area->pressure[0] = {5, 6};
    log.log.record_count = 1;
    log.area->records[0].time = 7;
    log.area->records[0].group = 8;
    log.area->records[0].flag = -1;
    bytes_t b = encode(marshal_tq251_log_records, &log.log);
    // Temperature before pressure on the stream.
    EXPECT_EQ(bytes_t(b.begin(), b.begin() + 34), (bytes_t{0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 4, 3, 2, 1, 0xFF,
                                                           0xFF, 0xFF, 0xFF, 5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0, 8,
                                                           0xFF}));
    // Reading back into a second area shows that the entries reach the part they came from.
    ASSERT_EQ(decode(marshal_tq251_log_records, b, &back.log), 0);
    EXPECT_EQ(back.area->pressure[0].value, 6);
    EXPECT_EQ(back.area->temperature[0].value, -1);

    // A part above its room, and counts without an area.
    bytes_t over(12 + 8 * 32769 + 71, 0);
    over[8] = 0x01, over[9] = 0x80;  // air flow 32769
    EXPECT_EQ(decode(marshal_tq251_log_records, over, &back.log), 13);
    // The same bytes were read successfully above; the null area is the only difference, so the
    // reader has to check it before storing entries.
    tq251_log_t no_area{};
    EXPECT_EQ(decode(marshal_tq251_log_records, b, &no_area), 13);
}

TEST(Tq251Records, HugeCountsInCutCountsTouchNothing)
{
    log_fixture back;
    // The input ends inside the twelve count bytes, after two counts of 65535. Nothing may be
    // stored on the strength of counts that are not complete.
    bytes_t cut = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(decode(marshal_tq251_log_records, cut, &back.log), 13);
    EXPECT_EQ(back.log.internal_count, 0);
}

}  // namespace
