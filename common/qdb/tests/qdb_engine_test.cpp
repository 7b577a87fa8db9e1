#include "common/qdb/qdb.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "common/err.h"
#include "common/qdb/qdb_format.h"
#include "common/qdb/tests/qdb_openssl_helper.h"
#include "common/qdb/tests/qdb_test_io.h"
#include "common/qdb/tests/qdb_test_util.h"

namespace {

const char kPassword[] = "Pchn\xb9\xe6 w t\xea \xb3\xf3\x64\x9f je\xbf" "a";  // CP1250

qdb_params_t params(uint32_t check, uint32_t cipher, const char *password = kPassword) {
    qdb_params_t p;
    qdb_params_default(&p);
    p.check_kind = check;
    p.cipher_kind = cipher;
    p.password = cipher != 0 ? password : nullptr;
    return p;
}

struct Db {
    qdb_t db;
    Db() { qdb_zero(&db); }
    ~Db() { qdb_close(&db); }
    qdb_t *operator->() { return &db; }
    qdb_t *get() { return &db; }
};

int append_span(void *context, const uint8_t *data, uint32_t length) {
    static_cast<std::vector<uint8_t> *>(context)->insert(static_cast<std::vector<uint8_t> *>(context)->end(), data,
                                                         data + length);
    return 0;
}

// Read whole, and once more where the pool keeps the bytes.
std::vector<uint8_t> read_all(qdb_t *db, const qdb_entry_t *e) {
    std::vector<uint8_t> v(e->size);
    EXPECT_EQ(qdb_read(db, e, 0, e->size, v.data()), 0);
    std::vector<uint8_t> spans;
    EXPECT_EQ(qdb_read_spans(db, e, 0, e->size, append_span, &spans), 0);
    EXPECT_TRUE(spans == v);
    return v;
}

// Every check kind with every cipher: data over several levels of block
// pointers, many small appends, clear and rewrite, reopen read-only.
class QdbMatrix : public ::testing::TestWithParam<std::tuple<uint32_t, uint32_t>> {};

TEST_P(QdbMatrix, WriteReopenAndCompare) {
    const uint32_t check = std::get<0>(GetParam());
    const uint32_t cipher = std::get<1>(GetParam());
    TempDir dir;
    const std::string path = dir.file("m.qdm");
    const qdb_params_t p = params(check, cipher);
    const uint32_t c = static_cast<uint32_t>(qdb_check_size(check));
    const uint32_t payload = 512 - c;
    const uint32_t t = payload / 4;

    const size_t big_size = 3 * 1024 * 1024 + 12345;
    const std::vector<uint8_t> big = pattern_bytes(big_size, check * 10 + cipher);
    std::vector<uint8_t> small_expected;
    {
        Db db;
        ASSERT_EQ(qdb_open(db.get(), path.c_str(), QDB_OPEN_WRITE | QDB_OPEN_CREATE, &p), 0);
        qdb_entry_t *e = nullptr;
        ASSERT_EQ(qdb_entry_open(db.get(), &e, 1, "big", "bytes", 0, 0), 0);
        size_t done = 0;
        for (uint32_t k = 0; done < big_size; k++) {
            size_t n = std::min<size_t>(big_size - done, 1 + (k * 7919u) % 70001u);
            ASSERT_EQ(qdb_write(db.get(), e, static_cast<uint32_t>(done), static_cast<uint32_t>(n),
                                big.data() + done), 0);
            done += n;
        }
        EXPECT_EQ(e->size, big_size);
        // One directory block, the entry's data and pointer blocks.
        uint64_t blocks = 1 + qdb_blocks_for(payload, t, big_size);
        EXPECT_EQ(file_length(path), 512 + 512 * blocks);

        qdb_entry_t *small = nullptr;
        for (uint32_t i = 0; i < 700; i++) {
            std::vector<uint8_t> el = pattern_bytes(24, 1000 + i);
            ASSERT_EQ(qdb_append_element(db.get(), &small, 2, "small", 24, el.data()), 0);
            small_expected.insert(small_expected.end(), el.begin(), el.end());
        }
        EXPECT_EQ(small->count, 700u);

        // Clearing frees the blocks; writing the same again reuses them.
        qdb_entry_t *re = nullptr;
        std::vector<uint8_t> part(big.begin(), big.begin() + 200000);
        ASSERT_EQ(qdb_entry_open(db.get(), &re, 3, "rewritten", nullptr, 0, 0), 0);
        ASSERT_EQ(qdb_write(db.get(), re, 0, 200000, part.data()), 0);
        const uint64_t length = file_length(path);
        ASSERT_EQ(qdb_entry_clear(db.get(), re), 0);
        EXPECT_EQ(re->size, 0u);
        EXPECT_EQ(db->header.free_count, qdb_blocks_for(payload, t, 200000));
        std::reverse(part.begin(), part.end());
        ASSERT_EQ(qdb_write(db.get(), re, 0, 200000, part.data()), 0);
        EXPECT_EQ(file_length(path), length);
        EXPECT_EQ(db->header.free_count, 0u);
        EXPECT_EQ(read_all(db.get(), re), part);
        ASSERT_EQ(qdb_close(db.get()), 0);
    }
    Db db;
    ASSERT_EQ(qdb_open(db.get(), path.c_str(), QDB_OPEN_READ, &p), 0);
    ASSERT_EQ(qdb_dir_count(db.get()), 3u);
    qdb_entry_t *e = qdb_entry_find(db.get(), 1, "big");
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->text, "bytes");
    EXPECT_EQ(read_all(db.get(), e), big);
    qdb_entry_t *small = qdb_entry_find(db.get(), 2, "small");
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->count, 700u);
    EXPECT_EQ(read_all(db.get(), small), small_expected);
    std::vector<uint8_t> el(24);
    ASSERT_EQ(qdb_read_element(db.get(), small, 699, el.data()), 0);
    EXPECT_EQ(el, pattern_bytes(24, 1699));
    qdb_entry_t *re = qdb_entry_find(db.get(), 3, "rewritten");
    ASSERT_NE(re, nullptr);
    std::vector<uint8_t> part(big.begin(), big.begin() + 200000);
    std::reverse(part.begin(), part.end());
    EXPECT_EQ(read_all(db.get(), re), part);
    EXPECT_EQ(qdb_write(db.get(), re, 0, 1, part.data()), ERR_ACCESS_DENIED);
    qdb_close(db.get());

    if (cipher != 0) {
        qdb_params_t wrong = params(check, cipher, "pchn\xb9\xe6");
        EXPECT_EQ(qdb_open(db.get(), path.c_str(), QDB_OPEN_READ, &wrong), ERR_INVALID_PASSWORD);
        EXPECT_EQ(db->impl, nullptr);
    }
    if (check != 0) {
        // One flipped byte in the big entry's first data block: that block
        // fails its check, the rest still reads.
        ASSERT_EQ(qdb_open(db.get(), path.c_str(), QDB_OPEN_READ, &p), 0);
        uint32_t first = qdb_entry_find(db.get(), 1, "big")->blocks[0];
        qdb_close(db.get());
        std::vector<uint8_t> f = read_file_bytes(path);
        f[first + 100] ^= 0x04;
        write_file_bytes(path, f);
        ASSERT_EQ(qdb_open(db.get(), path.c_str(), QDB_OPEN_READ, &p), 0);
        e = qdb_entry_find(db.get(), 1, "big");
        std::vector<uint8_t> buf(payload);
        EXPECT_EQ(qdb_read(db.get(), e, 0, 1, buf.data()), ERR_INVALID_DATA);
        EXPECT_EQ(qdb_read(db.get(), e, 0, payload, buf.data()), ERR_INVALID_DATA);
        ASSERT_EQ(qdb_read(db.get(), e, payload, payload, buf.data()), 0);
        EXPECT_TRUE(std::equal(buf.begin(), buf.end(), big.begin() + payload));
        EXPECT_EQ(read_all(db.get(), qdb_entry_find(db.get(), 2, "small")), small_expected);
    }
}

