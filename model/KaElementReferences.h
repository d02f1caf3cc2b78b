// model/KaElementReferences.h
//
// What the elements of a model name besides their own body: other bodies
// (the flex2 effects of every vertex, lines and flexible polygons
// included, a flexible polygon's other body, a muscle's bodies) and a
// material by id. The model's edits that renumber, swap, move or remove
// bodies re-point every such body reference through one map, and the
// material edits ask which ids the elements carry, so that no edit leaves
// an element naming what is no longer there, nor makes one that named
// nothing name something. Used only inside model/. Nothing here reports
// or fails.
#pragma once

#include <climits>
#include <functional>
#include <set>

class KaBody;
class KaBone;
class KaFlexiblePolygon;
class KaLine;
class KaMuscle;
class KaPolygon;
class KaTriangleMesh;
class KaVertex;
template <class T>
class KaBodyElementList;

// What a map gives for a reference that is to name nothing from then on:
// a flex2 effect is deleted, a muscle drops the entry and a flexible
// polygon's other body becomes -1.
constexpr int kKaNoBody = INT_MIN;

// The body id a reference to body `id` names from then on, or kKaNoBody.
using KaBodyIdMap = std::function<int(int)>;

// Each maps the element's references to other bodies, never its own body
// id; true when a flex2 effect was deleted. The effects left keep the order
// that removing one at a time gives (the vertex's last effect moves into
// the slot of each removed one).
bool KaMapBodyReferences(KaVertex& vertex, const KaBodyIdMap& map);
bool KaMapBodyReferences(KaPolygon& polygon, const KaBodyIdMap& map);
bool KaMapBodyReferences(KaTriangleMesh& mesh, const KaBodyIdMap& map);
bool KaMapBodyReferences(KaLine& line, const KaBodyIdMap& map);
bool KaMapBodyReferences(KaFlexiblePolygon& polygon, const KaBodyIdMap& map);
bool KaMapBodyReferences(KaMuscle& muscle, const KaBodyIdMap& map);
// A bone names no body but its own: nothing to map.
inline bool KaMapBodyReferences(KaBone&, const KaBodyIdMap&) { return false; }
// The same for every element of one of a body's lists.
template <class T>
bool KaMapBodyReferences(const KaBodyElementList<T>& list, const KaBodyIdMap& map) {
    bool deleted = false;
    for (int i = 0; i < list.count(); ++i) {
        if (KaMapBodyReferences(*list[i], map)) deleted = true;
    }
    return deleted;
}
// The same for every element of the body's lists.
bool KaMapBodyReferences(KaBody& body, const KaBodyIdMap& map);

// Calls fn on each of the model's seven lists whose elements carry their
// own body id.
template <class Model, class Fn>
void KaForEachBodyElementList(Model& model, Fn fn) {
    fn(model.polygons);
    fn(model.bones);
    fn(model.texturedPolygons);
    fn(model.flexiblePolygons);
    fn(model.triangleMeshes);
    fn(model.texturedTriangleMeshes);
    fn(model.lines);
}

// The same and the muscles: the eight lists whose elements carry a
// material id.
template <class Model, class Fn>
void KaForEachMaterialElementList(Model& model, Fn fn) {
    KaForEachBodyElementList(model, fn);
    fn(model.muscles);
}

// KaMapBodyReferences for every element of the model's lists, muscles
// included.
template <class Model>
bool KaMapModelBodyReferences(Model& model, const KaBodyIdMap& map) {
    bool deleted = false;
    KaForEachMaterialElementList(model, [&deleted, &map](auto& list) {
        for (auto* element : list) {
            if (element && KaMapBodyReferences(*element, map)) deleted = true;
        }
    });
    return deleted;
}

// Every material id an element of the model carries.
template <class Model>
std::set<int> KaElementMaterialIds(const Model& model) {
    std::set<int> ids;
    KaForEachMaterialElementList(model, [&ids](const auto& list) {
        for (const auto* element : list) {
            if (element) ids.insert(element->materialId);
        }
    });
    return ids;
}
