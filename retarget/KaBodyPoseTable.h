// retarget/KaBodyPoseTable.h
//
// The global poses of a body tree: one 4x4 world matrix per body visited,
// depth first with each parent before its children, and for each body id
// the position of its pose. A pose is the body's rest matrix, in a frame
// pre-multiplied by the body's local matrix, placed under the pose of its
// parent.
//
// The owner sizes indexById to the model's body-table size and fills it
// with -1 (no pose) before the table is filled. Nothing is read or written
// outside the tables: a body id beyond indexById gets its pose but no
// index, a parent without a pose counts as no parent, and a body id beyond
// the array of body maps counts as a body without one. A body met again
// below itself (child links that come round) is not posed a second time,
// so the walk ends. Nothing fails or reports.
#pragma once

#include "model/KaGenericBody.h"
#include "motion/KaFrame.h"
#include "retarget/KaReadOnlyBodyMapWrapper.h"
#include "toolkit/core/KtArray.h"
#include "toolkit/geometry/KtCoordSystem.h"

struct KaBodyPoseTable {
    KtDArray<KtCoordSystem> poses;
    // Body id -> position in poses; -1 for none.
    KtDArray<int> indexById;
};

// B(body)·(the pose of its parent), or B(body) when it has no parent or the
// parent has no pose in the table.
KtCoordSystem KaBodyGlobalMatrix(const KaGenericBody& body, const KaBodyPoseTable& table);

// Appends the rest poses of the subtree of `body`.
void KaFillRestPoses(KaBodyPoseTable& table, const KaGenericBody& body);

// Appends the poses of the subtree of `body` for the frame: a body whose id
// has a body map in `bodyMaps` (indexed by body id) moves by its local
// matrix inside its rest placement.
void KaFillFramePoses(KaBodyPoseTable& table, const KaGenericBody& body,
                      const KtDArray<KtWrapperPtr<KaReadOnlyBodyMapWrapper>>& bodyMaps, const KaFrame& frame);
