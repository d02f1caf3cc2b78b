/*
 * Compares polygon, box, segment, ray and triangulation functions with answers worked out by hand,
 * mostly by looping over a table of named cases under SCOPED_TRACE, so that a failure tells which
 * case it was. Several tests preset the outputs to values no case expects, such as 9 or -99, which
 * shows whether a call wrote them or left them alone. Triangulations are judged by the area they
 * cover, not by a fixed list of triangles, and that check itself calls KtBoundingBox and
 * KtPointInPolygon2D, so an error in either also shows up there. Degenerate polygons are
 * triangulated on a worker thread with a time limit, because an endless loop is one of the
 * failures looked for.
 */
#include "toolkit/numerics/KtPointSet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

namespace {

// Coordinates here come from a few float operations on values near 1:
// 1e-5 is some hundred times their rounding.
const float kTol = 1e-5f;

// The size is set before the elements are assigned by index. An empty list gives an array of count
// 0, which the cases without points rely on.
KtArray<KtPoint> Polygon(const std::vector<KtPoint>& points) {
    KtArray<KtPoint> out;
    out.setSize(static_cast<int>(points.size()));
    for (size_t i = 0; i < points.size(); ++i) out[static_cast<int>(i)] = points[i];
    return out;
}

KtArray<KtPoint2D> Polygon2D(const std::vector<KtPoint2D>& points) {
    KtArray<KtPoint2D> out;
    out.setSize(static_cast<int>(points.size()));
    for (size_t i = 0; i < points.size(); ++i) out[static_cast<int>(i)] = points[i];
    return out;
}

// EXPECT_NEAR passes when the difference is at most `tol`, so a tolerance of 0 asks for exact
// equality, and a NaN coordinate fails at any tolerance.
void ExpectPointNear(const KtPoint& actual, const KtPoint& expected, float tol) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

// Runs `work` on another thread; when it does not end in time the test
// program stops with a message, since the stuck thread cannot be stopped.
template <class Work>
void EndsInTime(Work work, const char* what) {
    std::packaged_task<void()> task(work);
    // The future must be taken before the task is moved into the thread: a moved-from
    // packaged_task has no shared state left to give one.
    std::future<void> done = task.get_future();
    std::thread worker(std::move(task));
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        std::fprintf(stderr, "%s did not end.\n", what);
        // std::_Exit runs no destructors and need not flush streams, so the message is flushed by
        // hand. Returning instead would destroy a thread that is still joinable, which calls
        // std::terminate.
        std::fflush(stderr);
        std::_Exit(1);
    }
    // Callers pass lambdas that capture their locals by reference, so the thread has to be
    // finished before this function returns.
    worker.join();
}

TEST(KtPolygonNormal, NewellNormals) {
    // The unit vector along (1, 1, 1) has three equal components of 1/√3.
    const float r = 1.0f / std::sqrt(3.0f);
    struct Case {
        const char* name;
        std::vector<KtPoint> points;
        KtPoint normal;
    };
    // The normals have unit length and follow the right-hand rule: in the x-z square the first two
    // edges are (0, 0, 2) and (2, 0, 0), whose cross product (0, 4, 0) points to +y. At the L's
    // inner corner (1, 1, 5) the cross product of the two edges points to -z, so a normal taken
    // from that corner alone would be turned over. Input without area gives the zero vector, not a
    // NaN.
    const Case cases[] = {
        {"square counter-clockwise", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, 1}},
        {"square clockwise", {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}}, {0, 0, -1}},
        {"triangle in x + y + z = 1", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {r, r, r}},
        {"square in the x-z plane", {{0, 0, 0}, {0, 0, 2}, {2, 0, 2}, {2, 0, 0}}, {0, 1, 0}},
        {"concave L keeps the winding's normal",
         {{0, 0, 5}, {2, 0, 5}, {2, 1, 5}, {1, 1, 5}, {1, 2, 5}, {0, 2, 5}},
         {0, 0, 1}},
        {"one point", {{3, 4, 5}}, {0, 0, 0}},
        {"collinear points", {{0, 0, 0}, {1, 1, 1}, {3, 3, 3}}, {0, 0, 0}},
        {"no points", {}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from 9 makes the cases with a zero normal prove that the zeros were written.
        KtPoint n(9, 9, 9);
        KtPolygonNormal(n, Polygon(c.points));
        ExpectPointNear(n, c.normal, kTol);
    }
}

