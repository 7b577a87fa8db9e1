/*
 * Checks the TQ217 records in the same two ways: filled records are encoded and read back at known
 * sizes, and hand-made streams are decoded to see what is refused. cases() gathers fillers,
 * marshal functions and expected sizes, and both list-driven tests run through it. The remaining
 * tests fix the exact bytes and field order, then push counts and texts past the arrays in each
 * direction. Reads answer such input with 13, writes with 0x20000002.
 */
#include "common/records/tq217_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "records_check.h"

using namespace records_check;

namespace {

void fill_head(tq217_status_head_t *h)
{
    h->variant = 3;
    h->hardware_version = 0x12;
    h->software_version = 0x34;
}

// Every field a different value, negative ones among them.
void fill_block(tq217_status_block_t *b)
{
    // Treating the block as an array works because it consists of 41 four-byte fields without
    // gaps, 164 bytes in all. A field of another width, or a different number of them, would need
    // this loop changed.
    auto *words = reinterpret_cast<uint32_t *>(b);
    // Multiples of 3 give negative values and the others a number readable in both end bytes:
    // 0xFFFFFFFF for word 0, 0x01000001 for word 1, -3001 for word 3. The subtraction is unsigned,
    // so its wrap is well defined.
    for (uint32_t i = 0; i < 41; i++)
        words[i] = i % 3 ? 0x01000000u * i + i : 0u - 1000 * i - 1;
}

// No terminator is written, so the record must start zeroed and a length may be at most 256, one
// less than the text field.
void fill_ident(tq217_ident_t *r, size_t name_length, size_t description_length)
{
    r->reserved = 77;  // not on the wire
    std::memset(r->name, 'n', name_length);
    std::memset(r->description, 'd', description_length);
}

// Members are set in a different order from the wire, where the identifier comes between the head
// and the device time.
void fill_status(tq217_status_t *r)
{
    fill_head(&r->head);
    r->device_time = 1700000000;
    fill_block(&r->block);
    std::strcpy(r->ident.name, "Chlodnia 3");
    std::strcpy(r->ident.description, "Regal B");
}

// The count is a 16-bit field here, while the plain samples below use 32 bits. That makes the
// header 6 bytes instead of 8.
void fill_samples_ext(tq217_log_samples_ext_t *r, uint16_t count)
{
    r->rate_min = 15;
    r->count = count;
    for (uint32_t i = 0; i < count; i++)
        r->samples[i] = {1700000000 + 900 * i, -200 + static_cast<int32_t>(i), 455,
                         static_cast<int32_t>(i) - 50, 800 + i, -12};
}

void fill_samples(tq217_log_samples_t *r, uint32_t count)
{
    r->rate_min = 5;
    r->count = count;
    // The values cycle from -350 to 349, so lists longer than 350 samples contain both signs.
    for (uint32_t i = 0; i < count; i++)
        r->samples[i] = {1600000000 + 300 * i, static_cast<int32_t>(i % 700) - 350};
}

std::vector<record_case> cases()
{
    std::vector<record_case> c;
    c.push_back(make_case<tq217_status_head_t>("head", marshal_tq217_status_head, fill_head, 12));
    c.push_back(
        make_case<tq217_status_block_t>("block", marshal_tq217_status_block, fill_block, 164));
    c.push_back(make_case<tq217_ident_t>(
        "empty ident", marshal_tq217_ident, [](tq217_ident_t *) {}, 2));
    c.push_back(make_case<tq217_ident_t>(
        "ident", marshal_tq217_ident, [](tq217_ident_t *r) { fill_ident(r, 5, 9); }, 16));
    // The limit case: 256 characters and a NUL, twice, is 514 bytes.
    c.push_back(make_case<tq217_ident_t>(
        "longest ident", marshal_tq217_ident,
        [](tq217_ident_t *r) { fill_ident(r, 256, 256); }, 514));
    // The terms follow the wire: head, two texts of 10 and 7 characters, their two NULs, the
    // device time and the block, 199 bytes together.
    c.push_back(make_case<tq217_status_t>("status", marshal_tq217_status, fill_status,
                                          12 + 10 + 7 + 2 + 4 + 164));
    for (uint32_t n : {0u, 1u, 64u, 256u})
        c.push_back(make_case<tq217_byte_list_t>(
            "byte list " + std::to_string(n), marshal_tq217_byte_list,
            [n](tq217_byte_list_t *r) {
                r->length = n;
                for (uint32_t i = 0; i < n; i++)
                    r->bytes[i] = static_cast<uint8_t>(i * 7 + 1);
            },
            4 + n));
    // Ten members of four bytes each, the yes-or-no ones included.
    c.push_back(make_case<tq217_settings_t>(
        "settings", marshal_tq217_settings,
        [](tq217_settings_t *r) { *r = {-300, 450, 200, 800, 60, 0, 1, 1, 10, 1}; }, 40));
    // Six four-byte fields and the single byte of by_index make 25, so this record does not keep
    // its later fields on four-byte boundaries.
    c.push_back(make_case<tq217_log_info_t>(
        "log info", marshal_tq217_log_info,
        [](tq217_log_info_t *r) { *r = {1000, 2000, 1, 15, -1, 4000, 1700000000}; }, 25));
    // The cast is needed because the loop variable is 32 bits wide and the record's count is 16;
    // the largest value used still fits.
    for (uint32_t n : {0u, 1u, 300u, uint32_t{TQ217_EXT_SAMPLES_MAX}})
        c.push_back(make_case<tq217_log_samples_ext_t>(
            "samples ext " + std::to_string(n), marshal_tq217_log_samples_ext,
            [n](tq217_log_samples_ext_t *r) { fill_samples_ext(r, static_cast<uint16_t>(n)); },
            6 + 24 * n));
    for (uint32_t n : {0u, 1u, 300u, uint32_t{TQ217_SAMPLES_MAX}})
        c.push_back(make_case<tq217_log_samples_t>(
            "samples " + std::to_string(n), marshal_tq217_log_samples,
            [n](tq217_log_samples_t *r) { fill_samples(r, n); }, 8 + 8 * n));
    return c;
}

}  // namespace

