/*
 * Finds a body's bounding sphere in two passes over the same vertices: the first gathers the box
 * that gives the centre, the second the largest distance from that centre.
 */
#include "modelops/KaBodyBoundingSphere.h"

#include "modelops/KaVertexVisitor.h"

void KaBodyBoundingSphere(KaGraphicModel& model, const KaGenericBody& body, float centre[3], float& radius) {
    float minX = KaEmptyBoxBound, minY = KaEmptyBoxBound, minZ = KaEmptyBoxBound;
    float maxX = -KaEmptyBoxBound, maxY = -KaEmptyBoxBound, maxZ = -KaEmptyBoxBound;
    BoundingBoxVisitor box(&minX, &maxX, &minY, &maxY, &minZ, &maxZ);
    KaVisitBodyVertices(model, body, box);
    // The bound is still at its starting value, so no vertex was visited.
    if (minX == KaEmptyBoxBound) {
        centre[0] = centre[1] = centre[2] = 0.0f;
        radius = 1.0f;
        return;
    }
    // An x range of 2 to 6 gives 4.
    centre[0] = (minX + maxX) * 0.5f;
    centre[1] = (minY + maxY) * 0.5f;
    centre[2] = (minZ + maxZ) * 0.5f;
    radius = 0.0f;
    FurthestDistanceVisitor furthest(&radius, centre[0], centre[1], centre[2]);
    KaVisitBodyVertices(model, body, furthest);
}
