/*
 * Moves vertices from their body frames to their posed model positions, blending in the pull of
 * other bodies. KaPoseModel first fills two tables of world matrices, at rest and in the frame,
 * because a vertex effect may refer to a body that the posing walk has not come to yet.
 * KaPoseBodies then walks the tree, computes each body's moved matrix and runs a MoveVisitor over
 * its vertices. Positions are overwritten in place, so posing the same model twice would transform
 * points that are already posed.
 */
#include "modelops/KaPoseModel.h"

#include <vector>

#include "modelops/KaBodyWalk.h"
#include "toolkit/geometry/KtMatrix.h"
#include "toolkit/geometry/KtMatrixInverse.h"
#include "toolkit/geometry/KtPoint.h"

namespace {

// The table entry of the parent id, or null when it names no slot.
const float* ParentEntry(const KtDArray<KtCoordSystem>& world, int parentId) {
    return parentId >= 0 && parentId < world.count() ? world[parentId].matrix : nullptr;
}

}  // namespace

MoveVisitor::MoveVisitor(int body, const float* world, const float* mapLocal,
                         const KtDArray<KtCoordSystem>* rest, const KtDArray<KtCoordSystem>* frame,
                         bool mapping, const KtDArray<char>* reached)
    : bodyId(body), worldMatrix(world), mapLocalMatrix(mapLocal), restWorld(rest), frameWorld(frame),
      mappingUsed(mapping), reachedBodies(reached) {
    // Inverted once per body instead of once per vertex, and only with a mapping, since visit
    // reads it only then.
    if (mappingUsed) KtMat4Inverse(m_inverseLocal, mapLocalMatrix);
}

// An id needs an entry in both tables and, when flags are given, a set flag; otherwise the
// identity a slot was filled with could pass for a real placement.
bool MoveVisitor::hasWorld(int id) const {
    if (id < 0 || id >= restWorld->count() || id >= frameWorld->count()) return false;
    return !reachedBodies || (id < reachedBodies->count() && (*reachedBodies)[id]);
}

void MoveVisitor::visit(KaVertex& vertex) {
    const KtPoint p(vertex.x, vertex.y, vertex.z);
    // `a` gathers the blend while `p` stays the stored point. Each offset is measured from `p`, so
    // no effect builds on another's result, and weight not given away stays with this body.
    KtPoint a = p;
    if (mappingUsed) {
        for (int i = 0; i < vertex.effects.count(); ++i) {
            const Ka_VertexEffect* effect = vertex.effects[i];
            KtPoint q = p;
            float weight;
            if (effect->type == Ka_VertexEffect::kFlex) {
                weight = static_cast<const KaVertexFlexEffect*>(effect)->weight;
                // Undoes the body's own motion in advance: the world matrix is the map's matrix
                // times the rest placement, so at weight 1 the two cancel and the vertex follows
                // the parent alone.
                q.transform(m_inverseLocal);
            } else if (effect->type == Ka_VertexEffect::kFlex2) {
                const KaVertexFlex2Effect* flex2 = static_cast<const KaVertexFlex2Effect*>(effect);
                const int other = flex2->bodyId;
                // Skipping the effect leaves its share of the weight with this body.
                if (!hasWorld(other) || !hasWorld(bodyId)) continue;
                weight = flex2->weight;
                const float point[3] = {p.x, p.y, p.z};
                float at[3];
                // Into the model at rest, into the other body's frame at
                // rest, into the model moved with it, into this body's
                // frame for the frame.
                KtMat4TransformPoint(at, point, (*restWorld)[bodyId]);
                KaLocalizePoint(at, (*restWorld)[other]);
                q = KtPoint(at[0], at[1], at[2]);
                q.transform((*frameWorld)[other]);
                float back[3] = {q.x, q.y, q.z};
                KaLocalizePoint(back, (*frameWorld)[bodyId]);
                q = KtPoint(back[0], back[1], back[2]);
            } else {
                continue;
            }
            // With p.x = 10, q.x = 14 and weight 0.25 this adds 1, giving 11.
            a.x += (q.x - p.x) * weight;
            a.y += (q.y - p.y) * weight;
            a.z += (q.z - p.z) * weight;
        }
    }
    // The blend happens in the body's frame, so the world matrix comes last; without a mapping it
    // is the only step.
    a.transform(worldMatrix);
    vertex.x = a.x;
    vertex.y = a.y;
    vertex.z = a.z;
}

void KaPoseModel(KaGraphicModel& model, const KaMapping* mapping, const KaFrame& frame) {
    // Without a root there is neither an origin nor a tree to pose.
    if (model.bodies.count() == 0 || !model.bodies[0]) return;
    const int count = model.bodies.count();
    KtDArray<KtCoordSystem> rest, frameWorld;
    KtCoordSystem identity;
    KtMat4Copy(identity, KtMat4Identity);
    rest.setSize(count, identity);
    frameWorld.setSize(count, identity);
    KtDArray<char> reached;
    reached.setSize(count, 0);
    // Without a mapping the tables stay identity and the flags 0, which does no harm because the
    // visitor then reads neither.
    if (mapping) {
        // Both calls walk the same subtree, so the flags set here stand for both tables.
        KaRestWorldMatrices(rest, model, 0, &reached);
        KaFrameWorldMatrices(frameWorld, model, *mapping, frame, 0);
    }
    KaPoseBodies(model, 0, KtMat4Identity, mapping, frame, rest, frameWorld, &reached);
}

