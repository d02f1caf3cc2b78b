#include "modelfile/KaModelToModelData.h"

#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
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
#include "modelfile/KaMDFloatKeyTable.h"
#include "modelfile/KaMDSection.h"
#include "modelfile/KaMDSectionsGeometry.h"
#include "modelfile/KaMDSectionsVertices.h"
#include "modelfile/KaMDWrittenNames.h"
#include "modelfile/KaModelDataCache.h"
#include "modelfile/KaModelDataFile.h"
#include "modelfile/KaModelFileSave.h"
#include "modelfile/KaModelToModelDataSteps.h"
#include "modelfile/KaStandardMaterials.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/geometry/KtEuler.h"
#include "toolkit/geometry/KtMatrix.h"

namespace {

// Of the angles within a float of `angles`, the first (fewest moved first)
// that gives `rotation` back exactly; false, `angles` as they were, when
// none does.
bool ExactAngles(float angles[3], const int order[3], const float rotation[9]) {
    const float found[3] = {angles[0], angles[1], angles[2]};
    for (int moved = 0; moved <= 3; ++moved) {
        for (int code = 0; code < 27; ++code) {
            const int steps[3] = {code % 3 - 1, code / 3 % 3 - 1, code / 9 - 1};
            if ((steps[0] != 0) + (steps[1] != 0) + (steps[2] != 0) != moved) continue;
            float candidate[3];
            for (int i = 0; i < 3; ++i)
                candidate[i] =
                    steps[i] == 0 ? found[i] : std::nextafter(found[i], steps[i] < 0 ? -INFINITY : INFINITY);
            float back[9];
            KtEulerToMat3(back, candidate, order);
            if (std::memcmp(back, rotation, sizeof back) != 0) continue;
            for (int i = 0; i < 3; ++i) angles[i] = candidate[i];
            return true;
        }
    }
    return false;
}

// Angles found from a matrix give it back only to within a float or so,
// and found again from what they give they move by as much: saved, read
// and saved again, a body's angles would creep with every save. So the
// angles written are ones that are found again from the matrix they give:
// those near the angles found that give `rotation` back exactly, or else
// (a rotation with a scale, or one no float angles give) the angles the
// creep comes to rest at, a few steps on.
void SteadyAngles(float angles[3], const int order[3], const float rotation[9]) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(angles[i])) return;
    if (ExactAngles(angles, order, rotation)) return;
    for (int step = 0; step < 8; ++step) {
        float back[9];
        KtEulerToMat3(back, angles, order);
        float again[3] = {angles[0], angles[1], angles[2]};
        KtMat3ToEuler(again, order, back);
        for (int i = 0; i < 3; ++i)
            if (!std::isfinite(again[i])) return;
        ExactAngles(again, order, back);
        if (std::memcmp(again, angles, sizeof again) == 0) return;
        std::memcpy(angles, again, sizeof again);
    }
}

}  // namespace

