#include "modelfile/KaMergeModelData.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bodymap/KaUnlockedBodyMap.h"
#include "model/KaMaterial.h"
#include "modelfile/KaMDNameIndex.h"
#include "modelfile/KaModelData.h"
#include "modelfile/KaModelDataToModel.h"
#include "toolkit/core/KtStatus.h"

// The work is done on a private copy of the source, whose records are then
// moved into the target. The clash tests and material lookups go through
// indexes of the target, kept in step with what the merges add.

namespace {

const char kInvalidId[] = "Invalid body id ";
const char kDuplicateId[] = "Duplicate body id ";
const char kDuplicateName[] = "Duplicate body name ";

std::string Text(const KtStr& s) { return s.isNull() ? std::string() : std::string(s.c_str()); }

void AddPlainError(const char* prefix, const std::string& what) {
    KtAddError(KtStr((prefix + what + ".").c_str()));
}

// A key that two materials equal as runtime materials share: which values
// are set and what they are (-0 taken as 0, as equality takes it), and the
// textures. A value that is not a number equals nothing, so its material
// gets no key.
bool MaterialKey(const KaMDMaterial& m, std::string& key) {
    key.clear();
    auto number = [&key](bool unset, float value) {
        key += unset ? '0' : '1';
        if (unset) return true;
        if (std::isnan(value)) return false;
        if (value == 0) value = 0;
        char bytes[sizeof value];
        std::memcpy(bytes, &value, sizeof value);
        key.append(bytes, sizeof bytes);
        return true;
    };
    auto color = [&number](const KaMDOptional<KaMDColor>& c) {
        return number(c.unset, c.value.r) &&
               (c.unset || (number(false, c.value.g) && number(false, c.value.b)));
    };
    if (!color(m.emission) || !color(m.ambient) || !color(m.diffuse) || !color(m.specular) ||
        !number(m.shininess.unset, m.shininess.value) || !number(m.alpha.unset, m.alpha.value))
        return false;
    for (int i = 0; i < m.textures.count(); ++i) {
        const KaMDTexture& t = m.textures[i];
        key += std::to_string(t.type) + ":" + std::to_string(Text(t.imageName).size()) + ":" +
               Text(t.imageName) +
               (t.alphaOverrideImageName.isNull() ? "-" : "+" + Text(t.alphaOverrideImageName)) + ";";
    }
    return true;
}

// Moves the records, null slots skipped, to the end of the target's array;
// the private copy is left with null slots.
template <class T>
void MoveRecords(KtDArray<T*>& from, KtDArray<T*>& to) {
    for (int i = 0; i < from.count(); ++i) {
        if (!from[i]) continue;
        to.append(from[i]);
        from[i] = nullptr;
    }
}

}  // namespace

class KaModelDataMerger::Index {
public:
    explicit Index(const KaModelData& target) {
        for (int i = 0; i < target.bodies.count(); ++i)
            if (target.bodies[i]) addBody(*target.bodies[i]);
        for (int i = 0; i < target.materials.count(); ++i)
            if (target.materials[i]) addMaterial(*target.materials[i]);
    }

    void addBody(const KaMDBody& body) {
        if (!body.id.unset) ids.insert(body.id.value);
        bodyNames.addFirst(body.name, 0);
    }
    void addMaterial(const KaMDMaterial& material) {
        materialNames.addFirst(material.name, 0);
        std::string key;
        if (MaterialKey(material, key)) byKey[key].push_back(&material);
    }
    // The first of "<name>_2", "<name>_3", ... that no material has; names
    // are only ever added, so the search for one name goes on where it
    // stopped.
    KtStr freeVariant(const KtStr& name) {
        int& next = nextVariant[Text(name)];
        if (next < 2) next = 2;
        for (;; ++next) {
            const KtStr candidate((Text(name) + "_" + std::to_string(next)).c_str());
            if (!materialNames.holds(candidate)) return candidate;
        }
    }

    std::unordered_set<int> ids;
    KaMDNameIndex<char> bodyNames;
    KaMDNameIndex<char> materialNames;
    // The target's materials of each key, in target order.
    std::unordered_map<std::string, std::vector<const KaMDMaterial*>> byKey;
    std::unordered_map<std::string, int> nextVariant;
};

KaModelDataMerger::KaModelDataMerger(KaModelData& target) : m_target(target), m_index(new Index(target)) {}

KaModelDataMerger::~KaModelDataMerger() = default;

KtStr KaModelDataMerger::matchingMaterialName(const KaMDMaterial& material) const {
    std::string key;
    if (!MaterialKey(material, key)) return KtStr();
    const auto bucket = m_index->byKey.find(key);
    if (bucket == m_index->byKey.end()) return KtStr();
    // Only materials of one key can be equal; the runtime comparison has the
    // last word.
    const KaMaterial wanted = KaMDMaterialToMaterial(material);
    for (const KaMDMaterial* candidate : bucket->second) {
        KaMaterial converted = KaMDMaterialToMaterial(*candidate);
        KtList<KaMaterial*> one;
        one.append(&converted);
        if (KaFindEqualMaterial(one, wanted, true)) return candidate->name;
    }
    return KtStr();
}

