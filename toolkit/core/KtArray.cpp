/*
 * Ends the process when an array allocation fails, and gives the int and float arrays their
 * arithmetic and equality. The compound operators do the work: each hands a standard functor to
 * one of two shared loops, which change the array in place and return it. The plain operators copy
 * the left operand and run the compound operator on the copy, so a change to the loops reaches
 * both forms. Equality goes through two further loops that stop at the first mismatch. Storage
 * comes from the KtArray base.
 */
#include "toolkit/core/KtArray.h"

#include <cstdio>

void Kt_ArrayAllocationFailed(long long count, long long elementSize) {
    // The size is printed in 64 bits: any request that fails on a 64-bit
    // machine is far beyond what 32 bits can show.
    std::fprintf(stderr,
                 "\nUnable to allocate memory!\nAttempted to allocate %lld elements, total size: %lld.\n\n",
                 count, count * elementSize);
    // abort need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    // Callers such as KtArray::reallocate have no path for a return from here.
    std::abort();
}

namespace {

// Applies `op` to each element of `a` with the element of `b` at the same
// index, over the elements both have.
template <class A, class Op>
A& combine(A& a, const A& b, Op op) {
    // The shorter count bounds the loop, and a longer left side keeps its tail: {1, 2, 3} += {10,
    // 20} gives {11, 22, 3}.
    int n = a.count() < b.count() ? a.count() : b.count();
    for (int i = 0; i < n; ++i) a[i] = op(a[i], b[i]);
    return a;
}

// The scalar is held by value, so dividing {4, 8} by its own element 0 gives {1, 2} although that
// element is overwritten first.
template <class A, class V, class Op>
A& combineScalar(A& a, V v, Op op) {
    for (int i = 0; i < a.count(); ++i) a[i] = op(a[i], v);
    return a;
}

template <class A, class V>
bool allEqual(const A& a, V v) {
    for (int i = 0; i < a.count(); ++i)
        if (!(a[i] == v)) return false;
    return true;
}

template <class A>
bool sameElements(const A& a, const A& b) {
    // Comparing counts first keeps b[i] in range below.
    if (a.count() != b.count()) return false;
    for (int i = 0; i < a.count(); ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// KtIntArray

KtIntArray::KtIntArray(int count, int first, int step) {
    setSize(count);
    int v = first;
    // v is stepped once more after the last store: count 3, first 5, step 2 stores 5, 7, 9 and
    // leaves v at 11. That extra value must fit in an int too.
    for (int i = 0; i < count_; ++i, v += step) data_[i] = v;
}

KtIntArray& KtIntArray::operator+=(int v) { return combineScalar(*this, v, std::plus<int>()); }
KtIntArray& KtIntArray::operator-=(int v) { return combineScalar(*this, v, std::minus<int>()); }
KtIntArray& KtIntArray::operator*=(int v) { return combineScalar(*this, v, std::multiplies<int>()); }
KtIntArray& KtIntArray::operator/=(int v) { return combineScalar(*this, v, std::divides<int>()); }
KtIntArray& KtIntArray::operator+=(const KtIntArray& o) { return combine(*this, o, std::plus<int>()); }
KtIntArray& KtIntArray::operator-=(const KtIntArray& o) { return combine(*this, o, std::minus<int>()); }
KtIntArray& KtIntArray::operator*=(const KtIntArray& o) { return combine(*this, o, std::multiplies<int>()); }
// Divisors within the shared length must not be 0; quotients truncate towards zero, so -7 / 2
// gives -3.
KtIntArray& KtIntArray::operator/=(const KtIntArray& o) { return combine(*this, o, std::divides<int>()); }

KtIntArray KtIntArray::operator+(int v) const {
    KtIntArray r(*this);
    return r += v;
}
KtIntArray KtIntArray::operator-(int v) const {
    KtIntArray r(*this);
    return r -= v;
}
KtIntArray KtIntArray::operator*(int v) const {
    KtIntArray r(*this);
    return r *= v;
}
KtIntArray KtIntArray::operator/(int v) const {
    KtIntArray r(*this);
    return r /= v;
}
// The result has the left operand's count, so with unequal lengths the order of operands matters.
KtIntArray KtIntArray::operator+(const KtIntArray& o) const {
    KtIntArray r(*this);
    return r += o;
}
KtIntArray KtIntArray::operator-(const KtIntArray& o) const {
    KtIntArray r(*this);
    return r -= o;
}
KtIntArray KtIntArray::operator*(const KtIntArray& o) const {
    KtIntArray r(*this);
    return r *= o;
}
KtIntArray KtIntArray::operator/(const KtIntArray& o) const {
    KtIntArray r(*this);
    return r /= o;
}

bool KtIntArray::operator==(int v) const { return allEqual(*this, v); }
bool KtIntArray::operator==(const KtIntArray& o) const { return sameElements(*this, o); }

// ---------------------------------------------------------------------------
// KtFloatArray

KtFloatArray::KtFloatArray(int count, float first, float step) {
    setSize(count);
    float v = first;
    // Rounding carries from one element to the next; from 16777216 with step 1, an IEEE single
    // never moves on.
    for (int i = 0; i < count_; ++i, v += step) data_[i] = v;
}

KtFloatArray& KtFloatArray::operator+=(float v) { return combineScalar(*this, v, std::plus<float>()); }
KtFloatArray& KtFloatArray::operator-=(float v) { return combineScalar(*this, v, std::minus<float>()); }
KtFloatArray& KtFloatArray::operator*=(float v) { return combineScalar(*this, v, std::multiplies<float>()); }
// With IEEE floats a zero divisor yields infinity or NaN.
KtFloatArray& KtFloatArray::operator/=(float v) { return combineScalar(*this, v, std::divides<float>()); }
KtFloatArray& KtFloatArray::operator+=(const KtFloatArray& o) {
    return combine(*this, o, std::plus<float>());
}
KtFloatArray& KtFloatArray::operator-=(const KtFloatArray& o) {
    return combine(*this, o, std::minus<float>());
}
KtFloatArray& KtFloatArray::operator*=(const KtFloatArray& o) {
    return combine(*this, o, std::multiplies<float>());
}
KtFloatArray& KtFloatArray::operator/=(const KtFloatArray& o) {
    return combine(*this, o, std::divides<float>());
}

KtFloatArray KtFloatArray::operator+(float v) const {
    KtFloatArray r(*this);
    return r += v;
}
KtFloatArray KtFloatArray::operator-(float v) const {
    KtFloatArray r(*this);
    return r -= v;
}
KtFloatArray KtFloatArray::operator*(float v) const {
    KtFloatArray r(*this);
    return r *= v;
}
KtFloatArray KtFloatArray::operator/(float v) const {
    KtFloatArray r(*this);
    return r /= v;
}
KtFloatArray KtFloatArray::operator+(const KtFloatArray& o) const {
    KtFloatArray r(*this);
    return r += o;
}
KtFloatArray KtFloatArray::operator-(const KtFloatArray& o) const {
    KtFloatArray r(*this);
    return r -= o;
}
KtFloatArray KtFloatArray::operator*(const KtFloatArray& o) const {
    KtFloatArray r(*this);
    return r *= o;
}
KtFloatArray KtFloatArray::operator/(const KtFloatArray& o) const {
    KtFloatArray r(*this);
    return r /= o;
}

bool KtFloatArray::operator==(float v) const { return allEqual(*this, v); }
// Comparison is exact, and a NaN equals nothing, so an array holding one differs even from itself.
bool KtFloatArray::operator==(const KtFloatArray& o) const { return sameElements(*this, o); }