TEST(Tq217Records, RoundTripsAtTheirSizes)
{
    expect_round_trips(cases());
}

TEST(Tq217Records, TruncatedStreamsFailWith13)
{
    expect_truncations_fail(cases());
}

TEST(Tq217Records, StatusWireForm)
{
    tq217_status_t r{};
    fill_head(&r.head);
    r.device_time = 0x11223344;
    r.block.mission_start = 0xFFFFFFFF;
    r.block.t_low = -5;
    r.block.value13 = 0x0A0B0C0D;
    std::strcpy(r.ident.name, "AB");
    bytes_t bytes = encode(marshal_tq217_status, &r);

    bytes_t want;
    put_u32(&want, 3);
    put_u32(&want, 0x12);
    put_u32(&want, 0x34);
    put_bytes(&want, {'A', 'B', 0, 0});  // name, empty description
    put_u32(&want, 0x11223344);
    put_u32(&want, 0xFFFFFFFF);  // mission_start
    // Two untouched words separate mission_start from t_low.
    put_zeros(&want, 8);
    put_u32(&want, 0xFFFFFFFB);  // t_low
    // 36 zero words bring the block to 1 + 2 + 1 + 36 + 1 = 41 words, with value13 closing the
    // record.
    put_zeros(&want, 4 * 36);
    put_u32(&want, 0x0A0B0C0D);  // value13, the last field
    EXPECT_EQ(want, bytes);
}

TEST(Tq217Records, SmallRecordsWireForms)
{
    tq217_ident_t ident{};
    EXPECT_EQ((bytes_t{0, 0}), encode(marshal_tq217_ident, &ident));

    auto ext = std::make_unique<tq217_log_samples_ext_t>();
    ext->rate_min = 0x0102;
    EXPECT_EQ((bytes_t{0x02, 0x01, 0, 0, 0, 0}), encode(marshal_tq217_log_samples_ext, ext.get()));
    ext->count = 1;
    ext->samples[0] = {0x10, -1, 2, -3, 4, -5};
    bytes_t want;
    put_bytes(&want, {0x02, 0x01, 0, 0, 1, 0});
    // The negative members are listed as their two's complement words, for example -3 as
    // 0xFFFFFFFD.
    for (uint32_t v : {0x10u, 0xFFFFFFFFu, 2u, 0xFFFFFFFDu, 4u, 0xFFFFFFFBu})
        put_u32(&want, v);
    EXPECT_EQ(want, encode(marshal_tq217_log_samples_ext, ext.get()));

    tq217_log_info_t info{0x01, 0x02, 1, 0x03, -2, 0x04, 0x05};
    want.clear();
    put_u32(&want, 1);
    put_u32(&want, 2);
    put_bytes(&want, {1});
    put_u32(&want, 3);
    put_u32(&want, 0xFFFFFFFE);
    put_u32(&want, 4);
    put_u32(&want, 5);
    EXPECT_EQ(want, encode(marshal_tq217_log_info, &info));

    tq217_byte_list_t list{};
    list.length = 2;
    list.bytes[0] = 0xAA;
    list.bytes[1] = 0x55;
    list.bytes[2] = 0x99;  // beyond the length: not sent
    EXPECT_EQ((bytes_t{2, 0, 0, 0, 0xAA, 0x55}), encode(marshal_tq217_byte_list, &list));
}

