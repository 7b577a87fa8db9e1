// The qdb engine: open and close, the directory, entry data, commits,
// batches and locking. Numbers in brackets cite the write rules of
// README.md.
#include "common/qdb/qdb.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/cstr.h"
#include "common/err.h"
#include "common/qdb/qdb_block.h"

namespace {

constexpr uint32_t kDefaultLockWaitMs = 10000;
constexpr off_t kRegionLength = 0x7FFFFFFF;
constexpr uint32_t kCountField = 176;   // an entry's element count, then 16 bytes later
constexpr uint32_t kFieldsEnd = 200;    // its data size; both end here

bool owns(const qdb_t *db, const qdb_entry_t *e) {
    const qdb_impl *im = db->impl;
    return im != nullptr && e != nullptr && e->index < im->dir_count &&
           &im->slots[e->index]->entry == e;
}

// The end of the blocks in a file of the given length: a torn tail counts
// as a whole block, so new blocks stay aligned.
uint64_t end_of(const qdb_impl *im, uint64_t length) {
    const uint64_t h = im->g.header;
    const uint64_t s = im->g.block;
    if (length <= h) return h;
    return h + (length - h + s - 1) / s * s;
}

int file_end(qdb_t *db) {
    struct stat st;
    if (fstat(db->impl->fd, &st) != 0) return err_from_errno(errno);
    db->end = end_of(db->impl, static_cast<uint64_t>(st.st_size));
    return 0;
}

uint64_t file_blocks(const qdb_t *db) { return (db->end - db->impl->g.header) / db->impl->g.block; }

int read_data(qdb_t *db, const qdb_entry_t *e, uint32_t address, uint32_t size, void *dst) {
    if (uint64_t{address} + size > e->size) return ERR_INVALID_PARAMETER;
    uint8_t *out = static_cast<uint8_t *>(dst);
    uint32_t payload = db->impl->g.payload;
    while (size > 0) {
        uint32_t block = 0;
        uint32_t in = 0;
        int rc = qdb_map(db, e, address, &block, &in);
        if (rc != 0) return rc;
        uint32_t n = std::min(size, payload - in);
        rc = qdb_block_read(db, block + in, n, out);
        if (rc != 0) return rc;
        address += n;
        out += n;
        size -= n;
    }
    return 0;
}

int read_spans(qdb_t *db, const qdb_entry_t *e, uint32_t address, uint32_t size, qdb_span_fn fn, void *context) {
    if (uint64_t{address} + size > e->size) return ERR_INVALID_PARAMETER;
    const uint32_t payload = db->impl->g.payload;
    while (size > 0) {
        uint32_t block = 0;
        uint32_t in = 0;
        int rc = qdb_map(db, e, address, &block, &in);
        if (rc != 0) return rc;
        const uint32_t n = std::min(size, payload - in);
        const uint8_t *data = nullptr;
        rc = qdb_block_view(db, block + in, n, &data);
        if (rc == 0) rc = fn(context, data, n);
        if (rc != 0) return rc;
        address += n;
        size -= n;
    }
    return 0;
}

int read_slot(qdb_t *db, uint32_t pointer_block, uint64_t i, uint32_t *value) {
    if (!qdb_block_valid(db, pointer_block) || i >= db->impl->g.slots) return ERR_INVALID_DATA;
    uint8_t raw[4];
    int rc = qdb_block_read(db, pointer_block + static_cast<uint32_t>(4 * i), 4, raw);
    if (rc == 0) *value = qdb_get32(raw);
    return rc;
}

int write_slot(qdb_t *db, uint32_t pointer_block, uint64_t i, uint32_t value) {
    if (!qdb_block_valid(db, pointer_block) || i >= db->impl->g.slots) return ERR_INVALID_DATA;
    uint8_t raw[4];
    qdb_put32(raw, value);
    return qdb_block_write(db, pointer_block + static_cast<uint32_t>(4 * i), 4, raw);
}

// A new pointer block whose first slot holds value.
int new_pointer_block(qdb_t *db, uint32_t value, uint32_t *block) {
    int rc = qdb_block_new(db, block);
    if (rc == 0) rc = write_slot(db, *block, 0, value);
    return rc;
}

// Adds data block number n (the next one) to an entry, with len bytes at
// its start. Built from the bottom up, every new block before the block
// that points to it; the entry's own offsets change last [1].
int append_block(qdb_t *db, qdb_entry_t *e, uint64_t n, const uint8_t *src, uint32_t len) {
    const uint64_t t = db->impl->g.slots;
    uint32_t d = 0;
    int rc = qdb_block_new(db, &d);
    if (rc == 0) rc = qdb_block_write(db, d, len, src);
    if (rc != 0) return rc;
    if (n == 0) {
        e->blocks[0] = d;
        return 0;
    }
    uint64_t m = n - 1;
    if (m < t) {
        if (m > 0) return write_slot(db, e->blocks[1], m, d);
        uint32_t top = 0;
        rc = new_pointer_block(db, d, &top);
        if (rc == 0) e->blocks[1] = top;
        return rc;
    }
    m -= t;
    if (m < t * t) {
        uint64_t i1 = m / t;
        uint64_t i0 = m % t;
        uint32_t mid = 0;
        if (i0 != 0) {
            rc = read_slot(db, e->blocks[2], i1, &mid);
            return rc != 0 ? rc : write_slot(db, mid, i0, d);
        }
        rc = new_pointer_block(db, d, &mid);
        if (rc != 0) return rc;
        if (i1 > 0) return write_slot(db, e->blocks[2], i1, mid);
        uint32_t top = 0;
        rc = new_pointer_block(db, mid, &top);
        if (rc == 0) e->blocks[2] = top;
        return rc;
    }
    m -= t * t;
    uint64_t i2 = m / (t * t);
    uint64_t i1 = (m / t) % t;
    uint64_t i0 = m % t;
    uint32_t mid = 0;
    uint32_t low = 0;
    if (i0 != 0) {
        rc = read_slot(db, e->blocks[3], i2, &mid);
        if (rc == 0) rc = read_slot(db, mid, i1, &low);
        return rc != 0 ? rc : write_slot(db, low, i0, d);
    }
    rc = new_pointer_block(db, d, &low);
    if (rc != 0) return rc;
    if (i1 != 0) {
        rc = read_slot(db, e->blocks[3], i2, &mid);
        return rc != 0 ? rc : write_slot(db, mid, i1, low);
    }
    rc = new_pointer_block(db, low, &mid);
    if (rc != 0) return rc;
    if (i2 > 0) return write_slot(db, e->blocks[3], i2, mid);
    uint32_t top = 0;
    rc = new_pointer_block(db, mid, &top);
    if (rc == 0) e->blocks[3] = top;
    return rc;
}

// Calls visit for every block an entry's data size reaches (data blocks
// and pointer blocks of all levels); stops at the first error.
template <class Visit>
int each_block(qdb_t *db, const qdb_entry_t *e, Visit visit) {
    const uint64_t t = db->impl->g.slots;
    // A pointer block and the first n blocks below it (n <= t^levels).
    auto walk = [&](auto &self, uint32_t pointer, uint64_t n, int levels) -> int {
        int rc = visit(pointer);
        uint64_t per = 1;
        for (int l = 1; l < levels; l++) per *= t;
        uint64_t slots = (n + per - 1) / per;
        for (uint64_t i = 0; rc == 0 && i < slots; i++) {
            uint32_t b = 0;
            rc = read_slot(db, pointer, i, &b);
            if (rc != 0) break;
            uint64_t below = std::min(per, n - i * per);
            rc = levels == 1 ? visit(b) : self(self, b, below, levels - 1);
        }
        return rc;
    };
    uint64_t n = (uint64_t{e->size} + db->impl->g.payload - 1) / db->impl->g.payload;
    int rc = 0;
    if (n > 0) rc = visit(e->blocks[0]);
    uint64_t rest = n > 0 ? n - 1 : 0;
    uint64_t span = t;
    for (int level = 1; rc == 0 && level < 4 && rest > 0; level++) {
        uint64_t here = std::min(rest, span);
        rc = walk(walk, e->blocks[level], here, level);
        rest -= here;
        span *= t;
    }
    return rc;
}

// Writes an entry's 216 bytes into the directory. An entry may straddle
// directory blocks; the order of the writes keeps a half-done update
// harmless: growing, the later blocks (block offsets) go first, so the size
// only grows once the blocks are linked; shrinking, the earlier block (the
// size) goes first [4].
int store_entry(qdb_t *db, const qdb_entry_t *e, bool grow) {
    uint8_t raw[QDB_ENTRY_SIZE];
    qdb_entry_encode(e, raw);
    const qdb_entry_t *dir = &db->header.dir;
    uint32_t address = e->index * QDB_ENTRY_SIZE;
    struct Piece {
        uint32_t offset;
        uint32_t length;
        uint32_t at;
    };
    Piece pieces[QDB_ENTRY_SIZE / (QDB_BLOCK_MIN - QDB_CHECK_MAX) + 2];
    int count = 0;
    uint32_t done = 0;
    while (done < QDB_ENTRY_SIZE) {
        uint32_t block = 0;
        uint32_t in = 0;
        int rc = qdb_map(db, dir, address + done, &block, &in);
        if (rc != 0) return rc;
        uint32_t n = std::min(QDB_ENTRY_SIZE - done, db->impl->g.payload - in);
        pieces[count++] = {block + in, n, done};
        done += n;
    }
    for (int k = 0; k < count; k++) {
        const Piece &p = pieces[grow ? count - 1 - k : k];
        int rc = qdb_block_write(db, p.offset, p.length, raw + p.at);
        if (rc != 0) return rc;
    }
    return 0;
}

// The count and size fields of an entry lie in two directory blocks: no
// single block write changes both.
bool fields_straddle(const qdb_t *db, uint32_t index) {
    uint64_t at = uint64_t{index} * QDB_ENTRY_SIZE + kCountField;
    uint32_t payload = db->impl->g.payload;
    return at / payload != (at + (kFieldsEnd - kCountField) - 1) / payload;
}

// An intent names such an entry with its size before and after the store.
// It lives in the header's reserved bytes only between the header written
// before the entry is stored and the next one, which zeroes them again [5].
constexpr uint32_t kIntentMark = 0x315A4451;  // "QDZ1"
constexpr uint32_t kIntentSeal = 0xA5C3A5C3;

void set_intent(qdb_t *db, uint32_t index, uint32_t old_size, uint32_t new_size) {
    uint8_t *r = db->header.reserved;
    qdb_put32(r, kIntentMark);
    qdb_put32(r + 4, index);
    qdb_put32(r + 8, old_size);
    qdb_put32(r + 12, new_size);
    qdb_put32(r + 16, index ^ old_size ^ new_size ^ kIntentSeal);
}

bool get_intent(const qdb_t *db, uint32_t *index, uint32_t *old_size, uint32_t *new_size) {
    const uint8_t *r = db->header.reserved;
    if (qdb_get32(r) != kIntentMark) return false;
    *index = qdb_get32(r + 4);
    *old_size = qdb_get32(r + 8);
    *new_size = qdb_get32(r + 12);
    return qdb_get32(r + 16) == (*index ^ *old_size ^ *new_size ^ kIntentSeal);
}

// The entry is stored with the next commit.
void touch(qdb_t *db, qdb_entry_t *e) {
    qdb_slot_t *slot = qdb_slot_of(e);
    if (slot->dirty) return;
    slot->dirty = true;
    slot->dirty_next = db->impl->dirty_entries;
    db->impl->dirty_entries = slot;
}

// Brings the file up to the handle: the changed blocks first, then the
// entries that now point to them, then the header with the directory's own
// entry and the free list [4]; an entry whose count and size straddle two
// directory blocks is stored under an intent [5]. A database in memory only
// stores its entries.
int commit(qdb_t *db) {
    qdb_impl *im = db->impl;
    if (!im->writable) return 0;
    if (!im->changed && im->pool.dirty_count == 0 && im->dirty_entries == nullptr) return 0;
    int rc = qdb_blocks_write_dirty(db);
    if (rc != 0) return rc;
    im->write_through = true;
    while (rc == 0 && im->dirty_entries != nullptr) {
        qdb_slot_t *slot = im->dirty_entries;
        qdb_entry_t *e = &slot->entry;
        bool grow = e->size >= slot->committed_size;
        if (im->fd >= 0 && e->size != slot->committed_size && fields_straddle(db, e->index)) {
            set_intent(db, e->index, slot->committed_size, e->size);
            rc = qdb_header_write(db, &im->dir_committed);
        }
        if (rc == 0) rc = store_entry(db, e, grow);
        if (rc != 0) break;
        slot->committed_size = e->size;
        slot->dirty = false;
        im->dirty_entries = slot->dirty_next;
    }
    im->write_through = false;
    std::memset(db->header.reserved, 0, sizeof db->header.reserved);
    if (rc == 0) rc = qdb_header_update(db);
    if (rc == 0) im->changed = false;
    return rc;
}

// After a store cut short between the directory blocks of an entry's count
// and size: a size that is neither the old nor the new one goes back to the
// old one, whose data and block offsets are all on disk, and the count
// follows the size. The intent is then cleared from the file [5].
int recover_intent(qdb_t *db) {
    uint32_t index = 0;
    uint32_t old_size = 0;
    uint32_t new_size = 0;
    if (!get_intent(db, &index, &old_size, &new_size)) return 0;
    qdb_impl *im = db->impl;
    if (index < im->dir_count) {
        qdb_slot_t *slot = im->slots[index];
        qdb_entry_t *e = &slot->entry;
        uint64_t need = (uint64_t{old_size} + im->g.payload - 1) / im->g.payload;
        bool fits = old_size <= im->g.limit[3] && need <= file_blocks(db);
        if (e->size != old_size && e->size != new_size && fits) e->size = old_size;
        if (e->elem_size != 0) e->count = e->size / e->elem_size;
        slot->committed_size = e->size;
        if (im->writable) {
            im->write_through = true;
            int rc = store_entry(db, e, false);
            im->write_through = false;
            if (rc != 0) return rc;
        }
    }
    if (!im->writable) return 0;
    std::memset(db->header.reserved, 0, sizeof db->header.reserved);
    return qdb_header_update(db);
}

// Room for n slots in the directory copy.
int reserve_slots(qdb_impl *im, uint32_t n) {
    if (n <= im->slot_capacity) return 0;
    uint32_t capacity = std::max<uint32_t>({16, n, im->slot_capacity * 2});
    auto *slots = static_cast<qdb_slot_t **>(qdb_io_alloc(im->io, sizeof(qdb_slot_t *) * capacity));
    if (slots == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    if (im->slot_count > 0) std::memcpy(slots, im->slots, sizeof(qdb_slot_t *) * im->slot_count);
    qdb_io_release(im->io, im->slots);
    im->slots = slots;
    im->slot_capacity = capacity;
    return 0;
}

qdb_slot_t *new_slot(qdb_impl *im) {
    auto *slot = static_cast<qdb_slot_t *>(qdb_io_alloc(im->io, sizeof(qdb_slot_t)));
    if (slot != nullptr) {
        std::memset(slot, 0, sizeof *slot);
        slot->entry.index = QDB_DIR_INDEX - 1;
    }
    return slot;
}

// Fills the directory copy from the file. Entries already handed out keep
// their addresses and are updated in place; nothing stays to be stored.
int load_directory(qdb_t *db) {
    qdb_impl *im = db->impl;
    qdb_forget_maps(im);
    const qdb_entry_t &dir = db->header.dir;
    im->dirty_entries = nullptr;
    for (uint32_t i = 0; i < im->slot_count; i++) im->slots[i]->dirty = false;
    if (uint64_t{dir.count} * QDB_ENTRY_SIZE != dir.size) return ERR_INVALID_DATA;
    uint64_t blocks = (uint64_t{dir.size} + im->g.payload - 1) / im->g.payload;
    if (blocks > file_blocks(db)) return ERR_INVALID_DATA;
    int rc = reserve_slots(im, dir.count);
    while (rc == 0 && im->slot_count < dir.count) {
        qdb_slot_t *slot = new_slot(im);
        if (slot == nullptr) rc = ERR_NOT_ENOUGH_MEMORY;
        else im->slots[im->slot_count++] = slot;
    }
    // Entries beyond a shorter directory (a replaced file) stay allocated
    // for their holders but are no longer found.
    uint32_t loaded = 0;
    for (; rc == 0 && loaded < dir.count; loaded++) {
        uint8_t raw[QDB_ENTRY_SIZE];
        rc = read_data(db, &dir, loaded * QDB_ENTRY_SIZE, QDB_ENTRY_SIZE, raw);
        if (rc != 0) break;
        qdb_slot_t *slot = im->slots[loaded];
        qdb_entry_decode(raw, &slot->entry);
        slot->entry.index = loaded;
        slot->committed_size = slot->entry.size;
    }
    for (uint32_t i = loaded; i < im->slot_count; i++) im->slots[i]->entry.index = QDB_DIR_INDEX - 1;
    im->dir_count = loaded;
    return rc;
}

// A size the file cannot hold is damage: callers size their buffers by it.
// Every block has one owner, so the entries together (the directory too)
// claim at most the blocks the file holds; entries that share blocks would
// make a small file read as a huge one.
int check_entry_sizes(const qdb_t *db) {
    const qdb_impl *im = db->impl;
    const uint64_t limit = file_blocks(db);
    uint64_t claimed = qdb_blocks_for(im->g.payload, im->g.slots, db->header.dir.size);
    for (uint32_t i = 0; i < im->dir_count; i++) {
        const qdb_entry_t *e = &im->slots[i]->entry;
        uint64_t need = (uint64_t{e->size} + im->g.payload - 1) / im->g.payload;
        if (e->size > im->g.limit[3] || need > limit) return ERR_INVALID_DATA;
        claimed += qdb_blocks_for(im->g.payload, im->g.slots, e->size);
        if (claimed > limit) return ERR_INVALID_DATA;
    }
    return 0;
}

// Walks the block tree of the directory and of every entry once: a block
// reached twice (two entries, or one entry at two places) is damage, since
// a write through one owner would change the other's data and a clear
// would free the block twice.
int check_block_owners(qdb_t *db) {
    qdb_impl *im = db->impl;
    const uint64_t blocks = file_blocks(db);
    const size_t words = static_cast<size_t>((blocks + 63) / 64);
    auto *seen = static_cast<uint64_t *>(qdb_io_alloc(im->io, sizeof(uint64_t) * std::max<size_t>(1, words)));
    if (seen == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    std::memset(seen, 0, sizeof(uint64_t) * words);
    auto own = [&](uint32_t b) -> int {
        if (!qdb_block_valid(db, b)) return ERR_INVALID_DATA;
        const uint64_t n = (b - im->g.header) / im->g.block;
        const uint64_t bit = uint64_t{1} << (n % 64);
        if ((seen[n / 64] & bit) != 0) return ERR_INVALID_DATA;
        seen[n / 64] |= bit;
        return 0;
    };
    int rc = each_block(db, &db->header.dir, own);
    for (uint32_t i = 0; rc == 0 && i < im->dir_count; i++) rc = each_block(db, &im->slots[i]->entry, own);
    qdb_io_release(im->io, seen);
    return rc;
}

// Walks the free list once: a cycle or a wrong count would hand one block
// to two owners later.
int check_free_list(qdb_t *db) {
    uint64_t limit = file_blocks(db);
    uint64_t n = 0;
    uint32_t offset = db->header.free_head;
    while (offset != 0) {
        if (!qdb_block_valid(db, offset) || ++n > limit) return ERR_INVALID_DATA;
        uint8_t link[4];
        int rc = qdb_block_read(db, offset, 4, link);
        if (rc != 0) return rc;
        offset = qdb_get32(link);
    }
    if (db->prefix.version == 2 && n != db->header.free_count) return ERR_INVALID_DATA;
    return 0;
}

// Takes the handle back to what the file holds: header, directory and end
// from the file, every cached block forgotten. A failure before anything
// changed leaves the handle as it was; one after leaves it broken until a
// later reload succeeds.
int reload(qdb_t *db, bool check_free) {
    qdb_impl *im = db->impl;
    qdb_prefix_t prefix;
    qdb_header_t header;
    qdb_geometry_t g;
    // The file keeps the pattern it was opened with.
    const qdb_key_checks_t accepted{db->header.key_check, 1};
    int rc = qdb_header_load(qdb_read_at, db, nullptr, &im->cipher, nullptr, &prefix, &header, &g, &accepted);
    if (rc != 0) return rc;
    if (prefix.version != db->prefix.version || prefix.check_kind != db->prefix.check_kind ||
        g.block != im->g.block) {
        return ERR_INVALID_DATA;
    }
    check_free = check_free && (header.free_head != db->header.free_head ||
                                header.free_count != db->header.free_count);
    qdb_pool_forget(&im->pool);
    qdb_forget_maps(im);
    im->header_known = false;
    db->header = header;
    im->dir_committed = header.dir;
    rc = file_end(db);
    if (rc == 0) rc = load_directory(db);
    if (rc == 0) rc = recover_intent(db);
    if (rc == 0) rc = check_entry_sizes(db);
    if (rc == 0 && im->writable && check_free) rc = check_free_list(db);
    im->broken = rc;
    return rc;
}

// After a commit that failed, the file holds less than the handle: the
// handle goes back to the file [7]. Returns rc.
int abandon(qdb_t *db, int rc) {
    if (db->impl->fd >= 0) reload(db, true);
    return rc;
}

bool in_batch(const qdb_impl *im) { return im->region_depth > 0 && im->fd >= 0; }

// Ends an operation that changed the handle: outside a batch its changes
// go to the file now [6].
int end_op(qdb_t *db, int rc) {
    qdb_impl *im = db->impl;
    if (in_batch(im)) return rc;
    int crc = commit(db);
    if (crc != 0) abandon(db, crc);
    return rc != 0 ? rc : crc;
}

int write_data(qdb_t *db, qdb_entry_t *e, uint32_t address, uint32_t size, const void *src) {
    qdb_impl *im = db->impl;
    if (!im->writable) return ERR_ACCESS_DENIED;
    if (address > e->size) return ERR_INVALID_PARAMETER;
    uint64_t end = uint64_t{address} + size;
    if (end > im->g.limit[3] || end > UINT32_MAX) return ERR_INVALID_PARAMETER;
    const uint8_t *p = static_cast<const uint8_t *>(src);
    const uint32_t payload = im->g.payload;
    const uint32_t old_size = e->size;
    int rc = 0;
    while (size > 0) {
        uint32_t n;
        if (address < e->size || e->size % payload != 0) {
            uint32_t block = 0;
            uint32_t in = 0;
            rc = qdb_map(db, e, address, &block, &in);
            if (rc != 0) break;
            n = std::min(size, payload - in);
            rc = qdb_block_write(db, block + in, n, p);
        } else {
            n = std::min(size, payload);
            rc = append_block(db, e, address / payload, p, n);
        }
        if (rc != 0) break;
        address += n;
        p += n;
        size -= n;
        // The size only covers blocks that are linked: a failure further on
        // leaves a shorter entry, never one that points to nothing.
        if (address > e->size) e->size = address;
    }
    if (e != &db->header.dir && e->size != old_size) {
        if (e->elem_size != 0) e->count = e->size / e->elem_size;
        touch(db, e);
    }
    db->header.modified = qdb_io_now(im->io);
    im->changed = true;
    return rc;
}

// A new file's header goes to a file beside it that then replaces the path,
// so an existing file stays whole until the new one is complete. The new
// file keeps the mode of the one it replaces.
int create_file(qdb_t *db, const char *path, const struct stat *replaced) {
    qdb_impl *im = db->impl;
    char temp[QDB_PATH_MAX + 32];
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
        std::snprintf(temp, sizeof temp, "%s.tmp%d-%d", path, static_cast<int>(getpid()), attempt);
        fd = open(temp, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return err_from_errno(errno);
    }
    if (fd < 0) return ERR_ALREADY_EXISTS;
    im->fd = fd;
    int rc = 0;
    if (replaced != nullptr && fchmod(fd, replaced->st_mode & 07777) != 0) rc = err_from_errno(errno);
    if (rc == 0) rc = qdb_header_write(db, &db->header.dir);
    if (rc == 0) rc = qdb_io_sync(im->io, fd);
    if (rc == 0 && rename(temp, path) != 0) rc = err_from_errno(errno);
    if (rc != 0) {
        close(fd);
        im->fd = -1;
        unlink(temp);
    }
    return rc;
}

void new_header(qdb_t *db, const qdb_params_t *p) {
    std::memcpy(db->prefix.magic, "QDB3", 4);
    db->prefix.version = 2;
    db->prefix.check_kind = p->check_kind;
    db->prefix.cipher_kind = p->cipher_kind;
    qdb_header_t &h = db->header;
    std::memcpy(h.key_check, p->new_key_check != nullptr ? p->new_key_check : qdb_key_check, 8);
    h.created = h.modified = qdb_io_now(db->impl->io);
    h.block_size = p->block_size;
    h.dir.entry_size = QDB_ENTRY_SIZE;
    h.dir.index = QDB_DIR_INDEX;
}

int spill(void *db) { return qdb_blocks_write_dirty(static_cast<qdb_t *>(db)); }

// The pool and the buffers of an open handle.
int setup_buffers(qdb_t *db, const qdb_params_t *p, bool in_memory) {
    qdb_impl *im = db->impl;
    uint32_t s = im->g.block;
    int rc = qdb_pool_init(&im->pool, im->io, s, std::max(p->pool_chunk, 12 + s), in_memory ? 0 : p->pool_limit);
    if (rc != 0) return rc;
    im->pool.spill = spill;
    im->pool.spill_context = db;
    im->align_mask = (s & (s - 1)) == 0 ? s - 1 : 0;
    // In-order reads double their size up to 64 KiB (a quarter of a small
    // pool): a long read pays few system calls, a scattered one does not
    // fill the pool with blocks nobody asked for.
    const uint32_t most = in_memory || p->pool_limit == 0 ? 0x10000 : std::min<uint32_t>(0x10000, p->pool_limit / 4);
    im->read_ahead = im->read_ahead_now = std::max<uint32_t>(1, 0x2000 / s);
    im->read_ahead_max = std::max<uint32_t>(im->read_ahead, most / s);
    im->write_blocks = std::clamp<uint32_t>(0x10000 / s, 1, QDB_WRITE_RUN_MAX);
    im->read_buf = static_cast<uint8_t *>(qdb_io_alloc(im->io, size_t{im->read_ahead_max} * s));
    im->write_buf = static_cast<uint8_t *>(qdb_io_alloc(im->io, size_t{im->write_blocks} * s));
    im->header_io = static_cast<uint8_t *>(qdb_io_alloc(im->io, im->g.header));
    im->header_plain = static_cast<uint8_t *>(qdb_io_alloc(im->io, QDB_BODY_V2));
    if (im->read_buf == nullptr || im->write_buf == nullptr || im->header_io == nullptr ||
        im->header_plain == nullptr) {
        return ERR_NOT_ENOUGH_MEMORY;
    }
    return qdb_cipher_prepare(&im->cipher, std::max<size_t>(s, size_t{im->g.body} + im->g.check));
}

// Opens an existing file without waiting: a FIFO or a device would block
// the caller in open() or read(), and only a regular file holds a
// database (1006 otherwise).
int open_existing(const char *path, int access, int *fd_out) {
    int fd = open(path, access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno == EISDIR ? ERR_BADDB : err_from_errno(errno);
    struct stat st;
    int rc = fstat(fd, &st) != 0 ? err_from_errno(errno) : S_ISREG(st.st_mode) ? 0 : ERR_BADDB;
    if (rc == 0 && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) rc = err_from_errno(errno);
    if (rc != 0) {
        close(fd);
        return rc;
    }
    *fd_out = fd;
    return 0;
}

// Opens the path as the flags say; *create tells whether a new file is to
// be made, *replaced holds the mode of a file it replaces.
int open_file(qdb_t *db, const char *path, uint32_t flags, bool *create, struct stat *replaced,
              bool *replacing) {
    qdb_impl *im = db->impl;
    if (std::strlen(path) >= QDB_PATH_MAX) return ERR_FILENAME_EXCED_RANGE;
    cstr_copy(db->path, path, sizeof db->path);
    if (flags & QDB_OPEN_READ) {
        if (flags != QDB_OPEN_READ) return ERR_INVALID_PARAMETER;
        return open_existing(path, O_RDONLY, &im->fd);
    }
    if (!(flags & QDB_OPEN_WRITE)) return ERR_INVALID_PARAMETER;
    im->writable = true;
    bool exists = stat(path, replaced) == 0;
    if (!exists && errno != ENOENT) return err_from_errno(errno);
    if (exists && !(flags & QDB_OPEN_TRUNCATE)) return open_existing(path, O_RDWR, &im->fd);
    if (exists) {
        // Replacing is writing: a file the caller may not write is not
        // swapped for one of its own.
        if (faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0) {
            return errno == EACCES || errno == EROFS || errno == EPERM ? ERR_ACCESS_DENIED : err_from_errno(errno);
        }
        *replacing = true;
        *create = true;
        return 0;
    }
    if (!(flags & QDB_OPEN_CREATE)) return ERR_FILE_NOT_FOUND;
    *create = true;
    return 0;
}

int open_impl(qdb_t *db, const char *path, uint32_t flags, const qdb_params_t *p) {
    qdb_impl *im = db->impl;
    bool create = false;
    bool replacing = false;
    struct stat replaced;
    if (path != nullptr) {
        int rc = open_file(db, path, flags, &create, &replaced, &replacing);
        if (rc != 0) return rc;
    } else {
        if (p->pool_chunk == 0) return ERR_INVALID_PARAMETER;
        im->writable = true;
        create = true;
    }

    if (create) {
        if (qdb_geometry(2, p->check_kind, p->block_size, &im->g) != 0) return ERR_INVALID_PARAMETER;
        if (p->cipher_kind >= QDB_CIPHER_KINDS) return ERR_INVALID_PARAMETER;
        int rc = qdb_cipher_init(&im->cipher, p->cipher_kind, p->password);
        if (rc != 0) return rc;
        new_header(db, p);
    } else {
        const qdb_key_checks_t known{p->known_key_checks, p->known_key_check_count};
        int rc = qdb_header_load(qdb_read_at, db, p->password, nullptr, &im->cipher, &db->prefix,
                                 &db->header, &im->g, &known);
        if (rc != 0) return rc;
    }
    int rc = setup_buffers(db, p, path == nullptr);
    if (rc != 0) return rc;
    im->dir_committed = db->header.dir;

    if (create) {
        db->end = im->g.header;
        if (path != nullptr) {
            rc = create_file(db, path, replacing ? &replaced : nullptr);
            if (rc != 0) return rc;
        }
    } else {
        rc = file_end(db);
        if (rc == 0) rc = load_directory(db);
        if (rc == 0) rc = recover_intent(db);
        if (rc == 0) rc = check_entry_sizes(db);
        if (rc == 0) rc = check_block_owners(db);
        if (rc == 0 && im->writable) rc = check_free_list(db);
        if (rc != 0) return rc;
    }
    return lock_init(&db->lock);
}

void free_impl(qdb_t *db) {
    qdb_impl *im = db->impl;
    const qdb_io_t *io = im->io;
    if (im->fd >= 0) close(im->fd);  // also drops a region lock still held
    qdb_cipher_free(&im->cipher);
    qdb_pool_free(&im->pool);
    for (uint32_t i = 0; i < im->slot_count; i++) qdb_io_release(io, im->slots[i]);
    qdb_io_release(io, im->slots);
    qdb_io_release(io, im->read_buf);
    qdb_io_release(io, im->write_buf);
    qdb_io_release(io, im->header_io);
    qdb_io_release(io, im->header_plain);
    im->~qdb_impl();
    qdb_io_release(io, im);
    db->impl = nullptr;
}

int region_lock(qdb_t *db, bool take) {
    qdb_impl *im = db->impl;
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = static_cast<short>(!take ? F_UNLCK : im->writable ? F_WRLCK : F_RDLCK);
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = kRegionLength;
    if (!take) return fcntl(im->fd, F_OFD_SETLK, &fl) == 0 ? 0 : err_from_errno(errno);
    uint64_t deadline = qdb_io_tick_ms(im->io) + db->lock_wait_ms;
    for (;;) {
        if (fcntl(im->fd, F_OFD_SETLK, &fl) == 0) return 0;
        int e = errno;
        if (e == EINTR) continue;
        uint64_t now = qdb_io_tick_ms(im->io);
        if ((e != EAGAIN && e != EACCES) || now >= deadline) return err_from_errno(e);
        qdb_io_sleep_ms(im->io, static_cast<uint32_t>(std::min<uint64_t>(1000, deadline - now)));
    }
}

// 0 when the handle can take an operation, else why not. A handle that a
// failure left half loaded is taken back to the file first.
int usable(qdb_t *db) {
    if (db == nullptr || db->impl == nullptr) return ERR_INVALID_PARAMETER;
    qdb_impl *im = db->impl;
    if (im->broken != 0 && reload(db, true) == 0) im->broken = 0;
    return im->broken;
}

}  // namespace

// A count that disagrees with the size and element size means the
// directory was damaged, and the element size is not to be trusted.
bool qdb_entry_elements_fit(const qdb_entry_t *entry) {
    return entry->elem_size != 0 && entry->count == entry->size / entry->elem_size;
}

int qdb_entry_each_block(qdb_t *db, const qdb_entry_t *e, int (*visit)(void *context, uint32_t block),
                         void *context) {
    return each_block(db, e, [&](uint32_t b) { return visit(context, b); });
}

void qdb_zero(qdb_t *db) {
    std::memset(db->path, 0, sizeof db->path);
    db->end = 0;
    std::memset(&db->prefix, 0, sizeof db->prefix);
    std::memset(&db->header, 0, sizeof db->header);
    lock_zero(&db->lock);
    db->lock_wait_ms = 0;
    db->impl = nullptr;
}

void qdb_params_default(qdb_params_t *params) {
    params->block_size = 512;
    params->check_kind = 0;
    params->cipher_kind = 0;
    params->password = nullptr;
    params->pool_chunk = 0x10000;
    params->pool_limit = 0x400000;
    params->known_key_checks = nullptr;
    params->known_key_check_count = 0;
    params->new_key_check = nullptr;
}

bool qdb_key_check_is_own(const uint8_t pattern[8]) { return std::memcmp(pattern, qdb_key_check, 8) == 0; }

int qdb_open(qdb_t *db, const char *path, uint32_t flags, const qdb_params_t *params) {
    if (db == nullptr || db->impl != nullptr) return ERR_INVALID_PARAMETER;
    qdb_params_t p;
    if (params != nullptr) {
        p = *params;
    } else {
        qdb_params_default(&p);
        if (path == nullptr) p.pool_limit = 0;
    }
    qdb_zero(db);
    const qdb_io_t *io = qdb_io_current();
    void *memory = qdb_io_alloc(io, sizeof(qdb_impl));
    if (memory == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    db->impl = new (memory) qdb_impl;
    db->impl->io = io;
    int rc = open_impl(db, path, flags, &p);
    if (rc != 0) {
        free_impl(db);
        qdb_zero(db);
        err_set(rc, 0, 0, "qdb_open(%s) failed", path != nullptr ? path : "");
        return rc;
    }
    db->lock_wait_ms = kDefaultLockWaitMs;
    return 0;
}

int qdb_close(qdb_t *db) {
    if (db == nullptr || db->impl == nullptr) return 0;
    qdb_impl *im = db->impl;
    int rc = 0;
    if (im->fd >= 0 && im->writable && im->broken == 0) {
        // Whatever a batch still holds goes to the file [6].
        rc = commit(db);
        int src = qdb_io_sync(im->io, im->fd);
        if (rc == 0) rc = src;
    }
    while (im->region_depth > 0) {
        im->region_depth--;
        lock_leave(&db->lock);
    }
    lock_destroy(&db->lock);
    free_impl(db);
    qdb_zero(db);
    return rc;
}

int qdb_flush(qdb_t *db) {
    int rc = usable(db);
    if (rc != 0) return rc;
    qdb_impl *im = db->impl;
    if (im->fd < 0 || !im->writable) return 0;
    rc = commit(db);
    if (rc != 0) return abandon(db, rc);
    return qdb_io_sync(im->io, im->fd);
}

qdb_entry_t *qdb_entry_find(qdb_t *db, uint32_t type, const char *name) {
    if (db == nullptr || db->impl == nullptr || name == nullptr) return nullptr;
    qdb_impl *im = db->impl;
    for (uint32_t i = 0; i < im->dir_count; i++) {
        qdb_entry_t *e = &im->slots[i]->entry;
        // A stored name holds at most 82 characters of the one it was given.
        if (e->type == type && std::strncmp(e->name, name, QDB_NAME_SIZE) == 0) return e;
    }
    return nullptr;
}

int qdb_entry_open(qdb_t *db, qdb_entry_t **entry, uint32_t type, const char *name,
                   const char *text, uint32_t user, uint32_t elem_size) {
    int rc = usable(db);
    if (rc != 0) return rc;
    if (entry == nullptr || name == nullptr) return ERR_INVALID_PARAMETER;
    qdb_impl *im = db->impl;
    qdb_entry_t *found = qdb_entry_find(db, type, name);
    if (found != nullptr) {
        *entry = found;
        return 0;
    }
    if (!im->writable) return ERR_ACCESS_DENIED;
    // Room for the new entry now, so that adding it later cannot fail.
    rc = reserve_slots(im, im->dir_count + 1);
    if (rc != 0) return rc;
    qdb_slot_t *slot = im->slot_count > im->dir_count ? im->slots[im->dir_count] : new_slot(im);
    if (slot == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    if (im->slot_count == im->dir_count) im->slots[im->slot_count++] = slot;
    qdb_entry_t e{};
    e.entry_size = QDB_ENTRY_SIZE;
    e.type = type;
    cstr_copy(e.name, name, sizeof e.name);
    cstr_copy(e.text, text != nullptr ? text : "", QDB_NAME_SIZE);
    e.user = user;
    e.elem_size = elem_size;
    e.index = im->dir_count;
    uint8_t raw[QDB_ENTRY_SIZE];
    qdb_entry_encode(&e, raw);

    // The directory grows like any entry; the header naming its new size is
    // written last [4].
    qdb_entry_t saved = db->header.dir;
    db->header.dir.count++;
    rc = write_data(db, &db->header.dir, saved.size, QDB_ENTRY_SIZE, raw);
    if (rc != 0) {
        db->header.dir = saved;
        qdb_forget_maps(im);
        return end_op(db, rc);
    }
    qdb_forget_maps(im);
    slot->entry = e;
    slot->committed_size = 0;
    slot->dirty = false;
    im->dir_count++;
    // A failed commit takes the directory back to the file's: the entry is
    // handed out only once it is there.
    rc = end_op(db, 0);
    if (rc == 0) *entry = &slot->entry;
    return rc;
}

qdb_entry_t *qdb_entry_first(qdb_t *db) {
    if (db == nullptr || db->impl == nullptr || db->impl->dir_count == 0) return nullptr;
    return &db->impl->slots[0]->entry;
}

qdb_entry_t *qdb_entry_next(qdb_t *db, qdb_entry_t **cursor) {
    if (cursor == nullptr || *cursor == nullptr || !owns(db, *cursor)) return nullptr;
    qdb_entry_t *e = *cursor;
    uint32_t next = e->index + 1;
    *cursor = next < db->impl->dir_count ? &db->impl->slots[next]->entry : nullptr;
    return e;
}

uint32_t qdb_dir_count(const qdb_t *db) {
    return db != nullptr && db->impl != nullptr ? db->impl->dir_count : 0;
}

uint32_t qdb_entry_count_type(const qdb_t *db, uint32_t type) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < qdb_dir_count(db); i++) n += db->impl->slots[i]->entry.type == type;
    return n;
}

uint32_t qdb_entry_total_count(const qdb_t *db, uint32_t type) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < qdb_dir_count(db); i++) {
        const qdb_entry_t *e = &db->impl->slots[i]->entry;
        if (e->type == type) n += e->count;
    }
    return n;
}

uint32_t qdb_created(const qdb_t *db) { return db != nullptr ? db->header.created : 0; }
uint32_t qdb_modified(const qdb_t *db) { return db != nullptr ? db->header.modified : 0; }

int qdb_entry_clear(qdb_t *db, qdb_entry_t *e) {
    int rc = usable(db);
    if (rc != 0) return rc;
    if (!owns(db, e)) return ERR_INVALID_PARAMETER;
    qdb_impl *im = db->impl;
    if (!im->writable) return ERR_ACCESS_DENIED;
    // Freed blocks are reused at once: nothing of a batch may still point
    // to them on disk [3].
    if (in_batch(im)) {
        rc = commit(db);
        if (rc != 0) return abandon(db, rc);
    }
    // Every block the data size reaches, each once: a block met twice would
    // go on the free list twice.
    uint64_t most = qdb_blocks_for(im->g.payload, im->g.slots, e->size);
    auto *blocks = static_cast<uint32_t *>(qdb_io_alloc(im->io, sizeof(uint32_t) * std::max<uint64_t>(1, most)));
    if (blocks == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    uint64_t n = 0;
    rc = each_block(db, e, [&](uint32_t b) -> int {
        if (!qdb_block_valid(db, b) || n >= most) return ERR_INVALID_DATA;
        blocks[n++] = b;
        return 0;
    });
    if (rc == 0) {
        uint32_t *sorted_end = blocks + n;
        std::sort(blocks, sorted_end);
        if (std::adjacent_find(blocks, sorted_end) != sorted_end) rc = ERR_INVALID_DATA;
    }
    if (rc != 0) {
        qdb_io_release(im->io, blocks);
        return rc;
    }
    // The entry lets go of its blocks first; only then do they join the
    // free list, and the header that names the new list comes last [3].
    qdb_forget_maps(im);
    e->size = 0;
    e->count = 0;
    std::memset(e->blocks, 0, sizeof e->blocks);
    touch(db, e);
    db->header.modified = qdb_io_now(im->io);
    im->changed = true;
    rc = commit(db);
    for (uint64_t i = 0; rc == 0 && i < n; i++) rc = qdb_block_free(db, blocks[i]);
    qdb_io_release(im->io, blocks);
    if (rc == 0) rc = commit(db);
    return rc != 0 ? abandon(db, rc) : 0;
}

int qdb_read(qdb_t *db, const qdb_entry_t *entry, uint32_t address, uint32_t size, void *dst) {
    int rc = usable(db);
    if (rc != 0) return rc;
    if (!owns(db, entry) || (dst == nullptr && size > 0)) return ERR_INVALID_PARAMETER;
    return read_data(db, entry, address, size, dst);
}

int qdb_read_spans(qdb_t *db, const qdb_entry_t *entry, uint32_t address, uint32_t size, qdb_span_fn fn,
                   void *context) {
    int rc = usable(db);
    if (rc != 0) return rc;
    if (!owns(db, entry) || fn == nullptr) return ERR_INVALID_PARAMETER;
    return read_spans(db, entry, address, size, fn, context);
}

int qdb_read_entry(qdb_t *db, const qdb_entry_t *entry, uint32_t address, uint32_t size, void *dst) {
    return qdb_read(db, entry, address, size, dst);
}

int qdb_write(qdb_t *db, qdb_entry_t *entry, uint32_t address, uint32_t size, const void *src) {
    int rc = usable(db);
    if (rc != 0) return rc;
    if (!owns(db, entry) || (src == nullptr && size > 0)) return ERR_INVALID_PARAMETER;
    if (entry->elem_size != 0 && !qdb_entry_elements_fit(entry)) return ERR_INVALID_DATA;
    return end_op(db, write_data(db, entry, address, size, src));
}

int qdb_read_element(qdb_t *db, const qdb_entry_t *entry, uint32_t index, void *dst) {
    int rc = usable(db);
    if (rc != 0) return rc;
    if (!owns(db, entry) || entry->elem_size == 0) return ERR_INVALID_PARAMETER;
    if (!qdb_entry_elements_fit(entry)) return ERR_INVALID_DATA;
    if (index >= entry->count) return ERR_INVALID_PARAMETER;
    uint64_t address = uint64_t{index} * entry->elem_size;
    if (address > UINT32_MAX) return ERR_INVALID_PARAMETER;
    return read_data(db, entry, static_cast<uint32_t>(address), entry->elem_size, dst);
}

int qdb_write_element(qdb_t *db, qdb_entry_t *entry, uint32_t index, const void *src) {
    int rc = usable(db);
    if (rc != 0) return rc;
    if (!owns(db, entry) || entry->elem_size == 0) return ERR_INVALID_PARAMETER;
    if (!qdb_entry_elements_fit(entry)) return ERR_INVALID_DATA;
    if (index == QDB_APPEND) index = entry->count;
    if (index > entry->count) return ERR_INVALID_PARAMETER;
    uint64_t address = uint64_t{index} * entry->elem_size;
    if (address > UINT32_MAX) return ERR_INVALID_PARAMETER;
    return qdb_write(db, entry, static_cast<uint32_t>(address), entry->elem_size, src);
}

int qdb_append_element(qdb_t *db, qdb_entry_t **slot, uint32_t type, const char *name,
                       uint32_t elem_size, const void *src) {
    if (db == nullptr || slot == nullptr) return ERR_INVALID_PARAMETER;
    if (*slot == nullptr) {
        int rc = qdb_entry_open(db, slot, type, name, nullptr, 0, elem_size);
        if (rc != 0) return rc;
    }
    // The caller's record is elem_size bytes long: an entry that says
    // otherwise would have more read from it.
    if ((*slot)->elem_size != elem_size) return ERR_INVALID_DATA;
    return qdb_write_element(db, *slot, QDB_APPEND, src);
}

int qdb_lock(qdb_t *db) {
    if (db == nullptr || db->impl == nullptr) return ERR_INVALID_PARAMETER;
    int rc = lock_enter(&db->lock);
    if (rc != 0) return rc;
    qdb_impl *im = db->impl;
    if (im->region_depth++ > 0 || im->fd < 0) return 0;
    rc = region_lock(db, true);
    if (rc == 0) {
        // Another process may have written meanwhile.
        rc = reload(db, true);
        if (rc != 0) region_lock(db, false);
    }
    if (rc != 0) {
        im->region_depth--;
        lock_leave(&db->lock);
    }
    return rc;
}

int qdb_unlock(qdb_t *db) {
    if (db == nullptr || db->impl == nullptr || db->impl->region_depth == 0) {
        return ERR_INVALID_PARAMETER;
    }
    qdb_impl *im = db->impl;
    int rc = 0;
    int region = 0;
    if (im->region_depth == 1 && im->fd >= 0) {
        // The batch goes to the file before another process may look [6].
        if (im->broken == 0) {
            rc = commit(db);
            if (rc != 0) abandon(db, rc);
        }
        region = region_lock(db, false);
    }
    im->region_depth--;
    int lrc = lock_leave(&db->lock);
    if (rc != 0) return rc;
    return lrc != 0 ? lrc : region;
}
