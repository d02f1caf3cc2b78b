/*
 * Checks a red-black tree that stores the caller's pointers as keys and orders them by a compare
 * function passed to insertUnique and find. The tests insert addresses of array or vector
 * elements, so that storage has to stay in place while the tree is used. They cover lookup,
 * balance, sorted iteration and the order in which a destroy callback sees the keys. The tree
 * counts an iteration as open from begin() until next() reaches the end or the iterator is
 * destroyed.
 */
#include "toolkit/core/KtPtrTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

int CompareText(const void* a, const void* b) {
    return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
}

// Compares instead of subtracting, since x - y can overflow for ints of opposite sign.
int CompareInt(const void* a, const void* b) {
    int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

void Collect(void* key, void* argument) {
    static_cast<std::vector<int>*>(argument)->push_back(*static_cast<int*>(key));
}

// Checks the red-black rules below `n` and returns its black height; -1 on
// a violation.
int BlackHeight(const KtPtrTree::Node* n, const KtPtrTree::Node* parent) {
    // A null child counts as one black level, so a lone black node gives 2 and a lone red one
    // gives 1.
    if (!n) return 1;
    // The caller passes the node it came from, so this catches a parent link left stale by a
    // rotation.
    if (n->parent != parent) return -1;
    if (n->colour == KtPtrTree::kRed) {
        if ((n->lesser && n->lesser->colour == KtPtrTree::kRed) ||
            (n->greater && n->greater->colour == KtPtrTree::kRed))
            return -1;
    }
    if (n->lesser && CompareInt(n->lesser->key, n->key) >= 0) return -1;
    if (n->greater && CompareInt(n->greater->key, n->key) <= 0) return -1;
    // A -1 has to be passed up explicitly, as two bad subtrees would otherwise look like equal
    // heights.
    int left = BlackHeight(n->lesser, n);
    int right = BlackHeight(n->greater, n);
    if (left < 0 || right < 0 || left != right) return -1;
    return left + (n->colour == KtPtrTree::kBlack ? 1 : 0);
}

}  // namespace

TEST(KtPtrTreeInsert, UniqueKeysAndLookup) {
    KtPtrTree tree;
    char a1[] = "alpha", a2[] = "alpha", b[] = "beta";
    EXPECT_EQ(tree.insertUnique(a1, CompareText), a1);
    EXPECT_EQ(tree.insertUnique(b, CompareText), b);
    // a2 holds the same text at another address, so getting a1 back shows that the first key stays
    // and the duplicate is not stored.
    EXPECT_EQ(tree.insertUnique(a2, CompareText), a1);
    EXPECT_EQ(tree.count(), 2u);
    ASSERT_NE(tree.find("beta", CompareText), nullptr);
    EXPECT_EQ(tree.find("beta", CompareText)->key, b);
    EXPECT_EQ(tree.find("gamma", CompareText), nullptr);
}

TEST(KtPtrTreeInsert, StaysBalancedForEveryInsertionOrder) {
    struct Case {
        const char* name;
        std::vector<int> keys;
    };
    std::vector<int> ascending, descending, zigzag;
    for (int i = 0; i < 200; ++i) {
        ascending.push_back(i);
        descending.push_back(199 - i);
        // Takes keys from both ends in turn: 0, 199, 1, 198 and so on, up to 99, 100.
        zigzag.push_back(i % 2 ? 199 - i / 2 : i / 2);
    }
    const Case cases[] = {
        {"ascending", ascending},
        {"descending", descending},
        {"zigzag", zigzag},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case is const, so a copy supplies non-const pointers. It is declared before the tree
        // and so outlives it.
        std::vector<int> keys = c.keys;
        KtPtrTree tree;
        for (int& k : keys) tree.insertUnique(&k, CompareInt);
        EXPECT_EQ(tree.count(), 200u);
        EXPECT_EQ(tree.root()->colour, KtPtrTree::kBlack);
        // The result includes the null leaf. Eight black nodes on a path need at least 255 keys,
        // so 200 keys allow seven, or 8 with the leaf.
        int height = BlackHeight(tree.root(), nullptr);
        EXPECT_GT(height, 0);
        // A red-black tree of 200 keys has a black height of at most 8.
        EXPECT_LE(height, 9);
    }
}

TEST(KtPtrTreeIterate, AscendingOrderAndIterationCount) {
    std::vector<int> keys = {5, 1, 9, 3, 7};
    KtPtrTree tree;
    for (int& k : keys) tree.insertUnique(&k, CompareInt);
    KtPtrTree::iterator it;
    tree.begin(it);
    EXPECT_EQ(tree.openIterations(), 1);
    std::vector<int> seen;
    while (void* key = KtPtrTree::next(it)) seen.push_back(*static_cast<int*>(key));
    EXPECT_EQ(seen, (std::vector<int>{1, 3, 5, 7, 9}));
    EXPECT_TRUE(it.empty());
    EXPECT_EQ(tree.openIterations(), 0);
    // Calling next() after the end must not lower the open count a second time.
    EXPECT_EQ(KtPtrTree::next(it), nullptr);
    EXPECT_EQ(tree.openIterations(), 0);
}

TEST(KtPtrTreeIterate, AbandonedIterationIsClosedByTheIterator) {
    std::vector<int> keys = {2, 1};
    KtPtrTree tree;
    for (int& k : keys) tree.insertUnique(&k, CompareInt);
    {
        KtPtrTree::iterator it;
        tree.begin(it);
        KtPtrTree::next(it);
        EXPECT_EQ(tree.openIterations(), 1);
    }
    EXPECT_EQ(tree.openIterations(), 0);
    KtPtrTree empty;
    KtPtrTree::iterator it;
    empty.begin(it);
    EXPECT_TRUE(it.empty());
    EXPECT_EQ(empty.openIterations(), 0);
}

TEST(KtPtrTreeDestroy, PostOrderCallbackOnDestructionAndSubtree) {
    std::vector<int> keys = {2, 1, 3};
    // Declared outside the block because the tree's destructor writes to it through Collect.
    std::vector<int> visited;
    {
        KtPtrTree tree(Collect, &visited);
        for (int& k : keys) tree.insertUnique(&k, CompareInt);
    }
    // Inserting 2, 1, 3 leaves 2 at the root, and children are visited before their parent.
    EXPECT_EQ(visited, (std::vector<int>{1, 3, 2}));

    visited.clear();
    KtPtrTree tree;
    for (int& k : keys) tree.insertUnique(&k, CompareInt);
    tree.destroySubtree(tree.root(), Collect, &visited);
    EXPECT_EQ(visited, (std::vector<int>{1, 3, 2}));
    // Root and count must be reset too, or the tree's destructor could walk freed nodes.
    EXPECT_EQ(tree.root(), nullptr);
    EXPECT_EQ(tree.count(), 0u);
}
