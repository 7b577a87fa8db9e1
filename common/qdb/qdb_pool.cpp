/*
 * Keeps file blocks in fixed-size elements; one in use is linked into a hash table by offset and
 * an age list, and into a dirty list while it is changed. A new block takes a spare element, else
 * one carved from a chunk, else the oldest one, which the spill writes first if it is dirty.
 * Chunks are released only by qdb_pool_free, so an element's address holds until then, though its
 * block may change. The bucket table from qdb_pool_init must exist before a block is added.
 */
#include "common/qdb/qdb_pool.h"

#include <cstring>

#include "common/err.h"

namespace {

constexpr uint32_t kMinBuckets = 1024;  // 1 << kMinBits

constexpr uint32_t kMinBits = 10;

// Offsets are multiples of the block size: the block's number is its
// bucket, so the blocks of an in-order read (the most common lookups) lie
// side by side in the table instead of a cache miss apart, and any run of
// as many blocks as there are buckets fills each bucket once.
uint32_t bucket_of(const qdb_pool_t *pool, uint32_t offset) {
    // A shift of 0 means a size that is no power of two, or is 1. With 512-byte blocks the shift
    // is 9: offset 1536 is block 3, and block 1027 shares its bucket under mask 1023.
    const uint32_t block = pool->block_shift != 0 ? offset >> pool->block_shift : offset / pool->block_size;
    return block & pool->mask;
}

// el must be in the age list: for one outside it both neighbours are null, and oldest and newest
// would be cleared, losing the whole list.
void unlink_age(qdb_pool_t *pool, qdb_pool_el_t *el) {
    (el->older != nullptr ? el->older->newer : pool->oldest) = el->newer;
    (el->newer != nullptr ? el->newer->older : pool->newest) = el->older;
    el->older = el->newer = nullptr;
}

void unlink_bucket(qdb_pool_t *pool, qdb_pool_el_t *el) {
    // The bucket comes from el->offset, so the element must leave its chain before it is given a
    // new offset.
    qdb_pool_el_t **link = &pool->buckets[bucket_of(pool, el->offset)];
    while (*link != nullptr && *link != el) link = &(*link)->next;
    if (*link == el) *link = el->next;
    el->next = nullptr;
}

// A bigger table once the chains grow long; without memory the old one
// stays (lookups only get slower).
void grow_buckets(qdb_pool_t *pool) {
    uint32_t count = (pool->mask + 1) * 2;
    auto *table = static_cast<qdb_pool_el_t **>(qdb_io_alloc(pool->io, count * sizeof(qdb_pool_el_t *)));
    if (table == nullptr) return;
    std::memset(table, 0, count * sizeof(qdb_pool_el_t *));
    qdb_pool_el_t **old = pool->buckets;
    uint32_t old_count = pool->mask + 1;
    pool->buckets = table;
    // bucket_of reads pool->mask, so the new mask must be in place before the elements move. From
    // 1024 to 2048 buckets, block 1027 goes from bucket 3 to 1027.
    pool->mask = count - 1;
    pool->bits++;
    for (uint32_t b = 0; b < old_count; b++) {
        while (qdb_pool_el_t *el = old[b]) {
            old[b] = el->next;
            qdb_pool_el_t **head = &table[bucket_of(pool, el->offset)];
            el->next = *head;
            *head = el;
        }
    }
    qdb_io_release(pool->io, old);
}

bool add_chunk(qdb_pool_t *pool) {
    size_t bytes = sizeof(uint8_t *) + static_cast<size_t>(pool->per_chunk) * pool->stride;
    auto *chunk = static_cast<uint8_t *>(qdb_io_alloc(pool->io, bytes));
    if (chunk == nullptr) return false;
    // The new chunk becomes the head of the list. Called only with left at 0: each_element takes
    // every chunk but the newest as fully carved.
    std::memcpy(chunk, &pool->chunks, sizeof(uint8_t *));
    pool->chunks = chunk;
    pool->left = pool->per_chunk;
    pool->allocated += pool->chunk;
    return true;
}

qdb_pool_el_t *carve(qdb_pool_t *pool) {
    uint32_t n = pool->per_chunk - pool->left--;
    auto *el = reinterpret_cast<qdb_pool_el_t *>(pool->chunks + sizeof(uint8_t *) + n * pool->stride);
    std::memset(el, 0, sizeof *el);
    return el;
}

// Calls fn for every element carved so far.
template <class Fn>
void each_element(qdb_pool_t *pool, Fn fn) {
    uint32_t carved = pool->per_chunk - pool->left;
    for (uint8_t *chunk = pool->chunks; chunk != nullptr;) {
        for (uint32_t i = 0; i < carved; i++) {
            fn(reinterpret_cast<qdb_pool_el_t *>(chunk + sizeof(uint8_t *) + i * pool->stride));
        }
        uint8_t *older;
        std::memcpy(&older, chunk, sizeof older);
        chunk = older;
        carved = pool->per_chunk;
    }
}

}  // namespace

