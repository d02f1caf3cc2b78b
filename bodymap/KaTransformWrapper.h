// bodymap/KaTransformWrapper.h
//
// A transform seen through a set of locked system variables, built on the
// stack by its users: a locked variable counts as a constant, so a simple
// transform whose variable is locked is named like a combination, and a
// combination's locked variables are left out of its free ids. The wrapper
// owns nothing; a null set locks nothing. Nothing here fails or reports.
#pragma once

#include <cstdint>

#include "bodymap/KaSysVarIdSet.h"
#include "bodymap/KaUnlockedTransform.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtStr.h"

class KaTransformWrapper {
public:
    enum : uint64_t { ObjectTag = 0xFDCA9 };

    explicit KaTransformWrapper(const KaUnlockedTransform* transform,
                                const KaSysVarIdSet* lockedSet = nullptr);

    // Whether `id` is locked for this wrapper.
    bool isLocked(int id) const;
    // True, with `id` set, only for a simple transform whose id is at least
    // 1 and not locked.
    bool unlockedSysVarId(int& id) const;
    // The transform's ids without the locked ones, order kept.
    KtDArray<int> unlockedSysVarIds() const;
    bool usesUnlockedSysVar(int id) const;
    // A simple transform whose id is locked is named as the matching
    // combination kind; any other by its own kind.
    KtStr typeName(bool abbreviated) const;

    uint64_t objectTag;
    const KaUnlockedTransform* transform;
    const KaSysVarIdSet* lockedSet;
};
