// qdb against SQLite on the same work: N elements of 24 bytes appended to
// one entry (SQLite: rows of a table (key INTEGER PRIMARY KEY, value BLOB)
// in WAL mode), then read back in order and in a scattered order (one
// random permutation, the same for both). Appends are measured two ways:
// durable one by one (SQLite: autocommit per insert; qdb: outside a batch)
// and gathered (SQLite: one transaction; qdb: one batch between qdb_lock
// and qdb_unlock). Neither syncs (SQLite synchronous=OFF; qdb_flush is not
// called), so each finished operation has reached the operating system and
// no more: the same durability on both sides.
//
// The runs are alternated and each figure is the median of the rounds;
// ratios are qdb's time over SQLite's (below 1: qdb is faster), and for the
// checked and enciphered files also over the plain qdb file's.
//
//   qdb_bench [folder] [elements] [durable appends] [rounds]
//
// The defaults: /tmp, 1000000, 200000, 3.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "common/qdb/qdb.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

[[noreturn]] void fail(const char *what, int rc) {
    std::fprintf(stderr, "%s failed: %d\n", what, rc);
    std::exit(1);
}

constexpr uint32_t kElementSize = 24;

void element(uint32_t i, uint8_t *out) {
    for (uint32_t k = 0; k < kElementSize; k++) out[k] = static_cast<uint8_t>(i * 31 + k);
}

void check_element(uint32_t i, const uint8_t *got) {
    uint8_t want[kElementSize];
    element(i, want);
    if (std::memcmp(want, got, kElementSize) != 0) fail("element compare", static_cast<int>(i));
}

uint64_t file_size(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

struct Figures {
    double durable = 0;    // seconds for the durable appends
    double batch = 0;      // seconds for the gathered appends
    double in_order = 0;   // seconds to read every element in order
    double scattered = 0;  // seconds to read every element in the scattered order
    uint64_t bytes = 0;    // file size after the gathered appends
};

struct Config {
    const char *name;
    uint32_t check;
    uint32_t cipher;
};

const Config kConfigs[] = {
    {"qdb plain", 0, 0},          {"qdb CRC-16", 2, 0},     {"qdb MD5", 6, 0},
    {"qdb SHA-1", 7, 0},          {"qdb DES", 0, 1},        {"qdb Blowfish", 0, 2},
    {"qdb RC4", 0, 3},            {"qdb CRC-16+DES", 2, 1}, {"qdb MD5+Blowfish", 6, 2},
};

qdb_t open_qdb(const std::string &path, const Config &c) {
    qdb_params_t p;
    qdb_params_default(&p);
    p.check_kind = c.check;
    p.cipher_kind = c.cipher;
    p.password = c.cipher != 0 ? "benchmark" : nullptr;
    qdb_t db;
    qdb_zero(&db);
    int rc = qdb_open(&db, path.c_str(), 14, &p);
    if (rc != 0) fail("qdb_open", rc);
    return db;
}

Figures run_qdb(const std::string &path, const Config &c, uint32_t count, uint32_t durable,
                const std::vector<uint32_t> &order) {
    Figures f;
    uint8_t el[kElementSize];
    {
        qdb_t db = open_qdb(path, c);
        qdb_entry_t *series = nullptr;
        auto start = Clock::now();
        for (uint32_t i = 0; i < durable; i++) {
            element(i, el);
            int rc = qdb_append_element(&db, &series, 2, "series", kElementSize, el);
            if (rc != 0) fail("qdb_append_element", rc);
        }
        f.durable = seconds_since(start);
        qdb_close(&db);
    }
    qdb_t db = open_qdb(path, c);
    qdb_entry_t *series = nullptr;
    auto start = Clock::now();
    int rc = qdb_lock(&db);
    if (rc != 0) fail("qdb_lock", rc);
    for (uint32_t i = 0; i < count; i++) {
        element(i, el);
        rc = qdb_append_element(&db, &series, 2, "series", kElementSize, el);
        if (rc != 0) fail("qdb_append_element", rc);
    }
    rc = qdb_unlock(&db);
    if (rc != 0) fail("qdb_unlock", rc);
    f.batch = seconds_since(start);
    f.bytes = file_size(path);

    start = Clock::now();
    for (uint32_t i = 0; i < count; i++) {
        rc = qdb_read_element(&db, series, i, el);
        if (rc != 0) fail("qdb_read_element", rc);
        check_element(i, el);
    }
    f.in_order = seconds_since(start);
    start = Clock::now();
    for (uint32_t i : order) {
        rc = qdb_read_element(&db, series, i, el);
        if (rc != 0) fail("qdb_read_element", rc);
        check_element(i, el);
    }
    f.scattered = seconds_since(start);
    qdb_close(&db);
    unlink(path.c_str());
    return f;
}

void exec(sqlite3 *db, const char *sql) {
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, error);
        std::exit(1);
    }
}

sqlite3 *open_sqlite(const std::string &path) {
    for (const char *suffix : {"", "-wal", "-shm"}) unlink((path + suffix).c_str());
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) fail("sqlite3_open", 0);
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=OFF");
    // The same memory for cached pages as the qdb pool's default limit.
    exec(db, "PRAGMA cache_size=-4096");
    exec(db, "CREATE TABLE data(key INTEGER PRIMARY KEY, value BLOB)");
    return db;
}

void insert(sqlite3_stmt *stmt, uint32_t i, const uint8_t *el) {
    sqlite3_bind_int64(stmt, 1, i);
    sqlite3_bind_blob(stmt, 2, el, kElementSize, SQLITE_STATIC);
    if (sqlite3_step(stmt) != SQLITE_DONE) fail("sqlite insert", static_cast<int>(i));
    sqlite3_reset(stmt);
}