INSTANTIATE_TEST_SUITE_P(AllKinds, QdbMatrix,
                         ::testing::Combine(::testing::Range(0u, 10u), ::testing::Range(0u, 4u)),
                         [](const auto &info) {
                             return "check" + std::to_string(std::get<0>(info.param)) + "_cipher" +
                                    std::to_string(std::get<1>(info.param));
                         });

// The ciphers as another implementation sees them: openssl deciphers a
// block the engine wrote into its payload and check value.
TEST(QdbEngine, BlocksDecipherWithOpenssl) {
    TempDir dir;
    const std::string path = dir.file("c.qdm");
    std::vector<uint8_t> data = pattern_bytes(496, 5);
    uint8_t md5[16];
    qdb_check_compute(6, reinterpret_cast<const uint8_t *>(kPassword), std::strlen(kPassword), md5);
    const char *tools[] = {nullptr, "des-cfb", "bf-cfb", "rc4"};
    for (uint32_t cipher = 1; cipher < 4; cipher++) {
        qdb_params_t p = params(6, cipher);
        uint32_t block = 0;
        {
            Db db;
            ASSERT_EQ(qdb_open(db.get(), path.c_str(), 14, &p), 0);
            qdb_entry_t *e = nullptr;
            ASSERT_EQ(qdb_entry_open(db.get(), &e, 1, "x", nullptr, 0, 0), 0);
            ASSERT_EQ(qdb_write(db.get(), e, 0, 496, data.data()), 0);
            block = e->blocks[0];
        }
        std::vector<uint8_t> f = read_file_bytes(path);
        ASSERT_GE(f.size(), block + 512u);
        std::vector<uint8_t> raw(f.begin() + block, f.begin() + block + 512);
        std::string key = qdb_test_hex(md5, 16);
        if (cipher == 1) {
            DES_cblock des;
            DES_string_to_key(kPassword, &des);
            DES_set_odd_parity(&des);
            key = qdb_test_hex(des, 8);
        }
        std::vector<uint8_t> plain;
        ASSERT_TRUE(qdb_test_openssl_enc(tools[cipher], key, false, raw, &plain));
        ASSERT_EQ(plain.size(), 512u);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), plain.begin())) << cipher;
        uint8_t check[16];
        qdb_check_compute(6, data.data(), 496, check);
        EXPECT_EQ(std::memcmp(check, plain.data() + 496, 16), 0) << cipher;
    }
}

// Another program's files carry its own key-check pattern. A plain one
// opens and keeps it; an enciphered one takes the right password (known
// pattern or not) and refuses a wrong one.
TEST(QdbEngine, FilesWithAnotherKeyCheckPattern) {
    static const uint8_t kForeign[8] = {'X', 'Y', 'Z', 'L', 'O', 'G', 0x01, 0x7F};
    static const uint8_t kKnown[][8] = {{'o', 't', 'h', 'e', 'r', 0, 0, 0}, {'X', 'Y', 'Z', 'L', 'O', 'G', 0x01, 0x7F}};
    const std::vector<uint8_t> data = pattern_bytes(3000, 4);
    const struct {
        uint32_t check, cipher;
    } cases[] = {{0, 0}, {2, 0}, {7, 0}, {0, 1}, {0, 2}, {6, 2}, {0, 3}, {9, 3}};
    for (const auto &k : cases) {
        SCOPED_TRACE(testing::Message() << "check " << k.check << " cipher " << k.cipher);
        TempDir dir;
        const std::string path = dir.file("f.qdm");
        qdb_params_t made = params(k.check, k.cipher);
        made.new_key_check = kForeign;
        {
            Db db;
            ASSERT_EQ(qdb_open(db.get(), path.c_str(), 14, &made), 0);
            qdb_entry_t *e = nullptr;
            ASSERT_EQ(qdb_entry_open(db.get(), &e, 2, "t", "x3.1", 0, 0), 0);
            ASSERT_EQ(qdb_write(db.get(), e, 0, 1000, data.data()), 0);
        }
        const uint32_t c = static_cast<uint32_t>(qdb_check_size(k.check));
        if (k.cipher == 0) {
            const std::vector<uint8_t> f = read_file_bytes(path);
            EXPECT_EQ(std::memcmp(f.data() + 16 + c, kForeign, 8), 0);
        }
        // Opened as this system opens it, written to, and opened again.
        const qdb_params_t plain = params(k.check, k.cipher);
        for (int round = 0; round < 2; round++) {
            Db db;
            ASSERT_EQ(qdb_open(db.get(), path.c_str(), QDB_OPEN_WRITE, &plain), 0);
            EXPECT_EQ(std::memcmp(db->header.key_check, kForeign, 8), 0);
            qdb_entry_t *e = qdb_entry_find(db.get(), 2, "t");
            ASSERT_NE(e, nullptr);
            ASSERT_EQ(qdb_write(db.get(), e, e->size, 1000, data.data() + e->size), 0);
            EXPECT_EQ(read_all(db.get(), e), std::vector<uint8_t>(data.begin(), data.begin() + e->size));
        }
        if (k.cipher == 0) {
            const std::vector<uint8_t> f = read_file_bytes(path);
            EXPECT_EQ(std::memcmp(f.data() + 16 + c, kForeign, 8), 0);
            continue;
        }
        Db db;
        qdb_params_t wrong = params(k.check, k.cipher, "pchn\xb9\xe6");
        EXPECT_EQ(qdb_open(db.get(), path.c_str(), QDB_OPEN_READ, &wrong), ERR_INVALID_PASSWORD);
        qdb_params_t known = plain;
        known.known_key_checks = kKnown[0];
        known.known_key_check_count = 2;
        ASSERT_EQ(qdb_open(db.get(), path.c_str(), QDB_OPEN_READ, &known), 0);
        qdb_close(db.get());
        wrong.known_key_checks = kKnown[0];
        wrong.known_key_check_count = 2;
        EXPECT_EQ(qdb_open(db.get(), path.c_str(), QDB_OPEN_READ, &wrong), ERR_INVALID_PASSWORD);
        EXPECT_EQ(db->impl, nullptr);
    }
}

