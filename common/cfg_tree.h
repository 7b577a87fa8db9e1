// Configuration tree: named sections holding named text values and named
// subsections, addressed by slash-separated paths, with one text form for
// every configuration file and for site configurations sent as text.
//
// Text form: a section is a header line "/a/b", then one line per value,
// key and value separated by a blank. A key or value holding a blank, tab,
// backslash, double quote or '#' is written in double quotes with '\'
// before each backslash, double quote and '#'; a value's CR and LF are
// written as "_@lr" and "_@nl" (and every setter turns those sequences
// back into CR and LF). The tree must not be moved in memory once
// initialised (its sections point back at it).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "common/avl.h"

// Lookups compare at most this much of each section name; setters refuse
// longer keys and values.
constexpr size_t CFG_NAME_MAX = 511;
// Longest token of the text form; for values counted after turning
// "_@lr" and "_@nl" into one character each.
constexpr size_t CFG_TOKEN_MAX = 1023;
// Largest settings file cfg_load reads.
constexpr size_t CFG_FILE_MAX = 64u << 20;

struct cfg_tree_t;

struct cfg_node_t {
    cfg_tree_t *tree;
    char *name;           // NULL for the root; stored after the record
    avl_table *sections;  // cfg_node_t * by name
    avl_table *values;    // cfg_value_t * by key
    cfg_node_t *parent;   // NULL for the root
};

struct cfg_tree_t {
    cfg_node_t root;
    uint8_t modified;
};

struct cfg_value_t {
    char *key;    // both stored after the record
    char *value;
};

struct cfg_iter_t {
    avl_table *table;  // NULL when the walk found nothing
    avl_traverser trav;
};

void cfg_zero(cfg_tree_t *tree);
int cfg_init(cfg_tree_t *tree);
int cfg_free(cfg_tree_t *tree);
// Empties the tree and marks it modified.
int cfg_clear(cfg_tree_t *tree);
bool cfg_is_modified(const cfg_tree_t *tree);

// Reads a file into the tree and clears the modified flag. 2 when the file
// does not exist; 13 for a NUL byte followed by further text, for anything
// but a regular file and for a file above CFG_FILE_MAX. A UTF-8 byte-order
// mark at the start is skipped. On any error the tree (and its flag) is
// left as it was.
int cfg_load(cfg_tree_t *tree, const char *path);
// Writes the text form to a temporary file beside path and renames it over
// path, so a failed save leaves the old file whole; clears the modified
// flag on success. A key or value longer than CFG_TOKEN_MAX (possible only
// through cfg_set_v), which the reader would refuse, gives 0x20000002 here
// and in cfg_to_text.
int cfg_save(cfg_tree_t *tree, const char *path);
// Replaces the contents with the text's. 0x20000002 for a token too long,
// 8 without memory; on error the tree is left as it was. Marks modified.
int cfg_parse(cfg_tree_t *tree, const char *text);
// The text form with line feeds, malloc'ed (free() it).
int cfg_to_text(const cfg_tree_t *tree, char **text);
// dst becomes a copy of src (through the text form); marks dst modified.
int cfg_copy(cfg_tree_t *dst, const cfg_tree_t *src);

// Value texts stay valid until the value is replaced or deleted.
const char *cfg_get(const cfg_tree_t *tree, const char *path, const char *key);
int32_t cfg_get_int(const cfg_tree_t *tree, const char *path, const char *key, int32_t def);
// The section is reached piece by piece (each a path), pieces end with NULL.
const char *cfg_get_v(const cfg_tree_t *tree, const char *key, ...) __attribute__((sentinel));
const char *cfg_get_va(const cfg_tree_t *tree, const char *key, va_list pieces);
int32_t cfg_get_int_v(const cfg_tree_t *tree, int32_t def, const char *key, ...)
    __attribute__((sentinel));
const char *cfg_node_get(const cfg_node_t *section, const char *key);
const char *cfg_node_get_default(const cfg_node_t *section, const char *key, const char *def);
int32_t cfg_node_get_int(const cfg_node_t *section, const char *key, int32_t def);
uint32_t cfg_node_get_uint(const cfg_node_t *section, const char *key, uint32_t def);
double cfg_node_get_double(const cfg_node_t *section, const char *key, double def);

// Setters mark the tree modified on success. A key must not be empty, begin
// with '/' or hold CR or LF (87), so that no value can add lines or
// sections to the text form; section names must not hold CR or LF (87).
// 0x20000003 when key or value is longer than 511.
int cfg_set(cfg_tree_t *tree, const char *path, const char *key, const char *value);
int cfg_set_int(cfg_tree_t *tree, const char *path, const char *key, int32_t value);
// Keys and values of any length (8 without memory).
int cfg_set_v(cfg_tree_t *tree, const char *value, const char *key, ...) __attribute__((sentinel));
int cfg_set_int_v(cfg_tree_t *tree, int32_t value, const char *key, ...) __attribute__((sentinel));
// 87 when key or value has 512 characters or more.
int cfg_node_set(cfg_node_t *section, const char *key, const char *value);
int cfg_node_set_int(cfg_node_t *section, const char *key, int32_t value);
int cfg_node_set_uint(cfg_node_t *section, const char *key, uint32_t value);
int cfg_node_set_double(cfg_node_t *section, const char *key, double value);
int cfg_node_copy_key(const cfg_node_t *source, cfg_node_t *destination, const char *key);

// Finds or creates; marks modified even when it existed. 8 without memory,
// 87 for a bad name or a full path longer than a header line may be.
int cfg_section_create(cfg_tree_t *tree, const char *path);
// name may hold slashes; NULL parent is the root.
cfg_node_t *cfg_section_add(cfg_tree_t *tree, cfg_node_t *parent, const char *name);
// A new subsection named after the current time in seconds (lowered by one
// while taken).
cfg_node_t *cfg_section_add_unique(cfg_tree_t *tree, cfg_node_t *parent);
cfg_node_t *cfg_node_find(cfg_tree_t *tree, cfg_node_t *section, const char *path);
const char *cfg_node_name(const cfg_node_t *section);
// "/a/b" (the root: ""), cut to the buffer; 87 for no buffer.
int cfg_node_path(const cfg_node_t *section, char *buf, size_t size);
bool cfg_section_delete(cfg_tree_t *tree, const char *path);
// Deleting the root empties it.
bool cfg_node_delete(cfg_node_t *section);
bool cfg_key_delete(cfg_tree_t *tree, const char *path, const char *key);
bool cfg_node_key_delete(cfg_node_t *section, const char *key);
// Copies the section with everything below it under the same path into
// dst (values of equal keys replaced); the root copies nothing.
int cfg_node_copy_to(cfg_tree_t *dst, const cfg_node_t *source);

// Walks in name order; the walked table must not change meanwhile.
bool cfg_section_first(cfg_tree_t *tree, const char *path, cfg_iter_t *iter);
const char *cfg_section_next(cfg_tree_t *tree, cfg_iter_t *iter);
cfg_node_t *cfg_section_next_node(cfg_tree_t *tree, cfg_iter_t *iter);
bool cfg_key_first(cfg_tree_t *tree, const char *path, cfg_iter_t *iter);
const char *cfg_key_next(cfg_tree_t *tree, cfg_iter_t *iter);
bool cfg_node_section_first(cfg_tree_t *tree, cfg_node_t *section, cfg_iter_t *iter);
bool cfg_node_key_first(cfg_node_t *section, cfg_iter_t *iter);
