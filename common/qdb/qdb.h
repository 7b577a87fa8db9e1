// The qdb block database: named, typed entries of any length in a file of
// fixed-size blocks (or in memory), each block with a check value and
// optionally enciphered. The file layout is described in qdb_format.h, the
// order of writes in README.md.
//
// Each operation is written to the file before it returns, in an order that
// lets a process be killed at any point: the file still opens and every
// entry that was complete before the interrupted operation reads back.
// Between the outermost qdb_lock and its qdb_unlock (a batch), writes are
// gathered in memory and written at the unlock (or when the block pool
// needs the room, or at qdb_flush): a crash inside a batch loses at most
// that batch. qdb_flush and qdb_close make the data durable.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/lock.h"

constexpr uint32_t QDB_ENTRY_SIZE = 216;
constexpr size_t QDB_NAME_SIZE = 82;        // name and text fields as stored
constexpr uint32_t QDB_APPEND = 0xFFFFFFFFu;  // element index that appends
constexpr uint32_t QDB_DIR_INDEX = 0xFFFFFFFFu;
constexpr size_t QDB_PATH_MAX = 260;        // path buffer, NUL included

enum : uint32_t {
    QDB_OPEN_READ = 1,      // read-only; no other flag with it
    QDB_OPEN_WRITE = 2,     // read-write
    QDB_OPEN_CREATE = 4,    // create a missing file
    QDB_OPEN_TRUNCATE = 8,  // replace an existing file by a new one
};

struct qdb_params_t {
    uint32_t block_size;
    uint32_t check_kind;
    uint32_t cipher_kind;
    const char *password;  // NUL-terminated 8-bit text, NULL for none
    uint32_t pool_chunk;   // bytes per pool allocation
    uint32_t pool_limit;   // pool bytes before blocks are replaced, 0 = none
    // Other programs choose their own key-check pattern. A file without a
    // cipher opens whatever its pattern (its check values prove what they
    // can). An enciphered file proves its password by this system's
    // pattern, by one of these known ones (NULL and 0 for none), or else by
    // a consistent header and its check value where it has one.
    const uint8_t *known_key_checks;  // 8 bytes each
    uint32_t known_key_check_count;
    // The pattern a new file gets; NULL for this system's own.
    const uint8_t *new_key_check;
};

// One directory entry. Callers keep pointers to entries: they stay valid
// until the database is closed.
struct qdb_entry_t {
    uint32_t reserved0;
    uint32_t entry_size;   // 216
    uint32_t type;
    char name[QDB_NAME_SIZE + 1];  // always NUL-terminated here
    char text[QDB_NAME_SIZE + 1];
    uint32_t count;        // data size / element size
    uint32_t elem_size;    // 0 for a plain byte stream
    uint32_t user;
    uint32_t reserved1;
    uint32_t reserved2;
    uint32_t size;         // data size in bytes
    uint32_t blocks[4];    // direct, single, double and triple indirect
    uint32_t index;        // place in the directory; QDB_DIR_INDEX for its own
};

struct qdb_prefix_t {
    char magic[4];         // "QDB3"
    uint32_t version;      // 1 or 2
    uint32_t check_kind;
    uint32_t cipher_kind;
};

struct qdb_header_t {
    uint8_t key_check[8];
    uint32_t created;      // seconds since 1970 UTC
    uint32_t modified;
    uint32_t block_size;
    uint32_t free_head;    // first free block, 0 when none
    qdb_entry_t dir;       // the entry whose data is the directory
    uint8_t reserved[20];
    uint32_t free_count;   // version 2 only
};

struct qdb_impl;

struct qdb_t {
    char path[QDB_PATH_MAX];   // empty for a database in memory
    uint64_t end;              // where a new block goes when none is free
    qdb_prefix_t prefix;
    qdb_header_t header;
    lock_t lock;               // the handle lock
    uint32_t lock_wait_ms;     // how long qdb_lock retries the region lock
    qdb_impl *impl;            // NULL while closed
};

