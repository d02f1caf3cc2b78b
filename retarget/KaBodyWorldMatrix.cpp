#include "retarget/KaBodyWorldMatrix.h"

#include "model/KaBodyCycle.h"
#include "retarget/KaBodyEvaluation.h"
#include "toolkit/geometry/KtMatrix.h"

namespace {

// Walks up from `body`, multiplying each body's scale (when asked), local
// matrix (when a mapping is given) and rest matrix onto out.
void Walk(float out[16], const KaGenericBody* body, const KaMapping* mapping, const KaFrame* frame,
          bool scaled) {
    KtMat4Copy(out, KtMat4Identity);
    const int n = KaParentWalkLength(body);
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
