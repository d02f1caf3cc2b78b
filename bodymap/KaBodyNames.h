// bodymap/KaBodyNames.h
//
// The names of a model's bodies, by body id, as the mapping comparisons
// need them for their messages. The graphic model implements it, so that
// the mapping code can word its messages by body name without depending on
// the model. Nothing here fails or reports.
#pragma once

#include "toolkit/core/KtStr.h"

class KaBodyNames {
public:
    virtual ~KaBodyNames();
    // The name of the body whose id is `bodyId`; null when there is none.
    virtual KtStr bodyName(int bodyId) const = 0;
};
