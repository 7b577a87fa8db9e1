// The block layer of qdb: blocks through the pool, check values and
// ciphers, the free list and the header. The entry layer (qdb.cpp) builds
// on it; nothing outside common/qdb calls it.
#pragma once

#include <cstdint>

#include "common/qdb/qdb_impl.h"

// Copies length bytes of the block holding offset.
int qdb_block_read(qdb_t *db, uint32_t offset, uint32_t length, void *dst);
// The plain bytes of the block holding offset where the pool keeps them:
// valid until the next call into the pool.
int qdb_block_view(qdb_t *db, uint32_t offset, uint32_t length, const uint8_t **data);
// Changes length bytes of the block holding offset: in the pool, marked
// dirty, or written at once in write-through mode.
int qdb_block_write(qdb_t *db, uint32_t offset, uint32_t length, const void *src);
// A zero-filled block, from the free list or at the end of the file.
int qdb_block_new(qdb_t *db, uint32_t *offset);
// Puts a block on the free list (in memory; the header names it when next
// written).
int qdb_block_free(qdb_t *db, uint32_t offset);
// Writes the header with the current directory entry.
int qdb_header_update(qdb_t *db);
// Writes the header with the given directory entry (the committed one in
// the middle of an operation). No-op without a file.
int qdb_header_write(qdb_t *db, const qdb_entry_t *dir);
// Writes every dirty block, in the order they were first changed, runs of
// neighbours in one write.
int qdb_blocks_write_dirty(qdb_t *db);
bool qdb_block_valid(const qdb_t *db, uint64_t offset);
// Maps a byte address of an entry to the block that holds it.
int qdb_map(qdb_t *db, const qdb_entry_t *entry, uint32_t address, uint32_t *block, uint32_t *in_block);
// Reads the header through the handle's I/O table.
int qdb_read_at(void *db, uint64_t offset, void *dst, size_t size, size_t *got);

// Calls visit for every block an entry's data size reaches (data blocks
// and pointer blocks of all levels), stopping at the first error.
int qdb_entry_each_block(qdb_t *db, const qdb_entry_t *e, int (*visit)(void *context, uint32_t block),
                         void *context);

// A debug check of the file's invariants through an open handle: the
// directory, every entry's blocks (inside the file, none shared, none on
// the free list), element counts, the free list and its count, no intent
// left, nothing dirty outside a batch. 0, or 13 with the first fault in why.
int qdb_check_invariants(qdb_t *db, char *why, size_t why_size);
