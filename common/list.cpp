/*
 * Keeps a doubly linked list of caller-supplied data pointers in nodes allocated one at a time.
 * Insertions go through the two insert functions, which keep both ends, the neighbour links and
 * the count in step; unlink_node does the same for taking a node out. The bulk functions remember
 * where the list ended before they began, so that they can take their own nodes off again when
 * memory runs out. Nothing here locks, so threads sharing a list need a lock of their own.
 */
#include "common/list.h"

#include <cstdlib>
#include <cstring>

void list_zero(list_t *list) {
    list->head = nullptr;
    list->tail = nullptr;
    list->count = 0;
    list->owning = 0;
}

int list_init(list_t *list, int owning) {
    list_zero(list);
    list->owning = owning ? 1 : 0;
    return 0;
}

static list_node_t *new_node(void *data) {
    auto *node = static_cast<list_node_t *>(malloc(sizeof(list_node_t)));
    if (node == nullptr) return nullptr;
    node->data = data;
    node->next = nullptr;
    node->prev = nullptr;
    return node;
}

// With node NULL and an empty list both neighbours are NULL, and n becomes head and tail at once.
// Inserting X after A in A, B sets X's links first, then turns B's prev and A's next to X. node
// must belong to this list, since only this list's ends and count are updated.
list_node_t *list_insert_after(list_t *list, list_node_t *node, void *data) {
    list_node_t *n = new_node(data);
    // The list is still untouched here, and data stays the caller's to free, even when the list is
    // owning.
    if (n == nullptr) return nullptr;
    if (node == nullptr) node = list->tail;
    n->prev = node;
    n->next = node ? node->next : list->head;
    if (n->next) n->next->prev = n;
    else list->tail = n;
    if (node) node->next = n;
    else list->head = n;
    list->count++;
    return n;
}

list_node_t *list_insert_before(list_t *list, list_node_t *node, void *data) {
    list_node_t *n = new_node(data);
    if (n == nullptr) return nullptr;
    if (node == nullptr) node = list->head;
    n->next = node;
    n->prev = node ? node->prev : list->tail;
    if (n->prev) n->prev->next = n;
    else list->head = n;
    if (node) node->prev = n;
    else list->tail = n;
    list->count++;
    return n;
}

list_node_t *list_append(list_t *list, void *data) { return list_insert_after(list, nullptr, data); }
list_node_t *list_prepend(list_t *list, void *data) { return list_insert_before(list, nullptr, data); }

// Unlinks and frees a node without touching its data.
static void unlink_node(list_t *list, list_node_t *node) {
    if (node->prev) node->prev->next = node->next;
    else list->head = node->next;
    if (node->next) node->next->prev = node->prev;
    else list->tail = node->prev;
    list->count--;
    free(node);
}

// Copies pointers, not data: afterwards both lists refer to the same blocks, so at most one of
// them may be owning.
bool list_append_all(list_t *list, const list_t *other) {
    // Counted first so that appending a list to itself ends.
    uint32_t n = other->count;
    // Where the rollback stops; NULL for a list that was empty, which is then unlinked until its
    // tail is NULL again.
    list_node_t *last_before = list->tail;
    list_node_t *src = other->head;
    for (uint32_t i = 0; i < n; i++, src = src->next) {
        if (list_append(list, src->data) == nullptr) {
            while (list->tail != last_before) unlink_node(list, list->tail);
            return false;
        }
    }
    return true;
}

bool list_prepend_all(list_t *list, const list_t *other) {
    uint32_t n = other->count;
    // Inserting each time directly before this fixed node keeps the order: 1, 2 put before 9 gives
    // 1, 9 and then 1, 2, 9.
    list_node_t *first_before = list->head;
    list_node_t *src = other->head;
    for (uint32_t i = 0; i < n; i++, src = src->next) {
        // Before the old head; into an empty list, in order at the tail.
        list_node_t *n = first_before ? list_insert_before(list, first_before, src->data)
                                      : list_append(list, src->data);
        if (n == nullptr) {
            while (list->head != first_before) unlink_node(list, list->head);
            return false;
        }
    }
    return true;
}

