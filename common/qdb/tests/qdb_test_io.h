// A qdb I/O table for tests: counts every read, write, sync and allocation
// (the fault points), fails the one chosen, and keeps a fixed clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/qdb/qdb_io.h"

struct TestIo {
    enum class Mode {
        count,      // nothing fails
        dead,       // the chosen point fails and every later one too (a crash there)
        transient,  // only the chosen point fails
        torn,       // the chosen point, a write, keeps its first torn_after bytes and fails
    };
    qdb_io_t table;
    Mode mode = Mode::count;
    uint64_t points = 0;      // fault points met
    uint64_t fail_at = 0;     // the point that fails, counted from 1
    double torn_fraction = 0; // of the write's bytes a torn write keeps (at least one)
    bool fired = false;       // the chosen point was met
    uint32_t now = 1700000000;  // the header clock
    uint64_t tick = 0;          // the lock-retry clock, moved only by sleeps
    uint32_t sleeps = 0;
    std::vector<char> kinds;    // of each point met while counting: r, w, s or a
    std::vector<size_t> read_sizes;  // bytes asked of each read while counting

    TestIo();
    // Becomes the table that new handles use; the real one again when
    // destroyed.
    void install();
    ~TestIo();
    // Starts over: nothing met, nothing fired.
    void arm(Mode m, uint64_t at, double torn = 0);

    // Called by the table's functions for a read ('r'), write ('w'), sync
    // ('s') or allocation ('a'): true when this point fails; a torn write
    // keeps *keep bytes.
    bool fails(char kind, size_t size, size_t *keep);
};
