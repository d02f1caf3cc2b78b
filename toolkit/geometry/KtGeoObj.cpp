/*
 * Copies mesh data deeply and builds placed copies of an object's geometry. transformedMeshData
 * copies each mesh through the KtTMeshData assignment and then overwrites the copied points; the
 * indices stay valid because count and order of the points do not change.
 */
#include "toolkit/geometry/KtGeoObj.h"

#include "toolkit/geometry/KtMatrix.h"

KtTMeshData& KtTMeshData::operator=(const KtTMeshData& other) {
    if (this == &other) return *this;
    // New points start as (0, 0, 0) before the copy.
    points.setSize(other.points.count());
    for (int i = 0; i < points.count(); ++i) points[i] = other.points[i];
    indices.setSize(other.indices.count());
    for (int i = 0; i < indices.count(); ++i) indices[i] = other.indices[i];
    return *this;
}

KtTMeshData::~KtTMeshData() {
    indices.freeElements();
    points.freeElements();
}

KtArray<KtTMeshData> Kt_GeoObj::transformedMeshData() const {
    const KtArray<KtTMeshData>& source = meshData();
    KtArray<KtTMeshData> result;
    result.setSize(source.count());
    for (int i = 0; i < source.count(); ++i) {
        KtTMeshData& mesh = result[i];
        mesh = source[i];
        for (int k = 0; k < mesh.points.count(); ++k) {
            KtPoint& p = mesh.points[k];
            // With an identity whose row 3 is (5, 0, 0, 1), the point (1, 2, 3) becomes (6, 2, 3).
            const float v[3] = {p.x, p.y, p.z};
            float placed[3];
            KtMat4TransformPoint(placed, v, matrix);
            p = KtPoint(placed[0], placed[1], placed[2]);
        }
    }
    return result;
}
