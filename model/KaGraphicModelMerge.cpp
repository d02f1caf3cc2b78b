#include "model/KaGraphicModel.h"

#include <new>
#include <string>

#include "model/KaBodyCycle.h"
#include "model/KaBone.h"
#include "model/KaElementReferences.h"
#include "model/KaFlexiblePolygon.h"
#include "model/KaLine.h"
#include "model/KaMaterial.h"
#include "model/KaMuscle.h"
#include "model/KaPolygon.h"
#include "model/KaTexturedPolygon.h"
#include "model/KaTexturedTriangleMesh.h"
#include "model/KaTriangleMesh.h"
#include "model/KaVertex.h"
#include "model/KaVertexEffect.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/geometry/KtMatrix.h"

// moveBodyTree checks everything it can refuse before it changes anything;
// the material copies, the only step that can run out of storage, come
// next and are taken back when one fails. Only then do bodies and elements
// move.

namespace {

const char kNoMemory[] = "Memory allocation error.";
const char kOwnModel[] = "Unable to move body tree into its own model.";
const char kNoParent[] = "Unable to move body tree of body %d: it has no parent.";
const char kIdInTarget[] = "Unable to move body tree of body %d: the target has a body with id %d.";
const char kNoMaterial[] = "Unable to move body tree of body %d: no material with id %d.";
const char kNoRoot[] = "Unable to move body tree of body %d: the target has no root body.";
const char kOnCycle[] = "Unable to move body tree of body %d: body %d is its own ancestor.";
const char kForeignEffects[] =
    "Removed invalid vertex effects that were flexing to bodies that do not exist.";

// The body and its descendants, depth first in pre-order; a body reached
// twice (a malformed tree) is listed once, so no walk goes round a cycle.
template <class Body>
std::vector<Body*> Subtree(Body* body) {
    std::vector<Body*> order;
    std::set<const KaBody*> seen;
    std::vector<Body*> stack{body};
    while (!stack.empty()) {
        Body* b = stack.back();
        stack.pop_back();
        if (!seen.insert(b).second) continue;
        order.push_back(b);
        for (int i = b->numChildren() - 1; i >= 0; --i) stack.push_back(static_cast<Body*>(b->child(i)));
    }
    return order;
}

template <class T>
void Transfer(std::vector<T*>& from, std::vector<T*>& to, const std::set<int>& bodyIds) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < from.size(); ++i) {
        T* element = from[i];
        if (element && bodyIds.count(element->bodyId)) {
            to.push_back(element);
        } else {
            from[kept++] = element;
        }
    }
    from.resize(kept);
}

template <class T>
void Remap(const KaBodyElementList<T>& list, const std::map<int, int>& idMap) {
    for (int i = 0; i < list.count(); ++i) {
        const auto found = idMap.find(list[i]->materialId);
        if (found != idMap.end()) list[i]->materialId = found->second;
    }
}

// The first "<name>_<k>", k from 2, that no material of the model has.
KtStr FreeVariantName(const KaGraphicModel& model, const KtStr& name) {
    const std::string base = name.isNull() ? std::string() : std::string(name.c_str());
    for (int k = 2;; ++k) {
        const std::string candidate = base + "_" + std::to_string(k);
        if (!model.findMaterial(candidate.c_str())) return KtStr(candidate.c_str());
    }
}

void DropLastMaterials(KtList<KaMaterial*>& materials, int n) {
    for (; n > 0; --n) {
        KaMaterial** cell = static_cast<KaMaterial**>(materials.removeAt(materials.count() - 1));
        if (!cell) return;
        delete *cell;
        delete cell;
    }
}

}  // namespace

void KaAccumulateBodyMatrices(float* m, const KaGenericBody* body) {
    float matrix[16];
    const int n = KaParentWalkLength(body);
    const KaGenericBody* b = body;
    for (int i = 0; i < n; ++i, b = b->parent()) {
        b->getMatrix(matrix);
        KtMat4MultAffine(m, matrix);
    }
}

void KaMoveBodySlots(KtDArray<KaBody*>& source, KtDArray<KaBody*>& target, KaBody* body) {
    for (KaBody* b : Subtree(body)) {
        const int id = b->id();
        if (id >= 0 && id < source.count() && source[id] == b) source[id] = nullptr;
        if (id >= 0 && id < target.count()) target[id] = b;
    }
}

bool KaRemoveForeignFlexEffects(KaBody* body, const std::set<int>& bodyIds) {
    bool removed = false;
    std::vector<KaVertex*> vertices;
    for (KaBody* b : Subtree(body)) b->collectVertices(vertices);
    for (KaVertex* vertex : vertices) {
        // A copy of the pointers: removing an effect moves the vertex's last
        // one into its slot.
        const KaVertexEffects& effects = vertex->effects;
        const std::vector<Ka_VertexEffect*> all(effects.data(), effects.data() + effects.count());
        for (Ka_VertexEffect* effect : all) {
            if (effect->type != Ka_VertexEffect::kFlex2) continue;
            if (bodyIds.count(static_cast<KaVertexFlex2Effect*>(effect)->bodyId)) continue;
            vertex->removeEffect(effect);
            delete effect;
            removed = true;
        }
    }
    return removed;
}

void KaGraphicModel::collectSubtreeIds(const KaBody* body, std::set<int>& bodyIds, int* largestId,
                                       std::set<int>& materialIds) const {
    for (const KaBody* b : Subtree(body)) {
        bodyIds.insert(b->id());
        if (largestId && b->id() > *largestId) *largestId = b->id();
        insertBodyMaterialIds(*b, materialIds);
    }
}

