// retarget/KaModelView.h
//
// One graphic model seen against another, as a motion conversion needs it
// for its target: for each body id of the model the other model's body of
// the same name (of two, the first by id, as findBody finds it; the other
// model's names are indexed once), for each body id the body map of the
// model's mapping with the mapping's locked variables, and the rest poses
// of the model's tree.
// All three are indexed by body id and sized to the model's body table.
//
// Construction reports nothing. A body map whose id lies outside the body
// table is left out (the conversion refuses such a mapping before it builds
// the view); of two body maps of one id the later one in the mapping's list
// is kept. A model without a root body has no rest poses.
#pragma once

#include "bodymap/KaLockedMapping.h"
#include "model/KaBody.h"
#include "model/KaGraphicModel.h"
#include "retarget/KaBodyPoseTable.h"
#include "retarget/KaReadOnlyBodyMapWrapper.h"
#include "toolkit/core/KtArray.h"

struct KaModelView {
    KaModelView(const KaGraphicModel& model, const KaGraphicModel& otherModel,
                const KaLockedMapping& mapping);

    // Body id -> the other model's body of the same name; null when there
    // is none or when the model has no body of that id.
    KtDArray<KaBody*> bodies;
    // Body id -> the body map with the locked variables; empty for none.
    KtDArray<KtWrapperPtr<KaWritableBodyMapWrapper>> bodyMaps;
    KaBodyPoseTable restPoses;
};
