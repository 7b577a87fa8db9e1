/*
 * Checks the byte form of the tq251v2 records in three ways: round trips at a stated size, literal
 * bytes for chosen field values, and log records whose length follows their entry counts. The
 * encode and decode helpers run a marshal function over a byte vector, and decode gives back its
 * result, 0 on success and 13 for a stream that ends early. Multi-byte numbers are expected low
 * byte first. The log tests keep entries in heap-backed lists, so the fixture must set the lists
 * up before anything is added and dispose of them afterwards.
 */
#include "common/records/tq251v2_records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "common/conv.h"
#include "common/records/tests/model_record_check.h"

namespace {

using record_check::boxed;
using record_check::bytes_t;
using record_check::decode;
using record_check::encode;

TEST(Tq251v2Records, FixedRecordsRoundTripAtTheirSizes)
{
    using record_check::check_fixed;
    struct fixed_case {
        const char *name;
        std::function<void()> check;
    };
    // The sizes depend on one another: 3 for the panel mode, 18 for the head and 392 for the body
    // make the 413 of the status. The body in turn is 208 + 16 + 9 + 112 + 19 + 12 + 16, so
    // resizing one block moves the totals as well.
    const fixed_case cases[] = {
        {"status", [] { check_fixed<tq251v2_status_t>(marshal_tq251v2_status, 413); }},
        {"status head", [] { check_fixed<tq251v2_version_t>(marshal_tq251v2_status_head, 18); }},
        {"status body", [] { check_fixed<tq251v2_status_body_t>(marshal_tq251v2_status_body, 392); }},
        {"values", [] { check_fixed<tq251v2_values_t>(marshal_tq251v2_values, 208); }},
        {"block16", [] { check_fixed<tq251v2_flags_t>(marshal_tq251v2_block16, 16); }},
        {"clock", [] { check_fixed<tq251v2_clock_t>(marshal_tq251v2_clock, 9); }},
        {"alarms", [] { check_fixed<tq251v2_alarms_t>(marshal_tq251v2_alarms, 112); }},
        {"log settings", [] { check_fixed<tq251v2_log_settings_t>(marshal_tq251v2_log_settings, 19); }},
        {"settings", [] { check_fixed<tq251v2_settings_t>(marshal_tq251v2_settings, 16); }},
        {"probe settings", [] { check_fixed<tq251v2_probe_t>(marshal_tq251v2_probe_settings, 12); }},
        {"bluetooth", [] { check_fixed<tq251v2_bluetooth_t>(marshal_tq251v2_bluetooth, 24); }},
        {"service bluetooth", [] { check_fixed<tq251v2_bt_service_t>(marshal_tq251v2_service_bluetooth, 124); }},
        {"service settings",
         [] { check_fixed<tq251v2_service_settings_t>(marshal_tq251v2_service_settings, 20); }},
        {"panel mode", [] { check_fixed<tq251v2_panel_mode_t>(marshal_tq251v2_panel_mode, 3); }},
        {"display", [] { check_fixed<tq251v2_display_t>(marshal_tq251v2_display, 30); }},
        {"panel calibration",
         [] { check_fixed<tq251v2_panel_calibration_t>(marshal_tq251v2_panel_calibration, 64); }},
        {"probe calibration",
         [] { check_fixed<tq251v2_probe_calibration_t>(marshal_tq251v2_probe_calibration, 128); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

TEST(Tq251v2Records, BlocksKeepTheDeviceLayout)
{
    // Two-byte fields go out low byte first: the year 2024 is 0x07E8 and appears as E8 07, the
    // firmware 1005 is 0x03ED and appears as ED 03.
    tq251v2_version_t v{};
    v.serial = 0x0102, v.panel_year = 2024, v.panel_month = 5, v.year2 = 0x0A0B, v.month2 = 6;
    v.model = 251, v.bluetooth = 1, v.firmware = 1005, v.generation = 2;
    EXPECT_EQ(encode(marshal_tq251v2_status_head, &v),
              (bytes_t{2, 1, 0xE8, 7, 5, 0, 0x0B, 0x0A, 6, 0, 251, 0, 1, 0, 0xED, 3, 2, 0}));

    // Eleven present bytes fill 0 to 10 and the error bytes start at 11. The 16-byte channel rows
    // start at 24, so channel 1 is at 24 + 16 = 40, holding current, min, average and max in that
    // order. After eleven rows comes 24 + 176 = 200, where the reset time begins, and two zero
    // bytes end the record.
    boxed<tq251v2_values_t> val;
    val->present[10] = 1;
    val->error[0] = 1;
    val->current[1] = 1, val->min[1] = 2, val->average[1] = 3, val->max[1] = 4;
    val->reset_time = 0x0C0D0E0F;
    val->further = 0x1122;
    bytes_t b = encode(marshal_tq251v2_values, val.p);
    EXPECT_EQ(b[10], 1);
    EXPECT_EQ(b[11], 1);
    EXPECT_EQ(bytes_t(b.begin() + 40, b.begin() + 56), (bytes_t{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}));
    EXPECT_EQ(bytes_t(b.begin() + 200, b.end()), (bytes_t{0x0F, 0x0E, 0x0D, 0x0C, 0x22, 0x11, 0, 0}));

    // Setting the first and last elements pins both ends of the arrays: high_triggered[10] at 22,
    // low[0] at 24 after a spare byte, and high[10] in the last four of the 112 bytes.
    boxed<tq251v2_alarms_t> a;
    a->active = 1;
    a->high_triggered[10] = 1;
    a->low[0] = -1;
    a->high[10] = 0x01020304;
    bytes_t ab = encode(marshal_tq251v2_alarms, a.p);
    EXPECT_EQ(ab[0], 1);
    EXPECT_EQ(ab[22], 1);
    EXPECT_EQ(conv_get_u32_le(&ab[24]), 0xFFFFFFFFu);
    EXPECT_EQ(conv_get_u32_le(&ab[108]), 0x01020304u);

    tq251v2_settings_t st{};
    st.power_off = 1, st.power_off_minutes = 30, st.resolution = 2, st.backlight_off = 1, st.backlight_minutes = 5;
    // The pressure 10132 is 0x2794 and goes out as 94 27 at offset 8, the cross section as 04 03
    // at offset 12.
    st.sea_level_pressure = 10132, st.cross_section = 0x0304;
    EXPECT_EQ(encode(marshal_tq251v2_settings, &st), (bytes_t{1, 30, 2, 1, 5, 0, 0, 0, 0x94, 0x27, 0, 0, 4, 3, 0, 0}));

    tq251v2_probe_t p{};
    p.serial = 0x0506, p.type = 2, p.subversion = 7, p.temperature_year = 2020, p.temperature_month = 8;
    p.speed_year = 2021, p.speed_month = 9, p.present = 1;
    EXPECT_EQ(encode(marshal_tq251v2_probe_settings, &p), (bytes_t{6, 5, 2, 7, 0xE4, 7, 8, 0, 0xE5, 7, 9, 1}));

    tq251v2_bluetooth_t bt{};
    bt.on = 1, bt.pin = 1234;
    // The twelve address characters are copied without a terminating NUL, and the printer pin
    // follows them directly on the wire at offset 20.
    std::memcpy(bt.address, "0011AABBCCDD", 12);
    bt.printer_pin = 0xFFFF;
    EXPECT_EQ(encode(marshal_tq251v2_bluetooth, &bt), (bytes_t{1, 0, 0, 0, 0xD2, 4, 0, 0, '0', '0', '1', '1', 'A', 'A',
                                                            'B', 'B', 'C', 'C', 'D', 'D', 0xFF, 0xFF, 0, 0}));

    // Memory fill before interval, the switches before the channel flags.
    boxed<tq251v2_log_settings_t> ls;
    ls->interval = 2, ls->memory_fill = 3, ls->group = 4, ls->overwrite = 1, ls->logged[0] = 1, ls->logged[10] = 1;
    EXPECT_EQ(encode(marshal_tq251v2_log_settings, ls.p),
              (bytes_t{3, 0, 2, 0, 4, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
}

TEST(Tq251v2Records, StatusIsPanelModeVersionBody)
{
    boxed<tq251v2_status_t> st, back;
    st->panel_mode.on = 1;
    st->panel_mode.counter = 2;
    st->version.model = 251;
    st->body.values.present[4] = 1;
    st->body.flags.flag[TQ251V2_ALARM_OCCURRED] = 1;
    st->body.flags.status = 0x81;
    st->body.clock.time = 0x01020304;
    st->body.settings.cross_section = 9;
    bytes_t b = encode(marshal_tq251v2_status, st.p);
    ASSERT_EQ(b.size(), 413u);
    // The body starts at 3 + 18 = 21. The 16 flag bytes follow the 208 of the values, so their
    // last two are at 21 + 208 + 14 and + 15, and the clock starts at 21 + 224 with one byte ahead
    // of its time.
    EXPECT_EQ(bytes_t(b.begin(), b.begin() + 3), (bytes_t{1, 2, 0}));
    EXPECT_EQ(b[3 + 10], 251);
    EXPECT_EQ(b[21 + 4], 1);
    EXPECT_EQ(b[21 + 208 + 14], 1);
    EXPECT_EQ(b[21 + 208 + 15], 0x81);
    EXPECT_EQ(conv_get_u32_le(&b[21 + 224 + 1]), 0x01020304u);
    EXPECT_EQ(b[413 - 4], 9);  // user settings last
    ASSERT_EQ(decode(marshal_tq251v2_status, b, back.p), 0);
    // memcmp covers padding and unset fields too, so both structs have to agree in those bytes as
    // well as in the fields set above.
    EXPECT_EQ(std::memcmp(st.p, back.p, sizeof *st.p), 0);
}

// Zeroes the log and then prepares the eleven channel lists and the record list, the order matters
// because the memset would wipe an initialised list. The destructor disposes of the same lists,
// which also covers a log that a failed read left half filled.
struct log_fixture {
    tq251v2_log_t log;
    log_fixture()
    {
        std::memset(&log, 0, sizeof log);
        for (auto &l : log.channels)
            list_init(&l, 1);
        list_init(&log.records, 1);
    }
    ~log_fixture()
    {
        for (auto &l : log.channels)
            list_dispose(&l);
        list_dispose(&log.records);
    }
};

// The entry is copied to the heap because the list keeps the pointer and outlives the caller's
// local value. The ASSERT leaves this function alone, so the calling test runs on after a failed
// append.
template <typename T>
void add(list_t *list, const T &value)
{
    T *e = static_cast<T *>(std::calloc(1, sizeof(T)));
    std::memcpy(e, &value, sizeof(T));
    ASSERT_NE(list_append(list, e), nullptr);
}

void fill_log(tq251v2_log_t *log, uint32_t n)
{
    // Channel 3 gets half as many samples as the others, so a reader that used one count for all
    // channels would be caught. With n = 1 it gets none while its neighbours get one. Every sixth
    // sample, starting with the first, carries 0x7FFFFFFF in place of a number.
    for (uint32_t c = 0; c < TQ251V2_CHANNELS; c++)
        for (uint32_t i = 0; i < (c == 3 ? n / 2 : n); i++) {
            tq251_sample_t e{};
            e.time = 100 + i;
            e.value = i % 6 ? static_cast<int32_t>(c * 1000 + i) : 0x7FFFFFFF;
            add(&log->channels[c], e);
        }
    for (uint32_t i = 0; i < n; i++) {
        tq251_record_entry_t e{};
        e.time = 900 + i;
        e.group = static_cast<int8_t>(i % 3);
        e.flag = 1;
        add(&log->records, e);
    }
    log->alarms.active = 1;
    log->alarms.low[7] = -40;
}

TEST(Tq251v2Records, LogRoundTripsWithNoneOneAndManyEntries)
{
    for (uint32_t n : {0u, 1u, 30u, 3000u}) {
        SCOPED_TRACE(n);
        log_fixture in, out;
        fill_log(&in.log, n);
        fill_log(&out.log, 2);  // replaced by the read
        bytes_t bytes = encode(marshal_tq251v2_log_records, &in.log);
        // A 4-byte count and 6 bytes per record entry, eleven 4-byte channel counts (44), 8 bytes
        // per sample, then the 112 bytes of alarms. For n = 30 that is 4 + 180 + 44 + 8 * 315 +
        // 112 = 2860.
        EXPECT_EQ(bytes.size(), 4 + 6 * n + 44 + 8 * (10 * n + n / 2) + 112);
        ASSERT_EQ(decode(marshal_tq251v2_log_records, bytes, &out.log), 0);
        EXPECT_EQ(encode(marshal_tq251v2_log_records, &out.log), bytes);
        EXPECT_EQ(list_count(&out.log.records), n);
        EXPECT_EQ(list_count(&out.log.channels[3]), n / 2);
        EXPECT_EQ(out.log.alarms.low[7], -40);
        // Every proper prefix has to fail, which costs one decode per byte of the stream. At n =
        // 3000 the stream has 270160 bytes, so the loop is kept to the short logs.
        if (n <= 30) {
            for (size_t cut = 0; cut < bytes.size(); cut++) {
                log_fixture partial;
                EXPECT_EQ(decode(marshal_tq251v2_log_records,
                                 bytes_t(bytes.begin(), bytes.begin() + static_cast<long>(cut)), &partial.log),
                          13);
            }
        }
    }
}

TEST(Tq251v2Records, LogBytes)
{
    log_fixture log;
    // An empty log still carries its twelve counts and the alarms: 4 + 44 + 112 = 160.
    EXPECT_EQ(encode(marshal_tq251v2_log_records, &log.log).size(), 160u);

    tq251_record_entry_t r{};
    r.time = 0x01020304, r.group = 2, r.flag = -1;
    add(&log.log.records, r);
    tq251_sample_t e{};
    e.time = 5, e.value = 0x7FFFFFFF;
    add(&log.log.channels[0], e);
    bytes_t b = encode(marshal_tq251v2_log_records, &log.log);
    // The 22 bytes are the record count, one 6-byte entry whose flag -1 shows as FF, the count of
    // channel 0 and its one 8-byte sample.
    EXPECT_EQ(bytes_t(b.begin(), b.begin() + 22),
              (bytes_t{1, 0, 0, 0, 4, 3, 2, 1, 2, 0xFF, 1, 0, 0, 0, 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}));
}

}  // namespace
