// The block layer: blocks through the pool, check values, ciphers, and the
// free list.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/err.h"
#include "common/qdb/qdb_impl.h"

namespace {

int write_all(int fd, const uint8_t *data, size_t size, uint64_t offset) {
    while (size > 0) {
        ssize_t n = pwrite(fd, data, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return err_from_errno(errno);
        }
        if (n == 0) return ERR_DISK_FULL;
        data += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return 0;
}

int read_full(int fd, uint8_t *data, size_t size, uint64_t offset, size_t *got) {
    *got = 0;
    while (*got < size) {
        ssize_t n = pread(fd, data + *got, size - *got, static_cast<off_t>(offset + *got));
        if (n < 0) {
            if (errno == EINTR) continue;
            return err_from_errno(errno);
        }
        if (n == 0) break;
        *got += static_cast<size_t>(n);
    }
    return 0;
}

// Deciphers and verifies one block read from the file into an element.
bool accept(qdb_t *db, const uint8_t *raw, uint8_t *el) {
    qdb_impl *im = db->impl;
    qdb_cipher_run(&im->cipher, 0, raw, el, im->g.block);
    return qdb_check_verify(db->prefix.check_kind, el, im->g.payload, el + im->g.payload);
}

// Loads a block into the pool: read, decipher, verify. A block that fails is
// not kept. The blocks after it come along in the same read (entries are
// mostly read in order); they go in first so the one asked for is the
// newest in the pool.
int load(qdb_t *db, uint32_t base, uint8_t **element) {
    qdb_impl *im = db->impl;
    if (im->fd < 0) return ERR_INVALID_PARAMETER;
    const uint32_t s = im->g.block;
    uint64_t count = std::min<uint64_t>(im->read_ahead, (db->end - base) / s);
    if (count == 0) count = 1;
    size_t got = 0;
    int rc = read_full(im->fd, im->io.data(), static_cast<size_t>(count) * s, base, &got);
    if (rc != 0) return rc;
    for (uint64_t k = 1; k < count && (k + 1) * s <= got; k++) {
        uint32_t offset = base + static_cast<uint32_t>(k * s);
        if (qdb_pool_find(&im->pool, offset) != nullptr) continue;
        uint8_t *el = qdb_pool_get(&im->pool, offset);
        if (el == nullptr) break;
        if (!accept(db, im->io.data() + k * s, el)) qdb_pool_drop(&im->pool, offset);
    }
    if (got < s) return ERR_INVALID_DATA;
    uint8_t *el = qdb_pool_get(&im->pool, base);
    if (el == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    if (!accept(db, im->io.data(), el)) {
        qdb_pool_drop(&im->pool, base);
        return ERR_INVALID_DATA;
    }
    *element = el;
    return 0;
}

// Writes a pool element through to the file.
int store(qdb_t *db, uint32_t base, uint8_t *el) {
    qdb_impl *im = db->impl;
    if (im->fd >= 0) {
        qdb_check_compute(db->prefix.check_kind, el, im->g.payload, el + im->g.payload);
        qdb_cipher_run(&im->cipher, 1, el, im->io.data(), im->g.block);
        int rc = write_all(im->fd, im->io.data(), im->g.block, base);
        if (rc != 0) {
            // The file keeps the old block: so must the pool.
            qdb_pool_drop(&im->pool, base);
            return rc;
        }
    }
    if (base + uint64_t{im->g.block} > db->end) db->end = base + uint64_t{im->g.block};
    return 0;
}

}  // namespace

bool qdb_block_valid(const qdb_t *db, uint64_t offset) {
    const qdb_impl *im = db->impl;
    return offset >= im->g.header && offset % im->g.block == 0 &&
           offset + im->g.block <= db->end;
}

int qdb_block_read(qdb_t *db, uint32_t offset, uint32_t length, void *dst) {
    if (db->impl == nullptr) return ERR_INVALID_PARAMETER;
    qdb_impl *im = db->impl;
    uint32_t base = offset - offset % im->g.block;
    uint32_t in = offset - base;
    if (uint64_t{in} + length > im->g.payload) return ERR_INVALID_PARAMETER;
    if (!qdb_block_valid(db, base)) return ERR_INVALID_DATA;
    uint8_t *el = qdb_pool_find(&im->pool, base);
    if (el == nullptr) {
        int rc = load(db, base, &el);
        if (rc != 0) return rc;
    }
    if (length > 0) std::memcpy(dst, el + in, length);
    return 0;
}

int qdb_block_write(qdb_t *db, uint32_t offset, uint32_t length, const void *src) {
    if (db->impl == nullptr) return ERR_INVALID_PARAMETER;
    qdb_impl *im = db->impl;
    if (!im->writable) return ERR_ACCESS_DENIED;
    uint32_t base = offset - offset % im->g.block;
    uint32_t in = offset - base;
    if (uint64_t{in} + length > im->g.payload) return ERR_INVALID_PARAMETER;
    if (!qdb_block_valid(db, base)) return ERR_INVALID_DATA;
    uint8_t *el = qdb_pool_find(&im->pool, base);
    if (el == nullptr) {
        int rc = load(db, base, &el);
        if (rc != 0) return rc;
    }
    if (length > 0) std::memcpy(el + in, src, length);
    return store(db, base, el);
}

int qdb_block_new(qdb_t *db, uint32_t *offset) {
    if (db->impl == nullptr) return ERR_INVALID_PARAMETER;
    qdb_impl *im = db->impl;
    if (!im->writable) return ERR_ACCESS_DENIED;
    qdb_header_t &h = db->header;
    uint32_t base;
    if (h.free_head != 0) {
        base = h.free_head;
        uint8_t link[4];
        int rc = qdb_block_read(db, base, 4, link);
        if (rc != 0) return rc;
        uint32_t next = qdb_get32(link);
        bool v2 = db->prefix.version == 2;
        if ((next != 0 && !qdb_block_valid(db, next)) || (v2 && h.free_count == 0)) {
            return ERR_INVALID_DATA;
        }
        h.free_head = next;
        if (v2) h.free_count--;
        // The block leaves the list on disk before anything is written
        // into it: a process killed later leaks it but corrupts nothing.
        rc = qdb_header_write(db, &im->dir_committed);
        if (rc != 0) {
            h.free_head = base;
            if (v2) h.free_count++;
            return rc;
        }
    } else {
        if (db->end + im->g.block > (uint64_t{1} << 32)) return ERR_DISK_FULL;
        base = static_cast<uint32_t>(db->end);
        db->end += im->g.block;
    }
    uint8_t *el = qdb_pool_find(&im->pool, base);
    if (el == nullptr) el = qdb_pool_get(&im->pool, base);
    if (el == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    std::memset(el, 0, im->g.block);
    *offset = base;
    return 0;
}

int qdb_block_free(qdb_t *db, uint32_t offset) {
    if (db->impl == nullptr) return ERR_INVALID_PARAMETER;
    qdb_impl *im = db->impl;
    if (!im->writable) return ERR_ACCESS_DENIED;
    if (!qdb_block_valid(db, offset)) return ERR_INVALID_DATA;
    // The old content does not matter: the block is rewritten whole, so a
    // damaged block can still be freed.
    uint8_t *el = qdb_pool_find(&im->pool, offset);
    if (el == nullptr) el = qdb_pool_get(&im->pool, offset);
    if (el == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    std::memset(el, 0, im->g.block);
    qdb_put32(el, db->header.free_head);
    int rc = store(db, offset, el);
    if (rc != 0) return rc;
    db->header.free_head = offset;
    if (db->prefix.version == 2) db->header.free_count++;
    return 0;
}

int qdb_header_write(qdb_t *db, const qdb_entry_t *dir) {
    qdb_impl *im = db->impl;
    if (im->fd < 0) return 0;
    if (!im->writable) return ERR_ACCESS_DENIED;
    uint8_t plain[QDB_BODY_V2];
    qdb_header_body(&db->header, dir, im->g.body, plain);
    if (im->header_plain.size() == im->g.body &&
        std::memcmp(plain, im->header_plain.data(), im->g.body) == 0) {
        im->dir_committed = *dir;
        return 0;
    }
    qdb_header_image(&db->prefix, &db->header, dir, &im->g, &im->cipher, im->header_io.data());
    im->header_plain.clear();
    int rc = write_all(im->fd, im->header_io.data(), im->g.header, 0);
    if (rc != 0) return rc;
    im->dir_committed = *dir;
    im->header_plain.assign(plain, plain + im->g.body);
    return 0;
}

int qdb_header_update(qdb_t *db) {
    if (db->impl == nullptr) return ERR_INVALID_PARAMETER;
    if (db->impl->fd < 0) {
        db->impl->dir_committed = db->header.dir;
        return 0;
    }
    return qdb_header_write(db, &db->header.dir);
}

int qdb_map(qdb_t *db, const qdb_entry_t *e, uint32_t address, uint32_t *block, uint32_t *in_block) {
    qdb_impl *im = db->impl;
    const qdb_geometry_t &g = im->g;
    uint64_t a = address;
    uint32_t t = g.slots;
    auto slot = [db](uint32_t pointer_block, uint64_t i, uint32_t *out) -> int {
        if (!qdb_block_valid(db, pointer_block)) return ERR_INVALID_DATA;
        uint8_t raw[4];
        int rc = qdb_block_read(db, pointer_block + static_cast<uint32_t>(4 * i), 4, raw);
        if (rc != 0) return rc;
        *out = qdb_get32(raw);
        return 0;
    };
    uint32_t b = 0;
    int rc = 0;
    uint64_t i;
    if (a < g.limit[0]) {
        b = e->blocks[0];
        *in_block = static_cast<uint32_t>(a);
    } else if (a < g.limit[1]) {
        i = (a - g.limit[0]) / g.payload;
        *in_block = static_cast<uint32_t>((a - g.limit[0]) % g.payload);
        rc = slot(e->blocks[1], i, &b);
    } else if (a < g.limit[2]) {
        i = (a - g.limit[1]) / g.payload;
        *in_block = static_cast<uint32_t>((a - g.limit[1]) % g.payload);
        uint32_t p = 0;
        rc = slot(e->blocks[2], i / t, &p);
        if (rc == 0) rc = slot(p, i % t, &b);
    } else if (a < g.limit[3]) {
        i = (a - g.limit[2]) / g.payload;
        *in_block = static_cast<uint32_t>((a - g.limit[2]) % g.payload);
        uint32_t p = 0;
        rc = slot(e->blocks[3], i / (uint64_t{t} * t), &p);
        if (rc == 0) rc = slot(p, (i / t) % t, &p);
        if (rc == 0) rc = slot(p, i % t, &b);
    } else {
        return ERR_INVALID_DATA;
    }
    if (rc != 0) return rc;
    if (!qdb_block_valid(db, b)) return ERR_INVALID_DATA;
    *block = b;
    return 0;
}
