// modelops/KaFlexGrid.h
//
// The uniform grids of vertex flexing, of cubic cells whose edge is the
// tolerance. A cell's key is each coordinate divided by the tolerance, plus
// 0.5, truncated toward zero (so -0.7 and +0.4 tolerances share key 0);
// keys order x first, then y, then z. The joint grid holds, per cell and
// per body id, the model positions of the vertices there; the connectivity
// grid of one body holds, per cell, its vertices and the cells that share a
// polygon edge or a strip triangle with it. Used only inside modelops/.
//
// The callers check first that every coordinate fits a key
// (KaFitsGridKey): a key that does not fit an int is not computed. Nothing
// here fails or reports.
#pragma once

#include <cstddef>
#include <map>
#include <unordered_map>
#include <vector>

#include "model/KaBody.h"
#include "model/KaGenericBody.h"
#include "model/KaGraphicModel.h"
#include "model/KaVertex.h"

struct KaGridKey {
    int x, y, z;
};

struct KaGridKeyLess {
    bool operator()(const KaGridKey& a, const KaGridKey& b) const {
        if (a.x != b.x) return a.x < b.x;
        if (a.y != b.y) return a.y < b.y;
        return a.z < b.z;
    }
};

// Whether the coordinate's key, and its neighbours' one further on, fit
// an int.
bool KaFitsGridKey(float coordinate, float tolerance);
// Whether every vertex point of the body's polygons, textured polygons and
// both mesh kinds (its own lists) fits a key.
bool KaBodyFitsGridKeys(const KaBody& body, float tolerance);
KaGridKey KaGridKeyOf(float x, float y, float z, float tolerance);

// A vertex of the joint grid (not owned) with its body and its model
// position, which the search may move; the vertex itself never moves.
struct KaFlexRecord {
    KaVertex* vertex;
    int bodyId;
    float x, y, z;
};

typedef std::map<int, std::vector<KaFlexRecord>> KaFlexCell;
typedef std::map<KaGridKey, KaFlexCell, KaGridKeyLess> KaFlexGrid;

// The records of the vertices of the body's polygons, textured polygons
// and both mesh kinds (model-wide lists, in that order), at their model
// positions, then the same for its descendants in child order. False, with
// the grid left part filled, at the first position that does not fit a key.
bool KaAddBodyToFlexGrid(KaFlexGrid& grid, KaGraphicModel& model, const KaGenericBody* body, float tolerance);
// The records of one element's vertices under the body's world matrix;
// false as KaAddBodyToFlexGrid.
bool KaAddVerticesToFlexGrid(KaFlexGrid& grid, KtArray<KaVertex>& vertices, int bodyId, const float* world,
                             float tolerance);

struct KaLinkCell {
    int flexed = 0;
    // A vertex may be listed more than once.
    std::vector<KaVertex*> vertices;
    // Each neighbour once, in the order first linked; may hold the cell.
    std::vector<KaLinkCell*> neighbours;
};

struct KaGridKeyHash {
    std::size_t operator()(const KaGridKey& k) const {
        return (static_cast<std::size_t>(static_cast<unsigned>(k.x)) * 73856093u) ^
               (static_cast<std::size_t>(static_cast<unsigned>(k.y)) * 19349663u) ^
               (static_cast<std::size_t>(static_cast<unsigned>(k.z)) * 83492791u);
    }
};

struct KaGridKeyEqual {
    bool operator()(const KaGridKey& a, const KaGridKey& b) const {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }
};

// Hashed rather than ordered: what spreading gives a vertex does not hang
// on the order of the cells (only vertices without effects change, and
// only the effects of vertices that had some before are read), and a
// body's grid then stays as fast to fill at a million vertices as at a
// thousand.
typedef std::unordered_map<KaGridKey, KaLinkCell, KaGridKeyHash, KaGridKeyEqual> KaLinkGrid;

// The body's polygons (each vertex's cell linked to the one before it,
// vertex 0's to the last's), then its textured polygons.
void KaLinkPolygonCells(KaLinkGrid& grid, const KaBody& body, float tolerance);
// The body's triangle meshes of three vertices or more, then its textured
// ones: the three cells of each strip triangle linked pairwise.
void KaLinkStripCells(KaLinkGrid& grid, const KaBody& body, float tolerance);
