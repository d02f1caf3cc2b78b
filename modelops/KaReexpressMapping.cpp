#include "modelops/KaReexpressMapping.h"

#include "bodymap/KaUnlockedBodyMap.h"
#include "modelops/KaMappedTransforms.h"
#include "retarget/KaBodyEvaluation.h"
#include "retarget/KaBodyWorldMatrix.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/geometry/KtEuler.h"
#include "toolkit/geometry/KtMatrix.h"
#include "toolkit/geometry/KtMatrixInverse.h"

// X = W_a·W_b⁻¹ carries a point from a's body frame into b's at rest, W being
// a body's rest matrix times its parent chain. A frame's local matrix L of a
// becomes Y = X⁻¹·L·X in b's frame, written back as translations and z, y,
// x angles.

namespace {

const int kZYX[3] = {3, 2, 1};

// W = (the body's own matrix)·(its parent chain up to the root).
void RestMatrix(float out[16], const KaGenericBody& body) {
    float chain[16];
    KaBodyChainMatrix(chain, body.parent());
    body.getMatrix(out);
    KtMat4MultAffine(out, chain);
}

// W⁻¹ = C⁻¹·(own matrix)⁻¹, each inverted as a matrix of orthogonal rows.
void InverseRestMatrix(float out[16], const KaGenericBody& body) {
    float own[16];
    body.getMatrix(own);
    KtMat4InvertOrthogonal(own, own);
    KaBodyChainMatrix(out, body.parent());
    KtMat4InvertOrthogonal(out, out);
    KtMat4MultAffine(out, own);
}

const KaUnlockedBodyMap* BodyMapOf(const KaMapping& mapping, int bodyId) {
    return bodyId >= 0 && bodyId < mapping.bodyMapsById.count() ? mapping.bodyMapsById[bodyId] : nullptr;
}

}  // namespace

void KaReexpressMapping(KaMapping& outMapping, KaMotion& outMotion, const KaGraphicModel& a,
                        const KaGraphicModel& b, const KaMapping& mappingA, const KaMotion& motionA) {
    outMotion = motionA;
    outMotion.setNumSysVars(0);
    int n = 0;
    for (int slot = 0; slot < a.bodies.count(); ++slot) {
        const KaBody* bodyA = a.bodies[slot];
        if (!bodyA) continue;
        const int id = bodyA->id();
        const KaBody* bodyB = id < b.bodies.count() ? b.bodies[id] : nullptr;
        if (!bodyB) {
            KtAddError("The target model has no body with id %d.", id);
            return;
        }
        float x[16], inverseB[16], inverseX[16];
        RestMatrix(x, *bodyA);
        InverseRestMatrix(inverseB, *bodyB);
        KtMat4MultAffine(x, inverseB);
        KtMat4InvertOrthogonal(inverseX, x);

        const KaUnlockedBodyMap* mapA = BodyMapOf(mappingA, id);
        float rotationX[9];
        KtMat4GetRotation(x, rotationX);
        if (!mapA && KtMat3Equal(rotationX, KtMat3Identity)) continue;

        KaExtBodyMap bodyMap;
        bodyMap.bodyId = id;
        const bool translates = mapA && mapA->hasTranslation();
        for (int code = 1; code <= 3; ++code) bodyMap.append(code, translates ? ++n : 0);
        for (int code = 6; code >= 4; --code) bodyMap.append(code, ++n);
        outMotion.setNumSysVars(n);

        KaUnlockedTransform* mapped[6];
        KaMappedTransforms(mapped, &bodyMap);
        const KaReadOnlyBodyMapWrapper wrapperA(mapA);
        for (int i = 0; i < motionA.frames.count() && i < outMotion.frames.count(); ++i) {
            if (!motionA.frames[i]) continue;
            KaFrame& g = *outMotion.frames[i];
            float y[16];
            KaBodyLocalMatrix(y, *motionA.frames[i], wrapperA);
            KtMat4MultAffine(y, x);
            float local[16];
            KtMat4Copy(local, y);
            KtMat4Copy(y, inverseX);
            KtMat4MultAffine(y, local);
            if (mapped[0])
                for (int axis = 0; axis < 3; ++axis) mapped[axis]->setValue(g, y[12 + axis]);
            float rotationY[9], angles[3];
            KtMat4GetRotation(y, rotationY);
            KtMat3ToEuler(angles, kZYX, rotationY);
            for (int axis = 0; axis < 3; ++axis) mapped[3 + axis]->setValue(g, angles[axis]);
        }
        outMapping.addBodyMapAndUpdate(bodyMap);
    }
}
