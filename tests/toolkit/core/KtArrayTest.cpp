/*
 * Exercises the growable arrays of KtArray.h: how many constructions, copies, assignments and
 * destructions each resize costs, who owns a block, how inserts, sorts and numeric arithmetic come
 * out, and what a failed allocation prints. Most container tests fill an array through intArray or
 * countedArray, run one operation, and read the result back as a std::vector through valuesOf.
 * Element lifetimes are counted in the static Counted::tally, which the ArrayTest fixture clears
 * before each of its tests and checks afterwards. A test that clears the tally midway must
 * therefore destroy its elements and clear it again before it ends.
 */
#include "toolkit/core/KtArray.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "tests/support/ContainerTestTypes.h"
#include "toolkit/core/KtStr.h"

// The allocation-failure test asks for more than the address space holds;
// the sanitizer allocator must hand back null for it, as the C one does.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// An empty array has a null data() and a zero count, which gives an empty range and so an empty
// vector.
std::vector<int> valuesOf(const KtArray<int>& a) { return std::vector<int>(a.data(), a.data() + a.count()); }

// Reads each element through value() rather than copying it, so calling this between two tally
// checks doesn't disturb the counts.
std::vector<int> valuesOf(const KtArray<Counted>& a) {
    std::vector<int> v;
    for (int i = 0; i < a.count(); ++i) v.push_back(a[i].value());
    return v;
}

KtDArray<int> intArray(const std::vector<int>& v) {
    KtDArray<int> a;
    for (int x : v) a.append(x);
    return a;
}

// Each append is given a temporary Counted, so building the array adds constructions and
// destructions of its own to the tally. Tests that check exact counts clear the tally after
// calling this.
KtDArray<Counted> countedArray(const std::vector<int>& v) {
    KtDArray<Counted> a;
    for (int x : v) a.append(Counted(x));
    return a;
}

// The arguments follow the order of a slot's life: default constructions, constructions from a
// value, copies, assignments, destructions. For example, tallyOf(0, 0, 0, 2, 3) stands for two
// assignments and three destructions.
CountedTally tallyOf(int defaults, int values, int copies, int assigns, int destroys) {
    CountedTally t;
    t.defaults = defaults;
    t.values = values;
    t.copies = copies;
    t.assigns = assigns;
    t.destroys = destroys;
    return t;
}

// Negative when a sorts first, zero when equal, positive when b sorts first. The subtraction needs
// operands whose difference fits an int, which holds for the small values used here.
int ascending(const int* a, const int* b) { return *a - *b; }

// TearDown runs after the test body has returned, so arrays local to the body are already
// destroyed when the living elements are counted. A missed destruction leaves the count above zero
// and a double one takes it below.
class ArrayTest : public ::testing::Test {
protected:
    void SetUp() override { Counted::tally = CountedTally(); }
    void TearDown() override { EXPECT_EQ(Counted::tally.alive(), 0) << "elements left undestroyed"; }
};

// ---------------------------------------------------------------------------
// Sizes and element lifetimes

TEST_F(ArrayTest, SetSizeZeroFreesTheBlockAndAppendStartsAgain) {
    KtDArray<int> a = intArray({4, 5, 6});
    a.setSize(0);
    EXPECT_EQ(a.count(), 0);
    EXPECT_EQ(a.data(), nullptr);
    // The array must be usable again after giving up its block, so this append has to allocate
    // from nothing.
    a.append(7);
    EXPECT_EQ(valuesOf(a), std::vector<int>({7}));
}

TEST_F(ArrayTest, SetSizeConstructsAndDestroysOnlyTheChangedSlots) {
    KtArray<Counted> a;
    a.setSize(3);
    EXPECT_EQ(Counted::tally, tallyOf(3, 0, 0, 0, 0));
    EXPECT_EQ(valuesOf(a), std::vector<int>({-1, -1, -1}));
    // Asking for the current size must leave the tally as it was; a rebuild of the slots would
    // show up as extra constructions and destructions.
    a.setSize(3);
    EXPECT_EQ(Counted::tally, tallyOf(3, 0, 0, 0, 0));
    // Going from three slots to one destroys two elements, and the step to zero below destroys the
    // third.
    a.setSize(1);
    EXPECT_EQ(Counted::tally, tallyOf(3, 0, 0, 0, 2));
    a.setSize(0);
    EXPECT_EQ(Counted::tally, tallyOf(3, 0, 0, 0, 3));
    EXPECT_EQ(a.data(), nullptr);
}

