/*
 * Two constant tables hold the colours and scalars of the default and the bone material, and
 * shared helpers copy a table into whichever form is wanted. A runtime material gets its values as
 * attribute objects appended in a fixed order, then its id and name; a model-data record has
 * optional fields, which are filled and marked as set instead. Both forms of the default material
 * read the same table, so a changed value reaches both. The functions that add to a model or to
 * model data fill a fresh local material first and pass that on.
 */
#include "modelfile/KaStandardMaterials.h"

#include "model/KaGraphicModel.h"
#include "model/KaMaterial.h"
#include "modelfile/KaModelData.h"

namespace {

// The values of one standard material, in the order they are added.
struct StandardValues {
    const char* name;
    // Colours are stored red, green, blue.
    float emission[3];
    float ambient[3];
    float diffuse[3];
    float specular[3];
    float shininess;
    float alpha;
};

// The default ambient is not grey: its red is below green and blue.
const StandardValues kDefault = {"default_material",
                                 {0, 0, 0},
                                 {0.1402f, 0.1429f, 0.1429f},
                                 {0.5f, 0.5f, 0.5f},
                                 {0.1959f, 0.1959f, 0.1959f},
                                 60,
                                 1.0f};
const StandardValues kBone = {
    "bone_material", {0, 0, 0}, {0.7f, 0.7f, 0.7f}, {0.7f, 0.7f, 0.7f}, {0, 0, 0}, 30, 1.0f};

// Attributes are appended, not replaced, so calling this twice on one material leaves twelve of
// them; id and name are simply overwritten.
void SetRuntime(KaMaterial& material, int id, const StandardValues& v) {
    material.addAttribute(KaMatEmissionAttr(v.emission[0], v.emission[1], v.emission[2]));
    material.addAttribute(KaMatAmbientAttr(v.ambient[0], v.ambient[1], v.ambient[2]));
    material.addAttribute(KaMatDiffuseAttr(v.diffuse[0], v.diffuse[1], v.diffuse[2]));
    material.addAttribute(KaMatSpecularAttr(v.specular[0], v.specular[1], v.specular[2]));
    material.addAttribute(KaMatShininessAttr(v.shininess));
    material.addAttribute(KaMatAlphaAttr(v.alpha));
    material.id = id;
    material.name = v.name;
}

// The local material starts without earlier attributes and ends with this call, so the model must
// hold its own copy.
void AddRuntime(KaGraphicModel& model, int id, const StandardValues& v) {
    KaMaterial material;
    SetRuntime(material, id, v);
    model.addMaterial(material);
}

void SetColor(KaMDOptional<KaMDColor>& color, const float rgb[3]) {
    color.value.r = rgb[0];
    color.value.g = rgb[1];
    color.value.b = rgb[2];
    // The value counts as present only once this flag is cleared; storing the numbers alone would
    // leave the colour marked absent.
    color.unset = false;
}

void SetValue(KaMDOptional<float>& value, float v) {
    value.value = v;
    value.unset = false;
}

}  // namespace

// The table is constant-initialised, so its name is ready even while other static objects are
// still being constructed.
KtStr KaDefaultMaterialName() { return KtStr(kDefault.name); }

KtStr KaBoneMaterialName() { return KtStr(kBone.name); }

void KaSetDefaultMaterial(KaMaterial& material, int id) { SetRuntime(material, id, kDefault); }

void KaAddDefaultMaterial(KaGraphicModel& model, int id) { AddRuntime(model, id, kDefault); }

// Fields are assigned rather than appended, so repeating the call on the same record changes
// nothing further.
void KaSetDefaultMaterial(KaMDMaterial& material) {
    SetColor(material.emission, kDefault.emission);
    SetColor(material.ambient, kDefault.ambient);
    SetColor(material.diffuse, kDefault.diffuse);
    SetColor(material.specular, kDefault.specular);
    SetValue(material.shininess, kDefault.shininess);
    SetValue(material.alpha, kDefault.alpha);
    material.name = kDefault.name;
}

void KaAddDefaultMaterial(KaModelData& data) {
    KaMDMaterial material;
    KaSetDefaultMaterial(material);
    data.addMaterial(material);
}

void KaSetBoneMaterial(KaMaterial& material, int id) { SetRuntime(material, id, kBone); }

void KaAddBoneMaterial(KaGraphicModel& model, int id) { AddRuntime(model, id, kBone); }
