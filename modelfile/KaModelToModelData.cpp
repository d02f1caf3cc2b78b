#include "modelfile/KaModelToModelData.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/KaBody.h"
#include "model/KaBone.h"
#include "model/KaGraphicModel.h"
#include "model/KaLine.h"
#include "model/KaMDSliderGroup.h"
#include "model/KaMatAttr.h"
#include "model/KaMaterial.h"
#include "model/KaPolygon.h"
#include "model/KaTexture.h"
#include "model/KaTexturedPolygon.h"
#include "model/KaTexturedTriangleMesh.h"
#include "model/KaTriangleMesh.h"
#include "model/KaVertexEffect.h"
#include "modelfile/KaMDSection.h"
#include "modelfile/KaMDSectionsGeometry.h"
#include "modelfile/KaMDSectionsVertices.h"
#include "modelfile/KaModelDataCache.h"
#include "modelfile/KaModelDataFile.h"
#include "modelfile/KaModelFileSave.h"
#include "modelfile/KaStandardMaterials.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/geometry/KtEuler.h"
#include "toolkit/geometry/KtMatrix.h"

KaMDCoordinateSystem KaMatrixToMDCoordinateSystem(const float m[16]) {
    KaMDCoordinateSystem system;
    KtMat4GetTranslation(m, system.translation);
    KaMDDefaultRotationOrder(system.rotationOrder);
    float rotation[9];
    KtMat4GetRotation(m, rotation);
    const int order[3] = {3, 2, 1};
    KtMat3ToEuler(system.rotation, order, rotation);
    return system;
}

void KaMDDefaultRotationOrder(KtDArray<int>& order) {
    order.setSize(0);
    order.append(3);
    order.append(2);
    order.append(1);
}

void KaMaterialToMDMaterial(KaMDMaterial& out, const KaMaterial& material) {
    out.name = material.name;
    KaMDOptional<KaMDColor>* colors[4] = {&out.emission, &out.ambient, &out.diffuse, &out.specular};
    KaMDOptional<float>* values[2] = {&out.shininess, &out.alpha};
    for (KtListIterator<Ka_MatAttr*> it(material.attributes); !it.atEnd(); it.next()) {
        const Ka_MatAttr* attribute = *it.data();
        if (!attribute) continue;
        const int type = attribute->type;
        if (type >= Ka_MatAttr::kEmission && type <= Ka_MatAttr::kSpecular) {
            const auto* rgb = static_cast<const Ka_MatRGBAttr*>(attribute);
            KaMDOptional<KaMDColor>& color = *colors[type];
            color.value.r = rgb->r;
            color.value.g = rgb->g;
            color.value.b = rgb->b;
            color.unset = false;
        } else if (type == Ka_MatAttr::kShininess || type == Ka_MatAttr::kAlpha) {
            KaMDOptional<float>& value = *values[type - Ka_MatAttr::kShininess];
            value.value = static_cast<const Ka_MatFAttr*>(attribute)->value;
            value.unset = false;
        }
    }
    for (int i = 0; i < material.textures.count(); ++i) {
        const KaTexture& texture = material.textures[i];
        KaMDTexture record;
        record.imageName = texture.imageName;
        if (!texture.alphaOverrideImageName.isNull())
            record.alphaOverrideImageName = texture.alphaOverrideImageName;
        record.type = texture.type;
        record.unit = -1;
        out.textures.append(record);
    }
}

void KaAddMDMaterial(KaModelData& data, const KaMaterial& material) {
    KaMDMaterial record;
    KaMaterialToMDMaterial(record, material);
    data.addMaterial(record);
}

bool KaSaveModelDataFile(const KaModelData& data, const char* path) {
    if (!KaSaveModelFileWith(path, [&data](std::ostream& out) { return KaWriteModelText(data, out); }))
        return false;
    // Stamped after the rename, so the entry carries the file now in place.
    KaCacheModelData(KtStr(path), data);
    return true;
}

// ------------------------------------------------------------ conversions

int KaMergeEqualVertices = 1;

