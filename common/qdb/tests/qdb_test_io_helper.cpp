#include "common/qdb/tests/qdb_test_io.h"

#include <algorithm>
#include <cstdlib>

#include "common/err.h"

namespace {

TestIo *self(void *context) { return static_cast<TestIo *>(context); }

int io_read(void *context, int fd, uint64_t offset, void *dst, size_t size, size_t *got) {
    *got = 0;
    if (self(context)->fails('r', size, nullptr)) return ERR_IO_DEVICE;
    if (self(context)->mode == TestIo::Mode::count) self(context)->read_sizes.push_back(size);
    return qdb_io_system()->read(nullptr, fd, offset, dst, size, got);
}

int io_write(void *context, int fd, uint64_t offset, const void *src, size_t size) {
    size_t keep = 0;
    if (self(context)->fails('w', size, &keep)) {
        if (keep > 0) qdb_io_system()->write(nullptr, fd, offset, src, keep);
        return ERR_IO_DEVICE;
    }
    return qdb_io_system()->write(nullptr, fd, offset, src, size);
}

// Nothing here needs what a sync gives (surviving a power loss), so the
// disk is spared it.
int io_sync(void *context, int) { return self(context)->fails('s', 0, nullptr) ? ERR_IO_DEVICE : 0; }

void *io_alloc(void *context, size_t size) {
    if (self(context)->fails('a', 0, nullptr)) return nullptr;
    return malloc(size);
}

void io_release(void *, void *p) { free(p); }

uint32_t io_now(void *context) { return self(context)->now; }

uint64_t io_tick(void *context) { return self(context)->tick; }

void io_sleep(void *context, uint32_t ms) {
    self(context)->tick += ms;
    self(context)->sleeps++;
}

}  // namespace

TestIo::TestIo() : table{this, io_read, io_write, io_sync, io_alloc, io_release, io_now, io_tick, io_sleep} {}

void TestIo::install() { qdb_io_use(&table); }

TestIo::~TestIo() {
    if (qdb_io_current() == &table) qdb_io_use(nullptr);
}

void TestIo::arm(Mode m, uint64_t at, double torn) {
    mode = m;
    points = 0;
    fail_at = at;
    torn_fraction = torn;
    fired = false;
    if (m == Mode::count) {
        kinds.clear();
        read_sizes.clear();
    }
}

bool TestIo::fails(char kind, size_t size, size_t *keep) {
    if (mode == Mode::count) {
        points++;
        kinds.push_back(kind);
        return false;
    }
    if (fired) return mode == Mode::dead;
    if (++points != fail_at) return false;
    fired = true;
    if (mode == Mode::torn && kind == 'w' && keep != nullptr && size > 1) {
        *keep = std::clamp<size_t>(static_cast<size_t>(static_cast<double>(size) * torn_fraction), 1, size - 1);
    }
    return true;
}
