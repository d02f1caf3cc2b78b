#include "skeleton/KaAMCConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skeleton/KaASFReader.h"
#include "toolkit/core/KtStatus.h"

namespace {

const std::string kDataDir = KT_TEST_DATA_DIR;

TEST(AMCConversion, ChannelNamesAndTypes) {
    const char* const names[] = {"X Translation", "Y Translation", "Z Translation", "X Rotation",
                                 "Y Rotation",    "Z Rotation",    nullptr,         "X Scale",
                                 "Y Scale",       "Z Scale"};
    for (int code = 0; code <= 11; ++code) {
        KtStr n = KaDofChannelName(code);
        const char* want = code >= 1 && code <= 10 ? names[code - 1] : nullptr;
        if (want)
            EXPECT_EQ(std::string(n.c_str()), want) << code;
        else
            EXPECT_TRUE(n.isNull()) << code;
    }
    KaASFSkeleton skeleton;
    KtGlobalStatus.clear();
    KaReadASFFile(skeleton, (kDataDir + "/amcsv_stretch22.asf").c_str());
    ASSERT_FALSE(KtIsError());
    int dofs = 0, attrs = 0, numeric = 0;
    KaCountNodeChannels(*skeleton.roots[0], dofs, attrs, numeric);
    EXPECT_EQ(std::vector<int>({dofs, attrs, numeric}), std::vector<int>({6, 1, 0}));
    KaCountNodeChannels(*skeleton.bones[0], dofs, attrs, numeric);
    EXPECT_EQ(std::vector<int>({dofs, attrs, numeric}), std::vector<int>({1, 1, 1}));
}

}  // namespace
