// motion/KaScaleVariable.h
//
// Body scales kept in system variables. A scale variable stores the scale
// minus one, so that a frame of all zeros leaves every body unscaled. The
// id is 1-based and the caller keeps it within the frame's values; nothing
// here checks it or reports.
#pragma once

#include "motion/KaFrame.h"

// Value id - 1 of the frame becomes scale - 1.0.
void KaSetScaleVariable(KaFrame& frame, int id, float scale);
// *out = 1.0 + value id - 1 of the frame.
void KaGetScaleVariable(const KaFrame& frame, int id, float* out);
