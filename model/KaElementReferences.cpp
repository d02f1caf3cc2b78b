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

}  // namespace

bool KaMapBodyReferences(KaVertex& vertex, const KaBodyIdMap& map) {
    // Each effect is mapped once; those to name nothing are taken out after
    // the walk, in effect order, each removal moving the vertex's last
    // effect into its slot.
    std::vector<Ka_VertexEffect*> dropped;
    KaVertexEffects& effects = vertex.effects;
    for (int i = 0; i < effects.count(); ++i) {
        if (effects[i]->type != Ka_VertexEffect::kFlex2) continue;
        KaVertexFlex2Effect* flex2 = static_cast<KaVertexFlex2Effect*>(effects[i]);
        const int to = map(flex2->bodyId);
        if (to == kKaNoBody) {
            dropped.push_back(flex2);
        } else {
            flex2->bodyId = to;
        }
    }
    for (Ka_VertexEffect* effect : dropped) {
        vertex.removeEffect(effect);
        delete effect;
    }
    return !dropped.empty();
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
    bool changed = false;
    for (KtListIterator<int> it(muscle.bodyIds); !it.atEnd(); it.next()) {
        const int to = map(*it.data());
        changed = changed || to != *it.data();
        if (to != kKaNoBody) ids.push_back(to);
    }
    if (!changed) return false;
    muscle.bodyIds.removeAll();
    for (int id : ids) muscle.bodyIds.append(id);
    return false;
}

bool KaMapBodyReferences(KaBody& body, const KaBodyIdMap& map) {
    bool deleted = KaMapBodyReferences(body.polygons(), map);
    if (KaMapBodyReferences(body.texturedPolygons(), map)) deleted = true;
    if (KaMapBodyReferences(body.flexiblePolygons(), map)) deleted = true;
    if (KaMapBodyReferences(body.triangleMeshes(), map)) deleted = true;
    if (KaMapBodyReferences(body.texturedTriangleMeshes(), map)) deleted = true;
    if (KaMapBodyReferences(body.lines(), map)) deleted = true;
    return deleted;
}
