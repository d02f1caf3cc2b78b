// model/KaGraphicModel.h
//
// The runtime graphic model: the owner of the bodies (a tree under the root
// body "ReferenceSystemZero", each stored at the index equal to its id), of
// every geometry element in its model-wide lists, of the materials, lighting
// models and lights, and of copies of the slider groups. The readers fill
// it, the writers and the conversions read it, the editing operations change
// it. Elements and bodies are tied by id: every element except a muscle is
// in one model-wide list and in the list of the body whose id it carries;
// each non-root body is linked to the body at its parent id. The bodies'
// lists and children never own anything; the model deletes what it holds.
//
// Failure: the add operations put one error on the global status and
// return null (or add nothing) when they cannot do their work: a body id
// outside 0 .. KaMaxBodyId ("Invalid body id %d.") or already taken
// ("Duplicate body id %d."), an element whose body is not in the model
// ("Unable to add element: no body with id %d.") or whose own body id is
// another ("Unable to add element of body %d to body %d."), and storage
// that cannot be had ("Memory allocation error."; the textured polygon and
// the triangle mesh return null without it). A refused add leaves the
// model as it was. writeBodies reports the failed record and "Unable to
// write body.". The lookups skip null entries. Nothing else reports.
//
// The operations live by concept: lifecycle in KaGraphicModel.cpp, the body
// table and tree in KaGraphicModelBodies.cpp, element adds and vertices in
// KaGraphicModelElements.cpp, materials and lights in
// KaGraphicModelMaterials.cpp, slider groups in
// KaGraphicModelSliderGroups.cpp, record support in
// KaGraphicModelRecords.cpp.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <set>
#include <vector>

#include "bodymap/KaBodyNames.h"
#include "model/KaBody.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtList.h"
#include "toolkit/core/KtStr.h"

class KaBone;
class KaFlexiblePolygon;
class KaLight;
class KaLightingModel;
class KaLine;
class KaMDSliderGroup;
class KaMaterial;
class KaMuscle;
class KaPolygon;
class KaTexturedPolygon;
class KaTexturedTriangleMesh;
class KaTriangleMesh;
class KaVertex;
class KtStatus;

class KaGraphicModel : public KaBodyNames {
public:
    static constexpr std::uint64_t kObjectTag = 0x985E1B;

    // Empty, without a root body; units inches and radians, factors 1.
    KaGraphicModel();
    // The flag and the units of `other`, then a deep copy (operator=).
    KaGraphicModel(const KaGraphicModel& other);
    // A deep copy of everything but the units and the body scales, which
    // stay; an element whose body id names no body of the copy goes into
    // the model-wide list only. Self-assignment does nothing.
    KaGraphicModel& operator=(const KaGraphicModel& other);
    ~KaGraphicModel() override;

    // Deletes everything owned; fileVersion, combineVertexNormals and the
    // units stay.
    void clear();

    // Bodies ---------------------------------------------------------------

    // A new body copied from `body` (unlinked copy), linked to the body at
    // its parent id when that is already in the model, stored at its id.
    KaBody* addBody(const KaBodyObj& body);
    // addBody of a body with these id, parent id, name and 16 matrix values.
    KaBody* addNewBody(int id, int parentId, const char* name, const float* matrix);
    // Body 0 "ReferenceSystemZero", parent id -1, identity.
    KaBody* addRootBody();
    // The first body in id order called `name`, else null.
    KaBody* findBody(const char* name) const;
    // The bodies below the root.
    int numBodies() const;
    // No slot at all, not even the root's.
    bool isEmpty() const { return bodies.count() == 0; }
    // Links every body of slots 1 and above to the body at its parent id,
    // after bodies were stored by id without links; then trims every
    // body's lists. A body whose parent id names no body stays unlinked.
    void buildBodyTree();
    // Depth first from the root, children in order: every body without
    // children (the root itself when it has none).
    void collectLeafBodies(KtList<KaBody*>& leaves) const;
    // The name of every body below the root.
    void collectBodyNames(std::set<KtStr>& names) const;
    // The name of the body with this id; null when there is none.
    KtStr bodyName(int bodyId) const override;

    // Elements -------------------------------------------------------------
    // Each add copies the element into the model-wide list and into the list
    // of body `bodyId`, which must be in the model and equal the element's
    // own body id. The copy is returned (null when refused).

