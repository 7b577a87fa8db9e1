/*
 * Translates the header and directory entries between their structs and their fixed byte layout,
 * and derives the sizes that follow from a version, check kind and block size. Writing goes from
 * struct to plain body, then check value, then cipher; qdb_header_load takes the same steps
 * backwards and decides whether a failure means damage or a wrong password. The offsets in each
 * encode function and its decode counterpart must change together, since nothing else ties them to
 * each other.
 */
#include "common/qdb/qdb_format.h"

#include <algorithm>
#include <cstring>

#include "common/err.h"

const uint8_t qdb_key_check[8] = {'Q', 'D', 'B', 'K', 0x5A, 0xC3, 0x96, 0x3C};

// The buffer is cleared first and the strings are copied only up to their NUL, so bytes left
// behind a terminator in memory do not reach the file. A name that fills its whole field is stored
// without a NUL. index is not stored.
void qdb_entry_encode(const qdb_entry_t *e, uint8_t out[QDB_ENTRY_SIZE]) {
    std::memset(out, 0, QDB_ENTRY_SIZE);
    qdb_put32(out + 0, e->reserved0);
    qdb_put32(out + 4, e->entry_size);
    qdb_put32(out + 8, e->type);
    std::memcpy(out + 12, e->name, strnlen(e->name, QDB_NAME_SIZE));
    std::memcpy(out + 94, e->text, strnlen(e->text, QDB_NAME_SIZE));
    qdb_put32(out + 176, e->count);
    qdb_put32(out + 180, e->elem_size);
    qdb_put32(out + 184, e->user);
    qdb_put32(out + 188, e->reserved1);
    qdb_put32(out + 192, e->reserved2);
    qdb_put32(out + 196, e->size);
    for (int i = 0; i < 4; i++) qdb_put32(out + 200 + 4 * i, e->blocks[i]);
}

void qdb_entry_decode(const uint8_t in[QDB_ENTRY_SIZE], qdb_entry_t *e) {
    e->reserved0 = qdb_get32(in + 0);
    e->entry_size = qdb_get32(in + 4);
    e->type = qdb_get32(in + 8);
    std::memcpy(e->name, in + 12, QDB_NAME_SIZE);
    // The stored field may have no NUL, so the struct keeps one byte more than the file for it.
    e->name[QDB_NAME_SIZE] = 0;
    std::memcpy(e->text, in + 94, QDB_NAME_SIZE);
    e->text[QDB_NAME_SIZE] = 0;
    e->count = qdb_get32(in + 176);
    e->elem_size = qdb_get32(in + 180);
    e->user = qdb_get32(in + 184);
    e->reserved1 = qdb_get32(in + 188);
    e->reserved2 = qdb_get32(in + 192);
    e->size = qdb_get32(in + 196);
    for (int i = 0; i < 4; i++) e->blocks[i] = qdb_get32(in + 200 + 4 * i);
}

// Counts n data blocks, then the pointer blocks of each level that n reaches; size 0 gives 0. With
// payload 60, t 15 and size 1000, n is 17: one direct block and 15 under the single-indirect block
// leave m = 1 for the double-indirect level. The total is 17 + 1 + (1 + 1) = 20.
uint64_t qdb_blocks_for(uint64_t payload, uint64_t t, uint64_t size) {
    uint64_t n = (size + payload - 1) / payload;
    uint64_t total = n;
    if (n > 1) total += 1;
    if (n > 1 + t) {
        uint64_t m = std::min(n - 1 - t, t * t);
        total += 1 + (m + t - 1) / t;
    }
    // The triple-indirect level adds its root, one middle block per t * t data blocks and one
    // lowest block per t, both rounded up.
    if (n > 1 + t + t * t) {
        uint64_t m = n - 1 - t - t * t;
        total += 1 + (m + t * t - 1) / (t * t) + (m + t - 1) / t;
    }
    return total;
}

// All arguments are checked before the first write to g, so a refused call leaves it as it was.
int qdb_geometry(uint32_t version, uint32_t check_kind, uint32_t block_size, qdb_geometry_t *g) {
    if (version != 1 && version != 2) return ERR_INVALID_PARAMETER;
    int c = qdb_check_size(check_kind);
    if (c < 0) return ERR_INVALID_PARAMETER;
    if (block_size < QDB_BLOCK_MIN || block_size > QDB_BLOCK_MAX) return ERR_INVALID_PARAMETER;
    g->body = version == 1 ? QDB_BODY_V1 : QDB_BODY_V2;
    g->check = static_cast<uint32_t>(c);
    g->block = block_size;
    uint32_t raw = static_cast<uint32_t>(QDB_PREFIX_SIZE) + g->check + g->body + g->check;
    // Rounds up to whole blocks: version 2 with an 16-byte check value gives raw = 16 + 16 + 264 +
    // 16 = 312, which becomes 320 with 64-byte blocks.
    g->header = (raw + block_size - 1) / block_size * block_size;
    g->payload = block_size - g->check;
    g->slots = g->payload / 4;
    // Data sizes are 32-bit: the limits saturate just above that.
    const uint64_t cap = uint64_t{1} << 32;
    uint64_t reach = 1;  // t^level
    uint64_t total = 0;  // 1 + t + ... + t^level
    // limit[level] is the largest data size reachable with that many levels of indirection. Growth
    // of reach stops once it passes cap and total is cut back to cap, which keeps the products
    // within 64 bits even for the largest block size.
    for (int level = 0; level < 4; level++) {
        total += reach;
        uint64_t limit = total * g->payload;
        g->limit[level] = limit > cap ? cap : limit;
        if (reach < cap) reach *= g->slots;
        if (total > cap) total = cap;
    }
    return 0;
}

