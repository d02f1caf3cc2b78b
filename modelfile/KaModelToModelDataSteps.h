// modelfile/KaModelToModelDataSteps.h
//
// The steps of the conversion of a runtime model to model data
// (modelfile/KaModelToModelData.h), for a caller that builds model data
// piece by piece: each appends its records (the bodies, the materials, a
// body's vertex set and its geometry), numbering by the vertex index of a
// body, the texture-coordinate table and the material-id list. Called on
// their own, the steps name the bodies and materials as the whole
// conversion would (writable and unique), worked out from the model at
// each call. Defined in KaModelToModelData.cpp. Nothing here fails;
// KaAddMDBodies warns of the bodies the root does not reach.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "model/KaTextureCoords.h"
#include "modelfile/KaModelData.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/core/KtStr.h"

class KaBody;
class KaGenericBody;
class KaGraphicModel;
class KaVertex;
template <int N>
class KaMDFloatKeyTable;

// The elements of a body, in the order the vertex index visits them.
enum KaMDElementKind {
    kKaMDPolygons,
    kKaMDTexturedPolygons,
    kKaMDMeshes,
    kKaMDTexturedMeshes,
    kKaMDLines,
    kKaMDElementKinds
};

// One number per written vertex of a body. While it walks the body it also
// keeps, for every element, its material and the number each of its
// vertices is written as, so that the geometry is numbered without a second
// lookup and without a second visit of the elements.
class KaBodyVertexIndex {
public:
    // What the walk kept of elements of one kind that follow each other
    // with the same material and number of vertices: `elements` of them,
    // each of `count` numbers (none for a mesh of fewer than 3 vertices).
    // A mesh of one material is a single run.
    struct Run {
        int count;
        int materialId;
        int elements;
    };

    // The index of the body, by a lookup of positions of its own.
    explicit KaBodyVertexIndex(const KaBody& body);
    // The conversion's own: `positions` is the lookup of positions while
    // the index is made; it is emptied first and may serve the next body's
    // index after, so that this index takes no further vertices.
    KaBodyVertexIndex(const KaBody& body, KaMDFloatKeyTable<3>& positions);
    ~KaBodyVertexIndex();
    KaBodyVertexIndex(const KaBodyVertexIndex&) = delete;
    KaBodyVertexIndex& operator=(const KaBodyVertexIndex&) = delete;

    // The vertex's 0-based number: that of the first vertex of its position
    // while equal vertices are merged (KaMergeEqualVertices), else one of
    // its own.
    int addVertex(const KaVertex& vertex);
    // The number of the vertex's position: that of the first vertex given
    // it (a vertex with a NaN, whose position matches none, has the number
    // given that very vertex); -1 when the index has none. With equal
    // vertices not merged, the number the geometry gives the vertex.
    int find(const KaVertex& vertex) const;

    // Calls f(run, numbers) for each run of a kind in order: `numbers` are
    // those each vertex of its first element is written as, in the
    // element's order, those of the next elements following.
    template <class F>
    void forEachRun(KaMDElementKind kind, F f) const {
        const int* numbers = m_found.data() + m_kindStarts[kind];
        for (const Run& run : m_runs[kind]) {
            f(run, numbers);
            numbers += static_cast<size_t>(run.count) * static_cast<size_t>(run.elements);
        }
    }
    // Calls f(i, count, materialId, numbers) for each element i of a kind
    // in order.
    template <class F>
    void forEachElement(KaMDElementKind kind, F f) const {
        int i = 0;
        forEachRun(kind, [&](const Run& run, const int* numbers) {
            for (int e = 0; e < run.elements; ++e, ++i, numbers += run.count)
                f(i, run.count, run.materialId, numbers);
        });
    }

    // The number whose effects are those of vertex v (0-based, of
    // `vertices`), the number the geometry gives that vertex; -1 when the
    // entry repeats a vertex met before, whose effects are given already.
    int effectsNumber(int v) const { return m_effectsNumbers.empty() ? v : m_effectsNumbers[v]; }