TEST_F(ArrayTest, SetSizeWithFillCopiesIntoAddedSlotsOnly) {
    KtArray<Counted> a;
    a.setSize(1);
    Counted fill(9);
    a.setSize(4, fill);
    EXPECT_EQ(valuesOf(a), std::vector<int>({-1, 9, 9, 9}));
    // One default construction for slot 0, one value construction for fill itself, and three
    // copies for slots 1 to 3. Moving slot 0 to a bigger block adds neither a copy nor a
    // destruction.
    EXPECT_EQ(Counted::tally, tallyOf(1, 1, 3, 0, 0));
    Counted other(5);
    // The fill value plays no part when shrinking: other adds one value construction, the two
    // surplus slots add two destructions, and the copies stay at three.
    a.setSize(2, other);
    EXPECT_EQ(valuesOf(a), std::vector<int>({-1, 9}));
    EXPECT_EQ(Counted::tally, tallyOf(1, 2, 3, 0, 2));
}

TEST_F(ArrayTest, BorrowedSlotsAreUsedInPlaceAndNeverFreed) {
    // The slots lie in a block the test owns, on the stack, where a free
    // would crash or trip the sanitizer build; two arrays share it.
    alignas(Counted) unsigned char block[8 * sizeof(Counted)];
    // The block is raw bytes, so no Counted exists in it until an array constructs one. The
    // alignas above is needed because a plain byte array has no alignment fit for Counted.
    Counted* slots = reinterpret_cast<Counted*>(block);
    {
        KtDArray<Counted> a, b;
        // Slots 0 to 2 go to a and slots 3 to 7 to b, which uses up the eight without overlap.
        a.borrowStorage(slots, 3);
        b.borrowStorage(slots + 3, 5);
        a.setSize(3);
        // Only two of the five borrowed slots come into use, so b still has room for the append
        // further down without leaving the block.
        b.setSize(2, Counted(4));
        EXPECT_EQ(a.data(), slots);
        EXPECT_EQ(b.data(), slots + 3);
        a[1] = Counted(7);
        // Shrinking and growing within the slots stays in place.
        b.setSize(1);
        b.append(Counted(5));
        EXPECT_EQ(b.data(), slots + 3);
        EXPECT_EQ(valuesOf(b), std::vector<int>({4, 5}));
        // A copy has a block of its own.
        KtDArray<Counted> copy(a);
        EXPECT_NE(copy.data(), a.data());
        EXPECT_EQ(valuesOf(copy), std::vector<int>({-1, 7, -1}));
        // Growing beyond the slots moves the elements out, leaving the
        // slots to their owner.
        a.append(Counted(8));
        EXPECT_NE(a.data(), slots);
        EXPECT_EQ(valuesOf(a), std::vector<int>({-1, 7, -1, 8}));
        // Emptying a borrowing array gives the slots up without freeing
        // them; it then allocates as any other.
        b.setSize(0);
        EXPECT_EQ(b.data(), nullptr);
        b.append(Counted(6));
        EXPECT_EQ(valuesOf(b), std::vector<int>({6}));
    }
    // Every element was destroyed (TearDown counts them), and nothing was
    // freed that the arrays did not allocate.
}