KaMDCoordinateSystem KaMatrixToMDCoordinateSystem(const float m[16]) {
    KaMDCoordinateSystem system;
    KtMat4GetTranslation(m, system.translation);
    KaMDDefaultRotationOrder(system.rotationOrder);
    float rotation[9];
    KtMat4GetRotation(m, rotation);
    const int order[3] = {3, 2, 1};
    KtMat3ToEuler(system.rotation, order, rotation);
    SteadyAngles(system.rotation, order, rotation);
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
    // Written for the folder it is read from again, so the cached copy is
    // what reading the file gives.
    const KtStr folder = KaModelFileImageFolder(path);
    if (!KaSaveModelFileWith(path, [&](std::ostream& out) { return KaWriteModelText(data, out, folder); }))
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
    void reserve(const char* word) { m_reserved.push_back(word); }
    // Room for `count` names, made at once rather than as they come.
    void expect(size_t count) { m_taken.reserve(count); }
    KtStr add(const KtStr& name) {
        std::string base = name.isNull() ? std::string() : std::string(name.c_str());
        for (char& c : base)
            if (!WritableNameChar(static_cast<unsigned char>(c))) c = '_';
        if (base.empty()) base = "_";
        if (!taken(base)) {
            m_taken.insert(base);
            // A name written as it stands shares its text.
            return !name.isNull() && base == name.c_str() ? name : KtStr(base.c_str());
        }
        // Every suffix below the one a base tried last is taken, and stays
        // so: many equal names cost no more than as many others.
        int& n = m_nextSuffix[base];
        if (n < 2) n = 2;
        std::string written;
        for (;; ++n) {
            written = base + "_" + std::to_string(n);
            if (!taken(written)) break;
        }
        m_taken.insert(written);
        return KtStr(written.c_str());
    }

private:
    bool taken(const std::string& written) const {
        if (m_taken.count(written)) return true;
        for (const std::string& word : m_reserved)
            if (strcasecmp(word.c_str(), written.c_str()) == 0) return true;
        return false;
    }
    std::unordered_set<std::string> m_taken;
    std::unordered_map<std::string, int> m_nextSuffix;
    std::vector<std::string> m_reserved;
};

KaMDWrittenNames NameModel(const KaGraphicModel& model) {
    KaMDWrittenNames names;
    NameTable bodies;
    bodies.reserve("GLOBAL");
    bodies.reserve("ReferenceSystemZero");
    bodies.expect(static_cast<size_t>(model.bodies.count()));
    names.bodies.reserve(static_cast<size_t>(model.bodies.count()));
    for (int i = 0; i < model.bodies.count(); ++i) {
        const KaBody* body = model.bodies[i];
        if (body && body->id() != 0) names.bodies[body->id()] = bodies.add(body->name());
    }
    NameTable materials;
    materials.expect(static_cast<size_t>(model.materials.count()));
    names.materials.reserve(static_cast<size_t>(model.materials.count()));
    for (KtListIterator<KaMaterial*> it(model.materials); !it.atEnd(); it.next()) {
        const KaMaterial* material = *it.data();
        if (!material) continue;
        KtStr written = materials.add(material->name);
        if (names.materials.emplace(material->id, written).second && written == KtStr(kDefaultMaterial))
            names.defaultMaterialId = material->id;
    }
    return names;
}

// The names of `top`'s parent, then of `top` and, with `children`, of the
// bodies below it in the order of the walk: for the steps given a body
// without its model.
KaMDWrittenNames NameBodiesFrom(const KaGenericBody& top, bool children) {
    KaMDWrittenNames names;
    NameTable table;
    table.reserve("GLOBAL");
    table.reserve("ReferenceSystemZero");
    const KaGenericBody* parent = top.parent();
    if (parent && parent->id() != 0) names.bodies[parent->id()] = table.add(parent->name());
    std::vector<const KaGenericBody*> walk{&top};
    while (!walk.empty()) {
        const KaGenericBody* body = walk.back();
        walk.pop_back();
        if (names.bodies.count(body->id())) continue;  // met again round a loop
        names.bodies[body->id()] = table.add(body->name());
        if (!children) continue;
        for (int i = body->numChildren() - 1; i >= 0; --i)
            if (const KaGenericBody* child = body->child(i)) walk.push_back(child);
    }
    return names;
}

bool BelowRoot(const KaGenericBody& body) { return body.parentId() == 0 || !body.parent(); }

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

}  // namespace

KaBodyVertexIndex::KaBodyVertexIndex(const KaBody& body)
    : m_ownPositions(std::make_unique<KaMDFloatKeyTable<3>>()), m_positions(*m_ownPositions) {
    build(body);
}

KaBodyVertexIndex::KaBodyVertexIndex(const KaBody& body, KaMDFloatKeyTable<3>& positions)
    : m_positions(positions) {
    build(body);
}

KaBodyVertexIndex::~KaBodyVertexIndex() = default;

