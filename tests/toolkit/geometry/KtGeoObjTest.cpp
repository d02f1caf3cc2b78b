// Mesh data and geometric objects placed by their matrix.
#include "toolkit/geometry/KtGeoObj.h"

#include <gtest/gtest.h>

#include "toolkit/geometry/KtMatrix.h"

namespace {

// The two meshes differ in point and index counts (2 and 2, then 1 and 1), so data mixed up
// between meshes shows in the tests.
class TwoMeshes : public Kt_GeoObj {
public:
    TwoMeshes() {
        meshes_.setSize(2);
        meshes_[0].points.append(KtPoint(1, 0, 0));
        meshes_[0].points.append(KtPoint(0, 1, 0));
        meshes_[0].indices.append(0);
        meshes_[0].indices.append(1);
        meshes_[1].points.append(KtPoint(0, 0, 2));
        meshes_[1].indices.append(0);
    }
    const KtArray<KtTMeshData>& meshData() const override { return meshes_; }

    KtArray<KtTMeshData> meshes_;
};

// Leaves the array as constructed, which gives the case of an object with no meshes at all.
class NoMeshes : public Kt_GeoObj {
public:
    const KtArray<KtTMeshData>& meshData() const override { return meshes_; }
    KtArray<KtTMeshData> meshes_;
};

}  // namespace

TEST(TMeshData, CopiesAreIndependent) {
    KtTMeshData a;
    a.points.append(KtPoint(1, 2, 3));
    a.points.append(KtPoint(4, 5, 6));
    a.indices.append(1);
    KtTMeshData b(a);
    ASSERT_EQ(b.points.count(), 2);
    ASSERT_EQ(b.indices.count(), 1);
    EXPECT_EQ(b.points[1].z, 6.0f);
    // Writing through the copy shows that the points have their own storage; with shared storage
    // a.points[1].z would become -1 too.
    b.points[1].z = -1;
    EXPECT_EQ(a.points[1].z, 6.0f);

    // Assignment from a shorter and from a longer source.
    KtTMeshData c;
    // Starts longer than the source, so the assignment has to shrink 5 points to 2 and 4 indices
    // to 1.
    c.points.setSize(5);
    c.indices.setSize(4);
    c = a;
    EXPECT_EQ(c.points.count(), 2);
    EXPECT_EQ(c.indices.count(), 1);
    EXPECT_EQ(c.points[0].y, 2.0f);
    KtTMeshData d;
    d = a;
    EXPECT_EQ(d.points.count(), 2);
    EXPECT_EQ(d.indices[0], 1);
    d = *&d;  // self-assignment, on purpose
    EXPECT_EQ(d.points.count(), 2);
}

TEST(GeoObj, TransformedMeshDataPlacesEveryPoint) {
    TwoMeshes obj;
    EXPECT_EQ(KtMat4Equal(obj.matrix, KtMat4Identity), 1);
    // Turn x towards y, then move by (10, 0, 0).
    KtMat4PostRotateZ(obj.matrix, 1.5707964f);
    // Set after the rotation on purpose: a post rotation also turns the translation row, and would
    // carry (10, 0, 0) to (0, 10, 0).
    obj.matrix[12] = 10;

    const KtArray<KtTMeshData> placed = obj.transformedMeshData();
    ASSERT_EQ(placed.count(), 2);
    ASSERT_EQ(placed[0].points.count(), 2);
    // (1, 0, 0) turns to (0, 1, 0) and moves to (10, 1, 0); (0, 1, 0) turns to (-1, 0, 0) and
    // moves to (9, 0, 0).
    EXPECT_NEAR(placed[0].points[0].x, 10.0f, 1e-6f);
    EXPECT_NEAR(placed[0].points[0].y, 1.0f, 1e-6f);
    EXPECT_NEAR(placed[0].points[1].x, 9.0f, 1e-6f);
    EXPECT_NEAR(placed[0].points[1].y, 0.0f, 1e-6f);
    // (0, 0, 2) lies on the rotation axis, so the move alone changes it, to (10, 0, 2).
    EXPECT_NEAR(placed[1].points[0].x, 10.0f, 1e-6f);
    EXPECT_NEAR(placed[1].points[0].z, 2.0f, 1e-6f);
    ASSERT_EQ(placed[0].indices.count(), 2);
    EXPECT_EQ(placed[0].indices[1], 1);

    // The object's own mesh data is untouched.
    EXPECT_EQ(obj.meshes_[0].points[0].x, 1.0f);
    EXPECT_EQ(obj.meshes_[0].points[0].y, 0.0f);
    EXPECT_EQ(obj.meshes_[1].points[0].x, 0.0f);

    NoMeshes empty;
    EXPECT_EQ(empty.transformedMeshData().count(), 0);
}

TEST(GeoObj, DeletedThroughTheBase) {
    // Needs a virtual destructor in the base; without one this delete would be undefined
    // behaviour.
    Kt_GeoObj* obj = new TwoMeshes;
    EXPECT_EQ(obj->meshData().count(), 2);
    delete obj;
}
