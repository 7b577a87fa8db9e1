#include "common/marshal.h"

#include "common/conv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kFull = 0x20000002;
constexpr int kBad = 13;

struct item_t {
    uint16_t id;
    uint32_t value;
};  // marshalled as its 8 bytes

// A record with one field of every shape, marshalled by the convention.
struct sample_t {
    uint8_t flag;
    int8_t s8;
    uint32_t small;
    uint16_t u16;
    int16_t s16;
    uint32_t u32;
    int32_t s32;
    float f32;
    double f64;
    uint8_t raw[5];
    char name[16];
    char note[12];
    uint32_t block_length;
    uint8_t block[8];
    list_t items;
    uint32_t pair_count;
    uint32_t pairs[4][2];
    uint16_t trailer;
};

int marshal_sample(bbuf_t *s, marshal_mode_t mode, sample_t *r)
{
    if (mode == MARSHAL_SIZE) {
        return static_cast<int>(
            marshal_size(3, 3, 3, 1, 0, sizeof r->raw + std::strlen(r->name)) + 8 +
            marshal_text(s, mode, r->note, sizeof r->note) +
            marshal_block(s, mode, r->block, &r->block_length) +
            marshal_list(s, mode, &r->items, sizeof(item_t)) +
            marshal_array(s, mode, &r->pair_count, r->pairs, sizeof r->pairs[0], 4));
    }
    if (mode != MARSHAL_WRITE && mode != MARSHAL_READ)
        return 0;
    if (mode == MARSHAL_READ) {
        std::memset(r->name, 0, sizeof r->name);
        std::memset(r->note, 0, sizeof r->note);
        r->block_length = sizeof r->block;
    }
    marshal_bool(s, mode, &r->flag);
    marshal_s8(s, mode, &r->s8);
    marshal_u8_int(s, mode, &r->small);
    marshal_u16(s, mode, &r->u16);
    marshal_s16(s, mode, &r->s16);
    marshal_u32(s, mode, &r->u32);
    marshal_s32(s, mode, &r->s32);
    marshal_f32(s, mode, &r->f32);
    marshal_f64(s, mode, &r->f64);
    marshal_bytes(s, mode, r->raw, sizeof r->raw);
    marshal_str(s, mode, r->name, sizeof r->name);
    marshal_text(s, mode, r->note, sizeof r->note);
    marshal_block(s, mode, r->block, &r->block_length);
    marshal_list(s, mode, &r->items, sizeof(item_t));
    marshal_array(s, mode, &r->pair_count, r->pairs, sizeof r->pairs[0], 4);
    marshal_u16(s, mode, &r->trailer);
    return bbuf_error(s);
}

struct Sample {
    sample_t r{};
    Sample() { list_init(&r.items, 1); }
    ~Sample() { list_dispose(&r.items); }
    void add_items(uint32_t n)
    {
        for (uint32_t i = 0; i < n; i++) {
            auto *item = static_cast<item_t *>(std::calloc(1, sizeof(item_t)));
            item->id = static_cast<uint16_t>(i);
            item->value = i * 7919u;
            ASSERT_NE(nullptr, list_append(&r.items, item));
        }
    }
};

void fill(sample_t *r)
{
    r->flag = 1;
    r->s8 = -5;
    r->small = 200;
    r->u16 = 0xBEEF;
    r->s16 = -1234;
    r->u32 = 0xCAFEBABE;
    r->s32 = -100000;
    r->f32 = 3.25f;
    r->f64 = -1e-300;
    std::memcpy(r->raw, "\x01\x02\x03\x04\x05", 5);
    std::strcpy(r->name, "Hala 2");
    std::strcpy(r->note, "ok");
    r->block_length = 3;
    std::memcpy(r->block, "xyz", 3);
    r->pair_count = 2;
    r->pairs[0][0] = 1;
    r->pairs[0][1] = 2;
    r->pairs[1][0] = 3;
    r->pairs[1][1] = 4;
    r->trailer = 0x55AA;
}

// Sender side of the call pattern: size, allocate, write.
std::vector<uint8_t> encode(sample_t *r)
{
    bbuf_t s{};
    int size = marshal_sample(&s, MARSHAL_SIZE, r);
    EXPECT_EQ(0, bbuf_alloc(&s, static_cast<uint32_t>(size)));
    EXPECT_EQ(0, marshal_sample(&s, MARSHAL_WRITE, r));
    EXPECT_EQ(static_cast<uint32_t>(size), s.length);
    std::vector<uint8_t> out(s.start, s.start + s.length);
    bbuf_free(&s);
    return out;
}

