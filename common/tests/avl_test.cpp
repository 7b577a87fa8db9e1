/*
 * Drives the AVL table with small integers packed into item pointers and compares what it returns
 * with results worked out independently. Random operations run on the table and a std::set side by
 * side, while a recursive check recomputes heights, order and item count straight from the nodes.
 * Other tests move traversers across the tree while it changes, replace equal records, and copy
 * tables whose items live on the heap. The last one turns on a log file, provokes errors and reads
 * the lines back, so there the order of the calls is part of the expected result.
 */
#include "common/avl.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/log.h"

namespace {

// Items are small integers carried in the pointer (value + 1, never NULL).
void *item(int v) { return reinterpret_cast<void *>(static_cast<intptr_t>(v) + 1); }
// Undoes the shift made by item: value 0 travels as pointer 1, which leaves NULL free to mean
// "nothing found". A value of -1 would become NULL, so tests use values from 0 up.
int value(const void *p) { return static_cast<int>(reinterpret_cast<intptr_t>(p) - 1); }

// Subtracting the two comparisons gives -1, 0 or 1 and cannot overflow, as x - y could.
int compare_ints(const void *a, const void *b, void *) {
    int x = value(a), y = value(b);
    return (x > y) - (x < y);
}

// Height of the subtree; fails the test on a wrong balance factor or order.
int check_node(const avl_node *n, const int *lo, const int *hi, size_t *count) {
    if (n == nullptr) return 0;
    int v = value(n->data);
    // The bounds are exclusive and come from the ancestors, NULL meaning open on that side.
    // Testing against the parent alone would miss a 25 placed right of 10 inside the left subtree
    // of 20; here hi is still 20 and it fails.
    if (lo) {
        EXPECT_GT(v, *lo);
    }
    if (hi) {
        EXPECT_LT(v, *hi);
    }
    // Going left, this node's value becomes the upper bound; going right, the lower one. Both
    // point at v in this frame, which outlives the recursive calls.
    int l = check_node(n->link[0], lo, &v, count);
    int r = check_node(n->link[1], &v, hi, count);
    // The balance is right height minus left height: 0 for a leaf, 1 for a node with a lone right
    // child.
    EXPECT_EQ(n->balance, r - l) << "at " << v;
    EXPECT_LE(std::abs(r - l), 1) << "at " << v;
    ++*count;
    return 1 + std::max(l, r);
}

void check_tree(const avl_table *t) {
    size_t count = 0;
    check_node(t->root, nullptr, nullptr, &count);
    // The table keeps its count apart from the nodes, so it is compared with the number of nodes
    // actually reached.
    EXPECT_EQ(count, t->count);
}

std::vector<int> in_order(avl_table *t) {
    std::vector<int> out;
    avl_traverser tr;
    // A freshly initialised traverser stands before the smallest item, so the first next yields it
    // and NULL ends the loop.
    avl_t_init(&tr, t);
    while (void *p = avl_t_next(&tr)) out.push_back(value(p));
    return out;
}

// The caller destroys the table with a NULL item function, because these items own no memory.
avl_table *make(std::initializer_list<int> values) {
    avl_table *t = avl_create(compare_ints, nullptr, nullptr);
    for (int v : values) avl_probe(t, item(v));
    return t;
}

}  // namespace