// Frees what the pool held, so the struct must be zeroed or in use from before, never
// uninitialised. That also resets spill and spill_context: set them after this call.
int qdb_pool_init(qdb_pool_t *pool, const qdb_io_t *io, uint32_t block_size, uint32_t chunk,
                  uint32_t limit) {
    qdb_pool_free(pool);
    pool->io = io;
    pool->block_size = block_size;
    pool->block_shift = 0;
    if (block_size > 1 && (block_size & (block_size - 1)) == 0)
        while ((1u << pool->block_shift) < block_size) pool->block_shift++;
    pool->chunk = chunk;
    pool->limit = limit;
    // Rounded up to a multiple of 8 to keep the pointers in each element aligned: a 40-byte header
    // and a 100-byte block take 144.
    pool->stride = (sizeof(qdb_pool_el_t) + block_size + 7) / 8 * 8;
    // A chunk's worth of blocks, as the chunk size is counted against the
    // limit; at least one.
    uint32_t per = static_cast<uint32_t>(chunk / (12 + static_cast<uint64_t>(block_size)));
    // A 0x400 chunk with 64-byte blocks gives 1024 / 76 = 13; a block bigger than the chunk gives
    // 0, raised to 1.
    pool->per_chunk = per > 0 ? per : 1;
    pool->buckets = static_cast<qdb_pool_el_t **>(qdb_io_alloc(io, kMinBuckets * sizeof(qdb_pool_el_t *)));
    if (pool->buckets == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    std::memset(pool->buckets, 0, kMinBuckets * sizeof(qdb_pool_el_t *));
    pool->mask = kMinBuckets - 1;
    pool->bits = kMinBits;
    return 0;
}

void qdb_pool_free(qdb_pool_t *pool) {
    const qdb_io_t *io = pool->io;
    if (io != nullptr) {
        for (uint8_t *chunk = pool->chunks; chunk != nullptr;) {
            uint8_t *older;
            std::memcpy(&older, chunk, sizeof older);
            qdb_io_release(io, chunk);
            chunk = older;
        }
        qdb_io_release(io, pool->buckets);
    }
    *pool = qdb_pool_t{};
}

qdb_pool_el_t *qdb_pool_find(qdb_pool_t *pool, uint32_t offset) {
    if (pool->buckets == nullptr) return nullptr;
    for (qdb_pool_el_t *el = pool->buckets[bucket_of(pool, offset)]; el != nullptr; el = el->next) {
        if (el->offset == offset) return el;
    }
    return nullptr;
}

int qdb_pool_get(qdb_pool_t *pool, uint32_t offset, qdb_pool_el_t **out) {
    *out = nullptr;
    qdb_pool_el_t *el = nullptr;
    if (pool->spare != nullptr) {
        el = pool->spare;
        pool->spare = el->next;
    } else if (pool->left == 0 && pool->limit != 0 && pool->chunks != nullptr &&
               pool->allocated + pool->chunk > pool->limit && pool->oldest != nullptr) {
        // The spill runs before any list is changed here, so returning its error loses no block.
        // It must leave the oldest element off the dirty list, as the steps below do not unlink it
        // there.
        if (pool->oldest->dirty) {
            int rc = pool->spill(pool->spill_context);
            if (rc != 0) return rc;
        }
        el = pool->oldest;
        unlink_age(pool, el);
        unlink_bucket(pool, el);
        pool->used--;
    } else {
        if (pool->left == 0 && !add_chunk(pool)) return ERR_NOT_ENOUGH_MEMORY;
        el = carve(pool);
    }
    el->next = nullptr;
    el->offset = offset;
    el->state = QDB_EL_FREE;
    el->dirty = 0;
    el->touched = 0;
    el->dirty_next = nullptr;
    el->older = pool->newest;
    el->newer = nullptr;
    (pool->newest != nullptr ? pool->newest->newer : pool->oldest) = el;
    pool->newest = el;
    // There is no check for a block already held: a second element for the same offset would hide
    // the older one from qdb_pool_find.
    qdb_pool_el_t **head = &pool->buckets[bucket_of(pool, offset)];
    el->next = *head;
    *head = el;
    // The 2049th block doubles 1024 buckets. Stopping at 30 bits keeps twice the bucket count
    // within 32 bits.
    if (++pool->used > 2 * (pool->mask + 1) && pool->bits < 30) grow_buckets(pool);
    *out = el;
    return 0;
}

void qdb_pool_drop(qdb_pool_t *pool, qdb_pool_el_t *el) {
    if (el->dirty) {
        // Off the dirty list first (rare: only blocks that failed).
        qdb_pool_el_t **link = &pool->dirty_first;
        qdb_pool_el_t *before = nullptr;
        while (*link != el) {
            before = *link;
            link = &(*link)->dirty_next;
        }
        *link = el->dirty_next;
        if (pool->dirty_last == el) pool->dirty_last = before;
        pool->dirty_count--;
    }
    unlink_age(pool, el);
    unlink_bucket(pool, el);
    pool->used--;
    el->state = QDB_EL_FREE;
    el->dirty = 0;
    el->next = pool->spare;
    pool->spare = el;
}

void qdb_pool_forget(qdb_pool_t *pool) {
    // Starts empty because every carved element, spare or in use, is pushed again below.
    pool->spare = nullptr;
    each_element(pool, [pool](qdb_pool_el_t *el) {
        el->state = QDB_EL_FREE;
        el->dirty = 0;
        el->older = el->newer = el->dirty_next = nullptr;
        el->next = pool->spare;
        pool->spare = el;
    });
    if (pool->buckets != nullptr) std::memset(pool->buckets, 0, (pool->mask + 1) * sizeof(qdb_pool_el_t *));
    pool->used = 0;
    pool->oldest = pool->newest = nullptr;
    pool->dirty_first = pool->dirty_last = nullptr;
    pool->dirty_count = 0;
}

void qdb_pool_mark_dirty(qdb_pool_t *pool, qdb_pool_el_t *el) {
    // A second change keeps the element's place; linking it again would cut off those behind it or
    // make a loop.
    if (el->dirty) return;
    el->dirty = 1;
    el->dirty_next = nullptr;
    (pool->dirty_last != nullptr ? pool->dirty_last->dirty_next : pool->dirty_first) = el;
    pool->dirty_last = el;
    pool->dirty_count++;
}

qdb_pool_el_t *qdb_pool_take_dirty(qdb_pool_t *pool) {
    qdb_pool_el_t *el = pool->dirty_first;
    if (el == nullptr) return nullptr;
    pool->dirty_first = el->dirty_next;
    // Otherwise qdb_pool_mark_dirty would append to an element no longer listed, and dirty_first
    // would stay null.
    if (pool->dirty_first == nullptr) pool->dirty_last = nullptr;
    pool->dirty_count--;
    el->dirty = 0;
    el->dirty_next = nullptr;
    return el;
}
