#include "model/KaGraphicModel.h"

#include <algorithm>
#include <new>
#include <unordered_set>

#include "bodymap/KaUnlockedBodyMap.h"
#include "model/KaBone.h"
#include "model/KaElementIndexer.h"
#include "model/KaElementReferences.h"
#include "model/KaFlexiblePolygon.h"
#include "model/KaLine.h"
#include "model/KaMuscle.h"
#include "model/KaPolygon.h"
#include "model/KaTexturedPolygon.h"
#include "model/KaTexturedTriangleMesh.h"
#include "model/KaTriangleMesh.h"
#include "toolkit/core/KtStatus.h"

// Every kind of element goes through the same few templates; the members
// below only name the lists and the body's list operations of their kind.

namespace {

const char kNoMemory[] = "Memory allocation error.";
const char kNoSuchBody[] = "No body with id %d.";
const char kInvalidBodyId[] = "Invalid body id %d.";
const char kIdTaken[] = "Unable to change body id %d to %d: the id is taken.";
const char kChangeNotInModel[] = "Unable to change body id: the body is not in the model.";
const char kRemoveNotInModel[] = "Unable to remove body: it is not in the model.";
const char kRemoveNoParent[] = "Unable to remove body %d: it has no parent.";
const char kRemovedEffects[] = "Removed %d vertex effects that were flexing to the removed body %d.";
const char kNoPolygon[] = "Body %d has no polygon %d.";
const char kNoTexturedPolygon[] = "Body %d has no textured polygon %d.";

// The elements of the body id move, in list order, to the end of `out`;
// the others keep their order.
template <class T>
void TakeOfBody(std::vector<T*>& list, int bodyId, std::vector<T*>& out) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        T* element = list[i];
        if (element && element->bodyId == bodyId) {
            out.push_back(element);
        } else {
            list[kept++] = element;
        }
    }
    list.resize(kept);
}

// Silent without a body: the model-wide list stays as it is then too.
template <class T>
void RemoveOfBody(KaBody* body, void (KaBody::*clear)(), std::vector<T*>& list) {
    if (!body) return;
    (body->*clear)();
    std::vector<T*> taken;
    TakeOfBody(list, body->id(), taken);
    for (T* element : taken) delete element;
}

// Heap copies of the non-null entries, each given to `adjust`. All or
// nothing: false, with no copy left, when one cannot be made.
template <class T, class Adjust>
bool CopyElements(const std::vector<T*>& from, std::vector<T*>& copies, Adjust adjust) {
    copies.reserve(from.size());
    for (const T* element : from) {
        if (!element) continue;
        T* copy = new (std::nothrow) T(*element);
        if (!copy) {
            for (T* made : copies) delete made;
            copies.clear();
            return false;
        }
        adjust(*copy);
        copies.push_back(copy);
    }
    return true;
}

template <class T>
bool CopyElements(const std::vector<T*>& from, std::vector<T*>& copies) {
    return CopyElements(from, copies, [](T&) {});
}

template <class T>
void AppendTo(std::vector<T*>& list, const std::vector<T*>& elements) {
    list.insert(list.end(), elements.begin(), elements.end());
}

// Copies given the body id, appended to the model-wide list and to the
// body's list with its bulk append.
template <class T>
bool AddToBody(KaBody* body, std::vector<T*>& list, const std::vector<T*>& elements,
               void (KaBody::*append)(const std::vector<T*>&), KtStatus* status) {
    if (!body) return false;
    const int id = body->id();
    std::vector<T*> copies;
    if (!CopyElements(elements, copies, [id](T& copy) { copy.setBodyId(id); })) {
        KtAddError(status, kNoMemory);
        return false;
    }
    AppendTo(list, copies);
    (body->*append)(copies);
    body->trimLists();
    return true;
}

template <class T>
bool SetOfBody(KaBody* body, std::vector<T*>& list, const std::vector<T*>& elements,
               void (KaBody::*set)(const std::vector<T*>&), KtStatus* status) {
    if (!body) return false;
    std::vector<T*> copies;
    if (!CopyElements(elements, copies)) {
        KtAddError(status, kNoMemory);
        return false;
    }
    AppendTo(list, copies);
    (body->*set)(copies);
    return true;
}