TEST(Tq217Records, ByIndexReadsAnyNonZeroByteAsOne)
{
    tq217_log_info_t info{};
    bytes_t bytes(25, 0);
    // Byte 8 follows the first two words and holds by_index. Storing the 7 unchanged would break
    // code that compares the flag with 1.
    bytes[8] = 7;
    ASSERT_EQ(0, decode(marshal_tq217_log_info, bytes, &info));
    EXPECT_EQ(1, info.by_index);
}

TEST(Tq217Records, CountsAndTextsBeyondTheRecordFailWith13)
{
    // Each stream carries enough bytes for what its count claims.
    tq217_byte_list_t list{};
    bytes_t bytes;
    put_u32(&bytes, TQ217_USER_BYTES + 1);
    put_zeros(&bytes, TQ217_USER_BYTES + 1);
    EXPECT_EQ(13, decode(marshal_tq217_byte_list, bytes, &list));
    EXPECT_EQ(0u, list.length);

    auto ext = std::make_unique<tq217_log_samples_ext_t>();
    bytes.clear();
    // The claimed count is one above the limit yet still fits the 16-bit field, so it reaches the
    // capacity check unaltered.
    put_u32(&bytes, 1);
    put_u16(&bytes, TQ217_EXT_SAMPLES_MAX + 1);
    put_zeros(&bytes, 24 * (TQ217_EXT_SAMPLES_MAX + 1));
    EXPECT_EQ(13, decode(marshal_tq217_log_samples_ext, bytes, ext.get()));
    EXPECT_EQ(0, ext->count);

    auto samples = std::make_unique<tq217_log_samples_t>();
    bytes.clear();
    put_u32(&bytes, 1);
    put_u32(&bytes, TQ217_SAMPLES_MAX + 1);
    put_zeros(&bytes, 8 * (TQ217_SAMPLES_MAX + 1));
    EXPECT_EQ(13, decode(marshal_tq217_log_samples, bytes, samples.get()));
    EXPECT_EQ(0u, samples->count);

    // A count larger than the bytes that follow it.
    bytes.clear();
    // Three samples are claimed and 16 bytes follow, enough for two. The count is within the
    // array's limit, so here it is the stream's length that decides.
    put_u32(&bytes, 1);
    put_u32(&bytes, 3);
    put_zeros(&bytes, 8 * 2);
    EXPECT_EQ(13, decode(marshal_tq217_log_samples, bytes, samples.get()));

    tq217_ident_t ident{};
    bytes.assign(TQ217_TEXT_SIZE, 'x');  // 257 characters before the NUL
    bytes.push_back(0);
    bytes.push_back(0);
    EXPECT_EQ(13, decode(marshal_tq217_ident, bytes, &ident));
    // The last byte of the field stays NUL even after the failed read, so the text can still be
    // handled as a string.
    EXPECT_EQ('\0', ident.name[TQ217_TEXT_SIZE - 1]);
}

TEST(Tq217Records, WritesRefuseRecordsThatOverflowTheirFields)
{
    tq217_ident_t ident{};
    std::memset(ident.name, 'x', sizeof ident.name);  // no NUL
    bbuf_t s{};
    // 1024 bytes would hold both texts, so the refusal must come from the missing terminator.
    // Searching for a NUL without a limit would run on into the next member.
    ASSERT_EQ(0, bbuf_alloc(&s, 1024));
    EXPECT_EQ(0x20000002, marshal_tq217_ident(&s, MARSHAL_WRITE, &ident));
    bbuf_free(&s);

    auto ext = std::make_unique<tq217_log_samples_ext_t>();
    ext->count = TQ217_EXT_SAMPLES_MAX + 1;
    // Room for the whole claimed list rules out a full buffer as the cause. The record's array is
    // one entry shorter than its count says.
    ASSERT_EQ(0, bbuf_alloc(&s, 6 + 24 * (TQ217_EXT_SAMPLES_MAX + 1)));
    EXPECT_EQ(0x20000002, marshal_tq217_log_samples_ext(&s, MARSHAL_WRITE, ext.get()));
    bbuf_free(&s);
}

TEST(Tq217Records, OtherModesDoNothing)
{
    tq217_status_t r{};
    bbuf_t s{};
    // The buffer has no storage behind it, so returning 0 here means the function left it unused.
    // The byte list is tried as well because its length drives a copy.
    EXPECT_EQ(0, marshal_tq217_status(&s, static_cast<marshal_mode_t>(3), &r));
    tq217_byte_list_t list{};
    EXPECT_EQ(0, marshal_tq217_byte_list(&s, static_cast<marshal_mode_t>(3), &list));
}