namespace {

const char kNoBody[] = "There is no body with id %d.";
const char kDetached[] = "Body \"%s\" is not below the root; it is written below GLOBAL.";
const char kRootFlex[] =
    "Body \"%s\": %d flex effects toward the root body are not written, as a FLEX section cannot name the "
    "root.";
const char kDefaultMaterial[] = "default_material";
const char kTextureBlank[] = "TEXTURE names cannot contain spaces.";
const char kGroupBlank[] = "Slider group names cannot contain spaces.";
const char kSliderBlank[] = "Slider names cannot contain spaces.";

// Image paths and slider names are named by other files and are not
// changed: one the reader would refuse fails the conversion instead.
bool WritableTextures(const KaMaterial& material) {
    for (int i = 0; i < material.textures.count(); ++i) {
        const KaTexture& t = material.textures[i];
        if (KaMDHasBlank(t.imageName) || KaMDHasBlank(t.alphaOverrideImageName)) {
            KtAddError(kTextureBlank);
            return false;
        }
    }
    return true;
}

bool WritableReferences(const KaGraphicModel& model) {
    for (KtListIterator<KaMaterial*> it(model.materials); !it.atEnd(); it.next())
        if (*it.data() && !WritableTextures(**it.data())) return false;
    for (KtListIterator<KaMDSliderGroup*> it(model.sliderGroups); !it.atEnd(); it.next()) {
        const KaMDSliderGroup* group = *it.data();
        if (!group) continue;
        if (KaMDHasBlank(group->name)) {
            KtAddError(kGroupBlank);
            return false;
        }
        for (int i = 0; i < group->sliderNames.count(); ++i)
            if (KaMDHasBlank(group->sliderNames[i])) {
                KtAddError(kSliderBlank);
                return false;
            }
    }
    return true;
}

bool WritableNameChar(unsigned char c) {
    if (!std::isalnum(c) && !std::ispunct(c)) return false;
    return c != '\\' && c != '{' && c != '}' && c != '#';
}

// Gives each name a writable form unique among the names given before.
class NameTable {
public:
    // A word no name may take, in any case.
    void reserve(const char* word) { m_reserved.insert(Lower(word)); }
    KtStr add(const KtStr& name) {
        std::string base = name.isNull() ? std::string() : std::string(name.c_str());
        for (char& c : base)
            if (!WritableNameChar(static_cast<unsigned char>(c))) c = '_';
        if (base.empty()) base = "_";
        std::string written = base;
        char suffix[32];
        for (int n = 2; m_taken.count(written) || m_reserved.count(Lower(written)); ++n) {
            std::snprintf(suffix, sizeof suffix, "_%d", n);
            written = base + suffix;
        }
        m_taken.insert(written);
        return KtStr(written.c_str());
    }

private:
    static std::string Lower(std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
    std::set<std::string> m_taken;
    std::set<std::string> m_reserved;
};

// The written names of a model's bodies (by id) and materials (by the id of
// the first material of each id).
struct ModelNames {
    std::map<int, KtStr> bodies;
    std::map<int, KtStr> materials;
};

ModelNames NameModel(const KaGraphicModel& model) {
    ModelNames names;
    NameTable bodies;
    bodies.reserve("GLOBAL");
    bodies.reserve("ReferenceSystemZero");
    for (int i = 0; i < model.bodies.count(); ++i) {
        const KaBody* body = model.bodies[i];
        if (body && body->id() != 0) names.bodies[body->id()] = bodies.add(body->name());
    }
    NameTable materials;
    for (KtListIterator<KaMaterial*> it(model.materials); !it.atEnd(); it.next()) {
        const KaMaterial* material = *it.data();
        if (!material) continue;
        KtStr written = materials.add(material->name);
        names.materials.emplace(material->id, written);
    }
    return names;
}

// Exact lookup of float tuples (positions, texture coordinates) to the
// first number given them: open addressing in a power-of-two table kept at
// most half full. Keys compare with ==, so 0 and -0 are one key and hash
// alike; a key holding a NaN is never offered, as it would match nothing.
template <int N>
class FloatKeyTable {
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

// Calls `triangle(a, b, c)` with the corner numbers of each triangle of the
// strip, in order.
template <class F>
void ForEachStripTriangle(const KaTriangleMesh& mesh, F triangle) {
    const int n = mesh.vertices.count();
    int a = 0, b = 1;
    bool odd = false;
    for (int c = 2; c < n; ++c) {
        triangle(a, b, c);
        const bool swapped = c < mesh.swapFlags.count() && mesh.swapFlags[c] != 0;
        const bool replaceA = odd == swapped;
        if (replaceA)
            a = c;
        else
            b = c;
        odd = replaceA;
    }
}

bool HasNaN(const KtPoint& p) { return std::isunordered(p.x, p.y) || std::isnan(p.z); }

bool HasSwaps(const KaTriangleMesh& mesh) {
    for (int i = 0; i < mesh.swapFlags.count() && i < mesh.vertices.count(); ++i)
        if (mesh.swapFlags[i] != 0) return true;
    return false;
}

// The element lists of a body, in the order the vertex index visits them.
enum ElementKind { kPolygons, kTexturedPolygons, kMeshes, kTexturedMeshes, kLines, kElementKinds };

}  // namespace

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

