// A body map through a locked set: the free ids of its transforms and the
// comparison of two locked sets.
#include "bodymap/KaBodyMapWrapper.h"

#include <gtest/gtest.h>

#include "bodymap/KaUnlockedBodyMap.h"
#include "tests/support/BodyMapTestSupport.h"

namespace {

using kttest::Floats;
using kttest::Ints;
using kttest::Join;

// Reads body maps through wrappers that may carry a set of locked ids. A wrapper walks the
// transforms in the order they were appended and lists their variables without the locked ones; an
// id used by two dofs is listed twice, and a dof mapped to 0 gives none. The comparison needs no
// body map, since it looks at the sets alone.
TEST(KaBodyMapWrapper, LockedIdsAreLeftOut) {
    KaUnlockedBodyMap bodyMap;
    bodyMap.append(1, 3);
    bodyMap.append(2, 0);
    bodyMap.append(3, Ints({4, 5}), Floats({1, 1}), 0);
    bodyMap.append(6, 5);
    bodyMap.append(4, Ints({6, 4}), Floats({1, 1}), 0);
    KaSysVarIdSet set;
    set.locked = true;
    set.ids = {4, 6};

    KaBodyMapWrapper wrapper(&bodyMap, &set);
    KtDArray<int> all, translations, rotations;
    wrapper.appendUnlockedSysVarIds(all);
    wrapper.appendUnlockedTranslationSysVarIds(translations);
    wrapper.appendUnlockedRotationSysVarIds(rotations);
    // With 4 and 6 locked, dof 1 gives 3, dof 3 keeps 5 of its two, dof 6 gives 5 again and dof 4
    // loses both.
    EXPECT_EQ(Join(all), "3 5 5");
    EXPECT_EQ(Join(translations), "3 5");
    EXPECT_EQ(Join(rotations), "5");

    KtDArray<int> unlocked;
    KaBodyMapWrapper(&bodyMap).appendUnlockedSysVarIds(unlocked);
    EXPECT_EQ(Join(unlocked), "3 4 5 5 6 4");
    KtDArray<int> none;
    KaBodyMapWrapper().appendUnlockedSysVarIds(none);
    EXPECT_EQ(none.count(), 0);
}

TEST(KaBodyMapWrapper, LockedSetsCompare) {
    KaSysVarIdSet emptyOn, a, sameAsA, otherIds, otherFlag;
    emptyOn.locked = true;
    a.locked = sameAsA.locked = otherIds.locked = true;
    a.ids = sameAsA.ids = otherFlag.ids = {1, 2};
    otherIds.ids = {1, 3};
    struct Case {
        const char* name;
        const KaSysVarIdSet* x;
        const KaSysVarIdSet* y;
        bool equal;
    };
    // An empty set locks nothing, so it equals having no set even with its flag on.
    const Case cases[] = {
        {"no set and an empty one", nullptr, &emptyOn, true},
        {"no sets", nullptr, nullptr, true},
        {"no set and ids", nullptr, &a, false},
        {"same ids and flag", &a, &sameAsA, true},
        {"other ids", &a, &otherIds, false},
        {"other flag", &a, &otherFlag, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KaSysVarIdSetsEqual(KaBodyMapWrapper(nullptr, c.x), KaBodyMapWrapper(nullptr, c.y)),
                  c.equal);
        // Swapping the sides must not change the answer.
        EXPECT_EQ(KaSysVarIdSetsEqual(KaBodyMapWrapper(nullptr, c.y), KaBodyMapWrapper(nullptr, c.x)),
                  c.equal);
    }
}

}  // namespace