// A plain header with another pattern proves nothing by it: one whose
// fields cannot be a header is damage.
TEST(QdbEngine, AnUnknownPatternOverAnInconsistentHeaderIsDamage) {
    static const uint8_t kForeign[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    TempDir dir;
    const std::string path = dir.file("d.qdm");
    qdb_params_t p = params(0, 0);
    p.new_key_check = kForeign;
    {
        Db db;
        ASSERT_EQ(qdb_open(db.get(), path.c_str(), 14, &p), 0);
        qdb_entry_t *e = nullptr;
        ASSERT_EQ(qdb_entry_open(db.get(), &e, 1, "a", nullptr, 0, 0), 0);
    }
    std::vector<uint8_t> f = read_file_bytes(path);
    // The directory's entry size (body offset 24 + 4) no longer 216.
    f[16 + 28] = 0x17;
    write_file_bytes(path, f);
    Db db;
    EXPECT_EQ(qdb_open(db.get(), path.c_str(), QDB_OPEN_READ, nullptr), ERR_INVALID_DATA);
    EXPECT_EQ(db->impl, nullptr);
}

TEST(QdbEngine, OpenFlags) {
    TempDir dir;
    const std::string path = dir.file("o.qdm");
    Db db;
    EXPECT_EQ(qdb_open(db.get(), path.c_str(), QDB_OPEN_WRITE, nullptr), ERR_FILE_NOT_FOUND);
    EXPECT_EQ(qdb_open(db.get(), path.c_str(), QDB_OPEN_READ, nullptr), ERR_FILE_NOT_FOUND);
    EXPECT_EQ(qdb_open(db.get(), path.c_str(), QDB_OPEN_READ | QDB_OPEN_WRITE, nullptr),
              ERR_INVALID_PARAMETER);
    EXPECT_EQ(qdb_open(db.get(), path.c_str(), QDB_OPEN_CREATE, nullptr), ERR_INVALID_PARAMETER);
    qdb_params_t bad = params(10, 0);
    EXPECT_EQ(qdb_open(db.get(), path.c_str(), 6, &bad), ERR_INVALID_PARAMETER);
    bad = params(0, 4);
    EXPECT_EQ(qdb_open(db.get(), path.c_str(), 6, &bad), ERR_INVALID_PARAMETER);
    EXPECT_FALSE(access(path.c_str(), F_OK) == 0);

    ASSERT_EQ(qdb_open(db.get(), path.c_str(), QDB_OPEN_WRITE | QDB_OPEN_CREATE, nullptr), 0);
    EXPECT_EQ(file_length(path), 512u);
    EXPECT_EQ(db->end, 512u);
    EXPECT_STREQ(db->path, path.c_str());
    EXPECT_EQ(qdb_open(db.get(), path.c_str(), 6, nullptr), ERR_INVALID_PARAMETER);  // already open
    qdb_entry_t *e = nullptr;
    ASSERT_EQ(qdb_entry_open(db.get(), &e, 1, "a", nullptr, 0, 0), 0);
    ASSERT_EQ(qdb_close(db.get()), 0);
    EXPECT_EQ(qdb_close(db.get()), 0);  // closing twice is harmless

    // Without truncation the existing file is opened; with it, replaced.
    ASSERT_EQ(qdb_open(db.get(), path.c_str(), 6, nullptr), 0);
    EXPECT_EQ(qdb_dir_count(db.get()), 1u);
    qdb_close(db.get());
    ASSERT_EQ(qdb_open(db.get(), path.c_str(), 14, nullptr), 0);
    EXPECT_EQ(qdb_dir_count(db.get()), 0u);
    qdb_close(db.get());
    EXPECT_EQ(file_length(path), 512u);

    write_file_bytes(path, std::vector<uint8_t>(600, 'x'));
    EXPECT_EQ(qdb_open(db.get(), path.c_str(), 6, nullptr), ERR_BADDB);
    EXPECT_EQ(db->impl, nullptr);
}

TEST(QdbEngine, WritesUseDirectThenIndirectBlocks) {
    TempDir dir;
    const std::string path = dir.file("w.qdm");
    Db db;
    ASSERT_EQ(qdb_open(db.get(), path.c_str(), 6, nullptr), 0);
    qdb_entry_t *e = nullptr;
    ASSERT_EQ(qdb_entry_open(db.get(), &e, 5, "thousand", nullptr, 0, 0), 0);
    std::vector<uint8_t> data = pattern_bytes(1000, 9);
    uint32_t before = qdb_modified(db.get());
    ASSERT_EQ(qdb_write(db.get(), e, 0, 1000, data.data()), 0);
    EXPECT_GE(qdb_modified(db.get()), before);
    EXPECT_EQ(e->size, 1000u);
    EXPECT_NE(e->blocks[0], 0u);
    EXPECT_NE(e->blocks[1], 0u);
    EXPECT_EQ(e->blocks[2], 0u);
    // Header, directory, direct block, pointer block and one data block.
    EXPECT_EQ(file_length(path), 512u * 5);
    // Overwrite in the middle, then beyond the end is refused.
    std::vector<uint8_t> mid = pattern_bytes(300, 10);
    ASSERT_EQ(qdb_write(db.get(), e, 400, 300, mid.data()), 0);
    std::copy(mid.begin(), mid.end(), data.begin() + 400);
    EXPECT_EQ(read_all(db.get(), e), data);
    EXPECT_EQ(qdb_write(db.get(), e, 1001, 1, mid.data()), ERR_INVALID_PARAMETER);
    EXPECT_EQ(qdb_read(db.get(), e, 900, 101, mid.data()), ERR_INVALID_PARAMETER);
    EXPECT_EQ(qdb_read(db.get(), e, 0, 0, nullptr), 0);
    EXPECT_EQ(e->size, 1000u);
}

TEST(QdbEngine, ElementsAndEntries) {
    Db db;
    ASSERT_EQ(qdb_open(db.get(), nullptr, 14, nullptr), 0);
    qdb_entry_t *e = nullptr;
    ASSERT_EQ(qdb_entry_open(db.get(), &e, 2, "series", "desc", 42, 24), 0);
    qdb_entry_t *held = e;
    for (uint32_t i = 0; i < 600; i++) {
        std::vector<uint8_t> el = pattern_bytes(24, i);
        ASSERT_EQ(qdb_write_element(db.get(), e, QDB_APPEND, el.data()), 0);
    }
    EXPECT_EQ(e->count, 600u);
    EXPECT_EQ(e->size, 600u * 24);
    std::vector<uint8_t> el(24);
    for (uint32_t i = 0; i < 600; i++) {
        ASSERT_EQ(qdb_read_element(db.get(), e, i, el.data()), 0);
        ASSERT_EQ(el, pattern_bytes(24, i)) << i;
    }
    EXPECT_EQ(qdb_read_element(db.get(), e, 600, el.data()), ERR_INVALID_PARAMETER);
    EXPECT_EQ(qdb_write_element(db.get(), e, 601, el.data()), ERR_INVALID_PARAMETER);
    ASSERT_EQ(qdb_write_element(db.get(), e, 600, el.data()), 0);  // index == count appends
    EXPECT_EQ(e->count, 601u);
    ASSERT_EQ(qdb_write_element(db.get(), e, 3, el.data()), 0);
    EXPECT_EQ(e->count, 601u);

    // More entries: the ones held stay valid; lookups by type and name.
    for (int i = 0; i < 20; i++) {
        qdb_entry_t *other = nullptr;
        std::string name = "e" + std::to_string(i);
        ASSERT_EQ(qdb_entry_open(db.get(), &other, 3 + i % 2, name.c_str(), nullptr, 0, 8), 0);
        uint8_t v[8] = {static_cast<uint8_t>(i)};
        ASSERT_EQ(qdb_write_element(db.get(), other, QDB_APPEND, v), 0);
    }
    EXPECT_EQ(held, qdb_entry_find(db.get(), 2, "series"));
    EXPECT_EQ(held->user, 42u);
    EXPECT_STREQ(held->text, "desc");
    EXPECT_EQ(qdb_entry_find(db.get(), 3, "series"), nullptr);
    EXPECT_EQ(qdb_dir_count(db.get()), 21u);
    EXPECT_EQ(qdb_entry_count_type(db.get(), 3), 10u);
    EXPECT_EQ(qdb_entry_total_count(db.get(), 4), 10u);
    EXPECT_EQ(qdb_entry_total_count(db.get(), 2), 601u);
    // An existing entry keeps its fields.
    qdb_entry_t *again = nullptr;
    ASSERT_EQ(qdb_entry_open(db.get(), &again, 2, "series", "other", 1, 99), 0);
    EXPECT_EQ(again, held);
    EXPECT_EQ(again->elem_size, 24u);

    int n = 0;
    qdb_entry_t *cursor = qdb_entry_first(db.get());
    EXPECT_EQ(cursor, held);
    while (qdb_entry_t *x = qdb_entry_next(db.get(), &cursor)) {
        EXPECT_EQ(x->index, static_cast<uint32_t>(n));
        n++;
    }
    EXPECT_EQ(n, 21);

    // Names are kept to 82 characters and found by them.
    std::string long_name(100, 'n');
    qdb_entry_t *l = nullptr;
    ASSERT_EQ(qdb_entry_open(db.get(), &l, 9, long_name.c_str(), std::string(90, 't').c_str(), 0, 0), 0);
    EXPECT_EQ(std::strlen(l->name), 82u);
    EXPECT_EQ(std::strlen(l->text), 81u);
    EXPECT_EQ(qdb_entry_find(db.get(), 9, long_name.c_str()), l);
    qdb_entry_t *l2 = nullptr;
    ASSERT_EQ(qdb_entry_open(db.get(), &l2, 9, long_name.c_str(), nullptr, 0, 0), 0);
    EXPECT_EQ(l2, l);

    // Entries of another handle, or none, are bad arguments.
    qdb_entry_t stray = *held;
    EXPECT_EQ(qdb_read_element(db.get(), &stray, 0, el.data()), ERR_INVALID_PARAMETER);
    EXPECT_EQ(qdb_write(db.get(), nullptr, 0, 1, el.data()), ERR_INVALID_PARAMETER);
    EXPECT_EQ(qdb_write(db.get(), &db->header.dir, 0, 1, el.data()), ERR_INVALID_PARAMETER);
}

TEST(QdbEngine, MemoryDatabaseKeepsEverythingPastThePoolLimit) {
    qdb_params_t p = params(2, 0);
    p.pool_limit = 0x10000;
    Db db;
    ASSERT_EQ(qdb_open(db.get(), nullptr, 0, &p), 0);
    EXPECT_STREQ(db->path, "");
    qdb_entry_t *e = nullptr;
    ASSERT_EQ(qdb_entry_open(db.get(), &e, 1, "readout", nullptr, 0, 0), 0);
    std::vector<uint8_t> data = pattern_bytes(1 << 20, 3);
    ASSERT_EQ(qdb_write(db.get(), e, 0, 1 << 20, data.data()), 0);
    EXPECT_EQ(read_all(db.get(), e), data);
    ASSERT_EQ(qdb_entry_clear(db.get(), e), 0);
    ASSERT_EQ(qdb_write(db.get(), e, 0, 1000, data.data()), 0);
    EXPECT_EQ(qdb_lock(db.get()), 0);
    EXPECT_EQ(qdb_unlock(db.get()), 0);
    qdb_close(db.get());

    p.pool_chunk = 0;
    EXPECT_EQ(qdb_open(db.get(), nullptr, 0, &p), ERR_INVALID_PARAMETER);
}

// Parts of an entry read in place: any range gives its bytes in order, a
// span function's error ends the walk with that error, and a range beyond
// the data is refused before anything is read.
TEST(QdbEngine, SpansGiveAnyRangeInOrder) {
    TempDir dir;
    const std::string path = dir.file("r.qdm");
    qdb_params_t p = params(2, 2);
    p.block_size = 256;
    p.pool_limit = 0x2000;  // blocks leave the pool and are read again
    std::vector<uint8_t> data = pattern_bytes(300000, 9);
    Db db;
    ASSERT_EQ(qdb_open(db.get(), path.c_str(), 6, &p), 0);
    qdb_entry_t *e = nullptr;
    ASSERT_EQ(qdb_entry_open(db.get(), &e, 2, "x", nullptr, 0, 6), 0);
    ASSERT_EQ(qdb_write(db.get(), e, 0, 300000, data.data()), 0);
    const uint32_t ranges[][2] = {{0, 1}, {250, 10}, {253, 500}, {4000, 120000}, {299999, 1}, {0, 300000}, {7, 0}};
    for (const auto &r : ranges) {
        std::vector<uint8_t> got;
        EXPECT_EQ(qdb_read_spans(db.get(), e, r[0], r[1], append_span, &got), 0) << r[0];
        EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin() + r[0], data.begin() + r[0] + r[1]) &&
                    got.size() == r[1])
            << r[0] << " " << r[1];
    }
    int calls = 0;
    auto stop = [](void *context, const uint8_t *, uint32_t) {
        ++*static_cast<int *>(context);
        return 1234;
    };
    EXPECT_EQ(qdb_read_spans(db.get(), e, 0, 300000, stop, &calls), 1234);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(qdb_read_spans(db.get(), e, 299990, 11, stop, &calls), ERR_INVALID_PARAMETER);
    EXPECT_EQ(qdb_read_spans(db.get(), e, 0, 10, nullptr, nullptr), ERR_INVALID_PARAMETER);
    EXPECT_EQ(calls, 1);
}