    // `positions` is the lookup of positions while the index is made; it
    // is emptied first and may serve the next body's index after.
    KaBodyVertexIndex(const KaBody& body, FloatKeyTable<3>& positions) : m_positions(positions) {
        // A guess from the element counts alone (a look at every element
        // would cost a cache miss each): a table cleared for a small body
        // is not one sized for a large body before it.
        const size_t elements = static_cast<size_t>(body.polygons().count()) +
                                body.texturedPolygons().count() + body.triangleMeshes().count() +
                                body.texturedTriangleMeshes().count() + body.lines().count();
        m_positions.reset(elements / 2);
        // Room for triangles, which most elements are; more grows.
        m_found.reserve(3 * elements);
        addAll(kPolygons, body.polygons());
        addAll(kTexturedPolygons, body.texturedPolygons());
        addMeshes(kMeshes, body.triangleMeshes());
        addMeshes(kTexturedMeshes, body.texturedTriangleMeshes());
        addAll(kLines, body.lines());
    }
    // Calls f(run, numbers) for each run of a kind in order: `numbers` are
    // those each vertex of its first element is written as, in the
    // element's order, those of the next elements following.
    template <class F>
    void forEachRun(ElementKind kind, F f) const {
        const int* numbers = m_found.data() + m_kindStarts[kind];
        for (const Run& run : m_runs[kind]) {
            f(run, numbers);
            numbers += static_cast<size_t>(run.count) * static_cast<size_t>(run.elements);
        }
    }
    // Calls f(i, count, materialId, numbers) for each element i of a kind
    // in order.
    template <class F>
    void forEachElement(ElementKind kind, F f) const {
        int i = 0;
        forEachRun(kind, [&](const Run& run, const int* numbers) {
            for (int e = 0; e < run.elements; ++e, ++i, numbers += run.count)
                f(i, run.count, run.materialId, numbers);
        });
    }

    // The first vertex met with each number, in number order; they belong
    // to the model, which outlives the index.
    std::vector<const KaVertex*> vertices;

private:
    // The number the geometry gives the vertex: that of the first vertex
    // of its position (whose Hash is `hash`), or its own.
    int add(const KaVertex& vertex, uint64_t hash) {
        if (HasNaN(vertex)) return addUnmatched(vertex);
        const int number = static_cast<int>(vertices.size());
        const float key[3] = {vertex.x, vertex.y, vertex.z};
        const int first = m_positions.findOrAdd(key, hash, number);
        if (!KaMergeEqualVertices || first == number) vertices.push_back(&vertex);
        return first;
    }
    int add(const KaVertex& vertex) {
        const float key[3] = {vertex.x, vertex.y, vertex.z};
        return add(vertex, FloatKeyTable<3>::Hash(key));
    }
    // Out of the way of the common path.
    __attribute__((noinline)) int addUnmatched(const KaVertex& vertex) {
        const int number = static_cast<int>(vertices.size());
        vertices.push_back(&vertex);
        return m_unmatched.emplace(&vertex, number).first->second;
    }
    // The hashes of an element's positions, their slots asked for ahead.
    void hashAhead(const KtDArray<KaVertex>& list, std::vector<uint64_t>& hashes) const {
        hashes.resize(static_cast<size_t>(list.count()));
        for (int k = 0; k < list.count(); ++k) {
            const float key[3] = {list[k].x, list[k].y, list[k].z};
            hashes[k] = FloatKeyTable<3>::Hash(key);
            m_positions.prefetch(hashes[k]);
        }
    }
    void note(ElementKind kind, int count, int materialId) {
        std::vector<Run>& runs = m_runs[kind];
        if (!runs.empty() && runs.back().count == count && runs.back().materialId == materialId)
            ++runs.back().elements;
        else
            runs.push_back({count, materialId, 1});
    }
    static const int kAhead = 4;
    static void PrefetchVertices(const KtDArray<KaVertex>& list) {
        const char* first = reinterpret_cast<const char*>(list.data());
        const char* end = reinterpret_cast<const char*>(list.data() + list.count());
        for (const char* at = first; at < end; at += 64) __builtin_prefetch(at);
    }
    template <class List>
    void addAll(ElementKind kind, const List& list) {
        const int count = list.count();
        m_kindStarts[kind] = m_found.size();
        // The hashes of the positions of the element being added and of
        // the next one.
        std::vector<uint64_t> hashes[2];
        if (count > 0) hashAhead(list[0]->vertices, hashes[0]);
        for (int i = 0; i < count; ++i) {
            // The elements and their vertex arrays lie apart on the heap:
            // each is asked for some elements ahead (the element first, its
            // vertices once it has come).
            if (i + 2 * kAhead < count) __builtin_prefetch(list[i + 2 * kAhead]);
            if (i + kAhead < count) PrefetchVertices(list[i + kAhead]->vertices);
            // The table is larger than the first caches: the next element's
            // slots are fetched while this one's are looked up.
            if (i + 1 < count) hashAhead(list[i + 1]->vertices, hashes[(i + 1) & 1]);
            const KtDArray<KaVertex>& vertices = list[i]->vertices;
            note(kind, vertices.count(), list[i]->materialId);
            for (int k = 0; k < vertices.count(); ++k) m_found.push_back(add(vertices[k], hashes[i & 1][k]));
        }
    }
    template <class List>
    void addMeshes(ElementKind kind, const List& list) {
        m_kindStarts[kind] = m_found.size();
        for (int i = 0; i < list.count(); ++i) {
            const KaTriangleMesh& mesh = *list[i];
            const size_t start = m_found.size();
            const int n = mesh.vertices.count() < 3 ? 0 : mesh.vertices.count();
            note(kind, n, mesh.materialId);
            m_found.resize(start + static_cast<size_t>(n));
            // Every visit of a corner gives the same answer.
            ForEachStripTriangle(mesh, [&](int a, int b, int c) {
                for (int corner : {a, b, c}) m_found[start + corner] = add(mesh.vertices[corner]);
            });
        }
    }

