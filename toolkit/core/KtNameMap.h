// toolkit/core/KtNameMap.h
//
// Renames names by prefix and suffix (L_arm -> left_arm), leaving a set of
// kept names alone. Reports nothing: a rename that would leave an empty
// name gives the name unchanged.
#pragma once

#include <set>

#include "toolkit/core/KtStr.h"

class KtNameMap {
public:
    // Names returned unchanged.
    std::set<KtStr> keep;
    // An empty prefixFrom puts prefixTo in front of every name; otherwise a
    // leading prefixFrom becomes prefixTo. Likewise for the suffix at the end.
    KtStr prefixFrom;
    KtStr prefixTo;
    KtStr suffixFrom;
    KtStr suffixTo;

    KtStr map(const KtStr& name) const;
};
