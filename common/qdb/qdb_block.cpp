// The block layer: blocks through the pool, check values, ciphers, the free
// list and the header. Numbers in brackets cite the write rules of
// README.md.
#include "common/qdb/qdb_block.h"

#include <algorithm>
#include <cstring>

#include "common/err.h"

namespace {

// Deciphers and verifies a raw element in place; a block that fails is not
// kept.
int make_plain(qdb_t *db, qdb_pool_el_t *el) {
    if (el->state == QDB_EL_PLAIN) return 0;
    qdb_impl *im = db->impl;
    uint8_t *data = el->data();
    qdb_cipher_run(&im->cipher, 0, data, data, im->g.block);
    if (!qdb_check_verify(db->prefix.check_kind, data, im->g.payload, data + im->g.payload)) {
        qdb_pool_drop(&im->pool, el);
        return ERR_INVALID_DATA;
    }
    el->state = QDB_EL_PLAIN;
    return 0;
}

// Loads a block from the file, raw. Read in order, the blocks after it come
// along in the same read; they go in first so that the one asked for is the
// newest in the pool.
int load(qdb_t *db, uint32_t base, qdb_pool_el_t **out) {
    qdb_impl *im = db->impl;
    if (im->fd < 0) return ERR_INVALID_PARAMETER;
    const uint32_t s = im->g.block;
    uint64_t count = 1;
    if (base == im->next_in_order && db->end > base) {
        count = std::min<uint64_t>(im->read_ahead_now, (db->end - base) / s);
        if (count == 0) count = 1;
        im->read_ahead_now = std::min(im->read_ahead_now * 2, im->read_ahead_max);
    } else {
        im->read_ahead_now = im->read_ahead;
    }
    size_t got = 0;
    int rc = qdb_io_read(im->io, im->fd, base, im->read_buf, static_cast<size_t>(count) * s, &got);
    if (rc != 0) return rc;
    if (got < s) return ERR_INVALID_DATA;
    im->next_in_order = base + static_cast<uint32_t>(got / s * s);
    for (uint64_t k = 1; k < count && (k + 1) * s <= got; k++) {
        uint32_t offset = base + static_cast<uint32_t>(k * s);
        if (qdb_pool_find(&im->pool, offset) != nullptr) continue;
        qdb_pool_el_t *el = nullptr;
        if (qdb_pool_get(&im->pool, offset, &el) != 0) break;  // the block asked for fails below
        std::memcpy(el->data(), im->read_buf + k * s, s);
        el->state = QDB_EL_RAW;
    }
    qdb_pool_el_t *el = nullptr;
    rc = qdb_pool_get(&im->pool, base, &el);
    if (rc != 0) return rc;
    std::memcpy(el->data(), im->read_buf, s);
    el->state = QDB_EL_RAW;
    *out = el;
    return 0;
}

// The element of a block, loaded when missing, raw or plain.
int fetch(qdb_t *db, uint32_t base, qdb_pool_el_t **out) {
    *out = qdb_pool_find(&db->impl->pool, base);
    return *out != nullptr ? 0 : load(db, base, out);
}

// The plain element of a block, loaded when missing.
int element(qdb_t *db, uint32_t base, qdb_pool_el_t **out) {
    int rc = fetch(db, base, out);
    return rc != 0 ? rc : make_plain(db, *out);
}

// The first read of a raw block without a check value deciphers only the
// bytes it needs: a block read once (reads scattered over a large file)
// costs a few cipher blocks instead of all. The second read deciphers it.
bool read_part(qdb_t *db, qdb_pool_el_t *el, uint32_t in, uint32_t length, void *dst) {
    if (el->state != QDB_EL_RAW || el->touched || db->prefix.check_kind != 0) return false;
    if (!qdb_cipher_part(&db->impl->cipher, el->data(), in, length, static_cast<uint8_t *>(dst))) return false;
    el->touched = 1;
    return true;
}

// An element for a block whose old content does not matter.
int fresh_element(qdb_t *db, uint32_t base, qdb_pool_el_t **out) {
    qdb_impl *im = db->impl;
    qdb_pool_el_t *el = qdb_pool_find(&im->pool, base);
    if (el == nullptr) {
        int rc = qdb_pool_get(&im->pool, base, &el);
        if (rc != 0) return rc;
    }
    std::memset(el->data(), 0, im->g.block);
    el->state = QDB_EL_PLAIN;
    *out = el;
    return 0;
}

// A write that fails may have stopped part way through a block. Any prefix
// of the engine's writes leaves a good file, a torn block does not: it is
// written once more, whole, before the failure is reported [7].
int write_whole(const qdb_impl *im, uint64_t offset, const uint8_t *data, size_t size) {
    int rc = qdb_io_write(im->io, im->fd, offset, data, size);
    if (rc != 0 && qdb_io_write(im->io, im->fd, offset, data, size) != 0) return rc;
    return rc;
}

// A changed block: dirty in the pool, or written at once in write-through
// mode. A database in memory has nothing to write.
int changed(qdb_t *db, qdb_pool_el_t *el) {
    qdb_impl *im = db->impl;
    if (im->fd < 0) return 0;
    qdb_pool_mark_dirty(&im->pool, el);
    return im->write_through ? qdb_blocks_write_dirty(db) : 0;
}

// The offset within its block, without a division for the usual sizes.
uint32_t in_block(const qdb_impl *im, uint64_t offset) {
    return static_cast<uint32_t>(im->align_mask != 0 ? offset & im->align_mask : offset % im->g.block);
}

}  // namespace

