/*
 * Keeps settings as a tree of named sections with key/value pairs, and converts it to and from
 * text made of "/a/b" section lines and "key value" lines. Calls that store go through create_path
 * and store, while lookups go through find_path and find_value, on two AVL tables per section.
 * Loading parses into a separate tree that adopt then moves into place; saving renders the whole
 * text before the file is written. The tree owns its sections and strings, so pointers handed out
 * last only until that item is replaced, deleted or the tree is reloaded. A tree must be zeroed or
 * passed to cfg_init before other use.
 */
#include "common/cfg_tree.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "common/cstr.h"
#include "common/err.h"
#include "common/file.h"
#include "common/sys.h"

namespace {

// The order is strcmp's, so "Net" and "net" are two sections. Only name may be read here: child()
// searches with a dummy node in which nothing else is set.
int compare_nodes(const void *a, const void *b, void *) {
    return strcmp(static_cast<const cfg_node_t *>(a)->name, static_cast<const cfg_node_t *>(b)->name);
}

// Reads only key, since find_value searches with a dummy whose value is null.
int compare_values(const void *a, const void *b, void *) {
    return strcmp(static_cast<const cfg_value_t *>(a)->key, static_cast<const cfg_value_t *>(b)->key);
}

bool has_line_end(const char *text) { return strpbrk(text, "\r\n") != nullptr; }

// Keys that the text form can carry back: not empty (the value would be
// read as the key), not beginning with '/' (a section line), no line end.
bool key_ok(const char *key) { return key != nullptr && key[0] != '\0' && key[0] != '/' && !has_line_end(key); }

// The locale is made once, on the first call, and kept for the life of the process. Numbers are
// read and written with it so that "1.5" means the same under a locale with a decimal comma.
locale_t c_locale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", nullptr);
    return loc;
}

// One left-to-right pass turning "_@lr" into CR and "_@nl" into LF.
std::string decode_line_ends(const char *text) {
    std::string out;
    out.reserve(strlen(text));
    for (const char *p = text; *p;) {
        // The tests run left to right and stop at the first mismatch, so a text ending in "_@" or
        // "_@l" is never read past its NUL. Such an incomplete escape is copied as it stands.
        if (p[0] == '_' && p[1] == '@' && ((p[2] == 'l' && p[3] == 'r') || (p[2] == 'n' && p[3] == 'l'))) {
            out += p[2] == 'l' ? '\r' : '\n';
            p += 4;
        } else {
            out += *p++;
        }
    }
    return out;
}

// ---- sections and values ------------------------------------------------

void free_value(void *item, void *) { free(item); }

// Declared ahead because it and free_node call each other to free nested sections.
void free_node_contents(cfg_node_t *node);

// The name lies in the same block as the node, so one free releases both. The contents must go
// first, while the table pointers can still be read.
void free_node(void *item, void *) {
    auto *node = static_cast<cfg_node_t *>(item);
    free_node_contents(node);
    free(node);
}

// Leaves the node itself in place with null tables, which is what the root needs, as it is part of
// the tree struct. Null tables are accepted, so a zeroed or already emptied node can be passed.
void free_node_contents(cfg_node_t *node) {
    if (node->sections != nullptr) avl_destroy(node->sections, free_node);
    if (node->values != nullptr) avl_destroy(node->values, free_value);
    node->sections = nullptr;
    node->values = nullptr;
}

// Makes only the tables that are missing, so it can be called again on any node. If the second
// creation fails, the first table stays attached and is released with the node.
int make_tables(cfg_node_t *node) {
    if (node->sections == nullptr && avl_table_create(&node->sections, compare_nodes) != 0)
        return ERR_NOT_ENOUGH_MEMORY;
    if (node->values == nullptr && avl_table_create(&node->values, compare_values) != 0)
        return ERR_NOT_ENOUGH_MEMORY;
    return 0;
}

// The root, pointing at its tree even when the tree was only zeroed.
cfg_node_t *root(cfg_tree_t *tree) {
    tree->root.tree = tree;
    return &tree->root;
}

// A node's tree pointer is null while its tree has only been zeroed and root() has not yet run,
// hence the test.
void mark(cfg_tree_t *tree) {
    if (tree != nullptr) tree->modified = 1;
}

// Finds a direct subsection through a stack node carrying just the name. The const_cast only fits
// the field's type; the name is not written to.
cfg_node_t *child(const cfg_node_t *parent, const char *name) {
    if (parent->sections == nullptr) return nullptr;
    cfg_node_t key{};
    key.name = const_cast<char *>(name);
    return static_cast<cfg_node_t *>(avl_find(parent->sections, &key));
}

// Length of the section's header line "/a/b".
size_t path_length(const cfg_node_t *node) {
    // Each level adds its slash and name, and the root adds nothing: for "/a/b" the sum is (1 + 1)
    // + (1 + 1) = 4.
    size_t n = 0;
    for (; node != nullptr && node->parent != nullptr; node = node->parent) n += 1 + strlen(node->name);
    return n;
}

