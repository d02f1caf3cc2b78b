/*
 * Gives the motion of a body map for one frame as a matrix, either multiplied onto a matrix the
 * caller brings or started from the identity, with a lookup by body id in front of the second way.
 */
#include "retarget/KaBodyMapMatrix.h"

#include "retarget/KaBodyEvaluation.h"
#include "toolkit/geometry/KtMatrix.h"

void KaApplyBodyMap(float m[16], const KaFrame& frame, const KaReadOnlyBodyMapWrapper& bodyMap) {
    if (!bodyMap.bodyMap) return;
    // Each transform works on what the earlier ones left in m, so the list order counts.
    for (int i = 0; i < bodyMap.bodyMap->count(); ++i) (*bodyMap.bodyMap)[i]->apply(frame, m);
}

void KaBodyMapMatrix(float out[16], const KaFrame& frame, const KaWritableBodyMapWrapper& bodyMap) {
    KaBodyLocalMatrix(out, frame, bodyMap);
}

void KaBodyLocalMatrixLocked(float out[16], const KaFrame& frame, const KaLockedMapping& mapping,
                             const KaGenericBody& body) {
    const int id = body.id();
    if (id < 0 || id >= mapping.bodyMapsById.count() || !mapping.bodyMapsById[id]) {
        KtMat4Copy(out, KtMat4Identity);
        return;
    }
    KaBodyMapMatrix(out, frame, KaWritableBodyMapWrapper(mapping.bodyMapsById[id], &mapping));
}
