// toolkit/geometry/KtGeoObj.h
//
// Geometric objects that carry a placement: the mesh-data element KtTMeshData
// (points and indices into them) and the abstract object Kt_GeoObj, which owns
// a 4x4 placement matrix (row vectors, translation in row 3) and hands out its
// mesh data, untransformed or placed by the matrix. Copies allocate through
// the arrays and share their allocation-failure handling; nothing reports.
#pragma once

#include "toolkit/core/KtArray.h"
#include "toolkit/geometry/KtPoint.h"

class KtTMeshData {
public:
    KtTMeshData() {}
    KtTMeshData(const KtTMeshData& other) : KtTMeshData() { *this = other; }
    KtTMeshData& operator=(const KtTMeshData& other);
    ~KtTMeshData();

    KtDArray<KtPoint> points;
    KtDArray<int> indices;
};

class Kt_GeoObj {
public:
    // The placement starts as the identity; derived classes set it.
    Kt_GeoObj() {
        for (int i = 0; i < 16; ++i) matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
    virtual ~Kt_GeoObj() {}

    virtual const KtArray<KtTMeshData>& meshData() const = 0;

    // A copy of meshData() with every point placed by `matrix`
    // (KtMat4TransformPoint); the object's own mesh data is not touched.
    KtArray<KtTMeshData> transformedMeshData() const;

    float matrix[16];
};