bool qdb_block_valid(const qdb_t *db, uint64_t offset) {
    const qdb_impl *im = db->impl;
    return offset >= im->g.header && in_block(im, offset) == 0 && offset + im->g.block <= db->end;
}

int qdb_read_at(void *context, uint64_t offset, void *dst, size_t size, size_t *got) {
    const qdb_impl *im = static_cast<qdb_t *>(context)->impl;
    return qdb_io_read(im->io, im->fd, offset, dst, size, got);
}

int qdb_block_read(qdb_t *db, uint32_t offset, uint32_t length, void *dst) {
    qdb_impl *im = db->impl;
    uint32_t in = in_block(im, offset);
    uint32_t base = offset - in;
    if (uint64_t{in} + length > im->g.payload) return ERR_INVALID_PARAMETER;
    if (!qdb_block_valid(db, base)) return ERR_INVALID_DATA;
    qdb_pool_el_t *el = nullptr;
    int rc = fetch(db, base, &el);
    if (rc != 0 || read_part(db, el, in, length, dst)) return rc;
    rc = make_plain(db, el);
    if (rc != 0) return rc;
    if (length > 0) std::memcpy(dst, el->data() + in, length);
    return 0;
}

int qdb_block_view(qdb_t *db, uint32_t offset, uint32_t length, const uint8_t **data) {
    qdb_impl *im = db->impl;
    uint32_t in = in_block(im, offset);
    uint32_t base = offset - in;
    if (uint64_t{in} + length > im->g.payload) return ERR_INVALID_PARAMETER;
    if (!qdb_block_valid(db, base)) return ERR_INVALID_DATA;
    qdb_pool_el_t *el = nullptr;
    int rc = element(db, base, &el);
    if (rc == 0) *data = el->data() + in;
    return rc;
}

int qdb_block_write(qdb_t *db, uint32_t offset, uint32_t length, const void *src) {
    qdb_impl *im = db->impl;
    if (!im->writable) return ERR_ACCESS_DENIED;
    uint32_t in = in_block(im, offset);
    uint32_t base = offset - in;
    if (uint64_t{in} + length > im->g.payload) return ERR_INVALID_PARAMETER;
    if (!qdb_block_valid(db, base)) return ERR_INVALID_DATA;
    qdb_pool_el_t *el = nullptr;
    int rc = element(db, base, &el);
    if (rc != 0) return rc;
    if (length > 0) std::memcpy(el->data() + in, src, length);
    return changed(db, el);
}

int qdb_block_new(qdb_t *db, uint32_t *offset) {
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
        if ((next != 0 && !qdb_block_valid(db, next)) || (v2 && h.free_count == 0)) return ERR_INVALID_DATA;
        h.free_head = next;
        if (v2) h.free_count--;
        // The block leaves the list on disk before anything is written
        // into it: a process killed later leaks it but corrupts nothing [2].
        rc = qdb_header_write(db, &im->dir_committed);
        if (rc != 0) {
            h.free_head = base;
            if (v2) h.free_count++;
            return rc;
        }
    } else {
        if (db->end + im->g.block > (uint64_t{1} << 32)) return ERR_DISK_FULL;
        base = static_cast<uint32_t>(db->end);
    }
    qdb_pool_el_t *el = nullptr;
    int rc = fresh_element(db, base, &el);
    if (rc != 0) return rc;  // a block taken from the list is leaked, not lost
    if (base == db->end) db->end += im->g.block;
    *offset = base;
    // Written with the rest of the operation, before anything points to it [1].
    return changed(db, el);
}

