// toolkit/core/KtTreeTeardown.h
//
// Taking apart a tree of nodes that own their children through
// std::unique_ptr one node at a time, instead of by the destructors calling
// each other, so that a tree as deep as a chain of ten thousand included
// files does not run out of stack. Nothing here fails.
#pragma once

#include <memory>
#include <utility>
#include <vector>

// Destroys every node below `root`: `takeChildren(node, out)` moves the
// children of `node` onto `out`, and each node is destroyed only once its
// own children have been taken from it.
template <class Node, class TakeChildren>
void KtTearDownChildren(Node& root, TakeChildren takeChildren) {
    std::vector<std::unique_ptr<Node>> pending;
    takeChildren(root, pending);
    while (!pending.empty()) {
        std::unique_ptr<Node> node = std::move(pending.back());
        pending.pop_back();
        takeChildren(*node, pending);
    }
}
