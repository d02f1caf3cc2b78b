#include "modelfile/KaModelToModelData.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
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

struct PositionLess {
    bool operator()(const KtPoint& a, const KtPoint& b) const {
        if (a.x != b.x) return a.x < b.x;
        if (a.y != b.y) return a.y < b.y;
        return a.z < b.z;
    }
};

// The triangles of a strip, as corner numbers into its vertices.
std::vector<std::array<int, 3>> StripTriangles(const KaTriangleMesh& mesh) {
    std::vector<std::array<int, 3>> triangles;
    const int n = mesh.vertices.count();
    if (n < 3) return triangles;
    int a = 0, b = 1;
    bool odd = false;
    for (int c = 2; c < n; ++c) {
        triangles.push_back({a, b, c});
        const bool swapped = c < mesh.swapFlags.count() && mesh.swapFlags[c] != 0;
        const bool replaceA = odd == swapped;
        if (replaceA)
            a = c;
        else
            b = c;
        odd = replaceA;
    }
    return triangles;
}

bool HasNaN(const KtPoint& p) { return std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z); }

bool HasSwaps(const KaTriangleMesh& mesh) {
    for (int i = 0; i < mesh.swapFlags.count() && i < mesh.vertices.count(); ++i)
        if (mesh.swapFlags[i] != 0) return true;
    return false;
}

}  // namespace

// One number per written vertex of a body.
class KaBodyVertexIndex {
public:
    explicit KaBodyVertexIndex(const KaBody& body) {
        for (int i = 0; i < body.polygons().count(); ++i) addAll(body.polygons()[i]->vertices);
        for (int i = 0; i < body.texturedPolygons().count(); ++i)
            addAll(body.texturedPolygons()[i]->vertices);
        for (int i = 0; i < body.triangleMeshes().count(); ++i) addMesh(*body.triangleMeshes()[i]);
        for (int i = 0; i < body.texturedTriangleMeshes().count(); ++i)
            addMesh(*body.texturedTriangleMeshes()[i]);
        for (int i = 0; i < body.lines().count(); ++i) addAll(body.lines()[i]->vertices);
    }
    int addVertex(const KaVertex& vertex) {
        const KtPoint position(vertex.x, vertex.y, vertex.z);
        const int number = static_cast<int>(vertices.size());
        // A NaN matches nothing, and would upset the map's order.
        if (HasNaN(position)) {
            vertices.push_back(vertex);
            m_unmatched.emplace(&vertex, number);
            return number;
        }
        auto it = m_positions.find(position);
        if (KaMergeEqualVertices && it != m_positions.end()) return it->second;
        vertices.push_back(vertex);
        m_positions.emplace(position, number);
        return number;
    }
    int find(const KaVertex& vertex) const {
        const KtPoint position(vertex.x, vertex.y, vertex.z);
        if (HasNaN(position)) {
            // Such a vertex is known by itself: the element's own vertex.
            auto own = m_unmatched.find(&vertex);
            return own == m_unmatched.end() ? -1 : own->second;
        }
        auto it = m_positions.find(position);
        return it == m_positions.end() ? -1 : it->second;
    }
    std::vector<KaVertex> vertices;

private:
    void addAll(const KtDArray<KaVertex>& list) {
        for (int i = 0; i < list.count(); ++i) addVertex(list[i]);
    }
    void addMesh(const KaTriangleMesh& mesh) {
        for (const auto& t : StripTriangles(mesh))
            for (int corner : t) addVertex(mesh.vertices[corner]);
    }
    std::map<KtPoint, int, PositionLess> m_positions;
    std::map<const KaVertex*, int> m_unmatched;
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

void AddVertices(KaModelData& data, const KaBody& body, const ModelNames& names,
                 const KaBodyVertexIndex& index) {
    KaMDVertices record;
    record.name = VerticesName(names.bodies.at(body.id()));
    std::map<int, KtDArray<KaMDFlexVEffects::Weight>> flex;
    for (size_t v = 0; v < index.vertices.size(); ++v) {
        const KaVertex& vertex = index.vertices[v];
        record.coordinates.append(KtPoint(vertex.x, vertex.y, vertex.z));
        for (int e = 0; e < vertex.effects.count(); ++e) {
            const Ka_VertexEffect* effect = vertex.effects[e];
            if (!effect) continue;
            KaMDFlexVEffects::Weight weight;
            weight.vertex = static_cast<int>(v) + 1;
            if (effect->type == Ka_VertexEffect::kFlex) {
                weight.weight = static_cast<const KaVertexFlexEffect*>(effect)->weight;
                flex[body.parentId()].append(weight);
            } else if (effect->type == Ka_VertexEffect::kFlex2) {
                const auto* flex2 = static_cast<const KaVertexFlex2Effect*>(effect);
                weight.weight = flex2->weight;
                flex[flex2->bodyId].append(weight);
            }
        }
    }
    for (const auto& entry : flex) {
        auto name = names.bodies.find(entry.first);
        if (name == names.bodies.end()) continue;  // flexes toward no body
        KaMDFlexVEffects record2;
        record2.bodyName = name->second;
        record2.weights = entry.second;
        record.effects.addFlex(record2);
    }
    for (size_t v = 0; v < index.vertices.size(); ++v) {
        const KaVertex& vertex = index.vertices[v];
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
            vector.vertex = static_cast<int>(v) + 1;
            record2.vectors.append(vector);
            record.effects.addBlend(record2);
        }
    }
    data.addVertices(record);
}

