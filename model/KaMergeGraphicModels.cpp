#include "model/KaMergeGraphicModels.h"

#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bodymap/KaUnlockedBodyMap.h"
#include "model/KaBody.h"
#include "model/KaBone.h"
#include "model/KaGraphicModel.h"
#include "model/KaMatAttr.h"
#include "model/KaMaterial.h"
#include "model/KaPolygon.h"
#include "model/KaTexturedPolygon.h"
#include "model/KaTexturedTriangleMesh.h"
#include "model/KaTriangleMesh.h"
#include "model/KaVertex.h"
#include "model/KaVertexEffect.h"
#include "toolkit/core/KtStatus.h"
#include "toolkit/core/KtStatusMark.h"

// The subtrees are walked without recursion, so a deep chain of bodies
// cannot exhaust the stack, and the target's body names, like its
// materials, are kept in an index that grows with the merge, so each clash
// test and material lookup takes constant time.

namespace {

const char kInvalidId[] =
    "Using the specified body id offset (%d) would result in an invalid body id for body %lld (%s).";
const char kDuplicateId[] =
    "Using the specified body id offset (%d) would result in a duplicate body id for body %d (%s).";

std::string Text(const KtStr& s) { return s.isNull() ? std::string() : std::string(s.c_str()); }

// The names of the target's bodies, null names left out.
class BodyNames {
public:
    explicit BodyNames(const KaGraphicModel& model) {
        for (int i = 0; i < model.bodies.count(); ++i)
            if (model.bodies[i] && !model.bodies[i]->name().isNull())
                m_names.insert(model.bodies[i]->name().c_str());
    }
    bool holds(const KtStr& name) const { return !name.isNull() && m_names.count(name.c_str()) != 0; }
    void add(const KtStr& name) {
        if (!name.isNull()) m_names.insert(name.c_str());
    }

private:
    std::set<std::string> m_names;
};

int MappedMaterial(const KtArray<int>& idMap, int id) {
    return id >= 0 && id < idMap.count() ? idMap[id] : 0;
}

// Each flex2 effect names its body's new id once, whatever ids the others
// name: moving one id at a time would move an effect twice when an id plus
// the offset is another id of the source.
void OffsetFlex2Bodies(KtDArray<KaVertex>& vertices, int offset) {
    if (offset == 0) return;
    for (int v = 0; v < vertices.count(); ++v) {
        KaVertexEffects& effects = vertices[v].effects;
        for (int e = 0; e < effects.count(); ++e) {
            if (!effects[e] || effects[e]->type != Ka_VertexEffect::kFlex2) continue;
            KaVertexFlex2Effect* flex = static_cast<KaVertexFlex2Effect*>(effects[e]);
            flex->bodyId = static_cast<int>(static_cast<long long>(flex->bodyId) + offset);
        }
    }
}

// A copy of each element of the source body, given the new body's id, its
// material mapped and its flex2 ids offset. The mesh's own body id is set
// directly: setBodyId would move its effects on the old id as well.
bool CopyElements(KaGraphicModel& target, const KaBody& from, int id, int offset, const KtArray<int>& idMap) {
    const KtStatusMark adding;
    for (int i = 0; i < from.bones().count(); ++i) {
        KaBone bone(*from.bones()[i]);
        bone.bodyId = id;
        bone.materialId = MappedMaterial(idMap, bone.materialId);
        target.addBone(bone);
    }
    for (int i = 0; i < from.polygons().count(); ++i) {
        KaPolygon polygon(*from.polygons()[i]);
        polygon.setBodyId(id);
        polygon.materialId = MappedMaterial(idMap, polygon.materialId);
        OffsetFlex2Bodies(polygon.vertices, offset);
        target.addPolygon(id, polygon);
    }
    for (int i = 0; i < from.texturedPolygons().count(); ++i) {
        KaTexturedPolygon polygon(*from.texturedPolygons()[i]);
        polygon.setBodyId(id);
        polygon.materialId = MappedMaterial(idMap, polygon.materialId);
        OffsetFlex2Bodies(polygon.vertices, offset);
        target.addTexturedPolygon(id, polygon);
    }
    for (int i = 0; i < from.triangleMeshes().count(); ++i) {
        KaTriangleMesh mesh(*from.triangleMeshes()[i]);
        mesh.bodyId = id;
        mesh.materialId = MappedMaterial(idMap, mesh.materialId);
        OffsetFlex2Bodies(mesh.vertices, offset);
        target.addTriangleMesh(id, mesh);
    }
    for (int i = 0; i < from.texturedTriangleMeshes().count(); ++i) {
        KaTexturedTriangleMesh mesh(*from.texturedTriangleMeshes()[i]);
        mesh.bodyId = id;
        mesh.materialId = MappedMaterial(idMap, mesh.materialId);
        OffsetFlex2Bodies(mesh.vertices, offset);
        target.addTexturedTriangleMesh(id, mesh);
    }
    return !adding.errorSince();
}

// One body without its descendants; false, with the reason, when it cannot
// be added.
bool MergeBody(KaGraphicModel& target, const KaBody& from, int offset, const std::string& suffix,
               const KtArray<int>& idMap, BodyNames& names) {
    const long long newId = static_cast<long long>(from.id()) + offset;
    const int parentId =
        from.parentId() > 0 ? static_cast<int>(from.parentId() + static_cast<long long>(offset)) : 0;
    if (newId < 1 || newId > KaMaxBodyId) {
        KtAddError(kInvalidId, offset, newId, Text(from.name()).c_str());
        return false;
    }
    const int id = static_cast<int>(newId);
    if (id < target.bodies.count() && target.bodies[id]) {
        KtAddError(kDuplicateId, offset, id, Text(from.name()).c_str());
        return false;
    }
    const KtStr name =
        from.name().isNull() && suffix.empty() ? KtStr() : KtStr((Text(from.name()) + suffix).c_str());
    if (names.holds(name)) {
        KtAddError(KtStr(("Using the specified body suffix (" + suffix +
                          ")  would result in a duplicate body name (" + Text(name) + ").")
                             .c_str()));
        return false;
    }
    float matrix[16];
    from.getMatrix(matrix);
    if (!target.addNewBody(id, parentId, name.isNull() ? nullptr : name.c_str(), matrix)) return false;
    names.add(name);
    return CopyElements(target, from, id, offset, idMap);
}

bool MergeSubtree(KaGraphicModel& target, const KaBody& top, int offset, const std::string& suffix,
                  const KtArray<int>& idMap, BodyNames& names) {
    std::set<const KaBody*> seen;
    std::vector<const KaBody*> stack{&top};
    while (!stack.empty()) {
        const KaBody* body = stack.back();
        stack.pop_back();
        // A body reached twice (a malformed tree) is merged once.
        if (!seen.insert(body).second) continue;
        if (body->id() != 0 && !MergeBody(target, *body, offset, suffix, idMap, names)) return false;
        for (int i = body->numChildren() - 1; i >= 0; --i)
            if (body->child(i)) stack.push_back(static_cast<const KaBody*>(body->child(i)));
    }
    return true;
}

// Every float of an attribute counts by its value, as the material
// comparison takes them: 0 and -0 alike.
void HashFloat(size_t& h, float v) { h = h * 1000003u ^ std::hash<float>()(v == 0.0f ? 0.0f : v); }

// What the target's materials are looked up by while the source's are
// merged: the first material of each id, the names, the materials by
// content, the largest id, and for each name the last variant number
// handed out. The target only grows during the merge, so the index grows
// with it and each lookup gives what a scan of the list would.
class MaterialIndex {
public:
    explicit MaterialIndex(KaGraphicModel& target) : m_target(target) {
        for (KtListIterator<KaMaterial*> it(target.materials); !it.atEnd(); it.next())
            if (*it.data()) add(*it.data());
    }