Figures run_sqlite(const std::string &path, uint32_t count, uint32_t durable, const std::vector<uint32_t> &order) {
    Figures f;
    uint8_t el[kElementSize];
    sqlite3 *db = open_sqlite(path);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO data VALUES(?, ?)", -1, &stmt, nullptr);
    auto start = Clock::now();
    for (uint32_t i = 0; i < durable; i++) {
        element(i, el);
        insert(stmt, i, el);
    }
    f.durable = seconds_since(start);
    sqlite3_finalize(stmt);
    sqlite3_close(db);

    db = open_sqlite(path);
    sqlite3_prepare_v2(db, "INSERT INTO data VALUES(?, ?)", -1, &stmt, nullptr);
    start = Clock::now();
    exec(db, "BEGIN");
    for (uint32_t i = 0; i < count; i++) {
        element(i, el);
        insert(stmt, i, el);
    }
    exec(db, "COMMIT");
    f.batch = seconds_since(start);
    sqlite3_finalize(stmt);
    f.bytes = file_size(path) + file_size(path + "-wal");

    start = Clock::now();
    sqlite3_prepare_v2(db, "SELECT key, value FROM data ORDER BY key", -1, &stmt, nullptr);
    for (uint32_t i = 0; i < count; i++) {
        if (sqlite3_step(stmt) != SQLITE_ROW) fail("sqlite select", static_cast<int>(i));
        check_element(static_cast<uint32_t>(sqlite3_column_int64(stmt, 0)),
                      static_cast<const uint8_t *>(sqlite3_column_blob(stmt, 1)));
    }
    sqlite3_finalize(stmt);
    f.in_order = seconds_since(start);

    start = Clock::now();
    sqlite3_prepare_v2(db, "SELECT value FROM data WHERE key = ?", -1, &stmt, nullptr);
    for (uint32_t i : order) {
        sqlite3_bind_int64(stmt, 1, i);
        if (sqlite3_step(stmt) != SQLITE_ROW) fail("sqlite select", static_cast<int>(i));
        check_element(i, static_cast<const uint8_t *>(sqlite3_column_blob(stmt, 0)));
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    f.scattered = seconds_since(start);
    sqlite3_close(db);
    for (const char *suffix : {"", "-wal", "-shm"}) unlink((path + suffix).c_str());
    return f;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

Figures median_of(const std::vector<Figures> &runs) {
    Figures m;
    auto pick = [&](double Figures::*field) {
        std::vector<double> v;
        for (const Figures &f : runs) v.push_back(f.*field);
        return median(v);
    };
    m.durable = pick(&Figures::durable);
    m.batch = pick(&Figures::batch);
    m.in_order = pick(&Figures::in_order);
    m.scattered = pick(&Figures::scattered);
    m.bytes = runs.back().bytes;
    return m;
}

}  // namespace

int main(int argc, char **argv) {
    // A private folder below the one given: several runs may share it.
    std::string folder = std::string(argc > 1 ? argv[1] : "/tmp") + "/qdb_bench_XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) fail("mkdtemp", errno);
    uint32_t count = argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 1000000;
    uint32_t durable = argc > 3 ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)) : 200000;
    uint32_t rounds = argc > 4 ? static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10)) : 3;
    if (count == 0 || rounds == 0) fail("arguments", 0);
    std::vector<uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::shuffle(order.begin(), order.end(), std::mt19937(20240611));

    const size_t configs = sizeof kConfigs / sizeof kConfigs[0];
    std::vector<Figures> sqlite_runs;
    std::vector<std::vector<Figures>> qdb_runs(configs);
    for (uint32_t r = 0; r < rounds; r++) {
        sqlite_runs.push_back(run_sqlite(folder + "/qdb_bench.sqlite", count, durable, order));
        for (size_t c = 0; c < configs; c++) {
            qdb_runs[c].push_back(run_qdb(folder + "/qdb_bench.qdm", kConfigs[c], count, durable, order));
        }
    }
    rmdir(folder.c_str());
    Figures base = median_of(sqlite_runs);
    std::printf("%u elements of %u bytes (%u durable appends), median of %u alternated rounds, no fsync\n",
                count, kElementSize, durable, rounds);
    std::printf("%-18s %10s %10s %10s %10s %12s\n", "seconds", "durable", "batch", "in order", "scattered",
                "file bytes");
    auto row = [](const char *name, const Figures &f) {
        std::printf("%-18s %10.3f %10.3f %10.3f %10.3f %12llu\n", name, f.durable, f.batch, f.in_order,
                    f.scattered, static_cast<unsigned long long>(f.bytes));
    };
    row("SQLite", base);
    std::vector<Figures> medians;
    for (size_t c = 0; c < configs; c++) {
        medians.push_back(median_of(qdb_runs[c]));
        row(kConfigs[c].name, medians.back());
    }
    std::printf("\nqdb time / SQLite time (durable: autocommit per insert; batch: one transaction)\n");
    std::printf("%-18s %10s %10s %10s %10s %14s\n", "", "durable", "batch", "in order", "scattered",
                "scattered/plain");
    for (size_t c = 0; c < configs; c++) {
        const Figures &f = medians[c];
        std::printf("%-18s %10.2f %10.2f %10.2f %10.2f %14.2f\n", kConfigs[c].name, f.durable / base.durable,
                    f.batch / base.batch, f.in_order / base.in_order, f.scattered / base.scattered,
                    f.scattered / medians[0].scattered);
    }
    return 0;
}
