// modelfile/KaMDMaterialGroup.h
//
// The MATERIAL_GROUP record of model data: the primitives of one geometry
// drawn with one material, named by its material's name: bones as pairs of
// points, polygons, triangle strips, their textured forms, lines, and the
// line width. Copies copy every field, the line width included. Nothing
// here fails or reports.
#pragma once

#include "modelfile/KaMDPrimitiveList.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtStr.h"
#include "toolkit/geometry/KtPoint.h"

// A bone of BONES: its two end points.
class KaMDBone {
public:
    KtPoint firstPoint;
    KtPoint secondPoint;
};

class KaMDMaterialGroup {
public:
    KaMDMaterialGroup() = default;
    KaMDMaterialGroup(const KaMDMaterialGroup& other) = default;
    // Copies every field; assigning the object to itself changes nothing.
    KaMDMaterialGroup& operator=(const KaMDMaterialGroup& other);
    ~KaMDMaterialGroup() = default;

    // Material name null, no bones, every primitive list empty (starts
    // [0]), line width 1.
    void clear();

    KtStr materialName;
    KtDArray<KaMDBone> bones;
    KaMDPrimitiveList<int> polygons;
    KaMDPrimitiveList<int> triangleStrips;
    KaMDPrimitiveList<KaMDTVertexIndex> texturedPolygons;
    KaMDPrimitiveList<KaMDTVertexIndex> texturedTriangleStrips;
    KaMDPrimitiveList<int> lines;
    int lineWidth = 1;
};
