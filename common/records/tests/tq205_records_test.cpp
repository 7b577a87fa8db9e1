/*
 * Checks how TQ205 and TQ226 records are decoded from device bytes and how they travel as streams.
 * cases() feeds the shared round trip and truncation loops, while the other tests pin single bytes
 * at their offsets. head_answer() builds one device answer that both head decoders read, so their
 * layouts can be compared. Log records own a list of heap samples: tq205_log_init comes before the
 * first sample is added, and tq205_log_free ends each log, also after a failed read. The settings
 * test goes from block to record and back and checks the CRC against a local calculation.
 */
#include "common/records/tq205_records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "records_check.h"

using namespace records_check;

namespace {

// Fills the record as raw bytes, 11, 48, 85 and so on, so one template serves both heads without
// naming a member. As 37 is odd, no value repeats within 256 bytes. Padding, if there is some,
// gets the pattern too.
template <typename Head>
void fill_head(Head *h)
{
    auto *bytes = reinterpret_cast<uint8_t *>(h);
    for (size_t i = 0; i < sizeof *h; i++)
        bytes[i] = static_cast<uint8_t>(i * 37 + 11);
}

void fill_settings(tq205_settings_t *r)
{
    auto *bytes = reinterpret_cast<uint8_t *>(r);
    for (size_t i = 0; i < sizeof *r; i++)
        bytes[i] = static_cast<uint8_t>(i * 13 + 5);
}

void fill_summary(tq205_memory_summary_t *r)
{
    *r = {1234, 5678, 1700000000, 1700003600, 1};
}

template <typename Status>
void fill_status(Status *r)
{
    fill_head(&r->head);
    fill_settings(&r->settings);
    fill_summary(&r->memory);
}

// Appends to what the list already holds; it does not clear it. Samples come from calloc, so
// members not set here stay 0, and once appended they are freed only through the list. The
// function returns void because ASSERT_NE leaves it with a plain return.
void add_samples(tq205_log_t *r, uint32_t n)
{
    for (uint32_t i = 0; i < n; i++) {
        auto *x = static_cast<tq205_sample_t *>(std::calloc(1, sizeof(tq205_sample_t)));
        ASSERT_NE(nullptr, x);
        x->time = 1600000000 + 600 * i;
        for (uint32_t c = 0; c < TQ205_CHANNELS; c++) {
            x->present[c] = (i + c) % 2;
            // Present and absent channels alternate, and absent ones hold -1. Sample 0 has
            // channels 1, 3, 5 and 7 with values 1, 3, 5 and 7; sample 1 starts with 8 on channel
            // 0. At 2000 samples the largest value is 15999, still within int16_t.
            x->value[c] = x->present[c] ? static_cast<int16_t>(i * 8 + c) : int16_t{-1};
        }
        ASSERT_NE(nullptr, list_append(&r->samples, x));
    }
    r->interval_s = 600;
}

record_case log_case(uint32_t n)
{
    return make_case<tq205_log_t>(
        "log " + std::to_string(n), marshal_tq205_log_records,
        [n](tq205_log_t *r) {
            // The init step below has already put two samples in the list. Without this call a log
            // of 0 would be written with 2 samples, 94 bytes instead of 6.
            list_free_nodes(&r->samples);
            add_samples(r, n);
        },
        4 + 44 * n + 2,
        [](tq205_log_t *r) {
            ASSERT_EQ(0, tq205_log_init(r));
            add_samples(r, 2);  // a read replaces what the list held
        },
        [](tq205_log_t *r) { tq205_log_free(r); });
}

std::vector<record_case> cases()
{
    std::vector<record_case> c;
    c.push_back(make_case<tq205_status_head_t>("head", marshal_tq205_status_head,
                                               fill_head<tq205_status_head_t>, 136));
    c.push_back(make_case<tq226_status_head_t>("tq226 head", marshal_tq226_status_head,
                                               fill_head<tq226_status_head_t>, 136));
    c.push_back(make_case<tq205_settings_t>("settings", marshal_tq205_mission_settings,
                                            fill_settings, 132));
    c.push_back(make_case<tq205_settings_t>("tq226 settings", marshal_tq226_mission_settings,
                                            fill_settings, 132));
    c.push_back(make_case<tq205_memory_summary_t>("summary", marshal_tq205_memory_summary,
                                                  fill_summary, 16));
    // 284 is the sum of the three parts: head 136, settings 132, memory summary 16.
    c.push_back(make_case<tq205_status_t>("status", marshal_tq205_status,
                                          fill_status<tq205_status_t>, 284));
    c.push_back(make_case<tq226_status_t>("tq226 status", marshal_tq226_status,
                                          fill_status<tq226_status_t>, 284));
    c.push_back(make_case<tq205_firmware_path_t>(
        "firmware path", marshal_tq205_firmware_path,
        [](tq205_firmware_path_t *r) { std::strcpy(r->path, "/srv/fw/tq205_1_2_3.txt"); },
        260));
    // The text stops one byte short of the array, and the zeroed record from make_case supplies
    // the closing NUL. The stream size is the same as for the short path, so the field has a fixed
    // width.
    c.push_back(make_case<tq205_firmware_path_t>(
        "longest firmware path", marshal_tq226_firmware_path,
        [](tq205_firmware_path_t *r) { std::memset(r->path, 'p', sizeof r->path - 1); }, 260));
    c.push_back(make_case<tq205_log_request_t>(
        "log request", marshal_tq205_log_request,
        [](tq205_log_request_t *r) { r->read_all = 1; }, 1));
    c.push_back(make_case<tq205_log_request_t>(
        "tq226 log request", marshal_tq226_log_request, [](tq205_log_request_t *) {}, 1));
    // 2000 samples make 88006 bytes. That is above the 2048 up to which the truncation loop tries
    // every length, so this case is cut near both ends and at every 2200th byte.
    for (uint32_t n : {0u, 1u, 2000u})
        c.push_back(log_case(n));
    c.push_back(make_case<tq205_log_t>(
        "tq226 log", marshal_tq226_log_records, [](tq205_log_t *r) { add_samples(r, 3); },
        4 + 44 * 3 + 2, [](tq205_log_t *r) { tq205_log_init(r); },
        [](tq205_log_t *r) { tq205_log_free(r); }));
    return c;
}

// A status answer: byte 0, then A1 to A70.
bytes_t head_answer()
{
    bytes_t a(TQ205_HEAD_ANSWER_SIZE, 0);
    a[1] = 205;
    // 10203 is 0x27DB, sent low byte first as DB 27. The decoder is expected to split the decimal
    // number into 1, 2 and 3.
    a[3] = 10203 & 0xFF;  // firmware 1.02.03
    a[4] = 10203 >> 8;
    a[5] = 0x55;
    a[6] = 1;
    a[7] = 0x34;  // identity
    a[8] = 0x12;
    // The year counts from 2018 in the bits from 9 up, the month sits in bits 5 to 8 and the day
    // in bits 0 to 4. This gives 3072 + 160 + 17 = 3249, or 0x0CB1.
    uint16_t d = (6 << 9) | (5 << 5) | 17;  // 2024-05-17
    a[9] = d & 0xFF;
    a[10] = d >> 8;
    a[11] = 1;   // channel 0: temperature in 0.01 °C
    a[13] = 3;   // channel 2: humidity
    // Each channel has two neighbouring bits, even at 2c and odd at 2c + 1. 0x06 sets bit 1 for
    // channel 0 and bit 2 for channel 1; channel 7's odd bit is bit 15, the top of the second
    // byte.
    a[19] = 0x06;  // channel 0 odd bit, channel 1 even bit
    a[22] = 0x80;  // channel 7 odd bit of A21-22
    a[23] = 0x92;  // bits 1, 4, 7
    a[28] = 0x01;  // bit 8 of A27-28
    a[27] = 0x81;  // bits 0 and 7
    a[29] = 0x01;  // fault bit of channel 0
    a[31] = 0x66;  // value of channel 0: 2150
    a[32] = 0x08;
    a[35] = 0xF4;  // value of channel 2: 500
    a[36] = 0x01;
    a[45] = 0xFF;  // value of channel 7: -1
    a[46] = 0xFF;
    a[51] = 100;   // device time 2018 + 100 s
    a[55] = 127;   // write page
    a[57] = 9;
    a[58] = 4;
    a[69] = 0xAB;
    return a;
}

// Works bit by bit from the top, starting at 0xFFFF and with no final XOR, independently of the
// encoder under test. For a first byte of 0 the first step shifts 0xFFFF to 0xFFFE and XORs
// 0x1021, giving 0xEFDF. An empty input returns 0xFFFF.
uint16_t reference_crc_ccitt_false(const uint8_t *p, size_t n)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; i++) {
        crc ^= static_cast<uint16_t>(p[i] << 8);
        for (int b = 0; b < 8; b++)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

}  // namespace

