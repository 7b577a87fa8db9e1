// Every fault point of a set of operations, one at a time: each read,
// write, sync and allocation the engine makes fails in turn (the process
// dies there, or the failure passes, or the write is torn and passes).
// Afterwards the file opens, keeps its invariants, and every operation that
// had completed reads back; the operation that met the fault either
// returned an error or completed in full.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/err.h"
#include "common/qdb/qdb.h"
#include "common/qdb/qdb_block.h"
#include "common/qdb/tests/qdb_test_io.h"
#include "common/qdb/tests/qdb_test_util.h"

namespace {

constexpr uint32_t kTypeA = 2;  // elements of 8 bytes, appended one by one
constexpr uint32_t kTypeB = 1;  // a byte stream written, rewritten, cleared
constexpr uint32_t kTypeC = 3;  // elements of 16 bytes, made inside a batch

std::vector<uint8_t> a_element(uint32_t i) { return pattern_bytes(8, 1000 + i); }
std::vector<uint8_t> c_element(uint32_t i) { return pattern_bytes(16, 5000 + i); }

// What the file holds after a run of operations.
struct Model {
    uint32_t a = 0;
    bool b_exists = false;
    std::vector<uint8_t> b;
    bool c_exists = false;
    uint32_t c = 0;
};

struct Script {
    qdb_t db;
    qdb_entry_t *a = nullptr;
    qdb_entry_t *b = nullptr;
    qdb_entry_t *c = nullptr;
    Script() { qdb_zero(&db); }
};

struct Step {
    std::string name;
    // Runs the operations on the script's handle and puts their full effect
    // into the model; the first error.
    std::function<int(Script &, Model &)> run;
};

int append_a(Script &s, Model &m) {
    int rc = qdb_append_element(&s.db, &s.a, kTypeA, "A", 8, a_element(m.a).data());
    m.a++;
    return rc;
}

int write_b(Script &s, Model &m, uint32_t at, const std::vector<uint8_t> &bytes) {
    if (m.b.size() < at + bytes.size()) m.b.resize(at + bytes.size());
    std::copy(bytes.begin(), bytes.end(), m.b.begin() + at);
    return qdb_write(&s.db, s.b, at, static_cast<uint32_t>(bytes.size()), bytes.data());
}

std::vector<Step> make_steps(const std::string &path, const qdb_params_t &p, TestIo *io) {
    std::vector<Step> steps;
    steps.push_back({"create", [path, p, io](Script &s, Model &) {
                         io->install();
                         int rc = qdb_open(&s.db, path.c_str(), QDB_OPEN_WRITE | QDB_OPEN_CREATE | QDB_OPEN_TRUNCATE, &p);
                         qdb_io_use(nullptr);
                         return rc;
                     }});
    for (int i = 0; i < 40; i++) steps.push_back({"append A", append_a});
    steps.push_back({"open B", [](Script &s, Model &m) {
                         m.b_exists = true;
                         return qdb_entry_open(&s.db, &s.b, kTypeB, "B", "bytes", 7, 0);
                     }});
    // Far enough for a triple-indirect block.
    qdb_geometry_t g;
    qdb_geometry(2, p.check_kind, p.block_size, &g);
    const uint32_t target = static_cast<uint32_t>(g.limit[2]) + 200;
    auto v1 = std::make_shared<const std::vector<uint8_t>>(pattern_bytes(target, 101));
    for (uint32_t at = 0; at < target; at += 700) {
        uint32_t n = std::min(700u, target - at);
        steps.push_back({"write B", [at, n, v1](Script &s, Model &m) {
                             return write_b(s, m, at, std::vector<uint8_t>(v1->begin() + at, v1->begin() + at + n));
                         }});
    }
    steps.push_back({"overwrite B", [](Script &s, Model &m) { return write_b(s, m, 100, pattern_bytes(2000, 102)); }});
    steps.push_back({"clear B", [](Script &s, Model &m) {
                         m.b.clear();
                         return qdb_entry_clear(&s.db, s.b);
                     }});
    steps.push_back({"rewrite B", [](Script &s, Model &m) { return write_b(s, m, 0, pattern_bytes(3000, 103)); }});
    steps.push_back({"batch", [](Script &s, Model &m) {
                         int rc = qdb_lock(&s.db);
                         if (rc != 0) return rc;
                         for (int i = 0; i < 30 && rc == 0; i++) rc = append_a(s, m);
                         m.c_exists = true;
                         for (uint32_t i = 0; i < 20 && rc == 0; i++) {
                             rc = qdb_append_element(&s.db, &s.c, kTypeC, "C", 16, c_element(m.c).data());
                             m.c++;
                         }
                         if (rc == 0) rc = write_b(s, m, static_cast<uint32_t>(m.b.size()), pattern_bytes(500, 104));
                         int urc = qdb_unlock(&s.db);
                         return rc != 0 ? rc : urc;
                     }});
    steps.push_back({"flush", [](Script &s, Model &) { return qdb_flush(&s.db); }});
    steps.push_back({"close", [](Script &s, Model &) { return qdb_close(&s.db); }});
    return steps;
}

// The file against the states before (lo) and after (hi) the operation
// that met the fault, plus extra elements of A appended afterwards.
void verify(const std::string &path, const qdb_params_t &p, const Model &lo, const Model &hi, uint32_t extra,
            const std::string &where) {
    SCOPED_TRACE(where);
    if (access(path.c_str(), F_OK) != 0) {
        ASSERT_EQ(lo.a + lo.c + lo.b.size(), 0u) << "the file is gone";
        return;
    }
    // Nothing fails here; the table only spares the disk its syncs, and the
    // pool holds the whole file.
    TestIo quiet;
    quiet.install();
    qdb_params_t whole = p;
    whole.pool_chunk = 0x10000;
    whole.pool_limit = 0;
    qdb_t db;
    qdb_zero(&db);
    ASSERT_EQ(qdb_open(&db, path.c_str(), QDB_OPEN_WRITE, &whole), 0);
    qdb_io_use(nullptr);
    char why[200];
    EXPECT_EQ(qdb_check_invariants(&db, why, sizeof why), 0) << why;

    qdb_entry_t *a = qdb_entry_find(&db, kTypeA, "A");
    uint32_t count = a != nullptr ? a->count : 0;
    EXPECT_GE(count, lo.a + extra);
    EXPECT_LE(count, hi.a + extra);
    std::vector<uint8_t> el(16);
    for (uint32_t i = 0; i < count; i++) {
        ASSERT_EQ(qdb_read_element(&db, a, i, el.data()), 0) << "A " << i;
        ASSERT_TRUE(std::equal(el.begin(), el.begin() + 8, a_element(i).begin())) << "A " << i;
    }

    qdb_entry_t *c = qdb_entry_find(&db, kTypeC, "C");
    if (lo.c_exists) {
        EXPECT_NE(c, nullptr);
    }
    if (!hi.c_exists) {
        EXPECT_EQ(c, nullptr);
    }
    count = c != nullptr ? c->count : 0;
    EXPECT_GE(count, lo.c);
    EXPECT_LE(count, hi.c);
    for (uint32_t i = 0; i < count; i++) {
        ASSERT_EQ(qdb_read_element(&db, c, i, el.data()), 0) << "C " << i;
        ASSERT_EQ(el, c_element(i)) << "C " << i;
    }

    qdb_entry_t *b = qdb_entry_find(&db, kTypeB, "B");
    if (lo.b_exists) {
        EXPECT_NE(b, nullptr);
    }
    if (!hi.b_exists) {
        EXPECT_EQ(b, nullptr);
    }
    if (b != nullptr) {
        std::vector<uint8_t> f(b->size);
        ASSERT_EQ(qdb_read(&db, b, 0, b->size, f.data()), 0);
        if (hi.b.empty() && !lo.b.empty()) {
            // A clear happens whole or not at all.
            EXPECT_TRUE(f.empty() || f == lo.b) << "B of " << f.size() << " bytes";
        } else {
            EXPECT_GE(f.size(), std::min(lo.b.size(), hi.b.size()));
            EXPECT_LE(f.size(), std::max(lo.b.size(), hi.b.size()));
            for (size_t i = 0; i < f.size(); i++) {
                bool old_byte = i < lo.b.size() && f[i] == lo.b[i];
                bool new_byte = i < hi.b.size() && f[i] == hi.b[i];
                ASSERT_TRUE(old_byte || new_byte) << "B byte " << i;
            }
        }
    }
    EXPECT_EQ(qdb_close(&db), 0);
}

struct Config {
    uint32_t check;
    uint32_t cipher;
};

class QdbEveryFault : public ::testing::TestWithParam<Config> {};

TEST_P(QdbEveryFault, FileOpensAndKeepsWhatCompleted) {
    TempDir dir;
    const std::string path = dir.file("f.qdm");
    qdb_params_t p;
    qdb_params_default(&p);
    p.block_size = 64;  // indirect levels within a few hundred blocks
    p.check_kind = GetParam().check;
    p.cipher_kind = GetParam().cipher;
    p.password = p.cipher_kind != 0 ? "fault" : nullptr;
    // A pool of a few dozen blocks: dirty blocks are spilled and blocks
    // re-read in the middle of operations.
    p.pool_chunk = 0x800;
    p.pool_limit = 0x2000;
    TestIo io;
    const std::vector<Step> steps = make_steps(path, p, &io);

    // Runs the script with the fault armed; gives the points met.
    auto run = [&](TestIo::Mode mode, uint64_t at, double torn) -> uint64_t {
        unlink(path.c_str());
        io.arm(mode, at, torn);
        Script s;
        Model done;
        Model hi;
        size_t k = 0;
        int rc = 0;
        for (; k < steps.size(); k++) {
            hi = done;
            rc = steps[k].run(s, hi);
            if (rc != 0) break;
            done = hi;
        }
        const uint64_t points = io.points;
        std::string where = "fault point " + std::to_string(at) + ", mode " +
                            std::to_string(static_cast<int>(mode)) + ", torn " + std::to_string(torn) +
                            (k < steps.size() ? ", in step " + std::to_string(k) + " " + steps[k].name +
                                                    " (" + std::to_string(rc) + ")"
                                              : ", all steps done");
        if (rc != 0) {
            EXPECT_TRUE(io.fired) << where << ": an error without a fault";
        } else {
            hi = done;
        }
        uint32_t extra = 0;
        if (rc != 0 && s.db.impl != nullptr) {
            if (mode != TestIo::Mode::dead) {
                // The failure passed: the handle goes on working.
                EXPECT_EQ(qdb_append_element(&s.db, &s.a, kTypeA, "A", 8, a_element(s.a != nullptr ? s.a->count : 0).data()), 0)
                    << where;
                extra = 1;
                EXPECT_EQ(qdb_close(&s.db), 0) << where;
            } else {
                qdb_close(&s.db);
            }
        }
        verify(path, p, done, hi, extra, where);
        return points;
    };

    const uint64_t total = run(TestIo::Mode::count, 0, 0);
    ASSERT_GT(total, 100u);
    const std::vector<char> kinds = io.kinds;
    uint64_t writes = 0;
    for (uint64_t at = 1; at <= total && !HasFailure(); at++) {
        run(TestIo::Mode::dead, at, 0);
        run(TestIo::Mode::transient, at, 0);
        if (kinds[at - 1] == 'w') {
            // Torn after the first bytes, or half way.
            run(TestIo::Mode::torn, at, writes++ % 2 == 0 ? 0.01 : 0.5);
        }
    }
    std::printf("check %u, cipher %u: %llu fault points, %llu of them writes\n", p.check_kind, p.cipher_kind,
                static_cast<unsigned long long>(total), static_cast<unsigned long long>(writes));
}

INSTANTIATE_TEST_SUITE_P(Kinds, QdbEveryFault,
                         ::testing::Values(Config{0, 0}, Config{1, 0}, Config{2, 0}, Config{3, 0}, Config{4, 0},
                                           Config{5, 0}, Config{6, 0}, Config{7, 0}, Config{8, 0}, Config{9, 0},
                                           Config{2, 2}, Config{0, 3}),
                         [](const auto &info) {
                             return "check" + std::to_string(info.param.check) + "_cipher" +
                                    std::to_string(info.param.cipher);
                         });

}  // namespace
