#include "common/records/kapsel_ds1921_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "records_check.h"

using namespace records_check;

namespace {

void fill_rom_id(kapsel_ds1921_rom_id_t *r)
{
    *r = {0x4F2, 0x21, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}, 1};
}

void fill_block(kapsel_ds1921_status_block_t *r)
{
    *r = {1700000000, 215, -100, 400, 5, 0, 1699000000, 2048, 99999, 1, 1, 0, 1, 0};
}

void fill_histogram(kapsel_ds1921_histogram_t *r)
{
    for (uint32_t i = 0; i < KAPSEL_DS1921_HISTOGRAM_BINS; i++)
        r->counters[i] = 7 * i;
    r->bin_width = 5;
    r->low_bound = -55;
    r->high_bound = 265;
}

void fill_periods(tq211_period_list_t *r, uint32_t count)
{
    r->count = count;
    for (uint32_t i = 0; i < count; i++)
        r->pairs[i] = {1690000000 + 60 * i, 5 * i};
}

void fill_status(kapsel_ds1921_status_t *r)
{
    r->reader_id = 0x1234;
    fill_rom_id(&r->rom_id);
    fill_block(&r->block);
    std::memset(r->name.name, 'N', 512);
    std::strcpy(r->name.description, "Transport 4");
    fill_periods(&r->periods.low, 12);
    fill_periods(&r->periods.high, 1);
    fill_histogram(&r->histogram);
}

void fill_samples(kapsel_ds1921_log_samples_t *r, uint32_t count)
{
    r->sample_rate_min = 1;
    r->count = count;
    for (uint32_t i = 0; i < count; i++)
        r->samples[i] = {1690000000 + 60 * i, static_cast<int32_t>(i % 1000) - 550};
}

std::vector<record_case> cases()
{
    std::vector<record_case> c;
    c.push_back(
        make_case<kapsel_ds1921_rom_id_t>("rom id", marshal_kapsel_ds1921_rom_id, fill_rom_id, 11));
    c.push_back(make_case<kapsel_ds1921_name_t>(
        "empty name", marshal_kapsel_ds1921_name, [](kapsel_ds1921_name_t *) {}, 2));
    c.push_back(make_case<kapsel_ds1921_name_t>(
        "longest name", marshal_kapsel_ds1921_name,
        [](kapsel_ds1921_name_t *r) {
            std::memset(r->name, 'n', 512);
            std::memset(r->description, 'd', 512);
        },
        1026));
    c.push_back(make_case<kapsel_ds1921_status_block_t>(
        "status block", marshal_kapsel_ds1921_status_block, fill_block, 44));
    for (uint32_t n : {0u, 1u, 12u})
        c.push_back(make_case<kapsel_ds1921_period_list_t>(
            "period list " + std::to_string(n), marshal_kapsel_ds1921_period_list,
            [n](kapsel_ds1921_period_list_t *r) { fill_periods(r, n); }, 4 + 8 * n));
    c.push_back(make_case<kapsel_ds1921_period_lists_t>(
        "period lists", marshal_kapsel_ds1921_period_lists,
        [](kapsel_ds1921_period_lists_t *r) {
            fill_periods(&r->low, 0);
            fill_periods(&r->high, 5);
        },
        4 + 4 + 40));
    c.push_back(make_case<kapsel_ds1921_histogram_t>(
        "histogram", marshal_kapsel_ds1921_histogram, fill_histogram, 264));
    c.push_back(make_case<kapsel_ds1921_log_range_t>(
        "log range", marshal_kapsel_ds1921_log_range,
        [](kapsel_ds1921_log_range_t *r) { *r = {1690000000, 1700000000}; }, 8));
    for (uint32_t n : {0u, 1u, uint32_t{KAPSEL_DS1921_SAMPLES_MAX}})
        c.push_back(make_case<kapsel_ds1921_log_samples_t>(
            "samples " + std::to_string(n), marshal_kapsel_ds1921_log_samples,
            [n](kapsel_ds1921_log_samples_t *r) { fill_samples(r, n); }, 6 + 8 * n));
    c.push_back(make_case<kapsel_ds1921_block512_t>(
        "block512", marshal_kapsel_ds1921_block512,
        [](kapsel_ds1921_block512_t *r) {
            for (uint32_t i = 0; i < KAPSEL_DS1921_BLOCK_SIZE; i++)
                r->bytes[i] = static_cast<uint8_t>(i * 3);
        },
        512));
    c.push_back(make_case<kapsel_ds1921_mission_settings_t>(
        "mission settings", marshal_kapsel_ds1921_mission_settings,
        [](kapsel_ds1921_mission_settings_t *r) { *r = {1, 10, 65535, -400, 850}; }, 20));
    c.push_back(make_case<kapsel_ds1921_status_t>(
        "status", marshal_kapsel_ds1921_status, fill_status,
        11 + (512 + 11 + 2) + 44 + (4 + 96) + (4 + 8) + 264 + 4));
    return c;
}

}  // namespace

