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
// id, and gives the number of flex2 effects it deleted (a muscle's bodies
// and a flexible polygon's other body are no effects). The effects left
// keep the order that removing one at a time gives (the vertex's last
// effect moves into the slot of each removed one).
int KaMapBodyReferences(KaVertex& vertex, const KaBodyIdMap& map);
int KaMapBodyReferences(KaPolygon& polygon, const KaBodyIdMap& map);
int KaMapBodyReferences(KaTriangleMesh& mesh, const KaBodyIdMap& map);
int KaMapBodyReferences(KaLine& line, const KaBodyIdMap& map);
int KaMapBodyReferences(KaFlexiblePolygon& polygon, const KaBodyIdMap& map);
int KaMapBodyReferences(KaMuscle& muscle, const KaBodyIdMap& map);
// A bone names no body but its own: nothing to map.
inline int KaMapBodyReferences(KaBone&, const KaBodyIdMap&) { return 0; }
// The same for every element of one of a body's lists.
template <class T>
int KaMapBodyReferences(const KaBodyElementList<T>& list, const KaBodyIdMap& map) {
    int deleted = 0;
    for (int i = 0; i < list.count(); ++i) deleted += KaMapBodyReferences(*list[i], map);
    return deleted;
}
// The same for every element of the body's lists.
int KaMapBodyReferences(KaBody& body, const KaBodyIdMap& map);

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
int KaMapModelBodyReferences(Model& model, const KaBodyIdMap& map) {
    int deleted = 0;
    KaForEachMaterialElementList(model, [&deleted, &map](auto& list) {
        for (auto* element : list) {
            if (element) deleted += KaMapBodyReferences(*element, map);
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
