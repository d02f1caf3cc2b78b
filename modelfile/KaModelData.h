// modelfile/KaModelData.h
//
// KaModelData holds the content of one sectioned model file: the top-level
// settings (external bodies or materials, units, combining vertex normals)
// and one record per section in file order: bodies, slider groups,
// materials, vertex sets, geometry and includes. Records name each other
// only (a geometry its body and vertex set, a material group its material,
// a flex effect a body, a blend effect a slider group and slider, a body its
// parent); nothing is resolved into pointers here. The data owns every
// record; a slot of a record array may hold null, which copies keep and
// which every lookup, walk, removal and rename skips. Records handed to an
// add are copied; pointers handed out stay owned by the data and live until
// the record is removed, the data cleared or destroyed.
//
// Nothing here reports an error or fails, but for the geometry check of the
// sectioned reader; running out of memory aborts, as in the toolkit's
// containers.
#pragma once

#include <map>

#include "model/KaMDSliderGroup.h"
#include "modelfile/KaMDBody.h"
#include "modelfile/KaMDGeometry.h"
#include "modelfile/KaMDInclude.h"
#include "modelfile/KaMDMaterial.h"
#include "modelfile/KaMDMaterialGroup.h"
#include "modelfile/KaMDVertices.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtList.h"
#include "toolkit/core/KtStr.h"

class KtStatus;

// Called by KaModelData::visitGeometry for each body with each of its
// geometry records.
class KaMDGeometryVisitor {
public:
    virtual void visit(KaMDBody& body, KaMDGeometry& geometry) = 0;

protected:
    ~KaMDGeometryVisitor() = default;
};

// Called by KaModelData::visitVertices for each body with the vertex set of
// each of its geometry records.
class KaMDVerticesVisitor {
public:
    virtual void visit(KaMDBody& body, KaMDVertices& vertices) = 0;

protected:
    ~KaMDVerticesVisitor() = default;
};

// Called by KaModelData::visitMaterialGroups for each body with each
// material group of its geometry.
class KaMDMaterialGroupVisitor {
public:
    virtual void visit(KaMDBody& body, KaMDMaterialGroup& group) = 0;

protected:
    ~KaMDMaterialGroupVisitor() = default;
};

class KaModelData {
public:
    // No records; "INCHES" and "RADIANS" with scale 1; nothing external;
    // vertex normals combined.
    KaModelData();
    // A deep copy, null slots kept.
    KaModelData(const KaModelData& other);
    KaModelData& operator=(const KaModelData&) = delete;
    ~KaModelData();

    // Replaces the whole content by a deep copy of `other`; copying the
    // object from itself changes nothing.
    void copyFrom(const KaModelData& other);
    // Deletes every record and makes the unit words null; the flags, the
    // scales and combineVertexNormals keep their values.
    void clear();
    // No bodies, slider groups, materials, vertex sets, geometry or
    // includes.
    bool isEmpty() const;
    // The same, includes not counted.
    bool isEmptyExceptIncludes() const;

    // --- Lookups: linear scans in array order, the first match wins.

    // The first body whose name equals `name` (two null names are equal).
    KaMDBody* findBody(const KtStr& name);
    const KaMDBody* findBody(const KtStr& name) const;
    // The first body whose id is set and equals `id`.
    KaMDBody* findBody(int id);
    const KaMDBody* findBody(int id) const;
    // The largest set id, and at least 0.
    int highestBodyId() const;
    // Appends every body whose parent name equals `parentName`.
    void findChildBodies(KtList<KaMDBody*>& children, const KtStr& parentName);
    // The first material whose name equals `name`.
    KaMDMaterial* findMaterial(const KtStr& name);
    const KaMDMaterial* findMaterial(const KtStr& name) const;
    // The first vertex set whose name is not null and equals `name`.
    KaMDVertices* findVertices(const KtStr& name);
    const KaMDVertices* findVertices(const KtStr& name) const;
    // Appends every geometry whose body name is not null and equals
    // `bodyName`.
    void findGeometry(KtList<KaMDGeometry*>& found, const KtStr& bodyName);
    // Appends the material name of every material group of every geometry,
    // each name once, in order of first use.
    void usedMaterialNames(KtList<KtStr>& names) const;
    // Appends the image name of every texture of types 0 to 2 of every
    // material, in material then texture order; duplicates stay.
    void textureImageNames(KtArray<KtStr>& names) const;
    // The name of the first material equal to `record` as runtime materials
    // (modelfile/KaModelDataToModel.cpp), else null.
    KtStr matchingMaterialName(const KaMDMaterial& record, bool compareTextures) const;

