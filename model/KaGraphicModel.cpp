/*
 * Builds, empties and deep-copies a graphic model. Copy construction sets the plain fields and
 * then runs the assignment, which empties the target, copies the bodies, then the materials,
 * lights and other lists, and last the elements. That order matters because each copied element is
 * hung on its body by looking its id up in the new body table. Clearing deletes elements through
 * the model-wide lists alone, since the bodies' lists hold the same pointers without owning them.
 */
#include "model/KaGraphicModel.h"

#include "model/KaBone.h"
#include "model/KaFlexiblePolygon.h"
#include "model/KaLight.h"
#include "model/KaLightingModel.h"
#include "model/KaLine.h"
#include "model/KaMDSliderGroup.h"
#include "model/KaMaterial.h"
#include "model/KaMuscle.h"
#include "model/KaPolygon.h"
#include "model/KaTexturedPolygon.h"
#include "model/KaTexturedTriangleMesh.h"
#include "model/KaTriangleMesh.h"
#include "toolkit/core/KtStatus.h"

namespace {

// Null entries are harmless to delete. Emptying the list afterwards keeps a second clear, such as
// the destructor's after an explicit one, from deleting the same pointers again.
template <class T>
void DeleteAll(std::vector<T*>& list) {
    for (T* element : list) delete element;
    list.clear();
}

// Copies of every entry, null kept null.
template <class T>
void CopyAll(const std::vector<T*>& from, std::vector<T*>& to) {
    // The copies are appended, so `to` must be empty for entry i to match entry i of `from`.
    to.reserve(from.size());
    for (const T* element : from) to.push_back(element ? new T(*element) : nullptr);
}

// Adds every element of the list to the body at its id; an element whose
// body is missing stays in the model-wide list only.
template <class T, class Attach>
void AttachAll(const std::vector<T*>& list, const KtDArray<KaBody*>& bodies, Attach attach) {
    for (T* element : list) {
        if (!element) continue;
        // The id doubles as the table index: with 3 slots, ids 0 to 2 are looked up, while -1 or 3
        // is passed over before the table is read.
        const int id = element->bodyId;
        if (id >= 0 && id < bodies.count() && bodies[id]) attach(*bodies[id], element);
    }
}

}  // namespace

KaGraphicModel::KaGraphicModel()
    : objectTag(kObjectTag), fileVersion(0), combineVertexNormals(true), lengthUnit("INCHES"),
      lengthFactor(1.0f), angleUnit("RADIANS"), angleFactor(1.0f) {}

// The units are taken here because the assignment leaves them alone; the fileVersion of 0 is only
// a start value that the assignment replaces.
KaGraphicModel::KaGraphicModel(const KaGraphicModel& other)
    : KaBodyNames(other), objectTag(kObjectTag), fileVersion(0),
      combineVertexNormals(other.combineVertexNormals), lengthUnit(other.lengthUnit),
      lengthFactor(other.lengthFactor), angleUnit(other.angleUnit), angleFactor(other.angleFactor) {
    *this = other;
}

KaGraphicModel::~KaGraphicModel() {
    clear();
    objectTag = 0;
}

void KaGraphicModel::clear() {
    for (int i = 0; i < bodies.count(); ++i) delete bodies[i];
    bodies.setSize(0);
    DeleteAll(bones);
    lightingModels.deleteAll();
    lights.deleteAll();
    // deleteAll takes the list from its tail: the last material goes first.
    materials.deleteAll();
    DeleteAll(triangleMeshes);
    DeleteAll(texturedTriangleMeshes);
    DeleteAll(polygons);
    DeleteAll(texturedPolygons);
    DeleteAll(flexiblePolygons);
    DeleteAll(lines);
    DeleteAll(muscles);
    sliderGroups.deleteAll();
}

KaGraphicModel& KaGraphicModel::operator=(const KaGraphicModel& other) {
    // Without this test, clear() would delete the very bodies and elements about to be copied.
    if (this == &other) return *this;
    clear();
    fileVersion = other.fileVersion;
    combineVertexNormals = other.combineVertexNormals;
    copyBodies(other);
    lightingModels.appendClones(other.lightingModels);
    lights.appendClones(other.lights);
    materials.appendClones(other.materials);
    sliderGroups.appendClones(other.sliderGroups);
    copyElements(other);
    // Trimming waits until every element has been attached, as attaching makes the bodies' lists
    // grow.
    for (int i = 0; i < bodies.count(); ++i) {
        if (bodies[i]) bodies[i]->trimLists();
    }
    return *this;
}

// Works in two passes because a parent may have a higher id than its child: when body 1 has parent
// 2, slot 2 must be filled before body 1 can be linked.
void KaGraphicModel::copyBodies(const KaGraphicModel& other) {
    const int n = other.bodies.count();
    // Slots are filled with null first, so gaps in the source's ids stay gaps at the same index.
    bodies.setSize(n, nullptr);
    for (int i = 0; i < n; ++i) {
        const KaBody* source = other.bodies[i];
        if (!source) continue;
        // The scale is left at 1: a copy takes the shape, not the scaling.
        KaBody* copy = new KaBody;
        if (!copy) {
            KtAddError("Memory allocation error.");
            continue;
        }
        copy->setId(source->id());
        copy->setName(source->name());
        source->getMatrix(copy->matrix());
        bodies[i] = copy;
    }
    // Slot 0 is left out, so the root is never given a parent. Children are added in ascending id
    // order, whatever order the source's child lists had.
    for (int i = 1; i < n; ++i) {
        KaBody* copy = bodies[i];
        if (!copy) continue;
        // A copy in this slot means the source slot was filled too, so it can be read without a
        // null test.
        const int parentId = other.bodies[i]->parentId();
        copy->setParentId(parentId);
        KaBody* parent = parentId >= 0 && parentId < n ? bodies[parentId] : nullptr;
        copy->setParent(parent);
        if (parent) parent->addChild(copy);
    }
}

// All lists are copied before any attaching. Muscles are copied but not attached, as they belong
// to no single body.
void KaGraphicModel::copyElements(const KaGraphicModel& other) {
    CopyAll(other.polygons, polygons);
    CopyAll(other.lines, lines);
    CopyAll(other.bones, bones);
    CopyAll(other.texturedPolygons, texturedPolygons);
    CopyAll(other.flexiblePolygons, flexiblePolygons);
    CopyAll(other.triangleMeshes, triangleMeshes);
    CopyAll(other.texturedTriangleMeshes, texturedTriangleMeshes);
    CopyAll(other.muscles, muscles);
    AttachAll(polygons, bodies, [](KaBody& b, KaPolygon* e) { b.addPolygon(e); });
    AttachAll(lines, bodies, [](KaBody& b, KaLine* e) { b.addLine(e); });
    AttachAll(bones, bodies, [](KaBody& b, KaBone* e) { b.addBone(e); });
    AttachAll(texturedPolygons, bodies, [](KaBody& b, KaTexturedPolygon* e) { b.addTexturedPolygon(e); });
    AttachAll(flexiblePolygons, bodies, [](KaBody& b, KaFlexiblePolygon* e) { b.addFlexiblePolygon(e); });
    AttachAll(triangleMeshes, bodies, [](KaBody& b, KaTriangleMesh* e) { b.addTriangleMesh(e); });
    AttachAll(texturedTriangleMeshes, bodies,
              [](KaBody& b, KaTexturedTriangleMesh* e) { b.addTexturedTriangleMesh(e); });
}
