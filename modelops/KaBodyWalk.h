// modelops/KaBodyWalk.h
//
// The two ways the whole-model operations go down a body tree: through the
// child links from one body, and through the parent ids of the body table
// from one parent id. Both go depth first, each body before its
// descendants, children in order (child order, or ascending slot), and on
// an explicit stack, so a chain of bodies deeper than the call stack is
// walked whole. A body is handed on once at most: a tree whose links or ids
// come round in a cycle (a bad file) ends where the walk meets a body a
// second time. Used only inside modelops/. Nothing here fails or reports.
#pragma once

#include <unordered_set>
#include <utility>
#include <vector>

#include "model/KaGenericBody.h"
#include "model/KaGraphicModel.h"

// fn(body, from) for `start` and each of its descendants through the child
// links, `from` being the body whose child it was reached as (null for
// `start`).
template <class Fn>
void KaWalkSubtree(const KaGenericBody* start, Fn fn) {
    if (!start) return;
    std::unordered_set<const KaGenericBody*> seen;
    std::vector<std::pair<const KaGenericBody*, const KaGenericBody*>> stack{{start, nullptr}};
    while (!stack.empty()) {
        const auto [body, from] = stack.back();
        stack.pop_back();
        if (!seen.insert(body).second) continue;
        fn(*body, from);
        for (int i = body->numChildren() - 1; i >= 0; --i) {
            const KaGenericBody* child = body->child(i);
            if (child) stack.emplace_back(child, body);
        }
    }
}

// fn(slot, parentSlot) for each slot of the body table that holds a body
// whose parent id is `parentId`, then the same below it: parentSlot is -1
// for the first level and the slot of the body's parent below it.
template <class Fn>
void KaWalkByParentId(const KaGraphicModel& model, int parentId, Fn fn) {
    const int count = model.bodies.count();
    std::vector<std::vector<int>> children(count);
    std::vector<int> top;
    for (int slot = 0; slot < count; ++slot) {
        const KaBody* body = model.bodies[slot];
        if (!body) continue;
        const int p = body->parentId();
        if (p == parentId) top.push_back(slot);
        if (p >= 0 && p < count) children[p].push_back(slot);
    }
    std::vector<char> seen(count, 0);
    // (slot, parent slot) pairs, the next one on top.
    std::vector<std::pair<int, int>> stack;
    for (auto it = top.rbegin(); it != top.rend(); ++it) stack.emplace_back(*it, -1);
    if (parentId >= 0 && parentId < count) seen[parentId] = 1;
    while (!stack.empty()) {
        const auto [slot, parentSlot] = stack.back();
        stack.pop_back();
        if (seen[slot]) continue;
        seen[slot] = 1;
        fn(slot, parentSlot);
        const std::vector<int>& below = children[slot];
        for (auto it = below.rbegin(); it != below.rend(); ++it) stack.emplace_back(*it, slot);
    }
}
