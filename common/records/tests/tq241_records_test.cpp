/*
 * Checks the byte layout of the TQ241 records and the limits of its log reader. Round trips
 * through encode and decode prove that both directions of a marshal function agree, while literal
 * byte strings fix the order and width of the fields. The log travels as seven two-byte counts,
 * then the lists, then the alarms, and the tests build it at several lengths through fill_log.
 * Input with too large a count or cut inside the counts must return 13 and leave the checked count
 * at zero.
 */
#include "common/records/tq241_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "common/records/tests/model_record_check.h"

namespace {

using record_check::boxed;
using record_check::bytes_t;
using record_check::decode;
using record_check::encode;

// A type around the six flag bytes, so that check_fixed can create and compare them like a record.
struct flags6_t {
    uint8_t f[6];
};
struct one_byte_t {
    uint8_t v;
};

TEST(Tq241Records, FixedRecordsRoundTripAtTheirSizes)
{
    using record_check::check_fixed;
    struct fixed_case {
        const char *name;
        std::function<void()> check;
    };
    // Lambdas without captures fit the std::function member, so each row can fix its own record
    // type while the table stays uniform. The status size is again the sum of its parts: 3 + 4 +
    // 93 + 3 = 103.
    const fixed_case cases[] = {
        {"status", [] { check_fixed<tq241_status_t>(marshal_tq241_status, 103); }},
        {"status head", [] { check_fixed<tq241_version_t>(marshal_tq241_status_head, 4); }},
        {"status body", [] { check_fixed<tq241_status_body_t>(marshal_tq241_status_body, 93); }},
        {"values", [] { check_fixed<tq241_values_t>(marshal_tq241_values, 46); }},
        {"flags6",
         [] {
             check_fixed<flags6_t>(
                 [](bbuf_t *s, marshal_mode_t m, flags6_t *r) { return marshal_tq241_flags6(s, m, r->f); }, 6);
         }},
        {"clock", [] { check_fixed<tq241_clock_t>(marshal_tq241_clock, 9); }},
        {"alarms", [] { check_fixed<tq241_alarms_t>(marshal_tq241_alarms, 21); }},
        {"log settings", [] { check_fixed<tq241_log_settings_t>(marshal_tq241_log_settings, 8); }},
        {"resolution",
         [] {
             check_fixed<one_byte_t>(
                 [](bbuf_t *s, marshal_mode_t m, one_byte_t *r) { return marshal_tq241_resolution(s, m, &r->v); },
                 1);
         }},
        {"byte",
         [] {
             check_fixed<one_byte_t>(
                 [](bbuf_t *s, marshal_mode_t m, one_byte_t *r) { return marshal_tq241_byte(s, m, &r->v); }, 1);
         }},
        {"word byte", [] { check_fixed<tq241_date_t>(marshal_tq241_word_byte, 3); }},
        {"panel mode", [] { check_fixed<tq241_panel_mode_t>(marshal_tq241_panel_mode, 3); }},
        {"service settings", [] { check_fixed<tq241_service_settings_t>(marshal_tq241_service_settings, 11); }},
        {"turn off", [] { check_fixed<tq241_turn_off_t>(marshal_tq241_turn_off, 2); }},
        {"panel calibration", [] { check_fixed<tq241_calibration_t>(marshal_tq241_panel_calibration, 64); }},
        {"sample", [] { check_fixed<tq241_sample_t>(marshal_tq241_sample, 6); }},
        {"event", [] { check_fixed<tq241_event_t>(marshal_tq241_event, 6); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

TEST(Tq241Records, StatusBeginsWithThePanelMode)
{
    boxed<tq241_status_t> st;
    // The brace lists follow the declaration order of the members, so reordering a struct in the
    // header changes what these lines set.
    st->panel_mode = {1, 7};
    st->version = {3, 2, 'H', 9};
    st->body.serial = 0x0102;
    st->date = {2023, 11};
    bytes_t b = encode(marshal_tq241_status, st.p);
    ASSERT_EQ(b.size(), 103u);
    EXPECT_EQ(bytes_t(b.begin(), b.begin() + 9), (bytes_t{1, 7, 0, 3, 2, 'H', 9, 2, 1}));
    EXPECT_EQ(bytes_t(b.end() - 3, b.end()), (bytes_t{11, 0xE7, 0x07}));
}

TEST(Tq241Records, ValuesAlarmsClockAndLogSettingsBytes)
{
    tq241_values_t v{};
    // Each number is the field's position among fourteen two-byte values, so its offset is 2 *
    // (number - 1): 7 lands at 12, 8 at 14 and 14 at 26.
    v.t1 = 1, v.rh = 7, v.t1_min = 8, v.rh_max = 14;
    v.t2_present = 1;
    v.wet_bulb_shown = 1;
    v.dew_point_invalid = 1;
    v.reset_time = -1;
    bytes_t want(46, 0);
    want[0] = 1, want[12] = 7, want[14] = 8, want[26] = 14;
    // The one-byte flags start at 28, right after the fourteen values, and run up to the reset
    // time at 42.
    want[28 + 2] = 1;
    want[28 + 11] = 1;  // dew point invalid before the wet-bulb flags
    want[28 + 12] = 1;  // wet-bulb shown
    want[42] = want[43] = want[44] = want[45] = 0xFF;
    EXPECT_EQ(encode(marshal_tq241_values, &v), want);

    // After the active byte the members hold 1 to 10 in declaration order, but the stream
    // interleaves the first six as 1, 4, 2, 5, 3, 6. Copying the struct straight through would
    // fail here.
    tq241_alarms_t a{1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(encode(marshal_tq241_alarms, &a),
              (bytes_t{1, 1, 0, 4, 0, 2, 0, 5, 0, 3, 0, 6, 0, 7, 0, 8, 0, 9, 0, 10, 0}));

    // The last member travels first, then the two four-byte numbers; -2 becomes FE FF FF FF.
    tq241_clock_t c{0x01020304, -2, '5'};
    EXPECT_EQ(encode(marshal_tq241_clock, &c), (bytes_t{'5', 4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF}));

    // The first two members swap places on the stream: 0xFFFF comes before 60.
    tq241_log_settings_t ls{60, 0xFFFF, 4, 1, 0, 1};
    EXPECT_EQ(encode(marshal_tq241_log_settings, &ls), (bytes_t{0xFF, 0xFF, 60, 0, 4, 1, 0, 1}));

    // The nested version keeps its order, but the nested date is turned round to month 5, then
    // 2022 = 0x07E6.
    tq241_service_settings_t ss{{1, 2, 'P', 3}, {2022, 5}, 0x0A0B, -3};
    EXPECT_EQ(encode(marshal_tq241_service_settings, &ss),
              (bytes_t{1, 2, 'P', 3, 5, 0xE6, 0x07, 0x0B, 0x0A, 0xFD, 0xFF}));
}

// Fills six sample lists, the events and the alarms. The pointer arrays must stay in the same
// order, since index l pairs a list with its count. Times step by 10 and add l, which is below 6,
// so no two samples in the log share a time and a swapped list is noticed.
void fill_log(tq241_log_t *log, uint32_t n)
{
    tq241_sample_t *lists[6] = {log->t1, log->t2, log->t1_t2, log->rh, log->dew_point, log->wet_bulb};
    uint16_t *counts[6] = {&log->t1_count, &log->t2_count,        &log->t1_t2_count,
                           &log->rh_count, &log->dew_point_count, &log->wet_bulb_count};
    for (int l = 0; l < 6; l++) {
        uint32_t count = l == 1 ? n / 2 : n;  // lists of their own lengths
        *counts[l] = static_cast<uint16_t>(count);
        for (uint32_t i = 0; i < count; i++)
            lists[l][i] = {1000000 + i * 10 + static_cast<uint32_t>(l), static_cast<int16_t>(i % 3 ? l * 100 - static_cast<int>(i % 50) : 0x7FFF)};
    }
    log->event_count = static_cast<uint16_t>(n);
    for (uint32_t i = 0; i < n; i++)
        log->events[i] = {2000000 + i, static_cast<int8_t>(i % 5 - 2), static_cast<int8_t>(i & 1)};
    log->alarms = {1, -1, -2, -3, 1, 2, 3, 100, 900, 4, 5};
}

TEST(Tq241Records, LogRoundTripsWithNoneOneAndManyEntries)
{
    for (uint32_t n : {0u, 1u, 100u, 32768u}) {
        SCOPED_TRACE(n);
        boxed<tq241_log_t> log, back;
        fill_log(log.p, n);
        bytes_t bytes = encode(marshal_tq241_log_records, log.p);
        // For n = 100 this is 500 + 50 + 100 = 650 entries, hence 14 + 3900 + 21 = 3935 bytes.
        uint32_t entries = 5 * n + n / 2 + n;  // five full lists, one half list, the events
        EXPECT_EQ(bytes.size(), 14 + 6 * entries + 21);
        ASSERT_EQ(decode(marshal_tq241_log_records, bytes, back.p), 0);
        // Every field is in the encoding: equal encodings, equal records.
        EXPECT_EQ(encode(marshal_tq241_log_records, back.p), bytes);
        EXPECT_EQ(back->t2_count, n / 2);
        EXPECT_EQ(back->event_count, n);
        // With n = 0 the unsigned n - 1 would wrap round and index far outside the lists.
        if (n) {
            EXPECT_EQ(back->wet_bulb[n - 1].time, log->wet_bulb[n - 1].time);
            EXPECT_EQ(back->events[n - 1].code, log->events[n - 1].code);
        }
        if (n <= 100)
            record_check::expect_truncations_fail<tq241_log_t>(marshal_tq241_log_records, bytes);
    }
}

TEST(Tq241Records, LogBytesAndCountsBeyondTheRoom)
{
    boxed<tq241_log_t> log, back;
    // Seven empty counts and the 21 alarm bytes.
    EXPECT_EQ(encode(marshal_tq241_log_records, log.p).size(), 35u);

    log->t1_count = 1;
    log->t1[0] = {0x01020304, -2};
    log->event_count = 1;
    log->events[0] = {0x0A0B0C0D, -1, 1};
    log->alarms.active = 1;
    // Fourteen count bytes with ones for the first list and the events, then the sample and the
    // event. The lists between them are empty and leave no bytes behind.
    bytes_t want = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 4, 3, 2, 1, 0xFE, 0xFF, 0x0D, 0x0C, 0x0B, 0x0A, 0xFF, 1};
    want.push_back(1);
    // The remaining twenty alarm bytes are the ten limits, all zero; the total is 14 + 6 + 6 + 21
    // = 47.
    want.insert(want.end(), 20, 0);
    EXPECT_EQ(encode(marshal_tq241_log_records, log.p), want);

    // One list above its room, with every byte present.
    boxed<tq241_log_t> big;
    // One entry more than the longest log in the round trip. Sizing the buffer for it rules out a
    // short read as the cause of the failure.
    bytes_t over(14 + 6 * 32769 + 21, 0);
    over[6] = 0x01, over[7] = 0x80;  // RH count 32769
    EXPECT_EQ(decode(marshal_tq241_log_records, over, back.p), 13);
    EXPECT_EQ(back->rh_count, 0);
}

TEST(Tq241Records, HugeCountsInCutCountsTouchNothing)
{
    boxed<tq241_log_t> back;
    // The first two counts are complete and the third is cut, so a reader that used counts as they
    // arrive would already have 65535 entries to handle.
    bytes_t cut = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(decode(marshal_tq241_log_records, cut, back.p), 13);
    EXPECT_EQ(back->t1_count, 0);
}

}  // namespace
