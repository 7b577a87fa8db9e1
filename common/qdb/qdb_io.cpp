/*
 * Provides the default I/O table, built on POSIX file calls, malloc and the system clock, and
 * holds the pointer to the table in use. The read and write functions loop over partial transfers,
 * so callers see either the full size, the end of the file or an error.
 */
#include "common/qdb/qdb_io.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "common/err.h"
#include "common/sys.h"

namespace {

int system_read(void *, int fd, uint64_t offset, void *dst, size_t size, size_t *got) {
    *got = 0;
    while (*got < size) {
        ssize_t n = pread(fd, static_cast<uint8_t *>(dst) + *got, size - *got,
                          static_cast<off_t>(offset + *got));
        if (n < 0) {
            if (errno == EINTR) continue;
            return err_from_errno(errno);
        }
        // End of file is no error: the call returns 0 and the caller has to compare *got with
        // size.
        if (n == 0) break;
        *got += static_cast<size_t>(n);
    }
    return 0;
}

int system_write(void *, int fd, uint64_t offset, const void *src, size_t size) {
    const uint8_t *p = static_cast<const uint8_t *>(src);
    while (size > 0) {
        ssize_t n = pwrite(fd, p, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return err_from_errno(errno);
        }
        // Without this, a write that makes no progress would loop forever.
        if (n == 0) return ERR_DISK_FULL;
        p += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return 0;
}

int system_sync(void *, int fd) { return fsync(fd) == 0 ? 0 : err_from_errno(errno); }

void *system_alloc(void *, size_t size) { return malloc(size); }

void system_release(void *, void *p) { free(p); }

uint32_t system_now(void *) {
    sys_time_t t;
    sys_time_now(&t);
    return static_cast<uint32_t>(t.sec);
}

uint64_t system_tick_ms(void *) { return sys_tick_count64(); }

void system_sleep_ms(void *, uint32_t ms) { sys_sleep(ms); }

// Initialised by position, so the order must follow the fields of qdb_io_t.
const qdb_io_t kSystem = {nullptr,      system_read, system_write,   system_sync,    system_alloc,
                          system_release, system_now, system_tick_ms, system_sleep_ms};

std::atomic<const qdb_io_t *> g_current{&kSystem};

}  // namespace

const qdb_io_t *qdb_io_system() { return &kSystem; }

// Only the pointer is stored, so the table must outlive its use.
void qdb_io_use(const qdb_io_t *io) { g_current.store(io != nullptr ? io : &kSystem); }

const qdb_io_t *qdb_io_current() { return g_current.load(); }