void qdb_zero(qdb_t *db);
void qdb_params_default(qdb_params_t *params);
// Whether a key-check pattern is this system's own.
bool qdb_key_check_is_own(const uint8_t pattern[8]);

// Flags as above. Gives 1006 (not a qdb file, or not a regular file: a
// FIFO or device is refused without waiting for it), 86 (wrong or missing
// password), 13 (damaged or invalid, entries sharing blocks or claiming
// more than the file holds included), 87 (bad argument), 2 (missing file),
// 8 (no memory) or a system error; a failed open leaves the handle closed.
// Replacing an existing file (QDB_OPEN_TRUNCATE) needs the right to write
// it (5 otherwise).
int qdb_open(qdb_t *db, const char *path, uint32_t flags, const qdb_params_t *params);
// Writes what a batch still holds, syncs and closes; gives the first error.
int qdb_close(qdb_t *db);
// Writes what a batch holds so far and syncs the file.
int qdb_flush(qdb_t *db);

qdb_entry_t *qdb_entry_find(qdb_t *db, uint32_t type, const char *name);
int qdb_entry_open(qdb_t *db, qdb_entry_t **entry, uint32_t type, const char *name,
                   const char *text, uint32_t user, uint32_t elem_size);
// Iteration in creation order: first gives the cursor's start; next gives
// the entry at the cursor and advances it (NULL after the last).
qdb_entry_t *qdb_entry_first(qdb_t *db);
qdb_entry_t *qdb_entry_next(qdb_t *db, qdb_entry_t **cursor);
uint32_t qdb_dir_count(const qdb_t *db);
uint32_t qdb_entry_count_type(const qdb_t *db, uint32_t type);
uint32_t qdb_entry_total_count(const qdb_t *db, uint32_t type);
uint32_t qdb_created(const qdb_t *db);
uint32_t qdb_modified(const qdb_t *db);
int qdb_entry_clear(qdb_t *db, qdb_entry_t *entry);

// Reads and writes refuse ranges beyond the data size with 87 (a write may
// start at the data size: it appends). Element operations, and writes to an
// entry with elements, give 13 when the entry's element count disagrees
// with its size and element size (a damaged directory); qdb_append_element
// gives 13 when an existing entry's element size is not elem_size. Nothing
// is read or written then.
// Whether an entry's element count agrees with its size and element size,
// so that count x element size bytes can be taken as its elements.
bool qdb_entry_elements_fit(const qdb_entry_t *entry);
int qdb_read(qdb_t *db, const qdb_entry_t *entry, uint32_t address, uint32_t size, void *dst);
// The same bytes where the block pool holds them, without a copy: fn gets
// them in order, a block's part at a time, and returns 0 to go on (else its
// code ends the walk and is given back). The bytes are valid during the
// call only, and fn must not use the handle. Long ranges are read this way
// at the cost of the blocks, not of a copy of their bytes.
using qdb_span_fn = int (*)(void *context, const uint8_t *data, uint32_t length);
int qdb_read_spans(qdb_t *db, const qdb_entry_t *entry, uint32_t address, uint32_t size, qdb_span_fn fn,
                   void *context);
int qdb_read_entry(qdb_t *db, const qdb_entry_t *entry, uint32_t address, uint32_t size, void *dst);
int qdb_write(qdb_t *db, qdb_entry_t *entry, uint32_t address, uint32_t size, const void *src);
int qdb_read_element(qdb_t *db, const qdb_entry_t *entry, uint32_t index, void *dst);
int qdb_write_element(qdb_t *db, qdb_entry_t *entry, uint32_t index, const void *src);
int qdb_append_element(qdb_t *db, qdb_entry_t **slot, uint32_t type, const char *name,
                       uint32_t elem_size, const void *src);

// Handle lock, then (with a file) the lock of the file's whole region
// against other processes; the outermost qdb_lock re-reads the header and
// the directory, which another process may have changed, and starts a
// batch. The outermost qdb_unlock writes the batch and gives its error.
int qdb_lock(qdb_t *db);
int qdb_unlock(qdb_t *db);
