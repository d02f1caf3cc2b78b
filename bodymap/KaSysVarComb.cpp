/*
 * Keeps a combination as two parallel arrays, so a coefficient belongs to the id at the same
 * position. Evaluating and setting pass over the same pairs, those beyond the shorter array or
 * with an id outside the frame, so setting changes only variables that evaluation reads. Setting
 * evaluates first, then spreads the difference over the variables. Folding locked variables into
 * the constant beforehand yields a combination that no longer lists them, so a later set leaves
 * them alone.
 */
#include "bodymap/KaSysVarComb.h"

#include "bodymap/KaTransformWrapper.h"

namespace {

// Exact comparison in which a NaN on either side is unequal, as the
// comparison operator of floats already is; spelt out because the result
// must not depend on a compiler's fast-math choices.
bool SameFloat(float a, float b) { return !(a != a) && !(b != b) && a == b; }

}  // namespace

KaSysVarComb::KaSysVarComb(const KtDArray<float>& coefficients_, const KtDArray<int>& sysVarIds_,
                           float constant_)
    : constant(constant_), coefficients(coefficients_), sysVarIds(sysVarIds_) {}

KaSysVarComb::KaSysVarComb(const KaTransformWrapper& wrapper, const KaSysVarComb& source,
                           const KtDArray<KaVar>& values)
    : constant(0.0f) {
    // The sum is kept in double and rounded to float once at the end. With constant 1,
    // coefficients 2 and 3 on ids 1 and 2, and id 2 locked at value 4, the result keeps the pair
    // (1, 2) and gets constant 13.
    double folded = 0.0;
    for (int i = 0; i < source.sysVarIds.count() && i < source.coefficients.count(); ++i) {
        const int id = source.sysVarIds[i];
        if (wrapper.isLocked(id)) {
            if (id >= 1 && id <= values.count()) folded += source.coefficients[i] * values[id - 1].value;
        } else {
            // An unlocked id is kept even when it lies beyond the values; its range is checked
            // against the frame on use.
            addPair(id, source.coefficients[i]);
        }
    }
    constant = static_cast<float>(folded + source.constant);
}

void KaSysVarComb::addPair(int sysVarId, float coefficient) {
    sysVarIds.append(sysVarId);
    coefficients.append(coefficient);
}

void KaSysVarComb::removePair(int position) {
    KtDArray<int> one;
    one.append(position);
    removePairs(one);
}

void KaSysVarComb::removePairs(const KtDArray<int>& positions) {
    KtDArray<float> keptCoefficients;
    KtDArray<int> keptIds;
    // Positions refer to the arrays as they were on entry, so they need no order and may repeat:
    // removing 2 and 0 from ids 5, 6, 7 leaves 6.
    for (int i = 0; i < sysVarIds.count(); ++i) {
        bool listed = false;
        for (int j = 0; j < positions.count() && !listed; ++j) listed = positions[j] == i;
        if (listed) continue;
        keptIds.append(sysVarIds[i]);
        if (i < coefficients.count()) keptCoefficients.append(coefficients[i]);
    }
    coefficients = keptCoefficients;
    sysVarIds = keptIds;
}

bool KaSysVarComb::operator==(const KaSysVarComb& other) const {
    if (!SameFloat(constant, other.constant)) return false;
    if (coefficients.count() != other.coefficients.count()) return false;
    for (int i = 0; i < coefficients.count(); ++i)
        if (!SameFloat(coefficients[i], other.coefficients[i])) return false;
    if (sysVarIds.count() != other.sysVarIds.count()) return false;
    for (int i = 0; i < sysVarIds.count(); ++i)
        if (sysVarIds[i] != other.sysVarIds[i]) return false;
    return true;
}

namespace {

// Whether pair i names a value of the frame.
bool Usable(const KaSysVarComb& comb, int i, const KaFrame& frame) {
    const int id = comb.sysVarIds[i];
    return id >= 1 && id <= frame.values.count();
}

int PairCount(const KaSysVarComb& comb) {
    // The arrays are public and may differ in length; the shorter one bounds every index into
    // both.
    return comb.coefficients.count() < comb.sysVarIds.count() ? comb.coefficients.count()
                                                              : comb.sysVarIds.count();
}

}  // namespace

float KaEvaluateSysVarComb(const KaSysVarComb& comb, const KaFrame& frame) {
    float result = comb.constant;
    const int n = PairCount(comb);
    for (int i = 0; i < n; ++i) {
        if (Usable(comb, i, frame))
            result += comb.coefficients[i] * frame.values[comb.sysVarIds[i] - 1].value;
    }
    return result;
}

void KaSetSysVarComb(const KaSysVarComb& comb, KaFrame& frame, float desired) {
    const float current = KaEvaluateSysVarComb(comb, frame);
    const int n = PairCount(comb);
    float sumOfSquares = 0.0f;
    for (int i = 0; i < n; ++i) {
        if (Usable(comb, i, frame)) sumOfSquares += comb.coefficients[i] * comb.coefficients[i];
    }
    // Also refuses a NaN sum.
    if (!(sumOfSquares > 0.0f)) return;
    // Both sides without the constant, in this order, so that the change is
    // computed the same way whatever the constant's size.
    const float delta = (desired - comb.constant) - (current - comb.constant);
    // The change is fixed before any variable is written, so earlier writes don't alter later
    // shares. With constant 1, coefficients 3 and 4 on two variables at 0 and 51 desired, delta is
    // 50 and the squares sum to 25, giving 6 and 8.
    for (int i = 0; i < n; ++i) {
        if (!Usable(comb, i, frame)) continue;
        float& value = frame.values[comb.sysVarIds[i] - 1].value;
        value += delta * comb.coefficients[i] / sumOfSquares;
    }
}
