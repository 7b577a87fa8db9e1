// AVL tree with traversers, after the AVL module of GNU libavl 2.0: items
// are kept in the order of a comparison function; a traverser walks them
// and survives changes to its table by rebuilding its path.
#pragma once

#include <cstddef>

constexpr int AVL_MAX_HEIGHT = 32;

typedef int avl_comparison_func(const void *a, const void *b, void *param);
typedef void avl_item_func(void *item, void *param);
typedef void *avl_copy_func(void *item, void *param);

struct libavl_allocator {
    void *(*libavl_malloc)(libavl_allocator *allocator, size_t size);
    void (*libavl_free)(libavl_allocator *allocator, void *block);
};
// malloc and free.
extern libavl_allocator avl_allocator_default;

struct avl_node {
    avl_node *link[2];  // left, right
    void *data;
    signed char balance;  // height of right minus height of left
};

struct avl_table {
    avl_node *root;
    avl_comparison_func *compare;
    void *param;
    libavl_allocator *alloc;
    size_t count;
    unsigned long generation;  // changed by every insertion and deletion
};

struct avl_traverser {
    avl_table *table;
    avl_node *node;  // current node, NULL at the null position
    avl_node *stack[AVL_MAX_HEIGHT];
    size_t height;
    unsigned long generation;
};

// Every operation checks its pointer arguments: a NULL one gives NULL and a
// warning under the tag "avl" in the default log.
avl_table *avl_create(avl_comparison_func *compare, void *param, libavl_allocator *allocator);
avl_table *avl_copy(const avl_table *table, avl_copy_func *copy, avl_item_func *destroy,
                    libavl_allocator *allocator);
void avl_destroy(avl_table *table, avl_item_func *destroy);
// Address of the slot holding the equal item or the new one; NULL without
// memory.
void **avl_probe(avl_table *table, void *item);
// NULL when inserted, else the equal item present (table unchanged).
void *avl_insert(avl_table *table, void *item);
// Inserts, or replaces the equal item and returns it.
void *avl_replace(avl_table *table, void *item);
void *avl_delete(avl_table *table, const void *item);
void *avl_find(const avl_table *table, const void *item);
// The equal item, else the largest item below key, else NULL.
void *avl_find_floor(const avl_table *table, const void *key);
// The caller guarantees the item is absent / present.
void avl_assert_insert(avl_table *table, void *item);
void *avl_assert_delete(avl_table *table, void *item);

void avl_t_init(avl_traverser *trav, avl_table *table);
void *avl_t_first(avl_traverser *trav, avl_table *table);
void *avl_t_last(avl_traverser *trav, avl_table *table);
void *avl_t_find(avl_traverser *trav, avl_table *table, void *item);
void *avl_t_insert(avl_traverser *trav, avl_table *table, void *item);
void *avl_t_copy(avl_traverser *trav, const avl_traverser *source);
// Past either end: NULL and the null position, from which next gives the
// first item and prev the last.
void *avl_t_next(avl_traverser *trav);
void *avl_t_prev(avl_traverser *trav);
void *avl_t_cur(avl_traverser *trav);
// Replaces the current item with an equal one; returns the old.
void *avl_t_replace(avl_traverser *trav, void *item);

// Table layer of the configuration tree.
int avl_table_create(avl_table **out, avl_comparison_func *compare);
// Through the traverser when given (it then points at the item), else
// avl_probe. The item now in the table, NULL without memory.
void *avl_table_insert(avl_table *table, avl_traverser *trav, void *item);
// With a traverser, it is first stepped back, so that a walk can delete its
// current item and go on with avl_table_next.
void *avl_table_delete(avl_table *table, avl_traverser *trav, const void *item);
void avl_table_destroy(avl_table **table);
size_t avl_table_count(const avl_table *table);
// A NULL table gives an empty walk.
void avl_table_walk(avl_table *table, avl_traverser *trav);
void *avl_table_next(avl_traverser *trav);
void *avl_table_prev(avl_traverser *trav);
