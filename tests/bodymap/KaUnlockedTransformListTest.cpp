// Transform lists: building, the dof queries, completing a list to six
// dofs, rotation orders, variable ids and renumbering, and deep copies.
#include "bodymap/KaUnlockedTransformList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/BodyMapTestSupport.h"

namespace {

using kttest::DeleteAll;
using kttest::Dofs;
using kttest::Floats;
using kttest::Ints;
using kttest::Join;

// A list that deletes its transforms when the test is done with it.
struct OwnedList : KaUnlockedTransformList {
    // This body runs before the base destructor, while the list still holds the pointers to
    // delete.
    ~OwnedList() override { DeleteAll(*this); }
};

// Builds a list from (code, id) pairs; a negative id makes a combination
// of variable -id.
void Fill(KaUnlockedTransformList& list, const std::vector<std::pair<int, int>>& entries) {
    // An id of 0 takes the simple branch and makes an unmapped transform. The combinations have
    // coefficient 1 and constant 0, so (5, -2) is a y rotation with just the value of variable 2.
    for (const auto& e : entries) {
        if (e.second < 0)
            list.append(e.first, Ints({-e.second}), Floats({1}), 0);
        else
            list.append(e.first, e.second);
    }
}

TEST(KaUnlockedTransformList, InsertPlacesOrAppends) {
    struct Case {
        int index;
        const char* dofs;
    };
    // Index 2 puts the new rz before the old third entry. The count itself (3), a larger index and
    // a negative one append.
    const Case cases[] = {
        {0, "rz tx ty tz"}, {2, "tx ty rz tz"}, {3, "tx ty tz rz"}, {5, "tx ty tz rz"}, {-1, "tx ty tz rz"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        OwnedList list;
        Fill(list, {{1, 1}, {2, 2}, {3, 3}});
        list.insert(c.index, 6, 4);
        EXPECT_EQ(Dofs(list), c.dofs);
        list.insert(c.index, 9, 4);  // no such dof: nothing
        // Code 0 names no dof either, so the count stays at the three filled entries plus the one
        // valid insert.
        list.append(0, 1);
        EXPECT_EQ(list.count(), 4);
    }
}

TEST(KaUnlockedTransformList, CompletingToSixDofs) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> entries;
        bool addFirst;  // addUnmappedTransforms; else placeUnmappedTransforms
        const char* dofs;
    };
    // Mapped transforms keep their order among themselves, and the unmapped ones are seated around
    // them. In the third case rx and tx stay in front and ty0 tz0 rz0 ry0 follow; in the fourth
    // the unmapped translations, scattered among the rotations, move ahead of them. A combination
    // counts as mapped.
    const Case cases[] = {
        {"empty list", {}, true, "tx0 ty0 tz0 rz0 ry0 rx0"},
        {"only a mapped rx", {{4, 7}}, true, "tx0 ty0 tz0 rz0 ry0 rx"},
        {"mapped rx then tx",
         {{4, 1}, {1, 2}, {2, 0}, {3, 0}, {5, 0}, {6, 0}},
         false,
         "rx tx ty0 tz0 rz0 ry0"},
        {"mapped rz ry rx", {{1, 0}, {6, 3}, {2, 0}, {5, 2}, {4, 1}, {3, 0}}, false, "tx0 ty0 tz0 rz ry rx"},
        {"a mapped combination keeps its place",
         {{6, -4}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}},
         false,
         "tx0 ty0 tz0 crz ry0 rx0"},
        {"a second unmapped tx is dropped", {{1, 0}, {1, 0}, {2, 5}}, true, "tx0 ty tz0 rz0 ry0 rx0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaUnlockedTransformList list;
        Fill(list, c.entries);
        if (c.addFirst)
            list.addUnmappedTransforms();
        else
            list.placeUnmappedTransforms();
        EXPECT_EQ(Dofs(list), c.dofs);
        // This list is of the plain type, so its transforms are deleted by hand in each round.
        DeleteAll(list);
    }
}

