// What an open qdb handle keeps beside its public fields.
#pragma once

#include <cstdint>

#include "common/qdb/qdb.h"
#include "common/qdb/qdb_check.h"
#include "common/qdb/qdb_format.h"
#include "common/qdb/qdb_io.h"
#include "common/qdb/qdb_pool.h"

// Neighbouring dirty blocks written in one call.
constexpr uint32_t QDB_WRITE_RUN_MAX = 128;

// One entry of the directory copy. Callers hold &entry; the rest is the
// engine's.
struct qdb_slot_t {
    qdb_entry_t entry;
    uint32_t committed_size;   // the data size the file's directory holds
    qdb_slot_t *dirty_next;    // entries to store at the next commit
    bool dirty;
};

inline qdb_slot_t *qdb_slot_of(qdb_entry_t *e) { return reinterpret_cast<qdb_slot_t *>(e); }

struct qdb_impl;
inline void qdb_forget_maps(qdb_impl *im);

struct qdb_impl {
    const qdb_io_t *io = nullptr;
    int fd = -1;               // -1 for a database in memory
    bool writable = false;
    qdb_geometry_t g{};
    qdb_cipher_t cipher{};
    // The directory's entry as the file's header holds it now: a header
    // written in the middle of an operation carries this one, so that a
    // process killed there leaves a directory that agrees with its entry.
    qdb_entry_t dir_committed{};
    qdb_slot_t **slots = nullptr;  // the directory copy (never shrinks)
    uint32_t slot_count = 0;       // slots allocated
    uint32_t slot_capacity = 0;
    uint32_t dir_count = 0;        // entries in use
    qdb_slot_t *dirty_entries = nullptr;
    qdb_pool_t pool;
    uint8_t *read_buf = nullptr;   // blocks on their way from the file
    uint32_t read_ahead = 1;       // blocks read at once when reading in order, at first
    uint32_t read_ahead_max = 1;   // ... and after a run of in-order reads
    uint32_t read_ahead_now = 1;   // what the next in-order read takes
    uint32_t next_in_order = 0;    // the block after the last one read from the file
    uint8_t *write_buf = nullptr;  // enciphered blocks on their way to the file
    uint32_t write_blocks = 1;     // blocks written at once, at most QDB_WRITE_RUN_MAX
    uint8_t *header_io = nullptr;  // the header area's file image (H bytes)
    // The plain body last written or read: a header that would not change
    // is not written again. Not valid while header_known is false.
    uint8_t *header_plain = nullptr;
    bool header_known = false;
    bool write_through = false;    // block writes go to the file at once
    bool changed = false;          // the header changed since the last commit
    uint32_t align_mask = 0;       // block size - 1 when a power of two, else 0
    // The last block an entry's address was mapped to; a change of
    // map_generation (a clear, a reload, a slot given to a new entry)
    // forgets it.
    const qdb_entry_t *map_entry = nullptr;
    uint64_t map_generation = 0;
    uint64_t map_cached = ~uint64_t{0};  // the generation map_entry was cached in
    uint32_t map_number = 0;             // the logical block number
    uint32_t map_block = 0;
    int region_depth = 0;          // qdb_lock nesting; > 0 with a file: a batch
    int broken = 0;                // the error that left the handle unusable
};

inline void qdb_forget_maps(qdb_impl *im) { im->map_generation++; }
