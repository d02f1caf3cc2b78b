/*
 * Tests a list that keeps its primitives end to end in one index array, beside an array of starts
 * that begins with 0 and then holds the end of each primitive. Primitive i therefore runs from
 * starts[i] up to starts[i + 1], and span(i) gives a view of that range. The tests append, clear
 * and copy such lists, and check the helpers that return a shifted copy of one span.
 */
#include "modelfile/KaMDPrimitiveList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/modelfile/ModelDataTestSupport.h"

namespace {

using kttest::AddPrimitive;
using kttest::Show;

// Copies the starts into a vector, which the test macros can compare and print.
std::vector<unsigned long> Starts(const KtArray<unsigned long>& starts) {
    return std::vector<unsigned long>(starts.data(), starts.data() + starts.count());
}

TEST(KaMDPrimitiveList, StartsHoldTheEndOfEachPrimitive) {
    KaMDPrimitiveList<int> list;
    EXPECT_EQ(list.primitiveCount(), 0);
    EXPECT_EQ(Starts(list.starts), (std::vector<unsigned long>{0}));
    AddPrimitive(list, {1, 2, 3});
    AddPrimitive(list, {4, 5, 6, 7});
    AddPrimitive(list, {8, 9});
    EXPECT_EQ(Starts(list.starts), (std::vector<unsigned long>{0, 3, 7, 9}));
    EXPECT_EQ(list.primitiveCount(), 3);
    // The spans walk the same primitives the starts delimit.
    EXPECT_EQ(Show(list), "[1 2 3][4 5 6 7][8 9]");
    // Primitive 1 begins at starts[1] = 3 and holds 7 - 3 = 4 indices. The span points into the
    // list's own array, so it is valid only until that array moves.
    KaMDIndexSpan<int> second = list.span(1);
    EXPECT_EQ(second.first, list.indices.data() + 3);
    EXPECT_EQ(second.count, 4);

    // Clearing must leave the leading 0 in place, since the next primitive takes its start from
    // it.
    list.clear();
    EXPECT_EQ(list.indices.count(), 0);
    EXPECT_EQ(Starts(list.starts), (std::vector<unsigned long>{0}));
}

TEST(KaMDPrimitiveList, AppendingAnEmptyPrimitiveAddsNothing) {
    KaMDPrimitiveList<int> list;
    // Were it recorded, the starts would read 0, 0 and the list would count a primitive without
    // indices.
    AddPrimitive(list, {});
    EXPECT_EQ(Starts(list.starts), (std::vector<unsigned long>{0}));
}

// Growing the indices moves them; a primitive of the list itself must be
// read before that (the sanitizer build sees a read of the old block).
TEST(KaMDPrimitiveList, AppendsACopyOfItsOwnPrimitive) {
    KaMDPrimitiveList<int> list;
    AddPrimitive(list, {1, 2, 3});
    for (int round = 0; round < 6; ++round) {
        // The span is taken anew in each round because the append before it may have moved the
        // indices.
        KaMDIndexSpan<int> first = list.span(0);
        list.append(first.first, static_cast<int>(first.count));
    }
    EXPECT_EQ(list.primitiveCount(), 7);
    EXPECT_EQ(Show(list), "[1 2 3][1 2 3][1 2 3][1 2 3][1 2 3][1 2 3][1 2 3]");
}

TEST(KaMDPrimitiveList, CopiesAreDeep) {
    KaMDPrimitiveList<KaMDTVertexIndex> list;
    KaMDTVertexIndex pair[2];
    pair[0].vertex = 1;
    pair[0].textureCoordinate = 4;
    pair[1].vertex = 2;
    pair[1].textureCoordinate = 5;
    list.append(pair, 2);
    KaMDPrimitiveList<KaMDTVertexIndex> copy(list);
    // Emptying the source first proves that the copy owns its pairs; the copy then refills the
    // source by assignment.
    list.clear();
    EXPECT_EQ(Show(copy), "[1/4 2/5]");
    list = copy;
    EXPECT_EQ(Show(list), "[1/4 2/5]");
}

TEST(KaMDOffsetIndices, ShiftEveryIndexOfTheSpan) {
    KaMDPrimitiveList<int> plain;
    AddPrimitive(plain, {7});
    AddPrimitive(plain, {1, 2, 3});
    // Using the second primitive shows that the shift starts at the span and not at the array: 1 2
    // 3 becomes 5 6 7, and the leading 7 stays out.
    KtDArray<int> shifted = KaMDOffsetIndices(plain.span(1), 4);
    EXPECT_EQ(std::vector<int>(shifted.data(), shifted.data() + shifted.count()),
              (std::vector<int>{5, 6, 7}));

    KaMDPrimitiveList<KaMDTVertexIndex> textured;
    KaMDTVertexIndex pairs[3];
    for (int i = 0; i < 3; ++i) {
        pairs[i].vertex = i + 1;
        pairs[i].textureCoordinate = 10 + i;
    }
    textured.append(pairs, 3);
    // The two offsets apply separately, to the vertex and to the texture coordinate: 1/10 becomes
    // 5/1 with 4 and -9.
    KtDArray<KaMDTVertexIndex> moved = KaMDOffsetTexturedIndices(textured.span(0), 4, -9);
    KaMDPrimitiveList<KaMDTVertexIndex> shown;
    shown.append(moved.data(), moved.count());
    EXPECT_EQ(Show(shown), "[5/1 6/2 7/3]");
}

}  // namespace