int decode(const std::vector<uint8_t> &bytes, sample_t *r)
{
    bbuf_t s{};
    EXPECT_EQ(0, bbuf_set(&s, bytes.data(), static_cast<uint32_t>(bytes.size())));
    int rc = marshal_sample(&s, MARSHAL_READ, r);
    bbuf_free(&s);
    return rc;
}

void expect_same(const sample_t &a, const sample_t &b)
{
    EXPECT_EQ(a.flag, b.flag);
    EXPECT_EQ(a.s8, b.s8);
    EXPECT_EQ(a.small, b.small);
    EXPECT_EQ(a.u16, b.u16);
    EXPECT_EQ(a.s16, b.s16);
    EXPECT_EQ(a.u32, b.u32);
    EXPECT_EQ(a.s32, b.s32);
    EXPECT_EQ(a.f32, b.f32);
    EXPECT_EQ(a.f64, b.f64);
    EXPECT_EQ(0, std::memcmp(a.raw, b.raw, sizeof a.raw));
    EXPECT_STREQ(a.name, b.name);
    EXPECT_STREQ(a.note, b.note);
    ASSERT_EQ(a.block_length, b.block_length);
    EXPECT_EQ(0, std::memcmp(a.block, b.block, a.block_length));
    ASSERT_EQ(list_count(&a.items), list_count(&b.items));
    list_node_t *ca = list_begin(&a.items), *cb = list_begin(&b.items);
    while (ca) {
        auto *x = static_cast<item_t *>(list_next_data(&a.items, &ca));
        auto *y = static_cast<item_t *>(list_next_data(&b.items, &cb));
        ASSERT_EQ(x->id, y->id);
        ASSERT_EQ(x->value, y->value);
    }
    ASSERT_EQ(a.pair_count, b.pair_count);
    EXPECT_EQ(0, std::memcmp(a.pairs, b.pairs, a.pair_count * sizeof a.pairs[0]));
    EXPECT_EQ(a.trailer, b.trailer);
}

}  // namespace

TEST(Marshal, RecordRoundTripsWithListsOf0_1And1000Elements)
{
    for (uint32_t n : {0u, 1u, 1000u}) {
        Sample in, out;
        fill(&in.r);
        in.add_items(n);
        out.add_items(3);  // a read replaces what the list held
        std::vector<uint8_t> bytes = encode(&in.r);
        // 3 + 4 + 12 + 8 + 5 raw + 7 name + 6 note + 7 block + 20 array + 2, and the list
        EXPECT_EQ(74u + 4 + 8 * n, bytes.size()) << n;
        ASSERT_EQ(0, decode(bytes, &out.r)) << n;
        expect_same(in.r, out.r);
    }
}

TEST(Marshal, WireForm)
{
    Sample in;
    fill(&in.r);
    in.add_items(1);
    std::vector<uint8_t> bytes = encode(&in.r);
    const std::vector<uint8_t> head = {
        1, 0xFB, 200,                              // bool, s8, u8_int
        0xEF, 0xBE, 0x2E, 0xFB,                    // u16, s16
        0xBE, 0xBA, 0xFE, 0xCA, 0x60, 0x79, 0xFE, 0xFF,  // u32, s32
        0x00, 0x00, 0x50, 0x40,                    // f32 3.25
    };
    ASSERT_GE(bytes.size(), head.size());
    EXPECT_EQ(head, std::vector<uint8_t>(bytes.begin(), bytes.begin() + head.size()));
    // After the f64 and the raw bytes: the text field with its NUL, then the
    // counted text without one, then the block.
    const std::vector<uint8_t> texts = {'H', 'a', 'l', 'a', ' ', '2', 0, 2, 0, 0, 0, 'o', 'k',
                                        3, 0, 0, 0, 'x', 'y', 'z', 1, 0, 0, 0};
    size_t at = head.size() + 8 + 5;
    EXPECT_EQ(texts, std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + texts.size()));
}

