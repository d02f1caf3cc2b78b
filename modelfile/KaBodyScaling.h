// modelfile/KaBodyScaling.h
//
// How one body of a graphic model is scaled: three scale factors along
// three scaling axes, the axes as the rows of a rotation, an origin-to-origin
// correction vector, a weighted (other) body and the ids of child bodies.
// A scaling owns its child id array: copies copy it and the destructor
// frees it, so a scaling held anywhere, in a set or not, leaks nothing.
//
// Nothing here reports or fails: a matrix that cannot be decomposed gives
// the NaN values the decomposition gives, and comparison is exact, so a NaN
// makes two scalings unequal.
#pragma once

#include <iosfwd>

#include "toolkit/core/KtArray.h"

class KaBodyScaling {
public:
    // Body ids 0, no child ids, identity rotation, zero vectors.
    KaBodyScaling();
    KaBodyScaling(const KaBodyScaling& other);
    KaBodyScaling& operator=(const KaBodyScaling& other);
    ~KaBodyScaling();

    void setRotation(const float rotation[9]);

    // Equal ids, child ids in order, rotation and both vectors, exactly.
    bool operator==(const KaBodyScaling& other) const;
    bool operator!=(const KaBodyScaling& other) const { return !(*this == other); }

    // The symmetric stretch of a general 3x3 matrix m = U·diag(s)·Vᵀ: the
    // rotation becomes Vᵀ and the scaling vector s, largest first; the
    // orthogonal factor U·Vᵀ is dropped.
    void setFromMatrix(const float m[9]);
    // The 4x4 scaling matrix R⁻¹·S·R (row vectors: a point is turned into
    // the scaling axes, scaled and turned back).
    void matrix(float out[16]) const;

    int bodyId;
    int weightedBodyId;
    // Never null.
    KtArray<int>* childBodyIds;
    float rotation[9];
    float scalingVector[3];
    float otoCorrection[3];
};

// A dump for debugging, one item a line, ended by "<---" without a line end.
std::ostream& operator<<(std::ostream& out, const KaBodyScaling& scaling);
