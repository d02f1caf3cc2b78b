// retarget/KaSmoothBodyCoordSystems.h
//
// Rebuilds one body's motion between chosen key frames: the body's local
// transform in each key frame is a key of a Catmull-Rom spline of
// placements with the frame numbers as knots, and every frame strictly
// between the first and the last key that is not itself a key has the
// body's variables solved for the spline's placement at its number. The
// Euler angles of each solved frame are taken nearest to those of the frame
// before it, so angles stay continuous through pi; a number between the
// keys that the motion does not hold is passed over. Key frames and frames
// outside the keys keep their values, and locked variables are never
// written.
//
// Failure: the keys are checked before anything changes; a key that is
// not a frame of the motion, or that is not above the key before it, adds
// one error to KtGlobalStatus and the motion is left as it was:
//   "Key frame %d is not a frame of the motion."
//   "Key frame %d does not come after key frame %d."
// A body map that the body solver refuses (KaSolveBody.h) stops the walk
// at the first frame to solve, before anything is written, with the
// solver's error.
#pragma once

#include "motion/KaMotion.h"
#include "retarget/KaReadOnlyBodyMapWrapper.h"
#include "toolkit/core/KtArray.h"

void KaSmoothBodyCoordSystems(KaMotion& motion, const KtDArray<int>& keyFrames,
                              const KaWritableBodyMapWrapper& bodyMap);