int KaBodyVertexIndex::find(const KaVertex& vertex) const {
    if (HasNaN(vertex)) {
        const auto own = m_unmatched.find(&vertex);
        return own == m_unmatched.end() ? -1 : own->second;
    }
    const KaMDFloatKeyTable<3>* positions = m_ownPositions.get();
    if (!positions) {
        // The shared lookup serves another body by now: one of this index's
        // own, made once. The first entry of each position holds its number.
        if (!m_findPositions) {
            m_findPositions = std::make_unique<KaMDFloatKeyTable<3>>();
            m_findPositions->reset(vertices.size());
            for (size_t v = 0; v < vertices.size(); ++v) {
                if (HasNaN(*vertices[v])) continue;
                const float key[3] = {vertices[v]->x, vertices[v]->y, vertices[v]->z};
                m_findPositions->findOrAdd(key, static_cast<int>(v));
            }
        }
        positions = m_findPositions.get();
    }
    const float key[3] = {vertex.x, vertex.y, vertex.z};
    return positions->find(key);
}

void KaBodyVertexIndex::build(const KaBody& body) {
    // A guess from the element counts alone (a look at every element
    // would cost a cache miss each): a table cleared for a small body
    // is not one sized for a large body before it.
    const size_t elements = static_cast<size_t>(body.polygons().count()) + body.texturedPolygons().count() +
                            body.triangleMeshes().count() + body.texturedTriangleMeshes().count() +
                            body.lines().count();
    m_positions.reset(elements / 2);
    // Room for triangles, which most elements are; more grows.
    m_found.reserve(3 * elements);
    addAll(kKaMDPolygons, body.polygons());
    addAll(kKaMDTexturedPolygons, body.texturedPolygons());
    addMeshes(kKaMDMeshes, body.triangleMeshes());
    addMeshes(kKaMDTexturedMeshes, body.texturedTriangleMeshes());
    addAll(kKaMDLines, body.lines());
}

int KaBodyVertexIndex::addVertex(const KaVertex& vertex) {
    const float key[3] = {vertex.x, vertex.y, vertex.z};
    return addVertex(vertex, KaMDFloatKeyTable<3>::Hash(key), true);
}

// The number the geometry gives the vertex: that of the first vertex of
// its position (whose Hash is `hash`), or its own. `firstVisit`: no
// entry before stands for this vertex of its element.
inline int KaBodyVertexIndex::addVertex(const KaVertex& vertex, uint64_t hash, bool firstVisit) {
    const int number = static_cast<int>(vertices.size());
    if (HasNaN(vertex)) {
        const int own = addUnmatched(vertex);
        if (!KaMergeEqualVertices) m_effectsNumbers.push_back(firstVisit && own == number ? own : -1);
        return own;
    }
    const float key[3] = {vertex.x, vertex.y, vertex.z};
    const int first = m_positions.findOrAdd(key, hash, number);
    if (KaMergeEqualVertices) {
        if (first == number) vertices.push_back(&vertex);
        return first;
    }
    // Every visit has an entry, but only the one that gave the number
    // gives its effects: the geometry points every later vertex of the
    // position at it, so their effects written there too would read back
    // on all of them, once per vertex, and grow with every save.
    vertices.push_back(&vertex);
    m_effectsNumbers.push_back(firstVisit && first == number ? first : -1);
    return first;
}

// Out of the way of the common path.
__attribute__((noinline)) int KaBodyVertexIndex::addUnmatched(const KaVertex& vertex) {
    const int number = static_cast<int>(vertices.size());
    vertices.push_back(&vertex);
    return m_unmatched.emplace(&vertex, number).first->second;
}

