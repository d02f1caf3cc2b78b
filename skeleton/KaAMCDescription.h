// skeleton/KaAMCDescription.h
//
// Two plain records of an AMC header: the units that apply to a motion,
// and the documentation-and-frame-range description that the header
// exchanges as one. Nothing here reports or fails.
#pragma once

#include <cstdint>

#include "skeleton/KaASFUnit.h"
#include "toolkit/core/KtStr.h"

// The units that apply to a motion: each from the header when it gives that
// unit, else from the skeleton.
struct KaAMCEffectiveUnits {
    KaASFUnit length;
    KaASFUnit angle;
    KaASFUnit mass;
};

// Documentation and frame range of a header, exchanged as one record.
struct KaAMCDescription {
    KtStr documentation;
    uint8_t startUnknown = 1;
    float start = 0.0f;
    uint8_t endUnknown = 1;
    float end = 0.0f;
    float fps = 0.0f;
};
