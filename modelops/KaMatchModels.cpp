#include "modelops/KaMatchModels.h"

#include <cmath>
#include <vector>

#include "bodymap/KaBodyMapWrapper.h"
#include "bodymap/KaUnlockedBodyMap.h"

namespace {

const double kPlacementTolerance = 0.001;

const KaUnlockedBodyMap* BodyMapOf(const KaMapping& mapping, int bodyId) {
    if (bodyId < 0 || bodyId >= mapping.bodyMapsById.count()) return nullptr;
    return mapping.bodyMapsById[bodyId];
}

bool Moves(const KaUnlockedBodyMap* bodyMap) {
    return bodyMap && (bodyMap->hasTranslation() || bodyMap->hasRotation());
}

// The difference is taken in float, as the rest matrices are held, and
// compared in double.
bool WithinTolerance(const float* a, const float* b, const int* indices, int count) {
    for (int k = 0; k < count; ++k) {
        const float d = a[indices[k]] - b[indices[k]];
        if (std::fabs(static_cast<double>(d)) > kPlacementTolerance) return false;
    }
    return true;
}

bool SameBodyMaps(const KaUnlockedBodyMap* x, const KaUnlockedBodyMap* y, const KaLockedMapping& mapX,
                  const KaLockedMapping& mapY) {
    if (!x && !y) return true;
    if (!x || !y) return false;
    return KaSysVarIdSetsEqual(KaBodyMapWrapper(x, &mapX), KaBodyMapWrapper(y, &mapY)) &&
           x->sameTransformsAndAttributes(*y);
}

const KaGenericBody* RootOf(const KaGraphicModel& model) {
    return model.bodies.count() > 0 ? model.bodies[0] : nullptr;
}

}  // namespace

bool KaSameOrientation(const KaGenericBody& a, const KaGenericBody& b) {
    static const int kRotation[] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    float ma[16], mb[16];
    a.getMatrix(ma);
    b.getMatrix(mb);
    return WithinTolerance(ma, mb, kRotation, 9);
}

bool KaSamePosition(const KaGenericBody& a, const KaGenericBody& b) {
    static const int kTranslation[] = {12, 13, 14};
    float ma[16], mb[16];
    a.getMatrix(ma);
    b.getMatrix(mb);
    return WithinTolerance(ma, mb, kTranslation, 3);
}

bool KaHasMappedDescendant(const KaGenericBody& body, const KaMapping& mapping) {
    for (int i = 0; i < body.numChildren(); ++i) {
        const KaGenericBody* child = body.child(i);
        if (Moves(BodyMapOf(mapping, child->id())) || KaHasMappedDescendant(*child, mapping)) return true;
    }
    return false;
}

void KaCollectTopMappedBodies(KtList<KaGenericBody*>& out, const KaGenericBody& body,
                              const KaMapping& mapping) {
    for (int i = 0; i < body.numChildren(); ++i) {
        KaGenericBody* child = body.child(i);
        if (Moves(BodyMapOf(mapping, child->id())))
            out.append(child);
        else
            KaCollectTopMappedBodies(out, *child, mapping);
    }
}

void KaCollectTopMappedBodies(KtList<KaGenericBody*>& out, const KaGraphicModel& model,
                              const KaMapping& mapping) {
    if (const KaGenericBody* root = RootOf(model)) KaCollectTopMappedBodies(out, *root, mapping);
}

// Each candidate is matched into a map of its own, so that the pairs below a
// candidate that is finally not chosen never reach the result: only the
// chosen partner's pairs are kept.
int KaMatchBodyTrees(const KaGenericBody& a, const KaGenericBody& b, const KaLockedMapping& mapA,
                     const KaLockedMapping& mapB, std::map<KtStr, KtStr>& names, bool ignoreMappedPositions) {
    if (!KaHasMappedDescendant(a, mapA) && !KaHasMappedDescendant(b, mapB)) return 1;
    const int count = a.numChildren();
    if (count != b.numChildren()) return 0;
    if (count == 0) return 1;
    std::vector<bool> used(static_cast<size_t>(count), false);
    for (int i = 0; i < count; ++i) {
        const KaGenericBody& x = *a.child(i);
        const KaUnlockedBodyMap* mx = BodyMapOf(mapA, x.id());
        const bool positionFree = ignoreMappedPositions && mx && mx->hasTranslation();
        int last = -1, named = -1;
        std::map<KtStr, KtStr> lastNames, namedNames;
        int candidates = 0;
        for (int j = 0; j < count; ++j) {
            const KaGenericBody& y = *b.child(j);
            if (!SameBodyMaps(mx, BodyMapOf(mapB, y.id()), mapA, mapB)) continue;
            if (!KaSameOrientation(x, y)) continue;
            if (!positionFree && !KaSamePosition(x, y)) continue;
            std::map<KtStr, KtStr> scratch;
            if (!KaMatchBodyTrees(x, y, mapA, mapB, scratch, ignoreMappedPositions)) continue;
            ++candidates;
            if (y.name() == x.name()) {
                if (named >= 0) return 0;
                named = j;
                namedNames = scratch;
            }
            last = j;
            lastNames.swap(scratch);
        }
        const int chosen = candidates >= 2 ? named : last;
        if (chosen < 0 || used[static_cast<size_t>(chosen)]) return 0;
        used[static_cast<size_t>(chosen)] = true;
        for (const auto& pair : chosen == named ? namedNames : lastNames) names[pair.first] = pair.second;
        names[x.name()] = b.child(chosen)->name();
    }
    for (bool u : used)
        if (!u) return 0;
    return 1;
}

int KaMatchModels(const KaGraphicModel& a, const KaLockedMapping& mapA, const KaGraphicModel& b,
                  const KaLockedMapping& mapB, std::map<KtStr, KtStr>* names, bool ignoreMappedPositions) {
    const KaGenericBody* rootA = RootOf(a);
    const KaGenericBody* rootB = RootOf(b);
    if (!rootA || !rootB) return 0;
    if (!KaSameOrientation(*rootA, *rootB) || !KaSamePosition(*rootA, *rootB)) return 0;
    std::map<KtStr, KtStr> local;
    local[rootA->name()] = rootB->name();
    if (!KaMatchBodyTrees(*rootA, *rootB, mapA, mapB, local, ignoreMappedPositions)) return 0;
    if (names) names->swap(local);
    return 1;
}
