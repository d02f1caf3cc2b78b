// tests/model/GraphicModelTestSupport.h
//
// Helpers of the graphic model tests: bones, the vertex type of a kind, the
// body table and a body's children as texts, and the ties a model keeps
// between its lists, checked in one call for the tests of the operations
// that claim to keep them: each element is in its kind's model-wide list
// once and in the list of the body whose id it carries, every entry of a
// body's list is listed model-wide with that body's id, each body is stored
// at its id and linked to the body at its parent id; and the references of
// elements to other bodies that name none. Header-only; the
// faults come back as texts, "" when there is none, so a failing test names
// every broken tie.
#pragma once

#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/KaBone.h"
#include "model/KaFlexiblePolygon.h"
#include "model/KaGraphicModel.h"
#include "model/KaLine.h"
#include "model/KaMuscle.h"
#include "model/KaPolygon.h"
#include "model/KaTexturedPolygon.h"
#include "model/KaTexturedTriangleMesh.h"
#include "model/KaTriangleMesh.h"
#include "model/KaVertexEffect.h"
#include "tests/support/StatusTexts.h"

namespace kttest {

// The vertex type of an element kind.
template <class T>
using VertexOf = std::remove_reference_t<decltype(std::declval<T&>().vertices[0])>;

// A bone of that body in that material, its ends at the origin.
inline KaBone Bone(int bodyId, int materialId) {
    KaBone b;
    b.bodyId = bodyId;
    b.materialId = materialId;
    return b;
}

// "id:name<parent id" for each non-null slot, "-" for a null one.
inline std::string BodyTable(const KaGraphicModel& m) {
    std::string text;
    for (int i = 0; i < m.bodies.count(); ++i) {
        const KaBody* b = m.bodies[i];
        if (!text.empty()) text += " ";
        text +=
            b ? std::to_string(b->id()) + ":" + Show(b->name()) + "<" + std::to_string(b->parentId()) : "-";
    }
    return text;
}

// "name(child child)" of a body's children, by name.
inline std::string BodyChildren(const KaBody* b) {
    std::string text = Show(b->name()) + "(";
    for (int i = 0; i < b->numChildren(); ++i) text += (i ? " " : "") + Show(b->child(i)->name());
    return text + ")";
}

template <class T>
void CheckKind(const KaGraphicModel& model, const char* kind, const std::vector<T*>& list,
               const KaBodyElementList<T>& (KaBody::*bodyList)() const, std::string& faults) {
    std::map<const T*, int> listed;
    for (const T* element : list) {
        if (!element) {
            faults += std::string(kind) + ": null entry; ";
            continue;
        }
        if (++listed[element] > 1) faults += std::string(kind) + ": listed twice; ";
        const int id = element->bodyId;
        const KaBody* body = id >= 0 && id < model.bodies.count() ? model.bodies[id] : nullptr;
        if (!body) {
            faults += std::string(kind) + " of body " + std::to_string(id) + ": no such body; ";
            continue;
        }
        int inBody = 0;
        const KaBodyElementList<T>& entries = (body->*bodyList)();
        for (int i = 0; i < entries.count(); ++i) inBody += entries[i] == element ? 1 : 0;
        if (inBody != 1)
            faults += std::string(kind) + " of body " + std::to_string(id) + ": " + std::to_string(inBody) +
                      " times in the body's list; ";
    }
    for (int b = 0; b < model.bodies.count(); ++b) {
        const KaBody* body = model.bodies[b];
        if (!body) continue;
        const KaBodyElementList<T>& entries = (body->*bodyList)();
        for (int i = 0; i < entries.count(); ++i) {
            if (!listed.count(entries[i]))
                faults +=
                    std::string(kind) + " in body " + std::to_string(b) + ": not in the model-wide list; ";
            else if (entries[i]->bodyId != b)
                faults += std::string(kind) + " in body " + std::to_string(b) + ": carries id " +
                          std::to_string(entries[i]->bodyId) + "; ";
        }
    }
}

inline std::string InvariantFaults(const KaGraphicModel& model) {
    std::string faults;
    for (int i = 0; i < model.bodies.count(); ++i) {
        const KaBody* body = model.bodies[i];
        if (!body) continue;
        const std::string at = "body at " + std::to_string(i);
        if (body->id() != i) faults += at + ": id " + std::to_string(body->id()) + "; ";
        if (i == 0) continue;
        const int parentId = body->parentId();
        const KaBody* parent =
            parentId >= 0 && parentId < model.bodies.count() ? model.bodies[parentId] : nullptr;
        if (body->parent() != parent) faults += at + ": parent is not the body at its parent id; ";
        if (parent) {
            int listed = 0;
            for (int c = 0; c < parent->numChildren(); ++c) listed += parent->child(c) == body ? 1 : 0;
            if (listed != 1)
                faults += at + ": " + std::to_string(listed) + " times among its parent's children; ";
        }
        for (int c = 0; c < body->numChildren(); ++c) {
            if (body->child(c)->parentId() != i) faults += at + ": a child names another parent; ";
        }
    }
    CheckKind(model, "polygon", model.polygons, &KaBody::polygons, faults);
    CheckKind(model, "textured polygon", model.texturedPolygons, &KaBody::texturedPolygons, faults);
    CheckKind(model, "flexible polygon", model.flexiblePolygons, &KaBody::flexiblePolygons, faults);
    CheckKind(model, "triangle mesh", model.triangleMeshes, &KaBody::triangleMeshes, faults);
    CheckKind(model, "textured triangle mesh", model.texturedTriangleMeshes, &KaBody::texturedTriangleMeshes,
              faults);
    CheckKind(model, "line", model.lines, &KaBody::lines, faults);
    CheckKind(model, "bone", model.bones, &KaBody::bones, faults);
    return faults;
}

// Every reference of an element to another body that names no body of the
// model: a flex2 effect of any vertex of any kind, a flexible polygon's
// other body (-1 names nothing on purpose and is not listed) and a
// muscle's bodies.
inline std::string DanglingBodyReferences(const KaGraphicModel& model) {
    std::string faults;
    const auto held = [&model](int id) { return id >= 0 && id < model.bodies.count() && model.bodies[id]; };
    const auto effects = [&](const std::string& kind, const auto& list) {
        for (std::size_t e = 0; e < list.size(); ++e) {
            for (int v = 0; v < list[e]->vertices.count(); ++v) {
                const KaVertex& vertex = list[e]->vertices[v];
                for (int i = 0; i < vertex.effects.count(); ++i) {
                    if (vertex.effects[i]->type != Ka_VertexEffect::kFlex2) continue;
                    const int id = static_cast<const KaVertexFlex2Effect*>(vertex.effects[i])->bodyId;
                    if (!held(id))
                        faults += kind + " " + std::to_string(e) + " vertex " + std::to_string(v) +
                                  ": flex2 toward " + std::to_string(id) + "; ";
                }
            }
        }
    };
    effects("polygon", model.polygons);
    effects("textured polygon", model.texturedPolygons);
    effects("flexible polygon", model.flexiblePolygons);
    effects("triangle mesh", model.triangleMeshes);
    effects("textured triangle mesh", model.texturedTriangleMeshes);
    effects("line", model.lines);
    for (std::size_t e = 0; e < model.flexiblePolygons.size(); ++e) {
        const int id = model.flexiblePolygons[e]->otherBodyId;
        if (id != -1 && !held(id))
            faults += "flexible polygon " + std::to_string(e) + ": other body " + std::to_string(id) + "; ";
    }
    for (std::size_t e = 0; e < model.muscles.size(); ++e) {
        for (KtListIterator<int> it(model.muscles[e]->bodyIds); !it.atEnd(); it.next()) {
            if (!held(*it.data()))
                faults += "muscle " + std::to_string(e) + ": body " + std::to_string(*it.data()) + "; ";
        }
    }
    return faults;
}

}  // namespace kttest