TEST(QdbEngine, PoolLimitRereadsBlocksFromTheFile) {
    TempDir dir;
    const std::string path = dir.file("p.qdm");
    qdb_params_t p = params(6, 2);
    p.pool_limit = 0x10000;
    std::vector<uint8_t> data = pattern_bytes(600000, 4);
    Db db;
    ASSERT_EQ(qdb_open(db.get(), path.c_str(), 6, &p), 0);
    qdb_entry_t *e = nullptr;
    ASSERT_EQ(qdb_entry_open(db.get(), &e, 1, "x", nullptr, 0, 0), 0);
    ASSERT_EQ(qdb_write(db.get(), e, 0, 600000, data.data()), 0);
    for (int round = 0; round < 2; round++) EXPECT_EQ(read_all(db.get(), e), data);
}

// A long read in order takes ever larger reads of the file, up to 64 KiB;
// reads here and there stay at 8 KiB, so that they do not fill the pool
// with blocks nobody asked for.
TEST(QdbEngine, InOrderReadsGrowAndScatteredOnesStaySmall) {
    TempDir dir;
    const std::string path = dir.file("o.qdm");
    qdb_params_t p = params(0, 0);
    const uint32_t size = 4 << 20;
    std::vector<uint8_t> data = pattern_bytes(size, 5);
    {
        Db db;
        ASSERT_EQ(qdb_open(db.get(), path.c_str(), 6, &p), 0);
        qdb_entry_t *e = nullptr;
        ASSERT_EQ(qdb_entry_open(db.get(), &e, 1, "x", nullptr, 0, 0), 0);
        ASSERT_EQ(qdb_write(db.get(), e, 0, size, data.data()), 0);
    }
    TestIo io;
    io.install();
    p.pool_limit = 1 << 20;
    Db db;
    ASSERT_EQ(qdb_open(db.get(), path.c_str(), QDB_OPEN_READ, &p), 0);
    qdb_entry_t *e = qdb_entry_find(db.get(), 1, "x");
    ASSERT_NE(e, nullptr);

    io.arm(TestIo::Mode::count, 0);
    std::vector<uint8_t> got(size);
    for (uint32_t at = 0; at < size; at += 0x10000) ASSERT_EQ(qdb_read(db.get(), e, at, 0x10000, got.data() + at), 0);
    EXPECT_TRUE(got == data);
    ASSERT_FALSE(io.read_sizes.empty());
    EXPECT_EQ(*std::max_element(io.read_sizes.begin(), io.read_sizes.end()), 0x10000u);
    EXPECT_LT(io.read_sizes.size(), size / 0x10000 + 40);  // 8 KiB reads: 512 and more

    io.arm(TestIo::Mode::count, 0);
    for (uint32_t at = 1000; at < size; at += 300001) {
        uint8_t one[24];
        ASSERT_EQ(qdb_read(db.get(), e, at, sizeof one, one), 0);
        EXPECT_EQ(0, std::memcmp(one, data.data() + at, sizeof one)) << at;
    }
    ASSERT_FALSE(io.read_sizes.empty());
    EXPECT_LE(*std::max_element(io.read_sizes.begin(), io.read_sizes.end()), 0x2000u);
}