void KaGraphicModel::transferBodyElements(KaGraphicModel& target, const std::set<int>& bodyIds) {
    Transfer(polygons, target.polygons, bodyIds);
    Transfer(texturedPolygons, target.texturedPolygons, bodyIds);
    Transfer(flexiblePolygons, target.flexiblePolygons, bodyIds);
    Transfer(triangleMeshes, target.triangleMeshes, bodyIds);
    Transfer(texturedTriangleMeshes, target.texturedTriangleMeshes, bodyIds);
    Transfer(lines, target.lines, bodyIds);
    Transfer(bones, target.bones, bodyIds);
}

void KaGraphicModel::remapMaterialIds(KaBody* body, const std::map<int, int>& idMap) const {
    for (KaBody* b : Subtree(body)) {
        Remap(b->polygons(), idMap);
        Remap(b->bones(), idMap);
        Remap(b->texturedPolygons(), idMap);
        Remap(b->flexiblePolygons(), idMap);
        Remap(b->triangleMeshes(), idMap);
        Remap(b->texturedTriangleMeshes(), idMap);
        Remap(b->lines(), idMap);
    }
}

bool KaGraphicModel::mapMaterials(KaGraphicModel& target, const std::set<int>& materialIds,
                                  std::map<int, int>& idMap, KtStatus* status) const {
    int copied = 0;
    // Ids a copy may not take: those of the target's materials, and those its
    // elements carry without naming a material, which a copy would capture.
    std::set<int> taken = KaElementMaterialIds(target);
    for (KtListIterator<KaMaterial*> it(target.materials); !it.atEnd(); it.next()) {
        if (*it.data()) taken.insert((*it.data())->id);
    }
    int freeId = 1;
    for (int id : materialIds) {
        const KaMaterial* material = findMaterial(id);
        const KaMaterial* namesake = target.findMaterial(material->name.c_str());
        if (namesake && namesake->id != 0) {
            idMap[id] = namesake->id;
            continue;
        }
        KaMaterial* copy = new (std::nothrow) KaMaterial(*material);
        if (!copy) {
            DropLastMaterials(target.materials, copied);
            KtAddError(status, kNoMemory);
            return false;
        }
        if (namesake) copy->name = FreeVariantName(target, material->name);
        // A copy under an id the target already gives another material would
        // hand the moved elements that material. Taken ids only grow, so the
        // smallest free one never moves back.
        if (taken.count(copy->id)) {
            while (taken.count(freeId)) ++freeId;
            copy->id = freeId;
        }
        taken.insert(copy->id);
        target.materials.append(copy);
        ++copied;
        idMap[id] = copy->id;
    }
    return true;
}

bool KaGraphicModel::moveBodyTree(KaGraphicModel& target, int bodyId, bool bakeWorldMatrix,
                                  KtStatus* status) {
    if (&target == this) {
        KtAddError(status, kOwnModel);
        return false;
    }
    KaBody* body = existingBody(bodyId, status);
    if (!body) return false;
    KaBody* parent = body->parent();
    if (bodyId == 0 || !parent) {
        KtAddError(status, kNoParent, bodyId);
        return false;
    }
    if (bakeWorldMatrix) {
        if (const KaGenericBody* cycle = KaParentCycleBody(body)) {
            KtAddError(status, kOnCycle, bodyId, cycle->id());
            return false;
        }
    }
    std::set<int> bodyIds;
    std::set<int> materialIds;
    int largest = -1;
    collectSubtreeIds(body, bodyIds, &largest, materialIds);
    for (int id : bodyIds) {
        if (target.bodyAt(id)) {
            KtAddError(status, kIdInTarget, bodyId, id);
            return false;
        }
    }
    for (int id : materialIds) {
        if (!findMaterial(id)) {
            KtAddError(status, kNoMaterial, bodyId, id);
            return false;
        }
    }

    KaBody* root = target.bodyAt(0);
    if (!root && !(root = target.addRootBody())) {
        KtAddError(status, kNoRoot, bodyId);
        return false;
    }
    std::map<int, int> idMap;
    if (!mapMaterials(target, materialIds, idMap, status)) return false;

    if (bakeWorldMatrix) {
        float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        KaAccumulateBodyMatrices(world, body);
        body->setMatrix(world);
    }
    if (largest >= target.bodies.count()) target.bodies.setSize(largest + 1, nullptr);
    KaMoveBodySlots(bodies, target.bodies, body);
    parent->removeChild(body);
    body->setParentId(0);
    body->setParent(root);
    root->addChild(body);
    // An element of the target naming an id of the tree names no body
    // there; it is left naming none rather than the body that comes in.
    const KaBodyIdMap notInTree = [&bodyIds](int id) { return bodyIds.count(id) ? kKaNoBody : id; };
    bool removed = KaMapModelBodyReferences(target, notInTree);
    transferBodyElements(target, bodyIds);
    remapMaterialIds(body, idMap);
    if (KaRemoveForeignFlexEffects(body, bodyIds)) removed = true;
    // What that leaves naming a body on the other side: the tree's lines and
    // flexible polygons (the other lists' effects were just cleared), and
    // every element of this model that names a body that moved.
    const KaBodyIdMap inTree = [&bodyIds](int id) { return bodyIds.count(id) ? id : kKaNoBody; };
    for (KaBody* b : Subtree(body)) {
        if (KaMapBodyReferences(b->lines(), inTree)) removed = true;
        if (KaMapBodyReferences(b->flexiblePolygons(), inTree)) removed = true;
    }
    if (KaMapModelBodyReferences(*this, notInTree)) removed = true;
    if (removed) KtAddWarning(status, kForeignEffects);
    return true;
}
