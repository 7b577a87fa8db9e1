// The qdb engine: open and close, the directory, entry data and locking.
#include "common/qdb/qdb.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>

#include "common/cstr.h"
#include "common/err.h"
#include "common/qdb/qdb_impl.h"
#include "common/sys.h"

namespace {

constexpr uint32_t kDefaultLockWaitMs = 10000;
constexpr off_t kRegionLength = 0x7FFFFFFF;

int fd_read_at(void *context, uint64_t offset, void *dst, size_t size, size_t *got) {
    int fd = *static_cast<int *>(context);
    *got = 0;
    while (*got < size) {
        ssize_t n = pread(fd, static_cast<uint8_t *>(dst) + *got, size - *got,
                          static_cast<off_t>(offset + *got));
        if (n < 0) {
            if (errno == EINTR) continue;
            return err_from_errno(errno);
        }
        if (n == 0) break;
        *got += static_cast<size_t>(n);
    }
    return 0;
}

uint32_t now32() {
    sys_time_t t;
    sys_time_now(&t);
    return static_cast<uint32_t>(t.sec);
}

bool owns(const qdb_t *db, const qdb_entry_t *e) {
    const qdb_impl *im = db->impl;
    return im != nullptr && e != nullptr && e->index < im->dir_count &&
           im->entries[e->index].get() == e;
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

// A new pointer block whose first slot holds value, written at once.
int new_pointer_block(qdb_t *db, uint32_t value, uint32_t *block) {
    int rc = qdb_block_new(db, block);
    if (rc == 0) rc = write_slot(db, *block, 0, value);
    return rc;
}

// Adds data block number n (the next one) to an entry, with len bytes at
// its start. Built from the bottom up: every new block is written before
// anything that already belongs to the entry points to it.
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

// Writes an entry's 216 bytes into the directory. An entry may straddle
// directory blocks; the order of the writes keeps a half-done update
// harmless: growing, the later blocks (block offsets) go first, so the size
// only grows once the blocks are linked; shrinking, the earlier block (the
// size) goes first.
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

// The 4-byte size field of an entry crosses a directory block boundary: no
// single block write can change it.
bool size_straddles(const qdb_t *db, const qdb_entry_t *e) {
    uint64_t at = uint64_t{e->index} * QDB_ENTRY_SIZE + 196;
    return at % db->impl->g.payload + 4 > db->impl->g.payload;
}

// An intent names such an entry with its size before and after the write.
// It lives in the header's reserved bytes only between the header write
// before the entry is stored and the one after, which zeroes them again.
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

int write_data(qdb_t *db, qdb_entry_t *e, uint32_t address, uint32_t size, const void *src) {
    qdb_impl *im = db->impl;
    if (!im->writable) return ERR_ACCESS_DENIED;
    if (address > e->size) return ERR_INVALID_PARAMETER;
    uint64_t end = uint64_t{address} + size;
    if (end > im->g.limit[3] || end > UINT32_MAX) return ERR_INVALID_PARAMETER;
    const uint8_t *p = static_cast<const uint8_t *>(src);
    const uint32_t payload = im->g.payload;
    const uint32_t old_size = e->size;
    while (size > 0) {
        uint32_t n;
        int rc;
        if (address < e->size || e->size % payload != 0) {
            uint32_t block = 0;
            uint32_t in = 0;
            rc = qdb_map(db, e, address, &block, &in);
            n = std::min(size, payload - (rc == 0 ? in : 0));
            if (rc == 0) rc = qdb_block_write(db, block + in, n, p);
        } else {
            n = std::min(size, payload);
            rc = append_block(db, e, address / payload, p, n);
        }
        if (rc != 0) return rc;
        address += n;
        p += n;
        size -= n;
        if (address > e->size) e->size = address;
    }
    if (e != &db->header.dir) {
        if (e->elem_size != 0) e->count = e->size / e->elem_size;
        bool intent = im->fd >= 0 && e->size != old_size && size_straddles(db, e);
        int rc = 0;
        if (intent) {
            set_intent(db, e->index, old_size, e->size);
            rc = qdb_header_write(db, &im->dir_committed);
        }
        if (rc == 0) rc = store_entry(db, e, true);
        if (intent) std::memset(db->header.reserved, 0, sizeof db->header.reserved);
        if (rc != 0) return rc;
    }
    db->header.modified = now32();
    return qdb_header_update(db);
}

// After a write cut short between the two blocks of a straddled size
// field: a size that is neither the old nor the new one goes back to the
// old one, whose data and block offsets are all on disk.
int recover_intent(qdb_t *db) {
    uint32_t index = 0;
    uint32_t old_size = 0;
    uint32_t new_size = 0;
    if (!get_intent(db, &index, &old_size, &new_size)) return 0;
    qdb_impl *im = db->impl;
    if (index < im->dir_count) {
        qdb_entry_t *e = im->entries[index].get();
        uint64_t need = (uint64_t{old_size} + im->g.payload - 1) / im->g.payload;
        bool fits = old_size <= im->g.limit[3] && need <= (db->end - im->g.header) / im->g.block;
        if (e->size != old_size && e->size != new_size && fits) {
            e->size = old_size;
            if (e->elem_size != 0) e->count = e->size / e->elem_size;
            if (im->writable) {
                int rc = store_entry(db, e, false);
                if (rc != 0) return rc;
            }
        }
    }
    if (!im->writable) return 0;
    std::memset(db->header.reserved, 0, sizeof db->header.reserved);
    return qdb_header_update(db);
}

// Fills the directory copy from the file. Entries already handed out keep
// their addresses and are updated in place.
int load_directory(qdb_t *db) {
    qdb_impl *im = db->impl;
    const qdb_entry_t &dir = db->header.dir;
    if (uint64_t{dir.count} * QDB_ENTRY_SIZE != dir.size) return ERR_INVALID_DATA;
    uint64_t blocks = (uint64_t{dir.size} + im->g.payload - 1) / im->g.payload;
    if (blocks > (db->end - im->g.header) / im->g.block) return ERR_INVALID_DATA;
    try {
        std::vector<uint8_t> raw(dir.size);
        int rc = read_data(db, &dir, 0, dir.size, raw.data());
        if (rc != 0) return rc;
        while (im->entries.size() < dir.count) {
            im->entries.push_back(std::make_unique<qdb_entry_t>());
        }
        for (uint32_t i = 0; i < dir.count; i++) {
            qdb_entry_t *e = im->entries[i].get();
            qdb_entry_decode(raw.data() + static_cast<size_t>(i) * QDB_ENTRY_SIZE, e);
            e->index = i;
            // The count follows from the size; a write cut short may have
            // left only one of them updated.
            if (e->elem_size != 0) e->count = e->size / e->elem_size;
        }
    } catch (const std::bad_alloc &) {
        return ERR_NOT_ENOUGH_MEMORY;
    }
    // Entries beyond a shorter directory (a replaced file) stay allocated for
    // their holders but are no longer found.
    for (size_t i = dir.count; i < im->entries.size(); i++) im->entries[i]->index = QDB_DIR_INDEX - 1;
    im->dir_count = dir.count;
    return 0;
}

// A size the file cannot hold is damage: callers size their buffers by it.
int check_entry_sizes(const qdb_t *db) {
    const qdb_impl *im = db->impl;
    const uint64_t file_blocks = (db->end - im->g.header) / im->g.block;
    for (uint32_t i = 0; i < im->dir_count; i++) {
        const qdb_entry_t *e = im->entries[i].get();
        uint64_t need = (uint64_t{e->size} + im->g.payload - 1) / im->g.payload;
        if (e->size > im->g.limit[3] || need > file_blocks) return ERR_INVALID_DATA;
    }
    return 0;
}

// Walks the free list once: a cycle or a wrong count would hand one block
// to two owners later.
int check_free_list(qdb_t *db) {
    uint64_t limit = (db->end - db->impl->g.header) / db->impl->g.block;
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

// A new file's header goes to a file beside it that then replaces the path,
// so an existing file stays whole until the new one is complete.
int create_file(qdb_t *db, const char *path, int *fd_out) {
    qdb_impl *im = db->impl;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
        temp = std::string(path) + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        fd = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return err_from_errno(errno);
    }
    if (fd < 0) return ERR_ALREADY_EXISTS;
    im->fd = fd;
    int rc = qdb_header_write(db, &db->header.dir);
    if (rc == 0 && fsync(fd) != 0) rc = err_from_errno(errno);
    if (rc == 0 && rename(temp.c_str(), path) != 0) rc = err_from_errno(errno);
    if (rc != 0) {
        close(fd);
        im->fd = -1;
        unlink(temp.c_str());
        return rc;
    }
    *fd_out = fd;
    return 0;
}

void new_header(qdb_t *db, const qdb_params_t *p) {
    std::memcpy(db->prefix.magic, "QDB3", 4);
    db->prefix.version = 2;
    db->prefix.check_kind = p->check_kind;
    db->prefix.cipher_kind = p->cipher_kind;
    qdb_header_t &h = db->header;
    std::memcpy(h.key_check, qdb_key_check, 8);
    h.created = h.modified = now32();
    h.block_size = p->block_size;
    h.dir.entry_size = QDB_ENTRY_SIZE;
    h.dir.index = QDB_DIR_INDEX;
}

int open_impl(qdb_t *db, const char *path, uint32_t flags, const qdb_params_t *p) {
    qdb_impl *im = db->impl;
    bool create = false;
    if (path != nullptr) {
        if (std::strlen(path) >= QDB_PATH_MAX) return ERR_FILENAME_EXCED_RANGE;
        cstr_copy(db->path, path, sizeof db->path);
        if (flags & QDB_OPEN_READ) {
            if (flags != QDB_OPEN_READ) return ERR_INVALID_PARAMETER;
            im->fd = open(path, O_RDONLY | O_CLOEXEC);
            if (im->fd < 0) return err_from_errno(errno);
        } else {
            if (!(flags & QDB_OPEN_WRITE)) return ERR_INVALID_PARAMETER;
            im->writable = true;
            struct stat st;
            bool exists = stat(path, &st) == 0;
            if (!exists && errno != ENOENT) return err_from_errno(errno);
            if (exists && !(flags & QDB_OPEN_TRUNCATE)) {
                im->fd = open(path, O_RDWR | O_CLOEXEC);
                if (im->fd < 0) return err_from_errno(errno);
            } else if (exists || (flags & QDB_OPEN_CREATE)) {
                create = true;
            } else {
                return ERR_FILE_NOT_FOUND;
            }
        }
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
        int rc = qdb_header_load(fd_read_at, &im->fd, p->password, nullptr, &im->cipher,
                                 &db->prefix, &db->header, &im->g);
        if (rc != 0) return rc;
    }

    uint32_t element = qdb_pool_element_size(im->g.block);
    qdb_pool_init(&im->pool, im->g.block, std::max(p->pool_chunk, element),
                  path != nullptr ? p->pool_limit : 0);
    try {
        im->read_ahead = std::max<uint32_t>(1, 0x2000 / im->g.block);
        im->io.assign(static_cast<size_t>(im->read_ahead) * im->g.block, 0);
        im->header_io.assign(im->g.header, 0);
        im->header_plain.reserve(im->g.body);
    } catch (const std::bad_alloc &) {
        return ERR_NOT_ENOUGH_MEMORY;
    }
    im->dir_committed = db->header.dir;

    if (create) {
        db->end = im->g.header;
        if (path != nullptr) {
            int fd = -1;
            int rc = create_file(db, path, &fd);
            if (rc != 0) return rc;
            im->fd = fd;
        }
    } else {
        int rc = file_end(db);
        if (rc == 0) rc = load_directory(db);
        if (rc == 0) rc = recover_intent(db);
        if (rc == 0) rc = check_entry_sizes(db);
        if (rc == 0 && im->writable) rc = check_free_list(db);
        if (rc != 0) return rc;
    }
    return lock_init(&db->lock);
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
    uint64_t deadline = sys_tick_count64() + db->lock_wait_ms;
    for (;;) {
        if (fcntl(im->fd, F_OFD_SETLK, &fl) == 0) return 0;
        int e = errno;
        if (e == EINTR) continue;
        uint64_t now = sys_tick_count64();
        if ((e != EAGAIN && e != EACCES) || now >= deadline) return err_from_errno(e);
        sys_sleep(static_cast<uint32_t>(std::min<uint64_t>(1000, deadline - now)));
    }
}

// Another process may have written meanwhile: take the header, directory
// and end from the file and forget every cached block.
int reload(qdb_t *db) {
    qdb_impl *im = db->impl;
    qdb_prefix_t prefix;
    qdb_header_t header;
    qdb_geometry_t g;
    int rc = qdb_header_load(fd_read_at, &im->fd, nullptr, &im->cipher, nullptr, &prefix, &header, &g);
    if (rc != 0) return rc;
    if (prefix.version != db->prefix.version || prefix.check_kind != db->prefix.check_kind ||
        g.block != im->g.block) {
        return ERR_INVALID_DATA;
    }
    bool free_changed = header.free_head != db->header.free_head ||
                        header.free_count != db->header.free_count;
    qdb_pool_forget(&im->pool);
    im->header_plain.clear();
    db->header = header;
    im->dir_committed = header.dir;
    rc = file_end(db);
    if (rc == 0) rc = load_directory(db);
    if (rc == 0) rc = recover_intent(db);
    if (rc == 0) rc = check_entry_sizes(db);
    if (rc == 0 && im->writable && free_changed) rc = check_free_list(db);
    return rc;
}

}  // namespace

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
}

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
    db->impl = new (std::nothrow) qdb_impl;
    if (db->impl == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    int rc = open_impl(db, path, flags, &p);
    if (rc != 0) {
        qdb_impl *im = db->impl;
        if (im->fd >= 0) close(im->fd);
        qdb_cipher_free(&im->cipher);
        delete im;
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
    if (im->fd >= 0) {
        if (im->writable) fsync(im->fd);
        close(im->fd);  // also drops a region lock still held
    }
    while (im->region_depth > 0) {
        im->region_depth--;
        lock_leave(&db->lock);
    }
    qdb_cipher_free(&im->cipher);
    lock_destroy(&db->lock);
    delete im;
    qdb_zero(db);
    return 0;
}

int qdb_flush(qdb_t *db) {
    if (db == nullptr || db->impl == nullptr) return ERR_INVALID_PARAMETER;
    qdb_impl *im = db->impl;
    if (im->fd >= 0 && im->writable && fsync(im->fd) != 0) return err_from_errno(errno);
    return 0;
}

qdb_entry_t *qdb_entry_find(qdb_t *db, uint32_t type, const char *name) {
    if (db == nullptr || db->impl == nullptr || name == nullptr) return nullptr;
    qdb_impl *im = db->impl;
    for (uint32_t i = 0; i < im->dir_count; i++) {
        qdb_entry_t *e = im->entries[i].get();
        // A stored name holds at most 82 characters of the one it was given.
        if (e->type == type && std::strncmp(e->name, name, QDB_NAME_SIZE) == 0) return e;
    }
    return nullptr;
}

int qdb_entry_open(qdb_t *db, qdb_entry_t **entry, uint32_t type, const char *name,
                   const char *text, uint32_t user, uint32_t elem_size) {
    if (db == nullptr || db->impl == nullptr || entry == nullptr || name == nullptr) {
        return ERR_INVALID_PARAMETER;
    }
    qdb_impl *im = db->impl;
    qdb_entry_t *found = qdb_entry_find(db, type, name);
    if (found != nullptr) {
        *entry = found;
        return 0;
    }
    if (!im->writable) return ERR_ACCESS_DENIED;
    std::unique_ptr<qdb_entry_t> e;
    try {
        // Room for the new entry now, so that adding it later cannot fail.
        if (im->entries.size() == im->entries.capacity()) {
            im->entries.reserve(std::max<size_t>(16, im->entries.size() * 2));
        }
        e = std::make_unique<qdb_entry_t>();
    } catch (const std::bad_alloc &) {
        return ERR_NOT_ENOUGH_MEMORY;
    }
    e->entry_size = QDB_ENTRY_SIZE;
    e->type = type;
    cstr_copy(e->name, name, sizeof e->name);
    cstr_copy(e->text, text != nullptr ? text : "", QDB_NAME_SIZE);
    e->user = user;
    e->elem_size = elem_size;
    e->index = im->dir_count;
    uint8_t raw[QDB_ENTRY_SIZE];
    qdb_entry_encode(e.get(), raw);

    qdb_entry_t saved = db->header.dir;
    db->header.dir.count++;
    int rc = write_data(db, &db->header.dir, saved.size, QDB_ENTRY_SIZE, raw);
    if (rc != 0) {
        // The header on disk still names the old directory.
        db->header.dir = saved;
        return rc;
    }
    if (im->entries.size() > im->dir_count) {
        *im->entries[im->dir_count] = *e;
    } else {
        im->entries.push_back(std::move(e));
    }
    *entry = im->entries[im->dir_count].get();
    im->dir_count++;
    return 0;
}

qdb_entry_t *qdb_entry_first(qdb_t *db) {
    if (db == nullptr || db->impl == nullptr || db->impl->dir_count == 0) return nullptr;
    return db->impl->entries[0].get();
}

qdb_entry_t *qdb_entry_next(qdb_t *db, qdb_entry_t **cursor) {
    if (cursor == nullptr || *cursor == nullptr || !owns(db, *cursor)) return nullptr;
    qdb_entry_t *e = *cursor;
    uint32_t next = e->index + 1;
    *cursor = next < db->impl->dir_count ? db->impl->entries[next].get() : nullptr;
    return e;
}

uint32_t qdb_dir_count(const qdb_t *db) {
    return db != nullptr && db->impl != nullptr ? db->impl->dir_count : 0;
}

uint32_t qdb_entry_count_type(const qdb_t *db, uint32_t type) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < qdb_dir_count(db); i++) n += db->impl->entries[i]->type == type;
    return n;
}

