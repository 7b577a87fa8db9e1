/*
 * Checks that the TQ231 marshal functions write a fixed little-endian byte layout and read it back
 * unchanged. Each function takes a stream, a mode and a record, so encode and decode drive the
 * same function in both directions. A table covers the round trip and size of the fixed records;
 * hand-written byte strings then pin the field order, which a round trip alone cannot prove. The
 * log tests fill a record with counted lists, compare the encoding of the decoded copy with the
 * first encoding, and feed in cut or oversized input, which must fail.
 */
#include "common/records/tq231_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "common/records/tests/model_record_check.h"

namespace {

using record_check::boxed;
using record_check::bytes_t;
using record_check::decode;
using record_check::encode;

// Wraps the bare eight-byte array in a type, since check_fixed works on a record type; a lambda in
// the table passes the inner array on.
struct flags8_t {
    uint8_t f[8];
};
struct one_byte_t {
    uint8_t v;
};

TEST(Tq231Records, FixedRecordsRoundTripAtTheirSizes)
{
    using record_check::check_fixed;
    struct fixed_case {
        const char *name;
        std::function<void()> check;
    };
    // The sizes depend on each other: the 126 bytes of the status are a panel mode of 3, a head of
    // 5, a body of 115 and a closing date of 3. Growing one part changes the whole as well.
    const fixed_case cases[] = {
        {"status", [] { check_fixed<tq231_status_t>(marshal_tq231_status, 126); }},
        {"status head", [] { check_fixed<tq231_version_t>(marshal_tq231_status_head, 5); }},
        {"status body", [] { check_fixed<tq231_status_body_t>(marshal_tq231_status_body, 115); }},
        {"values", [] { check_fixed<tq231_values_t>(marshal_tq231_values, 49); }},
        {"flags8",
         [] {
             check_fixed<flags8_t>(
                 [](bbuf_t *s, marshal_mode_t m, flags8_t *r) { return marshal_tq231_flags8(s, m, r->f); }, 8);
         }},
        {"clock", [] { check_fixed<tq231_clock_t>(marshal_tq231_clock, 9); }},
        {"alarms", [] { check_fixed<tq231_alarms_t>(marshal_tq231_alarms, 29); }},
        {"log settings", [] { check_fixed<tq231_log_settings_t>(marshal_tq231_log_settings, 8); }},
        {"probe settings", [] { check_fixed<tq231_probe_settings_t>(marshal_tq231_probe_settings, 10); }},
        {"word byte", [] { check_fixed<tq231_date_t>(marshal_tq231_word_byte, 3); }},
        {"panel mode", [] { check_fixed<tq231_panel_mode_t>(marshal_tq231_panel_mode, 3); }},
        {"psychro", [] { check_fixed<tq231_psychro_t>(marshal_tq231_psychro, 3); }},
        {"service settings", [] { check_fixed<tq231_service_settings_t>(marshal_tq231_service_settings, 12); }},
        {"settings", [] { check_fixed<tq231_settings_t>(marshal_tq231_settings, 2); }},
        {"setting flag",
         [] {
             check_fixed<one_byte_t>(
                 [](bbuf_t *s, marshal_mode_t m, one_byte_t *r) { return marshal_tq231_setting_flag(s, m, &r->v); },
                 1);
         }},
        {"byte",
         [] {
             check_fixed<one_byte_t>(
                 [](bbuf_t *s, marshal_mode_t m, one_byte_t *r) { return marshal_tq231_byte(s, m, &r->v); }, 1);
         }},
        {"panel calibration",
         [] { check_fixed<tq231_panel_calibration_t>(marshal_tq231_panel_calibration, 64); }},
        {"probe calibration",
         [] { check_fixed<tq231_probe_calibration_t>(marshal_tq231_probe_calibration, 48); }},
    };
    for (const auto &c : cases) {
        // Adds the record's name to failure messages, because the cases share one check and would
        // otherwise look alike.
        SCOPED_TRACE(c.name);
        c.check();
    }
}

TEST(Tq231Records, StatusValuesAlarmsAndProbeBytes)
{
    boxed<tq231_status_t> st;
    st->panel_mode.on = 1;
    st->panel_mode.counter = 0x0203;
    st->version.variant = 'P';
    st->version.precision = 1;
    st->body.serial = 0x0A0B;
    st->date.year = 2024, st->date.month = 2;
    bytes_t b = encode(marshal_tq231_status, st.p);
    ASSERT_EQ(b.size(), 126u);
    // The counter 0x0203 travels as 3, 2, and the body opens with the serial at offset 8. The
    // zeros are fields left unset, so the test relies on boxed starting out zeroed.
    EXPECT_EQ(bytes_t(b.begin(), b.begin() + 10), (bytes_t{1, 3, 2, 0, 0, 'P', 0, 1, 0x0B, 0x0A}));
    // The date closes the record with the month before the year: 2, then 2024 = 0x07E8 as E8 07.
    EXPECT_EQ(bytes_t(b.end() - 3, b.end()), (bytes_t{2, 0xE8, 0x07}));

    tq231_values_t v{};
    v.t1 = -1;
    v.rh = 0x0102;
    v.t2_max = 0x03040506;
    v.t2_invalid = 1;     // travels before the first presence flag
    v.humidity_invalid = 1;
    v.reset_time = 7;
    // Starting from zeros also catches a misplaced field at the offset where it does not belong.
    bytes_t want(49, 0);
    want[0] = want[1] = want[2] = want[3] = 0xFF;
    want[12] = 2, want[13] = 1;
    want[30] = 6, want[31] = 5, want[32] = 4, want[33] = 3;
    want[35] = 1;
    // The last flag sits directly before the four-byte reset time at 45 to 48.
    want[44] = 1;
    want[45] = 7;
    EXPECT_EQ(encode(marshal_tq231_values, &v), want);

    tq231_alarms_t a{};
    a.active = 1;
    // Distinct numbers make the stream order visible: lower and upper limits alternate (1, 4, 2,
    // 5, 3, 6). Six four-byte limits, two two-byte humidity limits and the active byte give 29.
    a.t1_lower = 1, a.t2_lower = 2, a.t1_t2_lower = 3, a.t1_upper = 4, a.t2_upper = 5, a.t1_t2_upper = 6;
    a.rh_lower = 7, a.rh_upper = 8;
    EXPECT_EQ(encode(marshal_tq231_alarms, &a), (bytes_t{1, 1, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0,
                                                         3, 0, 0, 0, 6, 0, 0, 0, 7, 0, 8, 0}));

    tq231_probe_settings_t p{};
    p.version = 3, p.year = 2019, p.month = 9, p.serial = 0x1234, p.present = 1;
    EXPECT_EQ(encode(marshal_tq231_probe_settings, &p), (bytes_t{9, 0xE3, 0x07, 0x34, 0x12, 3, 1, 0, 0, 0}));

    tq231_psychro_t ps{1, 666};
    EXPECT_EQ(encode(marshal_tq231_psychro, &ps), (bytes_t{1, 0x9A, 0x02}));
}

// Fills the lists and counts in step. The third list gets only n / 3 entries, so a count mixed up
// with a neighbour's changes the encoding.
void fill_log(tq231_log_t *log, uint32_t n)
{
    tq231_sample_t *lists[4] = {log->t1, log->t2, log->t1_t2, log->rh};
    uint16_t *counts[4] = {&log->t1_count, &log->t2_count, &log->t1_t2_count, &log->rh_count};
    for (int l = 0; l < 4; l++) {
        uint32_t count = l == 2 ? n / 3 : n;
        *counts[l] = static_cast<uint16_t>(count);
        for (uint32_t i = 0; i < count; i++) {
            tq231_sample_t &e = lists[l][i];
            e.high_resolution = i & 1;
            e.time = 3000000 + 60 * i;
            // Entries 0, 4, 8 and so on take the largest 16-bit value in the humidity list and the
            // largest 32-bit value elsewhere. The others differ by list and may be negative: i = 5
            // in the second list gives 5 * 2 - 500 = -490.
            e.value = i % 4 ? static_cast<int32_t>(i) * (l + 1) - 500 : (l == 3 ? 0x7FFF : 0x7FFFFFFF);
        }
    }
    log->event_count = static_cast<uint16_t>(n / 2);
    for (uint32_t i = 0; i < n / 2; i++) {
        log->events[i].time = 3000000 + i;
        log->events[i].code = static_cast<int8_t>(i % 9);
        log->events[i].flag = 1;
    }
    log->alarms.active = 1;
    log->alarms.t2_upper = 25000;
    log->alarms.rh_upper = 900;
}

TEST(Tq231Records, LogRoundTripsWithNoneOneAndManyEntries)
{
    // 32768 is the largest count accepted here; 32769 is refused in the next test.
    for (uint32_t n : {0u, 1u, 60u, 32768u}) {
        SCOPED_TRACE(n);
        boxed<tq231_log_t> log, back;
        fill_log(log.p, n);
        bytes_t bytes = encode(marshal_tq231_log_records, log.p);
        // Five two-byte counts, nine bytes per sample, six per event and 29 for the alarms. For n
        // = 60 that is 10 + 9 * 200 + 6 * 30 + 29 = 2019.
        EXPECT_EQ(bytes.size(), 10 + 9 * (3 * n + n / 3) + 6 * (n / 2) + 29);
        ASSERT_EQ(decode(marshal_tq231_log_records, bytes, back.p), 0);
        EXPECT_EQ(encode(marshal_tq231_log_records, back.p), bytes);
        EXPECT_EQ(back->t1_t2_count, n / 3);
        EXPECT_EQ(back->event_count, n / 2);
        EXPECT_EQ(back->alarms.rh_upper, 900);
        // The truncation check is kept to small logs; at n = 32768 the encoding is over a million
        // bytes long.
        if (n <= 60)
            record_check::expect_truncations_fail<tq231_log_t>(marshal_tq231_log_records, bytes);
    }
}

TEST(Tq231Records, LogBytesAndCountsBeyondTheRoom)
{
    boxed<tq231_log_t> log, back;
    // An empty log still carries its ten count bytes and the 29 alarm bytes.
    EXPECT_EQ(encode(marshal_tq231_log_records, log.p).size(), 39u);

    log->t1_count = 1;
    log->t1[0].high_resolution = 1;
    log->t1[0].time = 0x01020304;
    log->t1[0].value = 0x7FFFFFFF;
    log->rh_count = 1;
    log->rh[0].time = 5;
    log->rh[0].value = 0x7FFF;
    bytes_t b = encode(marshal_tq231_log_records, log.p);
    EXPECT_EQ(bytes_t(b.begin(), b.begin() + 28), (bytes_t{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 4, 3, 2, 1, 0xFF,
                                                           0xFF, 0xFF, 0x7F, 0, 5, 0, 0, 0, 0xFF, 0x7F, 0, 0}));

    // The buffer is long enough for all 32769 entries, so the refusal must come from the count and
    // not from running out of bytes.
    bytes_t over(10 + 9 * 32769 + 29, 0);
    over[2] = 0x01, over[3] = 0x80;  // T2 count 32769
    EXPECT_EQ(decode(marshal_tq231_log_records, over, back.p), 13);
    EXPECT_EQ(back->t2_count, 0);
}

TEST(Tq231Records, HugeCountsInCutCountsTouchNothing)
{
    boxed<tq231_log_t> back;
    // Five bytes hold two complete counts of 65535 and half of a third. The read must fail before
    // it stores a count or acts on one.
    bytes_t cut = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(decode(marshal_tq231_log_records, cut, back.p), 13);
    EXPECT_EQ(back->t1_count, 0);
}

}  // namespace
