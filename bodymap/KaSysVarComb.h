// bodymap/KaSysVarComb.h
//
// An affine combination of system variables: a constant plus a coefficient
// times the value of each listed 1-based variable id. Combination transforms
// read a dof's value through it and write a desired value back as the
// smallest change of the variables (least squares) that gives that value.
// Pairs whose id lies beyond a frame's values are passed over on both ways.
// Nothing here reports; a combination without usable pairs evaluates to its
// constant and cannot be set.
#pragma once

#include "motion/KaFrame.h"
#include "motion/KaVar.h"
#include "toolkit/core/KtArray.h"

class KaTransformWrapper;

class KaSysVarComb {
public:
    KaSysVarComb() : constant(0.0f) {}
    KaSysVarComb(const KtDArray<float>& coefficients, const KtDArray<int>& sysVarIds, float constant);
    KaSysVarComb(const KaSysVarComb& other) = default;
    KaSysVarComb& operator=(const KaSysVarComb& other) = default;
    // The combination with every variable that is locked for `wrapper`
    // folded into the constant at its value in `values`; the unlocked pairs
    // are kept in order. A locked id beyond `values` contributes nothing.
    KaSysVarComb(const KaTransformWrapper& wrapper, const KaSysVarComb& source,
                 const KtDArray<KaVar>& values);

    // Both arrays grow by one at the end.
    void addPair(int sysVarId, float coefficient);
    // Removes pair `position` (0-based); other positions change nothing.
    void removePair(int position);
    // Keeps, in order, the pairs whose position is not listed.
    void removePairs(const KtDArray<int>& positions);

    // Constants, coefficients (in order) and ids (in order) equal; a NaN
    // constant or coefficient is never equal.
    bool operator==(const KaSysVarComb& other) const;
    bool operator!=(const KaSysVarComb& other) const { return !(*this == other); }

    float constant;
    KtDArray<float> coefficients;
    // 1-based ids parallel to the coefficients; an id may occur twice.
    KtDArray<int> sysVarIds;
};

// constant + sum of coefficient times value, in single precision.
float KaEvaluateSysVarComb(const KaSysVarComb& comb, const KaFrame& frame);

// Changes the frame's variables by the minimum-norm amount so that the
// combination evaluates to `desired`; a variable listed twice takes both
// shares. Nothing changes when no pair with a non-zero coefficient lies
// within the frame.
void KaSetSysVarComb(const KaSysVarComb& comb, KaFrame& frame, float desired);
