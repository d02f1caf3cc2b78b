#include "modelops/KaMatchModels.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bodymap/KaBodyMapWrapper.h"
#include "bodymap/KaUnlockedBodyMap.h"
#include "model/KaBodyCycle.h"
#include "toolkit/core/KtStatus.h"

namespace {

constexpr double kPlacementTolerance = 0.001;
const char kOnCycle[] = "Body %s is its own ancestor.";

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

// Whether a child of `body` or a descendant of one, through the child
// links, has a body map that moves it. A body met again while its own
// subtree is searched (links that come round) is not searched twice; the
// answer found below such a cut may miss what the body met again reaches,
// so `memo` keeps only answers that no cut can change, and `cut` tells the
// caller that one was made.
bool HasMappedBelow(const KaGenericBody& body, const KaMapping& mapping, KaBodyPath& path,
                    std::unordered_map<const KaGenericBody*, bool>* memo, bool& cut) {
    if (memo) {
        const auto found = memo->find(&body);
        if (found != memo->end()) return found->second;
    }
    const KaBodyPathStep step(path, body);
    if (!step.entered()) {
        cut = true;
        return false;
    }
    bool mapped = false;
    bool cutBelow = false;
    for (int i = 0; i < body.numChildren() && !mapped; ++i) {
        const KaGenericBody* child = body.child(i);
        mapped =
            Moves(BodyMapOf(mapping, child->id())) || HasMappedBelow(*child, mapping, path, memo, cutBelow);
    }
    if (memo && (mapped || !cutBelow)) (*memo)[&body] = mapped;
    if (cutBelow) cut = true;
    return mapped;
}

void CollectTopMapped(KtList<KaGenericBody*>& out, const KaGenericBody& body, const KaMapping& mapping,
                      KaBodyPath& path) {
    const KaBodyPathStep step(path, body);
    if (!step.entered()) return;
    for (int i = 0; i < body.numChildren(); ++i) {
        KaGenericBody* child = body.child(i);
        if (Moves(BodyMapOf(mapping, child->id())))
            out.append(child);
        else
            CollectTopMapped(out, *child, mapping, path);
    }
}

// What one match of two trees shares across its pairs: the mappings, the
// flag, whether each body has a mapped descendant (asked again at every
// level above it), and the first body met again below itself.
struct MatchWalk {
    const KaLockedMapping& mapA;
    const KaLockedMapping& mapB;
    bool ignoreMappedPositions;
    std::unordered_map<const KaGenericBody*, bool> mappedBelowA, mappedBelowB;
    // The searches for mapped bodies, and the pairs being matched.
    KaBodyPath pathA, pathB, pairsA, pairsB;
    const KaGenericBody* onCycle = nullptr;

    bool mappedBelow(const KaGenericBody& body, bool sideA) {
        bool cut = false;
        return sideA ? HasMappedBelow(body, mapA, pathA, &mappedBelowA, cut)
                     : HasMappedBelow(body, mapB, pathB, &mappedBelowB, cut);
    }
};

std::string NameKey(const KtStr& name) { return name.isNull() ? std::string() : std::string(name.c_str()); }

// The children of one body by where they stand: cubic cells twice the
// placement tolerance wide, so that two positions within the tolerance lie
// in the same cell or in neighbouring ones whatever the rounding of the
// difference and of the division. A position with a coordinate that is not
// finite or too large for an exact cell number (where a difference may
// even come out NaN, which no test of the tolerance refuses) is kept aside
// and offered to every body.
class PlacementGrid {
public:
    explicit PlacementGrid(const KaGenericBody& body) {
        for (int j = 0; j < body.numChildren(); ++j) {
            Cell cell;
            if (CellOf(*body.child(j), cell))
                m_cells[cell].push_back(j);
            else
                m_loose.push_back(j);
        }
    }

