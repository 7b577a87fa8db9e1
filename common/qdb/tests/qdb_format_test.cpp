/*
 * Pins down the on-disk layout of a qdb file's header and the block arithmetic behind it. Two
 * helpers open and at once close a file, one making it afresh and one reading it, and hand back
 * only the result of the open. The tests then work on the raw bytes: they check fields at fixed
 * offsets, flip bits or cut the file short and expect a given error code, or build a header image
 * by hand. Offsets shift with the length of the check value, so each test derives them from the
 * check kind it uses.
 */
#include "common/qdb/qdb_format.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/err.h"
#include "common/qdb/qdb.h"
#include "common/qdb/tests/qdb_test_io.h"
#include "common/qdb/tests/qdb_test_util.h"

namespace {

// The handle is closed whether or not the open succeeded, and the caller sees the open's result,
// not the close's.
int create(const std::string &path, uint32_t check, uint32_t cipher, const char *password) {
    qdb_params_t p;
    qdb_params_default(&p);
    p.check_kind = check;
    p.cipher_kind = cipher;
    p.password = password;
    qdb_t db;
    qdb_zero(&db);
    int rc = qdb_open(&db, path.c_str(), QDB_OPEN_WRITE | QDB_OPEN_CREATE | QDB_OPEN_TRUNCATE, &p);
    qdb_close(&db);
    return rc;
}

// Only the password is passed on. The check and cipher kinds stay at their defaults, so files made
// with other kinds open only because the kinds are taken from the file's own prefix.
int open_ro(const std::string &path, const char *password) {
    qdb_params_t p;
    qdb_params_default(&p);
    p.password = password;
    qdb_t db;
    qdb_zero(&db);
    int rc = qdb_open(&db, path.c_str(), QDB_OPEN_READ, &p);
    qdb_close(&db);
    return rc;
}

TEST(QdbFormat, NewFileIsOneHeaderArea) {
    TempDir dir;
    struct Case {
        uint32_t check;
        uint32_t c;
    };
    // The second number is the length in bytes of the check value for that kind. It comes twice,
    // after the 16-byte prefix and after the 264-byte body: for kind 7 the body starts at 36, ends
    // at 300, and its check value ends at 320.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {6, 16}, {7, 20}};
    for (const Case &k : cases) {
        std::string path = dir.file("h.qdm");
        ASSERT_EQ(create(path, k.check, 0, nullptr), 0);
        std::vector<uint8_t> f = read_file_bytes(path);
        ASSERT_EQ(f.size(), 512u) << k.check;
        EXPECT_EQ(std::memcmp(f.data(), "QDB3", 4), 0);
        EXPECT_EQ(qdb_get32(&f[4]), 2u);
        EXPECT_EQ(qdb_get32(&f[8]), k.check);
        EXPECT_EQ(qdb_get32(&f[12]), 0u);
        const uint8_t *body = &f[16 + k.c];
        EXPECT_EQ(std::memcmp(body, qdb_key_check, 8), 0);
        EXPECT_EQ(qdb_get32(body + 8), qdb_get32(body + 12));  // created == modified
        EXPECT_EQ(qdb_get32(body + 16), 512u);
        EXPECT_EQ(qdb_get32(body + 20), 0u);      // free-list head
        EXPECT_EQ(qdb_get32(body + 24 + 4), 216u);  // the directory's entry size
        EXPECT_EQ(qdb_get32(body + 260), 0u);     // free count
        // Zero bytes after the header's own check value.
        for (size_t i = 16 + 2 * k.c + 264; i < f.size(); i++) ASSERT_EQ(f[i], 0) << i;
    }
}

// Damaged bytes are changed by flipping bits, never set to a value: the
// check values follow the creation time, and a byte set to the value it
// already had (one second in 256) would be no damage at all. The clock is
// fixed at such a second.
TEST(QdbFormat, HeaderFaultsGiveTheirCodes) {
    // Check kind 2 has a 2-byte check value, so the prefix fills bytes 0 to 15, its check value 16
    // and 17, the body starts at 18 and the body's check value at 18 + 264 = 282.
    TempDir dir;
    std::string path = dir.file("f.qdm");
    {
        TestIo io;
        io.now = 1700000009;  // the body's CRC-16 then begins with 0x01
        io.install();
        ASSERT_EQ(create(path, 2, 0, nullptr), 0);
    }
    const std::vector<uint8_t> good = read_file_bytes(path);
    struct Case {
        const char *what;
        size_t offset;
        uint8_t flip;  // bits changed
        int expected;
    };
    // Each flip is written as old value ^ new value where the old one is known: 2 ^ 10 turns check
    // kind 2 into 10. For the block size, 512 has 0x02 in its second byte, and 0x7F makes that
    // 0x7D, which gives 32000.
    const Case cases[] = {
        {"magic", 3, '3' ^ '4', ERR_BADDB},
        {"version 3", 4, 2 ^ 3, ERR_INVALID_DATA},
        {"check kind 10", 8, 2 ^ 10, ERR_INVALID_DATA},
        {"cipher kind 4", 12, 4, ERR_INVALID_DATA},
        {"prefix check value", 16, 0x55, ERR_INVALID_DATA},
        {"key-check pattern", 18, 0x01, ERR_INVALID_DATA},
        {"body", 18 + 30, 0x01, ERR_INVALID_DATA},
        {"body check value", 18 + 264, 0x01, ERR_INVALID_DATA},
        {"block size", 18 + 16 + 1, 0x7F, ERR_INVALID_DATA},
    };
    // Every case starts from the undamaged copy, so one byte at a time is wrong.
    for (const Case &c : cases) {
        std::vector<uint8_t> bad = good;
        bad[c.offset] ^= c.flip;
        write_file_bytes(path, bad);
        EXPECT_EQ(open_ro(path, nullptr), c.expected) << c.what;
    }
    // Three bytes cannot hold the magic, so the file is not recognised at all. A hundred bytes
    // hold the magic and the prefix but not the whole header, which counts as damaged data. The
    // intact bytes opening at the end show that the errors came from the damage alone.
    write_file_bytes(path, std::vector<uint8_t>(good.begin(), good.begin() + 3));
    EXPECT_EQ(open_ro(path, nullptr), ERR_BADDB);
    write_file_bytes(path, std::vector<uint8_t>(good.begin(), good.begin() + 100));
    EXPECT_EQ(open_ro(path, nullptr), ERR_INVALID_DATA);
    write_file_bytes(path, good);
    EXPECT_EQ(open_ro(path, nullptr), 0);
}

TEST(QdbFormat, PasswordIsProvedByTheKeyCheckPattern) {
    TempDir dir;
    const char *password = "\xa3\xf3\x64\xbf";  // CP1250
    for (uint32_t cipher = 1; cipher < 4; cipher++) {
        std::string path = dir.file("p.qdm");
        ASSERT_EQ(create(path, 6, cipher, password), 0);
        EXPECT_EQ(open_ro(path, password), 0) << cipher;
        EXPECT_EQ(open_ro(path, "other"), ERR_INVALID_PASSWORD) << cipher;
        EXPECT_EQ(open_ro(path, ""), ERR_INVALID_PASSWORD) << cipher;
        // A missing password on an enciphered file gives the same code as a wrong one.
        EXPECT_EQ(open_ro(path, nullptr), ERR_INVALID_PASSWORD) << cipher;
        // The body is enciphered: the pattern is not readable in the file.
        std::vector<uint8_t> f = read_file_bytes(path);
        // Check kind 6 has a 16-byte check value, so the body, which begins with the pattern,
        // starts at 16 + 16 = 32.
        EXPECT_NE(std::memcmp(&f[32], qdb_key_check, 8), 0);
    }
}

TEST(QdbFormat, GeometryLimits) {
    qdb_geometry_t g;
    ASSERT_EQ(qdb_geometry(2, 0, 512, &g), 0);
    EXPECT_EQ(g.header, 512u);
    EXPECT_EQ(g.payload, 512u);
    // Block numbers take 4 bytes, so 512 / 4 = 128 fit in a block. Each limit adds one more level
    // of indirection: 512 bytes directly, then 512 * (1 + 128) = 66048.
    EXPECT_EQ(g.slots, 128u);
    EXPECT_EQ(g.limit[0], 512u);
    EXPECT_EQ(g.limit[1], 66048u);
    EXPECT_EQ(g.limit[2], 512u * (1 + 128 + 128 * 128));
    EXPECT_EQ(g.limit[3], 512ull * (1 + 128 + 128 * 128 + 128 * 128 * 128));
    ASSERT_EQ(qdb_geometry(1, 7, 512, &g), 0);
    EXPECT_EQ(g.body, 260u);
    // The check value comes out of each block: 512 - 20 = 492 bytes of payload and 492 / 4 = 123
    // slots.
    EXPECT_EQ(g.payload, 492u);
    EXPECT_EQ(g.slots, 123u);
    ASSERT_EQ(qdb_geometry(2, 0, 128, &g), 0);
    EXPECT_EQ(g.header, 384u);  // 280 rounded up to blocks of 128
    ASSERT_EQ(qdb_geometry(2, 0, 0x10000, &g), 0);
    // The plain formula would give far more than 32 bits can count, so the limit stops at 2^32.
    EXPECT_EQ(g.limit[3], uint64_t{1} << 32);  // beyond 32-bit sizes
    EXPECT_EQ(qdb_geometry(3, 0, 512, &g), ERR_INVALID_PARAMETER);
    EXPECT_EQ(qdb_geometry(2, 10, 512, &g), ERR_INVALID_PARAMETER);
    EXPECT_EQ(qdb_geometry(2, 0, 16, &g), ERR_INVALID_PARAMETER);
}

// A version 1 file (body of 260 bytes, no free count) is read and written
// as version 1.
TEST(QdbFormat, VersionOneFileStaysVersionOne) {
    TempDir dir;
    std::string path = dir.file("v1.qdm");
    qdb_geometry_t g;
    ASSERT_EQ(qdb_geometry(1, 2, 512, &g), 0);
    qdb_prefix_t prefix = {{'Q', 'D', 'B', '3'}, 1, 2, 0};
    // Fields not set below stay zero, among them the free-list head, so the image describes an
    // empty file.
    qdb_header_t header = {};
    std::memcpy(header.key_check, qdb_key_check, 8);
    header.created = header.modified = 1000000000;
    header.block_size = 512;
    header.dir.entry_size = 216;
    qdb_cipher_t none{};
    std::vector<uint8_t> image(g.header);
    qdb_header_image(&prefix, &header, &header.dir, &g, &none, image.data());
    write_file_bytes(path, image);

    std::vector<uint8_t> data = pattern_bytes(3000, 1);
    qdb_t db;
    qdb_zero(&db);
    ASSERT_EQ(qdb_open(&db, path.c_str(), QDB_OPEN_WRITE, nullptr), 0);
    EXPECT_EQ(db.prefix.version, 1u);
    EXPECT_EQ(qdb_created(&db), 1000000000u);
    qdb_entry_t *e = nullptr;
    ASSERT_EQ(qdb_entry_open(&db, &e, 1, "one", "text", 7, 0), 0);
    ASSERT_EQ(qdb_write(&db, e, 0, 3000, data.data()), 0);
    // Clearing and writing again makes the engine give back blocks and take new ones, work that
    // must succeed without the free count that a version 1 header lacks.
    ASSERT_EQ(qdb_entry_clear(&db, e), 0);
    ASSERT_EQ(qdb_write(&db, e, 0, 3000, data.data()), 0);
    qdb_close(&db);

    std::vector<uint8_t> f = read_file_bytes(path);
    // Writing must not have raised the version stored in the prefix.
    EXPECT_EQ(qdb_get32(&f[4]), 1u);
    ASSERT_EQ(qdb_open(&db, path.c_str(), QDB_OPEN_READ, nullptr), 0);
    e = qdb_entry_find(&db, 1, "one");
    ASSERT_NE(e, nullptr);
    std::vector<uint8_t> back(3000);
    ASSERT_EQ(qdb_read(&db, e, 0, 3000, back.data()), 0);
    EXPECT_EQ(back, data);
    qdb_close(&db);
}

}  // namespace
