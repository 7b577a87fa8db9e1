// A debug check of a qdb file's invariants, for tests after every injected
// fault: what the write rules of README.md promise a file always holds.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "common/err.h"
#include "common/qdb/qdb_block.h"

namespace {

// One map holds the owners over the directory, all entries and the free list, so a block claimed
// twice is found wherever the two claims are.
struct Checker {
    qdb_t *db;
    char *why;
    size_t why_size;
    std::unordered_map<uint32_t, std::string> owner;  // block -> who uses it
    std::string who;

    // Returns ERR_INVALID_DATA so that callers can return it directly. The format is argument 2
    // because the hidden this counts as 1.
    int fail(const char *format, ...) __attribute__((format(printf, 2, 3))) {
        if (why != nullptr && why_size > 0) {
            va_list args;
            va_start(args, format);
            std::vsnprintf(why, why_size, format, args);
            va_end(args);
        }
        return ERR_INVALID_DATA;
    }

    int own(uint32_t block) {
        if (!qdb_block_valid(db, block)) return fail("%s: block %u outside the file", who.c_str(), block);
        // emplace leaves an existing owner in place, so the message can name both users.
        auto [it, fresh] = owner.emplace(block, who);
        if (!fresh) return fail("block %u used by %s and %s", block, it->second.c_str(), who.c_str());
        return 0;
    }

    static int visit(void *context, uint32_t block) { return static_cast<Checker *>(context)->own(block); }

    int entry(const qdb_entry_t *e, const std::string &name) {
        who = name;
        const qdb_geometry_t &g = db->impl->g;
        if (e->size > g.limit[3]) return fail("%s: size %u beyond what blocks address", name.c_str(), e->size);
        // The division rounds down: 30 bytes of 8-byte elements count 3. Element size 0 leaves the
        // count unchecked.
        if (e->elem_size != 0 && e->count != e->size / e->elem_size) {
            return fail("%s: count %u, size %u, element size %u", name.c_str(), e->count, e->size, e->elem_size);
        }
        int rc = qdb_entry_each_block(db, e, visit, this);
        // ERR_INVALID_DATA passes through to keep the reason own has written; other errors get one
        // here.
        return rc == ERR_INVALID_DATA || rc == 0 ? rc : fail("%s: blocks unreadable (%d)", name.c_str(), rc);
    }
};

}  // namespace

// Stops at the first broken rule. A null db, or one without an impl, gives ERR_INVALID_PARAMETER
// and an empty reason.
int qdb_check_invariants(qdb_t *db, char *why, size_t why_size) {
    if (why != nullptr && why_size > 0) why[0] = 0;
    if (db == nullptr || db->impl == nullptr) return ERR_INVALID_PARAMETER;
    qdb_impl *im = db->impl;
    Checker c{db, why, why_size, {}, {}};
    if (im->fd >= 0 && im->region_depth == 0 && (im->pool.dirty_count != 0 || im->dirty_entries != nullptr)) {
        return c.fail("changes left unwritten outside a batch");
    }
    for (uint8_t b : db->header.reserved) {
        if (b != 0) return c.fail("an intent left in the header");
    }
    const qdb_entry_t &dir = db->header.dir;
    // Widened to 64 bits, or a damaged count could wrap to a product that matches the size.
    if (uint64_t{dir.count} * QDB_ENTRY_SIZE != dir.size || dir.count != qdb_dir_count(db)) {
        return c.fail("directory: count %u, size %u, %u entries held", dir.count, dir.size, qdb_dir_count(db));
    }
    int rc = c.entry(&dir, "directory");
    qdb_entry_t *cursor = qdb_entry_first(db);
    while (rc == 0 && cursor != nullptr) {
        qdb_entry_t *e = qdb_entry_next(db, &cursor);
        rc = c.entry(e, "entry " + std::to_string(e->index) + " \"" + e->name + "\"");
    }
    if (rc != 0) return rc;
    c.who = "the free list";
    uint64_t n = 0;
    // A list that loops ends too: own refuses the block met a second time. A link of 0 is the
    // normal end.
    for (uint32_t offset = db->header.free_head; offset != 0; n++) {
        rc = c.own(offset);
        if (rc != 0) return rc;
        uint8_t link[4];
        rc = qdb_block_read(db, offset, 4, link);
        if (rc != 0) return c.fail("free block %u unreadable (%d)", offset, rc);
        offset = qdb_get32(link);
    }
    if (db->prefix.version == 2 && n != db->header.free_count) {
        return c.fail("free list of %llu blocks, header counts %u", static_cast<unsigned long long>(n),
                      db->header.free_count);
    }
    return 0;
}