// Random insertions, deletions and look-ups against std::set, with the
// shape and balance of the whole tree checked after every operation.
TEST(Avl, DifferentialAgainstStdSet) {
    // The fixed seed makes a failing sequence repeat exactly.
    std::mt19937 rng(12345);
    avl_table *t = avl_create(compare_ints, nullptr, nullptr);
    std::set<int> ref;
    for (int op = 0; op < 6000; op++) {
        // With 400 keys for 6000 operations, repeated insertions and deletions of both present and
        // absent keys come up often.
        int k = static_cast<int>(rng() % 400);
        switch (rng() % 5) {
        case 0:
        case 1: {
            // Items equal in value are the same pointer here, so the
            // present item cannot be told from "inserted": counts tell.
            void **slot = avl_probe(t, item(k));
            ASSERT_NE(slot, nullptr);
            EXPECT_EQ(*slot, item(k));
            ref.insert(k);
            break;
        }
        case 2:
        case 3: {
            void *gone = avl_delete(t, item(k));
            // erase removes k from the reference and reports 1 or 0, so this line updates the set
            // and also picks the expected item or NULL.
            EXPECT_EQ(gone, ref.erase(k) ? item(k) : nullptr);
            break;
        }
        default: {
            EXPECT_EQ(avl_find(t, item(k)), ref.count(k) ? item(k) : nullptr);
            // upper_bound finds the first value above k, so its predecessor is the largest one not
            // above k. With {10, 20}, k = 15 gives 10, and k = 5 lands on begin, meaning no floor.
            auto it = ref.upper_bound(k);
            void *floor = it == ref.begin() ? nullptr : item(*std::prev(it));
            EXPECT_EQ(avl_find_floor(t, item(k)), floor);
        }
        }
        check_tree(t);
        ASSERT_EQ(t->count, ref.size());
        // Stops at the first operation that went wrong, before later mismatches bury it. Standing
        // outside the switch, this break leaves the loop.
        if (HasFailure()) break;
    }
    EXPECT_EQ(in_order(t), std::vector<int>(ref.begin(), ref.end()));
    // Ascending and descending runs exercise every rotation.
    avl_destroy(t, nullptr);
    t = avl_create(compare_ints, nullptr, nullptr);
    for (int i = 0; i < 1000; i++) avl_probe(t, item(i));
    check_tree(t);
    // Takes out the odd values from 999 down to 1, which is 500 deletions and leaves the 500 even
    // ones.
    for (int i = 999; i >= 0; i -= 2) avl_delete(t, item(i));
    check_tree(t);
    EXPECT_EQ(t->count, 500u);
    avl_destroy(t, nullptr);
}

TEST(Avl, WalkDeletingItsCurrentItemGoesOn) {
    avl_table *t = nullptr;
    ASSERT_EQ(avl_table_create(&t, compare_ints), 0);
    for (int i = 1; i <= 600; i++) ASSERT_EQ(avl_table_insert(t, nullptr, item(i)), item(i));
    avl_traverser tr;
    avl_table_walk(t, &tr);
    std::vector<int> seen;
    while (void *p = avl_table_next(&tr)) {
        seen.push_back(value(p));
        // Two of every three items are removed while the traverser stands on them: 1 and 2 go, 3
        // stays. The walk must still visit 1 to 600 without a skip or a repeat, and 200 items
        // remain.
        if (value(p) % 3 != 0) {
            EXPECT_EQ(avl_table_delete(t, &tr, p), p);
        }
    }
    std::vector<int> all, kept;
    for (int i = 1; i <= 600; i++) {
        all.push_back(i);
        if (i % 3 == 0) kept.push_back(i);
    }
    EXPECT_EQ(seen, all);
    EXPECT_EQ(in_order(t), kept);
    EXPECT_EQ(avl_table_count(t), kept.size());
    check_tree(t);
    // Destroying takes the address of the pointer and sets it to NULL.
    avl_table_destroy(&t);
    EXPECT_EQ(t, nullptr);

    // A NULL table walks nothing.
    avl_table_walk(nullptr, &tr);
    EXPECT_EQ(avl_table_next(&tr), nullptr);
    EXPECT_EQ(avl_table_prev(&tr), nullptr);
    EXPECT_EQ(avl_table_count(nullptr), 0u);
}

