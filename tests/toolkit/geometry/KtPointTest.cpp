// Points, vector operations on points, arrays of points and homogeneous
// coordinates.
#include "toolkit/geometry/KtPoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "toolkit/geometry/KtHomogenCoord.h"
#include "toolkit/geometry/KtMatrix.h"
#include "toolkit/geometry/KtMatrixInverse.h"
#include "toolkit/geometry/KtPointArrays.h"

namespace {

void ExpectPoint(float x, float y, float z, const KtPoint& p, float tol) {
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
    EXPECT_NEAR(p.z, z, tol);
}

}  // namespace

TEST(Point, EqualityTolerance) {
    // 0.0001f lies just below 0.0001 in double, the next float just above.
    const float above = std::nextafter(0.0001f, 1.0f);
    struct Case {
        KtPoint other;
        int equal;
    };
    const Case cases[] = {
        {KtPoint(0, 0, 0), 1},      {KtPoint(0.0001f, -0.0001f, 0.0001f), 1},
        {KtPoint(above, 0, 0), 0},  {KtPoint(0, above, 0), 0},
        {KtPoint(0, 0, -above), 0}, {KtPoint(0, 0, NAN), 0},
    };
    const KtPoint origin(0, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.other.x << " " << c.other.y << " " << c.other.z);
        EXPECT_EQ(origin == c.other, c.equal);
    }
}

TEST(Point, MatrixProducts) {
    // m maps the row (1, 2, 3) to (1·1 + 2·4 + 3·7, ...) and the column to
    // (1·1 + 2·2 + 3·3, ...).
    const float m[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    KtPoint p(1, 2, 3);
    p.multMat3(m);
    ExpectPoint(30, 36, 42, p, 0);
    KtPoint q(1, 2, 3);
    q.multMat3Column(m);
    ExpectPoint(14, 32, 50, q, 0);

    // The 4x4 row form divides by w from column 3; the column form by w from
    // row 3.
    float t[16];
    KtMat4Copy(t, KtMat4Identity);
    t[12] = 10;
    t[13] = 20;
    t[14] = 30;
    t[15] = 2;
    KtPoint r(1, 2, 3);
    r.transform(t);
    ExpectPoint(5.5f, 11, 16.5f, r, 1e-6f);
    float c[16];
    KtMat4Transpose(c, t);
    KtPoint s(1, 2, 3);
    s.transformColumn(c);
    ExpectPoint(5.5f, 11, 16.5f, s, 1e-6f);

    // A w of 0 is not caught.
    t[15] = 0;
    t[12] = t[13] = t[14] = 0;
    KtPoint origin(0, 0, 0);
    origin.transform(t);
    EXPECT_TRUE(std::isnan(origin.x));
    KtPoint one(1, 0, 0);
    KtMat4Transpose(c, t);
    one.transformColumn(c);
    EXPECT_TRUE(std::isinf(one.x));
}

TEST(Point, CrossProductsAndNormals) {
    KtPoint out;
    KtCrossProduct(out, KtPoint(1, 0, 0), KtPoint(0, 1, 0));
    ExpectPoint(0, 0, 1, out, 0);
    // The output may be an input.
    KtPoint a(1, 2, 3);
    KtCrossProduct(a, a, KtPoint(4, 5, 6));
    ExpectPoint(-3, 6, -3, a, 0);

    // (p2 - p0) × (p1 - p0), normalised.
    KtTriangleNormal(out, KtPoint(0, 2, 0), KtPoint(0, 0, 0), KtPoint(2, 0, 0));
    ExpectPoint(0, 0, 1, out, 1e-7f);
    KtTriangleNormal(out, KtPoint(1, 1, 1), KtPoint(1, 1, 1), KtPoint(3, 3, 3));
    ExpectPoint(0, 0, 0, out, 0);

    struct Case {
        KtPoint v;
        KtPoint expected;
    };
    const Case cases[] = {
        {KtPoint(1, 1, 0), KtPoint(1, -1, 0)},  // Z axis
        {KtPoint(0, 0, 5), KtPoint(-5, 0, 0)},  // Y axis
        {KtPoint(0, 2, 1), KtPoint(0, 1, -2)},  // X axis
        {KtPoint(0, 3, 3), KtPoint(0, 3, -3)},  // |y| = |z|: X axis
        {KtPoint(2, 0, 2), KtPoint(0, -2, 0)},  // |x| = |z|: Z axis
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.v);
        KtPerpendicular(out, c.v);
        ExpectPoint(c.expected.x, c.expected.y, c.expected.z, out, 0);
    }
}

TEST(Point, Printing) {
    std::ostringstream s;
    s << KtPoint(1, -2.5f, 0);
    EXPECT_EQ(s.str(), "[ 1  -2.5  0 ]");
    std::ostringstream h;
    h << KtHomogenCoord(1, 2, 3, 0.5f);
    EXPECT_EQ(h.str(), "[ 1  2  3  0.5 ]");
}

