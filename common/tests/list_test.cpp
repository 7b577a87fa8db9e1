/*
 * Checks the linked list of common/list.h by building small lists of int pointers and comparing
 * their contents in both directions. Lists start with list_init(), whose second argument decides
 * whether the list owns its data, and end with list_dispose(). Owning lists are given heap values
 * from a helper here, and non-owning ones point at stack variables, so a wrong choice between
 * freeing and keeping shows up as a leak or a crash.
 */
#include "common/list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The cursor is moved on by list_next_data() itself. Null data ends the loop, so an item that
// stores a null pointer would cut the result short.
std::vector<int> values(const list_t &l) {
    std::vector<int> out;
    list_node_t *c = list_begin(&l);
    while (void *d = list_next_data(&l, &c)) out.push_back(*static_cast<int *>(d));
    return out;
}

// Walks the backward links, which a forward walk would not test.
std::vector<int> values_backwards(const list_t &l) {
    std::vector<int> out;
    list_node_t *c = list_end(&l);
    while (void *d = list_prev_data(&l, &c)) out.push_back(*static_cast<int *>(d));
    return out;
}

// Uses malloc() and not new, to match an owning list that releases its data with free().
int *heap_int(int v) {
    int *p = static_cast<int *>(malloc(sizeof(int)));
    *p = v;
    return p;
}

}  // namespace

