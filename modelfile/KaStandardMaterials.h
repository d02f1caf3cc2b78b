// modelfile/KaStandardMaterials.h
//
// The two standard materials a model can be given: "default_material", for
// geometry that names no material of its own, and "bone_material", the
// material of a bone figure, which the conversion of model data keeps when
// a model already has one. Each exists as a runtime material; the default
// one also as a model-data record, which carries no id. The setters append
// their six attributes (emission, ambient, diffuse, specular, shininess,
// alpha) after those already present, so only a fresh material comes out
// standard; the adders always start from one. Nothing here fails or
// reports, but for "Memory allocation error." from the model's add.
#pragma once

#include "toolkit/core/KtStr.h"

class KaGraphicModel;
class KaMDMaterial;
class KaMaterial;
class KaModelData;

// "default_material" and "bone_material", each a new string.
KtStr KaDefaultMaterialName();
KtStr KaBoneMaterialName();

// Appends the default attributes, then sets the id and the name.
void KaSetDefaultMaterial(KaMaterial& material, int id);
// Adds a copy of a fresh default material under `id` to the model.
void KaAddDefaultMaterial(KaGraphicModel& model, int id);
// Sets every colour, the shininess and the alpha to the default values,
// each marked present, then the name; textures stay as they are.
void KaSetDefaultMaterial(KaMDMaterial& material);
// Appends a fresh default material record to the data.
void KaAddDefaultMaterial(KaModelData& data);

// As the default ones, with the bone values and name.
void KaSetBoneMaterial(KaMaterial& material, int id);
void KaAddBoneMaterial(KaGraphicModel& model, int id);
