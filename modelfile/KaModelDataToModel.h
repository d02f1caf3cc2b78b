// modelfile/KaModelDataToModel.h
//
// Turns model data (the records of a sectioned model file, which name each
// other by strings) into a runtime graphic model: the combine-normals flag,
// copies of the slider groups, the materials with ids, one body per body
// record with its id, parent and rest matrix, then the geometry. No units
// are applied: coordinates and translations are taken as they stand and
// rotation angles as radians, whatever the data's UNITS say. The
// conversion only adds to the model; callers clear it first.
//
// Materials get the smallest free ids from 1 in record order. A record
// whose name the model has already is added as "<name>_2", "<name>_3", ...
// (the first free), and the rename map returned tells the first new name
// of each renamed one; a "bone_material" record is skipped when the model
// has one. Bodies without an id take the one after the previous body's
// (1 for the first); a parent is "GLOBAL" (the root) or a body already in
// the model, so parents come before their children.
//
// Failure: the materials report nothing of their own. The body conversion
// stops at the first record whose parent is missing ("Body \"<name>\"
// specifies a parent body, \"<parent>\", that does not exist.") or whose
// id the model refuses ("Duplicate body id <id>." for an id already given,
// the root's 0 included; "Invalid body id <id>." outside 1 to
// KaMaxBodyId); later records are not converted. KaModelDataToModel still
// builds the geometry then, which reports the first geometry whose body is
// missing (modelfile/KaBuildModelGeometry.h). Everything goes to the global
// status; what was built stays. A caller tells failure by a KtStatusMark.
#pragma once

#include <map>

#include "model/KaMaterial.h"
#include "toolkit/core/KtStr.h"

class KaGraphicModel;
class KaMDMaterial;
class KaModelData;

// KaModelDataToModelNoGeometry, then the geometry with its bones and no
// rename map.
void KaModelDataToModel(const KaModelData& data, KaGraphicModel& model);
// The flag, the slider groups (replacing the model's), the materials (bone
// material included, clashing names renamed, the map dropped), the bodies.
void KaModelDataToModelNoGeometry(const KaModelData& data, KaGraphicModel& model);
// Adds the data's materials in order. Without `includeBoneMaterial` a
// "bone_material" record is skipped; with `keepExistingByName` a record
// whose name the model has is skipped instead of renamed. Returns the map
// from each renamed record's name to the name it was first added under.
std::map<KtStr, KtStr> KaAddModelDataMaterials(const KaModelData& data, KaGraphicModel& model,
                                               bool includeBoneMaterial, bool keepExistingByName);
// The record as a runtime material: name, one attribute per value set (in
// the order emission, ambient, diffuse, specular, shininess, alpha),
// transparent when alpha is set below 1, the textures as named image
// files; id 0.
KaMaterial KaMDMaterialToMaterial(const KaMDMaterial& record);
// The root body "ReferenceSystemZero" (unless the model has a body 0),
// then one body per record, until the first that fails.
void KaAddModelDataBodies(const KaModelData& data, KaGraphicModel& model);
