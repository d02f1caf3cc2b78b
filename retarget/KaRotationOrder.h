// retarget/KaRotationOrder.h
//
// The rotation order of a body map that the body solver can handle: exactly
// one rotation transform about each of x, y and z (mapped or not, simple or
// combination), as skeleton body maps have. Used only inside retarget/.
// Nothing fails or reports.
#pragma once

#include "bodymap/KaUnlockedBodyMap.h"

// The axis codes (1 x, 2 y, 3 z) of the body map's rotations in list order;
// false, with `order` partly written, for any other set of rotations.
inline bool KaOneRotationPerAxis(const KaUnlockedBodyMap& bodyMap, int order[3]) {
    int n = 0;
    bool seen[3] = {false, false, false};
    for (int i = 0; i < bodyMap.count(); ++i) {
        const KaUnlockedTransform& t = *bodyMap[i];
        if (!t.isRotation()) continue;
        if (n == 3 || t.axis < 0 || t.axis > 2 || seen[t.axis]) return false;
        seen[t.axis] = true;
        order[n++] = t.axis + 1;
    }
    return n == 3;
}
