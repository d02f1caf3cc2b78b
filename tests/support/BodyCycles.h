// tests/support/BodyCycles.h
//
// Models whose body links come round, for the tests of the walks over
// bodies, in the two forms a cycle takes. Body k (k from 1) is named "a",
// "b", "c", ... and placed at x = k, so a product of rest matrices shows
// in its translation which bodies it took. Header-only.
#pragma once

#include <string>

#include "model/KaGraphicModel.h"

namespace kttest {

inline void PlaceAtId(float m[16], int id) {
    for (int i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? 1.0f : 0.0f;
    m[12] = static_cast<float>(id);
}

inline std::string CycleBodyName(int id) { return std::string(1, static_cast<char>('a' + id - 1)); }

// The root, then bodies 1 .. size whose parent ids come round (1 below
// size, each k below k - 1), linked by buildBodyTree: each is the parent
// of the next and no walk down from the root reaches them. With `under`,
// body size + 1 hangs below body 1.
inline void AddParentCycle(KaGraphicModel& model, int size, bool under = false) {
    model.addRootBody();
    float m[16];
    for (int id = 1; id <= size + (under ? 1 : 0); ++id) {
        PlaceAtId(m, id);
        const int parent = id > size ? 1 : id == 1 ? size : id - 1;
        KaBody* body = model.addNewBody(id, -1, CycleBodyName(id).c_str(), m);
        body->setParentId(parent);
    }
    model.buildBodyTree();
}

// The root, then a chain of bodies 1 .. size below it (addNewBody), and
// body 1 made a child of the last one through the body links: the walk
// down from the root goes root, "a", "b", ... and comes round to "a".
inline void AddChildCycle(KaGraphicModel& model, int size) {
    model.addRootBody();
    float m[16];
    for (int id = 1; id <= size; ++id) {
        PlaceAtId(m, id);
        model.addNewBody(id, id - 1, CycleBodyName(id).c_str(), m);
    }
    KaBody* first = model.bodies[1];
    KaBody* last = model.bodies[size];
    first->setParentId(size);
    first->setParent(last);
    last->addChild(first);
}

// The cycle of either form: child links that come round with
// `childLinks`, parent ids that come round otherwise.
inline void AddBodyCycle(KaGraphicModel& model, int size, bool childLinks) {
    if (childLinks)
        AddChildCycle(model, size);
    else
        AddParentCycle(model, size);
}

}  // namespace kttest
