// toolkit/numerics/KtCatmullRomSpline.h
//
// A smooth curve through any number of keys at ascending parameter values
// (knots): the Catmull-Rom spline in the Barry-Goldman form, which blends, by
// the linear weight across each span, the two parabolas through the three
// keys on either side. Before the second knot and after the next-to-last one
// the curve follows the end parabolas (extrapolating beyond the end knots).
// The instance for placements, KtCatmullRomSpline<KtCoordSystem>, blends
// rotations through rotation vectors (KtInterpolate.h).
//
// The spline copies the knots and borrows the keys: the caller keeps the key
// array alive and unchanged while the spline is used. Nothing reports or
// throws; the spline needs at least one key and ascending, distinct knots
// (equal neighbours divide by zero). Copying the knots allocates through the
// arrays (message and abort on failure).
#pragma once

#include "toolkit/core/KtArray.h"
#include "toolkit/numerics/KtInterpolate.h"

template <class T>
class KtCatmullRomSpline {
public:
    // Key i of `keys` belongs to knot i; `keys` holds at least as many
    // entries as `knots`.
    KtCatmullRomSpline(const KtArray<float>& knotValues, const KtArray<T>& keyValues);

    // Applied to the two intermediate values of every blended evaluation
    // before they are blended; leaves the value as it is.
    virtual void adjustIntermediate(T& value, float t) const;

    virtual ~KtCatmullRomSpline() {}

    // The value of the curve at t. With one key that key; with two the
    // linear interpolation through them, extended beyond them; with three the
    // parabola through them.
    void evaluate(T& out, float t) const;

    KtArray<float> knots;
    const KtArray<T>* keys;

private:
    // The blend of the parabolas through p0, p1, p2 and through p1, p2, p3
    // (at t0 .. t3) over the span t1 .. t2; outside the span the nearer
    // parabola alone.
    void segment(T& out, const T& p0, const T& p1, const T& p2, const T& p3, float t0, float t1, float t2,
                 float t3, float t) const;
};

template <class T>
KtCatmullRomSpline<T>::KtCatmullRomSpline(const KtArray<float>& knotValues, const KtArray<T>& keyValues)
    : keys(&keyValues) {
    knots.setSize(knotValues.count());
    for (int i = 0; i < knotValues.count(); ++i) knots[i] = knotValues[i];
}

template <class T>
void KtCatmullRomSpline<T>::adjustIntermediate(T&, float) const {}

template <class T>
void KtCatmullRomSpline<T>::segment(T& out, const T& p0, const T& p1, const T& p2, const T& p3, float t0,
                                    float t1, float t2, float t3, float t) const {
    if (t < t1) {
        out = KtInterpolate(p0, p1, p2, t0, t1, t2, t);
    } else if (t > t2) {
        out = KtInterpolate(p1, p2, p3, t1, t2, t3, t);
    } else {
        T a = KtInterpolate(p0, p1, p2, t0, t1, t2, t);
        adjustIntermediate(a, t);
        T b = KtInterpolate(p1, p2, p3, t1, t2, t3, t);
        adjustIntermediate(b, t);
        out = KtInterpolate(a, b, (t - t1) / (t2 - t1));
    }
}

template <class T>
void KtCatmullRomSpline<T>::evaluate(T& out, float t) const {
    const int n = knots.count();
    const KtArray<T>& k = *keys;
    if (n == 1) {
        out = k[0];
        return;
    }
    if (n == 2) {
        out = KtInterpolate(k[0], k[1], (t - knots[0]) / (knots[1] - knots[0]));
        return;
    }
    if (n == 3) {
        out = KtInterpolate(k[0], k[1], k[2], knots[0], knots[1], knots[2], t);
        return;
    }
    if (n < 4) return;

    if (t <= knots[2]) {
        segment(out, k[0], k[1], k[2], k[3], knots[0], knots[1], knots[2], knots[3], t);
        return;
    }
    if (t >= knots[n - 3]) {
        segment(out, k[n - 4], k[n - 3], k[n - 2], k[n - 1], knots[n - 4], knots[n - 3], knots[n - 2],
                knots[n - 1], t);
        return;
    }
    // The span is the last of 2 .. n-4 whose start is at or below t, found
    // by halving, as the knots ascend: at a knot shared by two spans the
    // later one stands. A t that no span holds (a NaN) leaves out as it is.
    int low = 2, high = n - 4;
    while (low < high) {
        const int mid = low + (high - low + 1) / 2;
        if (knots[mid] <= t)
            low = mid;
        else
            high = mid - 1;
    }
    const int i = low;
    if (knots[i] <= t && t <= knots[i + 1])
        segment(out, k[i - 1], k[i], k[i + 1], k[i + 2], knots[i - 1], knots[i], knots[i + 1], knots[i + 2],
                t);
}
