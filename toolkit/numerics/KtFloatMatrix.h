// toolkit/numerics/KtFloatMatrix.h
//
// A general rows x columns matrix of floats for the numerical code (the
// singular value decomposition and its users). The values are row-major in
// one array: element (r, c) is at index r·columns + c. It is a plain record;
// whoever fills it keeps `elements` holding rows·columns values. Allocation
// failure follows the arrays (message and abort); nothing else can fail.
#pragma once

#include <cstdint>

#include "toolkit/core/KtArray.h"

struct KtFloatMatrix {
    KtDArray<float> elements;
    uint64_t rows = 0;
    uint64_t columns = 0;
};
