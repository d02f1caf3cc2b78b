#include "modelops/KaReexpressMapping.h"

#include <unordered_map>
#include <vector>

#include "bodymap/KaUnlockedBodyMap.h"
#include "model/KaBodyCycle.h"
#include "modelops/KaMappedTransforms.h"
#include "retarget/KaBodyEvaluation.h"
#include "retarget/KaBodyWorldMatrix.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/geometry/KtEuler.h"
#include "toolkit/geometry/KtMatrix.h"
#include "toolkit/geometry/KtMatrixInverse.h"

// X = W_a·W_b⁻¹ carries a point from a's body frame into b's at rest, W being
// a body's rest matrix times its parent chain. A frame's local matrix L of a
// becomes Y = X⁻¹·L·X in b's frame, written back as translations and z, y,
// x angles.

namespace {

const int kZYX[3] = {3, 2, 1};

// The parent chain C of each body of one model: the rest matrices of its
// parent, grandparent, ... up to, not including, the root. A walk up from
// every body would grow with the square of a chain's length, so the walk
// (KaBodyChainMatrix, which multiplies from the body upwards) is kept only
// for the parents up to kWalkedDepth levels deep, which every rig of
// bodies holds, and where a walk up comes round on itself (the walk knows
// where such a walk ends). A deeper parent's product is shared with the
// bodies below it, taken from the top down as (own matrix)·C(parent): the
// same product in another order, which differs from the walk's by float
// rounding only.
class ChainMatrices {
public:
    static const int kWalkedDepth = 64;

    void chainOf(float out[16], const KaGenericBody& body) {
        const KaGenericBody* parent = body.parent();
        if (!parent || parent->id() == 0) {
            KtMat4Copy(out, KtMat4Identity);
            return;
        }
        if (m_cycles.cycleBody(parent)) {
            KaBodyChainMatrix(out, parent);
            return;
        }
        const Entry& entry = settle(parent);
        if (entry.depth <= kWalkedDepth)
            KaBodyChainMatrix(out, parent);
        else
            KtMat4Copy(out, entry.matrix);
    }

private:
    // `matrix` is the body's own matrix times its parent's entry, and
    // `depth` the number of bodies from it up to the root (the root not
    // counted).
    struct Entry {
        int depth = 0;
        float matrix[16];
    };

    // The entry of a body that is not the root and whose walk up ends:
    // walks up to the first body already known (or the root), then fills
    // the entries of the bodies passed from the top down.
    const Entry& settle(const KaGenericBody* body) {
        std::vector<const KaGenericBody*> passed;
        const KaGenericBody* b = body;
        int depth = 0;
        for (; b && b->id() != 0; b = b->parent()) {
            const auto found = m_entries.find(b);
            if (found != m_entries.end()) {
                depth = found->second.depth;
                break;
            }
            passed.push_back(b);
        }
        for (auto it = passed.rbegin(); it != passed.rend(); ++it) {
            Entry& entry = m_entries[*it];
            entry.depth = ++depth;
            (*it)->getMatrix(entry.matrix);
            const KaGenericBody* up = (*it)->parent();
            if (up && up->id() != 0) KtMat4MultAffine(entry.matrix, m_entries[up].matrix);
        }
        return m_entries[body];
    }

    // Where a walk up comes round on itself, the walk knows where it ends.
    KaParentCycleFinder m_cycles;
    std::unordered_map<const KaGenericBody*, Entry> m_entries;
};

// W = (the body's own matrix)·C.
void RestMatrix(float out[16], const KaGenericBody& body, ChainMatrices& chains) {
    float chain[16];
    chains.chainOf(chain, body);
    body.getMatrix(out);
    KtMat4MultAffine(out, chain);
}

// W⁻¹ = C⁻¹·(own matrix)⁻¹, each inverted as a matrix of orthogonal rows.
void InverseRestMatrix(float out[16], const KaGenericBody& body, ChainMatrices& chains) {
    float own[16];
    body.getMatrix(own);
    KtMat4InvertOrthogonal(own, own);
    chains.chainOf(out, body);
    KtMat4InvertOrthogonal(out, out);
    KtMat4MultAffine(out, own);
}

const KaUnlockedBodyMap* BodyMapOf(const KaMapping& mapping, int bodyId) {
    return bodyId >= 0 && bodyId < mapping.bodyMapsById.count() ? mapping.bodyMapsById[bodyId] : nullptr;
}

// A body that gets a new body map: its rest transform into B's body and
// back, A's body map (null for none), and the first of its new ids.
struct Plan {
    int id = 0;
    float x[16];
    float inverseX[16];
    const KaUnlockedBodyMap* mapA = nullptr;
    bool translates = false;
    int firstId = 0;
};

}  // namespace

