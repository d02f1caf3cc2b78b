/*
 * Keeps the bodies in a table indexed by body id, where an unused id is a null slot and slot 0
 * holds the root. addBody links a body to its parent when that parent is already in the table;
 * buildBodyTree derives the links afresh from the parent ids, so bodies can be added in any order
 * if it runs afterwards. The tree walks start at body 0 and follow the child lists, so a body not
 * linked below the root does not appear in them.
 */
#include "model/KaGraphicModel.h"

#include "bodymap/KaUnlockedBodyMap.h"
#include "model/KaBodyObjTable.h"
#include "toolkit/core/KtStatus.h"

namespace {

const char kInvalidBodyId[] = "Invalid body id %d.";
const char kDuplicateBodyId[] = "Duplicate body id %d.";
const char kNoMemory[] = "Memory allocation error.";

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

KaBody* ChildOf(const KaBody& body, int i) { return static_cast<KaBody*>(body.child(i)); }

}  // namespace

// Null stands for an id outside the table as well as for a gap in it, so one check covers both.
KaBody* KaGraphicModel::bodyAt(int id) const { return id >= 0 && id < bodies.count() ? bodies[id] : nullptr; }

KaBody* KaGraphicModel::addBody(const KaBodyObj& body) {
    const int id = body.id();
    if (id < 0 || id > KaMaxBodyId) {
        KtAddError(kInvalidBodyId, id);
        return nullptr;
    }
    if (bodyAt(id)) {
        KtAddError(kDuplicateBodyId, id);
        return nullptr;
    }
    KaBody* added = new KaBody(body);
    if (!added) {
        KtAddError(kNoMemory);
        return nullptr;
    }
    // Body 5 with parent 3, added before body 3, gets a null parent and is in no child list until
    // buildBodyTree runs.
    if (id != 0) {
        KaBody* parent = bodyAt(body.parentId());
        added->setParent(parent);
        if (parent) parent->addChild(added);
    }
    // With 3 slots and id 7 the table grows to 8, slots 3 to 6 being null.
    if (id >= bodies.count()) bodies.setSize(id + 1, nullptr);
    bodies[id] = added;
    return added;
}

KaBody* KaGraphicModel::addNewBody(int id, int parentId, const char* name, const float* matrix) {
    KaBody body;
    body.setId(id);
    body.setParentId(parentId);
    body.setName(KtStr(name));
    body.setMatrix(matrix);
    return addBody(body);
}

KaBody* KaGraphicModel::addRootBody() { return addNewBody(0, -1, "ReferenceSystemZero", kIdentity); }

// When several bodies share the name, the one with the lowest id is returned.
KaBody* KaGraphicModel::findBody(const char* name) const {
    for (int i = 0; i < bodies.count(); ++i) {
        if (bodies[i] && bodies[i]->name() == name) return bodies[i];
    }
    return nullptr;
}

// The root is not counted: bodies 0, 1 and 4 give 2.
int KaGraphicModel::numBodies() const {
    int n = 0;
    for (int i = 1; i < bodies.count(); ++i) n += bodies[i] ? 1 : 0;
    return n;
}

void KaGraphicModel::buildBodyTree() {
    // The children are rebuilt from the parent ids, so a tree that addBody
    // linked already, or one built before, lists each child once.
    for (int i = 0; i < bodies.count(); ++i) {
        if (bodies[i]) bodies[i]->clearChildren();
    }
    for (int i = 1; i < bodies.count(); ++i) {
        if (bodies[i]) bodies[i]->setParent(bodyAt(bodies[i]->parentId()));
    }
    // Going up by id puts siblings in ascending id order, whatever order they were added in.
    for (int i = 1; i < bodies.count(); ++i) {
        KaBody* body = bodies[i];
        if (body && body->parent()) body->parent()->addChild(body);
    }
    for (int i = 0; i < bodies.count(); ++i) {
        if (bodies[i]) bodies[i]->trimLists();
    }
}

std::vector<KaBody*> KaGraphicModel::bodiesInTreeOrder() const {
    std::vector<KaBody*> order;
    const KaBody* root = bodyAt(0);
    if (!root) return order;
    // An explicit stack, as a chain of bodies may be deeper than the call
    // stack; `seen` keeps a malformed tree from listing a body twice.
    std::vector<char> seen(bodies.count(), 0);
    std::vector<KaBody*> stack;
    // Pushed last to first, so that the first child is popped first: children 1 and 2 of the root,
    // with 3 below 1, come out as 1, 3, 2.
    for (int i = root->numChildren() - 1; i >= 0; --i) stack.push_back(ChildOf(*root, i));
    while (!stack.empty()) {
        KaBody* body = stack.back();
        stack.pop_back();
        const int id = body->id();
        if (id >= 0 && id < bodies.count()) {
            if (seen[id]) continue;
            seen[id] = 1;
        }
        order.push_back(body);
        for (int i = body->numChildren() - 1; i >= 0; --i) stack.push_back(ChildOf(*body, i));
    }
    return order;
}

void KaGraphicModel::collectLeafBodies(KtList<KaBody*>& leaves) const {
    KaBody* root = bodyAt(0);
    if (!root) return;
    // The walk below leaves the root out, so a root standing alone has to be listed here.
    if (root->numChildren() == 0) {
        leaves.append(root);
        return;
    }
    for (KaBody* body : bodiesInTreeOrder()) {
        if (body->numChildren() == 0) leaves.append(body);
    }
}

void KaGraphicModel::collectBodyNames(std::set<KtStr>& names) const {
    for (const KaBody* body : bodiesInTreeOrder()) names.insert(body->name());
}

KtStr KaGraphicModel::bodyName(int bodyId) const {
    const KaBody* body = bodyAt(bodyId);
    return body ? body->name() : KtStr();
}

bool KaGraphicModel::copyBodiesTo(KaBodyObjTable& table, KtStatus* status) const {
    KaBodyObjTable plain;
    plain.bodies.setSize(bodies.count(), nullptr);
    // Each copy keeps its id as its slot, and gaps stay null.
    for (int i = 0; i < bodies.count(); ++i) {
        if (!bodies[i]) continue;
        plain.bodies[i] = new KaBodyObj;
        plain.bodies[i]->assign(*bodies[i]);
    }
    return table.assign(plain, status);
}