TEST(KtPointInPolygon2D, CrossingNumber) {
    const std::vector<KtPoint2D> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // A 2x2 square without its upper right quarter. The notch point (1.5, 1.5) lies inside the
    // bounding box but outside the outline: a ray to the right crosses no edge and one to the left
    // crosses x = 1 and x = 0, an even number either way.
    const std::vector<KtPoint2D> lShape = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    struct Case {
        const char* name;
        const std::vector<KtPoint2D>* polygon;
        KtPoint2D p;
        int inside;
    };
    const Case cases[] = {
        {"square centre", &square, {0.5f, 0.5f}, 1},
        {"right of the square", &square, {1.5f, 0.5f}, 0},
        {"left of the square", &square, {-0.5f, 0.5f}, 0},
        {"above the square", &square, {0.5f, 1.5f}, 0},
        {"L foot", &lShape, {1.5f, 0.5f}, 1},
        {"L leg", &lShape, {0.5f, 1.5f}, 1},
        {"L notch", &lShape, {1.5f, 1.5f}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KtPointInPolygon2D(Polygon2D(*c.polygon), c.p), c.inside);
    }
    // A polygon without points has no edge to cross and contains nothing.
    EXPECT_EQ(KtPointInPolygon2D(Polygon2D({}), KtPoint2D(0, 0)), 0);
}

TEST(KtBoundingBox, WidensFromTheFirstPoint) {
    float box[6] = {0, 0, 0, 0, 0, 0};
    KtBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5],
                  Polygon({{1, 5, -2}, {-3, 7, 4}, {2, 6, 0}}));
    // The order is minimum then maximum for each axis. The smallest y is 5; a box widened from the
    // zeros it was preset to would report 0 there. The entries are copies of input coordinates, so
    // they are compared exactly.
    const float expected[6] = {-3, 2, 5, 7, -2, 4};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(box[i], expected[i]) << "entry " << i;

    // One point is its own box, even far from the origin.
    KtBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5], Polygon({{10, 20, 30}}));
    const float single[6] = {10, 10, 20, 20, 30, 30};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(box[i], single[i]) << "entry " << i;

    // No points: the outputs stay as they were.
    KtBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5], Polygon({}));
    // The box still holds the one-point result from the call before, so those values are the ones
    // that must survive.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(box[i], single[i]) << "entry " << i;
}

TEST(KtBoxCorners, EightCornersXFastest) {
    // Bit 0 of the index picks x, bit 1 picks y and bit 2 picks z, with a set bit meaning the
    // maximum. Corner 5 is binary 101, so it has maximum x, minimum y and maximum z: (4, 2, 6).
    const KtPoint expected[8] = {{1, 2, 3}, {4, 2, 3}, {1, 5, 3}, {4, 5, 3},
                                 {1, 2, 6}, {4, 2, 6}, {1, 5, 6}, {4, 5, 6}};
    // One array is larger than needed and must keep its size, the other is empty and must grow to
    // eight.
    KtArray<KtPoint> roomy;
    roomy.setSize(10, KtPoint(-1, -1, -1));
    KtArray<KtPoint> empty;
    for (KtArray<KtPoint>* out : {&roomy, &empty}) {
        // The minimum corner comes first and then the maximum corner, unlike the alternating
        // minimum and maximum of KtBoundingBox.
        KtPoint* corners = KtBoxCorners(*out, 1, 2, 3, 4, 5, 6);
        // The data pointer is read after the call, because growing the empty array may move its
        // storage.
        EXPECT_EQ(corners, out->data());
        ASSERT_GE(out->count(), 8);
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            ExpectPointNear((*out)[i], expected[i], 0.0f);
        }
    }
    EXPECT_EQ(roomy.count(), 10);
    // The elements past the eighth belong to the caller and keep their fill value.
    ExpectPointNear(roomy[9], KtPoint(-1, -1, -1), 0.0f);
    EXPECT_EQ(empty.count(), 8);
}

