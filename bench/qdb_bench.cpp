// qdb against SQLite on the same data: many small appends read back one by
// one, and 8 MiB written and read in 64 KiB chunks. SQLite keeps the data in
// one table keyed by entry and position, in one transaction, in WAL mode.
// Every figure is printed as qdb's time over SQLite's (below 1: qdb is
// faster).
//
//   qdb_bench [folder] [element count]
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

struct Figures {
    double append = 0;
    double read_elements = 0;
    double write_chunks = 0;
    double read_chunks = 0;
};

constexpr uint32_t kElementSize = 24;
constexpr uint32_t kChunk = 64 * 1024;
constexpr uint32_t kBulk = 8 * 1024 * 1024;

void element(uint32_t i, uint8_t *out) {
    for (uint32_t k = 0; k < kElementSize; k++) out[k] = static_cast<uint8_t>(i * 31 + k);
}

Figures run_qdb(const std::string &path, uint32_t check, uint32_t cipher, uint32_t count) {
    Figures f;
    qdb_params_t p;
    qdb_params_default(&p);
    p.check_kind = check;
    p.cipher_kind = cipher;
    p.password = cipher != 0 ? "benchmark" : nullptr;
    qdb_t db;
    qdb_zero(&db);
    int rc = qdb_open(&db, path.c_str(), 14, &p);
    if (rc != 0) fail("qdb_open", rc);

    uint8_t el[kElementSize];
    qdb_entry_t *series = nullptr;
    auto start = Clock::now();
    for (uint32_t i = 0; i < count; i++) {
        element(i, el);
        rc = qdb_append_element(&db, &series, 2, "series", kElementSize, el);
        if (rc != 0) fail("qdb_append_element", rc);
    }
    rc = qdb_flush(&db);
    if (rc != 0) fail("qdb_flush", rc);
    f.append = seconds_since(start);

    start = Clock::now();
    uint64_t sum = 0;
    for (uint32_t i = 0; i < count; i++) {
        rc = qdb_read_element(&db, series, i, el);
        if (rc != 0) fail("qdb_read_element", rc);
        sum += el[0];
    }
    f.read_elements = seconds_since(start);

    std::vector<uint8_t> chunk(kChunk);
    qdb_entry_t *bulk = nullptr;
    rc = qdb_entry_open(&db, &bulk, 1, "bulk", nullptr, 0, 0);
    if (rc != 0) fail("qdb_entry_open", rc);
    start = Clock::now();
    for (uint32_t at = 0; at < kBulk; at += kChunk) {
        std::memset(chunk.data(), static_cast<int>(at >> 16), kChunk);
        rc = qdb_write(&db, bulk, at, kChunk, chunk.data());
        if (rc != 0) fail("qdb_write", rc);
    }
    rc = qdb_flush(&db);
    if (rc != 0) fail("qdb_flush", rc);
    f.write_chunks = seconds_since(start);

    start = Clock::now();
    for (uint32_t at = 0; at < kBulk; at += kChunk) {
        rc = qdb_read(&db, bulk, at, kChunk, chunk.data());
        if (rc != 0) fail("qdb_read", rc);
        sum += chunk[0];
    }
    f.read_chunks = seconds_since(start);
    qdb_close(&db);
    if (sum == 0) std::printf(" ");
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

Figures run_sqlite(const std::string &path, uint32_t count) {
    Figures f;
    unlink(path.c_str());
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) fail("sqlite3_open", 0);
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "CREATE TABLE data(entry INTEGER, pos INTEGER, value BLOB, PRIMARY KEY(entry, pos))");
    sqlite3_stmt *insert = nullptr;
    sqlite3_stmt *select = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO data VALUES(?, ?, ?)", -1, &insert, nullptr);
    sqlite3_prepare_v2(db, "SELECT value FROM data WHERE entry = ? ORDER BY pos", -1, &select, nullptr);

    uint8_t el[kElementSize];
    auto start = Clock::now();
    exec(db, "BEGIN");
    for (uint32_t i = 0; i < count; i++) {
        element(i, el);
        sqlite3_bind_int(insert, 1, 2);
        sqlite3_bind_int(insert, 2, static_cast<int>(i));
        sqlite3_bind_blob(insert, 3, el, kElementSize, SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE) fail("sqlite insert", 0);
        sqlite3_reset(insert);
    }
    exec(db, "COMMIT");
    f.append = seconds_since(start);

    uint64_t sum = 0;
    start = Clock::now();
    sqlite3_bind_int(select, 1, 2);
    while (sqlite3_step(select) == SQLITE_ROW) {
        const uint8_t *v = static_cast<const uint8_t *>(sqlite3_column_blob(select, 0));
        std::memcpy(el, v, kElementSize);
        sum += el[0];
    }
    sqlite3_reset(select);
    f.read_elements = seconds_since(start);

    std::vector<uint8_t> chunk(kChunk);
    start = Clock::now();
    exec(db, "BEGIN");
    for (uint32_t at = 0; at < kBulk; at += kChunk) {
        std::memset(chunk.data(), static_cast<int>(at >> 16), kChunk);
        sqlite3_bind_int(insert, 1, 1);
        sqlite3_bind_int(insert, 2, static_cast<int>(at / kChunk));
        sqlite3_bind_blob(insert, 3, chunk.data(), kChunk, SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE) fail("sqlite insert", 0);
        sqlite3_reset(insert);
    }
    exec(db, "COMMIT");
    f.write_chunks = seconds_since(start);

    start = Clock::now();
    sqlite3_bind_int(select, 1, 1);
    while (sqlite3_step(select) == SQLITE_ROW) {
        std::memcpy(chunk.data(), sqlite3_column_blob(select, 0), kChunk);
        sum += chunk[0];
    }
    sqlite3_reset(select);
    f.read_chunks = seconds_since(start);

    sqlite3_finalize(insert);
    sqlite3_finalize(select);
    sqlite3_close(db);
    if (sum == 0) std::printf(" ");
    unlink(path.c_str());
    unlink((path + "-wal").c_str());
    unlink((path + "-shm").c_str());
    return f;
}

}  // namespace

int main(int argc, char **argv) {
    std::string folder = argc > 1 ? argv[1] : "/tmp";
    uint32_t count = argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 1000000;
    Figures base = run_sqlite(folder + "/qdb_bench.sqlite", count);
    std::printf("SQLite (seconds): append %.3f, read elements %.3f, write 8 MiB %.3f, read 8 MiB %.3f\n",
                base.append, base.read_elements, base.write_chunks, base.read_chunks);
    std::printf("qdb time / SQLite time (%u elements of %u bytes; 8 MiB in 64 KiB chunks):\n", count,
                kElementSize);
    std::printf("%-6s %-7s %10s %14s %12s %12s\n", "check", "cipher", "append", "read elements",
                "write 8 MiB", "read 8 MiB");
    for (uint32_t check : {0u, 2u, 6u}) {
        for (uint32_t cipher : {0u, 2u}) {
            Figures f = run_qdb(folder + "/qdb_bench.qdm", check, cipher, count);
            std::printf("%-6u %-7u %10.2f %14.2f %12.2f %12.2f\n", check, cipher, f.append / base.append,
                        f.read_elements / base.read_elements, f.write_chunks / base.write_chunks,
                        f.read_chunks / base.read_chunks);
        }
    }
    return 0;
}
