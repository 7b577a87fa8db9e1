/*
 * Checks the byte streams of the DS1923 records: their sizes, their exact bytes and the refusal of
 * bad input. cases() pairs filled records with their marshal functions and expected sizes, and two
 * tests run that table through the shared round trip and truncation loops. The round trip compares
 * bytes with bytes, so two fields swapped alike in reading and writing would pass it; the wire
 * form tests compare with bytes written out by hand instead. The last test feeds streams that
 * claim more than a record can hold.
 */
#include "common/records/kapsel_ds1923_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "records_check.h"

using namespace records_check;

namespace {

// The initializer is positional, numbers first and the 0 or 1 values last, so it depends on the
// member order of the struct. A member inserted there shifts all later values.
void fill_block(kapsel_ds1923_status_block_t *r)
{
    *r = {1700000000, 2215, -100, 300, 4550, 200, 900, 600, 15, 1699000000, 100, 4096, 70000,
          1, 1, 1, 1, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 1, 1};
}

void fill_status(kapsel_ds1923_status_t *r)
{
    r->reader_id = 0x4321;
    r->rom_id = {0x41, {9, 8, 7, 6, 5, 4}, 1};
    fill_block(&r->block);
    std::strcpy(r->name.name, "Szklarnia");
}

void fill_samples(kapsel_ds1923_log_samples_t *r, uint32_t count)
{
    r->interval_s = 600;
    r->count = count;
    r->temperature_format16 = 1;
    r->humidity_format16 = 0;
    r->temperature_logging = 1;
    r->humidity_logging = 1;
    r->low_temperature_enable = 1;
    r->high_humidity_enable = 1;
    // Temperatures run from -2000 at i = 0 to 1999 at i = 3999 and then start over, which covers
    // both signs within int16_t. Humidities repeat after 1000 samples.
    for (uint32_t i = 0; i < count; i++)
        r->samples[i] = {1690000000 + 600 * i,
                         static_cast<int16_t>(static_cast<int>(i % 4000) - 2000),
                         static_cast<int16_t>(i % 1000)};
}

std::vector<record_case> cases()
{
    std::vector<record_case> c;
    c.push_back(make_case<kapsel_ds1923_rom_id_t>(
        "rom id", marshal_kapsel_ds1923_rom_id,
        [](kapsel_ds1923_rom_id_t *r) { *r = {0x41, {1, 2, 3, 4, 5, 6}, 1}; }, 7));
    c.push_back(make_case<kapsel_ds1923_block512_t>(
        "block512", marshal_kapsel_ds1923_block512,
        [](kapsel_ds1923_block512_t *r) { std::memset(r->bytes, 0xC3, sizeof r->bytes); }, 512));
    // Both texts are written with their NUL: 4 + 1 for "opis" and 1 for the empty name.
    c.push_back(make_case<kapsel_ds1923_name_t>(
        "name", marshal_kapsel_ds1923_name,
        [](kapsel_ds1923_name_t *r) { std::strcpy(r->description, "opis"); }, 6));
    c.push_back(make_case<kapsel_ds1923_status_block_t>(
        "status block", marshal_kapsel_ds1923_status_block, fill_block, 60));
    // Interval, count and eight flags take 16 bytes, each sample 8, so 4096 samples give 32784.
    // The lambda copies n because it runs after the loop has ended.
    for (uint32_t n : {0u, 1u, 4096u, uint32_t{KAPSEL_DS1923_SAMPLES_MAX}})
        c.push_back(make_case<kapsel_ds1923_log_samples_t>(
            "samples " + std::to_string(n), marshal_kapsel_ds1923_log_samples,
            [n](kapsel_ds1923_log_samples_t *r) { fill_samples(r, n); }, 16 + 8 * n));
    c.push_back(make_case<kapsel_ds1923_mission_settings_t>(
        "mission settings", marshal_kapsel_ds1923_mission_settings,
        [](kapsel_ds1923_mission_settings_t *r) {
            *r = {1, 900, 60, -200, 400, 100, 950, 1, 0, 1, 0, 1, 1, 0, 0, 1};
        },
        26));
    // 82 bytes: the rom id, "Szklarnia" with its NUL plus the NUL of the empty description, the
    // status block, and 4 for reader_id.
    c.push_back(make_case<kapsel_ds1923_status_t>("status", marshal_kapsel_ds1923_status,
                                                  fill_status, 7 + 11 + 60 + 4));
    return c;
}

}  // namespace

