// bodymap/KaBodyMapWrapper.h
//
// A body map seen through a set of locked system variables, passed by
// value: the queries leave the locked ids out. The wrapper owns nothing; a
// null set locks nothing. Nothing here fails or reports.
#pragma once

#include "bodymap/KaSysVarIdSet.h"
#include "bodymap/KaUnlockedTransformList.h"
#include "toolkit/core/KtArray.h"

class KaBodyMapWrapper {
public:
    explicit KaBodyMapWrapper(const KaUnlockedTransformList* map_ = nullptr,
                              const KaSysVarIdSet* lockedSet_ = nullptr)
        : map(map_), lockedSet(lockedSet_) {}

    bool isLocked(int id) const { return KaIsLockedSysVar(lockedSet, id); }

    // appendSysVarIds of the map without the locked ids, in order.
    void appendUnlockedSysVarIds(KtDArray<int>& ids) const;
    // The unlocked ids of each translation (rotation) in list order.
    void appendUnlockedTranslationSysVarIds(KtDArray<int>& ids) const;
    void appendUnlockedRotationSysVarIds(KtDArray<int>& ids) const;

    const KaUnlockedTransformList* map;
    const KaSysVarIdSet* lockedSet;
};

// Both sets absent or empty: true; exactly one so: false; otherwise the same
// ids and the same flag.
bool KaSysVarIdSetsEqual(const KaBodyMapWrapper& a, const KaBodyMapWrapper& b);