TEST(Tq205Records, RoundTripsAtTheirSizes)
{
    expect_round_trips(cases());
}

TEST(Tq205Records, TruncatedStreamsFailWith13)
{
    // For the logs made by log_case each failed read starts with two samples in the list, and the
    // release step must still be able to free it.
    expect_truncations_fail(cases());
}

TEST(Tq205Records, HeadDecodedFromTheStatusAnswer)
{
    bytes_t a = head_answer();
    tq205_status_head_t h{};
    ASSERT_EQ(0, tq205_status_head_decode(a.data(), static_cast<uint32_t>(a.size()), &h));
    EXPECT_EQ(205, h.model);
    EXPECT_EQ(1, h.firmware_major);
    EXPECT_EQ(2, h.firmware_minor);
    EXPECT_EQ(3, h.firmware_build);
    EXPECT_EQ(0x55, h.a5);
    EXPECT_EQ(1, h.protocol);
    EXPECT_EQ(0x1234, h.identity);
    EXPECT_EQ(2024, h.production_year);
    EXPECT_EQ(5, h.production_month);
    EXPECT_EQ(17, h.production_day);
    // Only A11 and A13 hold a channel type, hence 2. Channel 7 has none, yet its value of -1 is
    // still expected below.
    EXPECT_EQ(2, h.active_channels);
    EXPECT_EQ(1, h.a19_odd[0]);
    EXPECT_EQ(1, h.a19_even[1]);
    EXPECT_EQ(0, h.a19_even[0]);
    EXPECT_EQ(1, h.a21_odd[7]);
    EXPECT_EQ(1, h.memory_empty);
    EXPECT_EQ(1, h.memory_wrapped);
    EXPECT_EQ(1, h.a23_bit7);
    EXPECT_EQ(0, h.a23_bit2);
    EXPECT_EQ(1, h.a27_bits[0]);
    EXPECT_EQ(1, h.a27_bits[7]);
    EXPECT_EQ(1, h.a27_bit8);
    EXPECT_EQ(1, h.channel_fault[0]);
    EXPECT_EQ(2150, h.value[0]);
    EXPECT_EQ(500, h.value[2]);
    EXPECT_EQ(-1, h.value[7]);
    // 1514764800 is the start of 2018 in UTC, plus the 100 seconds in A51.
    EXPECT_EQ(1514764900u, h.device_time);
    EXPECT_EQ(127, h.write_page);
    EXPECT_EQ(9, h.write_position);
    EXPECT_EQ(4, h.settings_counter);
    EXPECT_EQ(0u, h.time_a59);  // 0 on the device: no time
    EXPECT_EQ(0u, h.time_a63);
    EXPECT_EQ(0xAB, h.a69);

    // The answer has 71 bytes, counting byte 0, so 70 is one too few.
    EXPECT_EQ(13, tq205_status_head_decode(a.data(), 70, &h));
}

