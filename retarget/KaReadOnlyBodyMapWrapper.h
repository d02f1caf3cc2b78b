// retarget/KaReadOnlyBodyMapWrapper.h
//
// The views through which body evaluation takes a body map. A read-only
// wrapper shows the body map alone; a writable one adds the locked
// variables of the mapping that owns it, so that writes leave them alone,
// and passes wherever a read-only one is asked for. KtWrapperPtr holds one
// wrapper by value, so that an array indexed by body id keeps one per body
// (empty where a body has no body map). Nothing here owns, fails or reports.
#pragma once

#include "bodymap/KaBodyMapWrapper.h"
#include "bodymap/KaSysVarIdSet.h"
#include "bodymap/KaUnlockedBodyMap.h"

struct KaReadOnlyBodyMapWrapper {
    KaReadOnlyBodyMapWrapper() = default;
    explicit KaReadOnlyBodyMapWrapper(const KaUnlockedBodyMap* bodyMap_) : bodyMap(bodyMap_) {}

    // The body map as the body-map operations below this library take it,
    // without locked variables.
    KaBodyMapWrapper asBodyMapWrapper() const { return KaBodyMapWrapper(bodyMap); }

    // Not owned; null for a body without a body map.
    const KaUnlockedBodyMap* bodyMap = nullptr;
};

struct KaWritableBodyMapWrapper : KaReadOnlyBodyMapWrapper {
    KaWritableBodyMapWrapper() = default;
    KaWritableBodyMapWrapper(const KaUnlockedBodyMap* bodyMap_, const KaSysVarIdSet* lockedIds_)
        : KaReadOnlyBodyMapWrapper(bodyMap_), lockedIds(lockedIds_) {}

    // The locked variables of the owning mapping; null locks nothing.
    const KaSysVarIdSet* lockedIds = nullptr;
};

template <class W>
class KtWrapperPtr {
public:
    KtWrapperPtr() = default;
    explicit KtWrapperPtr(const W& wrapper_) : wrapper(wrapper_) {}

    W* operator->() { return &wrapper; }
    const W* operator->() const { return &wrapper; }
    W& operator*() { return wrapper; }
    const W& operator*() const { return wrapper; }

    W wrapper;
};