    // The first material with the same attributes and textures, else null.
    const KaMaterial* equal(const KaMaterial& material) const {
        const auto found = m_byContent.find(ContentHash(material));
        if (found == m_byContent.end()) return nullptr;
        for (KaMaterial* m : found->second)
            if (KaEqualMaterials(*m, material, true)) return m;
        return nullptr;
    }
    const KaMaterial* withId(int id) const {
        const auto found = m_byId.find(id);
        return found == m_byId.end() ? nullptr : found->second;
    }
    bool hasName(const std::string& name) const { return m_names.count(name) != 0; }
    int maxId() const { return m_maxId; }

    // The first of "<name>_2", "<name>_3", ... that no material has. Names
    // are only added, so the first free number never falls.
    KtStr freeName(const std::string& name) {
        int& n = m_variants[name];
        if (n < 2) n = 2;
        for (;; ++n) {
            const std::string candidate = name + "_" + std::to_string(n);
            if (!hasName(candidate)) return KtStr(candidate.c_str());
        }
    }

    void addCopy(const KaMaterial& copy) {
        if (KaMaterial* added = m_target.addMaterial(copy)) add(added);
    }

private:
    static size_t ContentHash(const KaMaterial& material) {
        size_t h = material.transparent ? 1u : 2u;
        h = h * 31u + static_cast<size_t>(material.attributes.count());
        for (KtListIterator<Ka_MatAttr*> it(material.attributes); !it.atEnd(); it.next()) {
            const Ka_MatAttr* a = *it.data();
            h = h * 31u + (a ? static_cast<size_t>(a->type) + 1u : 0u);
            if (!a || a->type < Ka_MatAttr::kEmission || a->type > Ka_MatAttr::kAlpha) continue;
            if (const Ka_MatRGBAttr* c = dynamic_cast<const Ka_MatRGBAttr*>(a)) {
                HashFloat(h, c->r);
                HashFloat(h, c->g);
                HashFloat(h, c->b);
            } else if (const Ka_MatFAttr* f = dynamic_cast<const Ka_MatFAttr*>(a)) {
                HashFloat(h, f->value);
            }
        }
        return h * 31u + static_cast<size_t>(material.textures.count());
    }