uint32_t qdb_entry_total_count(const qdb_t *db, uint32_t type) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < qdb_dir_count(db); i++) {
        const qdb_entry_t *e = db->impl->entries[i].get();
        if (e->type == type) n += e->count;
    }
    return n;
}

uint32_t qdb_created(const qdb_t *db) { return db != nullptr ? db->header.created : 0; }
uint32_t qdb_modified(const qdb_t *db) { return db != nullptr ? db->header.modified : 0; }

int qdb_entry_clear(qdb_t *db, qdb_entry_t *e) {
    if (db == nullptr || !owns(db, e)) return ERR_INVALID_PARAMETER;
    qdb_impl *im = db->impl;
    if (!im->writable) return ERR_ACCESS_DENIED;
    const uint64_t t = im->g.slots;
    const uint64_t payload = im->g.payload;
    // Every block the data size reaches, each once: a block met twice would
    // go on the free list twice.
    std::vector<uint32_t> blocks;
    std::unordered_set<uint32_t> seen;
    auto add = [&](uint32_t b) -> int {
        if (!qdb_block_valid(db, b)) return ERR_INVALID_DATA;
        if (!seen.insert(b).second) return ERR_INVALID_DATA;
        blocks.push_back(b);
        return 0;
    };
    // Adds a pointer block and the first n blocks it points to (n <= t),
    // going down levels - 1 more levels.
    auto walk = [&](auto &self, uint32_t pointer, uint64_t n, int levels) -> int {
        int rc = add(pointer);
        uint64_t per = 1;
        for (int l = 1; l < levels; l++) per *= t;
        uint64_t slots = (n + per - 1) / per;
        for (uint64_t i = 0; rc == 0 && i < slots; i++) {
            uint32_t b = 0;
            rc = read_slot(db, pointer, i, &b);
            if (rc != 0) break;
            uint64_t below = std::min(per, n - i * per);
            rc = levels == 1 ? add(b) : self(self, b, below, levels - 1);
        }
        return rc;
    };
    int rc = 0;
    try {
        uint64_t n = (uint64_t{e->size} + payload - 1) / payload;
        if (n > 0) rc = add(e->blocks[0]);
        uint64_t rest = n > 0 ? n - 1 : 0;
        uint64_t span = t;
        for (int level = 1; rc == 0 && level < 4 && rest > 0; level++) {
            uint64_t here = std::min(rest, span);
            rc = walk(walk, e->blocks[level], here, level);
            rest -= here;
            span *= t;
        }
    } catch (const std::bad_alloc &) {
        return ERR_NOT_ENOUGH_MEMORY;
    }
    if (rc != 0) return rc;

    // The entry lets go of its blocks first; only then do they join the
    // free list, and the header that names the new list comes last.
    qdb_entry_t cleared = *e;
    cleared.size = 0;
    cleared.count = 0;
    std::memset(cleared.blocks, 0, sizeof cleared.blocks);
    rc = store_entry(db, &cleared, false);
    if (rc != 0) return rc;
    *e = cleared;
    for (uint32_t b : blocks) {
        rc = qdb_block_free(db, b);
        if (rc != 0) break;
    }
    db->header.modified = now32();
    int hrc = qdb_header_update(db);
    return rc != 0 ? rc : hrc;
}