// Takes the element out of the model-wide list, the last entry moving into
// its slot. The indexer's answer is checked against the list: an element it
// does not place rightly is found by a scan, as it is deleted next and must
// not stay listed.
template <class T>
void DropFromModelList(std::vector<T*>& list, T* element, KaElementIndexer<T>& indexer) {
    int i = indexer.indexOf(element);
    indexer.remove(element);
    const int n = static_cast<int>(list.size());
    if (i < 0 || i >= n || list[i] != element) {
        const auto found = std::find(list.begin(), list.end(), element);
        if (found == list.end()) return;
        i = static_cast<int>(found - list.begin());
    }
    if (i < n - 1) {
        list[i] = list[n - 1];
        indexer.setIndex(list[i], i);
    }
    list.pop_back();
}

template <class T>
bool RemoveOne(KaBody& body, int index, const KaBodyElementList<T>& bodyList, void (KaBody::*removeAt)(int),
               std::vector<T*>& list, KaElementIndexer<T>* indexer, const char* missing, KtStatus* status) {
    if (index < 0 || index >= bodyList.count()) {
        KtAddError(status, missing, body.id(), index);
        return false;
    }
    T* element = bodyList[index];
    (body.*removeAt)(index);
    KaElementSearchIndexer<T> search(&list);
    DropFromModelList(list, element, indexer ? *indexer : search);
    delete element;
    return true;
}

template <class T>
void DeleteAll(std::vector<T*>& list) {
    for (T* element : list) delete element;
    list.clear();
}

template <class T>
void ReplaceOwnBodyIds(std::vector<T*>& list, int from, int to) {
    for (T* element : list) {
        if (element && element->bodyId == from) element->bodyId = to;
    }
}

// The body and everything that names it take the id `to`. The references
// other than elements' own body ids go first: a reference to `to`, a free
// id, named no body and is left naming none rather than this one, which
// must not catch the effects that setId then moves along with a mesh (from
// its old body to its new one; none are left by then). The table is the
// caller's to update.
void RenumberBody(KaGraphicModel& model, KaBody* body, int from, int to) {
    KaMapModelBodyReferences(model, [from, to](int id) {
        return id == from ? to : id == to ? kKaNoBody : id;
    });
    body->setId(to);
    KaForEachBodyElementList(model, [from, to](auto& list) { ReplaceOwnBodyIds(list, from, to); });
}

}  // namespace

bool KaGraphicModel::holdsBody(const KaBody* body) const { return body && bodyAt(body->id()) == body; }

KaBody* KaGraphicModel::existingBody(int bodyId, KtStatus* status) const {
    KaBody* body = bodyAt(bodyId);
    if (!body) KtAddError(status, kNoSuchBody, bodyId);
    return body;
}

void KaGraphicModel::trimBodyTable() {
    if (bodies.count() == 0) return;
    int last = bodies.count() - 1;
    while (last > 0 && !bodies[last]) --last;
    bodies.setSize(last + 1);
}

// Take -------------------------------------------------------------------------

void KaGraphicModel::takeBodyPolygons(std::vector<KaPolygon*>& out, int bodyId) {
    TakeOfBody(polygons, bodyId, out);
}
void KaGraphicModel::takeBodyTexturedPolygons(std::vector<KaTexturedPolygon*>& out, int bodyId) {
    TakeOfBody(texturedPolygons, bodyId, out);
}
void KaGraphicModel::takeBodyFlexiblePolygons(std::vector<KaFlexiblePolygon*>& out, int bodyId) {
    TakeOfBody(flexiblePolygons, bodyId, out);
}
void KaGraphicModel::takeBodyTriangleMeshes(std::vector<KaTriangleMesh*>& out, int bodyId) {
    TakeOfBody(triangleMeshes, bodyId, out);
}
void KaGraphicModel::takeBodyTexturedTriangleMeshes(std::vector<KaTexturedTriangleMesh*>& out, int bodyId) {
    TakeOfBody(texturedTriangleMeshes, bodyId, out);
}
void KaGraphicModel::takeBodyBones(std::vector<KaBone*>& out, int bodyId) { TakeOfBody(bones, bodyId, out); }

// Remove -----------------------------------------------------------------------

