/*
 * Answers questions about one transform with locked variables treated as constants. Each query
 * reads the transform and the lock set afresh through borrowed pointers, so both must outlive the
 * wrapper; a null transform gives false or an empty result.
 */
#include "bodymap/KaTransformWrapper.h"

KaTransformWrapper::KaTransformWrapper(const KaUnlockedTransform* transform_, const KaSysVarIdSet* lockedSet_)
    : objectTag(ObjectTag), transform(transform_), lockedSet(lockedSet_) {}

bool KaTransformWrapper::isLocked(int id) const { return KaIsLockedSysVar(lockedSet, id); }

bool KaTransformWrapper::unlockedSysVarId(int& id) const {
    if (!transform || !transform->isSimple()) return false;
    const int own = KaSimpleSysVarId(*transform);
    // An unmapped dof has id 0 and fails here too; `id` is left untouched on failure.
    if (own < 1 || isLocked(own)) return false;
    id = own;
    return true;
}

KtDArray<int> KaTransformWrapper::unlockedSysVarIds() const {
    KtDArray<int> unlocked;
    if (!transform) return unlocked;
    const KtDArray<int> ids = transform->sysVarIds();
    for (int i = 0; i < ids.count(); ++i)
        if (!isLocked(ids[i])) unlocked.append(ids[i]);
    return unlocked;
}

bool KaTransformWrapper::usesUnlockedSysVar(int id) const {
    if (!transform || transform->kind < 0 || transform->kind > 3) return false;
    const KtDArray<int> ids = unlockedSysVarIds();
    for (int i = 0; i < ids.count(); ++i)
        if (ids[i] == id) return true;
    return false;
}

KtStr KaTransformWrapper::typeName(bool abbreviated) const {
    if (!transform) return KtStr();
    if (transform->isSimple()) {
        const int id = KaSimpleSysVarId(*transform);
        // A simple kind is 0 or 2, so adding 1 gives its combination: 0 becomes 1, 2 becomes 3.
        if (id >= 1 && isLocked(id)) return KaTransformTypeName(transform->kind + 1, abbreviated);
    }
    return transform->typeName(abbreviated);
}