TEST(List, InsertAtBothEndsAndAroundNodes) {
    int v[6] = {0, 1, 2, 3, 4, 5};
    list_t l;
    ASSERT_EQ(list_init(&l, 0), 0);
    list_node_t *two = list_append(&l, &v[2]);
    list_append(&l, &v[4]);
    list_prepend(&l, &v[0]);
    list_insert_after(&l, two, &v[3]);
    list_insert_before(&l, two, &v[1]);
    // A null node stands for the end of the list. Step by step the list is 2; 2 4; 0 2 4; 0 2 3 4;
    // 0 1 2 3 4; and now 0 to 5.
    list_insert_after(&l, nullptr, &v[5]);
    EXPECT_EQ(values(l), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(values_backwards(l), (std::vector<int>{5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(list_count(&l), 6u);
    EXPECT_EQ(list_first_data(&l), &v[0]);
    EXPECT_EQ(list_last_data(&l), &v[5]);
    for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(list_at(&l, i), &v[i]);
    EXPECT_EQ(list_at(&l, 6), nullptr);
    EXPECT_EQ(list_node_data(nullptr), nullptr);
    EXPECT_EQ(list_node_next(nullptr), nullptr);
    EXPECT_EQ(list_node_prev(nullptr), nullptr);
    EXPECT_EQ(list_node_data(list_node_next(list_begin(&l))), &v[1]);
    list_dispose(&l);
    EXPECT_EQ(list_begin(&l), nullptr);
}

TEST(List, EmptyListEdges) {
    list_t l;
    list_init(&l, 1);
    EXPECT_FALSE(list_remove_first(&l));
    EXPECT_FALSE(list_remove_last(&l));
    EXPECT_EQ(list_first_data(&l), nullptr);
    EXPECT_EQ(list_at(&l, 0), nullptr);
    list_node_t *c = list_begin(&l);
    EXPECT_EQ(list_next_data(&l, &c), nullptr);
    // Inserting before a null node must also work on an empty list, where both head and tail have
    // to be set.
    list_insert_before(&l, nullptr, heap_int(7));
    EXPECT_EQ(values(l), (std::vector<int>{7}));
    EXPECT_TRUE(list_remove_last(&l));
    EXPECT_EQ(l.head, nullptr);
    EXPECT_EQ(l.tail, nullptr);
    EXPECT_EQ(l.owning, 1);
    list_dispose(&l);
}

TEST(List, FindNodeStartsAfterTheGivenNode) {
    int a = 1, b = 2;
    list_t l;
    list_init(&l, 0);
    list_node_t *n1 = list_append(&l, &a);
    list_append(&l, &b);
    list_node_t *n3 = list_append(&l, &a);
    // The search compares pointers and begins behind the given node, or at the head for null.
    // Passing the last hit back in finds the next one: n1, then n3, then nothing.
    EXPECT_EQ(list_find_node(&l, nullptr, &a), n1);
    EXPECT_EQ(list_find_node(&l, n1, &a), n3);
    EXPECT_EQ(list_find_node(&l, n3, &a), nullptr);
    EXPECT_EQ(list_find_node(&l, nullptr, nullptr), nullptr);
    list_dispose(&l);
}

// An owning list must free its data on every removal path (the sanitizer
// build reports leaks); a non-owning one holds stack data that a free would
// crash on.
TEST(List, OwningListFreesDataOnEveryPath) {
    list_t own;
    list_init(&own, 1);
    for (int i = 0; i < 5; i++) list_append(&own, heap_int(i));
    // Takes out the second item: 0 1 2 3 4 becomes 0 2 3 4, and removing both ends leaves 2 3.
    list_remove_node(&own, list_node_next(list_begin(&own)));
    EXPECT_TRUE(list_remove_first(&own));
    EXPECT_TRUE(list_remove_last(&own));
    EXPECT_EQ(values(own), (std::vector<int>{2, 3}));
    list_free_nodes(&own);
    EXPECT_EQ(list_count(&own), 0u);
    // Emptying the list keeps its ownership, so it can be filled again; list_dispose() clears the
    // flag.
    EXPECT_EQ(own.owning, 1);
    list_append(&own, heap_int(9));
    EXPECT_EQ(list_dispose(&own), 0);
    EXPECT_EQ(own.owning, 0);

    int stack[3] = {1, 2, 3};
    list_t borrowed;
    list_init(&borrowed, 0);
    for (int &s : stack) list_append(&borrowed, &s);
    list_remove_node(&borrowed, list_begin(&borrowed));
    list_remove_last(&borrowed);
    list_free_nodes(&borrowed);
    list_append(&borrowed, &stack[0]);
    list_dispose(&borrowed);
}

TEST(List, AppendAndPrependAllKeepOrder) {
    int v[5] = {0, 1, 2, 3, 4};
    list_t a, b;
    list_init(&a, 0);
    list_init(&b, 0);
    for (int i = 1; i <= 3; i++) list_append(&a, &v[i]);
    list_append(&b, &v[4]);
    // The first argument receives the items. Their order is kept, so 1 2 3 go in front of 4 as a
    // block, not reversed.
    EXPECT_TRUE(list_prepend_all(&b, &a));
    EXPECT_EQ(values(b), (std::vector<int>{1, 2, 3, 4}));
    // The walk has to stop at the old last item, since the list grows while it is being read.
    EXPECT_TRUE(list_append_all(&a, &a));  // itself: ends, doubles
    EXPECT_EQ(values(a), (std::vector<int>{1, 2, 3, 1, 2, 3}));
    list_t empty;
    list_init(&empty, 0);
    EXPECT_TRUE(list_prepend_all(&empty, &b));
    EXPECT_EQ(values(empty), (std::vector<int>{1, 2, 3, 4}));
    list_dispose(&a);
    list_dispose(&b);
    list_dispose(&empty);
}

TEST(List, AppendCopiesMakesIndependentCopies) {
    int v[3] = {10, 20, 30};
    list_t src, dst;
    list_init(&src, 0);
    list_init(&dst, 1);
    for (int &x : v) list_append(&src, &x);
    list_append(&dst, heap_int(5));
    // Here the source comes first, unlike in list_prepend_all(). The owning target gets fresh
    // memory for the copies, so disposing of both lists frees nothing twice.
    EXPECT_TRUE(list_append_copies(&src, &dst, sizeof(int)));
    v[0] = 99;
    EXPECT_EQ(values(dst), (std::vector<int>{5, 10, 20, 30}));
    EXPECT_NE(list_at(&dst, 1), &v[0]);
    list_dispose(&src);
    list_dispose(&dst);
}
