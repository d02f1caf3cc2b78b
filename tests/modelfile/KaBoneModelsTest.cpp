#include "modelfile/KaBoneModels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "model/KaBone.h"
#include "model/KaGraphicModel.h"
#include "tests/model/GraphicModelTestSupport.h"
#include "tests/support/StatusTest.h"

namespace {

using Texts = std::vector<std::string>;

// "body/material: (x y z)-(x y z)" for each bone of the model, in order.
Texts Bones(const KaGraphicModel& model) {
    Texts out;
    for (const KaBone* b : model.bones) {
        char text[160];
        std::snprintf(text, sizeof text, "%d/%d: (%g %g %g)-(%g %g %g)", b->bodyId, b->materialId,
                      b->first[0], b->first[1], b->first[2], b->second[0], b->second[1], b->second[2]);
        out.push_back(text);
    }
    return out;
}

void AddBody(KaGraphicModel& model, int id, int parent, float x, float y, float z) {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    ASSERT_NE(model.addNewBody(id, parent, ("b" + std::to_string(id)).c_str(), m), nullptr);
}

class KaBoneModels : public kttest::StatusTest {};

TEST_F(KaBoneModels, BonesRunToTheChildren) {
    struct Case {
        const char* name;
        // id, parent, translation
        std::vector<std::vector<float>> bodies;
        bool leafBones;
        bool zeroLength;
        Texts bones;
    };
    const Case cases[] = {
        {"one child", {{1, 0, 0, 0, 0}, {2, 1, 0, 2, 0}}, false, false, {"1/4: (0 0 0)-(0 2 0)"}},
        {"three children, one at their mean",
         {{1, 0, 0, 0, 0}, {2, 1, 2, 0, 0}, {3, 1, -2, 0, 0}, {4, 1, 0, 0, 0}},
         false,
         false,
         {"1/4: (0 0 0)-(0 0 0)", "1/4: (0 0 0)-(2 0 0)", "1/4: (0 0 0)-(-2 0 0)"}},
        {"two children, mean between",
         {{1, 0, 0, 0, 0}, {2, 1, 2, 0, 0}, {3, 1, 0, 4, 0}},
         false,
         false,
         {"1/4: (0 0 0)-(1 2 0)", "1/4: (1 2 0)-(2 0 0)", "1/4: (1 2 0)-(0 4 0)"}},
        {"leaf with leaf bones to its translation",
         {{1, 0, 5, 0, 0}, {2, 1, 0, 3, 0}},
         true,
         false,
         {"1/4: (0 0 0)-(0 3 0)", "2/4: (0 0 0)-(0 3 0)"}},
        {"leaf with zero-length leaf bones",
         {{1, 0, 5, 0, 0}, {2, 1, 0, 3, 0}},
         true,
         true,
         {"1/4: (0 0 0)-(0 3 0)", "2/4: (0 0 0)-(0 0 0)"}},
        {"depth first: a body's subtree before its sibling",
         {{1, 0, 0, 0, 0}, {2, 0, 1, 0, 0}, {3, 1, 0, 1, 0}},
         true,
         true,
         {"1/4: (0 0 0)-(0 1 0)", "3/4: (0 0 0)-(0 0 0)", "2/4: (0 0 0)-(0 0 0)"}},
        {"root only", {}, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaGraphicModel model;
        model.addRootBody();
        for (const auto& b : c.bodies) AddBody(model, int(b[0]), int(b[1]), b[2], b[3], b[4]);
        KaBuildBoneModel(model, 4, c.leafBones, c.zeroLength);
        EXPECT_EQ(Bones(model), c.bones);
        EXPECT_EQ(kttest::InvariantFaults(model), "");
    }
    EXPECT_FALSE(KtGlobalStatus.isSet());
}

TEST_F(KaBoneModels, OldBonesGoFromBodiesWithChildrenAndStayOnLeavesUnlessAsked) {
    for (bool leafBones : {false, true}) {
        SCOPED_TRACE(leafBones ? "leaf bones" : "no leaf bones");
        KaGraphicModel model;
        model.addRootBody();
        AddBody(model, 1, 0, 0, 0, 0);
        AddBody(model, 2, 1, 0, 0, 0);
        KaBone old = kttest::Bone(1, 9);
        old.second[0] = 7;
        model.addBone(old);
        old.bodyId = 2;
        model.addBone(old);
        KaBuildBoneModel(model, 4, leafBones, false);
        // Body 1's only child lies at its origin: its new bone has zero
        // length, and its old one is gone.
        const Texts expected = leafBones ? Texts{"1/4: (0 0 0)-(0 0 0)", "2/4: (0 0 0)-(0 0 0)"}
                                         : Texts{"2/9: (0 0 0)-(7 0 0)", "1/4: (0 0 0)-(0 0 0)"};
        EXPECT_EQ(Bones(model), expected);
        EXPECT_EQ(kttest::InvariantFaults(model), "");
    }
}

// The model's bone list ends as taking each built body's old bones out,
// body by body, and appending its new ones would leave it: the bones of
// bodies not built keep their order ahead of the new ones. Bodies 4 and 5
// name each other as parent, out of reach of the walk from the root: they
// keep their bones.
TEST_F(KaBoneModels, OldBonesOfTheBuiltBodiesGoAndTheOthersKeepTheirOrder) {
    for (bool leafBones : {false, true}) {
        SCOPED_TRACE(leafBones ? "leaf bones" : "no leaf bones");
        KaGraphicModel model;
        model.addRootBody();
        AddBody(model, 1, 0, 1, 0, 0);
        AddBody(model, 2, 1, 0, 2, 0);
        AddBody(model, 3, 0, 3, 0, 0);
        AddBody(model, 4, 5, 0, 0, 4);
        AddBody(model, 5, 4, 0, 0, 5);
        model.buildBodyTree();
        for (int body : {3, 1, 4, 2, 1, 5}) {
            KaBone old = kttest::Bone(body, 9);
            old.second[0] = 7;
            model.addBone(old);
        }
        KaBuildBoneModel(model, 4, leafBones, false);
        const Texts expected =
            leafBones ? Texts{"4/9: (0 0 0)-(7 0 0)", "5/9: (0 0 0)-(7 0 0)", "1/4: (0 0 0)-(0 2 0)",
                              "2/4: (0 0 0)-(0 2 0)", "3/4: (0 0 0)-(3 0 0)"}
                      : Texts{"3/9: (0 0 0)-(7 0 0)", "4/9: (0 0 0)-(7 0 0)", "2/9: (0 0 0)-(7 0 0)",
                              "5/9: (0 0 0)-(7 0 0)", "1/4: (0 0 0)-(0 2 0)"};
        EXPECT_EQ(Bones(model), expected);
        EXPECT_EQ(kttest::InvariantFaults(model), "");
    }
}

TEST_F(KaBoneModels, StartsBelowTheGivenParent) {
    KaGraphicModel model;
    model.addRootBody();
    AddBody(model, 1, 0, 0, 0, 0);
    AddBody(model, 2, 1, 0, 2, 0);
    AddBody(model, 3, 2, 0, 0, 3);
    KaBuildBones(model, 1, 5, false, false);
    EXPECT_EQ(Bones(model), (Texts{"2/5: (0 0 0)-(0 0 3)"}));
    // From parent -1 the root itself gets its bone.
    KaGraphicModel rooted;
    rooted.addRootBody();
    AddBody(rooted, 1, 0, 1, 0, 0);
    KaBuildBones(rooted, -1, 5, false, false);
    EXPECT_EQ(Bones(rooted), (Texts{"0/5: (0 0 0)-(1 0 0)"}));
}

TEST_F(KaBoneModels, DeepChainNeedsNoDeepStack) {
    // Far deeper than a recursion per body could go on a default stack.
    const int depth = 200000;
    KaGraphicModel model;
    model.addRootBody();
    for (int id = 1; id <= depth; ++id) AddBody(model, id, id - 1, 0, 1, 0);
    KaBuildBoneModel(model, 1, true, true);
    ASSERT_EQ(model.bones.size(), static_cast<size_t>(depth));
    EXPECT_EQ(model.bones.front()->bodyId, 1);
    EXPECT_EQ(model.bones.back()->bodyId, depth);
    EXPECT_EQ(model.bones.back()->second[1], 0.0f);
}

}  // namespace