    // The children that may stand where x stands, ascending; false when x's
    // position has no cell, so that every child may.
    bool near(const KaGenericBody& x, std::vector<int>& out) const {
        out.clear();
        Cell centre;
        if (!CellOf(x, centre)) return false;
        out = m_loose;
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy)
                for (long long dz = -1; dz <= 1; ++dz) {
                    const auto found = m_cells.find(Cell{centre.x + dx, centre.y + dy, centre.z + dz});
                    if (found != m_cells.end())
                        out.insert(out.end(), found->second.begin(), found->second.end());
                }
        std::sort(out.begin(), out.end());
        return true;
    }

private:
    struct Cell {
        long long x, y, z;
        bool operator==(const Cell& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    struct CellHash {
        size_t operator()(const Cell& c) const {
            return std::hash<long long>()(c.x) ^ (std::hash<long long>()(c.y) * 0x9E3779B97F4A7C15ull) ^
                   (std::hash<long long>()(c.z) * 0xC2B2AE3D27D4EB4Full);
        }
    };

    // Up to this the cell number is exact to a small part of a cell;
    // beyond it floats lie far more than the tolerance apart, and the few
    // positions there are simply always tried.
    static constexpr double kLargest = 1e9;
    static constexpr double kCellSize = 2 * kPlacementTolerance;

    static bool CellOf(const KaGenericBody& body, Cell& cell) {
        float m[16];
        body.getMatrix(m);
        long long k[3];
        for (int axis = 0; axis < 3; ++axis) {
            const double v = m[12 + axis];
            if (!(std::fabs(v) <= kLargest)) return false;
            k[axis] = static_cast<long long>(std::floor(v / kCellSize));
        }
        cell = Cell{k[0], k[1], k[2]};
        return true;
    }

    std::unordered_map<Cell, std::vector<int>, CellHash> m_cells;
    std::vector<int> m_loose;
};

int MatchTrees(MatchWalk& walk, const KaGenericBody& a, const KaGenericBody& b,
               std::map<KtStr, KtStr>& names);

// Whether y can stand for x (the four tests of a candidate); `scratch`
// receives the pairs below them.
bool Candidate(MatchWalk& walk, const KaGenericBody& x, const KaGenericBody& y, bool positionFree,
               std::map<KtStr, KtStr>& scratch) {
    const KaUnlockedBodyMap* mx = BodyMapOf(walk.mapA, x.id());
    if (!SameBodyMaps(mx, BodyMapOf(walk.mapB, y.id()), walk.mapA, walk.mapB)) return false;
    if (!KaSameOrientation(x, y)) return false;
    if (!positionFree && !KaSamePosition(x, y)) return false;
    return MatchTrees(walk, x, y, scratch) != 0;
}

// Each candidate is matched into a map of its own, so that the pairs below a
// candidate that is finally not chosen never reach the result: only the
// chosen partner's pairs are kept. A candidate named like x is chosen
// whatever else fits, so the namesakes are tried first and the others only
// when none of them fits; of those, a second fitting one already fails the
// match. Alike siblings with their names therefore cost one comparison
// each, not one per pair. Where x's position decides, only the children
// standing near it are tried, in child order: the others would fail the
// position test before anything below them is compared, so the same
// partner is found, and the same failure, without trying every sibling.
int MatchTrees(MatchWalk& walk, const KaGenericBody& a, const KaGenericBody& b,
               std::map<KtStr, KtStr>& names) {
    const KaBodyPathStep stepA(walk.pairsA, a), stepB(walk.pairsB, b);
    if (!stepA.entered() || !stepB.entered()) {
        if (!walk.onCycle) walk.onCycle = stepA.entered() ? &b : &a;
        return 0;
    }
    if (!walk.mappedBelow(a, true) && !walk.mappedBelow(b, false)) return 1;
    const int count = a.numChildren();
    if (count != b.numChildren()) return 0;
    if (count == 0) return 1;
    std::unordered_map<std::string, std::vector<int>> byName;
    for (int j = 0; j < count; ++j) byName[NameKey(b.child(j)->name())].push_back(j);
    std::unique_ptr<PlacementGrid> grid;
    std::vector<int> near;
    std::vector<bool> used(static_cast<size_t>(count), false);
    for (int i = 0; i < count; ++i) {
        const KaGenericBody& x = *a.child(i);
        const KaUnlockedBodyMap* mx = BodyMapOf(walk.mapA, x.id());
        const bool positionFree = walk.ignoreMappedPositions && mx && mx->hasTranslation();
        int chosen = -1;
        std::map<KtStr, KtStr> chosenNames;
        // Takes child j of b when it fits x; false when the match fails: a
        // second fitting child (two namesakes, or two without x's name), or
        // a walk that came round.
        auto consider = [&](int j) {
            std::map<KtStr, KtStr> scratch;
            if (!Candidate(walk, x, *b.child(j), positionFree, scratch)) return !walk.onCycle;
            if (chosen >= 0) return false;
            chosen = j;
            chosenNames.swap(scratch);
            return true;
        };
        const auto namesakes = byName.find(NameKey(x.name()));
        if (namesakes != byName.end())
            for (int j : namesakes->second)
                if (b.child(j)->name() == x.name() && !consider(j)) return 0;
        if (chosen < 0) {
            if (!positionFree && !grid) grid.reset(new PlacementGrid(b));
            if (!positionFree && grid->near(x, near)) {
                for (int j : near)
                    if (!(b.child(j)->name() == x.name()) && !consider(j)) return 0;
            } else {
                for (int j = 0; j < count; ++j)
                    if (!(b.child(j)->name() == x.name()) && !consider(j)) return 0;
            }
        }
        if (chosen < 0 || used[static_cast<size_t>(chosen)]) return 0;
        used[static_cast<size_t>(chosen)] = true;
        for (const auto& pair : chosenNames) names[pair.first] = pair.second;
        names[x.name()] = b.child(chosen)->name();
    }
    for (bool u : used)
        if (!u) return 0;
    return 1;
}

const char* Text(const KtStr& s) { return s.isNull() ? "" : s.c_str(); }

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
    KaBodyPath path;
    bool cut = false;
    return HasMappedBelow(body, mapping, path, nullptr, cut);
}

void KaCollectTopMappedBodies(KtList<KaGenericBody*>& out, const KaGenericBody& body,
                              const KaMapping& mapping) {
    KaBodyPath path;
    CollectTopMapped(out, body, mapping, path);
}

void KaCollectTopMappedBodies(KtList<KaGenericBody*>& out, const KaGraphicModel& model,
                              const KaMapping& mapping) {
    if (const KaGenericBody* root = RootOf(model)) KaCollectTopMappedBodies(out, *root, mapping);
}

int KaMatchBodyTrees(const KaGenericBody& a, const KaGenericBody& b, const KaLockedMapping& mapA,
                     const KaLockedMapping& mapB, std::map<KtStr, KtStr>& names, bool ignoreMappedPositions) {
    MatchWalk walk{mapA, mapB, ignoreMappedPositions, {}, {}, {}, {}, {}, {}, nullptr};
    const int matched = MatchTrees(walk, a, b, names);
    if (walk.onCycle) KtAddError(kOnCycle, Text(walk.onCycle->name()));
    return matched;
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
