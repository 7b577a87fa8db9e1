#include "common/records/kapsel_ds1922_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "records_check.h"

using namespace records_check;

namespace {

void fill_rom_id(kapsel_ds1922_rom_id_t *r)
{
    *r = {0x41, {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6}, 1};
}

void fill_block(kapsel_ds1922_status_block_t *r)
{
    *r = {1700000000, -2150, -300, 850, 600, 90, 1699000000, 4000, 8192, 123456,
          1, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1};
}

void fill_status(kapsel_ds1922_status_t *r)
{
    r->reader_id = 0xCAFE;
    fill_rom_id(&r->rom_id);
    fill_block(&r->block);
    std::strcpy(r->name.name, "Lodowka");
    std::memset(r->name.description, 'D', 512);
}

void fill_samples(kapsel_ds1922_log_samples_t *r, uint32_t count)
{
    r->interval_s = 60;
    r->count = count;
    r->format16 = 1;
    r->temperature_logging = 1;
    r->low_alarm_enable = 0;
    r->high_alarm_enable = 1;
    for (uint32_t i = 0; i < count; i++)
        r->samples[i] = {1690000000 + 60 * i, static_cast<int16_t>(static_cast<int>(i % 5000) - 2500)};
}

std::vector<record_case> cases()
{
    std::vector<record_case> c;
    c.push_back(
        make_case<kapsel_ds1922_rom_id_t>("rom id", marshal_kapsel_ds1922_rom_id, fill_rom_id, 7));
    c.push_back(make_case<kapsel_ds1922_name_t>(
        "name", marshal_kapsel_ds1922_name,
        [](kapsel_ds1922_name_t *r) { std::strcpy(r->name, "abc"); }, 5));
    c.push_back(make_case<kapsel_ds1922_status_block_t>(
        "status block", marshal_kapsel_ds1922_status_block, fill_block, 52));
    for (uint32_t n : {0u, 1u, 100u, uint32_t{KAPSEL_DS1922_SAMPLES_MAX}})
        c.push_back(make_case<kapsel_ds1922_log_samples_t>(
            "samples " + std::to_string(n), marshal_kapsel_ds1922_log_samples,
            [n](kapsel_ds1922_log_samples_t *r) { fill_samples(r, n); }, 12 + 6 * n));
    c.push_back(make_case<kapsel_ds1922_block512_t>(
        "block512", marshal_kapsel_ds1922_block512,
        [](kapsel_ds1922_block512_t *r) {
            for (uint32_t i = 0; i < KAPSEL_DS1922_BLOCK_SIZE; i++)
                r->bytes[i] = static_cast<uint8_t>(255 - i);
        },
        512));
    c.push_back(make_case<kapsel_ds1922_mission_settings_t>(
        "mission settings", marshal_kapsel_ds1922_mission_settings,
        [](kapsel_ds1922_mission_settings_t *r) {
            *r = {1, 600, 0xFFFFFF, -100, 300, 1, 0, 1, 1, 0};
        },
        18));
    c.push_back(make_case<kapsel_ds1922_status_t>("status", marshal_kapsel_ds1922_status,
                                                  fill_status, 7 + 8 + 513 + 52 + 4));
    return c;
}

}  // namespace

TEST(KapselDs1922Records, RoundTripsAtTheirSizes)
{
    expect_round_trips(cases());
}

TEST(KapselDs1922Records, TruncatedStreamsFailWith13)
{
    expect_truncations_fail(cases());
}

