/*
 * Finds which variables of one mapping play the same part as which variables of another. The body
 * maps on each side are turned into tables of links, filed by variable id, by a walk over the body
 * tree that hands each body's transforms to CollectTransforms. KaCorrespondBodyVariables builds
 * both tables, pairs the bodies, indexes the destination links by body and axis slot, and then
 * decides the source variables one after another. Each decision takes destination variables away
 * from the later ones, so the ascending order of the source ids is part of the result.
 */
#include "retarget/KaBodyLinks.h"

#include <set>
#include <utility>
#include <vector>

#include "bodymap/KaSysVarComb.h"
#include "bodymap/KaTransformWrapper.h"
#include "model/KaBodyCycle.h"
#include "motion/KaVar.h"
#include "retarget/KaModelCompatibility.h"

namespace {

// Null both for an id outside the table and for an entry that holds nothing, so callers need a
// single test.
const KaUnlockedBodyMap* BodyMapOf(const KaMapping& mapping, int id) {
    return id >= 0 && id < mapping.bodyMapsById.count() ? mapping.bodyMapsById[id] : nullptr;
}

void AddLink(std::map<int, KtList<BodyLink>>& links, int key, int slot, float weight, int bodyId) {
    links[key].append(BodyLink{key, slot, weight, bodyId});
}

void CollectTransforms(std::map<int, KtList<BodyLink>>& links, const KaUnlockedBodyMap& bodyMap,
                       const KaLockedMapping& mapping, const KtDArray<int>& dofSlots, int bodyId) {
    const KaSysVarIdSet& locks = mapping;
    KtDArray<KaVar> zeros;
    for (int i = 0; i < bodyMap.count(); ++i) {
        const KaUnlockedTransform& t = *bodyMap[i];
        // Variable ids start at 1; without this test an unmapped transform would file a link under
        // variable 0.
        if (t.isSimple() && KaSimpleSysVarId(t) == 0) continue;
        const KaTransformWrapper wrapped(&t, &locks);
        // Two numberings meet here: `dofSlots` counts from tx, while the links carry axisSlot(),
        // which counts from rx. A tx transform is therefore selected by 0 but filed with slot 3.
        if (!KaDofSlotListed(dofSlots, wrapped, t.isTranslation())) continue;
        if (t.isSimple()) {
            const int id = KaSimpleSysVarId(t);
            if (!locks.isLocked(id)) AddLink(links, id, t.axisSlot(), 1.0f, bodyId);
            continue;
        }
        const KaSysVarComb* comb = KaSysVarCombOf(&t);
        if (!comb) continue;
        // Only the reduced pairs matter here, not the folded constant, so a
        // frame of zeros stands for the values.
        if (zeros.count() == 0 && mapping.numSysVars > 0) zeros.setSize(mapping.numSysVars);
        // The locks reach the reduction through `wrapped`; the pairs it leaves are the ones that
        // become links.
        const KaSysVarComb reduced(wrapped, *comb, zeros);
        // One combination can give several links on the same dof: pairs (4, 0.5) and (7, 0.25) on
        // tx file slot 3 with weight 0.5 under variable 4 and slot 3 with weight 0.25 under
        // variable 7.
        for (int p = 0; p < reduced.sysVarIds.count() && p < reduced.coefficients.count(); ++p)
            AddLink(links, reduced.sysVarIds[p], t.axisSlot(), reduced.coefficients[p], bodyId);
    }
}

// The destination links by (body id, axis slot), each with its weight and
// variable, so that a source link finds its candidates without a scan of
// the whole table.
typedef std::map<std::pair<int, int>, std::vector<std::pair<float, int>>> LinkIndex;

LinkIndex IndexLinks(const std::map<int, KtList<BodyLink>>& links) {
    LinkIndex index;
    for (const auto& entry : links) {
        for (KtListIterator<BodyLink> it(entry.second); !it.atEnd(); it.next()) {
            const BodyLink& m = *it.data();
            index[std::make_pair(m.bodyId, m.slot)].push_back(std::make_pair(m.weight, entry.first));
        }
    }
    return index;
}

// A body met again below itself (child links that come round) is not
// collected twice: the walk ends there.
void CollectBodyLinks(std::map<int, KtList<BodyLink>>& links, const KaGenericBody& body,
                      const KaLockedMapping& mapping, bool descendants, const KtDArray<int>& dofSlots,
                      KaBodyPath& path) {
    const KaBodyPathStep step(path, body);
    if (!step.entered()) return;
    const KaUnlockedBodyMap* bodyMap = BodyMapOf(mapping, body.id());
    if (bodyMap && bodyMap->count() > 0) CollectTransforms(links, *bodyMap, mapping, dofSlots, body.id());
    if (!descendants) return;
    for (int i = 0; i < body.numChildren(); ++i)
        CollectBodyLinks(links, *body.child(i), mapping, true, dofSlots, path);
}

}  // namespace

