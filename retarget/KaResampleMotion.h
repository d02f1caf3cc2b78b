// retarget/KaResampleMotion.h
//
// A motion at another frame rate: output frame i is a copy of the input
// frame nearest to time i at the output rate, that is input frame
// i·inRate/outRate rounded half up. Input frames are repeated when the
// output rate is higher and skipped when it is lower; an output number
// whose input frame is missing is left out, except that a time less than
// one input frame before the first input frame takes that first frame (so
// 30 to 120 frames per second makes output frame 1 from input frame 1,
// not from a frame 0 that no motion has).
//
// Reports to KtGlobalStatus: a quotient inRate / outRate that is not a
// positive finite number adds one error naming both rates, and nothing is
// appended. An empty input appends nothing and reports nothing. Output
// numbers stop at KaMaxFrameNumber.
#pragma once

#include "motion/KaMotion.h"

// Inserts the resampled frames, numbered 1, 2, 3, ..., into out (which may
// be in itself); nothing else of out (its variable count, its header tags)
// is changed.
void KaResampleMotion(KaMotion& out, const KaMotion& in, float outRate, float inRate);