void KaGraphicModel::removeBodyPolygons(int bodyId) {
    RemoveOfBody(bodyAt(bodyId), &KaBody::clearPolygons, polygons);
}
void KaGraphicModel::removeBodyTexturedPolygons(int bodyId) {
    RemoveOfBody(bodyAt(bodyId), &KaBody::clearTexturedPolygons, texturedPolygons);
}
void KaGraphicModel::removeBodyFlexiblePolygons(int bodyId) {
    RemoveOfBody(bodyAt(bodyId), &KaBody::clearFlexiblePolygons, flexiblePolygons);
}
void KaGraphicModel::removeBodyTriangleMeshes(int bodyId) {
    RemoveOfBody(bodyAt(bodyId), &KaBody::clearTriangleMeshes, triangleMeshes);
}
void KaGraphicModel::removeBodyTexturedTriangleMeshes(int bodyId) {
    RemoveOfBody(bodyAt(bodyId), &KaBody::clearTexturedTriangleMeshes, texturedTriangleMeshes);
}
void KaGraphicModel::removeBodyBones(int bodyId) { RemoveOfBody(bodyAt(bodyId), &KaBody::clearBones, bones); }

void KaGraphicModel::removeBodiesBones(const std::vector<int>& bodyIds) {
    // The bones go by the id their body carries, as removeBodyBones takes
    // them, looked up in a set so the pass over the bones stays linear.
    std::unordered_set<int> taken;
    for (int id : bodyIds) {
        if (KaBody* body = bodyAt(id)) {
            body->clearBones();
            taken.insert(body->id());
        }
    }
    std::size_t kept = 0;
    for (KaBone* bone : bones) {
        if (bone && taken.count(bone->bodyId))
            delete bone;
        else
            bones[kept++] = bone;
    }
    bones.resize(kept);
}

// Add and set ------------------------------------------------------------------

bool KaGraphicModel::addBodyPolygons(int bodyId, const std::vector<KaPolygon*>& elements, KtStatus* status) {
    return AddToBody(existingBody(bodyId, status), polygons, elements, &KaBody::appendPolygons, status);
}
bool KaGraphicModel::addBodyTexturedPolygons(int bodyId, const std::vector<KaTexturedPolygon*>& elements,
                                             KtStatus* status) {
    return AddToBody(existingBody(bodyId, status), texturedPolygons, elements,
                     &KaBody::appendTexturedPolygons, status);
}
bool KaGraphicModel::addBodyTriangleMeshes(int bodyId, const std::vector<KaTriangleMesh*>& elements,
                                           KtStatus* status) {
    return AddToBody(existingBody(bodyId, status), triangleMeshes, elements, &KaBody::appendTriangleMeshes,
                     status);
}
bool KaGraphicModel::addBodyTexturedTriangleMeshes(int bodyId,
                                                   const std::vector<KaTexturedTriangleMesh*>& elements,
                                                   KtStatus* status) {
    return AddToBody(existingBody(bodyId, status), texturedTriangleMeshes, elements,
                     &KaBody::appendTexturedTriangleMeshes, status);
}

bool KaGraphicModel::setBodyPolygons(int bodyId, const std::vector<KaPolygon*>& elements, KtStatus* status) {
    return SetOfBody(existingBody(bodyId, status), polygons, elements, &KaBody::setPolygons, status);
}
bool KaGraphicModel::setBodyTexturedPolygons(int bodyId, const std::vector<KaTexturedPolygon*>& elements,
                                             KtStatus* status) {
    return SetOfBody(existingBody(bodyId, status), texturedPolygons, elements, &KaBody::setTexturedPolygons,
                     status);
}
bool KaGraphicModel::setBodyFlexiblePolygons(int bodyId, const std::vector<KaFlexiblePolygon*>& elements,
                                             KtStatus* status) {
    return SetOfBody(existingBody(bodyId, status), flexiblePolygons, elements, &KaBody::setFlexiblePolygons,
                     status);
}

// Single polygons ----------------------------------------------------------------

bool KaGraphicModel::removePolygon(int bodyId, int index, KaElementIndexer<KaPolygon>* indexer,
                                   KtStatus* status) {
    KaBody* body = existingBody(bodyId, status);
    if (!body) return false;
    // The overload by index; the one by pointer has the same name.
    void (KaBody::*removeAt)(int) = &KaBody::removePolygon;
    return RemoveOne(*body, index, body->polygons(), removeAt, polygons, indexer, kNoPolygon, status);
}

