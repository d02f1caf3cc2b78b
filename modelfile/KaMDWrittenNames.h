// modelfile/KaMDWrittenNames.h
//
// The names the conversion of a runtime model to model data writes for a
// model's bodies and materials, each in a form the file takes and unique,
// made once for the whole model, and the forms of the conversion's steps
// (modelfile/KaModelToModelDataSteps.h) that take them rather than work
// them out at each call. Used only inside modelfile/. Defined in
// KaModelToModelData.cpp. Nothing here fails; KaAddMDBodies warns of the
// bodies the root does not reach.
#pragma once

#include <optional>
#include <set>
#include <unordered_map>

#include "modelfile/KaModelToModelDataSteps.h"
#include "toolkit/core/KtStr.h"

class KaBody;
class KaGenericBody;
class KaGraphicModel;
class KaModelData;

// The names written for the bodies (by id) and the materials (by the id of
// the first material of each id) of one model: each in a form the file
// takes, and unique.
struct KaMDWrittenNames {
    std::unordered_map<int, KtStr> bodies;
    std::unordered_map<int, KtStr> materials;
    // The id whose material is written "default_material", if one is.
    std::optional<int> defaultMaterialId;
};

// The steps of modelfile/KaModelToModelDataSteps.h with the names given.
void KaAddMDBodies(KaModelData& data, const KaGraphicModel& model, const KaMDWrittenNames& names);
// A body in `written` is not written again. `belowRoot`: `top` is written
// below GLOBAL.
void KaAddMDBodySubtree(KaModelData& data, const KaGenericBody& top, const KaMDWrittenNames& names,
                        std::set<int>& written, bool belowRoot);
// `belowRoot` (or no parent) names GLOBAL as the parent.
void KaAddMDBody(KaModelData& data, const KaGenericBody& body, const KaMDWrittenNames& names, bool belowRoot);
void KaAddMDMaterials(KaModelData& data, const KaGraphicModel& model, const KaMDWrittenNames& names);
void KaAddMDVertices(KaModelData& data, const KaGraphicModel& model, const KaBody& body,
                     const KaBodyVertexIndex& index, const KaMDWrittenNames& names);
void KaAddMDGeometry(KaModelData& data, const KaGraphicModel& model, const KaBody& body,
                     const KaBodyVertexIndex* index, const KaMDWrittenNames& names);