TEST(Tq205Records, Tq226HeadKeepsItsFieldsOneByteLower)
{
    bytes_t a = head_answer();
    tq205_status_head_t h205{};
    tq226_status_head_t h226{};
    ASSERT_EQ(0, tq205_status_head_decode(a.data(), 71, &h205));
    ASSERT_EQ(0, tq226_status_head_decode(a.data(), 71, &h226));
    bytes_t b205 = encode(marshal_tq205_status_head, &h205);
    bytes_t b226 = encode(marshal_tq226_status_head, &h226);
    ASSERT_EQ(136u, b205.size());
    ASSERT_EQ(136u, b226.size());
    // A29 = 0x01: fault bit of channel 0.
    EXPECT_EQ(1, b205[72]);
    EXPECT_EQ(0, b205[71] & 0xFE);
    EXPECT_EQ(1, b226[71]);
    // Bit 7 of A23-24 only in the TQ205 head; the bits of A27-28 follow it.
    EXPECT_EQ(1, b205[62]);
    // Bits 0, 7 and 8 of A27-28 are set, one stream byte per bit. The TQ205 head starts them at
    // 63, after bit 7 of A23-24 at 62; the TQ226 head has no such byte and starts them at 62.
    EXPECT_EQ((bytes_t{1, 0, 0, 0, 0, 0, 0, 1, 1}), bytes_t(b205.begin() + 63, b205.begin() + 72));
    EXPECT_EQ((bytes_t{1, 0, 0, 0, 0, 0, 0, 1, 1}), bytes_t(b226.begin() + 62, b226.begin() + 71));
    // A zero at 79 makes up for the byte left out earlier, so the channel values start at 80 in
    // both heads.
    EXPECT_EQ(0, b226[79]);
    // The rest is the same in both.
    EXPECT_EQ(bytes_t(b205.begin(), b205.begin() + 62), bytes_t(b226.begin(), b226.begin() + 62));
    EXPECT_EQ(bytes_t(b205.begin() + 80, b205.end()), bytes_t(b226.begin() + 80, b226.end()));
}

