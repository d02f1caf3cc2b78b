/*
 * Evaluates a body map against a frame: the local matrix, the rotation alone, the values by axis
 * and the scale, and from these the change between two frames and whether a body moves during a
 * motion. The loops over transforms take them in list order and skip unmapped ones and those
 * without an axis from 0 to 2. Nothing is cached, so every result follows the values the frame
 * holds at the time of the call.
 */
#include "retarget/KaBodyEvaluation.h"

#include "bodymap/KaBodyLocalRotationTranslation.h"
#include "motion/KaScaleVariable.h"
#include "retarget/KaMappedTransform.h"
#include "toolkit/geometry/KtMatrix.h"
#include "toolkit/geometry/KtMatrixInverse.h"

namespace {

bool HasAxis(const KaUnlockedTransform& t) { return t.axis >= 0 && t.axis <= 2; }

// The value of a variable in a frame, 0.0 for an id the frame does not hold.
float FrameValue(const KaFrame& frame, int id) {
    // Ids count from 1 and the array from 0: in a frame of 10 values, id 10 reads values[9] and id
    // 11 gives 0.0.
    return id >= 1 && id <= frame.values.count() ? frame.values[id - 1].value : 0.0f;
}

void ValuesByAxis(float out[3], const KaFrame& frame, const KaUnlockedBodyMap* bodyMap, bool rotations) {
    out[0] = out[1] = out[2] = 0.0f;
    if (!bodyMap) return;
    for (int i = 0; i < bodyMap->count(); ++i) {
        const KaUnlockedTransform& t = *(*bodyMap)[i];
        // HasAxis guards the index into out. Two transforms on one axis are not summed; the later
        // one in the list replaces the earlier.
        if ((rotations ? t.isRotation() : t.isTranslation()) && KaIsMappedTransform(t) && HasAxis(t))
            out[t.axis] = t.value(frame);
    }
}

}  // namespace

// The local matrix of a body map is affine, so its rotation and translation
// are the whole of it; the one computation of them lives with the body maps.
void KaBodyLocalMatrix(float out[16], const KaFrame& frame, const KaReadOnlyBodyMapWrapper& bodyMap) {
    float rotation[9];
    float translation[3];
    KaBodyLocalRotationTranslation(rotation, translation, frame, bodyMap.asBodyMapWrapper());
    KtMat4FromRotationTranslation(out, rotation, translation);
}

void KaBodyRotationMatrix(float out[9], const KaFrame& frame, const KaReadOnlyBodyMapWrapper& bodyMap) {
    // Each rotation is put in front of the product so far, so a list of x, y, z gives Rz·Ry·Rx.
    // Reordering the body map's transforms therefore changes the result even with the same angles.
    KtMat3Copy(out, KtMat3Identity);
    if (!bodyMap.bodyMap) return;
    for (int i = 0; i < bodyMap.bodyMap->count(); ++i) {
        const KaUnlockedTransform& t = *(*bodyMap.bodyMap)[i];
        if (!t.isRotation() || !KaIsMappedTransform(t)) continue;
        const float angle = t.value(frame);
        if (t.axis == 0)
            KtMat3PreRotateX(out, angle);
        else if (t.axis == 1)
            KtMat3PreRotateY(out, angle);
        else if (t.axis == 2)
            KtMat3PreRotateZ(out, angle);
    }
}

void KaBodyTranslationValues(const KaFrame& frame, const KaReadOnlyBodyMapWrapper& bodyMap, float out[3]) {
    ValuesByAxis(out, frame, bodyMap.bodyMap, false);
}

void KaBodyRotationValues(float out[3], const KaFrame& frame, const KaReadOnlyBodyMapWrapper& bodyMap) {
    ValuesByAxis(out, frame, bodyMap.bodyMap, true);
}

void KaBodyRelativeTransform(float rot[9], float trans[3], const KaReadOnlyBodyMapWrapper& bodyMap,
                             const KaFrame& a, const KaFrame& b, int mode) {
    float ra[9], ta[3], rb[9], tb[3];
    KaBodyLocalRotationTranslation(ra, ta, a, bodyMap.asBodyMapWrapper());
    KaBodyLocalRotationTranslation(rb, tb, b, bodyMap.asBodyMapWrapper());
    float rbT[9];
    // The transpose serves as the inverse, which holds only while rb is a pure rotation without
    // scale.
    KtMat3Transpose(rbT, rb);
    // Equal rotations give the exact identity, free of the rounding a product would leave.
    // Otherwise mode 1 gives the rot with ra = rb·rot, and the other modes the rot with ra =
    // rot·rb.
    if (KtMat3Equal(ra, rb))
        KtMat3Copy(rot, KtMat3Identity);
    else if (mode == 1)
        KtMat3Mult(rot, rbT, ra);
    else
        KtMat3Mult(rot, ra, rbT);
    const float d[3] = {ta[0] - tb[0], ta[1] - tb[1], ta[2] - tb[2]};
    // Only mode 2 turns the difference by b's inverse rotation; otherwise it stays in the axes of
    // ta and tb, so (5, 0, 0) against (2, 0, 0) gives (3, 0, 0).
    if (mode == 2) {
        KtVec3MultMat3(trans, d, rbT);
    } else {
        for (int i = 0; i < 3; ++i) trans[i] = d[i];
    }
}

void KaGetBodyScale(const KaFrame& frame, const KaReadOnlyBodyMapWrapper& bodyMap, float out[3]) {
    for (int i = 0; i < 3; ++i) {
        // Set before the tests below, so a missing body map or an id of 0 or less leaves the axis
        // unscaled.
        out[i] = 1.0f;
        if (!bodyMap.bodyMap) continue;
        const int id = bodyMap.bodyMap->scaleSysVarIds[i];
        if (id <= 0) continue;
        // A scale variable beyond the frame holds nothing, that is 0.0.
        if (id <= frame.values.count()) KaGetScaleVariable(frame, id, &out[i]);
    }
}

bool KaBodyHasMotion(int bodyId, const KaMapping& mapping, const KaMotion& motion) {
    if (bodyId < 0 || bodyId >= mapping.bodyMapsById.count()) return false;
    const KaUnlockedBodyMap* bodyMap = mapping.bodyMapsById[bodyId];
    if (!bodyMap) return false;
    KtDArray<int> ids;
    bodyMap->appendSysVarIds(ids);
    if (ids.count() == 0 || motion.frames.count() == 0) return false;
    const KaFrame& first = *motion.frames[0];
    for (int i = 0; i < ids.count(); ++i) {
        const float start = FrameValue(first, ids[i]);
        // Each frame is compared with the first, not with its neighbour, and without tolerance: 5,
        // 5, 7 counts as motion at the third frame. The negated equality makes a NaN count as
        // motion too, even in the first frame.
        for (int f = 0; f < motion.frames.count(); ++f)
            if (!(FrameValue(*motion.frames[f], ids[i]) == start)) return true;
    }
    return false;
}