int qdb_block_free(qdb_t *db, uint32_t offset) {
    qdb_impl *im = db->impl;
    if (!im->writable) return ERR_ACCESS_DENIED;
    if (!qdb_block_valid(db, offset)) return ERR_INVALID_DATA;
    // The old content does not matter: the block is rewritten whole, so a
    // damaged block can still be freed.
    qdb_pool_el_t *el = nullptr;
    int rc = fresh_element(db, offset, &el);
    if (rc != 0) return rc;
    qdb_put32(el->data(), db->header.free_head);
    rc = changed(db, el);
    if (rc != 0) return rc;
    db->header.free_head = offset;
    if (db->prefix.version == 2) db->header.free_count++;
    im->changed = true;
    return 0;
}

int qdb_blocks_write_dirty(qdb_t *db) {
    qdb_impl *im = db->impl;
    if (im->fd < 0) return 0;
    const uint32_t s = im->g.block;
    qdb_pool_t &pool = im->pool;
    qdb_pool_el_t *run[QDB_WRITE_RUN_MAX];
    while (qdb_pool_el_t *first = qdb_pool_take_dirty(&pool)) {
        uint32_t n = 0;
        run[n++] = first;
        while (n < im->write_blocks && pool.dirty_first != nullptr &&
               pool.dirty_first->offset == run[n - 1]->offset + uint64_t{s}) {
            run[n++] = qdb_pool_take_dirty(&pool);
        }
        for (uint32_t k = 0; k < n; k++) {
            uint8_t *data = run[k]->data();
            qdb_check_compute(db->prefix.check_kind, data, im->g.payload, data + im->g.payload);
            qdb_cipher_run(&im->cipher, 1, data, im->write_buf + size_t{k} * s, s);
        }
        int rc = write_whole(im, first->offset, im->write_buf, size_t{n} * s);
        if (rc != 0) {
            for (uint32_t k = 0; k < n; k++) qdb_pool_mark_dirty(&pool, run[k]);
            return rc;
        }
    }
    return 0;
}

int qdb_header_write(qdb_t *db, const qdb_entry_t *dir) {
    qdb_impl *im = db->impl;
    if (im->fd < 0) return 0;
    if (!im->writable) return ERR_ACCESS_DENIED;
    uint8_t plain[QDB_BODY_V2];
    qdb_header_body(&db->header, dir, im->g.body, plain);
    if (im->header_known && std::memcmp(plain, im->header_plain, im->g.body) == 0) {
        im->dir_committed = *dir;
        return 0;
    }
    qdb_header_image(&db->prefix, &db->header, dir, &im->g, &im->cipher, im->header_io);
    im->header_known = false;
    int rc = write_whole(im, 0, im->header_io, im->g.header);
    if (rc != 0) return rc;
    im->dir_committed = *dir;
    std::memcpy(im->header_plain, plain, im->g.body);
    im->header_known = true;
    return 0;
}

int qdb_header_update(qdb_t *db) {
    qdb_impl *im = db->impl;
    if (im->fd < 0) {
        im->dir_committed = db->header.dir;
        return 0;
    }
    return qdb_header_write(db, &db->header.dir);
}

int qdb_map(qdb_t *db, const qdb_entry_t *e, uint32_t address, uint32_t *block, uint32_t *in_block) {
    qdb_impl *im = db->impl;
    const qdb_geometry_t &g = im->g;
    // Every level starts at a multiple of the payload: the logical block
    // number is the address over the payload.
    const uint32_t number = address / g.payload;
    if (im->map_entry == e && im->map_cached == im->map_generation && im->map_number == number) {
        *block = im->map_block;
        *in_block = address - number * g.payload;
        return 0;
    }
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
    im->map_entry = e;
    im->map_cached = im->map_generation;
    im->map_number = number;
    im->map_block = b;
    return 0;
}