    // --- Walks over the bodies in array order and their records.

    // Each geometry of each body.
    void visitGeometry(KaMDGeometryVisitor& visitor);
    // The vertex set of each geometry of each body; a geometry whose set
    // does not exist is skipped.
    void visitVertices(KaMDVerticesVisitor& visitor);
    // Each material group of each geometry of each body.
    void visitMaterialGroups(KaMDMaterialGroupVisitor& visitor);

    // --- Adding, setting and removing records. An add appends a copy.

    KaMDBody* addBody(const KaMDBody& body);
    KaMDMaterial* addMaterial(const KaMDMaterial& material);
    KaMDVertices* addVertices(const KaMDVertices& vertices);
    KaMDGeometry* addGeometry(const KaMDGeometry& geometry);
    // Copies the group as it is, without sorting its sliders again.
    void addSliderGroup(const KaMDSliderGroup& group);
    // Deletes every slider group, then appends a copy of each given one.
    void setSliderGroups(const KtArray<KaMDSliderGroup>& groups);
    void addInclude(const KaMDInclude& include);
    void clearIncludes();
    // Deletes every vertex set named `name`; the others keep their order.
    void removeVertices(const KtStr& name);
    // Deletes every geometry of body `bodyName`; the others keep their
    // order.
    void removeGeometry(const KtStr& bodyName);
    void clearVerticesAndGeometry();
    // Deletes every material that no material group names; the others keep
    // their order.
    void removeUnusedMaterials();

    // --- Renaming.

    // Every material named `oldName`, and every material group naming it,
    // gets `newName` (null makes the names null). The names may point into
    // this data's own records.
    void renameMaterial(const char* oldName, const char* newName);
    // Renames bodies through a map from old to new names, together with
    // every reference to them: parents, geometry, flex effects, and the
    // vertex sets named after their body. A vertex-set name, in a vertex set
    // and in a geometry alike, that ends in "_vertices" gets the new name of
    // the body it starts with; any other name stays, so every geometry still
    // names the set it named before. Names the map does not hold, and null
    // names, stay.
    void renameBodies(const std::map<KtStr, KtStr>& names);

    // --- Merging geometry (modelfile/KaModelDataMergeGeometry.cpp).

    // Appends the vertex sets and geometry of every source geometry that
    // names a vertex set: the source set's coordinates and effects to this
    // data's set of that name (a copy of the set when there is none), and
    // the source geometry's texture coordinates and primitives to this
    // data's first geometry of the same body on the same set (a new one when
    // there is none), vertex numbers raised by the size the set had, texture
    // numbers by the texture coordinates the geometry had. Material groups
    // join the group of their material, or come as a new group. Bodies,
    // materials, slider groups and includes are not touched; a set that the
    // source geometry names but the source lacks adds no coordinates.
    void mergeGeometry(const KaModelData& source);

    // --- Validation, run by the sectioned reader after a parse.

    // Every geometry names a defined body (unless bodies are external) and
    // an existing vertex set whose coordinates its indices stay within. On
    // the first failure adds its message to `status` and returns false.
    [[nodiscard]] bool checkGeometryBodies(KtStatus* status = nullptr) const;

    bool bodiesExternal;
    bool materialsExternal;
    KtStr lengthUnits;
    float lengthScale;
    KtStr angleUnits;
    float angleScale;
    bool combineVertexNormals;
    KtDArray<KaMDBody*> bodies;
    KtDArray<KaMDSliderGroup*> sliderGroups;
    KtDArray<KaMDMaterial*> materials;
    KtDArray<KaMDVertices*> vertices;
    KtDArray<KaMDGeometry*> geometry;
    KtDArray<KaMDInclude*> includes;
};