TEST(KapselDs1923Records, RoundTripsAtTheirSizes)
{
    expect_round_trips(cases());
}

TEST(KapselDs1923Records, TruncatedStreamsFailWith13)
{
    expect_truncations_fail(cases());
}

TEST(KapselDs1923Records, StatusBlockWireForm)
{
    kapsel_ds1923_status_block_t r{};
    r.clock = 1;
    r.temperature = -1;
    r.humidity = 0x0102;
    r.high_humidity = 0x0304;
    r.interval_s = 0x0A;
    r.device_samples = 0x0B;
    r.rollover = 1;
    r.humidity_logging = 1;
    r.high_humidity_alarm = 1;
    r.ds1923_part = 1;
    // Numbers go low byte first: 20 bytes up to the interval, 16 zeros, device_samples, then 20
    // single bytes. The four flags set above land at bytes 41, 43, 52 and 58.
    bytes_t want = {1, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 2, 1, 0, 0, 4, 3, 0x0A, 0, 0, 0};
    put_zeros(&want, 16);
    put_u32(&want, 0x0B);
    put_bytes(&want, {0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0});
    EXPECT_EQ(60u, want.size());
    EXPECT_EQ(want, encode(marshal_kapsel_ds1923_status_block, &r));
}

TEST(KapselDs1923Records, SamplesAndSettingsWireForms)
{
    auto samples = std::make_unique<kapsel_ds1923_log_samples_t>();
    samples->interval_s = 0x0102;
    samples->count = 1;
    samples->humidity_format16 = 1;
    samples->humidity_logging = 1;
    samples->high_humidity_enable = 1;
    samples->samples[0] = {0x0A0B0C0D, -2, 0x0304};
    EXPECT_EQ((bytes_t{2, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0x0D, 0x0C, 0x0B, 0x0A,
                       0xFE, 0xFF, 4, 3}),
              encode(marshal_kapsel_ds1923_log_samples, samples.get()));

    // Humidity logging (byte 1) before temperature logging (byte 2).
    kapsel_ds1923_mission_settings_t m{};
    m.humidity_logging = 1;
    m.interval_s = 0x0102;
    m.start_delay_min = 0x03;
    m.low_temperature = -1;
    m.high_temperature = 2;
    m.low_humidity = 3;
    m.high_humidity = 0x0405;
    m.high_humidity_enable = 1;
    EXPECT_EQ((bytes_t{0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 2, 1, 0, 0, 3, 0, 0, 0, 0xFF, 0xFF, 2, 0, 3,
                       0, 5, 4}),
              encode(marshal_kapsel_ds1923_mission_settings, &m));
    // Setting only the other logging flag shows that byte 2 belongs to it and that byte 1 does not
    // follow it.
    m = {};
    m.temperature_logging = 1;
    bytes_t b = encode(marshal_kapsel_ds1923_mission_settings, &m);
    EXPECT_EQ(0, b[1]);
    EXPECT_EQ(1, b[2]);
}

TEST(KapselDs1923Records, StreamsBeyondTheRecordFailWith13)
{
    auto samples = std::make_unique<kapsel_ds1923_log_samples_t>();
    bytes_t bytes;
    put_u32(&bytes, 600);
    put_u32(&bytes, KAPSEL_DS1923_SAMPLES_MAX + 1);
    // Eight flag bytes and room for all the claimed samples, so the refusal comes from the
    // record's capacity and not from a short stream.
    put_zeros(&bytes, 8 + 8 * (KAPSEL_DS1923_SAMPLES_MAX + 1));
    EXPECT_EQ(13, decode(marshal_kapsel_ds1923_log_samples, bytes, samples.get()));
    EXPECT_EQ(0u, samples->count);

    auto status = std::make_unique<kapsel_ds1923_status_t>();
    bytes = {0x41, 1, 2, 3, 4, 5, 6};
    bytes.insert(bytes.end(), 513, 'x');  // a name longer than its field
    put_zeros(&bytes, 1 + 60 + 4);
    EXPECT_EQ(13, decode(marshal_kapsel_ds1923_status, bytes, status.get()));
    // Copying all 513 letters would put an 'x' at index 512; the byte must still be NUL after the
    // failed read.
    EXPECT_EQ('\0', status->name.name[512]);
}