// The hashes of an element's positions, their slots asked for ahead.
inline void KaBodyVertexIndex::hashAhead(const KtDArray<KaVertex>& list,
                                         std::vector<uint64_t>& hashes) const {
    hashes.resize(static_cast<size_t>(list.count()));
    for (int k = 0; k < list.count(); ++k) {
        const float key[3] = {list[k].x, list[k].y, list[k].z};
        hashes[k] = KaMDFloatKeyTable<3>::Hash(key);
        m_positions.prefetch(hashes[k]);
    }
}

inline void KaBodyVertexIndex::note(KaMDElementKind kind, int count, int materialId) {
    std::vector<Run>& runs = m_runs[kind];
    if (!runs.empty() && runs.back().count == count && runs.back().materialId == materialId)
        ++runs.back().elements;
    else
        runs.push_back({count, materialId, 1});
}

namespace {

const int kAhead = 4;

void PrefetchVertices(const KtDArray<KaVertex>& list) {
    const char* first = reinterpret_cast<const char*>(list.data());
    const char* end = reinterpret_cast<const char*>(list.data() + list.count());
    for (const char* at = first; at < end; at += 64) __builtin_prefetch(at);
}

}  // namespace

template <class List>
void KaBodyVertexIndex::addAll(KaMDElementKind kind, const List& list) {
    const int count = list.count();
    m_kindStarts[kind] = m_found.size();
    // The hashes of the positions of the element being added and of the
    // next one.
    std::vector<uint64_t> hashes[2];
    if (count > 0) hashAhead(list[0]->vertices, hashes[0]);
    for (int i = 0; i < count; ++i) {
        // The elements and their vertex arrays lie apart on the heap: each
        // is asked for some elements ahead (the element first, its
        // vertices once it has come).
        if (i + 2 * kAhead < count) __builtin_prefetch(list[i + 2 * kAhead]);
        if (i + kAhead < count) PrefetchVertices(list[i + kAhead]->vertices);
        // The table is larger than the first caches: the next element's
        // slots are fetched while this one's are looked up.
        if (i + 1 < count) hashAhead(list[i + 1]->vertices, hashes[(i + 1) & 1]);
        const KtDArray<KaVertex>& vertices = list[i]->vertices;
        note(kind, vertices.count(), list[i]->materialId);
        for (int k = 0; k < vertices.count(); ++k)
            m_found.push_back(addVertex(vertices[k], hashes[i & 1][k], true));
    }
}

template <class List>
void KaBodyVertexIndex::addMeshes(KaMDElementKind kind, const List& list) {
    m_kindStarts[kind] = m_found.size();
    // Without merging, the entry of each corner's first visit.
    std::vector<int> entries;
    for (int i = 0; i < list.count(); ++i) {
        const KaTriangleMesh& mesh = *list[i];
        const size_t start = m_found.size();
        const int n = mesh.vertices.count() < 3 ? 0 : mesh.vertices.count();
        note(kind, n, mesh.materialId);
        m_found.resize(start + static_cast<size_t>(n));
        if (!KaMergeEqualVertices) entries.assign(static_cast<size_t>(n), -1);
        // Every visit of a corner gives the same answer. The first
        // triangle meets all its corners first, each later one its last.
        ForEachStripTriangle(mesh, [&](int a, int b, int c) {
            for (int corner : {a, b, c}) {
                const bool first = c == 2 || corner == c;
                const float key[3] = {mesh.vertices[corner].x, mesh.vertices[corner].y,
                                      mesh.vertices[corner].z};
                m_found[start + corner] =
                    addVertex(mesh.vertices[corner], KaMDFloatKeyTable<3>::Hash(key), first);
                if (first && !KaMergeEqualVertices) entries[corner] = static_cast<int>(vertices.size()) - 1;
            }
        });
        if (n == 0 || HasSwaps(mesh)) continue;
        // The reader takes a number repeated next to itself in a strip
        // out, which turns every later triangle the other way: a corner at
        // the position of the one before it is written as a vertex of its
        // own, with its own effects.
        for (int k = 1; k < n; ++k) {
            int& number = m_found[start + k];
            if (number != m_found[start + k - 1]) continue;
            if (KaMergeEqualVertices) {
                number = static_cast<int>(vertices.size());
                vertices.push_back(&mesh.vertices[k]);
            } else {
                // Its first visit's entry, which lies after the first of
                // its position.
                number = entries[k];
                m_effectsNumbers[number] = number;
            }
        }
    }
}

