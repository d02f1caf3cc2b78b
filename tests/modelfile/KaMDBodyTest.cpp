// Covers modelfile/KaMDBody and modelfile/KaMDOptional.
#include "modelfile/KaMDBody.h"

#include <gtest/gtest.h>

#include "tests/modelfile/ModelDataTestSupport.h"

namespace {

using kttest::Show;

// These tests check what copying carries over, by constructor and by assignment, for an optional
// value and for a body that contains one. An optional is a value beside an unset flag, and a copy
// takes the value only when the flag is clear, so 7 behind a set flag arrives as 0.
TEST(KaMDOptional, CopiesCarryAValueOnlyWhenSet) {
    struct Case {
        const char* name;
        int value;
        bool unset;
        const char* copied;
    };
    const Case cases[] = {
        {"set", 7, false, "7"},
        {"set to zero", 0, false, "0"},
        {"unset with a stale value", 7, true, "unset 0"},
        {"unset", 0, true, "unset 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaMDOptional<int> source;
        source.value = c.value;
        source.unset = c.unset;
        KaMDOptional<int> constructed(source);
        EXPECT_EQ(Show(constructed), c.copied);
        KaMDOptional<int> assigned;
        // The target starts as a set 99, so an unset source must overwrite both the value and the
        // flag.
        assigned.value = 99;
        assigned.unset = false;
        assigned = source;
        EXPECT_EQ(Show(assigned), c.copied);
    }
}

TEST(KaMDBody, DefaultsAndCopies) {
    KaMDBody fresh;
    EXPECT_EQ(Show(fresh), "body <null> id unset 0 parent <null> at 0 0 0 turn 0 0 0 order 3 2 1");

    KaMDBody unsetId = kttest::Body("arm", "GLOBAL");
    unsetId.id.value = 5;  // stale value behind the flag
    KaMDBody copied(unsetId);
    EXPECT_EQ(Show(copied), "body arm id unset 0 parent GLOBAL at 0 0 0 turn 0 0 0 order 3 2 1");

    KaMDBody full = kttest::Body("hand", "arm", 3);
    full.coordinateSystem.translation[1] = 2;
    full.coordinateSystem.rotation[2] = 0.5f;
    // Shrinking the default order 3 2 1 to one entry leaves 3.
    full.coordinateSystem.rotationOrder.setSize(1);
    KaMDBody assigned;
    assigned = full;
    // Changing the source after the assignment shows that the target has its own array, which
    // still reads 3.
    full.coordinateSystem.rotationOrder[0] = 2;
    EXPECT_EQ(Show(assigned), "body hand id 3 parent arm at 0 2 0 turn 0 0 0.5 order 3");
}

}  // namespace
