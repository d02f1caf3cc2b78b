// toolkit/numerics/KtInterpCurve.h
//
// Timing curves: maps of the normalised parameter t in [0, 1] of an
// in-between to a remapped parameter, so that a move can ease in and out.
// KtInterpCurve is the abstract curve; KtInterpFloatArrayCurve holds the curve
// as evenly spaced samples and interpolates linearly between them.
//
// Nothing reports or throws. A t outside [0, 1] (or NaN) is held to the end
// samples; a curve without samples leaves t as it is. Copies allocate through
// the arrays (message and abort on failure).
#pragma once

#include "toolkit/core/KtArray.h"

class KtInterpCurve {
public:
    virtual ~KtInterpCurve();
    virtual bool isEmpty() const = 0;
    virtual float evaluate(float t) const = 0;
    // A copy that the caller owns.
    virtual KtInterpCurve* clone() const = 0;
};

class KtInterpFloatArrayCurve : public KtInterpCurve {
public:
    ~KtInterpFloatArrayCurve() override;
    // True when there are no samples.
    bool isEmpty() const override;
    // 1 minus the samples interpolated linearly at (N - 1)·t.
    float evaluate(float t) const override;
    KtInterpCurve* clone() const override;

    // N values of one minus the remapped parameter, at t = i/(N - 1).
    KtDArray<float> samples;
};
