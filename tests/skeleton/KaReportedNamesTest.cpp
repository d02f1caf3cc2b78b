#include "skeleton/KaReportedNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct NamesCase {
    const char* name;
    std::vector<KtStr> inserted;
    bool empty;
    std::string joined;
};

TEST(KaReportedNames, EachNameOnceInByteOrder) {
    const NamesCase cases[] = {
        {"none", {}, true, ""},
        {"one, many times", {"hips", "hips", "hips"}, false, "hips"},
        // Upper case sorts before lower case, and a prefix before what
        // extends it: the order of strcmp.
        {"byte order", {"lfemur", "Root", "l", "b10", "b9", "lfemur"}, false, "Root b10 b9 l lfemur"},
        {"names that differ in case are two", {"rx", "RX", "rx"}, false, "RX rx"},
        {"a null name counts as the empty one", {KtStr(), "a", ""}, false, "a"},
        {"a long name", {std::string(100, 'x').c_str(), "y"}, false, std::string(100, 'x') + " y"},
    };
    for (const NamesCase& c : cases) {
        SCOPED_TRACE(c.name);
        KaReportedNames names;
        for (const KtStr& n : c.inserted) names.insert(n);
        EXPECT_EQ(names.empty(), c.empty);
        EXPECT_EQ(std::string(names.joined().c_str()), c.joined);
    }
}

TEST(KaReportedNames, ManyDistinctNamesComeOutSortedOnce) {
    // More names than the index starts with, each given twice, in an
    // order that is not the byte order.
    KaReportedNames names;
    for (int round = 0; round < 2; ++round)
        for (int i = 999; i >= 0; --i) names.insert(KtStr(("n" + std::to_string(i)).c_str()));
    std::string joined = names.joined().c_str();
    EXPECT_EQ(joined.substr(0, 24), "n0 n1 n10 n100 n101 n102");
    EXPECT_EQ(joined.substr(joined.size() - 14), "n997 n998 n999");
    EXPECT_EQ(std::count(joined.begin(), joined.end(), ' '), 999);
}

}  // namespace
