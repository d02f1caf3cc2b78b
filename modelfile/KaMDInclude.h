// modelfile/KaMDInclude.h
//
// The INCLUDE record of model data: a further model file to merge into this
// one, with the offset added to its body ids and the suffix appended to its
// body names. The suffix is empty, not null, unless set. Nothing here fails
// or reports.
#pragma once

#include "toolkit/core/KtStr.h"

class KaMDInclude {
public:
    KtStr fileName;
    int bodyIdOffset = 0;
    KtStr bodyNameSuffix = "";
};