TEST(KapselDs1922Records, StatusBlockWireForm)
{
    kapsel_ds1922_status_block_t r{};
    r.clock = 0x01020304;
    r.temperature = -2;
    r.low_threshold = 0x0506;
    r.high_threshold = 0x0708;
    r.interval_s = 0x0A;
    r.capacity = 8192;
    r.device_samples = 0x0B0C0D0E;
    r.rollover = 1;
    r.ds1922_part = 1;
    bytes_t want = {4, 3, 2, 1, 0xFE, 0xFF, 6, 5, 8, 7, 0, 0, 0x0A, 0, 0, 0};
    put_zeros(&want, 12);
    put_u32(&want, 8192);
    put_u32(&want, 0x0B0C0D0E);
    put_bytes(&want, {0, 1});
    put_zeros(&want, 10);
    put_bytes(&want, {1, 0, 0, 0});
    EXPECT_EQ(52u, want.size());
    EXPECT_EQ(want, encode(marshal_kapsel_ds1922_status_block, &r));
}

TEST(KapselDs1922Records, SamplesAndSettingsWireForms)
{
    // Without samples: still the interval and the four flags.
    auto samples = std::make_unique<kapsel_ds1922_log_samples_t>();
    samples->interval_s = 0x0102;
    samples->format16 = 1;
    samples->high_alarm_enable = 9;  // a flag goes out as 1
    EXPECT_EQ((bytes_t{2, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1}),
              encode(marshal_kapsel_ds1922_log_samples, samples.get()));
    samples->count = 2;
    samples->samples[0] = {0x0A0B0C0D, -1};
    samples->samples[1] = {1, 0x0102};
    EXPECT_EQ((bytes_t{2, 1, 0, 0, 2, 0, 0, 0, 1, 0, 0, 1, 0x0D, 0x0C, 0x0B, 0x0A, 0xFF, 0xFF,
                       1, 0, 0, 0, 2, 1}),
              encode(marshal_kapsel_ds1922_log_samples, samples.get()));

    // The flags first, then interval, delay and thresholds.
    kapsel_ds1922_mission_settings_t m{1, 0x0102, 0x030405, -2, 0x0708, 0, 1, 0, 1, 1};
    EXPECT_EQ((bytes_t{1, 0, 1, 0, 1, 1, 2, 1, 0, 0, 5, 4, 3, 0, 0xFE, 0xFF, 8, 7}),
              encode(marshal_kapsel_ds1922_mission_settings, &m));
}

TEST(KapselDs1922Records, StatusWireForm)
{
    auto r = std::make_unique<kapsel_ds1922_status_t>();
    fill_rom_id(&r->rom_id);
    r->reader_id = 0x0102;
    r->block.clock = 5;
    bytes_t b = encode(marshal_kapsel_ds1922_status, r.get());
    bytes_t want = {0x41, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0, 0, 5, 0, 0, 0};
    put_zeros(&want, 48);
    put_u32(&want, 0x0102);
    EXPECT_EQ(want, b);
}

TEST(KapselDs1922Records, StreamsBeyondTheRecordFailWith13)
{
    auto samples = std::make_unique<kapsel_ds1922_log_samples_t>();
    bytes_t bytes;
    put_u32(&bytes, 60);
    put_u32(&bytes, KAPSEL_DS1922_SAMPLES_MAX + 1);
    put_zeros(&bytes, 4 + 6 * (KAPSEL_DS1922_SAMPLES_MAX + 1));
    EXPECT_EQ(13, decode(marshal_kapsel_ds1922_log_samples, bytes, samples.get()));
    EXPECT_EQ(0u, samples->count);

    // A count that the bytes after it do not hold.
    bytes.clear();
    put_u32(&bytes, 60);
    put_u32(&bytes, 2);
    put_zeros(&bytes, 4 + 6 + 5);
    EXPECT_EQ(13, decode(marshal_kapsel_ds1922_log_samples, bytes, samples.get()));
    EXPECT_EQ(0u, samples->count);

    samples->count = KAPSEL_DS1922_SAMPLES_MAX + 1;
    bbuf_t s{};
    ASSERT_EQ(0, bbuf_alloc(&s, 12 + 6 * (KAPSEL_DS1922_SAMPLES_MAX + 1)));
    EXPECT_EQ(0x20000002, marshal_kapsel_ds1922_log_samples(&s, MARSHAL_WRITE, samples.get()));
    bbuf_free(&s);
}
