// modelfile/KaMDGeometry.h
//
// The GEOMETRY record of model data: the visible shape of one body, named
// by the body's name, with the name of the vertex set it draws from, its
// texture coordinates (file index k is textureCoordinates[k - 1]) and its
// material groups in file order. The record owns its material groups and
// copies deeply; a null group copies as null and is skipped by renaming.
// Nothing here fails or reports.
#pragma once

#include <cstdint>

#include "model/KaTextureCoords.h"
#include "modelfile/KaMDMaterialGroup.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtList.h"
#include "toolkit/core/KtStr.h"

// Called by KaMDGeometry::visitPrimitives with each polygon and strip of
// each material group; lines and bones are not visited.
class KaMDPrimitiveVisitor {
public:
    virtual void visitPolygon(const KaMDIndexSpan<int>& polygon) = 0;
    virtual void visitTexturedPolygon(const KaMDIndexSpan<KaMDTVertexIndex>& polygon) = 0;
    virtual void visitTriangleStrip(const KaMDIndexSpan<int>& strip) = 0;
    virtual void visitTexturedTriangleStrip(const KaMDIndexSpan<KaMDTVertexIndex>& strip) = 0;

protected:
    ~KaMDPrimitiveVisitor() = default;
};

class KaMDGeometry {
public:
    KaMDGeometry() = default;
    KaMDGeometry(const KaMDGeometry& other);
    // Clears, then copies both names, the texture coordinates and every
    // material group; assigning the object to itself changes nothing.
    KaMDGeometry& operator=(const KaMDGeometry& other);
    ~KaMDGeometry();

    // Deletes every material group; both names null, no texture
    // coordinates.
    void clear();
    // Appends a copy of `group` and returns it; the geometry owns it.
    KaMDMaterialGroup* addMaterialGroup(const KaMDMaterialGroup& group);
    // Every group whose material name equals `oldName` gets `newName` (null
    // makes it null). The names may point into this geometry's own records.
    void renameMaterial(const char* oldName, const char* newName);
    // Whether some group holds a polygon, strip or line of any kind (bones
    // do not count).
    bool hasPrimitives() const;
    // The first group whose material name equals `materialName`, or null.
    KaMDMaterialGroup* findMaterialGroup(const KtStr& materialName);
    // For each group in order: its polygons, textured polygons, strips and
    // textured strips, each kind in order.
    void visitPrimitives(KaMDPrimitiveVisitor& visitor);
    // Every group's textured primitives become plain ones
    // (KaMDMaterialGroup::dropTextureCoordinates); then no texture
    // coordinates.
    void dropTextureCoordinates();
    // The number of texture coordinates.
    int64_t textureCoordinateCount() const { return textureCoordinates.count(); }

    KtStr bodyName;
    // Null when the section names no vertex set.
    KtStr verticesName;
    KtDArray<KaTextureCoords> textureCoordinates;
    KtList<KaMDMaterialGroup*> materialGroups;
};