int qdb_read(qdb_t *db, const qdb_entry_t *entry, uint32_t address, uint32_t size, void *dst) {
    if (db == nullptr || !owns(db, entry) || (dst == nullptr && size > 0)) return ERR_INVALID_PARAMETER;
    return read_data(db, entry, address, size, dst);
}

int qdb_read_entry(qdb_t *db, const qdb_entry_t *entry, uint32_t address, uint32_t size, void *dst) {
    return qdb_read(db, entry, address, size, dst);
}

int qdb_write(qdb_t *db, qdb_entry_t *entry, uint32_t address, uint32_t size, const void *src) {
    if (db == nullptr || !owns(db, entry) || (src == nullptr && size > 0)) return ERR_INVALID_PARAMETER;
    return write_data(db, entry, address, size, src);
}

int qdb_read_element(qdb_t *db, const qdb_entry_t *entry, uint32_t index, void *dst) {
    if (db == nullptr || !owns(db, entry) || entry->elem_size == 0 || index >= entry->count) {
        return ERR_INVALID_PARAMETER;
    }
    uint64_t address = uint64_t{index} * entry->elem_size;
    if (address > UINT32_MAX) return ERR_INVALID_PARAMETER;
    return qdb_read(db, entry, static_cast<uint32_t>(address), entry->elem_size, dst);
}

int qdb_write_element(qdb_t *db, qdb_entry_t *entry, uint32_t index, const void *src) {
    if (db == nullptr || !owns(db, entry) || entry->elem_size == 0) return ERR_INVALID_PARAMETER;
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
        rc = reload(db);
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
    int region = 0;
    if (--im->region_depth == 0 && im->fd >= 0) region = region_lock(db, false);
    int rc = lock_leave(&db->lock);
    return rc != 0 ? rc : region;
}
