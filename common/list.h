// Doubly linked list of data pointers. An owning list frees the data of a
// node (with free()) whenever it frees the node.
#pragma once

#include <cstddef>
#include <cstdint>

struct list_node_t {
    void *data;
    list_node_t *next;
    list_node_t *prev;
};

struct list_t {
    list_node_t *head;
    list_node_t *tail;
    uint32_t count;
    uint8_t owning;
};

void list_zero(list_t *list);
int list_init(list_t *list, int owning);

// Each returns the new node, NULL without memory. A NULL node means the
// tail (insert_after) or the head (insert_before).
list_node_t *list_append(list_t *list, void *data);
list_node_t *list_prepend(list_t *list, void *data);
list_node_t *list_insert_after(list_t *list, list_node_t *node, void *data);
list_node_t *list_insert_before(list_t *list, list_node_t *node, void *data);

// Both add the other list's data pointers in their order; false (and the
// list as it was) when memory ran out.
bool list_append_all(list_t *list, const list_t *other);
bool list_prepend_all(list_t *list, const list_t *other);
// Appends to destination a malloc'ed copy of size bytes of every element's
// data; false (and destination as it was) when memory ran out.
bool list_append_copies(const list_t *list, list_t *destination, size_t size);

uint32_t list_count(const list_t *list);
list_node_t *list_begin(const list_t *list);
list_node_t *list_end(const list_t *list);
// The cursor node's data; the cursor moves on (NULL past the end).
void *list_next_data(const list_t *list, list_node_t **cursor);
void *list_prev_data(const list_t *list, list_node_t **cursor);
void *list_node_data(const list_node_t *node);
list_node_t *list_node_next(const list_node_t *node);
list_node_t *list_node_prev(const list_node_t *node);
void *list_first_data(const list_t *list);
void *list_last_data(const list_t *list);
void *list_at(const list_t *list, uint32_t index);
// First node after `after` (or from the head) holding exactly data.
list_node_t *list_find_node(const list_t *list, const list_node_t *after, const void *data);

void list_remove_node(list_t *list, list_node_t *node);
bool list_remove_first(list_t *list);
bool list_remove_last(list_t *list);
void list_free_nodes(list_t *list);
int list_dispose(list_t *list);