    FloatKeyTable<3>& m_positions;
    // A vertex with a NaN is known by itself: the element's own vertex.
    std::map<const KaVertex*, int> m_unmatched;
    std::vector<int> m_found;
    std::vector<Run> m_runs[kElementKinds];
    // Where each kind's numbers start.
    size_t m_kindStarts[kElementKinds] = {};
};

namespace {

KtStr VerticesName(const KtStr& bodyName) {
    return KtStr((std::string(bodyName.c_str()) + "_vertices").c_str());
}

void AddBodyRecord(KaModelData& data, const KaGenericBody& body, const ModelNames& names, bool belowRoot) {
    KaMDBody record;
    record.name = names.bodies.at(body.id());
    record.id.value = body.id();
    record.id.unset = false;
    float m[16];
    body.getMatrix(m);
    record.coordinateSystem = KaMatrixToMDCoordinateSystem(m);
    const KaGenericBody* parent = body.parent();
    record.parentName = belowRoot || !parent ? KtStr("GLOBAL") : names.bodies.at(parent->id());
    data.addBody(record);
}

void AddBodySubtree(KaModelData& data, const KaGenericBody& top, const ModelNames& names,
                    std::set<int>& written, bool belowRoot) {
    if (!written.insert(top.id()).second) return;
    AddBodyRecord(data, top, names, belowRoot);
    for (int i = 0; i < top.numChildren(); ++i)
        if (const KaGenericBody* child = top.child(i)) AddBodySubtree(data, *child, names, written, false);
}

void AddBodies(KaModelData& data, const KaGraphicModel& model, const ModelNames& names) {
    std::set<int> written;
    for (int i = 0; i < model.bodies.count(); ++i) {
        const KaBody* body = model.bodies[i];
        if (body && body->id() != 0 && body->parentId() == 0)
            AddBodySubtree(data, *body, names, written, true);
    }
    // What the root does not reach: each chain is climbed to its top (a
    // missing parent, or where it runs into a loop), which goes below GLOBAL.
    for (int i = 0; i < model.bodies.count(); ++i) {
        const KaBody* body = model.bodies[i];
        if (!body || body->id() == 0 || written.count(body->id())) continue;
        const KaGenericBody* top = body;
        std::set<int> seen{top->id()};
        while (const KaGenericBody* up = top->parent()) {
            if (up->id() == 0 || written.count(up->id()) || !seen.insert(up->id()).second) break;
            top = up;
        }
        KtAddWarning(kDetached, names.bodies.at(top->id()).c_str());
        AddBodySubtree(data, *top, names, written, true);
    }
}

// Fills an empty record in place: its coordinates are the bulk of the
// conversion and are not worth a second copy.
void FillVertices(KaMDVertices& record, const KaBody& body, const ModelNames& names,
                  const KaBodyVertexIndex& index) {
    record.name = VerticesName(names.bodies.at(body.id()));
    const int count = static_cast<int>(index.vertices.size());
    record.coordinates.setSize(count);
    KtPoint* coordinates = record.coordinates.data();
    // Weights by the body they flex toward, in ascending id.
    std::map<int, KtDArray<KaMDFlexVEffects::Weight>> flex;
    int lastBody = 0;
    KtDArray<KaMDFlexVEffects::Weight>* last = nullptr;
    bool blends = false;
    for (int v = 0; v < count; ++v) {
        // The vertices lie in their elements' arrays, long out of the
        // caches: each is asked for some vertices ahead.
        if (v + 8 < count) __builtin_prefetch(index.vertices[v + 8]);
        const KaVertex& vertex = *index.vertices[v];
        coordinates[v] = KtPoint(vertex.x, vertex.y, vertex.z);
        for (int e = 0; e < vertex.effects.count(); ++e) {
            const Ka_VertexEffect* effect = vertex.effects[e];
            if (!effect) continue;
            KaMDFlexVEffects::Weight weight;
            weight.vertex = v + 1;
            int toward;
            if (effect->type == Ka_VertexEffect::kFlex) {
                weight.weight = static_cast<const KaVertexFlexEffect*>(effect)->weight;
                toward = body.parentId();
            } else if (effect->type == Ka_VertexEffect::kFlex2) {
                const auto* flex2 = static_cast<const KaVertexFlex2Effect*>(effect);
                weight.weight = flex2->weight;
                toward = flex2->bodyId;
            } else {
                blends = blends || effect->type == Ka_VertexEffect::kBlend;
                continue;
            }
            if (!last || toward != lastBody) {
                last = &flex[toward];
                lastBody = toward;
            }
            last->append(weight);
        }
    }
    for (const auto& entry : flex) {
        auto name = names.bodies.find(entry.first);
        if (name == names.bodies.end()) {
            // The root has no name a FLEX could give; nothing is lost unsaid.
            if (entry.first == 0)
                KtAddWarning(kRootFlex, names.bodies.at(body.id()).c_str(), entry.second.count());
            continue;  // flexes toward no body
        }
        KaMDFlexVEffects record2;
        record2.bodyName = name->second;
        record2.weights = entry.second;
        record.effects.addFlex(record2);
    }
    for (int v = 0; blends && v < count; ++v) {
        const KaVertex& vertex = *index.vertices[v];
        for (int e = 0; e < vertex.effects.count(); ++e) {
            const Ka_VertexEffect* effect = vertex.effects[e];
            if (!effect || effect->type != Ka_VertexEffect::kBlend) continue;
            const auto* blend = static_cast<const KaVertexBlendEffect*>(effect);
            KaMDBlendVEffects record2;
            record2.sliderGroupName = blend->sliderGroupName;
            record2.sliderName = blend->sliderName;
            KaMDBlendVEffects::Vector vector;
            vector.x = blend->vector[0];
            vector.y = blend->vector[1];
            vector.z = blend->vector[2];
            vector.vertex = v + 1;
            record2.vectors.append(vector);
            record.effects.addBlend(record2);
        }
    }
}

// The texture coordinates of a geometry, each value once (a NaN every time).
class TextureTable {
public:
    int add(const KaTextureCoords& uv) {
        const int number = coords.count();
        if (std::isnan(uv.u) || std::isnan(uv.v)) {
            coords.append(uv);
            return number;
        }
        const float key[2] = {uv.u, uv.v};
        const int first = m_numbers.findOrAdd(key, number);
        if (first == number) coords.append(uv);
        return first;
    }
    KtDArray<KaTextureCoords> coords;

private:
    FloatKeyTable<2> m_numbers;
};

bool HasCoords(const KaTexturedPolygon& p) { return p.textureCoords.count() >= p.vertices.count(); }
bool HasCoords(const KaTexturedTriangleMesh& m) { return m.textureCoords != nullptr; }

// Appends one primitive of `n` indices, index k being `index(k)`; nothing
// for n <= 0, as KaMDPrimitiveList::append.
template <class T, class F>
void AppendPrimitive(KaMDPrimitiveList<T>& list, int n, F index) {
    if (n <= 0) return;
    const int old = list.indices.count();
    list.indices.setSize(old + n);
    T* out = list.indices.data() + old;
    for (int k = 0; k < n; ++k) out[k] = index(k);
    list.starts.append(static_cast<unsigned long>(old + n));
}

// Appends `elements` primitives of `n` > 0 indices each, their numbers one
// element after the other, each index its number plus one: as many
// AppendPrimitive calls, with the arrays grown once.
void AppendNumbered(KaMDPrimitiveList<int>& list, int n, int elements, const int* numbers) {
    const int old = list.indices.count();
    const int oldStarts = list.starts.count();
    list.indices.setSize(old + n * elements);
    list.starts.setSize(oldStarts + elements);
    int* out = list.indices.data() + old;
    const size_t total = static_cast<size_t>(n) * static_cast<size_t>(elements);
    for (size_t k = 0; k < total; ++k) out[k] = numbers[k] + 1;
    unsigned long* starts = list.starts.data() + oldStarts;
    unsigned long end = static_cast<unsigned long>(old);
    for (int e = 0; e < elements; ++e) starts[e] = end += static_cast<unsigned long>(n);
}

KaMDTVertexIndex Textured(int vertexNumber, int uvNumber) {
    KaMDTVertexIndex i;
    i.vertex = vertexNumber + 1;
    i.textureCoordinate = uvNumber + 1;
    return i;
}

// Builds one body's geometry into an empty record, in place: the material
// groups in order of first use, each element appended to the group of its
// material.
class GeometryBuilder {
public:
    GeometryBuilder(KaMDGeometry& record, const KaBody& body, const KaBodyVertexIndex* index,
                    const ModelNames& names)
        : m_body(body), m_names(names), m_record(&record) {
        record.bodyName = names.bodies.at(body.id());
        if (index) record.verticesName = VerticesName(record.bodyName);
    }