TEST(Avl, TraverserNullPositionAndMoves) {
    avl_table *t = make({10, 20, 30, 40});
    avl_traverser tr;
    avl_t_init(&tr, t);
    // The null position joins the two ends like a ring: stepping back from it gives the last item,
    // stepping forward gives the first, and stepping past either end returns to it.
    EXPECT_EQ(avl_t_cur(&tr), nullptr);
    EXPECT_EQ(avl_t_prev(&tr), item(40));  // from the null position: the last
    EXPECT_EQ(avl_t_next(&tr), nullptr);
    EXPECT_EQ(avl_t_next(&tr), item(10));  // and then the first
    EXPECT_EQ(avl_t_prev(&tr), nullptr);
    EXPECT_EQ(avl_t_last(&tr, t), item(40));
    EXPECT_EQ(avl_t_first(&tr, t), item(10));

    EXPECT_EQ(avl_t_find(&tr, t, item(30)), item(30));
    EXPECT_EQ(avl_t_prev(&tr), item(20));
    avl_traverser copy;
    EXPECT_EQ(avl_t_copy(&copy, &tr), item(20));
    // Moving the original to 30 must leave the copy on 20.
    EXPECT_EQ(avl_t_next(&tr), item(30));
    EXPECT_EQ(avl_t_cur(&copy), item(20));
    // A failed find does not keep the old place; it resets the traverser to the null position.
    EXPECT_EQ(avl_t_find(&tr, t, item(25)), nullptr);
    EXPECT_EQ(avl_t_cur(&tr), nullptr);

    // Insertion through a traverser makes the item current.
    EXPECT_EQ(avl_t_insert(&tr, t, item(25)), item(25));
    EXPECT_EQ(avl_t_next(&tr), item(30));
    EXPECT_EQ(avl_t_insert(&tr, t, item(20)), item(20));  // present: current
    EXPECT_EQ(avl_t_next(&tr), item(25));

    // Changes made around a walk are seen after a refresh.
    EXPECT_EQ(avl_t_first(&tr, t), item(10));
    // These insertions bypass the traverser standing on 10 and rebalance the tree, so the path it
    // had stored no longer matches the nodes.
    for (int v = 11; v < 20; v++) avl_probe(t, item(v));
    avl_delete(t, item(40));
    std::vector<int> rest;
    while (void *p = avl_t_next(&tr)) rest.push_back(value(p));
    EXPECT_EQ(rest, (std::vector<int>{11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 25, 30}));
    check_tree(t);
    avl_destroy(t, nullptr);
}

TEST(Avl, InsertReplaceAndFindFloor) {
    // Only key takes part in the comparison. Records with the same key are told apart by address,
    // which shows which of them the table holds.
    struct Rec {
        int key;
        int tag;
    };
    auto cmp = [](const void *a, const void *b, void *) {
        int x = static_cast<const Rec *>(a)->key, y = static_cast<const Rec *>(b)->key;
        return (x > y) - (x < y);
    };
    Rec r1{1, 0}, r1b{1, 1}, r2{2, 0}, r3{3, 0}, r1c{1, 2};
    avl_table *t = avl_create(cmp, nullptr, nullptr);
    EXPECT_EQ(avl_insert(t, &r2), nullptr);
    EXPECT_EQ(avl_insert(t, &r1), nullptr);
    EXPECT_EQ(avl_insert(t, &r1b), &r1);  // equal present: unchanged
    EXPECT_EQ(t->count, 2u);
    // Replacing hands back the record that was stored; when no equal one is present, as with r3
    // below, it inserts and returns NULL.
    EXPECT_EQ(avl_replace(t, &r1b), &r1);
    EXPECT_EQ(avl_find(t, &r1), &r1b);
    EXPECT_EQ(avl_replace(t, &r3), nullptr);
    EXPECT_EQ(t->count, 3u);
    avl_traverser tr;
    avl_t_find(&tr, t, &r1);
    // The new record has the same key 1, so swapping it in place keeps the order.
    EXPECT_EQ(avl_t_replace(&tr, &r1c), &r1b);
    EXPECT_EQ(avl_find(t, &r1), &r1c);
    avl_destroy(t, nullptr);

    avl_table *f = make({10, 20, 30});
    EXPECT_EQ(avl_find_floor(f, item(5)), nullptr);
    EXPECT_EQ(avl_find_floor(f, item(25)), item(20));
    EXPECT_EQ(avl_find_floor(f, item(30)), item(30));
    EXPECT_EQ(avl_find_floor(f, item(99)), item(30));
    EXPECT_EQ(avl_delete(f, item(15)), nullptr);
    avl_destroy(f, nullptr);
}

namespace {
int g_copies_left;
void *copy_int(void *p, void *) {
    // With the counter at 50, fifty copies succeed and the 51st call finds 0 and fails.
    if (g_copies_left-- == 0) return nullptr;
    int *c = static_cast<int *>(malloc(sizeof(int)));
    *c = *static_cast<int *>(p);
    return c;
}
void free_int(void *p, void *) { free(p); }
int compare_ptr_ints(const void *a, const void *b, void *) {
    int x = *static_cast<const int *>(a), y = *static_cast<const int *>(b);
    return (x > y) - (x < y);
}
}  // namespace

