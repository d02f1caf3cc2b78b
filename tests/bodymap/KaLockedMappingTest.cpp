// A mapping with locked variables: free users of a variable and the locked
// dofs and ids of a body.
#include "bodymap/KaLockedMapping.h"

#include <gtest/gtest.h>

#include "tests/support/BodyMapTestSupport.h"

namespace {

using kttest::Floats;
using kttest::Ints;
using kttest::Join;

// Puts one body through four lock settings and asks which dofs and ids are locked and who may
// still use variable 5. A dof counts as locked when its whole combination is: with only 4 locked,
// dof 6 still moves through 5.
TEST(KaLockedMapping, LockedDofsAndIds) {
    KaLockedMapping m;
    KaUnlockedBodyMap b;
    b.bodyId = 2;
    b.append(1, 4);
    b.append(2, 0);
    b.append(6, Ints({4, 5}), Floats({1, 1}), 0);
    b.append(4, 7);
    m.addBodyMap(b);
    m.ids = {4};
    struct Case {
        const char* name;
        bool locked;
        std::set<int> ids;
        const char* dofs;
        const char* lockedIds;
        const char* users5;
    };
    // With the flag off the ids are ignored, and the list of users stays empty too.
    const Case cases[] = {
        {"flag off", false, {4, 5}, "", "", ""},
        {"only 4 locked", true, {4}, "1", "4 4", "2"},
        {"4 and 5 locked", true, {4, 5}, "1 6", "4 4 5", ""},
        {"nothing locked", true, {}, "", "", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.locked = c.locked;
        m.ids = c.ids;
        EXPECT_EQ(Join(m.lockedDofCodes(2)), c.dofs);
        EXPECT_EQ(Join(m.lockedSysVarIds(2)), c.lockedIds);
        KtDArray<int> users;
        // The 99 must be gone afterwards: the call replaces the list's contents.
        users.append(99);
        m.bodyIdsUsingUnlockedSysVar(users, 5);
        EXPECT_EQ(Join(users), c.users5);
    }
    m.locked = true;
    // Unknown and negative body ids give empty lists.
    EXPECT_EQ(m.lockedDofCodes(7).count(), 0);
    EXPECT_EQ(m.lockedSysVarIds(-1).count(), 0);
    KtDArray<int> users;
    m.bodyIdsUsingUnlockedSysVar(users, 0);
    EXPECT_EQ(users.count(), 0);
}

}  // namespace
