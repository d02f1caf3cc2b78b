// retarget/KaSetBodyValues.h
//
// Writing a body's motion back into a frame: one transform's wanted value,
// a body's rotation or translation values by axis, and its three scales.
// Locked variables are never changed: a simple transform whose variable is
// locked is not written, and a combination spreads the change over its
// unlocked variables only, its locked ones counting at their current
// values. A variable id that the frame does not hold is not written. The
// scales are stored as scale - 1.0 and do not look at locks. Nothing fails
// or reports.
#pragma once

#include "bodymap/KaTransformWrapper.h"
#include "motion/KaFrame.h"
#include "retarget/KaReadOnlyBodyMapWrapper.h"
#include "toolkit/core/KtArray.h"

// Writes `value` as the wrapped transform's value for the frame. An
// unmapped simple transform and a combination whose variables are all
// locked change nothing.
void KaSetTransformValue(float value, const KaTransformWrapper& transform, KaFrame& frame);

// Each mapped rotation (translation) of the body map, in list order, is set
// to the value for its axis. The array form uses its first three elements
// and changes nothing when it has fewer.
void KaSetBodyRotationValues(KaFrame& frame, KaWritableBodyMapWrapper bodyMap, const float angles[3]);
void KaSetBodyRotationValues(KaFrame& frame, KaWritableBodyMapWrapper bodyMap, const KtDArray<float>& angles);
void KaSetBodyTranslationValues(KaFrame& frame, KaWritableBodyMapWrapper bodyMap, const float values[3]);

// For x, y, z in turn, each scale id above 0 takes scale - 1.0.
void KaSetBodyScale(KaFrame& frame, const KaReadOnlyBodyMapWrapper& bodyMap, const float scale[3]);
