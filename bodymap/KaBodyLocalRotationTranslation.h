// bodymap/KaBodyLocalRotationTranslation.h
//
// A body's local placement for one frame: the 4x4 identity with each
// transform of its body map applied in list order (each multiplies in
// front), split into its rotation (the upper-left 3x3, row-major) and its
// translation (elements 12 to 14). Only the body map is read; a locked set
// in the wrapper is ignored, and a wrapper without a map gives the identity
// and no translation. Nothing fails or reports.
#pragma once

#include "bodymap/KaBodyMapWrapper.h"
#include "motion/KaFrame.h"

void KaBodyLocalRotationTranslation(float rotation[9], float translation[3], const KaFrame& frame,
                                    const KaBodyMapWrapper& bodyMap);