// Adds the copy's materials to the target under the names they get there and
// renames them in the copy. The material groups are renamed in one pass at
// the end, each by the material its name first named: renaming one name at
// a time would carry a group along twice when a new name is the old name of
// a material still to come ("skin" to "skin_2" before "skin_2" to
// "skin_2_2"), and draw it in the wrong material.
void KaModelDataMerger::mergeMaterials(KaModelData& copy, const char* suffix) {
    std::map<KtStr, int, KaMDNameLess> copyNames;
    for (int i = 0; i < copy.materials.count(); ++i)
        if (copy.materials[i]) ++copyNames[copy.materials[i]->name];
    std::map<KtStr, KtStr, KaMDNameLess> renamed;
    KaMDNameIndex<char> seen;
    for (int i = 0; i < copy.materials.count(); ++i) {
        KaMDMaterial* material = copy.materials[i];
        if (!material) continue;
        const KtStr old = material->name;
        const bool first = !seen.holds(old);
        seen.addFirst(old, 0);
        const KtStr equal = matchingMaterialName(*material);
        if (!equal.isNull() && equal == old) continue;
        KtStr name = old;
        bool suffixed = false;
        if (suffix && *suffix && m_index->materialNames.holds(name)) {
            name = KtStr((Text(name) + suffix).c_str());
            suffixed = true;
        }
        const auto inCopy = copyNames.find(name);
        if (m_index->materialNames.holds(name) ||
            (suffixed && inCopy != copyNames.end() && inCopy->second > 0))
            name = m_index->freeVariant(name);
        KaMDMaterial* added = m_target.addMaterial(*material);
        added->name = name;
        m_index->addMaterial(*added);
        if (name == old) continue;
        --copyNames[old];
        ++copyNames[name];
        material->name = name;
        if (first) renamed.emplace(old, name);
    }
    if (renamed.empty()) return;
    for (int g = 0; g < copy.geometry.count(); ++g) {
        if (!copy.geometry[g]) continue;
        for (KtListIterator<KaMDMaterialGroup*> it(copy.geometry[g]->materialGroups); !it.atEnd();
             it.next()) {
            KaMDMaterialGroup* group = *it.data();
            if (!group) continue;
            const auto found = renamed.find(group->materialName);
            if (found != renamed.end()) group->materialName = found->second;
        }
    }
}

// The clash tests; false, with the message, on the first clash.
bool KaModelDataMerger::checkBodies(KaModelData& copy, int offset) {
    for (int i = 0; i < copy.bodies.count(); ++i) {
        KaMDBody* body = copy.bodies[i];
        if (!body || body->id.unset) continue;
        const long long id = static_cast<long long>(body->id.value) + offset;
        if (id < 1 || id > KaMaxBodyId) {
            AddPlainError(kInvalidId, std::to_string(id));
            return false;
        }
        body->id.value = static_cast<int>(id);
    }
    for (int i = 0; i < copy.bodies.count(); ++i) {
        const KaMDBody* body = copy.bodies[i];
        if (body && !body->id.unset && m_index->ids.count(body->id.value)) {
            AddPlainError(kDuplicateId, std::to_string(body->id.value));
            return false;
        }
    }
    for (int i = 0; i < copy.bodies.count(); ++i) {
        const KaMDBody* body = copy.bodies[i];
        if (body && m_index->bodyNames.holds(body->name)) {
            AddPlainError(kDuplicateName, Text(body->name));
            return false;
        }
    }
    return true;
}

void KaModelDataMerger::merge(const KaModelData& source, int bodyIdOffset, const char* bodyNameSuffix) {
    KaModelData copy(source);
    mergeOwned(copy, bodyIdOffset, bodyNameSuffix);
}

void KaModelDataMerger::mergeOwned(KaModelData& copy, int bodyIdOffset, const char* bodyNameSuffix) {
    mergeMaterials(copy, bodyNameSuffix);
    if (bodyNameSuffix && *bodyNameSuffix) {
        std::map<KtStr, KtStr> names;
        for (int i = 0; i < copy.bodies.count(); ++i) {
            const KaMDBody* body = copy.bodies[i];
            if (body && !body->name.isNull()) names.emplace(body->name, body->name + bodyNameSuffix);
        }
        copy.renameBodies(names);
    }
    if (!checkBodies(copy, bodyIdOffset)) return;
    // Taken in only now: the clash tests run against the target as it was.
    for (int i = 0; i < copy.bodies.count(); ++i)
        if (copy.bodies[i]) m_index->addBody(*copy.bodies[i]);
    MoveRecords(copy.bodies, m_target.bodies);
    MoveRecords(copy.geometry, m_target.geometry);
    MoveRecords(copy.vertices, m_target.vertices);
    MoveRecords(copy.sliderGroups, m_target.sliderGroups);
}

void KaMergeModelData(KaModelData& target, const KaModelData& source, int bodyIdOffset,
                      const char* bodyNameSuffix) {
    KaModelDataMerger(target).merge(source, bodyIdOffset, bodyNameSuffix);
}
