/*
 * Keeps items in ascending order of a caller's comparison function in a height-balanced binary
 * tree, and walks them in both directions. Insertions pass through avl_probe and removals through
 * avl_delete; both record the path down from the root, then climb it to correct balances, with
 * rebalance doing the rotations. Adding or removing a node raises the table's generation, and a
 * traverser whose own generation differs rebuilds its path on its next move. Nodes and the table
 * come from the table's allocator, while the items stay the caller's and are released only through
 * a destroy function that is passed in. The avl_table functions at the end are a thin layer over
 * the rest.
 */
#include "common/avl.h"

#include <cstdint>
#include <cstdlib>

#include "common/err.h"
#include "common/log.h"

namespace {

void warn(const char *text) { log_print(nullptr, LOG_LEVEL_WARNING, "avl", "%s", text); }

void *default_malloc(libavl_allocator *, size_t size) { return malloc(size); }
void default_free(libavl_allocator *, void *block) { free(block); }

// Deeper paths than a table of AVL_MAX_HEIGHT + 1 levels can have; bounds
// the path stacks of insertion and deletion.
constexpr int PATH_MAX_NODES = 2 * AVL_MAX_HEIGHT;

// Restores the balance of x (balance +-2); returns the subtree's new root.
// After an insertion the subtree regains its old height; after a deletion
// it has lost one level unless the new root's balance is not 0.
avl_node *rebalance(avl_node *x) {
    // A balance is the height of the right subtree less that of the left, so d is the heavier side
    // and s the sign of its lean. Writing the rotations in terms of d serves both mirror cases
    // with the same lines.
    int d = x->balance < 0 ? 0 : 1;
    signed char s = d ? 1 : -1;
    avl_node *y = x->link[d];
    // The heavy child does not lean inward, so a single rotation is enough. Inserting 1, 2, 3
    // brings node 1 to +2 with node 2 at +1: node 2 comes up with 1 and 3 below it, and both
    // balances become 0.
    if (y->balance != -s) {
        x->link[d] = y->link[!d];
        y->link[!d] = x;
        // An even y occurs only after a deletion. The subtree then keeps its height, and the
        // nonzero balance of the new root tells avl_delete to stop climbing.
        if (y->balance == 0) {
            x->balance = s;
            y->balance = static_cast<signed char>(-s);
        } else {
            x->balance = 0;
            y->balance = 0;
        }
        return y;
    }
    // y leans inward, so its inner child w rises above both. Inserting 1, 3, 2 gives x = 1 at +2,
    // y = 3 at -1 and w = 2. Each subtree of w must be handed over before the link that held it is
    // overwritten.
    avl_node *w = y->link[!d];
    y->link[!d] = w->link[d];
    w->link[d] = y;
    x->link[d] = w->link[!d];
    w->link[!d] = x;
    // The shorter subtree of w goes to x when w leaned to side d and to y when it leaned the other
    // way; the node that receives it ends up leaning away from it.
    if (w->balance == s) {
        x->balance = static_cast<signed char>(-s);
        y->balance = 0;
    } else if (w->balance == 0) {
        x->balance = 0;
        y->balance = 0;
    } else {
        x->balance = 0;
        y->balance = s;
    }
    w->balance = 0;
    return w;
}

// Recurses to the left and loops to the right, so the call depth stays within the height of the
// tree and destroy sees the items in ascending order. With a null destroy only the nodes are
// freed.
void destroy_nodes(avl_table *table, avl_node *node, avl_item_func *destroy) {
    while (node != nullptr) {
        destroy_nodes(table, node->link[0], destroy);
        avl_node *right = node->link[1];
        if (destroy != nullptr && node->data != nullptr) destroy(node->data, table->param);
        table->alloc->libavl_free(table->alloc, node);
        node = right;
    }
}

// Rebuilds the traverser's path to its current node after its table changed.
void trav_refresh(avl_traverser *trav) {
    if (trav == nullptr || trav->table == nullptr) {
        warn("trav_refresh error");
        return;
    }
    avl_table *table = trav->table;
    trav->generation = table->generation;
    trav->height = 0;
    avl_node *node = trav->node;
    if (node == nullptr) return;
    // Searches from the root by the current item but stops on the node's address. The stack
    // receives its ancestors only, root first, never the node itself; step relies on this when it
    // climbs.
    for (avl_node *i = table->root; i != node;) {
        if (i == nullptr || trav->height >= static_cast<size_t>(AVL_MAX_HEIGHT)) {
            // The current item has left the table: start again from the null position.
            warn("trav_refresh error");
            trav->node = nullptr;
            trav->height = 0;
            return;
        }
        trav->stack[trav->height++] = i;
        i = i->link[table->compare(node->data, i->data, table->param) > 0];
    }
}

// Descends from node along dir (0 leftmost, 1 rightmost), pushing the path.
void *descend(avl_traverser *trav, avl_node *node, int dir, const char *overflow_text) {
    while (node != nullptr && node->link[dir] != nullptr) {
        if (trav->height >= static_cast<size_t>(AVL_MAX_HEIGHT)) {
            warn(overflow_text);
            trav->node = nullptr;
            trav->height = 0;
            return nullptr;
        }
        trav->stack[trav->height++] = node;
        node = node->link[dir];
    }
    trav->node = node;
    return node != nullptr ? node->data : nullptr;
}

// One step in direction dir (1 next, 0 prev).
void *step(avl_traverser *trav, int dir, const char *error_text, const char *overflow_text) {
    if (trav == nullptr || trav->table == nullptr) {
        warn(error_text);
        return nullptr;
    }
    // The refresh can reset the traverser to the null position, so trav->node is read only after
    // it.
    if (trav->generation != trav->table->generation) trav_refresh(trav);
    avl_node *x = trav->node;
    // The null position lies both before the first item and after the last, so a walk that has
    // ended starts over on the next call.
    if (x == nullptr) return dir ? avl_t_first(trav, trav->table) : avl_t_last(trav, trav->table);
    if (x->link[dir] != nullptr) {
        if (trav->height >= static_cast<size_t>(AVL_MAX_HEIGHT)) {
            warn(overflow_text);
            trav->node = nullptr;
            trav->height = 0;
            return nullptr;
        }
        trav->stack[trav->height++] = x;
        // The neighbour is the nearest item in the subtree on side dir: for next, the leftmost
        // node of the right subtree.
        return descend(trav, x->link[dir], !dir, overflow_text);
    }
    avl_node *y;
    // Climbs until it arrives from the side opposite to dir. With 2 above 1 and 3, next from 1
    // reaches 2 from the left and stops; next from 3 reaches 2 from the right, finds the stack
    // empty and ends the walk.
    do {
        if (trav->height == 0) {
            trav->node = nullptr;
            return nullptr;
        }
        y = x;
        x = trav->stack[--trav->height];
    } while (y == x->link[dir]);
    trav->node = x;
    return x->data;
}

}  // namespace