    // The texture numbers come first, so that the table is in element
    // order whatever the groups are.
    void numberTextures() {
        const int polygons = m_body.texturedPolygons().count();
        m_uvStarts[0].assign(static_cast<size_t>(polygons), -1);
        for (int i = 0; i < polygons; ++i) {
            const KaTexturedPolygon& p = *m_body.texturedPolygons()[i];
            if (!HasCoords(p)) continue;
            m_uvStarts[0][i] = static_cast<long>(m_uv.size());
            for (int k = 0; k < p.vertices.count(); ++k) m_uv.push_back(m_table.add(p.textureCoords[k]));
        }
        const int meshes = m_body.texturedTriangleMeshes().count();
        m_uvStarts[1].assign(static_cast<size_t>(meshes), -1);
        for (int i = 0; i < meshes; ++i) {
            const KaTexturedTriangleMesh& m = *m_body.texturedTriangleMeshes()[i];
            if (!HasCoords(m) || m.vertices.count() < 3) continue;
            m_uvStarts[1][i] = static_cast<long>(m_uv.size());
            for (int k = 0; k < m.vertices.count(); ++k) m_uv.push_back(m_table.add(m.textureCoords[k]));
        }
    }

    KaMDMaterialGroup& group(int materialId) {
        // Neighbouring elements mostly share their material.
        if (m_last && materialId == m_lastId) return *m_last;
        m_lastId = materialId;
        auto it = m_groupOf.find(materialId);
        if (it != m_groupOf.end()) return *(m_last = it->second);
        auto name = m_names.materials.find(materialId);
        const KtStr groupName = name != m_names.materials.end() ? name->second : KtStr(kDefaultMaterial);
        if (name == m_names.materials.end()) m_usesDefault = true;
        // Ids of no material share the default group.
        for (KaMDMaterialGroup* g : m_groups)
            if (g->materialName == groupName) return *(m_last = m_groupOf[materialId] = g);
        KaMDMaterialGroup named;
        named.materialName = groupName;
        m_groups.push_back(m_record->addMaterialGroup(named));
        return *(m_last = m_groupOf[materialId] = m_groups.back());
    }

