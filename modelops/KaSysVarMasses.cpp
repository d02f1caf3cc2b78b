/*
 * Estimates how much body volume each system variable moves. KaComputeSysVarMasses weighs the
 * bodies one by one, KaAccumulateSubtreeMasses then raises those weights in place from the leaves
 * up, and KaAddMassesToSysVars hands them out through the body maps. The order matters: the last
 * step reads whatever the entries hold, so running it before the accumulation would count each
 * body without its descendants. Results are added to what `masses` already holds, so repeated
 * calls add up.
 */
#include "modelops/KaSysVarMasses.h"

#include <cmath>
#include <unordered_map>
#include <vector>

#include "model/KaBone.h"
#include "modelops/KaBodyWalk.h"
#include "modelops/KaVertexVisitor.h"

namespace {

// The position of the first entry of each body id.
std::unordered_map<int, int> FirstEntries(const KtDArray<KaBodyMass>& bodyMasses) {
    std::unordered_map<int, int> first;
    // emplace leaves an id that is already present alone, so ids 4, 7, 4 give position 0 for 4 and
    // 1 for 7.
    for (int i = 0; i < bodyMasses.count(); ++i) first.emplace(bodyMasses[i].bodyId, i);
    return first;
}

float OwnMass(KaGraphicModel& model, const KaBodyElementIndex& vertices, const KaBody& body) {
    const bool bones = body.bones().count() > 0;
    if (!body.hasGeometry() && !bones) return 1.0f;
    // The box starts inside out so that the first bounds met replace both ends of each axis; a
    // minimum still at its start value afterwards means nothing was met.
    float minX = KaEmptyBoxBound, minY = KaEmptyBoxBound, minZ = KaEmptyBoxBound;
    float maxX = -KaEmptyBoxBound, maxY = -KaEmptyBoxBound, maxZ = -KaEmptyBoxBound;
    if (body.hasGeometry()) {
        BoundingBoxVisitor box(&minX, &maxX, &minY, &maxY, &minZ, &maxZ);
        vertices.visit(model, body, box);
    } else {
        for (int i = 0; i < body.bones().count(); ++i) {
            float b[6];
            KaBone::tubeBounds(*body.bones()[i], b[0], b[1], b[2], b[3], b[4], b[5], 4, 0.15f);
            if (b[0] < minX) minX = b[0];
            if (b[1] > maxX) maxX = b[1];
            if (b[2] < minY) minY = b[2];
            if (b[3] > maxY) maxY = b[3];
            if (b[4] < minZ) minZ = b[4];
            if (b[5] > maxZ) maxZ = b[5];
        }
    }
    // Geometry without a visited vertex leaves the box empty; its extents
    // would make the mass -inf.
    if (minX == KaEmptyBoxBound) return 1.0f;
    return (maxX - minX) * (maxY - minY) * (maxZ - minZ);
}

// Entries that already exist keep their values; new ones start at 0.
void SizeToMapping(KtArray<float>& masses, const KaMapping& mapping) {
    // Taken before the resize to know where the new entries begin; when the array shrinks, the
    // loop below does nothing.
    const int old = masses.count();
    masses.setSize(mapping.numSysVars);
    for (int i = old; i < masses.count(); ++i) masses[i] = 0.0f;
}

void AddTo(KtArray<float>& masses, int id, double amount) {
    // Variable ids count from 1, so id 1 lands in masses[0]; an id of 0 or past the end is
    // dropped.
    if (id >= 1 && id <= masses.count()) masses[id - 1] += static_cast<float>(amount);
}

}  // namespace

void KaComputeSysVarMasses(KtArray<float>& masses, KaGraphicModel& model, const KaMapping& mapping) {
    KtDArray<KaBodyMass> bodyMasses;
    const KaBody* root = model.bodies.count() > 0 ? model.bodies[0] : nullptr;
    if (!root) {
        SizeToMapping(masses, mapping);
        return;
    }
    const KaBodyElementIndex vertices(model);
    for (int i = 0; i < model.bodies.count(); ++i) {
        const KaBody* body = model.bodies[i];
        // Body id 0 gets no entry, so the accumulation only passes its children's sum through, and
        // a body map on it adds 0.
        if (!body || body->id() == 0) continue;
        bodyMasses.append(KaBodyMass{body->id(), OwnMass(model, vertices, *body)});
    }
    // Bodies the walk from the root does not reach keep just their own weight here, yet still
    // count in the next step.
    KaAccumulateSubtreeMasses(bodyMasses, root);
    KaAddMassesToSysVars(masses, bodyMasses, mapping);
}

float KaAccumulateSubtreeMasses(KtDArray<KaBodyMass>& bodyMasses, const KaGenericBody* body) {
    if (!body) return 0.0f;
    const std::unordered_map<int, int> first = FirstEntries(bodyMasses);
    // The walk lists each body before its descendants, so going through the
    // list backwards finishes every child before its parent; each parent
    // then sums its children's results in child order.
    std::vector<const KaGenericBody*> order;
    std::unordered_map<const KaGenericBody*, std::size_t> position;
    std::vector<std::vector<std::size_t>> children;
    KaWalkSubtree(body, [&](const KaGenericBody& b, const KaGenericBody* from) {
        position.emplace(&b, order.size());
        order.push_back(&b);
        children.emplace_back();
        if (from) children[position[from]].push_back(order.size() - 1);
    });
    std::vector<float> results(order.size(), 0.0f);
    // With bodies 1, 2 and 3 in a chain weighing 2, 3 and 1, body 3 ends at 1, body 2 at 4 and
    // body 1 at 6.
    for (std::size_t k = order.size(); k-- > 0;) {
        float sum = 0.0f;
        for (std::size_t c : children[k]) sum += results[c];
        results[k] = sum;
        const int id = order[k]->id();
        const auto entry = first.find(id);
        if (id != 0 && entry != first.end()) {
            bodyMasses[entry->second].mass += sum;
            results[k] = bodyMasses[entry->second].mass;
        }
    }
    return results[0];
}

void KaAddMassesToSysVars(KtArray<float>& masses, const KtDArray<KaBodyMass>& bodyMasses,
                          const KaMapping& mapping) {
    SizeToMapping(masses, mapping);
    const std::unordered_map<int, int> first = FirstEntries(bodyMasses);
    for (KtListIterator<KaUnlockedBodyMap*> it(mapping.bodyMaps); !it.atEnd(); it.next()) {
        const KaUnlockedBodyMap* bodyMap = *it.data();
        if (!bodyMap) continue;
        const auto entry = first.find(bodyMap->bodyId);
        const float mass = entry == first.end() ? 0.0f : bodyMasses[entry->second].mass;
        for (int t = 0; t < bodyMap->count(); ++t) {
            const KaUnlockedTransform* transform = (*bodyMap)[t];
            if (!transform) continue;
            if (const KaSysVarComb* comb = transform->isCombination() ? KaSysVarCombOf(transform) : nullptr) {
                const int n = comb->sysVarIds.count() < comb->coefficients.count()
                                  ? comb->sysVarIds.count()
                                  : comb->coefficients.count();
                // The size of the coefficient counts, not its sign: -0.5 on a body carrying 8 adds
                // 4. A variable used by two transforms of one body is credited for both.
                for (int p = 0; p < n; ++p)
                    AddTo(masses, comb->sysVarIds[p],
                          std::fabs(static_cast<double>(comb->coefficients[p])) * mass);
            } else {
                AddTo(masses, KaSimpleSysVarId(*transform), mass);
            }
        }
    }
}
