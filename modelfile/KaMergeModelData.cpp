#include "modelfile/KaMergeModelData.h"

#include <map>
#include <string>
#include <unordered_set>

#include "bodymap/KaUnlockedBodyMap.h"
#include "modelfile/KaMDNameIndex.h"
#include "modelfile/KaModelData.h"
#include "toolkit/core/KtStatus.h"

// The work is done on a private copy of the source, whose records are then
// moved into the target. The clash tests look the target's ids and names up
// in sets made once, so a merge takes time linear in the two models.

namespace {

const char kInvalidId[] = "Invalid body id ";
const char kDuplicateId[] = "Duplicate body id ";
const char kDuplicateName[] = "Duplicate body name ";

std::string Text(const KtStr& s) { return s.isNull() ? std::string() : std::string(s.c_str()); }

void AddPlainError(const char* prefix, const std::string& what) {
    KtAddError(KtStr((prefix + what + ".").c_str()));
}

// The first "<name>_2", "<name>_3", ... that the target has no material of.
KtStr FreeMaterialName(const KaModelData& target, const KtStr& name) {
    for (int n = 2;; ++n) {
        const KtStr candidate((Text(name) + "_" + std::to_string(n)).c_str());
        if (!target.findMaterial(candidate)) return candidate;
    }
}

// Adds the copy's materials to the target under the names they get there and
// renames them in the copy. The material groups are renamed in one pass at
// the end, each by the material its name first named: renaming one name at
// a time would carry a group along twice when a new name is the old name of
// a material still to come ("skin" to "skin_2" before "skin_2" to
// "skin_2_2"), and draw it in the wrong material.
void MergeMaterials(KaModelData& target, KaModelData& copy, const char* suffix) {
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
        const KtStr equal = target.matchingMaterialName(*material, true);
        if (!equal.isNull() && equal == old) continue;
        KtStr name = old;
        bool suffixed = false;
        if (suffix && *suffix && target.findMaterial(name)) {
            name = KtStr((Text(name) + suffix).c_str());
            suffixed = true;
        }
        const auto inCopy = copyNames.find(name);
        if (target.findMaterial(name) || (suffixed && inCopy != copyNames.end() && inCopy->second > 0))
            name = FreeMaterialName(target, name);
        KaMDMaterial* added = target.addMaterial(*material);
        added->name = name;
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
bool CheckBodies(const KaModelData& target, KaModelData& copy, int offset) {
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
    std::unordered_set<int> ids;
    KaMDNameIndex<char> names;
    for (int i = 0; i < target.bodies.count(); ++i) {
        const KaMDBody* body = target.bodies[i];
        if (!body) continue;
        if (!body->id.unset) ids.insert(body->id.value);
        names.addFirst(body->name, 0);
    }
    for (int i = 0; i < copy.bodies.count(); ++i) {
        const KaMDBody* body = copy.bodies[i];
        if (body && !body->id.unset && ids.count(body->id.value)) {
            AddPlainError(kDuplicateId, std::to_string(body->id.value));
            return false;
        }
    }
    for (int i = 0; i < copy.bodies.count(); ++i) {
        const KaMDBody* body = copy.bodies[i];
        if (body && names.holds(body->name)) {
            AddPlainError(kDuplicateName, Text(body->name));
            return false;
        }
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

void KaMergeModelData(KaModelData& target, const KaModelData& source, int bodyIdOffset,
                      const char* bodyNameSuffix) {
    KaModelData copy(source);
    MergeMaterials(target, copy, bodyNameSuffix);
    if (bodyNameSuffix && *bodyNameSuffix) {
        std::map<KtStr, KtStr> names;
        for (int i = 0; i < copy.bodies.count(); ++i) {
            const KaMDBody* body = copy.bodies[i];
            if (body && !body->name.isNull()) names.emplace(body->name, body->name + bodyNameSuffix);
        }
        copy.renameBodies(names);
    }
    if (!CheckBodies(target, copy, bodyIdOffset)) return;
    MoveRecords(copy.bodies, target.bodies);
    MoveRecords(copy.geometry, target.geometry);
    MoveRecords(copy.vertices, target.vertices);
    MoveRecords(copy.sliderGroups, target.sliderGroups);
}