TEST(KapselDs1921Records, RoundTripsAtTheirSizes)
{
    expect_round_trips(cases());
}

TEST(KapselDs1921Records, TruncatedStreamsFailWith13)
{
    expect_truncations_fail(cases());
}

TEST(KapselDs1921Records, WireForms)
{
    // A DS1921G: the variant code 0x0000FFFF.
    kapsel_ds1921_rom_id_t rom{KAPSEL_DS1921_VARIANT_UNKNOWN, 0x21, {1, 2, 3, 4, 5, 6}, 1};
    EXPECT_EQ((bytes_t{0xFF, 0xFF, 0, 0, 0x21, 1, 2, 3, 4, 5, 6}),
              encode(marshal_kapsel_ds1921_rom_id, &rom));

    auto samples = std::make_unique<kapsel_ds1921_log_samples_t>();
    samples->sample_rate_min = 0x0102;
    EXPECT_EQ((bytes_t{2, 1, 0, 0, 0, 0}), encode(marshal_kapsel_ds1921_log_samples, samples.get()));
    samples->count = 1;
    samples->samples[0] = {0x0A0B0C0D, -550};
    EXPECT_EQ((bytes_t{2, 1, 1, 0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A, 0xDA, 0xFD, 0xFF, 0xFF}),
              encode(marshal_kapsel_ds1921_log_samples, samples.get()));

    kapsel_ds1921_mission_settings_t m{1, 0x0D, 0x0102, -1, 2};
    EXPECT_EQ((bytes_t{1, 0, 0, 0, 0x0D, 0, 0, 0, 2, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0}),
              encode(marshal_kapsel_ds1921_mission_settings, &m));

    kapsel_ds1921_status_block_t block{};
    block.rollover = 1;
    block.high_alarm = 1;
    bytes_t want(44, 0);
    want[37] = 1;
    want[41] = 1;
    EXPECT_EQ(want, encode(marshal_kapsel_ds1921_status_block, &block));

    kapsel_ds1921_histogram_t h{};
    h.counters[0] = 9;
    h.bin_width = 20;
    h.low_bound = -400;
    h.high_bound = 850;
    bytes_t b = encode(marshal_kapsel_ds1921_histogram, &h);
    EXPECT_EQ((bytes_t{9, 0, 0, 0}), bytes_t(b.begin(), b.begin() + 4));
    EXPECT_EQ((bytes_t{20, 0, 0, 0, 0x70, 0xFE, 0xFF, 0xFF, 0x52, 0x03, 0, 0}),
              bytes_t(b.end() - 12, b.end()));
}

TEST(KapselDs1921Records, StatusWireForm)
{
    auto r = std::make_unique<kapsel_ds1921_status_t>();
    r->reader_id = 0x0A0B;
    fill_rom_id(&r->rom_id);
    std::strcpy(r->name.name, "A");
    r->block.clock = 0x01020304;
    fill_periods(&r->periods.high, 1);
    bytes_t b = encode(marshal_kapsel_ds1921_status, r.get());
    bytes_t want = {0xF2, 0x04, 0, 0, 0x21, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 'A', 0, 0};
    put_u32(&want, 0x01020304);
    put_zeros(&want, 40);
    put_u32(&want, 0);  // low list
    put_u32(&want, 1);
    put_u32(&want, 1690000000);
    put_u32(&want, 0);
    put_zeros(&want, 264);
    put_u32(&want, 0x0A0B);
    EXPECT_EQ(want, b);
}

TEST(KapselDs1921Records, StreamsBeyondTheRecordFailWith13)
{
    auto samples = std::make_unique<kapsel_ds1921_log_samples_t>();
    bytes_t bytes;
    put_u16(&bytes, 1);
    put_u32(&bytes, KAPSEL_DS1921_SAMPLES_MAX + 1);
    put_zeros(&bytes, 8 * (KAPSEL_DS1921_SAMPLES_MAX + 1));
    EXPECT_EQ(13, decode(marshal_kapsel_ds1921_log_samples, bytes, samples.get()));
    EXPECT_EQ(0u, samples->count);

    kapsel_ds1921_period_lists_t lists{};
    bytes.clear();
    put_u32(&bytes, 0);
    put_u32(&bytes, 13);
    put_zeros(&bytes, 8 * 13);
    EXPECT_EQ(13, decode(marshal_kapsel_ds1921_period_lists, bytes, &lists));
    EXPECT_EQ(0u, lists.high.count);

    auto name = std::make_unique<kapsel_ds1921_name_t>();
    bytes.assign(KAPSEL_DS1921_TEXT_SIZE, 'x');
    put_bytes(&bytes, {0, 0});
    EXPECT_EQ(13, decode(marshal_kapsel_ds1921_name, bytes, name.get()));
}
