/*
 * Checks how the TQ211 records look as bytes, by encoding filled records and by decoding hand-made
 * streams through their marshal functions. The fill helpers build sample records, cases() pairs
 * them with a marshal function and the byte count it should give, and the first two tests run that
 * same list once as round trips and once as truncated streams. The later tests spell out exact
 * little-endian bytes, then present counts and texts larger than the arrays, where a read returns
 * 13 and a write returns 0x20000002.
 */
#include "common/records/tq211_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "records_check.h"

using namespace records_check;

namespace {

// The last member has no byte on the wire: the record's 7 bytes are the 25 and the six values
// after it.
void fill_rom_id(tq211_rom_id_t *r)
{
    *r = {25, {1, 2, 3, 4, 5, 6}, 1};
}

// Nine four-byte values and six one-byte flags, followed on the wire by two reserved bytes: 36 + 6
// + 2 = 44.
void fill_block(tq211_status_block_t *r)
{
    *r = {1700000000, -123, -200, 300, 10, 60, 1699990000, 1234, 56789, 1, 0, 1, 0, 1, 1};
}

// The caller keeps count within the 12 pairs the array holds, because the loop does not check it.
// Pair 2, for example, becomes {1700007200, 20}.
void fill_periods(tq211_period_list_t *r, uint32_t count)
{
    r->count = count;
    for (uint32_t i = 0; i < count; i++)
        r->pairs[i] = {1700000000 + 3600 * i, 10 * i};
}

void fill_histogram(tq211_histogram_t *r)
{
    // Squares make the 63 counters differ from one another, from 0 in bin 0 to 3844000 in bin 62.
    for (uint32_t i = 0; i < TQ211_HISTOGRAM_BINS; i++)
        r->counters[i] = i * i * 1000;
}

// One period list is short and the other full, so their lengths cannot be mistaken for each other.
// The reader id is set early here but travels last, after the histogram.
void fill_status(tq211_status_t *r)
{
    fill_rom_id(&r->rom_id);
    r->reader_id = 0xBEEF;
    std::strcpy(r->name.name, "Magazyn");
    std::strcpy(r->name.description, "Polka 7");
    fill_block(&r->block);
    fill_periods(&r->periods.low, 2);
    fill_periods(&r->periods.high, 12);
    fill_histogram(&r->histogram);
}

void fill_samples(tq211_log_samples_t *r, uint32_t count)
{
    r->sample_rate_min = 10;
    r->count = count;
    // The values run from -200 to 199 and then start again, so a long list mixes negative and
    // positive numbers.
    for (uint32_t i = 0; i < count; i++)
        r->samples[i] = {1700000000 + 600 * i, static_cast<int32_t>(i % 400) - 200};
}

// The last argument of an entry is the size worked out by hand from the fields, so a change to a
// record's layout needs its number changed here too.
std::vector<record_case> cases()
{
    std::vector<record_case> c;
    c.push_back(make_case<tq211_rom_id_t>("rom id", marshal_tq211_rom_id, fill_rom_id, 7));
    c.push_back(make_case<tq211_name_t>(
        "empty name", marshal_tq211_name, [](tq211_name_t *) {}, 2));
    // The fillers write 32 characters and no terminator, so the NULs come from a record that
    // starts out zeroed. On the wire that is 32 + 1 + 32 + 1 = 66 bytes.
    c.push_back(make_case<tq211_name_t>(
        "longest name", marshal_tq211_name,
        [](tq211_name_t *r) {
            std::memset(r->name, 'n', 32);
            std::memset(r->description, 'd', 32);
        },
        66));
    c.push_back(make_case<tq211_status_block_t>("status block", marshal_tq211_status_block,
                                                fill_block, 44));
    // Empty, one pair and full: a four-byte count and eight bytes per pair give 4, 12 and 100
    // bytes.
    for (uint32_t n : {0u, 1u, 12u})
        c.push_back(make_case<tq211_period_list_t>(
            "period list " + std::to_string(n), marshal_tq211_period_list,
            [n](tq211_period_list_t *r) { fill_periods(r, n); }, 4 + 8 * n));
    // A list without pairs still sends its count, hence the final 4.
    c.push_back(make_case<tq211_period_lists_t>(
        "period lists", marshal_tq211_period_lists,
        [](tq211_period_lists_t *r) {
            fill_periods(&r->low, 3);
            fill_periods(&r->high, 0);
        },
        4 + 24 + 4));
    c.push_back(
        make_case<tq211_histogram_t>("histogram", marshal_tq211_histogram, fill_histogram, 252));
    c.push_back(make_case<tq211_log_range_t>(
        "log range", marshal_tq211_log_range,
        [](tq211_log_range_t *r) { *r = {-1, 2000000000}; }, 8));
    for (uint32_t n : {0u, 1u, uint32_t{TQ211_SAMPLES_MAX}})
        c.push_back(make_case<tq211_log_samples_t>(
            "samples " + std::to_string(n), marshal_tq211_log_samples,
            [n](tq211_log_samples_t *r) { fill_samples(r, n); }, 8 + 8 * n));
    // The XOR yields 32 different bytes: 0xF0 to 0xFF, then 0xE0 to 0xEF.
    c.push_back(make_case<tq211_block32_t>(
        "block32", marshal_tq211_block32,
        [](tq211_block32_t *r) {
            for (uint8_t i = 0; i < 32; i++)
                r->bytes[i] = static_cast<uint8_t>(0xF0 ^ i);
        },
        32));
    c.push_back(make_case<tq211_mission_settings_t>(
        "mission settings", marshal_tq211_mission_settings,
        [](tq211_mission_settings_t *r) {
            *r = {1, 1, 10, 120, -100, 250, {1, 0, 1, 0}, {0x23, 0x24, 0x25, 0x26, 0x27, 0x28}};
        },
        32));
    // The 16 stands for two texts of seven letters with their NULs, and the whole record comes to
    // 443 bytes.
    c.push_back(make_case<tq211_status_t>("status", marshal_tq211_status, fill_status,
                                          7 + 16 + 44 + (4 + 16) + (4 + 96) + 252 + 4));
    return c;
}

}  // namespace

