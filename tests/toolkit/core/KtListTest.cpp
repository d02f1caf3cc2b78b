/*
 * Checks how a list stores, frees, copies and compares its items, using item types that count
 * their own copies and destructions. The tests append values, change the list, read it back in
 * order and compare the tallies with hand-counted numbers. Those tallies are static, so the
 * fixture resets them before a test and looks for leftovers after it. Several tests hold a cursor
 * open over a removal, because a node under a cursor stays linked without its item and the other
 * operations have to step over it.
 */
#include "toolkit/core/KtList.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/support/ContainerTestTypes.h"

namespace {

// The element type of the result is whatever value returns, so value must return by value: a
// vector of references would not compile.
template <class T, class Fn>
auto collect(const KtList<T>& list, Fn value) {
    std::vector<decltype(value(std::declval<const T&>()))> out;
    for (KtListIterator<T> it(list); !it.atEnd(); it.next()) out.push_back(value(*it.data()));
    return out;
}

std::vector<int> valuesOf(const KtList<Counted>& list) {
    return collect(list, [](const Counted& c) { return c.value(); });
}

// The caller owns the returned list and must delete it before the fixture's leak check.
KtList<Counted>* countedList(const std::vector<int>& values) {
    auto* list = new KtList<Counted>;
    for (int v : values) list->append(Counted(v));
    return list;
}

class ListTest : public ::testing::Test {
protected:
    void SetUp() override {
        Counted::tally = CountedTally();
        Shape::destroyed = ShapeTally();
    }
    // Runs after the test body has returned, so its local lists are already gone and a nonzero
    // count means a heap item leaked.
    void TearDown() override { EXPECT_EQ(Counted::tally.alive(), 0) << "items left undestroyed"; }
};

TEST_F(ListTest, ItemsAreHeapCopiesDestroyedWithTheList) {
    {
        KtList<Counted> list;
        Counted a(1);
        list.append(a);
        list.append(Counted(2));
        EXPECT_EQ(Counted::tally.copies, 2);
        EXPECT_EQ(valuesOf(list), std::vector<int>({1, 2}));
        EXPECT_NE(list[0], static_cast<void*>(&a));
    }
    // Four: the two copies in the list, the local a and the temporary Counted(2).
    EXPECT_EQ(Counted::tally.destroys, 4);
}

TEST_F(ListTest, RemoveLastAndRemoveAll) {
    KtList<Counted> list;
    // Removing from an empty list does nothing, and the count must not drop below 0.
    list.removeLast();
    EXPECT_EQ(list.count(), 0);
    for (int v : {1, 2, 3}) list.append(Counted(v));
    // Read after the appends, so the three temporaries are already counted and removeLast adds
    // exactly one.
    int before = Counted::tally.destroys;
    list.removeLast();
    EXPECT_EQ(Counted::tally.destroys, before + 1);
    EXPECT_EQ(valuesOf(list), std::vector<int>({1, 2}));
    list.removeAll();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.head(), nullptr);
    EXPECT_EQ(Counted::tally.alive(), 0);
}

TEST_F(ListTest, RemoveLastUnderACursorDestroysTheItemButKeepsTheNode) {
    KtList<Counted> list;
    for (int v : {1, 2}) list.append(Counted(v));
    {
        KtDLListReadCursor cursor(list);
        cursor.last();
        list.removeLast();
        EXPECT_EQ(Counted::tally.alive(), 1);
        EXPECT_EQ(list.count(), 1);
        // tail() gives the last live node, here the one holding 1, while lastNode() still gives
        // the emptied node that the cursor holds in place.
        EXPECT_NE(list.tail(), list.lastNode());
    }
    list.append(Counted(3));
    EXPECT_EQ(valuesOf(list), std::vector<int>({1, 3}));
}

TEST_F(ListTest, AppendListCopiesLiveItemsInOrder) {
    KtList<Counted>* source = countedList({1, 2, 3});
    KtList<Counted> target;
    target.append(Counted(0));
    {
        // A node removed under a cursor stays linked and must be skipped.
        KtDLListCursor cursor(*source);
        // A new cursor starts on the first item, so one step puts it on 2.
        cursor.next();
        // remove() hands the item back instead of freeing it, so the caller deletes it through its
        // real type.
        delete static_cast<Counted*>(cursor.remove());
        target.append(*source);
    }
    EXPECT_EQ(valuesOf(target), std::vector<int>({0, 1, 3}));
    // Appending a list to itself must stop at the items present at the start; following the
    // growing tail would not end.
    target.append(target);
    EXPECT_EQ(valuesOf(target), std::vector<int>({0, 1, 3, 0, 1, 3}));
    for (KtDLListNode* n = target.head(); n; n = n->next) EXPECT_EQ(n->cursorCount, 0u);
    delete source;
}

