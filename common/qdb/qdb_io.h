// The one door through which the engine reaches the file and the heap:
// every read, write, sync and allocation of qdb goes through the table in
// use, so that a test can fail any one of them, or cut a write short, and
// see what the file and the handle make of it. The clock that stamps the
// header and the clock and sleep of qdb_lock's retries come through it
// too, so that tests can write equal files and wait without waiting.
//
// The engine never shortens a file (a replaced file is written beside it
// and renamed), so the table has no truncation.
#pragma once

#include <cstddef>
#include <cstdint>

struct qdb_io_t {
    void *context;
    // Reads up to size bytes at offset; *got is what was read, less than
    // size only at the end of the file. 0 or an error code.
    int (*read)(void *context, int fd, uint64_t offset, void *dst, size_t size, size_t *got);
    // Writes all size bytes at offset. 0 or an error code; bytes written
    // before a failure may stay written.
    int (*write)(void *context, int fd, uint64_t offset, const void *src, size_t size);
    int (*sync)(void *context, int fd);
    void *(*alloc)(void *context, size_t size);  // NULL without memory
    void (*release)(void *context, void *p);
    uint32_t (*now)(void *context);              // seconds since 1970 UTC
    uint64_t (*tick_ms)(void *context);          // a monotonic clock in ms
    void (*sleep_ms)(void *context, uint32_t ms);
};

// The real file system, heap and clock.
const qdb_io_t *qdb_io_system();
// The table that handles opened from now on use (each keeps the one it was
// opened with). NULL restores the real one.
void qdb_io_use(const qdb_io_t *io);
const qdb_io_t *qdb_io_current();

inline int qdb_io_read(const qdb_io_t *io, int fd, uint64_t offset, void *dst, size_t size, size_t *got) {
    return io->read(io->context, fd, offset, dst, size, got);
}
inline int qdb_io_write(const qdb_io_t *io, int fd, uint64_t offset, const void *src, size_t size) {
    return io->write(io->context, fd, offset, src, size);
}
inline int qdb_io_sync(const qdb_io_t *io, int fd) { return io->sync(io->context, fd); }
inline void *qdb_io_alloc(const qdb_io_t *io, size_t size) { return io->alloc(io->context, size); }
inline void qdb_io_release(const qdb_io_t *io, void *p) {
    if (p != nullptr) io->release(io->context, p);
}
inline uint32_t qdb_io_now(const qdb_io_t *io) { return io->now(io->context); }
inline uint64_t qdb_io_tick_ms(const qdb_io_t *io) { return io->tick_ms(io->context); }
inline void qdb_io_sleep_ms(const qdb_io_t *io, uint32_t ms) { io->sleep_ms(io->context, ms); }
