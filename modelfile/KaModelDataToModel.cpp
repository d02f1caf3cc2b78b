#include "modelfile/KaModelDataToModel.h"

#include <set>
#include <string>
#include <vector>

#include "model/KaGraphicModel.h"
#include "modelfile/KaBuildModelGeometry.h"
#include "modelfile/KaMDNameIndex.h"
#include "modelfile/KaMDSectionsBody.h"
#include "modelfile/KaModelData.h"
#include "modelfile/KaStandardMaterials.h"
#include "toolkit/core/KtStatus.h"

// Names and ids are tracked in indexes kept in step with what is added, so
// converting many materials or bodies stays linear in their number.

namespace {

const char kNoParent[] = "Body \"%s\" specifies a parent body, \"%s\", that does not exist.";

// The text of a name as a string of its own; null stays null.
KtStr TextCopy(const KtStr& s) { return s.isNull() ? KtStr() : KtStr(s.c_str()); }

// The smallest id from 1 that no material has, taken in turn. Ids are only
// ever taken, so the next free one never lies below the last one given.
class MaterialIds {
public:
    explicit MaterialIds(const KaGraphicModel& model) {
        for (KtListIterator<KaMaterial*> it(model.materials); !it.atEnd(); it.next())
            if (*it.data()) m_used.insert((*it.data())->id);
    }
    int take() {
        while (m_used.count(m_next)) ++m_next;
        m_used.insert(m_next);
        return m_next;
    }

private:
    std::set<int> m_used;
    int m_next = 1;
};

// The material names of the model, and for each name that had to be
// renamed the counter to try next: "<name>_2" up to the one before it are
// taken, and names are only ever added.
class MaterialNames {
public:
    explicit MaterialNames(const KaGraphicModel& model) {
        for (KtListIterator<KaMaterial*> it(model.materials); !it.atEnd(); it.next())
            if (*it.data()) m_names.addFirst((*it.data())->name, 0);
    }
    bool holds(const KtStr& name) const { return m_names.holds(name); }
    void add(const KtStr& name) { m_names.addFirst(name, 0); }
    // The first of "<name>_2", "<name>_3", ... that no material has.
    KtStr freeVariant(const KtStr& name) {
        const int* next = m_counters.find(name);
        int counter = next ? *next : 2;
        KtStr candidate;
        do {
            candidate = KtStr(KaMDText(name)) + "_" + std::to_string(counter++).c_str();
        } while (holds(candidate));
        m_counters.set(name, counter);
        return candidate;
    }

private:
    KaMDNameIndex<char> m_names;
    KaMDNameIndex<int> m_counters;
};

}  // namespace

void KaModelDataToModel(const KaModelData& data, KaGraphicModel& model) {
    KaModelDataToModelNoGeometry(data, model);
    KaBuildModelGeometry(data, model, true, nullptr);
}

void KaModelDataToModelNoGeometry(const KaModelData& data, KaGraphicModel& model) {
    model.combineVertexNormals = data.combineVertexNormals;
    model.setSliderGroups(data.sliderGroups);
    KaAddModelDataMaterials(data, model, true, false);
    KaAddModelDataBodies(data, model);
}

std::map<KtStr, KtStr> KaAddModelDataMaterials(const KaModelData& data, KaGraphicModel& model,
                                               bool includeBoneMaterial, bool keepExistingByName) {
    std::map<KtStr, KtStr> renames;
    const KtStr bone = KaBoneMaterialName();
    MaterialNames names(model);
    MaterialIds ids(model);
    for (int i = 0; i < data.materials.count(); ++i) {
        const KaMDMaterial* record = data.materials[i];
        if (!record) continue;
        KtStr name = record->name;
        if (name == bone && (!includeBoneMaterial || names.holds(name))) continue;
        if (names.holds(name)) {
            if (keepExistingByName) continue;
            const KtStr candidate = names.freeVariant(name);
            renames.emplace(name, candidate);
            name = candidate;
        }
        KaMaterial material = KaMDMaterialToMaterial(*record);
        material.id = ids.take();
        material.name = name;
        model.addMaterial(material);
        names.add(name);
    }
    return renames;
}

