// Chain, world and scaled world matrices up a body tree, including parent
// chains that do not reach the root: an unlinked body, cycles of one and two
// bodies, and a chain that runs into a cycle.
#include "retarget/KaBodyWorldMatrix.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/retarget/RetargetTestSupport.h"
#include "tests/support/BodyMapTestSupport.h"
#include "tests/support/KtGeometryTestHelpers.h"

namespace {

using kttest::BodyMapOf;
using kttest::BodyTree;
using kttest::FrameOf;
using kttest::kHalfPi;
using kttest::ZPlacement;

// A body and the placement expected for it: a rotation about z by `angle`
// and a translation.
struct Case {
    const char* name;
    const KaGenericBody* body;
    float angle;
    float x, y, z;
};

// Checks the chain matrix of each case and, when a mapping is given, the
// world matrix for the frame.
void Check(const std::vector<Case>& cases, bool chain, const KaMapping* mapping, const KaFrame& frame) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float m[16];
        if (chain) {
            KaBodyChainMatrix(m, c.body);
            kttest::ExpectZPlacement(m, c.angle, c.x, c.y, c.z);
        }
        if (mapping) {
            KaBodyWorldMatrix(m, c.body, *mapping, frame);
            kttest::ExpectZPlacement(m, c.angle, c.x, c.y, c.z);
        }
    }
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
    const std::vector<Case> cases = {
        {"root", tree.root, 0, 0, 0, 0},
        {"root child: its own matrix", tree.child, 0, 1, 2, 3},
        {"grandchild", tree.grandchild, kHalfPi, 1, 3, 3},
        {"no body", nullptr, 0, 0, 0, 0},
    };
    Check(cases, true, nullptr, KaFrame());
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
    const std::vector<Case> cases = {
        {"root", tree.root, 0, 0, 0, 0},
        // T(5, 0, 0)·T(1, 2, 3)
        {"root child", tree.child, 0, 6, 2, 3},
        // Rz(π/2)·[Rz(π/2), (0, 1, 0)]·T(5, 0, 0)·T(1, 2, 3)
        {"grandchild", tree.grandchild, 2 * kHalfPi, 6, 3, 3},
    };
    Check(cases, false, &mapping, frame);
    // Without body maps the world matrix is the chain matrix.
    const KaMapping none;
    Check({{"grandchild without body maps", tree.grandchild, kHalfPi, 1, 3, 3}}, false, &none, frame);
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
    const std::vector<Case> cases = {
        {"unlinked", unlinked, 0, 1, 0, 0},       {"its own parent", self, 0, 0, 0, 4},
        {"two-body cycle from a", a, 0, 1, 2, 0}, {"two-body cycle from b", b, 0, 1, 2, 0},
        {"into a cycle", tail, 0, 1, 2, 3},       {"two before a cycle", beforeTail, 0, 11, 2, 3},
    };
    Check(cases, true, &mapping, empty);
}

TEST(KaBodyWorldMatrix, BodyIdsOutsideTheMapping) {
    BodyTree bodies;
    KaBodyObj* root = bodies.add(0, "root", nullptr);
    KaBodyObj* far = bodies.addAt(50, "far", root, 1, 0, 0);
    KaBodyObj* negative = bodies.addAt(-4, "negative", far, 0, 1, 0);
    KaMapping mapping;
    mapping.addBodyMap(BodyMapOf(1, {{1, 1}}));
    const KaFrame frame = FrameOf({9});
    Check({{"negative id under an id beyond the mapping", negative, 0, 1, 1, 0}}, false, &mapping, frame);
}

// Scales act first inside each body's motion, and a parent's scale scales
// what lies below it, translations included.
TEST(KaBodyWorldMatrixScaled, ScalesInsideTheMotion) {
    BodyTree bodies;
    KaBodyObj* root = bodies.add(0, "ReferenceSystemZero", nullptr);
    float m[16];
    ZPlacement(m, kHalfPi, 1, 2, 3);
    KaBodyObj* child = bodies.addScaled(1, "child", root, 2.0f, m);
    ZPlacement(m, 0, 0, 1, 0);
    KaBodyObj* grandchild = bodies.addScaled(2, "grandchild", child, 3.0f, m);
    KaBodyObj* self = bodies.addScaled(6, "self", nullptr, 2.0f, m);
    BodyTree::link(self, self);
    KaMapping mapping;
    // The grandchild moves 5 along x; the root's body map is never applied.
    mapping.addBodyMap(BodyMapOf(0, {{1, 1}}));
    mapping.addBodyMap(BodyMapOf(2, {{1, 1}}));
    const KaFrame frame = FrameOf({5});
    struct Case {
        const char* name;
        const KaGenericBody* body;
        float expected[16];
    };
    const Case cases[] = {
        {"root", root, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"no body", nullptr, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        // diag(2, 2, 2)·[Rz(π/2), (1, 2, 3)]
        {"root child, no body map", child, {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1}},
        // S(3)·T(5, 0, 0)·T(0, 1, 0)·S(2)·[Rz(π/2), (1, 2, 3)]: the
        // translation (5, 1, 0) doubled and turned is (-2, 10, 0).
        {"grandchild", grandchild, {0, 6, 0, 0, -6, 0, 0, 0, 0, 0, 6, 0, -1, 12, 3, 1}},
        // The walk passes the body once.
        {"its own parent", self, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float out[16];
        KaBodyWorldMatrixScaled(out, frame, mapping, c.body);
        kttest::ExpectNear(c.expected, out, 16, 1e-6f, "scaled world matrix");
        EXPECT_EQ(out[15], 1.0f);
    }
    // The rest placement leaves the scales out.
    float rest[16];
    KaComposeBodyMatrices(rest, grandchild);
    kttest::ExpectZPlacement(rest, kHalfPi, 0, 2, 3);
}

}  // namespace
