/*
 * Sorts vertices into tolerance-sized cells along two separate paths. KaAddBodyToFlexGrid walks a
 * subtree and files each vertex under its model position, testing each point just before its key
 * is computed. The two linking functions file one body's vertices under their stored coordinates
 * and connect the cells that its polygons and strips join; they test nothing, so
 * KaBodyFitsGridKeys has to pass first. Both grids keep plain pointers to the vertices, so the
 * vertex arrays must stay in place while a grid is in use.
 */
#include "modelops/KaFlexGrid.h"

#include <cmath>
#include <unordered_map>

#include "model/KaPolygon.h"
#include "model/KaTexturedPolygon.h"
#include "model/KaTexturedTriangleMesh.h"
#include "model/KaTriangleMesh.h"
#include "modelops/KaBodyWalk.h"
#include "toolkit/geometry/KtMatrix.h"

namespace {

// The cast truncates toward zero, so key 0 takes everything from -1.5 to 0.5 tolerances, twice the
// width of other keys. A value outside int makes the cast undefined, hence the range tests
// beforehand.
int KeyPart(float coordinate, float tolerance) { return static_cast<int>(coordinate / tolerance + 0.5f); }

// The vertex arrays of one body's elements: its polygons, textured
// polygons, meshes and textured meshes, each kind in model-wide list order.
typedef std::unordered_map<int, std::vector<KtArray<KaVertex>*>> ArraysByBody;

template <class T>
void GroupList(ArraysByBody& arrays, const std::vector<T*>& list) {
    for (T* element : list) {
        if (element) arrays[element->bodyId].push_back(&element->vertices);
    }
}

// Creates the cell when the key is new. References and pointers to unordered_map elements survive
// a rehash, so cells can point at each other while the grid still grows.
KaLinkCell& CellOf(KaLinkGrid& grid, const KaVertex& v, float tolerance) {
    return grid[KaGridKeyOf(v.x, v.y, v.z, tolerance)];
}

// When a and b are the same cell it becomes its own neighbour, once, because the second add finds
// the first entry.
void Link(KaLinkCell& a, KaLinkCell& b) {
    const auto add = [](KaLinkCell& from, KaLinkCell* to) {
        for (KaLinkCell* n : from.neighbours)
            if (n == to) return;
        from.neighbours.push_back(to);
    };
    add(a, &b);
    add(b, &a);
}

template <class T>
void LinkPolygons(KaLinkGrid& grid, const KaBodyElementList<T>& list, float tolerance) {
    for (int p = 0; p < list.count(); ++p) {
        KtArray<KaVertex>& v = list[p]->vertices;
        const int n = v.count();
        for (int i = 0; i < n; ++i) {
            KaLinkCell& cell = CellOf(grid, v[i], tolerance);
            cell.vertices.push_back(&v[i]);
            // Vertex 0 links back to the last vertex, which closes the ring; a polygon of one
            // vertex links its cell to itself.
            Link(cell, CellOf(grid, v[i == 0 ? n - 1 : i - 1], tolerance));
        }
    }
}

template <class T>
void LinkStrips(KaLinkGrid& grid, const KaBodyElementList<T>& list, float tolerance) {
    for (int m = 0; m < list.count(); ++m) {
        T& mesh = *list[m];
        KtArray<KaVertex>& v = mesh.vertices;
        if (v.count() < 3) continue;
        // `pair` holds the two vertices that the next triangle shares with this one, and `s` is
        // the slot due for replacement.
        int pair[2] = {0, 1};
        int s = 0;
        for (int c = 2; c < v.count(); ++c) {
            const int corners[3] = {pair[0], pair[1], c};
            KaLinkCell* cells[3];
            for (int k = 0; k < 3; ++k) {
                cells[k] = &CellOf(grid, v[corners[k]], tolerance);
                cells[k]->vertices.push_back(&v[corners[k]]);
            }
            Link(*cells[0], *cells[1]);
            Link(*cells[1], *cells[2]);
            Link(*cells[0], *cells[2]);
            // The flag at c acts only after triangle c is linked. Without flags the triangles are
            // 0 1 2, then 2 1 3; a flag at c = 2 replaces slot 1 instead, so the next one is 0 2
            // 3. Missing flags count as 0.
            const int swap = c < mesh.swapFlags.count() ? mesh.swapFlags[c] : 0;
            const int k = swap == 0 ? s : 1 - s;
            pair[k] = c;
            s = 1 - k;
        }
    }
}

bool PointFits(float x, float y, float z, float tolerance) {
    return KaFitsGridKey(x, tolerance) && KaFitsGridKey(y, tolerance) && KaFitsGridKey(z, tolerance);
}

template <class T>
bool ListFits(const KaBodyElementList<T>& list, float tolerance) {
    for (int e = 0; e < list.count(); ++e) {
        const KtArray<KaVertex>& v = list[e]->vertices;
        for (int i = 0; i < v.count(); ++i)
            if (!PointFits(v[i].x, v[i].y, v[i].z, tolerance)) return false;
    }
    return true;
}

}  // namespace