TEST_F(ArrayTest, StringArrayGrowsWithNullStringsAndReleasesTheSurplus) {
    KtStr kept("kept");
    KtStr shared("shared");
    KtArray<KtStr> a;
    a.setSize(3);
    // Added string slots must be properly constructed as null strings, since the assignments below
    // release whatever the slot held before.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(a[i].isNull()) << "string " << i;
    a[1] = shared;
    a[2] = kept;
    // The two references are the local string and a[1], because assignment shares the
    // representation instead of copying the characters.
    EXPECT_EQ(shared.rep()->refCount(), 2u);
    // Drops a[1] and a[2]. Each must give back its reference, which returns both counts to the one
    // held by the local strings.
    a.setSize(1);
    EXPECT_EQ(shared.rep()->refCount(), 1u);
    EXPECT_EQ(kept.rep()->refCount(), 1u);
    EXPECT_TRUE(a[0].isNull());
}

TEST_F(ArrayTest, NestedArraysAreFreedWithTheirSlots) {
    KtArray<KtDArray<int>> a;
    a.setSize(3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a[i].count(), 0);
    a[0].append(1);
    a[2].append(2);
    a[2].append(3);
    // Destroys the empty a[1] and the two-element a[2], while a[0] has to keep its contents.
    a.setSize(1);
    EXPECT_EQ(valuesOf(a[0]), std::vector<int>({1}));
    // The third array's block is released here; the leak checker would say
    // otherwise.
}

TEST_F(ArrayTest, CopyConstructorCopiesEveryElement) {
    KtDArray<Counted> a = countedArray({1, 2, 3});
    // Forgets the cost of building a, so that the tally afterwards shows the copy construction
    // alone: three copies and nothing else.
    Counted::tally = CountedTally();
    KtArray<Counted> b(a);
    EXPECT_EQ(valuesOf(b), std::vector<int>({1, 2, 3}));
    EXPECT_EQ(Counted::tally, tallyOf(0, 0, 3, 0, 0));
    // Since the elements of a were built before the tally was cleared, destroying them would take
    // the living count below zero. Both arrays are emptied here and the tally is cleared once
    // more, which leaves the destructors nothing to count.
    b.freeElements();
    a.freeElements();
    Counted::tally = CountedTally();
}

TEST_F(ArrayTest, AssignmentByCounts) {
    struct Case {
        const char* name;
        std::vector<int> target;
        std::vector<int> source;
        CountedTally expected;
    };
    // The choice depends on the counts. A longer source destroys the old elements and copies all
    // the new ones, so 2 against 5 gives two destructions and five copies. Otherwise the common
    // part is assigned in place and the surplus destroyed, so 5 against 2 gives two assignments
    // and three destructions.
    const Case cases[] = {
        {"longer source empties and copies all", {1, 2}, {5, 6, 7, 8, 9}, tallyOf(0, 0, 5, 0, 2)},
        {"shorter source destroys the surplus", {1, 2, 3, 4, 5}, {8, 9}, tallyOf(0, 0, 0, 2, 3)},
        {"equal counts assign", {1, 2, 3}, {7, 8, 9}, tallyOf(0, 0, 0, 3, 0)},
        {"empty source frees", {1, 2}, {}, tallyOf(0, 0, 0, 0, 2)},
        {"empty target copies", {}, {4, 5}, tallyOf(0, 0, 2, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            KtDArray<Counted> target = countedArray(c.target);
            KtDArray<Counted> source = countedArray(c.source);
            Counted::tally = CountedTally();
            // Assigning through the base reference selects the assignment operator of KtArray
            // rather than that of KtDArray.
            KtArray<Counted>& t = target;
            t = source;
            EXPECT_EQ(Counted::tally, c.expected);
            EXPECT_EQ(valuesOf(target), c.source);
            if (c.source.empty()) {
                EXPECT_EQ(target.data(), nullptr);
            }
        }
        // The inner block has ended and both arrays are destroyed, but their construction was
        // wiped from the tally, so the leftover destructions are cleared before the next case and
        // before TearDown.
        Counted::tally = CountedTally();
    }
}

TEST_F(ArrayTest, SelfAssignmentKeepsTheElements) {
    KtDArray<Counted> a = countedArray({1, 2});
    KtDArray<Counted>& same = a;
    // Source and target are one object: emptying the target before reading the source would lose
    // both elements.
    a = same;
    EXPECT_EQ(valuesOf(a), std::vector<int>({1, 2}));
    a.freeElements();
    Counted::tally = CountedTally();
}

TEST_F(ArrayTest, ExtendDefaultConstructsTheNewElements) {
    KtDArray<Counted> a = countedArray({1});
    Counted::tally = CountedTally();
    // extend takes the number of elements to add, where setSize takes the new total. Adding zero
    // changes nothing, and adding two to one element gives three.
    a.extend(0);
    EXPECT_EQ(a.count(), 1);
    a.extend(2);
    EXPECT_EQ(valuesOf(a), std::vector<int>({1, -1, -1}));
    // Only the two new slots cost a construction; the element already present is neither copied
    // nor destroyed.
    EXPECT_EQ(Counted::tally, tallyOf(2, 0, 0, 0, 0));
    a.freeElements();
    Counted::tally = CountedTally();
}

TEST_F(ArrayTest, PolymorphicElementsKeepTheirTypeWhenTheBlockMoves) {
    // Elements are relocated as bytes: a virtual table pointer must survive.
    KtDArray<Shape> a;
    for (int i = 0; i < 100; ++i) a.append(Shape(i));
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(a[i].id(), i);
        EXPECT_EQ(a[i].sides(), 0);
    }
    // Cleared so that destructions during the filling don't count. Shrinking from 100 to 40 must
    // then report exactly 60.
    Shape::destroyed = ShapeTally();
    a.setSize(40);
    EXPECT_EQ(Shape::destroyed.shapes, 60);
}