TEST(Tq205Records, HeadWireForm)
{
    tq205_status_head_t h{};
    h.model = 205;
    h.identity = 0xA1B2;
    h.value[0] = -2;
    h.device_time = 0x01020304;
    h.write_page = 0x0102;
    h.dew_point = -5;
    h.mixing_ratio = 0x0A0B0C0D;
    h.enthalpy = -1;
    h.derived_present = 1;
    h.valid = 1;
    bytes_t want(136, 0);
    want[0] = 205;
    want[14] = 0xB2;
    want[15] = 0xA1;
    want[80] = 0xFE;
    want[81] = 0xFF;
    want[100] = 4;
    want[101] = 3;
    want[102] = 2;
    want[103] = 1;
    want[104] = 2;
    want[105] = 1;
    // Dew point takes two bytes and 122 to 123 stay 0, whereas the enthalpy of -1 fills all four
    // bytes from 128.
    want[120] = 0xFB;
    want[121] = 0xFF;
    want[124] = 0x0D;
    want[125] = 0x0C;
    want[126] = 0x0B;
    want[127] = 0x0A;
    want[128] = want[129] = want[130] = want[131] = 0xFF;
    want[132] = 1;
    want[134] = 1;
    EXPECT_EQ(want, encode(marshal_tq205_status_head, &h));
}

TEST(Tq205Records, StatusPartsSitAtTheirOffsets)
{
    tq205_status_t r{};
    r.head.valid = 1;
    r.settings.w0_bit2_clear = 1;
    r.settings.interval_min = 0x2A;
    r.settings.w6 = 0x11223344;
    r.settings.channel_w16[7] = 0x5566;
    r.settings.w124 = 0x7788;
    r.memory = {0x0102, 10000, 0x0A0B0C0D, 0, 1};
    bytes_t b = encode(marshal_tq205_status, &r);
    ASSERT_EQ(284u, b.size());
    EXPECT_EQ(1, b[134]);
    EXPECT_EQ(1, b[136 + 3]);
    EXPECT_EQ(0x2A, b[136 + 23]);
    EXPECT_EQ((bytes_t{0x44, 0x33, 0x22, 0x11}), bytes_t(b.begin() + 136 + 28, b.begin() + 136 + 32));
    EXPECT_EQ((bytes_t{0x66, 0x55}), bytes_t(b.begin() + 136 + 66, b.begin() + 136 + 68));
    // The settings part ends with two zero bytes after w124, which brings the memory summary to
    // 136 + 132 = 268.
    EXPECT_EQ((bytes_t{0x88, 0x77, 0, 0}), bytes_t(b.begin() + 136 + 128, b.begin() + 268));
    EXPECT_EQ((bytes_t{0x02, 0x01, 0x10, 0x27, 0x0D, 0x0C, 0x0B, 0x0A, 0, 0, 0, 0, 1, 0, 0, 0}),
              bytes_t(b.begin() + 268, b.end()));
}

