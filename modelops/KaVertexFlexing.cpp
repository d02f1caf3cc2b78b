/*
 * Ties vertices of different bodies that lie at the same spot, and fades such ties out over a
 * body, by adding flex and flex2 effects. KaFlexCoincidentVertices sorts vertex records into grid
 * cells, pulls close records together until a pass finds no pair, then lets Tie add the effects.
 * KaSpreadFlexEffects runs KaSpreadBodyFlexEffects over the chosen bodies, where vertices without
 * effects take an average from their neighbour cells. Both store their tolerance in
 * KaFlexTolerance, which a direct call to KaSpreadBodyFlexEffects then works with.
 */
#include "modelops/KaVertexFlexing.h"

#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "model/KaPolygon.h"
#include "model/KaTexturedPolygon.h"
#include "model/KaTexturedTriangleMesh.h"
#include "model/KaTriangleMesh.h"
#include "modelops/KaFlexGrid.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"

float KaFlexTolerance = 0.001f;

namespace {

const char kInvalidTolerance[] = "Unable to flex vertices, invalid tolerance.";
const char kTooLarge[] = "Unable to flex vertices, a coordinate is too large for the tolerance.";
const char kTooHigh[] = "Unable to flex vertices, tolerance is too high.";
const char kUnflexed[] = "%d close pairs unflexed, the tolerance is too high.";

// Keys are defined only for a finite tolerance above 0.
bool CheckTolerance(float tolerance) {
    if (std::isfinite(tolerance) && tolerance > 0.0f) return true;
    KtAddError(kInvalidTolerance);
    return false;
}

std::set<int> IdSet(const KtList<int>& ids) {
    std::set<int> set;
    for (KtListIterator<int> it(ids); !it.atEnd(); it.next()) set.insert(*it.data());
    return set;
}

bool IsFlexed(const KaVertex& v) {
    for (int i = 0; i < v.effects.count(); ++i) {
        const int type = v.effects[i]->type;
        if (type == Ka_VertexEffect::kFlex || type == Ka_VertexEffect::kFlex2) return true;
    }
    return false;
}

template <class T>
int ListVertexCount(const KaBodyElementList<T>& list) {
    int n = 0;
    for (int i = 0; i < list.count(); ++i) n += list[i]->vertices.count();
    return n;
}

// The vertices of the body's polygons and meshes: no more cells than that.
int BodyVertexCount(const KaBody& body) {
    return ListVertexCount(body.polygons()) + ListVertexCount(body.texturedPolygons()) +
           ListVertexCount(body.triangleMeshes()) + ListVertexCount(body.texturedTriangleMeshes());
}

// One search pass: each record of a neighbour cell with a larger or equal
// key within the tolerance of a record of the cell takes its position.
int MovePairs(KaFlexGrid& grid, float tolerance) {
    int count = 0;
    for (auto& [key, cell] : grid) {
        for (int dx = 0; dx <= 1; ++dx)
            for (int dy = 0; dy <= 1; ++dy)
                for (int dz = 0; dz <= 1; ++dz) {
                    // The cell itself is skipped because records that share a key already count as
                    // coincident in Tie.
                    if (dx == 0 && dy == 0 && dz == 0) continue;
                    const auto found = grid.find(KaGridKey{key.x + dx, key.y + dy, key.z + dz});
                    if (found == grid.end()) continue;
                    for (auto& entry : cell)
                        for (const KaFlexRecord& r : entry.second)
                            for (auto& other : found->second)
                                for (KaFlexRecord& q : other.second) {
                                    const float ex = q.x - r.x, ey = q.y - r.y, ez = q.z - r.z;
                                    if (std::sqrt(ex * ex + ey * ey + ez * ez) > tolerance) continue;
                                    q.x = r.x;
                                    q.y = r.y;
                                    q.z = r.z;
                                    ++count;
                                }
                }
    }
    return count;
}

// The records at their current positions, in the old grid's order.
KaFlexGrid Rebuilt(const KaFlexGrid& grid, float tolerance) {
    KaFlexGrid next;
    for (const auto& cell : grid)
        for (const auto& entry : cell.second)
            for (const KaFlexRecord& r : entry.second)
                next[KaGridKeyOf(r.x, r.y, r.z, tolerance)][r.bodyId].push_back(r);
    return next;
}

void Tie(KaGraphicModel& model, const KaFlexGrid& grid, const std::set<int>& flexIds) {
    for (const auto& [key, cell] : grid) {
        if (cell.size() < 2) continue;
        // The vertex's own body keeps one share: with three bodies in a cell, each of the two
        // others pulls by 1/3 and 1/3 stays with its own motion. A body skipped below for having
        // no parent still counts in the size.
        const float weight = 1.0f / static_cast<float>(cell.size());
        for (const auto& [b, records] : cell) {
            const KaBody* body = b >= 0 && b < model.bodies.count() ? model.bodies[b] : nullptr;
            const KaGenericBody* parent = body ? body->parent() : nullptr;
            // The root has no parent to weigh a flex against.
            if (!parent) continue;
            const int parentId = parent->id();
            for (const KaFlexRecord& r : records) {
                bool cleared = false;
                for (const auto& other : cell) {
                    const int o = other.first;
                    if (o == b) continue;
                    // One listed partner is enough: with only body 3 listed and bodies 3, 5 and 8
                    // in the cell, 3 is tied to both others, but 5 and 8 only to 3, still at
                    // weight 1/3.
                    if (!flexIds.empty() && !flexIds.count(o) && !flexIds.count(b)) continue;
                    // Old effects of every kind go only once a tie is certain, so a vertex that
                    // gets none keeps what it had.
                    if (!cleared) {
                        r.vertex->effects.clear();
                        cleared = true;
                    }
                    KaAddFlexEffect(*r.vertex, o, parentId, weight);
                }
            }
        }
    }
}

}  // namespace

