/*
 * Checks the byte form of the tq421a records through a table of cases and a set of literal
 * streams. Each case joins a marshal function, a function that fills the record and the expected
 * size, and the same table feeds both the round trips and the truncation test. The log differs
 * from the rest: its entries lie in an array owned by the caller, and the record carries a pointer
 * and a capacity that must be set before it is filled or read. The last tests cover counts beyond
 * that capacity and the reading of flag bytes.
 */
#include "common/records/tq421a_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "records_check.h"

using namespace records_check;

namespace {

void fill_alarms(tq421a_alarms_t *r)
{
    // The index is unsigned, so -100 - i wraps in 32 bits, and the cast to 16 bits brings back the
    // negative number: slot 1 gets -101. Flag a is set in slots 0, 3 and 6, flag b in 1, 4 and 7,
    // and slots 2 and 5 have neither, so swapped flags would show.
    for (uint32_t i = 0; i < 8; i++) {
        r->flags[i] = i % 2;
        r->alarm_low_a[i] = static_cast<int16_t>(-100 - i);
        r->alarm_high_a[i] = static_cast<int16_t>(300 + i);
        r->alarm_low_b[i] = static_cast<int16_t>(-200 - i);
        r->alarm_high_b[i] = static_cast<int16_t>(400 + i);
        r->alarm_flag_a[i] = i % 3 == 0;
        r->alarm_flag_b[i] = i % 3 == 1;
    }
    r->interval_min = 10;
    r->type_a = 2;
    r->type_b = 0xFF;
    r->serial = 4321;
}

void fill_config(tq421a_config_t *r)
{
    r->serial = 0xBEEF;
    r->interval_min = 5;
    r->type_a = 1;
    r->type_b = 7;
    for (uint32_t i = 0; i < 8; i++) {
        r->flags[i] = i % 2;
        r->alarm_low_a[i] = static_cast<int16_t>(-10 * i);
        r->alarm_high_a[i] = static_cast<int16_t>(10 * i);
        r->alarm_low_b[i] = static_cast<int16_t>(-20 * i);
        r->alarm_high_b[i] = static_cast<int16_t>(20 * i);
        // Values near -70000 and 70000 do not fit 16 bits, so they survive only if four bytes
        // travel.
        r->value_a[i] = -70000 + static_cast<int32_t>(i);
        r->value_b[i] = 70000 + static_cast<int32_t>(i);
        r->alarm_flag_a[i] = i % 2;
        r->alarm_flag_b[i] = 1 - i % 2;
    }
    r->word1 = 0x1234;
    r->word2 = 0x5678;
    for (uint32_t i = 0; i < TQ421A_STATE_FLAGS; i++)
        r->state[i] = i % 3 == 0;
    r->log_address = 0x7FF0;
    r->state_byte5 = 0xA5;
    for (int32_t i = 0; i < 6; i++)
        r->reserved[i] = -i;
}

void fill_status(tq421a_status_t *r)
{
    r->head = {{1, 2, 3}};
    r->device_time = 1700000123;
    fill_config(&r->config);
    // Both texts have their own terminator on the wire: 4 + 1 bytes for the name and 6 + 1 for the
    // description, the 5 and 7 in the status size of the case table.
    std::strcpy(r->ident.name, "Piec");
    std::strcpy(r->ident.description, "Hala 1");
    r->memory_percent = 87;
}

// A log record with its array of room entries, count of them filled.
struct log_fixture {
    std::vector<tq421a_log_record_t> array;
    tq421a_log_records_t r{};
    // r points into the array of the same object, so the fixture must not be copied or its vector
    // resized while r is in use.
    explicit log_fixture(uint32_t room) : array(room)
    {
        r.records = array.data();
        r.capacity = room;
    }
};

// Writes through r->records without looking at the capacity, so the caller must provide room for
// count entries.
void fill_log(tq421a_log_records_t *r, uint32_t count)
{
    r->count = count;
    for (uint32_t i = 0; i < count; i++)
        r->records[i] = {static_cast<uint8_t>(i % 2), static_cast<uint8_t>(i % 8),
                         1700000000 + 60 * i, static_cast<int32_t>(i) - 500};
    r->interval_min = 1;
    r->type_a = 3;
    r->type_b = 4;
    for (uint32_t c = 0; c < TQ421A_LOG_CHANNELS; c++)
        r->channels[c] = {static_cast<int16_t>(-c), static_cast<int16_t>(c * 100),
                          static_cast<uint8_t>(c % 2)};
}

record_case log_case(uint32_t count, uint32_t room)
{
    // The fixture's array outlives the record the case makes.
    auto array = std::make_shared<std::vector<tq421a_log_record_t>>(room);
    return make_case<tq421a_log_records_t>(
        "log " + std::to_string(count), marshal_tq421a_log_records,
        [count](tq421a_log_records_t *r) { fill_log(r, count); }, 90 + 10 * count,
        [array](tq421a_log_records_t *r) {
            std::fill(array->begin(), array->end(), tq421a_log_record_t{});
            r->records = array->data();
            r->capacity = static_cast<uint32_t>(array->size());
        });
}

std::vector<record_case> cases()
{
    std::vector<record_case> c;
    c.push_back(make_case<tq421a_status_head_t>(
        "head", marshal_tq421a_status_head, [](tq421a_status_head_t *r) { *r = {{9, 8, 7}}; },
        3));
    c.push_back(make_case<tq421a_alarms_t>("alarms", marshal_tq421a_alarms, fill_alarms, 93));
    c.push_back(make_case<tq421a_alarms_t>(
        "empty alarms", marshal_tq421a_alarms, [](tq421a_alarms_t *) {}, 93));
    c.push_back(make_case<tq421a_config_t>("config", marshal_tq421a_config, fill_config, 199));
    c.push_back(make_case<tq421a_config_t>(
        "empty config", marshal_tq421a_config, [](tq421a_config_t *) {}, 199));
    // Head, name, description, time, config and memory percent come to 220 bytes.
    c.push_back(make_case<tq421a_status_t>("status", marshal_tq421a_status, fill_status,
                                           3 + 5 + 7 + 4 + 199 + 2));
    // One character and its NUL, then the NUL of the empty description.
    c.push_back(make_case<tq421a_ident_t>(
        "ident", marshal_tq421a_ident,
        [](tq421a_ident_t *r) { std::strcpy(r->name, "x"); }, 3));
    c.push_back(make_case<uint16_t>(
        "word", marshal_tq421a_word, [](uint16_t *r) { *r = 100; }, 2));
    c.push_back(make_case<tq421a_byte_list_t>(
        "byte list", marshal_tq421a_byte_list,
        [](tq421a_byte_list_t *r) {
            r->length = 64;
            std::memset(r->bytes, 0x5A, 64);
        },
        68));
    c.push_back(make_case<tq421a_mission_start_t>(
        "mission start", marshal_tq421a_mission_start,
        [](tq421a_mission_start_t *r) { *r = {15, {1, 0, 1, 1, 0, 1}}; }, 7));
    // The three logs cover no array at all, an array larger than its count, and an array that is
    // exactly full.
    c.push_back(log_case(0, 0));
    c.push_back(log_case(1, 4));
    c.push_back(log_case(101800, 101800));
    return c;
}

}  // namespace

