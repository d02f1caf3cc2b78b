/*
 * Reduces point arrays to a weighted centroid or a bounding box, and smooths polylines. The box
 * function sets inverted limits and leaves the widening to KtWidenBoundingBox, which can also
 * extend an existing box by the points added since.
 */
#include "toolkit/geometry/KtPointArrays.h"

void KtWeightedCentroid(KtPoint& out, const KtArray<KtPoint>& points, const KtArray<float>& weights) {
    float sx = 0, sy = 0, sz = 0, sw = 0;
    for (int i = 0; i < points.count(); ++i) {
        const float w = weights[i];
        sx += w * points[i].x;
        sy += w * points[i].y;
        sz += w * points[i].z;
        sw += w;
    }
    // Weights need not add up to 1, but a sum of zero makes these divisions infinite or NaN.
    out.x = sx / sw;
    out.y = sy / sw;
    out.z = sz / sw;
}

void KtPointsBoundingBox(float& minX, float& maxX, float& minY, float& maxY, float& minZ, float& maxZ,
                         const KtArray<KtPoint>& points) {
    minX = minY = minZ = 3.4028235e38f;
    maxX = maxY = maxZ = -3.4028235e38f;
    KtWidenBoundingBox(minX, maxX, minY, maxY, minZ, maxZ, points, 0);
}

void KtWidenBoundingBox(float& minX, float& maxX, float& minY, float& maxY, float& minZ, float& maxZ,
                        const KtArray<KtPoint>& points, int first) {
    for (int i = first; i < points.count(); ++i) {
        const KtPoint& p = points[i];
        // Minimum and maximum are tested independently because the first point must replace both
        // inverted limits. A NaN coordinate fails both tests and leaves the box alone.
        if (p.x < minX) minX = p.x;
        if (p.x > maxX) maxX = p.x;
        if (p.y < minY) minY = p.y;
        if (p.y > maxY) maxY = p.y;
        if (p.z < minZ) minZ = p.z;
        if (p.z > maxZ) maxZ = p.z;
    }
}

namespace {

// Averages the midpoint of b and d with a second estimate, itself the mean of c and the two outer
// pairs extended linearly inwards. The weights add up to 1, and 0, 0, 8, 0, 0 gives 2.
float SmoothOne(float a, float b, float c, float d, float e) {
    // a .. e are the five points around the smoothed one, c in the middle.
    return ((b + d) * 0.5f + (((2.0f * b - a) + (2.0f * d - e)) * 0.5f + c) * 0.5f) * 0.5f;
}

}  // namespace

void KtSmoothPoints(KtArray<KtPoint>& points) {
    const int n = points.count();
    if (n < 5) return;
    KtArray<KtPoint> smoothed;
    smoothed.setSize(n);
    const KtPoint* p = points.data();
    smoothed[0] = p[0];
    smoothed[1] = p[1];
    smoothed[n - 2] = p[n - 2];
    smoothed[n - 1] = p[n - 1];
    for (int i = 2; i <= n - 3; ++i) {
        smoothed[i].x = SmoothOne(p[i - 2].x, p[i - 1].x, p[i].x, p[i + 1].x, p[i + 2].x);
        smoothed[i].y = SmoothOne(p[i - 2].y, p[i - 1].y, p[i].y, p[i + 1].y, p[i + 2].y);
        smoothed[i].z = SmoothOne(p[i - 2].z, p[i - 1].z, p[i].z, p[i + 1].z, p[i + 2].z);
    }
    for (int i = 0; i < n; ++i) points[i] = smoothed[i];
}
