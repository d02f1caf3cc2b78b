/*
 * Runs the frame through the body map's transforms, accumulating them in one matrix that is then
 * split into the caller's two arrays.
 */
#include "bodymap/KaBodyLocalRotationTranslation.h"

#include "toolkit/geometry/KtMatrix.h"

void KaBodyLocalRotationTranslation(float rotation[9], float translation[3], const KaFrame& frame,
                                    const KaBodyMapWrapper& bodyMap) {
    KtMat4 local;
    KtMat4Copy(local, KtMat4Identity);
    if (bodyMap.map) {
        for (int i = 0; i < bodyMap.map->count(); ++i) (*bodyMap.map)[i]->apply(frame, local);
    }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) rotation[3 * r + c] = local[4 * r + c];
    // The matrix keeps its translation in the last row, hence 12 + c.
    for (int c = 0; c < 3; ++c) translation[c] = local[12 + c];
}
