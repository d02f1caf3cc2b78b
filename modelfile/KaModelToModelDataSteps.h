// modelfile/KaModelToModelDataSteps.h
//
// The steps of the conversion of a runtime model to model data
// (modelfile/KaModelToModelData.h), each appending its records: the bodies,
// the materials, a body's vertex set and its geometry, with the vertex
// index of a body, the texture-coordinate table and the material-id list
// they number by. Each step takes, after what it converts, the names the
// conversion writes for the model's bodies and materials, which a single
// body cannot tell. Used only inside modelfile/. Defined in
// KaModelToModelData.cpp. Nothing here fails; KaAddMDBodies warns of the
// bodies the root does not reach.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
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

// The names written for the bodies (by id) and the materials (by the id of
// the first material of each id) of one model: each in a form the file
// takes, and unique.
struct KaMDWrittenNames {
    std::unordered_map<int, KtStr> bodies;
    std::unordered_map<int, KtStr> materials;
    // The id whose material is written "default_material", if one is.
    std::optional<int> defaultMaterialId;
};

// Exact lookup of float tuples (positions, texture coordinates) to the
// first number given them: open addressing in a power-of-two table kept at
// most half full. Keys compare with ==, so 0 and -0 are one key and hash
// alike; a key holding a NaN is never offered, as it would match nothing.
template <int N>
class KaMDFloatKeyTable {
public:
    // The number `key` has, or `number` once the key is stored with it.
    int findOrAdd(const float* key, int number) { return findOrAdd(key, Hash(key), number); }
    // The same with the key's Hash, worked out ahead.
    int findOrAdd(const float* key, uint64_t hash, int number) {
        if (m_used.size() >= m_limit) grow();
        Slot& slot = m_slots[slotOf(key, hash)];
        if (slot.number >= 0) return slot.number;
        std::memcpy(slot.key, key, sizeof slot.key);
        slot.number = number;
        m_used.push_back(static_cast<uint32_t>(&slot - m_slots.data()));
        return number;
    }
    // Asks for the memory of the slot of the key of `hash` ahead of its
    // lookup; nothing else changes.
    void prefetch(uint64_t hash) const {
        if (!m_slots.empty()) __builtin_prefetch(&m_slots[static_cast<size_t>(hash >> m_shift)]);
    }
    // Pairs of values are multiplied apart, so that the products of a key
    // are worked out side by side; the table takes the top bits.
    static uint64_t Hash(const float* key) {
        uint64_t h = 0;
        for (int i = 0; i < N; i += 2) {
            uint64_t pair = Bits(key[i]);
            if (i + 1 < N) pair |= static_cast<uint64_t>(Bits(key[i + 1])) << 32;
            h ^= pair * (i == 0 ? 0x9E3779B97F4A7C15ULL : 0xC2B2AE3D27D4EB4FULL);
        }
        h ^= h >> 32;
        return h * 0xBF58476D1CE4E5B9ULL;
    }
    // Empties the table for a new set of about `keys` keys (it grows when
    // they are more), sized for those or for as many as the last set had,
    // whichever is more: like sets of keys in a row then keep one table,
    // warm in the caches, of which only the slots in use are freed, so
    // emptying costs no more than filling.
    void reset(size_t keys) {
        size_t size = 1024;
        const size_t most = keys > m_used.size() ? keys : m_used.size();
        while (size < 2 * most + 2) size *= 2;
        if (m_slots.size() != size) {
            m_slots.assign(size, Slot());
            setShift();
        } else {
            for (uint32_t at : m_used) m_slots[at].number = -1;
        }
        m_used.clear();
    }

private:
    // A key and its number in place (-1: free), so that a lookup touches
    // one slot only.
    struct Slot {
        float key[N] = {};
        int32_t number = -1;
    };

