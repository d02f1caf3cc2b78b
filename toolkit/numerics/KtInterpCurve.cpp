#include "toolkit/numerics/KtInterpCurve.h"

#include <new>

KtInterpCurve::~KtInterpCurve() {}

KtInterpFloatArrayCurve::~KtInterpFloatArrayCurve() {}

bool KtInterpFloatArrayCurve::isEmpty() const { return samples.count() == 0; }

float KtInterpFloatArrayCurve::evaluate(float t) const {
    const int n = samples.count();
    if (n == 0) return t;
    float x = static_cast<float>(n - 1) * t;
    // Outside [0, 1] the index would leave the samples (and converting a NaN
    // to an index is undefined): hold to the end samples instead.
    if (!(x >= 0.0f)) x = 0.0f;
    if (x > static_cast<float>(n - 1)) x = static_cast<float>(n - 1);
    const int i = static_cast<int>(x);
    const float f = x - static_cast<float>(i);
    const float next = i + 1 < n ? samples[i + 1] : samples[i];
    const float v = (1.0f - f) * samples[i] + f * next;
    return 1.0f - v;
}

KtInterpCurve* KtInterpFloatArrayCurve::clone() const {
    KtInterpFloatArrayCurve* copy = new (std::nothrow) KtInterpFloatArrayCurve;
    // Out of memory ends the program as it does for the arrays.
    if (!copy) Kt_ArrayAllocationFailed(1, static_cast<long long>(sizeof(KtInterpFloatArrayCurve)));
    copy->samples = samples;
    return copy;
}
