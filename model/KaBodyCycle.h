// model/KaBodyCycle.h
//
// Where the links of a body tree come round on themselves. A body's parent
// links should end at the root (id 0) or at a body without a parent, and a
// walk down the child links should end at the leaves; a file or a caller
// that makes two bodies each other's parent, or a longer ring, would send a
// walk round for ever. The walks over bodies ask here where to stop: going
// up, how many bodies there are before the root, a missing parent or the
// first body met twice; going down, whether a body is already on the path
// from the walk's start (it is then its own ancestor). Nothing here fails or
// reports: the operations that need the bodies of a cycle report it in
// their own words, naming the body given here.
#pragma once

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/KaGenericBody.h"

// The number of bodies the walk up from `body` passes, `body` included,
// before it reaches the body of id 0 (not counted), a missing parent, or a
// body it has passed (each body of a cycle is counted once). 0 for null
// and for the root itself.
int KaParentWalkLength(const KaGenericBody* body);

// The first body that the walk up from `body` meets a second time, or null
// when the walk ends at the body of id 0 or a missing parent.
const KaGenericBody* KaParentCycleBody(const KaGenericBody* body);

// KaParentCycleBody for many bodies of one tree, each walk up ending at the
// first body whose answer an earlier walk found: the bodies of a deep chain
// cost one walk between them, where asking each on its own walks the chain
// once per body. The answers are those of KaParentCycleBody while no parent
// link changes.
class KaParentCycleFinder {
public:
    const KaGenericBody* cycleBody(const KaGenericBody* body);

private:
    std::unordered_map<const KaGenericBody*, const KaGenericBody*> m_known;
};

// The bodies on the path from a walk's start down to where it stands.
class KaBodyPath {
public:
    // Puts the body on the path; false, and nothing changed, when it is on
    // the path already.
    bool enter(const KaGenericBody& body) { return m_bodies.insert(&body).second; }
    void leave(const KaGenericBody& body) { m_bodies.erase(&body); }

private:
    std::unordered_set<const KaGenericBody*> m_bodies;
};

// A body on the path for the life of the step, when it was not on it
// already.
class KaBodyPathStep {
public:
    KaBodyPathStep(KaBodyPath& path, const KaGenericBody& body)
        : m_path(path), m_body(body), m_entered(path.enter(body)) {}
    ~KaBodyPathStep() {
        if (m_entered) m_path.leave(m_body);
    }
    KaBodyPathStep(const KaBodyPathStep&) = delete;
    KaBodyPathStep& operator=(const KaBodyPathStep&) = delete;

    // False when the body was on the path already: the walk came round.
    bool entered() const { return m_entered; }

private:
    KaBodyPath& m_path;
    const KaGenericBody& m_body;
    bool m_entered;
};
