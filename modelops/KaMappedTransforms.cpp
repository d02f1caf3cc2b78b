/*
 * Looks up transform codes 1 to 6 and keeps combinations and simple transforms with a nonzero
 * variable id.
 */
#include "modelops/KaMappedTransforms.h"

void KaMappedTransforms(KaUnlockedTransform* out[6], const KaUnlockedBodyMap* bodyMap) {
    for (int code = 1; code <= 6; ++code) {
        KaUnlockedTransform* t = bodyMap ? bodyMap->findTransform(code) : nullptr;
        out[code - 1] = t && (t->isCombination() || KaSimpleSysVarId(*t) != 0) ? t : nullptr;
    }
}
