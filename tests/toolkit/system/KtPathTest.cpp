/*
 * Checks that a path object keeps the modification time it was told to read and reports a change
 * when the time on disk differs from it.
 */
#include "toolkit/system/KtPath.h"

#include <gtest/gtest.h>

#include "tests/support/KtTestHelpers.h"

using kttest::SetModTime;

namespace {

TEST(PathTest, NewPathIsUnset) {
    KtPath p;
    EXPECT_TRUE(p.path.isNull());
    EXPECT_EQ(p.modTime, 0);
    EXPECT_FALSE(p.isModified(false));
}

TEST(PathTest, NoticesAChangedFile) {
    kttest::TempDir dir;
    const std::string file = dir / "take.dat.gz";
    ASSERT_TRUE(kttest::WriteFile(file, "x"));
    ASSERT_TRUE(SetModTime(file, 1000000));
    KtPath p;
    p.path = (dir / "take.dat").c_str();
    // Only take.dat.gz exists; passing true lets it stand in for the plain name, and isModified
    // must get the same flag to compare like with like.
    p.updateModTime(true);
    EXPECT_EQ(p.modTime, 1000000);
    EXPECT_FALSE(p.isModified(true));
    EXPECT_TRUE(p.isModified(false));  // the plain name does not exist: time 0
    ASSERT_TRUE(SetModTime(file, 1000001));
    EXPECT_TRUE(p.isModified(true));

    KtPath copy = p;
    EXPECT_EQ(copy.path, p.path);
    EXPECT_EQ(copy.modTime, 1000000);
}

}  // namespace
