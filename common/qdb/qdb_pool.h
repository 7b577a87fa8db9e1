// The block pool: plain, verified blocks by file offset. Memory comes in
// chunks; past the limit the element that entered the pool first is taken
// for the next block (replacement by age, not by use). Blocks are written
// through, so a replaced block never holds unwritten changes.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

struct qdb_pool_t {
    uint32_t block_size = 0;
    uint32_t chunk = 0;        // bytes per chunk
    uint32_t limit = 0;        // 0: no limit
    uint64_t allocated = 0;    // bytes of all chunks
    uint32_t left = 0;         // elements not yet carved from the newest chunk

    struct element {
        uint8_t *data;
        uint32_t offset;
        uint32_t stamp;        // tells a live age-queue entry from a stale one
        bool used;
    };
    std::vector<std::unique_ptr<uint8_t[]>> chunks;
    std::vector<element> elements;
    std::vector<uint32_t> spare;                 // elements without a block
    std::deque<std::pair<uint32_t, uint32_t>> age;  // (element, stamp), oldest first
    std::unordered_map<uint32_t, uint32_t> index;   // block offset -> element
};

// Bytes one element costs against the chunk and the limit: a head of three
// 32-bit words and the block.
inline uint32_t qdb_pool_element_size(uint32_t block_size) { return 12 + block_size; }

void qdb_pool_init(qdb_pool_t *pool, uint32_t block_size, uint32_t chunk, uint32_t limit);
void qdb_pool_free(qdb_pool_t *pool);
// The block's bytes, or NULL when the pool does not hold it.
uint8_t *qdb_pool_find(qdb_pool_t *pool, uint32_t offset);
// An element for a block the pool does not hold yet; NULL without memory.
uint8_t *qdb_pool_get(qdb_pool_t *pool, uint32_t offset);
// Forgets one block (one that failed to load, verify or write).
void qdb_pool_drop(qdb_pool_t *pool, uint32_t offset);
// Forgets every block; keeps the memory.
void qdb_pool_forget(qdb_pool_t *pool);
