// Scaling sets: adding, replacing, moving, removing, copying, combining and
// comparing, with the exact messages of a refused add or combine.
#include "modelfile/KaScalingSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/StatusTest.h"
#include "tests/support/StatusTexts.h"
#include "toolkit/core/KtStatus.h"

namespace {

using kttest::Messages;
typedef std::vector<std::string> Texts;
class KaScalingSetTest : public kttest::StatusTest {};

// Builds a scaling with the same factor on all three axes; the fields not set here keep the
// defaults of KaBodyScaling.
KaBodyScaling Scaling(int id, float factor = 1.0f) {
    KaBodyScaling s;
    s.bodyId = id;
    s.scalingVector[0] = s.scalingVector[1] = s.scalingVector[2] = factor;
    return s;
}

// The ids of the occupied slots, with the scaling's own id checked.
std::vector<int> Ids(const KaScalingSet& set) {
    // Walking the slots by index gives the ids in ascending order, so the tests can compare
    // against a sorted list whatever the order of the adds.
    std::vector<int> ids;
    for (int i = 0; i < set.scalings.count(); ++i) {
        // Slots between used ids hold null and must be passed over before the id is read.
        if (!set.scalings[i]) continue;
        EXPECT_EQ(set.scalings[i]->bodyId, i);
        ids.push_back(i);
    }
    return ids;
}

// Returns a new set that the caller owns; the tests put it straight into a unique_ptr.
KaScalingSet* Set(std::initializer_list<int> ids) {
    KaScalingSet* set = new KaScalingSet;
    for (int id : ids) EXPECT_TRUE(set->add(Scaling(id)));
    // add leaves numScalings alone, so it is set by hand to the number of ids. For {1, 3} it is 2,
    // although the array has four slots.
    set->numScalings = static_cast<int>(ids.size());
    return set;
}

TEST_F(KaScalingSetTest, AddGrowsWithEmptySlotsAndRefusesASecondScaling) {
    KaScalingSet set;
    ASSERT_TRUE(set.add(Scaling(7, 2.0f)));
    // The body id is the array index, so id 7 needs slots 0 to 7.
    ASSERT_EQ(set.scalings.count(), 8);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(set.scalings[i], nullptr) << i;
    // The declared count is separate from the occupied slots: adding does not raise it.
    EXPECT_EQ(set.numScalings, 0);
    EXPECT_TRUE(set.hasScaling(7));
    EXPECT_FALSE(set.hasScaling(6));
    // Id 6 is an empty slot inside the array, while id 8 lies past its end; both must answer
    // false.
    EXPECT_FALSE(set.hasScaling(8));

    KtStatus status;
    // With a status passed in, the refusal is reported there and the global status stays clear.
    // The stored scaling keeps its factor 2.
    EXPECT_FALSE(set.add(Scaling(7, 3.0f), &status));
    EXPECT_EQ(Messages(status), Texts({"There is already a body scaling for body 7."}));
    EXPECT_FALSE(KtGlobalStatus.isSet());
    EXPECT_EQ(set.scaling(7)->scalingVector[0], 2.0f);

    set.replace(Scaling(7, 4.0f));
    EXPECT_EQ(set.scaling(7)->scalingVector[0], 4.0f);
    // replace also accepts an id without a scaling: slot 2 was empty and is simply filled.
    set.replace(Scaling(2, 5.0f));
    EXPECT_EQ(Ids(set), std::vector<int>({2, 7}));
    EXPECT_FALSE(KtGlobalStatus.isSet());
}

TEST_F(KaScalingSetTest, MoveRemoveClearAndLastBodyId) {
    KaScalingSet set;
    EXPECT_EQ(set.lastBodyId(), 0);
    ASSERT_TRUE(set.add(Scaling(0)));
    EXPECT_EQ(set.lastBodyId(), 0);  // index 0 never counts
    ASSERT_TRUE(set.add(Scaling(3)));
    EXPECT_EQ(set.lastBodyId(), 3);

    // Moving a scaling onto its own id must leave it in place, not drop it while emptying the
    // source slot.
    set.moveScaling(3, 3);
    EXPECT_EQ(Ids(set), std::vector<int>({0, 3}));
    // The target lies past the end, so the array grows to 11 slots and slot 3 becomes empty.
    set.moveScaling(3, 10);
    EXPECT_EQ(set.scalings.count(), 11);
    EXPECT_EQ(Ids(set), std::vector<int>({0, 10}));
    EXPECT_EQ(set.lastBodyId(), 10);
    set.remove(10);
    set.remove(5);  // an empty slot
    EXPECT_EQ(Ids(set), std::vector<int>({0}));
    EXPECT_EQ(set.lastBodyId(), 0);

    // clear empties the scalings and the includes but leaves the declared count as it was, here 4.
    set.numScalings = 4;
    set.addInclude("a.scl", 3);
    set.clear();
    EXPECT_EQ(set.scalings.count(), 0);
    EXPECT_EQ(set.includes.count(), 0);
    EXPECT_EQ(set.numScalings, 4);
}

TEST_F(KaScalingSetTest, AssignCopiesDeepAndComparesByContent) {
    KaScalingSet a;
    ASSERT_TRUE(a.add(Scaling(2, 1.5f)));
    // Gives the source a child list with content, so that the comparison after the copy covers it
    // and the two pointers can be told apart.
    a.scaling(2)->childBodyIds->setSize(1, 8);
    a.numScalings = 1;
    a.addInclude("sub.scl", -1);
    a.bodyIdOffset = 9;

    KaScalingSet b;
    b.assign(a);
    EXPECT_TRUE(b == a);
    EXPECT_EQ(b.bodyIdOffset, 0);  // not part of the content
    EXPECT_NE(b.scaling(2), a.scaling(2));
    EXPECT_NE(b.scaling(2)->childBodyIds, a.scaling(2)->childBodyIds);
    // Assigning a set to itself must not empty it before it is read.
    b.assign(b);
    EXPECT_TRUE(b == a);

    struct Case {
        const char* name;
        void (*change)(KaScalingSet&);
    };
    // Each case alters one thing in a fresh copy of a. The array grows from three slots to five by
    // null slots alone, so trailing empty slots count as a difference too.
    const Case cases[] = {
        {"numScalings", [](KaScalingSet& s) { s.numScalings = 2; }},
        {"array size", [](KaScalingSet& s) { s.scalings.setSize(5, nullptr); }},
        {"a scaling", [](KaScalingSet& s) { s.scaling(2)->weightedBodyId = 1; }},
        {"an include name",
         [](KaScalingSet& s) {
             s.clearIncludes();
             s.addInclude("other.scl", -1);
         }},
        {"an include offset",
         [](KaScalingSet& s) {
             s.clearIncludes();
             s.addInclude("sub.scl", 0);
         }},
        {"one include more", [](KaScalingSet& s) { s.addInclude("sub.scl", -1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaScalingSet changed;
        changed.assign(a);
        c.change(changed);
        EXPECT_FALSE(changed == a);
        EXPECT_TRUE(changed != a);
    }
}

TEST_F(KaScalingSetTest, Combine) {
    struct Case {
        const char* name;
        std::initializer_list<int> a, b;
        int offset;
        bool ok;
        std::vector<int> ids;
        int numScalings;
        Texts messages;
    };
    // Offset -1 shifts b by a's last id 2, so 1 and 3 become 3 and 5. With offset 2, id 1 lands on
    // 3 and is stored before 3 collides on 5; it stays in the result, while the count remains a's
    // 2. Near the int limit, 5 + 2147483647 does not wrap: the message shows the largest int.
    const Case cases[] = {
        {"negative offset: after a's last id", {1, 2}, {1, 3}, -1, true, {1, 2, 3, 5}, 4, {}},
        {"offset 0 on distinct ids", {1, 2}, {3}, 0, true, {1, 2, 3}, 3, {}},
        {"two scalings for one body",
         {1, 2},
         {1, 3},
         1,
         false,
         {1, 2},
         2,
         {"Combining would result in two scalings for body 2"}},
        {"the second one collides",
         {1, 5},
         {1, 3},
         2,
         false,
         {1, 3, 5},
         2,
         {"Combining would result in two scalings for body 5"}},
        {"beyond the largest body id",
         {1},
         {5},
         999999,
         false,
         {1},
         1,
         {"Combining would result in an invalid body id 1000004"}},
        {"an offset near the int limit",
         {1},
         {5},
         2147483647,
         false,
         {1},
         1,
         {"Combining would result in an invalid body id 2147483647"}},
        {"empty b", {1}, {}, 7, true, {1}, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused case leaves its message in the global status, which would otherwise show up in
        // the next case.
        KtGlobalStatus.clear();
        std::unique_ptr<KaScalingSet> a(Set(c.a)), b(Set(c.b));
        KaScalingSet r;
        EXPECT_EQ(r.combine(*a, *b, c.offset), c.ok);
        EXPECT_EQ(Ids(r), c.ids);
        EXPECT_EQ(r.numScalings, c.numScalings);
        EXPECT_EQ(Messages(), c.messages);
    }
}

TEST_F(KaScalingSetTest, CombineIntoEitherOperand) {
    std::unique_ptr<KaScalingSet> a(Set({1, 2})), b(Set({1}));
    // The result is also the first operand, so a's ids must survive being written to. Its last id
    // 2 sends b's 1 to 3.
    ASSERT_TRUE(a->combine(*a, *b, -1));
    EXPECT_EQ(Ids(*a), std::vector<int>({1, 2, 3}));
    // Now the result is the second operand: its id 1 has to be read before a's ids overwrite it,
    // and goes to 1 + 5 = 6. The count 4 is the 3 left by the first combine plus 1.
    ASSERT_TRUE(b->combine(*a, *b, 5));
    EXPECT_EQ(Ids(*b), std::vector<int>({1, 2, 3, 6}));
    EXPECT_EQ(b->numScalings, 4);
    // The weighted body id travels unshifted.
    std::unique_ptr<KaScalingSet> c(Set({}));
    KaBodyScaling weighted = Scaling(1);
    weighted.weightedBodyId = 4;
    ASSERT_TRUE(c->add(weighted));
    KaScalingSet r;
    ASSERT_TRUE(r.combine(*a, *c, 10));
    EXPECT_EQ(r.scaling(11)->weightedBodyId, 4);
}

}  // namespace
