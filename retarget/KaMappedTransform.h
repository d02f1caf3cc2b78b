// retarget/KaMappedTransform.h
//
// Which transforms of a body map count when a body is evaluated or
// written: a combination always, a simple transform only when it names a
// variable (id not 0). Used only inside retarget/. Nothing fails.
#pragma once

#include "bodymap/KaUnlockedTransform.h"

inline bool KaIsMappedTransform(const KaUnlockedTransform& t) {
    return t.isCombination() || KaSimpleSysVarId(t) != 0;
}