libavl_allocator avl_allocator_default = {default_malloc, default_free};

// The table keeps the allocator's pointer and uses it for every node and for its own release, so
// the allocator must outlive the table.
avl_table *avl_create(avl_comparison_func *compare, void *param, libavl_allocator *allocator) {
    if (compare == nullptr) return nullptr;
    if (allocator == nullptr) allocator = &avl_allocator_default;
    auto *table = static_cast<avl_table *>(allocator->libavl_malloc(allocator, sizeof(avl_table)));
    if (table == nullptr) return nullptr;
    table->root = nullptr;
    table->compare = compare;
    table->param = param;
    table->alloc = allocator;
    table->count = 0;
    table->generation = 0;
    return table;
}

// Returns the address of the data slot that holds item or the equal item already present, which is
// left in place; null means bad arguments, a path too deep or no memory. Callers tell the cases
// apart by comparing the slot's content with item.
void **avl_probe(avl_table *table, void *item) {
    if (table == nullptr || item == nullptr) {
        warn("avl_probe error");
        return nullptr;
    }
    avl_node *path[PATH_MAX_NODES];
    unsigned char dirs[PATH_MAX_NODES];
    int k = 0;
    for (avl_node *p = table->root; p != nullptr; p = p->link[dirs[k++]]) {
        int cmp = table->compare(item, p->data, table->param);
        if (cmp == 0) return &p->data;
        // Tested after the comparison, so an equal item on the deepest allowed level is still
        // found; only a new node below that level is refused.
        if (k >= AVL_MAX_HEIGHT) {
            warn("avl_probe error");
            return nullptr;
        }
        path[k] = p;
        dirs[k] = cmp > 0;
    }
    auto *n = static_cast<avl_node *>(table->alloc->libavl_malloc(table->alloc, sizeof(avl_node)));
    if (n == nullptr) return nullptr;
    n->link[0] = n->link[1] = nullptr;
    n->data = item;
    n->balance = 0;
    table->count++;
    table->generation++;
    if (k == 0) {
        table->root = n;
        return &n->data;
    }
    path[k - 1]->link[dirs[k - 1]] = n;
    // Climbs while the subtree has grown. A balance of 0 means the shorter side was filled and the
    // height is unchanged; +-1 means it grew by one level, so the parent is next; +-2 is cured by
    // one rebalance, which restores the old height.
    for (int i = k - 1; i >= 0; i--) {
        avl_node *x = path[i];
        x->balance = static_cast<signed char>(x->balance + (dirs[i] ? 1 : -1));
        if (x->balance == 0) break;
        if (x->balance == 1 || x->balance == -1) continue;
        avl_node *r = rebalance(x);
        if (i == 0) table->root = r;
        else path[i - 1]->link[dirs[i - 1]] = r;
        break;
    }
    return &n->data;
}

