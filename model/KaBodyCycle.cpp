#include "model/KaBodyCycle.h"

// Cycle finding by two walkers at different speeds needs no memory of the
// bodies passed, so a deep chain costs no allocation and stays linear.

namespace {

// The body after `b` on the walk to the root: none after the root itself.
const KaGenericBody* Up(const KaGenericBody* b) { return b && b->id() != 0 ? b->parent() : nullptr; }

// The walk up from `body`: its length, and the first body met twice (null
// when the walk ends).
struct ParentWalk {
    int length = 0;
    const KaGenericBody* repeated = nullptr;
};

ParentWalk WalkUp(const KaGenericBody* body) {
    ParentWalk walk;
    if (!body || body->id() == 0) return walk;
    const KaGenericBody* slow = Up(body);
    const KaGenericBody* fast = Up(Up(body));
    while (fast && slow != fast) {
        slow = Up(slow);
        fast = Up(Up(fast));
    }
    if (!fast) {
        for (const KaGenericBody* b = body; b && b->id() != 0; b = b->parent()) ++walk.length;
        return walk;
    }
    // A cycle: the first body met twice is as far from `body` as the meeting
    // point is from it round the cycle; the walk takes the bodies before it
    // and the whole cycle once.
    int before = 0;
    slow = body;
    while (slow != fast) {
        slow = Up(slow);
        fast = Up(fast);
        ++before;
    }
    int cycle = 1;
    for (const KaGenericBody* b = Up(slow); b != slow; b = Up(b)) ++cycle;
    walk.length = before + cycle;
    walk.repeated = slow;
    return walk;
}

}  // namespace

int KaParentWalkLength(const KaGenericBody* body) { return WalkUp(body).length; }

const KaGenericBody* KaParentCycleBody(const KaGenericBody* body) { return WalkUp(body).repeated; }

const KaGenericBody* KaParentCycleFinder::cycleBody(const KaGenericBody* body) {
    // The first body met twice going up from b is b itself when b lies on
    // the ring, and otherwise its parent's answer: so the walk stops at a
    // known answer, at the end of the links, or where it meets its own path
    // (a ring, which answers for each of its bodies itself and for the
    // bodies before it their first ring body).
    std::vector<const KaGenericBody*> path;
    std::unordered_map<const KaGenericBody*, std::size_t> onPath;
    const KaGenericBody* answer = nullptr;
    std::size_t tail = 0;
    for (const KaGenericBody* b = body; b && b->id() != 0; b = b->parent()) {
        const auto known = m_known.find(b);
        if (known != m_known.end()) {
            answer = known->second;
            tail = path.size();
            break;
        }
        const auto met = onPath.emplace(b, path.size());
        if (!met.second) {
            answer = b;
            tail = met.first->second;
            for (std::size_t i = tail; i < path.size(); ++i) m_known[path[i]] = path[i];
            break;
        }
        path.push_back(b);
        tail = path.size();
    }
    for (std::size_t i = 0; i < tail; ++i) m_known[path[i]] = answer;
    return path.empty() ? answer : m_known[path[0]];
}
