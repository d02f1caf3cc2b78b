/*
 * Checks the search for programs along PATH and the lookup of the running program's own file. The
 * fixture puts a "tool" without execute permission in the first folder and an executable one in
 * the second, so a search that stopped at the first matching name would give the wrong answer.
 */
#include "toolkit/system/KtSearchPath.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "tests/support/KtTestHelpers.h"

using kttest::TempDir;
using kttest::WriteFile;

namespace {

class SearchPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(mkdir((dir / "one").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((dir / "two").c_str(), 0755), 0);
        ASSERT_TRUE(WriteFile(dir / "one/tool", "not executable", 0644));
        ASSERT_TRUE(WriteFile(dir / "two/tool", "#!/bin/sh\n", 0755));
        ASSERT_TRUE(WriteFile(dir / "one/other", "#!/bin/sh\n", 0755));
    }
    TempDir dir;
};

TEST_F(SearchPathTest, FindInPathTakesTheFirstExecutableCandidate) {
    // The empty entries at both ends must do no harm, and the slash after "two" must not be
    // doubled in the result.
    kttest::PathGuard path("::" + (dir / "one") + ":" + (dir / "two") + "/:", true);
    KtStr found("old");
    EXPECT_TRUE(KtFindInPath("tool", &found));
    EXPECT_EQ(std::string(found.c_str()), (dir / "two") + "/tool");
    EXPECT_TRUE(KtFindInPath("other", nullptr));
    // A failed search leaves the caller's string as it was, so only the return value tells that
    // nothing was found.
    found = "old";
    EXPECT_FALSE(KtFindInPath("absent", &found));
    EXPECT_STREQ(found.c_str(), "old");
}

TEST_F(SearchPathTest, FindExecutableNeedsARegularExecutableFile) {
    kttest::PathGuard path((dir / "one") + ":" + (dir / "two"), true);
    EXPECT_EQ(std::string(KtFindExecutable("tool").c_str()), (dir / "two") + "/tool");
    EXPECT_EQ(std::string(KtFindExecutable("other").c_str()), (dir / "one") + "/other");
    EXPECT_TRUE(KtFindExecutable("absent").isNull());
}

TEST_F(SearchPathTest, UnsetPathFindsNothing) {
    kttest::PathGuard path(dir / "two", true);
    unsetenv("PATH");
    EXPECT_FALSE(KtFindInPath("tool", nullptr));
    EXPECT_TRUE(KtFindExecutable("tool").isNull());
}

TEST(ExecutablePathTest, NamesTheRunningProgram) {
    char expected[PATH_MAX];
    // The kernel's link to the running program is resolved first, so the two sides compare as full
    // real paths.
    ASSERT_NE(realpath("/proc/self/exe", expected), nullptr);
    KtStr self = KtExecutablePath();
    ASSERT_FALSE(self.isNull());
    EXPECT_STREQ(self.c_str(), expected);
}

}  // namespace