TEST(Tq205Records, SettingsBlockEncodingInvertsDecoding)
{
    tq205_settings_t r{};
    uint8_t block[TQ205_SETTINGS_BLOCK_SIZE];

    // Byte 3 is the inverse of bit 2 of W0-1.
    r.w0_bit2_clear = 1;
    r.w0_bit0 = 1;
    tq205_settings_encode(&r, block);
    EXPECT_EQ(0x01, block[0]);
    EXPECT_EQ(0x00, block[1]);
    r.w0_bit2_clear = 0;
    tq205_settings_encode(&r, block);
    EXPECT_EQ(0x05, block[0]);

    // Every field from its block position and back.
    for (size_t i = 0; i < sizeof block; i++)
        block[i] = static_cast<uint8_t>(i * 29 + 3);
    block[0] &= 0x7F;  // bits 7 to 15 of W0-1 are 0
    block[1] = 0;
    // The pattern would put 57 at byte 46, for example. The comparison after encoding needs zeros
    // here, since it expects the same bytes back.
    std::memset(block + 46, 0, 18);  // W46 to W63: 0
    tq205_settings_t decoded{};
    tq205_settings_decode(block, &decoded);
    EXPECT_EQ(block[4], decoded.interval_min);
    EXPECT_EQ(static_cast<uint32_t>(block[6] | block[7] << 8 | block[8] << 16 | block[9] << 24), decoded.w6);
    EXPECT_EQ(block[14] | block[15] << 8, decoded.channel_w14[0]);
    EXPECT_EQ(block[44] | block[45] << 8, decoded.channel_w16[7]);
    EXPECT_EQ(block[124] | block[125] << 8, decoded.w124);
    uint8_t again[TQ205_SETTINGS_BLOCK_SIZE];
    tq205_settings_encode(&decoded, again);
    // Only 126 bytes are compared: the last two of block are still pattern bytes, whereas the
    // encoder puts a CRC over the first 126 there.
    EXPECT_EQ(0, std::memcmp(block, again, 126));
    uint16_t crc = reference_crc_ccitt_false(again, 126);
    EXPECT_EQ(crc >> 8, again[126]);  // high byte first
    EXPECT_EQ(crc & 0xFF, again[127]);
}

TEST(Tq205Records, LogWireForms)
{
    tq205_log_t r{};
    ASSERT_EQ(0, tq205_log_init(&r));
    r.interval_s = 0x0258;
    // Even an empty log has its count and interval, and the interval comes last, after the
    // samples.
    EXPECT_EQ((bytes_t{0, 0, 0, 0, 0x58, 0x02}), encode(marshal_tq205_log_records, &r));

    add_samples(&r, 1);
    auto *x = static_cast<tq205_sample_t *>(list_first_data(&r.samples));
    x->value[7] = 0x7FFF;
    bytes_t want;
    put_u32(&want, 1);
    put_u32(&want, 1600000000);
    // Absent even channels show as FF FF, odd ones as their number, and channel 7 as the 0x7FFF
    // set above. The eight present flags and 16 zero bytes complete the 44 bytes of the sample.
    put_bytes(&want, {0xFF, 0xFF, 1, 0, 0xFF, 0xFF, 3, 0, 0xFF, 0xFF, 5, 0, 0xFF, 0xFF, 0xFF, 0x7F});
    put_bytes(&want, {0, 1, 0, 1, 0, 1, 0, 1});
    put_zeros(&want, 16);
    put_u16(&want, 600);
    EXPECT_EQ(want, encode(marshal_tq205_log_records, &r));
    EXPECT_EQ(0, tq205_log_free(&r));
    EXPECT_EQ(nullptr, r.samples.head);
}

TEST(Tq205Records, BadStreamsFailWith13AndStayFreeable)
{
    // More samples claimed than the stream holds: the list keeps what it had.
    tq205_log_t r{};
    ASSERT_EQ(0, tq205_log_init(&r));
    add_samples(&r, 2);
    bytes_t bytes;
    put_u32(&bytes, 3);
    // Three samples and the interval would need 134 bytes after the count; only 90 follow.
    put_zeros(&bytes, 44 * 2 + 2);
    EXPECT_EQ(13, decode(marshal_tq205_log_records, bytes, &r));
    EXPECT_EQ(2u, list_count(&r.samples));
    bytes.clear();
    // This count times 44 does not fit in 32 bits, and not one sample follows it.
    put_u32(&bytes, 0xFFFFFFFF);
    EXPECT_EQ(13, decode(marshal_tq205_log_records, bytes, &r));
    tq205_log_free(&r);

    // A firmware path without its NUL is refused both ways.
    tq205_firmware_path_t path{};
    bytes.assign(TQ205_PATH_SIZE, 'a');
    EXPECT_EQ(13, decode(marshal_tq205_firmware_path, bytes, &path));
    // The path was zeroed beforehand, so a NUL here shows that the refused text did not reach the
    // start of the field.
    EXPECT_EQ('\0', path.path[0]);
    std::memset(path.path, 'a', sizeof path.path);
    bbuf_t s{};
    // The buffer has room for the whole path, so the write fails over the missing NUL and not for
    // lack of space. Writing reports 0x20000002, not the 13 of a failed read, and encode() cannot
    // be used because it expects 0.
    ASSERT_EQ(0, bbuf_alloc(&s, TQ205_PATH_SIZE));
    EXPECT_EQ(0x20000002, marshal_tq205_firmware_path(&s, MARSHAL_WRITE, &path));
    bbuf_free(&s);
}