void KaPoseBodies(KaGraphicModel& model, int parentId, const float* parentWorld, const KaMapping* mapping,
                  const KaFrame& frame, const KtDArray<KtCoordSystem>& rest,
                  const KtDArray<KtCoordSystem>& frameWorld, const KtDArray<char>* reached) {
    std::vector<KtCoordSystem> world(model.bodies.count());
    const KaBodyElementIndex vertices(model);
    KaWalkByParentId(model, parentId, [&](int slot, int parentSlot) {
        KaBody& body = *model.bodies[slot];
        const float* w = parentSlot < 0 ? parentWorld : world[parentSlot].matrix;
        float g[16];
        KtMat4Mult(g, body.matrix(), w);
        float local[16];
        KtMat4Copy(local, KtMat4Identity);
        if (mapping) {
            KaApplyBodyMap(local, *mapping, frame, body.id());
            // The map's motion goes on the left, so it acts in the body's own frame before the
            // rest placement. Children read this entry as their parent's world and so inherit the
            // motion.
            KtMat4Mult(world[slot], local, g);
        } else {
            KtMat4Copy(world[slot], g);
        }
        MoveVisitor move(slot, world[slot], local, &rest, &frameWorld, mapping != nullptr, reached);
        vertices.visit(model, body, move);
    });
}

// Each entry is the body's own matrix times its parent's entry, so parents must be filled first.
// When starting below the root, the caller must already have filled the starting body's parent
// entry.
void KaRestWorldMatrices(KtDArray<KtCoordSystem>& rest, const KaGraphicModel& model, int bodyId,
                         KtDArray<char>* reached) {
    if (bodyId < 0 || bodyId >= model.bodies.count() || !model.bodies[bodyId]) return;
    KaWalkSubtree(model.bodies[bodyId], [&](const KaGenericBody& body, const KaGenericBody*) {
        const int id = body.id();
        if (id < 0 || id >= rest.count()) return;
        float own[16];
        body.getMatrix(own);
        const float* parent = body.parentId() >= 0 ? ParentEntry(rest, body.parentId()) : nullptr;
        // A body without a parent counts as the origin and its own matrix is left out; a parent id
        // outside the table leaves the body's own matrix alone.
        if (body.parentId() < 0)
            KtMat4Copy(rest[id], KtMat4Identity);
        else if (parent)
            KtMat4Mult(rest[id], own, parent);
        else
            KtMat4Copy(rest[id], own);
        if (reached && id < reached->count()) (*reached)[id] = 1;
    });
}

void KaFrameWorldMatrices(KtDArray<KtCoordSystem>& frameWorld, const KaGraphicModel& model,
                          const KaMapping& mapping, const KaFrame& frame, int bodyId) {
    if (bodyId < 0 || bodyId >= model.bodies.count() || !model.bodies[bodyId]) return;
    KaWalkSubtree(model.bodies[bodyId], [&](const KaGenericBody& body, const KaGenericBody*) {
        const int id = body.id();
        if (id < 0 || id >= frameWorld.count()) return;
        float local[16], own[16];
        KtMat4Copy(local, KtMat4Identity);
        KaApplyBodyMap(local, mapping, frame, id);
        body.getMatrix(own);
        KtMat4Mult(frameWorld[id], local, own);
        const float* parent = body.parentId() >= 0 ? ParentEntry(frameWorld, body.parentId()) : nullptr;
        // The entry already holds this body's product, so a body that names itself as parent must
        // not be multiplied by itself.
        if (parent && body.parentId() != id) KtMat4MultAffine(frameWorld[id], parent);
    });
}

// The transforms accumulate into `matrix` in list order. An id out of range or a missing map
// leaves it untouched, so callers set it to identity first.
void KaApplyBodyMap(float* matrix, const KaMapping& mapping, const KaFrame& frame, int bodyId) {
    if (bodyId < 0 || bodyId >= mapping.bodyMapsById.count()) return;
    const KaUnlockedBodyMap* bodyMap = mapping.bodyMapsById[bodyId];
    if (!bodyMap) return;
    for (int i = 0; i < bodyMap->count(); ++i) {
        if ((*bodyMap)[i]) (*bodyMap)[i]->apply(frame, matrix);
    }
}

// Inverts by projecting onto the matrix rows, which is exact only for orthogonal rows of unit
// length. With translation (5, 0, 0) and first row (0, 1, 0), the point (5, 3, 0) gets x = 3. The
// difference is taken up front because the loop overwrites `point`.
void KaLocalizePoint(float* point, const float* m) {
    const float d[3] = {point[0] - m[12], point[1] - m[13], point[2] - m[14]};
    for (int i = 0; i < 3; ++i) point[i] = d[0] * m[4 * i] + d[1] * m[4 * i + 1] + d[2] * m[4 * i + 2];
}