// Null stands for a new insertion, for the same pointer already present and for a failure alike;
// any other result is the equal item that stayed in the table.
void *avl_insert(avl_table *table, void *item) {
    void **p = avl_probe(table, item);
    return p == nullptr || *p == item ? nullptr : *p;
}

// Inserts item when no equal one exists. Otherwise the displaced item is returned for the caller
// to release; the node stays, so traversers need no refresh.
void *avl_replace(avl_table *table, void *item) {
    void **p = avl_probe(table, item);
    if (p == nullptr || *p == item) return nullptr;
    void *old = *p;
    *p = item;
    return old;
}

void *avl_delete(avl_table *table, const void *item) {
    if (table == nullptr || item == nullptr) {
        warn("avl_delete error");
        return nullptr;
    }
    avl_node *path[PATH_MAX_NODES];
    unsigned char dirs[PATH_MAX_NODES];
    int k = 0;
    avl_node *p = table->root;
    while (p != nullptr) {
        int cmp = table->compare(item, p->data, table->param);
        if (cmp == 0) break;
        // One more than avl_probe allows, because the search for an absent item may pass through a
        // node on each of the AVL_MAX_HEIGHT + 1 levels.
        if (k >= AVL_MAX_HEIGHT + 1) {
            warn("avl_delete error");
            return nullptr;
        }
        path[k] = p;
        dirs[k] = cmp > 0;
        p = p->link[dirs[k++]];
    }
    if (p == nullptr) return nullptr;
    void *result = p->data;
    // The link that points at p, in its parent or in the table, so that the root needs no case of
    // its own.
    avl_node **slot = k > 0 ? &path[k - 1]->link[dirs[k - 1]] : &table->root;
    if (p->link[1] == nullptr) {
        *slot = p->link[0];
    } else {
        avl_node *r = p->link[1];
        if (r->link[0] == nullptr) {
            // The right child takes the deleted node's place.
            r->link[0] = p->link[0];
            // r takes over the balance of p's position; the climb below then corrects it for the
            // level lost on its right side.
            r->balance = p->balance;
            *slot = r;
            path[k] = r;
            dirs[k++] = 1;
        } else {
            // The in-order successor node (not only its item) takes the
            // place, so items keep their nodes and slot addresses.
            int j = k++;
            avl_node *s;
            for (;;) {
                // No link has been changed yet, so giving up here leaves the table whole.
                if (k >= PATH_MAX_NODES) {
                    warn("avl_delete error");
                    return nullptr;
                }
                path[k] = r;
                dirs[k++] = 0;
                s = r->link[0];
                if (s->link[0] == nullptr) break;
                r = s;
            }
            s->link[0] = p->link[0];
            // The successor has no left child, so its right subtree can fill the gap it leaves.
            // This must come before s->link[1] is overwritten.
            r->link[0] = s->link[1];
            s->link[1] = p->link[1];
            s->balance = p->balance;
            *slot = s;
            path[j] = s;
            dirs[j] = 1;
        }
    }
    table->alloc->libavl_free(table->alloc, p);
    table->count--;
    table->generation++;
    // Climbs while the subtree has lost a level. A balance that becomes +-1 was 0, so the height
    // is unchanged and the climb ends; one that becomes 0 lost its taller side, so the parent must
    // be corrected too.
    while (--k >= 0) {
        avl_node *y = path[k];
        y->balance = static_cast<signed char>(y->balance + (dirs[k] == 0 ? 1 : -1));
        if (y->balance == 1 || y->balance == -1) break;
        if (y->balance != 0) {
            avl_node *r = rebalance(y);
            if (k == 0) table->root = r;
            else path[k - 1]->link[dirs[k - 1]] = r;
            if (r->balance != 0) break;
        }
    }
    return result;
}