void KaReexpressMapping(KaMapping& outMapping, KaMotion& outMotion, const KaGraphicModel& a,
                        const KaGraphicModel& b, const KaMapping& mappingA, const KaMotion& motionA) {
    outMotion = motionA;
    outMotion.setNumSysVars(0);
    // The bodies that get a body map are planned first, so that the
    // motion's frames are sized once for every new variable and the new
    // mapping counts its variables once: doing either per body would grow
    // with the square of the bodies.
    ChainMatrices chainsA, chainsB;
    std::vector<Plan> plans;
    int n = 0;
    int missingId = -1;
    for (int slot = 0; slot < a.bodies.count(); ++slot) {
        const KaBody* bodyA = a.bodies[slot];
        if (!bodyA) continue;
        const int id = bodyA->id();
        const KaBody* bodyB = id < b.bodies.count() ? b.bodies[id] : nullptr;
        if (!bodyB) {
            missingId = id;
            break;
        }
        Plan plan;
        RestMatrix(plan.x, *bodyA, chainsA);
        float inverseB[16];
        InverseRestMatrix(inverseB, *bodyB, chainsB);
        KtMat4MultAffine(plan.x, inverseB);
        KtMat4InvertOrthogonal(plan.inverseX, plan.x);

        plan.mapA = BodyMapOf(mappingA, id);
        float rotationX[9];
        KtMat4GetRotation(plan.x, rotationX);
        if (!plan.mapA && KtMat3Equal(rotationX, KtMat3Identity)) continue;
        plan.id = id;
        plan.firstId = n + 1;
        plan.translates = plan.mapA && plan.mapA->hasTranslation();
        n += plan.translates ? 6 : 3;
        plans.push_back(plan);
    }
    if (n > 0) outMotion.setNumSysVars(n);

    for (const Plan& plan : plans) {
        KaExtBodyMap bodyMap;
        bodyMap.bodyId = plan.id;
        int next = plan.firstId;
        for (int code = 1; code <= 3; ++code) bodyMap.append(code, plan.translates ? next++ : 0);
        for (int code = 6; code >= 4; --code) bodyMap.append(code, next++);

        KaUnlockedTransform* mapped[6];
        KaMappedTransforms(mapped, &bodyMap);
        const KaReadOnlyBodyMapWrapper wrapperA(plan.mapA);
        for (int i = 0; i < motionA.frames.count() && i < outMotion.frames.count(); ++i) {
            if (!motionA.frames[i]) continue;
            KaFrame& g = *outMotion.frames[i];
            float y[16];
            KaBodyLocalMatrix(y, *motionA.frames[i], wrapperA);
            KtMat4MultAffine(y, plan.x);
            float local[16];
            KtMat4Copy(local, y);
            KtMat4Copy(y, plan.inverseX);
            KtMat4MultAffine(y, local);
            if (mapped[0])
                for (int axis = 0; axis < 3; ++axis) mapped[axis]->setValue(g, y[12 + axis]);
            float rotationY[9], angles[3];
            KtMat4GetRotation(y, rotationY);
            KtMat3ToEuler(angles, kZYX, rotationY);
            for (int axis = 0; axis < 3; ++axis) mapped[3 + axis]->setValue(g, angles[axis]);
        }
        outMapping.addBodyMap(bodyMap);
    }
    if (!plans.empty()) outMapping.updateNumSysVars();
    if (missingId >= 0) KtAddError("The target model has no body with id %d.", missingId);
}
