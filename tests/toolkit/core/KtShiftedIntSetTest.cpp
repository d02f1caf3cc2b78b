// The set of integers under a pending shift: shifting, meeting and uniting
// sets of either size, each way round.
#include "toolkit/core/KtShiftedIntSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

namespace {

KtShiftedIntSet Of(std::initializer_list<long long> values, long long shift = 0) {
    KtShiftedIntSet set;
    for (long long v : values) set.insert(v);
    set.shift(shift);
    return set;
}

TEST(KtShiftedIntSet, AShiftMovesEveryValue) {
    KtShiftedIntSet set = Of({1, 5});
    set.shift(10);
    EXPECT_TRUE(set.holds(11));
    EXPECT_TRUE(set.holds(15));
    EXPECT_FALSE(set.holds(1));
    // A value inserted after the shift is held as given.
    set.insert(2);
    EXPECT_TRUE(set.holds(2));
    set.shift(-2);
    EXPECT_TRUE(set.holds(0));
    EXPECT_TRUE(set.holds(9));
    EXPECT_EQ(set.size(), 3u);
    // The least and the greatest value move with the shift, also those
    // inserted after it.
    EXPECT_EQ(set.min(), 0);
    EXPECT_EQ(set.max(), 13);
    set.insert(-7);
    EXPECT_EQ(set.min(), -7);
    EXPECT_EQ(set.max(), 13);
    EXPECT_FALSE(set.empty());
    EXPECT_TRUE(KtShiftedIntSet().empty());
}

TEST(KtShiftedIntSet, MeetAndUniteWalkEitherSide) {
    struct Case {
        const char* name;
        KtShiftedIntSet a, b;
        long long offset;
        bool meet;
    };
    // {1, 2, 3} and {7} (held as 2 shifted by 5), moved by -4 to 3.
    Case cases[] = {
        {"larger first, meeting", Of({1, 2, 3}), Of({2}, 5), -4, true},
        {"smaller first, meeting", Of({3}), Of({1, 2, 3, 4}, 1), -1, true},
        {"larger first, apart", Of({1, 2, 3}), Of({2}, 5), 0, false},
        {"smaller first, apart", Of({30}), Of({1, 2, 3, 4}, 1), 0, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KtShiftedIntSet::meet(c.a, c.b, c.offset), c.meet);
        const size_t total = c.a.size() + c.b.size() - (c.meet ? 1 : 0);
        const KtShiftedIntSet a = c.a;
        KtShiftedIntSet b = c.b;
        KtShiftedIntSet::unite(c.a, std::move(c.b), c.offset);
        EXPECT_EQ(c.a.size(), total);
        EXPECT_EQ(c.b.size(), 0u);
        EXPECT_TRUE(c.b.empty());
        EXPECT_EQ(c.a.min(), std::min(a.min(), b.min() + c.offset));
        EXPECT_EQ(c.a.max(), std::max(a.max(), b.max() + c.offset));
        for (long long v = -10; v <= 40; ++v) {
            if (b.holds(v)) {
                EXPECT_TRUE(c.a.holds(v + c.offset)) << v;
            }
        }
    }
}

}  // namespace