// Levels beyond double indirection, and the end of addressable data, with
// small blocks.
TEST(QdbEngine, SmallBlocksReachTripleIndirection) {
    TempDir dir;
    const std::string path = dir.file("s.qdm");
    qdb_params_t p = params(1, 3);
    p.block_size = 64;  // P = 63, t = 15
    qdb_geometry_t g;
    ASSERT_EQ(qdb_geometry(2, 1, 64, &g), 0);
    const uint32_t limit = static_cast<uint32_t>(g.limit[3]);
    std::vector<uint8_t> data = pattern_bytes(limit, 8);
    {
        Db db;
        ASSERT_EQ(qdb_open(db.get(), path.c_str(), 6, &p), 0);
        qdb_entry_t *e = nullptr;
        ASSERT_EQ(qdb_entry_open(db.get(), &e, 1, "x", nullptr, 0, 0), 0);
        ASSERT_EQ(qdb_write(db.get(), e, 0, limit - 10, data.data()), 0);
        ASSERT_EQ(qdb_write(db.get(), e, limit - 10, 10, data.data() + limit - 10), 0);
        EXPECT_NE(e->blocks[3], 0u);
        EXPECT_EQ(qdb_write(db.get(), e, limit, 1, data.data()), ERR_INVALID_PARAMETER);
        uint64_t expected = g.header + 64 * (qdb_blocks_for(63, 15, 216) +
                                             qdb_blocks_for(63, 15, limit));
        EXPECT_EQ(file_length(path), expected);
        EXPECT_EQ(read_all(db.get(), e), data);
        const uint64_t length = file_length(path);
        ASSERT_EQ(qdb_entry_clear(db.get(), e), 0);
        ASSERT_EQ(qdb_write(db.get(), e, 0, limit, data.data()), 0);
        EXPECT_EQ(file_length(path), length);
    }
    Db db;
    ASSERT_EQ(qdb_open(db.get(), path.c_str(), 1, &p), 0);
    EXPECT_EQ(read_all(db.get(), qdb_entry_first(db.get())), data);
}

