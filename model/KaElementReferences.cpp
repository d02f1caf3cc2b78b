/*
 * Rewrites, through one map supplied by the caller, the ids by which elements refer to bodies
 * other than their own. A body hands its lists on, each list its elements, and elements with
 * vertices go through MapVertices down to the vertex overload, which changes or deletes flex2
 * effects. The counts of deleted effects are summed on the way back up.
 */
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
int MapVertices(Vertices& vertices, const KaBodyIdMap& map) {
    int deleted = 0;
    for (int i = 0; i < vertices.count(); ++i) deleted += KaMapBodyReferences(vertices[i], map);
    return deleted;
}

}  // namespace

int KaMapBodyReferences(KaVertex& vertex, const KaBodyIdMap& map) {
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
            // Removing the effect at once would move the last one into slot i, and the walk would
            // step past it unmapped.
            dropped.push_back(flex2);
        } else {
            flex2->bodyId = to;
        }
    }
    for (Ka_VertexEffect* effect : dropped) {
        // Taken out of the vertex before it is deleted, so the vertex never holds a pointer to a
        // freed effect.
        vertex.removeEffect(effect);
        delete effect;
    }
    return static_cast<int>(dropped.size());
}

int KaMapBodyReferences(KaPolygon& polygon, const KaBodyIdMap& map) {
    return MapVertices(polygon.vertices, map);
}

int KaMapBodyReferences(KaTriangleMesh& mesh, const KaBodyIdMap& map) {
    return MapVertices(mesh.vertices, map);
}

int KaMapBodyReferences(KaLine& line, const KaBodyIdMap& map) { return MapVertices(line.vertices, map); }

int KaMapBodyReferences(KaFlexiblePolygon& polygon, const KaBodyIdMap& map) {
    // The map is asked even when the id is already -1, so it must have an answer for ids that name
    // no body.
    const int to = map(polygon.otherBodyId);
    polygon.otherBodyId = to == kKaNoBody ? -1 : to;
    return MapVertices(polygon.vertices, map);
}

int KaMapBodyReferences(KaMuscle& muscle, const KaBodyIdMap& map) {
    std::vector<int> ids;
    bool changed = false;
    for (KtListIterator<int> it(muscle.bodyIds); !it.atEnd(); it.next()) {
        const int to = map(*it.data());
        changed = changed || to != *it.data();
        if (to != kKaNoBody) ids.push_back(to);
    }
    // The list is rebuilt only if some id changed, and in its old order: 3, 5, 7 with 5 dropped
    // and 7 mapped to 6 becomes 3, 6.
    if (!changed) return 0;
    muscle.bodyIds.removeAll();
    for (int id : ids) muscle.bodyIds.append(id);
    return 0;
}

int KaMapBodyReferences(KaBody& body, const KaBodyIdMap& map) {
    // Bones are left out because their overload maps nothing; muscles are not reached from a body,
    // only from the model-wide walk.
    int deleted = KaMapBodyReferences(body.polygons(), map);
    deleted += KaMapBodyReferences(body.texturedPolygons(), map);
    deleted += KaMapBodyReferences(body.flexiblePolygons(), map);
    deleted += KaMapBodyReferences(body.triangleMeshes(), map);
    deleted += KaMapBodyReferences(body.texturedTriangleMeshes(), map);
    deleted += KaMapBodyReferences(body.lines(), map);
    return deleted;
}
