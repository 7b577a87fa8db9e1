// Opens an arbitrary file as a qdb database, reads every entry, and changes
// it: damage must give an error code, never a crash or a write outside the
// file. Enciphered seeds use the password "fuzz".
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "common/qdb/qdb.h"

namespace {

void read_entries(qdb_t *db) {
    std::vector<uint8_t> buf(0x4000);
    uint64_t budget = 1 << 20;
    qdb_entry_t *cursor = qdb_entry_first(db);
    while (qdb_entry_t *e = qdb_entry_next(db, &cursor)) {
        for (uint32_t at = 0; at < e->size && budget > 0;) {
            uint32_t n = e->size - at < buf.size() ? e->size - at : static_cast<uint32_t>(buf.size());
            if (qdb_read(db, e, at, n, buf.data()) != 0) break;
            at += n;
            budget -= n < budget ? n : budget;
        }
        if (e->elem_size != 0 && e->elem_size <= buf.size() && e->count > 0) {
            qdb_read_element(db, e, e->count - 1, buf.data());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    int fd = memfd_create("qdb_fuzz", 0);
    if (fd < 0) return 0;
    if (write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    char path[64];
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    qdb_params_t p;
    qdb_params_default(&p);
    p.password = "fuzz";
    p.pool_limit = 0x10000;

    qdb_t db;
    qdb_zero(&db);
    if (qdb_open(&db, path, 1, &p) == 0) {
        read_entries(&db);
        qdb_close(&db);
    }
    if (qdb_open(&db, path, 2, &p) == 0) {
        qdb_entry_t *e = qdb_entry_first(&db);
        uint8_t bytes[300] = {1, 2, 3};
        if (e != nullptr) {
            qdb_write(&db, e, e->size, sizeof bytes, bytes);
            qdb_entry_clear(&db, e);
            qdb_write(&db, e, 0, sizeof bytes, bytes);
        }
        qdb_entry_t *added = nullptr;
        qdb_append_element(&db, &added, 9, "added", 24, bytes);
        // The same again gathered in a batch, written at the unlock.
        if (qdb_lock(&db) == 0) {
            if (e != nullptr) qdb_write(&db, e, e->size, sizeof bytes, bytes);
            for (int i = 0; i < 30; i++) qdb_append_element(&db, &added, 9, "added", 24, bytes);
            qdb_unlock(&db);
        }
        read_entries(&db);
        qdb_close(&db);
    }
    close(fd);
    return 0;
}
