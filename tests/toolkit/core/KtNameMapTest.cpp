/*
 * Checks how a map rewrites a name by swapping text at its start and its end. Kept names, null
 * names and names whose result would be empty come back unchanged. A table covers the two rules,
 * and a second test covers the keep set and null.
 */
#include "toolkit/core/KtNameMap.h"

#include <gtest/gtest.h>

TEST(KtNameMapMap, PrefixesSuffixesAndKeptNames) {
    struct Case {
        const char* name;
        const char* prefixFrom;
        const char* prefixTo;
        const char* suffixFrom;
        const char* suffixTo;
        const char* input;
        const char* expected;
    };
    // A null from-text turns its rule off, while an empty one matches any name and so adds text.
    // With both rules set, L_arm_l loses L_ and _l and gains R_ and _r.
    const Case cases[] = {
        {"prefix replaced", "L_", "left_", nullptr, nullptr, "L_arm", "left_arm"},
        {"prefix absent", "L_", "left_", nullptr, nullptr, "arm", "arm"},
        {"prefix only at the start", "L_", "left_", nullptr, nullptr, "xL_arm", "xL_arm"},
        {"empty prefixFrom prepends", "", "new_", nullptr, nullptr, "arm", "new_arm"},
        {"suffix replaced", nullptr, nullptr, "_l", "_left", "arm_l", "arm_left"},
        {"suffix absent", nullptr, nullptr, "_l", "_left", "arm", "arm"},
        {"empty suffixFrom appends", nullptr, nullptr, "", "_copy", "arm", "arm_copy"},
        {"both", "L_", "R_", "_l", "_r", "L_arm_l", "R_arm_r"},
        {"empty result keeps the name", "arm", "", nullptr, nullptr, "arm", "arm"},
        {"equal from and to", "a", "a", "b", "b", "ab", "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtNameMap map;
        map.prefixFrom = c.prefixFrom;
        map.prefixTo = c.prefixTo;
        map.suffixFrom = c.suffixFrom;
        map.suffixTo = c.suffixTo;
        EXPECT_EQ(map.map(KtStr(c.input)), c.expected);
    }
}

TEST(KtNameMapMap, KeptAndNullNamesAreUnchanged) {
    KtNameMap map;
    map.prefixFrom = "L_";
    map.prefixTo = "left_";
    map.keep.insert(KtStr("L_keep"));
    // L_keep matches prefixFrom too, so this shows that keep wins over the rule.
    EXPECT_EQ(map.map(KtStr("L_keep")), "L_keep");
    EXPECT_EQ(map.map(KtStr("L_other")), "left_other");
    EXPECT_TRUE(map.map(KtStr()).isNull());
}
