/*
 * Checks how the weight of each body in a model is added to the system variables that move it. A
 * test builds a model and a mapping by hand, passes both to KaComputeSysVarMasses with an array of
 * starting masses, and compares the array that comes back. A body weighs the volume of its
 * bounding box plus the weight of the bodies below it, or 1 where no volume can be measured.
 * Variable ids count from 1, so id 1 lands in entry 0.
 */
#include "modelops/KaSysVarMasses.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/KaBone.h"
#include "model/KaLine.h"
#include "tests/modelops/ModelOpsTestSupport.h"
#include "tests/support/StatusTest.h"

using namespace kttest;

namespace {

class KaSysVarMasses : public StatusTest {};

std::vector<float> Values(const KtArray<float>& a) {
    return std::vector<float>(a.data(), a.data() + a.count());
}

// Root, body 1 (a 2x3x4 box) with leaf 2 below it (no geometry), and
// body 3 of lines only.
void TreeModel(KaGraphicModel& model) {
    model.addRootBody();
    // The root's box would measure 1000000, so a root counted by mistake would stand out in every
    // sum.
    AddPolygon(model, 0, {{0, 0, 0}, {100, 100, 100}});
    AddBody(model, 1, 0);
    AddBody(model, 2, 1);
    AddBody(model, 3, 0);
    AddPolygon(model, 1, {{0, 0, 0}, {2, 3, 4}});
    KaLine line;
    line.bodyId = 3;
    line.vertices.append(KaVertex(0, 0, 0));
    line.vertices.append(KaVertex(5, 5, 5));
    line.numVertices = 2;
    model.addLine(3, line);
}

// A mapping of `count` variables, each body map one simple translation.
KaMapping SimpleMapping(int count, const std::vector<std::pair<int, int>>& bodyAndId) {
    KaMapping mapping;
    for (const auto& b : bodyAndId) {
        KaUnlockedBodyMap map;
        map.bodyId = b.first;
        map.append(1, b.second);
        mapping.addBodyMap(map);
    }
    // The count is set apart from the ids in the maps, which lets a case use an id outside 1 to
    // count.
    mapping.numSysVars = count;
    return mapping;
}

TEST_F(KaSysVarMasses, SubtreeMassesReachTheirVariables) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> bodyAndId;
        int count;
        std::vector<float> before;
        std::vector<float> expected;
    };
    // Body 2 weighs 1, body 1 its box 24 plus 1, body 3 (lines only) 1.
    const Case cases[] = {
        {"each body", {{1, 1}, {2, 2}, {3, 3}}, 3, {}, {25, 1, 1}},
        {"the root has no entry", {{0, 1}}, 1, {}, {0}},
        {"shared variable", {{1, 1}, {3, 1}}, 1, {}, {26}},
        {"pre-filled is added to", {{2, 1}}, 2, {10, 20}, {11, 20}},
        {"a longer array keeps its first entries", {{2, 1}}, 1, {10, 20}, {11}},
        {"id 0 adds nothing", {{1, 0}}, 1, {}, {0}},
        {"id beyond the count is ignored", {{1, 5}, {2, -1}}, 2, {}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaGraphicModel model;
        TreeModel(model);
        KtArray<float> masses;
        masses.setSize(static_cast<int>(c.before.size()));
        // The array starts at the size of the case's own values, not at the variable count, so the
        // call itself has to grow or shrink it.
        for (int i = 0; i < masses.count(); ++i) masses[i] = c.before[i];
        KaComputeSysVarMasses(masses, model, SimpleMapping(c.count, c.bodyAndId));
        EXPECT_EQ(Values(masses), c.expected);
    }
}

// The box measures 1 * 1 * 3 = 3. Coefficient -2 gives variable 1 a mass of 2 * 3 = 6, its sign
// dropped, and 0.5 gives variable 2 a mass of 1.5. The constant 7 adds to neither.
TEST_F(KaSysVarMasses, CombinationsWeighByTheSizeOfTheirCoefficients) {
    KaGraphicModel model;
    model.addRootBody();
    AddBody(model, 1, 0);
    AddPolygon(model, 1, {{0, 0, 0}, {1, 1, 3}});
    KaMapping mapping;
    KaUnlockedBodyMap map;
    map.bodyId = 1;
    KtDArray<int> ids;
    ids.append(1);
    ids.append(2);
    KtDArray<float> coefficients;
    coefficients.append(-2);
    coefficients.append(0.5f);
    map.append(4, ids, coefficients, 7);
    mapping.addBodyMap(map);
    mapping.numSysVars = 2;
    KtArray<float> masses;
    KaComputeSysVarMasses(masses, model, mapping);
    EXPECT_EQ(Values(masses), (std::vector<float>{6, 1.5f}));
}

TEST_F(KaSysVarMasses, BonesMeasureByTheirTubesAndGeometryWins) {
    KaGraphicModel model;
    model.addRootBody();
    AddBody(model, 1, 0);
    AddBody(model, 2, 0);
    KaBone bone = KaBone();
    bone.bodyId = 1;
    bone.second[0] = 2;
    model.addBone(bone);
    bone.bodyId = 2;
    model.addBone(bone);
    AddPolygon(model, 2, {{0, 0, 0}, {1, 1, 1}});
    float b[6];
    // The bounds come as a low and a high value per axis. The bone now carries body 2's id but
    // still has the end point it had for body 1, so its box serves as the expected mass of body 1.
    KaBone::tubeBounds(bone, b[0], b[1], b[2], b[3], b[4], b[5], 4, 0.15f);
    KtArray<float> masses;
    KaComputeSysVarMasses(masses, model, SimpleMapping(2, {{1, 1}, {2, 2}}));
    EXPECT_FLOAT_EQ(masses[0], (b[1] - b[0]) * (b[3] - b[2]) * (b[5] - b[4]));
    // Body 2 has the same bone and a unit cube; the result of 1 is the cube alone, with nothing
    // added for the tube.
    EXPECT_FLOAT_EQ(masses[1], 1);
}

TEST_F(KaSysVarMasses, ModelWithoutRootAddsNothing) {
    KaGraphicModel model;
    KtArray<float> masses;
    masses.setSize(1);
    masses[0] = 4;
    KaComputeSysVarMasses(masses, model, SimpleMapping(3, {{1, 1}}));
    // Even with no body to weigh, the array grows to the three variables: the old 4 stays and the
    // new entries are 0.
    EXPECT_EQ(Values(masses), (std::vector<float>{4, 0, 0}));
}

}  // namespace