TEST(KtIsProperTriangle, NeedsArea) {
    struct Case {
        const char* name;
        std::vector<KtPoint> points;
        bool proper;
    };
    // The tiny triangle's edges have a cross product of length 1e-3 · 1e-3 = 1e-6, which must
    // still count as area. In the four-point case the first three points are collinear, and (0, 5,
    // 0) would add area if it were looked at.
    const Case cases[] = {
        {"right triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true},
        {"tiny but not flat", {{0, 0, 0}, {1e-3f, 0, 0}, {0, 1e-3f, 0}}, true},
        {"collinear", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, false},
        {"repeated corner", {{1, 2, 3}, {1, 2, 3}, {4, 5, 6}}, false},
        {"fourth point ignored", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 5, 0}}, false},
        {"two points", {{0, 0, 0}, {1, 0, 0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KtIsProperTriangle(Polygon(c.points)), c.proper);
    }
}

TEST(KtClosestPointOnSegment, ClampsToTheEnds) {
    struct Case {
        const char* name;
        KtPoint a, b, p, closest;
    };
    // The position along the segment is (p - a)·(b - a) / |b - a|², clamped to 0..1. For the
    // diagonal case that is 4 / 8 = 0.5, giving (1, 1, 0); before a it is -0.3 and becomes 0. With
    // a equal to b the divisor is zero, and the answer has to be that one point.
    const Case cases[] = {
        {"inside", {0, 0, 0}, {10, 0, 0}, {3, 4, 5}, {3, 0, 0}},
        {"before a", {0, 0, 0}, {10, 0, 0}, {-3, 4, 0}, {0, 0, 0}},
        {"beyond b", {0, 0, 0}, {10, 0, 0}, {12, -1, 0}, {10, 0, 0}},
        {"diagonal", {0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {1, 1, 0}},
        {"a equals b", {1, 2, 3}, {1, 2, 3}, {7, 8, 9}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtPoint out;
        KtClosestPointOnSegment(out, c.a, c.b, c.p);
        ExpectPointNear(out, c.closest, kTol);
        // The flat version can share the expected points because a and b have the same z in each
        // case, so dropping z does not move the projection. A case with a segment that rises in z
        // would need its own flat answer.
        const KtPoint2D flat = KtClosestPointOnSegment2D(KtPoint2D(c.a.x, c.a.y), KtPoint2D(c.b.x, c.b.y),
                                                         KtPoint2D(c.p.x, c.p.y));
        EXPECT_NEAR(flat.x, c.closest.x, kTol);
        EXPECT_NEAR(flat.y, c.closest.y, kTol);
    }
}

TEST(KtBarycentricCoordinates, RecoverTheWeightsInEveryProjection) {
    struct Case {
        const char* name;
        float triangle[9];
    };
    // The nine floats are x, y, z of one corner after the other. A triangle lying in one
    // coordinate plane shrinks to a line when projected onto either of the other two, so a fixed
    // projection would divide by zero in some of these cases.
    const Case cases[] = {
        {"in the x-y plane", {0, 0, 1, 4, 0, 1, 0, 3, 1}},
        {"in the x-z plane", {0, 2, 0, 4, 2, 0, 1, 2, 5}},
        {"in the y-z plane", {7, 0, 0, 7, 3, 1, 7, -1, 4}},
        {"tilted", {1, 0, 0, 0, 2, 0, 0, 0, 3}},
    };
    // The weights add up to 1, which keeps the point in the triangle's plane, and they differ from
    // one another, so that swapped outputs are noticed. In the first case the point is (0.3·4,
    // 0.5·3, 1) = (1.2, 1.5, 1).
    const float weights[3] = {0.2f, 0.3f, 0.5f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float p[3];
        for (int axis = 0; axis < 3; ++axis)
            p[axis] = weights[0] * c.triangle[axis] + weights[1] * c.triangle[3 + axis] +
                      weights[2] * c.triangle[6 + axis];
        float out[3];
        KtBarycentricCoordinates(out, p, c.triangle);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], weights[i], kTol) << "weight " << i;
        // Each corner has the weights of a unit vector.
        for (int corner = 0; corner < 3; ++corner) {
            KtBarycentricCoordinates(out, c.triangle + 3 * corner, c.triangle);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], i == corner ? 1.0f : 0.0f, kTol);
        }
    }
}

