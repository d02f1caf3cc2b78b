// Global poses of a body tree, at rest and for a frame, and the bounds of
// the tables they are read from; the by-id array of wrappers they take
// (retarget/KaReadOnlyBodyMapWrapper.h) is covered here too.
#include "retarget/KaBodyPoseTable.h"

#include <gtest/gtest.h>

#include "model/KaGraphicModel.h"
#include "tests/retarget/RetargetTestSupport.h"
#include "tests/support/BodyCycles.h"
#include "tests/support/BodyMapTestSupport.h"
#include "tests/support/KtGeometryTestHelpers.h"

namespace {

using kttest::BodyMapOf;
using kttest::BodyTree;
using kttest::FrameOf;
using kttest::kHalfPi;
using kttest::ZPlacement;

void ExpectPose(const KtCoordSystem& pose, float angle, float x, float y, float z) {
    kttest::ExpectZPlacement(pose.matrix, angle, x, y, z);
}

// Root at (0, 0, 1), child 1 at (1, 0, 0), grandchild 2 turned a quarter
// about z at (0, 1, 0).
struct Tree {
    Tree() {
        root = bodies.addAt(0, "root", nullptr, 0, 0, 1);
        child = bodies.addAt(1, "child", root, 1, 0, 0);
        float m[16];
        ZPlacement(m, kHalfPi, 0, 1, 0);
        grandchild = bodies.add(2, "grandchild", child, m);
    }
    BodyTree bodies;
    KaBodyObj* root;
    KaBodyObj* child;
    KaBodyObj* grandchild;
};

KaBodyPoseTable TableFor(int numIds) {
    KaBodyPoseTable table;
    table.indexById.setSize(numIds, -1);
    return table;
}

TEST(KaFillRestPoses, ParentBeforeChildren) {
    Tree tree;
    KaBodyPoseTable table = TableFor(3);
    KaFillRestPoses(table, *tree.root);
    ASSERT_EQ(table.poses.count(), 3);
    ExpectPose(table.poses[0], 0, 0, 0, 1);
    ExpectPose(table.poses[1], 0, 1, 0, 1);
    // B(grandchild)·B(child)·B(root)
    ExpectPose(table.poses[2], kHalfPi, 1, 1, 1);
    EXPECT_EQ(kttest::Join(table.indexById), "0 1 2");
}

TEST(KaFillRestPoses, ChildrenInOrderDepthFirst) {
    BodyTree bodies;
    KaBodyObj* root = bodies.add(0, "root", nullptr);
    KaBodyObj* a = bodies.addAt(3, "a", root, 1, 0, 0);
    bodies.addAt(1, "b", root, 2, 0, 0);
    bodies.addAt(2, "a1", a, 0, 1, 0);
    KaBodyPoseTable table = TableFor(4);
    KaFillRestPoses(table, *root);
    EXPECT_EQ(kttest::Join(table.indexById), "0 3 2 1");
    ASSERT_EQ(table.poses.count(), 4);
    ExpectPose(table.poses[2], 0, 1, 1, 0);
}

TEST(KaFillFramePoses, BodyMapsMoveTheirBodies) {
    Tree tree;
    const KaUnlockedBodyMap childMap = BodyMapOf(1, {{1, 1}});
    const KaUnlockedBodyMap rootMap = BodyMapOf(0, {{3, 2}});
    KtDArray<KtWrapperPtr<KaReadOnlyBodyMapWrapper>> bodyMaps;
    bodyMaps.setSize(3);
    EXPECT_EQ(bodyMaps[2]->bodyMap, nullptr);
    bodyMaps[0] = KtWrapperPtr<KaReadOnlyBodyMapWrapper>(KaReadOnlyBodyMapWrapper(&rootMap));
    bodyMaps[1] = KtWrapperPtr<KaReadOnlyBodyMapWrapper>(KaReadOnlyBodyMapWrapper(&childMap));
    const KaFrame frame = FrameOf({2, 4});
    KaBodyPoseTable table = TableFor(3);
    KaFillFramePoses(table, *tree.root, bodyMaps, frame);
    ASSERT_EQ(table.poses.count(), 3);
    // T(0, 0, 4)·B(root)
    ExpectPose(table.poses[0], 0, 0, 0, 5);
    // T(2, 0, 0)·B(child)·pose(root)
    ExpectPose(table.poses[1], 0, 3, 0, 5);
    // B(grandchild)·pose(child): no body map.
    ExpectPose(table.poses[2], kHalfPi, 3, 1, 5);
}

// Tables shorter than the body ids: nothing is read or written outside
// them.
TEST(KaFillFramePoses, TablesShorterThanTheIds) {
    Tree tree;
    const KaUnlockedBodyMap bodyMap = BodyMapOf(1, {{1, 1}});
    KtDArray<KtWrapperPtr<KaReadOnlyBodyMapWrapper>> onlyRoot;
    onlyRoot.setSize(1);
    const KaFrame frame = FrameOf({2});
    // Body 2 has no index slot: its pose is appended but not indexed.
    KaBodyPoseTable table = TableFor(2);
    KaFillFramePoses(table, *tree.root, onlyRoot, frame);
    ASSERT_EQ(table.poses.count(), 3);
    EXPECT_EQ(kttest::Join(table.indexById), "0 1");
    ExpectPose(table.poses[1], 0, 1, 0, 1);
    ExpectPose(table.poses[2], kHalfPi, 1, 1, 1);

    // No index at all: every parent counts as no parent.
    KaBodyPoseTable unindexed;
    KaFillRestPoses(unindexed, *tree.root);
    ASSERT_EQ(unindexed.poses.count(), 3);
    ExpectPose(unindexed.poses[1], 0, 1, 0, 0);
    ExpectPose(unindexed.poses[2], kHalfPi, 0, 1, 0);
}

// Links that come round, two or three bodies under the root: each body is
// posed once and the walk ends. Body "a" is met first, its parent (the
// last of the ring) without a pose yet, so it stands at its own x; each
// body after it adds its x. From the root through child links that come
// round, and from "a" through a ring of parent ids, alike.
TEST(KaFillRestPoses, BodyCyclesEndTheWalk) {
    struct Case {
        const char* name;
        bool children;
        int size;
        const char* index;
        std::vector<float> x;
    };
    const Case cases[] = {
        {"two, children from the root", true, 2, "0 1 2", {0, 1, 3}},
        {"three, children from the root", true, 3, "0 1 2 3", {0, 1, 3, 6}},
        {"two, parents from a", false, 2, "-1 0 1", {1, 3}},
        {"three, parents from a", false, 3, "-1 0 1 2", {1, 3, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaGraphicModel model;
        kttest::AddBodyCycle(model, c.size, c.children);
        const KaBody& start = *model.bodies[c.children ? 0 : 1];
        KaBodyPoseTable rest = TableFor(c.size + 1);
        KaFillRestPoses(rest, start);
        KtDArray<KtWrapperPtr<KaReadOnlyBodyMapWrapper>> bodyMaps;
        bodyMaps.setSize(c.size + 1);
        KaBodyPoseTable framed = TableFor(c.size + 1);
        KaFillFramePoses(framed, start, bodyMaps, FrameOf({0}));
        for (const KaBodyPoseTable* table : {&rest, &framed}) {
            EXPECT_EQ(kttest::Join(table->indexById), c.index);
            ASSERT_EQ(table->poses.count(), static_cast<int>(c.x.size()));
            for (int i = 0; i < table->poses.count(); ++i) ExpectPose(table->poses[i], 0, c.x[i], 0, 0);
        }
    }
}

TEST(KaBodyGlobalMatrix, AParentWithoutAPoseIsNoParent) {
    Tree tree;
    struct Case {
        const char* name;
        int index;  // what indexById holds for the parent
    };
    const Case cases[] = {{"-1", -1}, {"past the poses", 5}, {"negative", -7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaBodyPoseTable table = TableFor(3);
        KtCoordSystem placed;
        ZPlacement(placed, 0, 0, 0, 9);
        table.poses.append(placed);
        table.indexById[1] = c.index;
        ExpectPose(KaBodyGlobalMatrix(*tree.grandchild, table), kHalfPi, 0, 1, 0);
    }
    KaBodyPoseTable table = TableFor(3);
    KtCoordSystem placed;
    ZPlacement(placed, 0, 0, 0, 9);
    table.poses.append(placed);
    table.indexById[1] = 0;
    ExpectPose(KaBodyGlobalMatrix(*tree.grandchild, table), kHalfPi, 0, 1, 9);
    // The root has no parent: its own matrix.
    ExpectPose(KaBodyGlobalMatrix(*tree.root, table), 0, 0, 0, 1);
}

TEST(KtWrapperPtr, DefaultHoldsNullPointers) {
    const KtWrapperPtr<KaWritableBodyMapWrapper> empty;
    EXPECT_EQ(empty->bodyMap, nullptr);
    EXPECT_EQ(empty->lockedIds, nullptr);
    const KaUnlockedBodyMap bodyMap;
    const KaSysVarIdSet locked;
    const KtWrapperPtr<KaWritableBodyMapWrapper> held(KaWritableBodyMapWrapper(&bodyMap, &locked));
    // A writable wrapper passes as a read-only one.
    const KaReadOnlyBodyMapWrapper& readOnly = *held;
    EXPECT_EQ(readOnly.bodyMap, &bodyMap);
    EXPECT_EQ(held->lockedIds, &locked);
    EXPECT_EQ(readOnly.asBodyMapWrapper().map, &bodyMap);
    EXPECT_EQ(readOnly.asBodyMapWrapper().lockedSet, nullptr);
}

}  // namespace