namespace {

KtStr VerticesName(const KtStr& bodyName) {
    return KtStr((std::string(bodyName.c_str()) + "_vertices").c_str());
}

}  // namespace

void KaAddMDBody(KaModelData& data, const KaGenericBody& body, const KaMDWrittenNames& names,
                 bool belowRoot) {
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

void KaAddMDBody(KaModelData& data, const KaGenericBody& body) {
    KaAddMDBody(data, body, NameBodiesFrom(body, false), BelowRoot(body));
}

void KaAddMDBodySubtree(KaModelData& data, const KaGenericBody& top) {
    std::set<int> written;
    KaAddMDBodySubtree(data, top, NameBodiesFrom(top, true), written, BelowRoot(top));
}

void KaAddMDBodySubtree(KaModelData& data, const KaGenericBody& top, const KaMDWrittenNames& names,
                        std::set<int>& written, bool belowRoot) {
    if (!written.insert(top.id()).second) return;
    KaAddMDBody(data, top, names, belowRoot);
    for (int i = 0; i < top.numChildren(); ++i)
        if (const KaGenericBody* child = top.child(i))
            KaAddMDBodySubtree(data, *child, names, written, false);
}

void KaAddMDBodies(KaModelData& data, const KaGraphicModel& model, const KaMDWrittenNames& names) {
    std::set<int> written;
    for (int i = 0; i < model.bodies.count(); ++i) {
        const KaBody* body = model.bodies[i];
        if (body && body->id() != 0 && body->parentId() == 0)
            KaAddMDBodySubtree(data, *body, names, written, true);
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
        KaAddMDBodySubtree(data, *top, names, written, true);
    }
}

void KaAddMDBodies(KaModelData& data, const KaGraphicModel& model) {
    KaAddMDBodies(data, model, NameModel(model));
}

void KaAddMDMaterials(KaModelData& data, const KaGraphicModel& model) {
    KaAddMDMaterials(data, model, NameModel(model));
}

namespace {

// The material's record under the name the conversion writes it with.
void AddMaterialAs(KaModelData& data, const KaMaterial& material, const KtStr& name) {
    KaMDMaterial record;
    KaMaterialToMDMaterial(record, material);
    record.name = name;
    data.addMaterial(record);
}

}  // namespace

void KaAddMDMaterials(KaModelData& data, const KaGraphicModel& model, const KaMDWrittenNames& names) {
    for (KtListIterator<KaMaterial*> it(model.materials); !it.atEnd(); it.next())
        if (const KaMaterial* material = *it.data())
            AddMaterialAs(data, *material, names.materials.at(material->id));
}

namespace {

// Fills an empty record in place: its coordinates are the bulk of the
// conversion and are not worth a second copy.
void FillVertices(KaMDVertices& record, const KaBody& body, const KaMDWrittenNames& names,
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
        const int number = index.effectsNumber(v);
        if (number < 0) continue;
        for (int e = 0; e < vertex.effects.count(); ++e) {
            const Ka_VertexEffect* effect = vertex.effects[e];
            if (!effect) continue;
            KaMDFlexVEffects::Weight weight;
            weight.vertex = number + 1;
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
        const int number = index.effectsNumber(v);
        if (number < 0) continue;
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
            vector.vertex = number + 1;
            record2.vectors.append(vector);
            record.effects.addBlend(record2);
        }
    }
}

}  // namespace

KaMDTextureCoordsTable::KaMDTextureCoordsTable() : m_numbers(std::make_unique<KaMDFloatKeyTable<2>>()) {}

KaMDTextureCoordsTable::~KaMDTextureCoordsTable() = default;

