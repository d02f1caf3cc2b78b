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
    // Whether the group holds a polygon, strip or line of any kind (bones do
    // not count).
    bool hasPrimitives() const;
    // Bones plus primitives of all five kinds.
    int elementCount() const;
    // The vertex parts of each textured polygon are appended, in order, as
    // a polygon, those of each textured strip as a strip; both textured
    // lists are then empty.
    void dropTextureCoordinates();

    KtStr materialName;
    KtDArray<KaMDBone> bones;
    KaMDPrimitiveList<int> polygons;
    KaMDPrimitiveList<int> triangleStrips;
    KaMDPrimitiveList<KaMDTVertexIndex> texturedPolygons;
    KaMDPrimitiveList<KaMDTVertexIndex> texturedTriangleStrips;
    KaMDPrimitiveList<int> lines;
    int lineWidth = 1;
};
