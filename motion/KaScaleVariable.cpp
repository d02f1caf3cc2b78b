/*
 * Converts scales to stored offsets and back.
 */
#include "motion/KaScaleVariable.h"

// Scale 1.25 for id 3 stores 0.25 in values[2].
void KaSetScaleVariable(KaFrame& frame, int id, float scale) { frame.values[id - 1].value = scale - 1.0f; }

void KaGetScaleVariable(const KaFrame& frame, int id, float* out) {
    *out = 1.0f + frame.values[id - 1].value;
}