// A copier that fails part way leaves nothing behind (the sanitizer build
// reports leaks); a whole copy is equal and independent.
TEST(Avl, CopyWholeAndFailing) {
    // The vector gets its full size first, because the table holds pointers into it and growth
    // would move the elements.
    std::vector<int> v(100);
    avl_table *t = avl_create(compare_ptr_ints, nullptr, nullptr);
    for (int i = 0; i < 100; i++) {
        v[i] = i;
        avl_probe(t, &v[i]);
    }
    g_copies_left = 50;
    EXPECT_EQ(avl_copy(t, copy_int, free_int, nullptr), nullptr);
    g_copies_left = 1000;
    avl_table *c = avl_copy(t, copy_int, free_int, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->count, 100u);
    avl_traverser a, b;
    void *x = avl_t_first(&a, t), *y = avl_t_first(&b, c);
    for (; x != nullptr; x = avl_t_next(&a), y = avl_t_next(&b)) {
        // Guards against a copy that is shorter; the check that y is NULL after the loop catches
        // one that is longer.
        ASSERT_NE(y, nullptr);
        EXPECT_NE(x, y);
        EXPECT_EQ(*static_cast<int *>(x), *static_cast<int *>(y));
    }
    EXPECT_EQ(y, nullptr);
    // The deep copy owns its integers and frees them, whereas t and the shallow copy point into v
    // and must not.
    avl_destroy(c, free_int);
    avl_table *shallow = avl_copy(t, nullptr, nullptr, nullptr);
    EXPECT_EQ(avl_find(shallow, &v[7]), &v[7]);
    avl_destroy(shallow, nullptr);
    avl_destroy(t, nullptr);
}

// NULL arguments and paths deeper than the traverser's stack are reported
// in the default log under "avl".
TEST(Avl, ErrorsAreLoggedAsWarnings) {
    char dir[] = "/tmp/avltest.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/avl.log";
    log_t log;
    log_reset(&log);
    ASSERT_EQ(log_open(&log, path.c_str(), "x"), 0);
    log_set_level(&log, LOG_LEVEL_WARNING);
    // The log must be the default one before the calls below, since each failing call is expected
    // to add one line, in this order.
    log_set_default(&log);

    avl_traverser tr;
    EXPECT_EQ(avl_find(nullptr, item(1)), nullptr);
    EXPECT_EQ(avl_probe(nullptr, item(1)), nullptr);
    EXPECT_EQ(avl_delete(nullptr, item(1)), nullptr);
    EXPECT_EQ(avl_t_first(&tr, nullptr), nullptr);
    EXPECT_EQ(avl_t_cur(nullptr), nullptr);

    // Hand-made right and left chains of 40 nodes, deeper than any AVL tree
    // the stack is sized for.
    std::vector<avl_node> chain(40);
    // The nodes are linked by hand into a single line, with a balance of 1 each.
    for (int i = 0; i < 40; i++) chain[i] = avl_node{{nullptr, nullptr}, item(i), 1};
    for (int i = 0; i + 1 < 40; i++) chain[i].link[1] = &chain[i + 1];
    avl_table t{&chain[0], compare_ints, nullptr, &avl_allocator_default, 40, 0};
    int steps = 0;
    for (void *p = avl_t_first(&tr, &t); p != nullptr; p = avl_t_next(&tr)) steps++;
    // The first call gives one item and next gives 32 more. The call after that returns NULL and
    // logs the max_hight error, with 7 of the 40 nodes unvisited.
    EXPECT_EQ(steps, 33);
    for (int i = 0; i < 40; i++) chain[i] = avl_node{{nullptr, nullptr}, item(i), -1};
    // The mirror image: chain[39] is the root and smaller items hang to the left, so last starts
    // at the root and prev walks down.
    for (int i = 1; i < 40; i++) chain[i].link[0] = &chain[i - 1];
    t.root = &chain[39];
    steps = 0;
    for (void *p = avl_t_last(&tr, &t); p != nullptr; p = avl_t_prev(&tr)) steps++;
    EXPECT_EQ(steps, 33);

    // The default is cleared before the local log is closed, so nothing can reach a closed log
    // through it.
    log_set_default(nullptr);
    log_close(&log);
    std::ifstream in(path);
    std::vector<std::string> got;
    // Cuts the 20 characters in front of the tag; substr would throw on a shorter line.
    for (std::string l; std::getline(in, l);) got.push_back(l.substr(20));
    EXPECT_EQ(got, (std::vector<std::string>{
                       "avl: avl_find error", "avl: avl_probe error", "avl: avl_delete error",
                       "avl: avl_t_first error", "avl: avl_t_cur error",
                       "avl: avl_t_next max_hight error", "avl: avl_t_prev max_hight error"}));
    std::filesystem::remove_all(dir);
}