// Damaged links never lead outside the file or into a loop: opening walks
// every entry's blocks and refuses them.
TEST(QdbEngine, DamagedLinksGiveInvalidData) {
    TempDir dir;
    const std::string path = dir.file("d.qdm");
    std::vector<uint8_t> data = pattern_bytes(5000, 2);
    uint32_t pointer_block = 0;
    uint32_t first_block = 0;
    {
        Db db;
        ASSERT_EQ(qdb_open(db.get(), path.c_str(), 6, nullptr), 0);
        qdb_entry_t *e = nullptr;
        ASSERT_EQ(qdb_entry_open(db.get(), &e, 1, "x", nullptr, 0, 0), 0);
        ASSERT_EQ(qdb_write(db.get(), e, 0, 5000, data.data()), 0);
        pointer_block = e->blocks[1];
        first_block = e->blocks[0];
    }
    const std::vector<uint8_t> good = read_file_bytes(path);
    struct Case {
        const char *what;
        uint32_t offset;
        uint32_t value;
    };
    const Case cases[] = {
        {"slot beyond the file", pointer_block, 0x100000},
        {"slot not on a block", pointer_block, 1024 + 7},
        {"slot into the header", pointer_block, 0},
        {"slot to its own block", pointer_block, pointer_block},
        {"slot to the entry's first block", pointer_block + 8, first_block},
        {"directory size not whole entries", 16 + 24 + 196, 217},
        {"directory beyond the file", 16 + 24 + 196, 216 * 100},
        {"entry size beyond the file", 512 + 196, 0x7FFFFFF0},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bad = good;
        qdb_put32(&bad[c.offset], c.value);
        write_file_bytes(path, bad);
        for (uint32_t flags : {QDB_OPEN_READ, QDB_OPEN_WRITE}) {
            Db db;
            EXPECT_EQ(qdb_open(db.get(), path.c_str(), flags, nullptr), ERR_INVALID_DATA) << c.what;
            EXPECT_EQ(db->impl, nullptr);
        }
        EXPECT_EQ(read_file_bytes(path), bad) << c.what;
    }
    // A free list that loops is refused when opening for writing.
    {
        write_file_bytes(path, good);
        Db db;
        ASSERT_EQ(qdb_open(db.get(), path.c_str(), 6, nullptr), 0);
        ASSERT_EQ(qdb_entry_clear(db.get(), qdb_entry_first(db.get())), 0);
        EXPECT_EQ(db->header.free_count, 11u);
    }
    std::vector<uint8_t> bad = read_file_bytes(path);
    qdb_t probe;
    qdb_zero(&probe);
    ASSERT_EQ(qdb_open(&probe, path.c_str(), 1, nullptr), 0);
    uint32_t head = probe.header.free_head;
    qdb_close(&probe);
    qdb_put32(&bad[head], head);
    write_file_bytes(path, bad);
    EXPECT_EQ(qdb_open(&probe, path.c_str(), 6, nullptr), ERR_INVALID_DATA);
    EXPECT_EQ(qdb_open(&probe, path.c_str(), 1, nullptr), 0);  // reading never uses it
    qdb_close(&probe);
}

}  // namespace

namespace {

// Entry 77 of a file with check kind 2 (its size field crosses from one
// directory block into the next) grown from 65530 to 65540 bytes, then
// the block with the size's low bytes put back as it was before and the
// header as written before the entry was stored: with the intent.
std::string torn_size_file(const TempDir &dir, const qdb_params_t &p, const std::vector<uint8_t> &data) {
    const std::string path = dir.file("t.qdm");
    const uint32_t target = 77;
    {
        Db db;
        EXPECT_EQ(qdb_open(db.get(), path.c_str(), 6, &p), 0);
        for (uint32_t i = 0; i <= target; i++) {
            qdb_entry_t *e = nullptr;
            EXPECT_EQ(qdb_entry_open(db.get(), &e, 1, std::to_string(i).c_str(), nullptr, 0, 2), 0);
        }
        EXPECT_EQ(qdb_write(db.get(), qdb_entry_find(db.get(), 1, "77"), 0, 65530, data.data()), 0);
    }
    const std::vector<uint8_t> before = read_file_bytes(path);
    qdb_prefix_t prefix;
    qdb_header_t header;
    {
        Db db;
        EXPECT_EQ(qdb_open(db.get(), path.c_str(), 6, &p), 0);
        qdb_entry_t *e = qdb_entry_find(db.get(), 1, "77");
        EXPECT_EQ(qdb_write(db.get(), e, 65530, 10, data.data() + 65530), 0);
        prefix = db->prefix;
        header = db->header;
    }
    std::vector<uint8_t> torn = read_file_bytes(path);
    const uint32_t address = target * 216 + 196;
    EXPECT_EQ(address % 510, 508u);
    const uint32_t slot = address / 510 - 1;
    const uint32_t low_block = qdb_get32(&torn[header.dir.blocks[1] + 4 * slot]);
    std::copy(before.begin() + low_block, before.begin() + low_block + 512, torn.begin() + low_block);
    uint8_t *r = header.reserved;
    qdb_put32(r, 0x315A4451);
    qdb_put32(r + 4, target);
    qdb_put32(r + 8, 65530);
    qdb_put32(r + 12, 65540);
    qdb_put32(r + 16, target ^ 65530 ^ 65540 ^ 0xA5C3A5C3);
    qdb_geometry_t g;
    EXPECT_EQ(qdb_geometry(2, 2, 512, &g), 0);
    qdb_cipher_t none{};
    qdb_header_image(&prefix, &header, &header.dir, &g, &none, torn.data());
    write_file_bytes(path, torn);
    return path;
}

// The reserved bytes of the header of a file with check kind 2 and no
// cipher, as the file holds them.
std::vector<uint8_t> reserved_on_disk(const std::string &path) {
    std::vector<uint8_t> f = read_file_bytes(path);
    return std::vector<uint8_t>(f.begin() + 16 + 2 + 240, f.begin() + 16 + 2 + 260);
}

// With check kind 2 (P = 510) the size field of entry 77 crosses from one
// directory block into the next. A writer killed between the two writes
// leaves a size made of both; the intent in the header restores the old one.
TEST(QdbEngine, TornSizeFieldIsRecovered) {
    TempDir dir;
    const qdb_params_t p = params(2, 0);
    std::vector<uint8_t> data = pattern_bytes(65540, 77);
    const std::string path = torn_size_file(dir, p, data);
    for (uint32_t flags : {1u, 2u}) {
        Db db;
        ASSERT_EQ(qdb_open(db.get(), path.c_str(), flags, &p), 0);
        qdb_entry_t *e = qdb_entry_find(db.get(), 1, "77");
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->size, 65530u) << flags;
        EXPECT_EQ(e->count, 65530u / 2);
        std::vector<uint8_t> back = read_all(db.get(), e);
        EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin())) << flags;
        if (flags == 2) {
            ASSERT_EQ(qdb_write(db.get(), e, 65530, 10, data.data() + 65530), 0);
            EXPECT_EQ(read_all(db.get(), e), data);
        }
    }
    // Recovered for good: the reserved bytes are zero again.
    Db db;
    ASSERT_EQ(qdb_open(db.get(), path.c_str(), 1, &p), 0);
    for (uint8_t b : db->header.reserved) EXPECT_EQ(b, 0);
    EXPECT_EQ(qdb_entry_find(db.get(), 1, "77")->size, 65540u);
}