TEST(Tq211Records, RoundTripsAtTheirSizes)
{
    expect_round_trips(cases());
}

TEST(Tq211Records, TruncatedStreamsFailWith13)
{
    expect_truncations_fail(cases());
}

TEST(Tq211Records, StatusWireForm)
{
    tq211_status_t r{};
    fill_rom_id(&r.rom_id);
    r.reader_id = 0x0102;
    r.block.clock = -1;
    // This is the sixth one-byte flag, so it sits at block offset 36 + 5 = 41, behind the clock's
    // 4 bytes and 37 zeros.
    r.block.status_bit1 = 1;
    fill_periods(&r.periods.high, 1);
    r.histogram.counters[62] = 0x0A0B0C0D;
    bytes_t b = encode(marshal_tq211_status, &r);
    bytes_t want = {25, 1, 2, 3, 4, 5, 6, 0, 0};  // empty name: NULs at bytes 7 and 8
    put_u32(&want, 0xFFFFFFFF);
    put_zeros(&want, 37);
    put_bytes(&want, {1, 0, 0});  // status bit 1, then the two reserved bytes
    put_u32(&want, 0);            // empty low list
    put_u32(&want, 1);
    put_u32(&want, 1700000000);
    put_u32(&want, 0);
    put_zeros(&want, 62 * 4);
    put_u32(&want, 0x0A0B0C0D);
    put_u32(&want, 0x0102);
    EXPECT_EQ(want, b);
}

TEST(Tq211Records, SmallRecordsWireForms)
{
    tq211_period_list_t empty{};
    EXPECT_EQ((bytes_t{0, 0, 0, 0}), encode(marshal_tq211_period_list, &empty));

    // make_unique value-initialises the record, so count starts at 0 and the first encoding ends
    // after the 8-byte header. The heap also keeps the large sample array off the stack.
    auto samples = std::make_unique<tq211_log_samples_t>();
    samples->sample_rate_min = 10;
    EXPECT_EQ((bytes_t{10, 0, 0, 0, 0, 0, 0, 0}), encode(marshal_tq211_log_samples, samples.get()));
    samples->count = 1;
    samples->samples[0] = {0x01020304, -2};
    EXPECT_EQ((bytes_t{10, 0, 0, 0, 1, 0, 0, 0, 4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF}),
              encode(marshal_tq211_log_samples, samples.get()));

    // The first two members share the first four bytes; four words, four flags, six bytes and two
    // closing zeros follow, 32 bytes in all.
    tq211_mission_settings_t m{1, 0, 0x0D, 0x0102, -1, 0x7F, {1, 1, 0, 1}, {9, 8, 7, 6, 5, 4}};
    bytes_t want = {1, 0, 0, 0, 0x0D, 0, 0, 0, 0x02, 0x01, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                    0x7F, 0, 0, 0, 1, 1, 0, 1, 9, 8, 7, 6, 5, 4, 0, 0};
    EXPECT_EQ(want, encode(marshal_tq211_mission_settings, &m));

    tq211_rom_id_t rom{23, {0xA, 0xB, 0xC, 0xD, 0xE, 0xF}, 1};
    EXPECT_EQ((bytes_t{23, 0xA, 0xB, 0xC, 0xD, 0xE, 0xF}), encode(marshal_tq211_rom_id, &rom));
}

TEST(Tq211Records, StreamsBeyondTheRecordFailWith13)
{
    tq211_period_list_t list{};
    fill_periods(&list, 2);
    bytes_t bytes;
    // The bytes for all the claimed pairs are present, so the failure comes from the array's
    // capacity and not from a short stream.
    put_u32(&bytes, TQ211_PERIODS_MAX + 1);
    put_zeros(&bytes, 8 * (TQ211_PERIODS_MAX + 1));
    EXPECT_EQ(13, decode(marshal_tq211_period_list, bytes, &list));
    EXPECT_EQ(2u, list.count);  // the record as it was

    auto samples = std::make_unique<tq211_log_samples_t>();
    bytes.clear();
    put_u32(&bytes, 10);
    put_u32(&bytes, TQ211_SAMPLES_MAX + 1);
    put_zeros(&bytes, 8 * (TQ211_SAMPLES_MAX + 1));
    EXPECT_EQ(13, decode(marshal_tq211_log_samples, bytes, samples.get()));
    EXPECT_EQ(0u, samples->count);

    tq211_name_t name{};
    bytes.assign(33, 'x');  // one character more than the field holds
    put_bytes(&bytes, {0, 0});
    EXPECT_EQ(13, decode(marshal_tq211_name, bytes, &name));
    EXPECT_EQ('\0', name.name[32]);

    // The writer's own list with more pairs than the array.
    list.count = TQ211_PERIODS_MAX + 1;
    // The buffer has room for all 13 pairs, so lack of space cannot explain the refusal. Copying
    // by the count alone would read past the 12 pairs in the record.
    bbuf_t s{};
    ASSERT_EQ(0, bbuf_alloc(&s, 4 + 8 * 13));
    EXPECT_EQ(0x20000002, marshal_tq211_period_list(&s, MARSHAL_WRITE, &list));
    bbuf_free(&s);
}
