/*
 * Checks the TQ246 records, whose log keeps its entries in linked-in list objects instead of fixed
 * arrays. The fixed records go through a table of round trips, and literal byte strings pin
 * offsets, byte order and padding. In the log each list is preceded by its own four-byte count:
 * first the events, then the fifteen channels, then the alarms. A fixture sets the lists up and
 * disposes of them, so a log must be built inside it before it is filled, encoded or decoded.
 */
#include "common/records/tq246_records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "common/records/tests/model_record_check.h"

namespace {

using record_check::boxed;
using record_check::bytes_t;
using record_check::decode;
using record_check::encode;

// Lets the array-based marshal function take part in the table, which needs a record type for
// check_fixed.
struct block21_t {
    uint8_t f[21];
};

TEST(Tq246Records, FixedRecordsRoundTripAtTheirSizes)
{
    using record_check::check_fixed;
    struct fixed_case {
        const char *name;
        std::function<void()> check;
    };
    // Random bytes also carry the Bluetooth record's unused bytes across.
    const fixed_case cases[] = {
        {"status", [] { check_fixed<tq246_status_t>(marshal_tq246_status, 467); }},
        {"status head", [] { check_fixed<tq246_version_t>(marshal_tq246_status_head, 22); }},
        {"status body", [] { check_fixed<tq246_status_body_t>(marshal_tq246_status_body, 442); }},
        {"values", [] { check_fixed<tq246_values_t>(marshal_tq246_values, 276); }},
        {"block21",
         [] {
             check_fixed<block21_t>(
                 [](bbuf_t *s, marshal_mode_t m, block21_t *r) { return marshal_tq246_block21(s, m, r->f); }, 21);
         }},
        {"clock", [] { check_fixed<tq246_clock_t>(marshal_tq246_clock, 9); }},
        {"alarms", [] { check_fixed<tq246_alarms_t>(marshal_tq246_alarms, 91); }},
        {"log settings", [] { check_fixed<tq246_log_settings_t>(marshal_tq246_log_settings, 23); }},
        {"settings", [] { check_fixed<tq246_settings_t>(marshal_tq246_settings, 6); }},
        {"probe settings", [] { check_fixed<tq246_probe_settings_t>(marshal_tq246_probe_settings, 8); }},
        {"panel mode", [] { check_fixed<tq246_panel_mode_t>(marshal_tq246_panel_mode, 3); }},
        {"bluetooth", [] { check_fixed<tq246_bluetooth_t>(marshal_tq246_bluetooth, 28); }},
        {"display", [] { check_fixed<tq246_display_t>(marshal_tq246_display, 30); }},
        {"service settings", [] { check_fixed<tq246_service_settings_t>(marshal_tq246_service_settings, 24); }},
        {"service bluetooth",
         [] { check_fixed<tq246_service_bluetooth_t>(marshal_tq246_service_bluetooth, 124); }},
        {"panel calibration",
         [] { check_fixed<tq246_panel_calibration_t>(marshal_tq246_panel_calibration, 64); }},
        {"probe calibration",
         [] { check_fixed<tq246_probe_calibration_t>(marshal_tq246_probe_calibration, 48); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

// The flags carry 1 to 4 in the order they are set here, and the stream must show 2, 3, 1, 4.
// Dates put the year before the month in this record: 2021 = 0x07E5 gives E5 07 3. The model 246
// takes two bytes, although its high byte is zero.
TEST(Tq246Records, VersionFlagsTravelThermometerFirst)
{
    tq246_version_t v{};
    v.serial = 0x0102;
    v.panel_calibration.year = 2021, v.panel_calibration.month = 3;
    v.date3.year = 0x0A0B, v.date3.month = 0x0C;
    v.model = 246;
    v.barometer = 1, v.thermometer = 2, v.hygrometer = 3, v.bluetooth = 4;
    v.humidity_characteristic = 5;
    v.further = 0x0607;
    v.firmware = 0x0809;
    EXPECT_EQ(encode(marshal_tq246_status_head, &v),
              (bytes_t{2, 1, 0xE5, 0x07, 3, 0, 0, 0, 0x0B, 0x0A, 0x0C, 246, 0, 2, 3, 1, 4, 5, 7, 6, 9, 8}));
}

TEST(Tq246Records, ValuesFillTheFrontAndZeroTheRest)
{
    boxed<tq246_values_t> v;
    for (uint32_t c = 0; c < TQ246_CHANNELS; c++) {
        v->present[c] = 1;
        // Gives each value its own number: channel 1 holds 5, 6, 7 and 8, which are the numbers
        // expected at its offset below.
        for (int k = 0; k < 4; k++)
            v->value[c][k] = static_cast<int16_t>(c * 4 + static_cast<uint32_t>(k) + 1);
    }
    v->error[1] = 1;
    v->reset_time = 0x01020304;
    v->further = 0xBEEF;
    bytes_t b = encode(marshal_tq246_values, v.p);
    ASSERT_EQ(b.size(), 276u);
    // A channel takes ten bytes: the present flag, the error flag and four two-byte values.
    // Channel 1 therefore starts at offset 10.
    EXPECT_EQ(bytes_t(b.begin() + 10, b.begin() + 20), (bytes_t{1, 1, 5, 0, 6, 0, 7, 0, 8, 0}));
    // Fifteen channels of ten bytes end at 150, where the reset time and the further word follow.
    EXPECT_EQ(bytes_t(b.begin() + 150, b.begin() + 156), (bytes_t{4, 3, 2, 1, 0xEF, 0xBE}));
    // The record is padded from 156 to its full 276 bytes, and the padding must be written as
    // zeros.
    EXPECT_EQ(bytes_t(b.begin() + 156, b.end()), bytes_t(120, 0));
}

TEST(Tq246Records, BluetoothAlarmsLogSettingsAndProbeBytes)
{
    tq246_bluetooth_t bt{};
    bt.on = 1;
    // The unused bytes are data to be kept: the marks 0x22 and 0x99 must come out at offsets 3 and
    // 27.
    bt.unused_2[1] = 0x22;
    bt.pin = 1234;
    // Copies twelve characters without a terminator; on the stream the printer PIN follows
    // directly after them.
    std::memcpy(bt.address, "00A0B1C2D3E4", 12);
    bt.printer_pin = 0x0102;
    bt.printer_pin_exists = 1;
    bt.unused_25[2] = 0x99;
    bytes_t want = {1, 0, 0, 0x22, 0xD2, 0x04, 0, 0, '0', '0', 'A', '0', 'B', '1',
                    'C', '2', 'D', '3', 'E', '4', 2, 1, 0, 0, 1, 0, 0, 0x99};
    EXPECT_EQ(encode(marshal_tq246_bluetooth, &bt), want);

    boxed<tq246_alarms_t> a;
    a->active = 1;
    a->enable[14] = 1;
    a->lower[14] = -1;
    a->upper[0] = 0x0102;
    bytes_t b = encode(marshal_tq246_alarms, a.p);
    // The active byte, then six bytes per channel: enable, one more byte, lower and upper limit.
    // That gives 1 + 15 * 6 = 91 bytes.
    EXPECT_EQ(bytes_t(b.begin(), b.begin() + 7), (bytes_t{1, 0, 0, 0, 0, 2, 1}));
    // The last channel, with its lower limit of -1 as FF FF.
    EXPECT_EQ(bytes_t(b.end() - 6, b.end()), (bytes_t{1, 0, 0xFF, 0xFF, 0, 0}));

    boxed<tq246_log_settings_t> ls;
    // The logged flags begin at offset 8, so the fifteenth one is the last of the 23 bytes.
    // Setting the first and the last checks both ends.
    ls->interval = 10, ls->memory_fill = 500, ls->group = 2, ls->sound = 1, ls->logged[0] = 1, ls->logged[14] = 1;
    bytes_t l = encode(marshal_tq246_log_settings, ls.p);
    EXPECT_EQ(bytes_t(l.begin(), l.begin() + 9), (bytes_t{0xF4, 1, 10, 0, 2, 0, 0, 1, 1}));
    EXPECT_EQ(l.back(), 1);

    tq246_probe_settings_t p{};
    p.kind = 1, p.serial = 0x0A0B, p.ntc = 3, p.year = 2020, p.month = 12, p.present = 1;
    EXPECT_EQ(encode(marshal_tq246_probe_settings, &p), (bytes_t{1, 0x0B, 0x0A, 3, 0xE4, 0x07, 12, 1}));
}

// Pairs list_init with list_dispose for the event list and each channel list, so cleanup also
// happens when an ASSERT leaves the test early. The struct is cleared first, because the tests set
// only some of the alarm fields.
struct log_fixture {
    tq246_log_t log;
    log_fixture()
    {
        std::memset(&log, 0, sizeof log);
        for (auto &l : log.channels)
            list_init(&l, 1);
        list_init(&log.events, 1);
    }
    ~log_fixture()
    {
        for (auto &l : log.channels)
            list_dispose(&l);
        list_dispose(&log.events);
    }
};

// Appends a separately allocated copy of value, as the list stores pointers and the caller's entry
// is a local variable. T must be a plain struct that memcpy may copy. The function returns void
// because ASSERT_NE needs that; a failure leaves add but not its caller.
template <typename T>
void add(list_t *list, const T &value)
{
    T *e = static_cast<T *>(std::calloc(1, sizeof(T)));
    std::memcpy(e, &value, sizeof(T));
    ASSERT_NE(list_append(list, e), nullptr);
}

void fill_log(tq246_log_t *log, uint32_t n)
{
    // Odd channels get n entries and even ones n / 2, so neighbouring lists differ in length from
    // n = 1 on.
    for (uint32_t c = 0; c < TQ246_CHANNELS; c++)
        for (uint32_t i = 0; i < (c % 2 ? n : n / 2); i++) {
            tq246_channel_entry_t e{};
            e.time = 1000 + i;
            e.value = static_cast<int16_t>(i % 7 ? static_cast<int>(c * 100 + i) : 0x7FFF);
            add(&log->channels[c], e);
        }
    for (uint32_t i = 0; i < n; i++) {
        tq246_event_t e{};
        e.time = 5000 + i;
        // The code wraps to eight bits in long logs, for example 200 to -56, which also covers
        // negative codes.
        e.code = static_cast<int8_t>(i);
        e.flag = -1;
        add(&log->events, e);
    }
    log->alarms.active = 1;
    log->alarms.upper[3] = 1013;
}

TEST(Tq246Records, LogRoundTripsWithNoneOneAndManyEntries)
{
    for (uint32_t n : {0u, 1u, 50u, 5000u}) {
        SCOPED_TRACE(n);
        log_fixture in, out;
        fill_log(&in.log, n);
        fill_log(&out.log, 3);  // replaced by the read
        bytes_t bytes = encode(marshal_tq246_log_records, &in.log);
        // The events, seven odd channels of n and eight even ones of n / 2. For n = 50 that is 50
        // + 350 + 200 = 600 entries and 3755 bytes.
        uint32_t entries = n + 7 * n + 8 * (n / 2);
        EXPECT_EQ(bytes.size(), 4 + 60 + 6 * entries + 91);
        ASSERT_EQ(decode(marshal_tq246_log_records, bytes, &out.log), 0);
        EXPECT_EQ(encode(marshal_tq246_log_records, &out.log), bytes);
        // With n = 0 this shows that the three entries put in beforehand are gone and not merely
        // added to.
        EXPECT_EQ(list_count(&out.log.events), n);
        EXPECT_EQ(list_count(&out.log.channels[1]), n);
        EXPECT_EQ(list_count(&out.log.channels[2]), n / 2);
        EXPECT_EQ(out.log.alarms.upper[3], 1013);
        if (n <= 50) {
            // Tries every shorter prefix, including the empty one. A new fixture per cut keeps
            // entries of one failed read out of the next and disposes of whatever a partial read
            // left.
            for (size_t cut = 0; cut < bytes.size(); cut++) {
                log_fixture partial;
                EXPECT_EQ(decode(marshal_tq246_log_records, bytes_t(bytes.begin(), bytes.begin() + static_cast<long>(cut)),
                                 &partial.log),
                          13);
            }
        }
    }
}

TEST(Tq246Records, LogBytes)
{
    log_fixture log;
    // Sixteen counts of four bytes and the 91 alarm bytes.
    EXPECT_EQ(encode(marshal_tq246_log_records, &log.log).size(), 155u);

    tq246_event_t ev{};
    ev.time = 0x01020304, ev.code = 5, ev.flag = -1;
    add(&log.log.events, ev);
    tq246_channel_entry_t e{};
    e.time = 0x0A0B0C0D, e.value = -2;
    add(&log.log.channels[14], e);
    bytes_t b = encode(marshal_tq246_log_records, &log.log);
    ASSERT_EQ(b.size(), 167u);
    // The event follows its count at once, and only then comes the count of channel 0.
    EXPECT_EQ(bytes_t(b.begin(), b.begin() + 14), (bytes_t{1, 0, 0, 0, 4, 3, 2, 1, 5, 0xFF, 0, 0, 0, 0}));
    // Channel 14 starts at 4 + 6 + 14 * 4 = 66: the event count, one event and fourteen empty
    // channel counts.
    EXPECT_EQ(bytes_t(b.begin() + 66, b.begin() + 76), (bytes_t{1, 0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A, 0xFE, 0xFF}));
}

}  // namespace
