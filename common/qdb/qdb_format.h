// The qdb file layout. All integers are unsigned 32-bit little-endian.
//
//   0        16   prefix: "QDB3", version (1 or 2), check kind, cipher kind
//   16       c    check value of the prefix
//   16+c     B    header body (260 bytes in version 1, 264 in version 2)
//   16+c+B   c    check value of the plain body; body and check value are
//                 enciphered as one run
//   ...           zero bytes up to H, the header area rounded up to S
//   H ...    S    blocks: P = S - c bytes of payload, then its check value;
//                 enciphered as one run each
//
// Header body: key-check pattern (8), created (4), modified (4), block size
// S (4), free-list head (4), the directory's own entry (216), reserved (20),
// and in version 2 the number of free blocks (4).
//
// Entry (216): reserved (4), entry size 216 (4), type (4), name (82), text
// (82), element count (4), element size (4), user value (4), reserved (8),
// data size (4), direct, single-, double- and triple-indirect block (4 each).
// A pointer block holds P / 4 block offsets; a free block holds the offset
// of the next free block in its first four bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/qdb/qdb.h"
#include "common/qdb/qdb_check.h"

constexpr size_t QDB_PREFIX_SIZE = 16;
constexpr uint32_t QDB_BODY_V1 = 260;
constexpr uint32_t QDB_BODY_V2 = 264;
constexpr uint32_t QDB_BLOCK_MIN = 64;
constexpr uint32_t QDB_BLOCK_MAX = 0x10000;

// The key-check pattern, the same in every file.
extern const uint8_t qdb_key_check[8];

inline uint32_t qdb_get32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline void qdb_put32(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

void qdb_entry_encode(const qdb_entry_t *entry, uint8_t out[QDB_ENTRY_SIZE]);
// Keeps entry->index.
void qdb_entry_decode(const uint8_t in[QDB_ENTRY_SIZE], qdb_entry_t *entry);

// Sizes that follow from a prefix and a block size.
struct qdb_geometry_t {
    uint32_t body;      // B
    uint32_t check;     // c
    uint32_t header;    // H
    uint32_t block;     // S
    uint32_t payload;   // P
    uint32_t slots;     // t
    uint64_t limit[4];  // L1 .. L4, capped at 2^32
};

// The data and pointer blocks an entry of size bytes occupies, with the
// given payload and slots per pointer block.
uint64_t qdb_blocks_for(uint64_t payload, uint64_t slots, uint64_t size);

// 87 for a version, check kind or block size outside what the format allows.
int qdb_geometry(uint32_t version, uint32_t check_kind, uint32_t block_size, qdb_geometry_t *g);

// The plain header body (B bytes) with dir in place of header->dir.
void qdb_header_body(const qdb_header_t *header, const qdb_entry_t *dir, uint32_t body, uint8_t *out);

// The H-byte file image of the header, with dir in place of header->dir.
void qdb_header_image(const qdb_prefix_t *prefix, const qdb_header_t *header,
                      const qdb_entry_t *dir, const qdb_geometry_t *g, const qdb_cipher_t *cipher,
                      uint8_t *out);

// Key-check patterns that prove a password besides this system's own.
struct qdb_key_checks_t {
    const uint8_t *patterns;  // 8 bytes each
    uint32_t count;
};

// Reads and verifies a header through read_at (which gives 0, or an error,
// and the number of bytes it got). With a cipher given, that key is used
// and password is ignored; otherwise the key is derived into *cipher_out.
// A header whose pattern is neither this system's nor one of known (which
// may be NULL) must be consistent in itself: without a cipher it is taken
// as another program's file, with one a failure means a wrong password.
typedef int (*qdb_read_fn)(void *context, uint64_t offset, void *dst, size_t size, size_t *got);
int qdb_header_load(qdb_read_fn read_at, void *context, const char *password,
                    const qdb_cipher_t *cipher, qdb_cipher_t *cipher_out, qdb_prefix_t *prefix,
                    qdb_header_t *header, qdb_geometry_t *g, const qdb_key_checks_t *known);
