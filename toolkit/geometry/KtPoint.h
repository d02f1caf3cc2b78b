// toolkit/geometry/KtPoint.h
//
// The 3-D point KtPoint (also the base of vertices and light vectors) and the
// 2-D point KtPoint2D, with the vector operations on single points. Points are
// rows: a point is transformed as p·M by the matrices of KtMatrix.h.
//
// Nothing here allocates, reports or stops. Degenerate input gives the numbers
// the formulas give: a homogeneous divide by w = 0 is infinite or NaN, and the
// normal of a degenerate triangle stays (0, 0, 0).
#pragma once

#include <iosfwd>

class KtPoint {
public:
    KtPoint() : x(0), y(0), z(0) {}
    KtPoint(float px, float py, float pz) : x(px), y(py), z(pz) {}

    // p = p·m (row vector times 3x3).
    void multMat3(const float* m);
    // p = m·p (3x3 times column vector).
    void multMat3Column(const float* m);
    // p = (x, y, z, 1)·m divided by w = x·m[3] + y·m[7] + z·m[11] + m[15].
    void transform(const float* m);
    // The column-vector form: m·(x, y, z, 1), divided by its fourth element.
    void transformColumn(const float* m);
    // 1 when each coordinate differs by at most 0.0001, else 0.
    int operator==(const KtPoint& other) const;

    float x, y, z;
};

class KtPoint2D {
public:
    KtPoint2D() : x(0), y(0) {}
    KtPoint2D(float px, float py) : x(px), y(py) {}

    float x, y;
};

// The translation of a 4x4 matrix (elements 12 to 14) as a point.
KtPoint KtMat4Translation(const float* m);

// "[ x  y  z ]", the values as doubles in the stream's current format.
std::ostream& operator<<(std::ostream& stream, const KtPoint& p);

// out = a × b; out may be a or b.
void KtCrossProduct(KtPoint& out, const KtPoint& a, const KtPoint& b);

// The unit normal (p2 - p0) × (p1 - p0); (0, 0, 0) for a degenerate triangle.
void KtTriangleNormal(KtPoint& out, const KtPoint& p1, const KtPoint& p0, const KtPoint& p2);

// A vector perpendicular to v (not normalised): v × Z when |x| is the
// largest, v × X when |y| is, v × Y when |z| is strictly the largest.
void KtPerpendicular(KtPoint& out, const KtPoint& v);
