// A transform through a locked set: which ids stay free and how the
// transform is named.
#include "bodymap/KaTransformWrapper.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/BodyMapTestSupport.h"

namespace {

using kttest::Floats;
using kttest::Ints;

// Looks at transforms through a set of locked ids and checks their names and the ids still free. A
// locked variable counts as a constant, so a plain rotation bound to one presents itself as a
// combination without ids. The wrapper refers to the set and does not copy it: flipping the flag
// changes the answers of an existing wrapper, so the set has to outlive it.
TEST(KaTransformWrapper, LockedVariablesTurnIntoConstants) {
    KaSysVarIdSet set;
    set.locked = true;
    set.ids = {4, 7};
    const KaRotation lockedRotation(0, 4);
    const KaTranslation freeTranslation(1, 5);
    const KaTranslation unmapped(2, 0);
    // Id 0 binds no variable: nothing is free, yet the type name stays that of a translation.
    const KaCombRotation comb(2, Floats({1, 1, 1}), Ints({7, 8, 4}), 0);
    struct Case {
        const char* name;
        const KaUnlockedTransform* transform;
        const KaSysVarIdSet* set;
        const char* shortName;
        const char* longName;
        const char* unlocked;
        int freeId;  // from unlockedSysVarId; -1 when it answers false
    };
    const Case cases[] = {
        {"locked rotation", &lockedRotation, &set, "CR", "Combination Rotation", "", -1},
        {"free translation", &freeTranslation, &set, "T", "Translation", "5", 5},
        {"unmapped translation", &unmapped, &set, "T", "Translation", "", -1},
        {"combination", &comb, &set, "CR", "Combination Rotation", "8", -1},
        {"no set", &lockedRotation, nullptr, "R", "Rotation", "4", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaTransformWrapper w(c.transform, c.set);
        EXPECT_EQ(w.objectTag, 0xFDCA9u);
        EXPECT_EQ(std::string(w.typeName(true).c_str()), c.shortName);
        EXPECT_EQ(std::string(w.typeName(false).c_str()), c.longName);
        EXPECT_EQ(kttest::Join(w.unlockedSysVarIds()), c.unlocked);
        // A refused call must leave id at -1. The combination is refused although one id, 8, is
        // still free.
        int id = -1;
        EXPECT_EQ(w.unlockedSysVarId(id), c.freeId >= 0);
        EXPECT_EQ(id, c.freeId);
    }

    // The flag switches the whole set off.
    set.locked = false;
    KaTransformWrapper off(&lockedRotation, &set);
    EXPECT_EQ(std::string(off.typeName(true).c_str()), "R");
    EXPECT_TRUE(off.usesUnlockedSysVar(4));
    set.locked = true;
    EXPECT_FALSE(off.usesUnlockedSysVar(4));
    EXPECT_TRUE(KaTransformWrapper(&comb, &set).usesUnlockedSysVar(8));
    // 0 is not in the locked set, but it still doesn't count as a variable in use.
    EXPECT_FALSE(KaTransformWrapper(&unmapped, &set).usesUnlockedSysVar(0));
}

}  // namespace
