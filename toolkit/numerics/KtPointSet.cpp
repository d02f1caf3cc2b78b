/*
 * Geometric queries on points, segments, triangles, polygons, rays and boxes, written as free
 * functions that share no state. The larger ones build on the smaller: the closest point on a
 * polygon tests, projects and measures a fan of triangles, and the triangulation clips corners
 * that turn the same way as the polygon's normal. Degenerate input is mostly caught by exact
 * comparison with zero, without a tolerance, so nearly degenerate shapes still go through the
 * divisions.
 */
#include "toolkit/numerics/KtPointSet.h"

#include <cmath>

#include "toolkit/geometry/KtMatrix.h"
#include "toolkit/geometry/KtPointArrays.h"

namespace {

inline KtPoint Sub(const KtPoint& a, const KtPoint& b) { return KtPoint(a.x - b.x, a.y - b.y, a.z - b.z); }

inline float Dot(const KtPoint& a, const KtPoint& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline float Length(const KtPoint& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

inline float Distance(const KtPoint& a, const KtPoint& b) { return Length(Sub(a, b)); }

// The vertices still in the ring, in ring order from `start`.
void RingPolygon(KtArray<KtPoint>& out, const KtArray<KtPoint>& polygon, const KtArray<int>& next, int start,
                 int remaining) {
    out.setSize(remaining);
    int i = start;
    for (int r = 0; r < remaining; ++r) {
        out[r] = polygon[i];
        i = next[i];
    }
}

}  // namespace

// Sums one term per edge, the closing edge included, so the polygon need not be quite flat and no
// single corner decides the direction. The sum is twice the enclosed area along the normal: a unit
// square running counterclockwise in the xy plane gives (0, 0, 2) and so the normal (0, 0, 1).
// Empty or collinear polygons give the zero vector, which callers must expect.
void KtPolygonNormal(KtPoint& out, const KtArray<KtPoint>& polygon) {
    const int n = polygon.count();
    float nx = 0.0f;
    float ny = 0.0f;
    float nz = 0.0f;
    for (int i = 0; i < n; ++i) {
        const KtPoint& a = polygon[i];
        const KtPoint& b = polygon[i + 1 < n ? i + 1 : 0];
        nx += (a.y - b.y) * (a.z + b.z);
        ny += (a.z - b.z) * (a.x + b.x);
        nz += (a.x - b.x) * (a.y + b.y);
    }
    const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (length == 0.0f) {
        out = KtPoint(0, 0, 0);
        return;
    }
    out = KtPoint(nx / length, ny / length, nz / length);
}

// Counts the edges crossed by a ray from p towards larger x; an odd count means inside and returns
// 1. A point on the boundary may fall either way: in the unit square (0, 0.5) counts as inside and
// (1, 0.5) as outside.
int KtPointInPolygon2D(const KtArray<KtPoint2D>& polygon, const KtPoint2D& p) {
    const int n = polygon.count();
    if (n == 0) return 0;
    int crossings = 0;
    const KtPoint2D* previous = &polygon[n - 1];
    for (int i = 0; i < n; ++i) {
        const KtPoint2D& v = polygon[i];
        // A vertex level with p counts as below it, so a ray through a vertex shared by a rising
        // pair of edges is counted once. Horizontal edges never pass this test, which keeps the
        // division below from having a zero divisor.
        if ((v.y > p.y) != (previous->y > p.y)) {
            const float x = (v.x - previous->x) * (p.y - previous->y) / (v.y - previous->y) + previous->x;
            if (x > p.x) ++crossings;
        }
        previous = &v;
    }
    return crossings & 1;
}

void KtBoundingBox(float& minX, float& maxX, float& minY, float& maxY, float& minZ, float& maxZ,
                   const KtArray<KtPoint>& points) {
    const int n = points.count();
    // With no points the six outputs keep whatever the caller put in them.
    if (n == 0) return;
    minX = maxX = points[0].x;
    minY = maxY = points[0].y;
    minZ = maxZ = points[0].z;
    KtWidenBoundingBox(minX, maxX, minY, maxY, minZ, maxZ, points, 1);
}

KtPoint* KtBoxCorners(KtArray<KtPoint>& out, float x0, float y0, float z0, float x1, float y1, float z1) {
    // Writing eight corners into a shorter array would run past its block.
    if (out.count() < 8) out.setSize(8);
    // The bits of the index choose the corner: 1 selects x1, 2 selects y1 and 4 selects z1, so
    // corner 5 is (x1, y0, z1). An array already longer than eight keeps its size and its further
    // entries.
    out[0] = KtPoint(x0, y0, z0);
    out[1] = KtPoint(x1, y0, z0);
    out[2] = KtPoint(x0, y1, z0);
    out[3] = KtPoint(x1, y1, z0);
    out[4] = KtPoint(x0, y0, z1);
    out[5] = KtPoint(x1, y0, z1);
    out[6] = KtPoint(x0, y1, z1);
    out[7] = KtPoint(x1, y1, z1);
    return out.data();
}

// Looks at the first three points only. Repeated or collinear corners have a zero cross product
// and are refused, which guarantees the later normal a length to divide by.
bool KtIsProperTriangle(const KtArray<KtPoint>& triangle) {
    if (triangle.count() < 3) return false;
    KtPoint cross;
    KtCrossProduct(cross, Sub(triangle[1], triangle[0]), Sub(triangle[2], triangle[0]));
    return Length(cross) > 0.0f;
}

void KtClosestPointOnSegment(KtPoint& out, const KtPoint& a, const KtPoint& b, const KtPoint& p) {
    const KtPoint d = Sub(b, a);
    // This is the squared length, so that s becomes the fraction of the way from a to b. For a =
    // (0, 0, 0), b = (4, 0, 0) and p = (1, 3, 0), s is 4 / 16 = 0.25 and the result (1, 0, 0).
    const float length = Dot(d, d);
    if (length == 0.0f) {
        out = a;
        return;
    }
    const float s = Dot(Sub(p, a), d) / length;
    if (s < 0.0f)
        out = a;
    else if (s > 1.0f)
        out = b;
    else
        out = KtPoint(a.x + s * d.x, a.y + s * d.y, a.z + s * d.z);
}

KtPoint2D KtClosestPointOnSegment2D(const KtPoint2D& a, const KtPoint2D& b, const KtPoint2D& p) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float length = dx * dx + dy * dy;
    // Coinciding ends have no direction to project on; the segment is then the single point a.
    if (length == 0.0f) return a;
    const float s = ((p.x - a.x) * dx + (p.y - a.y) * dy) / length;
    if (s < 0.0f) return a;
    if (s > 1.0f) return b;
    return KtPoint2D(a.x + s * dx, a.y + s * dy);
}

void KtBarycentricCoordinates(float* out, const float* p, const float* triangle) {
    const KtPoint a(triangle[0], triangle[1], triangle[2]);
    const KtPoint b(triangle[3], triangle[4], triangle[5]);
    const KtPoint c(triangle[6], triangle[7], triangle[8]);
    KtPoint n;
    KtTriangleNormal(n, a, b, c);

    // The plane of the two coordinates kept: index u, then index v.
    int u;
    int v;
    const float ax = std::fabs(n.x);
    const float ay = std::fabs(n.y);
    const float az = std::fabs(n.z);
    // Dropping the coordinate with the largest normal component leaves the projected triangle its
    // greatest area, and so the largest divisor. The weights are unchanged by such a projection as
    // long as p lies in the triangle's plane.
    if (az > ay && az > ax) {
        u = 0;
        v = 1;
    } else if (ay > ax) {
        u = 2;
        v = 0;
    } else {
        u = 1;
        v = 2;
    }
    const float au = triangle[u], av = triangle[v];
    const float bu = triangle[3 + u], bv = triangle[3 + v];
    const float cu = triangle[6 + u], cv = triangle[6 + v];
    const float pu = p[u], pv = p[v];

    // The divisor is twice the signed projected area, whose sign cancels in the quotients. With a
    // = (0, 0), b = (1, 0), c = (0, 1) and p = (0.25, 0.25) it is 1 and the weights are 0.5, 0.25,
    // 0.25. A p outside the triangle gives a negative weight.
    const float den = (bu - cu) * (cv - av) - (bv - cv) * (cu - au);
    out[0] = ((bv - cv) * (pu - cu) - (bu - cu) * (pv - cv)) / den;
    out[1] = ((cv - av) * (pu - cu) - (pv - cv) * (cu - au)) / den;
    out[2] = 1.0f - (out[1] + out[0]);
}

int KtRayPlaneIntersection(float& t, const KtPoint& origin, const KtPoint& direction,
                           const KtPoint& planePoint, const KtPoint& planeNormal) {
    const float along = Dot(direction, planeNormal);
    // A ray parallel to the plane returns 0 and leaves t alone, even when it lies in the plane.
    // Otherwise t counts lengths of direction and may be negative, for a plane behind the origin;
    // planeNormal need not have unit length.
    if (along == 0.0f) return 0;
    t = -(Dot(origin, planeNormal) - Dot(planePoint, planeNormal)) / along;
    return 1;
}

int KtRayCylinderIntersection(float& t, const KtPoint& origin, const KtPoint& direction,
                              const KtPoint& axisStart, const KtPoint& axisEnd, float radius) {
    const KtPoint axis = Sub(axisEnd, axisStart);
    const float length = Length(axis);
    const KtPoint a(axis.x / length, axis.y / length, axis.z / length);

    // An orthonormal frame around the axis. The perpendicular is shorter
    // than 1 for an axis off the coordinate axes, and left so it would
    // shrink the distances across the axis and with them the radius.
    KtPoint e1;
    KtPerpendicular(e1, a);
    const float e1Length = Length(e1);
    e1 = KtPoint(e1.x / e1Length, e1.y / e1Length, e1.z / e1Length);
    KtPoint e2;
    KtCrossProduct(e2, a, e1);
    const float frame[9] = {a.x, a.y, a.z, e1.x, e1.y, e1.z, e2.x, e2.y, e2.z};

    const float d[3] = {direction.x, direction.y, direction.z};
    const KtPoint relative = Sub(origin, axisStart);
    const float o[3] = {relative.x, relative.y, relative.z};
    float dl[3];
    float ol[3];
    KtMat3MultVec3(dl, frame, d);
    KtMat3MultVec3(ol, frame, o);

    // Only the two components across the axis enter the quadratic |o + t·d|² = radius². A ray
    // along the axis has qa = 0 and leaves through the discriminant test, before any division by
    // qa; a ray that just touches the side is a miss too.
    const double qa = static_cast<double>(dl[1]) * dl[1] + static_cast<double>(dl[2]) * dl[2];
    const double qb = 2.0 * (static_cast<double>(dl[1]) * ol[1] + static_cast<double>(dl[2]) * ol[2]);
    const double qc = static_cast<double>(ol[1]) * ol[1] + static_cast<double>(ol[2]) * ol[2] -
                      static_cast<double>(radius) * radius;
    const float disc = static_cast<float>(qb * qb - 4.0 * qa * qc);
    if (disc <= 0.0f) return 0;

    const double root = std::sqrt(static_cast<double>(disc));
    // The nearer root comes first; from inside the cylinder it is negative and the farther one is
    // taken. With radius 1, an origin 3 from the axis and a unit direction straight at it, qb =
    // -6, qc = 8 and the hit is at 2.
    float hit = static_cast<float>((-qb - root) / (2.0 * qa));
    if (!(hit > 0.0f)) {
        hit = static_cast<float>((root - qb) / (2.0 * qa));
        if (!(hit > 0.0f)) return 0;
    }
    // Component 0 runs along the axis from axisStart, so this keeps the hit strictly between the
    // two end planes.
    const float h = dl[0] * hit + ol[0];
    if (!(h > 0.0f && h < length)) return 0;
    t = hit;
    return 1;
}

KtPoint& KtClosestPointOnPolygon(KtPoint& out, const KtArray<KtPoint>& polygon, const KtPoint& p,
                                 float* distance, int* triangle) {
    float best = 3.4028235e38f;
    // out is overwritten before p and the polygon are read, so it must not refer to p or to one of
    // the vertices.
    out = KtPoint(0, 0, 0);
    int bestIndex = -1;
    float signedDistance = 0.0f;

    KtArray<KtPoint> corners;
    corners.setSize(3);
    KtArray<KtPoint2D> flat;
    flat.setSize(3);
    // The triangles fan out from vertex 0, which covers exactly the polygon when that vertex sees
    // all of it, as in a convex one.
    for (int i = 2; i < polygon.count(); ++i) {
        corners[0] = polygon[0];
        corners[1] = polygon[i - 1];
        corners[2] = polygon[i];
        if (!KtIsProperTriangle(corners)) continue;

        KtPoint n;
        KtPolygonNormal(n, corners);
        // n has unit length, so height is the signed distance to the plane and q the foot of the
        // perpendicular from p.
        const float height = Dot(Sub(p, corners[0]), n);
        const KtPoint q(p.x - height * n.x, p.y - height * n.y, p.z - height * n.z);

        // Drop the coordinate along which the normal is largest.
        const float ax = std::fabs(n.x);
        const float ay = std::fabs(n.y);
        const float az = std::fabs(n.z);
        const auto flatten = [ax, ay, az](const KtPoint& v) {
            if (ax > ay && ax > az) return KtPoint2D(v.y, v.z);
            if (ay > az) return KtPoint2D(v.x, v.z);
            return KtPoint2D(v.x, v.y);
        };
        for (int c = 0; c < 3; ++c) flat[c] = flatten(corners[c]);
        const KtPoint2D q2 = flatten(q);

        KtPoint candidate;
        float candidateDistance;
        if (KtPointInPolygon2D(flat, q2)) {
            candidate = q;
            candidateDistance = Distance(p, candidate);
        } else {
            // When the foot lies outside, the nearest point is on the boundary; corner 2 serves as
            // the first bound for the three edges to beat.
            candidate = corners[2];
            candidateDistance = Distance(p, candidate);
            const int edges[3][2] = {{2, 0}, {0, 1}, {1, 2}};
            for (const auto& edge : edges) {
                KtPoint onEdge;
                KtClosestPointOnSegment(onEdge, corners[edge[0]], corners[edge[1]], p);
                const float d = Distance(p, onEdge);
                if (d < candidateDistance) {
                    candidate = onEdge;
                    candidateDistance = d;
                }
            }
        }
        if (candidateDistance < best) {
            out = candidate;
            best = candidateDistance;
            // This is the height of p over the winning triangle's plane, positive on the side of
            // n. It equals the distance to the candidate in size only when p lies straight above
            // or below it.
            signedDistance = Dot(Sub(p, candidate), n);
            bestIndex = i;
        }
    }
    // The indices refer to the polygon's vertices. If every triangle was degenerate they are 0,
    // -2, -1, with out at the origin and a distance of 0.
    if (triangle) {
        triangle[0] = 0;
        triangle[1] = bestIndex - 1;
        triangle[2] = bestIndex;
    }
    if (distance) *distance = signedDistance;
    return out;
}

// Clips one corner at a time, choosing the convex corner whose cut has the shortest diagonal.
// Triangles hold indices into polygon and keep its winding; equal diagonals go to the first found,
// so a unit square gives (0, 1, 2) and then (0, 2, 3). Fewer than three points give no triangles.
void KtTriangulatePolygon(const KtArray<KtPoint>& polygon, KtArray<KtDArray<int>>& triangles) {
    const int n = polygon.count();
    triangles.setSize(0);
    if (n < 3) return;

    KtArray<int> next;
    next.setSize(n);
    // A ring linked by index: a vertex is removed by changing one entry, and polygon itself stays
    // untouched.
    for (int i = 0; i < n; ++i) next[i] = i + 1 < n ? i + 1 : 0;

    triangles.setSize(n - 2);
    for (int t = 0; t < n - 2; ++t) triangles[t].setSize(3, 0);

    KtPoint normal;
    KtPolygonNormal(normal, polygon);

    int start = 0;
    int remaining = n;
    int emitted = 0;
    bool normalRenewed = false;
    KtArray<KtPoint> rest;
    while (remaining >= 3) {
        int ear = -1;
        float shortest = 0.0f;
        // Each remaining vertex serves once as i, the corner tested being the one after it. The
        // walk ends when j comes back to start, so start must always be a vertex still in the
        // ring.
        for (int i = start;;) {
            const int j = next[i];
            const int k = next[j];
            KtPoint corner;
            KtTriangleNormal(corner, polygon[i], polygon[j], polygon[k]);
            if (Dot(corner, normal) > 0.0f) {
                const float diagonal = Distance(polygon[i], polygon[k]);
                if (ear < 0 || diagonal < shortest) {
                    ear = i;
                    shortest = diagonal;
                }
            }
            if (j == start) break;
            i = j;
        }

        if (ear < 0) {
            // Even the normal of what is left finds no convex corner: the
            // remaining vertices are collinear or degenerate and enclose no
            // area, so there is nothing more to clip.
            if (normalRenewed) break;
            // The new normal is tried on the same ring without removing a vertex. The flag allows
            // this once between two clips, which makes the loop end.
            RingPolygon(rest, polygon, next, start, remaining);
            KtPolygonNormal(normal, rest);
            normalRenewed = true;
            continue;
        }
        normalRenewed = false;

        const int j = next[ear];
        const int k = next[j];
        triangles[emitted][0] = ear;
        triangles[emitted][1] = j;
        triangles[emitted][2] = k;
        ++emitted;
        next[ear] = k;
        --remaining;
        // j has just left the ring; a start still on it would never be met again by the walk.
        if (start == j) start = k;
    }
    // Only the ears found are triangles; the other entries were never set.
    triangles.setSize(emitted);
}
