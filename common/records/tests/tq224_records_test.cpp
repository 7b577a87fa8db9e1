/*
 * Pins down the TQ224 records: their sizes, the offset of single fields, and how reads treat
 * short, long or oversized input. Many of these records are laid out per channel, so members that
 * are separate arrays in memory alternate on the wire, and the tests place values in chosen
 * channels to expose that. The identifier and the log report a size larger than their fields, by
 * one and two bytes, which a reader does not demand. fill_log prepares the log for both log tests,
 * whereas the other records are filled in place.
 */
#include "common/records/tq224_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "common/records/tests/model_record_check.h"

namespace {

using record_check::boxed;
using record_check::bytes_t;
using record_check::decode;
using record_check::encode;

// The flag functions take a bare array, but check_fixed works on a record type, so these structs
// give the arrays a type of the right size.
struct flags4_t {
    uint8_t f[4];
};
struct flags6_t {
    uint8_t f[6];
};

// The table keeps one size per record. The larger records contain smaller ones, so a change in the
// alarms, for example, also alters the sizes of the config and the status body.
TEST(Tq224Records, FixedRecordsRoundTripAtTheirSizes)
{
    struct fixed_case {
        const char *name;
        std::function<void()> check;
    };
    const fixed_case cases[] = {
        {"status body", [] { record_check::check_fixed<tq224_status_body_t>(marshal_tq224_status_body, 233); }},
        {"config", [] { record_check::check_fixed<tq224_config_t>(marshal_tq224_config, 115); }},
        {"alarms", [] { record_check::check_fixed<tq224_alarms_t>(marshal_tq224_alarms, 24); }},
        {"desc", [] { record_check::check_fixed<tq224_desc_t>(marshal_tq224_desc, 112); }},
        {"settings", [] { record_check::check_fixed<tq224_settings_t>(marshal_tq224_settings, 23); }},
        {"mission start",
         [] { record_check::check_fixed<tq224_mission_start_t>(marshal_tq224_mission_start, 4); }},
        {"alarm flags",
         [] { record_check::check_fixed<tq224_channel_flags_t>(marshal_tq224_alarm_flags, 12); }},
        {"flags4",
         [] {
             record_check::check_fixed<flags4_t>(
                 [](bbuf_t *s, marshal_mode_t m, flags4_t *r) { return marshal_tq224_flags4(s, m, r->f); }, 4);
         }},
        {"flags4_b",
         [] {
             record_check::check_fixed<flags4_t>(
                 [](bbuf_t *s, marshal_mode_t m, flags4_t *r) { return marshal_tq224_flags4_b(s, m, r->f); },
                 4);
         }},
        {"flags6",
         [] {
             record_check::check_fixed<flags6_t>(
                 [](bbuf_t *s, marshal_mode_t m, flags6_t *r) { return marshal_tq224_flags6(s, m, r->f); }, 6);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

// The expected array starts as zeros and gets just the bytes named below, so a field written at a
// wrong offset shows up twice: where it is missing and where it landed.
TEST(Tq224Records, ConfigFieldsSitAtTheirOffsets)
{
    boxed<tq224_config_t> c;
    c->state_948[1] = 1;
    c->flags_951[4] = 1;  // bit 7
    c->flag_952 = 1;
    c->keyboard_lock = 1;
    c->block_samples = 0x11;
    c->interval = 0x22;
    c->measure_period = 0x33;
    c->memory_fill = 0x1234;
    c->values_912[0] = 0xA1B2;
    c->values_918[2] = -2;
    c->values_924[2] = 0x0102;
    c->log_address = 0xBEEF;
    c->flags_930[1] = 1;
    c->flags_950[1] = 1;
    c->flags_954[1] = 1;
    c->flags_954[5] = 1;
    // The measured values do not lie side by side. From offset 41 each channel has a group of six
    // bytes, four flags and then the value: channel 1 starts at 47 with its value at 51, and
    // channel 3 has its value at 41 + 18 + 4 = 63.
    c->measured[1] = -300;
    c->measured[3] = 0x7FFF;
    c->flags_936[3] = 1;
    c->clock = 0x01020304;
    c->report[5] = 1;
    // The channel flags start at 79 with three bytes per channel, temp_measured first and
    // input_level third.
    c->channels.temp_measured[2] = 1;
    c->channels.input_level[3] = 1;
    // The alarms start at 91 with six bytes per channel: two flags, the lower limit at +2 and the
    // upper at +4. The last one ends at 91 + 24 = 115, the end of the config.
    c->alarms.input_alarm[0] = 1;
    c->alarms.lower[0] = -100;
    c->alarms.upper[3] = 0x0506;
    bytes_t want(115, 0);
    want[1] = 1;
    want[10] = 1;
    want[11] = 1;
    want[15] = 1;
    want[16] = 0x11;
    want[17] = 0x22;
    want[18] = 0x33;
    want[19] = 0x34, want[20] = 0x12;
    want[21] = 0xB2, want[22] = 0xA1;
    want[31] = 0xFE, want[32] = 0xFF;
    want[37] = 0x02, want[38] = 0x01;
    want[39] = 0xEF, want[40] = 0xBE;
    want[47] = 1, want[48] = 1, want[49] = 1, want[50] = 1;
    want[51] = 0xD4, want[52] = 0xFE;  // -300
    want[63] = 0xFF, want[64] = 0x7F;
    want[68] = 1;
    want[69] = 4, want[70] = 3, want[71] = 2, want[72] = 1;
    want[78] = 1;
    want[79 + 2 * 3] = 1;
    want[79 + 3 * 3 + 2] = 1;
    want[91] = 1;
    want[93] = 0x9C, want[94] = 0xFF;  // -100
    want[91 + 18 + 4] = 0x06, want[91 + 18 + 5] = 0x05;
    EXPECT_EQ(encode(marshal_tq224_config, c.p), want);
}

// A channel takes 28 bytes: two texts of 9 bytes woven together make 18, and two of 5 bytes make
// 10. Four channels give 112.
TEST(Tq224Records, DescriptionsAreInterleavedPerChannel)
{
    boxed<tq224_desc_t> d;
    std::strcpy(d->temp[0], "ABCDEFGH");
    std::strcpy(d->input[0], "abcdefgh");
    std::strcpy(d->active[0], "ON");
    std::strcpy(d->inactive[0], "OFF");
    std::strcpy(d->temp[3], "T4");
    std::strcpy(d->inactive[3], "ZU");
    bytes_t want(112, 0);
    // Characters of temp and input alternate, one from each. The copy stops at 16 so that both
    // NULs at offsets 16 and 17 stay zero.
    const char *pairs = "AaBbCcDdEeFfGgHh";
    std::memcpy(want.data(), pairs, 16);
    // "ON" uses the even offsets from 18 and "OFF" the odd ones from 19. Offset 22 is the NUL that
    // ends "ON", which is why it is not set.
    want[18] = 'O', want[19] = 'O', want[20] = 'N', want[21] = 'F', want[23] = 'F';
    // Channel 3 starts at 3 * 28 = 84.
    want[84] = 'T', want[86] = '4';
    want[84 + 19] = 'Z', want[84 + 21] = 'U';
    EXPECT_EQ(encode(marshal_tq224_desc, d.p), want);

    // The read undoes the interleaving; a text without its NUL is cut.
    want[16] = 'X';
    boxed<tq224_desc_t> back;
    ASSERT_EQ(decode(marshal_tq224_desc, want, back.p), 0);
    // The X sits where temp[0] had its NUL, yet the text reads back with eight characters because
    // the last place is terminated regardless of the stream.
    EXPECT_STREQ(back->temp[0], "ABCDEFGH");
    EXPECT_STREQ(back->input[0], "abcdefgh");
    EXPECT_STREQ(back->active[0], "ON");
    EXPECT_STREQ(back->inactive[0], "OFF");
    EXPECT_STREQ(back->temp[3], "T4");
    EXPECT_STREQ(back->inactive[3], "ZU");
}

TEST(Tq224Records, StatusCarriesHeadIdentifierBodyAndReadsBack)
{
    // An empty text checks that the body moves up directly behind the lone NUL, and the longer
    // ones that it moves with the length.
    for (const char *ident : {"", "TQ224 #1", "a much longer identifier text of the logger"}) {
        SCOPED_TRACE(ident);
        boxed<tq224_status_t> st;
        st->build = 7, st->minor = 2, st->major = 1;
        std::strcpy(st->ident.text, ident);
        st->ident.word = 0xCAFE;
        st->body.serial = 4321;
        st->body.flags_847[2] = 1;
        st->body.config.clock = 1600000000;
        st->body.config.alarms.upper[1] = 250;
        std::strcpy(st->body.desc.temp[1], "Kocioł");
        std::strcpy(st->body.desc.inactive[2], "off");
        size_t len = std::strlen(ident);
        // The size counts one byte more than the head, text, NUL and body
        // that are written.
        EXPECT_EQ(marshal_tq224_status(nullptr, MARSHAL_SIZE, st.p), static_cast<int>(3 + len + 2 + 233));
        bytes_t bytes = record_check::encode_fields(marshal_tq224_status, st.p);
        ASSERT_EQ(bytes.size(), 3 + len + 1 + 233);
        // The head is sent as build, minor, major, so the build number comes first.
        EXPECT_EQ(bytes[0], 7);
        EXPECT_EQ(bytes[2], 1);
        EXPECT_EQ(std::string(bytes.begin() + 3, bytes.begin() + 3 + static_cast<long>(len)), ident);
        EXPECT_EQ(bytes[3 + len], 0);
        EXPECT_EQ(bytes[4 + len], 4321 & 0xFF);  // the body follows the NUL

        boxed<tq224_status_t> back;
        ASSERT_EQ(decode(marshal_tq224_status, bytes, back.p), 0);
        EXPECT_STREQ(back->ident.text, ident);
        EXPECT_EQ(back->ident.word, 0u);  // not marshalled
        // The identifier's word is put back by hand because the wire does not carry it; without
        // this the comparison of the whole record would fail.
        back->ident.word = 0xCAFE;
        EXPECT_EQ(std::memcmp(st.p, back.p, sizeof *st.p), 0);
        record_check::expect_truncations_fail<tq224_status_t>(marshal_tq224_status, bytes);
    }
}

TEST(Tq224Records, IdentifierSizesAndBytes)
{
    boxed<tq224_ident_t> id;
    // An empty identifier still counts 2: the NUL and the extra byte.
    EXPECT_EQ(marshal_tq224_ident(nullptr, MARSHAL_SIZE, id.p), 2);
    EXPECT_EQ(encode(marshal_tq224_ident, id.p), (bytes_t{0, 0}));
    std::memset(id->text, 'x', 256);
    EXPECT_EQ(encode(marshal_tq224_ident, id.p).size(), 258u);

    // Reading stops after the NUL: the byte the size adds is not required,
    // and left where a sender put it.
    uint32_t left = 99;
    // The stream has 3 bytes while the reported size for this text would be 4, so a length check
    // against that size would wrongly reject it.
    ASSERT_EQ(decode(marshal_tq224_ident, bytes_t{'H', 'a', 0}, id.p, &left), 0);
    EXPECT_STREQ(id->text, "Ha");
    EXPECT_EQ(left, 0u);
    ASSERT_EQ(decode(marshal_tq224_ident, bytes_t{'B', 0, 0x55}, id.p, &left), 0);
    EXPECT_STREQ(id->text, "B");
    EXPECT_EQ(left, 1u);
    // Without a NUL the text has no end, and running out of bytes is an error even though the
    // field has room.
    EXPECT_EQ(decode(marshal_tq224_ident, bytes_t{'H', 'a'}, id.p), 13);

    // A text longer than the field fails and leaves a terminated field.
    bytes_t too_long(300, 'y');
    too_long.push_back(0);
    // The NUL does arrive, but after 300 characters. The check that follows looks for a terminator
    // inside the field, so the caller never holds an unterminated text.
    EXPECT_EQ(decode(marshal_tq224_ident, too_long, id.p), 13);
    EXPECT_LT(strnlen(id->text, sizeof id->text), sizeof id->text);
}

TEST(Tq224Records, SettingsAndMissionStartBytes)
{
    boxed<tq224_settings_t> st;
    st->buzzer = 1;
    st->measure_period = 9;
    st->report[0] = 1;
    st->channels.input_measured[0] = 1;
    st->channels.temp_measured[3] = 1;
    bytes_t want(23, 0);
    // The report flags start at 5 and the channel flags at 11, three bytes per channel. That puts
    // input_measured[0] at 11 + 1 = 12 and temp_measured[3] at 11 + 9 = 20.
    want[1] = 1, want[4] = 9, want[5] = 1, want[12] = 1, want[20] = 1;
    EXPECT_EQ(encode(marshal_tq224_settings, st.p), want);

    tq224_mission_start_t ms{15, 1, 0, 1};
    EXPECT_EQ(encode(marshal_tq224_mission_start, &ms), (bytes_t{15, 1, 0, 1}));
}

TEST(Tq224Records, ByteListRoundTripsAndRefusesOversizedCounts)
{
    for (uint32_t n : {0u, 1u, 256u}) {
        SCOPED_TRACE(n);
        boxed<tq224_byte_list_t> list, back;
        list->count = n;
        for (uint32_t i = 0; i < n; i++)
            list->bytes[i] = static_cast<uint8_t>(i * 7);
        bytes_t bytes = encode(marshal_tq224_byte_list, list.p);
        ASSERT_EQ(bytes.size(), 4 + n);
        ASSERT_EQ(decode(marshal_tq224_byte_list, bytes, back.p), 0);
        EXPECT_EQ(std::memcmp(list.p, back.p, sizeof *list.p), 0);
        record_check::expect_truncations_fail<tq224_byte_list_t>(marshal_tq224_byte_list, bytes);
    }
    bytes_t over(4 + 257, 0);
    // Both low bytes are 1, which reads as 1 + 256 = 257. All 257 bytes follow, so the size of the
    // record's array is what refuses it.
    over[0] = 1, over[1] = 1;  // 257
    boxed<tq224_byte_list_t> back;
    EXPECT_EQ(decode(marshal_tq224_byte_list, over, back.p), 13);
}

// The record's count has 16 bits, so 65535 is the largest count that survives the cast.
void fill_log(tq224_log_t *log, uint32_t count)
{
    log->count = static_cast<uint16_t>(count);
    for (uint32_t i = 0; i < count; i++) {
        log->records[i].channel = static_cast<uint8_t>(i % 8);
        log->records[i].time = 1500000000 + i * 60;
        // Every third value is 0x7FFF, the largest a signed 16-bit field holds, and the others are
        // zero or negative: -1 and -2 for records 1 and 2.
        log->records[i].value = static_cast<int16_t>(i % 3 == 0 ? 0x7FFF : -static_cast<int>(i % 500));
        log->records[i].block_flag = i == 0 ? 0x80 : 0;
    }
    log->interval = 15;
    for (int i = 0; i < 4; i++) {
        log->lower[i] = static_cast<int16_t>(-10 * i);
        log->upper[i] = static_cast<int16_t>(300 + i);
        // The two expressions take the low bits of the channel number, so the four channels show
        // all four combinations of the two alarms.
        log->temp_alarm[i] = i & 1;
        log->input_alarm[i] = (i >> 1) & 1;
    }
}

TEST(Tq224Records, LogRoundTripsWithNoneOneAndManyRecords)
{
    // The last count is the greatest the 16-bit field can express. Its size is 8 * 65535 + 32 =
    // 524312, well beyond 16 bits, so sizes need wider arithmetic than the count.
    for (uint32_t n : {0u, 1u, 1000u, 65535u}) {
        SCOPED_TRACE(n);
        boxed<tq224_log_t> log, back;
        fill_log(log.p, n);
        EXPECT_EQ(marshal_tq224_log_records(nullptr, MARSHAL_SIZE, log.p), static_cast<int>(8 * n + 32));
        bytes_t bytes = encode(marshal_tq224_log_records, log.p);
        uint32_t left = 0;
        ASSERT_EQ(decode(marshal_tq224_log_records, bytes, back.p, &left), 0);
        EXPECT_EQ(left, 2u);  // the two bytes the size adds
        EXPECT_EQ(std::memcmp(log.p, back.p, sizeof *log.p), 0);
        // The two surplus bytes are dropped first, because a stream lacking just those would still
        // read successfully and is no truncation.
        bytes.resize(bytes.size() - 2);
        if (n <= 1000)
            record_check::expect_truncations_fail<tq224_log_t>(marshal_tq224_log_records, bytes);
    }
}

TEST(Tq224Records, LogBytes)
{
    boxed<tq224_log_t> log;
    fill_log(log.p, 1);
    log->records[0].value = -2;
    // The interval takes four bytes and the count two. In the record the value comes ahead of the
    // time, and -2 replaces the 0x7FFF that fill_log stored.
    bytes_t want = {15, 0, 0, 0, 1, 0,
                    0x80, 0, 0xFE, 0xFF, 0x00, 0x2F, 0x68, 0x59};  // 1500000000 = 0x59682F00
    // Six bytes per channel: input alarm, temperature alarm, lower limit, upper limit. Channel 1
    // reads 0, 1, then -10 as F6 FF, then 301 as 45, 1.
    const uint8_t alarms[24] = {0, 0, 0, 0, 44, 1, 0, 1, 0xF6, 0xFF, 45, 1,
                                1, 0, 0xEC, 0xFF, 46, 1, 1, 1, 0xE2, 0xFF, 47, 1};
    want.insert(want.end(), alarms, alarms + 24);
    want.insert(want.end(), {0, 0});
    EXPECT_EQ(encode(marshal_tq224_log_records, log.p), want);

    // No records: 30 bytes of fields and the two the size adds, which a
    // reader does not require.
    fill_log(log.p, 0);
    bytes_t empty = encode(marshal_tq224_log_records, log.p);
    EXPECT_EQ(empty.size(), 32u);
    empty.resize(30);
    boxed<tq224_log_t> fields_only;
    ASSERT_EQ(decode(marshal_tq224_log_records, empty, fields_only.p), 0);
    EXPECT_EQ(fields_only->interval, 15u);
    // The upper limit of channel 3 is the last field, so finding 303 there shows that the read
    // went through to the end.
    EXPECT_EQ(fields_only->upper[3], 303);

    // A count beyond the records that follow fails before any is taken.
    want[4] = 3;
    boxed<tq224_log_t> back;
    // With 3 as the count the fields would need 6 + 24 + 24 = 54 bytes, and the stream has 40. The
    // alarms behind the records have to be included in that sum, since three records alone would
    // fit.
    EXPECT_EQ(decode(marshal_tq224_log_records, want, back.p), 13);
    EXPECT_EQ(back->count, 0);
}

}  // namespace