namespace {

void prefix_encode(const qdb_prefix_t *p, uint8_t out[QDB_PREFIX_SIZE]) {
    std::memcpy(out, p->magic, 4);
    qdb_put32(out + 4, p->version);
    qdb_put32(out + 8, p->check_kind);
    qdb_put32(out + 12, p->cipher_kind);
}

}  // namespace

void qdb_header_body(const qdb_header_t *h, const qdb_entry_t *dir, uint32_t body, uint8_t *out) {
    std::memset(out, 0, body);
    // Writes the pattern the header carries, not qdb_key_check, so a file loaded with another
    // known pattern keeps its own.
    std::memcpy(out, h->key_check, 8);
    qdb_put32(out + 8, h->created);
    qdb_put32(out + 12, h->modified);
    qdb_put32(out + 16, h->block_size);
    qdb_put32(out + 20, h->free_head);
    qdb_entry_encode(dir, out + 24);
    std::memcpy(out + 240, h->reserved, 20);
    if (body == QDB_BODY_V2) qdb_put32(out + 260, h->free_count);
}

namespace {

void body_decode(const uint8_t *in, uint32_t body, qdb_header_t *h) {
    std::memcpy(h->key_check, in, 8);
    h->created = qdb_get32(in + 8);
    h->modified = qdb_get32(in + 12);
    h->block_size = qdb_get32(in + 16);
    h->free_head = qdb_get32(in + 20);
    qdb_entry_decode(in + 24, &h->dir);
    // qdb_entry_decode leaves index alone, so it has to be set here.
    h->dir.index = QDB_DIR_INDEX;
    std::memcpy(h->reserved, in + 240, 20);
    h->free_count = body == QDB_BODY_V2 ? qdb_get32(in + 260) : 0;
}

}  // namespace

// The prefix and its check value stay plain, because a reader needs the kinds in them before it
// can derive a key. The body's check value is computed over the plain bytes and then enciphered
// together with them, so the order of the last three calls matters. out must hold g->header bytes.
void qdb_header_image(const qdb_prefix_t *prefix, const qdb_header_t *header,
                      const qdb_entry_t *dir, const qdb_geometry_t *g, const qdb_cipher_t *cipher,
                      uint8_t *out) {
    std::memset(out, 0, g->header);
    prefix_encode(prefix, out);
    uint8_t *p = out + QDB_PREFIX_SIZE;
    qdb_check_compute(prefix->check_kind, out, QDB_PREFIX_SIZE, p);
    uint8_t *body = p + g->check;
    qdb_header_body(header, dir, g->body, body);
    qdb_check_compute(prefix->check_kind, body, g->body, body + g->body);
    qdb_cipher_run(cipher, 1, body, body, g->body + g->check);
}

namespace {

bool known_key_check(const uint8_t *pattern, const qdb_key_checks_t *known) {
    if (std::memcmp(pattern, qdb_key_check, 8) == 0) return true;
    for (uint32_t i = 0; known != nullptr && i < known->count; i++) {
        if (std::memcmp(pattern, known->patterns + 8 * size_t{i}, 8) == 0) return true;
    }
    return false;
}

// Whether a deciphered body holds a header this format can have: what a
// wrong key leaves is noise, which fails these by far more than the 64
// bits a key-check pattern would have proved.
bool header_consistent(const qdb_prefix_t &p, const qdb_header_t &h) {
    qdb_geometry_t g;
    if (qdb_geometry(p.version, p.check_kind, h.block_size, &g) != 0) return false;
    // An offset is either 0, for no block, or the start of a block behind the header. With header
    // 320 and block 64, 384 passes and 400 fails, as 80 is no multiple of 64.
    auto block = [&g](uint32_t offset) { return offset == 0 || (offset >= g.header && (offset - g.header) % g.block == 0); };
    const qdb_entry_t &d = h.dir;
    if (d.reserved0 != 0 || d.entry_size != QDB_ENTRY_SIZE || d.type != 0) return false;
    // The product is taken in 64 bits, so a huge count cannot wrap round to match size.
    if (uint64_t{d.count} * QDB_ENTRY_SIZE != d.size) return false;
    for (uint32_t b : d.blocks) {
        if (!block(b)) return false;
    }
    if (!block(h.free_head)) return false;
    // Only version 2 stores the number of free blocks, so only there can it be held against the
    // list head.
    if (p.version == 2 && (h.free_head == 0) != (h.free_count == 0)) return false;
    return true;
}

}  // namespace

