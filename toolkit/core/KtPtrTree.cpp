/*
 * Keeps keys in a binary search tree that insertion balances by recolouring and rotating, and that
 * is walked and freed through parent links instead of recursion. Calls on one tree must use
 * compare functions that agree on the order, since a search follows one side at each node. A walk
 * placed by begin and advanced by next is counted in iterations_ until it finishes or its iterator
 * is destroyed.
 */
#include "toolkit/core/KtPtrTree.h"

namespace {

KtPtrTree::Node* Least(KtPtrTree::Node* n) {
    while (n && n->lesser) n = n->lesser;
    return n;
}

}  // namespace

KtPtrTree::KtPtrTree(KeyFn destroyKey, void* destroyArgument)
    : iterations_(new int(0)), destroyKey_(destroyKey), destroyArgument_(destroyArgument) {}

KtPtrTree::~KtPtrTree() {
    destroySubtree(root_, destroyKey_, destroyArgument_);
    delete iterations_;
}

// A finished or unplaced iterator has a null node and leaves the count alone. One stopped midway
// still reads its tree here, so it must be destroyed before the tree.
KtPtrTree::iterator::~iterator() {
    if (node && tree) --*tree->iterations_;
}

// x must have a greater child. With x = 1 and y = 3 whose lesser child is 2, 3 takes the place of
// 1 and 2 becomes the greater child of 1, so the order is unchanged.
void KtPtrTree::rotateLeft(Node* x) {
    Node* y = x->greater;
    x->greater = y->lesser;
    if (y->lesser) y->lesser->parent = x;
    y->parent = x->parent;
    if (!x->parent)
        root_ = y;
    else if (x == x->parent->lesser)
        x->parent->lesser = y;
    else
        x->parent->greater = y;
    y->lesser = x;
    x->parent = y;
}

void KtPtrTree::rotateRight(Node* x) {
    Node* y = x->lesser;
    x->lesser = y->greater;
    if (y->greater) y->greater->parent = x;
    y->parent = x->parent;
    if (!x->parent)
        root_ = y;
    else if (x == x->parent->greater)
        x->parent->greater = y;
    else
        x->parent->lesser = y;
    y->greater = x;
    x->parent = y;
}

void KtPtrTree::fixAfterInsert(Node* z) {
    while (z->parent && z->parent->colour == kRed) {
        Node* p = z->parent;
        Node* g = p->parent;  // exists: a red node is never the root
        if (p == g->lesser) {
            Node* uncle = g->greater;
            if (uncle && uncle->colour == kRed) {
                // This keeps the number of black nodes on every path but may put a red g under a
                // red parent, so the loop goes on from g, two levels up.
                p->colour = kBlack;
                uncle->colour = kBlack;
                g->colour = kRed;
                z = g;
            } else {
                // An inner child is first turned into an outer one, because rotating at g alone
                // would leave two red nodes in a row.
                if (z == p->greater) {
                    z = p;
                    rotateLeft(z);
                    p = z->parent;
                }
                p->colour = kBlack;
                g->colour = kRed;
                rotateRight(g);
            }
        } else {
            Node* uncle = g->lesser;
            if (uncle && uncle->colour == kRed) {
                p->colour = kBlack;
                uncle->colour = kBlack;
                g->colour = kRed;
                z = g;
            } else {
                if (z == p->lesser) {
                    z = p;
                    rotateRight(z);
                    p = z->parent;
                }
                // Inserting 1, 2, 3 in turn gets here with p = 2 and g = 1: 2 turns black, 1 turns
                // red, and the rotation makes 2 the root above 1 and 3.
                p->colour = kBlack;
                g->colour = kRed;
                rotateLeft(g);
            }
        }
    }
    root_->colour = kBlack;
}

void* KtPtrTree::insertUnique(void* key, CompareFn compare) {
    Node* parent = nullptr;
    Node* n = root_;
    int c = 0;
    while (n) {
        c = compare(key, n->key);
        if (c == 0) return n->key;
        parent = n;
        n = c < 0 ? n->lesser : n->greater;
    }
    Node* z = new Node{nullptr, nullptr, parent, kRed, key};
    if (!parent)
        root_ = z;
    else if (c < 0)
        parent->lesser = z;
    else
        parent->greater = z;
    ++count_;
    fixAfterInsert(z);
    return key;
}

KtPtrTree::Node* KtPtrTree::find(const void* key, CompareFn compare) const {
    Node* n = root_;
    while (n) {
        int c = compare(key, n->key);
        if (c == 0) return n;
        n = c < 0 ? n->lesser : n->greater;
    }
    return nullptr;
}

void KtPtrTree::destroySubtree(Node* node, KeyFn callback, void* argument) {
    if (!node) return;
    if (node->parent) {
        if (node->parent->lesser == node)
            node->parent->lesser = nullptr;
        else
            node->parent->greater = nullptr;
    } else if (node == root_) {
        root_ = nullptr;
    }
    // Post-order without recursion: a degenerate caller-built subtree cannot
    // exhaust the stack.
    Node* n = node;
    // Cutting this link makes the climb below end at the subtree's own root instead of going on
    // into the rest of the tree.
    n->parent = nullptr;
    while (n) {
        if (n->lesser) {
            n = n->lesser;
        } else if (n->greater) {
            n = n->greater;
        } else {
            Node* up = n->parent;
            if (up) {
                if (up->lesser == n)
                    up->lesser = nullptr;
                else
                    up->greater = nullptr;
            }
            if (callback) callback(n->key, argument);
            delete n;
            --count_;
            n = up;
        }
    }
}

void KtPtrTree::begin(iterator& it) {
    if (it.node && it.tree) --*it.tree->iterations_;
    it.tree = this;
    it.node = Least(root_);
    if (it.node) ++*iterations_;
}

void* KtPtrTree::next(iterator& it) {
    Node* n = it.node;
    if (!n) return nullptr;
    Node* after;
    if (n->greater) {
        after = Least(n->greater);
    } else {
        after = n->parent;
        // Without a greater subtree the successor is the nearest ancestor reached from its lesser
        // side; climbing past the root gives null, which ends the walk.
        Node* child = n;
        while (after && child == after->greater) {
            child = after;
            after = after->parent;
        }
    }
    it.node = after;
    if (!after) --*it.tree->iterations_;
    return n->key;
}
