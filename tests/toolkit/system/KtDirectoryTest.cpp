/*
 * Tests making, entering and removing directories on a real file system, inside temporary
 * directories. KtMakeDir gets most of the attention: it creates missing parents, accepts a
 * directory that is already there, and explains a failure in an optional message. The permission
 * test runs in a child process and sends its results back as text for the parent to compare.
 */
#include "toolkit/system/KtDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <string>

#include "tests/support/KtTestHelpers.h"
#include "toolkit/system/KtFileCheck.h"

using kttest::Show;
using kttest::TempDir;
using kttest::WriteFile;

namespace {

TEST(DirectoryTest, MakeDirCreatesMissingParents) {
    TempDir dir;
    kttest::CwdGuard cwd(dir.path());
    KtStr message;
    EXPECT_TRUE(KtMakeDir("a/b/c", &message));
    EXPECT_TRUE(KtIsDirectory((dir / "a/b/c").c_str()));
    // Success leaves the message null.
    EXPECT_TRUE(message.isNull());
    EXPECT_TRUE(KtMakeDir((dir / "a/b").c_str(), &message));  // already there
    // A slash at the end is accepted, and so is a null message pointer.
    EXPECT_TRUE(KtMakeDir((dir / "x/y/").c_str(), nullptr));
    EXPECT_TRUE(KtIsDirectory((dir / "x/y").c_str()));
}

TEST(DirectoryTest, MakeDirFailures) {
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir / "file", "x"));
    // A name of 300 bytes is over the limit of 255 that common Linux file systems set, so the
    // system itself refuses it.
    const std::string longName = dir / std::string(300, 'n');
    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {dir / "file", (dir / "file") + " already exists, but is not a directory."},
        {dir / "file/sub", (dir / "file") + " already exists, but is not a directory."},
        {longName, longName + " File name too long"},
    };
    // For "file/sub" the message names "file", the part that is in the way, not the whole path
    // asked for.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        KtStr message;
        EXPECT_FALSE(KtMakeDir(c.path.c_str(), &message));
        EXPECT_EQ(Show(message), c.message);
        EXPECT_FALSE(KtMakeDir(c.path.c_str(), nullptr));
    }
}

TEST(DirectoryTest, MakeDirInAFolderWithoutWritePermission) {
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "ro").c_str(), 0555), 0);
    const std::string ro = dir / "ro";
    // Permission bits do not stop root, so the attempt has to be made as an unprivileged user. The
    // lambda returns text because a failed expectation inside a child process would not be counted
    // by the parent.
    kttest::ChildResult r = kttest::RunInChild(
        [&] {
            std::string out;
            KtStr message;
            bool made = KtMakeDir((ro + "/sub").c_str(), &message);
            out += std::to_string(made) + " " + Show(message) + "\n";
            if (chdir(ro.c_str()) != 0) return std::string("chdir failed");
            // A name without a directory part names the current directory.
            message.release();
            made = KtMakeDir("sub", &message);
            out += std::to_string(made) + " " + Show(message) + "\n";
            return out;
        },
        true);
    if (r.skipped) GTEST_SKIP() << "cannot run as an unprivileged user here";
    // The relative "sub" is reported with the full path of the current directory, so both lines
    // are the same.
    EXPECT_EQ(r.output, "0 " + ro + " is not writable.\n0 " + ro + " is not writable.\n");
}

TEST(DirectoryTest, ChangeAndRemove) {
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "d").c_str(), 0755), 0);
    {
        // KtChangeDir moves the whole process, so it is used within a guard's scope that closes
        // before the directory is removed.
        kttest::CwdGuard back(dir.path());
        EXPECT_TRUE(KtChangeDir("d"));
        EXPECT_FALSE(KtChangeDir("no-such-dir"));
    }
    EXPECT_TRUE(KtRemoveDir((dir / "d").c_str()));
    EXPECT_FALSE(KtRemoveDir((dir / "d").c_str()));
}

}  // namespace