// A recovering open for writing clears the intent from the file at once: an
// intent left there would, after the entry grew past its new size, put the
// entry back to the old size on the next open and lose what was added.
TEST(QdbEngine, RecoveryClearsTheIntentBeforeTheEntryGrows) {
    TempDir dir;
    const qdb_params_t p = params(2, 0);
    std::vector<uint8_t> data = pattern_bytes(70000, 77);
    const std::string path = torn_size_file(dir, p, data);
    const std::vector<uint8_t> zero(20, 0);
    ASSERT_NE(reserved_on_disk(path), zero);
    {
        Db db;
        ASSERT_EQ(qdb_open(db.get(), path.c_str(), QDB_OPEN_WRITE, &p), 0);
        EXPECT_EQ(reserved_on_disk(path), zero);
        // The entry grows far past the intent's new size, in another entry's
        // batch and on its own.
        qdb_entry_t *e = qdb_entry_find(db.get(), 1, "77");
        ASSERT_EQ(e->size, 65530u);
        ASSERT_EQ(qdb_lock(db.get()), 0);
        qdb_entry_t *other = nullptr;
        ASSERT_EQ(qdb_append_element(db.get(), &other, 1, "0", 2, "xy"), 0);
        ASSERT_EQ(qdb_write(db.get(), e, 65530, 2000, data.data() + 65530), 0);
        ASSERT_EQ(qdb_unlock(db.get()), 0);
        ASSERT_EQ(qdb_write(db.get(), e, 67530, 2470, data.data() + 67530), 0);
        EXPECT_EQ(reserved_on_disk(path), zero);
    }
    Db db;
    ASSERT_EQ(qdb_open(db.get(), path.c_str(), QDB_OPEN_READ, &p), 0);
    qdb_entry_t *e = qdb_entry_find(db.get(), 1, "77");
    ASSERT_EQ(e->size, 70000u);
    EXPECT_EQ(read_all(db.get(), e), data);
}

}  // namespace

namespace {

// A small file whose entry "T1" holds four elements of 8 bytes; its element
// size is at offset 692 (the first directory block, entry 0, byte 180).
std::string small_file_with_t1(const TempDir &dir) {
    const std::string path = dir.file("t1.qdm");
    Db db;
    EXPECT_EQ(qdb_open(db.get(), path.c_str(), 14, nullptr), 0);
    qdb_entry_t *t1 = nullptr;
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_EQ(qdb_append_element(db.get(), &t1, 2, "T1", 8, pattern_bytes(8, i).data()), 0);
    }
    EXPECT_EQ(t1->elem_size, 8u);
    return path;
}

// An element size that the file changed is not trusted with the caller's
// buffer: reading and writing elements give 13 and touch nothing.
TEST(QdbEngine, DamagedElementSizeIsRefused) {
    TempDir dir;
    const std::string path = small_file_with_t1(dir);
    const std::vector<uint8_t> good = read_file_bytes(path);
    ASSERT_EQ(qdb_get32(&good[692]), 8u);
    for (uint32_t size : {16u, 12u, 9u, 0x80000000u}) {
        std::vector<uint8_t> bad = good;
        qdb_put32(&bad[692], size);
        write_file_bytes(path, bad);
        Db db;
        ASSERT_EQ(qdb_open(db.get(), path.c_str(), QDB_OPEN_WRITE, nullptr), 0) << size;
        qdb_entry_t *t1 = qdb_entry_find(db.get(), 2, "T1");
        ASSERT_NE(t1, nullptr);
        EXPECT_EQ(t1->elem_size, size);
        uint8_t record[8] = {};
        EXPECT_EQ(qdb_read_element(db.get(), t1, 0, record), ERR_INVALID_DATA) << size;
        EXPECT_EQ(qdb_write_element(db.get(), t1, 0, record), ERR_INVALID_DATA) << size;
        EXPECT_EQ(qdb_write_element(db.get(), t1, QDB_APPEND, record), ERR_INVALID_DATA) << size;
        qdb_entry_t *slot = nullptr;
        EXPECT_EQ(qdb_append_element(db.get(), &slot, 2, "T1", 8, record), ERR_INVALID_DATA) << size;
        EXPECT_EQ(qdb_append_element(db.get(), &t1, 2, "T1", 8, record), ERR_INVALID_DATA) << size;
        EXPECT_EQ(qdb_write(db.get(), t1, 0, 8, record), ERR_INVALID_DATA) << size;
        // The bytes themselves still read.
        std::vector<uint8_t> bytes(32);
        EXPECT_EQ(qdb_read(db.get(), t1, 0, 32, bytes.data()), 0);
        qdb_close(db.get());
        EXPECT_EQ(read_file_bytes(path), bad) << size;
    }
}