bool list_append_copies(const list_t *list, list_t *destination, size_t size) {
    uint32_t n = list->count;
    list_node_t *last_before = destination->tail;
    list_node_t *src = list->head;
    for (uint32_t i = 0; i < n; i++, src = src->next) {
        // malloc(0) may return NULL, which would look like a lack of memory, so size 0 still asks
        // for one byte.
        void *copy = malloc(size ? size : 1);
        if (copy != nullptr && size) memcpy(copy, src->data, size);
        if (copy == nullptr || list_append(destination, copy) == nullptr) {
            // This copy has no node yet, so the loop below would miss it.
            free(copy);
            while (destination->tail != last_before) {
                // The copies were made here, so they are freed even when destination is not
                // owning.
                free(destination->tail->data);
                unlink_node(destination, destination->tail);
            }
            return false;
        }
    }
    return true;
}

uint32_t list_count(const list_t *list) { return list->count; }
list_node_t *list_begin(const list_t *list) { return list->head; }
list_node_t *list_end(const list_t *list) { return list->tail; }

// The cursor has already left the node whose data is returned, so the caller may remove that node
// during the walk.
void *list_next_data(const list_t *, list_node_t **cursor) {
    list_node_t *node = *cursor;
    if (node == nullptr) return nullptr;
    *cursor = node->next;
    return node->data;
}

void *list_prev_data(const list_t *, list_node_t **cursor) {
    list_node_t *node = *cursor;
    if (node == nullptr) return nullptr;
    *cursor = node->prev;
    return node->data;
}

void *list_node_data(const list_node_t *node) { return node ? node->data : nullptr; }
list_node_t *list_node_next(const list_node_t *node) { return node ? node->next : nullptr; }
list_node_t *list_node_prev(const list_node_t *node) { return node ? node->prev : nullptr; }
void *list_first_data(const list_t *list) { return list->head ? list->head->data : nullptr; }
void *list_last_data(const list_t *list) { return list->tail ? list->tail->data : nullptr; }

void *list_at(const list_t *list, uint32_t index) {
    if (index >= list->count) return nullptr;
    list_node_t *node;
    // Walk from the nearer end.
    if (index < list->count / 2) {
        node = list->head;
        while (index--) node = node->next;
    } else {
        // With 5 nodes, index 1 takes one step from the head; index 2 is not below 5 / 2 = 2 and
        // takes two steps from the tail (i = 4, 3).
        node = list->tail;
        for (uint32_t i = list->count - 1; i > index; i--) node = node->prev;
    }
    return node->data;
}

list_node_t *list_find_node(const list_t *list, const list_node_t *after, const void *data) {
    if (data == nullptr) return nullptr;
    for (list_node_t *n = after ? after->next : list->head; n != nullptr; n = n->next)
        if (n->data == data) return n;
    return nullptr;
}

void list_remove_node(list_t *list, list_node_t *node) {
    if (node == nullptr) return;
    if (list->owning) free(node->data);
    unlink_node(list, node);
}

bool list_remove_first(list_t *list) {
    if (list->head == nullptr) return false;
    list_remove_node(list, list->head);
    return true;
}

bool list_remove_last(list_t *list) {
    if (list->tail == nullptr) return false;
    list_remove_node(list, list->tail);
    return true;
}

// The owning flag survives, so the list can be filled again as before; list_dispose clears it too,
// and an owning list then needs list_init again.
void list_free_nodes(list_t *list) {
    list_node_t *n = list->head;
    while (n != nullptr) {
        list_node_t *next = n->next;
        if (list->owning) free(n->data);
        free(n);
        n = next;
    }
    list->head = nullptr;
    list->tail = nullptr;
    list->count = 0;
}

int list_dispose(list_t *list) {
    list_free_nodes(list);
    list_zero(list);
    return 0;
}