// ---------------------------------------------------------------------------
// Values taken from the array itself

TEST_F(ArrayTest, AppendOfAnOwnElementAppendsItsValue) {
    KtDArray<Counted> a = countedArray({42});
    // Each append may move the block; the value must be read before that.
    for (int i = 0; i < 200; ++i) a.append(a[i % a.count()]);
    EXPECT_EQ(a.count(), 201);
    for (int i = 0; i < a.count(); ++i) ASSERT_EQ(a[i].value(), 42) << "element " << i;

    KtDArray<int> b = intArray({7, 8});
    // Repeating the element before the last keeps the pattern going: 7 8 becomes 7 8 7, then 7 8 7
    // 8, so even positions hold 7 and odd ones 8.
    for (int i = 0; i < 200; ++i) b.append(b[b.count() - 2]);
    for (int i = 0; i < b.count(); ++i) ASSERT_EQ(b[i], i % 2 ? 8 : 7) << "element " << i;
}

TEST_F(ArrayTest, InsertAndFillWithAnOwnElement) {
    KtDArray<Counted> a = countedArray({1, 2, 3});
    // The inserted value sits at index 2 and is itself moved up by 50 places to index 52. Reading
    // it after the move would pick up the wrong slot; the expected result is 1, fifty 3s, 2, 3.
    a.insert(1, 50, a[2]);
    ASSERT_EQ(a.count(), 53);
    EXPECT_EQ(a[0].value(), 1);
    for (int i = 1; i <= 50; ++i) ASSERT_EQ(a[i].value(), 3) << "element " << i;
    EXPECT_EQ(a[51].value(), 2);
    EXPECT_EQ(a[52].value(), 3);

    // The fill value lies in the array being grown from 53 to 200 elements, so it too must survive
    // a move of the block.
    a.setSize(200, a[0]);
    for (int i = 53; i < 200; ++i) ASSERT_EQ(a[i].value(), 1) << "element " << i;
}

// ---------------------------------------------------------------------------
// Insert, unique, sort

