// retarget/KaFrameCopies.h
//
// The pieces from which an in-betweened motion is built: copies of a range
// of frames, one frame at a fraction between two frame numbers, and renumbered
// copies of the rest of a motion. Frames are appended in the order they are
// met, without an order check.
//
// A frame number the motion does not hold is passed over wherever a range
// or a remainder meets one, its first number included. KaInBetweenFrame
// reports to KtGlobalStatus when a frame it needs is missing and then leaves
// its output as it was; the copies report nothing. Out may be in itself.
#pragma once

#include "bodymap/KaMapping.h"
#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "toolkit/numerics/KtInterpCurve.h"

// Appends copies of in's frames numbered from `from` to `to`. Returns the
// number of the first frame after the copied ones, -1 when there is none,
// and `from` itself, copying nothing, when `from` > `to`.
int KaCopyFrameRange(KaMotion& out, const KaMotion& in, int from, int to);

// out becomes the frame at fraction t between the frame numbers a and b
// (t first mapped through the curve when one is given): with x = a + (b -
// a)·t, a copy of frame x when x is a whole number, else frame floor(x)
// blended with the next number at the fractional part, without merging
// tags. Errors: "Frame %d does not exist." for a missing frame, "No frame
// lies at %g between frames %d and %d." for a position that is no frame
// number; out is then unchanged.
void KaInBetweenFrame(KaFrame& out, const KaMotion& motion, const KaMapping& mapping, int a, int b,
                      KtInterpCurve* curve, float t);

// Appends copies of in's frames from frameNumber on, the first numbered
// outNumber and each later one keeping its distance to the one before.
// Both numbers move along with the copies; at the end frameNumber is -1 and
// outNumber has moved by the same amount, which means nothing.
void KaCopyRemainingFrames(int& frameNumber, const KaMotion& in, int& outNumber, KaMotion& out);