// Reads the prefix first, since it determines the size of the rest and the cipher, then reads the
// whole header again in one piece. The output arguments are written only on the way to success; on
// an error they keep their old contents.
int qdb_header_load(qdb_read_fn read_at, void *context, const char *password,
                    const qdb_cipher_t *cipher, qdb_cipher_t *cipher_out, qdb_prefix_t *prefix,
                    qdb_header_t *header, qdb_geometry_t *g, const qdb_key_checks_t *known) {
    uint8_t raw[QDB_PREFIX_SIZE];
    size_t got = 0;
    int rc = read_at(context, 0, raw, sizeof raw, &got);
    if (rc != 0) return rc;
    if (got < sizeof raw || std::memcmp(raw, "QDB3", 4) != 0) return ERR_BADDB;
    qdb_prefix_t p;
    std::memcpy(p.magic, raw, 4);
    p.version = qdb_get32(raw + 4);
    p.check_kind = qdb_get32(raw + 8);
    p.cipher_kind = qdb_get32(raw + 12);
    if (p.version != 1 && p.version != 2) return ERR_INVALID_DATA;
    int c = qdb_check_size(p.check_kind);
    if (c < 0 || p.cipher_kind >= QDB_CIPHER_KINDS) return ERR_INVALID_DATA;
    uint32_t body = p.version == 1 ? QDB_BODY_V1 : QDB_BODY_V2;

    // Stays zeroed when the caller passes a cipher, so the cleanup below concerns only a key
    // derived here.
    qdb_cipher_t derived{};
    if (cipher == nullptr) {
        if (p.cipher_kind != 0 && password == nullptr) return ERR_INVALID_PASSWORD;
        rc = qdb_cipher_init(&derived, p.cipher_kind, password);
        if (rc != 0) return rc;
        cipher = &derived;
    } else if (cipher->kind != p.cipher_kind) {
        return ERR_INVALID_DATA;
    }

    size_t total = QDB_PREFIX_SIZE + 2 * static_cast<size_t>(c) + body;
    // Sized for the longest check value and the larger body, so total fits for both versions.
    uint8_t area[QDB_PREFIX_SIZE + 2 * QDB_CHECK_MAX + QDB_BODY_V2];
    rc = read_at(context, 0, area, total, &got);
    if (rc == 0 && got < total) rc = ERR_INVALID_DATA;
    uint8_t *check = area + QDB_PREFIX_SIZE;
    uint8_t *plain = check + c;
    if (rc == 0 && !qdb_check_verify(p.check_kind, area, QDB_PREFIX_SIZE, check)) {
        rc = ERR_INVALID_DATA;
    }
    qdb_header_t h;
    if (rc == 0) {
        qdb_cipher_run(cipher, 0, plain, plain, body + static_cast<size_t>(c));
        body_decode(plain, body, &h);
        const bool proved = known_key_check(plain, known);
        // Behind an unknown pattern a wrong key shows as a bad check value
        // or an inconsistent header; without a cipher either is damage.
        const int refused = proved || p.cipher_kind == 0 ? ERR_INVALID_DATA : ERR_INVALID_PASSWORD;
        // Check kind 0 verifies whatever the bytes are, so there header_consistent is what exposes
        // a wrong password. A known pattern already proves the key and skips that test.
        if (!qdb_check_verify(p.check_kind, plain, body, plain + body)) {
            rc = refused;
        } else if (!proved && !header_consistent(p, h)) {
            rc = refused;
        }
    }
    // This can fail only behind a known pattern, as header_consistent has already tried the same
    // geometry for the others.
    if (rc == 0) {
        // A block size the format cannot hold is damage, not a bad argument.
        if (qdb_geometry(p.version, p.check_kind, h.block_size, g) != 0) rc = ERR_INVALID_DATA;
    }
    std::memset(area, 0, sizeof area);
    if (rc != 0) {
        qdb_cipher_free(&derived);
        return rc;
    }
    *prefix = p;
    *header = h;
    // The key schedule passes to the caller, who must free it with qdb_cipher_free; without
    // cipher_out it is freed here.
    if (cipher_out != nullptr) {
        *cipher_out = derived;
    } else {
        qdb_cipher_free(&derived);
    }
    return 0;
}