    void add(KaMaterial* material) {
        m_byContent[ContentHash(*material)].push_back(material);
        m_byId.emplace(material->id, material);
        if (!material->name.isNull()) m_names.insert(material->name.c_str());
        if (material->id > m_maxId) m_maxId = material->id;
    }

    KaGraphicModel& m_target;
    std::unordered_map<size_t, std::vector<KaMaterial*>> m_byContent;
    std::unordered_map<int, KaMaterial*> m_byId;
    std::unordered_set<std::string> m_names;
    std::unordered_map<std::string, int> m_variants;
    int m_maxId = 0;
};

void MergeMaterials(KaGraphicModel& target, const KaGraphicModel& source, const std::string& suffix,
                    KtArray<int>& idMap) {
    idMap.setSize(source.maxMaterialId() + 1, 0);
    MaterialIndex index(target);
    for (KtListIterator<KaMaterial*> it(source.materials); !it.atEnd(); it.next()) {
        const KaMaterial* material = *it.data();
        if (!material) continue;
        const bool mapped = material->id >= 0 && material->id < idMap.count();
        const KaMaterial* equal = index.equal(*material);
        const int same = equal ? equal->id : 0;
        if (same != 0) {
            const KaMaterial* found = index.withId(same);
            if (found && found->name == material->name) {
                if (mapped) idMap[material->id] = same;
                continue;
            }
        }
        KaMaterial copy(*material);
        copy.id = index.maxId() + 1;
        if (mapped) idMap[material->id] = copy.id;
        std::string name = Text(copy.name);
        if (!suffix.empty() && index.hasName(name)) name += suffix;
        if (index.hasName(name))
            copy.name = index.freeName(name);
        else if (name != Text(copy.name))
            copy.name = name.c_str();
        index.addCopy(copy);
    }
}

}  // namespace

void KaMergeGraphicModels(KaGraphicModel& target, const KaGraphicModel& source, int bodyIdOffset,
                          const char* bodyNameSuffix) {
    // Merged from a copy of itself, a model would meet its own new bodies.
    if (&target == &source) {
        const KaGraphicModel copy(source);
        KaMergeGraphicModels(target, copy, bodyIdOffset, bodyNameSuffix);
        return;
    }
    const std::string suffix = bodyNameSuffix ? bodyNameSuffix : "";
    KtArray<int> idMap;
    MergeMaterials(target, source, suffix, idMap);
    const KaBody* root = source.bodies.count() > 0 ? source.bodies[0] : nullptr;
    if (root) {
        if ((target.bodies.count() == 0 || !target.bodies[0]) && !target.addRootBody()) return;
        BodyNames names(target);
        for (int i = 0; i < root->numChildren(); ++i) {
            const KaBody* child = static_cast<const KaBody*>(root->child(i));
            if (child && !MergeSubtree(target, *child, bodyIdOffset, suffix, idMap, names)) return;
        }
    }
    target.appendSliderGroups(source.sliderGroups);
}

void KaMergeBodySubtree(KaGraphicModel& target, const KaBody& source, int bodyIdOffset,
                        const char* bodyNameSuffix, const KtArray<int>& materialIdMap) {
    BodyNames names(target);
    (void)MergeSubtree(target, source, bodyIdOffset, bodyNameSuffix ? bodyNameSuffix : "", materialIdMap,
                       names);
}
