// toolkit/core/KtPtrTree.h
//
// A red-black tree of untyped key pointers ordered by a compare callback
// (negative, zero or positive like strcmp). The tree never owns its keys:
// its owner frees them through the key callback given to the constructor
// (called for every key when the tree is destroyed) or to destroySubtree.
// Nothing is reported; a tree cannot be copied.
#pragma once

#include <cstdint>

class KtPtrTree {
public:
    typedef int (*CompareFn)(const void* a, const void* b);
    typedef void (*KeyFn)(void* key, void* argument);

    struct Node {
        Node* greater;
        Node* lesser;
        Node* parent;
        int32_t colour;  // kRed or kBlack
        void* key;
    };
    static constexpr int32_t kRed = 0;
    static constexpr int32_t kBlack = 1;

    // Walks the keys in ascending order. While it walks (from begin until
    // next has returned the greatest key, or until it is destroyed) the
    // tree's count of open iterations is one higher.
    class iterator {
    public:
        iterator() = default;
        ~iterator();
        iterator(const iterator&) = delete;
        iterator& operator=(const iterator&) = delete;
        bool empty() const { return node == nullptr; }

    private:
        friend class KtPtrTree;
        KtPtrTree* tree = nullptr;
        Node* node = nullptr;
    };

    explicit KtPtrTree(KeyFn destroyKey = nullptr, void* destroyArgument = nullptr);
    ~KtPtrTree();
    KtPtrTree(const KtPtrTree&) = delete;
    KtPtrTree& operator=(const KtPtrTree&) = delete;

    // The stored key that compares equal to `key`, or `key` itself after
    // inserting it.
    void* insertUnique(void* key, CompareFn compare);
    // The node holding a key equal to `key`, or null.
    Node* find(const void* key, CompareFn compare) const;
    // Frees `node` and everything below it in post-order, calling `callback`
    // (when given) with each key and `argument`; the subtree leaves the tree.
    void destroySubtree(Node* node, KeyFn callback, void* argument);

    // Places `it` on the least key (an empty tree leaves it empty).
    void begin(iterator& it);
    // The key under `it` (null when empty); moves it to the next greater key.
    static void* next(iterator& it);

    uint32_t count() const { return count_; }
    Node* root() const { return root_; }
    int openIterations() const { return *iterations_; }

private:
    void rotateLeft(Node* x);
    void rotateRight(Node* x);
    void fixAfterInsert(Node* z);

    Node* root_ = nullptr;
    uint32_t count_ = 0;
    int* iterations_;
    KeyFn destroyKey_;
    void* destroyArgument_;
};