struct UvLess {
    bool operator()(const KaTextureCoords& a, const KaTextureCoords& b) const {
        return a.u != b.u ? a.u < b.u : a.v < b.v;
    }
};

// The texture coordinates of a geometry, each value once (a NaN every time).
class TextureTable {
public:
    int add(const KaTextureCoords& uv) {
        const bool nan = std::isnan(uv.u) || std::isnan(uv.v);
        if (!nan) {
            auto it = m_numbers.find(uv);
            if (it != m_numbers.end()) return it->second;
        }
        const int number = coords.count();
        coords.append(uv);
        if (!nan) m_numbers.emplace(uv, number);
        return number;
    }
    KtDArray<KaTextureCoords> coords;

private:
    std::map<KaTextureCoords, int, UvLess> m_numbers;
};

bool HasCoords(const KaTexturedPolygon& p) { return p.textureCoords.count() >= p.vertices.count(); }
bool HasCoords(const KaTexturedTriangleMesh& m) { return m.textureCoords != nullptr; }

// Builds one body's geometry: the material groups in order of first use,
// each element appended to the group of its material.
class GeometryBuilder {
public:
    GeometryBuilder(const KaBody& body, const KaBodyVertexIndex* index, const ModelNames& names)
        : m_index(index), m_names(names) {
        m_record.bodyName = names.bodies.at(body.id());
        if (index) m_record.verticesName = VerticesName(m_record.bodyName);
    }

    // The texture numbers come first, so that the table is in element
    // order whatever the groups are.
    void numberTextures(const KaBody& body) {
        for (int i = 0; i < body.texturedPolygons().count(); ++i) {
            const KaTexturedPolygon& p = *body.texturedPolygons()[i];
            if (!HasCoords(p)) continue;
            for (int k = 0; k < p.vertices.count(); ++k)
                m_uvNumbers[&p].push_back(m_table.add(p.textureCoords[k]));
        }
        for (int i = 0; i < body.texturedTriangleMeshes().count(); ++i) {
            const KaTexturedTriangleMesh& m = *body.texturedTriangleMeshes()[i];
            if (!HasCoords(m) || m.vertices.count() < 3) continue;
            for (int k = 0; k < m.vertices.count(); ++k)
                m_uvNumbers[&m].push_back(m_table.add(m.textureCoords[k]));
        }
    }

    KaMDMaterialGroup& group(int materialId) {
        auto it = m_groupOf.find(materialId);
        if (it != m_groupOf.end()) return *m_groups[it->second];
        auto name = m_names.materials.find(materialId);
        const KtStr groupName = name != m_names.materials.end() ? name->second : KtStr(kDefaultMaterial);
        if (name == m_names.materials.end()) m_usesDefault = true;
        // Ids of no material share the default group.
        for (size_t g = 0; g < m_groups.size(); ++g)
            if (m_groups[g]->materialName == groupName) {
                m_groupOf[materialId] = g;
                return *m_groups[g];
            }
        m_groups.push_back(std::make_unique<KaMDMaterialGroup>());
        m_groups.back()->materialName = groupName;
        m_groupOf[materialId] = m_groups.size() - 1;
        return *m_groups.back();
    }

