// retarget/KaConvertMotion.h
//
// Carries a motion from a source graphic model to a target model whose
// bodies may be mapped, ordered, placed and sized differently. Bodies are
// matched by name. For each source frame the source bodies' global poses
// are computed; then, from the target root down, each target body with a
// body map and a source counterpart is solved to that counterpart's pose
// (KaSolveBodyTree), and the new frame, with the source frame's number,
// master timecode, sub-frame fraction and tags, is inserted into the target
// motion after any frame of that number already there. The new frames hold
// the target mapping's number of variables; the target motion's own count
// is left as it is (an empty motion takes it from its first frame). The
// first frame is solved on its own; each later one takes the same poses by
// the angles nearest the frame converted before it, so that a value does
// not jump between equivalent angles (by a whole turn, or to the other
// triple of a body whose three rotations are free) and blending
// neighbouring frames turns each body the short way.
//
// `scale` multiplies the source positions; with `relativeToRest` bodies are
// converted relative to their rest orientations and the rest origins of
// each matched pair must agree within the translation tolerance; with
// `onlyMovingBodies` source bodies without motion may be missing from the
// target, and a target leaf whose counterpart does not move keeps the zero
// pose; with `missingIsWarning` a source body missing from the target is a
// warning instead of an error.
//
// Failure: nothing is converted when KtGlobalStatus already ends in an
// error or a check fails; the checks stop at their first error. Messages
// (N a body's name, %d a body id), all errors unless said otherwise:
//   "The source dof specifies a body id (%d) that doesn't exist in the source model."
//   "Body N has motion in the source but does not exist in the target."
//   "Body N exists in the source but does not exist in the target."
//     (these two are warnings with missingIsWarning, and the checks go on)
//   "Body N has motion in the source but is not mapped in the target."
//   "Body N is mapped in the source but is not mapped in the target."
//   "The source body has a global position of [ x  y  z ], but the target body
//    has a global position of [ x  y  z ]\n", then "The origin of body N is not
//    in the same position in the source and target models."
//   "The target dof specifies a body id (%d) that doesn't exist in the target model."
//   "The body map of body N does not hold exactly one rotation about each axis."
//     (a target body that would be solved)
// A frame whose bodies cannot be placed, with stopOnFailure, ends the
// conversion with "Could not convert frame %d" on top of the solver's
// messages; the frames converted before it stay.
#pragma once

#include "bodymap/KaLockedMapping.h"
#include "model/KaGraphicModel.h"
#include "motion/KaMotion.h"
#include "retarget/KaSolveBody.h"

void KaConvertMotion(KaMotion& targetMotion, const KaGraphicModel& sourceModel,
                     const KaLockedMapping& sourceMapping, const KaMotion& sourceMotion,
                     const KaGraphicModel& targetModel, const KaLockedMapping& targetMapping, float scale,
                     bool relativeToRest, bool onlyMovingBodies, KaFitOptions options, bool missingIsWarning);
