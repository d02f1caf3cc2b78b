/*
 * Moves, compares, prints and combines single points. The matrix members other than
 * transformColumn hand the coordinates to the matrix routines through Apply, while transformColumn
 * does its own arithmetic. Results are worked out in locals before the target is written, so an
 * output may share storage with an input.
 */
#include "toolkit/geometry/KtPoint.h"

#include <cmath>
#include <ostream>

#include "toolkit/geometry/KtMatrix.h"

namespace {

// The point becomes what `product` (result, input) makes of its coordinates.
template <class Product>
void Apply(KtPoint& p, Product product) {
    const float v[3] = {p.x, p.y, p.z};
    float r[3];
    product(r, v);
    p.x = r[0];
    p.y = r[1];
    p.z = r[2];
}

}  // namespace

void KtPoint::multMat3(const float* m) {
    Apply(*this, [m](float* r, const float* v) { KtVec3MultMat3(r, v, m); });
}

void KtPoint::multMat3Column(const float* m) {
    Apply(*this, [m](float* r, const float* v) { KtMat3MultVec3(r, m, v); });
}

void KtPoint::transform(const float* m) {
    Apply(*this, [m](float* r, const float* v) { KtMat4TransformPoint(r, v, m); });
}

void KtPoint::transformColumn(const float* m) {
    // The divisor and all three quotients need the old x, y and z, so the members are assigned
    // only after the last quotient.
    const float w = m[12] * x + m[13] * y + m[14] * z + m[15];
    const float nx = (m[0] * x + m[1] * y + m[2] * z + m[3]) / w;
    const float ny = (m[4] * x + m[5] * y + m[6] * z + m[7]) / w;
    const float nz = (m[8] * x + m[9] * y + m[10] * z + m[11]) / w;
    x = nx;
    y = ny;
    z = nz;
}

// The negated <= makes a NaN difference count as unequal. Closeness does not carry over: x values
// 0, 0.00008 and 0.00016 match their neighbours, but the first and last differ.
int KtPoint::operator==(const KtPoint& other) const {
    const float dx = x - other.x;
    if (!(std::fabs(static_cast<double>(dx)) <= 0.0001)) return 0;
    const float dy = y - other.y;
    if (!(std::fabs(static_cast<double>(dy)) <= 0.0001)) return 0;
    const float dz = z - other.z;
    if (!(std::fabs(static_cast<double>(dz)) <= 0.0001)) return 0;
    return 1;
}

std::ostream& operator<<(std::ostream& stream, const KtPoint& p) {
    stream << "[ " << static_cast<double>(p.x) << "  " << static_cast<double>(p.y) << "  "
           << static_cast<double>(p.z) << " ]";
    return stream;
}

void KtCrossProduct(KtPoint& out, const KtPoint& a, const KtPoint& b) {
    const float cx = a.y * b.z - a.z * b.y;
    const float cy = a.z * b.x - a.x * b.z;
    const float cz = a.x * b.y - a.y * b.x;
    out.x = cx;
    out.y = cy;
    out.z = cz;
}

// The argument order sets the direction: p0 at the origin, p2 = (1, 0, 0) and p1 = (0, 1, 0) give
// (0, 0, 1). Exchanging p1 and p2 flips it.
void KtTriangleNormal(KtPoint& out, const KtPoint& p1, const KtPoint& p0, const KtPoint& p2) {
    const KtPoint a(p2.x - p0.x, p2.y - p0.y, p2.z - p0.z);
    const KtPoint b(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z);
    KtPoint n;
    KtCrossProduct(n, a, b);
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (length > 0) {
        n.x /= length;
        n.y /= length;
        n.z /= length;
    }
    out = n;
}

// The chosen axis is never that of the largest component, so a non-zero v cannot be parallel to
// it. For v = (3, 1, 2) the axis is Z and the result (1, -3, 0). A zero v gives zero.
void KtPerpendicular(KtPoint& out, const KtPoint& v) {
    const float ax = std::fabs(v.x);
    const float ay = std::fabs(v.y);
    const float az = std::fabs(v.z);
    KtPoint axis;
    if (ax >= ay && ax >= az)
        axis = KtPoint(0, 0, 1);
    else if (ay > ax && ay >= az)
        axis = KtPoint(1, 0, 0);
    else
        axis = KtPoint(0, 1, 0);
    KtCrossProduct(out, v, axis);
}

KtPoint KtMat4Translation(const float* m) { return KtPoint(m[12], m[13], m[14]); }
