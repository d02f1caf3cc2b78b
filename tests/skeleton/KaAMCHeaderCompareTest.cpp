// Comparison of AMC headers and the ASF version test.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "skeleton/KaAMCHeader.h"
#include "skeleton/KaAMCHeaderReader.h"
#include "skeleton/KaSkeletonVersion.h"
#include "tests/support/StatusTexts.h"
#include "toolkit/core/KtStatus.h"

using kttest::Messages;

namespace {

// An ASSERT in a void helper returns from the helper alone, so after a failed read the calling
// test goes on with whatever the header holds. The status is cleared first so that the message
// printed on failure comes from this text.
void Read(KaAMCHeader& header, const std::string& text) {
    std::istringstream in(text);
    KtGlobalStatus.clear();
    ASSERT_TRUE(KaReadAMCHeader(in, &header, nullptr, true)) << Messages()[0];
}

// The array starts with one stale entry, so compare has to empty it: were it kept, the row with
// the same text would give one kind and not an empty list.
std::vector<int> Kinds(const KaAMCHeader& a, const KaAMCHeader& b) {
    KtDArray<KaAMCHeader::Difference> out;
    out.append(KaAMCHeader::PreambleDiffers);  // replaced, not added to
    a.compare(out, b);
    std::vector<int> kinds;
    for (int i = 0; i < out.count(); ++i) kinds.push_back(out[i]);
    return kinds;
}

// The neutral rows separate equality from compatibility. A scale of 1 on one side still lists kind
// 21, so == is false, yet the headers stay compatible; a scale of 1.5 lists kind 20 and breaks
// both.
TEST(AMCHeaderCompare, KindsEqualityAndCompatibility) {
    const std::string base = ":version 2.1\n:samples-per-second 30\n:frame-range 1 10 30\n";
    struct Case {
        const char* name;
        std::string other;
        std::vector<int> kinds;
        bool compatible;
    } cases[] = {
        {"the same text", base + ":fully-specified\n:samples\n", {}, true},
        {"a neutral scale on one side", base + ":scale 1 femur\n:fully-specified\n:samples\n", {21}, true},
        {"a real scale on one side", base + ":scale 1.5 femur\n:fully-specified\n:samples\n", {20}, false},
        {"a neutral offset on one side",
         base + ":translate-offset 0 0 0 femur\n:fully-specified\n:samples\n",
         {17},
         true},
        {"start unknown",
         ":version 2.1\n:samples-per-second 30\n:frame-range unknown 10 30\n:fully-specified\n:samples\n",
         {8},
         false},
        {"rate and format",
         ":version 2.1\n:samples-per-second 60\n:frame-range 1 10 "
         "30\n:fully-specified-by-channel\n:samples\n",
         {6, 10},
         false},
        {"a name and units",
         base + ":name walk\n:units\n  angle rad\n:fully-specified\n:samples\n",
         {2, 9},
         false},
    };
    KaAMCHeader a;
    Read(a, base + ":fully-specified\n:samples\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KaAMCHeader b;
        Read(b, c.other);
        EXPECT_EQ(Kinds(a, b), c.kinds);
        // The entry may be missing on either side, so the answer must not depend on which header
        // is asked.
        EXPECT_EQ(Kinds(b, a), c.kinds);
        EXPECT_EQ(a == b, c.kinds.empty());
        EXPECT_EQ(a.isCompatible(b), c.compatible);
    }
    EXPECT_EQ(Kinds(a, a), std::vector<int>{});
    KtDArray<KaAMCHeader::Difference> all;
    KaAMCHeader::allDifferences(all);
    ASSERT_EQ(all.count(), 24);
    // The values run from 0 to 23 without a gap, in the order listed. The table above writes kinds
    // as plain numbers, so inserting an enumerator shifts its expectations.
    for (int i = 0; i < 24; ++i) EXPECT_EQ(all[i], i);
}

// A skeleton takes data of its own version and of the older ones, so the true entries grow from
// the left. The value 7 is no known version and takes nothing, not even the oldest data.
TEST(ASFVersion, WhichDataASkeletonTakes) {
    struct Case {
        int skeleton;
        bool takes[3];  // version codes 1, 2, 3
    } cases[] = {
        {KaASFVersion11, {true, false, false}},
        {KaASFVersion21, {true, true, false}},
        {KaASFVersion22, {true, true, true}},
        {7, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skeleton);
        KaASFSkeleton s;
        s.header.version = c.skeleton;
        for (int code = 1; code <= 3; ++code)
            EXPECT_EQ(KaIsASFVersionCompatible(s, code), c.takes[code - 1]) << code;
    }
}

}  // namespace
