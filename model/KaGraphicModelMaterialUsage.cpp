#include "model/KaGraphicModel.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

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
#include "toolkit/core/KtDoubleLinkedList.h"

// Usage is decided by id alone, so the ids the elements carry are gathered
// once into a set and every material is then looked up in it.

namespace {

template <class T>
void InsertMaterialIds(const KaBodyElementList<T>& list, std::set<int>& ids) {
    for (int i = 0; i < list.count(); ++i) ids.insert(list[i]->materialId);
}

template <class T>
void RemapMaterialIds(std::vector<T*>& list, const std::map<int, int>& newIds) {
    for (T* element : list) {
        if (!element) continue;
        const auto found = newIds.find(element->materialId);
        if (found != newIds.end()) element->materialId = found->second;
    }
}

// Every live material of the list, null entries skipped, in list order.
std::vector<KaMaterial*> LiveMaterials(const KtList<KaMaterial*>& materials) {
    std::vector<KaMaterial*> live;
    for (KtListIterator<KaMaterial*> it(materials); !it.atEnd(); it.next()) {
        if (*it.data()) live.push_back(*it.data());
    }
    return live;
}

}  // namespace

void KaGraphicModel::partitionMaterials(KtList<KaMaterial*>& used, KtList<KaMaterial*>& unused) const {
    const std::set<int> ids = KaElementMaterialIds(*this);
    for (KaMaterial* material : LiveMaterials(materials)) {
        (ids.count(material->id) ? used : unused).append(material);
    }
}

void KaGraphicModel::collectUsedMaterials(KtList<KaMaterial*>& used) const {
    KtList<KaMaterial*> unused;
    partitionMaterials(used, unused);
}

void KaGraphicModel::collectUnusedMaterials(KtList<KaMaterial*>& unused) const {
    KtList<KaMaterial*> used;
    partitionMaterials(used, unused);
}

void KaGraphicModel::removeUnusedMaterials(bool renumber) {
    KtList<KaMaterial*> unusedList;
    collectUnusedMaterials(unusedList);
    if (unusedList.count() == 0) return;
    const std::vector<KaMaterial*> unusedVector = LiveMaterials(unusedList);
    const std::set<KaMaterial*> unused(unusedVector.begin(), unusedVector.end());
    {
        KtDLListCursor cursor(materials);
        while (!cursor.atEnd()) {
            KaMaterial** cell = static_cast<KaMaterial**>(cursor.data());
            if (unused.count(*cell)) {
                cursor.remove();
                delete *cell;
                delete cell;
            }
            cursor.next();
        }
    }
    if (!renumber) return;

    // Ascending old ids take 1, 2, 3, ...: the order the materials are
    // listed in (file order, for a model read from a file) must not decide
    // it, or two materials could end up with one id. Materials that share
    // an id keep sharing one, so their elements stay with them.
    std::vector<KaMaterial*> byId = LiveMaterials(materials);
    std::stable_sort(byId.begin(), byId.end(),
                     [](const KaMaterial* a, const KaMaterial* b) { return a->id < b->id; });
    // An id that elements carry without naming a material is passed over:
    // given to a material, it would make them name it.
    std::set<int> unnamed = KaElementMaterialIds(*this);
    for (const KaMaterial* material : byId) unnamed.erase(material->id);
    std::map<int, int> newIds;
    int counter = 1;
    for (std::size_t i = 0; i < byId.size(); ++i) {
        KaMaterial* material = byId[i];
        const int oldId = material->id;
        if (i > 0 && oldId == byId[i - 1]->id) continue;
        while (unnamed.count(counter)) ++counter;
        if (oldId > counter) newIds[oldId] = counter;
        ++counter;
    }
    for (KaMaterial* material : byId) {
        const auto found = newIds.find(material->id);
        if (found != newIds.end()) material->id = found->second;
    }
    KaForEachMaterialElementList(*this, [&newIds](auto& list) { RemapMaterialIds(list, newIds); });
}

void KaGraphicModel::collectBodyMaterials(KtList<KaMaterial*>& used, int bodyId) const {
    const KaBody* body = bodyAt(bodyId);
    if (!body) return;
    std::set<int> ids;
    insertBodyMaterialIds(*body, ids);
    for (KaMaterial* material : LiveMaterials(materials)) {
        if (ids.count(material->id)) used.append(material);
    }
}

void KaGraphicModel::insertBodyMaterialIds(const KaBody& body, std::set<int>& ids) {
    InsertMaterialIds(body.polygons(), ids);
    InsertMaterialIds(body.bones(), ids);
    InsertMaterialIds(body.texturedPolygons(), ids);
    InsertMaterialIds(body.flexiblePolygons(), ids);
    InsertMaterialIds(body.triangleMeshes(), ids);
    InsertMaterialIds(body.texturedTriangleMeshes(), ids);
    InsertMaterialIds(body.lines(), ids);
}