TEST(KaUnlockedTransformList, DofQueries) {
    OwnedList list;
    // The answers below follow from this layout: 0 is a combination tx on 9, 1 ty on 4, 2 an
    // unmapped rx, 3 a combination rz on 5, 4 ry on 2. No tz is present.
    Fill(list, {{1, -9}, {2, 4}, {4, 0}, {6, -5}, {5, 2}});
    // The x translation is a combination: the simple-only lookups miss it.
    EXPECT_EQ(list.txSysVarId(), 0);
    EXPECT_EQ(list.txTransform(), nullptr);
    ASSERT_NE(list.findTransform(1), nullptr);
    EXPECT_TRUE(list.findTransform(1)->isCombination());
    EXPECT_TRUE(list.hasXTranslation());
    EXPECT_EQ(list.tySysVarId(), 4);
    EXPECT_EQ(list.tyTransform(), list[1]);
    EXPECT_EQ(list.rxTransform(), list[2]);
    EXPECT_EQ(list.rySysVarId(), 2);
    EXPECT_EQ(list.tzTransform(), nullptr);
    // A simple x rotation with id 0 is no rotation; a combination z is.
    EXPECT_FALSE(list.hasXRotation());
    EXPECT_TRUE(list.hasZRotation());
    EXPECT_FALSE(list.hasZTranslation());
    EXPECT_TRUE(list.hasRotation());
    EXPECT_EQ(list.findTransform(0), nullptr);
    EXPECT_EQ(list.findTransform(7), nullptr);
    EXPECT_EQ(list.findTransform(KaUnlockedTransform::CombRotation, 2), list[3]);
    // Slots 0 to 2 are the rotations about x, y and z, and 3 to 5 the translations. Slot 1 is
    // therefore ry, and slot 5 the absent tz.
    EXPECT_EQ(list.findByAxisSlot(1), list[4]);
    EXPECT_EQ(list.findByAxisSlot(5), nullptr);

    EXPECT_EQ(list.dofCodeAt(3), 6);
    EXPECT_EQ(list.dofCodeAt(5), -1);
    KtList<int> order;
    // The 99 must vanish, as the order is written anew. It always has six entries here, with -1
    // for the place past the fifth transform.
    order.append(99);
    list.transformationOrder(order);
    std::string codes;
    for (KtListIterator<int> it(order); !it.atEnd(); it.next()) codes += std::to_string(*it.data()) + " ";
    EXPECT_EQ(codes, "1 2 4 6 5 -1 ");

    // Axes are counted from 1 and unmapped rotations take part: rx0, rz, ry give 1 3 2.
    int axes[3] = {0, 0, 0};
    list.rotationOrder(axes);
    EXPECT_EQ(std::to_string(axes[0]) + std::to_string(axes[1]) + std::to_string(axes[2]), "132");
    // An array of two receives only the first two rotations, so the size set by the caller bounds
    // what is written.
    KtArray<int> two;
    two.setSize(2, 0);
    list.rotationOrder(two);
    EXPECT_EQ(Join(two), "1 3");
    KtArray<int> six;
    six.setSize(3, 0);
    list.rotationOrderOfFirstSix(six);
    EXPECT_EQ(Join(six), "1 3 2");
    // The unmapped rx drops out, leaving z and y, and the 42 put in beforehand is gone.
    KtDArray<int> mapped;
    mapped.append(42);
    list.mappedRotationOrder(mapped);
    EXPECT_EQ(Join(mapped), "3 2");

    KtDArray<int> ids;
    list.appendSysVarIds(ids);
    EXPECT_EQ(Join(ids), "9 4 5 2");
    KtDArray<int> t, r;
    list.appendTranslationSysVarIds(t);
    list.appendRotationSysVarIds(r);
    EXPECT_EQ(Join(t), "9 4");
    EXPECT_EQ(Join(r), "5 2");
    KtList<const KaUnlockedTransform*> users;
    list.transformsUsingSysVar(5, users);
    ASSERT_EQ(users.count(), 1);
    // Indexing this list yields the address of the stored pointer, so the cast needs one
    // dereference to reach the transform.
    EXPECT_EQ(*static_cast<const KaUnlockedTransform* const*>(users[0]), list[3]);
    EXPECT_TRUE(list.usesSysVar(9));
    // The unmapped rx holds id 0, yet 0 never counts as a variable in use.
    EXPECT_FALSE(list.usesSysVar(0));
}

TEST(KaUnlockedTransformList, RenumberingFollowsTheTable) {
    OwnedList list;
    Fill(list, {{1, 1}, {2, 3}, {3, 0}, {4, 7}});
    list.append(5, Ints({2, 3, 8}), Floats({1, 1, 1}), 0);
    // Id n becomes entry n-1 of the table: 1 gives 10 and 3 gives 30. The combination's ids 2, 3
    // and 8 are renumbered one by one to 20, 30 and 8.
    list.renumberSysVarIds(Ints({10, 20, 30, 40, 50, 60}));
    KtDArray<int> ids;
    list.appendSysVarIds(ids);
    // 0 stays unmapped, 7 and 8 lie beyond the table and stay.
    EXPECT_EQ(Join(ids), "10 30 7 20 30 8");
    EXPECT_EQ(Dofs(list), "tx ty tz0 rx cry");
}

TEST(KaUnlockedTransformList, CopiesCloneEveryTransform) {
    OwnedList source;
    Fill(source, {{1, 1}, {5, -2}});
    {
        // The copy is destroyed with its transforms at the end of this block; had it shared any
        // with the source, the reading of the source's ids below would touch deleted objects.
        OwnedList copy;
        static_cast<KaUnlockedTransformList&>(copy) = source;
        ASSERT_EQ(copy.count(), 2);
        EXPECT_NE(copy[0], source[0]);
        EXPECT_NE(copy[1], source[1]);
        copy[0]->setSysVarId(8);
        KaSysVarCombOf(copy[1])->sysVarIds[0] = 9;
        // Appending a list to itself must stop at the count it began with, since the list grows
        // while it is read.
        copy.appendClones(copy);
        EXPECT_EQ(copy.count(), 4);
        EXPECT_NE(copy[2], copy[0]);
    }
    KtDArray<int> ids;
    source.appendSysVarIds(ids);
    EXPECT_EQ(Join(ids), "1 2");

    KaUnlockedTransformList* constructed = new KaUnlockedTransformList(source);
    EXPECT_EQ(Dofs(*constructed), "tx cry");
    EXPECT_NE((*constructed)[0], source[0]);
    DeleteAll(*constructed);
    delete constructed;

    // This object lives on the stack, so the list has to store clones of it; OwnedList would
    // otherwise delete it at the end.
    KaTranslation replacement(2, 6);
    source.setTransform(0, replacement);
    // Index 5 lies beyond the two transforms, and the call changes nothing.
    source.setTransform(5, replacement);
    EXPECT_EQ(Dofs(source), "tz cry");
    EXPECT_NE(source[0], &replacement);
    source.appendCopy(replacement);
    EXPECT_EQ(source.count(), 3);
}

}  // namespace
