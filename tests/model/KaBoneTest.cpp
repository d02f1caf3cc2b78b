// Bones: the "B" record read and written, and the tube rings and bounds.
#include "model/KaBone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "tests/model/ModelTestSupport.h"

using kttest::MessagesOldestFirst;
using kttest::Texts;

namespace {

// Groups the bone tests that check status messages; the ring tests below use plain TEST because
// they look at none.
class Bone : public kttest::StatusTest {};

// Every number differs from its neighbours, so swapped ids or coordinates would show in the
// written text.
KaBone MakeBone() {
    KaBone b;
    b.bodyId = 2;
    b.materialId = 3;
    const float first[3] = {1, 2, 3}, second[3] = {4, 5, 6};
    for (int i = 0; i < 3; ++i) {
        b.first[i] = first[i];
        b.second[i] = second[i];
    }
    return b;
}

}  // namespace

TEST_F(Bone, ReadsAndWrites) {
    EXPECT_EQ(kttest::Written(MakeBone()), "B  2  3\n1  2  3  4  5  6\n");
    KaBone b;
    // The text has no leading "B": reading starts after the record's tag. Line breaks count as
    // ordinary white space, so the points may be split over lines differently from how they are
    // written.
    ASSERT_TRUE(kttest::ReadFrom("  2 3\n1 2 3\n4 5 6.5\n", b));
    EXPECT_EQ(b.bodyId, 2);
    EXPECT_EQ(b.materialId, 3);
    EXPECT_EQ(b.first[2], 3);
    EXPECT_EQ(b.second[2], 6.5f);
    // The stream's number format, as it stands.
    std::ostringstream out;
    out << std::fixed;
    out.precision(1);
    b.write(out);
    EXPECT_EQ(out.str(), "B  2  3\n1.0  2.0  3.0  4.0  5.0  6.5\n");
    // Written, read and written again, the text stays.
    const std::string first = kttest::Written(b);
    KaBone again;
    // Drops the "B" that write() puts in front, since read() does not expect it.
    ASSERT_TRUE(kttest::ReadFrom(first.substr(1), again));
    EXPECT_EQ(kttest::Written(again), first);
    EXPECT_EQ(MessagesOldestFirst(), Texts{});
}

// A point is stored only once all three of its coordinates have been read. With "1 2 7 8" the 7 is
// read but first[0] stays 0, while a failure in the second point leaves the complete first point
// in place.
TEST_F(Bone, ReadFailuresKeepWholePointsOnly) {
    struct Case {
        const char* text;
        Texts messages;
        float firstX, secondX;
    };
    const Case cases[] = {
        {"", {"Unable to read body id."}, 0, 0},
        {"1", {"Unable to read material id."}, 0, 0},
        {"1 2 7 8", {"Unable to read first bone coordinate."}, 0, 0},
        {"1 2 7 8 9 4 5", {"Unable to read second bone coordinate."}, 7, 0},
        {"1 2 7 8 9 4 5 x", {"Unable to read second bone coordinate."}, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Clears the messages of the case before, since each case expects only its own.
        KtGlobalStatus.clear();
        KaBone b;
        EXPECT_FALSE(kttest::ReadFrom(c.text, b));
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        EXPECT_EQ(b.first[0], c.firstX);
        EXPECT_EQ(b.second[0], c.secondX);
    }
}

// Each limit falls within a different part of the 25-character record, whose parts end after
// characters 4, 8, 17 and 25. A limit of 10 therefore gets past both ids and fails in the first
// point.
TEST_F(Bone, WriteFailures) {
    const KaBone b = MakeBone();
    // "B  2" is 4 characters, "  3\n" 4, the first point 9.
    EXPECT_EQ(kttest::WriteFailure(b, 2), Texts{"Unable to write body id."});
    EXPECT_EQ(kttest::WriteFailure(b, 5), Texts{"Unable to write material id."});
    EXPECT_EQ(kttest::WriteFailure(b, 10), Texts{"Unable to write first bone coordinate."});
    EXPECT_EQ(kttest::WriteFailure(b, 20), Texts{"Unable to write second bone coordinate."});
}

// A segment without length has no direction, so the rings are laid around the z axis. With a last
// argument of 1, they have radius 1.5 and sit at z = -1.5 and 1.5.
TEST(TubeRings, PointSegmentGetsRingsAroundZ) {
    KtArray<KtPoint> points;
    const float origin[3] = {0, 0, 0};
    KaTubeRingPoints(points, origin, origin, 4, 1);
    // Four sides on two rings make eight points, the first ring in indexes 0 to 3.
    ASSERT_EQ(points.count(), 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(std::hypot(points[i].x, points[i].y), 1.5f, 1e-6f);
        EXPECT_EQ(points[i].z, i < 4 ? -1.5f : 1.5f);
        // No point on the first axis: the half-step start puts them at 45°.
        EXPECT_NEAR(std::fabs(points[i].x), 1.5f * std::cos(0.78539816f), 1e-6f);
    }
    // A side count of zero must empty the array, which still holds the eight points from before.
    KaTubeRingPoints(points, origin, origin, 0, 1);
    EXPECT_EQ(points.count(), 0);
    KaTubeRingPoints(points, origin, origin, -3, 1);
    EXPECT_EQ(points.count(), 0);
}

TEST(TubeRings, BoundsOfABone) {
    KaBone b;
    // Only this coordinate is set, so the bone runs from the origin up the z axis to 10. Its rings
    // lie exactly at the ends, which is why the z bounds are compared without tolerance.
    b.second[2] = 10;
    float minX, maxX, minY, maxY, minZ, maxZ;
    KaBone::tubeBounds(b, minX, maxX, minY, maxY, minZ, maxZ, 4, 0.15f);
    // Rings at 45°, 135°, ...: each width is 2·0.15·cos 45°.
    const float width = 2 * 0.15f * std::cos(0.78539816f);
    EXPECT_NEAR(maxX - minX, width, 1e-6f);
    EXPECT_NEAR(maxY - minY, width, 1e-6f);
    EXPECT_NEAR(minX, -width / 2, 1e-6f);
    EXPECT_EQ(minZ, 0);
    EXPECT_EQ(maxZ, 10);

    // A slanted bone: every ring point lies radius away from its end.
    KtArray<KtPoint> points;
    // The direction is (3, 4, 0). Its z part is zero, so the dot product below can leave out dz.
    const float from[3] = {1, 2, 3}, to[3] = {4, 6, 3};
    KaTubeRingPoints(points, from, to, 6, 0.5f);
    ASSERT_EQ(points.count(), 12);
    for (int i = 0; i < 12; ++i) {
        const float* c = i < 6 ? from : to;
        const float dx = points[i].x - c[0], dy = points[i].y - c[1], dz = points[i].z - c[2];
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 0.5f, 1e-5f) << i;
        // ... and in the plane across the bone.
        EXPECT_NEAR(dx * 3 + dy * 4, 0, 1e-5f) << i;
    }
}