void KaFlexCoincidentVertices(KaGraphicModel& model, KaGenericBody* startBody, const KtList<int>& flexBodyIds,
                              float tolerance) {
    if (!CheckTolerance(tolerance)) return;
    const std::set<int> flexIds = IdSet(flexBodyIds);
    KaFlexGrid grid;
    if (!KaAddBodyToFlexGrid(grid, model, startBody, tolerance)) {
        KtAddError(kTooLarge);
        return;
    }
    KaFlexTolerance = tolerance;
    // Starting at -1, the first count cannot look like a repeat. Counts of 5, 2, 0 give two
    // warnings and then the ties; 5, 5 gives one warning and then the error, with no ties made.
    for (int previous = -1;;) {
        const int count = MovePairs(grid, KaFlexTolerance);
        if (count == 0) break;
        if (count == previous) {
            KtAddError(kTooHigh);
            return;
        }
        KtAddWarning(kUnflexed, count);
        // Moved records are still filed under their old keys, while the next pass and Tie rely on
        // keys that match the positions.
        grid = Rebuilt(grid, KaFlexTolerance);
        previous = count;
    }
    Tie(model, grid, flexIds);
}

void KaSpreadFlexEffects(KaGraphicModel& model, const KtList<int>& flexBodyIds, float tolerance) {
    if (!CheckTolerance(tolerance)) return;
    const std::set<int> flexIds = IdSet(flexBodyIds);
    std::vector<KaBody*> chosen;
    for (int i = 0; i < model.bodies.count(); ++i) {
        KaBody* body = model.bodies[i];
        if (body && body->parent() && (flexIds.empty() || flexIds.count(body->id()))) chosen.push_back(body);
    }
    // Every chosen body is checked before the first one changes, so a coordinate out of range
    // leaves all effects as they were.
    for (const KaBody* body : chosen) {
        if (!KaBodyFitsGridKeys(*body, tolerance)) {
            KtAddError(kTooLarge);
            return;
        }
    }
    KaFlexTolerance = tolerance;
    const KtStatusMark mark;
    for (KaBody* body : chosen) {
        KaSpreadBodyFlexEffects(*body);
        // The call returns nothing, so its errors are noticed through the status; bodies already
        // handled keep their new effects.
        if (mark.errorSince()) return;
    }
}

void KaSpreadBodyFlexEffects(KaBody& body) {
    const KaGenericBody* parent = body.parent();
    if (!parent) return;
    const float tolerance = KaFlexTolerance;
    if (!CheckTolerance(tolerance)) return;
    if (!KaBodyFitsGridKeys(body, tolerance)) {
        KtAddError(kTooLarge);
        return;
    }
    const int parentId = parent->id();
    KaLinkGrid grid;
    grid.reserve(static_cast<std::size_t>(BodyVertexCount(body)));
    KaLinkPolygonCells(grid, body, tolerance);
    KaLinkStripCells(grid, body, tolerance);
    // Marked for all cells before any effect is added, so that effects added below do not turn a
    // cell into a source and one call spreads just one step, whatever the cell order. The first
    // vertex speaks for its cell.
    for (auto& cell : grid)
        cell.second.flexed = !cell.second.vertices.empty() && IsFlexed(*cell.second.vertices[0]) ? 1 : 0;
    for (auto& [key, cell] : grid) {
        for (KaVertex* v : cell.vertices) {
            // Vertices with any effect, flex or not, stay as they are, which also keeps a flexed
            // cell's first vertex unchanged while others read it.
            if (v->effects.count() != 0) continue;
            std::map<int, float> sums;
            for (const KaLinkCell* n : cell.neighbours) {
                if (!n->flexed) continue;
                const KaVertex& first = *n->vertices[0];
                for (int i = 0; i < first.effects.count(); ++i) {
                    const Ka_VertexEffect* e = first.effects[i];
                    // A plain flex names no body, so it is summed under the parent's id.
                    if (e->type == Ka_VertexEffect::kFlex)
                        sums[parentId] += static_cast<const KaVertexFlexEffect*>(e)->weight;
                    else if (e->type == Ka_VertexEffect::kFlex2)
                        sums[static_cast<const KaVertexFlex2Effect*>(e)->bodyId] +=
                            static_cast<const KaVertexFlex2Effect*>(e)->weight;
                }
            }
            // All neighbours divide the sum, flexed or not: one flexed at 0.5 among four gives
            // 0.125. Without a flexed neighbour the sums are empty, so a count of 0 never divides.
            const float k = static_cast<float>(cell.neighbours.size());
            for (const auto& [id, sum] : sums) KaAddFlexEffect(*v, id, parentId, sum / k);
        }
    }
}

void KaAddFlexEffect(KaVertex& vertex, int otherBodyId, int parentId, float weight) {
    // A pull towards the parent needs only a weight; any other body must be named in the effect.
    if (otherBodyId == parentId)
        vertex.addEffect(new KaVertexFlexEffect(weight));
    else
        vertex.addEffect(new KaVertexFlex2Effect(weight, otherBodyId));
}
