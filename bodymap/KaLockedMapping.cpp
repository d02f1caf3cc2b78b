/*
 * Answers lock queries by joining the mapping's lookup of a body map by id with the locked set's
 * membership test; a body id without a stored map gives an empty list.
 */
#include "bodymap/KaLockedMapping.h"

void KaLockedMapping::bodyIdsUsingUnlockedSysVar(KtDArray<int>& out, int id) const {
    // Emptied before the early return, so no earlier ids remain.
    out.setSize(0);
    if (!locked || isLocked(id)) return;
    bodyIdsUsingSysVar(out, id);
}

KtDArray<int> KaLockedMapping::lockedDofCodes(int bodyId) const {
    KtDArray<int> codes;
    const KaUnlockedBodyMap* bodyMap = locked ? storedAt(bodyId) : nullptr;
    if (!bodyMap) return codes;
    for (int i = 0; i < bodyMap->count(); ++i) {
        const KtDArray<int> ids = (*bodyMap)[i]->sysVarIds();
        // False from the start for a transform without ids, which the loop alone would report as
        // locked.
        bool all = ids.count() > 0;
        for (int j = 0; j < ids.count() && all; ++j) all = isLocked(ids[j]);
        if (all) codes.append((*bodyMap)[i]->dofCode());
    }
    return codes;
}

KtDArray<int> KaLockedMapping::lockedSysVarIds(int bodyId) const {
    KtDArray<int> lockedIds;
    const KaUnlockedBodyMap* bodyMap = locked ? storedAt(bodyId) : nullptr;
    if (!bodyMap) return lockedIds;
    KtDArray<int> ids;
    bodyMap->appendSysVarIds(ids);
    for (int i = 0; i < ids.count(); ++i)
        if (isLocked(ids[i])) lockedIds.append(ids[i]);
    return lockedIds;
}