int KaAddUniqueTextureCoords(const KaTextureCoords& uv, KaMDTextureCoordsTable& table) {
    const int number = table.coords.count();
    if (std::isnan(uv.u) || std::isnan(uv.v)) {
        table.coords.append(uv);
        return number;
    }
    const float key[2] = {uv.u, uv.v};
    const int first = table.m_numbers->findOrAdd(key, number);
    if (first == number) table.coords.append(uv);
    return first;
}

int KaAddUniqueMaterialId(int id, KaMDMaterialIdList& list) {
    const auto found = list.numbers.emplace(id, static_cast<int>(list.ids.size()));
    if (found.second) list.ids.push_back(id);
    return found.first->second;
}

namespace {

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
                    const KaMDWrittenNames& names)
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
            for (int k = 0; k < p.vertices.count(); ++k)
                m_uv.push_back(KaAddUniqueTextureCoords(p.textureCoords[k], m_table));
        }
        const int meshes = m_body.texturedTriangleMeshes().count();
        m_uvStarts[1].assign(static_cast<size_t>(meshes), -1);
        for (int i = 0; i < meshes; ++i) {
            const KaTexturedTriangleMesh& m = *m_body.texturedTriangleMeshes()[i];
            if (!HasCoords(m) || m.vertices.count() < 3) continue;
            m_uvStarts[1][i] = static_cast<long>(m_uv.size());
            for (int k = 0; k < m.vertices.count(); ++k)
                m_uv.push_back(KaAddUniqueTextureCoords(m.textureCoords[k], m_table));
        }
    }

    // Makes the groups, in order of first use of their material ids.
    void makeGroups(const KaBodyVertexIndex* index) {
        KaCollectBodyMaterialIds(m_body, m_ids, index);
        for (int id : m_ids.ids) addGroup(id);
    }

    KaMDMaterialGroup& group(int materialId) {
        // Neighbouring elements mostly share their material.
        if (m_last && materialId == m_lastId) return *m_last;
        m_lastId = materialId;
        const size_t number = static_cast<size_t>(KaAddUniqueMaterialId(materialId, m_ids));
        while (m_groupOf.size() <= number) addGroup(m_ids.ids[m_groupOf.size()]);
        return *(m_last = m_groupOf[number]);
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
    // The group of the id with the next number.
    void addGroup(int materialId) {
        auto name = m_names.materials.find(materialId);
        const bool named = name != m_names.materials.end();
        if (!named) m_usesDefault = true;
        // Ids of no material share the default group, with the material of
        // that name if there is one; every other name is one material's.
        const bool isDefault = !named || materialId == m_names.defaultMaterialId;
        const KtStr groupName = named ? name->second : KtStr(kDefaultMaterial);
        if (isDefault && m_defaultGroup) {
            m_groupOf.push_back(m_defaultGroup);
            return;
        }
        // Made in place: a copy of a new group would cost its lists twice.
        auto* group = new KaMDMaterialGroup();
        group->materialName = groupName;
        m_record->materialGroups.append(group);
        m_groupOf.push_back(group);
        if (isDefault) m_defaultGroup = m_groupOf.back();
    }

    const KaBody& m_body;
    const KaMDWrittenNames& m_names;
    KaMDGeometry* m_record;
    KaMDTextureCoordsTable m_table;
    // The texture numbers of the textured polygons and meshes that have
    // coordinates, each element's from its start (-1: none).
    std::vector<int> m_uv;
    std::vector<long> m_uvStarts[2];
    // The material ids in order of first use, and the group of each.
    KaMDMaterialIdList m_ids;
    std::vector<KaMDMaterialGroup*> m_groupOf;
    KaMDMaterialGroup* m_defaultGroup = nullptr;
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
    for (int kind = kKaMDPolygons; kind < kKaMDElementKinds; ++kind) {
        const bool mesh = kind == kKaMDMeshes || kind == kKaMDTexturedMeshes;
        index->forEachRun(static_cast<KaMDElementKind>(kind),
                          [&](const KaBodyVertexIndex::Run& run, const int*) {
                              if (!mesh || run.count > 0) group(run.materialId);
                          });
    }
}

}  // namespace

