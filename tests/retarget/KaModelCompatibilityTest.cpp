// The compatibility checks of two body trees and the pairing of their
// variables, with every message compared whole; also the rules of the
// array of id lists that the pairing fills.
#include "retarget/KaModelCompatibility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/retarget/RetargetTestSupport.h"
#include "tests/support/BodyCycles.h"
#include "tests/support/BodyMapTestSupport.h"
#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"

namespace {

using kttest::BodyMapOf;
using kttest::BodyTree;
using kttest::DofList;
using kttest::Ints;
using kttest::Messages;

typedef std::vector<std::string> Texts;

// Slots 0 to 2 stand for the x, y and z translations and 3 to 5 for the x, y and z rotations. The
// transform codes in the body maps below run one higher: code 1 is the x translation in slot 0,
// and code 6 the z rotation in slot 5.
const std::vector<int> kAllSlots = {0, 1, 2, 3, 4, 5};

KtDArray<int> Slots(const std::vector<int>& slots) {
    KtDArray<int> a;
    for (int s : slots) a.append(s);
    return a;
}

// The pairs as "source>target" texts, each target list joined by blanks.
std::string Pairs(const KtDArray<int>& sourceIds, const KtDArray<KtDArray<int>>& targetIds) {
    std::string text;
    // Entry i of one array belongs to entry i of the other, so unequal counts are an error. The
    // expectation does not end the function, so the loop below is bounded by both counts.
    EXPECT_EQ(sourceIds.count(), targetIds.count());
    for (int i = 0; i < sourceIds.count() && i < targetIds.count(); ++i)
        text += (i ? " " : "") + std::to_string(sourceIds[i]) + ">" + kttest::Join(targetIds[i]);
    return text;
}

class KaPairBodyVariablesTest : public kttest::StatusTest {};

// One body pair, S (source) facing D (destination), both of id 1.
TEST_F(KaPairBodyVariablesTest, OneBodyPair) {
    // In a DofList each entry is a transform code and a variable id, and id 0 marks an unmapped
    // transform. The slots count from 0, so listing slot 5 admits code 6.
    struct Case {
        const char* name;
        DofList source;
        DofList destination;
        std::vector<int> slots;
        std::vector<int> locked;  // destination variables, flag on
        std::string pairs;
        Texts messages;
    };
    // The two wordings differ by their articles and tell which kind of source transform failed:
    // kOrderA comes with a source translation, kOrderB with a source rotation.
    const char* const kOrderA =
        "The transformation order for source body 'S' and destination body 'D' do not match.";
    const char* const kOrderB =
        "The transformation order for the source body 'S' and the destination body 'D' do not match.";
    // Entries face each other by position, not by code: in "all six" the fourth entries {6, 4} and
    // {6, 14} give 4>14. A problem ends the body pair but keeps what was paired: in "pairs before
    // a problem stay", 1>11 remains and the matching third entries are never reached. The order of
    // the checks shows too: a locked destination is reported even with no slot listed, while an
    // unmapped one is reported only when its slot is listed. Surplus entries on either side are
    // ignored without a message.
    const Case cases[] = {
        {"all six",
         {{1, 1}, {2, 2}, {3, 3}, {6, 4}, {5, 5}, {4, 6}},
         {{1, 11}, {2, 12}, {3, 13}, {6, 14}, {5, 15}, {4, 16}},
         kAllSlots,
         {},
         "1>11 2>12 3>13 4>14 5>15 6>16",
         {}},
        {"unlisted slots are passed over",
         {{1, 1}, {2, 2}, {6, 4}},
         {{1, 11}, {2, 12}, {6, 14}},
         {1, 5},
         {},
         "2>12 4>14",
         {}},
        {"unmapped z rotation, slot 5 listed",
         {{6, 7}},
         {{6, 0}},
         {5},
         {},
         "",
         {"The destination body 'D' does not have a z rotation."}},
        {"unmapped z rotation, slot 5 not listed", {{6, 7}}, {{6, 0}}, {0, 1, 2, 3, 4}, {}, "", {}},
        {"unmapped x translation",
         {{1, 3}},
         {{1, 0}},
         kAllSlots,
         {},
         "",
         {"The destination body 'D' does not have an x translation."}},
        {"unmapped y translation",
         {{2, 3}},
         {{2, 0}},
         kAllSlots,
         {},
         "",
         {"The destination body 'D' does not have a y translation."}},
        {"unmapped x rotation",
         {{4, 3}},
         {{4, 0}},
         kAllSlots,
         {},
         "",
         {"The destination body 'D' does not have an x rotation."}},
        {"translation facing a rotation", {{1, 3}}, {{4, 4}}, kAllSlots, {}, "", {kOrderA}},
        {"rotation facing a translation", {{4, 3}}, {{1, 4}}, kAllSlots, {}, "", {kOrderB}},
        {"rotations about other axes", {{4, 3}}, {{5, 4}}, kAllSlots, {}, "", {kOrderB}},
        {"translations along other axes", {{3, 3}}, {{2, 4}}, kAllSlots, {}, "", {kOrderA}},
        {"locked destination, no slot listed", {{4, 3}}, {{4, 4}}, {}, {4}, "", {kOrderB}},
        {"locked destination translation", {{2, 3}}, {{2, 4}}, kAllSlots, {4}, "", {kOrderA}},
        {"a locked id elsewhere does not matter", {{4, 3}}, {{4, 4}}, kAllSlots, {3, 5}, "3>4", {}},
        {"unmapped source transforms pair nothing",
         {{1, 0}, {4, 0}},
         {{6, 5}, {1, 6}},
         kAllSlots,
         {},
         "",
         {}},
        {"pairs before a problem stay",
         {{1, 1}, {4, 2}, {5, 3}},
         {{1, 11}, {5, 12}, {5, 13}},
         kAllSlots,
         {},
         "1>11",
         {kOrderB}},
        {"a shorter source body map", {{1, 1}}, {{1, 11}, {4, 12}, {6, 13}}, kAllSlots, {}, "1>11", {}},
        {"a longer source body map", {{1, 1}, {4, 2}, {6, 3}}, {{1, 11}}, kAllSlots, {}, "1>11", {}},
        {"an empty source body map", {}, {{1, 11}}, kAllSlots, {}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one test and so one global status; without clearing it, the messages of
        // one case would be counted against the next.
        KtGlobalStatus.clear();
        BodyTree bodies;
        // Both bodies carry id 1, the id under which their body maps are added below. The null
        // parents make them two separate roots in one BodyTree.
        KaBodyObj* s = bodies.add(1, "S", nullptr);
        KaBodyObj* d = bodies.add(1, "D", nullptr);
        KaMapping sourceMapping;
        sourceMapping.addBodyMap(BodyMapOf(1, c.source));
        KaLockedMapping destinationMapping;
        destinationMapping.addBodyMap(BodyMapOf(1, c.destination));
        // The flag is on in every case, also where no id is locked. Those cases still pair, so the
        // flag alone locks nothing; the destination variable must be in the id set.
        destinationMapping.locked = true;
        destinationMapping.ids.insert(c.locked.begin(), c.locked.end());
        KtDArray<int> sourceIds;
        KtDArray<KtDArray<int>> targetIds;
        // The destination body and mapping are passed before the source ones, although the source
        // ids are the first output array. Both bodies have the same type, so take care with the
        // order when adding calls.
        KaPairBodyVariables(sourceIds, targetIds, *d, destinationMapping, *s, sourceMapping, true,
                            Slots(c.slots));
        EXPECT_EQ(Pairs(sourceIds, targetIds), c.pairs);
        EXPECT_EQ(Messages(), c.messages);
    }
}

// A combination in the source map uses up its position without giving a pair or a message, and the
// walk goes on with the next entry. In the first call entry 1, a combination of variables 1 and 2,
// is passed over, and entry 2 pairs 3 with 12.
TEST_F(KaPairBodyVariablesTest, CombinationsOnTheSourceSideAreNeverPaired) {
    BodyTree bodies;
    KaBodyObj* s = bodies.add(1, "S", nullptr);
    KaBodyObj* d = bodies.add(1, "D", nullptr);
    KaMapping sourceMapping;
    KaUnlockedBodyMap source = BodyMapOf(1, {});
    source.append(4, Ints({1, 2}), kttest::Floats({1, 1}), 0.0f);
    source.append(1, 3);
    sourceMapping.addBodyMap(source);
    KaLockedMapping destinationMapping;
    // A translation facing the combination rotation: no mismatch there.
    destinationMapping.addBodyMap(BodyMapOf(1, {{2, 11}, {1, 12}}));
    KtDArray<int> sourceIds;
    KtDArray<KtDArray<int>> targetIds;
    KaPairBodyVariables(sourceIds, targetIds, *d, destinationMapping, *s, sourceMapping, false,
                        Slots(kAllSlots));
    EXPECT_EQ(Pairs(sourceIds, targetIds), "3>12");
    EXPECT_EQ(Messages(), Texts{});

    // A combination on the destination side faces a simple source
    // transform: a mismatch.
    KaLockedMapping combDestination;
    // The unmapped x translation faces the source combination and so goes unreported. The second
    // entry then meets the simple source translation of variable 3, and although both have code 1,
    // the combination counts as a mismatch.
    KaUnlockedBodyMap destination = BodyMapOf(1, {{1, 0}});
    destination.append(1, Ints({4}), kttest::Floats({1}), 0.0f);
    combDestination.addBodyMap(destination);
    // The arrays still hold 3>12 from the first call, so only the messages are compared here. The
    // status needs no clearing because the check above found it empty.
    KaPairBodyVariables(sourceIds, targetIds, *d, combDestination, *s, sourceMapping, false,
                        Slots(kAllSlots));
    EXPECT_EQ(Messages(),
              Texts{"The transformation order for source body 'S' and destination body 'D' do not match."});
}

// Two trees: root 0 (no body maps) -> hips 1 -> chest 2, legs 3.
struct TreePair {
    // Corresponding bodies have equal ids in both trees, and each destination variable is the
    // source variable plus 20. A wrong pairing therefore stands out: 7 must face 27.
    TreePair() {
        KaBodyObj* sr = source.add(0, "root", nullptr);
        KaBodyObj* sh = source.add(1, "hips", sr);
        source.add(2, "chest", sh);
        source.add(3, "legs", sh);
        KaBodyObj* dr = destination.add(0, "droot", nullptr);
        KaBodyObj* dh = destination.add(1, "dhips", dr);
        destination.add(2, "dchest", dh);
        destination.add(3, "dlegs", dh);
        sourceMapping.addBodyMap(BodyMapOf(1, {{1, 1}, {2, 2}, {3, 3}, {6, 4}, {5, 5}, {4, 6}}));
        sourceMapping.addBodyMap(BodyMapOf(2, {{6, 7}, {5, 8}, {4, 9}}));
        sourceMapping.addBodyMap(BodyMapOf(3, {{4, 10}}));
        destinationMapping.addBodyMap(BodyMapOf(1, {{1, 21}, {2, 22}, {3, 23}, {6, 24}, {5, 25}, {4, 26}}));
        destinationMapping.addBodyMap(BodyMapOf(2, {{6, 27}, {5, 28}, {4, 29}}));
        destinationMapping.addBodyMap(BodyMapOf(3, {{4, 30}}));
    }
    // Each call starts with fresh arrays, so one test can pair the same trees several times, with
    // other slots or changed mappings, without the results adding up.
    std::string pair(bool recurse, const std::vector<int>& slots = kAllSlots) {
        KtDArray<int> sourceIds;
        KtDArray<KtDArray<int>> targetIds;
        // Element 0 is the root, since the constructor adds it first in both trees.
        KaPairBodyVariables(sourceIds, targetIds, *destination.bodies[0], destinationMapping,
                            *source.bodies[0], sourceMapping, recurse, Slots(slots));
        return Pairs(sourceIds, targetIds);
    }
    BodyTree source, destination;
    KaMapping sourceMapping;
    KaLockedMapping destinationMapping;
};

TEST_F(KaPairBodyVariablesTest, TreesWalkedParentFirst) {
    TreePair trees;
    // The ids run hips 1 to 6, chest 7 to 9, legs 10, which fixes both the parent-first order and
    // the order of the children. The roots have no body map on either side; that is no problem and
    // does not keep the walk from their children.
    EXPECT_EQ(trees.pair(true), "1>21 2>22 3>23 4>24 5>25 6>26 7>27 8>28 9>29 10>30");
    EXPECT_EQ(Messages(), Texts{});
    // Leaving out slots 0 to 2 drops the three translations of the hips, and the rotations of all
    // three bodies remain.
    EXPECT_EQ(trees.pair(true, {3, 4, 5}), "4>24 5>25 6>26 7>27 8>28 9>29 10>30");
    // Without recursion only the roots, which have no body maps.
    EXPECT_EQ(trees.pair(false), "");
    EXPECT_EQ(Messages(), Texts{});
}

TEST_F(KaPairBodyVariablesTest, AProblemInOneChildPairDoesNotStopTheNext) {
    TreePair trees;
    // The chest's z rotation becomes unmapped in the destination.
    trees.destinationMapping.addBodyMap(BodyMapOf(2, {{6, 0}, {5, 28}, {4, 29}}));
    // The unmapped z rotation is the chest's first entry, so 8>28 and 9>29 are lost along with
    // 7>27. The legs, visited after the chest, still give 10>30. That the message appears at all
    // shows that the map added second for id 2 is the one in use.
    EXPECT_EQ(trees.pair(true), "1>21 2>22 3>23 4>24 5>25 6>26 10>30");
    EXPECT_EQ(Messages(), Texts{"The destination body 'dchest' does not have a z rotation."});
}

TEST_F(KaPairBodyVariablesTest, MissingBodyMapsAndChildCounts) {
    struct Case {
        const char* name;
        bool sourceMap, destinationMap;
        bool extraChild;  // an extra child under the destination body
        Texts messages;
    };
    // A body map on one side only ends the walk at that body pair, so the last case reports the
    // missing map and not the child counts. With maps on both sides or on neither, the walk goes
    // on to compare the children.
    const Case cases[] = {
        {"destination without",
         true,
         false,
         false,
         {"Destination body 'D' has no transformations, but the source body 'S' does."}},
        {"source without",
         false,
         true,
         false,
         {"Source body 'S' has no transformations, but the destination body 'D' does."}},
        {"neither: the children are still visited",
         false,
         false,
         true,
         {"Source body 'S' and destination body 'D' have a different number of children."}},
        {"both, different child counts",
         true,
         true,
         true,
         {"Source body 'S' and destination body 'D' have a different number of children."}},
        {"destination without stops before the children",
         true,
         false,
         true,
         {"Destination body 'D' has no transformations, but the source body 'S' does."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtGlobalStatus.clear();
        BodyTree bodies;
        KaBodyObj* s = bodies.add(4, "S", nullptr);
        KaBodyObj* d = bodies.add(4, "D", nullptr);
        // Only the destination gets the child, so the counts are 0 and 1.
        if (c.extraChild) bodies.add(5, "extra", d);
        KaMapping sourceMapping;
        KaLockedMapping destinationMapping;
        if (c.sourceMap) sourceMapping.addBodyMap(BodyMapOf(4, {{1, 1}}));
        if (c.destinationMap) destinationMapping.addBodyMap(BodyMapOf(4, {{1, 2}}));
        KtDArray<int> sourceIds;
        KtDArray<KtDArray<int>> targetIds;
        KaPairBodyVariables(sourceIds, targetIds, *d, destinationMapping, *s, sourceMapping, true,
                            Slots(kAllSlots));
        EXPECT_EQ(Messages(), c.messages);
    }
}

class KaCheckChildCountsTest : public kttest::StatusTest {};

// The roots have one child each and agree; the difference lies one level down, where A1 has one
// child and B1 has two. Only the recursive check can find it.
TEST_F(KaCheckChildCountsTest, FirstMismatchReported) {
    BodyTree bodies;
    KaBodyObj* a = bodies.add(0, "A", nullptr);
    KaBodyObj* a1 = bodies.add(1, "A1", a);
    bodies.add(2, "A11", a1);
    KaBodyObj* b = bodies.add(0, "B", nullptr);
    KaBodyObj* b1 = bodies.add(1, "B1", b);
    bodies.add(2, "B11", b1);
    bodies.add(3, "B12", b1);

    EXPECT_TRUE(KaCheckChildCounts(*a, *b, false));
    EXPECT_EQ(Messages(), Texts{});
    // Comparing a tree with itself must not be taken for a cycle: the same body on both sides is
    // fine as long as it does not recur below itself.
    EXPECT_TRUE(KaCheckChildCounts(*a, *a, true));
    EXPECT_EQ(Messages(), Texts{});
    EXPECT_FALSE(KaCheckChildCounts(*a, *b, true));
    EXPECT_EQ(Messages(),
              Texts{"The number of children (1) of body A1 does not match the number of children (2) of "
                    "body B1."});
}

// Child links that come round (two or three bodies under the root) end
// each walk of two trees at the body met again: the checks and the
// pairing report it, the id matching answers false with the ids it paired
// on the way.
TEST_F(KaCheckChildCountsTest, BodyCyclesEndEveryPairWalk) {
    for (int size : {2, 3}) {
        SCOPED_TRACE(size);
        KtGlobalStatus.clear();
        KaGraphicModel a, b;
        kttest::AddChildCycle(a, size);
        kttest::AddChildCycle(b, size);
        const KaBody& rootA = *a.bodies[0];
        const KaBody& rootB = *b.bodies[0];
        EXPECT_FALSE(KaCheckChildCounts(rootA, rootB, true));
        EXPECT_EQ(Messages(), Texts{"Body a is its own ancestor."});

        // The cycle message of the check above must go, because the id matching is expected to add
        // no message of its own.
        KtGlobalStatus.clear();
        std::map<int, int> ids;
        EXPECT_FALSE(KaMatchBodyIds(ids, rootA, rootB, true));
        std::map<int, int> expected;
        // The root has id 0 and the cycle ids 1 to size, so each body is paired once before the
        // walk meets one again. Size 2 gives 0, 1 and 2.
        for (int id = 0; id <= size; ++id) expected[id] = id;
        EXPECT_EQ(ids, expected);
        EXPECT_EQ(Messages(), Texts{});

        KaMapping sourceMapping;
        KaLockedMapping destinationMapping;
        // The root gets no body map, and each body in the cycle maps its x translation to a
        // variable equal to its id. The source ids collected below thus list the bodies visited,
        // and a second round would repeat them.
        for (int id = 1; id <= size; ++id) {
            sourceMapping.addBodyMap(BodyMapOf(id, {{1, id}}));
            destinationMapping.addBodyMap(BodyMapOf(id, {{1, id}}));
        }
        KtDArray<int> sourceIds;
        KtDArray<KtDArray<int>> targetIds;
        KaPairBodyVariables(sourceIds, targetIds, rootB, destinationMapping, rootA, sourceMapping, true,
                            Slots(kAllSlots));
        EXPECT_EQ(Messages(), Texts{"Body a is its own ancestor."});
        EXPECT_EQ(kttest::Join(sourceIds), size == 2 ? "1 2" : "1 2 3");
    }
}

// The key is the id in the second tree and the value the id in the first: 10 maps to 0 and 7 to 4.
// The second body 7 faces a5, but the entry for 7 is already taken.
TEST(KaMatchBodyIds, PairsIdsByTreePosition) {
    BodyTree bodies;
    KaBodyObj* a = bodies.add(0, "a", nullptr);
    bodies.add(4, "a4", a);
    bodies.add(5, "a5", a);
    KaBodyObj* b = bodies.add(10, "b", nullptr);
    bodies.add(7, "b7", b);
    // A second body of id 7: the first pairing under the key stays.
    bodies.add(7, "b7 again", b);

    std::map<int, int> ids;
    EXPECT_TRUE(KaMatchBodyIds(ids, *a, *b, true));
    EXPECT_EQ(ids, (std::map<int, int>{{10, 0}, {7, 4}}));

    std::map<int, int> top;
    // An entry present before the call is kept as well, so 99 is not replaced by 0. Without
    // recursion the children add nothing.
    top[10] = 99;
    EXPECT_TRUE(KaMatchBodyIds(top, *a, *b, false));
    EXPECT_EQ(top, (std::map<int, int>{{10, 99}}));

    // The second root now has three children against two. The roots are paired before the counts
    // are compared, and then no child is paired, not even the first two that have a partner.
    bodies.add(8, "b8", b);
    std::map<int, int> uneven;
    EXPECT_FALSE(KaMatchBodyIds(uneven, *a, *b, true));
    EXPECT_EQ(uneven, (std::map<int, int>{{10, 0}}));
}

TEST(KaDofSlotListed, SlotsOfTranslationsAndRotations) {
    struct Case {
        const char* name;
        int axis;
        bool translation;
        std::vector<int> slots;
        bool expected;
    };
    // A translation about axis a is slot a, a rotation slot a + 3: ry with axis 1 is slot 4, so a
    // list holding only 1 does not match.
    const Case cases[] = {
        {"tx", 0, true, {0}, true},
        {"tz", 2, true, {2}, true},
        {"ty not listed", 1, true, {0, 2}, false},
        {"rx", 0, false, {3}, true},
        {"rz", 2, false, {5}, true},
        {"ry is not slot 1", 1, false, {1}, false},
        {"empty list", 0, true, {}, false},
        {"an axis outside 0 to 2 is slot 0 for a translation", 7, true, {0}, true},
        {"and for a rotation", -1, false, {0}, true},
        {"and no other slot", 3, false, {3, 4, 5, 6}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A KaRotation serves for the translation cases too, because the flag passed to
        // KaDofSlotListed decides the kind and the object supplies only the axis.
        KaRotation transform(c.axis, 1);
        EXPECT_EQ(KaDofSlotListed(Slots(c.slots), KaTransformWrapper(&transform), c.translation), c.expected);
    }
}

// A repeated source id is not merged: two calls with 3 give 3>30 3>31, where one shared target
// list would read 3>30 31. Entries stay in call order, so 1 comes last.
TEST(KaAppendVariablePair, EachPairIsANewEntry) {
    KtDArray<int> sourceIds;
    KtDArray<KtDArray<int>> targetIds;
    KaAppendVariablePair(sourceIds, targetIds, 3, 30);
    KaAppendVariablePair(sourceIds, targetIds, 3, 31);
    KaAppendVariablePair(sourceIds, targetIds, 1, 10);
    EXPECT_EQ(Pairs(sourceIds, targetIds), "3>30 3>31 1>10");
}

// The array of id lists: a destroyed element frees its storage and is left
// empty, and freeing all also frees the element block (the sanitizer build
// shows any leak).
TEST(KaIdListArray, ElementRules) {
    KtArray<KtDArray<int>> lists;
    lists.setSize(3);
    // List i holds 0 to i, so the lists differ in length and a mix-up of elements would show in
    // the text.
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k <= i; ++k) lists[i].append(k);
    EXPECT_EQ(kttest::Join(lists[2]), "0 1 2");
    lists[1].freeElements();
    EXPECT_EQ(lists[1].count(), 0);
    EXPECT_EQ(lists[1].data(), nullptr);
    // The copy is made while element 1 is empty, so it covers an element without storage as well
    // as filled ones. Its lists must have storage of their own, which the differing data pointers
    // show.
    KtArray<KtDArray<int>> copy(lists);
    EXPECT_EQ(kttest::Join(copy[2]), "0 1 2");
    EXPECT_NE(copy[2].data(), lists[2].data());
    // Shrinking drops elements 1 and 2, one without storage and one with, and keeps element 0.
    lists.setSize(1);
    EXPECT_EQ(lists.count(), 1);
    lists.freeElements();
    EXPECT_EQ(lists.count(), 0);
    EXPECT_EQ(lists.data(), nullptr);
    // Read after the original has freed everything, so a copy that shared its storage would be
    // reading freed memory here.
    EXPECT_EQ(kttest::Join(copy[0]), "0");
}

}  // namespace