void *avl_find(const avl_table *table, const void *item) {
    if (table == nullptr || item == nullptr) {
        warn("avl_find error");
        return nullptr;
    }
    for (avl_node *p = table->root; p != nullptr;) {
        int cmp = table->compare(item, p->data, table->param);
        if (cmp == 0) return p->data;
        p = p->link[cmp > 0];
    }
    return nullptr;
}

// Finds the greatest item not above key, or null when all are greater. With 20 above 10 and 30,
// key 25 notes 20, goes right, finds 30 too large and ends at an empty link, so 20 is returned.
void *avl_find_floor(const avl_table *table, const void *key) {
    if (table == nullptr || key == nullptr) {
        warn("avl_find error");
        return nullptr;
    }
    void *best = nullptr;
    for (avl_node *p = table->root; p != nullptr;) {
        int cmp = table->compare(key, p->data, table->param);
        if (cmp == 0) return p->data;
        if (cmp > 0) best = p->data;
        p = p->link[cmp > 0];
    }
    return best;
}

void avl_assert_insert(avl_table *table, void *item) { avl_probe(table, item); }

void *avl_assert_delete(avl_table *table, void *item) { return avl_delete(table, item); }

// Frees a partial copy, calling destroy on the items copied so far.
static void copy_error_recovery(avl_table *copy, avl_item_func *destroy) {
    if (copy == nullptr) {
        warn("copy_error_recovery error");
        return;
    }
    avl_destroy(copy, destroy);
}

// Copies the subtree of src into *dst; every node is linked into the copy
// before its children are made, so a failure leaves a tree to destroy.
static bool copy_subtree(avl_table *copy, avl_node **dst, const avl_node *src, avl_copy_func *fn) {
    while (src != nullptr) {
        auto *n = static_cast<avl_node *>(copy->alloc->libavl_malloc(copy->alloc, sizeof(avl_node)));
        if (n == nullptr) return false;
        n->link[0] = n->link[1] = nullptr;
        // The copy has the same shape as the source, so the balances carry over and no rotation is
        // needed.
        n->balance = src->balance;
        n->data = src->data;
        if (fn != nullptr) {
            n->data = fn(src->data, copy->param);
            if (n->data == nullptr) {
                // This node is not linked into the copy yet, so the later clean-up would not reach
                // it.
                copy->alloc->libavl_free(copy->alloc, n);
                return false;
            }
        }
        *dst = n;
        copy->count++;
        if (!copy_subtree(copy, &n->link[0], src->link[0], fn)) return false;
        dst = &n->link[1];
        src = src->link[1];
    }
    return true;
}

// A null allocator means the source's own, not the default. Without a copy function both tables
// share the items, so destroy should then be null: after a failed allocation it would run on items
// the source still holds.
avl_table *avl_copy(const avl_table *table, avl_copy_func *copy, avl_item_func *destroy,
                    libavl_allocator *allocator) {
    if (table == nullptr) {
        warn("avl_copy error");
        return nullptr;
    }
    avl_table *t = avl_create(table->compare, table->param,
                              allocator != nullptr ? allocator : table->alloc);
    if (t == nullptr) return nullptr;
    if (!copy_subtree(t, &t->root, table->root, copy)) {
        copy_error_recovery(t, destroy);
        return nullptr;
    }
    return t;
}

void avl_destroy(avl_table *table, avl_item_func *destroy) {
    if (table == nullptr) {
        warn("avl_destroy error");
        return;
    }
    destroy_nodes(table, table->root, destroy);
    table->alloc->libavl_free(table->alloc, table);
}

// Sets the null position: the next move forward gives the first item, a move back the last.
void avl_t_init(avl_traverser *trav, avl_table *table) {
    if (trav == nullptr) return;
    trav->table = table;
    trav->node = nullptr;
    trav->height = 0;
    trav->generation = table != nullptr ? table->generation : 0;
}

void *avl_t_first(avl_traverser *trav, avl_table *table) {
    if (trav == nullptr || table == nullptr) {
        warn("avl_t_first error");
        return nullptr;
    }
    avl_t_init(trav, table);
    return descend(trav, table->root, 0, "avl_t_first error");
}

void *avl_t_last(avl_traverser *trav, avl_table *table) {
    if (trav == nullptr || table == nullptr) {
        warn("avl_t_last error");
        return nullptr;
    }
    avl_t_init(trav, table);
    return descend(trav, table->root, 1, "avl_t_last error");
}