void KaCollectBodyMaterialIds(const KaBody& body, KaMDMaterialIdList& list, const KaBodyVertexIndex* index) {
    bool any = false;
    int last = 0;
    auto add = [&](int id) {
        if (any && id == last) return;
        any = true;
        last = id;
        KaAddUniqueMaterialId(id, list);
    };
    if (index) return ForEachGroupedMaterial(body, index, add);
    for (int i = 0; i < body.bones().count(); ++i) add(body.bones()[i]->materialId);
    for (int i = 0; i < body.polygons().count(); ++i) add(body.polygons()[i]->materialId);
    for (int i = 0; i < body.texturedPolygons().count(); ++i) add(body.texturedPolygons()[i]->materialId);
    for (int i = 0; i < body.triangleMeshes().count(); ++i)
        if (body.triangleMeshes()[i]->vertices.count() >= 3) add(body.triangleMeshes()[i]->materialId);
    for (int i = 0; i < body.texturedTriangleMeshes().count(); ++i)
        if (body.texturedTriangleMeshes()[i]->vertices.count() >= 3)
            add(body.texturedTriangleMeshes()[i]->materialId);
    for (int i = 0; i < body.lines().count(); ++i) add(body.lines()[i]->materialId);
}

namespace {

// Whether the body's geometry has a group drawn with the default material:
// one asked for by a material id that names no material.
bool UsesDefaultMaterial(const KaBody& body, const KaBodyVertexIndex* index, const KaMDWrittenNames& names) {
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
                  const KaMDWrittenNames& names) {
    GeometryBuilder builder(record, body, index, names);
    builder.numberTextures();
    builder.makeGroups(index);
    for (int i = 0; i < body.bones().count(); ++i) builder.addBone(*body.bones()[i]);
    if (!index) return builder.finish();
    index->forEachRun(kKaMDPolygons, [&builder](const KaBodyVertexIndex::Run& run, const int* numbers) {
        builder.addPolygons(run, numbers);
    });
    index->forEachElement(kKaMDTexturedPolygons,
                          [&builder](int i, int count, int materialId, const int* numbers) {
                              builder.addTexturedPolygon(i, count, materialId, numbers);
                          });
    index->forEachElement(kKaMDMeshes,
                          [&builder](int i, int, int, const int* numbers) { builder.addMesh(i, numbers); });
    index->forEachElement(kKaMDTexturedMeshes, [&builder](int i, int, int, const int* numbers) {
        builder.addTexturedMesh(i, numbers);
    });
    index->forEachElement(kKaMDLines, [&builder](int, int count, int materialId, const int* numbers) {
        builder.addLine(count, materialId, numbers);
    });
    return builder.finish();
}

}  // namespace

void KaAddMDVertices(KaModelData& data, const KaGraphicModel& model, const KaBody& body,
                     const KaBodyVertexIndex& index) {
    KaAddMDVertices(data, model, body, index, NameModel(model));
}

void KaAddMDGeometry(KaModelData& data, const KaGraphicModel& model, const KaBody& body,
                     const KaBodyVertexIndex* index) {
    KaAddMDGeometry(data, model, body, index, NameModel(model));
}

void KaAddMDVertices(KaModelData& data, const KaGraphicModel&, const KaBody& body,
                     const KaBodyVertexIndex& index, const KaMDWrittenNames& names) {
    FillVertices(*data.addVertices(KaMDVertices()), body, names, index);
}

