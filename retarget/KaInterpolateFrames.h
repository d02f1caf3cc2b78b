// retarget/KaInterpolateFrames.h
//
// Re-timing a stretch of an animated model's motion: the frames `from` to
// `to` become a new number of in-between frames sampled evenly across the
// stretch (or along a time curve), neighbouring frames blended through the
// model's mapping for fractional positions, and the frames after the
// stretch are renumbered to follow. The whole re-timed motion is appended
// to out, in order and without an order check; the source motion is left
// as it is. A callback, when given, is asked before each in-between frame
// and stops the work by answering false. Without a mapping every value is
// blended linearly.
//
// A stop, by the callback or by a failure, answers false and leaves in out
// the frames appended before it. Failures add one error to KtGlobalStatus:
//   "The animated model has no motion to in-between."
//   "Invalid number of in-between frames %d."
//   "The in-between frames after frame %d would be numbered beyond %d."
//   "The in-between length %g after frame %d gives frame numbers beyond %d."
//   and the message of the in-between frame that needs a frame the motion
//   does not hold ("Frame %d does not exist.").
// All but the last come before anything is appended.
#pragma once

#include "motion/KaMotion.h"
#include "retarget/KaAnimatedModel.h"
#include "toolkit/numerics/KtInterpCurve.h"

// Asked with the number the next in-between frame will get; false stops.
typedef bool (*KaInbetweenCallback)(KaAnimatedModel& model, KaMotion& out, void* data, int frameNumber);
// The same with the step of the in-between, as a float.
typedef bool (*KaFractionalInbetweenCallback)(KaAnimatedModel& model, KaMotion& out, void* data,
                                              int frameNumber, float step);

// The number of frames that a move over from..to takes at the mean of the
// two speeds (source frames per frame): the span over the mean speed,
// rounded half up, plus one. -1 where that is not a number within int (a
// mean speed of 0 among them).
int KaInbetweenFrameCount(int from, int to, float startSpeed, float endSpeed);

// n >= 2: the source up to `from`, then the in-betweens i = 1 .. n - 2 at
// t = i/(n - 1) numbered from + i, then the source from `to` on numbered
// from from + n - 1, keeping its gaps; both ends of the stretch are copies.
// n = 1: the source before `from`, one frame at t = 0.5 numbered `from`
// (the callback is not asked), then the frames after `to` from from + 1.
// n = 0: the source before `from`, then the frames after `to` from `from`.
// A curve, when given, maps each t first.
bool KaInterpolateFrames(KaAnimatedModel& model, int from, int to, int n, KaMotion& out, KtInterpCurve* curve,
                         KaInbetweenCallback callback, void* data);

// The source up to `from`, then with c = length - 1 the steps i = 1, 2, ...
// while i <= c at t = i/c numbered from + i (a whole length ends on a copy
// of `to`), then the frames after `to`, the first numbered the whole part
// of from + length - 1 plus its distance from `to`. A length below 1 or
// NaN is taken as 1: the frames after `to` then follow `from` directly.
bool KaInterpolateFramesToLength(KaAnimatedModel& model, int from, int to, KaMotion& out,
                                 KtInterpCurve* curve, KaFractionalInbetweenCallback callback, void* data,
                                 float length);