TEST(Tq421aRecords, RoundTripsAtTheirSizes)
{
    expect_round_trips(cases());
}

TEST(Tq421aRecords, TruncatedStreamsFailWith13)
{
    expect_truncations_fail(cases());
}

TEST(Tq421aRecords, AlarmsWireFormInterleavesTheSlots)
{
    tq421a_alarms_t r{};
    r.flags[0] = 1;
    r.flags[7] = 5;  // a flag goes out as 1
    r.interval_min = 0x0A;
    r.type_a = 0x01;
    r.type_b = 0xFF;
    r.serial = 0x1234;
    r.alarm_low_a[0] = -2;
    r.alarm_high_a[0] = 0x0102;
    r.alarm_low_b[0] = 0x0304;
    r.alarm_high_b[0] = 0x0506;
    r.alarm_flag_b[0] = 1;
    r.alarm_high_b[7] = 0x7F00;
    r.alarm_flag_a[7] = 1;
    bytes_t want = {1, 0, 0, 0, 0, 0, 0, 1, 0x0A, 0x01, 0xFF, 0x34, 0x12,
                    0xFE, 0xFF, 0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0, 1};
    // Eight slots of 10 bytes follow the 13-byte front, each with low a, high a, low b, high b and
    // the two flags. Slots 1 to 6 are empty, slot 7 closes the record.
    put_zeros(&want, 10 * 6);
    put_bytes(&want, {0, 0, 0, 0, 0, 0, 0x00, 0x7F, 1, 0});
    EXPECT_EQ(want, encode(marshal_tq421a_alarms, &r));
}

TEST(Tq421aRecords, ConfigWireForm)
{
    tq421a_config_t r{};
    r.flags[1] = 1;
    r.state[10] = 1;
    r.interval_min = 1;
    r.type_a = 2;
    r.type_b = 3;
    r.state_byte5 = 4;
    r.log_address = 0x0506;
    r.word1 = 0x0708;
    r.word2 = 0x090A;
    r.serial = 0x0B0C;
    r.alarm_low_a[0] = 1;
    r.alarm_high_a[0] = 2;
    r.alarm_low_b[0] = 3;
    r.alarm_high_b[0] = 4;
    r.value_a[0] = -1;
    r.value_b[0] = 0x01020304;
    r.alarm_flag_a[0] = 1;
    r.reserved[5] = 0x11223344;
    // The first 19 bytes are 8 flags and 11 state flags, so flags[1] is at 1 and state[10] at 18.
    // Four single bytes and four words follow, the word order being log address, word1, word2,
    // serial.
    bytes_t want = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,
                    1, 2, 3, 4, 0x06, 0x05, 0x08, 0x07, 0x0A, 0x09, 0x0C, 0x0B,
                    1, 0, 2, 0, 3, 0, 4, 0, 0xFF, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1, 1, 0};
    // Seven empty slots of 18 bytes and five of the six reserved words, which brings 49 bytes to
    // 195 before the last word.
    put_zeros(&want, 18 * 7 + 4 * 5);
    put_u32(&want, 0x11223344);
    EXPECT_EQ(199u, want.size());
    EXPECT_EQ(want, encode(marshal_tq421a_config, &r));
}