bool KaGraphicModel::removeTexturedPolygon(int bodyId, int index,
                                           KaElementIndexer<KaTexturedPolygon>* indexer, KtStatus* status) {
    KaBody* body = existingBody(bodyId, status);
    if (!body) return false;
    void (KaBody::*removeAt)(int) = &KaBody::removeTexturedPolygon;
    return RemoveOne(*body, index, body->texturedPolygons(), removeAt, texturedPolygons, indexer,
                     kNoTexturedPolygon, status);
}

bool KaGraphicModel::removePolygon(int bodyId, int index) { return removePolygon(bodyId, index, nullptr); }

bool KaGraphicModel::removeTexturedPolygon(int bodyId, int index) {
    return removeTexturedPolygon(bodyId, index, nullptr);
}

// Whole kinds ------------------------------------------------------------------

void KaGraphicModel::clearGeometry() {
    for (int i = 0; i < bodies.count(); ++i) {
        KaBody* body = bodies[i];
        if (!body) continue;
        body->clearPolygons();
        body->clearTexturedPolygons();
        body->clearFlexiblePolygons();
        body->clearTriangleMeshes();
        body->clearTexturedTriangleMeshes();
    }
    DeleteAll(polygons);
    DeleteAll(texturedPolygons);
    DeleteAll(flexiblePolygons);
    DeleteAll(triangleMeshes);
    DeleteAll(texturedTriangleMeshes);
}

void KaGraphicModel::clearBones() {
    for (int i = 0; i < bodies.count(); ++i) {
        if (bodies[i]) bodies[i]->clearBones();
    }
    DeleteAll(bones);
}

// Bodies -------------------------------------------------------------------------

bool KaGraphicModel::removeBody(KaBody* body, KtStatus* status) {
    if (!holdsBody(body)) {
        KtAddError(status, kRemoveNotInModel);
        return false;
    }
    const int id = body->id();
    KaBody* parent = body->parent();
    if (id == 0 || !parent) {
        KtAddError(status, kRemoveNoParent, id);
        return false;
    }
    removeBodyBones(id);
    parent->removeChild(body);
    for (int i = 0; i < body->numChildren(); ++i) {
        KaBody* child = static_cast<KaBody*>(body->child(i));
        child->setParentId(body->parentId());
        child->setParent(parent);
        parent->addChild(child);
    }
    bodies[id] = nullptr;
    delete body;
    // What other elements name of it goes with it, as moving a body tree
    // does; the body's own elements stay, the caller's to remove.
    const int dropped =
        KaMapModelBodyReferences(*this, [id](int named) { return named == id ? kKaNoBody : named; });
    trimBodyTable();
    if (dropped > 0) KtAddWarning(status, kRemovedEffects, dropped, id);
    return true;
}

bool KaGraphicModel::changeBodyId(KaBody* body, int newId, KtStatus* status) {
    if (!holdsBody(body)) {
        KtAddError(status, kChangeNotInModel);
        return false;
    }
    const int oldId = body->id();
    if (newId < 0 || newId > KaMaxBodyId) {
        KtAddError(status, kInvalidBodyId, newId);
        return false;
    }
    if (newId == oldId) return true;
    if (bodyAt(newId)) {
        KtAddError(status, kIdTaken, oldId, newId);
        return false;
    }
    RenumberBody(*this, body, oldId, newId);
    bodies[oldId] = nullptr;
    if (newId >= bodies.count()) bodies.setSize(newId + 1, nullptr);
    bodies[newId] = body;
    trimBodyTable();
    return true;
}

bool KaGraphicModel::changeBodyId(int oldId, int newId, KtStatus* status) {
    KaBody* body = existingBody(oldId, status);
    return body && changeBodyId(body, newId, status);
}

bool KaGraphicModel::swapBodyIds(int a, int b, KtStatus* status) {
    KaBody* first = existingBody(a, status);
    if (!first) return false;
    KaBody* second = existingBody(b, status);
    if (!second) return false;
    if (a == b) return true;
    // Each setId also gives the body's children its new id as parent id, so
    // a body that is the other's parent stays its parent by id too. What
    // other elements name of either stays as it is: the ids both still hold
    // a body.
    first->setId(b);
    second->setId(a);
    bodies[b] = first;
    bodies[a] = second;
    return true;
}
