// modelops/KaMappedTransforms.h
//
// The transforms of a body map that carry motion, one per dof: for each of
// tx, ty, tz, rx, ry, rz the body map's first transform of that dof when it
// is a combination or a simple transform naming a variable (id not 0).
// Nothing fails or reports.
#pragma once

#include "bodymap/KaUnlockedBodyMap.h"
#include "bodymap/KaUnlockedTransform.h"

// out[0] to out[5] for tx, ty, tz, rx, ry, rz; null where the dof carries
// nothing, and all null for a null body map. The transforms stay the body
// map's.
void KaMappedTransforms(KaUnlockedTransform* out[6], const KaUnlockedBodyMap* bodyMap);
