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
// write body.". The lookups skip null entries. The editing and merging
// operations refuse a call that names no body, or would leave a body
// unlinked or undeleted, with one error on the given status (null: the
// global one) and change nothing; each says what it refuses. Nothing else
// reports.
//
// The operations live by concept: lifecycle in KaGraphicModel.cpp, the body
// table and tree in KaGraphicModelBodies.cpp, element adds and vertices in
// KaGraphicModelElements.cpp, materials and lights in
// KaGraphicModelMaterials.cpp, slider groups in
// KaGraphicModelSliderGroups.cpp, record support in
// KaGraphicModelRecords.cpp, editing a body's geometry and identity in
// KaGraphicModelEditing.cpp, triangulation and geometry-object meshes in
// KaGraphicModelTriangulate.cpp, material usage in
// KaGraphicModelMaterialUsage.cpp and moving body trees in
// KaGraphicModelMerge.cpp.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "bodymap/KaBodyNames.h"
#include "model/KaBody.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtList.h"
#include "toolkit/core/KtStr.h"

class KaBodyObjTable;
class KaBone;
template <class T>
class KaElementIndexer;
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
class Kt_GeoObj;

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
    // The children lists are rebuilt from the parent ids, so a tree that
    // addBody linked, or that was built before, comes out the same.
    void buildBodyTree();
    // Depth first from the root, children in order: every body without
    // children (the root itself when it has none).
    void collectLeafBodies(KtList<KaBody*>& leaves) const;
    // The name of every body below the root.
    void collectBodyNames(std::set<KtStr>& names) const;
    // The name of the body with this id; null when there is none.
    KtStr bodyName(int bodyId) const override;
    // `table` becomes a linked copy of the body table, plain bodies with
    // each body's id, parent id, name and matrix (KaBodyObjTable::assign,
    // whose messages go to `status`).
    [[nodiscard]] bool copyBodiesTo(KaBodyObjTable& table, KtStatus* status = nullptr) const;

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
    // The same adds taking the element itself instead of a copy: the model
    // owns it from then on, and deletes it when it refuses it (null
    // returned). A null element is refused with "Memory allocation error.",
    // so an element whose own allocation failed can be passed on as it is.
    KaPolygon* addPolygon(int bodyId, std::unique_ptr<KaPolygon> polygon);
    KaTexturedPolygon* addTexturedPolygon(int bodyId, std::unique_ptr<KaTexturedPolygon> polygon);
    KaTriangleMesh* addTriangleMesh(int bodyId, std::unique_ptr<KaTriangleMesh> mesh);
    KaTexturedTriangleMesh* addTexturedTriangleMesh(int bodyId, std::unique_ptr<KaTexturedTriangleMesh> mesh);
    KaLine* addLine(int bodyId, std::unique_ptr<KaLine> line);

    // The vertices of the polygons, textured polygons, triangle meshes,
    // textured triangle meshes and lines.
    int numVertices() const;
    // `vertices` becomes pointers to those vertices, in that order of lists
    // and each element's vertices in order.
    void collectVertices(KtArray<KaVertex*>& vertices);

    // Editing body geometry --------------------------------------------------
    // The operations that take a body id refuse an id without a body with
    // "No body with id %d." (and change nothing), except the per-kind
    // removals, which are silent then.

    // take: every model-wide element of that body id moves, in list order,
    // to the end of `out`; the body's own list still points at them.
    void takeBodyPolygons(std::vector<KaPolygon*>& out, int bodyId);
    void takeBodyTexturedPolygons(std::vector<KaTexturedPolygon*>& out, int bodyId);
    void takeBodyFlexiblePolygons(std::vector<KaFlexiblePolygon*>& out, int bodyId);
    void takeBodyTriangleMeshes(std::vector<KaTriangleMesh*>& out, int bodyId);
    void takeBodyTexturedTriangleMeshes(std::vector<KaTexturedTriangleMesh*>& out, int bodyId);
    void takeBodyBones(std::vector<KaBone*>& out, int bodyId);

    // remove: when a body is stored at the id, its list of the kind is
    // emptied and the model-wide elements of that id are deleted.
    void removeBodyPolygons(int bodyId);
    void removeBodyTexturedPolygons(int bodyId);
    void removeBodyFlexiblePolygons(int bodyId);
    void removeBodyTriangleMeshes(int bodyId);
    void removeBodyTexturedTriangleMeshes(int bodyId);
    void removeBodyBones(int bodyId);
    // removeBodyBones for each of the body ids, in one pass over the
    // model's bones.
    void removeBodiesBones(const std::vector<int>& bodyIds);

    // add: copies given the body id (a mesh's flex2 effects on its old body
    // follow) are appended to the model-wide list and to the body. The
    // given elements stay the caller's; null entries are skipped. All or
    // nothing: a copy that cannot be made adds "Memory allocation error."
    // before any list changes.
    [[nodiscard]] bool addBodyPolygons(int bodyId, const std::vector<KaPolygon*>& elements,
                                       KtStatus* status = nullptr);
    [[nodiscard]] bool addBodyTexturedPolygons(int bodyId, const std::vector<KaTexturedPolygon*>& elements,
                                               KtStatus* status = nullptr);
    [[nodiscard]] bool addBodyTriangleMeshes(int bodyId, const std::vector<KaTriangleMesh*>& elements,
                                             KtStatus* status = nullptr);
    [[nodiscard]] bool addBodyTexturedTriangleMeshes(int bodyId,
                                                     const std::vector<KaTexturedTriangleMesh*>& elements,
                                                     KtStatus* status = nullptr);

    // set: copies, body ids as they are (the caller gives elements of that
    // body), are appended to the model-wide list and replace the body's list
    // of the kind. The previous elements stay in the model-wide list: the
    // caller removes them first. All or nothing, as add.
    [[nodiscard]] bool setBodyPolygons(int bodyId, const std::vector<KaPolygon*>& elements,
                                       KtStatus* status = nullptr);
    [[nodiscard]] bool setBodyTexturedPolygons(int bodyId, const std::vector<KaTexturedPolygon*>& elements,
                                               KtStatus* status = nullptr);
    [[nodiscard]] bool setBodyFlexiblePolygons(int bodyId, const std::vector<KaFlexiblePolygon*>& elements,
                                               KtStatus* status = nullptr);

    // Removes entry `index` of the body's polygon list (the body's last
    // polygon moves into its slot) and deletes the polygon. The indexer
    // tells its model-wide position; the model's last polygon moves there
    // and the indexer is told (setIndex). A polygon the indexer does not
    // place rightly is looked up in the list itself, so nothing is left
    // pointing at it. A null indexer searches the list. An index outside
    // the body's list: "Body %d has no polygon %d." (textured: "Body %d has
    // no textured polygon %d."), nothing changed.
    [[nodiscard]] bool removePolygon(int bodyId, int index, KaElementIndexer<KaPolygon>* indexer,
                                     KtStatus* status = nullptr);
    [[nodiscard]] bool removeTexturedPolygon(int bodyId, int index,
                                             KaElementIndexer<KaTexturedPolygon>* indexer,
                                             KtStatus* status = nullptr);
    // The same with a search indexer, reporting to the global status.
    [[nodiscard]] bool removePolygon(int bodyId, int index);
    [[nodiscard]] bool removeTexturedPolygon(int bodyId, int index);

    // Every body's polygon, textured-polygon, flexible-polygon and both mesh
    // lists emptied and those elements deleted; lines, bones and muscles
    // stay.
    void clearGeometry();
    // Every body's bone list emptied and every bone deleted.
    void clearBones();

    // Takes a body other than the root out of the model: its bones are
    // deleted, its children become children of its parent with its parent
    // id (their own ids stay), it is deleted and the table is shortened to
    // its last body (slot 0 kept). Its other elements stay in the
    // model-wide lists: the caller removes them first with the per-kind
    // removals. What other elements name of it is left naming nothing: flex2
    // effects toward it are deleted, muscles drop it, and a flexible polygon
    // joined to it gets -1 as its other body. Deleted effects are told in
    // one warning, "Removed <n> vertex effects that were flexing to the
    // removed body <id>.". Refused: a body not stored in
    // this model ("Unable to remove body: it is not in the model."), the
    // root or a body without parent ("Unable to remove body %d: it has no
    // parent.").
    [[nodiscard]] bool removeBody(KaBody* body, KtStatus* status = nullptr);
    // The body, its elements and its children's parent ids take the new id;
    // over the whole model, every element naming the old id names the new
    // one: its own body id, the flex2 effects of every kind's vertices, a
    // flexible polygon's other body, a muscle's bodies. A reference to the
    // new id, which named no body, is left naming none, as removeBody leaves
    // it. The body moves to its new slot and the table is shortened to its
    // last body. Refused: a body not in the model, an id outside 0 ..
    // KaMaxBodyId ("Invalid body id %d.") and an id taken by another body
    // ("Unable to change body id %d to %d: the id is taken."). The same id
    // is no change.
    [[nodiscard]] bool changeBodyId(KaBody* body, int newId, KtStatus* status = nullptr);
    [[nodiscard]] bool changeBodyId(int oldId, int newId, KtStatus* status = nullptr);
    // The bodies at a and b exchange ids and slots; their places in the
    // tree and their own parent ids stay, their elements and children
    // follow. Flex2 effects of other bodies and muscles are not updated.
    [[nodiscard]] bool swapBodyIds(int a, int b, KtStatus* status = nullptr);

    // Splits the body's polygons, textured polygons and flexible polygons of
    // more than three vertices into fans (p0, pi, pi+1). A polygon triangle
    // whose cross product has length 0 is dropped, a textured one with two
    // equal points too; flexible triangles are all kept. Fails only on
    // memory ("Memory allocation error."); the passes done before stay, the
    // failed one changes nothing.
    [[nodiscard]] bool triangulateBody(KaBody* body, KtStatus* status = nullptr);
    // triangulateBody for every body in slot order; stops at the first
    // failure.
    [[nodiscard]] bool triangulate(KtStatus* status = nullptr);
    // One triangle mesh per mesh entry of the object, its points placed by
    // the object's matrix, in material `materialId`, added to the body; the
    // swap flags are the entry's integers, one per point (0 where the entry
    // has none). A null object: "No geometry object given.".
    [[nodiscard]] bool addGeoObjMeshes(int bodyId, int materialId, const Kt_GeoObj* object,
                                       KtStatus* status = nullptr);
    // addNewBody with these values, then addGeoObjMeshes for it; reports
    // to the global status. Null when the body cannot be added, or when its
    // meshes cannot, in which case the body is taken out again.
    KaBody* addGeoObjBody(int id, int parentId, const char* name, const float* matrix, int materialId,
                          const Kt_GeoObj* object);

    // Material usage and moving body trees -----------------------------------
    // An element uses the material whose id it carries; an id naming no
    // material keeps none alive.

    // Every material (list order, null entries skipped) appended to `used`
    // when an element of any list carries its id, else to `unused`.
    void partitionMaterials(KtList<KaMaterial*>& used, KtList<KaMaterial*>& unused) const;
    void collectUsedMaterials(KtList<KaMaterial*>& used) const;
    void collectUnusedMaterials(KtList<KaMaterial*>& unused) const;
    // Deletes the unused materials. With `renumber`, and only when any was
    // deleted, the rest in ascending order of their ids take the ids 1, 2,
    // 3, ... (one that is already at or below its count keeps it), passing
    // over each id that an element carries without naming a material, and
    // every element follows its material; the list keeps its order.
    void removeUnusedMaterials(bool renumber);
    // Every material (list order) that an element of the body's own seven
    // lists carries; muscles are not per body.
    void collectBodyMaterials(KtList<KaMaterial*>& used, int bodyId) const;

    // Moves the body at `bodyId` with its descendants and their elements
    // (muscles excepted) into `target`, under its root (created when
    // missing), the bodies keeping their ids. Each material the tree uses
    // maps to the target's namesake of a non-zero id, or is copied; a copy
    // keeps its id when no target material has it and no target element
    // carries it, and takes the smallest id from 1 that is neither
    // otherwise, and one whose name the target has under id 0 is named
    // "<name>_<k>" for the first free k from 2. With bakeWorldMatrix the
    // body's matrix becomes its world matrix, so its placement stays. No
    // reference is left across the two models, nor made to a body it did
    // not name: flex2 effects of the tree's elements toward bodies outside
    // it, those of the elements left in this model toward bodies that
    // moved, and those of the target's elements toward ids of the tree
    // (which named no body there) are deleted, with the warning "Removed
    // invalid vertex effects that were flexing to bodies that do not
    // exist."; muscles drop such ids, and a flexible polygon joined across
    // gets -1 as its other body. Refused, changing nothing: the target
    // being this model ("Unable to move body tree into its own model."), no
    // body at the id ("No body with id %d."), the root or a body without
    // parent ("Unable to move body tree of body %d: it has no parent."),
    // with bakeWorldMatrix a body whose parents come round ("Unable to move
    // body tree of body %d: body %d is its own ancestor.", naming the first
    // body met twice going up; it has no world matrix), an id of the tree
    // taken in the target ("Unable to move body tree of body %d: the target
    // has a body with id %d.") and a material id naming no material
    // ("Unable to move body tree of body %d: no material with id %d."); a
    // material copy that cannot be made gives "Memory allocation error.".
    [[nodiscard]] bool moveBodyTree(KaGraphicModel& target, int bodyId, bool bakeWorldMatrix,
                                    KtStatus* status = nullptr);
    // Over the body and its descendants, depth first: each id into `bodyIds`,
    // *largestId raised to it, and the material id of every element but the
    // muscles into `materialIds`.
    void collectSubtreeIds(const KaBody* body, std::set<int>& bodyIds, int* largestId,
                           std::set<int>& materialIds) const;
    // Every element of the body and its descendants (muscles excepted)
    // whose material id the map holds takes the mapped id.
    void remapMaterialIds(KaBody* body, const std::map<int, int>& idMap) const;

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
    // The material id of every element of the body's seven lists.
    static void insertBodyMaterialIds(const KaBody& body, std::set<int>& ids);
    // Whether the body is stored in this model's table at its id.
    bool holdsBody(const KaBody* body) const;
    // The body at the id, or null with "No body with id %d.".
    KaBody* existingBody(int bodyId, KtStatus* status) const;
    // The table shortened to end at its last body, slot 0 kept.
    void trimBodyTable();
    // Every element of the kinds but the muscles whose body id is in the
    // set moves, in list order, to the end of the target's list of its
    // kind; the bodies are the caller's to move.
    void transferBodyElements(KaGraphicModel& target, const std::set<int>& bodyIds);
    // moveBodyTree's material step: the map from each source material id to
    // the target's; copies appended to the target. False, with the target's
    // materials as they were, when a copy cannot be made.
    bool mapMaterials(KaGraphicModel& target, const std::set<int>& materialIds, std::map<int, int>& idMap,
                      KtStatus* status) const;
    void copyBodies(const KaGraphicModel& other);
    void copyElements(const KaGraphicModel& other);
};

// Moving body trees: the steps that work on bodies alone.

// When the body's id is not 0: m = m times the body's matrix (affine
// product), then the same for its parent and on up to, not including, the
// body of id 0; a body without a parent ends the walk, and so does a body
// met a second time (parents that come round), each body of the cycle
// taken once. From the identity this gives the body's world matrix.
void KaAccumulateBodyMatrices(float* m, const KaGenericBody* body);
// For the body and its descendants: the source slot of its id becomes null
// and the target slot holds the body. Both tables must cover the ids.
void KaMoveBodySlots(KtDArray<KaBody*>& source, KtDArray<KaBody*>& target, KaBody* body);
// Over the body and its descendants, every vertex of the polygons, textured
// polygons and both mesh kinds: each flex2 effect on a body outside the set
// is removed and deleted. True when any was.
bool KaRemoveForeignFlexEffects(KaBody* body, const std::set<int>& bodyIds);