bool KaBodyFitsGridKeys(const KaBody& body, float tolerance) {
    return ListFits(body.polygons(), tolerance) && ListFits(body.texturedPolygons(), tolerance) &&
           ListFits(body.triangleMeshes(), tolerance) && ListFits(body.texturedTriangleMeshes(), tolerance);
}

bool KaFitsGridKey(float coordinate, float tolerance) {
    // This is the same float expression as in KeyPart, so the value tested is the one later cast.
    // NaN and infinity, as from a zero tolerance, are refused.
    const double v = static_cast<double>(coordinate / tolerance + 0.5f);
    // One less than the int range at each end, for the neighbour key.
    return std::isfinite(v) && v > -2147483000.0 && v < 2147483000.0;
}

KaGridKey KaGridKeyOf(float x, float y, float z, float tolerance) {
    return KaGridKey{KeyPart(x, tolerance), KeyPart(y, tolerance), KeyPart(z, tolerance)};
}

bool KaAddBodyToFlexGrid(KaFlexGrid& grid, KaGraphicModel& model, const KaGenericBody* body,
                         float tolerance) {
    bool fits = true;
    // One pass over the lists instead of one per body.
    ArraysByBody arrays;
    GroupList(arrays, model.polygons);
    GroupList(arrays, model.texturedPolygons);
    GroupList(arrays, model.triangleMeshes);
    GroupList(arrays, model.texturedTriangleMeshes);
    const int limit = model.bodies.count() + 1;
    KaWalkSubtree(body, [&](const KaGenericBody& b, const KaGenericBody*) {
        // The world matrix up to the topmost ancestor; a chain of parents
        // that comes round is cut after as many steps as there are slots.
        float world[16], own[16];
        KtMat4Copy(world, KtMat4Identity);
        int steps = 0;
        // Each ancestor multiplies on the right, so a point passes through the body's own matrix
        // first and the topmost ancestor's last.
        for (const KaGenericBody* up = &b; up && steps < limit; up = up->parent(), ++steps) {
            up->getMatrix(own);
            KtMat4Mult(world, world, own);
        }
        const auto found = arrays.find(b.id());
        if (found == arrays.end()) return;
        // A misfit does not stop the walk; `fits` only keeps further vertices from being added.
        for (KtArray<KaVertex>* vertices : found->second)
            if (fits && !KaAddVerticesToFlexGrid(grid, *vertices, b.id(), world, tolerance)) fits = false;
    });
    return fits;
}

bool KaAddVerticesToFlexGrid(KaFlexGrid& grid, KtArray<KaVertex>& vertices, int bodyId, const float* world,
                             float tolerance) {
    for (int i = 0; i < vertices.count(); ++i) {
        KaVertex& v = vertices[i];
        const float p[3] = {v.x, v.y, v.z};
        float at[3];
        KtMat4TransformPoint(at, p, world);
        // Has to precede the key computation. Records of earlier vertices stay in the grid on
        // failure.
        if (!PointFits(at[0], at[1], at[2], tolerance)) return false;
        grid[KaGridKeyOf(at[0], at[1], at[2], tolerance)][bodyId].push_back(
            KaFlexRecord{&v, bodyId, at[0], at[1], at[2]});
    }
    return true;
}

void KaLinkPolygonCells(KaLinkGrid& grid, const KaBody& body, float tolerance) {
    LinkPolygons(grid, body.polygons(), tolerance);
    LinkPolygons(grid, body.texturedPolygons(), tolerance);
}

void KaLinkStripCells(KaLinkGrid& grid, const KaBody& body, float tolerance) {
    LinkStrips(grid, body.triangleMeshes(), tolerance);
    LinkStrips(grid, body.texturedTriangleMeshes(), tolerance);
}