TEST(Tq421aRecords, StatusAndLogWireForms)
{
    auto st = std::make_unique<tq421a_status_t>();
    st->head = {{4, 5, 6}};
    st->device_time = 0x01020304;
    std::strcpy(st->ident.name, "N");
    st->memory_percent = 0x0102;
    bytes_t bytes = encode(marshal_tq421a_status, st.get());
    ASSERT_EQ(3u + 3 + 4 + 199 + 2, bytes.size());
    // The text sits between head and time, so the time has no constant offset: with a one-letter
    // name and no description it starts at 6.
    EXPECT_EQ((bytes_t{4, 5, 6, 'N', 0, 0, 4, 3, 2, 1}), bytes_t(bytes.begin(), bytes.begin() + 10));
    EXPECT_EQ((bytes_t{2, 1}), bytes_t(bytes.end() - 2, bytes.end()));

    log_fixture empty(0);
    empty.r.interval_min = 0x0F;
    empty.r.type_a = 0xAA;
    empty.r.type_b = 0xBB;
    bytes = encode(marshal_tq421a_log_records, &empty.r);
    bytes_t want;
    // The interval takes four bytes here, against one in the alarms and config, and goes ahead of
    // the count.
    put_u32(&want, 0x0F);
    put_u32(&want, 0);
    put_bytes(&want, {0xAA, 0xBB});
    put_zeros(&want, 80);
    EXPECT_EQ(want, bytes);

    log_fixture one(1);
    one.r.count = 1;
    one.array[0] = {1, 0x23, 0x0A0B0C0D, -3};
    one.r.channels[15] = {-1, 0x0102, 1};
    want.clear();
    put_u32(&want, 0);
    put_u32(&want, 1);
    put_bytes(&want, {1, 0x23, 0x0D, 0x0C, 0x0B, 0x0A, 0xFD, 0xFF, 0xFF, 0xFF, 0, 0});
    // Fifteen empty channels of 5 bytes, so that channel 15 ends the stream.
    put_zeros(&want, 75);
    put_bytes(&want, {0xFF, 0xFF, 0x02, 0x01, 1});
    EXPECT_EQ(want, encode(marshal_tq421a_log_records, &one.r));
}

TEST(Tq421aRecords, LogCountsBeyondTheArrayAreRefused)
{
    log_fixture in(5);
    fill_log(&in.r, 5);
    bytes_t bytes = encode(marshal_tq421a_log_records, &in.r);

    // A reader whose array has room for fewer records than the stream holds.
    log_fixture small(4);
    small.r.count = 2;
    EXPECT_EQ(13, decode(marshal_tq421a_log_records, bytes, &small.r));
    // The caller's own count of 2 is still there after the refusal.
    EXPECT_EQ(2u, small.r.count);
    log_fixture none(0);
    // Five records would fit the claimed 10, so this refusal cannot come from comparing the count
    // with the capacity.
    none.r.capacity = 10;  // room claimed without an array
    EXPECT_EQ(13, decode(marshal_tq421a_log_records, bytes, &none.r));

    // A writer whose count passes its own array.
    in.r.count = 6;
    bbuf_t s{};
    // The buffer has room for six records, so the error is due to the count of 6 against a
    // capacity of 5. Writing reports this with a different code than the 13 of a read.
    ASSERT_EQ(0, bbuf_alloc(&s, 90 + 60));
    EXPECT_EQ(0x20000002, marshal_tq421a_log_records(&s, MARSHAL_WRITE, &in.r));
    bbuf_free(&s);
}

TEST(Tq421aRecords, FlagsReadAnyNonZeroByteAsOne)
{
    bytes_t bytes(7, 0);
    bytes[0] = 30;
    // Byte 0 is the interval, so flag 2 is byte 3; its 0x80 has to come back as 1.
    bytes[3] = 0x80;
    tq421a_mission_start_t r{};
    ASSERT_EQ(0, decode(marshal_tq421a_mission_start, bytes, &r));
    EXPECT_EQ(30, r.interval_min);
    EXPECT_EQ(1, r.flags[2]);
}