    void addBone(const KaBone& bone) {
        KaMDBone b;
        b.firstPoint = KtPoint(bone.first[0], bone.first[1], bone.first[2]);
        b.secondPoint = KtPoint(bone.second[0], bone.second[1], bone.second[2]);
        group(bone.materialId).bones.append(b);
    }

    // A run of polygons at once.
    void addPolygons(const KaBodyVertexIndex::Run& run, const int* numbers) {
        KaMDPrimitiveList<int>& list = group(run.materialId).polygons;
        if (run.count > 0) AppendNumbered(list, run.count, run.elements, numbers);
    }

    void addLine(int count, int materialId, const int* numbers) {
        AppendPrimitive(group(materialId).lines, count, [numbers](int k) { return numbers[k] + 1; });
    }

    void addTexturedPolygon(int i, int count, int materialId, const int* numbers) {
        const KaTexturedPolygon& p = *m_body.texturedPolygons()[i];
        if (!HasCoords(p))
            return AppendPrimitive(group(materialId).polygons, count,
                                   [numbers](int k) { return numbers[k] + 1; });
        const int* uv = m_uv.data() + m_uvStarts[0][i];
        AppendPrimitive(group(p.materialId).texturedPolygons, p.vertices.count(),
                        [numbers, uv](int k) { return Textured(numbers[k], uv[k]); });
    }

    void addMesh(const KaTriangleMesh& m, const int* numbers, const int* uv) {
        if (m.vertices.count() < 3) return;
        KaMDMaterialGroup& g = group(m.materialId);
        if (!HasSwaps(m)) {
            if (uv)
                AppendPrimitive(g.texturedTriangleStrips, m.vertices.count(),
                                [numbers, uv](int k) { return Textured(numbers[k], uv[k]); });
            else
                AppendPrimitive(g.triangleStrips, m.vertices.count(),
                                [numbers](int k) { return numbers[k] + 1; });
            return;
        }
        // A strip with swaps would read back as other triangles.
        ForEachStripTriangle(m, [&](int a, int b, int c) {
            const int corners[3] = {a, b, c};
            if (uv)
                AppendPrimitive(g.texturedPolygons, 3,
                                [&](int k) { return Textured(numbers[corners[k]], uv[corners[k]]); });
            else
                AppendPrimitive(g.polygons, 3, [&](int k) { return numbers[corners[k]] + 1; });
        });
    }

    void addMesh(int i, const int* numbers) { addMesh(*m_body.triangleMeshes()[i], numbers, nullptr); }

    void addTexturedMesh(int i, const int* numbers) {
        const long start = m_uvStarts[1][i];
        addMesh(*m_body.texturedTriangleMeshes()[i], numbers, start < 0 ? nullptr : m_uv.data() + start);
    }