TEST_F(ListTest, PointerListsFreeObjectsOnlyThroughDeleteAll) {
    Shape kept(7);
    Shape* shape = new Shape(1);
    {
        KtList<Shape*> list;
        list.append(shape);
        list.append(&kept);
        list.removeAll();
        EXPECT_EQ(list.count(), 0);
        EXPECT_EQ(list.head(), nullptr);
        list.append(shape);
        // The destructor drops the holder alone.
    }
    EXPECT_EQ(Shape::destroyed.shapes, 0);
    delete shape;

    // The delete above has just been counted, so deleteAll starts again from zero.
    Shape::destroyed = ShapeTally();
    KtList<Shape*> list;
    list.append(new Shape(1));
    list.append(new Circle(2));
    // A null pointer is a valid item, and deleteAll must cope with it.
    list.append(nullptr);
    list.deleteAll();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.head(), nullptr);
    // The circle goes through its own destructor.
    EXPECT_EQ(Shape::destroyed.shapes, 2);
    // Destroying a Circle also runs the base destructor, so two objects count as two shapes and
    // one circle.
    EXPECT_EQ(Shape::destroyed.circles, 1);
}

TEST_F(ListTest, AppendClonesCopiesThePointees) {
    KtList<Counted*> source;
    Counted* first = new Counted(1);
    source.append(first);
    source.append(nullptr);
    source.append(new Counted(3));
    KtList<Counted*> clones;
    clones.appendClones(source);
    ASSERT_EQ(clones.count(), 3);
    // operator[] gives the address of the stored item, and the item is itself a pointer, so
    // reaching the object takes two dereferences.
    Counted* c0 = *static_cast<Counted**>(clones[0]);
    EXPECT_NE(c0, first);
    EXPECT_EQ(c0->value(), 1);
    EXPECT_EQ(*static_cast<Counted**>(clones[1]), nullptr);
    EXPECT_EQ((*static_cast<Counted**>(clones[2]))->value(), 3);
    // Two copies for three items, since a null pointer is cloned as null.
    EXPECT_EQ(Counted::tally.copies, 2);
    clones.deleteAll();
    // The clones are independent, so the two objects of source are still alive.
    EXPECT_EQ(Counted::tally.alive(), 2);
    source.deleteAll();
}

TEST_F(ListTest, EqualityComparesCountsAndItemsInOrder) {
    using Pair = std::pair<int, int>;
    struct Case {
        const char* name;
        std::vector<Pair> a;
        std::vector<Pair> b;
        bool equal;
    };
    const Case cases[] = {
        {"same pairs", {{1, 2}, {3, 4}}, {{1, 2}, {3, 4}}, true},
        {"both empty", {}, {}, true},
        {"different counts", {{1, 2}}, {{1, 2}, {3, 4}}, false},
        {"other order", {{1, 2}, {3, 4}}, {{3, 4}, {1, 2}}, false},
        {"different value", {{1, 2}}, {{1, 5}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtList<Pair> a;
        KtList<Pair> b;
        for (const Pair& p : c.a) a.append(p);
        for (const Pair& p : c.b) b.append(p);
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(b == a, c.equal);
        EXPECT_EQ(a != b, !c.equal);
    }
}

TEST_F(ListTest, EqualitySkipsDeletedNodes) {
    KtList<int> a;
    KtList<int> b;
    for (int v : {9, 1, 2}) a.append(v);
    for (int v : {1, 2}) b.append(v);
    // The cursor starts on 9 and stays open through the comparisons, so a keeps three linked nodes
    // but two live items.
    KtDLListCursor cursor(a);
    // The deleted node's item is freed: reading it would be caught.
    delete static_cast<int*>(cursor.remove());
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(b == a);
}

TEST_F(ListTest, IteratorWalksLiveItems) {
    KtList<int> empty;
    KtListIterator<int> none(empty);
    EXPECT_TRUE(none.atEnd());
    EXPECT_EQ(none.data(), nullptr);

    KtList<int> list;
    for (int v : {4, 5, 6}) list.append(v);
    // A new iterator already stands on the first item, so data() can be read before next().
    KtListIterator<int> it(list);
    EXPECT_EQ(*it.data(), 4);
    it.next();
    EXPECT_EQ(*it.data(), 5);
    it.next();
    it.next();
    EXPECT_TRUE(it.atEnd());
    EXPECT_EQ(it.data(), nullptr);
}

}  // namespace