TEST(KtRayPlaneIntersection, HitsOrReportsParallel) {
    float t = -7.0f;
    EXPECT_EQ(
        KtRayPlaneIntersection(t, KtPoint(1, 1, 5), KtPoint(0, 0, -2), KtPoint(0, 0, 1), KtPoint(0, 0, 1)),
        1);
    // t counts multiples of the direction vector, not distance: from z = 5 to the plane z = 1 at
    // -2 per unit of t gives t = 2, though the path is 4 long.
    EXPECT_FLOAT_EQ(t, 2.0f);
    // Behind the origin is still a hit, with a negative t.
    EXPECT_EQ(
        KtRayPlaneIntersection(t, KtPoint(0, 0, 5), KtPoint(0, 0, 1), KtPoint(0, 0, 1), KtPoint(0, 0, 1)), 1);
    EXPECT_FLOAT_EQ(t, -4.0f);

    // The calls above wrote t, so it is preset again. The direction (1, 1, 0) is at right angles
    // to the normal, which leaves no t to solve for, and the function must return 0 without
    // touching it.
    t = -7.0f;
    EXPECT_EQ(
        KtRayPlaneIntersection(t, KtPoint(0, 0, 5), KtPoint(1, 1, 0), KtPoint(0, 0, 1), KtPoint(0, 0, 1)), 0);
    EXPECT_EQ(t, -7.0f);
}