KaMaterial KaMDMaterialToMaterial(const KaMDMaterial& record) {
    KaMaterial material;
    material.name = TextCopy(record.name);
    auto color = [](const KaMDOptional<KaMDColor>& c) { return KtFColor(c.value.r, c.value.g, c.value.b); };
    if (!record.emission.unset) material.addAttribute(KaMatEmissionAttr(color(record.emission)));
    if (!record.ambient.unset) material.addAttribute(KaMatAmbientAttr(color(record.ambient)));
    if (!record.diffuse.unset) material.addAttribute(KaMatDiffuseAttr(color(record.diffuse)));
    if (!record.specular.unset) material.addAttribute(KaMatSpecularAttr(color(record.specular)));
    if (!record.shininess.unset) material.addAttribute(KaMatShininessAttr(record.shininess.value));
    if (!record.alpha.unset) {
        material.addAttribute(KaMatAlphaAttr(record.alpha.value));
        if (record.alpha.value < 1.0f) material.transparent = true;
    }
    for (int i = 0; i < record.textures.count(); ++i) {
        const KaMDTexture& from = record.textures[i];
        KaTexture texture;
        texture.imageSpec = KaTexture::kImageFile;
        texture.type = from.type;
        texture.unit = -1;
        texture.imageName = from.imageName;
        texture.alphaOverrideImageName = from.alphaOverrideImageName;
        material.textures.append(texture);
    }
    return material;
}

void KaAddModelDataBodies(const KaModelData& data, KaGraphicModel& model) {
    // A model that has its root already keeps it, rather than refusing a
    // second one.
    if ((model.bodies.count() == 0 || !model.bodies[0]) && !model.addRootBody()) return;
    // The smallest id of each name, as a search of the table in index
    // order finds it.
    KaMDNameIndex<int> ids;
    for (int i = 0; i < model.bodies.count(); ++i)
        if (model.bodies[i]) ids.addFirst(model.bodies[i]->name(), model.bodies[i]->id());
    int running = 1;
    for (int r = 0; r < data.bodies.count(); ++r) {
        const KaMDBody* record = data.bodies[r];
        if (!record) continue;
        if (!record->id.unset) running = record->id.value;
        int parentId = 0;
        if (record->parentName != "GLOBAL") {
            const int* found = ids.find(record->parentName);
            if (!found || *found == -1) {
                KtAddError(kNoParent, KaMDText(record->name), KaMDText(record->parentName));
                return;
            }
            parentId = *found;
        }
        KaBody body;
        body.setId(running);
        body.setParentId(parentId);
        body.setName(TextCopy(record->name));
        float matrix[16];
        KaMDBodyMatrix(*record, matrix);
        body.setMatrix(matrix);
        // The model refuses an id given before (the root's 0 among them)
        // and one out of range, which ends the conversion as a missing
        // parent does.
        const KaBody* added = model.addBody(body);
        if (!added) return;
        const int* have = ids.find(added->name());
        if (!have || added->id() < *have) ids.set(added->name(), added->id());
        ++running;
    }
}

// A member of the model data that needs the runtime form of its materials,
// so it lives with the conversion rather than with the records.
KtStr KaModelData::matchingMaterialName(const KaMDMaterial& record, bool compareTextures) const {
    const KaMaterial wanted = KaMDMaterialToMaterial(record);
    // Reserved whole, so the list's pointers into it stay valid.
    std::vector<KaMaterial> converted;
    converted.reserve(static_cast<size_t>(materials.count()));
    for (int i = 0; i < materials.count(); ++i)
        if (materials[i]) converted.push_back(KaMDMaterialToMaterial(*materials[i]));
    KtList<KaMaterial*> candidates;
    for (KaMaterial& m : converted) candidates.append(&m);
    const KaMaterial* found = KaFindEqualMaterial(candidates, wanted, compareTextures);
    return found ? found->name : KtStr();
}
