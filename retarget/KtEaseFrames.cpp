#include "retarget/KtEaseFrames.h"

namespace {

const int kSamples = 100;

}  // namespace

bool KtBuildEaseCurve(KtInterpFloatArrayCurve& curve, int first, int last, int count, float startSpeed,
                      float endSpeed) {
    const float d = static_cast<float>(last) - static_cast<float>(first);
    // With no distance every sample would be 0/0.
    if (count <= 1 || d == 0.0f) return false;
    const float t = static_cast<float>(count) - 1.0f;
    const float a = startSpeed;
    const float b = endSpeed;
    // pos(tau) = c3·tau³/T + c2·tau²/T + a·tau: pos(0) = 0, pos(T) = D,
    // pos'(0) = a and pos'(T) = b.
    const float c3 = (-2.0f * d / t + a + b) / t;
    const float c2 = 3.0f * d / t - 2.0f * a - b;
    curve.samples.setSize(kSamples);
    curve.samples[0] = 1.0f;
    curve.samples[kSamples - 1] = 0.0f;
    for (int i = 1; i < kSamples - 1; ++i) {
        const float tau = static_cast<float>(i) * t / static_cast<float>(kSamples - 1);
        const float pos = ((tau * c3 + c2) * tau / t + a) * tau;
        // Held to the distance as a fraction, so that a move backwards (D
        // below 0) is held alike; a NaN stays one, for the in-between to
        // report.
        float f = pos / d;
        if (f < 0.0f) f = 0.0f;
        if (f > 1.0f) f = 1.0f;
        curve.samples[i] = 1.0f - f;
    }
    return true;
}

int KtEaseFrames(KaAnimatedModel& source, int first, int last, int count, KaMotion& destination,
                 KaInbetweenCallback callback, void* data, float startSpeed, float endSpeed) {
    KtInterpFloatArrayCurve curve;
    const bool eased = KtBuildEaseCurve(curve, first, last, count, startSpeed, endSpeed);
    const bool done = KaInterpolateFrames(source, first, last, count, destination, eased ? &curve : nullptr,
                                          callback, data);
    return done ? 1 : 0;
}

int KtEaseFramesBySpeed(KaAnimatedModel& source, int first, int last, KaMotion& destination,
                        KaInbetweenCallback callback, void* data, float startSpeed, float endSpeed) {
    const int count = KaInbetweenFrameCount(first, last, startSpeed, endSpeed);
    return KtEaseFrames(source, first, last, count, destination, callback, data, startSpeed, endSpeed);
}