    // Whether a group is drawn with the default material.
    bool finish() {
        m_record->textureCoordinates = m_table.coords;
        return m_usesDefault;
    }

private:
    const KaBody& m_body;
    const ModelNames& m_names;
    KaMDGeometry* m_record;
    TextureTable m_table;
    // The texture numbers of the textured polygons and meshes that have
    // coordinates, each element's from its start (-1: none).
    std::vector<int> m_uv;
    std::vector<long> m_uvStarts[2];
    // The record's groups in order of first use.
    std::vector<KaMDMaterialGroup*> m_groups;
    std::map<int, KaMDMaterialGroup*> m_groupOf;
    KaMDMaterialGroup* m_last = nullptr;
    int m_lastId = 0;
    bool m_usesDefault = false;
};

// Calls `group(materialId)` for what asks for a material group, in the
// order the groups are made: the bones, then the elements kind by kind
// (a mesh of fewer than 3 vertices is not written). A body without an index
// has no elements but bones.
template <class F>
void ForEachGroupedMaterial(const KaBody& body, const KaBodyVertexIndex* index, F group) {
    for (int i = 0; i < body.bones().count(); ++i) group(body.bones()[i]->materialId);
    if (!index) return;
    // Once per run: the elements of a run share their material.
    for (int kind = kPolygons; kind < kElementKinds; ++kind) {
        const bool mesh = kind == kMeshes || kind == kTexturedMeshes;
        index->forEachRun(static_cast<ElementKind>(kind), [&](const KaBodyVertexIndex::Run& run, const int*) {
            if (!mesh || run.count > 0) group(run.materialId);
        });
    }
}

// Whether the body's geometry has a group drawn with the default material:
// one asked for by a material id that names no material.
bool UsesDefaultMaterial(const KaBody& body, const KaBodyVertexIndex* index, const ModelNames& names) {
    bool uses = false;
    bool any = false;
    int last = 0;
    ForEachGroupedMaterial(body, index, [&](int id) {
        if (any && id == last) return;
        any = true;
        last = id;
        if (!names.materials.count(id)) uses = true;
    });
    return uses;
}

// Fills an empty record with the body's geometry; true when a group is
// drawn with the default material.
bool FillGeometry(KaMDGeometry& record, const KaBody& body, const KaBodyVertexIndex* index,
                  const ModelNames& names) {
    GeometryBuilder builder(record, body, index, names);
    builder.numberTextures();
    ForEachGroupedMaterial(body, index, [&builder](int id) { builder.group(id); });
    for (int i = 0; i < body.bones().count(); ++i) builder.addBone(*body.bones()[i]);
    if (!index) return builder.finish();
    index->forEachRun(kPolygons, [&builder](const KaBodyVertexIndex::Run& run, const int* numbers) {
        builder.addPolygons(run, numbers);
    });
    index->forEachElement(kTexturedPolygons,
                          [&builder](int i, int count, int materialId, const int* numbers) {
                              builder.addTexturedPolygon(i, count, materialId, numbers);
                          });
    index->forEachElement(kMeshes,
                          [&builder](int i, int, int, const int* numbers) { builder.addMesh(i, numbers); });
    index->forEachElement(kTexturedMeshes, [&builder](int i, int, int, const int* numbers) {
        builder.addTexturedMesh(i, numbers);
    });
    index->forEachElement(kLines, [&builder](int, int count, int materialId, const int* numbers) {
        builder.addLine(count, materialId, numbers);
    });
    return builder.finish();
}

void AddVertices(KaModelData& data, const KaBody& body, const ModelNames& names,
                 const KaBodyVertexIndex& index) {
    FillVertices(*data.addVertices(KaMDVertices()), body, names, index);
}

void AddGeometry(KaModelData& data, const KaBody& body, const KaBodyVertexIndex* index,
                 const ModelNames& names) {
    if (FillGeometry(*data.addGeometry(KaMDGeometry()), body, index, names) &&
        !data.findMaterial(KtStr(kDefaultMaterial)))
        KaAddDefaultMaterial(data);
}

// Whether the body has a geometry record: one with an index or bones.
bool HasGeometryRecord(const KaBody* body, const KaBodyVertexIndex* index) {
    return body && body->id() != 0 && (index || body->bones().count() > 0);
}

// Everything but the vertex sets and geometry: the flags, units, slider
// groups, bodies and materials.
void ConvertHead(KaModelData& data, const KaGraphicModel& model, const ModelNames& names) {
    data.combineVertexNormals = model.combineVertexNormals;
    KtDArray<KaMDSliderGroup> groups;
    for (KtListIterator<KaMDSliderGroup*> it(model.sliderGroups); !it.atEnd(); it.next())
        if (*it.data()) groups.append(**it.data());
    data.setSliderGroups(groups);
    data.lengthUnits = model.lengthUnit;
    data.lengthScale = model.lengthFactor;
    data.angleUnits = model.angleUnit;
    data.angleScale = model.angleFactor;
    AddBodies(data, model, names);
    for (KtListIterator<KaMaterial*> it(model.materials); !it.atEnd(); it.next()) {
        const KaMaterial* material = *it.data();
        if (!material) continue;
        KaMDMaterial record;
        KaMaterialToMDMaterial(record, *material);
        record.name = names.materials.at(material->id);
        data.addMaterial(record);
    }
}

// The vertex index of every body (by slot) with geometry. One lookup of
// positions serves them all, so that it stays in the caches.
std::vector<std::unique_ptr<KaBodyVertexIndex>> IndexBodies(const KaGraphicModel& model) {
    std::vector<std::unique_ptr<KaBodyVertexIndex>> indexes(static_cast<size_t>(model.bodies.count()));
    FloatKeyTable<3> positions;
    for (int i = 0; i < model.bodies.count(); ++i) {
        const KaBody* body = model.bodies[i];
        if (body && body->id() != 0 && body->hasGeometry())
            indexes[i] = std::make_unique<KaBodyVertexIndex>(*body, positions);
    }
    return indexes;
}

}  // namespace

bool KaModelToModelData(KaModelData& data, const KaGraphicModel& model, bool mergeEqualVertices) {
    if (!WritableReferences(model)) return false;
    KaMergeEqualVertices = mergeEqualVertices;
    const ModelNames names = NameModel(model);
    ConvertHead(data, model, names);
    const std::vector<std::unique_ptr<KaBodyVertexIndex>> indexes = IndexBodies(model);
    for (int i = 0; i < model.bodies.count(); ++i)
        if (indexes[i]) AddVertices(data, *model.bodies[i], names, *indexes[i]);
    for (int i = 0; i < model.bodies.count(); ++i)
        if (HasGeometryRecord(model.bodies[i], indexes[i].get()))
            AddGeometry(data, *model.bodies[i], indexes[i].get(), names);
    KaMergeEqualVertices = 1;
    return true;
}

bool KaBodyToModelData(KaModelData& data, const KaGraphicModel& model, int bodyId, bool mergeEqualVertices) {
    const KaBody* body = bodyId >= 0 && bodyId < model.bodies.count() ? model.bodies[bodyId] : nullptr;
    if (!body || body->id() == 0) {
        KtAddError(kNoBody, bodyId);
        return false;
    }
    KtList<KaMaterial*> used;
    model.collectBodyMaterials(used, bodyId);
    for (KtListIterator<KaMaterial*> it(used); !it.atEnd(); it.next())
        if (*it.data() && !WritableTextures(**it.data())) return false;
    const ModelNames names = NameModel(model);
    AddBodyRecord(data, *body, names, body->parentId() == 0 || !body->parent());
    for (KtListIterator<KaMaterial*> it(used); !it.atEnd(); it.next()) {
        const KaMaterial* material = *it.data();
        if (!material) continue;
        const KtStr& written = names.materials.at(material->id);
        if (data.findMaterial(written)) continue;
        KaMDMaterial record;
        KaMaterialToMDMaterial(record, *material);
        record.name = written;
        data.addMaterial(record);
    }
    KaMergeEqualVertices = mergeEqualVertices;
    std::unique_ptr<KaBodyVertexIndex> index;
    FloatKeyTable<3> positions;
    if (body->hasGeometry()) {
        index = std::make_unique<KaBodyVertexIndex>(*body, positions);
        AddVertices(data, *body, names, *index);
    }
    AddGeometry(data, *body, index.get(), names);
    KaMergeEqualVertices = 1;
    return true;
}

bool KaModelCanBeConverted(const KaGraphicModel& model) { return WritableReferences(model); }

bool KaWriteModelAsModelText(const KaGraphicModel& model, std::ostream& out, bool& converted) {
    converted = WritableReferences(model);
    if (!converted) return false;
    KaMergeEqualVertices = 1;
    const ModelNames names = NameModel(model);
    KaModelData head;
    ConvertHead(head, model, names);
    std::vector<std::unique_ptr<KaBodyVertexIndex>> indexes = IndexBodies(model);
    // The materials are written before any geometry: whether the default
    // one is among them is asked of the indexes first.
    bool usesDefault = false;
    for (int i = 0; i < model.bodies.count() && !usesDefault; ++i)
        if (HasGeometryRecord(model.bodies[i], indexes[i].get()))
            usesDefault = UsesDefaultMaterial(*model.bodies[i], indexes[i].get(), names);
    if (usesDefault && !head.findMaterial(KtStr(kDefaultMaterial))) KaAddDefaultMaterial(head);
    const bool written = KaWriteModelTextWith(head, out, [&](std::ostream& text, KtStatus* status) {
        // Each record is gone before the next is made, so the next one
        // takes the same memory, warm and without fresh pages.
        for (int i = 0; i < model.bodies.count(); ++i) {
            if (!indexes[i]) continue;
            KaMDVertices vertices;
            FillVertices(vertices, *model.bodies[i], names, *indexes[i]);
            if (!KaMDWriteVerticesSection(vertices, text, status)) return false;
        }
        for (int i = 0; i < model.bodies.count(); ++i) {
            if (!HasGeometryRecord(model.bodies[i], indexes[i].get())) continue;
            KaMDGeometry geometry;
            FillGeometry(geometry, *model.bodies[i], indexes[i].get(), names);
            indexes[i].reset();
            if (!KaMDWriteGeometrySection(geometry, false, text, status)) return false;
        }
        return true;
    });
    return written;
}
