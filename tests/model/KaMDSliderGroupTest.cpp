/*
 * Tests a slider group that keeps its names in the given order and, beside them, an index that
 * lists their positions in sorted order. setSliders fills both, and findSlider returns a name's
 * position in the given order, or -1. The two arrays must change together, so copies, assignment
 * and resetting a group from its own names are checked on both.
 */
#include "model/KaMDSliderGroup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/StatusTexts.h"

namespace {

KtDArray<KtStr> Names(const std::vector<const char*>& texts) {
    KtDArray<KtStr> names;
    for (const char* t : texts) names.append(KtStr(t));
    return names;
}

std::vector<std::string> Texts(const KtArray<KtStr>& names) {
    std::vector<std::string> out;
    for (int i = 0; i < names.count(); ++i) out.push_back(kttest::Show(names[i]));
    return out;
}

std::vector<int> Values(const KtArray<int>& a) { return std::vector<int>(a.data(), a.data() + a.count()); }

// The expected indices are worked by hand through the quicksort (middle
// element as pivot, strict less moves left).
TEST(KaMDSliderGroup, SetSlidersKeepsTheOrderAndIndexesItSorted) {
    struct Case {
        const char* name;
        std::vector<const char*> sliders;
        // Entry k is the position in sliders of the k-th smallest name: b, c, a gives 2, 0, 1.
        // Equal names need not keep their order, as b, a, b, b gives 1, 2, 0, 3.
        std::vector<int> sortedIndex;
    };
    const Case cases[] = {
        {"none", {}, {}},
        {"one", {"jaw"}, {0}},
        {"three", {"b", "c", "a"}, {2, 0, 1}},
        {"already sorted", {"a", "b", "c", "d"}, {0, 1, 2, 3}},
        {"descending", {"d", "c", "b", "a"}, {3, 2, 1, 0}},
        {"equal names", {"b", "a", "b", "b"}, {1, 2, 0, 3}},
        {"byte order", {"a", "B", "_"}, {1, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaMDSliderGroup group;
        group.setSliders(Names(c.sliders));
        EXPECT_EQ(Texts(group.sliderNames), std::vector<std::string>(c.sliders.begin(), c.sliders.end()));
        EXPECT_EQ(Values(group.sortedIndex), c.sortedIndex);
    }
}

TEST(KaMDSliderGroup, FindSliderGivesThePositionInTheGivenOrder) {
    KaMDSliderGroup group;
    EXPECT_EQ(group.findSlider("a"), -1);
    group.setSliders(Names({"b", "c", "a"}));
    struct Case {
        const char* name;
        int position;
    };
    // The empty name and aa, which only begins with a present name, must not match.
    const Case cases[] = {{"a", 2}, {"b", 0}, {"c", 1}, {"d", -1}, {"", -1}, {"aa", -1}, {"0", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(group.findSlider(c.name), c.position);
    }
}

TEST(KaMDSliderGroup, FindSliderFindsEveryNameOfALargeGroup) {
    std::vector<std::string> texts;
    // 7919 shares no factor with 1000, so the remainder takes each value from 0 to 999 once. The
    // names are distinct but unsorted: s0, s919, s838 and so on.
    for (int i = 0; i < 1000; ++i) texts.push_back("s" + std::to_string((i * 7919) % 1000));
    KtDArray<KtStr> names;
    for (const std::string& t : texts) names.append(KtStr(t.c_str()));
    KaMDSliderGroup group;
    group.setSliders(names);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(group.findSlider(names[i]), i) << texts[i];
    EXPECT_EQ(group.findSlider("s1000"), -1);
}

TEST(KaMDSliderGroup, CopiesKeepNamesAndIndexTogether) {
    KaMDSliderGroup group;
    group.name = "face";
    group.setSliders(Names({"smile", "blink", "jaw"}));
    KaMDSliderGroup copy(group);
    KaMDSliderGroup assigned;
    assigned.setSliders(Names({"x"}));
    assigned = group;
    // Changing the group after copying shows that neither copy shares its arrays.
    group.setSliders(Names({"other"}));
    for (const KaMDSliderGroup* g : {&copy, &assigned}) {
        EXPECT_EQ(kttest::Show(g->name), "face");
        EXPECT_EQ(Texts(g->sliderNames), (std::vector<std::string>{"smile", "blink", "jaw"}));
        EXPECT_EQ(Values(g->sortedIndex), (std::vector<int>{1, 2, 0}));
        EXPECT_EQ(g->findSlider("jaw"), 2);
    }
}

TEST(KaMDSliderGroup, SetSlidersFromItsOwnNames) {
    KaMDSliderGroup group;
    group.setSliders(Names({"b", "a"}));
    // The argument is the member being replaced, so its names must not be lost before they are
    // copied.
    group.setSliders(group.sliderNames);
    EXPECT_EQ(Texts(group.sliderNames), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(Values(group.sortedIndex), (std::vector<int>{1, 0}));
}

}  // namespace
