/*
 * Keeps a table of owned bodies and copies it in two passes: clones first, then links. A copied
 * body starts without parent or children, so the tree is rebuilt from the parent ids. A broken
 * link empties the whole table, so no half-linked tree remains.
 */
#include "model/KaBodyObjTable.h"

#include <ostream>

#include "model/KaBodyObj.h"
#include "toolkit/core/KtStatus.h"

namespace {

const char kInvalidParent[] = "Body %d has an invalid parent id.";
const char kNoParent[] = "Could not find parent body %d for child body %d.";

}  // namespace

KaBodyObjTable::KaBodyObjTable() : numBodies(0) {}

KaBodyObjTable::KaBodyObjTable(const KaBodyObjTable& other) : numBodies(0) { (void)assign(other); }

KaBodyObjTable::~KaBodyObjTable() { clear(); }

void KaBodyObjTable::countBodies() {
    numBodies = 0;
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i]) ++numBodies;
}

void KaBodyObjTable::print(std::ostream& out) const {
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i]) bodies[i]->print(out);
}

void KaBodyObjTable::clear() {
    // Any order works: a body's destructor doesn't touch its parent or children.
    for (int i = 0; i < bodies.count(); ++i) delete bodies[i];
    bodies.freeElements();
    numBodies = 0;
}

bool KaBodyObjTable::assign(const KaBodyObjTable& other, KtStatus* status) {
    // Clearing first would delete the very bodies about to be copied.
    if (&other == this) return true;
    clear();
    const int n = other.bodies.count();
    bodies.setSize(n, nullptr);
    for (int i = 0; i < n; ++i)
        if (other.bodies[i]) bodies[i] = new KaBodyObj(*other.bodies[i]);
    countBodies();
    // Linking waits until every clone exists, since body 1 may have parent 3. Rising indices keep
    // children in slot order.
    for (int i = 1; i < n; ++i) {
        KaBodyObj* body = bodies[i];
        if (!body) continue;
        const int parentId = body->parentId();
        if (parentId < 0) {
            // The message reads the body's id, so it must precede clear(), which deletes the body.
            KtAddError(status, kInvalidParent, body->id());
            clear();
            return false;
        }
        // With n = 4, parent id 4 gives null, as does an empty slot.
        KaBodyObj* parent = parentId < n ? bodies[parentId] : nullptr;
        if (!parent) {
            KtAddError(status, kNoParent, parentId, body->id());
            clear();
            return false;
        }
        body->setParent(parent);
        parent->addChild(body);
    }
    return true;
}
