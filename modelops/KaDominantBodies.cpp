/*
 * Reassigns polygons to the body that carries most of their vertex weight. The bodies are walked
 * by slot, and for each one the same template handles plain and textured polygons through a small
 * traits type. A polygon that leaves is copied to the target body, removed from the old one,
 * transformed into the new frame and then tidied. Each polygon kind has one indexer for the whole
 * run, which must follow every addition and removal so that later removals still find their
 * element in the model-wide list.
 */
#include "modelops/KaDominantBodies.h"

#include <map>
#include <vector>

#include "model/KaElementIndexer.h"
#include "model/KaPolygon.h"
#include "model/KaTexturedPolygon.h"
#include "retarget/KaBodyWorldMatrix.h"
#include "toolkit/geometry/KtMatrix.h"
#include "toolkit/geometry/KtMatrixInverse.h"

namespace {

// What the model offers for one polygon kind.
template <class T>
struct Kind;

template <>
struct Kind<KaPolygon> {
    static const KaBodyElementList<KaPolygon>& list(const KaBody& b) { return b.polygons(); }
    static KaPolygon* add(KaGraphicModel& m, int id, const KaPolygon& p) { return m.addPolygon(id, p); }
    static bool remove(KaGraphicModel& m, int id, int i, KaElementIndexer<KaPolygon>* x) {
        return m.removePolygon(id, i, x);
    }
    static std::vector<KaPolygon*>& modelList(KaGraphicModel& m) { return m.polygons; }
    // Plain polygons have no texture coordinates to keep in step when duplicate vertices are
    // dropped, so null is passed on.
    static KtDArray<KaTextureCoords>* coords(KaPolygon&) { return nullptr; }
};

template <>
struct Kind<KaTexturedPolygon> {
    static const KaBodyElementList<KaTexturedPolygon>& list(const KaBody& b) { return b.texturedPolygons(); }
    static KaTexturedPolygon* add(KaGraphicModel& m, int id, const KaTexturedPolygon& p) {
        return m.addTexturedPolygon(id, p);
    }
    static bool remove(KaGraphicModel& m, int id, int i, KaElementIndexer<KaTexturedPolygon>* x) {
        return m.removeTexturedPolygon(id, i, x);
    }
    static std::vector<KaTexturedPolygon*>& modelList(KaGraphicModel& m) { return m.texturedPolygons; }
    static KtDArray<KaTextureCoords>* coords(KaTexturedPolygon& p) { return &p.textureCoords; }
};

// The body under the id, or null when none is stored there.
KaBody* BodyAt(const KaGraphicModel& model, int id) {
    // Also turns the -1 that stands for no dominant body into null.
    return id >= 0 && id < model.bodies.count() ? model.bodies[id] : nullptr;
}

template <class T>
void MoveBodyPolygons(KaGraphicModel& model, KaBody& body, KaElementMapIndexer<T>& indexer) {
    using K = Kind<T>;
    const int id = body.id();
    // Runs from the end because a removal shortens this list; the indices still to come stay
    // valid.
    for (int i = K::list(body).count() - 1; i >= 0; --i) {
        T* polygon = K::list(body)[i];
        if (!polygon || polygon->vertices.count() == 0) continue;
        float weight;
        const int d = KaDominantBody(polygon->vertices, body, &weight);
        KaBody* target = d == id ? nullptr : BodyAt(model, d);
        if (!target) continue;
        const int t = target->id();
        T copy(*polygon);
        copy.setBodyId(t);
        // The copy goes in before the original is removed, so a failed add leaves the polygon
        // where it was.
        T* moved = K::add(model, t, copy);
        if (!moved) continue;
        // The copy was just appended to the model-wide list, so its position is the last one, size
        // less 1.
        indexer.setIndex(moved, static_cast<int>(K::modelList(model).size()) - 1);
        if (!K::remove(model, id, i, &indexer)) continue;
        float from[16], to[16], toInverse[16], x[16];
        KaComposeBodyMatrices(from, &body);
        KaComposeBodyMatrices(to, target);
        KtMat4InvertRigid(toInverse, to);
        // Combines the old body's placement with the inverse of the new one's: vertices go from
        // the old frame to the model's and from there into the target's, keeping their place in
        // the model.
        KtMat4Mult(x, from, toInverse);
        for (int v = 0; v < moved->vertices.count(); ++v) moved->vertices[v].transform(x);
        // The coordinate list is handed over too, so that texture coordinates stay paired with the
        // vertices that remain.
        KaRemoveDuplicateVertices(moved->vertices, K::coords(*moved));
        // The stored count is separate from the array and must be refreshed after vertices are
        // dropped.
        moved->numVertices = moved->vertices.count();
        for (int v = 0; v < moved->vertices.count(); ++v) KaRemoveFlex2EffectsTo(moved->vertices[v], t);
        if (moved->vertices.count() <= 2) {
            // The moved polygon was appended to the target's list, so it is looked for only at the
            // end, and the pointer comparison confirms it before anything is removed.
            const int last = K::list(*target).count() - 1;
            if (last >= 0 && K::list(*target)[last] == moved) (void)K::remove(model, t, last, &indexer);
        }
    }
}

}  // namespace

