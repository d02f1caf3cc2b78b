/*
 * Collects the free variable ids of a wrapped body map, from the whole map or from one kind of
 * transform, and compares two wrappers by their locked sets alone.
 */
#include "bodymap/KaBodyMapWrapper.h"

#include "bodymap/KaTransformWrapper.h"

namespace {

void AppendUnlocked(const KaBodyMapWrapper& w, bool rotations, KtDArray<int>& ids) {
    if (!w.map) return;
    for (int i = 0; i < w.map->count(); ++i) {
        const KaUnlockedTransform* t = (*w.map)[i];
        // The flag picks the kind that is kept, rotations when true and translations when false;
        // other transforms add nothing.
        if (rotations ? !t->isRotation() : !t->isTranslation()) continue;
        const KtDArray<int> own = KaTransformWrapper(t, w.lockedSet).unlockedSysVarIds();
        for (int j = 0; j < own.count(); ++j) ids.append(own[j]);
    }
}

bool AbsentOrEmpty(const KaSysVarIdSet* set) { return !set || set->ids.empty(); }

}  // namespace

void KaBodyMapWrapper::appendUnlockedSysVarIds(KtDArray<int>& ids) const {
    if (!map) return;
    KtDArray<int> all;
    map->appendSysVarIds(all);
    for (int i = 0; i < all.count(); ++i)
        if (!isLocked(all[i])) ids.append(all[i]);
}

void KaBodyMapWrapper::appendUnlockedTranslationSysVarIds(KtDArray<int>& ids) const {
    AppendUnlocked(*this, false, ids);
}

void KaBodyMapWrapper::appendUnlockedRotationSysVarIds(KtDArray<int>& ids) const {
    AppendUnlocked(*this, true, ids);
}

bool KaSysVarIdSetsEqual(const KaBodyMapWrapper& a, const KaBodyMapWrapper& b) {
    const bool aNone = AbsentOrEmpty(a.lockedSet);
    const bool bNone = AbsentOrEmpty(b.lockedSet);
    // A null set equals one without ids, whatever its flag. Past this line both pointers are known
    // to be set.
    if (aNone || bNone) return aNone == bNone;
    return a.lockedSet->ids == b.lockedSet->ids && a.lockedSet->locked == b.lockedSet->locked;
}