// Answers the existing subsection or links a new one with both tables made. name need not end at
// len, which is why a piece of a longer path can be passed. *out is set only on success.
int find_or_create_child(cfg_node_t *parent, const char *name, size_t len, cfg_node_t **out) {
    // Longer names are cut to CFG_NAME_MAX, as find_path cuts them, so an overlong name still
    // finds the section it created. Two names differing only after that point share one section.
    std::string piece(name, len < CFG_NAME_MAX ? len : CFG_NAME_MAX);
    // A line end in a name would split the section line in the written text, and names have no
    // escape for it.
    if (piece.find_first_of("\r\n") != std::string::npos) return ERR_INVALID_PARAMETER;
    if (cfg_node_t *c = child(parent, piece.c_str())) {
        *out = c;
        return 0;
    }
    // The header line of every section must stay readable.
    if (path_length(parent) + 1 + piece.size() > CFG_TOKEN_MAX) return ERR_INVALID_PARAMETER;
    int rc = make_tables(parent);
    if (rc != 0) return rc;
    // Node and name share one block, with one extra byte for the NUL; the name starts right after
    // the struct.
    auto *node = static_cast<cfg_node_t *>(malloc(sizeof(cfg_node_t) + piece.size() + 1));
    if (node == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    memset(node, 0, sizeof *node);
    node->name = reinterpret_cast<char *>(node + 1);
    memcpy(node->name, piece.c_str(), piece.size() + 1);
    node->tree = parent->tree;
    node->parent = parent;
    // The node is not yet in the parent's table when either step fails, so freeing it here leaves
    // no dangling entry.
    if (make_tables(node) != 0 || avl_table_insert(parent->sections, nullptr, node) == nullptr) {
        free_node(node, nullptr);
        return ERR_NOT_ENOUGH_MEMORY;
    }
    *out = node;
    return 0;
}

// Creation skips empty names.
int create_path(cfg_node_t *start, const char *path, cfg_node_t **out) {
    // Goes down one name at a time, making what is missing: "/a//b" leads to a and then b, and a
    // null or empty path answers start. When a later name fails, sections already made for earlier
    // ones stay.
    cfg_node_t *node = start;
    if (path != nullptr) {
        for (const char *p = path; *p;) {
            const char *end = strchr(p, '/');
            size_t len = end ? static_cast<size_t>(end - p) : strlen(p);
            if (len > 0) {
                int rc = find_or_create_child(node, p, len, &node);
                if (rc != 0) return rc;
            }
            p += len;
            if (*p == '/') p++;
        }
    }
    *out = node;
    return 0;
}

// A lookup stops at the first empty name and answers the section reached.
cfg_node_t *find_path(const cfg_node_t *start, const char *path) {
    const cfg_node_t *node = start;
    if (path == nullptr) return const_cast<cfg_node_t *>(node);
    char piece[CFG_NAME_MAX + 1];
    for (const char *p = path; *p;) {
        const char *end = strchr(p, '/');
        size_t len = end ? static_cast<size_t>(end - p) : strlen(p);
        // So "a//b" answers a, and a path beginning with '/' answers start itself, whereas
        // create_path would go on to the next name. Lookup paths are therefore written without a
        // leading slash.
        if (len == 0) break;
        // The same cut as in find_or_create_child; it also keeps the copy and its NUL inside
        // piece.
        size_t n = len < CFG_NAME_MAX ? len : CFG_NAME_MAX;
        memcpy(piece, p, n);
        piece[n] = '\0';
        node = child(node, piece);
        if (node == nullptr) return nullptr;
        p += len;
        if (*p == '/') p++;
    }
    return const_cast<cfg_node_t *>(node);
}

// Accepts a null section or key, so callers can pass on the result of a failed lookup unchecked.
cfg_value_t *find_value(const cfg_node_t *node, const char *key) {
    if (node == nullptr || key == nullptr || node->values == nullptr) return nullptr;
    cfg_value_t k{const_cast<char *>(key), nullptr};
    return static_cast<cfg_value_t *>(avl_find(node->values, &k));
}

// Stores value (already decoded) under key, replacing an equal key's.
int store(cfg_node_t *node, const char *key, size_t key_len, const char *value, size_t value_len) {
    int rc = make_tables(node);
    if (rc != 0) return rc;
    // One block holds the struct, the key and the value, each string with its NUL. For "port" and
    // "80" that is 4 + 2 + 2 = 8 bytes after the struct: five for the key, three for the value.
    auto *v = static_cast<cfg_value_t *>(malloc(sizeof(cfg_value_t) + key_len + value_len + 2));
    if (v == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    v->key = reinterpret_cast<char *>(v + 1);
    memcpy(v->key, key, key_len);
    v->key[key_len] = '\0';
    v->value = v->key + key_len + 1;
    memcpy(v->value, value, value_len);
    v->value[value_len] = '\0';
    // Either inserts v or returns the slot of the item with an equal key. Comparing *slot with v
    // tells the two apart.
    void **slot = avl_probe(node->values, v);
    if (slot == nullptr) {
        free(v);
        return ERR_NOT_ENOUGH_MEMORY;
    }
    // The old block is freed and v takes its slot. The keys are equal, so the table's order holds,
    // but value pointers obtained earlier for this key are no longer valid.
    if (*slot != v) {
        free(*slot);
        *slot = v;
    }
    return 0;
}

// Decodes the line-end escapes of value and stores it.
int set_value(cfg_node_t *node, const char *key, const char *value) {
    // Decoding makes a copy before store frees the old item, so value may point into the very
    // value being replaced.
    std::string v = decode_line_ends(value);
    int rc = store(node, key, strlen(key), v.data(), v.size());
    if (rc == 0) mark(node->tree);
    return rc;
}

// Points every section below node at tree (after a move).
void adopt_nodes(cfg_node_t *node, cfg_tree_t *tree) {
    // The children of a moved root still point at the old root as parent. Without this pass, path
    // building and marking would go through a struct that is about to disappear.
    avl_traverser t;
    avl_table_walk(node->sections, &t);
    while (auto *c = static_cast<cfg_node_t *>(avl_table_next(&t))) {
        c->tree = tree;
        c->parent = node;
        adopt_nodes(c, tree);
    }
}

// tree takes over the contents of src (which is left zeroed).
void adopt(cfg_tree_t *tree, cfg_tree_t *src) {
    // The old contents go first, then the table pointers move over without copying a section.
    // Zeroing src at the end leaves the tables with a single owner. The modified flag of tree is
    // left to the caller.
    free_node_contents(&tree->root);
    tree->root.tree = tree;
    tree->root.name = nullptr;
    tree->root.parent = nullptr;
    tree->root.sections = src->root.sections;
    tree->root.values = src->root.values;
    adopt_nodes(&tree->root, tree);
    cfg_zero(src);
}

// ---- reading --------------------------------------------------------------

bool line_end(char c) { return c == '\0' || c == '\r' || c == '\n'; }

// Reads one token; *more tells whether a further token may follow on the
// line. A value's "_@lr" and "_@nl" count as one character each.
int read_token(const char *&p, std::string &out, bool *more, bool value) {
    // Leaves p after the blank, '#' or closing quote that ended the token, or on the line end
    // itself. Leading blanks are skipped, and a quote left open ends with the line.
    out.clear();
    *more = false;
    while (*p == ' ' || *p == '\t') p++;
    bool quoted = false;
    size_t counted = 0;
    // Counts a finished escape as one, because it becomes one stored character: for "a_@nl" the
    // count climbs to 5 and drops to 2. Without this, a value the writer accepts could be refused
    // on reading once its line ends are escaped.
    auto add = [&](char c) {
        out += c;
        counted++;
        size_t n = out.size();
        if (value && n >= 4 && out[n - 4] == '_' && out[n - 3] == '@' &&
            ((out[n - 2] == 'l' && out[n - 1] == 'r') || (out[n - 2] == 'n' && out[n - 1] == 'l')))
            counted -= 3;
    };
    for (;;) {
        char c = *p;
        if (line_end(c)) break;
        // A '#' before any text gives an empty token, by which parse_into skips a comment line.
        if (!quoted && (c == ' ' || c == '\t' || c == '#')) {
            p++;
            *more = true;
            break;
        }
        if (c == '"') {
            p++;
            if (quoted) {
                *more = true;
                break;
            }
            quoted = true;
            continue;
        }
        if (c == '\\') {
            char n = p[1];
            // Only these characters lose their backslash. Before any other character it is kept,
            // so C:\dir reads as written.
            if (n == '\\' || n == '"' || n == ' ' || n == '\t' || n == '#') {
                add(n);
                p += 2;
            } else if (line_end(n)) {
                add('\\');  // a backslash never escapes the line end
                p++;
            } else {
                add('\\');
                add(n);
                p += 2;
            }
        } else {
            add(c);
            p++;
        }
        // A value's escape counts as one only once complete: allow for a
        // partial one here, decide exactly at the end.
        if (counted > CFG_TOKEN_MAX + (value ? 3 : 0)) return ERR_INTERNAL;
    }
    return counted > CFG_TOKEN_MAX ? ERR_INTERNAL : 0;
}

// Expects an initialised tree. Keys before the first section line go to the root, a section named
// twice is continued, and for a repeated key the last value wins. An error leaves a half-filled
// tree, which is why parse_whole passes a separate one.
int parse_into(cfg_tree_t *tree, const char *text) {
    cfg_node_t *current = &tree->root;
    std::string first, second;
    const char *p = text;
    for (;;) {
        while (*p == '\r' || *p == '\n') p++;
        if (*p == '\0') break;
        bool more = false;
        int rc = read_token(p, first, &more, false);
        if (rc != 0) return rc;
        // Blank lines, comment lines and lines with an empty quoted key all end up here with
        // nothing in first.
        if (!first.empty()) {
            if (first[0] == '/') {
                // The leading '/' is dropped and the path is taken from the root, not from the
                // current section. A line with just "/" therefore goes back to the root.
                rc = create_path(&tree->root, first.c_str() + 1, &current);
            } else {
                second.clear();
                // A key that runs up to the line end has no second token and is stored with an
                // empty value.
                if (more) rc = read_token(p, second, &more, true);
                if (rc == 0) {
                    std::string v = decode_line_ends(second.c_str());
                    rc = store(current, first.data(), first.size(), v.data(), v.size());
                }
            }
            if (rc != 0) return rc;
        }
        while (!line_end(*p)) p++;
    }
    return 0;
}

// Parses into a new tree and moves it into tree only when all went well.
int parse_whole(cfg_tree_t *tree, const char *text) {
    // Until adopt runs, tree is untouched, so a bad text or lack of memory leaves the old settings
    // in force.
    cfg_tree_t fresh;
    int rc = cfg_init(&fresh);
    if (rc != 0) return rc;
    try {
        rc = parse_into(&fresh, text);
    } catch (const std::bad_alloc &) {
        rc = ERR_NOT_ENOUGH_MEMORY;
    }
    if (rc != 0) {
        cfg_free(&fresh);
        return rc;
    }
    adopt(tree, &fresh);
    return 0;
}

// ---- writing --------------------------------------------------------------

bool needs_quotes(const char *s) { return strpbrk(s, " \t\\\"#") != nullptr; }

// Text with a blank, tab, backslash, quote or '#' is put in quotes, inside which the last three
// take a backslash: a#b becomes "a\#b". Callers pass false for paths and keys, which cannot hold
// line ends, and true for values.
void append_quoted(std::string &out, const char *s, bool escape_line_ends) {
    bool q = needs_quotes(s);
    if (q) out += '"';
    for (; *s; s++) {
        char c = *s;
        if (q && (c == '\\' || c == '"' || c == '#')) out += '\\';
        if (escape_line_ends && c == '\r') out += "_@lr";
        else if (escape_line_ends && c == '\n') out += "_@nl";
        else out += c;
    }
    if (q) out += '"';
}

// A key or value the reader would refuse as a token too long: the reader
// counts each character of the stored text once, whatever quoting and line
// end escapes the writer adds.
bool unreadable(const cfg_value_t *v) {
    return strlen(v->key) > CFG_TOKEN_MAX || strlen(v->value) > CFG_TOKEN_MAX;
}

// Appends the section and everything below it. path holds the section's full path, empty for the
// root, and is extended for each child and cut back afterwards. On an error, out is left
// incomplete.
int write_node(std::string &out, const cfg_node_t *node, std::string &path) {
    size_t nvalues = avl_table_count(node->values);
    size_t nsections = avl_table_count(node->sections);
    // A section holding only subsections gets no line of its own, since "/a/b" creates a on
    // reading. An empty one without subsections does get a line, or it would be lost. Values come
    // before subsections because a key line belongs to the last section line above it.
    if (nvalues > 0 || nsections == 0) {
        if (node->parent != nullptr) {
            // Quoted when needed, which the reader takes as well, so that a
            // name with a blank or '#' reads back whole.
            append_quoted(out, path.c_str(), false);
            out += '\n';
        }
        avl_traverser t;
        avl_table_walk(node->values, &t);
        while (auto *v = static_cast<cfg_value_t *>(avl_table_next(&t))) {
            if (unreadable(v)) {
                err_set(ERR_INTERNAL, 0, 0, "%s: the value of \"%.40s\" is longer than %zu characters",
                        path.empty() ? "/" : path.c_str(), v->key, CFG_TOKEN_MAX);
                return ERR_INTERNAL;
            }
            append_quoted(out, v->key, false);
            out += ' ';
            append_quoted(out, v->value, true);
            out += '\n';
        }
    }
    avl_traverser t;
    avl_table_walk(node->sections, &t);
    while (auto *c = static_cast<cfg_node_t *>(avl_table_next(&t))) {
        size_t keep = path.size();
        path += '/';
        path += c->name;
        int rc = write_node(out, c, path);
        if (rc != 0) return rc;
        path.resize(keep);
    }
    return 0;
}

// A tree holding a value the reader cannot take back is refused whole: a
// file written from it would fail to load and lose every other setting.
int to_text(const cfg_tree_t *tree, std::string &out) {
    try {
        std::string path;
        return write_node(out, &tree->root, path);
    } catch (const std::bad_alloc &) {
        return ERR_NOT_ENOUGH_MEMORY;
    }
}

// ---- numbers --------------------------------------------------------------

bool starts_number(const char *v, bool dot) {
    // Looks at the first character only. "12abc" passes and is read as 12, and "-" alone gives 0,
    // while an empty text, a leading blank or '+' leads to the caller's default.
    return v != nullptr && ((*v >= '0' && *v <= '9') || *v == '-' || (dot && *v == '.'));
}

// strtol of a 32-bit long: out-of-range values clamp.
int32_t to_int32(const char *v) {
    // strtoll itself clamps at the 64-bit limits, so even longer digit strings end at the right
    // 32-bit limit: "3000000000" gives 2147483647.
    long long n = strtoll(v, nullptr, 10);
    if (n > INT32_MAX) return INT32_MAX;
    if (n < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(n);
}

// strtoul of a 32-bit long: a minus negates, overflow gives the maximum.
uint32_t to_uint32(const char *v) {
    // "-1" gives 4294967295, and "4294967296" gives the maximum with or without a minus. Reading
    // stops at the first non-digit, so ".5" gives 0.
    bool negative = *v == '-';
    if (negative) v++;
    uint64_t n = 0;
    for (; *v >= '0' && *v <= '9'; v++) {
        n = n * 10 + static_cast<uint64_t>(*v - '0');
        // Tested after each digit, so n is within 32 bits before each multiplication and the
        // 64-bit sum cannot overflow.
        if (n > UINT32_MAX) return UINT32_MAX;
    }
    uint32_t r = static_cast<uint32_t>(n);
    return negative ? static_cast<uint32_t>(0u - r) : r;
}

// The argument list must end with a null const char pointer, or va_arg reads past it. Each piece
// may itself be a path such as "a/b", and no pieces at all means the root.
cfg_node_t *walk_pieces(const cfg_tree_t *tree, va_list pieces) {
    const cfg_node_t *node = &tree->root;
    while (const char *piece = va_arg(pieces, const char *)) {
        node = find_path(node, piece);
        if (node == nullptr) return nullptr;
    }
    return const_cast<cfg_node_t *>(node);
}

// Arguments are checked before the first section is created. The pieces follow the same rule as in
// walk_pieces: a null pointer ends them.
int set_va(cfg_tree_t *tree, const char *value, const char *key, va_list pieces) {
    if (tree == nullptr || value == nullptr || !key_ok(key)) return ERR_INVALID_PARAMETER;
    cfg_node_t *node = root(tree);
    while (const char *piece = va_arg(pieces, const char *)) {
        int rc = create_path(node, piece, &node);
        if (rc != 0) return rc;
    }
    return set_value(node, key, value);
}

}  // namespace

// ---- lifecycle --------------------------------------------------------------

void cfg_zero(cfg_tree_t *tree) { memset(tree, 0, sizeof *tree); }

// Drops existing pointers without freeing them, so a tree in use must go through cfg_free or
// cfg_clear instead. On failure the tree is left zeroed.
int cfg_init(cfg_tree_t *tree) {
    cfg_zero(tree);
    tree->root.tree = tree;
    int rc = make_tables(&tree->root);
    if (rc != 0) cfg_free(tree);
    return rc;
}

// Leaves the tree zeroed, so a second call finds nothing to free.
int cfg_free(cfg_tree_t *tree) {
    if (tree == nullptr) return ERR_INVALID_PARAMETER;
    free_node_contents(&tree->root);
    cfg_zero(tree);
    return 0;
}

int cfg_clear(cfg_tree_t *tree) {
    if (tree == nullptr) return ERR_INVALID_PARAMETER;
    cfg_free(tree);
    int rc = cfg_init(tree);
    // Set after cfg_init, which zeroes the flag, so that the emptying itself counts as a change to
    // save.
    tree->modified = 1;
    return rc;
}

bool cfg_is_modified(const cfg_tree_t *tree) { return tree != nullptr && tree->modified != 0; }

// Replaces all of the tree's contents or, on failure, none. The result counts as modified because
// it came from memory and not from a file.
int cfg_parse(cfg_tree_t *tree, const char *text) {
    if (tree == nullptr || text == nullptr) return ERR_INVALID_PARAMETER;
    int rc = parse_whole(tree, text);
    if (rc == 0) tree->modified = 1;
    return rc;
}

namespace {

// Reads a whole settings file: a regular file of at most CFG_FILE_MAX bytes
// (a device or FIFO would never end, or block).
int read_settings_file(const char *path, std::string &text) {
    // O_NONBLOCK keeps open from waiting for a writer on a FIFO; the regular-file test can only
    // come after opening.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return err_from_errno(errno);
    struct stat st;
    int rc = fstat(fd, &st) != 0 ? err_from_errno(errno) : 0;
    if (rc == 0 && !S_ISREG(st.st_mode)) {
        err_set(ERR_INVALID_DATA, 0, 0, "%s: not a regular file", path);
        rc = ERR_INVALID_DATA;
    }
    try {
        char buf[65536];
        while (rc == 0) {
            ssize_t n = read(fd, buf, sizeof buf);
            // A signal interrupted the read before any data came; rc is still 0, so the loop tries
            // again.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) rc = err_from_errno(errno);
            if (n <= 0) break;
            // Counts the bytes actually read instead of using the size from fstat, so a file
            // growing meanwhile stays within the limit too.
            if (text.size() + static_cast<size_t>(n) > CFG_FILE_MAX) {
                err_set(ERR_INVALID_DATA, 0, 0, "%s: a settings file of more than %zu bytes", path,
                        CFG_FILE_MAX);
                rc = ERR_INVALID_DATA;
                break;
            }
            text.append(buf, static_cast<size_t>(n));
        }
    } catch (const std::bad_alloc &) {
        rc = ERR_NOT_ENOUGH_MEMORY;
    }
    close(fd);
    return rc;
}

}  // namespace

// Any failure leaves the previous settings and the modified flag as they were.
int cfg_load(cfg_tree_t *tree, const char *path) {
    if (tree == nullptr || path == nullptr) return ERR_INVALID_PARAMETER;
    std::string text;
    int rc = read_settings_file(path, text);
    if (rc != 0) return rc;
    // A NUL ends the text; one with more text after it would silently drop
    // that text (and a later save would lose it for good).
    size_t nul = text.find('\0');
    // NULs at the very end of the file are accepted, since nothing follows them that could be
    // lost.
    if (nul != std::string::npos && text.find_first_not_of('\0', nul) != std::string::npos) {
        err_set(ERR_INVALID_DATA, 0, 0, "%s: NUL byte inside the configuration text", path);
        return ERR_INVALID_DATA;
    }
    // Editors may put a UTF-8 byte-order mark first; it is no part of a key.
    const char *start = text.c_str();
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) start += 3;
    rc = parse_whole(tree, start);
    if (rc == 0) tree->modified = 0;
    return rc;
}

// The text is complete before the file is touched, and the flag is cleared only after the write
// succeeded, so a failed save still shows as modified.
int cfg_save(cfg_tree_t *tree, const char *path) {
    if (tree == nullptr || path == nullptr) return ERR_INVALID_PARAMETER;
    std::string text;
    int rc = to_text(tree, text);
    if (rc != 0) return rc;
    // A new file is private (0600): it may hold passwords.
    rc = file_write_atomic(path, text.data(), text.size(), FILE_ATOMIC_PRIVATE);
    if (rc != 0) return rc;
    tree->modified = 0;
    return 0;
}

// The caller owns the returned text and releases it with free. After a failure past the argument
// check, *text is null.
int cfg_to_text(const cfg_tree_t *tree, char **text) {
    if (tree == nullptr || text == nullptr) return ERR_INVALID_PARAMETER;
    *text = nullptr;
    std::string s;
    int rc = to_text(tree, s);
    if (rc != 0) return rc;
    *text = static_cast<char *>(malloc(s.size() + 1));
    if (*text == nullptr) return ERR_NOT_ENOUGH_MEMORY;
    memcpy(*text, s.c_str(), s.size() + 1);
    return 0;
}

// Copies by writing src as text and parsing that, so dst loses its old contents, ends up modified,
// and stays unchanged if either step fails. text is still null when the first step fails, which
// free accepts.
int cfg_copy(cfg_tree_t *dst, const cfg_tree_t *src) {
    if (dst == nullptr || src == nullptr) return ERR_INVALID_PARAMETER;
    char *text = nullptr;
    int rc = cfg_to_text(src, &text);
    if (rc == 0) rc = cfg_parse(dst, text);
    free(text);
    return rc;
}

// ---- reading values ---------------------------------------------------------

const char *cfg_get(const cfg_tree_t *tree, const char *path, const char *key) {
    // The result points into the tree and is not a copy. A missing section and a missing key both
    // give null.
    if (tree == nullptr) return nullptr;
    return cfg_node_get(find_path(&tree->root, path), key);
}

// The default stands for a missing key as well as for text that does not begin like a number.
int32_t cfg_get_int(const cfg_tree_t *tree, const char *path, const char *key, int32_t def) {
    const char *v = cfg_get(tree, path, key);
    return starts_number(v, false) ? to_int32(v) : def;
}

// Uses up pieces but leaves va_end to the caller that started the list.
const char *cfg_get_va(const cfg_tree_t *tree, const char *key, va_list pieces) {
    if (tree == nullptr) return nullptr;
    return cfg_node_get(walk_pieces(tree, pieces), key);
}

const char *cfg_get_v(const cfg_tree_t *tree, const char *key, ...) {
    va_list args;
    va_start(args, key);
    const char *v = cfg_get_va(tree, key, args);
    va_end(args);
    return v;
}

int32_t cfg_get_int_v(const cfg_tree_t *tree, int32_t def, const char *key, ...) {
    va_list args;
    va_start(args, key);
    const char *v = cfg_get_va(tree, key, args);
    va_end(args);
    return starts_number(v, false) ? to_int32(v) : def;
}

const char *cfg_node_get(const cfg_node_t *section, const char *key) {
    cfg_value_t *v = find_value(section, key);
    return v != nullptr ? v->value : nullptr;
}

const char *cfg_node_get_default(const cfg_node_t *section, const char *key, const char *def) {
    const char *v = cfg_node_get(section, key);
    return v != nullptr ? v : def;
}

int32_t cfg_node_get_int(const cfg_node_t *section, const char *key, int32_t def) {
    const char *v = cfg_node_get(section, key);
    return starts_number(v, false) ? to_int32(v) : def;
}

// Unlike the signed version it also takes a leading '.', so ".5" gives 0 here and not the default.
uint32_t cfg_node_get_uint(const cfg_node_t *section, const char *key, uint32_t def) {
    const char *v = cfg_node_get(section, key);
    return starts_number(v, true) ? to_uint32(v) : def;
}

double cfg_node_get_double(const cfg_node_t *section, const char *key, double def) {
    const char *v = cfg_node_get(section, key);
    return starts_number(v, true) ? strtod_l(v, nullptr, c_locale()) : def;
}

// ---- writing values ---------------------------------------------------------

int cfg_set(cfg_tree_t *tree, const char *path, const char *key, const char *value) {
    if (tree == nullptr || key == nullptr || value == nullptr) return ERR_INVALID_PARAMETER;
    // The limits apply to the text as passed, before escapes are decoded. Too long a key or value
    // has its own error code here, unlike in cfg_node_set.
    if (strlen(key) > CFG_NAME_MAX || strlen(value) > CFG_NAME_MAX) return ERR_SYSTEM;
    if (!key_ok(key)) return ERR_INVALID_PARAMETER;
    // The string work below reports lack of memory by throwing; it is turned into an error code
    // here.
    try {
        cfg_node_t *node = nullptr;
        int rc = create_path(root(tree), path, &node);
        if (rc != 0) return rc;
        return set_value(node, key, value);
    } catch (const std::bad_alloc &) {
        return ERR_NOT_ENOUGH_MEMORY;
    }
}

int cfg_set_int(cfg_tree_t *tree, const char *path, const char *key, int32_t value) {
    // The longest result, "-2147483648", takes 11 characters and a NUL.
    char buf[20];
    cstr_format(buf, sizeof buf, "%d", value);
    return cfg_set(tree, path, key, buf);
}

int cfg_set_v(cfg_tree_t *tree, const char *value, const char *key, ...) {
    va_list args;
    va_start(args, key);
    // The exception is caught inside the function so that va_end runs on every way out.
    int rc;
    try {
        rc = set_va(tree, value, key, args);
    } catch (const std::bad_alloc &) {
        rc = ERR_NOT_ENOUGH_MEMORY;
    }
    va_end(args);
    return rc;
}

int cfg_set_int_v(cfg_tree_t *tree, int32_t value, const char *key, ...) {
    char buf[20];
    cstr_format(buf, sizeof buf, "%d", value);
    va_list args;
    va_start(args, key);
    int rc;
    try {
        rc = set_va(tree, buf, key, args);
    } catch (const std::bad_alloc &) {
        rc = ERR_NOT_ENOUGH_MEMORY;
    }
    va_end(args);
    return rc;
}

int cfg_node_set(cfg_node_t *section, const char *key, const char *value) {
    if (section == nullptr || key == nullptr || value == nullptr) return ERR_INVALID_PARAMETER;
    if (strlen(key) > CFG_NAME_MAX || strlen(value) > CFG_NAME_MAX || !key_ok(key))
        return ERR_INVALID_PARAMETER;
    try {
        return set_value(section, key, value);
    } catch (const std::bad_alloc &) {
        return ERR_NOT_ENOUGH_MEMORY;
    }
}

int cfg_node_set_int(cfg_node_t *section, const char *key, int32_t value) {
    char buf[20];
    cstr_format(buf, sizeof buf, "%d", value);
    return cfg_node_set(section, key, buf);
}

int cfg_node_set_uint(cfg_node_t *section, const char *key, uint32_t value) {
    char buf[20];
    cstr_format(buf, sizeof buf, "%u", value);
    return cfg_node_set(section, key, buf);
}

int cfg_node_set_double(cfg_node_t *section, const char *key, double value) {
    // Room for every double in "%f" (a 20-character buffer would cut large
    // values into wrong ones), written with '.' whatever the locale.
    char buf[400];
    // uselocale changes the calling thread only, and the old locale is put back at once. "%f"
    // writes six decimals, so 0.0000001 is stored as "0.000000".
    locale_t old = uselocale(c_locale());
    snprintf(buf, sizeof buf, "%f", value);
    uselocale(old);
    return cfg_node_set(section, key, buf);
}

// A key missing from source is not an error: 0 is returned and destination keeps its own value.
// The stored text is already decoded, so it goes straight to store.
int cfg_node_copy_key(const cfg_node_t *source, cfg_node_t *destination, const char *key) {
    if (source == nullptr || destination == nullptr || key == nullptr) return ERR_INVALID_PARAMETER;
    cfg_value_t *v = find_value(source, key);
    if (v == nullptr) return 0;
    int rc = store(destination, v->key, strlen(v->key), v->value, strlen(v->value));
    if (rc == 0) mark(destination->tree);
    return rc;
}

// ---- sections -----------------------------------------------------------------

int cfg_section_create(cfg_tree_t *tree, const char *path) {
    if (tree == nullptr) return ERR_INVALID_PARAMETER;
    cfg_node_t *node = nullptr;
    int rc;
    try {
        rc = create_path(root(tree), path, &node);
    } catch (const std::bad_alloc &) {
        rc = ERR_NOT_ENOUGH_MEMORY;
    }
    if (rc == 0) mark(tree);
    return rc;
}

// name may be a path, taken from parent or, when that is null, from the root. An existing section
// is answered like a new one.
cfg_node_t *cfg_section_add(cfg_tree_t *tree, cfg_node_t *parent, const char *name) {
    if (tree == nullptr || name == nullptr) return nullptr;
    cfg_node_t *node = nullptr;
    try {
        if (create_path(parent != nullptr ? parent : root(tree), name, &node) != 0) return nullptr;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    mark(tree);
    return node;
}

// Names the section after the current time in seconds and counts down while the name is taken:
// with n at 1000, a second call in the same second gets "999".
cfg_node_t *cfg_section_add_unique(cfg_tree_t *tree, cfg_node_t *parent) {
    if (tree == nullptr) return nullptr;
    cfg_node_t *under = parent != nullptr ? parent : root(tree);
    sys_time_t now{};
    sys_time_now(&now);
    unsigned long n = static_cast<unsigned long>(now.sec);
    char name[32];
    for (;; n--) {
        cstr_format(name, sizeof name, "%lu", n);
        if (child(under, name) == nullptr) break;
    }
    cfg_node_t *node = nullptr;
    try {
        if (find_or_create_child(under, name, strlen(name), &node) != 0) return nullptr;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    mark(tree);
    return node;
}

cfg_node_t *cfg_node_find(cfg_tree_t *tree, cfg_node_t *section, const char *path) {
    if (tree == nullptr) return nullptr;
    return find_path(section != nullptr ? section : &tree->root, path);
}

// The root has no name and gives null, as does a null section.
const char *cfg_node_name(const cfg_node_t *section) {
    return section != nullptr && section->parent != nullptr ? section->name : nullptr;
}

int cfg_node_path(const cfg_node_t *section, char *buf, size_t size) {
    if (buf == nullptr || size == 0) return ERR_INVALID_PARAMETER;
    // Emptied first so that buf holds a valid string even when an error is returned below.
    buf[0] = '\0';
    if (section == nullptr) return ERR_INVALID_PARAMETER;
    try {
        std::string path;
        // Climbs from the section towards the root, putting each name in front. The root itself
        // gives an empty path.
        for (const cfg_node_t *n = section; n->parent != nullptr; n = n->parent)
            path.insert(0, std::string("/") + n->name);
        cstr_copy(buf, path.c_str(), size);
    } catch (const std::bad_alloc &) {
        return ERR_NOT_ENOUGH_MEMORY;
    }
    return 0;
}

bool cfg_node_delete(cfg_node_t *section) {
    if (section == nullptr) return false;
    // Fetched now because section may be freed before the tree is marked.
    cfg_tree_t *tree = section->tree;
    if (section->parent == nullptr) {
        // The root stays: it is emptied.
        free_node_contents(section);
        // A table that cannot be made here is made by the next store or section creation, as both
        // call make_tables.
        make_tables(section);
    } else {
        // Must come before the free, since the table search compares the section's name. Pointers
        // to this section or anything below it are invalid afterwards.
        avl_delete(section->parent->sections, section);
        free_node(section, nullptr);
    }
    mark(tree);
    return true;
}

bool cfg_section_delete(cfg_tree_t *tree, const char *path) {
    if (tree == nullptr) return false;
    cfg_node_t *node = find_path(&tree->root, path);
    // The root is refused here, so an empty or null path cannot wipe the whole tree;
    // cfg_node_delete on the root itself does empty it.
    if (node == nullptr || node->parent == nullptr) return false;
    return cfg_node_delete(node);
}

bool cfg_node_key_delete(cfg_node_t *section, const char *key) {
    cfg_value_t *v = find_value(section, key);
    if (v == nullptr) return false;
    // The item is unlinked while its key can still be compared, then freed.
    avl_delete(section->values, v);
    free(v);
    mark(section->tree);
    return true;
}

bool cfg_key_delete(cfg_tree_t *tree, const char *path, const char *key) {
    if (tree == nullptr) return false;
    return cfg_node_key_delete(find_path(&tree->root, path), key);
}

// Merges src into dst: equal keys are replaced, and other keys and sections of dst stay. An error
// part way leaves what was copied so far.
static int copy_below(cfg_node_t *dst, const cfg_node_t *src) {
    avl_traverser t;
    avl_table_walk(src->values, &t);
    while (auto *v = static_cast<cfg_value_t *>(avl_table_next(&t))) {
        int rc = store(dst, v->key, strlen(v->key), v->value, strlen(v->value));
        if (rc != 0) return rc;
    }
    avl_table_walk(src->sections, &t);
    while (auto *c = static_cast<cfg_node_t *>(avl_table_next(&t))) {
        cfg_node_t *d = nullptr;
        if (find_or_create_child(dst, c->name, strlen(c->name), &d) != 0) return ERR_INTERNAL;
        int rc = copy_below(d, c);
        if (rc != 0) return rc;
    }
    return 0;
}

int cfg_node_copy_to(cfg_tree_t *dst, const cfg_node_t *source) {
    if (dst == nullptr || source == nullptr) return ERR_INVALID_PARAMETER;
    // Copying the root does nothing. Neither does copying within one tree, which would rewrite the
    // tables while they are being walked.
    if (source->parent == nullptr || source->tree == dst) return 0;
    try {
        // The whole path, however long (a cut one would name another section).
        std::string path;
        for (const cfg_node_t *n = source; n->parent != nullptr; n = n->parent)
            path.insert(0, std::string("/") + n->name);
        cfg_node_t *node = nullptr;
        if (create_path(root(dst), path.c_str(), &node) != 0) return ERR_INTERNAL;
        // Marked before the copy, because the sections exist by now even if copying their values
        // fails.
        mark(dst);
        return copy_below(node, source);
    } catch (const std::bad_alloc &) {
        return ERR_NOT_ENOUGH_MEMORY;
    }
}

// ---- walking --------------------------------------------------------------

static bool start_walk(avl_table *table, cfg_iter_t *iter) {
    if (iter == nullptr) return false;
    // Kept so that the next functions can tell a walk without a table and return null before using
    // the traverser.
    iter->table = table;
    avl_table_walk(table, &iter->trav);
    return table != nullptr;
}

// A null section means the root of tree.
bool cfg_node_section_first(cfg_tree_t *tree, cfg_node_t *section, cfg_iter_t *iter) {
    if (section == nullptr && tree != nullptr) section = &tree->root;
    return start_walk(section != nullptr ? section->sections : nullptr, iter);
}

bool cfg_section_first(cfg_tree_t *tree, const char *path, cfg_iter_t *iter) {
    cfg_node_t *node = tree != nullptr ? find_path(&tree->root, path) : nullptr;
    return start_walk(node != nullptr ? node->sections : nullptr, iter);
}

// Answers the node itself, so the caller can go deeper without looking up its path again.
cfg_node_t *cfg_section_next_node(cfg_tree_t *, cfg_iter_t *iter) {
    if (iter == nullptr || iter->table == nullptr) return nullptr;
    return static_cast<cfg_node_t *>(avl_table_next(&iter->trav));
}

const char *cfg_section_next(cfg_tree_t *tree, cfg_iter_t *iter) {
    cfg_node_t *node = cfg_section_next_node(tree, iter);
    return node != nullptr ? node->name : nullptr;
}

bool cfg_node_key_first(cfg_node_t *section, cfg_iter_t *iter) {
    return start_walk(section != nullptr ? section->values : nullptr, iter);
}

bool cfg_key_first(cfg_tree_t *tree, const char *path, cfg_iter_t *iter) {
    cfg_node_t *node = tree != nullptr ? find_path(&tree->root, path) : nullptr;
    return cfg_node_key_first(node, iter);
}

// Answers the stored key, which belongs to the tree. Use it only on an iterator started by a key
// walk, as the items are taken to be values and not sections.
const char *cfg_key_next(cfg_tree_t *, cfg_iter_t *iter) {
    if (iter == nullptr || iter->table == nullptr) return nullptr;
    auto *v = static_cast<cfg_value_t *>(avl_table_next(&iter->trav));
    return v != nullptr ? v->key : nullptr;
}
