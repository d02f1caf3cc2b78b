// The shared temporary folder and whole-file helpers that the other tests
// stand on: a folder is private to its test, reachable by every user, and
// goes away whole, also when the test left read-only folders or links in
// it; a link's target outside the folder is left alone.
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/TestFiles.h"

namespace {

using kttest::FileExists;
using kttest::ReadFile;
using kttest::TempDir;
using kttest::WriteFile;

TEST(TempDir, EachFolderIsFreshAndReachable) {
    TempDir a, b;
    ASSERT_TRUE(a.ok());
    ASSERT_TRUE(b.ok());
    EXPECT_NE(a.path(), b.path());
    // rfind with start position 0 can match at index 0 and nowhere else, so this is a prefix test.
    EXPECT_EQ(a.path().rfind("/tmp/", 0), 0u) << a.path();
    EXPECT_EQ(a / "x", a.path() + "/x");
    EXPECT_EQ(a.file("x/y"), a.path() + "/x/y");
    struct stat st;
    ASSERT_EQ(stat(a.path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // mkdtemp makes a folder with mode 0700, so 0755 shows that the constructor's chmod took
    // effect; chmod ignores the umask.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST(TempDir, RemovesEverythingButWhatLinksPointTo) {
    TempDir outside;
    ASSERT_TRUE(outside.ok());
    ASSERT_TRUE(WriteFile(outside / "kept", "kept\n"));
    ASSERT_EQ(mkdir((outside / "kept-folder").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(outside / "kept-folder/inner", "inner\n"));

    std::string removed;
    {
        // The inner scope ends this folder's life before the checks below, while `outside` and the
        // copied path live on.
        TempDir dir;
        ASSERT_TRUE(dir.ok());
        removed = dir.path();
        ASSERT_EQ(mkdir((dir / "locked").c_str(), 0755), 0);
        ASSERT_TRUE(WriteFile(dir / "locked/file", "x"));
        ASSERT_EQ(mkdir((dir / "locked/deeper").c_str(), 0755), 0);
        // Write permission goes last, once "locked" has its contents. An ordinary user cannot
        // remove entries from a folder at 0500, so the destructor has to restore the mode before
        // it deletes.
        ASSERT_EQ(chmod((dir / "locked/deeper").c_str(), 0500), 0);
        ASSERT_EQ(chmod((dir / "locked").c_str(), 0500), 0);
        ASSERT_EQ(symlink((outside / "kept").c_str(), (dir / "to-file").c_str()), 0);
        ASSERT_EQ(symlink((outside / "kept-folder").c_str(), (dir / "to-folder").c_str()), 0);
    }
    EXPECT_FALSE(FileExists(removed));
    EXPECT_EQ(ReadFile(outside / "kept"), "kept\n");
    EXPECT_EQ(ReadFile(outside / "kept-folder/inner"), "inner\n");
}

TEST(TestFiles, BytesGoThroughUnchanged) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    // The length is given because the text holds a null byte, at which a plain C string would end
    // after three bytes.
    const std::string bytes("a\r\n\0b\xff", 6);
    ASSERT_TRUE(WriteFile(dir / "f", bytes));
    EXPECT_EQ(ReadFile(dir / "f"), bytes);
    // Five bytes go over six: without truncation the old last byte, 0xff, would still be there.
    ASSERT_TRUE(WriteFile(dir / "f", "short"));
    EXPECT_EQ(ReadFile(dir / "f"), "short");

    ASSERT_TRUE(WriteFile(dir / "script", "#!/bin/sh\n", 0750));
    struct stat st;
    ASSERT_EQ(stat((dir / "script").c_str(), &st), 0);
    EXPECT_EQ(
        st.st_mode & 0777, 0750u & ~[] {
            // umask can be read only by setting it, so the old value is put back at once. Under a
            // umask of 077 the expected mode is 0700.
            mode_t m = umask(0);
            umask(m);
            return m;
        }());

    EXPECT_FALSE(WriteFile(dir / "no/such/folder", "x"));
    EXPECT_EQ(ReadFile(dir / "missing"), "");
    EXPECT_FALSE(FileExists(dir / "missing"));
    EXPECT_TRUE(FileExists(dir / "f"));
}

}  // namespace