    int number(const KaVertex& v) const { return m_index->find(v) + 1; }

    std::vector<int> numbers(const KtDArray<KaVertex>& vertices) const {
        std::vector<int> out;
        for (int k = 0; k < vertices.count(); ++k) out.push_back(number(vertices[k]));
        return out;
    }

    KaMDTVertexIndex textured(const KaVertex& v, int uvNumber) const {
        KaMDTVertexIndex i;
        i.vertex = number(v);
        i.textureCoordinate = uvNumber + 1;
        return i;
    }

    void addBone(const KaBone& bone) {
        KaMDBone b;
        b.firstPoint = KtPoint(bone.first[0], bone.first[1], bone.first[2]);
        b.secondPoint = KtPoint(bone.second[0], bone.second[1], bone.second[2]);
        group(bone.materialId).bones.append(b);
    }

    void addPolygon(int materialId, const KtDArray<KaVertex>& vertices) {
        const std::vector<int> n = numbers(vertices);
        group(materialId).polygons.append(n.data(), static_cast<int>(n.size()));
    }

    void addLine(const KaLine& line) {
        const std::vector<int> n = numbers(line.vertices);
        group(line.materialId).lines.append(n.data(), static_cast<int>(n.size()));
    }

    void addTexturedPolygon(const KaTexturedPolygon& p) {
        if (!HasCoords(p)) return addPolygon(p.materialId, p.vertices);
        const std::vector<int>& uv = m_uvNumbers.at(&p);
        std::vector<KaMDTVertexIndex> out;
        for (int k = 0; k < p.vertices.count(); ++k) out.push_back(textured(p.vertices[k], uv[k]));
        group(p.materialId).texturedPolygons.append(out.data(), static_cast<int>(out.size()));
    }

    void addMesh(const KaTriangleMesh& m, const std::vector<int>* uv) {
        if (m.vertices.count() < 3) return;
        KaMDMaterialGroup& g = group(m.materialId);
        if (!HasSwaps(m)) {
            if (uv) {
                std::vector<KaMDTVertexIndex> out;
                for (int k = 0; k < m.vertices.count(); ++k) out.push_back(textured(m.vertices[k], (*uv)[k]));
                g.texturedTriangleStrips.append(out.data(), static_cast<int>(out.size()));
            } else {
                const std::vector<int> n = numbers(m.vertices);
                g.triangleStrips.append(n.data(), static_cast<int>(n.size()));
            }
            return;
        }
        // A strip with swaps would read back as other triangles.
        for (const auto& t : StripTriangles(m)) {
            if (uv) {
                KaMDTVertexIndex out[3];
                for (int c = 0; c < 3; ++c) out[c] = textured(m.vertices[t[c]], (*uv)[t[c]]);
                g.texturedPolygons.append(out, 3);
            } else {
                int out[3];
                for (int c = 0; c < 3; ++c) out[c] = number(m.vertices[t[c]]);
                g.polygons.append(out, 3);
            }
        }
    }

    void addTexturedMesh(const KaTexturedTriangleMesh& m) {
        auto uv = m_uvNumbers.find(&m);
        addMesh(m, uv == m_uvNumbers.end() ? nullptr : &uv->second);
    }

    void finish(KaModelData& data) {
        m_record.textureCoordinates = m_table.coords;
        for (auto& g : m_groups) m_record.addMaterialGroup(*g);
        if (m_usesDefault && !data.findMaterial(KtStr(kDefaultMaterial))) KaAddDefaultMaterial(data);
        data.addGeometry(m_record);
    }

private:
    const KaBodyVertexIndex* m_index;
    const ModelNames& m_names;
    KaMDGeometry m_record;
    TextureTable m_table;
    std::map<const void*, std::vector<int>> m_uvNumbers;
    std::vector<std::unique_ptr<KaMDMaterialGroup>> m_groups;
    std::map<int, size_t> m_groupOf;
    bool m_usesDefault = false;
};