TEST(Marshal, EmptyListIsFourZeroBytes)
{
    list_t list;
    list_init(&list, 1);
    bbuf_t s{};
    ASSERT_EQ(4, marshal_list(&s, MARSHAL_SIZE, &list, 44));
    ASSERT_EQ(0, bbuf_alloc(&s, 4));
    ASSERT_EQ(0, marshal_list(&s, MARSHAL_WRITE, &list, 44));
    EXPECT_EQ(0u, conv_get_u32_le(s.start));
    EXPECT_EQ(4u, s.length);
    void *old = std::calloc(1, 44);
    list_append(&list, old);
    bbuf_rewind(&s);
    EXPECT_EQ(0, marshal_list(&s, MARSHAL_READ, &list, 44));
    EXPECT_EQ(0u, list_count(&list));
    list_dispose(&list);
    bbuf_free(&s);
}

TEST(Marshal, ScalarEdges)
{
    bbuf_t s{};
    const uint8_t seven[] = {7, 0x80};
    ASSERT_EQ(0, bbuf_set(&s, seven, 2));
    uint8_t flag = 0;
    EXPECT_EQ(0, marshal_bool(&s, MARSHAL_READ, &flag));
    EXPECT_EQ(1, flag);
    uint32_t widened = 0xFFFFFFFF;
    EXPECT_EQ(0, marshal_u8_int(&s, MARSHAL_READ, &widened));
    EXPECT_EQ(0x80u, widened);

    double d = 1.5;
    EXPECT_EQ(8, marshal_f64(&s, MARSHAL_SIZE, &d));
    ASSERT_EQ(0, bbuf_alloc(&s, 7));
    EXPECT_EQ(kFull, marshal_f64(&s, MARSHAL_WRITE, &d));
    EXPECT_EQ(0u, s.length);

    ASSERT_EQ(0, bbuf_alloc(&s, 8));
    flag = 5;
    uint32_t wide = 0x1234;
    EXPECT_EQ(0, marshal_bool(&s, MARSHAL_WRITE, &flag));
    EXPECT_EQ(0, marshal_u8_int(&s, MARSHAL_WRITE, &wide));
    EXPECT_EQ(1, s.start[0]);
    EXPECT_EQ(0x34, s.start[1]);

    uint32_t v = 0;
    EXPECT_EQ(87, marshal_u32(&s, static_cast<marshal_mode_t>(3), &v));
    EXPECT_EQ(87, marshal_list(&s, static_cast<marshal_mode_t>(-1), nullptr, 4));
    // Elements of no size would let a stream's count allocate without bound.
    list_t list;
    list_init(&list, 1);
    const uint8_t many[] = {0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(0, bbuf_set(&s, many, 4));
    EXPECT_EQ(87, marshal_list(&s, MARSHAL_READ, &list, 0));
    EXPECT_EQ(0u, list_count(&list));
    bbuf_free(&s);
}

TEST(Marshal, SizeOfFieldGroups)
{
    EXPECT_EQ(0u, marshal_size(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(1u + 4 + 12 + 2 + 20 + 33, marshal_size(1, 2, 3, 2, 5, 33));
}

TEST(Marshal, TextsLongerThanTheirFieldAreRefused)
{
    bbuf_t s{};
    char longer[] = "twelve chars";
    ASSERT_EQ(0, bbuf_alloc(&s, 64));
    ASSERT_EQ(0, marshal_text(&s, MARSHAL_WRITE, longer, sizeof longer));
    ASSERT_EQ(0, marshal_str(&s, MARSHAL_WRITE, longer, sizeof longer));
    bbuf_rewind(&s);
    char field[12] = "keep";
    EXPECT_EQ(kBad, marshal_text(&s, MARSHAL_READ, field, sizeof field));
    EXPECT_STREQ("keep", field);
    bbuf_rewind(&s);
    char fits[13];
    ASSERT_EQ(0, marshal_text(&s, MARSHAL_READ, fits, sizeof fits));
    EXPECT_STREQ("twelve chars", fits);
    EXPECT_EQ(kBad, marshal_str(&s, MARSHAL_READ, field, sizeof field));
    EXPECT_STREQ("keep", field);

    // A field that lost its NUL is not written at all.
    char full[4] = {'a', 'b', 'c', 'd'};
    ASSERT_EQ(0, bbuf_alloc(&s, 64));
    EXPECT_EQ(kFull, marshal_str(&s, MARSHAL_WRITE, full, sizeof full));
    EXPECT_EQ(0u, s.length);
    ASSERT_EQ(0, bbuf_alloc(&s, 64));
    EXPECT_EQ(kFull, marshal_text(&s, MARSHAL_WRITE, full, sizeof full));
    EXPECT_EQ(0u, s.length);

    char empty[4] = "";
    EXPECT_EQ(1, marshal_str(&s, MARSHAL_SIZE, empty, sizeof empty));
    EXPECT_EQ(4, marshal_text(&s, MARSHAL_SIZE, empty, sizeof empty));
    bbuf_free(&s);
}

TEST(Marshal, CountsAreCheckedBeforeAllocating)
{
    struct {
        std::vector<uint8_t> stream;
        const char *what;
    } const cases[] = {
        {{0xFF, 0xFF, 0xFF, 0xFF}, "huge count, nothing after"},
        {{0x02, 0x00, 0x00, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9}, "second element cut short"},
        {{0x01, 0x00, 0x00}, "count cut short"},
        {{}, "empty stream"},
    };
    for (const auto &c : cases) {
        list_t list;
        list_init(&list, 1);
        void *old = std::calloc(1, 8);
        list_append(&list, old);
        bbuf_t s{};
        ASSERT_EQ(0, bbuf_set(&s, c.stream.data(), static_cast<uint32_t>(c.stream.size())));
        EXPECT_EQ(kBad, marshal_list(&s, MARSHAL_READ, &list, 8)) << c.what;
        // Nothing was read: the list is as it was and still frees cleanly.
        EXPECT_EQ(1u, list_count(&list)) << c.what;
        EXPECT_EQ(old, list_first_data(&list)) << c.what;
        EXPECT_EQ(s.start, s.cursor) << c.what;
        list_dispose(&list);
        bbuf_free(&s);
    }
}

TEST(Marshal, ArraysWithTheirCountInTheRecord)
{
    uint32_t pairs[3][2] = {{1, 2}, {3, 4}, {5, 6}};
    uint32_t count = 3;
    bbuf_t s{};
    ASSERT_EQ(28, marshal_array(&s, MARSHAL_SIZE, &count, pairs, 8, 3));
    ASSERT_EQ(0, bbuf_alloc(&s, 28));
    ASSERT_EQ(0, marshal_array(&s, MARSHAL_WRITE, &count, pairs, 8, 3));
    EXPECT_EQ(28u, s.length);

    // Read into a smaller array: the count exceeds it.
    bbuf_rewind(&s);
    uint32_t two[2][2] = {};
    uint32_t got = 9;
    EXPECT_EQ(kBad, marshal_array(&s, MARSHAL_READ, &got, two, 8, 2));
    EXPECT_EQ(9u, got);
    EXPECT_EQ(0u, two[1][1]);

    bbuf_rewind(&s);
    uint32_t back[3][2] = {};
    ASSERT_EQ(0, marshal_array(&s, MARSHAL_READ, &got, back, 8, 3));
    EXPECT_EQ(3u, got);
    EXPECT_EQ(0, std::memcmp(pairs, back, sizeof pairs));

    count = 4;  // more than the record holds
    ASSERT_EQ(0, bbuf_alloc(&s, 64));
    EXPECT_EQ(kFull, marshal_array(&s, MARSHAL_WRITE, &count, pairs, 8, 3));
    EXPECT_EQ(0u, s.length);
    bbuf_free(&s);
}

TEST(Marshal, EveryTruncatedStreamFailsCleanly)
{
    Sample in;
    fill(&in.r);
    in.add_items(3);
    std::vector<uint8_t> bytes = encode(&in.r);
    for (size_t cut = 0; cut < bytes.size(); cut++) {
        Sample out;
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);
        EXPECT_EQ(kBad, decode(part, &out.r)) << "cut at " << cut;
        EXPECT_LE(list_count(&out.r.items), 3u);
        EXPECT_LE(out.r.pair_count, 4u);
    }
}

TEST(Marshal, WriteIntoAShortStreamFails)
{
    Sample in;
    fill(&in.r);
    in.add_items(2);
    uint32_t size = static_cast<uint32_t>(marshal_sample(nullptr, MARSHAL_SIZE, &in.r));
    for (uint32_t capacity : {0u, 1u, size / 2, size - 2, size - 1}) {
        bbuf_t s{};
        ASSERT_EQ(0, bbuf_alloc(&s, capacity));
        EXPECT_EQ(kFull, marshal_sample(&s, MARSHAL_WRITE, &in.r)) << capacity;
        bbuf_free(&s);
    }
}