    // The first vertex met with each number, in number order; they belong
    // to the model, which outlives the index.
    std::vector<const KaVertex*> vertices;

private:
    void build(const KaBody& body);
    int addVertex(const KaVertex& vertex, uint64_t hash, bool firstVisit);
    int addUnmatched(const KaVertex& vertex);
    void hashAhead(const KtDArray<KaVertex>& list, std::vector<uint64_t>& hashes) const;
    void note(KaMDElementKind kind, int count, int materialId);
    template <class List>
    void addAll(KaMDElementKind kind, const List& list);
    template <class List>
    void addMeshes(KaMDElementKind kind, const List& list);

    // Held only when no lookup was given.
    std::unique_ptr<KaMDFloatKeyTable<3>> m_ownPositions;
    KaMDFloatKeyTable<3>& m_positions;
    // For find on an index made with a lookup not its own: made from
    // `vertices` at the first call.
    mutable std::unique_ptr<KaMDFloatKeyTable<3>> m_findPositions;
    // A vertex with a NaN is known by itself: the element's own vertex.
    std::map<const KaVertex*, int> m_unmatched;
    std::vector<int> m_found;
    std::vector<Run> m_runs[kKaMDElementKinds];
    // Where each kind's numbers start.
    size_t m_kindStarts[kKaMDElementKinds] = {};
    // Kept while equal vertices are not merged (see effectsNumber); empty
    // while they are, when every vertex's number is its own.
    std::vector<int> m_effectsNumbers;
};

// The texture coordinates of a geometry, each value once (a NaN every
// time), in number order.
class KaMDTextureCoordsTable {
public:
    KaMDTextureCoordsTable();
    ~KaMDTextureCoordsTable();
    KaMDTextureCoordsTable(const KaMDTextureCoordsTable&) = delete;
    KaMDTextureCoordsTable& operator=(const KaMDTextureCoordsTable&) = delete;

    KtDArray<KaTextureCoords> coords;

private:
    friend int KaAddUniqueTextureCoords(const KaTextureCoords& uv, KaMDTextureCoordsTable& table);
    std::unique_ptr<KaMDFloatKeyTable<2>> m_numbers;
};

// The 0-based number of the pair in the table, appended when new.
int KaAddUniqueTextureCoords(const KaTextureCoords& uv, KaMDTextureCoordsTable& table);

// The material ids of a body, each once, in order of first use.
struct KaMDMaterialIdList {
    std::vector<int> ids;
    std::unordered_map<int, int> numbers;
};

// The id's 0-based number in the list, appended when new.
int KaAddUniqueMaterialId(int id, KaMDMaterialIdList& list);

// Fills the list with the material ids of the body's bones, polygons,
// textured polygons, triangle meshes, textured triangle meshes and lines,
// in that order (a mesh of fewer than 3 vertices is not written and names
// none). With the body's vertex index given, its runs stand for the
// elements, which then are not visited again.
void KaCollectBodyMaterialIds(const KaBody& body, KaMDMaterialIdList& list,
                              const KaBodyVertexIndex* index = nullptr);

// Appends the body records of the model: each subtree below the root depth
// first, then each body the root does not reach, below GLOBAL with the
// warning "Body \"<name>\" is not below the root; it is written below
// GLOBAL.".
void KaAddMDBodies(KaModelData& data, const KaGraphicModel& model);
// Appends the record of `top`, then its children's, recursively, each
// once; `top` is written below GLOBAL when its parent is the root or
// missing. The bodies are named in the order of the walk, `top`'s parent
// first.
void KaAddMDBodySubtree(KaModelData& data, const KaGenericBody& top);
// Appends one body record, naming GLOBAL as its parent when that is the
// root or missing.
void KaAddMDBody(KaModelData& data, const KaGenericBody& body);

// Appends a record for every material of the model, in list order.
void KaAddMDMaterials(KaModelData& data, const KaGraphicModel& model);

// Appends the body's vertex set: its coordinates by the index, its FLEX
// weights (ascending in the id of the body they flex toward; toward no
// body, dropped, with the warning of KaModelToModelData for the root) and
// one BLEND record per blend effect.
void KaAddMDVertices(KaModelData& data, const KaGraphicModel& model, const KaBody& body,
                     const KaBodyVertexIndex& index);
// Appends the body's geometry record (`index` null: the body has bones
// only), and the default material when a group is drawn with it and the
// data has none.
void KaAddMDGeometry(KaModelData& data, const KaGraphicModel& model, const KaBody& body,
                     const KaBodyVertexIndex* index);
