#include "model/KaGraphicModel.h"

#include <algorithm>
#include <new>
#include <vector>

#include "model/KaLight.h"
#include "model/KaLightingModel.h"
#include "model/KaMaterial.h"
#include "toolkit/core/KtStatus.h"

namespace {

const char kNoMemory[] = "Memory allocation error.";

// Appends a copy of `item`; an entry that could not be had stays null and
// is reported, as the lookups skip null entries.
template <class T>
T* AppendCopy(KtList<T*>& list, const T& item) {
    T* copy = new (std::nothrow) T(item);
    list.append(copy);
    if (!copy) KtAddError(kNoMemory);
    return copy;
}

// The first live material for which `match` holds, else null.
template <class Match>
KaMaterial* FirstMaterial(const KtList<KaMaterial*>& materials, Match match) {
    for (KtListIterator<KaMaterial*> it(materials); !it.atEnd(); it.next()) {
        KaMaterial* m = *it.data();
        if (m && match(*m)) return m;
    }
    return nullptr;
}

template <class Fn>
void ForEachMaterial(const KtList<KaMaterial*>& materials, Fn fn) {
    FirstMaterial(materials, [&fn](const KaMaterial& m) {
        fn(m);
        return false;
    });
}

}  // namespace

KaMaterial* KaGraphicModel::addMaterial(const KaMaterial& material) {
    return AppendCopy(materials, material);
}

KaMaterial* KaGraphicModel::findMaterial(int id) const {
    return FirstMaterial(materials, [id](const KaMaterial& m) { return m.id == id; });
}

KaMaterial* KaGraphicModel::findMaterial(const char* name) const {
    return FirstMaterial(materials, [name](const KaMaterial& m) { return m.name == name; });
}

int KaGraphicModel::findMaterialId(const KaMaterial& material, bool compareTextures) {
    const KaMaterial* found = KaFindEqualMaterial(materials, material, compareTextures);
    return found ? found->id : 0;
}

int KaGraphicModel::maxMaterialId() const {
    int most = 0;
    ForEachMaterial(materials, [&most](const KaMaterial& m) { most = std::max(most, m.id); });
    return most;
}

int KaGraphicModel::nextFreeMaterialId() const {
    // The ids from 1 in order; the first one that is not the next count is
    // a gap. Sorting keeps this to the materials there are, whatever ids
    // they carry.
    std::vector<int> ids;
    ForEachMaterial(materials, [&ids](const KaMaterial& m) {
        if (m.id >= 1) ids.push_back(m.id);
    });
    std::sort(ids.begin(), ids.end());
    int next = 1;
    for (int id : ids) {
        if (id > next) break;
        if (id == next) ++next;
    }
    return next;
}

void KaGraphicModel::collectTextureNames(KtList<KtStr>& names) const {
    ForEachMaterial(materials, [&names](const KaMaterial& m) {
        for (int i = 0; i < m.textures.count(); ++i) names.append(m.textures[i].imageName);
    });
}

void KaGraphicModel::addLightingModel(const KaLightingModel& lightingModel) {
    AppendCopy(lightingModels, lightingModel);
}

void KaGraphicModel::addLight(const KaLight& light) { AppendCopy(lights, light); }

void KaGraphicModel::deleteLights() { lights.deleteAll(); }