void KaAddMDGeometry(KaModelData& data, const KaGraphicModel&, const KaBody& body,
                     const KaBodyVertexIndex* index, const KaMDWrittenNames& names) {
    if (FillGeometry(*data.addGeometry(KaMDGeometry()), body, index, names) &&
        !data.findMaterial(KtStr(kDefaultMaterial)))
        KaAddDefaultMaterial(data);
}

namespace {

// Whether the body has a geometry record: one with an index or bones.
bool HasGeometryRecord(const KaBody* body, const KaBodyVertexIndex* index) {
    return body && body->id() != 0 && (index || body->bones().count() > 0);
}

// Everything but the vertex sets and geometry: the flags, units, slider
// groups, bodies and materials.
void ConvertHead(KaModelData& data, const KaGraphicModel& model, const KaMDWrittenNames& names) {
    data.combineVertexNormals = model.combineVertexNormals;
    KtDArray<KaMDSliderGroup> groups;
    for (KtListIterator<KaMDSliderGroup*> it(model.sliderGroups); !it.atEnd(); it.next())
        if (*it.data()) groups.append(**it.data());
    data.setSliderGroups(groups);
    data.lengthUnits = model.lengthUnit;
    data.lengthScale = model.lengthFactor;
    data.angleUnits = model.angleUnit;
    data.angleScale = model.angleFactor;
    KaAddMDBodies(data, model, names);
    KaAddMDMaterials(data, model, names);
}

// The vertex index of every body (by slot) with geometry. One lookup of
// positions serves them all, so that it stays in the caches.
std::vector<std::unique_ptr<KaBodyVertexIndex>> IndexBodies(const KaGraphicModel& model) {
    std::vector<std::unique_ptr<KaBodyVertexIndex>> indexes(static_cast<size_t>(model.bodies.count()));
    KaMDFloatKeyTable<3> positions;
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
    const KaMDWrittenNames names = NameModel(model);
    ConvertHead(data, model, names);
    const std::vector<std::unique_ptr<KaBodyVertexIndex>> indexes = IndexBodies(model);
    for (int i = 0; i < model.bodies.count(); ++i)
        if (indexes[i]) KaAddMDVertices(data, model, *model.bodies[i], *indexes[i], names);
    for (int i = 0; i < model.bodies.count(); ++i)
        if (HasGeometryRecord(model.bodies[i], indexes[i].get()))
            KaAddMDGeometry(data, model, *model.bodies[i], indexes[i].get(), names);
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
    const KaMDWrittenNames names = NameModel(model);
    KaAddMDBody(data, *body, names, BelowRoot(*body));
    for (KtListIterator<KaMaterial*> it(used); !it.atEnd(); it.next()) {
        const KaMaterial* material = *it.data();
        if (!material) continue;
        const KtStr& written = names.materials.at(material->id);
        if (!data.findMaterial(written)) AddMaterialAs(data, *material, written);
    }
    KaMergeEqualVertices = mergeEqualVertices;
    std::unique_ptr<KaBodyVertexIndex> index;
    KaMDFloatKeyTable<3> positions;
    if (body->hasGeometry()) {
        index = std::make_unique<KaBodyVertexIndex>(*body, positions);
        KaAddMDVertices(data, model, *body, *index, names);
    }
    KaAddMDGeometry(data, model, *body, index.get(), names);
    KaMergeEqualVertices = 1;
    return true;
}

bool KaModelCanBeConverted(const KaGraphicModel& model) { return WritableReferences(model); }

bool KaWriteModelAsModelText(const KaGraphicModel& model, std::ostream& out, bool& converted) {
    return KaWriteModelAsModelText(model, out, converted, KtStr());
}

bool KaWriteModelAsModelText(const KaGraphicModel& model, std::ostream& out, bool& converted,
                             const KtStr& folder) {
    converted = WritableReferences(model);
    if (!converted) return false;
    KaMergeEqualVertices = 1;
    const KaMDWrittenNames names = NameModel(model);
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
    const bool written = KaWriteModelTextWith(head, out, folder, [&](std::ostream& text, KtStatus* status) {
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
