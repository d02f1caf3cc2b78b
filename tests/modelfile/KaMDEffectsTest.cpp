// Covers modelfile/KaMDEffects and modelfile/KaMDVertices.
#include "modelfile/KaMDEffects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modelfile/KaMDVertices.h"
#include "tests/modelfile/ModelDataTestSupport.h"

namespace {

using kttest::Blend;
using kttest::Flex;
using kttest::Lines;
using Texts = std::vector<std::string>;

// Builds the sample of one flex and one blend effect that most tests here copy, append or assign.
// The tests then compare the text form of the result, in which blends come before flexes whatever
// order they were added in. Between them they check that copies are independent, that null entries
// survive copying, and that an object may be its own source.
KaMDEffects TwoEffects() {
    KaMDEffects e;
    e.addFlex(Flex("arm", {{0.5f, 1}, {0.25f, 3}}));
    e.addBlend(Blend("face", "smile", 2));
    return e;
}

TEST(KaMDEffects, AppendKeepsAndAssignmentReplaces) {
    KaMDEffects target;
    target.addFlex(Flex("leg"));
    // The argument is a temporary that is gone before the check, so the target must not depend on
    // its entries.
    target.append(TwoEffects());
    EXPECT_EQ(Lines(target), (Texts{"blend face/smile (0.5 0 0)@2", "flex leg", "flex arm 0.5@1 0.25@3"}));

    KaMDEffects replaced;
    replaced.addBlend(Blend("old", "gone"));
    replaced = TwoEffects();
    EXPECT_EQ(Lines(replaced), (Texts{"blend face/smile (0.5 0 0)@2", "flex arm 0.5@1 0.25@3"}));

    // Appending the effects to themselves doubles them once.
    replaced.append(replaced);
    // One blend and one flex become two of each. A loop that read the count again while the list
    // grew would never reach its end.
    EXPECT_EQ(Lines(replaced), (Texts{"blend face/smile (0.5 0 0)@2", "blend face/smile (0.5 0 0)@2",
                                      "flex arm 0.5@1 0.25@3", "flex arm 0.5@1 0.25@3"}));
}

TEST(KaMDEffects, CopiesAreDeepAndKeepNullEntries) {
    KaMDEffects source = TwoEffects();
    source.flexEffects.append(nullptr);
    KaMDEffects copy(source);
    (*static_cast<KaMDFlexVEffects**>(source.flexEffects[0]))->bodyName = "changed";
    // The source's flex entry was renamed after the copy, yet the copy still says "arm", so it
    // holds its own object and not the same pointer. The null entry keeps its place.
    EXPECT_EQ(Lines(copy), (Texts{"blend face/smile (0.5 0 0)@2", "flex arm 0.5@1 0.25@3", "null"}));
    copy.clear();
    EXPECT_EQ(copy.flexEffects.count() + copy.blendEffects.count(), 0);
}

TEST(KaMDEffects, SelfAssignmentChangesNothing) {
    KaMDEffects e = TwoEffects();
    KaMDEffects& same = e;
    // An assignment that cleared the target before reading the source would lose both effects
    // here.
    e = same;
    EXPECT_EQ(Lines(e), (Texts{"blend face/smile (0.5 0 0)@2", "flex arm 0.5@1 0.25@3"}));
}

TEST(KaMDEffects, GrownArraysHoldZeros) {
    KaMDBlendVEffects blend = Blend("face", "smile", 2);
    // Growing from one vector to three keeps the first and adds two that must read as zero without
    // being written.
    blend.vectors.setSize(3);
    KaMDFlexVEffects flex = Flex("arm", {{0.5f, 1}});
    flex.weights.setSize(2);
    EXPECT_EQ(kttest::Show(blend), "blend face/smile (0.5 0 0)@2 (0 0 0)@0 (0 0 0)@0");
    EXPECT_EQ(kttest::Show(flex), "flex arm 0.5@1 0@0");
}

TEST(KaMDVertices, CopiesClearsAndSelfAssignment) {
    KaMDVertices set = kttest::Vertices("arm_vertices", 2);
    set.effects = TwoEffects();
    const Texts expected{"vertices arm_vertices (0 0 0) (1 0 0)", "  blend face/smile (0.5 0 0)@2",
                         "  flex arm 0.5@1 0.25@3"};
    KaMDVertices copy(set);
    // Another name and five vertices in the target show that assignment replaces the old contents
    // instead of adding to them.
    KaMDVertices assigned = kttest::Vertices("old", 5);
    assigned = set;
    KaMDVertices& same = set;
    set = same;
    EXPECT_EQ(Lines(copy), expected);
    EXPECT_EQ(Lines(assigned), expected);
    EXPECT_EQ(Lines(set), expected);

    set.appendEffects(TwoEffects());
    // One flex effect was already there and one is appended.
    EXPECT_EQ(set.effects.flexEffects.count(), 2);
    // Only the effects go; the name and the two vertices stay, unlike after clear() below.
    set.clearEffects();
    EXPECT_EQ(Lines(set), (Texts{"vertices arm_vertices (0 0 0) (1 0 0)"}));
    set.effects = TwoEffects();
    set.clear();
    EXPECT_EQ(Lines(set), (Texts{"vertices <null>"}));
}

}  // namespace
