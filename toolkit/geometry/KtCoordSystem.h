// toolkit/geometry/KtCoordSystem.h
//
// A coordinate system (a placement) as a value: exactly the sixteen floats of
// a 4x4 matrix of KtMatrix.h (row-major, row vectors, translation in elements
// 12 to 14) and nothing else, so arrays move it as plain bytes. It converts to
// a float pointer, so every 4x4 operation applies to it directly. It is left
// unset by default construction, like the matrices it stands for; nothing
// about it fails or reports.
#pragma once

struct KtCoordSystem {
    operator float*() { return matrix; }
    operator const float*() const { return matrix; }

    float matrix[16];
};