    // The bone's own body id names the body.
    void addBone(const KaBone& bone);
    KaPolygon* addPolygon(int bodyId, const KaPolygon& polygon);
    KaTexturedPolygon* addTexturedPolygon(int bodyId, const KaTexturedPolygon& polygon);
    KaTriangleMesh* addTriangleMesh(int bodyId, const KaTriangleMesh& mesh);
    KaTexturedTriangleMesh* addTexturedTriangleMesh(int bodyId, const KaTexturedTriangleMesh& mesh);
    KaLine* addLine(int bodyId, const KaLine& line);

    // The vertices of the polygons, textured polygons, triangle meshes,
    // textured triangle meshes and lines.
    int numVertices() const;
    // `vertices` becomes pointers to those vertices, in that order of lists
    // and each element's vertices in order.
    void collectVertices(KtArray<KaVertex*>& vertices);

    // Materials and lights ---------------------------------------------------

    // Appends a copy (id included) and returns it.
    KaMaterial* addMaterial(const KaMaterial& material);
    // The first material with that id, or that name; else null.
    KaMaterial* findMaterial(int id) const;
    KaMaterial* findMaterial(const char* name) const;
    // The id of the first material with equal attributes (and textures,
    // when asked); 0 when none.
    int findMaterialId(const KaMaterial& material, bool compareTextures);
    // The largest material id, at least 0.
    int maxMaterialId() const;
    // The smallest id from 1 that no material has.
    int nextFreeMaterialId() const;
    // A copy of the image name of every texture of every material, in
    // order, repeats kept.
    void collectTextureNames(KtList<KtStr>& names) const;

    void addLightingModel(const KaLightingModel& lightingModel);
    void addLight(const KaLight& light);
    // Deletes every light, last first.
    void deleteLights();

    // Slider groups ---------------------------------------------------------

    // Every group deleted, then a copy of each entry in order; a null entry
    // stays null.
    void setSliderGroups(const KtDArray<KaMDSliderGroup*>& groups);
    void setSliderGroups(const KtList<KaMDSliderGroup*>& groups);
    // Appends a copy of each entry, also of names already present.
    void appendSliderGroups(const KtList<KaMDSliderGroup*>& groups);
    // The first group of that name, else null.
    KaMDSliderGroup* findSliderGroup(const KtStr& name) const;
    // Deletes the first group of that name; none: no change.
    void removeSliderGroup(const KtStr& name);

    // Record support ---------------------------------------------------------

    // The header check of the record-form model file, defined with that form
    // in modelfile/KaGraphicModelFile.cpp: KaReadGraphicModelHeader on a
    // stream, KaCheckGraphicModelFile on a path.
    int readFileHeader(std::istream& in, float* version);
    int readFileHeader(const char* path, float* version);

    // The next character that is not white space; 0 at the end of the input.
    static char readRecordChar(std::istream& in);
    // The "X" record of every body below the root: the tree in pre-order
    // first, then every body not reached from the root, by id, each once.
    // Stops at the first failed record, with its message and "Unable to
    // write body."; what was written stays in the stream.
    [[nodiscard]] bool writeBodies(std::ostream& out, KtStatus* status = nullptr) const;

    std::uint64_t objectTag;
    float fileVersion;
    bool combineVertexNormals;
    KtDArray<KaBody*> bodies;
    KtList<KaLightingModel*> lightingModels;
    KtList<KaLight*> lights;
    KtList<KaMaterial*> materials;
    std::vector<KaPolygon*> polygons;
    std::vector<KaBone*> bones;
    std::vector<KaTexturedPolygon*> texturedPolygons;
    std::vector<KaFlexiblePolygon*> flexiblePolygons;
    std::vector<KaTriangleMesh*> triangleMeshes;
    std::vector<KaTexturedTriangleMesh*> texturedTriangleMeshes;
    std::vector<KaLine*> lines;
    std::vector<KaMuscle*> muscles;
    KtList<KaMDSliderGroup*> sliderGroups;
    KtStr lengthUnit;
    float lengthFactor;
    KtStr angleUnit;
    float angleFactor;

private:
    // The body at `id` when there is one, else null.
    KaBody* bodyAt(int id) const;
    // The bodies below the root, depth first in pre-order, each once.
    std::vector<KaBody*> bodiesInTreeOrder() const;
    // The body an element of body `bodyId` with its own id `elementBodyId`
    // is added to; null with an error when it cannot be.
    KaBody* bodyForElement(int bodyId, int elementBodyId) const;
    void copyBodies(const KaGraphicModel& other);
    void copyElements(const KaGraphicModel& other);
};