TEST(KtRayCylinderIntersection, FirstHitOnTheSide) {
    const float r2 = std::sqrt(0.5f);
    const float r10 = 1.0f / std::sqrt(10.0f);
    struct Case {
        const char* name;
        KtPoint origin, direction, axisStart, axisEnd;
        float radius;
        int hit;
        float t;
    };
    // From outside at y = 3, a ray towards a cylinder of radius 1 meets the side at t = 2 and t =
    // 4, and the smaller counts. Pointing away, the solutions are -2 and -4, and unlike with the
    // plane a hit behind the origin is a miss. The slow ray covers a distance of 2 at half speed,
    // so t is 4. In the diagonal, tilted and skew cases the direction is a unit vector at right
    // angles to the axis, so t is simply the radius, or 3 - 1 = 2 from outside.
    const Case cases[] = {
        {"from the axis outwards", {5, 0, 0}, {0, 1, 0}, {0, 0, 0}, {10, 0, 0}, 1, 1, 1.0f},
        {"beyond the axis end", {12, 0, 0}, {0, 1, 0}, {0, 0, 0}, {10, 0, 0}, 1, 0, 0.0f},
        {"before the axis start", {-1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {10, 0, 0}, 1, 0, 0.0f},
        {"from outside, near side first", {5, 3, 0}, {0, -1, 0}, {0, 0, 0}, {10, 0, 0}, 1, 1, 2.0f},
        {"from outside, slow ray", {5, 0, 4}, {0, 0, -0.5f}, {0, 0, 0}, {10, 0, 0}, 2, 1, 4.0f},
        {"pointing away", {5, 3, 0}, {0, 1, 0}, {0, 0, 0}, {10, 0, 0}, 1, 0, 0.0f},
        {"parallel to the axis", {0, 3, 0}, {1, 0, 0}, {0, 0, 0}, {10, 0, 0}, 1, 0, 0.0f},
        {"passing by", {5, 3, 0}, {0, 0, 1}, {0, 0, 0}, {10, 0, 0}, 1, 0, 0.0f},
        // An axis off the coordinate axes is measured with the true radius.
        {"diagonal axis, from the axis", {5, 5, 5}, {r2, -r2, 0}, {0, 0, 0}, {10, 10, 10}, 1, 1, 1.0f},
        {"diagonal axis, from outside",
         {5 + 3 * r2, 5 - 3 * r2, 5},
         {-r2, r2, 0},
         {0, 0, 0},
         {10, 10, 10},
         1,
         1,
         2.0f},
        {"tilted axis in y-z", {0, 1, 1}, {0, r2, -r2}, {0, 0, 0}, {0, 4, 4}, 1, 1, 1.0f},
        {"skew axis", {1, 2, 3}, {3 * r10, 0, -r10}, {0, 0, 0}, {2, 4, 6}, 0.5f, 1, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float t = -99.0f;
        EXPECT_EQ(KtRayCylinderIntersection(t, c.origin, c.direction, c.axisStart, c.axisEnd, c.radius),
                  c.hit);
        if (c.hit) {
            // Coordinates reach 10 here, where the float spacing is eight times that at 1, so the
            // tolerance is wider than kTol.
            EXPECT_NEAR(t, c.t, 1e-4f);
        } else {
            // A miss leaves t as the caller set it.
            EXPECT_EQ(t, -99.0f);
        }
    }
}

TEST(KtClosestPointOnPolygon, ProjectsOrFindsTheNearestEdge) {
    // A planar square at z = 1, counter-clockwise seen from +z.
    const KtArray<KtPoint> square = Polygon({{0, 0, 1}, {2, 0, 1}, {2, 2, 1}, {0, 2, 1}});
    struct Case {
        const char* name;
        KtPoint p, closest;
        float distance;
        int triangle[3];
    };
    // The distance is measured to the polygon's plane along its normal and is negative below it.
    // Off the edge at (3, 1, 1) it is therefore 0 although the closest point is 1 away, and off
    // the corner it is 2 - 1 = 1, not the full √3. The indices name a triangle of the fan around
    // vertex 0: (1.5, 0.5) lies on the side of vertex 1 and (0.5, 1.5) on the side of vertex 3.
    const Case cases[] = {
        {"above the first fan triangle", {1.5f, 0.5f, 4}, {1.5f, 0.5f, 1}, 3.0f, {0, 1, 2}},
        {"above the second fan triangle", {0.5f, 1.5f, 3}, {0.5f, 1.5f, 1}, 2.0f, {0, 2, 3}},
        {"below the polygon", {1.5f, 0.5f, -1}, {1.5f, 0.5f, 1}, -2.0f, {0, 1, 2}},
        {"off an edge", {3, 1, 1}, {2, 1, 1}, 0.0f, {0, 1, 2}},
        {"off a corner, above", {-1, -1, 2}, {0, 0, 1}, 1.0f, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtPoint out(9, 9, 9);
        float distance = -99.0f;
        int triangle[3] = {-9, -9, -9};
        KtPoint& returned = KtClosestPointOnPolygon(out, square, c.p, &distance, triangle);
        // The returned reference is the caller's own output point, not a copy.
        EXPECT_EQ(&returned, &out);
        ExpectPointNear(out, c.closest, kTol);
        EXPECT_NEAR(distance, c.distance, kTol);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(triangle[i], c.triangle[i]) << "index " << i;
    }
    // The outputs are optional.
    KtPoint out;
    // (1, 1) lies on the diagonal shared by both fan triangles, and either of them gives the same
    // closest point.
    KtClosestPointOnPolygon(out, square, KtPoint(1, 1, 5), nullptr, nullptr);
    ExpectPointNear(out, KtPoint(1, 1, 1), kTol);
}

TEST(KtClosestPointOnPolygon, NoProperTriangleLeavesTheOrigin) {
    KtPoint out(9, 9, 9);
    float distance = -99.0f;
    int triangle[3] = {-9, -9, -9};
    KtClosestPointOnPolygon(out, Polygon({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}), KtPoint(5, 0, 0),
                            &distance, triangle);
    ExpectPointNear(out, KtPoint(0, 0, 0), 0.0f);
    EXPECT_EQ(distance, 0.0f);
    EXPECT_EQ(triangle[0], 0);
    // The first index is still 0, a valid vertex number, so the negative second and third are what
    // tell a caller that no triangle was found.
    EXPECT_EQ(triangle[1], -2);
    EXPECT_EQ(triangle[2], -1);
}

// Twice the signed area in the x-y plane.
float TwiceArea(const KtPoint& a, const KtPoint& b, const KtPoint& c) {
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

// The triangles, all wound like the polygon, cover its area exactly: every
// sample point of a grid over the polygon's box lies in exactly one
// triangle when it is inside the polygon and in none when it is outside,
// and the areas add up to the polygon's.
void ExpectExactCover(const KtArray<KtPoint>& polygon, const KtArray<KtDArray<int>>& triangles) {
    const int n = polygon.count();
    // The polygon needs at least one point: with none, KtBoundingBox writes nothing and these six
    // stay unset.
    float minX, maxX, minY, maxY, minZ, maxZ;
    KtBoundingBox(minX, maxX, minY, maxY, minZ, maxZ, polygon);

    KtArray<KtPoint2D> flat;
    flat.setSize(n);
    double polygonArea = 0.0;
    for (int i = 0; i < n; ++i) {
        flat[i] = KtPoint2D(polygon[i].x, polygon[i].y);
        const KtPoint& a = polygon[i];
        // The modulo closes the outline by joining the last vertex to the first.
        const KtPoint& b = polygon[(i + 1) % n];
        // Shoelace sum, signed like TwiceArea: for the unit square only the edges into (1, 1) and
        // out of it contribute, 0.5 each, which makes 1.
        polygonArea += 0.5 * (static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y);
    }

    double triangleArea = 0.0;
    for (int t = 0; t < triangles.count(); ++t) {
        // The ASSERT checks keep bad indices from being used below. They leave only this function,
        // so the calling test goes on with its next case.
        ASSERT_EQ(triangles[t].count(), 3) << "triangle " << t;
        for (int c = 0; c < 3; ++c) {
            ASSERT_GE(triangles[t][c], 0) << "triangle " << t;
            ASSERT_LT(triangles[t][c], n) << "triangle " << t;
        }
        const float twice =
            TwiceArea(polygon[triangles[t][0]], polygon[triangles[t][1]], polygon[triangles[t][2]]);
        // The sign turns the check round for clockwise polygons, and the strict comparison rejects
        // flat triangles too. A polygon without area gets the factor -1, which has no effect as
        // long as it yields no triangles.
        EXPECT_GT(twice * (polygonArea > 0 ? 1.0f : -1.0f), 0.0f)
            << "triangle " << t << " is flat or turned over";
        triangleArea += 0.5 * twice;
    }
    // Equal areas alone do not prove a cover, since an overlap could make up for a gap of the same
    // size; the grid below tells the two apart.
    EXPECT_NEAR(triangleArea, polygonArea, 1e-4);

    // Sample offsets chosen so that no sample falls on an edge.
    const int steps = 37;
    for (int ix = 0; ix < steps; ++ix) {
        for (int iy = 0; iy < steps; ++iy) {
            // Without the offsets, samples with ix equal to iy would lie on the diagonal x = y of
            // a square. The two offsets differ, so these samples sit 0.0006 beside it.
            const float x = minX + (maxX - minX) * (ix + 0.5f) / steps + 0.0013f;
            const float y = minY + (maxY - minY) * (iy + 0.5f) / steps + 0.0007f;
            const KtPoint p(x, y, 0);
            int containing = 0;
            for (int t = 0; t < triangles.count(); ++t) {
                const KtPoint& a = polygon[triangles[t][0]];
                const KtPoint& b = polygon[triangles[t][1]];
                const KtPoint& c = polygon[triangles[t][2]];
                const float ab = TwiceArea(a, b, p);
                const float bc = TwiceArea(b, c, p);
                const float ca = TwiceArea(c, a, p);
                // The point is inside when it lies strictly on the same side of the three edges,
                // whichever way the triangle is wound. A point on an edge would count for neither
                // neighbour.
                if ((ab > 0 && bc > 0 && ca > 0) || (ab < 0 && bc < 0 && ca < 0)) ++containing;
            }
            // KtPointInPolygon2D returns 1 or 0, which is just the number of triangles wanted: 2
            // means an overlap, and 0 inside the polygon means a gap.
            EXPECT_EQ(containing, KtPointInPolygon2D(flat, KtPoint2D(x, y)))
                << "sample (" << x << ", " << y << ")";
        }
    }
}

TEST(KtTriangulatePolygon, CoversConvexAndConcavePolygonsExactly) {
    struct Case {
        const char* name;
        std::vector<KtPoint> points;
    };
    const Case cases[] = {
        {"square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
        {"convex hexagon", {{2, 0, 0}, {4, 1, 0}, {4, 3, 0}, {2, 4, 0}, {0, 3, 0}, {0, 1, 0}}},
        {"convex clockwise pentagon", {{0, 0, 0}, {0, 2, 0}, {2, 3, 0}, {4, 2, 0}, {3, 0, 0}}},
        {"concave L", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}},
        {"concave arrow", {{0, 0, 0}, {4, 2, 0}, {0, 4, 0}, {1, 2, 0}}},
        {"concave U",
         {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {2, 3, 0}, {2, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}}},
        {"clockwise concave L", {{0, 2, 0}, {1, 2, 0}, {1, 1, 0}, {2, 1, 0}, {2, 0, 0}, {0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KtArray<KtPoint> polygon = Polygon(c.points);
        KtArray<KtDArray<int>> triangles;
        KtTriangulatePolygon(polygon, triangles);
        // A simple polygon with n vertices splits into n - 2 triangles, so the U with its 8
        // vertices needs 6.
        EXPECT_EQ(triangles.count(), polygon.count() - 2);
        ExpectExactCover(polygon, triangles);
    }
}

TEST(KtTriangulatePolygon, SmallPolygons) {
    KtArray<KtDArray<int>> triangles;
    KtTriangulatePolygon(Polygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), triangles);
    ASSERT_EQ(triangles.count(), 1);
    EXPECT_EQ(triangles[0][0], 0);
    EXPECT_EQ(triangles[0][1], 1);
    EXPECT_EQ(triangles[0][2], 2);

    // Fewer than three points give no triangles, and an earlier result goes.
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        std::vector<KtPoint> points;
        for (int i = 0; i < n; ++i) points.push_back(KtPoint(static_cast<float>(i), 0, 0));
        KtTriangulatePolygon(Polygon(points), triangles);
        EXPECT_EQ(triangles.count(), 0);
    }
}

TEST(KtTriangulatePolygon, ConvexQuadrilateralSharesTheShorterDiagonal) {
    struct Case {
        const char* name;
        std::vector<KtPoint> points;
        int diagonal[2];
    };
    // In the wide rhombus vertices 0 and 2 are 4 apart and 1 and 3 only 2, so the cut joins 1 and
    // 3; the tall one is the other way round.
    const Case cases[] = {
        {"wide rhombus", {{0, 0, 0}, {2, -1, 0}, {4, 0, 0}, {2, 1, 0}}, {1, 3}},
        {"tall rhombus", {{0, 0, 0}, {1, -2, 0}, {2, 0, 0}, {1, 2, 0}}, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtArray<KtDArray<int>> triangles;
        KtTriangulatePolygon(Polygon(c.points), triangles);
        ASSERT_EQ(triangles.count(), 2);
        for (int t = 0; t < 2; ++t) {
            // Both triangles must contain both ends of the diagonal. Had the other diagonal been
            // cut, each triangle would hold just one of these two vertices.
            int shared = 0;
            for (int i = 0; i < 3; ++i)
                if (triangles[t][i] == c.diagonal[0] || triangles[t][i] == c.diagonal[1]) ++shared;
            EXPECT_EQ(shared, 2) << "triangle " << t;
        }
    }
}

TEST(KtTriangulatePolygon, DegeneratePolygonsEndWithTheEarsFound) {
    struct Case {
        const char* name;
        std::vector<KtPoint> points;
        int triangles;
    };
    // The counts may be below n - 2, because a triangle without area is not an ear: the four-point
    // triangle gives 1, not 2.
    const Case cases[] = {
        {"collinear", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 0},
        {"all in one point", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 0},
        {"folded back on itself", {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}}, 0},
        // The first ear is the whole triangle; the three collinear vertices
        // left on its base hold no ear.
        {"triangle with a vertex inside its base", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 5, 0}}, 1},
        {"square with a vertex inside an edge", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KtArray<KtPoint> polygon = Polygon(c.points);
        KtArray<KtDArray<int>> triangles;
        EndsInTime([&]() { KtTriangulatePolygon(polygon, triangles); }, "The triangulation");
        EXPECT_EQ(triangles.count(), c.triangles);
        // The cover check also holds for flat input: the box has no height, so the samples lie
        // 0.0007 off the line in y, where neither the polygon nor any triangle contains them.
        ExpectExactCover(polygon, triangles);
    }
}

}  // namespace
