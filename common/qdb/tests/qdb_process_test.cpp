// Other processes: region locks, re-reading after another writer, and a
// writer killed at random points.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/err.h"
#include "common/qdb/qdb.h"
#include "common/qdb/qdb_block.h"
#include "common/qdb/tests/qdb_test_io.h"
#include "common/qdb/tests/qdb_test_util.h"

namespace {

// A pipe may hand over fewer bytes than asked for, hence the loop. End of file and errors both
// give false, and that is how a parent learns that its child has no more to say.
bool read_exact(int fd, void *buf, size_t n) {
    size_t got = 0;
    while (got < n) {
        ssize_t r = read(fd, static_cast<char *>(buf) + got, n - got);
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

// No loop is needed here: messages are at most 8 bytes, and a pipe takes so small a write whole or
// not at all. A killed child therefore leaves no half report behind.
void write_exact(int fd, const void *buf, size_t n) {
    if (write(fd, buf, n) != static_cast<ssize_t>(n)) _exit(3);
}

// Classic POSIX record locks belong to the process and would let both handles in, so the two
// handles have to be told apart in some other way.
TEST(QdbLock, HandlesExcludeEachOtherEvenInOneProcess) {
    TempDir dir;
    const std::string path = dir.file("l.qdm");
    qdb_t a;
    qdb_t b;
    qdb_zero(&a);
    qdb_zero(&b);
    ASSERT_EQ(qdb_open(&a, path.c_str(), 6, nullptr), 0);
    ASSERT_EQ(qdb_open(&b, path.c_str(), 1, nullptr), 0);
    // The failures expected below would otherwise each take the default wait of ten seconds.
    b.lock_wait_ms = 50;
    ASSERT_EQ(qdb_lock(&a), 0);
    // Locks on one handle are counted: after two locks, the first unlock still keeps the other
    // handle out and only the second lets it in.
    ASSERT_EQ(qdb_lock(&a), 0);  // nested
    EXPECT_NE(qdb_lock(&b), 0);
    EXPECT_EQ(qdb_unlock(&b), ERR_INVALID_PARAMETER);  // the failed lock left nothing held
    ASSERT_EQ(qdb_unlock(&a), 0);
    EXPECT_NE(qdb_lock(&b), 0);  // still held once
    ASSERT_EQ(qdb_unlock(&a), 0);
    ASSERT_EQ(qdb_lock(&b), 0);
    ASSERT_EQ(qdb_unlock(&b), 0);
    qdb_close(&a);
    qdb_close(&b);
}

// A child process holds the lock and adds an entry; the parent's lock
// fails until the child lets go, then shows the child's entry.
TEST(QdbLock, OtherProcessAndItsChanges) {
    TempDir dir;
    const std::string path = dir.file("p.qdm");
    qdb_params_t p;
    qdb_params_default(&p);
    p.check_kind = 6;
    p.cipher_kind = 3;
    p.password = "x";
    // The parent's handle waits on a clock that only its sleeps move.
    TestIo io;
    // The handle keeps the table that was installed when it was opened, so the sleeps are still
    // counted further down. Going back to the default table right after the open leaves the
    // child's own handle on the real clock.
    io.install();
    qdb_t db;
    qdb_zero(&db);
    ASSERT_EQ(qdb_open(&db, path.c_str(), 6, &p), 0);
    qdb_io_use(nullptr);
    qdb_entry_t *a = nullptr;
    ASSERT_EQ(qdb_entry_open(&db, &a, 1, "a", nullptr, 0, 4), 0);
    ASSERT_EQ(qdb_write_element(&db, a, QDB_APPEND, "AAAA"), 0);

    int to_child[2];
    int to_parent[2];
    ASSERT_EQ(pipe(to_child), 0);
    ASSERT_EQ(pipe(to_parent), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child opens its own handle and does not touch the inherited one. It leaves through _exit
    // so that it runs neither the destructors nor the rest of the test program; status 1 means
    // that the open or the lock failed, 2 that a change did.
    if (pid == 0) {
        qdb_t c;
        qdb_zero(&c);
        if (qdb_open(&c, path.c_str(), 2, &p) != 0 || qdb_lock(&c) != 0) _exit(1);
        qdb_entry_t *e = qdb_entry_find(&c, 1, "a");
        qdb_entry_t *b = nullptr;
        if (e == nullptr || qdb_write_element(&c, e, QDB_APPEND, "aaaa") != 0 ||
            qdb_entry_open(&c, &b, 1, "b", "from child", 0, 4) != 0 ||
            qdb_write_element(&c, b, QDB_APPEND, "BBBB") != 0) {
            _exit(2);
        }
        // Sent only once the lock is held and the changes are made. The child then keeps the lock
        // until the parent's byte arrives, so the parent's attempt is sure to meet a held lock.
        write_exact(to_parent[1], "L", 1);
        char go;
        read_exact(to_child[0], &go, 1);
        qdb_unlock(&c);
        qdb_close(&c);
        _exit(0);
    }
    char ready = 0;
    ASSERT_TRUE(read_exact(to_parent[0], &ready, 1));
    // Retried once a second for the default ten seconds, then the mapped
    // error.
    EXPECT_EQ(qdb_lock(&db), ERR_BUSY);
    EXPECT_EQ(io.sleeps, 10u);
    EXPECT_EQ(io.tick, 10000u);
    EXPECT_EQ(qdb_unlock(&db), ERR_INVALID_PARAMETER);
    write_exact(to_child[1], "G", 1);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    // Taking the lock brings the handle up to date with the child's changes, though it was opened
    // before them.
    ASSERT_EQ(qdb_lock(&db), 0);
    EXPECT_EQ(qdb_dir_count(&db), 2u);
    EXPECT_EQ(qdb_entry_find(&db, 1, "a"), a);  // held entries stay valid
    EXPECT_EQ(a->count, 2u);
    // One byte more than an element, so the text read back is terminated.
    char buf[5] = {};
    ASSERT_EQ(qdb_read_element(&db, a, 1, buf), 0);
    EXPECT_STREQ(buf, "aaaa");
    qdb_entry_t *b = qdb_entry_find(&db, 1, "b");
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->text, "from child");
    ASSERT_EQ(qdb_read_element(&db, b, 0, buf), 0);
    EXPECT_STREQ(buf, "BBBB");
    // And the parent's writes land after the child's.
    ASSERT_EQ(qdb_write_element(&db, b, QDB_APPEND, "bbbb"), 0);
    // The new element went in behind "BBBB", which is why the reopened file shows a count of 2 for
    // this entry.
    ASSERT_EQ(qdb_unlock(&db), 0);
    qdb_close(&db);
    ASSERT_EQ(qdb_open(&db, path.c_str(), 1, &p), 0);
    EXPECT_EQ(qdb_entry_find(&db, 1, "b")->count, 2u);
    qdb_close(&db);
    close(to_child[0]);
    close(to_child[1]);
    close(to_parent[0]);
    close(to_parent[1]);
}

constexpr uint32_t kEntries = 12;
// The first number not used by a series, so one map can hold the counts of the series and the size
// of the stream.
constexpr uint32_t kBlob = kEntries;  // report key of the byte-stream entry

// From 16 bytes for entry 0 to 148 for entry 11.
uint32_t elem_size(uint32_t k) { return 16 + 12 * k; }
std::string entry_name(uint32_t k) { return "series " + std::to_string(k); }
// The content follows from entry and index alone, so the parent can work out what the child wrote
// without being sent it. The large factor keeps the seeds of different entries apart: entry 2,
// index 5 gives 2000011.
std::vector<uint8_t> element(uint32_t k, uint32_t index) {
    return pattern_bytes(elem_size(k), k * 1000003u + index);
}
// The product alone repeats every 256 bytes. The shifted part changes every 512, so data from the
// wrong block shows up: offset 0 gives 0 and offset 512 gives 1.
uint8_t blob_byte(uint64_t offset) { return static_cast<uint8_t>((offset * 131) ^ (offset >> 9)); }

// Also the slack the parent allows when it compares counts after a kill.
constexpr uint32_t kBatchMax = 20;  // appends in one batch

// Appends the next element to entry k.
void append_next(qdb_t *db, qdb_entry_t **slots, uint32_t k) {
    // An empty slot means that this process has not used the entry yet, but an earlier round may
    // have left it in the file. Its stored count then gives the next index; starting again from 0
    // would write elements the parent does not expect.
    uint32_t index = slots[k] != nullptr ? slots[k]->count : 0;
    if (slots[k] == nullptr) {
        qdb_entry_t *found = qdb_entry_find(db, 2, entry_name(k).c_str());
        if (found != nullptr) index = found->count;
    }
    std::vector<uint8_t> el = element(k, index);
    if (qdb_append_element(db, &slots[k], 2, entry_name(k).c_str(), elem_size(k), el.data()) != 0) _exit(2);
}

// The child: appends to the entries in turn, sometimes in a batch of up to
// kBatchMax appends, sometimes grows or clears the byte stream, and reports
// (key, new count or size) after each completed operation or batch.
[[noreturn]] void crash_child(const std::string &path, const qdb_params_t &p, uint32_t seed, int out) {
    qdb_t db;
    qdb_zero(&db);
    if (qdb_open(&db, path.c_str(), 6, &p) != 0) _exit(1);
    std::mt19937 rng(seed);
    qdb_entry_t *blob = nullptr;
    if (qdb_entry_open(&db, &blob, 7, "blob", nullptr, 0, 0) != 0) _exit(1);
    qdb_entry_t *slots[kEntries] = {};
    for (;;) {
        // Out of 100 draws, 8 grow the stream, 2 clear it, 10 run a batch and 80 append a single
        // element.
        uint32_t op = rng() % 100;
        uint32_t report[2];
        if (op < 8) {
            std::vector<uint8_t> bytes(1 + rng() % 3000);
            // The pattern carries on from the current size, so the whole stream matches its
            // offsets however many writes built it.
            for (size_t i = 0; i < bytes.size(); i++) bytes[i] = blob_byte(blob->size + i);
            if (qdb_write(&db, blob, blob->size, static_cast<uint32_t>(bytes.size()), bytes.data()) != 0) {
                _exit(2);
            }
            report[0] = kBlob;
            report[1] = blob->size;
        } else if (op < 10) {
            if (qdb_entry_clear(&db, blob) != 0) _exit(2);
            report[0] = kBlob;
            report[1] = 0;
        } else if (op < 20) {
            if (qdb_lock(&db) != 0) _exit(2);
            uint32_t n = 1 + rng() % kBatchMax;
            uint32_t touched[kBatchMax];
            for (uint32_t i = 0; i < n; i++) {
                touched[i] = rng() % kEntries;
                append_next(&db, slots, touched[i]);
            }
            // Nothing in the batch is reported before the unlock succeeds, since until then it
            // does not count as completed.
            if (qdb_unlock(&db) != 0) _exit(2);
            // Reports all but the last append, which goes out through the shared write at the end
            // of the loop. An entry drawn twice is reported twice with the same final count, which
            // does no harm.
            for (uint32_t i = 0; i + 1 < n; i++) {
                uint32_t done[2] = {touched[i], slots[touched[i]]->count};
                write_exact(out, done, sizeof done);
            }
            report[0] = touched[n - 1];
            report[1] = slots[touched[n - 1]]->count;
        } else {
            uint32_t k = rng() % kEntries;
            append_next(&db, slots, k);
            report[0] = k;
            report[1] = slots[k]->count;
        }
        write_exact(out, report, sizeof report);
    }
}

// Every time, the file opens for writing (its free list checks out), keeps
// its invariants, and every operation the child completed reads back.
TEST(QdbCrash, KilledWriterLeavesAGoodFile) {
    TempDir dir;
    const std::string path = dir.file("c.qdm");
    qdb_params_t p;
    qdb_params_default(&p);
    p.check_kind = 2;
    p.cipher_kind = 2;
    p.password = "\xa5\xb9";
    // Kept across rounds, as is the file: what one round left must survive the later ones too.
    std::map<uint32_t, uint32_t> done;  // key -> completed count or size
    std::mt19937 rng(12345);
    for (int round = 0; round < 30; round++) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            crash_child(path, p, static_cast<uint32_t>(round), fds[1]);
        }
        // The parent has to give up its copy of the write end, or reading would not come to an end
        // once the child is dead.
        close(fds[1]);
        // Waiting for 1 to 200 reports spreads the kill over different states of the file.
        uint32_t reports = 1 + rng() % 200;
        uint32_t report[2];
        bool alive = true;
        for (uint32_t i = 0; i < reports && alive; i++) {
            alive = read_exact(fds[0], report, sizeof report);
            if (alive) done[report[0]] = report[1];
        }
        // Reports the child sent before it died stay in the pipe. They are read after the wait, so
        // that the map holds the last operation known to be complete.
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // A child that left by itself had met an error, and its exit status tells which kind.
        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself: " << WEXITSTATUS(status);
        while (read_exact(fds[0], report, sizeof report)) done[report[0]] = report[1];
        close(fds[0]);

        qdb_t db;
        qdb_zero(&db);
        ASSERT_EQ(qdb_open(&db, path.c_str(), 6, &p), 0) << "round " << round;
        char why[200];
        ASSERT_EQ(qdb_check_invariants(&db, why, sizeof why), 0) << "round " << round << ": " << why;
        for (uint32_t k = 0; k < kEntries; k++) {
            qdb_entry_t *e = qdb_entry_find(&db, 2, entry_name(k).c_str());
            uint32_t expected = done.count(k) ? done[k] : 0;
            if (e == nullptr) {
                // An entry may be missing only if no append to it was ever reported.
                ASSERT_EQ(expected, 0u) << "round " << round << " entry " << k;
                continue;
            }
            // The operation or batch in flight may have completed, or been
            // written in part, without a report.
            ASSERT_GE(e->count, expected) << "round " << round << " entry " << k;
            // At most one operation or batch can be unreported, and a batch may have drawn the
            // same entry each time: with 57 reported, up to 77 may be found.
            ASSERT_LE(e->count, expected + kBatchMax) << "round " << round << " entry " << k;
            std::vector<uint8_t> el(elem_size(k));
            for (uint32_t i = 0; i < e->count; i++) {
                ASSERT_EQ(qdb_read_element(&db, e, i, el.data()), 0) << round << " " << k << " " << i;
                ASSERT_EQ(el, element(k, i)) << "round " << round << " entry " << k << " element " << i;
            }
            // Whatever was found beyond the reports becomes part of what the next round must keep.
            done[k] = e->count;
        }
        qdb_entry_t *blob = qdb_entry_find(&db, 7, "blob");
        // The child creates the stream before its first report, and the parent waits for at least
        // one report before the kill.
        ASSERT_NE(blob, nullptr);
        std::vector<uint8_t> bytes(blob->size);
        // The size is not compared with the last report, because an unreported write or clear may
        // have changed it. Each byte present must still fit its offset.
        ASSERT_EQ(qdb_read(&db, blob, 0, blob->size, bytes.data()), 0);
        for (size_t i = 0; i < bytes.size(); i++) ASSERT_EQ(bytes[i], blob_byte(i)) << round << " " << i;
        done[kBlob] = blob->size;
        qdb_close(&db);
    }
}

// Writes that fail part way (the file may not grow past a limit): every
// write that succeeded reads back, the failed one leaves a file that opens
// for writing, and the space freed by a clear is still reused.
TEST(QdbFault, WritesFailingPartWayLeaveAGoodFile) {
    TempDir dir;
    const std::string path = dir.file("f.qdm");
    qdb_params_t p;
    qdb_params_default(&p);
    p.check_kind = 6;
    std::map<uint32_t, uint32_t> done;
    // Each round lets the file grow by one block more than the round before, so the failure falls
    // at different places in an append.
    for (uint32_t room = 0; room < 12; room++) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            // Going past the limit would otherwise kill the process by signal; ignored, it makes
            // the write fail with an error the engine can handle.
            signal(SIGXFSZ, SIG_IGN);
            qdb_t db;
            qdb_zero(&db);
            if (qdb_open(&db, path.c_str(), 6, &p) != 0) _exit(1);
            struct rlimit limit;
            // With room 3, for example, writes may reach 1536 bytes past the end the handle knows.
            // The limit binds this child alone, so the parent's checks run without it.
            limit.rlim_cur = db.end + room * 512;
            limit.rlim_max = RLIM_INFINITY;
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(1);
            qdb_entry_t *slots[kEntries] = {};
            for (uint32_t op = 0;; op++) {
                // 5 and 12 share no factor, so twelve steps in a row visit all twelve entries, and
                // room shifts the start: room 1 goes 1, 6, 11, 4, 9 and so on.
                uint32_t k = (op * 5 + room) % kEntries;
                qdb_entry_t *e = qdb_entry_find(&db, 2, entry_name(k).c_str());
                uint32_t index = e != nullptr ? e->count : 0;
                std::vector<uint8_t> el = element(k, index);
                int rc = qdb_append_element(&db, &slots[k], 2, entry_name(k).c_str(), elem_size(k), el.data());
                // The largest value stands for a failed append. The slot is not read in that case,
                // as it may still be null.
                uint32_t report[2] = {k, rc == 0 ? slots[k]->count : 0xFFFFFFFF};
                write_exact(fds[1], report, sizeof report);
                // The loop ends only here, at the first failure. An error of another kind gives
                // status 2, which the parent's check on the exit status rejects.
                if (rc != 0) _exit(rc == ERR_DISK_FULL || rc > 0 ? 0 : 2);
            }
        }
        close(fds[1]);
        uint32_t report[2];
        bool failed = false;
        while (read_exact(fds[0], report, sizeof report)) {
            if (report[1] == 0xFFFFFFFF) {
                failed = true;
            } else {
                done[report[0]] = report[1];
            }
        }
        close(fds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(failed);

        qdb_t db;
        qdb_zero(&db);
        ASSERT_EQ(qdb_open(&db, path.c_str(), 6, &p), 0) << "room " << room;
        for (uint32_t k = 0; k < kEntries; k++) {
            qdb_entry_t *e = qdb_entry_find(&db, 2, entry_name(k).c_str());
            uint32_t expected = done.count(k) ? done[k] : 0;
            // The match is exact, unlike after a kill: every append was reported with its outcome,
            // and the one that failed must not show in the count.
            ASSERT_EQ(e != nullptr ? e->count : 0, expected) << "room " << room << " entry " << k;
            std::vector<uint8_t> el(elem_size(k));
            for (uint32_t i = 0; i < expected; i++) {
                ASSERT_EQ(qdb_read_element(&db, e, i, el.data()), 0);
                ASSERT_EQ(el, element(k, i)) << "room " << room << " entry " << k << " element " << i;
            }
        }
        qdb_close(&db);
    }
    // A cleared entry's blocks serve the next writes without the file growing.
    qdb_t db;
    qdb_zero(&db);
    ASSERT_EQ(qdb_open(&db, path.c_str(), 6, &p), 0);
    const uint64_t length = file_length(path);
    qdb_entry_t *e = qdb_entry_find(&db, 2, entry_name(0).c_str());
    ASSERT_NE(e, nullptr);
    // Taken before the clear empties the entry. Writing back the same number of elements of the
    // same size needs no more room than was just freed, so the length has no reason to change.
    const uint32_t count = e->count;
    ASSERT_EQ(qdb_entry_clear(&db, e), 0);
    for (uint32_t i = 0; i < count; i++) {
        std::vector<uint8_t> el = element(0, i);
        ASSERT_EQ(qdb_write_element(&db, e, QDB_APPEND, el.data()), 0);
    }
    EXPECT_EQ(file_length(path), length);
    qdb_close(&db);
}

}  // namespace
