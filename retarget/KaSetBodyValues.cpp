/*
 * Rotation and translation setters share one walk over the body map, which picks the transforms of
 * the wanted kind and hands each to KaSetTransformValue with the map's locked ids. That function
 * is where locks are honoured, for simple and combination transforms alike. Scales bypass it and
 * go straight to the frame by variable id.
 */
#include "retarget/KaSetBodyValues.h"

#include "bodymap/KaSysVarComb.h"
#include "motion/KaScaleVariable.h"
#include "retarget/KaMappedTransform.h"

namespace {

void SetValuesByAxis(KaFrame& frame, const KaWritableBodyMapWrapper& bodyMap, const float values[3],
                     bool rotations) {
    if (!bodyMap.bodyMap) return;
    for (int i = 0; i < bodyMap.bodyMap->count(); ++i) {
        // Two transforms of the same kind and axis both receive the same entry of values. If they
        // share a variable, the later one in the list has the last word.
        const KaUnlockedTransform* t = (*bodyMap.bodyMap)[i];
        if (!(rotations ? t->isRotation() : t->isTranslation())) continue;
        if (!KaIsMappedTransform(*t)) continue;
        if (t->axis < 0 || t->axis > 2) continue;
        KaSetTransformValue(values[t->axis], KaTransformWrapper(t, bodyMap.lockedIds), frame);
    }
}

}  // namespace

void KaSetTransformValue(float value, const KaTransformWrapper& wrapper, KaFrame& frame) {
    const KaUnlockedTransform* t = wrapper.transform;
    if (!t) return;
    if (t->isSimple()) {
        const int id = KaSimpleSysVarId(*t);
        // An id of 0 or below means there is no variable behind the transform, so it is ruled out
        // before the lock lookup.
        if (id > 0 && !wrapper.isLocked(id)) t->setValue(frame, value);
        return;
    }
    const KaSysVarComb* comb = KaSysVarCombOf(t);
    if (!comb) return;
    // The locked variables become part of the constant at their current
    // values, so the change goes to the free ones alone; this is what a
    // combination transform of the reduced pairs would write.
    const KaSysVarComb reduced(wrapper, *comb, frame.values);
    KaSetSysVarComb(reduced, frame, value);
}

void KaSetBodyRotationValues(KaFrame& frame, KaWritableBodyMapWrapper bodyMap, const float angles[3]) {
    SetValuesByAxis(frame, bodyMap, angles, true);
}

void KaSetBodyRotationValues(KaFrame& frame, KaWritableBodyMapWrapper bodyMap,
                             const KtDArray<float>& angles) {
    if (angles.count() < 3) return;
    const float copy[3] = {angles[0], angles[1], angles[2]};
    SetValuesByAxis(frame, bodyMap, copy, true);
}

void KaSetBodyTranslationValues(KaFrame& frame, KaWritableBodyMapWrapper bodyMap, const float values[3]) {
    SetValuesByAxis(frame, bodyMap, values, false);
}

void KaSetBodyScale(KaFrame& frame, const KaReadOnlyBodyMapWrapper& bodyMap, const float scale[3]) {
    if (!bodyMap.bodyMap) return;
    for (int i = 0; i < 3; ++i) {
        const int id = bodyMap.bodyMap->scaleSysVarIds[i];
        // Ids count from 1, so the last valid one equals the number of values: with 120 values, id
        // 120 is written and 121 is skipped.
        if (id > 0 && id <= frame.values.count()) KaSetScaleVariable(frame, id, scale[i]);
    }
}