// Sums weights per body id over all vertices, then picks the largest. With two vertices, one
// flexed 0.7 to the parent and one without effects, the parent gets 0.7 and the body itself 0.3 +
// 1 = 1.3, so the body keeps the polygon.
int KaDominantBody(const KtArray<KaVertex>& vertices, const KaGenericBody& body, float* weight) {
    const int id = body.id();
    const int parentId = body.parentId();
    std::map<int, float> sums;
    for (int i = 0; i < vertices.count(); ++i) {
        const KaVertex& v = vertices[i];
        float given = 0.0f;
        for (int e = 0; e < v.effects.count(); ++e) {
            const Ka_VertexEffect* effect = v.effects[e];
            int to;
            float w;
            if (effect->type == Ka_VertexEffect::kFlex) {
                to = parentId;
                w = static_cast<const KaVertexFlexEffect*>(effect)->weight;
            } else if (effect->type == Ka_VertexEffect::kFlex2) {
                to = static_cast<const KaVertexFlex2Effect*>(effect)->bodyId;
                w = static_cast<const KaVertexFlex2Effect*>(effect)->weight;
            } else {
                continue;
            }
            // Skipped before it is added to the given weight, so this share stays with the
            // vertex's own body.
            if (to == -1 || to == id) continue;
            sums[to] += w;
            given += w;
        }
        sums[id] += 1.0f - given;
    }
    int best = -1;
    float bestSum = 0.0f;
    for (const auto& [bodyId, sum] : sums) {
        // The map runs in ascending id order and the comparison is strict, so the smaller id wins
        // a tie and sums of 0 or less never win.
        if (sum > bestSum) {
            best = bodyId;
            bestSum = sum;
        }
    }
    if (weight) *weight = bestSum;
    return best;
}

void KaRemoveFlex2EffectsTo(KaVertex& vertex, int bodyId) {
    // Matches are collected first, because removing an effect changes the list being walked.
    std::vector<Ka_VertexEffect*> found;
    for (int e = 0; e < vertex.effects.count(); ++e) {
        Ka_VertexEffect* effect = vertex.effects[e];
        if (effect->type == Ka_VertexEffect::kFlex2 &&
            static_cast<KaVertexFlex2Effect*>(effect)->bodyId == bodyId)
            found.push_back(effect);
    }
    for (Ka_VertexEffect* effect : found) {
        // Detached before deletion, so the vertex does not keep a pointer to a freed effect.
        vertex.removeEffect(effect);
        delete effect;
    }
}

void KaMovePolygonsToDominantBodies(KaGraphicModel& model) {
    KaElementMapIndexer<KaPolygon> polygons(model.polygons);
    KaElementMapIndexer<KaTexturedPolygon> textured(model.texturedPolygons);
    // Slot 0 is the root, whose polygons stay: it has no parent to weigh
    // a flex against.
    for (int slot = 1; slot < model.bodies.count(); ++slot) {
        // A polygon handed to a body in a higher slot is weighed again when the loop gets there,
        // this time with that body as its own.
        KaBody* body = model.bodies[slot];
        if (!body) continue;
        MoveBodyPolygons(model, *body, polygons);
        MoveBodyPolygons(model, *body, textured);
    }
}