TEST_F(ArrayTest, InsertMovesTheLaterElementsUp) {
    struct Case {
        const char* name;
        std::vector<int> start;
        int index;
        int n;
        std::vector<int> expected;
    };
    // The index names the position the first new element takes, and an index past the end is
    // clamped to the count: inserting at 9 into two elements lands at position 2.
    const Case cases[] = {
        {"middle", {1, 2, 3}, 1, 2, {1, 0, 0, 2, 3}},
        {"front", {1, 2, 3}, 0, 1, {0, 1, 2, 3}},
        {"end", {1, 2, 3}, 3, 2, {1, 2, 3, 0, 0}},
        {"empty array", {}, 0, 3, {0, 0, 0}},
        {"beyond the end goes to the end", {1, 2}, 9, 1, {1, 2, 0}},
        {"nothing to insert", {1, 2}, 1, 0, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtDArray<int> a = intArray(c.start);
        a.insert(c.index, c.n, 0);
        EXPECT_EQ(valuesOf(a), c.expected);
    }
}

TEST_F(ArrayTest, InsertOfCountedElementsLeavesNoneBehind) {
    KtDArray<Counted> a = countedArray({1, 2});
    // The tally isn't cleared here, so the check in TearDown covers the temporary, its two copies
    // and the elements that were moved up.
    a.insert(1, 2, Counted(5));
    EXPECT_EQ(valuesOf(a), std::vector<int>({1, 5, 5, 2}));
}

TEST_F(ArrayTest, UniqueDropsAdjacentDuplicates) {
    struct Case {
        std::vector<int> start;
        std::vector<int> expected;
    };
    // Only runs of neighbours collapse. In 1 1 2 2 2 3 1 the last 1 stays because a 3 separates it
    // from the first ones.
    const Case cases[] = {
        {{1, 1, 2, 2, 2, 3, 1}, {1, 2, 3, 1}}, {{5, 5, 5}, {5}}, {{4}, {4}}, {{}, {}}, {{1, 2, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.start));
        KtDArray<int> a = intArray(c.start);
        a.unique();
        EXPECT_EQ(valuesOf(a), c.expected);
    }
    KtDArray<Counted> counted = countedArray({3, 3, 4, 4, 4});
    // Three of the five elements go, and the fixture's final count shows whether each was
    // destroyed exactly once.
    counted.unique();
    EXPECT_EQ(valuesOf(counted), std::vector<int>({3, 4}));
}

TEST_F(ArrayTest, SortByOrderAndRange) {
    struct Case {
        const char* name;
        std::vector<int> start;
        int order;
        int lo;
        int hi;
        std::vector<int> expected;
    };
    // Order 0 sorts upwards, 1 downwards, and 2 leaves the array alone. Both bounds are inclusive:
    // sorting positions 1 to 3 of 9 5 4 3 0 gives 9 3 4 5 0. A range with fewer than two elements,
    // or one that starts past the end, changes nothing, while a hi past the end is cut to the last
    // element.
    const Case cases[] = {
        {"ascending", {3, 1, 2}, 0, 0, 2, {1, 2, 3}},
        {"descending", {3, 1, 2}, 1, 0, 2, {3, 2, 1}},
        {"lo equals hi", {3, 1, 2}, 0, 1, 1, {3, 1, 2}},
        {"hi below lo", {3, 1, 2}, 0, 2, 0, {3, 1, 2}},
        {"negative hi", {3, 1, 2}, 0, 0, -1, {3, 1, 2}},
        {"lo past the end", {3, 1, 2}, 0, 3, 5, {3, 1, 2}},
        {"sub-range", {9, 5, 4, 3, 0}, 0, 1, 3, {9, 3, 4, 5, 0}},
        {"hi past the end is clipped", {2, 9, 1}, 0, 0, 10, {1, 2, 9}},
        {"duplicates", {2, 1, 2, 1, 2}, 1, 0, 4, {2, 2, 2, 1, 1}},
        {"unknown order changes nothing", {3, 1, 2}, 2, 0, 2, {3, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtDArray<int> a = intArray(c.start);
        a.sort(ascending, c.order, c.lo, c.hi);
        EXPECT_EQ(valuesOf(a), c.expected);
    }
}

// The parallel array follows every swap, so afterwards it holds, for each
// sorted position, where that element started; equal elements keep the
// order the quicksort leaves them in (worked by hand for the cases).
TEST_F(ArrayTest, SortCarriesAParallelIndexThroughEverySwap) {
    struct Case {
        const char* name;
        std::vector<int> start;
        int order;
        std::vector<int> sorted;
        std::vector<int> index;
    };
    // An index entry tells where the element now at that position started. For 1 0 1 1 the result
    // 1 2 0 3 puts the 1 from position 2 ahead of the one from position 0, so the sort isn't
    // stable, and a change of pivot or swap order can break this case while the sorted values stay
    // right.
    const Case cases[] = {
        {"ascending", {2, 3, 1}, 0, {1, 2, 3}, {2, 0, 1}},
        {"descending", {2, 3, 1}, 1, {3, 2, 1}, {1, 0, 2}},
        {"equal elements", {1, 0, 1, 1}, 0, {0, 1, 1, 1}, {1, 2, 0, 3}},
        {"one element", {5}, 0, {5}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtDArray<int> a = intArray(c.start);
        KtDArray<int> index;
        // The parallel array starts as 0, 1, 2 and so on, one entry per element, so that each
        // entry names its element's starting place.
        for (int i = 0; i < a.count(); ++i) index.append(i);
        a.sort(ascending, c.order, 0, a.count() - 1, &index);
        EXPECT_EQ(valuesOf(a), c.sorted);
        EXPECT_EQ(valuesOf(index), c.index);
    }
}

TEST_F(ArrayTest, SortAgreesWithTheStandardSortOnLargeInputs) {
    // The fixed seed gives the same inputs on each run, so a failure can be repeated.
    std::mt19937 random(12345);
    const std::vector<int> sizes = {2, 17, 1000, 100000};
    for (int size : sizes) {
        SCOPED_TRACE(size);
        std::vector<int> v(size);
        // Only 1000 different values occur, so the 100000 case averages about a hundred equal
        // elements per value.
        for (int& x : v) x = static_cast<int>(random() % 1000);
        KtDArray<int> a = intArray(v);
        a.sort(ascending, 0, 0, size - 1);
        std::sort(v.begin(), v.end());
        EXPECT_EQ(valuesOf(a), v);
        // This second sort starts from the ascending result of the first, so it also covers input
        // in exactly the opposite order.
        a.sort(ascending, 1, 0, size - 1);
        std::reverse(v.begin(), v.end());
        EXPECT_EQ(valuesOf(a), v);
    }
    // Already sorted input must not run the stack out.
    KtDArray<int> sorted;
    // Ascending input with each value three times over, apart from the last, sorted downwards. A
    // quicksort that splits such input badly would recurse about once per element, 200000 levels
    // deep.
    for (int i = 0; i < 200000; ++i) sorted.append(i / 3);
    sorted.sort(ascending, 1, 0, sorted.count() - 1);
    for (int i = 1; i < sorted.count(); ++i) ASSERT_GE(sorted[i - 1], sorted[i]) << "index " << i;
}

TEST_F(ArrayTest, SortMovesCountedElementsWithoutCopies) {
    KtDArray<Counted> a = countedArray({4, 2, 3, 1});
    Counted::tally = CountedTally();
    a.sort([](const Counted* x, const Counted* y) { return x->value() - y->value(); }, 0, 0, 3);
    EXPECT_EQ(valuesOf(a), std::vector<int>({1, 2, 3, 4}));
    // An all-zero tally means that not even assignments took place, so elements change places
    // without any of their counted operations running.
    EXPECT_EQ(Counted::tally, CountedTally());
    a.freeElements();
    Counted::tally = CountedTally();
}

// ---------------------------------------------------------------------------
// Numeric arrays

std::vector<int> valuesOf(const KtIntArray& a) { return std::vector<int>(a.data(), a.data() + a.count()); }

// The arguments are count, first value and step: 4, 0, 5 gives 0 5 10 15. A count of zero gives an
// empty array, whatever the other two say.
TEST(IntArray, ConstructorCountsFromFirstByStep) {
    EXPECT_EQ(valuesOf(KtIntArray(3, 3, -1)), std::vector<int>({3, 2, 1}));
    EXPECT_EQ(valuesOf(KtIntArray(4, 0, 5)), std::vector<int>({0, 5, 10, 15}));
    EXPECT_EQ(KtIntArray(0, 1, 1).count(), 0);
}

TEST(IntArray, ArithmeticWithScalarsAndArrays) {
    const KtIntArray a(3, 3, -1);  // 3 2 1
    const KtIntArray b(3, 2, 2);   // 2 4 6
    struct Case {
        const char* name;
        KtIntArray result;
        std::vector<int> expected;
    };
    // Array operands combine element by element, and division truncates as for plain ints: 2 4 6
    // divided by 3 2 1 gives 0 2 6.
    const Case cases[] = {
        {"plus scalar", a + 1, {4, 3, 2}},  {"minus scalar", a - 1, {2, 1, 0}},
        {"times scalar", a * 3, {9, 6, 3}}, {"divided by scalar", b / 2, {1, 2, 3}},
        {"plus array", a + b, {5, 6, 7}},   {"minus array", a - b, {1, -2, -5}},
        {"times array", a * b, {6, 8, 6}},  {"divided by array", b / a, {0, 2, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(valuesOf(c.result), c.expected);
    }
    EXPECT_EQ(valuesOf(a), std::vector<int>({3, 2, 1})) << "operands must stay unchanged";

    KtIntArray c(3, 1, 1);
    // The compound operators change the array in place and return it. Here 1 2 3 becomes 2 3 4,
    // and multiplying by 2 4 6 then gives 4 12 24.
    KtIntArray& same = (c += 1);
    EXPECT_EQ(&same, &c);
    c *= b;
    EXPECT_EQ(valuesOf(c), std::vector<int>({4, 12, 24}));
}

TEST(IntArray, ArraysOfDifferentCountsCombineWhatBothHave) {
    KtIntArray longer(4, 1, 1);  // 1 2 3 4
    KtIntArray shorter(2, 10, 0);
    // Only the first two elements have a partner, so 3 and 4 stay as they are and the count
    // remains 4. In the subtraction below the shorter array keeps its count of 2: 10 - 11 and 10 -
    // 12.
    longer += shorter;
    EXPECT_EQ(valuesOf(longer), std::vector<int>({11, 12, 3, 4}));
    shorter -= longer;
    EXPECT_EQ(valuesOf(shorter), std::vector<int>({-1, -2}));
}

TEST(IntArray, Equality) {
    EXPECT_TRUE(KtIntArray(3, 2, 0) == 2);
    EXPECT_FALSE(KtIntArray(3, 2, 1) == 2);
    // Comparison with a number asks whether all elements equal it, which holds for an empty array
    // with any number.
    EXPECT_TRUE(KtIntArray() == 5);
    EXPECT_TRUE(KtIntArray(3, 1, 1) == KtIntArray(3, 1, 1));
    EXPECT_FALSE(KtIntArray(3, 1, 1) == KtIntArray(3, 1, 2));
    EXPECT_TRUE(KtIntArray() == KtIntArray());
    // Arrays of different counts are unequal even where one is the start of the other; both
    // directions are tried because a loop over only the left count would miss one of them.
    EXPECT_FALSE(KtIntArray(2, 1, 1) == KtIntArray(3, 1, 1));
    EXPECT_FALSE(KtIntArray(3, 1, 1) == KtIntArray(2, 1, 1));
}

TEST(FloatArray, ConstructorSumsTheStepInAFloat) {
    KtFloatArray a(30, 0.0f, 0.1f);
    float expected = 0.0f;
    for (int i = 0; i < 30; ++i) {
        // The running float sum, bit for bit (a product i * 0.1f differs).
        EXPECT_EQ(a[i], expected) << "element " << i;
        // Adding in a float repeats the rounding of each step, so the exact comparison above can
        // hold.
        expected += 0.1f;
    }
}

TEST(FloatArray, ArithmeticAndEquality) {
    // All values below are exact in binary floating point.
    const KtFloatArray a(3, 1.0f, 0.5f);  // 1 1.5 2
    const KtFloatArray b(3, 2.0f, 2.0f);  // 2 4 6
    struct Case {
        const char* name;
        KtFloatArray result;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"plus scalar", a + 1.0f, {2.0f, 2.5f, 3.0f}},
        {"minus scalar", a - 0.5f, {0.5f, 1.0f, 1.5f}},
        {"times scalar", a * 2.0f, {2.0f, 3.0f, 4.0f}},
        {"divided by scalar", b / 4.0f, {0.5f, 1.0f, 1.5f}},
        {"plus array", a + b, {3.0f, 5.5f, 8.0f}},
        {"minus array", a - b, {-1.0f, -2.5f, -4.0f}},
        {"times array", a * b, {2.0f, 6.0f, 12.0f}},
        {"divided by array", b / a, {2.0f, 4.0f / 1.5f, 3.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stops the test on a wrong count, before the loop below indexes three elements.
        ASSERT_EQ(c.result.count(), 3);
        // Compares within a few units in the last place, because 4 / 1.5 has no exact binary
        // value.
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(c.result[i], c.expected[i]) << "element " << i;
    }
    EXPECT_TRUE(KtFloatArray(2, 0.25f, 0.0f) == 0.25f);
    EXPECT_FALSE(a == 1.0f);
    EXPECT_TRUE(a == KtFloatArray(3, 1.0f, 0.5f));
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(a == KtFloatArray(2, 1.0f, 0.5f));
}

// ---------------------------------------------------------------------------
// Allocation failure

struct Megabyte {
    // 1048576 bytes, so 2000000000 elements come to the 2097152000000000 bytes quoted in the
    // message. That product needs more than 32 bits.
    char bytes[1 << 20];
};

TEST(ArrayDeathTest, AllocationFailureReportsTheSizeAndAborts) {
    // 2e9 slots of 1 MiB: more than any address space holds.
    const char expected[] =
        "\nUnable to allocate memory!\n"
        "Attempted to allocate 2000000000 elements, total size: 2097152000000000.\n\n";
    // EXPECT_DEATH takes a regular expression, so characters with a special meaning, such as the
    // full stops in the message, are escaped to match literally.
    std::string pattern;
    for (const char* p = expected; *p; ++p) {
        if (std::strchr("\\^$.|?*+()[]{}", *p)) pattern += '\\';
        pattern += *p;
    }
    // The statement runs in a child process, whose error output is matched against the pattern, so
    // the abort doesn't end the test program.
    EXPECT_DEATH(
        {
            KtArray<Megabyte> a;
            a.setSize(2000000000);
            // The block must escape, or an optimiser may drop the unused
            // allocation and with it the failure.
            std::printf("%p\n", static_cast<void*>(&a[0]));
        },
        pattern);
}

TEST(KtPointeesEqual, ComparesWhatTheSlotsPointTo) {
    int one = 1, otherOne = 1, two = 2;
    struct Case {
        const char* name;
        std::vector<int*> a, b;
        bool equal;
    };
    // Slots match when both are null or when the values they point to are equal, so one and
    // otherOne match despite their different addresses. Null against an object has to be settled
    // without reading through the null pointer.
    const Case cases[] = {
        {"both empty", {}, {}, true},
        {"equal objects in different places", {&one, &two}, {&otherOne, &two}, true},
        {"one object differs", {&one, &one}, {&one, &two}, false},
        {"null against null", {nullptr, &one}, {nullptr, &otherOne}, true},
        {"null against an object", {nullptr}, {&one}, false},
        {"an object against null", {&one}, {nullptr}, false},
        {"different counts", {&one}, {&one, &one}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtDArray<int*> a, b;
        for (int* p : c.a) a.append(p);
        for (int* p : c.b) b.append(p);
        EXPECT_EQ(KtPointeesEqual(a, b), c.equal);
        // The swapped call checks that the answer doesn't depend on the order of the arguments.
        EXPECT_EQ(KtPointeesEqual(b, a), c.equal);
    }
}

}  // namespace
