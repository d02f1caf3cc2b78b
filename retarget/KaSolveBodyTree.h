// retarget/KaSolveBodyTree.h
//
// Solving a target body tree for one frame: walking down from a body, each
// target body that has a body map and a same-named source body gets the
// variables that bring its global pose nearest to that source body's pose
// in the frame (translations times `scale`; with `relativeToRest` measured
// from the rest orientation of the two bodies). A body without a source
// counterpart keeps the values the frame holds, one without a body map
// stays at its rest placement; both still carry their children.
//
// Failure: a body that cannot be placed within the tolerances of `options`
// (or whose body map the solver refuses) adds the error "Couldn't
// accurately set the position of body <name>" on top of the solver's
// messages. With stopOnFailure the walk then returns at once; otherwise
// that message becomes a warning and the walk goes on. The walk also
// returns when KtGlobalStatus ends in an error after a child's subtree.
#pragma once

#include "model/KaGenericBody.h"
#include "motion/KaFrame.h"
#include "retarget/KaBodyPoseTable.h"
#include "retarget/KaModelView.h"
#include "retarget/KaSolveBody.h"

// Solves `body` (a body of the view's model) and its subtree into the
// frame; `parentWorld` is the achieved global pose of its parent (the
// identity for the root). The source poses are indexed by source body id.
// With `previous` (the frame solved before this one) each body takes the
// same pose by the angles nearest its values there
// (KaSolveBodyFromMatrixNear).
void KaSolveBodyTree(float scale, KaFrame& frame, const KaBodyPoseTable& sourceFramePoses,
                     const KaBodyPoseTable& sourceRestPoses, const KaModelView& targetView,
                     const KaGenericBody& body, const float parentWorld[16], bool relativeToRest,
                     KaFitOptions options, const KaFrame* previous = nullptr);