    // The bits of a value, 0 and -0 alike.
    static uint32_t Bits(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits << 1 ? bits : 0;
    }
    static bool Same(const float* a, const float* b) {
        for (int i = 0; i < N; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    // The slot holding `key`, or the free one where it belongs.
    size_t slotOf(const float* key, uint64_t hash) const {
        const size_t mask = m_slots.size() - 1;
        for (size_t at = static_cast<size_t>(hash >> m_shift);; at = (at + 1) & mask) {
            const Slot& slot = m_slots[at];
            if (slot.number < 0 || Same(slot.key, key)) return at;
        }
    }
    void grow() {
        std::vector<Slot> old(m_slots.empty() ? 1024 : m_slots.size() * 2);
        old.swap(m_slots);
        setShift();
        // The keys are distinct: each takes the first free slot of its run.
        const size_t mask = m_slots.size() - 1;
        for (uint32_t& used : m_used) {
            const Slot& slot = old[used];
            size_t at = static_cast<size_t>(Hash(slot.key) >> m_shift);
            while (m_slots[at].number >= 0) at = (at + 1) & mask;
            m_slots[at] = slot;
            used = static_cast<uint32_t>(at);
        }
    }
    // Also sets the most keys the slots take.
    void setShift() {
        m_limit = m_slots.size() / 2;
        m_shift = 64;
        for (size_t s = m_slots.size(); s > 1; s >>= 1) --m_shift;
    }

    std::vector<Slot> m_slots;
    // The places of the slots in use, in the order their keys came.
    std::vector<uint32_t> m_used;
    size_t m_limit = 0;
    int m_shift = 64;
};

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
    // `positions` is the lookup of positions while the index is made; it
    // is emptied first and may serve the next body's index after.
    KaBodyVertexIndex(const KaBody& body, KaMDFloatKeyTable<3>& positions);

    // The vertex's 0-based number: that of the first vertex of its position
    // while equal vertices are merged (KaMergeEqualVertices), else one of
    // its own.
    int addVertex(const KaVertex& vertex);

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
    KtDArray<KaTextureCoords> coords;

private:
    friend int KaAddUniqueTextureCoords(const KaTextureCoords& uv, KaMDTextureCoordsTable& table);
    KaMDFloatKeyTable<2> m_numbers;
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

// Each step comes in two forms: one that takes the names the conversion
// writes, made once for the whole model, and one that makes them itself
// (from the model, or, for a body alone, from the bodies it names), which
// costs a walk over the model's bodies and materials at every call.

// Appends the body records of the model: each subtree below the root depth
// first, then each body the root does not reach, below GLOBAL with the
// warning "Body \"<name>\" is not below the root; it is written below
// GLOBAL.".
void KaAddMDBodies(KaModelData& data, const KaGraphicModel& model);
void KaAddMDBodies(KaModelData& data, const KaGraphicModel& model, const KaMDWrittenNames& names);
// Appends the record of `top`, then its children's, recursively; a body in
// `written` is not written again. `belowRoot`: `top` is written below
// GLOBAL. The short form writes `top` below GLOBAL when its parent is the
// root or missing, and names the bodies in the order of the walk, `top`'s
// parent first.
void KaAddMDBodySubtree(KaModelData& data, const KaGenericBody& top);
void KaAddMDBodySubtree(KaModelData& data, const KaGenericBody& top, const KaMDWrittenNames& names,
                        std::set<int>& written, bool belowRoot);
// Appends one body record; `belowRoot` (or no parent) names GLOBAL as its
// parent. The short form names GLOBAL when the parent is the root.
void KaAddMDBody(KaModelData& data, const KaGenericBody& body);
void KaAddMDBody(KaModelData& data, const KaGenericBody& body, const KaMDWrittenNames& names, bool belowRoot);

// Appends a record for every material of the model, in list order.
void KaAddMDMaterials(KaModelData& data, const KaGraphicModel& model);
void KaAddMDMaterials(KaModelData& data, const KaGraphicModel& model, const KaMDWrittenNames& names);

// Appends the body's vertex set: its coordinates by the index, its FLEX
// weights (ascending in the id of the body they flex toward; toward no
// body, dropped, with the warning of KaModelToModelData for the root) and
// one BLEND record per blend effect.
void KaAddMDVertices(KaModelData& data, const KaGraphicModel& model, const KaBody& body,
                     const KaBodyVertexIndex& index);
void KaAddMDVertices(KaModelData& data, const KaGraphicModel& model, const KaBody& body,
                     const KaBodyVertexIndex& index, const KaMDWrittenNames& names);
// Appends the body's geometry record (`index` null: the body has bones
// only), and the default material when a group is drawn with it and the
// data has none.
void KaAddMDGeometry(KaModelData& data, const KaGraphicModel& model, const KaBody& body,
                     const KaBodyVertexIndex* index);
void KaAddMDGeometry(KaModelData& data, const KaGraphicModel& model, const KaBody& body,
                     const KaBodyVertexIndex* index, const KaMDWrittenNames& names);