void KaCollectBodyLinks(std::map<int, KtList<BodyLink>>& links, const KaGenericBody& body,
                        const KaLockedMapping& mapping, bool descendants, const KtDArray<int>& dofSlots) {
    KaBodyPath path;
    CollectBodyLinks(links, body, mapping, descendants, dofSlots, path);
}

bool KaCorrespondBodyVariables(KtDArray<int>& sourceIds, KtDArray<KtDArray<int>>& targetIds,
                               const KaGenericBody& destination, const KaLockedMapping& destinationMapping,
                               const KaGenericBody& source, const KaMapping& sourceMapping, bool descendants,
                               const KtDArray<int>& dofSlots) {
    // Emptied before anything can fail, so the early return on trees that do not match also leaves
    // both tables empty.
    sourceIds.setSize(0);
    targetIds.setSize(0);

    KaLockedMapping unlockedSource;
    unlockedSource.assign(sourceMapping);
    unlockedSource.locked = true;
    std::map<int, KtList<BodyLink>> a;
    std::map<int, KtList<BodyLink>> b;
    KaCollectBodyLinks(a, source, unlockedSource, descendants, dofSlots);
    KaCollectBodyLinks(b, destination, destinationMapping, descendants, dofSlots);

    std::map<int, int> bodyIds;
    if (!KaMatchBodyIds(bodyIds, destination, source, descendants)) return false;
    const LinkIndex index = IndexLinks(b);

    // Destination variables already given to an earlier source variable.
    std::set<int> used;
    for (const auto& entry : a) {
        std::set<int> unique;
        std::vector<std::set<int>> pending;
        for (KtListIterator<BodyLink> it(entry.second); !it.atEnd(); it.next()) {
            const BodyLink& l = *it.data();
            // For a body id without a partner, operator[] inserts and returns 0, which is why such
            // a link looks among those of body 0.
            const int d = bodyIds[l.bodyId];
            std::set<int> candidates;
            const auto found = index.find(std::make_pair(d, l.slot));
            if (found != index.end())
                for (const auto& m : found->second)
                    // Exact comparison: a weight that is not a number matches nothing.
                    if (m.first == l.weight && !used.count(m.second)) candidates.insert(m.second);
            if (candidates.size() == 1)
                unique.insert(*candidates.begin());
            else if (candidates.size() > 1)
                pending.push_back(candidates);
        }
        // Checked only after all links of the variable are seen, because the link that settles a
        // choice may come later in the list. With `unique` {7}, candidates {7, 9} share one id and
        // pass; with `unique` empty or {7, 9} they share none or two and the whole correspondence
        // fails.
        for (const std::set<int>& f : pending) {
            int shared = 0;
            for (int id : f) shared += static_cast<int>(unique.count(id));
            if (shared != 1) {
                sourceIds.setSize(0);
                targetIds.setSize(0);
                return false;
            }
        }
        // Finding no free candidate is no failure; the variable is just left out of the tables.
        if (unique.empty()) continue;
        // Marked as used only now, so that several links of the same source variable can agree on
        // one destination variable.
        used.insert(unique.begin(), unique.end());
        sourceIds.append(entry.first);
        KtDArray<int> targets;
        for (int id : unique) targets.append(id);
        targetIds.append(targets);
    }
    return true;
}
