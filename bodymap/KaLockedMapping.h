// bodymap/KaLockedMapping.h
//
// A mapping together with the set of its locked system variables, and the
// questions asked of the two: which bodies use a free variable, which of a
// body's dofs and variables are locked. With the lock flag off every query
// answers with nothing. Nothing here fails or reports.
#pragma once

#include "bodymap/KaMapping.h"
#include "bodymap/KaSysVarIdSet.h"
#include "toolkit/core/KtArray.h"

class KaLockedMapping : public KaMapping, public KaSysVarIdSet {
public:
    KaLockedMapping() = default;

    // The bodies using the id, as bodyIdsUsingSysVar, unless it is 0 or
    // locked.
    void bodyIdsUsingUnlockedSysVar(KtDArray<int>& out, int id) const;
    // The dof codes, in list order, of the body's transforms whose ids are
    // all locked (a transform without ids is not listed).
    KtDArray<int> lockedDofCodes(int bodyId) const;
    // The locked ids of the body's transforms, in order, repeats kept.
    KtDArray<int> lockedSysVarIds(int bodyId) const;
};