TEST(PointArrays, CentroidAndBoundingBox) {
    KtArray<KtPoint> points;
    KtArray<float> weights;
    float minX, maxX, minY, maxY, minZ, maxZ;
    KtPointsBoundingBox(minX, maxX, minY, maxY, minZ, maxZ, points);
    EXPECT_EQ(minX, 3.4028235e38f);
    EXPECT_EQ(minY, 3.4028235e38f);
    EXPECT_EQ(minZ, 3.4028235e38f);
    EXPECT_EQ(maxX, -3.4028235e38f);
    EXPECT_EQ(maxY, -3.4028235e38f);
    EXPECT_EQ(maxZ, -3.4028235e38f);
    KtPoint c;
    KtWeightedCentroid(c, points, weights);
    EXPECT_TRUE(std::isnan(c.x));

    points.setSize(3);
    weights.setSize(3);
    points[0] = KtPoint(0, 0, 0);
    points[1] = KtPoint(4, -1, 2);
    points[2] = KtPoint(-2, 5, 1);
    weights[0] = 1;
    weights[1] = 3;
    weights[2] = 0;
    KtWeightedCentroid(c, points, weights);
    ExpectPoint(3, -0.75f, 1.5f, c, 1e-6f);
    KtPointsBoundingBox(minX, maxX, minY, maxY, minZ, maxZ, points);
    EXPECT_EQ(minX, -2.0f);
    EXPECT_EQ(maxX, 4.0f);
    EXPECT_EQ(minY, -1.0f);
    EXPECT_EQ(maxY, 5.0f);
    EXPECT_EQ(minZ, 0.0f);
    EXPECT_EQ(maxZ, 2.0f);
}

TEST(PointArrays, SmoothingAPolyline) {
    const int n = 12;
    KtArray<KtPoint> line;
    line.setSize(n);
    for (int i = 0; i < n; ++i) line[i] = KtPoint(i * 0.5f, 1.0f - i * 0.25f, 2.0f * i);

    // Evenly spaced points on a straight line stay where they are.
    KtArray<KtPoint> smoothed(line);
    KtSmoothPoints(smoothed);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        ExpectPoint(line[i].x, line[i].y, line[i].z, smoothed[i], 1e-5f);
    }

    // One point displaced by d: it keeps d/4, its neighbours get d/2 and the
    // next ones -d/8; the first two and last two never move.
    const int k = 6;
    const float d = 0.8f;
    KtArray<KtPoint> bumped(line);
    bumped[k].y += d;
    KtSmoothPoints(bumped);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        float expected = 0;
        if (i == k) expected = d / 4;
        if (i == k - 1 || i == k + 1) expected = d / 2;
        if (i == k - 2 || i == k + 2) expected = -d / 8;
        EXPECT_NEAR(bumped[i].y - line[i].y, expected, 1e-5f);
        EXPECT_NEAR(bumped[i].x, line[i].x, 1e-5f);
    }
    KtArray<KtPoint> ends(line);
    ends[0].z += 5;
    ends[n - 1].z += 5;
    KtSmoothPoints(ends);
    EXPECT_EQ(ends[0].z, line[0].z + 5);
    EXPECT_EQ(ends[n - 1].z, line[n - 1].z + 5);
    EXPECT_EQ(ends[1].z, line[1].z);

    // Fewer than five points are left alone, even when not on a line.
    for (int count = 0; count < 5; ++count) {
        SCOPED_TRACE(count);
        KtArray<KtPoint> few;
        few.setSize(count);
        for (int i = 0; i < count; ++i) few[i] = KtPoint(i * i * 1.0f, -i * 3.0f, 0.5f * i * i * i);
        KtArray<KtPoint> before(few);
        KtSmoothPoints(few);
        ASSERT_EQ(few.count(), count);
        for (int i = 0; i < count; ++i) ExpectPoint(before[i].x, before[i].y, before[i].z, few[i], 0);
    }
}

TEST(HomogenCoord, ValuesAndTransform) {
    KtHomogenCoord h;
    float v[4];
    h.get(v);
    for (float f : v) EXPECT_EQ(f, 0.0f);
    h.set(1, 2, 3, 1);
    KtHomogenCoord copy(h);
    EXPECT_EQ(copy.z, 3.0f);
    KtHomogenCoord assigned;
    EXPECT_EQ(&(assigned = h), &assigned);
    EXPECT_EQ(assigned.w, 1.0f);
    const float w[4] = {5, 6, 7, 8};
    assigned.set(w);
    assigned.get(v);
    EXPECT_EQ(v[0], 5.0f);
    EXPECT_EQ(v[3], 8.0f);

    // (1, 2, 3, 1) times rows that translate by (10, 20, 30).
    const KtHomogenCoord rows[4] = {
        KtHomogenCoord(1, 0, 0, 0),
        KtHomogenCoord(0, 1, 0, 0),
        KtHomogenCoord(0, 0, 1, 0),
        KtHomogenCoord(10, 20, 30, 1),
    };
    h.transform(rows);
    EXPECT_EQ(h.x, 11.0f);
    EXPECT_EQ(h.y, 22.0f);
    EXPECT_EQ(h.z, 33.0f);
    EXPECT_EQ(h.w, 1.0f);
    // All four are computed before any is stored: a row mixing all four
    // components sees the old values.
    KtHomogenCoord g(1, 2, 3, 4);
    const KtHomogenCoord swap[4] = {
        KtHomogenCoord(0, 0, 0, 1),
        KtHomogenCoord(0, 0, 1, 0),
        KtHomogenCoord(0, 1, 0, 0),
        KtHomogenCoord(1, 0, 0, 0),
    };
    g.transform(swap);
    EXPECT_EQ(g.x, 4.0f);
    EXPECT_EQ(g.y, 3.0f);
    EXPECT_EQ(g.z, 2.0f);
    EXPECT_EQ(g.w, 1.0f);
}
