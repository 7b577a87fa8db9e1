// The block pool: blocks by file offset, in elements carved from chunks of
// memory. Past the limit, the element that entered the pool first is taken
// for the next block (replacement by age, not by use).
//
// An element holds its block raw (as read from the file: enciphered and
// not yet verified) or plain (deciphered and verified, or made here). Read
// ahead leaves blocks raw, so only the blocks that are used are ever
// deciphered and checked, once per stay in the pool. A plain element may be
// dirty: changed and not yet written. A dirty element is never taken for
// another block before the pool's spill has written it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/qdb/qdb_io.h"

enum : uint8_t {
    QDB_EL_FREE = 0,
    QDB_EL_RAW = 1,
    QDB_EL_PLAIN = 2,
};

struct qdb_pool_el_t {
    qdb_pool_el_t *next;        // bucket chain, or the spare list
    qdb_pool_el_t *older;       // age list
    qdb_pool_el_t *newer;
    qdb_pool_el_t *dirty_next;  // dirty list, in the order of the first change
    uint32_t offset;
    uint8_t state;
    uint8_t dirty;
    uint8_t touched;            // a raw block read from once, in part
    uint8_t *data() { return reinterpret_cast<uint8_t *>(this + 1); }
};

struct qdb_pool_t {
    const qdb_io_t *io = nullptr;
    uint32_t block_size = 0;
    uint32_t block_shift = 0;      // log2 of a power-of-two block size, else 0
    uint32_t chunk = 0;            // bytes per chunk
    uint32_t limit = 0;            // 0: no limit
    uint64_t allocated = 0;        // bytes of all chunks
    size_t stride = 0;             // bytes per element
    uint32_t per_chunk = 0;        // elements per chunk
    uint32_t left = 0;             // elements not yet carved from the newest chunk
    uint8_t *chunks = nullptr;     // the newest; each begins with a link to the one before
    qdb_pool_el_t **buckets = nullptr;
    uint32_t mask = 0;             // buckets - 1
    uint32_t bits = 0;             // buckets = 1 << bits
    uint32_t used = 0;             // elements holding a block
    qdb_pool_el_t *oldest = nullptr;
    qdb_pool_el_t *newest = nullptr;
    qdb_pool_el_t *spare = nullptr;
    qdb_pool_el_t *dirty_first = nullptr;
    qdb_pool_el_t *dirty_last = nullptr;
    uint32_t dirty_count = 0;
    // Writes every dirty element (and marks it clean); called before the
    // oldest element is taken while it is dirty. 0 or an error code.
    int (*spill)(void *context) = nullptr;
    void *spill_context = nullptr;
};

// 8 without memory for the bucket table.
int qdb_pool_init(qdb_pool_t *pool, const qdb_io_t *io, uint32_t block_size, uint32_t chunk,
                  uint32_t limit);
void qdb_pool_free(qdb_pool_t *pool);
// The element holding the block, or NULL.
qdb_pool_el_t *qdb_pool_find(qdb_pool_t *pool, uint32_t offset);
// A free element for a block the pool does not hold: it becomes the newest
// (state QDB_EL_FREE until the caller fills it). 0, 8 without memory, or
// the spill's error.
int qdb_pool_get(qdb_pool_t *pool, uint32_t offset, qdb_pool_el_t **out);
// Forgets one clean block (one that failed to load or verify).
void qdb_pool_drop(qdb_pool_t *pool, qdb_pool_el_t *el);
// Forgets every block, dirty or not; keeps the memory.
void qdb_pool_forget(qdb_pool_t *pool);
void qdb_pool_mark_dirty(qdb_pool_t *pool, qdb_pool_el_t *el);
// Takes the first element off the dirty list (NULL when none) and marks it
// clean: the caller writes it or puts it back with qdb_pool_mark_dirty.
qdb_pool_el_t *qdb_pool_take_dirty(qdb_pool_t *pool);
