/*
 * Checks the byte form of the tq423 and tq237 records side by side, since the two families share
 * some types and differ in block sizes and slot counts. The status tests set scattered fields and
 * look for them at computed offsets, while the alarm memories are read from bytes placed by hand
 * and written back. Logs are lists of heap entries behind a 4-byte count; check_list takes both
 * kinds through round trips and cut streams. The remaining tests cover a count larger than the
 * stream and texts that arrive without a terminator.
 */
#include "common/records/tq423_records.h"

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

TEST(Tq423Records, FixedRecordsRoundTripAtTheirSizes)
{
    using record_check::check_fixed;
    struct fixed_case {
        const char *name;
        std::function<void()> check;
    };
    // The totals nest. For the tq423 status, 8 of clock, 848 of block and 16 of progress make 872;
    // the block is 380 of settings, 436 of measurements and 32 of version. For the tq237 it is 8 +
    // 464 + 16 = 488. The tq237 firmware path and clock use the tq423 types.
    const fixed_case cases[] = {
        {"tq423 status", [] { check_fixed<tq423_status_t>(marshal_tq423_status, 872); }},
        {"tq423 alarms", [] { check_fixed<tq423_alarms_t>(marshal_tq423_alarms, 292); }},
        {"tq423 alarm memory", [] { check_fixed<tq423_alarm_memory_t>(marshal_tq423_alarm_memory, 508); }},
        {"tq423 block848", [] { check_fixed<tq423_block848_t>(marshal_tq423_block848, 848); }},
        {"tq423 settings", [] { check_fixed<tq423_settings_t>(marshal_tq423_settings, 380); }},
        {"tq423 firmware path", [] { check_fixed<tq423_firmware_path_t>(marshal_tq423_firmware_path, 260); }},
        {"tq423 block12", [] { check_fixed<tq423_block12_t>(marshal_tq423_block12, 12); }},
        {"tq423 clock", [] { check_fixed<tq423_clock_t>(marshal_tq423_clock, 8); }},
        {"tq237 status", [] { check_fixed<tq237_status_t>(marshal_tq237_status, 488); }},
        {"tq237 alarms", [] { check_fixed<tq237_alarms_t>(marshal_tq237_alarms, 184); }},
        {"tq237 alarm memory", [] { check_fixed<tq237_alarm_memory_t>(marshal_tq237_alarm_memory, 364); }},
        {"tq237 block464", [] { check_fixed<tq237_block464_t>(marshal_tq237_block464, 464); }},
        {"tq237 settings", [] { check_fixed<tq237_settings_t>(marshal_tq237_settings, 260); }},
        {"tq237 firmware path", [] { check_fixed<tq423_firmware_path_t>(marshal_tq237_firmware_path, 260); }},
        {"tq237 block20", [] { check_fixed<tq237_block20_t>(marshal_tq237_block20, 20); }},
        {"tq237 clock", [] { check_fixed<tq423_clock_t>(marshal_tq237_clock, 8); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

// Reads four bytes without a bounds check, so the callers assert the stream size first or work on
// a vector of known length.
uint32_t u32_at(const bytes_t &b, size_t at)
{
    return conv_get_u32_le(&b[at]);
}

uint16_t u16_at(const bytes_t &b, size_t at)
{
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

TEST(Tq423Records, Tq423StatusFieldsSitAtTheirOffsets)
{
    // The values differ from field to field and array elements are picked away from index 0, so a
    // wrong stride or two swapped fields would move a byte from where it is expected.
    boxed<tq423_status_t> st;
    st->clock.time = 0x01020304;
    st->clock.flags = 0x55;
    tq423_settings_t &set = st->block.settings;
    set.logging_on = 1;
    set.interval = 0x0506;
    set.group = 7;
    std::strcpy(set.session, "Sesja");
    set.input_type[2] = 0x11223344;
    set.backlight_off = 9;
    set.alarms.sound = 1;
    set.alarms.alarm[1] = {127, 2, 1, -5, 1};
    tq423_measure_t &m = st->block.measure;
    m.words[5] = 0xABCD;
    m.log_page = 2047;
    m.wrapped = 1;
    m.flags_b[1][3] = 1;
    m.bit2[2] = 1;
    m.input_type[1] = 0x0A0B0C0D;
    m.further[2] = 0x0E0F;
    m.value[1][2] = -1000;
    m.quantity[2][0] = 0x21;
    m.no_value[2][7] = 1;
    m.flags[9] = 1;
    m.change_counter = 0x3344;
    tq423_version_t &v = st->block.version;
    v.flag1 = 1;
    v.identity = 0x1234;
    v.month = 12;
    v.firmware = 3;
    v.identity_block[15] = 0xEE;
    v.valid = 1;
    st->progress.count = 500;
    st->progress.valid = 1;

    bytes_t b = encode(marshal_tq423_status, st.p);
    ASSERT_EQ(b.size(), 872u);
    EXPECT_EQ(u32_at(b, 0), 0x01020304u);
    EXPECT_EQ(b[4], 0x55);
    // The settings at 8.
    EXPECT_EQ(b[8], 1);
    EXPECT_EQ(u16_at(b, 10), 0x0506);
    EXPECT_EQ(b[14], 7);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[15])), "Sesja");
    EXPECT_EQ(u32_at(b, 8 + 80), 0x11223344u);
    EXPECT_EQ(b[8 + 85], 9);
    EXPECT_EQ(b[8 + 88 + 1], 1);
    // Settings at 8, their alarms at 88 within them, a 4-byte front, then 16-byte slots: slot 1 is
    // at 116. Within a slot the threshold is at 8, after two spare bytes.
    const size_t alarm1 = 8 + 88 + 4 + 16;
    EXPECT_EQ(u32_at(b, alarm1), 127u);
    EXPECT_EQ(b[alarm1 + 4], 2);
    EXPECT_EQ(b[alarm1 + 5], 1);
    // The threshold -5 in 32-bit two's complement.
    EXPECT_EQ(u32_at(b, alarm1 + 8), 0xFFFFFFFBu);
    EXPECT_EQ(b[alarm1 + 12], 1);
    // The measured part at 388.
    const size_t mo = 8 + 380;
    EXPECT_EQ(u16_at(b, mo + 10), 0xABCD);
    EXPECT_EQ(u16_at(b, mo + 30), 2047);
    EXPECT_EQ(b[mo + 34], 1);
    // Rows of flags_b are 8 bytes long, so element [1][3] is 8 + 3 past the start at 59.
    EXPECT_EQ(b[mo + 59 + 8 + 3], 1);
    EXPECT_EQ(b[mo + 113 + 2], 1);
    EXPECT_EQ(u32_at(b, mo + 120), 0x0A0B0C0Du);
    EXPECT_EQ(u16_at(b, mo + 132), 0x0E0F);
    // Rows hold eight 4-byte values, 32 bytes, so [1][2] is 32 + 8 past 136. The tables of three
    // rows take 96 bytes, which puts the next ones at 232 and 328.
    EXPECT_EQ(u32_at(b, mo + 136 + 32 + 8), static_cast<uint32_t>(-1000));
    EXPECT_EQ(u32_at(b, mo + 232 + 64), 0x21u);
    // The no_value marks take four bytes each on the wire.
    EXPECT_EQ(u32_at(b, mo + 328 + 64 + 28), 1u);
    EXPECT_EQ(b[mo + 424 + 9], 1);
    EXPECT_EQ(u16_at(b, mo + 434), 0x3344);
    // The version at 824, the progress at 856.
    EXPECT_EQ(b[824 + 1], 1);
    EXPECT_EQ(u16_at(b, 824 + 2), 0x1234);
    EXPECT_EQ(b[824 + 6], 12);
    EXPECT_EQ(u16_at(b, 824 + 10), 3);
    EXPECT_EQ(b[824 + 14 + 15], 0xEE);
    EXPECT_EQ(b[824 + 30], 1);
    EXPECT_EQ(u16_at(b, 856 + 2), 500);
    EXPECT_EQ(b[856 + 12], 1);

    // Nothing else is set.
    size_t nonzero = 0;
    for (uint8_t byte : b)
        nonzero += byte != 0;
    // The sum of the non-zero bytes of the values above: 0x01020304 gives four, 500 (F4 01) two,
    // -1000 (18 FC FF FF) four, 127 one. Any change to a value set in this test can change the 60.
    EXPECT_EQ(nonzero, 60u);
}

TEST(Tq423Records, Tq237StatusFieldsSitAtTheirOffsets)
{
    boxed<tq237_status_t> st;
    st->clock.time = 7;
    tq237_settings_t &set = st->block.settings;
    set.interval = 60;
    set.resolution = 1;
    set.group = 3;
    std::strcpy(set.session, "S");
    set.power_off = 15;
    set.alarms.alarm[14] = {255, -1, 1, 1};
    tq237_measure_t &m = st->block.measure;
    m.words[7] = 0x0102;
    m.wrapped = 1;
    m.year = 2024;
    m.month = 6;
    m.group[1].value[3] = 0x33;
    m.group_flags[4][3] = 1;
    m.group[2].value[0] = 0x44;
    m.group[5].value[3] = 0x55;
    m.device_value = 0x66;
    m.flags[16] = 1;
    m.change_counter = 0x77;
    tq237_version_t &v = st->block.version;
    v.flag0 = 1;
    v.year2 = 2030;
    v.month2 = 1;
    v.words[1] = 1;
    v.identity_block[0] = 0xA0;
    v.identity_block[15] = 0xAF;
    st->block.valid = 1;
    st->progress.percent = 42;

    bytes_t b = encode(marshal_tq237_status, st.p);
    ASSERT_EQ(b.size(), 488u);
    EXPECT_EQ(u32_at(b, 0), 7u);
    EXPECT_EQ(u16_at(b, 10), 60);
    EXPECT_EQ(b[14], 1);
    EXPECT_EQ(b[15], 3);
    EXPECT_EQ(b[16], 'S');
    EXPECT_EQ(b[8 + 72], 15);
    // Slots are 12 bytes here, and 14 is the last of fifteen: it starts at 256 and ends at 268,
    // where the measured part begins.
    const size_t alarm14 = 8 + 76 + 4 + 14 * 12;
    EXPECT_EQ(u32_at(b, alarm14), 255u);
    EXPECT_EQ(u32_at(b, alarm14 + 4), 0xFFFFFFFFu);
    EXPECT_EQ(b[alarm14 + 8], 1);
    EXPECT_EQ(b[alarm14 + 9], 1);
    const size_t mo = 8 + 260;
    EXPECT_EQ(u16_at(b, mo + 14), 0x0102);
    EXPECT_EQ(b[mo + 16], 1);
    EXPECT_EQ(u16_at(b, mo + 20), 2024);
    EXPECT_EQ(b[mo + 22], 6);
    // Groups are 16 bytes each but not in one run. Groups 0 and 1 are at 24, then 20 bytes of
    // group flags at 56, and groups 2 to 5 go on at 76, so group 5 is 3 * 16 past 76.
    EXPECT_EQ(u32_at(b, mo + 24 + 16 + 12), 0x33u);
    EXPECT_EQ(b[mo + 56 + 19], 1);
    EXPECT_EQ(u32_at(b, mo + 76), 0x44u);
    EXPECT_EQ(u32_at(b, mo + 76 + 48 + 12), 0x55u);
    EXPECT_EQ(u32_at(b, mo + 140), 0x66u);
    EXPECT_EQ(b[mo + 144 + 16], 1);
    EXPECT_EQ(u16_at(b, mo + 162), 0x77);
    // The version takes 36 bytes at 432, with the identity block as its last 16, and the valid
    // byte follows at 460 within the block.
    const size_t vo = 8 + 424;
    EXPECT_EQ(b[vo + 1], 1);
    EXPECT_EQ(u16_at(b, vo + 8), 2030);
    EXPECT_EQ(b[vo + 10], 1);
    EXPECT_EQ(u16_at(b, vo + 14), 1);
    EXPECT_EQ(b[vo + 20], 0xA0);
    EXPECT_EQ(b[vo + 35], 0xAF);
    EXPECT_EQ(b[8 + 460], 1);
    // The progress starts at 8 + 464 = 472 and has the percent in front.
    EXPECT_EQ(u16_at(b, 472), 42);
}

// The alarm histories, from the layouts: a count byte, then the entries at 4
// (28 bytes each on the TQ423, 24 on the TQ237). Written and read back
// from hand-placed bytes, so a symmetric fault in the field order shows.
TEST(Tq423Records, AlarmMemoriesWireForms)
{
    {
        bytes_t b(508, 0);
        b[0] = 18;
        // The last entry starts at 480 and ends exactly at 508, so filling the first and last
        // entries checks both the stride and the capacity of eighteen.
        const size_t e17 = 4 + 17 * 28;
        for (size_t e : {size_t{4}, e17}) {
            b[e + 0] = 0x7F;  // value number
            b[e + 4] = 2;     // input
            b[e + 5] = 1;     // limit side
            b[e + 8] = 0xFB, b[e + 9] = 0xFF, b[e + 10] = 0xFF, b[e + 11] = 0xFF;  // -5
            b[e + 12] = 1;    // active
            b[e + 16] = 0x11, b[e + 17] = 0x22, b[e + 18] = 0x33, b[e + 19] = 0x44;  // first
            b[e + 20] = 0x55, b[e + 21] = 0x66, b[e + 22] = 0x77, b[e + 23] = 0x08;  // last
            b[e + 24] = 9;    // number
        }
        boxed<tq423_alarm_memory_t> m;
        ASSERT_EQ(decode(marshal_tq423_alarm_memory, b, m.p), 0);
        EXPECT_EQ(m->count, 18);
        for (int i : {0, 17}) {
            SCOPED_TRACE(i);
            const tq423_alarm_memory_entry_t &e = m->entry[i];
            EXPECT_EQ(e.value_number, 0x7Fu);
            EXPECT_EQ(e.input, 2);
            EXPECT_EQ(e.limit_side, 1);
            EXPECT_EQ(e.threshold, -5);
            EXPECT_EQ(e.active, 1);
            EXPECT_EQ(e.first, 0x44332211u);
            EXPECT_EQ(e.last, 0x08776655u);
            EXPECT_EQ(e.number, 9u);
        }
        // An entry between the two filled ones must stay empty; a read with too short a stride
        // would pick up bytes that belong elsewhere.
        EXPECT_EQ(m->entry[1].first, 0u);
        // The bytes between the fields were zero in b, so this also requires spare bytes to be
        // written as zero.
        EXPECT_EQ(encode(marshal_tq423_alarm_memory, m.p), b);
    }
    {
        bytes_t b(364, 0);
        b[0] = 15;
        // Fifteen entries of 24 bytes: the last starts at 340 and ends at 364. The order differs
        // from the tq423 entry, with the limit side first and the channel in four bytes.
        const size_t e14 = 4 + 14 * 24;
        for (size_t e : {size_t{4}, e14}) {
            b[e + 0] = 1;     // limit side
            b[e + 4] = 3;     // channel
            b[e + 8] = 0xFE, b[e + 9] = 0xFF, b[e + 10] = 0xFF, b[e + 11] = 0xFF;  // -2
            b[e + 12] = 0x11, b[e + 13] = 0x22, b[e + 14] = 0x33, b[e + 15] = 0x44;  // first
            b[e + 16] = 0x55, b[e + 17] = 0x66, b[e + 18] = 0x77, b[e + 19] = 0x08;  // last
            b[e + 20] = 7;    // number
        }
        boxed<tq237_alarm_memory_t> m;
        ASSERT_EQ(decode(marshal_tq237_alarm_memory, b, m.p), 0);
        EXPECT_EQ(m->count, 15);
        for (int i : {0, 14}) {
            SCOPED_TRACE(i);
            const tq237_alarm_memory_entry_t &e = m->entry[i];
            EXPECT_EQ(e.limit_side, 1);
            EXPECT_EQ(e.channel, 3u);
            EXPECT_EQ(e.threshold, -2);
            EXPECT_EQ(e.first, 0x44332211u);
            EXPECT_EQ(e.last, 0x08776655u);
            EXPECT_EQ(e.number, 7u);
        }
        EXPECT_EQ(encode(marshal_tq237_alarm_memory, m.p), b);
    }
}

// The clock is the time in seconds, the flag byte and three spare bytes; the
// TQ237's alarms block is the on and sound bytes, then 12-byte slots at 4.
TEST(Tq423Records, ClockAndTq237AlarmsWireForms)
{
    tq423_clock_t c{};
    c.time = 0x61626364;
    c.flags = 1;
    // Both functions take the same struct and must give the same 8 bytes.
    EXPECT_EQ(encode(marshal_tq423_clock, &c), (bytes_t{0x64, 0x63, 0x62, 0x61, 1, 0, 0, 0}));
    EXPECT_EQ(encode(marshal_tq237_clock, &c), (bytes_t{0x64, 0x63, 0x62, 0x61, 1, 0, 0, 0}));

    boxed<tq237_alarms_t> a;
    a->on = 1;
    a->sound = 1;
    a->alarm[0] = {2, 300, 1, 1};
    bytes_t b = encode(marshal_tq237_alarms, a.p);
    ASSERT_EQ(b.size(), 184u);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[1], 1);
    EXPECT_EQ(u32_at(b, 4), 2u);
    EXPECT_EQ(u32_at(b, 8), 300u);
    EXPECT_EQ(b[12], 1);
    EXPECT_EQ(b[13], 1);
}

// An owning list that frees itself.
struct owned_list {
    list_t list;
    owned_list()
    {
        // The list is cleared before list_init, the same order the destructor's list_dispose
        // relies on having run. Copying an owned_list would leave two owners for the same entries.
        list_zero(&list);
        list_init(&list, 1);
    }
    ~owned_list() { list_dispose(&list); }
};

// Ownership of the heap copy passes to the list on append, so nothing here frees it.
template <typename T>
void add(list_t *list, const T &value)
{
    T *e = static_cast<T *>(std::calloc(1, sizeof(T)));
    *e = value;
    ASSERT_NE(list_append(list, e), nullptr);
}

// The index moves the filled cell through the 3 by 8 tables, so neighbouring records differ in
// where their data lies. Odd records carry 0x7FFFFFFF and even ones the negative index: record 2
// has -2 at [2][2].
tq423_log_record_t tq423_record(uint32_t i)
{
    tq423_log_record_t r{};
    r.time = 1650000000 + i;
    r.flags = static_cast<uint8_t>(i);
    r.input_type[i % 3] = 5;
    r.words[1] = static_cast<uint16_t>(i * 3);
    r.value[i % 3][i % 8] = i % 2 ? 0x7FFFFFFF : -static_cast<int32_t>(i);
    r.present[i % 3][i % 8] = 1;
    r.quantity[2][7] = i;
    return r;
}

tq237_log_record_t tq237_record(uint32_t i)
{
    tq237_log_record_t r{};
    r.time = 1650000000 + 10 * i;
    r.flags = 1;
    r.word = static_cast<uint16_t>(i);
    // The fourth value is 0x7FFFFFFF in every record, and the mask moves through its six bytes.
    for (int c = 0; c < 4; c++)
        r.value[c] = c == 3 ? 0x7FFFFFFF : static_cast<int32_t>(i * 10 + c);
    r.mask[i % 6] = 1;
    return r;
}

// Writes a list of n records, reads it into a list that held other records
// and compares; then every cut stream fails and leaves a list the owner frees.
template <typename T>
void check_list(int (*fn)(bbuf_t *, marshal_mode_t, list_t *), T (*make)(uint32_t), uint32_t n,
                size_t wire_size)
{
    owned_list in, out;
    for (uint32_t i = 0; i < n; i++)
        add(&in.list, make(i));
    // Five older records, made from indexes 100 to 104, must be gone after the read: the count has
    // to be n and not n + 5.
    for (uint32_t i = 0; i < 5; i++)
        add(&out.list, make(100 + i));
    bytes_t bytes = encode(fn, &in.list);
    ASSERT_EQ(bytes.size(), 4 + n * wire_size);
    EXPECT_EQ(u32_at(bytes, 0), n);
    ASSERT_EQ(decode(fn, bytes, &out.list), 0);
    ASSERT_EQ(list_count(&out.list), n);
    for (uint32_t i = 0; i < n; i++)
        EXPECT_EQ(std::memcmp(list_at(&in.list, i), list_at(&out.list, i), sizeof(T)), 0) << i;
    // Short streams are cut at every byte. For 200 records of 244 bytes (48804 in all) a step of
    // 97 is used; it shares no factor with 244 or 32, so the cuts fall at changing places within a
    // record.
    size_t step = bytes.size() > 1000 ? 97 : 1;
    for (size_t cut = 0; cut < bytes.size(); cut += step) {
        EXPECT_EQ(decode(fn, bytes_t(bytes.begin(), bytes.begin() + static_cast<long>(cut)), &out.list), 13);
        // Empties the list after each failed read so that the next cut does not start with entries
        // left by this one. The list stays usable, as the next pass reads into it again.
        list_free_nodes(&out.list);
    }
}

TEST(Tq423Records, LogListsRoundTripWithNoneOneAndMany)
{
    for (uint32_t n : {0u, 1u, 3u, 200u}) {
        SCOPED_TRACE(n);
        check_list(marshal_tq423_log_records, tq423_record, n, 244);
        check_list(marshal_tq237_log_records, tq237_record, n, 32);
    }
}

TEST(Tq423Records, Tq237LogRecordBytes)
{
    owned_list list;
    tq237_log_record_t r{};
    r.time = 0x11121314;
    r.flags = 0x21;
    r.word = 0x3132;
    r.value[0] = -2;
    r.value[3] = 0x7FFFFFFF;
    r.mask[0] = 1;
    r.mask[5] = 1;
    add(&list.list, r);
    // After the count, the record is 32 bytes: time, flags and a spare byte, word, four values,
    // six mask bytes and two spare bytes. The set masks 0 and 5 show at both ends of the six.
    bytes_t want = {1,    0,    0,    0,    0x14, 0x13, 0x12, 0x11, 0x21, 0,    0x32, 0x31,
                    0xFE, 0xFF, 0xFF, 0xFF, 0,    0,    0,    0,    0,    0,    0,    0,
                    0xFF, 0xFF, 0xFF, 0x7F, 1,    0,    0,    0,    0,    1,    0,    0};
    EXPECT_EQ(encode(marshal_tq237_log_records, &list.list), want);

    owned_list empty;
    EXPECT_EQ(encode(marshal_tq237_log_records, &empty.list), (bytes_t{0, 0, 0, 0}));
}

TEST(Tq423Records, CountBeyondTheBytesLeavesTheListAsItWas)
{
    owned_list list;
    add(&list.list, tq237_record(1));
    bytes_t bytes = {3, 0, 0, 0};
    // The count says three records but the bytes of two follow. The one record already in the list
    // must survive, so the count has to be checked against the remaining bytes before the old
    // entries are dropped.
    bytes.insert(bytes.end(), 2 * 32, 0);
    EXPECT_EQ(decode(marshal_tq237_log_records, bytes, &list.list), 13);
    ASSERT_EQ(list_count(&list.list), 1u);
    EXPECT_EQ(static_cast<tq237_log_record_t *>(list_first_data(&list.list))->word, 1);

    // 4294967295 records of 244 bytes come to more than 32 bits can hold, so a length computed in
    // 32 bits would wrap. The list still holds the tq237 record, which this reader must not touch.
    bytes_t huge = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(decode(marshal_tq423_log_records, huge, &list.list), 13);
    EXPECT_EQ(list_count(&list.list), 1u);
}

TEST(Tq423Records, TextsReadWithoutTheirNulAreCut)
{
    bytes_t path(260, 'p');
    tq423_firmware_path_t fw;
    ASSERT_EQ(decode(marshal_tq423_firmware_path, path, &fw), 0);
    // All 260 bytes were 'p', so the last one has given way to the terminator.
    EXPECT_EQ(std::strlen(fw.path), 259u);

    boxed<tq423_settings_t> set;
    bytes_t settings(380, 'x');
    ASSERT_EQ(decode(marshal_tq423_settings, settings, set.p), 0);
    // The session field has 64 bytes, of which 63 stay text. The rest of the settings is filled
    // with the same byte and is not looked at.
    EXPECT_EQ(std::strlen(set->session), 63u);
}

}  // namespace
