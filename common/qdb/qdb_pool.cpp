#include "common/qdb/qdb_pool.h"

#include <algorithm>
#include <new>

void qdb_pool_init(qdb_pool_t *pool, uint32_t block_size, uint32_t chunk, uint32_t limit) {
    qdb_pool_free(pool);
    pool->block_size = block_size;
    pool->chunk = chunk;
    pool->limit = limit;
}

void qdb_pool_free(qdb_pool_t *pool) {
    pool->allocated = 0;
    pool->left = 0;
    pool->chunks.clear();
    pool->chunks.shrink_to_fit();
    pool->elements.clear();
    pool->elements.shrink_to_fit();
    pool->spare.clear();
    pool->age.clear();
    pool->index.clear();
}

uint8_t *qdb_pool_find(qdb_pool_t *pool, uint32_t offset) {
    auto it = pool->index.find(offset);
    return it == pool->index.end() ? nullptr : pool->elements[it->second].data;
}

namespace {

// An element that holds no block, or UINT32_MAX when none can be had
// without a new chunk.
uint32_t take_unused(qdb_pool_t *pool) {
    if (!pool->spare.empty()) {
        uint32_t id = pool->spare.back();
        pool->spare.pop_back();
        return id;
    }
    if (pool->left > 0) {
        const std::unique_ptr<uint8_t[]> &chunk = pool->chunks.back();
        uint32_t per_chunk = pool->chunk / qdb_pool_element_size(pool->block_size);
        if (per_chunk == 0) per_chunk = 1;
        uint32_t n = per_chunk - pool->left;
        pool->left--;
        pool->elements.push_back({chunk.get() + static_cast<size_t>(n) * pool->block_size, 0, 0, false});
        return static_cast<uint32_t>(pool->elements.size() - 1);
    }
    return UINT32_MAX;
}

// The oldest element that holds a block leaves its bucket.
uint32_t take_oldest(qdb_pool_t *pool) {
    while (!pool->age.empty()) {
        auto [id, stamp] = pool->age.front();
        pool->age.pop_front();
        qdb_pool_t::element &e = pool->elements[id];
        if (e.used && e.stamp == stamp) {
            pool->index.erase(e.offset);
            e.used = false;
            return id;
        }
    }
    return UINT32_MAX;
}

bool add_chunk(qdb_pool_t *pool) {
    uint32_t element = qdb_pool_element_size(pool->block_size);
    uint32_t per_chunk = pool->chunk / element;
    if (per_chunk == 0) per_chunk = 1;  // a chunk always holds one block
    std::unique_ptr<uint8_t[]> chunk(new (std::nothrow)
                                         uint8_t[static_cast<size_t>(per_chunk) * pool->block_size]);
    if (!chunk) return false;
    try {
        pool->chunks.push_back(std::move(chunk));
        // Room for the new chunk's elements, growing geometrically: a
        // reserve of just one chunk more copies every element at each chunk.
        size_t need = pool->elements.size() + per_chunk;
        if (pool->elements.capacity() < need) {
            pool->elements.reserve(std::max(need, pool->elements.capacity() * 2));
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    pool->allocated += pool->chunk;
    pool->left = per_chunk;
    return true;
}

}  // namespace

uint8_t *qdb_pool_get(qdb_pool_t *pool, uint32_t offset) {
    try {
        uint32_t id = take_unused(pool);
        if (id == UINT32_MAX) {
            bool over = pool->limit != 0 && !pool->chunks.empty() &&
                        pool->allocated + pool->chunk > pool->limit;
            if (over) id = take_oldest(pool);
            if (id == UINT32_MAX) {
                if (!add_chunk(pool)) return nullptr;
                id = take_unused(pool);
            }
        }
        qdb_pool_t::element &e = pool->elements[id];
        e.offset = offset;
        e.used = true;
        e.stamp++;
        pool->index[offset] = id;
        pool->age.emplace_back(id, e.stamp);
        return e.data;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

void qdb_pool_drop(qdb_pool_t *pool, uint32_t offset) {
    auto it = pool->index.find(offset);
    if (it == pool->index.end()) return;
    uint32_t id = it->second;
    pool->index.erase(it);
    pool->elements[id].used = false;
    pool->spare.push_back(id);
}

void qdb_pool_forget(qdb_pool_t *pool) {
    for (auto &[offset, id] : pool->index) {
        pool->elements[id].used = false;
        pool->spare.push_back(id);
    }
    pool->index.clear();
    pool->age.clear();
}
