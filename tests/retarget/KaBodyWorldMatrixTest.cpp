// Chain and world matrices up a body tree, including parent chains that do
// not reach the root: an unlinked body, cycles of one and two bodies, and a
// chain that runs into a cycle.
#include "retarget/KaBodyWorldMatrix.h"

#include <gtest/gtest.h>

#include "tests/retarget/RetargetTestSupport.h"
#include "tests/support/BodyMapTestSupport.h"
#include "tests/support/KtGeometryTestHelpers.h"

namespace {

using kttest::BodyMapOf;
using kttest::BodyTree;
using kttest::FrameOf;
using kttest::ZPlacement;

// Products of a few quarter turns and small translations: 1e-6 is a few
// ulps of the entries.
const float kTol = 1e-6f;
const float kHalfPi = 1.57079632679f;

// The placement of a rotation about z by `angle` and a translation.
struct Expected {
    float angle;
    float x, y, z;
};

void ExpectPlacement(const float* m, const Expected& e) {
    float expected[16];
    ZPlacement(expected, e.angle, e.x, e.y, e.z);
    kttest::ExpectNear(expected, m, 16, kTol, "matrix");
}

// Root (id 0) placed away from the origin, so that its taking part would
// show; child 1 at (1, 2, 3); grandchild 2 turned a quarter about z at
// (0, 1, 0).
struct Tree {
    Tree() {
        float m[16];
        ZPlacement(m, kHalfPi, 7, 7, 7);
        root = bodies.add(0, "ReferenceSystemZero", nullptr, m);
        child = bodies.addAt(1, "child", root, 1, 2, 3);
        ZPlacement(m, kHalfPi, 0, 1, 0);
        grandchild = bodies.add(2, "grandchild", child, m);
    }
    BodyTree bodies;
    KaBodyObj* root;
    KaBodyObj* child;
    KaBodyObj* grandchild;
};

TEST(KaBodyChainMatrix, ProductOfTheRestMatricesBelowTheRoot) {
    Tree tree;
    struct Case {
        const char* name;
        const KaGenericBody* body;
        Expected expected;
    };
    const Case cases[] = {
        {"root", tree.root, {0, 0, 0, 0}},
        {"root child: its own matrix", tree.child, {0, 1, 2, 3}},
        {"grandchild", tree.grandchild, {kHalfPi, 1, 3, 3}},
        {"no body", nullptr, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float m[16];
        KaBodyChainMatrix(m, c.body);
        ExpectPlacement(m, c.expected);
    }
}

TEST(KaBodyWorldMatrix, MotionInsideEachRestPlacement) {
    Tree tree;
    KaMapping mapping;
    // The root's body map is never applied; child: tx on 1; grandchild: rz
    // on 2.
    mapping.addBodyMap(BodyMapOf(0, {{1, 1}}));
    mapping.addBodyMap(BodyMapOf(1, {{1, 1}}));
    mapping.addBodyMap(BodyMapOf(2, {{6, 2}}));
    const KaFrame frame = FrameOf({5, kHalfPi});
    struct Case {
        const char* name;
        const KaGenericBody* body;
        Expected expected;
    };
    const Case cases[] = {
        {"root", tree.root, {0, 0, 0, 0}},
        // T(5, 0, 0)·T(1, 2, 3)
        {"root child", tree.child, {0, 6, 2, 3}},
        // Rz(π/2)·[Rz(π/2), (0, 1, 0)]·T(5, 0, 0)·T(1, 2, 3)
        {"grandchild", tree.grandchild, {2 * kHalfPi, 6, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float m[16];
        KaBodyWorldMatrix(m, c.body, mapping, frame);
        ExpectPlacement(m, c.expected);
    }
    // Without body maps the world matrix is the chain matrix.
    const KaMapping none;
    float m[16];
    KaBodyWorldMatrix(m, tree.grandchild, none, frame);
    ExpectPlacement(m, {kHalfPi, 1, 3, 3});
}

// Chains from a bad file: each walk ends, with the product of the bodies it
// passed, each once.
TEST(KaBodyWorldMatrix, ChainsThatDoNotReachTheRoot) {
    BodyTree bodies;
    KaBodyObj* unlinked = bodies.addAt(5, "unlinked", nullptr, 1, 0, 0);
    KaBodyObj* self = bodies.addAt(6, "self", nullptr, 0, 0, 4);
    BodyTree::link(self, self);
    KaBodyObj* a = bodies.addAt(1, "a", nullptr, 1, 0, 0);
    KaBodyObj* b = bodies.addAt(2, "b", a, 0, 2, 0);
    BodyTree::link(a, b);
    KaBodyObj* tail = bodies.addAt(3, "tail", a, 0, 0, 3);
    KaBodyObj* beforeTail = bodies.addAt(4, "before tail", tail, 10, 0, 0);

    KaMapping mapping;
    // A body map under every id, moving along z by variable 1; the frame
    // holds no variable 1, so every motion reads 0.0.
    for (int id = 1; id <= 6; ++id) mapping.addBodyMap(BodyMapOf(id, {{3, 1}}));
    const KaFrame empty;
    struct Case {
        const char* name;
        const KaGenericBody* body;
        Expected expected;
    };
    const Case cases[] = {
        {"unlinked", unlinked, {0, 1, 0, 0}},       {"its own parent", self, {0, 0, 0, 4}},
        {"two-body cycle from a", a, {0, 1, 2, 0}}, {"two-body cycle from b", b, {0, 1, 2, 0}},
        {"into a cycle", tail, {0, 1, 2, 3}},       {"two before a cycle", beforeTail, {0, 11, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float m[16];
        KaBodyChainMatrix(m, c.body);
        ExpectPlacement(m, c.expected);
        KaBodyWorldMatrix(m, c.body, mapping, empty);
        ExpectPlacement(m, c.expected);
    }
}

TEST(KaBodyWorldMatrix, BodyIdsOutsideTheMapping) {
    BodyTree bodies;
    KaBodyObj* root = bodies.add(0, "root", nullptr);
    KaBodyObj* far = bodies.addAt(50, "far", root, 1, 0, 0);
    KaBodyObj* negative = bodies.addAt(-4, "negative", far, 0, 1, 0);
    KaMapping mapping;
    mapping.addBodyMap(BodyMapOf(1, {{1, 1}}));
    const KaFrame frame = FrameOf({9});
    float m[16];
    KaBodyWorldMatrix(m, negative, mapping, frame);
    ExpectPlacement(m, {0, 1, 1, 0});
}

}  // namespace
