// retarget/KtEaseFrames.h
//
// Eased in-betweening: the stretch first..last of an animated model's
// motion re-timed into `count` frames (or the count that the mean of two
// speeds gives) so that the move leaves `first` at one speed and reaches
// `last` at another, the speeds in source frames per output frame. The
// timing curve is the cubic that covers the distance in the output steps
// with those end slopes, sampled 100 times; KaInterpolateFrames does the
// in-betweening along it, the callback passed through.
//
// The answer is an int, turned from KaInterpolateFrames's bool here and
// nowhere else: 1 when complete, 0 when stopped, by the callback or by a
// failure that KaInterpolateFrames reports to KtGlobalStatus (no motion, a
// count below 0, such as the -1 of a count that is no number, a missing
// frame). Frames appended before a stop stay in the destination.
#pragma once

#include "motion/KaMotion.h"
#include "retarget/KaAnimatedModel.h"
#include "retarget/KaInterpolateFrames.h"
#include "toolkit/numerics/KtInterpCurve.h"

// The timing curve of an eased move over first..last in count frames: 100
// samples of the fraction of the distance covered after each fraction of
// the output steps, 0 at the start and 1 at the end. False, leaving the
// curve as it was, where no curve applies: a count of 1 or less, or first =
// last (every in-between is then a copy of `first`).
bool KtBuildEaseCurve(KtInterpFloatArrayCurve& curve, int first, int last, int count, float startSpeed,
                      float endSpeed);

int KtEaseFrames(KaAnimatedModel& source, int first, int last, int count, KaMotion& destination,
                 KaInbetweenCallback callback, void* data, float startSpeed, float endSpeed);

// KtEaseFrames with the count KaInbetweenFrameCount gives.
int KtEaseFramesBySpeed(KaAnimatedModel& source, int first, int last, KaMotion& destination,
                        KaInbetweenCallback callback, void* data, float startSpeed, float endSpeed);