void *avl_t_find(avl_traverser *trav, avl_table *table, void *item) {
    if (trav == nullptr || table == nullptr || item == nullptr) {
        warn("avl_t_find error");
        return nullptr;
    }
    avl_t_init(trav, table);
    for (avl_node *p = table->root; p != nullptr;) {
        int cmp = table->compare(item, p->data, table->param);
        if (cmp == 0) {
            trav->node = p;
            return p->data;
        }
        if (trav->height >= static_cast<size_t>(AVL_MAX_HEIGHT)) break;
        trav->stack[trav->height++] = p;
        p = p->link[cmp > 0];
    }
    // An item not found leaves the null position, not a nearby one, so avl_t_next then starts at
    // the first item.
    trav->height = 0;
    trav->node = nullptr;
    return nullptr;
}

void *avl_t_insert(avl_traverser *trav, avl_table *table, void *item) {
    if (trav == nullptr || table == nullptr || item == nullptr) {
        warn("avl_t_insert error");
        return nullptr;
    }
    void **p = avl_probe(table, item);
    if (p == nullptr) {
        avl_t_init(trav, table);
        return nullptr;
    }
    trav->table = table;
    // avl_probe gives the address of the data member inside the node; subtracting the member's
    // offset yields the node itself.
    trav->node = reinterpret_cast<avl_node *>(reinterpret_cast<char *>(p) - offsetof(avl_node, data));
    trav->height = 0;
    trav->generation = table->generation - 1;  // the path is built on the next move
    return *p;
}

void *avl_t_copy(avl_traverser *trav, const avl_traverser *source) {
    if (trav == nullptr || source == nullptr) {
        warn("avl_t_copy error");
        return nullptr;
    }
    if (trav != source) *trav = *source;
    return trav->node != nullptr ? trav->node->data : nullptr;
}

void *avl_t_next(avl_traverser *trav) {
    return step(trav, 1, "avl_t_next error", "avl_t_next max_hight error");
}

void *avl_t_prev(avl_traverser *trav) {
    return step(trav, 0, "avl_t_prev error", "avl_t_prev max_hight error");
}

// Needs no refresh, since only the path can go stale: deletion relinks nodes and does not move
// items between them, so the node still holds its item as long as that item is in the table.
void *avl_t_cur(avl_traverser *trav) {
    if (trav == nullptr) {
        warn("avl_t_cur error");
        return nullptr;
    }
    return trav->node != nullptr ? trav->node->data : nullptr;
}

// The order is not checked, so the new item must compare to its neighbours as the old one did. The
// old item is returned to the caller.
void *avl_t_replace(avl_traverser *trav, void *item) {
    if (trav == nullptr || trav->node == nullptr || item == nullptr) {
        warn("avl_t_replace error");
        return nullptr;
    }
    void *old = trav->node->data;
    trav->node->data = item;
    return old;
}

int avl_table_create(avl_table **out, avl_comparison_func *compare) {
    if (out == nullptr || compare == nullptr) return ERR_INVALID_PARAMETER;
    *out = avl_create(compare, nullptr, nullptr);
    return *out != nullptr ? 0 : ERR_NOT_ENOUGH_MEMORY;
}

// Returns the item the table now holds, which is either item or the equal one already there, and
// null on failure; avl_insert instead returns null for a new item.
void *avl_table_insert(avl_table *table, avl_traverser *trav, void *item) {
    if (trav != nullptr) return avl_t_insert(trav, table, item);
    void **p = avl_probe(table, item);
    return p != nullptr ? *p : nullptr;
}

void *avl_table_delete(avl_table *table, avl_traverser *trav, const void *item) {
    // Steps off the node before it is freed. In a walk over 1, 2, 3 standing on 2, deleting 2
    // moves the traverser to 1, and the next step gives 3. From the first item it moves to the
    // null position, from which the next step gives the new first item.
    if (trav != nullptr) avl_t_prev(trav);
    return avl_delete(table, item);
}

// Frees the nodes and the table but not the items. Clearing the caller's pointer makes a second
// call do nothing.
void avl_table_destroy(avl_table **table) {
    if (table == nullptr || *table == nullptr) return;
    avl_destroy(*table, nullptr);
    *table = nullptr;
}

size_t avl_table_count(const avl_table *table) { return table != nullptr ? table->count : 0; }

void avl_table_walk(avl_table *table, avl_traverser *trav) { avl_t_init(trav, table); }

// A missing traverser or table ends the walk quietly, where avl_t_next would log a warning.
void *avl_table_next(avl_traverser *trav) {
    if (trav == nullptr || trav->table == nullptr) return nullptr;
    return avl_t_next(trav);
}

void *avl_table_prev(avl_traverser *trav) {
    if (trav == nullptr || trav->table == nullptr) return nullptr;
    return avl_t_prev(trav);
}