// An existing entry keeps its element size; appending a record of another
// size to it is refused before anything is read from the record.
TEST(QdbEngine, AppendOfAnotherElementSizeIsRefused) {
    TempDir dir;
    const std::string path = small_file_with_t1(dir);
    const std::vector<uint8_t> before = read_file_bytes(path);
    Db db;
    ASSERT_EQ(qdb_open(db.get(), path.c_str(), QDB_OPEN_WRITE, nullptr), 0);
    uint8_t record[12] = {};
    qdb_entry_t *slot = nullptr;
    EXPECT_EQ(qdb_append_element(db.get(), &slot, 2, "T1", 12, record), ERR_INVALID_DATA);
    EXPECT_EQ(qdb_append_element(db.get(), &slot, 2, "T1", 4, record), ERR_INVALID_DATA);
    EXPECT_EQ(slot->count, 4u);
    EXPECT_EQ(qdb_append_element(db.get(), &slot, 2, "T1", 8, record), 0);
    EXPECT_EQ(slot->count, 5u);
    qdb_close(db.get());
    std::vector<uint8_t> after = read_file_bytes(path);
    EXPECT_EQ(after.size(), before.size());
}

// Replacing a file needs the right to write it: a file the caller may not
// write, in a folder it may write, stays as it was.
TEST(QdbEngine, TruncatingOpenRefusesAFileItMayNotWrite) {
    TempDir dir;
    const std::string path = small_file_with_t1(dir);
    const std::vector<uint8_t> before = read_file_bytes(path);
    ASSERT_EQ(chmod(dir.path.c_str(), 0777), 0);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // As root every file is writable: try as nobody, the file being root's.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
        qdb_t db;
        qdb_zero(&db);
        int rc = qdb_open(&db, path.c_str(), QDB_OPEN_WRITE | QDB_OPEN_CREATE | QDB_OPEN_TRUNCATE, nullptr);
        qdb_close(&db);
        _exit(rc == ERR_ACCESS_DENIED ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_file_bytes(path), before);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(st.st_mode & 07777, 0444u);

    // A file it may write is replaced, and keeps its mode.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    Db db;
    ASSERT_EQ(qdb_open(db.get(), path.c_str(), QDB_OPEN_WRITE | QDB_OPEN_CREATE | QDB_OPEN_TRUNCATE, nullptr), 0);
    EXPECT_EQ(qdb_dir_count(db.get()), 0u);
    qdb_close(db.get());
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(file_length(path), 512u);
}

// Entries whose blocks are another entry's: a small file would read as a
// large one, and a write through one entry would change the other.
TEST(QdbEngine, EntriesSharingBlocksAreRefused) {
    TempDir dir;
    const std::string path = dir.file("s.qdm");
    const std::vector<uint8_t> data = pattern_bytes(5000, 3);
    qdb_entry_t a{}, b{};
    uint32_t dir_block = 0;
    {
        Db db;
        ASSERT_EQ(qdb_open(db.get(), path.c_str(), 6, nullptr), 0);
        qdb_entry_t *e = nullptr;
        ASSERT_EQ(qdb_entry_open(db.get(), &e, 2, "a", nullptr, 0, 0), 0);
        ASSERT_EQ(qdb_write(db.get(), e, 0, 5000, data.data()), 0);
        a = *e;
        ASSERT_EQ(qdb_entry_open(db.get(), &e, 2, "b", nullptr, 0, 0), 0);
        ASSERT_EQ(qdb_write(db.get(), e, 0, 300, data.data()), 0);
        b = *e;
        dir_block = db->header.dir.blocks[0];
    }
    const std::vector<uint8_t> good = read_file_bytes(path);
    // Entry 1's data size and block offsets in the directory's first block.
    const uint32_t b_size = dir_block + 216 + 196;
    const uint32_t b_blocks = dir_block + 216 + 200;
    struct Case {
        const char *what;
        uint32_t size;
        uint32_t direct;
        uint32_t single;
    };
    const Case cases[] = {
        // Within what the file holds, but a's first block twice.
        {"one block, two entries", 300, a.blocks[0], 0},
        // Each entry fits the file; together they claim more than it holds.
        {"two entries over one tree", 5000, a.blocks[0], a.blocks[1]},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bad = good;
        qdb_put32(&bad[b_size], c.size);
        qdb_put32(&bad[b_blocks], c.direct);
        qdb_put32(&bad[b_blocks + 4], c.single);
        write_file_bytes(path, bad);
        for (uint32_t flags : {QDB_OPEN_READ, QDB_OPEN_WRITE}) {
            Db db;
            EXPECT_EQ(qdb_open(db.get(), path.c_str(), flags, nullptr), ERR_INVALID_DATA) << c.what;
        }
    }
    // The file as written opens, with both entries whole.
    write_file_bytes(path, good);
    Db db;
    ASSERT_EQ(qdb_open(db.get(), path.c_str(), QDB_OPEN_READ, nullptr), 0);
    EXPECT_EQ(read_all(db.get(), qdb_entry_find(db.get(), 2, "a")), data);
    EXPECT_EQ(qdb_entry_find(db.get(), 2, "b")->size, b.size);
}

// Only a regular file holds a database. A FIFO is refused at once, not
// waited on for a writer that never comes: the child is killed when it
// takes longer than the limit.
TEST(QdbEngine, OnlyARegularFileOpens) {
    TempDir dir;
    const std::string fifo = dir.file("x.qdm");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string &path : {fifo, dir.path}) {
        for (uint32_t flags : {uint32_t{QDB_OPEN_READ}, uint32_t{QDB_OPEN_WRITE}, uint32_t{QDB_OPEN_WRITE | QDB_OPEN_CREATE}}) {
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                alarm(10);
                qdb_t db;
                qdb_zero(&db);
                int rc = qdb_open(&db, path.c_str(), flags, nullptr);
                _exit(rc == ERR_BADDB && db.impl == nullptr ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status)) << path << " " << flags << ": killed by the time limit";
            EXPECT_EQ(WEXITSTATUS(status), 0) << path << " " << flags;
        }
    }
    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
