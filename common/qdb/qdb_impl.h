// What an open qdb handle keeps beside its public fields.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/qdb/qdb.h"
#include "common/qdb/qdb_check.h"
#include "common/qdb/qdb_format.h"
#include "common/qdb/qdb_pool.h"

struct qdb_impl {
    int fd = -1;             // -1 for a database in memory
    bool writable = false;
    qdb_geometry_t g{};
    qdb_cipher_t cipher{0, nullptr};
    // The directory's entry as the file's header holds it now: a header
    // written in the middle of an operation carries this one, so that a
    // process killed there leaves a directory that agrees with its entry.
    qdb_entry_t dir_committed{};
    std::vector<std::unique_ptr<qdb_entry_t>> entries;  // the directory copy
    uint32_t dir_count = 0;  // entries in use (the vector never shrinks)
    qdb_pool_t pool;
    std::vector<uint8_t> io;  // blocks on their way to or from the file
    uint32_t read_ahead = 1;  // blocks read at once when one is missing
    std::vector<uint8_t> header_io;
    // The plain body last written or read: a header that would not change
    // is not written again. Empty when unknown.
    std::vector<uint8_t> header_plain;
    int region_depth = 0;
};

bool qdb_block_valid(const qdb_t *db, uint64_t offset);
// Writes the header with the given directory entry (the committed one in
// the middle of an operation). No-op without a file.
int qdb_header_write(qdb_t *db, const qdb_entry_t *dir);
// Maps a byte address of an entry to the block that holds it.
int qdb_map(qdb_t *db, const qdb_entry_t *entry, uint32_t address, uint32_t *block,
            uint32_t *in_block);
