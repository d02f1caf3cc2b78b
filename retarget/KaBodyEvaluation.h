// retarget/KaBodyEvaluation.h
//
// A body's motion read from one frame through its body map: the local 4x4
// matrix (the identity with each transform applied in list order, so with
// row vectors the last transform acts first on a point), the matrix of its
// rotations alone, its translation and rotation values by axis, its three
// scales, and the transform of the body in one frame relative to another.
// Also whether a body moves at all over a motion.
//
// Only mapped transforms count: a simple transform whose id is 0 adds
// nothing, a combination always counts. A variable id that the frame does
// not hold reads as 0.0, so a mapping and a motion that do not match give
// results without reading outside the frame. A wrapper without a body map
// gives the identity, zeros and unit scales. Nothing fails or reports.
#pragma once

#include "bodymap/KaMapping.h"
#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "retarget/KaReadOnlyBodyMapWrapper.h"

// out = the body's local matrix for the frame.
void KaBodyLocalMatrix(float out[16], const KaFrame& frame, const KaReadOnlyBodyMapWrapper& bodyMap);

// out = R(value)·out for each mapped rotation in list order, from the 3x3
// identity; translations are passed over.
void KaBodyRotationMatrix(float out[9], const KaFrame& frame, const KaReadOnlyBodyMapWrapper& bodyMap);

// out[axis] = the value of each mapped translation (rotation) in list
// order, from zeros: of two on one axis the later one stays.
void KaBodyTranslationValues(const KaFrame& frame, const KaReadOnlyBodyMapWrapper& bodyMap, float out[3]);
void KaBodyRotationValues(float out[3], const KaFrame& frame, const KaReadOnlyBodyMapWrapper& bodyMap);

// The body's local transform in frame a relative to frame b. With Ra, Rb the
// local rotations and ta, tb the translations: rot is the identity when Ra
// and Rb are equal element by element, otherwise Rbᵀ·Ra in mode 1 and
// Ra·Rbᵀ in any other mode; trans = ta - tb, in mode 2 then times Rbᵀ.
void KaBodyRelativeTransform(float rot[9], float trans[3], const KaReadOnlyBodyMapWrapper& bodyMap,
                             const KaFrame& a, const KaFrame& b, int mode);

// out = the x, y, z scales: 1.0 plus the value of each scale id above 0,
// 1.0 where the body map names none.
void KaGetBodyScale(const KaFrame& frame, const KaReadOnlyBodyMapWrapper& bodyMap, float out[3]);

// Whether some variable of the body's body map differs, in some frame, from
// its value in the motion's first frame (exact comparison, so a NaN always
// differs). False for a body without a body map or without variables and
// for a motion without frames.
bool KaBodyHasMotion(int bodyId, const KaMapping& mapping, const KaMotion& motion);
