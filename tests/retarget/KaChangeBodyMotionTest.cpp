// Re-expressing a body's motion after its mapping changed: the links of a
// mapping and the correspondence of two mappings' variables (KaBodyLinks),
// then the whole call (KaChangeBodyMotion) with its checks, its frame walk,
// direct copies, solves, base compositions and their inverse. Covers
// retarget/KaBodyLinks and retarget/KaChangeBodyMotion.
#include "retarget/KaChangeBodyMotion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bodymap/KaUnlockedTransform.h"
#include "model/KaGraphicModel.h"
#include "retarget/KaBodyEvaluation.h"
#include "retarget/KaBodyLinks.h"
#include "tests/retarget/RetargetTestSupport.h"
#include "tests/support/BodyCycles.h"
#include "tests/support/BodyMapTestSupport.h"
#include "tests/support/KtGeometryTestHelpers.h"
#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"

namespace {

using kttest::BodyMapOf;
using kttest::DofList;
using kttest::Floats;
using kttest::Ints;
using kttest::Join;
using kttest::MessagesOldestFirst;

typedef std::vector<std::string> Texts;
typedef std::vector<float> Values;

const DofList kSix = {{1, 1}, {2, 2}, {3, 3}, {6, 4}, {5, 5}, {4, 6}};

// Body 1 with all six dofs (1 to 6), body 2 with three rotations (7 to 9),
// body 3 with all six (10 to 15).
void AddThreeBodies(KaMapping& mapping) {
    mapping.addBodyMapAndUpdate(BodyMapOf(1, kSix));
    mapping.addBodyMapAndUpdate(BodyMapOf(2, {{6, 7}, {5, 8}, {4, 9}}));
    mapping.addBodyMapAndUpdate(BodyMapOf(3, {{1, 10}, {2, 11}, {3, 12}, {6, 13}, {5, 14}, {4, 15}}));
}

// A root with ids 1, 2, 3 for itself and its two children (or one child).
struct Tree {
    Tree(const char* root, const char* a, const char* b) {
        top = bodies.add(1, root, nullptr);
        bodies.add(2, a, top);
        if (b) bodies.add(3, b, top);
    }
    kttest::BodyTree bodies;
    KaBodyObj* top;
};

KaFrame FrameWith(int number, const Values& values) {
    KaFrame frame(number, static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) frame.values[static_cast<int>(i)].value = values[i];
    return frame;
}

KaMotion MotionOf(const std::vector<std::pair<int, Values>>& frames) {
    KaMotion motion;
    for (const auto& f : frames) motion.insertFrame(FrameWith(f.first, f.second));
    return motion;
}

Values ValuesOf(const KaFrame& frame) {
    Values v;
    for (int i = 0; i < frame.values.count(); ++i) v.push_back(frame.values[i].value);
    return v;
}

// "key/slot/weight/body" for every link in table order.
std::string Show(const std::map<int, KtList<BodyLink>>& links) {
    std::string text;
    for (const auto& entry : links)
        for (KtListIterator<BodyLink> it(entry.second); !it.atEnd(); it.next()) {
            const BodyLink& l = *it.data();
            char item[64];
            snprintf(item, sizeof item, "%s%d/%d/%g/%d", text.empty() ? "" : " ", l.key, l.slot, l.weight,
                     l.bodyId);
            text += item;
        }
    return text;
}

// "source>target target;..." for the direct tables.
std::string Show(const KtDArray<int>& sourceIds, const KtDArray<KtDArray<int>>& targetIds) {
    std::string text;
    for (int i = 0; i < sourceIds.count(); ++i)
        text += (i ? ";" : "") + std::to_string(sourceIds[i]) + ">" + Join(targetIds[i]);
    return text;
}

KaCombTranslation CombT(int axis, std::initializer_list<int> ids, std::initializer_list<float> coefficients) {
    return KaCombTranslation(axis, Floats(coefficients), Ints(ids), 0.0f);
}
KaCombRotation CombR(int axis, std::initializer_list<int> ids, std::initializer_list<float> coefficients) {
    return KaCombRotation(axis, Floats(coefficients), Ints(ids), 0.0f);
}

const KtDArray<int> kAllSlots = Ints({0, 1, 2, 3, 4, 5});

class KaBodyLinksTest : public kttest::StatusTest {};

// Body 1: tx 1, an unmapped ty, a combination rz of 2, 3, 4 with 3 locked,
// a locked ry 5; body 2 (a child): rx 6, tx 1. The root of a second tree
// has no body map; its child is body 2.
TEST_F(KaBodyLinksTest, LinksOfMappedUnlockedDofs) {
    KaLockedMapping mapping;
    KaUnlockedBodyMap first = BodyMapOf(1, {{1, 1}, {2, 0}});
    first.appendCopy(CombR(2, {2, 3, 4}, {0.5f, 2.0f, -1.0f}));
    first.append(5, 5);
    mapping.addBodyMapAndUpdate(first);
    mapping.addBodyMapAndUpdate(BodyMapOf(2, {{4, 6}, {1, 1}}));
    mapping.locked = true;
    mapping.ids = {3, 5};
    kttest::BodyTree tree;
    KaBodyObj* top = tree.add(1, "A", nullptr);
    tree.add(2, "B", top);
    KaBodyObj* bare = tree.add(9, "Bare", nullptr);
    kttest::BodyTree::link(tree.bodies[1].get(), bare);

    struct Case {
        const char* name;
        const KaGenericBody* body;
        bool descendants;
        KtDArray<int> slots;
        const char* links;
    };
    const Case cases[] = {
        {"all dofs with descendants", top, true, kAllSlots, "1/3/1/1 1/3/1/2 2/2/0.5/1 4/2/-1/1 6/0/1/2"},
        {"the body alone", top, false, kAllSlots, "1/3/1/1 2/2/0.5/1 4/2/-1/1"},
        {"rz only", top, true, Ints({5}), "2/2/0.5/1 4/2/-1/1"},
        {"no dofs", top, true, Ints({}), ""},
        {"below a body without a body map", bare, true, kAllSlots, "1/3/1/2 6/0/1/2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<int, KtList<BodyLink>> links;
        KaCollectBodyLinks(links, *c.body, mapping, c.descendants, c.slots);
        EXPECT_EQ(Show(links), c.links);
    }
}

// Child links that come round, two or three bodies under the root: each
// walk takes every body once and ends. Body k has its six dofs on the
// variables 6k - 5 to 6k, so the links list six per body and the pose
// transfer carries each body's translation over.
TEST_F(KaBodyLinksTest, BodyCyclesEndTheWalks) {
    for (int size : {2, 3}) {
        SCOPED_TRACE(size);
        KaGraphicModel model;
        kttest::AddChildCycle(model, size);
        KaLockedMapping mapping;
        for (int id = 1; id <= size; ++id) {
            const int v = 6 * (id - 1);
            mapping.addBodyMapAndUpdate(
                BodyMapOf(id, {{1, v + 1}, {2, v + 2}, {3, v + 3}, {6, v + 4}, {5, v + 5}, {4, v + 6}}));
        }
        const KaBody& root = *model.bodies[0];
        std::map<int, KtList<BodyLink>> links;
        KaCollectBodyLinks(links, root, mapping, true, kAllSlots);
        int count = 0;
        for (const auto& entry : links) count += entry.second.count();
        EXPECT_EQ(count, 6 * size);

        Values values(18, 0.0f);
        for (int id = 1; id <= size; ++id) values[static_cast<size_t>(6 * (id - 1))] = 10.0f * id;
        const KaFrame source = FrameWith(1, values);
        KaFrame target(1, 18);
        KaTransferBodyPose(root, mapping, source, root, mapping, target, true);
        EXPECT_EQ(ValuesOf(target), values);

        KaFrame out = FrameWith(1, values);
        const KaFrame zero(1, 18);
        KaApplyBodyChanges(out, root, mapping, zero, zero, 0, true);
        EXPECT_EQ(MessagesOldestFirst(), Texts{});
    }
}

TEST_F(KaBodyLinksTest, CorrespondenceOfTwoMappings) {
    struct Case {
        const char* name;
        std::vector<KaUnlockedBodyMap> source;
        std::vector<KaUnlockedBodyMap> destination;
        std::set<int> locked;
        KtDArray<int> slots;
        bool holds;
        const char* tables;
    };
    KaUnlockedBodyMap combs;
    combs.bodyId = 1;
    combs.appendCopy(CombT(0, {1}, {2.0f}));
    combs.appendCopy(CombT(1, {2}, {2.0f}));
    combs.appendCopy(CombR(2, {3}, {2.0f}));
    const Case cases[] = {
        {"the same mapping",
         {BodyMapOf(1, kSix)},
         {BodyMapOf(1, kSix)},
         {},
         kAllSlots,
         true,
         "1>1;2>2;3>3;4>4;5>5;6>6"},
        {"renumbered variables",
         {BodyMapOf(1, {{1, 1}, {6, 2}})},
         {BodyMapOf(1, {{6, 3}, {1, 8}})},
         {},
         kAllSlots,
         true,
         "1>8;2>3"},
        {"other weights", {BodyMapOf(1, {{1, 1}, {2, 2}, {6, 3}})}, {combs}, {}, kAllSlots, true, ""},
        {"a locked destination variable",
         {BodyMapOf(1, kSix)},
         {BodyMapOf(1, kSix)},
         {1, 4},
         kAllSlots,
         true,
         "2>2;3>3;5>5;6>6"},
        {"two candidates for one link",
         {BodyMapOf(1, {{1, 1}, {1, 5}})},
         {BodyMapOf(1, {{1, 1}, {1, 2}})},
         {},
         Ints({0}),
         false,
         ""},
        // Variable 1 moves x of both bodies; body 2 offers 7 and 8, and
        // only 7 is also the candidate of body 1.
        {"a candidate set decided by a unique one",
         {BodyMapOf(1, {{1, 1}}), BodyMapOf(2, {{1, 1}})},
         {BodyMapOf(1, {{1, 7}}), BodyMapOf(2, {{1, 7}, {1, 8}})},
         {},
         kAllSlots,
         true,
         "1>7"},
        {"a candidate set that shares none",
         {BodyMapOf(1, {{2, 1}}), BodyMapOf(2, {{1, 1}})},
         {BodyMapOf(1, {{2, 9}}), BodyMapOf(2, {{1, 7}, {1, 8}})},
         {},
         kAllSlots,
         false,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaMapping source;
        for (const auto& b : c.source) source.addBodyMapAndUpdate(b);
        KaLockedMapping destination;
        for (const auto& b : c.destination) destination.addBodyMapAndUpdate(b);
        destination.locked = !c.locked.empty();
        destination.ids = c.locked;
        Tree s("S", "S1", nullptr);
        Tree d("D", "D1", nullptr);
        KtDArray<int> sourceIds = Ints({99});
        KtDArray<KtDArray<int>> targetIds;
        targetIds.append(Ints({99}));
        EXPECT_EQ(KaCorrespondBodyVariables(sourceIds, targetIds, *d.top, destination, *s.top, source, true,
                                            c.slots),
                  c.holds);
        EXPECT_EQ(Show(sourceIds, targetIds), c.tables);
    }
    EXPECT_TRUE(MessagesOldestFirst().empty());
}

class KaChangeBodyMotionTest : public kttest::StatusTest {
protected:
    KaChangeBodyMotionTest() : source("S", "S1", "S2"), destination("D", "D1", "D2") {
        AddThreeBodies(sourceMapping);
        AddThreeBodies(destinationMapping);
    }
    void change(KaMotion& dst, const KaMotion& src, int dstFirst, int dstLast, int srcFirst, bool descendants,
                const KaMotion* base, int mode, const KtDArray<int>* slots) {
        KaChangeBodyMotion(destination.top, &destinationMapping, &dst, source.top, &sourceMapping, &src,
                           dstFirst, dstLast, srcFirst, descendants, base, mode, slots);
    }

    Tree source;
    Tree destination;
    KaMapping sourceMapping;
    KaLockedMapping destinationMapping;
};

// Fifteen values with angles beyond pi, which a solve would bring back in
// another branch: only copies leave them as they are.
const Values kPose = {1.5f, -2.0f, 3.25f, 4.0f,  -3.5f, 2.0f, 3.9f, -0.25f,
                      5.0f, 7.0f,  8.0f,  -9.0f, 0.1f,  6.0f, -4.5f};

TEST_F(KaChangeBodyMotionTest, SameMappingWithAllSlotsCopiesEveryValue) {
    KtDArray<int> sourceIds;
    KtDArray<KtDArray<int>> targetIds;
    EXPECT_TRUE(KaCorrespondBodyVariables(sourceIds, targetIds, *destination.top, destinationMapping,
                                          *source.top, sourceMapping, true, kAllSlots));
    EXPECT_EQ(Show(sourceIds, targetIds),
              "1>1;2>2;3>3;4>4;5>5;6>6;7>7;8>8;9>9;10>10;11>11;12>12;13>13;14>14;15>15");

    KaMotion motion = MotionOf({{1, kPose}, {2, kPose}});
    const KaMotion before = motion;
    change(motion, motion, 1, 2, 1, true, nullptr, 1, &kAllSlots);
    EXPECT_TRUE(motion == before);

    KaMotion zeros = MotionOf({{1, Values(15, 0.0f)}, {2, Values(15, 0.0f)}});
    change(zeros, before, 1, 2, 1, true, nullptr, 1, &kAllSlots);
    EXPECT_TRUE(zeros == before);
    EXPECT_TRUE(MessagesOldestFirst().empty());
}

TEST_F(KaChangeBodyMotionTest, ChecksStopTheCallBeforeAnyFrameChanges) {
    Tree lonely("D", "D1", nullptr);
    struct Case {
        const char* name;
        const char* earlier;
        bool oneChild;
        bool descendants;
        Texts messages;
    };
    const Case cases[] = {
        {"child counts differ",
         nullptr,
         true,
         true,
         {"The number of children (2) of body S does not match the number of children (1) of body D.",
          "Unable to change the motion of body 'D' and descendants."}},
        {"an earlier error",
         "Earlier.",
         false,
         false,
         {"Earlier.", "Unable to change the motion of body 'D'."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        if (c.earlier) KtAddError("%s", c.earlier);
        KaMotion dst = MotionOf({{1, Values(15, 0.0f)}});
        const KaMotion before = dst;
        const KaMotion src = MotionOf({{1, kPose}});
        KaChangeBodyMotion(c.oneChild ? lonely.top : destination.top, &destinationMapping, &dst, source.top,
                           &sourceMapping, &src, 1, 1, 1, c.descendants, nullptr, 1, nullptr);
        EXPECT_EQ(MessagesOldestFirst(), c.messages);
        EXPECT_TRUE(dst == before);
    }
}

// Source frames 10, 11, 13, 14 and destination frames 1 to 6 up to frame
// 4: 1 takes 10, 2 takes 11, 3 has no partner, 4 takes 13, and 5 lies
// beyond the last frame although 14 exists.
TEST_F(KaChangeBodyMotionTest, FramesArePairedByOffset) {
    auto pose = [](float n) { return Values(15, n); };
    const KaMotion src = MotionOf({{10, pose(10)}, {11, pose(11)}, {13, pose(13)}, {14, pose(14)}});
    struct Case {
        const char* name;
        int dstFirst, srcFirst;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"offset walk", 1, 10, {10, 11, 0, 13, 0, 0}},
        {"a source first frame that is missing", 1, 12, {0, 0, 0, 0, 0, 0}},
        {"a destination first frame that is missing", 7, 10, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaMotion dst;
        for (int f = 1; f <= 6; ++f) dst.insertFrame(FrameWith(f, pose(0)));
        change(dst, src, c.dstFirst, 4, c.srcFirst, true, nullptr, 1, &kAllSlots);
        for (int f = 1; f <= 6; ++f) EXPECT_EQ(ValuesOf(*dst.getFrame(f)), pose(c.expected[f - 1])) << f;
    }
}

// The destination's body 1 holds combinations of weight 2: nothing
// corresponds, so with all six slots every frame is solved and each
// destination variable takes half the source value; an empty selection
// copies nothing, and with a base motion composes the base pose with a
// zero change.
TEST_F(KaChangeBodyMotionTest, MappingsWithoutSharedPatterns) {
    KaLockedMapping doubled;
    KaUnlockedBodyMap combs;
    combs.bodyId = 1;
    combs.appendCopy(CombT(0, {1}, {2.0f}));
    combs.appendCopy(CombT(1, {2}, {2.0f}));
    combs.appendCopy(CombT(2, {3}, {2.0f}));
    combs.appendCopy(CombR(2, {4}, {2.0f}));
    combs.appendCopy(CombR(1, {5}, {2.0f}));
    combs.appendCopy(CombR(0, {6}, {2.0f}));
    doubled.addBodyMapAndUpdate(combs);
    const Values pose = {2.0f, -4.0f, 1.0f, 0.6f, -0.4f, 0.2f};
    const KaMotion src = MotionOf({{1, pose}});
    Tree s("S", "S1", nullptr);
    Tree d("D", "D1", nullptr);
    KaMapping single;
    single.addBodyMapAndUpdate(BodyMapOf(1, kSix));

    KaMotion dst = MotionOf({{1, Values(6, 9.0f)}});
    KaChangeBodyMotion(d.top, &doubled, &dst, s.top, &single, &src, 1, 1, 1, false, nullptr, 1, &kAllSlots);
    // Halves of values up to 4, solved in floats: 1e-5.
    const Values solved = ValuesOf(*dst.getFrame(1));
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(solved[i], pose[i] / 2, 1e-5f) << i;

    const KtDArray<int> none;
    KaMotion untouched = MotionOf({{1, Values(6, 9.0f)}});
    KaChangeBodyMotion(d.top, &doubled, &untouched, s.top, &single, &src, 1, 1, 1, false, nullptr, 1, &none);
    EXPECT_EQ(ValuesOf(*untouched.getFrame(1)), Values(6, 9.0f));

    const KaMotion base = MotionOf({{1, {1.0f, 0.5f, -1.0f, 0.2f, 0.1f, -0.3f}}});
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        KaMotion composed = MotionOf({{1, Values(6, 9.0f)}});
        KaChangeBodyMotion(d.top, &doubled, &composed, s.top, &single, &src, 1, 1, 1, false, &base, mode,
                           &none);
        const Values v = ValuesOf(*composed.getFrame(1));
        const Values b = ValuesOf(*base.getFrame(1));
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(v[i], b[i], 1e-5f) << i;
    }
    EXPECT_TRUE(MessagesOldestFirst().empty());
}

// Two destination x translations of weight 1 match the source's first x
// translation alike: the correspondence fails and the transforms are
// paired by position, 1 to 1 and 5 to 2.
TEST_F(KaChangeBodyMotionTest, UndecidedCorrespondenceFallsBackToPairing) {
    KaMapping src2;
    src2.addBodyMapAndUpdate(BodyMapOf(1, {{1, 1}, {1, 5}}));
    KaLockedMapping dst2;
    dst2.addBodyMapAndUpdate(BodyMapOf(1, {{1, 1}, {1, 2}}));
    Tree s("S", "S1", nullptr);
    Tree d("D", "D1", nullptr);
    const KaMotion src = MotionOf({{1, {1, 2, 3, 4, 5}}});
    KaMotion dst = MotionOf({{1, {0, 0, 0, 0, 0}}});
    const KtDArray<int> x = Ints({0});
    KaChangeBodyMotion(d.top, &dst2, &dst, s.top, &src2, &src, 1, 1, 1, false, nullptr, 1, &x);
    EXPECT_EQ(ValuesOf(*dst.getFrame(1)), Values({1, 5, 0, 0, 0}));
    EXPECT_TRUE(MessagesOldestFirst().empty());
}

// x relative to y, composed with y again, gives x back in modes 1 and 2;
// in mode 0 the difference keeps its translation unturned while the
// composition turns it by y's rotation.
TEST(KaBodyChangeBetween, ComposingTheDifferenceWithTheBaseGivesTheFrameBack) {
    const KaUnlockedBodyMap bodyMap = BodyMapOf(1, kSix);
    const KaWritableBodyMapWrapper w(&bodyMap, nullptr);
    const KaFrame x = FrameWith(1, {1.0f, 2.0f, 3.0f, 0.3f, -0.2f, 0.5f});
    const KaFrame y = FrameWith(1, {-1.0f, 0.5f, 2.0f, 0.4f, 0.1f, -0.3f});
    float expected[16];
    KaBodyLocalMatrix(expected, x, w);
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        KaFrame difference(1, 6);
        KaBodyChangeBetween(difference, w, x, y, mode);
        KaFrame back(1, 6);
        KaApplyBodyChange(back, w, difference, y, mode);
        float actual[16];
        KaBodyLocalMatrix(actual, back, w);
        // Rotation entries at most 1 and translations at most 3, two solves
        // in floats: 1e-5.
        kttest::ExpectNear(expected, actual, 12, 1e-5f, "rotation");
        const float d[3] = {actual[12] - expected[12], actual[13] - expected[13], actual[14] - expected[14]};
        const float off = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (mode == 0)
            EXPECT_GT(off, 0.1f);
        else
            EXPECT_LT(off, 1e-5f);
    }
    EXPECT_TRUE(MessagesOldestFirst().empty());
}

// Only rz is mapped (rx and ry stand unmapped): the change composes the
// translation and adds the z angles; the difference subtracts them.
TEST(KaBodyChangeBetween, BodyWithoutAllRotationsAddsAndSubtractsAngles) {
    const KaUnlockedBodyMap bodyMap = BodyMapOf(1, {{1, 1}, {2, 2}, {3, 3}, {6, 4}, {5, 0}, {4, 0}});
    const KaWritableBodyMapWrapper w(&bodyMap, nullptr);
    const KaFrame change = FrameWith(1, {1.0f, 2.0f, 0.0f, 0.5f});
    const KaFrame base = FrameWith(1, {3.0f, -1.0f, 4.0f, 0.25f});
    KaFrame out(1, 4);
    KaApplyBodyChange(out, w, change, base, 1);
    const Values composed = ValuesOf(out);
    const Values expected = {4.0f, 1.0f, 4.0f, 0.75f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(composed[i], expected[i], 1e-5f) << i;
    KaFrame difference(1, 4);
    KaBodyChangeBetween(difference, w, out, base, 1);
    const Values d = ValuesOf(difference);
    const Values c = ValuesOf(change);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(d[i], c[i], 1e-5f) << i;
}

// Variable 1 (tx of body 1) and 13 (rz of body 3) are locked in the
// destination: neither a solve nor a copy writes them, and a combination
// spreads its change over its unlocked variable only.
TEST_F(KaChangeBodyMotionTest, LockedDestinationVariablesAreNeverWritten) {
    destinationMapping.locked = true;
    destinationMapping.ids = {1, 13};
    const KaMotion src = MotionOf({{1,
                                    {1.5f, -2.0f, 3.25f, 0.4f, -0.3f, 0.2f, 0.1f, -0.25f, 0.5f, 7.0f, 8.0f,
                                     -9.0f, 0.1f, 0.6f, -0.5f}}});
    for (const KtDArray<int>* slots : {static_cast<const KtDArray<int>*>(nullptr), &kAllSlots}) {
        SCOPED_TRACE(slots ? "copied" : "solved");
        KaMotion dst = MotionOf({{1, Values(15, 0.0f)}});
        change(dst, src, 1, 1, 1, true, nullptr, 1, slots);
        const Values v = ValuesOf(*dst.getFrame(1));
        EXPECT_EQ(v[0], 0.0f);
        EXPECT_EQ(v[12], 0.0f);
        EXPECT_NEAR(v[1], -2.0f, 1e-5f);
        EXPECT_NEAR(v[9], 7.0f, 1e-5f);
    }

    KaLockedMapping combined;
    KaUnlockedBodyMap bodyMap;
    bodyMap.bodyId = 1;
    bodyMap.appendCopy(CombT(0, {1, 2}, {1.0f, 1.0f}));
    for (const auto& dof : DofList{{2, 3}, {3, 4}, {6, 5}, {5, 6}, {4, 7}})
        bodyMap.append(dof.first, dof.second);
    combined.addBodyMapAndUpdate(bodyMap);
    combined.locked = true;
    combined.ids = {1};
    Tree s("S", "S1", nullptr);
    Tree d("D", "D1", nullptr);
    KaMapping single;
    single.addBodyMapAndUpdate(BodyMapOf(1, kSix));
    const KaMotion six = MotionOf({{1, {5.0f, 0, 0, 0, 0, 0}}});
    KaMotion dst = MotionOf({{1, {2.0f, 0, 0, 0, 0, 0, 0}}});
    KaChangeBodyMotion(d.top, &combined, &dst, s.top, &single, &six, 1, 1, 1, false, nullptr, 1, nullptr);
    EXPECT_EQ(dst.getFrame(1)->values[0].value, 2.0f);
    EXPECT_NEAR(dst.getFrame(1)->values[1].value, 3.0f, 1e-5f);
    EXPECT_TRUE(MessagesOldestFirst().empty());
}

// The base motion lacks frame 2: that frame keeps its values, the others
// take the base pose (the change of an empty selection is zero), and one
// warning counts the frame.
TEST_F(KaChangeBodyMotionTest, FramesWithoutBaseFrameAreLeftWithOneWarning) {
    const Values b = {1.0f, 0.5f, -1.0f, 0.2f, 0.1f, -0.3f, 0.1f, 0.2f, 0.3f, 1, 2, 3, 0.1f, 0.2f, 0.3f};
    const KaMotion base = MotionOf({{1, b}, {3, b}});
    const KaMotion src = MotionOf({{1, kPose}, {2, kPose}, {3, kPose}});
    KaMotion dst = MotionOf({{1, Values(15, 9.0f)}, {2, Values(15, 9.0f)}, {3, Values(15, 9.0f)}});
    const KtDArray<int> none;
    change(dst, src, 1, 3, 1, true, &base, 1, &none);
    EXPECT_EQ(
        MessagesOldestFirst(),
        Texts({"The base motion has no frame for 1 of the frames to change; they were left unchanged."}));
    EXPECT_EQ(ValuesOf(*dst.getFrame(2)), Values(15, 9.0f));
    for (int f : {1, 3}) {
        const Values v = ValuesOf(*dst.getFrame(f));
        for (int i = 0; i < 15; ++i) EXPECT_NEAR(v[i], b[i], 1e-5f) << f << " " << i;
    }
}

// Ids beyond the frames: the mappings name variable 20, which neither
// motion holds; nothing is read or written there.
TEST_F(KaChangeBodyMotionTest, VariablesBeyondTheFramesAreNotTouched) {
    KaMapping src2;
    src2.addBodyMapAndUpdate(BodyMapOf(1, {{1, 20}, {2, 2}}));
    KaLockedMapping dst2;
    dst2.addBodyMapAndUpdate(BodyMapOf(1, {{1, 20}, {2, 2}}));
    Tree s("S", "S1", nullptr);
    Tree d("D", "D1", nullptr);
    const KaMotion src = MotionOf({{1, {1, 2, 3}}});
    KaMotion dst = MotionOf({{1, {0, 0, 0}}});
    KaChangeBodyMotion(d.top, &dst2, &dst, s.top, &src2, &src, 1, 1, 1, false, nullptr, 1, &kAllSlots);
    EXPECT_EQ(ValuesOf(*dst.getFrame(1)), Values({0, 2, 0}));
}

// A destination body map the solver refuses stops the walk in the first
// frame, which keeps its values, under the call's own message.
TEST_F(KaChangeBodyMotionTest, RefusedSolveLeavesTheFrame) {
    KaLockedMapping twoZ;
    twoZ.addBodyMapAndUpdate(BodyMapOf(1, {{1, 1}, {6, 2}, {6, 3}}));
    Tree s("S", "S1", nullptr);
    Tree d("D", "D1", nullptr);
    KaMapping single;
    single.addBodyMapAndUpdate(BodyMapOf(1, kSix));
    const KaMotion src = MotionOf({{1, {1, 2, 3, 0.1f, 0.2f, 0.3f}}, {2, {1, 2, 3, 0.1f, 0.2f, 0.3f}}});
    KaMotion dst = MotionOf({{1, {9, 9, 9}}, {2, {9, 9, 9}}});
    const KaMotion before = dst;
    KaChangeBodyMotion(d.top, &twoZ, &dst, s.top, &single, &src, 1, 2, 1, false, nullptr, 1, nullptr);
    EXPECT_EQ(MessagesOldestFirst(),
              Texts({"The body map of body 1 does not hold exactly one rotation about each axis.",
                     "Unable to change the motion of body 'D'."}));
    EXPECT_TRUE(dst == before);
}

// Trees of different child counts handed to the pose transfer directly:
// only the children both bodies have are paired.
TEST_F(KaChangeBodyMotionTest, PoseTransferPairsOnlyExistingChildren) {
    Tree lonely("D", "D1", nullptr);
    const KaFrame s = FrameWith(1, kPose);
    KaFrame target(1, 15);
    KaTransferBodyPose(*source.top, sourceMapping, s, *lonely.top, destinationMapping, target, true);
    const Values v = ValuesOf(target);
    for (int i = 9; i < 15; ++i) EXPECT_EQ(v[i], 0.0f) << i;
    EXPECT_NE(v[6], 0.0f);
}

}  // namespace
