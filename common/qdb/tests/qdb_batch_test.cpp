// Batches: what a lock gathers is written at the unlock, in the same bytes
// as one operation at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/err.h"
#include "common/qdb/qdb.h"
#include "common/qdb/qdb_block.h"
#include "common/qdb/tests/qdb_test_io.h"
#include "common/qdb/tests/qdb_test_util.h"

namespace {

qdb_params_t params(uint32_t check, uint32_t cipher, uint32_t pool_limit = 0x400000) {
    qdb_params_t p;
    qdb_params_default(&p);
    p.check_kind = check;
    p.cipher_kind = cipher;
    p.password = cipher != 0 ? "batch" : nullptr;
    p.pool_limit = pool_limit;
    return p;
}

uint32_t count_in_file(const std::string &path, const qdb_params_t &p, const char *name) {
    qdb_t db;
    qdb_zero(&db);
    EXPECT_EQ(qdb_open(&db, path.c_str(), QDB_OPEN_READ, &p), 0);
    qdb_entry_t *e = qdb_entry_find(&db, 2, name);
    uint32_t n = e != nullptr ? e->count : 0;
    qdb_close(&db);
    return n;
}

// Two series and a byte stream, written as a log read-out writes them.
void write_readout(qdb_t *db, bool batch) {
    if (batch) {
        ASSERT_EQ(qdb_lock(db), 0);
    }
    qdb_entry_t *t = nullptr;
    qdb_entry_t *rh = nullptr;
    for (uint32_t i = 0; i < 3000; i++) {
        ASSERT_EQ(qdb_append_element(db, &t, 2, "t", 8, pattern_bytes(8, i).data()), 0);
        if (i % 2 == 0) {
            ASSERT_EQ(qdb_append_element(db, &rh, 2, "rh", 12, pattern_bytes(12, i).data()), 0);
        }
    }
    qdb_entry_t *text = nullptr;
    ASSERT_EQ(qdb_entry_open(db, &text, 1, "domain", nullptr, 0, 0), 0);
    std::vector<uint8_t> bytes = pattern_bytes(5000, 9);
    ASSERT_EQ(qdb_write(db, text, 0, 3000, bytes.data()), 0);
    ASSERT_EQ(qdb_write(db, text, 1000, 4000, bytes.data() + 1000), 0);  // over and past the end
    ASSERT_EQ(qdb_write_element(db, t, 7, pattern_bytes(8, 7000).data()), 0);
    if (batch) {
        ASSERT_EQ(qdb_unlock(db), 0);
    }
}

// A file written in one batch, with the pool large or so small that the
// batch spills, has the bytes of the same file written one operation at a
// time: the format is the same, only the writes are fewer.
TEST(QdbBatch, SameBytesAsOneOperationAtATime) {
    TempDir dir;
    for (uint32_t check : {0u, 2u, 7u}) {
        for (uint32_t cipher : {0u, 2u}) {
            std::vector<std::vector<uint8_t>> files;
            for (int mode = 0; mode < 3; mode++) {
                const std::string path = dir.file(("b" + std::to_string(mode) + ".qdm").c_str());
                TestIo io;  // a fixed clock
                io.install();
                qdb_t db;
                qdb_zero(&db);
                qdb_params_t p = params(check, cipher, mode == 2 ? 0x10000 : 0x400000);
                ASSERT_EQ(qdb_open(&db, path.c_str(), 14, &p), 0);
                write_readout(&db, mode != 0);
                char why[200];
                EXPECT_EQ(qdb_check_invariants(&db, why, sizeof why), 0) << why;
                ASSERT_EQ(qdb_close(&db), 0);
                files.push_back(read_file_bytes(path));
            }
            EXPECT_EQ(files[1], files[0]) << "check " << check << " cipher " << cipher;
            EXPECT_EQ(files[2], files[0]) << "check " << check << " cipher " << cipher << ", spilling";
        }
    }
}

// Until the unlock the file holds what it held before the lock, even when
// the pool has spilled blocks of the batch; qdb_flush writes the batch so
// far.
TEST(QdbBatch, WrittenAtTheUnlock) {
    TempDir dir;
    const std::string path = dir.file("w.qdm");
    const qdb_params_t p = params(6, 3, 0x10000);
    qdb_t db;
    qdb_zero(&db);
    ASSERT_EQ(qdb_open(&db, path.c_str(), 14, &p), 0);
    qdb_entry_t *e = nullptr;
    ASSERT_EQ(qdb_append_element(&db, &e, 2, "s", 24, pattern_bytes(24, 0).data()), 0);
    const uint64_t length = file_length(path);

    ASSERT_EQ(qdb_lock(&db), 0);
    for (uint32_t i = 1; i < 100; i++) ASSERT_EQ(qdb_append_element(&db, &e, 2, "s", 24, pattern_bytes(24, i).data()), 0);
    EXPECT_EQ(file_length(path), length);
    EXPECT_EQ(count_in_file(path, p, "s"), 1u);
    // Far more than the pool holds: blocks go to the file, the entry not.
    for (uint32_t i = 100; i < 20000; i++) ASSERT_EQ(qdb_append_element(&db, &e, 2, "s", 24, pattern_bytes(24, i).data()), 0);
    EXPECT_GT(file_length(path), length + 100000);
    EXPECT_EQ(count_in_file(path, p, "s"), 1u);
    ASSERT_EQ(qdb_flush(&db), 0);
    EXPECT_EQ(count_in_file(path, p, "s"), 20000u);
    for (uint32_t i = 20000; i < 20010; i++) ASSERT_EQ(qdb_append_element(&db, &e, 2, "s", 24, pattern_bytes(24, i).data()), 0);
    EXPECT_EQ(count_in_file(path, p, "s"), 20000u);
    // Clearing another entry inside the batch writes the batch first.
    qdb_entry_t *other = nullptr;
    ASSERT_EQ(qdb_append_element(&db, &other, 2, "o", 4, "abcd"), 0);
    ASSERT_EQ(qdb_entry_clear(&db, other), 0);
    EXPECT_EQ(count_in_file(path, p, "s"), 20010u);
    ASSERT_EQ(qdb_unlock(&db), 0);
    char why[200];
    EXPECT_EQ(qdb_check_invariants(&db, why, sizeof why), 0) << why;
    ASSERT_EQ(qdb_close(&db), 0);

    ASSERT_EQ(qdb_open(&db, path.c_str(), QDB_OPEN_READ, &p), 0);
    e = qdb_entry_find(&db, 2, "s");
    ASSERT_EQ(e->count, 20010u);
    std::vector<uint8_t> el(24);
    for (uint32_t i = 0; i < e->count; i++) {
        ASSERT_EQ(qdb_read_element(&db, e, i, el.data()), 0);
        ASSERT_EQ(el, pattern_bytes(24, i)) << i;
    }
    qdb_close(&db);
}

// A batch left open at close is written by the close.
TEST(QdbBatch, CloseWritesAnOpenBatch) {
    TempDir dir;
    const std::string path = dir.file("c.qdm");
    const qdb_params_t p = params(2, 0);
    qdb_t db;
    qdb_zero(&db);
    ASSERT_EQ(qdb_open(&db, path.c_str(), 14, &p), 0);
    ASSERT_EQ(qdb_lock(&db), 0);
    qdb_entry_t *e = nullptr;
    for (uint32_t i = 0; i < 500; i++) ASSERT_EQ(qdb_append_element(&db, &e, 2, "s", 8, pattern_bytes(8, i).data()), 0);
    EXPECT_EQ(count_in_file(path, p, "s"), 0u);
    ASSERT_EQ(qdb_close(&db), 0);
    EXPECT_EQ(count_in_file(path, p, "s"), 500u);
}

// A database in memory whose allocations fail one by one: each operation
// gives 8 or succeeds, and the database holds every element that was
// appended successfully.
TEST(QdbBatch, MemoryDatabaseSurvivesEveryFailedAllocation) {
    TestIo io;
    io.install();
    auto script = [&](std::vector<uint32_t> *done) {
        qdb_params_t p = params(2, 0);
        p.block_size = 64;
        p.pool_chunk = 0x400;
        qdb_t db;
        qdb_zero(&db);
        int rc = qdb_open(&db, nullptr, 0, &p);
        if (rc != 0) return rc;
        qdb_entry_t *e[3] = {};
        for (uint32_t i = 0; i < 600; i++) {
            uint32_t k = i % 3;
            std::string name = "s" + std::to_string(k);
            rc = qdb_append_element(&db, &e[k], 2, name.c_str(), 8, pattern_bytes(8, k * 1000 + (*done)[k]).data());
            if (rc == 0) (*done)[k]++;
            else EXPECT_EQ(rc, ERR_NOT_ENOUGH_MEMORY);
        }
        char why[200];
        EXPECT_EQ(qdb_check_invariants(&db, why, sizeof why), 0) << why;
        std::vector<uint8_t> el(8);
        for (uint32_t k = 0; k < 3; k++) {
            qdb_entry_t *x = qdb_entry_find(&db, 2, ("s" + std::to_string(k)).c_str());
            EXPECT_EQ(x != nullptr ? x->count : 0, (*done)[k]);
            for (uint32_t i = 0; i < (*done)[k]; i++) {
                EXPECT_EQ(qdb_read_element(&db, x, i, el.data()), 0);
                EXPECT_EQ(el, pattern_bytes(8, k * 1000 + i));
            }
        }
        qdb_close(&db);
        return 0;
    };
    std::vector<uint32_t> done(3, 0);
    io.arm(TestIo::Mode::count, 0);
    ASSERT_EQ(script(&done), 0);
    const uint64_t total = io.points;
    ASSERT_GT(total, 10u);
    for (uint64_t at = 1; at <= total && !HasFailure(); at++) {
        io.arm(TestIo::Mode::transient, at);
        std::vector<uint32_t> d(3, 0);
        int rc = script(&d);
        EXPECT_TRUE(rc == 0 || rc == ERR_NOT_ENOUGH_MEMORY) << at;
    }
}

}  // namespace
