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
