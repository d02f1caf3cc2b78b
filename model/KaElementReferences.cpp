#include "model/KaElementReferences.h"

#include <vector>

#include "model/KaBody.h"
#include "model/KaFlexiblePolygon.h"
#include "model/KaLine.h"
#include "model/KaMuscle.h"
#include "model/KaPolygon.h"
#include "model/KaTexturedPolygon.h"
#include "model/KaTexturedTriangleMesh.h"
#include "model/KaTriangleMesh.h"
#include "model/KaVertex.h"
#include "model/KaVertexEffect.h"

namespace {

template <class Vertices>
bool MapVertices(Vertices& vertices, const KaBodyIdMap& map) {
    bool deleted = false;
    for (int i = 0; i < vertices.count(); ++i) {
        if (KaMapBodyReferences(vertices[i], map)) deleted = true;
    }
    return deleted;
}

template <class T>
bool MapList(const KaBodyElementList<T>& list, const KaBodyIdMap& map) {
    bool deleted = false;
    for (int i = 0; i < list.count(); ++i) {
        if (KaMapBodyReferences(*list[i], map)) deleted = true;
    }
    return deleted;
}

}  // namespace

bool KaMapBodyReferences(KaVertex& vertex, const KaBodyIdMap& map) {
    // A copy of the pointers: removing an effect moves the vertex's last one
    // into its slot.
    const KaVertexEffects& effects = vertex.effects;
    const std::vector<Ka_VertexEffect*> all(effects.data(), effects.data() + effects.count());
    bool deleted = false;
    for (Ka_VertexEffect* effect : all) {
        if (effect->type != Ka_VertexEffect::kFlex2) continue;
        KaVertexFlex2Effect* flex2 = static_cast<KaVertexFlex2Effect*>(effect);
        const int to = map(flex2->bodyId);
        if (to != kKaNoBody) {
            flex2->bodyId = to;
            continue;
        }
        vertex.removeEffect(effect);
        delete effect;
        deleted = true;
    }
    return deleted;
}

bool KaMapBodyReferences(KaPolygon& polygon, const KaBodyIdMap& map) {
    return MapVertices(polygon.vertices, map);
}

bool KaMapBodyReferences(KaTriangleMesh& mesh, const KaBodyIdMap& map) {
    return MapVertices(mesh.vertices, map);
}

bool KaMapBodyReferences(KaLine& line, const KaBodyIdMap& map) { return MapVertices(line.vertices, map); }

bool KaMapBodyReferences(KaFlexiblePolygon& polygon, const KaBodyIdMap& map) {
    const int to = map(polygon.otherBodyId);
    polygon.otherBodyId = to == kKaNoBody ? -1 : to;
    return MapVertices(polygon.vertices, map);
}

bool KaMapBodyReferences(KaMuscle& muscle, const KaBodyIdMap& map) {
    std::vector<int> ids;
    for (KtListIterator<int> it(muscle.bodyIds); !it.atEnd(); it.next()) {
        const int to = map(*it.data());
        if (to != kKaNoBody) ids.push_back(to);
    }
    muscle.bodyIds.removeAll();
    for (int id : ids) muscle.bodyIds.append(id);
    return false;
}

bool KaMapBodyReferences(KaBody& body, const KaBodyIdMap& map) {
    bool deleted = MapList(body.polygons(), map);
    if (MapList(body.texturedPolygons(), map)) deleted = true;
    if (MapList(body.flexiblePolygons(), map)) deleted = true;
    if (MapList(body.triangleMeshes(), map)) deleted = true;
    if (MapList(body.texturedTriangleMeshes(), map)) deleted = true;
    if (MapList(body.lines(), map)) deleted = true;
    return deleted;
}
