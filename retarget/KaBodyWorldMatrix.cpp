#include "retarget/KaBodyWorldMatrix.h"

#include "retarget/KaBodyEvaluation.h"
#include "toolkit/geometry/KtMatrix.h"

namespace {

// The body after `b` on the walk to the root: none after the root itself.
const KaGenericBody* Up(const KaGenericBody* b) { return b && b->id() != 0 ? b->parent() : nullptr; }

// How many bodies the walk from `body` takes before it reaches the root, a
// missing parent or a body it has passed. Cycle finding by two walkers at
// different speeds needs no memory of the bodies passed, so a deep chain
// costs no allocation and stays linear.
int WalkLength(const KaGenericBody* body) {
    if (!body || body->id() == 0) return 0;
    const KaGenericBody* slow = Up(body);
    const KaGenericBody* fast = Up(Up(body));
    while (fast && slow != fast) {
        slow = Up(slow);
        fast = Up(Up(fast));
    }
    if (!fast) {
        int n = 0;
        for (const KaGenericBody* b = body; b && b->id() != 0; b = b->parent()) ++n;
        return n;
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
    return before + cycle;
}

// Walks up from `body`, multiplying each body's scale (when asked), local
// matrix (when a mapping is given) and rest matrix onto out.
void Walk(float out[16], const KaGenericBody* body, const KaMapping* mapping, const KaFrame* frame,
          bool scaled) {
    KtMat4Copy(out, KtMat4Identity);
    const int n = WalkLength(body);
    const KaGenericBody* b = body;
    for (int i = 0; i < n; ++i, b = b->parent()) {
        if (scaled) {
            const float s = b->scale();
            KtMat4ScaleColumns(out, s, s, s);
        }
        if (mapping) {
            const int id = b->id();
            if (id >= 0 && id < mapping->bodyMapsById.count() && mapping->bodyMapsById[id]) {
                float local[16];
                KaBodyLocalMatrix(local, *frame, KaReadOnlyBodyMapWrapper(mapping->bodyMapsById[id]));
                KtMat4MultAffine(out, local);
            }
        }
        float rest[16];
        b->getMatrix(rest);
        KtMat4MultAffine(out, rest);
    }
}

}  // namespace

void KaBodyChainMatrix(float out[16], const KaGenericBody* body) { Walk(out, body, nullptr, nullptr, false); }

void KaBodyWorldMatrix(float out[16], const KaGenericBody* body, const KaMapping& mapping,
                       const KaFrame& frame) {
    Walk(out, body, &mapping, &frame, false);
}

void KaBodyWorldMatrixScaled(float out[16], const KaFrame& frame, const KaMapping& mapping,
                             const KaGenericBody* body) {
    // Neither the scales nor the affine products write column 3, so it
    // stays the identity's (0, 0, 0, 1).
    Walk(out, body, &mapping, &frame, true);
}

void KaComposeBodyMatrices(float out[16], const KaGenericBody* body) { KaBodyChainMatrix(out, body); }
