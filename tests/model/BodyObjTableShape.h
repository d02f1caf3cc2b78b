// tests/model/BodyObjTableShape.h
//
// A one-line text of a body-object table's tree, so that a test compares
// every entry, link and child order in one assertion: "id:name<parent>[c1,
// c2]" per body (parent "none" when unlinked), "-" for a null entry, each
// followed by a blank; with `translationX` each body also shows its
// matrix's translation x as an integer after "@". Header-only; only the
// body-object table tests use it.
#pragma once

#include <string>

#include "model/KaBodyObj.h"
#include "model/KaBodyObjTable.h"

namespace kttest {

inline std::string Shape(const KaBodyObjTable& table, bool translationX = false) {
    std::string out;
    for (int i = 0; i < table.bodies.count(); ++i) {
        const KaBodyObj* b = table.bodies[i];
        if (!b) {
            out += "- ";
            continue;
        }
        out += std::to_string(b->id()) + ":" + (b->name().isNull() ? "" : b->name().c_str()) + "<" +
               (b->parent() ? std::to_string(b->parent()->id()) : std::string("none")) + ">[";
        for (int c = 0; c < b->numChildren(); ++c) out += (c ? "," : "") + std::to_string(b->child(c)->id());
        out += "]";
        if (translationX) out += "@" + std::to_string(static_cast<int>(b->matrix()[12]));
        out += " ";
    }
    return out;
}

}  // namespace kttest
