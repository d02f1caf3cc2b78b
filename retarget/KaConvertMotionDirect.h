// retarget/KaConvertMotionDirect.h
//
// Carries a motion from one mapping of a skeleton to another mapping of the
// same skeleton, variable by variable and without evaluating any geometry:
// each mapped, unlocked simple transform of a target body map takes the
// value of the source transform at the same position of the source body map
// of its body id. A target variable fed by several source variables takes
// their mean (their float sum in list order divided by their number);
// combination, unmapped and locked targets stay 0.0. Each source frame
// gives one new frame with its number, master timecode, sub-frame fraction
// and tags, inserted after any frame of that number already there; nothing
// else of the target motion changes (an empty one takes its number of
// variables from its first frame).
//
// Failure: the body maps are checked before any frame is made, and no frame
// is made when a check fails or when KtGlobalStatus already ends in an
// error. The reason goes to KtGlobalStatus, followed by "Body mappings are
// incompatible." and "Unable to convert motion.". Reasons:
//   "Could not find mapping for body id %d."  (a target body the source
//     mapping has no body map for)
//   "The body maps for body %d do not match."  (the source transform facing a
//     mapped, unlocked simple target is not simple, is locked, is unmapped,
//     or is of the other kind; the axis is not compared)
//   "Body %d maps system variable %d, beyond the %d system variables of the
//     target mapping."
// A target body map shorter than its source body map is read only as far
// as it goes: the positions past its end count as unmapped targets.
#pragma once

#include "bodymap/KaLockedMapping.h"
#include "motion/KaMotion.h"

void KaConvertMotionDirect(KaMotion& targetMotion, const KaMotion& sourceMotion,
                           const KaLockedMapping& sourceMapping, const KaLockedMapping& targetMapping);