void AddGeometry(KaModelData& data, const KaBody& body, const KaBodyVertexIndex* index,
                 const ModelNames& names) {
    GeometryBuilder builder(body, index, names);
    builder.numberTextures(body);
    // Groups in order of first use, the element kinds in this order.
    for (int i = 0; i < body.bones().count(); ++i) builder.group(body.bones()[i]->materialId);
    for (int i = 0; i < body.polygons().count(); ++i) builder.group(body.polygons()[i]->materialId);
    for (int i = 0; i < body.texturedPolygons().count(); ++i)
        builder.group(body.texturedPolygons()[i]->materialId);
    for (int i = 0; i < body.triangleMeshes().count(); ++i)
        if (body.triangleMeshes()[i]->vertices.count() >= 3)
            builder.group(body.triangleMeshes()[i]->materialId);
    for (int i = 0; i < body.texturedTriangleMeshes().count(); ++i)
        if (body.texturedTriangleMeshes()[i]->vertices.count() >= 3)
            builder.group(body.texturedTriangleMeshes()[i]->materialId);
    for (int i = 0; i < body.lines().count(); ++i) builder.group(body.lines()[i]->materialId);

    for (int i = 0; i < body.bones().count(); ++i) builder.addBone(*body.bones()[i]);
    if (index) {
        for (int i = 0; i < body.polygons().count(); ++i)
            builder.addPolygon(body.polygons()[i]->materialId, body.polygons()[i]->vertices);
        for (int i = 0; i < body.texturedPolygons().count(); ++i)
            builder.addTexturedPolygon(*body.texturedPolygons()[i]);
        for (int i = 0; i < body.triangleMeshes().count(); ++i)
            builder.addMesh(*body.triangleMeshes()[i], nullptr);
        for (int i = 0; i < body.texturedTriangleMeshes().count(); ++i)
            builder.addTexturedMesh(*body.texturedTriangleMeshes()[i]);
        for (int i = 0; i < body.lines().count(); ++i) builder.addLine(*body.lines()[i]);
    }
    builder.finish(data);
}

}  // namespace

bool KaModelToModelData(KaModelData& data, const KaGraphicModel& model, bool mergeEqualVertices) {
    if (!WritableReferences(model)) return false;
    KaMergeEqualVertices = mergeEqualVertices;
    data.combineVertexNormals = model.combineVertexNormals;
    KtDArray<KaMDSliderGroup> groups;
    for (KtListIterator<KaMDSliderGroup*> it(model.sliderGroups); !it.atEnd(); it.next())
        if (*it.data()) groups.append(**it.data());
    data.setSliderGroups(groups);
    data.lengthUnits = model.lengthUnit;
    data.lengthScale = model.lengthFactor;
    data.angleUnits = model.angleUnit;
    data.angleScale = model.angleFactor;

    const ModelNames names = NameModel(model);
    AddBodies(data, model, names);
    for (KtListIterator<KaMaterial*> it(model.materials); !it.atEnd(); it.next()) {
        const KaMaterial* material = *it.data();
        if (!material) continue;
        KaMDMaterial record;
        KaMaterialToMDMaterial(record, *material);
        record.name = names.materials.at(material->id);
        data.addMaterial(record);
    }
    std::vector<std::unique_ptr<KaBodyVertexIndex>> indexes(static_cast<size_t>(model.bodies.count()));
    for (int i = 0; i < model.bodies.count(); ++i) {
        const KaBody* body = model.bodies[i];
        if (body && body->id() != 0 && body->hasGeometry())
            indexes[i] = std::make_unique<KaBodyVertexIndex>(*body);
    }
    for (int i = 0; i < model.bodies.count(); ++i)
        if (indexes[i]) AddVertices(data, *model.bodies[i], names, *indexes[i]);
    for (int i = 0; i < model.bodies.count(); ++i) {
        const KaBody* body = model.bodies[i];
        if (body && body->id() != 0 && (indexes[i] || body->bones().count() > 0))
            AddGeometry(data, *body, indexes[i].get(), names);
    }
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
    if (body->hasGeometry()) {
        index = std::make_unique<KaBodyVertexIndex>(*body);
        AddVertices(data, *body, names, *index);
    }
    AddGeometry(data, *body, index.get(), names);
    KaMergeEqualVertices = 1;
    return true;
}
